// Layout metrics the host computes for a measure of a staff and for an entry: where it drew them,
// in page coordinates (vertical coordinates grow upward). "Scaled" values are as drawn: EVPU times
// the staff's scaling. The host fills these blocks; the fields below are the ones the framework
// reads, the rest is the host's own.
//
// The host computes metrics only for staves visible in page view. Attachment lists inside the
// blocks belong to the host: FX_FreeMeasureMetrics / FX_FreeEntryMetrics release them, and the
// pointers are not valid afterwards (a copy of a block keeps dangling pointers).
#pragma once

#include "host/rect.h"
#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// One attachment point of a measure, an entry or a note (28 bytes). The meaning of type and
// subtype is the host's.
struct EMetricsAttachment {
    int32_t type;      // +0
    int32_t subtype;   // +4
    int32_t reserved8; // +8: the host's own
    int32_t x;         // +12: scaled
    int32_t y;         // +16: scaled
    int32_t x2;        // +20: the second point, scaled
    int32_t y2;        // +24
};

// Measure metrics (84 bytes).
struct EMeasureMetrics {
    uint8_t reserved0[6];            // +0: the host's own
    int32_t scale6;                  // +6: scale word, 1/10000 (the staff's own scaling); 0 in unusable metrics
    int16_t width10;                 // +10: a width added to the left position for the right edge (EVPU)
    int16_t reserved12;              // +12: the host's own
    int32_t scale14;                 // +14: scale word, 1/10000 (the system's scaling)
    int32_t scale18;                 // +18: scale word, 1/10000 (as drawn); 0 in unusable metrics
    int32_t systemTop;               // +22: vertical position subtracted for system-relative extents
    int32_t staffTop;                // +26: vertical position of the staff's lines
    int32_t value30;                 // +30: vertical position of the staff's top line (as +26)
    int32_t value34;                 // +34: vertical position of the staff's bottom line (as +26)
    int32_t left;                    // +38: left position of the measure
    int32_t reserved42;              // +42: the host's own
    int16_t width46;                 // +46: the second width of the right edge (EVPU)
    uint8_t reserved48[20];          // +48: the host's own
    int32_t value68;                 // +68: horizontal position of the measure (as +38)
    EMetricsAttachment* attachments; // +72: the measure's attachment list (owned by the host); null = none
    int16_t attachmentCount;         // +80
    int16_t reserved82;              // +82: the host's own
};

// The first 56 bytes both entry-metrics layouts share.
struct EEntryMetricsHead {
    uint8_t reserved0[8];  // +0: the host's own
    int16_t noteCount;     // +8: notes listed (the notes the host shows), 0 .. 12
    uint8_t reserved10[4]; // +10: the host's own
    ERECT noteRect;        // +14: noteheads, scaled
    ERECT stemRect;        // +30: stem, scaled
    int16_t stemOffset;    // +46: horizontal stem offset (EVPU)
    uint8_t reserved48[8]; // +48: i32 right and (+52) i32 left edge of the whole entry, scaled
};

// One shown note in the 200-byte entry metrics (12 bytes).
struct ENoteMetrics {
    int32_t vertical;   // +0: scaled
    int32_t horizontal; // +4: scaled
    int16_t width;      // +8: scaled
    int16_t noteID;     // +10
};

// One shown note in the 368-byte entry metrics (24 bytes): the same ten bytes, then its
// attachment list.
struct ENoteMetrics2014 {
    int32_t vertical;                // +0: scaled
    int32_t horizontal;              // +4: scaled
    int16_t width;                   // +8: scaled
    int16_t noteID;                  // +10
    EMetricsAttachment* attachments; // +12: owned by the host; null = none
    int32_t attachmentCount;         // +20
};

// Entry metrics (200 bytes, as FX_GetEntryMetrics and FX_GetTGFEntryMetrics give them).
struct EEntryMetrics {
    EEntryMetricsHead head; // +0
    ENoteMetrics notes[12]; // +56
};

// Entry metrics with attachment lists (368 bytes, as FX_GetEntryMetrics2014 gives them).
struct EEntryMetrics2014 {
    EEntryMetricsHead head;          // +0
    ENoteMetrics2014 notes[12];      // +56
    EMetricsAttachment* attachments; // +344: the entry's own attachment list (owned by the host); null = none
    int32_t attachmentCount;         // +352
    uint8_t reserved356[12];         // +356: per note of the entry, non-zero when the notes listed hold it
};

#pragma pack(pop)

static_assert(sizeof(EMetricsAttachment) == 28);
static_assert(offsetof(EMetricsAttachment, subtype) == 4);
static_assert(offsetof(EMetricsAttachment, x) == 12);
static_assert(offsetof(EMetricsAttachment, y) == 16);
static_assert(offsetof(EMetricsAttachment, x2) == 20);
static_assert(offsetof(EMetricsAttachment, y2) == 24);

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

static_assert(sizeof(EEntryMetricsHead) == 56);
static_assert(offsetof(EEntryMetricsHead, noteCount) == 8);
static_assert(offsetof(EEntryMetricsHead, noteRect) == 14);
static_assert(offsetof(EEntryMetricsHead, stemRect) == 30);
static_assert(offsetof(EEntryMetricsHead, stemOffset) == 46);

static_assert(sizeof(ENoteMetrics) == 12);
static_assert(offsetof(ENoteMetrics, horizontal) == 4);
static_assert(offsetof(ENoteMetrics, width) == 8);
static_assert(offsetof(ENoteMetrics, noteID) == 10);
static_assert(sizeof(EEntryMetrics) == 200);
static_assert(offsetof(EEntryMetrics, notes) == 56);

static_assert(sizeof(ENoteMetrics2014) == 24);
static_assert(offsetof(ENoteMetrics2014, noteID) == 10);
static_assert(offsetof(ENoteMetrics2014, attachments) == 12);
static_assert(offsetof(ENoteMetrics2014, attachmentCount) == 20);
static_assert(sizeof(EEntryMetrics2014) == 368);
static_assert(offsetof(EEntryMetrics2014, notes) == 56);
static_assert(offsetof(EEntryMetrics2014, attachments) == 344);
static_assert(offsetof(EEntryMetrics2014, attachmentCount) == 352);

// Most notes an entry's metrics list.
constexpr int kMaxMetricsNotes = 12;
