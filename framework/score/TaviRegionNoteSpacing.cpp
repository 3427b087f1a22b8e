// TaviRegion keeping the note spacing of its measures (width and beat chart) while the host
// renumbers measures: caches by measure offset, in the current view, the score or every linked part,
// and puts them back on the measures at the same offsets.
#include "entries/TaviPalvorin.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include <vector>

namespace {

// The linked parts of the current document (the score left out), in the host's order.
std::vector<twobyte> LinkedPartIDs() {
    std::vector<twobyte> parts;
    for (TaviPartView view(0); view.LoadNext();)
        parts.push_back(view.GetPartID());
    return parts;
}

// Writes one cached measure back: the chart over the measure's, then the cached width.
bool ApplyMeasure(twobyte measure, const TaviPalvorinForMeas& kept) {
    if (!kept.spacing) return false;
    TaviPalvorin spacing(measure, nullptr, nullptr);
    // The load fetches the measure record the chart is written with.
    if (!spacing.Load()) return false;
    spacing.Chart() = kept.spacing->Chart();
    if (!spacing.Commit()) return false;
    TaviMeas record(utwobyte(measure), 0);
    if (!record.Load()) return false;
    record.width = kept.width;
    return record.Commit() != 0;
}

} // namespace

tbool TaviRegion::CachePalvorin(TaviPalvorinCache& map) const {
    map.clear();
    const TaviDocSwitch inDocument(*this);
    for (int measure = start.meas; measure <= end.meas; ++measure) {
        TaviMeas record(utwobyte(measure), 0);
        auto spacing = std::make_shared<TaviPalvorin>(twobyte(measure), nullptr, nullptr);
        if (!record.Load() || !spacing->Load()) {
            map.clear();
            return 0;
        }
        map[twobyte(measure - start.meas)] = TaviPalvorinForMeas{record.width, spacing};
    }
    return 1;
}

tbool TaviRegion::ApplyPalvorinCache(const TaviPalvorinCache& map) const {
    const TaviDocSwitch inDocument(*this);
    tbool ok = 1;
    for (const auto& [offset, kept] : map)
        if (!ApplyMeasure(twobyte(start.meas + offset), kept)) ok = 0;
    return ok;
}

tbool TaviRegion::CacheScorePalvorin(TaviPalvorinCache& map) const {
    const TaviDocSwitch inDocument(*this);
    const TaviScoreView score;
    const TaviViewSwitch inScore(score);
    return CachePalvorin(map);
}

tbool TaviRegion::ApplyScorePalvorinCache(const TaviPalvorinCache& map) const {
    const TaviDocSwitch inDocument(*this);
    const TaviScoreView score;
    const TaviViewSwitch inScore(score);
    return ApplyPalvorinCache(map);
}

tbool TaviRegion::CachePartsPalvorin(TaviPartsPalvorinCache& partsMap) const {
    const TaviDocSwitch inDocument(*this);
    tbool ok = 1;
    for (twobyte part : LinkedPartIDs()) {
        const TaviPartView view(part);
        const TaviViewSwitch inPart(view);
        if (!CachePalvorin(partsMap[part])) ok = 0;
    }
    return ok;
}

tbool TaviRegion::ApplyPartsPalvorinCache(const TaviPartsPalvorinCache& partsMap) const {
    const TaviDocSwitch inDocument(*this);
    tbool ok = 1;
    for (const auto& [part, map] : partsMap) {
        TaviPartView view(part);
        if (!view.Load()) continue;
        const TaviViewSwitch inPart(view);
        if (!ApplyPalvorinCache(map)) ok = 0;
    }
    return ok;
}
