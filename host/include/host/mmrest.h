// Multimeasure rests: the record the host attaches to the first measure of a run of measures it
// draws as one rest, and the document's defaults for new rests. Both are read in place, so their
// layouts are fixed byte for byte (packed to 2 bytes). Lengths are EVPU.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'O\x02XI' {first measure, inci 0}: one multimeasure rest, 24 bytes. The rest covers the first
// measure up to endMeas - 1. Bytes 4-19 are the rest's appearance, copied as one block from the
// preferences.
struct EDTMultimeasureRest {
    int16_t measWidth;   // +0: width of the rest measure (EVPU)
    uint16_t endMeas;    // +2: the measure after the rest
    int16_t look4;       // +4: appearance value, carried unchanged
    int16_t shapeID;     // +6: shape drawn for the rest ('SOSD' number)
    int16_t minLength;   // +8: measures a rest needs to be kept
    int16_t symbolLimit; // +10: with kMMRestUseSymbols, rests shorter than this are drawn with symbols
    int16_t look12;      // +12: appearance value, carried unchanged
    int16_t look14;      // +14: appearance value, carried unchanged
    int16_t barAdjust1;  // +16: first horizontal adjustment of the rest bar (EVPU)
    int16_t barAdjust2;  // +18: second horizontal adjustment of the rest bar (EVPU)
    int16_t value20;     // +20: 0 in a rest made from the preferences
    uint16_t restFlags;  // +22: kMMRest... bits
};
constexpr size_t kMMRestAppearanceOffset = 4; // the appearance block: bytes 4-19
constexpr size_t kMMRestAppearanceSize = 16;
constexpr uint16_t kMMRestUseSymbols = 0x0001; // draw rests shorter than symbolLimit with symbols
constexpr uint16_t kMMRestFlagBit1 = 0x0002;   // the host's own; follows the preferences from 0x1B200000

// 'pfMM' number 0: the defaults of new multimeasure rests, 24 bytes, laid out as the rest record.
struct CurrMultiMeasRestPrefs {
    int16_t measWidth;    // +0: width of a new rest measure (EVPU)
    int16_t reserved2;    // +2: the host's own
    int16_t look4;        // +4: appearance block (bytes 4-19), as in EDTMultimeasureRest
    int16_t shapeID;      // +6: shape of new rests ('SOSD' number)
    int16_t minLength;    // +8
    int16_t symbolLimit;  // +10
    int16_t look12;       // +12
    int16_t look14;       // +14
    int16_t barAdjust1;   // +16
    int16_t barAdjust2;   // +18
    int16_t reserved20;   // +20: the host's own
    uint16_t mmPrefFlags; // +22: kMMRestUseSymbols, kMMRestFlagBit1
};

#pragma pack(pop)

static_assert(sizeof(EDTMultimeasureRest) == 24);
static_assert(offsetof(EDTMultimeasureRest, endMeas) == 2);
static_assert(offsetof(EDTMultimeasureRest, look4) == kMMRestAppearanceOffset);
static_assert(offsetof(EDTMultimeasureRest, shapeID) == 6);
static_assert(offsetof(EDTMultimeasureRest, minLength) == 8);
static_assert(offsetof(EDTMultimeasureRest, symbolLimit) == 10);
static_assert(offsetof(EDTMultimeasureRest, barAdjust1) == 16);
static_assert(offsetof(EDTMultimeasureRest, barAdjust2) == 18);
static_assert(offsetof(EDTMultimeasureRest, value20) == kMMRestAppearanceOffset + kMMRestAppearanceSize);
static_assert(offsetof(EDTMultimeasureRest, restFlags) == 22);

static_assert(sizeof(CurrMultiMeasRestPrefs) == 24);
static_assert(offsetof(CurrMultiMeasRestPrefs, look4) == kMMRestAppearanceOffset);
static_assert(offsetof(CurrMultiMeasRestPrefs, shapeID) == 6);
static_assert(offsetof(CurrMultiMeasRestPrefs, reserved20) == kMMRestAppearanceOffset + kMMRestAppearanceSize);
static_assert(offsetof(CurrMultiMeasRestPrefs, mmPrefFlags) == 22);
