// Frames of entries of the simulated host's documents, for test set-up and checks (no call log,
// no faults). The host functions (FX_LoadTGF and the rest) work on the same store; the timing
// rules the host applies when it hands out a frame are told in the host's Frames.h.
#pragma once

#include "host/frames.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace simhost {

// Replaces the entries of a cell layer (0-based) of a document; entries without an entry number
// get new ones, notes without an ID new IDs, and each entry's notes are put lowest first, as
// FX_SaveTGF does. False for a closed document, a layer outside the host's layers, a staff or
// measure below 1, or an entry of more than kMaxNotesPerEntry notes.
bool PutEntries(int16_t document, int16_t staff, int16_t measure, int16_t layer, const std::vector<EXENTRY>& entries);
// The stored entries of a cell layer (host-computed fields zero); nullopt for a closed document.
std::optional<std::vector<EXENTRY>> StoredEntries(int16_t document, int16_t staff, int16_t measure, int16_t layer);
// Frames handed out and not yet freed, over all documents.
size_t LiveFrames();

} // namespace simhost
