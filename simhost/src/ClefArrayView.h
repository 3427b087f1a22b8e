// The document's clef definitions as the host's array of them. The host keeps every clef
// definition once: 'gbcf' n reads definition n, and the array 'ot95' {0xFFFE, k} reads the same
// definitions as one run of 12-byte pieces: the definitions 0, 1, ... (up to the first missing
// one), 20 bytes each, one after another, piece k holding bytes 12k .. 12k + 11 (the last piece
// only what is left). So
//   - a read of piece k gives those bytes; a walk steps over the pieces in order;
//   - a save of piece k writes its bytes into the definitions they cover (bytes past the last
//     definition are dropped); a save past the last piece fails: the array does not grow;
//   - creates and deletes act on records of the tag's own, which a document holds only when one
//     was made for it (a test's own array): such records are answered instead of the view.
#pragma once

#include "RecordStore.h"
#include "ViewRecords.h"

#include <optional>

namespace simhost {

// Whether the record calls of tag answer the view: the clef array of a document that holds no
// array records of its own.
bool UsesClefArrayView(const ViewRecords& records, uint32_t tag);

std::optional<RecordBytes> ClefArrayView(const ViewRecords& records, const RecordKey& key);
// The piece after (forward) or before key, or the first one when fromStart (forward only); its key
// is written back.
std::optional<RecordBytes> ClefArrayViewStep(const ViewRecords& records, RecordKey& key, bool forward, bool fromStart);
bool StoreClefArrayView(ViewRecords& records, const RecordKey& key, const RecordBytes& bytes);

} // namespace simhost
