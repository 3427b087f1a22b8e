// TaviBeam: construction, option pages, tags, the walks over the group and the group's stem
// direction.
#include "entries/TaviBeam.h"

#include "entries/TaviBeamAlt.h"
#include "entries/TaviNotePtr.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviStaff.h"

#include <cstdlib>

namespace {

constexpr twobyte kUp = TaviUtil::STEMDIR_UP;
constexpr twobyte kDown = TaviUtil::STEMDIR_DOWN;
constexpr twobyte kUndetermined = TaviUtil::STEMDIR_UNDETERMINED;
// The host version from which articulations may change stem lengths.
constexpr ufourbyte kVersionWithStemArticulations = 0x1A000000;
// The alternate notation type of rhythmic slashes.
constexpr twobyte kSlashNotation = 2;

// Measure and slot, for ordering entries of different frames.
struct EntryOrder {
    // The defaulted comparison goes member by member in declaration order, so the measure must
    // stay ahead of the slot: measure 3 slot 9 sorts before measure 4 slot 0.
    twobyte measure;
    twobyte slot;
    auto operator<=>(const EntryOrder&) const = default;
};

EntryOrder OrderOf(const TaviEntryPtr& entry) {
    return EntryOrder{entry.GetTGFPtr().GetTGF()->measure, entry.GetSlot()};
}

} // namespace

TaviBeam::TaviBeam(const TaviEntryPtr& firstEntry, const TaviEntryPtr& lastEntry)
    : EDTBeamAltRecord{}, first(firstEntry), last(lastEntry) {
    sameFrame = first.GetTGFPtr().IsSame(last.GetTGFPtr());
    // The default record even when the pages do not load: a zero width would hide the beam if
    // the record were written later.
    RevertToDefault(*this, 0);
    if (!InitPrefs()) return;
    // Repeated because the first reset ran before the beam page was loaded; only now does
    // CurrentBeamStyle answer the document's own style.
    RevertToDefault(*this, 0);
    if (!first.IsValid()) {
        TaviAppError("TaviBeam::TaviBeam", "Attempted to create a beam with null endpoints.").Raise();
        return;
    }
    if (first.GetFlags() & kEntryStemDetails) LoadAltRecord();
}

tbool TaviBeam::InitPrefs() {
    if (!beamPrefs.Load()) return TaviLoadEDataFailed("TaviBeam::InitPrefs", tag::BeamPrefs).Raise();
    if (!stemsPrefs.Load()) return TaviLoadEDataFailed("TaviBeam::InitPrefs", tag::StemsPrefs).Raise();
    return 1;
}

// ---- Tags and records ----

twobyte TaviBeam::ResolveDirection(twobyte direction) const {
    return direction == kUndetermined ? GetStemDirection(1) : direction;
}

ufourbyte TaviBeam::GetExTag(twobyte direction, twobyte secondary) const {
    // Whatever is not up takes the down tag, including the undetermined direction that a group
    // without valid ends resolves to.
    const ufourbyte primary = ResolveDirection(direction) == kUp ? tag::BeamAlt : tag::BeamAltDown;
    return secondary ? primary + kSecondaryBeamAltTagOffset : primary;
}

tbool TaviBeam::IsAltRecordEmpty(const EDTBeamAltRecord& record) {
    // Copied field by field: the record is packed.
    const twobyte adjustments[] = {record.leftHAdjust, record.leftVAdjust, record.rightHAdjust, record.rightVAdjust};
    for (const twobyte value : adjustments)
        if (value != 0) return 0;
    const twobyte width = record.width;
    const twobyte reserved14 = record.reserved14;
    const ufourbyte reserved16 = record.reserved16;
    return width == kBeamAltDefaultWidth && reserved14 == 0 && reserved16 == 0;
}

void TaviBeam::RevertToDefault(EDTBeamAltRecord& record, twobyte secondaryDuration) const {
    record = EDTBeamAltRecord{};
    record.secondaryDura = secondaryDuration;
    record.beamStyle = CurrentBeamStyle();
    record.width = kBeamAltDefaultWidth;
}

void TaviBeam::InitBeamAlt() {
    RevertToDefault(*this, 0);
    // With no tag, a TaviBeamAlt built from this beam starts as not loaded and derives its tag
    // from the stem direction. The stored record is not touched.
    loadedTag = 0;
}

// ---- Walks ----

tbool TaviBeam::IsBeam() const {
    return first.IsValid() && last.IsValid() && first.GetEntryNumber() != last.GetEntryNumber();
}

tbool TaviBeam::IsEntryInBeam(const TaviEntryPtr& entry) const {
    if (!entry.IsValid() || !first.IsValid() || !last.IsValid()) return 0;
    // Slots compare only within the group's frame: an entry of another frame is not in it.
    if (sameFrame)
        return entry.GetTGFPtr().IsSame(first.GetTGFPtr()) && first.GetSlot() <= entry.GetSlot() &&
               entry.GetSlot() <= last.GetSlot();
    // Ends in different frames: with the first at measure 3 slot 5 and the last at measure 4 slot
    // 2, measure 3 slot 7 is inside and measure 4 slot 3 is outside. The staff plays no part.
    const EntryOrder at = OrderOf(entry);
    return OrderOf(first) <= at && at <= OrderOf(last);
}

TaviEntryPtr TaviBeam::NextInBeam(const TaviEntryPtr& entry) const {
    // The test on last comes before the step, so no entry past the group's end is fetched. A null
    // successor fails IsEntryInBeam and ends the walk the same way.
    if (!entry.IsValid() || entry.IsSameEntry(last)) return TaviEntryPtr();
    TaviEntryPtr next = entry.NextSameVEntry(sameFrame);
    return IsEntryInBeam(next) ? next : TaviEntryPtr();
}

twobyte TaviBeam::GetNumberOfNotes() const {
    twobyte count = 0;
    // The visitor tests nothing, so rests and grace notes the walk reaches are counted too.
    // HasV2Embedded relies on this, as it compares the count with a range of slots.
    ForEachEntry([&count](const TaviEntryPtr&) {
        ++count;
        return true;
    });
    return count;
}

twobyte TaviBeam::GetNumberOfBeams() const {
    twobyte beams = 0;
    const bool grace = first.IsGrace();
    ForEachEntry([&](const TaviEntryPtr& entry) {
        // Only entries of the first entry's kind count: grace notes inside a main-note beam do not
        // raise its level count, nor do main notes raise that of a grace beam.
        if (entry.IsNote() && entry.IsGrace() == grace) beams = std::max(beams, entry.NumFlags());
        return true;
    });
    return beams;
}

tbool TaviBeam::HasOverrideStem() const {
    bool found = false;
    ForEachEntry([&found](const TaviEntryPtr& entry) {
        const twobyte direction = entry.StemDirectionOverride();
        found = direction == kUp || direction == kDown;
        return !found;
    });
    return found;
}

tbool TaviBeam::HasRestAtEndPoint() const {
    return first.IsRest() || (IsBeam() && last.IsRest());
}

tbool TaviBeam::CheckStartEndFlags(ufourbyte mask) const {
    return (first.GetFlags() & mask) || (IsBeam() && (last.GetFlags() & mask));
}

tbool TaviBeam::HasV2Embedded() const {
    if (!first.IsValid() || !last.IsValid()) return 0;
    // Slots between the ends that the walk did not visit show up as a difference. Ends at slots 2
    // and 6 of one frame span 5 slots; a walk of 3 entries leaves 2 unvisited, so the answer is
    // true.
    return last.GetSlot() - first.GetSlot() + 1 != GetNumberOfNotes();
}

tbool TaviBeam::HasGraceNoteEmbedded() const {
    if (!first.IsValid() || first.IsGrace()) return 0;
    bool found = false;
    ForEachEntry([&](const TaviEntryPtr& entry) {
        found = entry.IsGrace() && !entry.IsSameEntry(first) && !entry.IsSameEntry(last);
        return !found;
    });
    return found;
}

tbool TaviBeam::HasRhythmicSlashNotation() const {
    bool found = false;
    ForEachEntry([&found](const TaviEntryPtr& entry) {
        found = entry.Staff().AltNotationType() == kSlashNotation;
        return !found;
    });
    return found;
}

tbool TaviBeam::HasStemLengthChangingArticulation() const {
    if (Tavi::FinaleVersion < kVersionWithStemArticulations) return 0;
    bool found = false;
    ForEachEntry([&found](const TaviEntryPtr& entry) {
        found = entry.HasStemLengthChangingArticulation();
        return !found;
    });
    return found;
}

twobyte TaviBeam::MaxUnbrokenBeam(twobyte count) const {
    if (!first.IsValid()) return count;
    TaviBeamExtension extension(first, 0);
    return extension.Load() ? extension.MaxUnbrokenBeam(count) : count;
}

// ---- Stem direction ----

twobyte TaviBeam::GetStemDirection(twobyte checkOverrides) const {
    if (!first.IsValid() || !last.IsValid()) return kUndetermined;
    if (checkOverrides) {
        twobyte forced = 0;
        ForEachEntry([&forced](const TaviEntryPtr& entry) {
            const twobyte direction = entry.StemDirectionOverride();
            if (direction == kUp || direction == kDown) forced = direction;
            // The first forced entry decides and ends the walk. 0 is the mark for none found, so
            // neither direction value may be 0.
            return forced == 0;
        });
        if (forced) return forced;
    }
    if (first.HasStem()) {
        const twobyte drawn = first.StemDirFromMetrics();
        // The drawn direction is taken only when both ends agree; if they differ, or the first has
        // no stem, the staff positions decide. A group of one needs only its own.
        if (drawn != kUndetermined && (!IsBeam() || last.StemDirFromMetrics() == drawn)) return drawn;
    }
    return DirectionFromStaffPositions();
}

twobyte TaviBeam::DirectionFromStaffPositions() const {
    twobyte high = -32768, low = 32767; // steps from the reference position
    int above = 0, below = 0;
    bool read = false, failed = false;
    ForEachEntry([&](const TaviEntryPtr& entry) {
        if (entry.IsGrace()) return true;
        // Each entry is measured against its own staff's reference, which keeps entries on
        // different staves comparable.
        const twobyte reference = entry.Staff().stemReversal;
        twobyte top = 0, bottom = 0;
        if (!TaviNotePtr(twobyte(entry.GetNoteCount() - 1), entry).GetStaffInfo(&top, nullptr, nullptr) ||
            !TaviNotePtr(0, entry).GetStaffInfo(&bottom, nullptr, nullptr)) {
            failed = true;
            return false;
        }
        top = twobyte(top - reference);
        bottom = twobyte(bottom - reference);
        high = std::max(high, top);
        low = std::min(low, bottom);
        // A chord counts once, by its outermost note. On a tie the top one is taken, so a chord
        // reaching 3 and -3 counts as above. An entry at 0 counts for neither side.
        const twobyte farther = std::abs(top) >= std::abs(bottom) ? top : bottom;
        if (farther > 0) ++above;
        if (farther < 0) ++below;
        read = true;
        return true;
    });
    if (failed) return kUndetermined;
    if (!read) return kUp;
    // The group reaches equally far both ways, so the entry counts break the tie: high 4 and low
    // -4 with 1 entry above and 2 below gives up, while equal counts give down.
    if (low < 0 && low + high == 0 && IsBeam()) return above < below ? kUp : kDown;
    // The farther side decides and the stems turn away from it: high 2 and low -5 gives up, high 5
    // and low -2 gives down. An extreme of 0 gives down.
    const twobyte extreme = std::abs(high) >= std::abs(low) ? high : low;
    return extreme < 0 ? kUp : kDown;
}

// ---- Slope and width ----

twobyte TaviBeam::EffectiveBeamSlope() const {
    if (CurrentBeamStyle() == kBeamStyleFlat) return 0;
    if (first.HasFlag(kEntry2FlatBeam, 0, 1)) return 0;
    if (first.IsValid()) {
        // The staff at the first entry, its staff styles applied.
        const EXTGF2005a& frame = *first.GetTGFPtr().GetTGF();
        // Declared before the staff so that the staff is built with the first entry's document
        // current, whichever document was current at the call.
        const TaviDocSwitch current(first.GetTGFPtr().GetDoc());
        const TaviStaff staff(utwobyte(frame.staff), frame.measure, first.GetStaffEllDur());
        if (staff.staffOptions & kStaffFlatBeams) return 0;
    }
    return beamPrefs.beamSlope;
}
