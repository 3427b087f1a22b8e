// Bookmarks: a named place in a document, either a measure (optionally with a staff) or a position
// on a page. The record is read in place, so its layout is fixed byte for byte (packed to 2 bytes).
// Its name is a 'txbm' text whose number the record holds.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'SOBK' / 'O\x02BK' {bookmark number, inci}: one bookmark, 20 bytes.
struct EDTBookmark2012 {
    int16_t isMeasure;     // +0: non-zero: a measure bookmark; 0: a page bookmark
    int16_t reserved2[2];  // +2: the host's own
    uint16_t nameID;       // +6: number of the name text ('txbm'); 0 = none
    int16_t reserved8[2];  // +8: the host's own
    int16_t measureOrPage; // +12: the measure (measure bookmark) or the page number (page bookmark)
    int16_t staffOrHPos;   // +14: with kBookmarkFirst: the staff, or the horizontal position on the page (EVPU)
    int16_t listOrVPos;    // +16: with kBookmarkSecond: a staff list whose slot 1 gives the staff, or the
                           //      vertical position from the top of the page (EVPU)
    uint16_t flags;        // +18: kBookmark... bits
};
constexpr uint16_t kBookmarkFirst = 0x0001;  // staffOrHPos is set
constexpr uint16_t kBookmarkSecond = 0x0002; // listOrVPos is set

#pragma pack(pop)

static_assert(sizeof(EDTBookmark2012) == 20);
static_assert(offsetof(EDTBookmark2012, isMeasure) == 0);
static_assert(offsetof(EDTBookmark2012, nameID) == 6);
static_assert(offsetof(EDTBookmark2012, measureOrPage) == 12);
static_assert(offsetof(EDTBookmark2012, staffOrHPos) == 14);
static_assert(offsetof(EDTBookmark2012, listOrVPos) == 16);
static_assert(offsetof(EDTBookmark2012, flags) == 18);
