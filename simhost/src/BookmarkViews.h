// Bookmarks in the simulated host. The host keeps one record per bookmark, stored under 'SOBK';
// the plain tag 'O\x02BK' reads, walks and writes that same record. A bookmark made under 'SOBK'
// comes with its name: when the new record names no text, the host makes an empty 'txbm' text and
// writes its number into the record; deleting a bookmark under 'SOBK' deletes its name text too.
// The plain tag leaves names alone. Records shorter than a bookmark are kept as they are.
#pragma once

#include "RecordStore.h"
#include "ViewRecords.h"

namespace simhost {

bool IsBookmarkTag(uint32_t tag);
// The tag a bookmark record is kept under ('SOBK' for both bookmark tags); other tags unchanged.
uint32_t BookmarkStoreTag(uint32_t tag);
// Save (create false) or create of a bookmark record under tag; key takes the key assigned.
bool StoreBookmark(ViewRecords& records, uint32_t tag, RecordKey& key, const RecordBytes& bytes, bool create);
bool DeleteBookmark(ViewRecords& records, uint32_t tag, const RecordKey& key);

} // namespace simhost
