// The page resizer's options record: stored raw in the preferences, 66 bytes, 2-byte packed.
// Lengths are EVPU unless a field says otherwise; the top margin is a positive distance here
// (the page record stores it as a negative offset from the top edge).
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)
struct CradloConfig {
    int16_t recordSize;            // +0: always written as 66
    int16_t changeSize;            // +2: the pages get newWidth x newHeight
    int32_t newWidth;              // +4
    int32_t newHeight;             // +8
    int16_t landscape;             // +12: orientation of the size menu: 0 portrait, 1 landscape
    int16_t method;                // +14: kShift or kScale
    int16_t marginIsLeft;          // +16: the margin goes left on every page; 0 = facing pages
    int16_t margin;                // +18: horizontal margin
    int16_t setTop;                // +20: the top margin becomes `top`
    int16_t top;                   // +22: top margin, a positive distance
    int16_t scaleContent;          // +24: shift: the content is scaled by contentPercent
    int16_t contentPercentRounded; // +26
    int16_t scalePercent;          // +28: shift: the page percentage is scaled by pagePercent
    int16_t pagePercentRounded;    // +30
    int16_t keepBottom;            // +32: scale: which margin takes the rest of the height
    int16_t reduceThroughPercent;  // +34: scale: the page percentage instead of the systems
    int16_t creep;                 // +36: booklet creep
    int16_t creepFirst;            // +38: creep of the first sheet, EFIX
    int16_t creepPerSheet;         // +40: creep added per sheet, EFIX
    int16_t noOuterCreep;          // +42: the outermost sheet gets no creep
    int16_t pages;                 // +44: kCurrentPage .. kFromTo
    int16_t fromPage;              // +46
    int16_t toPage;                // +48
    int16_t closeAfter;            // +50: close the window after applying
    int16_t signaturesFromRange;   // +52: signatures are counted from the from-to range
    int16_t creepOneMargin;        // +54: creep moves only the growing margin
    int16_t updatePageFormat;      // +56: the page format preferences take the new geometry
    float contentPercent;          // +58
    float pagePercent;             // +62

    static constexpr int16_t kShift = 0;
    static constexpr int16_t kScale = 1;

    static constexpr int16_t kCurrentPage = 0;
    static constexpr int16_t kAllPages = 1;
    static constexpr int16_t kAllParts = 2;
    static constexpr int16_t kAllDocuments = 3;
    static constexpr int16_t kFromTo = 4;
};
#pragma pack(pop)

static_assert(sizeof(CradloConfig) == 66);
static_assert(offsetof(CradloConfig, newWidth) == 4);
static_assert(offsetof(CradloConfig, landscape) == 12);
static_assert(offsetof(CradloConfig, keepBottom) == 32);
static_assert(offsetof(CradloConfig, creep) == 36);
static_assert(offsetof(CradloConfig, pages) == 44);
static_assert(offsetof(CradloConfig, signaturesFromRange) == 52);
static_assert(offsetof(CradloConfig, updatePageFormat) == 56);
static_assert(offsetof(CradloConfig, contentPercent) == 58);
static_assert(offsetof(CradloConfig, pagePercent) == 62);
