#include "RecordStore.h"

#include <cstring>

namespace simhost {

KeyFields KeyFieldsOf(uint32_t tag) {
    const KeyLayout layout = KeyLayoutOf(tag);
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

namespace {

uint32_t ReadWide(const EDataID& id, int word) {
    uint32_t value;
    std::memcpy(&value, &id.word[word], sizeof value);
    return value;
}

void WriteWide(EDataID& id, int word, uint32_t value) {
    std::memcpy(&id.word[word], &value, sizeof value);
}

// The word where each field starts: an entry number spans words 0-1, an EDU position words 2-3.
int FieldWord(KeyForm form, int field) {
    if (form == KeyForm::EntryDetail) return field == 0 ? 0 : 2;
    return field;
}

bool FieldIsWide(KeyForm form, int field) {
    return (form == KeyForm::EntryDetail && field == 0) || (form == KeyForm::StaffPoint && field == 2);
}

// The same key apart from the incidence: records of one key differ only in their last field.
bool SameBaseKey(const RecordKey& a, const RecordKey& b, int incidenceField) {
    for (int i = 0; i < incidenceField; ++i)
        if (a.fields[i] != b.fields[i]) return false;
    return true;
}

} // namespace

uint32_t KeyFieldMax(uint32_t tag, int field) {
    return FieldIsWide(KeyFormOf(tag), field) ? UINT32_MAX : 0xFFFF;
}

RecordKey KeyFromId(uint32_t tag, const EDataID& id) {
    const KeyForm form = KeyFormOf(tag);
    RecordKey key;
    for (int field = 0; field < KeyFieldsOf(tag).count; ++field) {
        const int word = FieldWord(form, field);
        key.fields[field] = FieldIsWide(form, field) ? ReadWide(id, word) : id.word[word];
    }
    return key;
}

void WriteKey(uint32_t tag, const RecordKey& key, EDataID& id) {
    const KeyForm form = KeyFormOf(tag);
    for (int field = 0; field < KeyFieldsOf(tag).count; ++field) {
        const int word = FieldWord(form, field);
        if (FieldIsWide(form, field))
            WriteWide(id, word, key.fields[field]);
        else
            id.word[word] = uint16_t(key.fields[field]);
    }
}

bool IsNewRecordKey(uint32_t tag, const EDataID& id) {
    for (int word = 0; word < KeyLayoutOf(tag).words; ++word)
        if (id.word[word] != 0xFFFF) return false;
    return true;
}

const RecordBytes* RecordStore::Find(uint32_t tag, const RecordKey& key) const {
    const auto records = tags_.find(tag);
    if (records == tags_.end()) return nullptr;
    const auto record = records->second.find(key);
    return record == records->second.end() ? nullptr : &record->second;
}

const RecordBytes* RecordStore::Next(uint32_t tag, RecordKey& key) const {
    const auto records = tags_.find(tag);
    if (records == tags_.end()) return nullptr;
    const auto record = records->second.upper_bound(key);
    if (record == records->second.end()) return nullptr;
    key = record->first;
    return &record->second;
}

const RecordBytes* RecordStore::First(uint32_t tag, RecordKey& key) const {
    const auto records = tags_.find(tag);
    if (records == tags_.end() || records->second.empty()) return nullptr;
    key = records->second.begin()->first;
    return &records->second.begin()->second;
}

const RecordBytes* RecordStore::Previous(uint32_t tag, RecordKey& key) const {
    const auto records = tags_.find(tag);
    if (records == tags_.end()) return nullptr;
    auto record = records->second.lower_bound(key);
    if (record == records->second.begin()) return nullptr;
    --record;
    key = record->first;
    return &record->second;
}

uint32_t RecordStore::NextIncidence(uint32_t tag, const RecordKey& key) const {
    const int incidence = KeyFieldsOf(tag).incidence;
    const auto records = tags_.find(tag);
    if (records == tags_.end()) return 0;
    RecordKey beyond = key;
    beyond.fields[incidence] = UINT32_MAX;
    auto record = records->second.upper_bound(beyond);
    if (record == records->second.begin()) return 0;
    --record;
    return SameBaseKey(record->first, key, incidence) ? record->first.fields[incidence] + 1 : 0;
}

std::optional<uint32_t> RecordStore::NewNumber(uint32_t tag, const RecordKey& key, int number) const {
    uint32_t highest = 0;
    if (const auto records = tags_.find(tag); records != tags_.end())
        for (const auto& [stored, bytes] : records->second)
            if (SameBaseKey(stored, key, number) && stored.fields[number] != kNewNumber &&
                stored.fields[number] > highest)
                highest = stored.fields[number];
    const uint32_t assigned = highest + 1;
    if (assigned >= kNewNumber) return std::nullopt;
    return assigned;
}

bool RecordStore::Save(uint32_t tag, RecordKey& key, const RecordBytes& bytes) {
    const int incidence = KeyFieldsOf(tag).incidence;
    if (incidence >= 0 && key.fields[incidence] == kNewIncidence) {
        key.fields[incidence] = NextIncidence(tag, key);
        tags_[tag][key] = bytes;
        return true;
    }
    const auto records = tags_.find(tag);
    if (records == tags_.end()) return false;
    const auto record = records->second.find(key);
    if (record == records->second.end()) return false;
    record->second = bytes;
    return true;
}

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
    if (fields.incidence >= 0 && assigned.fields[fields.incidence] == kNewIncidence)
        assigned.fields[fields.incidence] = NextIncidence(tag, assigned);
    if (Find(tag, assigned)) return false;
    tags_[tag].emplace(assigned, bytes);
    key = assigned;
    return true;
}

bool RecordStore::Delete(uint32_t tag, const RecordKey& key) {
    if (!Find(tag, key)) return false;
    Withdraw(tag, key);
    return true;
}

void RecordStore::Withdraw(uint32_t tag, const RecordKey& key) {
    const auto records = tags_.find(tag);
    if (records == tags_.end()) return;
    records->second.erase(key);
    const int incidence = KeyFieldsOf(tag).incidence;
    if (incidence >= 0) {
        // Later incidences of the key move down by one, lowest first, into the place just freed.
        auto& map = records->second;
        for (auto later = map.upper_bound(key); later != map.end() && SameBaseKey(later->first, key, incidence);) {
            auto node = map.extract(later++);
            --node.key().fields[incidence];
            map.insert(std::move(node));
        }
    }
    if (records->second.empty()) tags_.erase(records);
}

void RecordStore::Put(uint32_t tag, const RecordKey& key, const RecordBytes& bytes) {
    tags_[tag][key] = bytes;
}

size_t RecordStore::Count(uint32_t tag) const {
    if (tag != 0) {
        const auto records = tags_.find(tag);
        return records == tags_.end() ? 0 : records->second.size();
    }
    size_t count = 0;
    for (const auto& [recordTag, records] : tags_)
        count += records.size();
    return count;
}

} // namespace simhost
