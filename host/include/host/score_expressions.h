// Score expressions: the record that places an expression definition in a measure, and the staff
// lists an expression may be placed on. Both are read in place, so their layouts are fixed byte
// for byte (packed to 2 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'SODY' {measure, inci}: one expression placed in a measure, 44 bytes exchanged with the host.
// Bytes 0-23 are the host's placement; bytes 24-43 are facts the framework computes when it loads
// the record (the host ignores them).
struct MyExpressionAssign {
    uint16_t expressionID;     // +0: definition number (text, or shape with kExprAssignShape); 0 = empty
    uint16_t eduPosLow;        // +2: EDU position in the measure, low half
    int16_t horzOffset;        // +4: horizontal offset (EVPU)
    uint16_t placement;        // +6: placement word, carried unchanged
    int16_t staff;             // +8: staff; on a staff list -1 = the list's top staff, -2 = its bottom staff
    uint16_t assignFlags;      // +10: kExprAssign... bits; bits 0-2 the layer (1-based, 0 = all layers)
    uint16_t linkGroup;        // +12: shared by the copies of one staff-list placement in a measure; 0 = none
    uint16_t staffList;        // +14: staff list number; 0 = a single staff
    uint16_t eduPosHigh;       // +16: EDU position, high half
    uint16_t graceIndex;       // +18: grace number of the tracked grace note; 0 = none
    uint16_t reserved20[2];    // +20: the host's own, carried unchanged
    int16_t cachedEduPos;      // +24: cached: the definition supports EDU positioning
    int16_t cachedNoteBased;   // +26: cached: the definition is note-based
    uint16_t cachedCategory;   // +28: cached: the definition's marking category id
    int16_t cachedDefFlag;     // +30: cached: text definition flag 0x0400 / shape definition flag 0x4000
    int16_t cachedRest;        // +32: cached: the tracked entry is a rest
    int16_t cachedGrace;       // +34: cached: the tracked entry is a grace note
    int32_t cachedGraceOffset; // +36: cached: the tracked entry's grace offset (EDU)
    int16_t cachedLayer;       // +40: cached: 0-based layer of the tracked entry's frame; -1 = none
    int16_t cachedVoice2;      // +42: cached: the tracked entry is in voice 2
};
constexpr uint16_t kExprAssignLayerMask = 0x0007;
constexpr uint16_t kExprAssignScoreOnly = 0x0800;
constexpr uint16_t kExprAssignPartsOnly = 0x1000;
constexpr uint16_t kExprAssignViewMask = kExprAssignScoreOnly | kExprAssignPartsOnly;
constexpr uint16_t kExprAssignShape = 0x2000;
constexpr uint16_t kExprAssignHidden = 0x4000;
constexpr size_t kExprAssignCachedOffset = 24; // the cached facts: bytes 24-43

// 'otSs' (score) and 'otSp' (parts) {list number, inci}: a staff list kept as a run of 12-byte
// records. A positive element is a staff, -1 the top and -2 the bottom staff of the region shown,
// 0 an empty element.
struct EDTStaffList {
    int16_t inst[6];
};
// 'osCL' {list number, inci}: the list's name, UTF-16, as a run of 12-byte records.

#pragma pack(pop)

static_assert(sizeof(MyExpressionAssign) == 44);
static_assert(offsetof(MyExpressionAssign, eduPosLow) == 2);
static_assert(offsetof(MyExpressionAssign, horzOffset) == 4);
static_assert(offsetof(MyExpressionAssign, placement) == 6);
static_assert(offsetof(MyExpressionAssign, staff) == 8);
static_assert(offsetof(MyExpressionAssign, assignFlags) == 10);
static_assert(offsetof(MyExpressionAssign, linkGroup) == 12);
static_assert(offsetof(MyExpressionAssign, staffList) == 14);
static_assert(offsetof(MyExpressionAssign, eduPosHigh) == 16);
static_assert(offsetof(MyExpressionAssign, graceIndex) == 18);
static_assert(offsetof(MyExpressionAssign, cachedEduPos) == kExprAssignCachedOffset);
static_assert(offsetof(MyExpressionAssign, cachedNoteBased) == 26);
static_assert(offsetof(MyExpressionAssign, cachedCategory) == 28);
static_assert(offsetof(MyExpressionAssign, cachedDefFlag) == 30);
static_assert(offsetof(MyExpressionAssign, cachedRest) == 32);
static_assert(offsetof(MyExpressionAssign, cachedGrace) == 34);
static_assert(offsetof(MyExpressionAssign, cachedGraceOffset) == 36);
static_assert(offsetof(MyExpressionAssign, cachedLayer) == 40);
static_assert(offsetof(MyExpressionAssign, cachedVoice2) == 42);
static_assert(sizeof(EDTStaffList) == 12);
