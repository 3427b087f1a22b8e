// Views of a document: the score and its linked parts, each described by a part definition
// record, the per-part voicing of a staff, and the options of how views show the document.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'otpD' {part id, inci 0}: the definition of a view; part id 0 is the score, > 0 a linked part.
struct EDTPartDefinition {
    uint16_t nameBlock;   // +0: text block ('SOTX', raw text kind 'txbl') of the part's name; 0 = none
    int16_t listPosition; // +2: position of the part in part lists (sort key)
    int16_t reserved[6];  // +4: the host's own, carried unread
};

// 'otVD' {staff, inci 0}: how a staff is voiced in a part.
struct __XEDTVoicingDef {
    uint32_t flags;      // +0: 0x4 = the staff is voiced in the part
    int16_t reserved[4]; // +4: the host's own, carried unread
};

// 'otFI' {10, inci 0}: options of how the document's views show it.
struct EDTPrefFI10Record {
    int16_t reserved0[3];            // +0: the host's own, carried unread
    int16_t keepOctaveTransposition; // +6: non-zero keeps octave transpositions in concert pitch
    int16_t showActiveLayerOnly;     // +8: non-zero shows only the active layer
    int16_t reserved10[3];           // +10: the host's own, carried unread
};

#pragma pack(pop)

static_assert(sizeof(EDTPartDefinition) == 16);
static_assert(sizeof(EDTPrefFI10Record) == 16);
static_assert(offsetof(EDTPrefFI10Record, keepOctaveTransposition) == 6);
static_assert(offsetof(EDTPrefFI10Record, showActiveLayerOnly) == 8);
static_assert(offsetof(EDTPartDefinition, listPosition) == 2);
static_assert(sizeof(__XEDTVoicingDef) == 12);

// Voicing flag of __XEDTVoicingDef::flags.
constexpr uint32_t kPartVoicedStaff = 0x4;
// Record number of EDTPrefFI10Record.
constexpr uint16_t kViewOptionsNumber = 10;
