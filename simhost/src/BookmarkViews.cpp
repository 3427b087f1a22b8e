/*
 * Folds both bookmark tags onto one stored record and keeps a bookmark made or deleted under
 * 'SOBK' in step with its name text. StoreBookmark makes the name before the bookmark and takes it
 * back if the bookmark cannot be created; DeleteBookmark works the other way, bookmark first and
 * name last, so a refused delete leaves the name in place.
 */
#include "BookmarkViews.h"

#include "host/bookmarks.h"
#include "host/tags.h"

#include <cstring>

namespace simhost {

namespace {

constexpr size_t kNameOffset = offsetof(EDTBookmark2012, nameID);

// NameOf copies from a fixed offset without looking at the length, so this must hold before it is
// called.
bool IsFullBookmark(const RecordBytes& bytes) {
    return bytes.size() >= sizeof(EDTBookmark2012);
}

uint16_t NameOf(const RecordBytes& bytes) {
    uint16_t name = 0;
    std::memcpy(&name, bytes.data() + kNameOffset, sizeof name);
    return name;
}

RecordKey NameKey(uint32_t number) {
    RecordKey key;
    key.fields[0] = number;
    return key;
}

// An empty name text (one terminator) under a number the host picks; its number, 0 when none.
uint16_t NewName(ViewRecords& records) {
    RecordKey key = NameKey(kNewNumber);
    if (!records.Create(tag::BookmarkName, key, RecordBytes(2, 0))) return 0;
    return uint16_t(key.fields[0]);
}

} // namespace

bool IsBookmarkTag(uint32_t tag) {
    return tag == tag::Bookmark || tag == tag::BookmarkRaw;
}

uint32_t BookmarkStoreTag(uint32_t tag) {
    return IsBookmarkTag(tag) ? tag::Bookmark : tag;
}

bool StoreBookmark(ViewRecords& records, uint32_t tag, RecordKey& key, const RecordBytes& bytes, bool create) {
    if (!create) return records.Save(tag::Bookmark, key, bytes);
    if (tag != tag::Bookmark || !IsFullBookmark(bytes) || NameOf(bytes) != 0)
        return records.Create(tag::Bookmark, key, bytes);
    // The name is made first, so that the bookmark is written once, already naming it.
    RecordBytes named = bytes;
    // When no name can be made this is 0, and the bookmark is still created, naming none.
    const uint16_t name = NewName(records);
    std::memcpy(named.data() + kNameOffset, &name, sizeof name);
    if (records.Create(tag::Bookmark, key, named)) return true;
    if (name != 0) records.Delete(tag::BookmarkName, NameKey(name));
    return false;
}

bool DeleteBookmark(ViewRecords& records, uint32_t tag, const RecordKey& key) {
    const RecordBytes* stored = records.Find(tag::Bookmark, key);
    if (!stored) return false;
    // Read before the delete below, because stored points at the record that is about to go.
    const uint16_t name = IsFullBookmark(*stored) ? NameOf(*stored) : 0;
    if (!records.Delete(tag::Bookmark, key)) return false;
    if (tag == tag::Bookmark && name != 0) records.Delete(tag::BookmarkName, NameKey(name));
    return true;
}

} // namespace simhost
