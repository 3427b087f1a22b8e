// TaviBeatChartElement: one record of a measure's beat chart ('otBC' {measure, incidence}).
//
// Incidence 0 is the chart's header (measure duration, total width, element count); incidences 1,
// 2 ... are the elements in EDU order, each mapping the EDU position where it starts to a
// horizontal span (EVPU). A measure positioned by its chart has positioning mode 2 (the low bits of
// flag word 1). Storing, copying or deleting an element keeps the chain consistent: the spans of
// the elements follow each other without gaps, the chart ends at the header's total width, and the
// measure's positioning mode says whether a chart exists.
//
// With the raw flag set, Load, Commit and Delete act on the one record alone (Commit and Delete
// then only update the positioning mode).
#pragma once

#include "host/beat_charts.h"
#include "host/tags.h"
#include "records/TaviMeasOther.h"

#include <map>

class TaviBeatChartElement
    : public TaviMeasOtherTemplate<MyEDTBeatChartElement, tag::BeatChartElement, 0, MEAS_OTHER_FLAG_FIELD_0> {
public:
    TaviBeatChartElement(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte measure, twobyte inci)
        : TaviMeasOtherTemplate(region, cache, measure, inci) {
        // An element at position 0 spanning nothing is all zeros and still a link of the chain.
        SetKeepIfEmpty(1);
    }

    // ---- Record operations ----

    // The measure-attached load; unless raw or read from another document's cache, the derived
    // fields (offsets 12-19) are filled from the header and the next element.
    tbool Load() override;
    // Raw or header: the record alone. An element: stored into the chart (see the source).
    tbool Commit() override;
    // Raw: the record alone. Header: the whole chart. An element: removed from the chart, the
    // previous one taking its end; the element at position 0 stays and is only reset.
    tbool Delete() override;
    // source must be a beat-chart element: record offsets 0-11 and the next position; the pending
    // width becomes the source's, or its span.
    tbool CopyAttributes(const TaviEnigmaData& source) override;

    // ---- Measure-attached operations ----

    // Same element: this is not the header and both start at the same EDU position.
    tbool IsSameMeasOther(const TaviMeasOther& other, fourbyte fudge) const override;
    // Takes source's element, moved to the target region's start (measure and position).
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool forceCopy) override;
    tbool MeasHasThisOther(const TaviMeas& measure) const override { return measure.HasBeatChart(); }
    tbool IsForCurrent() const override;
    // Positioning mode 2 while the header exists, else 1; the current document's measure.
    tbool SetOrResetFlag() override;
    fourbyte EDUStartPos() const override { return eduPos; }
    tbool SkipOnCopyFrom() const override { return inci == 0; }
    tbool SkipOnClear() const override { return inci == 0 || (eduPos == 0 && hStart == 0); }

    // ---- Chart operations ----

    // Header values for this measure: its duration and width, one element.
    void InitForInciZero();
    // The header's total width and element count (this record when it is the header, else the
    // current document's header); without a header the measure's width and 1.
    void GetHeaderFields(twobyte& width, twobyte& count) const;
    // The highest incidence of the measure's chart (header included); -1 when there is none.
    twobyte LastInciInMeasure() const;
    // Loads the element that starts at position (EDU); false when none does.
    tbool LoadForDuraPos(fourbyte position);
    // Loads the last element that starts before position; false for position <= 0 or when none does.
    tbool LoadInciBeforeDuraPos(fourbyte position);
    // Rescales the span to a new duration (EDU) at the same EVPU per EDU; the next position
    // becomes position + duration. A span of no duration keeps its width.
    void ScaleEDUWidthTo(fourbyte duration);
    // Rewrites a chart of several elements with fixed positions: the spans follow each other from
    // the first element's second position value, and the header counts one element.
    static tbool TransitionChartToFixed(twobyte measure);

    // A chart being rewritten, ordered by EDU position. The key is the full 32-bit position, so
    // that elements beyond 32767 EDU stay apart.
    using Chart = std::map<fourbyte, MyEDTBeatChartElement>;

    tbool IsRaw() const { return rawFlag != 0; }
    void SetRaw(tbool raw) { rawFlag = raw ? 1 : 0; }
    twobyte GetPendingWidth() const { return pendingWidth; }
    void SetPendingWidth(twobyte width) { pendingWidth = width; }

private:
    // A wrapper of the same measure and region at incidence at in the current document.
    TaviBeatChartElement Sibling(twobyte at, bool raw) const;
    void FillDerivedFields();
    // Step one of storing an element: a chart without header gets one and an empty first element;
    // a chart of several elements is converted to fixed positions.
    bool PrepareChart();
    // The EDU position up to which this element reaches: its next position, or, when that is not
    // after its own, the next element's position (the measure's duration after the last).
    fourbyte EffectiveNextPos() const;
    // The span width that a copy or conversion carries: the pending width, or else the larger of
    // the distance to the next second position value and the horizontal span.
    twobyte CarriedWidth() const;
    // Deletes the record at incidence at of this measure while one loads there (raw).
    bool DeleteRawFrom(twobyte at) const;
    // Steps of storing an element: the chart from firstInci on, without the elements this one
    // covers (answers the position of the first element after this one, -1 when none); the chart
    // written back from firstInci, the records beyond it deleted.
    fourbyte CollectChart(twobyte firstInci, Chart& chart) const;
    bool WriteChart(twobyte firstInci, const Chart& chart) const;
    tbool CommitElement();
    tbool DeleteElement();

    fourbyte rawFlag = 0;     // 1: Load, Commit and Delete act on this record alone (set by the caller)
    twobyte pendingWidth = 0; // EVPU; set by CopyAttributes, turned into the horizontal end by Commit
};
