// Cell records ('SDGF') between the caller's structure and the host's stored form (host/cells.h):
// the caller's EDTGfhold2004 points at its own layer array, which a load fills and a save reads.
// Calls with any other size (a size query, a few raw bytes) move the bytes as they are.
#pragma once

#include "RecordStore.h"

#include "host/types.h"

namespace simhost {

bool IsCellCall(uint32_t tag, ufourbyte size);

// As a load copies a record out: the three words into the caller's structure and the frame
// numbers through its layer pointer (when not null); *size becomes the stored size.
void CellOut(ByteView stored, void* buffer, ufourbyte* size);

// The stored form of the caller's structure (its layer array read through the pointer; a null
// pointer stores no frames).
RecordBytes CellIn(const void* buffer);

} // namespace simhost
