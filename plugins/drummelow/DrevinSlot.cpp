// DrevinSlot: the bytes of one stored slot and the walk over its blocks.
#include "DrevinSlot.h"

#include <algorithm>
#include <cstring>

DrevinSlot::DrevinSlot(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {
    // Header and SetHeader copy a full header without checking the length and depend on this
    // padding. Empty input becomes a zeroed header with no blocks.
    if (m_bytes.size() < sizeof(DrevinSlotHeader)) m_bytes.resize(sizeof(DrevinSlotHeader), 0);
}

DrevinSlotHeader DrevinSlot::Header() const {
    DrevinSlotHeader header{};
    std::memcpy(&header, m_bytes.data(), sizeof header);
    return header;
}

void DrevinSlot::SetHeader(const DrevinSlotHeader& header) {
    // Leaves the byte count alone, even when totalSize names another size.
    std::memcpy(m_bytes.data(), &header, sizeof header);
}

std::string DrevinSlot::SourceDescription() const {
    const DrevinSlotHeader header = Header();
    // Leaves out the last byte, so text without a terminator stops at 47 characters.
    const size_t limit = sizeof header.source - 1;
    const size_t length = size_t(std::find(header.source, header.source + limit, '\0') - header.source);
    return std::string(header.source, length);
}

std::vector<DrevinSlot::Block> DrevinSlot::Blocks() const {
    const DrevinSlotHeader header = Header();
    // The blocks end at the total size, or at the bytes held when the total claims more.
    const size_t end = std::min(m_bytes.size(), size_t(std::max<int32_t>(header.totalSize, 0)));
    std::vector<Block> blocks;
    size_t at = sizeof(DrevinSlotHeader);
    // A negative count yields no blocks.
    for (twobyte index = 0; index < header.blockCount; ++index) {
        if (at + sizeof(DrevinBlockHeader) > end) break;
        DrevinBlockHeader block{};
        std::memcpy(&block, m_bytes.data() + at, sizeof block);
        const size_t data = at + sizeof block;
        // With a total of 76, a first block at 66 holding 6 bytes ends exactly at 76 and is kept;
        // another header would not fit.
        if (data + block.length > end) break;
        // The pointer is valid only while the slot's bytes stay in place.
        blocks.push_back(Block{block.number, block.length, m_bytes.data() + data});
        at = data + block.length;
    }
    return blocks;
}

bool DrevinSlot::HoldsEveryBlock() const {
    const DrevinSlotHeader header = Header();
    // Blocks shortens an excessive total without complaint, so it is refused here.
    if (header.blockCount < 0 || size_t(std::max<int32_t>(header.totalSize, 0)) > m_bytes.size()) return false;
    return Blocks().size() == size_t(header.blockCount);
}
