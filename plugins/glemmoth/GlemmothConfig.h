// GlemmothConfig: the stored options of the selective copy (112 bytes, little-endian 16-bit
// words), with the completion of records stored by older, shorter layouts.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct GlemmothConfig {
    int16_t recordSize;              // +0: 112 after every read
    int16_t closeAfterCopy;          // +2: dismiss the window after a successful copy
    int16_t reinvokeCopies;          // +4: choosing the menu item again copies at once
    int16_t onlyUpdateExisting;      // +6: only items the target has (the engines' create = !this)
    int16_t tuplets;                 // +8: first pass
    int16_t articulations;           // +10
    int16_t expressionsOnEntries;    // +12: with +82 or +66 also those landing off entries
    int16_t smartShapeMarks;         // +14
    int16_t lyrics;                  // +16: with their smart shapes
    int16_t chords;                  // +18: never from another document or part
    int16_t smartShapes;             // +20
    int16_t shiftTakesSource;        // +22: the menu item again with Shift takes a new source
    int16_t useTolerance;            // +24: match measure items within the tolerance
    int16_t tolerance;               // +26: EDU
    int16_t stemBeamGroup;           // +28: enables +30 .. +40, +46 .. +50, +54, +84, +104
    int16_t primaryBeamAlts;         // +30
    int16_t secondaryBeamAlts;       // +32
    int16_t stemAlts;                // +34
    int16_t stemAlts2;               // +36
    int16_t customStems;             // +38
    int16_t beamStubDirections;      // +40
    int16_t collapsed;               // +42: window collapsed
    int16_t crossStaff;              // +44
    int16_t entryBits;               // +46
    int16_t frozenStems;             // +48
    int16_t beamExtensions;          // +50
    int16_t horizontalOffsets;       // +52
    int16_t secondaryBeamBreaks;     // +54
    int16_t noteGroup;               // +56: enables +44, +58, +60, +68 .. +72
    int16_t accidentalMods;          // +58
    int16_t noteheadMods;            // +60
    int16_t attributeOption;         // +62: handed to both engines
    int16_t clefChanges;             // +64
    int16_t expressionsOnStaffLists; // +66
    int16_t ties;                    // +68
    int16_t tieFlagOnly;             // +70: only with +68
    int16_t dotMods;                 // +72
    int16_t measureText;             // +74
    int16_t onlyIntoCellsWithMusic;  // +76: staff-bound items only into cells with music
    int16_t staffStylesClassSet;     // +78
    int16_t staffStylesClassClear;   // +80
    int16_t expressionsOffEntries;   // +82: with +12
    int16_t primaryBeamBreaks;       // +84
    int16_t beatChart;               // +86: second pass
    int16_t tupletDuration;          // +88: with +8
    int16_t measureWidths;           // +90
    int16_t clearFirst;              // +92: clear the chosen kinds in the target before copying
    int16_t noteSpacing;             // +94
    int16_t relinkOptionNegated;     // +96: the check box on stores 0
    int16_t notatedDurations;        // +98: first pass
    int16_t rebeam;                  // +100: rebeam the target after entries changed
    int16_t multimeasureRests;       // +102
    int16_t noteAlts;                // +104
    int16_t mirrorMissing;           // +106: last option handed to the entry-detail copy
    int16_t extraSpace;              // +108
    int16_t staffStylesInAllViews;   // +110: with +78 or +80

    // Completes a record read from storedSize stored bytes (the rest zero) with the defaults of
    // the fields its layout lacked, cumulatively, holds a negative tolerance to 0 and sets its
    // size word.
    void CompleteFromStored(fourbyte storedSize);
};

#pragma pack(pop)

static_assert(sizeof(GlemmothConfig) == 112);
static_assert(offsetof(GlemmothConfig, shiftTakesSource) == 22);
static_assert(offsetof(GlemmothConfig, stemBeamGroup) == 28);
static_assert(offsetof(GlemmothConfig, collapsed) == 42);
static_assert(offsetof(GlemmothConfig, noteGroup) == 56);
static_assert(offsetof(GlemmothConfig, attributeOption) == 62);
static_assert(offsetof(GlemmothConfig, onlyIntoCellsWithMusic) == 76);
static_assert(offsetof(GlemmothConfig, primaryBeamBreaks) == 84);
static_assert(offsetof(GlemmothConfig, rebeam) == 100);
static_assert(offsetof(GlemmothConfig, noteAlts) == 104);
static_assert(offsetof(GlemmothConfig, staffStylesInAllViews) == 110);
