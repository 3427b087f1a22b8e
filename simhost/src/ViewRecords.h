// The records of a document as one view (the score or a linked part) sees them.
//
// The host keeps two kinds of records:
//   - per-view records (pages, staff systems and the records keyed by system: freeze marks and
//     system baselines): every view has its own set; the score's live in the score's store, a
//     part's in that part's store;
//   - linked records (everything else): one record shared by all views, kept in the score's
//     store. Saving an existing linked record while a part is current makes that part's own copy
//     (in the part's store), which the part then sees instead of the score's record until the
//     record is relinked. A new linked record (create, or save with incidence -1) is made in the
//     score and so is shared at once. Deleting a linked record, in any view, deletes it in every
//     view (the part copies included), and the later incidences move down by one in every view;
//     this is how a relink (delete and create again in the score) drops the part copies.
// A part's copies exist only under keys the score has, so walks in a part run over the score's
// keys and take the part's copy where there is one.
#pragma once

#include "HostState.h"

namespace simhost {

// Whether the host keeps tag's records per view.
bool IsPerViewTag(uint32_t tag);

class ViewRecords {
public:
    // The view part (0 = the score) of content.
    ViewRecords(DocumentContent& content, int16_t part);

    const RecordBytes* Find(uint32_t tag, const RecordKey& key) const;
    // As Find, the bytes alone (RecordStore::FindBytes).
    std::optional<ByteView> FindBytes(uint32_t tag, const RecordKey& key) const;
    const RecordBytes* Next(uint32_t tag, RecordKey& key) const;
    const RecordBytes* First(uint32_t tag, RecordKey& key) const;
    const RecordBytes* Previous(uint32_t tag, RecordKey& key) const;
    bool Save(uint32_t tag, RecordKey& key, const RecordBytes& bytes);
    bool Create(uint32_t tag, RecordKey& key, const RecordBytes& bytes);
    bool Delete(uint32_t tag, const RecordKey& key);

private:
    bool InPart() const { return part_ != 0; }
    // The store that holds what this view writes under tag, and where its keys come from.
    RecordStore& Own(uint32_t tag);
    const RecordStore* Own(uint32_t tag) const;
    const RecordStore& Keys(uint32_t tag) const;
    // Drops the part's store when nothing is left in it, so that equal contents compare equal.
    void Prune();
    // The bytes this view sees under a key the key store holds.
    const RecordBytes* Overlay(uint32_t tag, const RecordKey& key, const RecordBytes* shared) const;

    DocumentContent& content_;
    int16_t part_;
};

} // namespace simhost
