// Records the host composes from others instead of storing them:
//   - 'SOMC', the marking category: the raw category 'O\x03MC' (36 bytes) laid out in the
//     296-byte category with its name from the name record 'otmn' (a run of 12-byte records of
//     UTF-16 units); read only, as in the host;
//   - 'O\x03DT', the fixed 34-byte part of a text expression definition 'SODT': reads give those
//     bytes, a save writes them over the definition keeping its description, a create makes a
//     definition with an empty description, a delete removes the definition.
// Host rule chosen here: a category name longer than 127 units is cut there, and the composed
// category's word at +0 is 0.
#pragma once

#include "RecordStore.h"
#include "ViewRecords.h"

#include <optional>

namespace simhost {

bool IsExpressionViewTag(uint32_t tag);
// The composed record under key; nullopt when there is none.
std::optional<RecordBytes> ExpressionView(const ViewRecords& records, uint32_t tag, const RecordKey& key);
// The composed record after (forward) or before key, or the first one when fromStart; the key
// found is written back.
std::optional<RecordBytes> ExpressionViewStep(const ViewRecords& records, uint32_t tag, RecordKey& key, bool forward,
                                              bool fromStart);
// Writes a composed record into the records it comes from; false for a read-only view.
bool StoreExpressionView(ViewRecords& records, uint32_t tag, RecordKey& key, const RecordBytes& bytes, bool create);
bool DeleteExpressionView(ViewRecords& records, uint32_t tag, const RecordKey& key);

} // namespace simhost
