// Frames of entries, entries and notes.
//
// A frame (EXTGF2005a) is the host's loaded copy of the entries of one layer of one staff in one
// measure. FX_LoadTGF hands out an independent deep copy that the caller owns until FX_FreeTGF;
// entries and notes are changed in place in that copy and reach the document only through
// FX_SaveTGF. Every structure here is packed: read and write fields by value, never bind a
// reference or pointer to a misaligned member.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

// Most notes an entry holds.
constexpr int kMaxNotesPerEntry = 12;

#pragma pack(push, 2)

// One note (10 bytes). Notes of an entry are kept from the lowest (slot 0) to the highest.
struct EXNOTE {
    int16_t displacement; // +0: diatonic steps of the pitch within the key (0 = the tonic at or above middle C)
    int16_t alteration;   // +2: chromatic steps by which the note is raised (+) or lowered (-) against the key
    int16_t noteID;       // +4: key of the note's records, unique within its entry; 0 = new, the save gives one
    uint32_t flags;       // +6: kNote... bits
};

// One entry, a note or a rest (146 bytes).
struct EXENTRY {
    uint32_t entryNumber;            // +0: key of the entry's records; 0 = new, the save gives one
    int16_t duration;                // +4: notated duration, EDU (1024 = quarter; dots included)
    int16_t hOffset;                 // +6: horizontal offset, EVPU
    uint32_t flags;                  // +8: kEntry... bits
    uint16_t flags2;                 // +12: kEntry2... bits
    int16_t noteCount;               // +14: notes used, 0 .. kMaxNotesPerEntry
    EXNOTE notes[kMaxNotesPerEntry]; // +16: the notes in slot order
    uint32_t elapsed;                // +136: position in the measure in the staff's own time, EDU (host-computed)
    uint32_t actual;                 // +140: played duration in the staff's own time, EDU (host-computed)
    uint8_t reserved[2];             // +144: the host's own
};

// One element of a frame's tuplet-information array (40 bytes): where a tuplet record of an
// entry of the frame begins and ends.
struct EXTUPLETINFO {
    int16_t firstSlot;    // +0: slot of the tuplet's first entry
    int16_t lastSlot;     // +2: slot of the tuplet's last entry
    int16_t incidence;    // +4: incidence of the tuplet record ('E\x03TP') on the first entry
    uint8_t reserved[34]; // +6: the host's own
};

// A frame of entries (34 bytes).
struct EXTGF2005a {
    uint16_t list;         // +0: staff list of the load (also the first field of an entry's music point)
    int16_t slot;          // +2: staff slot in that list
    int16_t staff;         // +4: staff (instrument number)
    int16_t measure;       // +6: measure
    int16_t layer;         // +8: layer, 0-based
    uint8_t reserved10[4]; // +10: the host's own
    EXENTRY* entries;      // +14: the entries (count of them); null when there are none; owned by the frame
    int16_t count;         // +22: number of entries
    EXTUPLETINFO* tuplets; // +24: tuplet-information array; null when there is none; owned by the frame
    int16_t tupletCount;   // +32: number of tuplet-information elements
};

// A tuplet, an entry detail on the tuplet's first entry ('E\x03TP', key {entry number, incidence};
// 30 bytes). Notated span = number x unit; it takes reference number x reference unit of time.
struct EDTTuplet2005 {
    int16_t number;          // +0: notes of the tuplet (3 in 3:2)
    int16_t unit;            // +2: their unit duration, EDU
    int16_t referenceNumber; // +4: reference number (2 in 3:2)
    int16_t referenceUnit;   // +6: reference unit duration, EDU
    int16_t reserved8;       // +8: the host's own
    int16_t hOffset;         // +10: first horizontal offset, EVPU
    int16_t vOffset;         // +12: vertical offset, EVPU
    int16_t hOffset2;        // +14: second horizontal offset, EVPU
    int16_t vOffset2;        // +16: second vertical offset, EVPU
    uint16_t options;        // +18: placement and display bits
    uint8_t reserved20[8];   // +20: the host's own
    int16_t bracketSlope;    // +28: bracket slope, EVPU over the bracket
};

#pragma pack(pop)

static_assert(sizeof(EXNOTE) == 10);
static_assert(offsetof(EXNOTE, alteration) == 2);
static_assert(offsetof(EXNOTE, noteID) == 4);
static_assert(offsetof(EXNOTE, flags) == 6);

static_assert(sizeof(EXENTRY) == 146);
static_assert(offsetof(EXENTRY, duration) == 4);
static_assert(offsetof(EXENTRY, hOffset) == 6);
static_assert(offsetof(EXENTRY, flags) == 8);
static_assert(offsetof(EXENTRY, flags2) == 12);
static_assert(offsetof(EXENTRY, noteCount) == 14);
static_assert(offsetof(EXENTRY, notes) == 16);
static_assert(offsetof(EXENTRY, elapsed) == 136);
static_assert(offsetof(EXENTRY, actual) == 140);
static_assert(offsetof(EXENTRY, reserved) == 144);

static_assert(sizeof(EXTUPLETINFO) == 40);
static_assert(offsetof(EXTUPLETINFO, lastSlot) == 2);
static_assert(offsetof(EXTUPLETINFO, incidence) == 4);

static_assert(sizeof(EXTGF2005a) == 34);
static_assert(offsetof(EXTGF2005a, slot) == 2);
static_assert(offsetof(EXTGF2005a, staff) == 4);
static_assert(offsetof(EXTGF2005a, measure) == 6);
static_assert(offsetof(EXTGF2005a, layer) == 8);
static_assert(offsetof(EXTGF2005a, entries) == 14);
static_assert(offsetof(EXTGF2005a, count) == 22);
static_assert(offsetof(EXTGF2005a, tuplets) == 24);
static_assert(offsetof(EXTGF2005a, tupletCount) == 32);

static_assert(sizeof(EDTTuplet2005) == 30);
static_assert(offsetof(EDTTuplet2005, referenceNumber) == 4);
static_assert(offsetof(EDTTuplet2005, referenceUnit) == 6);
static_assert(offsetof(EDTTuplet2005, hOffset) == 10);
static_assert(offsetof(EDTTuplet2005, vOffset) == 12);
static_assert(offsetof(EDTTuplet2005, options) == 18);
static_assert(offsetof(EDTTuplet2005, bracketSlope) == 28);

// Entry flags (EXENTRY::flags).
constexpr uint32_t kEntryStemUp = 0x00000001;        // with kEntryFreezeStem: the frozen direction
constexpr uint32_t kEntryTieByFlip = 0x00000002;     // tie directions follow each note's flip bit
constexpr uint32_t kEntryCrossStaff = 0x00000040;    // some note is cross-staff ('edCD')
constexpr uint32_t kEntryStemDetails = 0x00000080;   // custom-stem, stem or beam alteration records
constexpr uint32_t kEntryFreezeStem = 0x00000100;    // stem direction frozen (direction in kEntryStemUp)
constexpr uint32_t kEntrySecBeamBreak = 0x00000400;  // secondary beam break record ('edsB')
constexpr uint32_t kEntryBeamStart = 0x00000800;     // a beam starts at this entry
constexpr uint32_t kEntryDotTieMods = 0x00001000;    // dot or tie modification records
constexpr uint32_t kEntryTieByStem = 0x00002000;     // ties follow the stem direction
constexpr uint32_t kEntryBeamExtension = 0x00004000; // beam extension records ('edUE', 'edDE')
constexpr uint32_t kEntryHidden = 0x00008000;
constexpr uint32_t kEntryTupletStart = 0x00080000; // tuplet records ('E\x03TP') on this entry
constexpr uint32_t kEntryLyrics = 0x00100000;
constexpr uint32_t kEntryArticulations = 0x00200000; // 'edIM'
constexpr uint32_t kEntryNoteDetails = 0x00400000;   // note-level detail records
constexpr uint32_t kEntryGrace = 0x00800000;
constexpr uint32_t kEntryMadeRest = 0x01000000; // set on every rest the framework makes
constexpr uint32_t kEntryVoice2 = 0x10000000;
constexpr uint32_t kEntryLaunchesVoice2 = 0x20000000; // voice-2 entries follow it in the frame
constexpr uint32_t kEntryNote = 0x40000000;           // clear: a rest
constexpr uint32_t kEntryMadeByFramework = 0x80000000;

// Second entry flag word (EXENTRY::flags2).
constexpr uint16_t kEntry2SmartShapeMarks = 0x0020; // smart-shape entry marks ('edEx')
constexpr uint16_t kEntry2NoLedgerLines = 0x0040;
constexpr uint16_t kEntry2Compared = 0x0080; // counts in entry equality

// Note flags (EXNOTE::flags).
constexpr uint32_t kNoteTieFlipped = 0x02000000;
constexpr uint32_t kNoteCrossStaff = 0x10000000;
constexpr uint32_t kNoteTieEnd = 0x20000000;
constexpr uint32_t kNoteTieStart = 0x40000000;
