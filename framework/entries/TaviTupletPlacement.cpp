// Tuplets: where the number and bracket stand against notes, stems and beams, the format offset,
// the contour of the tuplet's notes and stems, and the space to the end entry's full value.
#include "entries/TaviTuplet.h"

#include "entries/TaviEntryMetrics.h"
#include "entries/TaviStem.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr twobyte kUp = TaviUtil::STEMDIR_UP;
constexpr twobyte kDown = TaviUtil::STEMDIR_DOWN;
constexpr twobyte kUndetermined = TaviUtil::STEMDIR_UNDETERMINED;
// EVPU of one staff position step.
constexpr fourbyte kStepEVPU = 12;

constexpr const char* kRightOffsetWhere = "TaviTuplet::OffsetRightToFullValue";

// A scale word (1/10000) as a factor; a zero word (unusable metrics) as 1.
double ScaleFactor(fourbyte word) {
    // The result serves as a divisor in RightOffsetForFullValue, so a zero word must not come back
    // as 0. A word of 8500 gives 0.85.
    return word ? word / 10000.0 : 1.0;
}

// Leaves TaviNoEntryMetrics naming the entry whose metrics failed.
void NoMetrics(const TaviEntryPtr& entry) {
    // The frame pointer can be null here; staff, measure and layer are then reported as 0, while
    // the entry's slot is still named.
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    TaviNoEntryMetrics(kRightOffsetWhere, entry.GetSlot(), frame ? frame->staff : twobyte(0),
                       frame ? frame->measure : twobyte(0), frame ? frame->layer : twobyte(0))
        .Raise();
}

} // namespace

// ---- Directions and modes ----

twobyte TaviTuplet::ResolveDirection(twobyte direction) const {
    // An explicit up or down comes back unchanged, so a method can resolve a direction and hand it
    // on to others that resolve it again.
    return direction == kUndetermined ? entry.StemDirection(1) : direction;
}

bool TaviTuplet::IsBeamSideMode() const {
    // The option bits alone are not enough: with a start entry outside a beam the tuplet does not
    // count as beam-side.
    return (options & kPlacementReferenceMask) == kPlacementReferenceBeamSide && entry.IsInBeam();
}

// No placement mode bits at all means placement by the notes. With other mode bits, the by-notes
// option counts only while one beam covers the whole tuplet.
bool TaviTuplet::IsPlacedByNotes() const {
    if ((options & kPlacementModeMask) == 0) return true;
    return (options & kByNotesUnderOneBeam) != 0 && IsInOneBeam();
}

tbool TaviTuplet::IsInOneBeam() const {
    if (!entry.IsValid() || EndSlot() < 0) return 0;
    // If GetBeamSlots leaves these start values, last at -1 fails the final test. A beam over
    // slots 4 to 9 covers a tuplet from 5 to 8, but not one from 5 to 10.
    twobyte first = -1, last = -1;
    entry.GetBeamSlots(&first, &last);
    return first <= entry.GetSlot() && last >= endEntrySlot;
}

// ---- The tuplet's entries ----

template <class Visit> void TaviTuplet::ForEachAfterStart(Visit visit) const {
    // A tuplet ends in its start entry's frame: the walk stays in that frame.
    for (TaviEntryPtr at = SharedStart().NextSameVEntry(1); IsEntryInTuplet(at); at = at.NextSameVEntry(1))
        if (!visit(at)) return;
}

// ---- Placement ----

TaviNotePtr TaviTuplet::LaunchNote() const {
    if (!entry.IsValid()) return TaviNotePtr();
    return TaviNotePtr(LaunchNoteSlot(), entry);
}

twobyte TaviTuplet::LaunchNoteSlot() const {
    return (options & kBelowNotes) ? entry.BottomNoteSlot() : entry.TopNoteSlot();
}

fourbyte TaviTuplet::LaunchNoteVPos() const {
    if (!entry.IsValid()) return 0;
    // Steps become EVPU here so that offsets can be added to them: position -4 gives -48.
    return fourbyte(entry.StaffPos(LaunchNoteSlot(), nullptr)) * kStepEVPU;
}

// The sign that turns a stored vertical offset into a staff distance. Only stems down in beam-side
// mode make a positive offset lower the position.
twobyte TaviTuplet::VerticalOffsetDirection(twobyte direction) const {
    return ResolveDirection(direction) == kDown && IsBeamSideMode() ? -1 : 1;
}

fourbyte TaviTuplet::VPos(twobyte direction) const {
    return fourbyte(vOffset) * VerticalOffsetDirection(direction);
}

fourbyte TaviTuplet::StemSideOffset(twobyte direction) const {
    const twobyte resolved = ResolveDirection(direction);
    if (entry.IsValid() && IsBeamSideMode()) return TaviStem(entry, 1).DefaultStemLen(resolved);
    return fourbyte(entry.StemSign(resolved)) * kStemSideDistance;
}

fourbyte TaviTuplet::StaffVPos(twobyte direction) const {
    const twobyte resolved = ResolveDirection(direction);
    const bool below = (options & kBelowNotes) != 0;
    // Below the notes with stems down, or above them with stems up, the number is on the stem side
    // and needs the stem-side offset. Above with stems down, outside beam-side mode, it is left
    // out: a top note at position 2 with a vOffset of 10 gives 24 + 10 = 34.
    const bool stemSideByOption = (below && resolved == kDown) || (!below && resolved == kUp);
    fourbyte position = LaunchNoteVPos();
    if (stemSideByOption || IsBeamSideMode()) position += StemSideOffset(resolved);
    return position + VPos(resolved);
}

tbool TaviTuplet::IsOver() const {
    const twobyte direction = entry.StemDirection(1);
    const fourbyte position = StaffVPos(direction);
    // The launch note is the reference unless the tuplet is placed by its notes; then both end
    // entries count. With stems up, note sides at 0 and 36 EVPU give 36.
    fourbyte reference = LaunchNoteVPos();
    if (IsPlacedByNotes()) {
        const fourbyte start = fourbyte(entry.NoteSideStaffPos(direction)) * kStepEVPU;
        const fourbyte end = fourbyte(EndEntry().NoteSideStaffPos(direction)) * kStepEVPU;
        reference = direction == kUp ? std::max(start, end) : std::min(start, end);
    }
    // An exact tie counts as over.
    return position >= reference;
}

// IsOver measures with the start entry's own direction; the direction passed in only decides
// whether over or under is the stem side. One still undetermined after resolving answers 0.
tbool TaviTuplet::IsStemSide(twobyte direction) const {
    if (!entry.IsValid()) return 0;
    const twobyte resolved = ResolveDirection(direction);
    if (resolved == kDown) return !IsOver();
    if (resolved == kUp) return IsOver();
    return 0;
}

tbool TaviTuplet::IsFinaleStemSide(twobyte direction) const {
    const twobyte resolved = ResolveDirection(direction);
    // Integer division drops the remainder toward zero, so slopes of 24 and 25 both give 12.
    const fourbyte halfSlope = fourbyte(bracketSlope) / 2;
    if (resolved == kDown) return VPos(resolved) + halfSlope < 0;
    if (resolved == kUp) return fourbyte(vOffset) + halfSlope >= 0;
    return 0;
}

// Compares the side worked out from the notes (IsStemSide) with the side read from the offset and
// slope alone (IsFinaleStemSide). Beam-side tuplets with stems down skip the second test and are
// judged by IsStemSide only.
tbool TaviTuplet::HasFormatOffsetDiscrepancy(twobyte direction) const {
    if (options & kIgnoreFormatOffset) return 0;
    const twobyte resolved = ResolveDirection(direction);
    if (resolved == kDown && IsBeamSideMode()) return !IsStemSide(resolved);
    return IsStemSide(resolved) != IsFinaleStemSide(resolved);
}

// ---- Offsets and the format offset ----

tbool TaviTuplet::DoFormatOffsetAdj(twobyte sign) {
    if (sign != 1 && sign != -1)
        return TaviAppError("TaviTuplet::DoFormatOffsetAdj", "Input parameter is not 1 or -1.").Raise();
    // The two horizontal offsets move in opposite directions, so their sum is kept. With a stem
    // offset of 6 and sign 1, 10 and 0 become 16 and -6; sign -1 takes that back as long as the
    // stem direction and the document's setting are unchanged.
    const fourbyte shift = fourbyte(sign) * TaviDoc::Current().TupletStemOff(entry.StemDirection(1));
    hOffset = twobyte(hOffset + shift);
    hOffset2 = twobyte(hOffset2 - shift);
    return 1;
}

tbool TaviTuplet::BegNeedsIgnoreFormatOffset() const {
    return !entry.HasStem();
}

tbool TaviTuplet::EndNeedsIgnoreFormatOffset() const {
    const TaviEntryPtr end = EndEntry();
    // True for an end entry without a stem, and also for one whose stem is not down.
    return !(end.HasStem() && end.StemDirection(0) == kDown);
}

// The flag is written both ways: one set earlier is cleared when the test no longer holds or the
// start entry is invalid. Stems down look at the end entry, stems up at the start entry.
void TaviTuplet::FormatOffsetIgnIfAppropriate() {
    bool ignore = false;
    if (entry.IsValid()) {
        const twobyte direction = entry.StemDirection(1);
        ignore =
            (direction == kDown && EndNeedsIgnoreFormatOffset()) || (direction == kUp && BegNeedsIgnoreFormatOffset());
    }
    options = utwobyte(ignore ? (options | kIgnoreFormatOffset) : (options & ~kIgnoreFormatOffset));
}

// What vOffset gains is taken off vOffset2, so their sum is kept. The answer is the signed move:
// an amount of 12 in beam-side mode with stems down adds -12 to vOffset and 12 to vOffset2, and
// returns -12.
twobyte TaviTuplet::NumberDisplaceY(twobyte amount, twobyte direction) {
    const twobyte move = twobyte(amount * VerticalOffsetDirection(direction));
    vOffset = twobyte(vOffset + move);
    vOffset2 = twobyte(vOffset2 - move);
    return move;
}

void TaviTuplet::SetSlope(twobyte slope, twobyte direction) {
    // The old slope is kept because half of the change, not half of the new slope, moves the
    // number: going from 10 to 34 passes 12 on.
    const twobyte old = bracketSlope;
    bracketSlope = slope;
    NumberDisplaceY(twobyte((slope - old) / 2), direction);
}

void TaviTuplet::FixBeamSideNumber(twobyte direction) {
    if (ResolveDirection(direction) != kDown || !IsBeamSideMode()) return;
    // With the down direction NumberDisplaceY adds this amount to vOffset2, which therefore ends
    // at bracketSlope / 2 + kStemSideDistance whatever it held before. A second call finds an
    // amount of 0 and changes nothing.
    NumberDisplaceY(twobyte(bracketSlope / 2 - vOffset2 + kStemSideDistance), kDown);
}

// ---- Contour of the notes and stems ----

fourbyte TaviTuplet::ContourValue(const TaviEntryPtr& at, bool tips, twobyte direction) const {
    if (tips) return at.StemOrBeamTip(direction);
    return fourbyte(at.NoteSideStaffPos(direction)) * kStepEVPU;
}

twobyte TaviTuplet::StaffPosInMiddle(twobyte direction) const {
    const twobyte resolved = ResolveDirection(direction);
    if (!entry.IsValid() || number <= 0) return 0;
    // The target is the elapsed time of the tuplet's middle unit. For number 3 and a span of 3072
    // it is 2 * 0.5 / 3 * 3072 = 1024, where the second of three equal notes starts. For an even
    // number it falls between two units.
    const fourbyte target = TaviRoundHalfAway((number - 1) * 0.5 / number * ReferenceSpan());
    const TaviEntryPtr start = SharedStart();
    twobyte result = start.NoteSideStaffPos(resolved);
    fourbyte best = std::abs(0 - target);
    if (best == 0) return result;
    // During the walk sum is the time at which the visited entry starts. So the start entry's
    // duration goes in beforehand, and each later entry's own is added after its distance is
    // taken.
    fourbyte sum = start.GetStaffActDur();
    ForEachAfterStart([&](const TaviEntryPtr& at) {
        const twobyte position = at.NoteSideStaffPos(resolved);
        const fourbyte distance = std::abs(sum - target);
        sum += at.GetStaffActDur();
        if (distance == 0 || distance < best) {
            result = position;
            best = distance;
            return distance != 0;
        }
        // The walk ends at the first entry that is no closer than the best. Of two equally near
        // entries, stems up take the lower position and stems down the higher.
        if (distance == best) result = resolved == kUp ? std::min(result, position) : std::max(result, position);
        return false;
    });
    return result;
}

fourbyte TaviTuplet::OffsetForOutOfLineNotes(fourbyte requested, twobyte useMiddle, twobyte direction) const {
    const twobyte resolved = ResolveDirection(direction);
    const fourbyte sign = entry.StemSign(resolved);
    const bool middleMode = useMiddle && IsPlacedByNotes();
    const fourbyte middle = middleMode ? fourbyte(StaffPosInMiddle(resolved)) * kStepEVPU : 0;
    const fourbyte first = middleMode ? middle : ContourValue(entry, false, resolved);
    const fourbyte last = middleMode ? middle : ContourValue(EndEntry(), false, resolved);
    // The line runs at the outermost of the requested position and the two end values: the lowest
    // for stems up, the highest for stems down.
    const fourbyte line = resolved == kUp ? std::min({requested, first, last}) : std::max({requested, first, last});
    if (middleMode) return -(std::max<fourbyte>(0, sign * (line - middle)) * sign);
    fourbyte extra = 0;
    bool any = false;
    ForEachAfterStart([&](const TaviEntryPtr& at) {
        // Positive when this entry reaches past the line. With a sign of 1, a line at 0 and a note
        // at -24 give 24, and the method then answers -24.
        const fourbyte clearance = sign * (line - ContourValue(at, false, resolved));
        // The first entry sets extra even when its clearance is negative; starting from a plain 0
        // would floor the result there.
        extra = any ? std::max(extra, clearance) : clearance;
        any = true;
        return true;
    });
    return -(extra * sign);
}

fourbyte TaviTuplet::OffsetForOutOfLineStems(fourbyte requested, twobyte direction) const {
    const twobyte resolved = ResolveDirection(direction);
    const fourbyte sign = entry.StemSign(resolved);
    const fourbyte first = ContourValue(entry, true, resolved);
    const fourbyte last = ContourValue(EndEntry(), true, resolved);
    // Tips lie on the other side from the notes, so the extremes are swapped. With stems up, tips
    // at 60 and 72 and 80 requested give a line at 80; an inner tip at 90 then makes extra 10.
    const fourbyte line = resolved == kUp ? std::max({requested, first, last}) : std::min({requested, first, last});
    fourbyte extra = 0;
    bool any = false;
    ForEachAfterStart([&](const TaviEntryPtr& at) {
        const fourbyte clearance = sign * (ContourValue(at, true, resolved) - line);
        extra = any ? std::max(extra, clearance) : clearance;
        any = true;
        return true;
    });
    return extra * sign;
}

tbool TaviTuplet::NeedNoteSlopeOffset(twobyte direction) const {
    const twobyte resolved = ResolveDirection(direction);
    const fourbyte first = ContourValue(entry, false, resolved);
    const fourbyte last = ContourValue(EndEntry(), false, resolved);
    // Equal ends need no offset: both comparisons are strict.
    return resolved == kUp ? last < first : last > first;
}

tbool TaviTuplet::NeedStemSlopeOffset(twobyte direction) const {
    const twobyte resolved = ResolveDirection(direction);
    const fourbyte first = ContourValue(entry, true, resolved);
    const fourbyte last = ContourValue(EndEntry(), true, resolved);
    // The comparisons are the reverse of those in NeedNoteSlopeOffset, because tips lie on the
    // opposite side from the notes.
    return resolved == kUp ? last > first : last < first;
}

tbool TaviTuplet::NotesHaveJaggedContour(twobyte direction) const {
    return HasJaggedContour(false, ResolveDirection(direction));
}

tbool TaviTuplet::StemsHaveJaggedContour(twobyte direction) const {
    return HasJaggedContour(true, ResolveDirection(direction));
}

bool TaviTuplet::HasJaggedContour(bool tips, twobyte direction) const {
    if (!entry.IsValid()) return false;
    const TaviEntryPtr end = EndEntry();
    if (!end.IsValid()) return false;
    const fourbyte first = ContourValue(entry, tips, direction);
    const fourbyte last = ContourValue(end, tips, direction);
    const bool rising = last >= first;
    const fourbyte low = std::min(first, last), high = std::max(first, last);
    // The contour's outer side: its low values count for notes below stems down and tips of stems
    // up, its high values otherwise.
    const bool upperSide = tips == (direction == kUp);
    bool jagged = false;
    fourbyte previous = first;
    ForEachAfterStart([&](const TaviEntryPtr& at) {
        const fourbyte value = ContourValue(at, tips, direction);
        // Such a value lies beyond both ends on the side that does not matter: under the lower end
        // with upperSide, above the higher end without it. It is passed over and previous stays as
        // it was.
        if (upperSide ? value < low : value > high) return true;
        // A step against the direction from first to last is a jag, a repeated value is not. Ends
        // at 0 and 48 with 30 and then 20 between them stop the walk at 20.
        if (value != previous && (rising ? value < previous : value > previous)) {
            jagged = true;
            return false;
        }
        previous = value;
        return true;
    });
    if (jagged || first == last) return jagged;
    // An entry next to an end that repeats that end's value.
    const bool beforeEnd = upperSide ? last >= first : last < first;
    // The end looked at is the higher one with upperSide, else the lower one. Values 0, 48, 48
    // hold no step back, yet a straight line between the ends passes under the middle 48, so they
    // count as jagged.
    const TaviEntryPtr neighbour = beforeEnd ? end.PrevSameVEntry(1) : SharedStart().NextSameVEntry(1);
    return neighbour.IsValid() && ContourValue(neighbour, tips, direction) == (beforeEnd ? last : first);
}

// ---- Space to the full value ----

fourbyte TaviTuplet::RightOffsetForFullValue(twobyte unscaled, twobyte skipGrace) const {
    if (!entry.IsValid() || EndSlot() < 0)
        return TaviAppError(kRightOffsetWhere, "End entry has not been calculated.").Raise();
    const TaviEntryPtr end = entry.GetTGFPtr().Entry(endEntrySlot);
    EEntryMetrics endMetrics{};
    EMeasureMetrics measure{};
    if (!end.GetEntryMetrics(&endMetrics, 0, &measure)) {
        NoMetrics(end);
        return 0;
    }
    TaviEntryPtr next = end.NextMetricEntry(1);
    while (skipGrace && next.IsGrace())
        next = next.NextMetricEntry(1);
    EEntryMetrics nextMetrics{};
    if (!next.IsValid()) {
        // Without a next entry the space runs to the measure's right edge, but only when the end
        // entry finishes exactly at the measure's duration; otherwise the offset is 0.
        const fourbyte endsAt = end.GetStaffEllDur() + end.GetStaffActDur();
        if (endsAt != end.GetTGFPtr().GetStaffMeasureDuration()) return 0;
    } else if (!next.GetEntryMetrics(&nextMetrics, 0, nullptr)) {
        NoMetrics(next);
        return 0;
    }
    const twobyte endStemOffset = endMetrics.head.stemOffset;
    const twobyte nextStemOffset = nextMetrics.head.stemOffset;
    const double b = endStemOffset != 0 && end.StemDirection(0) == kUp ? endStemOffset : 0;
    const double c = next.IsValid() && nextStemOffset != 0 && next.StemDirection(0) == kDown ? nextStemOffset : 0;
    const double right = next.IsValid() ? c + nextMetrics.head.noteRect.left
                                        : ScaleFactor(measure.scale14) * (double(measure.left) + measure.width10);
    const double left = double(endMetrics.head.noteRect.right) - b;
    // The unscaled flag leaves out scale6 only; scale18 is divided out either way. A gap of 60
    // with scale18 at 5000 gives 120.
    const double scale = unscaled ? 1.0 : ScaleFactor(measure.scale6);
    // Adding 0.499 before the cut to a whole number rounds to the nearest, an exact half going
    // down: 10.6 becomes 11, 10.5 becomes 10.
    const double answer = (right - left) / ScaleFactor(measure.scale18) / scale + 0.499;
    // The cap comes before the conversion, because converting a double beyond the integer's range
    // is undefined. Zero or negative space answers 0.
    return answer > 0 ? fourbyte(std::min(answer, double(std::numeric_limits<fourbyte>::max()))) : 0;
}
