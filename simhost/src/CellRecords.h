// Cell records ('SDGF') between the caller's structure and the host's stored form (host/cells.h):
// the caller's EDTGfhold2004 points at its own layer array, which a load fills and a save reads.
// Calls with any other size (a size query, a few raw bytes) move the bytes as they are.
#pragma once

#include "RecordStore.h"

#include "host/types.h"

#include <optional>

namespace simhost {

bool IsCellCall(uint32_t tag, ufourbyte size);

// As a load copies a record out: the three words into the caller's structure and the frame
// numbers of its layers through its layer pointer (when not null); *size becomes the stored size.
// The caller's layer array holds as many words as the host has layers (FX_GetMaxLayers): only
// those are written, however many the stored form keeps.
void CellOut(ByteView stored, void* buffer, ufourbyte* size, int16_t layers);

// The stored form of the caller's structure: its layers' frame numbers read through the pointer
// (a null pointer stores no frames); layers the caller's array does not reach keep their frames
// in existing (the record being replaced, if any).
RecordBytes CellIn(const void* buffer, int16_t layers, std::optional<ByteView> existing);

} // namespace simhost
