// The secondary beam breaks of an entry (entry detail 'edsB', key {entry number, incidence 0},
// entry flag 0x400): where the beams below the primary one start anew at the entry.
#pragma once

#include <cstdint>

// 10 bytes, one per secondary beam level: breaks[k] non-zero = the beam of level k + 2 (level 1
// being the primary beam) starts anew at this entry.
struct EDTSecondaryBeamBreak {
    uint8_t breaks[10];
};

static_assert(sizeof(EDTSecondaryBeamBreak) == 10);
