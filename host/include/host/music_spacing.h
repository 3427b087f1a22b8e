// The document's music-spacing options ('pfSP', number 0): what the host's note-spacing command
// reads. Only the fields the plug-ins touch are named; the rest are kept as they are.
#pragma once

#include "host/prefs.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)
struct EDTMusicSpacingPrefs {
    int16_t word0;             // +0
    int16_t emptyMeasureWidth; // +2: EVPU, the width an empty measure may be given
    int16_t word4;             // +4
    int16_t lineReference;     // +6: EVPU, the reference of the staff-line adjustment
    int16_t word8;             // +8
    uint8_t flags10;           // +10: kSpacingKeepsClefs
    uint8_t flags11;           // +11: kSpacingLinesFixed
    int16_t mode;              // +12: 0 = the reference values below apply
    int32_t referenceDuration; // +14: EDU
    int32_t referenceWidth;    // +18: EVPU
    int32_t scaling;           // +22: factor x 10000
    int16_t words26[3];        // +26
    int16_t ignoreGraceNotes;  // +32: 1 = grace notes are not spaced
    int16_t word34;            // +34
};
#pragma pack(pop)

// flags10: mid-measure clefs may be put back after spacing.
inline constexpr uint8_t kSpacingKeepsClefs = 0x20;
// flags11: the staff lines are never adjusted for spacing.
inline constexpr uint8_t kSpacingLinesFixed = 0x01;

static_assert(sizeof(EDTMusicSpacingPrefs) == kMusicSpacingPrefsBytes);
static_assert(offsetof(EDTMusicSpacingPrefs, emptyMeasureWidth) == 2);
static_assert(offsetof(EDTMusicSpacingPrefs, lineReference) == 6);
static_assert(offsetof(EDTMusicSpacingPrefs, flags10) == 10 && offsetof(EDTMusicSpacingPrefs, flags11) == 11);
static_assert(offsetof(EDTMusicSpacingPrefs, mode) == 12);
static_assert(offsetof(EDTMusicSpacingPrefs, referenceDuration) == 14);
static_assert(offsetof(EDTMusicSpacingPrefs, referenceWidth) == 18);
static_assert(offsetof(EDTMusicSpacingPrefs, scaling) == 22);
static_assert(offsetof(EDTMusicSpacingPrefs, ignoreGraceNotes) == 32);
