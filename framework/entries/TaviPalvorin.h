// TaviPalvorin: the note spacing of one measure as one object: the measure record (as a measure
// attribute) together with the whole beat chart of the measure (header first, then the elements),
// so that a measure's spacing can be cached, copied to another measure and restored at once.
#pragma once

#include "host/beat_charts.h"
#include "records/TaviMeasOther.h"

#include <vector>

class TaviPalvorin : public TaviMeasAttribute {
public:
    TaviPalvorin(twobyte measure, const TaviRegion* region, TaviEnigmaCache* cache)
        : TaviMeasAttribute(measure, region, cache) {}

    // The chart (through the bound cache, derived fields filled), then the measure record; answers
    // the measure record's load.
    tbool Load() override;
    // Writes the chart over the measure's (surplus records deleted), then the measure record.
    tbool Commit() override;
    // Deletes the chart and sets the measure's positioning mode to 1.
    tbool Delete() override;
    // Every record of the measure's chart into cache (a cache of the current document).
    tbool CacheEveryInci(TaviEnigmaCache& cache) override;
    // The base Init; the chart emptied.
    void Init(twobyte inci) override;
    // source must be a TaviPalvorin: the measure attribute's copy, then the positioning mode and
    // the chart, its header's duration made this measure's.
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool forceCopy) override;

    const std::vector<MyEDTBeatChartElement>& Chart() const { return chart; }
    std::vector<MyEDTBeatChartElement>& Chart() { return chart; }

private:
    std::vector<MyEDTBeatChartElement> chart; // the chart's records as read: header first, then the elements
};
