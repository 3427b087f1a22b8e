/*
 * Presents each half of a stored pair record as a record of its own, so preference n is read and
 * written inside pair n / 2. The small helpers convert between view keys, preference numbers, pair
 * keys and byte offsets; the view functions combine them with lookups in the caller's records.
 * Every write rebuilds a whole pair through WithEntry, which leaves the neighbouring entry as it
 * was. The templates serve both kinds of record store, while PutFontPrefView and FoldFontPrefViews
 * work on a plain RecordStore, optionally falling back on a base store.
 */
#include "FontPreferences.h"

#include "DocumentDefaults.h"
#include "host/prefs.h"
#include "host/text.h"

#include <algorithm>

namespace simhost {

namespace {

constexpr uint32_t kPairTag = tag::FontPrefEntries;
constexpr size_t kEntryBytes = sizeof(EFontPrefEntry);
constexpr size_t kPairBytes = sizeof(EDTFontPrefEntries);
constexpr size_t kViewBytes = sizeof(EEnigmaFont);
// The offsets and copies below rely on these sizes: two 6-byte entries fill a pair, and a view is
// one entry plus a 2-byte word.
static_assert(kEntryBytes == 6 && kPairBytes == 2 * kEntryBytes && kViewBytes == 8);
// The highest pair a 16-bit preference number reaches.
constexpr uint32_t kLastPair = 0x7FFF;

RecordKey PairKey(uint32_t pair) {
    return PreferenceKey(kPairTag, uint16_t(pair));
}

// The pair number of a pair key, when the key is one the preference numbers reach.
std::optional<uint32_t> PairOf(const RecordKey& key) {
    // Converting the key to a number and back must give the same key; otherwise it has parts that
    // a preference number cannot express, and it is not one of these pairs.
    if (key != PairKey(PreferenceNumber(kPairTag, key))) return std::nullopt;
    const uint32_t pair = PreferenceNumber(kPairTag, key);
    return pair <= kLastPair ? std::optional<uint32_t>(pair) : std::nullopt;
}

RecordKey ViewKey(uint32_t number) {
    return PreferenceKey(tag::Font, uint16_t(number));
}

uint32_t NumberOf(const RecordKey& viewKey) {
    return PreferenceNumber(tag::Font, viewKey);
}

// Number 5, for example, is entry 1 of pair 2 and starts at byte 6.
size_t EntryOffset(uint32_t number) {
    return (number & 1) * kEntryBytes;
}

RecordBytes ViewOf(const RecordBytes& pair, uint32_t number) {
    RecordBytes view(kViewBytes, 0);
    const size_t at = EntryOffset(number);
    // A stored pair may be shorter than 12 bytes; whatever it lacks reads as 0.
    if (pair.size() > at) std::copy_n(pair.begin() + at, std::min(kEntryBytes, pair.size() - at), view.begin());
    return view;
}

// pair (at least a whole pair) with bytes written into number's entry.
RecordBytes WithEntry(RecordBytes pair, uint32_t number, const RecordBytes& bytes) {
    pair.resize(std::max(pair.size(), kPairBytes));
    // Taken after the resize, which may move the bytes and invalidate earlier iterators.
    const auto entry = pair.begin() + std::ptrdiff_t(EntryOffset(number));
    // Cleared first so that a short write leaves nothing of the old entry behind.
    std::fill_n(entry, kEntryBytes, 0);
    std::copy_n(bytes.begin(), std::min(kEntryBytes, bytes.size()), entry);
    return pair;
}

// The first preference number of the pair after (forward) or the last one before the pair key.
template <class Records> std::optional<uint32_t> NumberBeyond(const Records& records, uint32_t pair, bool forward) {
    RecordKey key = PairKey(pair);
    if (!(forward ? records.Next(kPairTag, key) : records.Previous(kPairTag, key))) return std::nullopt;
    // A neighbour that PairOf rejects ends the walk; it is not skipped. From pair 3, going forward
    // gives number 6 and going backward gives number 7.
    const auto found = PairOf(key);
    if (!found) return std::nullopt;
    return forward ? 2 * *found : 2 * *found + 1;
}

template <class Records> bool HasPair(const Records& records, uint32_t pair) {
    return records.Find(kPairTag, PairKey(pair)) != nullptr;
}

// The number of a new preference: the first entry of the pair after the highest one (1 when
// there is none, as a new number of the host is at least 1).
template <class Records> std::optional<uint32_t> NewNumber(const Records& records) {
    // Starts one past the highest reachable pair, so that pair 0x7FFF itself can still be found.
    const auto last = NumberBeyond(records, kLastPair + 1, false);
    if (!last) return 1;
    if (*last / 2 >= kLastPair) return std::nullopt;
    // The last number found is always the odd one of its pair, so adding 1 lands on entry 0 of the
    // next pair. With pairs 0 and 5 stored, the result is 11 + 1 = 12; the gap between them is not
    // filled.
    return *last + 1;
}

} // namespace

bool IsFontPrefViewTag(uint32_t tag) {
    return tag == tag::Font;
}

template <class Records> std::optional<RecordBytes> FontPrefView(const Records& records, const RecordKey& key) {
    const uint32_t number = NumberOf(key);
    const RecordBytes* pair = records.Find(kPairTag, PairKey(number / 2));
    if (!pair) return std::nullopt;
    return ViewOf(*pair, number);
}

template <class Records>
std::optional<RecordBytes> FontPrefViewStep(const Records& records, RecordKey& key, bool forward, bool fromStart) {
    const uint32_t from = NumberOf(key);
    std::optional<uint32_t> number;
    // Pair 0 is tested separately because NumberBeyond looks strictly after the pair it is given.
    // With pairs 0 and 2 stored, a forward walk gives 0, 1, 4, 5, and a step back from 4 gives 1.
    // The starting number need not exist: forward from 2 also gives 4.
    if (fromStart)
        number = HasPair(records, 0) ? 0 : NumberBeyond(records, 0, true);
    else if (forward)
        number = from % 2 == 0 && HasPair(records, from / 2) ? from + 1 : NumberBeyond(records, from / 2, true);
    else
        number = from % 2 == 1 && HasPair(records, from / 2) ? from - 1 : NumberBeyond(records, from / 2, false);
    if (!number) return std::nullopt;
    key = ViewKey(*number);
    return FontPrefView(records, key);
}

template <class Records>
bool StoreFontPrefView(Records& records, RecordKey& key, const RecordBytes& bytes, bool create) {
    std::optional<uint32_t> number = NumberOf(key);
    if (create && *number == kNewNumber) number = NewNumber(records);
    if (!number) return false;
    RecordKey pairKey = PairKey(*number / 2);
    const RecordBytes* stored = records.Find(kPairTag, pairKey);
    // A create needs the pair to be absent and a save needs it present. Both entries come into
    // being together, so after creating 4, preference 5 can be saved but no longer created.
    if (create == (stored != nullptr)) return false;
    // Copied before the write: a stored record does not outlive a write of its tag.
    const RecordBytes pair = WithEntry(stored ? *stored : RecordBytes(), *number, bytes);
    const bool written = create ? records.Create(kPairTag, pairKey, pair) : records.Save(kPairTag, pairKey, pair);
    // The caller's key changes only after a successful write.
    if (written) key = ViewKey(*number);
    return written;
}

void PutFontPrefView(RecordStore& records, const RecordKey& key, const RecordBytes& bytes, const RecordStore* base) {
    const uint32_t number = NumberOf(key);
    const RecordKey pairKey = PairKey(number / 2);
    const RecordBytes* stored = records.Find(kPairTag, pairKey);
    // The records' own pair wins over base. Copying base's pair keeps the other entry's values,
    // which would otherwise become 0 in the new record.
    if (!stored && base) stored = base->Find(kPairTag, pairKey);
    records.Put(kPairTag, pairKey, WithEntry(stored ? *stored : RecordBytes(), number, bytes));
}

void FoldFontPrefViews(RecordStore& records, const RecordStore* base) {
    const RecordStore::Records* views = records.Of(tag::Font);
    if (!views) return;
    // Iterates over a copy because the loop deletes from the very records it walks. If 4 and 5 are
    // both listed, the first makes pair 2 and the second finds it in records, so both survive.
    const RecordStore::Records folded = *views;
    for (const auto& [key, bytes] : folded) {
        PutFontPrefView(records, key, bytes, base);
        records.Delete(tag::Font, key);
    }
}

// The header only declares the templates, so each record store type used elsewhere needs its
// instantiations here.
template std::optional<RecordBytes> FontPrefView(const ViewRecords&, const RecordKey&);
template std::optional<RecordBytes> FontPrefView(const RecordStore&, const RecordKey&);
template std::optional<RecordBytes> FontPrefViewStep(const ViewRecords&, RecordKey&, bool, bool);
template std::optional<RecordBytes> FontPrefViewStep(const RecordStore&, RecordKey&, bool, bool);
template bool StoreFontPrefView(ViewRecords&, RecordKey&, const RecordBytes&, bool);
template bool StoreFontPrefView(RecordStore&, RecordKey&, const RecordBytes&, bool);

} // namespace simhost
