// Text blocks attached to pages: the record the host keeps for each, read in place, so its layout
// is fixed byte for byte (packed to 2 bytes). Page numbers in it are stored page numbers, which
// are the same for every view of a document (see TaviPageAttached).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'O\x02pT' {page, inci}: one page text, 24 bytes. The key's page is the page that shows the text,
// or 0 for a text shown on a range of pages.
struct EDTPageText {
    uint16_t textBlock;     // +0: the text block ('SOTX' number); 0 = none
    int16_t hOffset;        // +2: horizontal offset (EVPU)
    int16_t vOffset;        // +4: vertical offset (EVPU)
    uint16_t firstPage;     // +6: first page of the range (stored page number)
    uint16_t lastPage;      // +8: last page of the range (stored page number; 0 = to the view's last page)
    uint16_t textFlags;     // +10: kPageText... bits
    int16_t hOffsetOdd;     // +12: horizontal offset on right-hand (odd) pages (EVPU)
    int16_t vOffsetOdd;     // +14: vertical offset on right-hand (odd) pages (EVPU)
    uint16_t reserved16[4]; // +16: the host's own, carried unchanged
};
constexpr uint16_t kPageTextOddPagesOnly = 0x0001;
constexpr uint16_t kPageTextEvenPagesOnly = 0x0002;
constexpr uint16_t kPageTextHidden = 0x0080;
constexpr uint16_t kPageTextOddOwnAlignment = 0x0800; // odd pages have their own alignment and offsets

#pragma pack(pop)

static_assert(sizeof(EDTPageText) == 24);
static_assert(offsetof(EDTPageText, hOffset) == 2);
static_assert(offsetof(EDTPageText, firstPage) == 6);
static_assert(offsetof(EDTPageText, lastPage) == 8);
static_assert(offsetof(EDTPageText, textFlags) == 10);
static_assert(offsetof(EDTPageText, hOffsetOdd) == 12);
static_assert(offsetof(EDTPageText, reserved16) == 16);
