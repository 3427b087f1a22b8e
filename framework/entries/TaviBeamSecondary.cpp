// TaviBeam: the beams below the primary one: where each level starts and ends, stubs, the
// thickness of the beam stack at an entry, secondary alteration records, changed secondary beam
// separations and French beams.
#include "entries/TaviBeam.h"

#include "entries/TaviSecondaryBeamBreak.h"
#include "entries/TaviStem.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr twobyte kUp = TaviUtil::STEMDIR_UP;
constexpr fourbyte kAltSize = fourbyte(sizeof(EDTBeamAltRecord));
constexpr twobyte kFirstSecondaryLevel = 2;
// The longest secondary duration: that of level 2 (a sixteenth's beam).
constexpr twobyte kLongestSecondaryDuration = 256;
// Beam levels an entry can have (NumFlags counts at most this many).
constexpr twobyte kMaxLevels = 10;

// Each level halves the duration: level 2 gives 1024 >> 2 = 256, level 3 gives 128 and level 10
// gives 1. The clamp keeps the shift in range. The result is the key by which secondary records
// are found.
twobyte SecondaryDuration(twobyte level) {
    return twobyte(1024 >> std::clamp<twobyte>(level, 0, kMaxLevels));
}

twobyte SignOf(twobyte direction) {
    return direction == kUp ? 1 : -1;
}

// The other bits of the entry's flags stay as they are, and an entry without a record is passed
// over.
void SetStemDetailFlag(TaviEntryPtr& entry, bool set) {
    EXENTRY* record = entry.GetEntry();
    if (!record) return;
    const ufourbyte flags = record->flags;
    record->flags = set ? (flags | kEntryStemDetails) : (flags & ~kEntryStemDetails);
}

} // namespace

// Looks up the beam's first entry by slot in the caller's frame. The result is an invalid entry
// unless that slot still holds the first entry of this beam, so writers can treat an invalid
// result as nothing to do.
TaviEntryPtr TaviBeam::FirstIn(const TaviTGFPtr& frame) const {
    if (!first.IsValid()) return TaviEntryPtr();
    TaviEntryPtr candidate = frame.Entry(first.GetSlot());
    return IsFirst(candidate) && IsEntryInBeam(candidate) ? candidate : TaviEntryPtr();
}

// ---- Levels ----

twobyte TaviBeam::SecBeamStartsHere(const TaviEntryPtr& entry) const {
    // Returns the lowest level that begins at this entry, or 0 when none does. The first entry
    // answers 1, as the primary beam and everything below it start there.
    if (!entry.IsValid() || !IsBeam()) return 0;
    if (IsFirst(entry)) return 1;
    const twobyte beams = entry.NumFlags();
    const bool overRests = (beamPrefs.beamOptions & kBeamExtendSecondaryOverRests) != 0;
    if (beams <= 1 || (entry.IsRest() && !overRests)) return 0;
    twobyte result = 0;
    // A stored break can start a level even though the previous entry carries just as many beams.
    if (entry.GetFlags() & kEntrySecBeamBreak) {
        TaviSecondaryBeamBreak breaks(entry, 0);
        if (breaks.Load()) result = breaks.FirstBreakLevel();
    }
    const TaviEntryPtr previous = entry.PrevSameVEntry(sameFrame);
    if (!previous.IsValid()) return result;
    // A rest that secondary beams may not cross cuts all of them, so everything from level 2
    // starts anew after it.
    if (previous.IsRest() && !overRests) return kFirstSecondaryLevel;
    const twobyte before = previous.NumFlags();
    // Levels that the previous entry lacks must start here, and the lower of this and the break
    // level wins. With 3 beams after an entry with 1, the result is 2; a break at level 3 would
    // not change that, since 1 + 1 < 3.
    if (before < beams && (result == 0 || before + 1 < result)) result = twobyte(before + 1);
    return result;
}

// Mirror of SecBeamStartsHere: a level ends here when the next entry starts it again or does not
// have it. An entry with 3 beams before one with 2 and no break gives 3, and before an equal
// neighbour without a break it gives 0.
twobyte TaviBeam::SecBeamEndsHere(const TaviEntryPtr& entry) const {
    if (!entry.IsValid() || !IsBeam()) return 0;
    if (IsLast(entry)) return 1;
    const twobyte beams = entry.NumFlags();
    const bool overRests = (beamPrefs.beamOptions & kBeamExtendSecondaryOverRests) != 0;
    if (beams <= 1 || (entry.IsRest() && !overRests)) return 0;
    const TaviEntryPtr next = entry.NextSameVEntry(sameFrame);
    twobyte result = SecBeamStartsHere(next);
    // The next entry's start matters here just when this entry has that level. If this one has 2
    // beams and level 3 starts at the next, nothing ends here, so the flag counts decide.
    if (result == 0 || beams < result) {
        const twobyte after = next.NumFlags();
        result = after < beams ? twobyte(after + 1) : twobyte(0);
    }
    return result;
}

// Finds the lowest level that both starts and ends at this entry and so can be drawn only as a
// stub. On the last entry that is whatever starts there, because nothing follows to carry it on.
twobyte TaviBeam::SingletonBeamStub(const TaviEntryPtr& entry) const {
    const twobyte starts = SecBeamStartsHere(entry);
    if (!IsBeam() || starts == 0) return 0;
    if (IsLast(entry)) return starts;
    const twobyte beams = entry.NumFlags();
    const TaviEntryPtr next = entry.NextSameVEntry(sameFrame);
    const twobyte nextStarts = SecBeamStartsHere(next);
    // The next entry starts its levels anew from nextStarts, so a level is alone here from the
    // higher of the two starts. If level 2 starts here and level 3 starts at the next entry, level
    // 2 runs on and level 3 is the stub.
    if (nextStarts != 0 && beams >= nextStarts) return std::max(starts, nextStarts);
    const twobyte after = next.NumFlags();
    // Without a restart, the next entry's flag count decides. The first entry with 2 beams before
    // an entry with 1 gives a stub at level 2.
    return after >= beams ? twobyte(0) : twobyte(after + 1);
}

tbool TaviBeam::HasSingletonBeamStub() const {
    bool found = false;
    ForEachEntry([&](const TaviEntryPtr& entry) {
        found = SingletonBeamStub(entry) > 0;
        // Returning false ends the walk at the first stub found.
        return !found;
    });
    return found;
}

// Gives the deepest level that passes through the entry without starting or ending there. With 3
// beams of which the third starts here and none ends, fromStart is 2 and fromEnd is 3, so the
// answer is 2. Below level 2 it is 0, which ProcessFrenchBeam takes as leave this stem alone.
twobyte TaviBeam::SecondaryBeamForFrenchBeam(const TaviEntryPtr& entry) const {
    const twobyte beams = entry.NumFlags();
    const twobyte starts = SecBeamStartsHere(entry);
    const twobyte ends = SecBeamEndsHere(entry);
    const twobyte fromStart = starts ? twobyte(starts - 1) : beams;
    const twobyte fromEnd = ends ? twobyte(ends - 1) : beams;
    const twobyte level = std::min(fromStart, fromEnd);
    return level < kFirstSecondaryLevel ? twobyte(0) : level;
}

// ---- Thickness ----

twobyte TaviBeam::PrefBeamThickness(twobyte count) const {
    if (count == 0) return 0;
    // Whole EVPU, truncated toward zero. The width comes from the document: the sum is taken in
    // 64 bits and a height beyond 16 bits saturates instead of wrapping.
    const int64_t rounded = (int64_t(BeamWidth()) + 32) / 64;
    // A width that rounds to nothing makes the whole stack zero, separations included.
    if (rounded == 0) return 0;
    const twobyte separation = beamPrefs.beamSeparation;
    // One beam's thickness plus a separation for each further level. A width of 512 gives 8, so
    // three beams at a separation of 18 give 8 + 2 * 18 = 44.
    return twobyte(std::clamp<int64_t>(rounded + int64_t(count - 1) * separation, INT16_MIN, INT16_MAX));
}

// The result is signed: positive for stems up, negative for stems down. A count below 1 stands for
// the entry's own number of beams, and asking for more levels than the entry has gives 0.
twobyte TaviBeam::BeamThickness(const TaviEntryPtr& entry, twobyte direction, twobyte count) const {
    const twobyte beams = entry.NumFlags();
    const twobyte levels = count >= 1 ? count : beams;
    if (levels < 1 || beams < levels) return 0;
    direction = ResolveDirection(direction);
    fourbyte thickness = SignOf(direction) * PrefBeamThickness(levels);
    if (levels >= kFirstSecondaryLevel) {
        // The user's alteration of this level sits where the level starts.
        TaviEntryPtr at = entry;
        for (int steps = 0; at.IsValid() && steps < kMaxWalk; at = at.PrevSameVEntry(sameFrame), ++steps) {
            const twobyte starts = SecBeamStartsHere(at);
            if (starts != 0 && starts <= levels) break;
        }
        EDTBeamAltRecord record{};
        twobyte inci = -1;
        // The stem detail flag is tested first, so entries without it cost no record search. A
        // record made under another beam style is left out of the sum.
        if ((at.GetFlags() & kEntryStemDetails) &&
            LoadSecAltRecord(at, SecondaryDuration(levels), record, inci, direction) &&
            record.beamStyle == CurrentBeamStyle())
            thickness -= record.leftVAdjust;
    }
    // Resized entries scale the finished stack, alteration included: 26 at 75 percent is 19.5,
    // which rounds to 20.
    const twobyte factor = entry.EffectiveEnduction();
    if (factor != 100) thickness = fourbyte(std::lround(double(thickness) * factor / 100.0));
    return twobyte(thickness);
}

twobyte TaviBeam::GetMaxBeamThickness(twobyte direction) const {
    direction = ResolveDirection(direction);
    twobyte largest = 0;
    ForEachEntry([&](const TaviEntryPtr& entry) {
        const twobyte thickness = BeamThickness(entry, direction, 0);
        // Thickness is negative for stems down, so sizes are compared by absolute value while the
        // signed value is returned.
        if (std::abs(thickness) > std::abs(largest)) largest = thickness;
        return true;
    });
    return largest;
}

TaviEntryPtr TaviBeam::GetClosestEntryToBeam(twobyte direction) const {
    direction = ResolveDirection(direction);
    const bool up = direction == kUp;
    // The start value loses against any ordinary candidate: it is -32767 for stems up, where the
    // largest value wins, and 32767 for stems down, where the smallest wins.
    fourbyte best = SignOf(direction) * -32767;
    twobyte slot = -1;
    TaviTGFPtr frame;
    const bool grace = first.IsGrace();
    ForEachEntry([&](const TaviEntryPtr& entry) {
        // Rests marked kEntryMadeRest are passed over, and so are entries whose grace state
        // differs from the first entry's.
        if ((entry.IsRest() && (entry.GetFlags() & kEntryMadeRest)) || entry.IsGrace() != grace) return true;
        fourbyte position = entry.StemSideStaffPos(direction);
        const twobyte flags = entry.NumFlags();
        if (up && entry.IsRest() && (flags == 1 || flags == 2)) --position;
        // Staff positions are turned into the unit of the thickness at 12 each, so a thick stack
        // can outweigh a nearer note. For stems up, position 4 with thickness 26 gives 74 and
        // beats position 5 with thickness 8, which gives 68.
        const fourbyte value = BeamThickness(entry, direction, 0) + position * 12;
        if (up ? value > best : value < best) {
            best = value;
            slot = entry.GetSlot();
            frame = entry.GetTGFPtr();
        }
        return true;
    });
    if (slot < 0) return TaviEntryPtr();
    // A handle that does not lean on this beam's frames: copied by the frame rule from the first
    // entry's frame when the entry lies there.
    return frame.IsSame(first.GetTGFPtr()) ? TaviEntryPtr(slot, first.GetTGFPtr()) : TaviEntryPtr(slot, frame);
}

twobyte TaviBeam::GetMinDistanceToBeam(twobyte direction) const {
    direction = ResolveDirection(direction);
    const TaviEntryPtr closest = GetClosestEntryToBeam(direction);
    if (!closest.IsValid()) return 0;
    const TaviStem stem(closest, IsBeam());
    // The space left between the closest entry and the inner edge of its beam stack. Both terms
    // use the same resolved direction, as the thickness carries its sign.
    return twobyte(stem.StemLength(direction) - BeamThickness(closest, direction, 0));
}

// ---- Secondary alteration records ----

tbool TaviBeam::LoadSecAltRecord(const TaviEntryPtr& entry, twobyte secondaryDuration, EDTBeamAltRecord& record,
                                 twobyte& inci, twobyte direction) const {
    // Durations above that of level 2 have no secondary record. This exit leaves record and inci
    // untouched, so callers set both beforehand.
    if (secondaryDuration > kLongestSecondaryDuration) return 0;
    const ufourbyte recordTag = GetExTag(direction, 1);
    // The records of one direction share a tag and are told apart by secondaryDura, so the
    // incidences are searched in turn until one matches or the host has no more.
    for (twobyte at = 0; at < kMaxWalk; ++at) {
        EDTBeamAltRecord stored{};
        if (!entry.LoadEntryDetail(recordTag, at, &stored, kAltSize, kHostInterfaceVersion)) break;
        if (stored.secondaryDura == secondaryDuration) {
            record = stored;
            inci = at;
            return 1;
        }
    }
    // An inci of -1 tells CommitSecAltRecord to create a record instead of saving over one, and
    // the defaults give the caller a clean starting point for this duration.
    inci = -1;
    RevertToDefault(record, secondaryDuration);
    return 0;
}

tbool TaviBeam::CreateSecAltRecord(const TaviEntryPtr& entry, EDTBeamAltRecord& record, twobyte& inci,
                                   twobyte direction) const {
    const ufourbyte recordTag = GetExTag(direction, 1);
    if (!entry.CreateEntryDetail(recordTag, &record, kAltSize, -1, kHostInterfaceVersion))
        return TaviCreateEDataFailed("TaviBeam::CreateSecAltRecord", recordTag).Raise();
    // The create call passes -1 as the incidence, so the number to use for later saves is read
    // back from the entry.
    inci = entry.GetDetailIncidence();
    return 1;
}

tbool TaviBeam::SaveSecAltRecord(const TaviEntryPtr& entry, EDTBeamAltRecord& record, twobyte inci,
                                 twobyte direction) const {
    const ufourbyte recordTag = GetExTag(direction, 1);
    if (!entry.SaveEntryDetail(recordTag, inci, &record, kAltSize, kHostInterfaceVersion))
        return TaviSaveEDataFailed("TaviBeam::SaveSecAltRecord", recordTag).Raise();
    return 1;
}

tbool TaviBeam::DeleteSecAltRecord(const TaviEntryPtr& entry, twobyte inci, twobyte direction) const {
    const ufourbyte recordTag = GetExTag(direction, 1);
    if (!entry.DeleteEntryDetail(recordTag, inci, kHostInterfaceVersion))
        return TaviDeleteEDataFailed("TaviBeam::DeleteSecAltRecord", recordTag).Raise();
    return 1;
}

// Keeps storage in step with the record: one with content is created or saved, and an empty one is
// deleted if it was stored. On success inci holds the stored incidence, or -1 when no record
// remains.
tbool TaviBeam::CommitSecAltRecord(TaviEntryPtr& entry, EDTBeamAltRecord& record, twobyte& inci,
                                   twobyte direction) const {
    if (!IsAltRecordEmpty(record)) {
        record.beamStyle = CurrentBeamStyle();
        const bool stored = inci < 0 ? CreateSecAltRecord(entry, record, inci, direction)
                                     : SaveSecAltRecord(entry, record, inci, direction);
        if (!stored) return 0;
        SetStemDetailFlag(entry, true);
        return 1;
    }
    if (inci >= 0) {
        if (!DeleteSecAltRecord(entry, inci, direction)) return 0;
        inci = -1;
    }
    // A primary alteration or another secondary record may still need the flag, so it goes just
    // when no stem detail is left.
    if (!entry.HasStemDetails()) SetStemDetailFlag(entry, false);
    return 1;
}

// ---- Writers ----

tbool TaviBeam::SetBeamSepTo(twobyte separation, TaviTGFPtr& frame, twobyte direction) {
    direction = ResolveDirection(direction);
    const twobyte pageSeparation = beamPrefs.beamSeparation;
    // BeamThickness subtracts leftVAdjust, so the step is the amount to take off for each level.
    // For stems up, going from 18 to 12 gives a step of 6.
    const fourbyte step = SignOf(direction) * (pageSeparation - separation);
    const TaviEntryPtr start = FirstIn(frame);
    if (!start.IsValid()) return 1;
    bool ok = true;
    ForEachEntryFrom(start, [&](const TaviEntryPtr& entry) {
        const twobyte starts = SecBeamStartsHere(entry);
        // An alteration sits on the entry where its level starts, so entries that start nothing
        // are passed over.
        if (starts <= 0) return true;
        TaviEntryPtr target = entry;
        const twobyte beams = std::min(entry.NumFlags(), kMaxLevels);
        for (twobyte level = std::max(starts, kFirstSecondaryLevel); level <= beams; ++level) {
            EDTBeamAltRecord record{};
            twobyte inci = -1;
            LoadSecAltRecord(target, SecondaryDuration(level), record, inci, direction);
            // The offset grows with depth because each level lies below the changed gaps above it.
            // With a step of 6, level 3 stores 12, and a first beam of 8 then gives 8 + 36 - 12 =
            // 32, which is 8 + 2 * 12. A separation equal to the page's gives zero, which may let
            // the commit remove the record.
            record.leftVAdjust = twobyte((level - 1) * step);
            if (!CommitSecAltRecord(target, record, inci, direction)) {
                ok = false;
                return false;
            }
        }
        return true;
    });
    return ok;
}

// Shortens the stems of inner entries so that they stop at the deepest beam passing through
// instead of crossing the stack. With undo set, the same entries get a zero offset instead.
tbool TaviBeam::ProcessFrenchBeam(TaviTGFPtr& frame, twobyte direction, twobyte undo) {
    if (!IsBeam()) return 0;
    const TaviEntryPtr start = FirstIn(frame);
    if (!start.IsValid()) return 1;
    direction = ResolveDirection(direction);
    const fourbyte pageWidth = beamPrefs.beamWidth;
    bool ok = true;
    ForEachEntryFrom(start, [&](const TaviEntryPtr& entry) {
        // A custom stem keeps its own form and is not shortened.
        if (entry.HasCustomStem(direction)) return true;
        // An exception already pending before the stem was loaded is not counted as a failure of
        // this entry.
        const bool errorBefore = Tavi::pException != nullptr;
        TaviStem stem(entry, 1);
        if (!errorBefore && Tavi::pException) {
            ok = false;
            return false;
        }
        const twobyte level = SecondaryBeamForFrenchBeam(entry);
        if (level <= 0) return true;
        // The stem is cut back by the stack thickness less one beam. For stems up with a page
        // width of 512 and a thickness of 26 at level 2, this is 8 - 26 = -18; for stems down the
        // signs turn and it is 18.
        const fourbyte offset =
            undo ? 0 : SignOf(direction) * (pageWidth / 64) - BeamThickness(entry, direction, level);
        // The stem record holds 16 bits: a page width from the document may ask for more.
        stem.SetStemOffset(twobyte(std::clamp<fourbyte>(offset, INT16_MIN, INT16_MAX)), TaviUtil::STEMDIR_UNDETERMINED);
        TaviEntryPtr target = entry;
        ok = stem.CommitAltRecord(target);
        return ok;
    });
    return ok;
}
