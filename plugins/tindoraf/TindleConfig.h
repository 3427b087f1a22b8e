// TindleConfig: the stored options of the measure-number region actions (324 bytes, little-endian
// 16-bit words), and the conversion of records stored in older, shorter layouts.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct TindleConfig {
    static constexpr size_t kTextUnits = 48;    // UTF-16 units of each text field
    static constexpr size_t kOldTextBytes = 24; // bytes of each 8-bit text of older layouts

    int16_t fontID;               // +0: number font: document font number
    int16_t fontSize;             // +2: second font word
    int16_t fontEffects;          // +4: third font word
    int16_t firstNumber;          // +6: first number shown (start value + 1)
    int16_t showOnTop;            // +8: display byte 91 bit 5
    int16_t showOnBottom;         // +10: display byte 91 bit 6
    int16_t horizOffset;          // +12: EVPU
    int16_t vertOffset;           // +14: EVPU
    int16_t incidence;            // +16: a number every n measures
    int16_t numberingValue;       // +18: display word 86 + 1
    int16_t placement;            // +20: 1 group 1 left; 2, 3, 4 group 2 left, centre, right
    int16_t unused22[4];          // +22: set to 1 when the placement is 0
    int16_t extendDifferent;      // +30: extend a neighbouring region even when its settings differ
    int16_t hideFirst;            // +32: display byte 91 bit 0
    int16_t forcedLast;           // +34: forced numbers on this many last measures (0 none)
    char oldText1[kOldTextBytes]; // +36: first text of records of 126 bytes or fewer
    char oldText2[kOldTextBytes]; // +60: second text of such records
    int16_t unused84[7];          // +84
    int16_t rangeMode;            // +98: 0 all regions, 1 the last one, 2 rangeFirst to rangeLast
    int16_t rangeFirst;           // +100
    int16_t rangeLast;            // +102
    int16_t action;               // +104: 1-8
    int16_t startValueGiven;      // +106: the range action that applies the settings sets start values
    int16_t fromFilter;           // +108: range filter: only from fromMeasure
    int16_t fromMeasure;          // +110
    int16_t upToFilter;           // +112: range filter: only up to upToMeasure
    int16_t upToMeasure;          // +114
    int16_t shift;                // +116: measures the shift action moves regions by
    int16_t leastRepeats;         // +118: least number of repeats that get numbers
    int16_t closeAfter;           // +120: close the window after applying
    int16_t shiftStartValues;     // +122: the shift action moves start values too
    int16_t separateStaves;       // +124: number repeated measures staff by staff
    int16_t keepFont;             // +126: keep a region's font
    int16_t keepNumberSettings;   // +128: keep a region's number settings
    int16_t keepEnclosures;       // +130: keep a region's enclosures
    uint16_t text1[kTextUnits];   // +132: first text (prefix), terminated
    uint16_t text2[kTextUnits];   // +228: second text (suffix), terminated

    // Stored sizes that older layouts ended at.
    static constexpr fourbyte kFirstLayoutSize = 42;
    static constexpr fourbyte kActionLayoutSize = 104;
    static constexpr fourbyte kEightBitTextLayoutSize = 126;

    // The action a command index starts with when no action is stored: 1 -> 2, 2 -> 3, 3 -> 5,
    // any other -> 1.
    static int16_t ActionForCommand(twobyte commandIndex);
    // Brings a record read from storedSize stored bytes (the rest as read) to today's layout.
    void ConvertFromStored(fourbyte storedSize, twobyte commandIndex);
};

#pragma pack(pop)

static_assert(sizeof(TindleConfig) == 324);
static_assert(offsetof(TindleConfig, placement) == 20);
static_assert(offsetof(TindleConfig, extendDifferent) == 30);
static_assert(offsetof(TindleConfig, oldText1) == 36);
static_assert(offsetof(TindleConfig, oldText2) == 60);
static_assert(offsetof(TindleConfig, rangeMode) == 98);
static_assert(offsetof(TindleConfig, action) == 104);
static_assert(offsetof(TindleConfig, shift) == 116);
static_assert(offsetof(TindleConfig, keepFont) == 126);
static_assert(offsetof(TindleConfig, text1) == 132);
static_assert(offsetof(TindleConfig, text2) == 228);
