// Percussion note definitions ('SODi', keyed {drum library, inci}): one record per kind of drum
// note of a percussion layout. A percussion staff names its layout in its drum staff record
// (EDTDrumStaff2010::drumLibrary); a note of that staff names its kind by the code of its
// percussion note code record (EDTPercNoteCode::code). Packed to 2 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 16 bytes.
struct EDTPercussionNoteDef2012 {
    uint16_t noteCode;     // +0: the code notes of this kind carry
    int16_t staffPosition; // +2: staff position (steps from the top line) plus 10, as the host stores it
    int16_t reserved4[6];  // +4: notehead characters and the host's own words, passed through unchanged
};

#pragma pack(pop)

static_assert(sizeof(EDTPercussionNoteDef2012) == 16);
static_assert(offsetof(EDTPercussionNoteDef2012, noteCode) == 0);
static_assert(offsetof(EDTPercussionNoteDef2012, staffPosition) == 2);

// The stored staff position of a definition is the position on the staff plus this.
inline constexpr int16_t kPercussionStaffPositionBias = 10;
