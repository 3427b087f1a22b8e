// Clef definitions.
//
// The document keeps one definition per clef index ('gbcf', preference key {index}); the host also
// hands all of them out as one array ('ot95', number 0xFFFE, consecutive 20-byte elements in
// 12-byte records), and writes of a definition go through that array. Where a clef sits on the
// staff is its middle-C position: the staff position (steps from the top line of a standard
// staff, positive upwards) that it gives to pitch value 0.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// One clef definition ('gbcf' record, one element of the 'ot95' array).
struct EDTClefDef2012 {
    int16_t middleCPos;   // +0: staff position of pitch value 0 (steps; treble -10, bass +2)
    uint32_t character;   // +2: the clef's character (a code point of its font)
    int16_t reserved6;    // +6: the host's own
    int16_t reserved8;    // +8: the host's own
    uint16_t shapeID;     // +10: shape drawn when kClefDefIsShape is set
    uint16_t fontID;      // +12: the clef's own font number (kClefDefOwnFont)
    int16_t fontSize;     // +14: its size, points
    uint16_t fontEffects; // +16: its effects
    uint16_t flags;       // +18: kClefDef... bits
};

#pragma pack(pop)

static_assert(sizeof(EDTClefDef2012) == 20);
static_assert(offsetof(EDTClefDef2012, character) == 2);
static_assert(offsetof(EDTClefDef2012, shapeID) == 10);
static_assert(offsetof(EDTClefDef2012, fontID) == 12);
static_assert(offsetof(EDTClefDef2012, flags) == 18);

// Bits of EDTClefDef2012::flags.
constexpr uint16_t kClefDefIsShape = 0x0001;  // the clef is drawn as the shape shapeID
constexpr uint16_t kClefDefFontMask = 0x0003; // with kClefDefOwnFont: the clef uses its own font
constexpr uint16_t kClefDefOwnFont = 0x0002;
// The number of the array of every clef definition ('ot95').
constexpr uint16_t kClefArrayNumber = 0xFFFE;
