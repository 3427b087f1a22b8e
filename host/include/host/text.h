// Text records and the host's text services: text blocks, the style the caret-command parser
// fills, and text measurement.
//
// A raw text is a variable-length record of UTF-16 units with a terminator, tagged by its kind
// ('txbl' block text, 'txxp' expression text ...) and keyed by its number alone; caret commands
// such as "^font(Times)", "^size(12)" or "^nfx(1)" inside it set the font of what follows.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'SOTX' (also read as 'O\x03TX'): a text block, the record that places a raw text.
struct EDTTextBlock25_4 {
    uint16_t rawTextNumber;  // +0: number of the raw text (0 = none)
    int16_t layout2;         // +2: layout words, copied and compared as they stand
    int16_t layout4;         // +4
    uint16_t enclosureShape; // +6: shape number of the enclosure ('SOSD'; 0 = none)
    int16_t layout8;         // +8
    int16_t layout10;        // +10
    int16_t layout12;        // +12
    uint16_t flags;          // +14: bit 0x2000 guards the value at +26
    int16_t layout16;        // +16
    int16_t layout18;        // +18
    int16_t layout20;        // +20: with +22 decides whether +26 is compared in strict comparison
    int16_t layout22;        // +22
    uint16_t textKind;       // +24: low two characters of the raw text's tag ('tx' + these)
    int32_t guardedValue;    // +26: compared in strict comparison when flags has 0x2000
};

// What the caret-command parser fills (start it zeroed): the font number, size and effects the
// commands select; the rest belongs to the host.
struct ETextStyle {
    uint16_t font;    // +0: font number of the document
    int16_t size;     // +2: points
    uint16_t effects; // +4: 0x1 bold, 0x2 italic, 0x4 underline, 0x20 strikeout, 0x40 fixed size, 0x80 ...
    uint8_t host[18]; // +6: the host's own
};

// 'ot24' {0xFFFE, n}: where the host keeps the font preferences 2n and 2n + 1 ('pfdf'), one
// entry each.
struct EFontPrefEntry {
    uint16_t font;    // +0: font number of the document
    int16_t size;     // +2: points
    uint16_t effects; // +4: as ETextStyle::effects
};
struct EDTFontPrefEntries {
    EFontPrefEntry entry[2]; // entry[number & 1] belongs to font preference number
};

#pragma pack(pop)

// Filled by FX_GetTextMetrics_UTF16, in EVPU: the advance width of the text, then the four
// further values of the host's text metrics in this order.
struct ETextMetrics {
    double advance; // width the text advances the pen by
    double ascent;  // above the baseline
    double descent; // below the baseline (positive)
    double leading; // between lines
    double height;  // ascent + descent + leading
};

static_assert(sizeof(EDTTextBlock25_4) == 30);
static_assert(offsetof(EDTTextBlock25_4, enclosureShape) == 6);
static_assert(offsetof(EDTTextBlock25_4, flags) == 14);
static_assert(offsetof(EDTTextBlock25_4, layout20) == 20);
static_assert(offsetof(EDTTextBlock25_4, textKind) == 24);
static_assert(offsetof(EDTTextBlock25_4, guardedValue) == 26);
static_assert(sizeof(ETextStyle) == 24);
static_assert(sizeof(EDTFontPrefEntries) == 12);
static_assert(offsetof(ETextStyle, effects) == 4);
