// Beat-chart elements ('otBC' {measure, incidence}): the chain of records that positions the
// music of a measure whose positioning mode is 2. Incidence 0 is the chart's header; incidences
// 1, 2 ... are the elements in EDU order, each mapping an EDU position to a horizontal span.
// Packed to 2 bytes: read and write fields by value.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// One element or the header, 20 bytes. Offsets 12-19 are worked out by the framework when it reads
// a chart and are stored with the record as they stand.
struct MyEDTBeatChartElement {
    int32_t eduPos;        // +0: element: EDU position where it starts; header: measure duration (EDU)
    int16_t hStart;        // +4: element: horizontal start (EVPU); header: total width (EVPU)
    int16_t hEnd;          // +6: element: horizontal end (EVPU); header: number of elements
    int16_t secondPos;     // +8: element: second position value (0 for the first, 1 for the others
                           //     once the chart holds fixed positions); header: 0
    int16_t value10;       // +10: the host's own, carried (header: 1)
    int32_t nextPos;       // +12: derived: EDU position of the next element, or the measure duration
    int16_t moreThanOne;   // +16: derived: the chart has more than one element
    int16_t nextSecondPos; // +18: derived: the next element's secondPos (the header's count for the last)
};

#pragma pack(pop)

static_assert(sizeof(MyEDTBeatChartElement) == 20);
static_assert(offsetof(MyEDTBeatChartElement, eduPos) == 0);
static_assert(offsetof(MyEDTBeatChartElement, hStart) == 4);
static_assert(offsetof(MyEDTBeatChartElement, hEnd) == 6);
static_assert(offsetof(MyEDTBeatChartElement, secondPos) == 8);
static_assert(offsetof(MyEDTBeatChartElement, value10) == 10);
static_assert(offsetof(MyEDTBeatChartElement, nextPos) == 12);
static_assert(offsetof(MyEDTBeatChartElement, moreThanOne) == 16);
static_assert(offsetof(MyEDTBeatChartElement, nextSecondPos) == 18);
