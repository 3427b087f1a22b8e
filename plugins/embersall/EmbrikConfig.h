// EmbrikConfig: the stored options of the blank page appender (12 bytes, little-endian 16-bit
// words), with the defaults of a first run and the completion of records stored before the
// orphan-page option existed.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct EmbrikConfig {
    int16_t recordSize = 0;      // +0: 12 after every read
    int16_t pageCount = 0;       // +2: pages to add (dialog item 5); below 1 adds none
    int16_t upToFour = 0;        // +4: add up to the next multiple of four pages instead (item 3)
    int16_t closeAfterApply = 0; // +6: close the window after applying (item 8)
    int16_t allDocuments = 0;    // +8: every open document (item 7)
    int16_t deleteOrphans = 0;   // +10: delete orphan pages first (item 6)

    // Size of the records written before the orphan-page option existed, at most.
    static constexpr fourbyte kOlderSize = 10;

    // The options of a first run.
    static EmbrikConfig Defaults() { return {12, 1, 0, 0, 0, 1}; }

    // Completes a record over which storedSize bytes were read (0: nothing stored): nothing stored
    // gives the defaults, an older record switches orphan deletion on; the size word becomes 12.
    void CompleteFromStored(fourbyte storedSize) {
        if (storedSize <= 0) *this = Defaults();
        if (storedSize <= kOlderSize) deleteOrphans = 1;
        recordSize = int16_t(sizeof(EmbrikConfig));
    }
};

#pragma pack(pop)

static_assert(sizeof(EmbrikConfig) == 12);
static_assert(offsetof(EmbrikConfig, pageCount) == 2);
static_assert(offsetof(EmbrikConfig, upToFour) == 4);
static_assert(offsetof(EmbrikConfig, closeAfterApply) == 6);
static_assert(offsetof(EmbrikConfig, allDocuments) == 8);
static_assert(offsetof(EmbrikConfig, deleteOrphans) == 10);
