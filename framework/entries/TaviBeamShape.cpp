// TaviBeam: the group's shape (ends, angle, continuity, direction changes), stem lengths under the
// beam, beam width and the beam drawn across a system break.
#include "entries/TaviBeam.h"

#include "entries/TaviBeamAlt.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr twobyte kUp = TaviUtil::STEMDIR_UP;
// A custom stem without shape hides the stem; -1 is the shape of a custom stem that draws the
// normal stem.
constexpr utwobyte kHiddenStemShape = 0;
constexpr utwobyte kNormalStemShape = 0xFFFF;

// value x numerator / denominator, rounded half away from zero; value unchanged for a zero denominator.
fourbyte ScaleRounded(fourbyte value, fourbyte numerator, fourbyte denominator) {
    // The zero check keeps the division below from producing a value that cannot be rounded.
    if (denominator == 0) return value;
    return fourbyte(std::lround(double(value) * double(numerator) / double(denominator)));
}

// Whether p lies beyond limit toward the beam (above for stems up, below otherwise).
bool BeyondTowardBeam(twobyte p, twobyte limit, twobyte direction) {
    return direction == kUp ? p > limit : p < limit;
}

// True when the entry's start plus its length reaches exactly the measure's duration in its frame.
bool EndsAtMeasureEnd(const TaviEntryPtr& entry) {
    return entry.GetStaffEllDur() + entry.GetStaffActDur() == entry.GetTGFPtr().GetStaffMeasureDuration();
}

} // namespace

// The last entry is asked just for a real beam.
tbool TaviBeam::HasCustomStemAtEndPoint(twobyte direction) const {
    return first.HasCustomStem(direction) || (IsBeam() && last.HasCustomStem(direction));
}

// ---- Ends and angle ----

TaviBeam::enumBEAM_END TaviBeam::ShortEnd(twobyte direction) const {
    // The short end is the one whose note lies nearer the beam: the higher note for stems up, the
    // lower for stems down. With stems up and positions 2 and 5, the last entry is the short end.
    direction = ResolveDirection(direction);
    const twobyte p1 = first.StemSideStaffPos(direction);
    const twobyte p2 = last.StemSideStaffPos(direction);
    if (p1 < p2) return direction == kUp ? BEAM_END_LAST : BEAM_END_FIRST;
    if (p1 > p2) return direction == kUp ? BEAM_END_FIRST : BEAM_END_LAST;
    // At equal heights the first entry is chosen, unless its stem is invisible in this direction.
    return first.IsInvisible(direction) ? BEAM_END_LAST : BEAM_END_FIRST;
}

twobyte TaviBeam::ActualBeamAngle(twobyte direction) const {
    direction = ResolveDirection(direction);
    // Measured from first to last tip, so a positive angle means the last tip has the greater
    // value: tips at 40 and 52 give 12.
    return twobyte(last.StemOrBeamTip(direction) - first.StemOrBeamTip(direction));
}

twobyte TaviBeam::ActualBeamDirection(twobyte direction) const {
    const twobyte angle = ActualBeamAngle(direction);
    return angle < 0 ? -1 : (angle > 0 ? 1 : 0);
}

tbool TaviBeam::IsDefaultFlat(twobyte direction) const {
    return ActualBeamAngle(direction) == 0;
}

// ---- Continuity and direction changes ----

TaviBeam::ShapeEnds TaviBeam::GetShapeEnds() const {
    // Collects the positions of both ends on the stem side, with extreme as the one nearer the
    // beam. IsContinuous and HasSignificantDirectionChange measure the inner entries against
    // these.
    ShapeEnds ends{};
    ends.direction = GetStemDirection(1);
    ends.first = first.StemSideStaffPos(ends.direction);
    ends.last = last.StemSideStaffPos(ends.direction);
    ends.extreme = ends.direction == kUp ? std::max(ends.first, ends.last) : std::min(ends.first, ends.last);
    return ends;
}

bool TaviBeam::CountsInShape(const TaviEntryPtr& entry) const {
    const utwobyte options = beamPrefs.beamOptions;
    // Rests count just when the preferences treat them like notes. Grace notes count just in a
    // beam that itself begins with a grace note.
    if (!entry.IsNote() && !(entry.IsRest() && (options & kBeamRestsLikeNotes))) return false;
    return !entry.IsGrace() || first.IsGrace();
}

// A group is continuous when no inner entry reaches past the end nearer the beam. With stems up
// and ends at 0 and 4, an inner note at 5 breaks it, and one at 3 does not. An invalid beam counts
// as continuous.
tbool TaviBeam::IsContinuous(ufourbyte excludedEntryNumber) const {
    if (!first.IsValid()) return 1;
    const ShapeEnds ends = GetShapeEnds();
    // The anchor is the first entry with an actual duration. It need not be the first entry of the
    // beam, so the test below excuses it separately.
    TaviEntryPtr anchor;
    ForEachEntry([&anchor](const TaviEntryPtr& entry) {
        if (entry.GetStaffActDur() != 0) anchor = entry;
        return !anchor.IsValid();
    });
    bool continuous = true;
    ForEachEntry([&](const TaviEntryPtr& entry) {
        if (entry.IsSameEntry(first) || entry.GetEntryNumber() == excludedEntryNumber || !CountsInShape(entry))
            return true;
        const twobyte p = entry.StemSideStaffPos(ends.direction);
        if (BeyondTowardBeam(p, ends.extreme, ends.direction)) continuous = false;
        // An inner entry level with the nearer end also breaks the shape, but just when the ends
        // differ in height. The anchor, the last entry and entries without duration are excused.
        if (p == ends.extreme && ends.first != ends.last && entry.GetStaffActDur() != 0 && !entry.IsSameEntry(anchor) &&
            !entry.IsSameEntry(last))
            continuous = false;
        return continuous;
    });
    return continuous;
}

tbool TaviBeam::HasSignificantDirectionChange() const {
    if (!first.IsValid()) return 0;
    const ShapeEnds ends = GetShapeEnds();
    // The end farther from the beam, or the shared height when both ends are equal. Entries that
    // do not pass it toward the beam cannot count as a change.
    const twobyte other = ends.first == ends.extreme ? ends.last : ends.first;
    const bool rising = ends.last >= ends.first;
    twobyte before = ends.first;
    bool changes = false;
    ForEachEntry([&](const TaviEntryPtr& entry) {
        if (entry.IsSameEntry(first) || !CountsInShape(entry)) return true;
        const twobyte p = entry.StemSideStaffPos(ends.direction);
        if (!BeyondTowardBeam(p, other, ends.direction)) return true;
        // The line must keep moving the way the ends do. With stems up and positions 0, 3, 2, 4
        // the group rises, so the step from 3 to 2 is a change.
        if (p != before && (rising ? p < before : p > before)) changes = true;
        // Between ends of different height, a repeated position counts as a change too.
        if (p == before && ends.first != ends.last) changes = true;
        before = p;
        return !changes;
    });
    return changes;
}

// ---- A beam across a system break ----

TaviBeam::BreakSide TaviBeam::FindBreakSide() const {
    // A beam that begins at the start of the measure touches the break on that side without
    // further search.
    if (first.GetStaffEllDur() == 0) return BreakSide::Start;
    int steps = 0;
    // Walks back from the first entry over rests. Reaching the measure's start this way still puts
    // the beam at the break; a note, or an entry where a beam must start, ends the search.
    for (TaviEntryPtr at = first.PrevSameVEntry(0); at.IsValid() && steps < kMaxWalk;
         at = at.PrevSameVEntry(0), ++steps) {
        if (at.IsNote()) break;
        if (at.GetStaffEllDur() == 0) return BreakSide::Start;
        if (at.BeamMustStartHere()) break;
    }
    if (EndsAtMeasureEnd(last)) return BreakSide::End;
    steps = 0;
    // The same search forward from the last entry. Running out of entries counts as reaching the
    // end of the measure. The step limit bounds the walk.
    for (TaviEntryPtr at = last.NextSameVEntry(0); steps < kMaxWalk; at = at.NextSameVEntry(0), ++steps) {
        if (!at.IsValid()) return BreakSide::End;
        if (at.IsNote() || at.BeamMustStartHere()) return BreakSide::None;
        if (EndsAtMeasureEnd(at)) return BreakSide::End;
    }
    return BreakSide::None;
}

tbool TaviBeam::IsBeamOverSystemBreak(twobyte direction) const {
    if (!IsBeam()) return 0;
    direction = ResolveDirection(direction);
    const BreakSide side = FindBreakSide();
    if (side == BreakSide::None) return 0;
    // The candidate is the end of the beam at the break, and other is the opposite end, which must
    // carry an ordinary stem.
    const TaviEntryPtr& candidate = side == BreakSide::Start ? first : last;
    const TaviEntryPtr& other = side == BreakSide::Start ? last : first;
    if (candidate.HasCustomStem(direction)) {
        const utwobyte shape = candidate.GetCustomStem();
        // A hidden stem at the break is accepted just for a pair of equal entries: two notes, the
        // candidate invisible and the other without a custom stem. No extension is needed in this
        // case.
        if (shape == kHiddenStemShape)
            return GetNumberOfNotes() == 2 && candidate.IsInvisible(direction) && candidate.IsEqual(other, 1) &&
                   !other.HasCustomStem(direction);
        if (shape != kNormalStemShape) return 0;
    }
    if (!(first.GetFlags() & kEntryBeamExtension)) return 0;
    TaviBeamExtension extension(first, 0);
    if (!extension.Load()) return 0;
    const utwobyte word = extension.flags;
    // Compared by sign: the negated widest leftward value would not fit 16 bits.
    const twobyte left = extension.leftExtension;
    const twobyte right = extension.rightExtension;
    // The extension must point away from the group on the side of the break: left of the first
    // entry or right of the last.
    const bool outward = side == BreakSide::Start ? left < 0 : right > 0;
    if (!(word & kBeamExtensionActive) || !outward) return 0;
    return other.HasCustomStem(direction) ? 0 : 1;
}

// ---- Stem lengths and width ----

void TaviBeam::GetStemLengthsForFlattenedBeam(twobyte& start, twobyte& end, twobyte direction) const {
    direction = ResolveDirection(direction);
    start = first.StemLength(direction);
    end = last.StemLength(direction);
    // The short end keeps its length, and the other is changed by the difference between the tips,
    // so that both tips meet at the short end's height. A short tip at 100 and a long tip at 90
    // add 10 to the long end's length.
    const bool firstIsShort = ShortEnd(direction) == BEAM_END_FIRST;
    const TaviEntryPtr& shortEnd = firstIsShort ? first : last;
    const TaviEntryPtr& longEnd = firstIsShort ? last : first;
    twobyte& longLength = firstIsShort ? end : start;
    longLength = twobyte(longLength + shortEnd.StemOrBeamTip(direction) - longEnd.StemOrBeamTip(direction));
}

twobyte TaviBeam::BegDefaultStemLen(twobyte direction) const {
    const twobyte length = first.DefaultStemLen(direction);
    // The beam's own offset is taken out of the entry's default length, but just if the alteration
    // belongs to the current style, as it has no effect under another one.
    const bool ownStyle = beamStyle == CurrentBeamStyle();
    return ownStyle ? twobyte(length - leftVAdjust) : length;
}

twobyte TaviBeam::EndDefaultStemLen(twobyte direction) const {
    const twobyte length = last.DefaultStemLen(direction);
    const bool ownStyle = beamStyle == CurrentBeamStyle();
    // The right offset is relative to the left one, so the last stem has both taken out.
    return ownStyle ? twobyte(length - leftVAdjust - rightVAdjust) : length;
}

fourbyte TaviBeam::BeamWidth() const {
    // The stored width is in the first entry's own scale and is returned unreduced. At 75 percent,
    // a stored 300 reads as 400, and SetBeamWidth turns 400 back into 300.
    const twobyte own = width;
    if (own == kBeamAltDefaultWidth) return beamPrefs.beamWidth;
    return ScaleRounded(own, 100, first.EffectiveEnduction());
}

void TaviBeam::SetBeamWidth(fourbyte newWidth) {
    const fourbyte pageWidth = beamPrefs.beamWidth;
    // A width equal to the page's is stored as the default marker, so that the beam keeps
    // following the preferences.
    width =
        newWidth == pageWidth ? kBeamAltDefaultWidth : twobyte(ScaleRounded(newWidth, first.EffectiveEnduction(), 100));
}

void TaviBeam::SetBeamStemLengths(twobyte start, twobyte end) {
    // Both defaults are read before either offset changes, since the new offsets are worked out
    // from the lengths that the old ones belong to.
    const twobyte firstDefault = first.DefaultStemLen(TaviUtil::STEMDIR_UNDETERMINED);
    const twobyte lastDefault = last.DefaultStemLen(TaviUtil::STEMDIR_UNDETERMINED);
    leftVAdjust = twobyte(leftVAdjust + start - firstDefault);
    // The last stem depends on both offsets, so the change already made to the left one is taken
    // off here. With defaults of 84 and targets of 90 and 96, left grows by 6 and right by 12 - 6
    // = 6.
    rightVAdjust = twobyte(rightVAdjust + end - start + firstDefault - lastDefault);
}
