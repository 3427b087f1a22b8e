/*
 * Converts cell records between the caller's structure, which points at its layers, and the flat
 * stored form, which holds the frame numbers itself. Both directions copy through local structures
 * with memcpy, so neither side's bytes need any alignment.
 */
#include "CellRecords.h"

#include "host/cells.h"
#include "host/tags.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace simhost {

bool IsCellCall(uint32_t tag, ufourbyte size) {
    return tag == tag::Gfhold && size == sizeof(EDTGfhold2004);
}

namespace {

// A record shorter than the stored form reads as zeros past its end; a longer one is cut.
EDTGfholdStored Stored(ByteView bytes) {
    EDTGfholdStored cell{};
    std::memcpy(&cell, bytes.data(), std::min(bytes.size(), sizeof cell));
    return cell;
}

// The bytes of the frame numbers a caller's layer array of that many layers holds.
size_t LayerBytes(int16_t layers) {
    // A negative count copies nothing, and a large one stops at the layers the stored form has.
    return sizeof(int16_t) * size_t(std::clamp<int16_t>(layers, 0, kStoredCellLayers));
}

} // namespace

void CellOut(ByteView stored, void* buffer, ufourbyte* size, int16_t layers) {
    const EDTGfholdStored cell = Stored(stored);
    *size = ufourbyte(stored.size());
    if (!buffer) return;
    EDTGfhold2004 caller;
    std::memcpy(&caller, buffer, sizeof caller);
    caller.clef = cell.clef;
    caller.flags = cell.flags;
    caller.clefPercent = cell.clefPercent;
    // The three words only: the caller's layer pointer stays as it is.
    std::memcpy(buffer, &caller, offsetof(EDTGfhold2004, layers));
    if (caller.layers) std::memcpy(caller.layers, cell.frames, LayerBytes(layers));
}

RecordBytes CellIn(const void* buffer, int16_t layers, std::optional<ByteView> existing) {
    EDTGfhold2004 caller;
    std::memcpy(&caller, buffer, sizeof caller);
    EDTGfholdStored cell{caller.clef, caller.flags, caller.clefPercent, {}};
    // The old frames go in first and the caller's layers over them: with layers 2, words 0 and 1
    // come from the caller and any later ones from existing.
    if (existing) std::memcpy(cell.frames, Stored(*existing).frames, sizeof cell.frames);
    if (caller.layers) std::memcpy(cell.frames, caller.layers, LayerBytes(layers));
    RecordBytes bytes(sizeof cell);
    std::memcpy(bytes.data(), &cell, sizeof cell);
    return bytes;
}

} // namespace simhost
