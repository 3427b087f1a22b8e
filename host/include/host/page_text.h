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
constexpr uint16_t kPageTextHorzAlignShift = 2;    // bits 2-3: horizontal alignment code (1 = right)
constexpr uint16_t kPageTextOddHorzAlignShift = 4; // bits 4-5: the same for odd pages, with kPageTextOddOwnAlignment
constexpr uint16_t kPageTextHidden = 0x0080;
constexpr uint16_t kPageTextVertAlignShift = 8;       // bits 8-9: vertical alignment code (1 = bottom)
constexpr uint16_t kPageTextOddOwnAlignment = 0x0800; // odd pages have their own alignment and offsets
constexpr uint16_t kPageTextAlignMask = 0x0003;       // one alignment code after its shift
constexpr uint16_t kPageTextAlignRight = 1;           // horizontal code: right-aligned
constexpr uint16_t kPageTextAlignBottom = 1;          // vertical code: placed from the page's last system

// 'O\x03pg' {page, inci}: one graphic placed on pages, keyed like a page text. Only its geometry,
// flags and page range are read here; the rest is the host's own and carried unchanged.
struct EDTPageGraphic {
    int16_t reserved0;      // +0: the host's own
    int16_t geometry2[4];   // +2 .. +8: position and size values (EVPU)
    uint16_t reserved10[2]; // +10: the host's own
    uint16_t graphicFlags;  // +14: kPageGraphic... bits
    uint16_t reserved16;    // +16: the host's own
    uint16_t firstPage;     // +18: first page of the range (stored page number)
    uint16_t lastPage;      // +20: last page of the range (stored page number; 0 = to the view's last page)
    uint16_t reserved22[4]; // +22: the host's own
    int16_t geometry30[2];  // +30, +32: further position values (EVPU)
};
constexpr uint16_t kPageGraphicOddPagesOnly = 0x0004;
constexpr uint16_t kPageGraphicEvenPagesOnly = 0x0008;

#pragma pack(pop)

static_assert(sizeof(EDTPageText) == 24);
static_assert(offsetof(EDTPageText, hOffset) == 2);
static_assert(offsetof(EDTPageText, vOffset) == 4);
static_assert(offsetof(EDTPageText, firstPage) == 6);
static_assert(offsetof(EDTPageText, lastPage) == 8);
static_assert(offsetof(EDTPageText, textFlags) == 10);
static_assert(offsetof(EDTPageText, hOffsetOdd) == 12);
static_assert(offsetof(EDTPageText, vOffsetOdd) == 14);
static_assert(offsetof(EDTPageText, reserved16) == 16);
static_assert(sizeof(EDTPageGraphic) == 34);
static_assert(offsetof(EDTPageGraphic, geometry2) == 2);
static_assert(offsetof(EDTPageGraphic, graphicFlags) == 14);
static_assert(offsetof(EDTPageGraphic, firstPage) == 18);
static_assert(offsetof(EDTPageGraphic, lastPage) == 20);
static_assert(offsetof(EDTPageGraphic, geometry30) == 30);
