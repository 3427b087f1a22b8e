/*
 * Keeps a measure's beat chart in memory beside its measure record and moves both between the
 * document, a cache and other measures. Load fills the chart, which Commit writes back record by
 * record before the measure record. Commit and Delete work on raw, uncached elements and stop at
 * the first failure, leaving the records already handled as they are.
 */
#include "entries/TaviPalvorin.h"

#include "entries/TaviBeatChartElement.h"
#include "runtime/TaviException.h"

#include <algorithm>

namespace {

// Walks over the incidences of one measure's chart stop here.
constexpr int kLastInci = 0x7FFF;

// A record of the measure's chart in the current document, acting on itself alone.
TaviBeatChartElement RawElement(const TaviRegion* region, twobyte measure, twobyte inci) {
    TaviBeatChartElement element(region, nullptr, utwobyte(measure), inci);
    element.SetRaw(1);
    return element;
}

} // namespace

void TaviPalvorin::Init(twobyte newInci) {
    TaviMeasAttribute::Init(newInci);
    chart.clear();
}

tbool TaviPalvorin::Load() {
    chart.clear();
    // The counter is an int because a 16-bit one would wrap after 0x7FFF and never end the loop.
    for (int at = 0; at <= kLastInci; ++at) {
        TaviBeatChartElement element(GetRegion(), GetCache(), utwobyte(MeasNum()), twobyte(at));
        if (!element.Load()) break;
        chart.push_back(element);
    }
    return TaviMeasAttribute::Load();
}

tbool TaviPalvorin::Commit() {
    const twobyte measure = MeasNum();
    for (size_t at = 0; at < chart.size() && at <= size_t(kLastInci); ++at) {
        TaviBeatChartElement element = RawElement(GetRegion(), measure, twobyte(at));
        // The result is not checked, as the chart may be longer than the stored one; the fields
        // are overwritten either way.
        element.Load();
        static_cast<MyEDTBeatChartElement&>(element) = chart[at];
        if (!element.Commit()) return 0;
    }
    // Deletion stays at the first incidence past the chart and relies on later records moving
    // down: with 3 records kept, incidence 3 is deleted until it no longer loads.
    const twobyte surplus = twobyte(std::min<size_t>(chart.size(), size_t(kLastInci)));
    for (int deleted = 0; deleted <= kLastInci; ++deleted) {
        TaviBeatChartElement element = RawElement(GetRegion(), measure, surplus);
        if (!element.Load()) break;
        if (!element.Delete()) return 0;
    }
    return TaviMeasAttribute::Commit();
}

tbool TaviPalvorin::Delete() {
    chart.clear();
    for (int deleted = 0; deleted <= kLastInci; ++deleted) {
        TaviBeatChartElement element = RawElement(GetRegion(), MeasNum(), 0);
        if (!element.Load()) break;
        if (!element.Delete()) return 0;
    }
    TaviMeas& measure = HeldMeas();
    // The record must be loaded before its flags change, so that the bits outside the positioning
    // mask keep their stored values.
    if (!measure.IsLoaded() && !measure.Load()) return 0;
    measure.measFlags1 = utwobyte((measure.measFlags1 & ~kMeas1PositioningMask) | 1);
    return TaviMeasAttribute::Delete();
}

tbool TaviPalvorin::CacheEveryInci(TaviEnigmaCache& cache) {
    TaviBeatChartElement element(GetRegion(), nullptr, utwobyte(MeasNum()), 0);
    return element.CacheEveryInci(cache);
}

tbool TaviPalvorin::CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found,
                                            tbool forceCopy) {
    if (!TaviMeasAttribute::CopyMeasOtherAttributes(source, offset, found, forceCopy)) return 0;
    // The type is tested after the base copy, so a wrong source fails with the base attributes
    // already copied.
    const auto* spacing = dynamic_cast<const TaviPalvorin*>(&source);
    if (!spacing)
        return TaviAppError("virtual tbool TaviPalvorin::CopyMeasOtherAttributes(const TaviMeasOther &, const "
                            "TimeEdu32, const tbool, const tbool)",
                            "Invalid source input.")
            .Raise();
    TaviMeas& measure = HeldMeas();
    const utwobyte mode = utwobyte(spacing->HeldMeas().measFlags1 & kMeas1PositioningMask);
    measure.measFlags1 = utwobyte((measure.measFlags1 & ~kMeas1PositioningMask) | mode);
    chart = spacing->chart;
    // The header carries the source measure's duration, which need not match this measure's.
    if (!chart.empty()) chart.front().eduPos = GetMeasureDuration(0, MeasNum());
    return 1;
}
