// TaviRegion inserting and deleting measures and staff systems. The host moves the measures and
// what hangs on them; what it leaves behind is carried along here: measure-number regions,
// bookmarks, the target measures of repeats, the note spacing of linked parts, and for systems
// their layouts, freeze records and baselines.
#include "host/functions.h"
#include "markings/TaviBaseline.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviBookmark.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasNumberRegion.h"
#include "score/TaviPage.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviRepeat.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr fourbyte kLastMeasure = 0x7FFF;
// The host's flag of its insert and delete calls, and of the layout update.
constexpr twobyte kHostMeasureFlag = 1;

// A measure number moved by shift, kept between 1 and the last measure a document can have.
twobyte Moved(fourbyte measure, fourbyte shift) {
    return twobyte(std::clamp<fourbyte>(measure + shift, 1, kLastMeasure + 1));
}

// The measures from first (position 0) to the end of the current document's last measure, on
// the whole document's staves; false when the document has no measure from first on.
bool MeasuresFrom(twobyte first, TaviRegion& out) {
    EREGION whole{};
    TaviUtil::ZEPH_GetDocRegion(whole);
    if (first < 1 || first > whole.end.meas) return false;
    whole.start.meas = first;
    whole.start.pos = 0;
    whole.end.pos = kEndOfMeasure;
    out.Init(&whole);
    return true;
}

// The same region moved by shift measures.
void MoveBy(TaviRegion& region, twobyte shift) {
    EREGION points = region;
    points.start.meas = Moved(points.start.meas, shift);
    points.end.meas = Moved(points.end.meas, shift);
    region.Init(&points);
}

// The numbers of the current document's measure-number regions, ascending.
std::vector<utwobyte> RegionNumbers() {
    std::vector<utwobyte> numbers;
    TaviMeasNumberRegion region(TaviEnigmaData::kNewRecord);
    region.InitNew(-1);
    while (region.LoadNext() && numbers.size() <= size_t(kLastMeasure))
        numbers.push_back(region.RegionNumber());
    return numbers;
}

bool LoadRegion(TaviMeasNumberRegion& region, utwobyte number) {
    region.SetCmper1(number);
    region.Init(0);
    return region.Load() != 0;
}

// Splits every region that an insertion of count measures at d falls into with a region of its
// own for the new measures. The regions made for the new measures go into inserted; regions made
// by the splits themselves are left alone. False at the first split that fails.
bool SplitForInsert(twobyte d, twobyte count, tbool insertAfter, ufourbyte letter, std::set<utwobyte>& inserted) {
    const std::vector<utwobyte> numbers = RegionNumbers();
    for (const utwobyte number : numbers) {
        TaviMeasNumberRegion region(number);
        if (!LoadRegion(region, number)) continue;
        const twobyte first = region.startMeas, last = twobyte(region.endMeas - 1);
        const bool inside = first < d && last >= d;
        const bool atEdge = insertAfter ? last == d - 1 : first == d;
        if (!inside && !atEdge) continue;
        const twobyte made = region.InsertRegionAt(d, count, letter);
        if (made == 0) return false;
        inserted.insert(utwobyte(made));
    }
    return true;
}

// Moves the measure-number regions after an insertion of count measures at d.
void ShiftRegionsForInsert(twobyte d, twobyte count, tbool insertAfter, bool split,
                           const std::set<utwobyte>& inserted) {
    for (const utwobyte number : RegionNumbers()) {
        if (inserted.count(number)) continue;
        TaviMeasNumberRegion region(number);
        if (!LoadRegion(region, number)) continue;
        const twobyte first = region.startMeas, endMark = region.endMeas;
        const twobyte last = twobyte(endMark - 1);
        if (last < d && !(!split && insertAfter && last == d - 1)) continue;
        region.endMeas = Moved(endMark, count);
        if (first > d || (first == d && (split || insertAfter))) region.startMeas = Moved(first, count);
        region.Commit();
    }
}

// Moves the measure-number regions after the deletion of n measures from first, then deletes the
// regions left empty or beyond the document's last measure (walking back from the last region).
void ShiftRegionsForDelete(twobyte first, twobyte n, twobyte lastMeasure) {
    const std::vector<utwobyte> numbers = RegionNumbers();
    for (const utwobyte number : numbers) {
        TaviMeasNumberRegion region(number);
        if (!LoadRegion(region, number)) continue;
        const twobyte start = region.startMeas, last = twobyte(region.endMeas - 1);
        if (last < first) continue;
        const twobyte lost = std::min<twobyte>(n, twobyte(last - first + 1));
        region.endMeas = Moved(last - lost + 1, 0);
        if (start >= first) region.startMeas = Moved(start - std::min<twobyte>(twobyte(start - first), n), 0);
        region.Commit();
    }
    for (auto number = numbers.rbegin(); number != numbers.rend(); ++number) {
        TaviMeasNumberRegion region(*number);
        if (!LoadRegion(region, *number)) continue;
        const twobyte start = region.startMeas, last = twobyte(region.endMeas - 1);
        if (last < start || start > lastMeasure) region.Delete();
    }
}

// Shifts the target measures after afterMeasure of backward repeats, ending brackets and text
// repeats, in that order.
void ShiftRepeatTargets(twobyte afterMeasure, twobyte shift) {
    TaviBackwardRepeat(0, 0).ShiftAllTargetMeasuresAfter(afterMeasure, shift, 1);
    TaviEndingRepeat(0, 0).ShiftAllTargetMeasuresAfter(afterMeasure, shift, 1);
    TaviTextRepeat(0, 0).ShiftAllTargetMeasuresAfter(afterMeasure, shift, 1);
}

// Bookmarks on measure d or later move count measures on.
void ShiftBookmarksForInsert(twobyte d, twobyte count) {
    TaviBookmarkRaw bookmark(0);
    for (int walked = 0; walked <= kLastMeasure && bookmark.LoadNext(); ++walked) {
        const twobyte measure = bookmark.GetMeasOrInst(0);
        if (measure < d) continue;
        bookmark.SetMeas(Moved(measure, count));
        bookmark.Commit();
    }
}

// Bookmarks after the deleted measures first .. last move back; those on them are deleted with
// their names. The walk goes up the record numbers and stops should they ever go down.
void AdjustBookmarksForDelete(twobyte first, twobyte last) {
    TaviBookmarkRaw bookmark(0);
    utwobyte previous = 0;
    for (int walked = 0; walked <= kLastMeasure && bookmark.LoadNext(); ++walked) {
        const utwobyte number = bookmark.GetCmper1();
        if (number < previous) break;
        previous = number;
        const twobyte measure = bookmark.GetMeasOrInst(0);
        if (measure > last) {
            bookmark.SetMeas(Moved(measure, -(last - first + 1)));
            bookmark.Commit();
        } else if (measure >= first) {
            TaviBookmark named(number);
            if (named.Load()) named.Delete();
        }
    }
}

// The number of the page holding system (0 when none).
twobyte PageOfSystem(twobyte system) {
    TaviPage page(TaviPage::kNoPage);
    return page.LoadForSystem(utwobyte(system), 0) ? twobyte(page.Number()) : twobyte(0);
}

// The current view of the current document.
TaviPartView CurrentView() {
    return TaviPartView(FX_GetCurrentPartID(kHostInterfaceVersion));
}

// Gives systems first .. first + count - 1 the layout of one cached system.
bool ApplyToEach(const TaviStaffSystemCachedDocInfo& cache, twobyte cached, twobyte first, twobyte count) {
    bool ok = true;
    for (twobyte k = 0; k < count; ++k)
        if (!TaviStaffSystem::ApplyCachedSystems(cache, cached, twobyte(first + k), 1)) ok = false;
    return ok;
}

// Freezes each of count new systems of perSystem measures from measure d.
void FreezeNewSystems(twobyte d, twobyte count, twobyte perSystem) {
    for (twobyte k = 0; k < count; ++k) {
        TaviFreezeSystem freeze(utwobyte(d + k * perSystem));
        freeze.Load();
        freeze.SetEndMeas(twobyte(d + (k + 1) * perSystem));
        freeze.Commit();
    }
}

// The host leaves the current view's freeze records where they were when measures come or go:
// the records of measures first .. last move shift measures with their end marks, so that every
// frozen system stays frozen where its measures went. The walk runs against the move, so that
// no record is met twice.
void MoveFreezeRecords(twobyte first, twobyte last, twobyte shift) {
    const twobyte step = shift > 0 ? -1 : 1;
    for (twobyte measure = shift > 0 ? last : first; measure >= first && measure <= last;
         measure = twobyte(measure + step)) {
        TaviFreezeSystem old{utwobyte(measure)};
        if (!old.Load()) continue;
        const twobyte endMark = old.EndMeas();
        old.Delete();
        TaviFreezeSystem moved{utwobyte(Moved(measure, shift))};
        moved.Load();
        moved.SetEndMeas(Moved(endMark, shift));
        moved.Commit();
    }
}

// The current view's freeze records of measures first .. last are deleted.
void DeleteFreezeRecords(twobyte first, twobyte last) {
    for (twobyte measure = first; measure >= first && measure <= last; measure = twobyte(measure + 1)) {
        TaviFreezeSystem frozen{utwobyte(measure)};
        if (frozen.Load()) frozen.Delete();
    }
}

// The systems that moved count places on, from i + count: their cached layouts and their
// baselines (the new systems i .. i + count - 1 keep none). False when a layout fails.
bool MoveSystemsOn(const TaviStaffSystemCachedDocInfo& cached, twobyte i, twobyte count) {
    if (!TaviStaffSystem::ApplyCachedSystems(cached, twobyte(i + count), 0)) return false;
    const TaviPartView view = CurrentView();
    TaviBaseline::TransferSystemBaselines(view, i, view, twobyte(i + count), 1, 1, 1, INSTMATCH_SAMEID);
    TaviBaseline::DeleteSystemBaselines(i, twobyte(i + count - 1));
    return true;
}

// The new systems i .. i + count - 1 look like a neighbour: the old system i, cached before the
// insertion (when given), else the system before them (the host's layout stays when that
// cannot be read).
void LayOutNewSystems(const TaviStaffSystemCachedDocInfo* oldFirst, twobyte i, twobyte count) {
    if (oldFirst) {
        ApplyToEach(*oldFirst, i, i, count);
        return;
    }
    TaviStaffSystemCachedDocInfo before;
    if (i > 1 && TaviStaffSystem::CacheSystems(twobyte(i - 1), twobyte(i - 1), before))
        ApplyToEach(before, twobyte(i - 1), i, count);
}

} // namespace

tbool TaviRegion::InsertMeasures(twobyte count, tbool insertAfter, TaviMeasureNumberRegionAdjustType adjustType,
                                 ufourbyte letter) const {
    if (count < 1 || count > kLastMeasure) return 0;
    const TaviDocSwitch inDocument(*this);
    const twobyte d = insertAfter ? twobyte(end.meas + 1) : start.meas;
    TaviRegion following;
    const bool moves = MeasuresFrom(d, following);
    TaviPartsPalvorinCache spacing;
    if (moves) following.CachePartsPalvorin(spacing);
    std::set<utwobyte> inserted;
    const bool split = adjustType == kMeasNumberRegionsSplit;
    if (split && !SplitForInsert(d, count, insertAfter, letter, inserted)) return 0;

    const TaviScoreView score;
    const TaviViewSwitch inScore(score);
    // A refusal may follow splits already made: the caller's edit is cancelled on the error.
    if (!FX_InsertMeasures(d, count, kHostMeasureFlag, kHostInterfaceVersion))
        return TaviAppError("tbool TaviRegion::InsertMeasures(twobyte, tbool, TaviMeasureNumberRegionAdjustType, "
                            "ufourbyte) const",
                            "The host did not insert the measures.")
            .Raise();
    if (adjustType != kMeasNumberRegionsKeep) {
        ShiftRegionsForInsert(d, count, insertAfter, split, inserted);
        ShiftBookmarksForInsert(d, count);
        ShiftRepeatTargets(twobyte(d - 1), count);
    }
    if (moves) {
        MoveBy(following, count);
        following.ApplyPartsPalvorinCache(spacing);
    }
    return 1;
}

tbool TaviRegion::DeleteMeasures(TaviMeasureNumberRegionAdjustType adjustType) const {
    const twobyte first = start.meas, last = end.meas;
    if (first < 1 || last < first) return 0;
    const twobyte n = twobyte(last - first + 1);
    const TaviDocSwitch inDocument(*this);
    TaviRegion following;
    const bool moves = MeasuresFrom(twobyte(last + 1), following);
    TaviPartsPalvorinCache spacing;
    if (moves) following.CachePartsPalvorin(spacing);
    if (adjustType == kMeasNumberRegionsSplit) {
        for (const utwobyte number : RegionNumbers()) {
            TaviMeasNumberRegion region(number);
            if (LoadRegion(region, number) && !region.SplitAt(twobyte(last + 1))) return 0;
        }
    }

    const TaviScoreView score;
    const TaviViewSwitch inScore(score);
    // What the host leaves behind is moved only once it has deleted; a refusal is the caller's
    // error to show, and its edit is cancelled.
    if (!FX_DeleteMeasures(first, n, kHostMeasureFlag, kHostInterfaceVersion))
        return TaviAppError("tbool TaviRegion::DeleteMeasures(TaviMeasureNumberRegionAdjustType) const",
                            "The host did not delete the measures.")
            .Raise();
    if (adjustType != kMeasNumberRegionsKeep) {
        AdjustBookmarksForDelete(first, last);
        ShiftRepeatTargets(last, twobyte(-n));
        ShiftRegionsForDelete(first, n, LastMeas());
    }
    if (moves) {
        MoveBy(following, twobyte(-n));
        following.ApplyPartsPalvorinCache(spacing);
    }
    return 1;
}

tbool TaviRegion::ShiftToRightChunk() {
    const TaviDocSwitch inDocument(*this);
    EREGION whole{};
    TaviUtil::ZEPH_GetDocRegion(whole);
    if (end.meas >= whole.end.meas) return 0;
    EREGION points = *this;
    points.start.meas = twobyte(end.meas + 1);
    points.start.pos = 0;
    points.end.meas = whole.end.meas;
    points.end.pos = kEndOfMeasure;
    Init(&points);
    return 1;
}

tbool TaviRegion::ExpandRight() {
    const TaviDocSwitch inDocument(*this);
    EREGION whole{};
    TaviUtil::ZEPH_GetDocRegion(whole);
    if (whole.end.meas < start.meas) return 0;
    EREGION points = *this;
    points.end.meas = whole.end.meas;
    points.end.pos = kEndOfMeasure;
    Init(&points);
    return 1;
}

void TaviRegion::ExpandToSystemRegions() {
    const TaviDocSwitch inDocument(*this);
    EREGION points = *this;
    if (const twobyte first = StartSystemNum(0); first > 0) {
        points.start.meas = TaviStaffSystem(utwobyte(first)).FirstMeas();
        points.start.pos = 0;
    }
    if (const twobyte last = EndSystemNum(0); last > 0) {
        points.end.meas = twobyte(TaviStaffSystem(utwobyte(last)).EndMeas() - 1);
        points.end.pos = kEndOfMeasure;
    }
    Init(&points);
}

tbool TaviRegion::InsertSystems(twobyte count, twobyte measuresPerSystem, tbool insertAfter,
                                TaviMeasureNumberRegionAdjustType adjustType, ufourbyte letter) const {
    if (count < 1 || measuresPerSystem < 1 || fourbyte(count) * measuresPerSystem > kLastMeasure) return 0;
    const TaviDocSwitch inDocument(*this);
    TaviRegion widened(*this);
    widened.ExpandToSystemRegions();
    const twobyte d = insertAfter ? twobyte(widened.end.meas + 1) : widened.start.meas;
    // After the document's last system nothing moves: the new systems follow the last one.
    const twobyte holding = TaviMeas(utwobyte(d), 0).StaffSystemNum(0);
    const bool moves = holding > 0;
    const twobyte i = moves ? holding : twobyte(widened.EndSystemNum(0) + 1);
    const twobyte page = PageOfSystem(moves ? i : twobyte(i - 1));
    TaviStaffSystemCachedDocInfo cached;
    if (moves && !TaviStaffSystem::CacheSystems(i, 0, cached)) return 0;

    const twobyte added = twobyte(count * measuresPerSystem);
    const twobyte lastBefore = widened.LastMeas();
    if (!widened.InsertMeasures(added, insertAfter, adjustType, letter)) return 0;
    MoveFreezeRecords(d, lastBefore, added);
    FreezeNewSystems(d, count, measuresPerSystem);
    FX_UpdateLayout(page, 0, kHostInterfaceVersion);
    if (moves && !MoveSystemsOn(cached, i, count)) return 0;
    LayOutNewSystems(moves && !insertAfter ? &cached : nullptr, i, count);
    FX_UpdateLayout(page, 0, kHostInterfaceVersion);
    return 1;
}

tbool TaviRegion::DeleteSystems(TaviMeasureNumberRegionAdjustType adjustType) const {
    const TaviDocSwitch inDocument(*this);
    TaviRegion widened(*this);
    widened.ExpandToSystemRegions();
    const twobyte s = widened.StartSystemNum(0), e = widened.EndSystemNum(0);
    TaviStaffSystemCachedDocInfo cached;
    const bool follows = e > 0 && TaviStaffSystem::CacheSystems(twobyte(e + 1), 0, cached);
    if (follows) {
        const TaviPartView view = CurrentView();
        TaviBaseline::TransferSystemBaselines(view, twobyte(e + 1), view, s, 1, 1, 1, INSTMATCH_SAMEID);
    }
    const twobyte lastBefore = widened.LastMeas();
    const tbool deleted = widened.DeleteMeasures(adjustType);
    if (deleted) {
        DeleteFreezeRecords(widened.start.meas, widened.end.meas);
        MoveFreezeRecords(twobyte(widened.end.meas + 1), lastBefore,
                          twobyte(widened.start.meas - widened.end.meas - 1));
    }
    const tbool applied = follows ? TaviStaffSystem::ApplyCachedSystems(cached, s, 0) : 1;
    FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    return deleted && applied;
}
