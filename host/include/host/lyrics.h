// Lyric records. The texts are raw texts of three kinds ('txve' verses, 'txch' choruses, 'txse'
// sections) numbered per kind; an entry carries one assignment per syllable it shows
// ('SdvE', 'SdcH', 'SdsE' entry details) and may carry per-entry lyric information ('edLE').
#pragma once

#include "host/baselines.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'SdvE', 'SdcH', 'SdsE': one syllable of a lyric text assigned to an entry (20 bytes).
struct EDTLyric2011 {
    int16_t textNumber; // +0: number of the text of the assignment's kind; 0 = none
    int16_t syllable;   // +2: syllable within the text (from 1)
    int16_t values[8];  // +4 .. +19: the host's own, copied whole
};

// 'edLE': per-entry lyric information (10 bytes), copied unchanged.
struct EDTLyricEntryInfo {
    int16_t values[5];
};

#pragma pack(pop)

static_assert(sizeof(EDTLyric2011) == 20);
static_assert(offsetof(EDTLyric2011, syllable) == 2);
static_assert(offsetof(EDTLyric2011, values) == 4);
static_assert(sizeof(EDTLyricEntryInfo) == 10);
