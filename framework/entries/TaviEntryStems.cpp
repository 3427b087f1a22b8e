// Entry questions about the stem: the notes at the stem's end and at the other end, custom and
// hidden stems, the stem records present, and the note size the entry is drawn at.
#include "entries/TaviEntryPtr.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviEntryMetrics.h"
#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviStem.h"
#include "entries/TaviStemAlt.h"
#include "host/beams.h"
#include "host/entry_details.h"
#include "host/stems.h"
#include "host/tags.h"
#include "records/TaviPseudoPref.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"

#include <algorithm>

namespace {

constexpr twobyte kUp = TaviUtil::STEMDIR_UP;
constexpr twobyte kDown = TaviUtil::STEMDIR_DOWN;
constexpr twobyte kUndetermined = TaviUtil::STEMDIR_UNDETERMINED;
constexpr twobyte kFullSize = 100;          // percent
constexpr ufourbyte kBlankNotehead = 32;    // a space: the notehead is not drawn
constexpr twobyte kStepEVPU = 12;           // one staff step
constexpr ufourbyte kRestLike = 0x01000000; // set on rests the framework makes

// A record tag paired with the byte size its load needs, so that records of different types can be
// tested in one loop.
struct SizedTag {
    ufourbyte tag;
    fourbyte size;
};

// Every record that keeps an entry's stem-detail flag set.
constexpr SizedTag kStemDetailRecords[] = {
    {tag::BeamAltDown, sizeof(EDTBeamAltRecord)},
    {tag::BeamAlt, sizeof(EDTBeamAltRecord)},
    {tag::SecondaryBeamAltDown, sizeof(EDTBeamAltRecord)},
    {tag::SecondaryBeamAlt, sizeof(EDTBeamAltRecord)},
    {tag::StemAlt, sizeof(STHG)},
    {tag::StemAlt2, sizeof(STHG)},
    {tag::CustomStemDown, sizeof(EDTCustomStemMods)},
    {tag::CustomStem, sizeof(EDTCustomStemMods)},
    {tag::BeamStubDirection, sizeof(BEAMSTUB)},
};

// Passes no buffer, so the load serves only to tell whether the record exists.
bool HasRecord(const TaviEntryPtr& entry, ufourbyte recordTag, fourbyte size) {
    return entry.LoadEntryDetail(recordTag, 0, nullptr, size, kHostInterfaceVersion) != 0;
}

} // namespace

// ---- Notes at the ends of the stem ----

twobyte TaviEntryPtr::TopNoteSlot() const {
    // Slots run from the lowest note to the highest. On a voiced staff the top note is the last
    // one the metrics list, traced back to its slot by note ID. Failed metrics, an empty list or
    // an ID that is not found all fall back to slot 0.
    const twobyte count = GetNoteCount();
    // The masked comparison holds only when the rest-like bit is set and the note bit is clear.
    // Such an entry has no slot to offer, so callers must be ready for -1.
    if (!IsValid() || count == 0 || (GetFlags() & (kRestLike | kEntryNote)) == kRestLike) return -1;
    if (!IsOnVoicedStaff()) return twobyte(count - 1);
    EEntryMetrics metrics{};
    if (!GetEntryMetrics(&metrics, 0, nullptr)) return 0;
    // Limiting the count keeps the index below inside the notes array: 3 listed notes read element
    // 2.
    const twobyte listed = std::clamp<twobyte>(metrics.head.noteCount, 0, kMaxMetricsNotes);
    if (listed == 0) return 0;
    return std::max<twobyte>(NoteSlot(metrics.notes[listed - 1].noteID), 0);
}

twobyte TaviEntryPtr::BottomNoteSlot() const {
    // Mirrors TopNoteSlot, with the same -1 cases. Only the first listed note is read, so a count
    // above zero is enough and needs no upper limit.
    const twobyte count = GetNoteCount();
    if (!IsValid() || count == 0 || (GetFlags() & (kRestLike | kEntryNote)) == kRestLike) return -1;
    if (!IsOnVoicedStaff()) return 0;
    EEntryMetrics metrics{};
    if (!GetEntryMetrics(&metrics, 0, nullptr) || metrics.head.noteCount <= 0) return 0;
    return std::max<twobyte>(NoteSlot(metrics.notes[0].noteID), 0);
}

twobyte TaviEntryPtr::StaffPos(twobyte noteIndex, twobyte* staffRefPos) const {
    return TaviNotePtr(noteIndex, *this).GetStaffPos(staffRefPos);
}

// An undetermined direction is settled by StemDirection first. From then on whatever is not up is
// treated as down, which puts the bottom note at the stem's end.
twobyte TaviEntryPtr::StemSideNoteSlot(twobyte direction) const {
    if (direction == kUndetermined) direction = StemDirection(1);
    return direction == kUp ? TopNoteSlot() : BottomNoteSlot();
}

// Must stay the exact opposite of StemSideNoteSlot, so that the two methods name the two ends of a
// chord for the same direction.
twobyte TaviEntryPtr::NoteSideNoteSlot(twobyte direction) const {
    if (direction == kUndetermined) direction = StemDirection(1);
    return direction == kUp ? BottomNoteSlot() : TopNoteSlot();
}

twobyte TaviEntryPtr::StemSideStaffPos(twobyte direction) const {
    return StaffPos(StemSideNoteSlot(direction), nullptr);
}

twobyte TaviEntryPtr::NoteSideStaffPos(twobyte direction) const {
    return StaffPos(NoteSideNoteSlot(direction), nullptr);
}

// A stem is reversed when its stem-side note already lies beyond the reference position in the
// stem's direction. With the reference at -4, an up stem on a note at -2 is reversed; a note
// exactly at -4 is not, whichever way the stem points.
tbool TaviEntryPtr::IsReverseStem(twobyte direction, twobyte* staffRefPos) const {
    if (direction == kUndetermined) direction = StemDirection(1);
    twobyte reference = 0;
    const twobyte position = StaffPos(StemSideNoteSlot(direction), &reference);
    if (staffRefPos) *staffRefPos = reference;
    return (direction == kDown && position < reference) || (direction == kUp && position > reference);
}

tbool TaviEntryPtr::HasStemSideCrossStaff() const {
    if (!IsNote()) return 0;
    const twobyte slot = StemSideNoteSlot(kUndetermined);
    // The slot can be -1 for an entry without a usable note, so it is checked before it indexes
    // the notes array.
    if (slot < 0 || slot >= GetNoteCount()) return 0;
    const ufourbyte noteFlags = GetEntry()->notes[slot].flags;
    return (noteFlags & kNoteCrossStaff) ? 1 : 0;
}

tbool TaviEntryPtr::HasNonAligned2nd(twobyte direction) const {
    if (direction == kUndetermined) direction = StemDirection(0);
    const twobyte count = GetNoteCount();
    for (twobyte slot = 0; slot < count; ++slot)
        if (TaviNotePtr(slot, *this).IsNonAligned2nd(direction)) return 1;
    return 0;
}

tbool TaviEntryPtr::IsInvisible(twobyte direction) const {
    // GetCustomStem answers 0 both for a missing record and for an empty shape. Testing
    // HasCustomStem first makes the 0 mean a stem record that has no shape.
    if (!HasCustomStem(direction) || GetCustomStem() != 0) return 0;
    const twobyte count = GetNoteCount();
    // One notehead other than the blank one makes the entry visible. With no notes at all the loop
    // finds nothing, and the stem alone decides.
    for (twobyte slot = 0; slot < count; ++slot)
        if (TaviNotePtr(slot, *this).GetNotehead() != kBlankNotehead) return 0;
    return 1;
}

// ---- The stem and its lengths ----

TaviStem TaviEntryPtr::Stem() const {
    // An entry whose beam starts and ends at different slots is treated as beamed. Both slots
    // start at 0, so if neither is filled in the stem counts as unbeamed.
    twobyte first = 0, last = 0;
    GetBeamSlots(&first, &last);
    return TaviStem(*this, first != last ? twobyte(1) : twobyte(0));
}

twobyte TaviEntryPtr::StemLength(twobyte direction) const {
    return Stem().StemLength(direction);
}

twobyte TaviEntryPtr::DefaultStemLen(twobyte direction) const {
    return Stem().DefaultStemLen(direction);
}

// Gives the tip in EVPU, counted from staff position 0. An up stem on position 2 with length 84
// ends at 2 * 12 + 84 = 108. In a beam the default length is used in place of the entry's own.
twobyte TaviEntryPtr::StemOrBeamTip(twobyte direction) const {
    const TaviDocSwitch current(tgf.GetDoc());
    const TaviStem stem = Stem();
    const twobyte length = stem.IsInBeam() ? stem.DefaultStemLen(direction) : stem.StemLength(direction);
    return twobyte(StemSideStaffPos(direction) * kStepEVPU + length);
}

// ---- Stem records ----

tbool TaviEntryPtr::HasCustomStem(twobyte direction) const {
    // The entry flag is tested before the record, which spares a load for entries without stem
    // details; a record whose flag is clear is not reported.
    if (!HasFlag(kEntryStemDetails, 0, 0)) return 0;
    if (direction == kUndetermined) direction = StemDirection(0);
    const ufourbyte recordTag = direction == kUp ? tag::CustomStem : tag::CustomStemDown;
    return HasRecord(*this, recordTag, sizeof(EDTCustomStemMods));
}

tbool TaviEntryPtr::HasBeamExtension(twobyte direction) const {
    if (!HasFlag(kEntryBeamExtension, 0, 0)) return 0;
    if (direction == kUndetermined) direction = StemDirection(0);
    const ufourbyte recordTag = direction == kUp ? tag::BeamExtension : tag::BeamExtensionDown;
    return HasRecord(*this, recordTag, sizeof(EDTBeamExtension));
}

// Looks for the records themselves and ignores the entry flag, so the answer holds even when the
// flag disagrees with what is stored.
tbool TaviEntryPtr::HasStemDetails() const {
    for (const SizedTag& record : kStemDetailRecords)
        if (HasRecord(*this, record.tag, record.size)) return 1;
    return 0;
}

// Full size is the answer for a clear flag, a missing record and a percentage of zero or less, so
// callers get a positive size.
twobyte TaviEntryPtr::PercentAlteration() const {
    if (!HasFlag(kEntryNoteDetails, 0, 0)) return kFullSize;
    TaviNoteAlts alterations(*this, 0);
    if (!alterations.Load()) return kFullSize;
    const twobyte percent = alterations.values[0];
    return percent > 0 ? percent : kFullSize;
}

twobyte TaviEntryPtr::EffectiveEnduction() const {
    const twobyte percent = PercentAlteration();
    if (!IsGrace()) return percent;
    const TaviDocSwitch current(tgf.GetDoc());
    TaviGraceNotePrefs grace;
    // Grace size multiplies the entry's own alteration: 75 percent of an entry at 80 percent gives
    // 60. Preferences that don't load leave the alteration as it is.
    if (!grace.Load() || grace.grace1 == kFullSize) return percent;
    const fourbyte scaled = TaviRoundHalfAway(double(grace.grace1) / 100.0 * double(percent));
    return twobyte(std::clamp<fourbyte>(scaled, INT16_MIN, INT16_MAX));
}

// ---- Custom stems ----

utwobyte TaviEntryPtr::GetCustomStem() const {
    // A result of 0 does not tell a missing record from one with shape 0; HasCustomStem tells them
    // apart.
    TaviCustomStem stem(*this, 0);
    if (!stem.Load()) return 0;
    return stem.shapeID;
}

tbool TaviEntryPtr::SetCustomStem(utwobyte shape) {
    TaviCustomStem stem(*this, 0);
    // Loading first keeps the record's other fields when only the shape changes. A blank record is
    // started only if there is none.
    if (!stem.Load()) stem.Init(0);
    stem.shapeID = shape;
    return stem.Commit(*this);
}

tbool TaviEntryPtr::SetNoStem() {
    // Both directions get shape 0, so the stem stays hidden if its direction changes later. A
    // failed commit ends the loop at once, which can leave the up record changed and the down
    // record not.
    for (const ufourbyte recordTag : {tag::CustomStem, tag::CustomStemDown}) {
        TaviCustomStemFixedDirection stem(*this, 0, recordTag);
        if (!stem.Load()) stem.Init(0);
        stem.shapeID = 0;
        if (!stem.Commit(*this)) return 0;
    }
    return 1;
}

tbool TaviEntryPtr::ClearCustomStem() {
    TaviCustomStem stem(*this, 0);
    // Having no record to delete counts as success, so this can be called on an entry without a
    // custom stem.
    if (!stem.Load()) return 1;
    return stem.Delete(*this);
}

tbool TaviEntryPtr::HasStemLengthChangingArticulation() const {
    if (!TaviArticulation::HostKnowsStemLengths()) return 0;
    TaviArticulation articulation(*this, 0);
    // Incidences are outside input: the walk stops at the largest incidence a key can have.
    for (twobyte incidence = 0; incidence < 0x7FFF && articulation.LoadInci(incidence); ++incidence)
        if (articulation.ChangesStemLength()) return 1;
    return 0;
}
