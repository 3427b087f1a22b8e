// FenricConfig: the stored options of the tuplet positioner (90 bytes, 45 little-endian 16-bit
// words; distances in EVPU), with the defaults of a first run and the completion of records stored
// by older versions, which were shorter.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct FenricConfig {
    int16_t recordSize;           // +0: 90 after every read
    int16_t doOver;               // +2: tuplets above their notes
    int16_t doUnder;              // +4: tuplets below their notes
    int16_t setPair;              // +6: set the pair +20/+24
    int16_t pairValue;            // +8: value for +20/+24
    int16_t changeStart;          // +10: change the start value +22
    int16_t startValue;           // +12: value for +22
    int16_t changeEnd;            // +14: change the end value +26
    int16_t endValue;             // +16: value for +26
    int16_t verticalOn;           // +18: vertical positioning on
    int16_t commonMode;           // +20: 0 innermost, 1 outermost, 2 running average, 3 fixed distance
    int16_t fixedDistance;        // +22: distance from the staff for mode 3
    int16_t underOwnPosition;     // +24: tuplets below get their own common position
    int16_t addOffset;            // +26: add a vertical offset
    int16_t offsetValue;          // +28: that offset
    int16_t stemOverAddStart;     // +30: stem-side tuplets above: add to the start value
    int16_t stemOverStartAmount;  // +32: that amount
    int16_t stemUnderSetEnd;      // +34: stem-side tuplets below: set the end value
    int16_t stemUnderEndValue;    // +36: that value
    int16_t correctFormatOffset;  // +38: correct the format offset
    int16_t formatBracketOption;  // +40: format and bracket option
    int16_t formatBracketMode;    // +42: 0 ignore the format offset where appropriate, 1 bracket flag by beam
    int16_t onlyLongLastEntry;    // +44: only tuplets whose last entry is longer than their unit
    int16_t startEndMode;         // +46: 1 set, 2 add, 3 reset, 4 set and flag
    int16_t centre;               // +48: +10 and +14 from the mean of start and end
    int16_t positioningKind;      // +50: 0 automatic, 1 common position
    int16_t autoSide;             // +52: 1 nearer the staff, 2/3 stem side, stems up/down, 4 stem side, else note
    int16_t stemClearance;        // +54: stem-side clearance
    int16_t noteClearance;        // +56: note-side clearance
    int16_t staffLimit;           // +58: staff limit distance
    int16_t slopeOn;              // +60: slope on
    int16_t fixBeamSideNumber;    // +62: fix the beam-side number
    int16_t limitSlope;           // +64: limit the slope
    int16_t maxSlopeDegrees;      // +66: largest slope angle, whole degrees
    int16_t limitOnlyJagged;      // +68: limit only jagged contours
    int16_t offsetPerDegree;      // +70: extra offset per degree of slope
    int16_t evpuPerDegree;        // +72: EVPU per degree
    int16_t offsetOnlyJagged;     // +74: extra offset only for jagged contours
    int16_t onlyRestAtEnd;        // +76: only tuplets that end with a rest
    int16_t noSlopeWithRestAtEnd; // +78: no slope when the tuplet ends with a rest
    int16_t storeStemSideFlag;    // +80: store the stem-side flag
    int16_t noteSideUseMiddle;    // +82: note side: the middle position of the tuplet's notes
    int16_t noteSideStaffClear;   // +84: staff clearance after a note-side placement
    int16_t stemSideStaffClear;   // +86: staff clearance after a stem-side placement
    int16_t closeAfterApply;      // +88: close the window after applying

    // Completes a record over which storedSize bytes were read (zero beyond them): each older
    // record size lacks the words that later versions added, which get their first-run values.
    void CompleteFromStored(fourbyte storedSize);
};

#pragma pack(pop)

static_assert(sizeof(FenricConfig) == 90);
static_assert(offsetof(FenricConfig, verticalOn) == 18);
static_assert(offsetof(FenricConfig, formatBracketOption) == 40);
static_assert(offsetof(FenricConfig, onlyLongLastEntry) == 44);
static_assert(offsetof(FenricConfig, positioningKind) == 50);
static_assert(offsetof(FenricConfig, staffLimit) == 58);
static_assert(offsetof(FenricConfig, offsetOnlyJagged) == 74);
static_assert(offsetof(FenricConfig, onlyRestAtEnd) == 76);
static_assert(offsetof(FenricConfig, noSlopeWithRestAtEnd) == 78);
static_assert(offsetof(FenricConfig, noteSideUseMiddle) == 82);
static_assert(offsetof(FenricConfig, closeAfterApply) == 88);
