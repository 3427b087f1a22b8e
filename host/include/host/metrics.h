// Layout metrics the host computes for a measure of a staff and for an entry: where it drew them,
// in page coordinates (vertical coordinates grow upward). "Scaled" values are as drawn: EVPU times
// the staff's scaling. The host fills these blocks; the fields below are the ones the framework
// reads, the rest is the host's own.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// Measure metrics (84 bytes).
struct EMeasureMetrics {
    uint8_t reserved0[6];    // +0: the host's own
    int32_t scale6;          // +6: scale word, 1/10000; 0 in unusable metrics
    int16_t width10;         // +10: a width added to the left position for the right edge
    int16_t reserved12;      // +12: the host's own
    int32_t scale14;         // +14: scale word, 1/10000
    int32_t scale18;         // +18: scale word, 1/10000; 0 in unusable metrics
    int32_t systemTop;       // +22: vertical position subtracted for system-relative extents
    int32_t staffTop;        // +26: vertical position of the staff's lines
    int32_t value30;         // +30
    int32_t value34;         // +34
    int32_t left;            // +38: left position of the measure
    int32_t reserved42;      // +42: the host's own
    int16_t width46;         // +46: the second width of the right edge
    uint8_t reserved48[20];  // +48: the host's own
    int32_t value68;         // +68
    void* attachments;       // +72: the measure's attachment list (owned by the host)
    int16_t attachmentCount; // +80
    int16_t reserved82;      // +82: the host's own
};

// One shown note of an entry in the 200-byte entry metrics.
struct ENoteMetrics {
    int32_t vertical;   // +0: scaled
    int32_t horizontal; // +4: scaled
    int16_t width;      // +8: scaled
    int16_t noteID;     // +10
};

// An EVPU rectangle: left, top, right, bottom.
struct EMetricsRect {
    int32_t left, top, right, bottom;
};

// Entry metrics (200 bytes, as FX_GetEntryMetrics and FX_GetTGFEntryMetrics give them).
struct EEntryMetrics {
    uint8_t reserved0[8];   // +0: the host's own
    int16_t noteCount;      // +8: notes listed (notes the host shows)
    uint8_t reserved10[4];  // +10: the host's own
    EMetricsRect noteRect;  // +14: scaled
    EMetricsRect stemRect;  // +30: scaled
    int16_t stemOffset;     // +46: horizontal stem offset
    uint8_t reserved48[8];  // +48: the host's own
    ENoteMetrics notes[12]; // +56
};

#pragma pack(pop)

static_assert(sizeof(EMeasureMetrics) == 84);
static_assert(offsetof(EMeasureMetrics, scale6) == 6);
static_assert(offsetof(EMeasureMetrics, width10) == 10);
static_assert(offsetof(EMeasureMetrics, scale14) == 14);
static_assert(offsetof(EMeasureMetrics, scale18) == 18);
static_assert(offsetof(EMeasureMetrics, systemTop) == 22);
static_assert(offsetof(EMeasureMetrics, staffTop) == 26);
static_assert(offsetof(EMeasureMetrics, value30) == 30);
static_assert(offsetof(EMeasureMetrics, left) == 38);
static_assert(offsetof(EMeasureMetrics, width46) == 46);
static_assert(offsetof(EMeasureMetrics, value68) == 68);
static_assert(offsetof(EMeasureMetrics, attachments) == 72);
static_assert(offsetof(EMeasureMetrics, attachmentCount) == 80);

static_assert(sizeof(ENoteMetrics) == 12);
static_assert(sizeof(EEntryMetrics) == 200);
static_assert(offsetof(EEntryMetrics, noteCount) == 8);
static_assert(offsetof(EEntryMetrics, noteRect) == 14);
static_assert(offsetof(EEntryMetrics, stemRect) == 30);
static_assert(offsetof(EEntryMetrics, stemOffset) == 46);
static_assert(offsetof(EEntryMetrics, notes) == 56);
