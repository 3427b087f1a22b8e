// SorrendelConfig: the stored options of the tie adjuster (146 bytes, little-endian 16-bit words),
// and the conversion of records stored in the older 102-byte layout.
#pragma once

#include "host/ties.h"
#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct SorrendelConfig {
    int16_t recordSize;            // +0: 146 after every read
    int16_t layers[4];             // +2: layer 1-4 included (0/1)
    int16_t staffPositionFilter;   // +10: 1 all notes, 2 even staff positions only, 3 odd only
    int16_t onlyInStaff;           // +12: only ties inside the staff
    int16_t setDirection;          // +14
    int16_t direction;             // +16: 1 automatic, 2 over, 3 under
    int16_t setPlacement;          // +18
    int16_t placement;             // +20: 1 automatic, 2 and 3 fixed
    int16_t directionFilter;       // +22: 1 all, 2 ties over only, 3 ties under only
    int16_t tieKindFilter;         // +24: 1-8
    int16_t onlyDotted;            // +26: only ties that start at a dotted note
    int16_t revert;                // +28: revert the chosen ties to their default
    int16_t applyOffsets;          // +30: apply the offset record at +34
    int16_t offsetEntryShown;      // +32: offset entry the window shows (1-6)
    TaviTieOffsetRecord offsets;   // +34: per tie-end placement type 0-5
    int16_t fixUpTieEnds;          // +82: fix up tie ends at system starts and mid-system
    int16_t sysShowAccidental;     // +84: at a system start: show the accidental of a tie end
    int16_t sysParentheses;        // +86: ... in parentheses
    int16_t sysWithoutAlteration;  // +88: ... also for notes without an effective alteration
    int16_t sysOffsetVertically;   // +90: ... offset the tie end vertically
    int16_t sysOffsetShown;        // +92: vertical offset the sub-dialog shows (1-4)
    int16_t sysOnlyOuter;          // +94: ... offset only outer notes
    int16_t sysSetPlacement;       // +96: ... set the tie end's placement
    int16_t sysPlacement;          // +98: ... placement choice (as at +20)
    int16_t midRemoveAccidental;   // +100: inside a system: remove a shown accidental of a tie end
    int16_t midOnlyParenthesized;  // +102: ... only when it is in parentheses
    int16_t midRevertPosition;     // +104: ... revert the tie end's position
    int16_t midResetPlacement;     // +106: ... reset the tie end's placement
    int16_t sysVerticalOffsets[4]; // +108: over/even, under/even, over/odd, under/odd (EVPU)
    int16_t avoidStaffLines;       // +116: 0 off, 1 on, 2 leave unchanged
    int16_t setHeight;             // +118
    int16_t height;                // +120: EVPU
    int16_t heightPercent;         // +122: 2048ths
    int16_t slurTests;             // +124: kSlur... bits
    int16_t slurNoteTest;          // +126: 0 none, 1 outer note, 2 also notehead side against the stem
    int16_t slurFollowChain;       // +128
    int16_t slurLongNotesPass;     // +130: with slur note test 2, whole notes and longer pass
    int16_t slurFilter;            // +132
    int16_t noteheadFilter;        // +134: 1 all, 2 shorter than whole, 3 whole, 4 8192 EDU or more
    int16_t replaceOffsets;        // +136: offsets measured from the default position
    int16_t closeAfterApply;       // +138
    int16_t allParts;              // +140: all linked parts (only without a selection)
    int16_t allDocuments;          // +142: all open documents (only without a selection)
    int16_t revertOthers;          // +144: revert the ties that do not pass the filters

    // Slur test bits (+124).
    static constexpr int16_t kSlurStartsAtStart = 1;
    static constexpr int16_t kSlurEndsAtStart = 2;
    static constexpr int16_t kSlurStartsAtEnd = 4;
    static constexpr int16_t kSlurEndsAtEnd = 8;

    // Size in bytes of the older layout.
    static constexpr utwobyte kOlderSize = 102;

    // Brings a record read from storedSize stored bytes (the rest zero) to today's layout and
    // sets its size word.
    void ConvertFromStored(utwobyte storedSize);
};

#pragma pack(pop)

static_assert(sizeof(SorrendelConfig) == 146);
static_assert(offsetof(SorrendelConfig, staffPositionFilter) == 10);
static_assert(offsetof(SorrendelConfig, tieKindFilter) == 24);
static_assert(offsetof(SorrendelConfig, offsets) == 34);
static_assert(offsetof(SorrendelConfig, fixUpTieEnds) == 82);
static_assert(offsetof(SorrendelConfig, sysPlacement) == 98);
static_assert(offsetof(SorrendelConfig, sysVerticalOffsets) == 108);
static_assert(offsetof(SorrendelConfig, avoidStaffLines) == 116);
static_assert(offsetof(SorrendelConfig, slurTests) == 124);
static_assert(offsetof(SorrendelConfig, noteheadFilter) == 134);
static_assert(offsetof(SorrendelConfig, revertOthers) == 144);
