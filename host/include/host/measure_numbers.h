// Measure-number records: regions that number a run of measures ('SOMN') and the per-staff,
// per-measure overrides of a region's number ('D\x04MI'). The host reads and writes these in
// place, so every layout is fixed byte for byte (packed to 2 bytes). Lengths are EVPU; characters
// are Unicode code points. Fields named reservedNN are the host's own: carried unread.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// One font of a display-settings block.
struct EMeasNumberFont {
    int16_t fontID;  // +0: document font number
    int16_t size;    // +2: points
    int16_t effects; // +4: effect bits
};

// One view's display settings of a measure-number region (score or parts), 94 bytes. Numbers
// fall into two groups, those at the start of a system and those inside systems; numbers of
// multimeasure-rest spans have a font and offsets of their own.
struct EMeasNumberDisplay {
    EMeasNumberFont startFont;     // +0: numbers at the start of a system (first group)
    EMeasNumberFont multipleFont;  // +6: numbers inside systems (second group)
    EMeasNumberFont mmRestFont;    // +12: numbers of multimeasure-rest spans
    uint8_t startEnclosure[24];    // +18: enclosure settings of the first group
    uint8_t multipleEnclosure[24]; // +42: enclosure settings of the second group
    int16_t startXdisp;            // +66: displacement of numbers at the start of a system (EVPU)
    int16_t startYdisp;            // +68
    int16_t multipleXdisp;         // +70: displacement of numbers inside systems (EVPU)
    int16_t multipleYdisp;         // +72
    int16_t mmRestXdisp;           // +74: displacement of numbers over a multimeasure rest (EVPU)
    int16_t mmRestYdisp;           // +76
    uint32_t leftMMBracket;        // +78: character left of a multimeasure-rest span
    uint32_t rightMMBracket;       // +82: character right of it
    int16_t splitCleared;          // +86: numbering value; set to 0 on regions made by a split or an insertion
    int16_t incidence;             // +88: a number every n measures (read as at least 1)
    uint16_t settings;             // +90: kMeasNum... settings bits; bits 0-1, 2-3, 4-5: alignment of the
                                   //      three groups (0 left, 1 right, 2 centre)
    uint16_t justification;        // +92: bits 2-3, 4-5, 6-7: justification of the three groups (as above)
};

// EMeasNumberDisplay::settings.
constexpr uint16_t kMeasNumJustifyMask = 0x000C; // 0x0008 alone: centred; 0x0004: right
constexpr uint16_t kMeasNumJustifyCenter = 0x0008;
constexpr uint16_t kMeasNumJustifyRight = 0x0004;
constexpr uint16_t kMeasNumGroupBit6 = 0x0040; // with 0x0080: which group is primary
constexpr uint16_t kMeasNumGroupBit7 = 0x0080;
constexpr uint16_t kMeasNumHideFirst = 0x0100;  // no number on the region's first measure
constexpr uint16_t kMeasNumMMBrackets = 0x0200; // multimeasure-rest spans with brackets
constexpr uint16_t kMeasNumStatic0400 = 0x0400; // compared between regions, the host's meaning
constexpr uint16_t kMeasNumStatic0800 = 0x0800;
constexpr uint16_t kMeasNumStatic1000 = 0x1000;
constexpr uint16_t kMeasNumShowOnTop = 0x2000;    // on the top staff of each system
constexpr uint16_t kMeasNumShowOnBottom = 0x4000; // on the bottom staff of each system
constexpr uint16_t kMeasNumHideByDefault = 0x8000;

// 'SOMN' {region, inci 0}: one measure-number region, 398 bytes.
struct EDTMeasNumberRegion25_4 {
    EMeasNumberDisplay scoreView; // +0: settings in the score
    EMeasNumberDisplay partsView; // +94: settings in the parts (unless kMeasNumPartsUseScore)
    int16_t startMeas;            // +188: first measure
    int16_t endMeas;              // +190: end mark: the measure after the last one
    uint32_t baseChar;            // +192: character of digit value 0 (value 1 when bijective)
    int16_t radix;                // +196: 10 numbers, 26 letters; 1 or less: the base character alone
    int16_t startOffset;          // +198: the first measure shows startOffset + 1
    uint16_t prefix[48];          // +200: UTF-16, terminated
    uint16_t suffix[48];          // +296: UTF-16, terminated
    uint16_t flags;               // +392: kMeasNumRegion... bits
    int16_t regionID;             // +394: the key by which separate numbers refer to the region
    int16_t reserved396;          // +396
};
constexpr size_t kMeasNumTextUnits = 48;

// EDTMeasNumberRegion25_4::flags.
constexpr uint16_t kMeasNumPartsUseScore = 0x0002; // the parts show the score settings
constexpr uint16_t kMeasNumRepeatChars = 0x0020;   // beyond the radix one character repeats: z, aa, bb
constexpr uint16_t kMeasNumInserted = 0x0040;      // set on regions inserted with letters
constexpr uint16_t kMeasNumPositional = 0x0080;    // positional digits (0 = base character); clear:
                                                   // bijective (1 = base character, no zero digit)
constexpr uint16_t kMeasNumStyleMask = 0x00E0;

// 'D\x04MI' {staff, measure, inci}: a staff's own number of a region in one measure, 40 bytes.
// Several incidences per cell (one per region). A measure with any of them carries
// kMeas1SeparateNumbers in its measure record.
struct EDTMeasNumberSeparate25_4 {
    int16_t regionID;       // +0: EDTMeasNumberRegion25_4::regionID
    int16_t xdisp;          // +2: EVPU, relative to the region's displacement for the measure
    int16_t ydisp;          // +4
    int16_t reserved6;      // +6
    uint16_t flags;         // +8: low two bits: kMeasNumSeparateHidden / kMeasNumSeparateShown
    int16_t reserved10[15]; // +10
};
constexpr uint16_t kMeasNumSeparateShowMask = 0x0003;
constexpr uint16_t kMeasNumSeparateHidden = 0x0001;
constexpr uint16_t kMeasNumSeparateShown = 0x0002;
constexpr uint16_t kMeasNumSeparateBoxed = 0x0008; // the number of a rest span drawn with brackets

#pragma pack(pop)

static_assert(sizeof(EMeasNumberFont) == 6);
static_assert(sizeof(EMeasNumberDisplay) == 94);
static_assert(offsetof(EMeasNumberDisplay, startEnclosure) == 18);
static_assert(offsetof(EMeasNumberDisplay, multipleEnclosure) == 42);
static_assert(offsetof(EMeasNumberDisplay, startXdisp) == 66);
static_assert(offsetof(EMeasNumberDisplay, mmRestXdisp) == 74);
static_assert(offsetof(EMeasNumberDisplay, leftMMBracket) == 78);
static_assert(offsetof(EMeasNumberDisplay, rightMMBracket) == 82);
static_assert(offsetof(EMeasNumberDisplay, splitCleared) == 86);
static_assert(offsetof(EMeasNumberDisplay, settings) == 90);
static_assert(sizeof(EDTMeasNumberRegion25_4) == 398);
static_assert(offsetof(EDTMeasNumberRegion25_4, partsView) == 94);
static_assert(offsetof(EDTMeasNumberRegion25_4, startMeas) == 188);
static_assert(offsetof(EDTMeasNumberRegion25_4, endMeas) == 190);
static_assert(offsetof(EDTMeasNumberRegion25_4, baseChar) == 192);
static_assert(offsetof(EDTMeasNumberRegion25_4, radix) == 196);
static_assert(offsetof(EDTMeasNumberRegion25_4, startOffset) == 198);
static_assert(offsetof(EDTMeasNumberRegion25_4, prefix) == 200);
static_assert(offsetof(EDTMeasNumberRegion25_4, suffix) == 296);
static_assert(offsetof(EDTMeasNumberRegion25_4, flags) == 392);
static_assert(offsetof(EDTMeasNumberRegion25_4, regionID) == 394);
static_assert(sizeof(EDTMeasNumberSeparate25_4) == 40);
static_assert(offsetof(EDTMeasNumberSeparate25_4, flags) == 8);
