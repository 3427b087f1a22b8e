// The records of one document's score, or one part's own records: raw bytes under tag and key, kept in the
// host's order so that next/previous walks are plain map steps.
#pragma once

#include "host/tags.h"
#include "host/types.h"

#include "LookupTable.h"

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace simhost {

// A key reduced to the fields its tag's key form makes significant, in order; an entry number or
// an EDU position is one 32-bit field. Unused fields are 0, so keys of one tag compare as the
// host orders them (ascending, unsigned, field by field).
struct RecordKey {
    std::array<uint32_t, 3> fields{};
    auto operator<=>(const RecordKey&) const = default;
    bool operator==(const RecordKey& other) const {
        return fields[0] == other.fields[0] && fields[1] == other.fields[1] && fields[2] == other.fields[2];
    }
    std::array<uint64_t, 3> HashFields() const { return {fields[0], fields[1], fields[2]}; }
};

// Field positions of a tag's key form.
struct KeyFields {
    int count;     // significant fields
    int incidence; // field holding the incidence, -1 when the form has none
    int number;    // field of the record number the host assigns on create, -1 when none
};
constexpr KeyFields FieldsOfLayout(const KeyLayout& layout) {
    switch (layout.form) {
    case KeyForm::Other:
        return {2, 1, 0};
    case KeyForm::Detail:
        return {3, 2, 0};
    case KeyForm::Pref:
        return {layout.words, -1, -1};
    case KeyForm::EntryDetail:
        return {2, 1, -1};
    case KeyForm::StaffPoint:
        return {3, -1, -1};
    }
    return {2, 1, 0};
}

// Inline with the key conversions below: a call with a constant tag folds to its fields.
constexpr KeyFields KeyFieldsOf(uint32_t tag) {
    return FieldsOfLayout(KeyLayoutOf(tag));
}

// The word where each field starts: an entry number spans words 0-1, an EDU position words 2-3.
constexpr int FieldWord(KeyForm form, int field) {
    if (form == KeyForm::EntryDetail) return field == 0 ? 0 : 2;
    return field;
}

constexpr bool FieldIsWide(KeyForm form, int field) {
    return (form == KeyForm::EntryDetail && field == 0) || (form == KeyForm::StaffPoint && field == 2);
}

inline uint32_t ReadWide(const EDataID& id, int word) {
    uint32_t value;
    std::memcpy(&value, &id.word[word], sizeof value);
    return value;
}

constexpr uint32_t kNewIncidence = 0xFFFF; // incidence -1 as its key field holds it
constexpr uint32_t kNewNumber = 0xFFFF;    // cmper 0xFFFF: the host picks the number

// The largest value a field of tag's key holds (0xFFFF, or 0xFFFFFFFF for a 32-bit field).
uint32_t KeyFieldMax(uint32_t tag, int field);

// The key of id in a key form's layout.
inline RecordKey KeyFromLayout(const KeyLayout& layout, const EDataID& id) {
    const int count = FieldsOfLayout(layout).count;
    RecordKey key;
    for (int field = 0; field < count; ++field) {
        const int word = FieldWord(layout.form, field);
        key.fields[field] = FieldIsWide(layout.form, field) ? ReadWide(id, word) : id.word[word];
    }
    return key;
}

inline RecordKey KeyFromId(uint32_t tag, const EDataID& id) {
    return KeyFromLayout(KeyLayoutOf(tag), id);
}

// As KeyFromId for a tag known when compiling: the key form is worked out then, not per call.
template <uint32_t tag> RecordKey KeyFromId(const EDataID& id) {
    static constexpr KeyLayout kLayout = KeyLayoutOf(tag);
    return KeyFromLayout(kLayout, id);
}

// Writes the key's significant words into id; the other words keep what the caller put there.
void WriteKey(uint32_t tag, const RecordKey& key, EDataID& id);
// True when every significant word of id is 0xFFFF (the key of a record not yet created).
bool IsNewRecordKey(uint32_t tag, const EDataID& id);

using RecordBytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// One tag's records in the host's order. A large tag that is looked up again and again without
// a change in between (the cell records during a walk) gets a hash table for its lookups by key;
// a write drops the table, so tags that change as often as they are read never pay for one.
class TagRecords {
public:
    using Records = std::map<RecordKey, RecordBytes>;

    TagRecords() = default;
    // The records alone: a table points into the map it was made for.
    TagRecords(const TagRecords& other) : records_(other.records_) {}
    TagRecords& operator=(const TagRecords&) = delete;

    const Records& Map() const { return records_; }
    Records::const_iterator begin() const { return records_.begin(); }
    Records::const_iterator end() const { return records_.end(); }
    const RecordBytes* Find(const RecordKey& key) const;
    // The bytes of the record under key, as Find's; a small record's are read from the table's
    // own copy. Valid until the tag is next written.
    std::optional<ByteView> FindBytes(const RecordKey& key) const;
    // The keys in the host's order as one array, made on the first call after a change: walks
    // over the keys alone (slots of the score's staves) touch no map node.
    const std::vector<RecordKey>& Keys() const;
    // The records for a change; the lookup table and the key array go.
    Records& Writable();
    bool operator==(const TagRecords& other) const { return records_ == other.records_; }

private:
    // Records up to this size are copied into their slot: a load of one touches the slot alone.
    static constexpr size_t kCopiedBytes = 16;
    struct Found {
        const RecordBytes* bytes = nullptr;
        const uint8_t* data = nullptr; // bytes->data(): a load needs no look at *bytes
        uint32_t size = 0;
        std::array<uint8_t, kCopiedBytes> copy{};
    };

    // The slot of a record in the lookup table.
    static Found Slot(const RecordBytes& bytes);

    Records records_;
    LookupTable<RecordKey, Found> table_;
    mutable std::vector<RecordKey> keys_;
    mutable bool keysMade_ = false;
};

class RecordStore {
public:
    using Records = TagRecords::Records;
    // Each tag's records are shared between copies of the store until one of them writes the tag:
    // an open edit's snapshot then costs one pointer per tag, and a write copies only its own tag.
    // Tags ascending, in one array: every host call looks a tag up, and a document has few tags.
    using Tags = std::vector<std::pair<uint32_t, std::shared_ptr<const TagRecords>>>;

    const RecordBytes* Find(uint32_t tag, const RecordKey& key) const;
    // As Find, the bytes alone (see TagRecords::FindBytes).
    std::optional<ByteView> FindBytes(uint32_t tag, const RecordKey& key) const;
    // The records of tag in the host's order; null when it has none.
    const Records* Of(uint32_t tag) const;
    const TagRecords* Tagged(uint32_t tag) const;
    // The record strictly after / before key within tag; the key found is written back.
    const RecordBytes* Next(uint32_t tag, RecordKey& key) const;
    const RecordBytes* First(uint32_t tag, RecordKey& key) const;
    const RecordBytes* Previous(uint32_t tag, RecordKey& key) const;

    // Overwrites an existing record; an incidence of -1 appends after the key's last incidence.
    // False for a missing explicit key. The key used is written back.
    bool Save(uint32_t tag, RecordKey& key, const RecordBytes& bytes);
    // Creates a record: number 0xFFFF takes one above the highest in use (at least 1); incidence
    // -1 appends. False for an occupied key or when no number is left.
    bool Create(uint32_t tag, RecordKey& key, const RecordBytes& bytes);
    // Removes a record; the later incidences of the same key move down by one.
    bool Delete(uint32_t tag, const RecordKey& key);
    // As Delete, also when this store lacks the key itself: its later incidences still move down
    // (a part's copies follow a delete in the score's store).
    void Withdraw(uint32_t tag, const RecordKey& key);
    // Stores bytes under an explicit key, replacing what is there (set-up and score files).
    void Put(uint32_t tag, const RecordKey& key, const RecordBytes& bytes);

    size_t Count(uint32_t tag) const; // tag 0: every record
    // Every tag with its records, tags ascending.
    const Tags& All() const { return tags_; }
    bool operator==(const RecordStore& other) const;

private:
    // The incidence after the last one of key's record (key's incidence ignored); 0 when none.
    uint32_t NextIncidence(uint32_t tag, const RecordKey& key) const;
    // One above the highest number in field `number` among the records whose fields before it
    // equal key's (at least 1); none when that would reach 0xFFFF.
    std::optional<uint32_t> NewNumber(uint32_t tag, const RecordKey& key, int number) const;
    // The records of tag for writing (made when missing), copied first while another store
    // shares them.
    Records& Writable(uint32_t tag);
    // Drops tag when it holds no record.
    void DropIfEmpty(uint32_t tag);
    // Where tag is or would be in tags_.
    Tags::const_iterator Position(uint32_t tag) const;

    // By tag, then key in the host's order. A tag's records are written in place only while
    // this store alone holds them.
    Tags tags_;
};

} // namespace simhost
