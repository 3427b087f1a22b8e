// The document's file header record ('SOHE', number 1): the layout of hosts from 0x19300000 on
// (460 bytes) and the older one (358 bytes). Both hold a 100-byte common part followed by three
// blocks of the same fields; the older blocks keep some short texts as 8-bit characters where the
// later ones keep UTF-16 units.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct EDTFileHeader25_3 {
    uint8_t common[100];    // +0
    uint8_t blocks[3][120]; // +100, +220, +340

    static constexpr size_t kBlockOffset = 100;
    static constexpr size_t kBlockSize = 120;
};

struct EDTFileHeader2014 {
    uint8_t common[100];   // +0
    uint8_t blocks[3][86]; // +100, +186, +272

    static constexpr size_t kBlockOffset = 100;
    static constexpr size_t kBlockSize = 86;
};

#pragma pack(pop)

static_assert(sizeof(EDTFileHeader25_3) == 460);
static_assert(offsetof(EDTFileHeader25_3, blocks) == 100);
static_assert(sizeof(EDTFileHeader2014) == 358);
static_assert(offsetof(EDTFileHeader2014, blocks) == 100);
