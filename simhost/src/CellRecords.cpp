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

void CellOut(ByteView stored, void* buffer, ufourbyte* size) {
    EDTGfholdStored cell{};
    std::memcpy(&cell, stored.data(), std::min(stored.size(), sizeof cell));
    *size = ufourbyte(stored.size());
    if (!buffer) return;
    EDTGfhold2004 caller;
    std::memcpy(&caller, buffer, sizeof caller);
    caller.clef = cell.clef;
    caller.flags = cell.flags;
    caller.clefPercent = cell.clefPercent;
    // The three words only: the caller's layer pointer stays as it is.
    std::memcpy(buffer, &caller, offsetof(EDTGfhold2004, layers));
    if (caller.layers) std::memcpy(caller.layers, cell.frames, sizeof cell.frames);
}

RecordBytes CellIn(const void* buffer) {
    EDTGfhold2004 caller;
    std::memcpy(&caller, buffer, sizeof caller);
    EDTGfholdStored cell{caller.clef, caller.flags, caller.clefPercent, {}};
    if (caller.layers) std::memcpy(cell.frames, caller.layers, sizeof cell.frames);
    RecordBytes bytes(sizeof cell);
    std::memcpy(bytes.data(), &cell, sizeof cell);
    return bytes;
}

} // namespace simhost
