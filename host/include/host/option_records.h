// Option records of the document that the option pages of prefs.h do not gather: the chord
// options and the smart-shape options. Read and written in place (packed to 2 bytes); words
// marked "the host's own" are moved as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'pfcp' number 0: chord options, 12 bytes.
struct EDTChordPrefs {
    uint8_t chordStyle;  // +0: the host's own
    uint8_t reserved1;   // +1: the host's own
    int16_t chordWord2;  // +2: the host's own
    int16_t chordWord4;  // +4
    int16_t chordWord6;  // +6
    int16_t chordWord8;  // +8
    int16_t chordWord10; // +10
};

// 'pfSS' number 0: smart-shape options, 108 bytes. The first four words name custom line
// definitions ('SOls'); 0 = none.
struct CurrEDTSmartShapePrefs {
    uint16_t customLines[4]; // +0, +2, +4, +6: custom line definitions
    int16_t settings[50];    // +8: the host's own
};

#pragma pack(pop)

static_assert(sizeof(EDTChordPrefs) == 12);
static_assert(offsetof(EDTChordPrefs, chordWord2) == 2);
static_assert(offsetof(EDTChordPrefs, chordWord10) == 10);
static_assert(sizeof(CurrEDTSmartShapePrefs) == 108);
static_assert(offsetof(CurrEDTSmartShapePrefs, settings) == 8);
