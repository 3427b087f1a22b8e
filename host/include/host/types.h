// Basic host types: integer widths, the record key, music points and regions.
#pragma once

#include <cstddef>
#include <cstdint>

using tbool = int16_t; // result of every operation that may fail: 0 false, 1 true
using twobyte = int16_t;
using utwobyte = uint16_t;
using fourbyte = int32_t;
using ufourbyte = uint32_t;
using eUniChar16 = uint16_t; // one UTF-16 code unit
using eUniChar32 = uint32_t; // one code point
using EVPU = int32_t;        // length: 288 to the inch
using EFIX = int32_t;        // length: 64 per EVPU
using EDU = int32_t;         // duration or position: 1024 to the quarter note

// The host's handle of a window or dialog. Only the host and the platform layer look inside.
struct OpaqueCocoaWindow;

// The version word passed last to almost every host call.
constexpr uint32_t kHostInterfaceVersion = 0x1A100000;

// Four-character codes are read high byte first: MakeTag('Z','E','C','F').
constexpr uint32_t MakeTag(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}
constexpr uint32_t MakeTag(const char (&s)[5]) {
    return MakeTag(s[0], s[1], s[2], s[3]);
}

// Key of a host record. Which bytes are significant depends on the tag's key form (tags.h):
//   other records      {cmper1, inci}              4 bytes
//   detail records     {cmper1, cmper2, inci}      6 bytes
//   preferences 'pf'/'gb' {number}                 2 bytes
//   other preferences  {0xFFFE, number}            4 bytes
//   entry details      {entry number (u32), inci}  6 bytes
// An incidence of -1 asks the host to append.
struct EDataID {
    uint16_t word[4]; // significant words first; unused words are zero
};
static_assert(sizeof(EDataID) == 8);

#pragma pack(push, 2)
// A point of the score.
struct EMUSICPOINT {
    uint16_t iuList; // staff-list id: 0 the score's list, a system number, or 65500 + n - 1 for staff set n
    int16_t slot;    // 1-based slot in that list
    int16_t meas;    // measure number
    int32_t pos;     // EDU position in the measure; 0x7FFFFFFF = end of the measure
};
// A region of the score; the end point is inclusive.
struct EREGION {
    EMUSICPOINT start;
    EMUSICPOINT end;
};
// A simple time signature: beats of divBeat EDU each.
struct ETimeSig {
    int16_t beats;
    int16_t divBeat;
};
// A range of measures and positions (EDU; 0x7FFFFFFF = end of the measure); the end is inclusive.
struct EXMEASRANGE {
    int16_t startMeas;
    int32_t startPos;
    int16_t endMeas;
    int32_t endPos;
};
#pragma pack(pop)
static_assert(sizeof(EMUSICPOINT) == 10);
static_assert(sizeof(ETimeSig) == 4);
static_assert(offsetof(EMUSICPOINT, slot) == 2);
static_assert(offsetof(EMUSICPOINT, meas) == 4);
static_assert(offsetof(EMUSICPOINT, pos) == 6);
static_assert(sizeof(EREGION) == 20);
static_assert(offsetof(EREGION, end) == 10);
static_assert(sizeof(EXMEASRANGE) == 12);
static_assert(offsetof(EXMEASRANGE, startPos) == 2);
static_assert(offsetof(EXMEASRANGE, endMeas) == 6);
static_assert(offsetof(EXMEASRANGE, endPos) == 8);

constexpr int32_t kEndOfMeasure = 0x7FFFFFFF;
