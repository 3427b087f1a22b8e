// Stem records attached to entries (entry details, keyed {entry number, incidence}): the stem
// alteration ('edST' for an entry outside a beam, 'edSt' for a beamed one) and the custom stem
// drawn as a shape ('edSU' stem up, 'edsl' stem down). Packed to 2 bytes: read and write fields
// by value.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// A stem alteration, 10 bytes: the user's stem-length adjustment for each direction.
struct STHG {
    int16_t upAdjust;     // +0: stem-length adjustment used when the stem points up, EVPU
    int16_t downAdjust;   // +2: stem-length adjustment used when the stem points down, EVPU
    uint8_t reserved4[4]; // +4: the host's own, copied unchanged
    uint16_t value8;      // +8: the host's own; counts in emptiness and view comparison
};

// A custom stem, 10 bytes.
struct EDTCustomStemMods {
    uint16_t shapeID;     // +0: the shape drawn as the stem; 0 = none (no stem drawn)
    uint8_t reserved2[6]; // +2: the host's own, copied unchanged
    uint16_t value8;      // +8: the host's own, copied unchanged
};

#pragma pack(pop)

static_assert(sizeof(STHG) == 10);
static_assert(offsetof(STHG, upAdjust) == 0);
static_assert(offsetof(STHG, downAdjust) == 2);
static_assert(offsetof(STHG, reserved4) == 4);
static_assert(offsetof(STHG, value8) == 8);
static_assert(sizeof(EDTCustomStemMods) == 10);
static_assert(offsetof(EDTCustomStemMods, shapeID) == 0);
static_assert(offsetof(EDTCustomStemMods, reserved2) == 2);
static_assert(offsetof(EDTCustomStemMods, value8) == 8);
