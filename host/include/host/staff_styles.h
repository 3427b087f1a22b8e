// Staff styles: a named set of staff attributes ('SOSY', keyed by the style id) and its
// assignments to a staff over a range of measures ('O\x02Sy', keyed {staff, inci}). The host
// applies the assignments in force at a point when it computes the staff there (the virtual
// staff 'SOSC'). Packed to 2 bytes; fields named reservedNN are the host's own.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'SOSY' {style id, inci 0}, 296 bytes. Bytes 0-73 repeat the staff record's layout
// (EDTStaffSpec2012): the values the style gives the staff where its override masks say so.
struct EDTStaffStyle2012 {
    int16_t reserved0[2];      // +0
    uint16_t altNotation;      // +4: alternate notation word (as the staff's)
    int16_t fontID;            // +6: font number of the document
    int16_t reserved8;         // +8
    uint16_t staffFlags;       // +10: kStaffCustomShapeNotes, kStaffTab, kStaffPercussion ...
    uint8_t firstClef;         // +12
    uint8_t transposeClef;     // +13
    uint16_t lineMask;         // +14: as the staff's
    uint16_t lines;            // +16: as the staff's
    int16_t reserved18;        // +18
    uint16_t transposition;    // +20: as the staff's; 0 = none
    uint16_t displayFlags;     // +22
    uint16_t restPositions[2]; // +24
    int16_t stemReversal;      // +28
    uint16_t fullNameID;       // +30: text block of the full name (0 = none)
    uint16_t abbrvNameID;      // +32: text block of the abbreviated name (0 = none)
    int16_t reserved34[5];     // +34
    uint16_t hideFlags;        // +44: as the staff's
    uint16_t fretInstID;       // +46: tab instrument (0 = none)
    int16_t reserved48[12];    // +48
    int16_t reserved72;        // +72: left out of comparisons
    uint16_t mask1;            // +74: first override mask (kStyleMask1...)
    uint16_t mask2;            // +76: second override mask (kStyleMask2...)
    uint16_t mask3;            // +78: third override mask (kStyleMask3...)
    uint16_t classWord;        // +80: kStyleClassBit tells two classes of style apart
    uint16_t name[105];        // +82: the style's name, UTF-16, terminated
    uint16_t extra292;         // +292: the host's own (compared)
    uint16_t extra294;         // +294: the host's own (compared)
};
struct EDTStaffStyle2014 : EDTStaffStyle2012 {};

// Override masks: what the style changes on a staff it is assigned to.
constexpr uint16_t kStyleMask1NotationStyle = 0x0004; // notation, tab instrument and drum staff
constexpr uint16_t kStyleMask1Transposition = 0x0100;
constexpr uint16_t kStyleMask2FullName = 0x0001;
constexpr uint16_t kStyleMask2AbbrvName = 0x0002;
constexpr uint16_t kStyleMask2FullNamePos = 0x0400;
constexpr uint16_t kStyleMask2AbbrvNamePos = 0x0800;
constexpr uint16_t kStyleMask3ShapeNotes = 0x0080;
// An instrument style has all these bits of each mask.
constexpr uint16_t kStyleInstrumentMask1 = 0x01C4;
constexpr uint16_t kStyleInstrumentMask2 = 0x0003;
constexpr uint16_t kStyleInstrumentMask3 = 0x0120;
// EDTStaffStyle2012::classWord.
constexpr uint16_t kStyleClassBit = 0x0002;
// Bit 0x0008 of a name position's word at +10 (SetAbrvNamePos's flag).
constexpr uint16_t kNamePosFlagAt10 = 0x0008;

// Further mask bits this host applies when it computes the staff at a point (their meaning is the
// host's; the framework carries them unread): the staff lines and the staff's hiding.
constexpr uint16_t kStyleMask1Lines = 0x0001;
constexpr uint16_t kStyleMask3Hide = 0x0001;

// 'O\x02Sy' {staff, inci}: one assignment of a style to the staff over a range, 24 bytes.
struct EDTStaffStyleAssign {
    uint16_t styleID;     // +0: the style ('SOSY')
    int16_t reserved2[5]; // +2
    EXMEASRANGE range;    // +12: start and end (inclusive; end EDU 0x7FFFFFFF = end of measure)
};

#pragma pack(pop)

static_assert(sizeof(EDTStaffStyle2012) == 296);
static_assert(offsetof(EDTStaffStyle2012, fontID) == 6);
static_assert(offsetof(EDTStaffStyle2012, staffFlags) == 10);
static_assert(offsetof(EDTStaffStyle2012, transposition) == 20);
static_assert(offsetof(EDTStaffStyle2012, fullNameID) == 30);
static_assert(offsetof(EDTStaffStyle2012, abbrvNameID) == 32);
static_assert(offsetof(EDTStaffStyle2012, fretInstID) == 46);
static_assert(offsetof(EDTStaffStyle2012, reserved72) == 72);
static_assert(offsetof(EDTStaffStyle2012, mask1) == 74);
static_assert(offsetof(EDTStaffStyle2012, mask2) == 76);
static_assert(offsetof(EDTStaffStyle2012, mask3) == 78);
static_assert(offsetof(EDTStaffStyle2012, classWord) == 80);
static_assert(offsetof(EDTStaffStyle2012, name) == 82);
static_assert(offsetof(EDTStaffStyle2012, extra292) == 292);
static_assert(offsetof(EDTStaffStyle2012, extra294) == 294);
static_assert(sizeof(EDTStaffStyle2014) == 296);
static_assert(sizeof(EDTStaffStyleAssign) == 24);
static_assert(offsetof(EDTStaffStyleAssign, range) == 12);
