// Records the host answers whole but keeps as runs of 12-byte pieces of another tag:
// 'O\x02oc' n (24 bytes) is made of 'otoc' (n, 0) and (n, 1), 'SOFN' n (1036 bytes) of 'otFN'
// (n, 0) ... (n, 86). The whole record has incidence 0:
//   - a read joins the number's pieces in incidence order (up to the first missing one), cut or
//     zero-filled to the whole size; a number without a first piece has no record;
//   - a walk steps over the numbers that have a first piece;
//   - a save writes the bytes (at most the whole size) as the number's pieces, the last one
//     zero-filled, and drops the pieces beyond them; a save of a number without pieces fails;
//   - a create writes the pieces of a number that has none (0xFFFF: the number after the
//     highest); a number with pieces fails;
//   - a delete removes every piece of the number.
// So a plug-in that reads the pieces and one that reads the whole record see the same bytes.
#pragma once

#include "RecordStore.h"
#include "ViewRecords.h"

#include <optional>

namespace simhost {

bool IsPieceViewTag(uint32_t tag);

std::optional<RecordBytes> PieceView(const ViewRecords& records, uint32_t tag, const RecordKey& key);
// The whole record after (forward) or before key, or the first one when fromStart; the key
// found is written back.
std::optional<RecordBytes> PieceViewStep(const ViewRecords& records, uint32_t tag, RecordKey& key, bool forward,
                                         bool fromStart);
bool StorePieceView(ViewRecords& records, uint32_t tag, RecordKey& key, const RecordBytes& bytes, bool create);
bool DeletePieceView(ViewRecords& records, uint32_t tag, const RecordKey& key);

} // namespace simhost
