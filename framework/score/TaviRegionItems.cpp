// TaviRegion over the items attached to its measures: the measure-by-measure walks of the
// measure-item engine (cache, copy onto another region, clear) and the removal of the expressions
// of one marking category.
#include "markings/TaviMarkingCategory.h"
#include "markings/TaviScoreExpr.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"

namespace {

// Walks over the placements of one measure stop here.
constexpr int kLastInci = 0x7FFF;

// The number of placements of measure that load (incidences 0, 1, ...).
int CountPlacements(const TaviRegion& region, twobyte measure) {
    int count = 0;
    for (TaviScoreExpr probe(&region, nullptr, utwobyte(measure), 0); count <= kLastInci; ++count)
        if (!probe.LoadInci(twobyte(count))) break;
    return count;
}

// Whether the placement is one ClearExpsForCategory removes: shown in the current staff view, not
// hidden, and its definition (text or shape, as the load found it) of the category.
bool IsRemovable(const TaviScoreExpr& placement, const TaviRegion& region, utwobyte categoryID) {
    if (!placement.IsVisible()) return false;
    if (!placement.VisibleInCurrentStaffView(region)) return false;
    return placement.cachedCategory == categoryID;
}

// Removes the category's placements of one measure. A placement that is really deleted may take
// the copies of its link group with it, so the walk starts again at incidence 0 whenever the
// measure lost placements; one that is only hidden is passed over from then on.
bool ClearMeasureExps(const TaviRegion& region, twobyte measure, utwobyte categoryID) {
    bool removed = false;
    int count = CountPlacements(region, measure);
    for (int inci = 0; inci < count;) {
        TaviScoreExpr placement(&region, nullptr, utwobyte(measure), twobyte(inci));
        if (!placement.Load()) break;
        if (!IsRemovable(placement, region, categoryID) || !placement.DeleteOrHideInCurrPartOrScore()) {
            ++inci;
            continue;
        }
        removed = true;
        const int left = CountPlacements(region, measure);
        inci = left < count ? 0 : inci + 1;
        count = left;
    }
    // A plain delete leaves the measure's expression flag alone: it follows what is left.
    if (count == 0 && removed) TaviScoreExpr(&region, nullptr, utwobyte(measure), 0).SetOrResetFlag();
    return removed;
}

} // namespace

tbool TaviRegion::CacheMeasures(ufourbyte kindMask, TaviEnigmaCache& cache) const {
    const TaviDocSwitch inDocument(*this);
    tbool ok = 1;
    for (int measure = start.meas; measure <= end.meas; ++measure) {
        TaviMeas record(utwobyte(measure), 0);
        if (!record.Load() || !record.CacheThis(cache, 1, 1)) {
            ok = 0;
            continue;
        }
        if (!record.CacheMeasOthers(kindMask, *this, cache)) ok = 0;
    }
    return ok;
}

tbool TaviRegion::TransferMeasOthersByMeasure(ufourbyte kindMask, TaviRegion& target, TaviEnigmaCache& cache,
                                              twobyte option) {
    // The items are written into the target's document; the source is read through the cache.
    const TaviDocSwitch inTarget(target);
    bool valid = MoveFirstMeas(0) && target.MoveFirstMeas(0);
    while (valid) {
        TaviMeas source(utwobyte(IterMeasure()), 0);
        if (source.LoadCheckCache(cache)) {
            TaviMeas onto(utwobyte(target.IterMeasure()), 0);
            if (!onto.Load() || !onto.CopyMeasOthers(kindMask, *this, target, cache, 0, 0, 1, option)) return 0;
        }
        if (!target.MoveNextMeas()) return 1;
        valid = MoveNextMeas();
    }
    return 1;
}

tbool TaviRegion::ClearMeasOthersByMeasure(ufourbyte kindMask) {
    const TaviDocSwitch inDocument(*this);
    for (bool valid = MoveFirstMeas(0); valid; valid = MoveNextMeas()) {
        TaviMeas record(utwobyte(IterMeasure()), 0);
        if (!record.Load()) continue;
        if (!record.ClearMeasOthers(kindMask, *this)) return 0;
    }
    return 1;
}

tbool TaviRegion::ClearExpsForCategory(const TaviMarkingCategory& category) const {
    const TaviDocSwitch inDocument(*this);
    const utwobyte categoryID = category.GetCmper1();
    tbool removed = 0;
    for (int measure = start.meas; measure <= end.meas; ++measure)
        if (ClearMeasureExps(*this, twobyte(measure), categoryID)) removed = 1;
    return removed;
}
