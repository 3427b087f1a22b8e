// Lyric records. The texts are raw texts of three kinds ('txve' verses, 'txch' choruses, 'txse'
// sections) numbered per kind; an entry carries one assignment per syllable it shows
// ('SdvE', 'SdcH', 'SdsE' entry details) and may carry per-entry lyric information ('edLE').
#pragma once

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

// Baselines ({system, staff, inci}; system 0 and staff 0 hold the document-wide ones): the
// vertical position of a line of lyrics ('dtBv', 'dtBc', 'dtBs' per lyric text number, 'dtbv',
// 'dtbc', 'dtBS' per system), of expressions or of chord symbols (10 bytes).
struct EDTBaseline {
    int16_t values[2];   // +0: positions, copied whole
    int16_t lyricNumber; // +4: the lyric text number (lyric baselines)
    int16_t more[2];     // +6: positions, copied whole
};

#pragma pack(pop)

static_assert(sizeof(EDTLyric2011) == 20);
static_assert(offsetof(EDTLyric2011, syllable) == 2);
static_assert(offsetof(EDTLyric2011, values) == 4);
static_assert(sizeof(EDTLyricEntryInfo) == 10);
static_assert(sizeof(EDTBaseline) == 10);
static_assert(offsetof(EDTBaseline, lyricNumber) == 4);
