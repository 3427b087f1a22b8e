// Layout records: staff systems with their staff lists, size reductions and freeze marks, and
// pages. The host lays the score out into these records and reads them back in place, so every
// layout is fixed byte for byte (packed to 2 bytes). Systems, their staff lists and pages are kept
// per view (score and each part). Lengths are EVPU; margins marked "negative" are stored as
// offsets from the top or right edge. Fields named reservedNN are carried unread.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'SOSS' {system, inci 0}: one staff system (one line of music on a page), 28 bytes.
struct EDTStaffSystemSpec2005 {
    int16_t top;           // +0: top margin (vertical, EVPU)
    int16_t left;          // +2: left margin (EVPU)
    int16_t right;         // +4: right margin (EVPU)
    int16_t bottom;        // +6: bottom margin (vertical, EVPU)
    int16_t startMeas;     // +8: first measure; 0 = not laid out yet
    uint16_t flags;        // +10: kSystem... bits
    int16_t endMeas;       // +12: first measure of the next system (last measure + 1); 0 = not laid out
    int16_t reserved14[2]; // +14: carried unchanged
    int16_t percent;       // +18: system scaling percentage
    int16_t spacing;       // +20: vertical spacing value, scaled with the vertical margins (EVPU)
    int16_t staffHeight;   // +22: staff height in 1/64 EVPU (6144 = 96 EVPU, the standard staff)
    int16_t layout24;      // +24: layout value copied with the system info
    int16_t layout26;      // +26: layout value copied with the system info
};
constexpr uint16_t kSystemScaleHorzMargins = 0x0001; // left and right margins scale with the page
constexpr uint16_t kSystemHoldBottomMargin = 0x0002; // the bottom margin does not scale
constexpr uint16_t kSystemHasReductions = 0x0400;    // some staff has a size reduction record
constexpr int16_t kStandardStaffHeight = 6144;       // 96 EVPU in 1/64 EVPU

// 'SOIu' {list, slot - 1}: one slot of a staff list (list 0 the score's, a system number that
// system's own list, 65500 + n - 1 staff set n), 24 bytes.
struct EDTInstrumentUsed {
    int16_t staff;        // +0: staff id in this slot (0 = none)
    int16_t reserved2[3]; // +2: the host's own
    int32_t offset;       // +8: the staff's top line relative to the system (EVPU, down is negative)
    int16_t startMeas;    // +12: first measure of the entry's range (1 when new)
    int32_t startEdu;     // +14: EDU in that measure (0 when new)
    int16_t endMeas;      // +18: last measure of the range (0x7FFF when new)
    int32_t endEdu;       // +20: EDU in that measure (0x7FFFFFFF when new)
};

// 'dtLP' {system, staff, inci 0}: a staff's size in one system, 2 bytes.
struct EDTStaffEnduction {
    int16_t percent; // +0: percentage of the staff's normal size
};

// 'otFM' {first measure of the system, inci 0}: fixes where a system ends, 4 bytes.
struct EDTFreezeMeasures {
    int16_t endMeas; // +0: the first measure after the frozen system
    int16_t flag;    // +2: 1 in every record written
};

// 'SOPS' {page, inci 0}: one page of the current view, 22 bytes. The systems from firstSystem up
// to the next page's first system are on it.
struct EDTPageSpec {
    int32_t height;      // +0: page height (EVPU)
    int32_t width;       // +4: page width (EVPU)
    int16_t firstSystem; // +8: first staff system on the page; -1 = blank page without systems
    uint16_t flags;      // +10: kPage... bits
    int16_t top;         // +12: top margin, negative offset from the top edge (EVPU)
    int16_t left;        // +14: left margin (EVPU)
    int16_t bottom;      // +16: bottom margin (EVPU from the bottom edge)
    int16_t right;       // +18: right margin, negative offset from the right edge (EVPU)
    int16_t percent;     // +20: page percentage (reduction of the page's contents)
};
constexpr uint16_t kPageHoldMargins = 0x0002; // the page percentage does not scale the margins
constexpr int16_t kBlankPage = -1;            // EDTPageSpec::firstSystem of a page without systems

#pragma pack(pop)

static_assert(sizeof(EDTStaffSystemSpec2005) == 28);
static_assert(offsetof(EDTStaffSystemSpec2005, top) == 0);
static_assert(offsetof(EDTStaffSystemSpec2005, left) == 2);
static_assert(offsetof(EDTStaffSystemSpec2005, right) == 4);
static_assert(offsetof(EDTStaffSystemSpec2005, bottom) == 6);
static_assert(offsetof(EDTStaffSystemSpec2005, startMeas) == 8);
static_assert(offsetof(EDTStaffSystemSpec2005, flags) == 10);
static_assert(offsetof(EDTStaffSystemSpec2005, endMeas) == 12);
static_assert(offsetof(EDTStaffSystemSpec2005, percent) == 18);
static_assert(offsetof(EDTStaffSystemSpec2005, spacing) == 20);
static_assert(offsetof(EDTStaffSystemSpec2005, staffHeight) == 22);
static_assert(offsetof(EDTStaffSystemSpec2005, layout24) == 24);
static_assert(offsetof(EDTStaffSystemSpec2005, layout26) == 26);

static_assert(sizeof(EDTInstrumentUsed) == 24);
static_assert(offsetof(EDTInstrumentUsed, staff) == 0);
static_assert(offsetof(EDTInstrumentUsed, offset) == 8);
static_assert(offsetof(EDTInstrumentUsed, startMeas) == 12);
static_assert(offsetof(EDTInstrumentUsed, startEdu) == 14);
static_assert(offsetof(EDTInstrumentUsed, endMeas) == 18);
static_assert(offsetof(EDTInstrumentUsed, endEdu) == 20);

static_assert(sizeof(EDTStaffEnduction) == 2);
static_assert(sizeof(EDTFreezeMeasures) == 4);
static_assert(offsetof(EDTFreezeMeasures, flag) == 2);

static_assert(sizeof(EDTPageSpec) == 22);
static_assert(offsetof(EDTPageSpec, height) == 0);
static_assert(offsetof(EDTPageSpec, width) == 4);
static_assert(offsetof(EDTPageSpec, firstSystem) == 8);
static_assert(offsetof(EDTPageSpec, flags) == 10);
static_assert(offsetof(EDTPageSpec, top) == 12);
static_assert(offsetof(EDTPageSpec, left) == 14);
static_assert(offsetof(EDTPageSpec, bottom) == 16);
static_assert(offsetof(EDTPageSpec, right) == 18);
static_assert(offsetof(EDTPageSpec, percent) == 20);
