// DrevinSlot: the bytes of one stored slot of the scrapbook, the records of one preference item
// copied out of a document.
//
// Layout (little-endian): a 66-byte header (DrevinSlotHeader), then the blocks one after another,
// each an i16 record number, a u16 data length L and L bytes of data (a host record's bytes, or a
// record wrapper's serialization). Slots come from the preferences: every walk over them stays
// inside the bytes held.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 2)

struct DrevinSlotHeader {
    int16_t oldTotal;      // +0: 0 (older formats: the total size)
    int16_t headerSize;    // +2: kHeaderSize
    uint32_t hostVersion;  // +4: the host version at copy time
    char source[48];       // +8: the source document's description, NUL-terminated (byte 55 is 0)
    int16_t headerVersion; // +56: kHeaderVersion
    int16_t oldLength;     // +58: 0 (older formats: every block's data length)
    int32_t totalSize;     // +60: header and blocks
    int16_t blockCount;    // +64

    static constexpr int16_t kHeaderSize = 66;
    static constexpr int16_t kHeaderVersion = 4;
};

struct DrevinBlockHeader {
    int16_t number;
    uint16_t length;
};

#pragma pack(pop)

static_assert(sizeof(DrevinSlotHeader) == 66);
static_assert(offsetof(DrevinSlotHeader, headerSize) == 2);
static_assert(offsetof(DrevinSlotHeader, hostVersion) == 4);
static_assert(offsetof(DrevinSlotHeader, source) == 8);
static_assert(offsetof(DrevinSlotHeader, headerVersion) == 56);
static_assert(offsetof(DrevinSlotHeader, oldLength) == 58);
static_assert(offsetof(DrevinSlotHeader, totalSize) == 60);
static_assert(offsetof(DrevinSlotHeader, blockCount) == 64);
static_assert(sizeof(DrevinBlockHeader) == 4);

class DrevinSlot {
public:
    // One block as it lies in the slot; data points into the slot's bytes.
    struct Block {
        twobyte number;
        utwobyte length;
        const uint8_t* data;
    };

    // A slot of bytes as read or built; shorter than a header, it is padded with zeros to one.
    explicit DrevinSlot(std::vector<uint8_t> bytes);

    const uint8_t* Data() const { return m_bytes.data(); }
    uint8_t* Data() { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }

    // A copy of the header (the bytes are not aligned for the structure).
    DrevinSlotHeader Header() const;
    void SetHeader(const DrevinSlotHeader& header);

    fourbyte TotalSize() const { return Header().totalSize; }
    twobyte BlockCount() const { return Header().blockCount; }
    ufourbyte HostVersion() const { return Header().hostVersion; }
    // The source description up to its terminator, at most 47 bytes.
    std::string SourceDescription() const;

    // The blocks in order, as many as the block count names and the bytes (up to the total size)
    // hold whole; a block that would run past them ends the list.
    std::vector<Block> Blocks() const;
    // Whether the slot holds every block its count names, each whole within the bytes held and
    // the total size.
    bool HoldsEveryBlock() const;

private:
    std::vector<uint8_t> m_bytes;
};
