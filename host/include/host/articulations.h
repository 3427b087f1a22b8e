// Articulation records: the mark on an entry ('edIM', an entry detail) and the document-wide
// definition it names ('O\x04IX', numbered from 1): the symbol as a character of a font or as a
// shape-designer shape, once for the normal and once for the flipped placement, and the
// placement options.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'edIM': one articulation on an entry (14 bytes).
struct EDTArticulation25_6 {
    int16_t definition; // +0: definition number; 0 = none
    int16_t values[5];  // +2 .. +11: placement values of this mark, copied as a block
    int16_t hostMarker; // +12: the host's own; -1 on a new mark, never copied between marks
};

// 'O\x04IX': an articulation definition (60 bytes).
struct EDTArticulationDefinition25_6 {
    uint32_t mainChar;     // +0: character of the normal symbol
    int16_t mainFont;      // +4: font number
    int16_t mainSize;      // +6: points
    int16_t mainEfx;       // +8: font effects
    uint16_t options;      // +10: low nibble placement mode; see kArticOptions*
    uint32_t flipChar;     // +12: character of the flipped symbol
    int16_t flipFont;      // +16
    int16_t options18;     // +18: further options
    int16_t options20;     // +20
    int16_t autoVertMode;  // +22: automatic vertical mode (0 = none); also a stem-length offset
    uint16_t flags;        // +24: kArticMainIsShape, kArticFlipIsShape, kArticFlagKept
    int16_t flipSize;      // +26
    int16_t flipEfx;       // +28
    int16_t options30;     // +30
    int16_t options32;     // +32
    int16_t mainShape;     // +34: shape number of the normal symbol (with kArticMainIsShape)
    int16_t flipShape;     // +36: shape number of the flipped symbol (with kArticFlipIsShape)
    int16_t options38[6];  // +38 .. +49
    int16_t stemOffset;    // +50: the second stem-length offset
    int16_t reserved52[4]; // +52: the host's own
};

#pragma pack(pop)

static_assert(sizeof(EDTArticulation25_6) == 14);
static_assert(offsetof(EDTArticulation25_6, values) == 2);
static_assert(offsetof(EDTArticulation25_6, hostMarker) == 12);
static_assert(sizeof(EDTArticulationDefinition25_6) == 60);
static_assert(offsetof(EDTArticulationDefinition25_6, mainFont) == 4);
static_assert(offsetof(EDTArticulationDefinition25_6, mainSize) == 6);
static_assert(offsetof(EDTArticulationDefinition25_6, mainEfx) == 8);
static_assert(offsetof(EDTArticulationDefinition25_6, options) == 10);
static_assert(offsetof(EDTArticulationDefinition25_6, flipChar) == 12);
static_assert(offsetof(EDTArticulationDefinition25_6, flipFont) == 16);
static_assert(offsetof(EDTArticulationDefinition25_6, options18) == 18);
static_assert(offsetof(EDTArticulationDefinition25_6, autoVertMode) == 22);
static_assert(offsetof(EDTArticulationDefinition25_6, flags) == 24);
static_assert(offsetof(EDTArticulationDefinition25_6, flipSize) == 26);
static_assert(offsetof(EDTArticulationDefinition25_6, flipEfx) == 28);
static_assert(offsetof(EDTArticulationDefinition25_6, options30) == 30);
static_assert(offsetof(EDTArticulationDefinition25_6, mainShape) == 34);
static_assert(offsetof(EDTArticulationDefinition25_6, flipShape) == 36);
static_assert(offsetof(EDTArticulationDefinition25_6, options38) == 38);
static_assert(offsetof(EDTArticulationDefinition25_6, stemOffset) == 50);

// EDTArticulationDefinition25_6::options.
constexpr uint16_t kArticPlacementMode = 0x000F;     // the placement mode
constexpr uint16_t kArticStemLengthMode = 13;        // the mode in which the stem-length offsets apply
constexpr uint16_t kArticAutoOptions = 0x9FFF;       // automatic placement options
constexpr uint16_t kArticManualOptionsKept = 0x6000; // options a manual definition keeps
// EDTArticulationDefinition25_6::flags.
constexpr uint16_t kArticFlagKept = 0x0001;    // an option a manual definition keeps
constexpr uint16_t kArticMainIsShape = 0x0002; // the normal symbol is mainShape
constexpr uint16_t kArticFlipIsShape = 0x0004; // the flipped symbol is flipShape
constexpr uint16_t kArticSymbolFlags = 0x0007; // the bits every comparison looks at
