// Baselines: the vertical positions of lyric lines, expressions and chord symbols. One detail
// record layout serves every kind; the record's tag names the kind. Keys are {system, staff, inci}:
// system 0 with staff 0 holds the document-wide records, other systems the per-system ones.
//   lyrics per lyric text number:  'dtBv' verse, 'dtBc' chorus, 'dtBs' section
//   lyrics per system:             'dtbv' verse, 'dtbc' chorus, 'dtBS' section
//   expressions per system:        'dtXa' above the staff, 'dtXb' below it
//   chord symbols per system:      'dtCl' chords, 'dtGl' fretboards
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// The baseline record (10 bytes). Only the lyric text number is read; the positions are the
// host's and are copied whole.
struct EDTBaseline {
    int16_t values[2];   // +0: positions, copied whole
    int16_t lyricNumber; // +4: the lyric text number (lyric baselines)
    int16_t more[2];     // +6: positions, copied whole
};

#pragma pack(pop)

static_assert(sizeof(EDTBaseline) == 10);
static_assert(offsetof(EDTBaseline, lyricNumber) == 4);
static_assert(offsetof(EDTBaseline, more) == 6);
