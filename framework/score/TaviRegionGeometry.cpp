// TaviRegion: comparing regions with each other and with points, trimming, normalizing and moving
// regions.
#include "score/TaviRegion.h"

#include "host/functions.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <limits>

namespace {

// A place in time: measure, then EDU position (0x7FFFFFFF = the end of the measure).
struct Spot {
    // The order of the members matters: the defaulted comparison goes by measure first and
    // position second, so {3, 0x7FFFFFFF} sorts before {4, 0}.
    twobyte meas;
    fourbyte pos;
    auto operator<=>(const Spot&) const = default;
};

Spot SpotOf(const EMUSICPOINT& point) {
    return {point.meas, point.pos};
}

constexpr twobyte kMaxSlot = 0x7FFF;
constexpr twobyte kMaxMeasure = std::numeric_limits<twobyte>::max();

// Compares the stored values as they are: an end given as kEndOfMeasure differs from one given as
// the measure's last EDU, though both name the same place.
bool SamePoint(const EMUSICPOINT& a, const EMUSICPOINT& b) {
    return a.iuList == b.iuList && a.slot == b.slot && a.meas == b.meas && a.pos == b.pos;
}

// List and slot stay as they are, so trimming changes a region in time but never its staves.
void SetSpot(EMUSICPOINT& point, const Spot& spot) {
    point.meas = spot.meas;
    point.pos = spot.pos;
}

// kEndOfMeasure itself is refused because it is a marker, not a count of EDUs. Callers add in 64
// bits, so a sum too large for fourbyte is caught here instead of wrapping.
bool FitsPosition(int64_t position) {
    return position >= std::numeric_limits<fourbyte>::min() && position < kEndOfMeasure;
}

} // namespace

// --- Comparison ---

tbool TaviRegion::ValidRegionForComparison(const TaviRegion& other) const {
    return GetDocumentID() == other.GetDocumentID();
}

bool TaviRegion::operator==(const TaviRegion& other) const {
    return ValidRegionForComparison(other) && SamePoint(start, other.start) && SamePoint(end, other.end);
}

// Durations matter only in the region's last measure; in earlier measures the comparison of
// measures settles it.
tbool TaviRegion::ContainsBeatLocation(twobyte measure, fourbyte position, tbool inclusiveEnd) const {
    if (Spot{measure, position} < SpotOf(start)) return 0;
    if (measure != end.meas) return measure < end.meas;
    return EndDuraOfMeas(measure, inclusiveEnd) >= position;
}

// Only document and time are compared; the staves of the two regions play no part.
tbool TaviRegion::ContainsRegion(const TaviRegion& other, tbool inclusiveEnd) const {
    return ValidRegionForComparison(other) && SpotOf(other.start) >= SpotOf(start) &&
           ContainsBeatLocation(other.end.meas, other.end.pos, inclusiveEnd);
}

tbool TaviRegion::ContainsInstBeatLocation(twobyte staff, twobyte measure, fourbyte position,
                                           tbool inclusiveEnd) const {
    return SlotIsValid(Inst2Slot(staff)) && ContainsBeatLocation(measure, position, inclusiveEnd);
}

// Ends are inclusive: a region ending at (4, 1023) overlaps one starting at (4, 1023), but not one
// starting at (4, 1024). Slots are not compared.
tbool TaviRegion::OverlapsRegion(const TaviRegion& other) const {
    return ValidRegionForComparison(other) && !(SpotOf(end) < SpotOf(other.start)) &&
           !(SpotOf(other.end) < SpotOf(start));
}

// At position 0 the step goes to the last EDU of the previous measure: (5, 0) becomes (4, 4095)
// when measure 4 lasts 4096 EDUs.
EMUSICPOINT TaviRegion::EduBefore(const EMUSICPOINT& point, twobyte staff) const {
    EMUSICPOINT before = point;
    if (point.pos > 0) {
        before.pos = point.pos - 1;
        return before;
    }
    before.meas = static_cast<twobyte>(point.meas - 1);
    before.pos = GetMeasureDuration(staff, before.meas) - 1;
    return before;
}

// In a measure of 4096 EDUs, 4094 steps to 4095, while 4095 and kEndOfMeasure both step to
// position 0 of the next measure. The sum is 64-bit so that it cannot overflow.
EMUSICPOINT TaviRegion::EduAfter(const EMUSICPOINT& point, twobyte staff) const {
    EMUSICPOINT after = point;
    const fourbyte position = point.pos;
    if (position != kEndOfMeasure && int64_t(position) + 1 < GetMeasureDuration(staff, point.meas)) {
        after.pos = position + 1;
        return after;
    }
    after.meas = static_cast<twobyte>(point.meas + 1);
    after.pos = 0;
    return after;
}

// True when other starts earlier and leaves no gap before this region; overlapping it also counts.
// If this region starts at (5, 0) and measure 4 lasts 4096 EDUs, an end at (4, 4095) qualifies and
// (4, 4094) does not.
tbool TaviRegion::LeftAdjacentRegion(const TaviRegion& other, twobyte staff) const {
    if (!ValidRegionForComparison(other) || !(SpotOf(other.start) < SpotOf(start))) return 0;
    return SpotOf(other.end) >= SpotOf(EduBefore(start, staff));
}

tbool TaviRegion::RightAdjacentRegion(const TaviRegion& other, twobyte staff) const {
    if (!ValidRegionForComparison(other) || !(SpotOf(end) < SpotOf(other.end))) return 0;
    return SpotOf(other.start) <= SpotOf(EduAfter(end, staff));
}

// --- Trimming ---

tbool TaviRegion::TrimToRegion(const TaviRegion& other) {
    if (!OverlapsRegion(other)) return 0;
    SetSpot(start, std::max(SpotOf(start), SpotOf(other.start)));
    SetSpot(end, std::min(SpotOf(end), SpotOf(other.end)));
    return 1;
}

// Keeps what lies before other. The adjacency test is asked of other, so this region must start
// strictly earlier; anything it holds beyond other's end is dropped too.
tbool TaviRegion::TrimToLeftRemainder(const TaviRegion& other, twobyte staff) {
    if (!OverlapsRegion(other) || !other.LeftAdjacentRegion(*this, staff)) return 0;
    const twobyte measure = other.start.meas;
    const fourbyte position = other.start.pos;
    if (position > 0) {
        SetSpot(end, Spot{measure, position - 1});
        return 1;
    }
    // With other starting at (5, 0) the new end is the end of measure 4. Before measure 1 there is
    // nothing to keep, and the region stays unchanged.
    if (measure - 1 < 1) return 0;
    SetSpot(end, Spot{static_cast<twobyte>(measure - 1), kEndOfMeasure});
    return 1;
}

tbool TaviRegion::TrimToRightRemainder(const TaviRegion& other, twobyte staff) {
    if (!OverlapsRegion(other) || !other.RightAdjacentRegion(*this, staff)) return 0;
    SetSpot(start, SpotOf(EduAfter(other.end, staff)));
    return 1;
}

// --- Normalizing and moving ---

tbool TaviRegion::Normalize(tbool startAtEnd, tbool endAtEnd, tbool stepBack) {
    // Both points are worked out on copies, so a failure at either one leaves the region
    // untouched.
    EMUSICPOINT first = start, last = end;
    if (!NormalizeEndpoint(first, startAtEnd, stepBack) || !NormalizeEndpoint(last, endAtEnd, stepBack)) return 0;
    start = first;
    end = last;
    return 1;
}

// Carries a position outside its measure into the measure it falls in. With measures of 4096 EDUs,
// (2, 5000) becomes (3, 904) and (3, -100) becomes (2, 3996).
tbool TaviRegion::NormalizeEndpoint(EMUSICPOINT& point, tbool allowAtEnd, tbool stepBack) const {
    if (point.pos == kEndOfMeasure) return 1; // the end of its measure lies in it
    const TaviDocSwitch scope(*this);
    int measure = point.meas;
    int64_t position = point.pos;
    int travel = 0; // +1 forwards, -1 backwards: the direction of the last move
    for (;;) {
        // The measure is held as an int so that stepping past kMaxMeasure does not wrap; an
        // out-of-range measure counts as having no duration, which ends the loop.
        const fourbyte duration = measure >= 1 && measure <= kMaxMeasure ? DuraOfMeas(twobyte(measure)) : 0;
        if (duration <= 0) {
            if (!stepBack) return 0;
            return StepBackOnto(point, measure, travel);
        }
        if (position >= 0 && (position < duration || (allowAtEnd && position == duration))) {
            point.meas = static_cast<twobyte>(measure);
            point.pos = static_cast<fourbyte>(position);
            return 1;
        }
        if (position >= 0) {
            position -= duration;
            ++measure;
            travel = 1;
            continue;
        }
        // Backwards the position gains the duration of the measure it enters, so that it lands
        // in that measure even where neighbouring measures differ in length (and so never
        // crosses zero: forwards it loses at most what it holds).
        --measure;
        travel = -1;
        // Measure 0 has no duration, so the next pass fails or, with stepBack, returns to measure
        // 1 at position 0.
        if (measure < 1) {
            measure = 0;
            position = 0;
            continue;
        }
        position += DuraOfMeas(twobyte(measure));
    }
}

// Undoes the last move, landing on the edge that was crossed: running forwards off a last measure
// 10 of 4096 EDUs gives (10, 4095).
tbool TaviRegion::StepBackOnto(EMUSICPOINT& point, int measure, int travel) const {
    if (travel == 0) return 0; // the point's own measure has no duration
    const int back = measure - travel;
    const fourbyte duration = back >= 1 && back <= kMaxMeasure ? DuraOfMeas(twobyte(back)) : 0;
    if (duration <= 0) return 0;
    point.meas = static_cast<twobyte>(back);
    point.pos = travel > 0 ? duration - 1 : 0;
    return 1;
}

tbool TaviRegion::ShiftByDura(fourbyte d, tbool atEnd) {
    const EREGION saved = *this;
    for (EMUSICPOINT* point : {&start, &end}) {
        // Without a shift the end-of-measure marker is kept rather than turned into a number.
        if (d == 0) break;
        // An end-of-measure position moves as the measure's last EDU.
        const int64_t from = point->pos == kEndOfMeasure ? int64_t(DuraOfMeas(point->meas)) - 1 : point->pos;
        // The start may already have moved when the end fails, so the whole region is restored.
        if (!FitsPosition(from + d)) {
            static_cast<EREGION&>(*this) = saved;
            return 0;
        }
        point->pos = static_cast<fourbyte>(from + d);
    }
    if (Normalize(atEnd, atEnd, 0)) return 1;
    static_cast<EREGION&>(*this) = saved;
    return 0;
}

tbool TaviRegion::ShiftRegionToStartAt(const TaviRegion& other, fourbyte position, tbool stepBack) {
    if (!other.IterValid()) return 0;
    // The number of slots is kept: slots 2 to 4 placed at slot 5 end at slot 7, which must hold a
    // staff in other.
    const int endSlot = int(other.IterSlot()) + (int(end.slot) - int(start.slot));
    if (endSlot < 1 || endSlot > kMaxSlot || other.Slot2Inst(twobyte(endSlot)) == 0) return 0;
    // Length and end flags must be read before the points are overwritten, as they depend on the
    // old place.
    const fourbyte selected = SelectedDura();
    const tbool startAtEnd = start.pos == DuraOfMeas(start.meas);
    const tbool endAtEnd = end.pos == DuraOfMeas(end.meas);
    // The end is inclusive: 4096 EDUs from position 0 end at 4095.
    const int64_t endPosition = int64_t(position) + selected - 1;
    if (!FitsPosition(position) || !FitsPosition(endPosition)) return 0;

    const EREGION saved = *this;
    const twobyte savedDocument = GetDocumentID();
    const utwobyte list = other.start.iuList;
    start = EMUSICPOINT{list, other.IterSlot(), other.IterMeasure(), position};
    end = EMUSICPOINT{list, twobyte(endSlot), other.IterMeasure(), fourbyte(endPosition)};
    // Must precede Normalize, which measures durations in this region's own document.
    SetDocumentID(other.GetDocumentID());
    CacheDispose(); // staves and durations of the old place and document
    if (Normalize(startAtEnd, endAtEnd, stepBack)) return 1;
    static_cast<EREGION&>(*this) = saved;
    SetDocumentID(savedDocument);
    return 0;
}

void TaviRegion::GetMeasRange(EXMEASRANGE& range) const {
    range.startMeas = start.meas;
    range.startPos = start.pos;
    range.endMeas = end.meas;
    range.endPos = end.pos;
}

// The cheap checks on the points come first; then the region is whole if neither a measure after
// its end nor a staff in the slot below its last one exists.
tbool TaviRegion::IsWholeDocument() const {
    if (start.meas > 1 || start.pos > 0 || end.pos != kEndOfMeasure || start.iuList != 0 || start.slot > 1) return 0;
    const TaviDocSwitch scope(*this);
    TaviMeas after(utwobyte(end.meas + 1), 0);
    return !after.Load() && Slot2Inst(twobyte(end.slot + 1)) == 0;
}

// --- The host's view ---

void TaviRegion::ScrollInView(tbool select) const {
    const TaviDocSwitch scope(*this);
    const twobyte staff = Slot2Inst(start.slot);
    FX_ScrollTo(staff, start.meas, kHostInterfaceVersion);
    if (!TaviUtil::ZEPH_GetPageView()) FX_ScrollTo(staff, start.meas, kHostInterfaceVersion);
    if (select) FX_SetCurERegionMac(this, kHostInterfaceVersion);
}
