// Staff groups and multi-staff instruments: the bracket or brace over a run of staves of a staff
// list for a range of measures (with a full and an abbreviated name), and the record that names
// the staves of one instrument shown on several staves. Both are read in place, so their layouts
// are fixed byte for byte (packed to 2 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'SDNG' {staff list, group id, inci}: one staff group, 36 bytes. The group covers the staves of
// its list from firstStaff to lastStaff (by their slots there) in measures startMeas to endMeas.
struct EDTGroupSpec {
    int16_t firstStaff;           // +0: staff id of the top staff
    int16_t lastStaff;            // +2: staff id of the bottom staff
    uint16_t fullNameID;          // +4: text block ('SOTX') of the full name; 0 = none
    int16_t groupAttributes[2];   // +6, +8: the host's group attributes, carried unchanged
    int16_t displayAttributes[5]; // +10 ... +18: the host's display attributes (bracket and the like)
    uint16_t abrvNameAlign;       // +20: bits 3-5 alignment of the abbreviated name; 0x4000 position set
    uint16_t abrvNameID;          // +22: text block of the abbreviated name; 0 = none
    int16_t abrvNameHOffset;      // +24: horizontal offset of the abbreviated name (EVPU)
    int16_t abrvNameVOffset;      // +26: vertical offset of the abbreviated name (EVPU)
    uint16_t abrvNameFlags;       // +28: bits 2-3 justification, 0x4000 expand
    int16_t reserved30;           // +30: the host's own
    int16_t startMeas;            // +32: first measure of the group
    int16_t endMeas;              // +34: last measure; kGroupToTheEnd = to the end of the piece
};
constexpr int16_t kGroupToTheEnd = 0x7FFF;
constexpr uint16_t kGroupAbrvNamePosSet = 0x4000; // abrvNameAlign: the abbreviated name has its own position
constexpr uint16_t kGroupAbrvNameExpand = 0x4000; // abrvNameFlags: the abbreviated name is expanded

// 'otMG' {number, inci}: one instrument shown on up to three staves, 12 bytes.
struct EDTMultiStaffInstGroup {
    uint16_t staves[3];   // +0, +2, +4: staff ids; 0 = none
    uint16_t groupID;     // +6: staff group of list 0 that carries the instrument's name
    int16_t reserved8[2]; // +8: the host's own
};

#pragma pack(pop)

static_assert(sizeof(EDTGroupSpec) == 36);
static_assert(offsetof(EDTGroupSpec, lastStaff) == 2);
static_assert(offsetof(EDTGroupSpec, fullNameID) == 4);
static_assert(offsetof(EDTGroupSpec, groupAttributes) == 6);
static_assert(offsetof(EDTGroupSpec, displayAttributes) == 10);
static_assert(offsetof(EDTGroupSpec, abrvNameAlign) == 20);
static_assert(offsetof(EDTGroupSpec, abrvNameID) == 22);
static_assert(offsetof(EDTGroupSpec, abrvNameHOffset) == 24);
static_assert(offsetof(EDTGroupSpec, abrvNameVOffset) == 26);
static_assert(offsetof(EDTGroupSpec, abrvNameFlags) == 28);
static_assert(offsetof(EDTGroupSpec, startMeas) == 32);
static_assert(offsetof(EDTGroupSpec, endMeas) == 34);
static_assert(sizeof(EDTMultiStaffInstGroup) == 12);
static_assert(offsetof(EDTMultiStaffInstGroup, groupID) == 6);
