// Records attached to one note of an entry (note details) and the small entry details whose
// bytes the framework copies unchanged. Keyed {entry number, incidence} like every entry detail;
// a note detail's first word is the note ID (EXNOTE::noteID) of the note it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'edCD': the staff a cross-staff note is shown on (10 bytes).
struct EDTCrossStaff {
    int16_t noteID;       // +0
    int16_t targetStaff;  // +2: staff (instrument number); 0 = none
    int16_t reserved4[3]; // +4: the host's own
};

// 'E\x02Ah': an accidental's modification (20 bytes).
struct EDTAccidentalMods2012 {
    int16_t noteID;        // +0
    int16_t percent;       // +2: size, percent (100 = default)
    int16_t reserved4;     // +4: the host's own
    int16_t hOffset;       // +6: horizontal offset of the accidental, EVPU
    uint8_t reserved8[4];  // +8: the host's own
    int16_t fontID;        // +12: font number (with kAccidentalModsFont)
    uint8_t reserved14[4]; // +14: the host's own
    uint16_t flags;        // +18: kAccidentalModsFont
};

// 'E\x02cn': a notehead's modification (20 bytes).
struct EDTNoteheadMods2012 {
    int16_t noteID;        // +0
    int16_t percent;       // +2: size, percent (100 = default)
    uint8_t reserved4[2];  // +4: the host's own
    uint32_t character;    // +6: the notehead character (0 = default)
    uint16_t flags;        // +10: kNoteheadModsFont
    int16_t fontID;        // +12: font number (with kNoteheadModsFont)
    uint8_t reserved14[6]; // +14: the host's own
};

// 'eddo', 'ednC', 'edAS', 'edEP': records copied byte for byte (10 bytes each); the note details
// among them ('eddo', 'ednC') start with the note ID.
struct EDTDotMods {
    int16_t noteID;    // +0
    int16_t hOffset;   // +2: horizontal offset of the first dot, EVPU
    int16_t reserved4; // +4: the host's own
    int16_t spacing;   // +6: space between the dots, EVPU
    int16_t reserved8; // +8: the host's own
};
struct EDTPercNoteCode {
    int16_t noteID; // +0
    uint16_t code;  // +2: the percussion note code
    int16_t values[3];
};
struct EDTAlter {
    int16_t values[5];
};
struct EDTEntryPartFieldDetail {
    int16_t values[5];
};

#pragma pack(pop)

static_assert(sizeof(EDTCrossStaff) == 10);
static_assert(offsetof(EDTCrossStaff, targetStaff) == 2);
static_assert(sizeof(EDTAccidentalMods2012) == 20);
static_assert(offsetof(EDTAccidentalMods2012, percent) == 2);
static_assert(offsetof(EDTAccidentalMods2012, fontID) == 12);
static_assert(offsetof(EDTAccidentalMods2012, flags) == 18);
static_assert(offsetof(EDTAccidentalMods2012, hOffset) == 6);
static_assert(sizeof(EDTNoteheadMods2012) == 20);
static_assert(offsetof(EDTNoteheadMods2012, character) == 6);
static_assert(offsetof(EDTNoteheadMods2012, flags) == 10);
static_assert(offsetof(EDTNoteheadMods2012, fontID) == 12);
static_assert(sizeof(EDTDotMods) == 10);
static_assert(offsetof(EDTDotMods, hOffset) == 2);
static_assert(offsetof(EDTDotMods, spacing) == 6);
static_assert(sizeof(EDTPercNoteCode) == 10);
static_assert(sizeof(EDTAlter) == 10);
static_assert(sizeof(EDTEntryPartFieldDetail) == 10);

// EDTAccidentalMods2012::flags and EDTNoteheadMods2012::flags: the record names its own font.
constexpr uint16_t kAccidentalModsFont = 0x0001;
constexpr uint16_t kNoteheadModsFont = 0x0001;
// The default size of a modified accidental or notehead.
constexpr int16_t kModsDefaultPercent = 100;
