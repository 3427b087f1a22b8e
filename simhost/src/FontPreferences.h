// Font preferences in the simulated host. The host keeps them once, two to a record, under
// 'ot24' {0xFFFE, n}: entry 0 is font preference 2n, entry 1 font preference 2n + 1 (number,
// size and effects). The record 'pfdf' n is a view of entry n & 1 of 'ot24' n / 2:
//   - a read gives the entry's number, size and effects, and 0 in the last word;
//   - a walk steps over the entries of the pair records in order (pairs above 0x7FFF have no
//     'pfdf' number and are not reached);
//   - a save writes the first six bytes given into the entry (fewer given: the rest of the entry
//     0); a save of a preference whose pair record is missing fails;
//   - a create of a free preference makes its pair record with the other entry 0 (number 0xFFFF
//     takes the first entry of the pair after the highest one); an occupied one fails;
//   - a delete fails: the host does not delete a font preference.
// So whatever form a plug-in writes, both forms read the same.
#pragma once

#include "RecordStore.h"
#include "ViewRecords.h"

#include <optional>

namespace simhost {

bool IsFontPrefViewTag(uint32_t tag);

// Records is ViewRecords (host calls, a view of a document) or RecordStore (one store as it is).
template <class Records> std::optional<RecordBytes> FontPrefView(const Records& records, const RecordKey& key);
// The view after (forward) or before key, or the first one when fromStart; the key found is
// written back.
template <class Records>
std::optional<RecordBytes> FontPrefViewStep(const Records& records, RecordKey& key, bool forward, bool fromStart);
template <class Records>
bool StoreFontPrefView(Records& records, RecordKey& key, const RecordBytes& bytes, bool create);
// As a save, making the pair record when records lacks it: a copy of base's pair when base has
// one (a part's copy of the score's record), else a pair with the other entry 0. For test set-up
// and score files.
void PutFontPrefView(RecordStore& records, const RecordKey& key, const RecordBytes& bytes,
                     const RecordStore* base = nullptr);

// Moves every 'pfdf' record stored in records into its entry of the pair records (the host keeps
// no 'pfdf' record of its own; base as for PutFontPrefView): for score files that list them.
void FoldFontPrefViews(RecordStore& records, const RecordStore* base = nullptr);

} // namespace simhost
