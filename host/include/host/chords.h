// Chord symbols ('SDCh' {staff, measure, incidence}): one record per chord attached to a staff in a
// measure. Packed to 2 bytes: read and write fields by value.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// One chord symbol, 30 bytes.
struct EDTChord2010 {
    uint16_t root;         // +0: bits 0-4 scale degree, bits 8-11 alteration (signed 4-bit), other
                           //     bits the host's own, carried
    uint16_t bass;         // +2: the bass note, same layout
    uint8_t reserved4[16]; // +4: the host's own, copied unchanged
    int32_t eduPos;        // +20: EDU position of the chord in the measure
    uint8_t reserved24[6]; // +24: the host's own, copied unchanged
};

#pragma pack(pop)

// Fields of the root and bass words.
constexpr uint16_t kChordDegreeMask = 0x001F;
constexpr uint16_t kChordAlterationMask = 0x0F00;
constexpr int kChordAlterationShift = 8;

static_assert(sizeof(EDTChord2010) == 30);
static_assert(offsetof(EDTChord2010, root) == 0);
static_assert(offsetof(EDTChord2010, bass) == 2);
static_assert(offsetof(EDTChord2010, reserved4) == 4);
static_assert(offsetof(EDTChord2010, eduPos) == 20);
static_assert(offsetof(EDTChord2010, reserved24) == 24);
