// Cells and mid-measure clef lists.
//
// The host keeps one cell record per staff and measure ('SDGF', detail key {staff, measure, 0}):
// the clef at the start of the cell, its flags, the clef's size and, per layer, the number of the
// frame of entries that holds the layer's music. The caller's structure points at its own layer
// array (FX_GetMaxLayers entries): a load fills that array, a save or create reads it. The host
// stores a cell as the three words followed by the frame numbers (EDTGfholdStored).
//
// A cell whose flags have kGfholdClefList keeps in its clef word the number of a mid-measure clef
// list: the run of 'otCE' records {list, inci}, incidence 0 the clef at the start of the measure,
// the following ones the changes inside it.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

// Layers of a cell in the host's documents (what FX_GetMaxLayers answers).
constexpr int kStoredCellLayers = 4;

#pragma pack(push, 2)

// A cell as the caller passes it (14 bytes).
struct EDTGfhold2004 {
    int16_t clef;        // +0: clef index, or with kGfholdClefList the clef list number
    uint16_t flags;      // +2: kGfhold... bits
    int16_t clefPercent; // +4: size of the clef, percent
    int16_t* layers;     // +6: the caller's array of FX_GetMaxLayers frame numbers (0 = no frame); owned by the caller
};

// A cell as the host stores it.
struct EDTGfholdStored {
    int16_t clef;
    uint16_t flags;
    int16_t clefPercent;
    int16_t frames[kStoredCellLayers]; // frame number per layer, 0 = no frame
};

// One clef of a mid-measure clef list ('otCE', 12 bytes).
struct EDTClefExtra {
    int16_t clef;      // +0: clef index
    int16_t position;  // +2: EDU position in the measure on the document's common time line
    int16_t reserved4; // +4: the host's own
    int16_t percent;   // +6: clef size percent
    int16_t reserved8; // +8: the host's own
    uint16_t flags;    // +10: kClefExtra... display bits
};

#pragma pack(pop)

static_assert(sizeof(EDTGfhold2004) == 14);
static_assert(offsetof(EDTGfhold2004, flags) == 2);
static_assert(offsetof(EDTGfhold2004, clefPercent) == 4);
static_assert(offsetof(EDTGfhold2004, layers) == 6);
static_assert(sizeof(EDTGfholdStored) == 14);
static_assert(sizeof(EDTClefExtra) == 12);
static_assert(offsetof(EDTClefExtra, position) == 2);
static_assert(offsetof(EDTClefExtra, percent) == 6);
static_assert(offsetof(EDTClefExtra, flags) == 10);

// Bits of EDTGfhold2004::flags.
constexpr uint16_t kGfholdClefFlag1 = 0x0001;   // shown as kClefExtraFlag10 on a clef change
constexpr uint16_t kGfholdClefFlag10 = 0x0010;  // shown as kClefExtraFlag2
constexpr uint16_t kGfholdClefPercent = 0x0020; // the clef's size differs from the document's; kClefExtraFlag8
constexpr uint16_t kGfholdClefList = 0x0400;    // the clef word is a mid-measure clef list number
// Bits of EDTClefExtra::flags.
constexpr uint16_t kClefExtraFlag2 = 0x0002;
constexpr uint16_t kClefExtraFlag8 = 0x0008;
constexpr uint16_t kClefExtraFlag10 = 0x0010;
