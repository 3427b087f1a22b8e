/*
 * Keeps records in one sorted map per tag, with the tags themselves in a sorted list. Single
 * lookups try a table built beside the map, while walks and numbering use the order of the map.
 * Stores can share the records of a tag: a change goes through Writable, which first copies what
 * another store also holds and then drops the lookup table and key list. What a lookup returned
 * should therefore be used up before the next write to that tag. New numbers and incidences are
 * assigned on the way in, and the caller's key is updated to match.
 */
#include "RecordStore.h"

#include <algorithm>
#include <cstring>

namespace simhost {

namespace {

// Fills two 16-bit words, word and the one after it. On a little-endian machine 0x00012345 becomes
// 0x2345 followed by 0x0001.
void WriteWide(EDataID& id, int word, uint32_t value) {
    std::memcpy(&id.word[word], &value, sizeof value);
}

// The same key apart from the incidence: records of one key differ only in their last field.
bool SameBaseKey(const RecordKey& a, const RecordKey& b, int incidenceField) {
    // NewNumber passes its number field as the limit instead: with 0 nothing is compared and every
    // key of the tag matches, with 1 only the first field has to agree.
    for (int i = 0; i < incidenceField; ++i)
        if (a.fields[i] != b.fields[i]) return false;
    return true;
}

} // namespace

// A larger value would not survive WriteKey, which cuts a narrow field to 16 bits: 0x10005 would
// come out as 5.
uint32_t KeyFieldMax(uint32_t tag, int field) {
    return FieldIsWide(KeyFormOf(tag), field) ? UINT32_MAX : 0xFFFF;
}

// Field and word indexes part company after a wide field, which takes two words, so FieldWord
// gives the place. Words that belong to no field keep what the caller had in them.
void WriteKey(uint32_t tag, const RecordKey& key, EDataID& id) {
    const KeyLayout layout = KeyLayoutOf(tag);
    const KeyForm form = layout.form;
    const int count = FieldsOfLayout(layout).count;
    for (int field = 0; field < count; ++field) {
        const int word = FieldWord(form, field);
        if (FieldIsWide(form, field))
            WriteWide(id, word, key.fields[field]);
        else
            id.word[word] = uint16_t(key.fields[field]);
    }
}

// Only the words the tag's key uses are looked at, and a single one other than 0xFFFF makes it an
// ordinary key.
bool IsNewRecordKey(uint32_t tag, const EDataID& id) {
    const int words = KeyLayoutOf(tag).words;
    for (int word = 0; word < words; ++word)
        if (id.word[word] != 0xFFFF) return false;
    return true;
}

// When the table declines to serve, the map is searched; the answer is the same, null for a
// missing key.
const RecordBytes* TagRecords::Find(const RecordKey& key) const {
    if (!table_.Use(records_, &TagRecords::Slot)) {
        const auto record = records_.find(key);
        return record == records_.end() ? nullptr : &record->second;
    }
    const Found* found = table_.Find(key);
    return found ? found->bytes : nullptr;
}

// An empty record yields an empty view, which is different from nullopt for no record.
std::optional<ByteView> TagRecords::FindBytes(const RecordKey& key) const {
    if (!table_.Use(records_, &TagRecords::Slot)) {
        const auto record = records_.find(key);
        return record == records_.end() ? std::nullopt : std::optional<ByteView>(record->second);
    }
    const Found* found = table_.Find(key);
    if (!found) return std::nullopt;
    // A short record is read from the copy inside the table entry, so this view ends with the
    // table; a longer one points to the record's own bytes.
    return ByteView(found->size <= kCopiedBytes ? found->copy.data() : found->data, found->size);
}

// The entry points into the map's vectors, so it holds only until a record changes. That is why
// Writable drops the table.
TagRecords::Found TagRecords::Slot(const RecordBytes& bytes) {
    Found found{&bytes, bytes.data(), uint32_t(bytes.size()), {}};
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty() && bytes.size() <= kCopiedBytes) std::memcpy(found.copy.data(), bytes.data(), bytes.size());
    return found;
}

// Made on first use and kept until the next Writable. The flag, not an empty list, tells whether
// it was made, as a map may have no keys.
const std::vector<RecordKey>& TagRecords::Keys() const {
    if (keysMade_) return keys_;
    keys_.clear();
    keys_.reserve(records_.size());
    for (const auto& [key, bytes] : records_)
        keys_.push_back(key);
    keysMade_ = true;
    return keys_;
}

// Drop the caches before handing out the map. Don't hold the reference across a lookup: that could
// rebuild the table, and a later write through the old reference would leave it stale.
TagRecords::Records& TagRecords::Writable() {
    table_.Drop();
    keys_.clear();
    keysMade_ = false;
    return records_;
}

const RecordStore::Records* RecordStore::Of(uint32_t tag) const {
    const TagRecords* records = Tagged(tag);
    return records ? &records->Map() : nullptr;
}

// Gives the place where the tag is or would belong, so callers must still compare the tag found
// there.
RecordStore::Tags::const_iterator RecordStore::Position(uint32_t tag) const {
    return std::lower_bound(tags_.begin(), tags_.end(), tag,
                            [](const Tags::value_type& entry, uint32_t wanted) { return entry.first < wanted; });
}

const TagRecords* RecordStore::Tagged(uint32_t tag) const {
    const auto records = Position(tag);
    return records == tags_.end() || records->first != tag ? nullptr : records->second.get();
}

RecordStore::Records& RecordStore::Writable(uint32_t tag) {
    auto at = tags_.begin() + (Position(tag) - tags_.begin());
    // Inserting at the position found keeps the list sorted for the binary search. A tag entry is
    // made even if the caller then stores nothing.
    if (at == tags_.end() || at->first != tag) at = tags_.emplace(at, tag, std::make_shared<TagRecords>());
    std::shared_ptr<const TagRecords>& records = at->second;
    // Another store holds these records too, so this one goes on with its own copy and the other
    // keeps the old state.
    if (records.use_count() > 1) records = std::make_shared<TagRecords>(*records);
    // Made here as a non-const object and held by this store alone: writing it is sound.
    return const_cast<TagRecords&>(*records).Writable();
}

// A tag left without records must go, since operator== compares the tag lists and would call a
// store with an empty entry different from one without it.
void RecordStore::DropIfEmpty(uint32_t tag) {
    const auto records = Position(tag);
    if (records != tags_.end() && records->first == tag && records->second->Map().empty()) tags_.erase(records);
}

const RecordBytes* RecordStore::Find(uint32_t tag, const RecordKey& key) const {
    const TagRecords* records = Tagged(tag);
    return records ? records->Find(key) : nullptr;
}

std::optional<ByteView> RecordStore::FindBytes(uint32_t tag, const RecordKey& key) const {
    const TagRecords* records = Tagged(tag);
    return records ? records->FindBytes(key) : std::nullopt;
}

// The key need not be stored: with records 2 and 5, a walk from 3 finds 5, and from 5 it ends. The
// key changes only on success.
const RecordBytes* RecordStore::Next(uint32_t tag, RecordKey& key) const {
    const Records* records = Of(tag);
    if (!records) return nullptr;
    const auto record = records->upper_bound(key);
    if (record == records->end()) return nullptr;
    key = record->first;
    return &record->second;
}

const RecordBytes* RecordStore::First(uint32_t tag, RecordKey& key) const {
    const Records* records = Of(tag);
    if (!records || records->empty()) return nullptr;
    key = records->begin()->first;
    return &records->begin()->second;
}

// Mirrors Next: with records 2 and 5, both 3 and 5 lead to 2, and 2 leads to null.
const RecordBytes* RecordStore::Previous(uint32_t tag, RecordKey& key) const {
    const Records* records = Of(tag);
    if (!records) return nullptr;
    auto record = records->lower_bound(key);
    if (record == records->begin()) return nullptr;
    --record;
    key = record->first;
    return &record->second;
}

// Looks just past the highest possible incidence and steps back one record. Incidences 0, 1 and 4
// give 5; if the record before has another base key, the answer is 0. The tag must have an
// incidence field, which both callers check.
uint32_t RecordStore::NextIncidence(uint32_t tag, const RecordKey& key) const {
    const int incidence = KeyFieldsOf(tag).incidence;
    const Records* records = Of(tag);
    if (!records) return 0;
    RecordKey beyond = key;
    beyond.fields[incidence] = UINT32_MAX;
    auto record = records->upper_bound(beyond);
    if (record == records->begin()) return 0;
    --record;
    return SameBaseKey(record->first, key, incidence) ? record->first.fields[incidence] + 1 : 0;
}

// One above the highest in use, so gaps are not refilled: 1, 2 and 7 give 8, and no records give
// 1. Stored keys that hold kNewNumber itself are passed over, and reaching that value means the
// numbers have run out.
std::optional<uint32_t> RecordStore::NewNumber(uint32_t tag, const RecordKey& key, int number) const {
    uint32_t highest = 0;
    if (const Records* records = Of(tag))
        for (const auto& [stored, bytes] : *records)
            if (SameBaseKey(stored, key, number) && stored.fields[number] != kNewNumber &&
                stored.fields[number] > highest)
                highest = stored.fields[number];
    const uint32_t assigned = highest + 1;
    if (assigned >= kNewNumber) return std::nullopt;
    return assigned;
}

// Replaces a stored record, or appends one when the incidence is kNewIncidence and reports the
// incidence given.
bool RecordStore::Save(uint32_t tag, RecordKey& key, const RecordBytes& bytes) {
    const int incidence = KeyFieldsOf(tag).incidence;
    if (incidence >= 0 && key.fields[incidence] == kNewIncidence) {
        key.fields[incidence] = NextIncidence(tag, key);
        Writable(tag)[key] = bytes;
        return true;
    }
    // Checked before Writable, so a failed save neither copies shared records nor leaves an empty
    // tag.
    if (!Find(tag, key)) return false;
    Writable(tag)[key] = bytes;
    return true;
}

// Works on a copy of the key, so a failed create leaves the caller's key as it was.
bool RecordStore::Create(uint32_t tag, RecordKey& key, const RecordBytes& bytes) {
    const KeyFields fields = KeyFieldsOf(tag);
    RecordKey assigned = key;
    // A detail record of a real first number with a new second number (a new staff group of a
    // staff list) gets the second number: one above the highest under the same first number.
    int numberField = fields.number;
    if (fields.count == 3 && fields.incidence == 2 && numberField == 0 && assigned.fields[0] != kNewNumber &&
        assigned.fields[1] == kNewNumber)
        numberField = 1;
    if (numberField >= 0 && assigned.fields[numberField] == kNewNumber) {
        const auto number = NewNumber(tag, assigned, numberField);
        if (!number) return false;
        assigned.fields[numberField] = *number;
    }
    // Comes after the number is settled, because incidences are counted under the final base key.
    if (fields.incidence >= 0 && assigned.fields[fields.incidence] == kNewIncidence)
        assigned.fields[fields.incidence] = NextIncidence(tag, assigned);
    if (Find(tag, assigned)) return false;
    Writable(tag).emplace(assigned, bytes);
    key = assigned;
    return true;
}

bool RecordStore::Delete(uint32_t tag, const RecordKey& key) {
    if (!Find(tag, key)) return false;
    Withdraw(tag, key);
    return true;
}

// With incidences 0, 1, 2 and 3, withdrawing 1 turns 2 into 1 and 3 into 2.
void RecordStore::Withdraw(uint32_t tag, const RecordKey& key) {
    if (!Of(tag)) return;
    Records& map = Writable(tag);
    map.erase(key);
    const int incidence = KeyFieldsOf(tag).incidence;
    if (incidence >= 0) {
        // Later incidences of the key move down by one, lowest first, into the place just freed.
        for (auto later = map.upper_bound(key); later != map.end() && SameBaseKey(later->first, key, incidence);) {
            // The iterator moves on before its node leaves the map. Changing the key in the node
            // moves the record without copying its bytes.
            auto node = map.extract(later++);
            --node.key().fields[incidence];
            map.insert(std::move(node));
        }
    }
    DropIfEmpty(tag);
}

// Stores under the key exactly as given, replacing what is there; no number or incidence is
// assigned.
void RecordStore::Put(uint32_t tag, const RecordKey& key, const RecordBytes& bytes) {
    Writable(tag)[key] = bytes;
}

size_t RecordStore::Count(uint32_t tag) const {
    // Tag 0 asks for the total over all tags.
    if (tag != 0) {
        const Records* records = Of(tag);
        return records ? records->size() : 0;
    }
    size_t count = 0;
    for (const auto& [recordTag, records] : tags_)
        count += records->Map().size();
    return count;
}

bool RecordStore::operator==(const RecordStore& other) const {
    // Records shared between the two stores are equal without a look inside.
    return std::equal(tags_.begin(), tags_.end(), other.tags_.begin(), other.tags_.end(),
                      [](const auto& a, const auto& b) {
                          return a.first == b.first && (a.second == b.second || *a.second == *b.second);
                      });
}

} // namespace simhost
