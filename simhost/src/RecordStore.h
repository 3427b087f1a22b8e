// The records of one document's score, or one part's own records: raw bytes under tag and key, kept in the
// host's order so that next/previous walks are plain map steps.
#pragma once

#include "host/tags.h"
#include "host/types.h"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace simhost {

// A key reduced to the fields its tag's key form makes significant, in order; an entry number or
// an EDU position is one 32-bit field. Unused fields are 0, so keys of one tag compare as the
// host orders them (ascending, unsigned, field by field).
struct RecordKey {
    std::array<uint32_t, 3> fields{};
    auto operator<=>(const RecordKey&) const = default;
};

// Field positions of a tag's key form.
struct KeyFields {
    int count;     // significant fields
    int incidence; // field holding the incidence, -1 when the form has none
    int number;    // field of the record number the host assigns on create, -1 when none
};
KeyFields KeyFieldsOf(uint32_t tag);

constexpr uint32_t kNewIncidence = 0xFFFF; // incidence -1 as its key field holds it
constexpr uint32_t kNewNumber = 0xFFFF;    // cmper 0xFFFF: the host picks the number

// The largest value a field of tag's key holds (0xFFFF, or 0xFFFFFFFF for a 32-bit field).
uint32_t KeyFieldMax(uint32_t tag, int field);

RecordKey KeyFromId(uint32_t tag, const EDataID& id);
// Writes the key's significant words into id; the other words keep what the caller put there.
void WriteKey(uint32_t tag, const RecordKey& key, EDataID& id);
// True when every significant word of id is 0xFFFF (the key of a record not yet created).
bool IsNewRecordKey(uint32_t tag, const EDataID& id);

using RecordBytes = std::vector<uint8_t>;

class RecordStore {
public:
    using Records = std::map<RecordKey, RecordBytes>;

    const RecordBytes* Find(uint32_t tag, const RecordKey& key) const;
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
    const std::map<uint32_t, Records>& All() const { return tags_; }
    bool operator==(const RecordStore&) const = default;

private:
    // The incidence after the last one of key's record (key's incidence ignored); 0 when none.
    uint32_t NextIncidence(uint32_t tag, const RecordKey& key) const;
    // One above the highest number in field `number` among the records whose fields before it
    // equal key's (at least 1); none when that would reach 0xFFFF.
    std::optional<uint32_t> NewNumber(uint32_t tag, const RecordKey& key, int number) const;

    std::map<uint32_t, Records> tags_; // by tag, then key in the host's order
};

} // namespace simhost
