// VorpinConfig: the stored options of the page text copier (36 bytes, little-endian 16-bit words),
// with the defaults of a first run. Words marked "kept" are not used and are stored as read.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct VorpinConfig {
    int16_t recordSize = 0;      // +0: 36 after every read
    int16_t closeAfterApply = 0; // +2: close the window after applying
    int16_t allDocuments = 0;    // +4: copy to every other open document
    int16_t kept6 = 0;           // +6
    int16_t kept8 = 0;           // +8
    int16_t rangeTexts = 0;      // +10: take page texts that span a range of pages
    int16_t singleTexts = 0;     // +12: take page texts of single pages
    int16_t firstPage = 0;       // +14: first source page
    int16_t lastPage = 0;        // +16: last source page
    int16_t kept18 = 0;          // +18
    int16_t destPage = 0;        // +20: destination page, at least 1
    int16_t kept22 = 0;          // +22
    int16_t collapsed = 0;       // +24: window collapsed
    int16_t kept26 = 0;          // +26
    int16_t skipHidden = 0;      // +28: leave hidden page texts alone
    int16_t repeat = 0;          // +30: repeat the copy
    int16_t copies = 0;          // +32: number of copies when repeating
    int16_t pageRange = 0;       // +34: 0 all pages, 1 one page, 2 from-to

    // The options of a first run.
    static VorpinConfig Defaults() { return {36, 0, 0, 1, 0, 0, 1, 2, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0}; }

    // Completes a record over which storedSize bytes were read (0 or less: nothing stored, the
    // defaults); a destination page below 1 becomes 1 and the size word 36.
    void CompleteFromStored(fourbyte storedSize) {
        if (storedSize <= 0) *this = Defaults();
        if (destPage <= 0) destPage = 1;
        recordSize = int16_t(sizeof(VorpinConfig));
    }
};

#pragma pack(pop)

static_assert(sizeof(VorpinConfig) == 36);
static_assert(offsetof(VorpinConfig, allDocuments) == 4);
static_assert(offsetof(VorpinConfig, rangeTexts) == 10);
static_assert(offsetof(VorpinConfig, singleTexts) == 12);
static_assert(offsetof(VorpinConfig, firstPage) == 14);
static_assert(offsetof(VorpinConfig, destPage) == 20);
static_assert(offsetof(VorpinConfig, collapsed) == 24);
static_assert(offsetof(VorpinConfig, skipHidden) == 28);
static_assert(offsetof(VorpinConfig, copies) == 32);
static_assert(offsetof(VorpinConfig, pageRange) == 34);
