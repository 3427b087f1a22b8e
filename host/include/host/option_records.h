// Option records of the document that the option pages of prefs.h do not gather: the chord
// options, the smart-shape options and the grids and guides. Read and written in place (packed to 2 bytes); words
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

// 'pfGG' number 0: grids and guides, kGridGuidePrefsBytes (132) bytes.
struct EDTGridsGuidesPrefs {
    uint8_t settings[84];    // +0: the host's own
    int32_t documentSetting; // +84: a setting each document keeps when the others are pasted
    uint8_t settings88[44];  // +88: the host's own
};

#pragma pack(pop)

static_assert(sizeof(EDTChordPrefs) == 12);
static_assert(offsetof(EDTChordPrefs, chordWord2) == 2);
static_assert(offsetof(EDTChordPrefs, chordWord10) == 10);
static_assert(sizeof(CurrEDTSmartShapePrefs) == 108);
static_assert(offsetof(CurrEDTSmartShapePrefs, settings) == 8);
static_assert(sizeof(EDTGridsGuidesPrefs) == 132);
static_assert(offsetof(EDTGridsGuidesPrefs, documentSetting) == 84);
