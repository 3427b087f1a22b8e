// Records of a score file's new document beyond the preference defaults (ScoreFileDefaults.h).
#include "ScoreFileDefaults.h"

#include "DocumentDefaults.h"

#include "host/clefs.h"
#include "host/expressions.h"
#include "host/layout.h"
#include "host/records_score.h"
#include "host/tags.h"

#include <cstring>
#include <string>
#include <vector>

namespace simhost {

namespace {

// Font numbers of a new document's table (Documents.h): Times, Helvetica, Courier, Notation.
constexpr uint16_t kTimes = 1;
constexpr uint16_t kNotation = 4;
constexpr uint16_t kBold = 0x1, kItalic = 0x2;
// The category's fonts and positioning apply to its expressions.
constexpr uint16_t kCategoryUsesFontsAndPositioning = 0x000F;
// Vertical distance between the staves of a new document's list, EVPU.
constexpr int32_t kListStaffDistance = 192;
// Fixed size of one name record: a longer name spans several records and a shorter tail is padded
// up to it.
constexpr size_t kChunkBytes = 12;

// One row of the category table. The id serves both as the record's type and as the first word of
// its keys, so ids must stay unique.
struct DefaultCategory {
    int16_t id; // equal to its type
    const char16_t* name;
    EMarkingFont textFont;
};
constexpr DefaultCategory kCategories[] = {
    {1, u"Dynamics", {kTimes, 12, 0}},          {2, u"Tempo Marks", {kTimes, 12, kBold}},
    {3, u"Tempo Alterations", {kTimes, 12, 0}}, {4, u"Expressive Text", {kTimes, 12, kItalic}},
    {5, u"Technique Text", {kTimes, 12, 0}},    {6, u"Rehearsal Marks", {kTimes, 14, kBold}},
    {7, u"Miscellaneous", {kTimes, 12, 0}},
};

// Copies the raw memory of a record, so T must be trivially copyable. Defaults are later compared
// byte for byte, which is why callers start from a zeroed T{} and set just the fields that differ.
template <class T> RecordBytes BytesOf(const T& record) {
    RecordBytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &record, sizeof(T));
    return bytes;
}

// The second word is the incidence within a run; it stays 0 for a record that stands alone.
RecordKey Key(uint32_t tag, uint16_t first, uint16_t second = 0) {
    EDataID id{};
    id.word[0] = first;
    id.word[1] = second;
    return KeyFromId(tag, id);
}

// bytes cut into the 12-byte records of a run under number, zero-padded.
void PutChunks(std::vector<DefaultRecord>& out, uint32_t tag, uint16_t number, RecordBytes bytes) {
    // Rounds up to whole records. "Dynamics" with its terminator is 9 units, 18 bytes, and grows
    // to 24, two records; "Tempo Marks" is 24 bytes already and gets no padding.
    bytes.resize((bytes.size() + kChunkBytes - 1) / kChunkBytes * kChunkBytes, 0);
    for (size_t offset = 0; offset < bytes.size(); offset += kChunkBytes)
        out.push_back({tag, Key(tag, number, uint16_t(offset / kChunkBytes)),
                       RecordBytes(bytes.begin() + long(offset), bytes.begin() + long(offset + kChunkBytes))});
}

void AddCategories(std::vector<DefaultRecord>& out) {
    for (const DefaultCategory& category : kCategories) {
        EDTMarkingCategoryRaw raw{};
        raw.type = category.id;
        raw.textFont = category.textFont;
        raw.musicFont = {kNotation, 24, 0};
        raw.numberFont = {kTimes, 12, 0};
        raw.flags = kCategoryUsesFontsAndPositioning;
        out.push_back({tag::MarkingCategoryRaw, Key(tag::MarkingCategoryRaw, uint16_t(category.id)), BytesOf(raw)});
        // The terminator is appended explicitly so that name.size() counts it and it is stored
        // with the text.
        const std::u16string name = std::u16string(category.name) + u'\0';
        RecordBytes units(name.size() * 2);
        std::memcpy(units.data(), name.data(), units.size());
        PutChunks(out, tag::MarkingCategoryName, uint16_t(category.id), std::move(units));
    }
}

const std::vector<DefaultRecord>& FixedDefaults() {
    // Built on the first call and then shared, so the reference stays valid for the rest of the
    // program and the table must not depend on a particular document.
    static const std::vector<DefaultRecord> records = [] {
        std::vector<DefaultRecord> out;
        AddCategories(out);
        return out;
    }();
    return records;
}

// The name records of a category, in incidence order.
std::vector<const RecordBytes*> NameRun(const RecordStore& records, uint32_t id) {
    std::vector<const RecordBytes*> run;
    // Incidences are probed from 0 upwards and the first missing one ends the run.
    for (uint16_t inci = 0; const RecordBytes* chunk = records.Find(tag::MarkingCategoryName,
                                                                    Key(tag::MarkingCategoryName, uint16_t(id), inci));
         ++inci)
        run.push_back(chunk);
    return run;
}

// Whether a record is still its default. A category's name records count only as a whole run:
// a renamed category keeps every record of its name.
bool IsFixedDefault(const RecordStore& records, uint32_t tag, const RecordKey& key, const RecordBytes& bytes) {
    if (tag != tag::MarkingCategoryRaw && tag != tag::MarkingCategoryName) return false;
    if (tag == tag::MarkingCategoryName) {
        // The record at hand is judged by its category's complete run, not by its own bytes. If
        // "Dynamics" becomes "Dynamite", the first record still holds "Dynami" and only the second
        // differs, yet both must count as changed.
        const std::vector<const RecordBytes*> run = NameRun(records, key.fields[0]);
        size_t matched = 0;
        for (const DefaultRecord& record : FixedDefaults())
            if (record.tag == tag && record.key.fields[0] == key.fields[0]) {
                const uint32_t inci = record.key.fields[1];
                if (inci >= run.size() || *run[inci] != record.bytes) return false;
                ++matched;
            }
        // A category without a default name matches nothing and is not a default. The size test
        // catches a stored name that begins like the default but runs on for more records.
        return matched > 0 && matched == run.size();
    }
    for (const DefaultRecord& record : FixedDefaults())
        if (record.tag == tag && record.key == key) return record.bytes == bytes;
    return false;
}

// Slots count from 1 but incidences from 0, so slot 1 is incidence 0 of list 0.
RecordKey ListKey(int16_t slot) {
    return Key(tag::InstrumentUsed, 0, uint16_t(slot - 1));
}

RecordBytes ListEntryBytes(int16_t staff, int16_t slot) {
    EDTInstrumentUsed entry{};
    entry.staff = staff;
    // Offsets grow downwards from the first staff: slot 1 is at 0, slot 2 at -192, slot 3 at -384.
    entry.offset = -int32_t(slot - 1) * kListStaffDistance;
    entry.startMeas = 1;
    // The largest values of the signed 16-bit and 32-bit ranges leave the entry's end open, so it
    // does not depend on the measure count.
    entry.endMeas = 0x7FFF;
    entry.endEdu = 0x7FFFFFFF;
    return BytesOf(entry);
}

// Collects staff numbers in the store's iteration order, which becomes the slot order of the
// default list. Keys outside 1..0x7FFF are passed over because they would not survive the cast to
// int16_t as positive numbers.
std::vector<int16_t> StaffIds(const RecordStore& records) {
    std::vector<int16_t> ids;
    if (const RecordStore::Records* staves = records.Of(tag::Staff))
        for (const auto& [key, bytes] : *staves)
            if (key.fields[0] >= 1 && key.fields[0] <= 0x7FFF && key.fields[1] == 0)
                ids.push_back(int16_t(key.fields[0]));
    return ids;
}

// Whether the score's staff list is the default one of the staff records.
bool IsDefaultList(const RecordStore& records) {
    const RecordStore::Records* entries = records.Of(tag::InstrumentUsed);
    const std::vector<int16_t> ids = StaffIds(records);
    size_t count = 0;
    // Only list 0 is counted; entries of other lists have no say in the result.
    if (entries)
        for (const auto& [key, bytes] : *entries)
            count += key.fields[0] == 0;
    // The loop below looks only at slots that have a staff, so surplus entries must be caught
    // here. With neither staves nor entries both counts are 0 and the list passes as default.
    if (count != ids.size()) return false;
    for (size_t i = 0; i < ids.size(); ++i) {
        const RecordBytes* stored = records.Find(tag::InstrumentUsed, ListKey(int16_t(i + 1)));
        // One staff out of order or moved makes the whole list non-default: with staves 1, 2 and
        // 3, staff 2 in slot 1 is enough.
        if (!stored || *stored != ListEntryBytes(ids[i], int16_t(i + 1))) return false;
    }
    return true;
}

} // namespace

RecordBytes DefaultStaffBytes() {
    EDTStaffSpec2014 staff{};
    staff.lines = 5;
    return BytesOf(staff);
}

RecordBytes DefaultMeasureBytes() {
    EDTMeasureSpec2014 measure{};
    // Four beats of 1024 units each make the 4/4 measure; the other fields stay zero.
    measure.beats = 4;
    measure.divBeat = 1024;
    return BytesOf(measure);
}

// Existing records are left as they are. Staff records must be filled in before the list, since
// the list is built from the staff records then present, including any the file gave beyond the
// staves count.
void AddScoreFileDefaults(RecordStore& records, int16_t staves, int16_t measures) {
    for (int16_t staff = 1; staff <= staves; ++staff)
        if (!records.Find(tag::Staff, Key(tag::Staff, uint16_t(staff))))
            records.Put(tag::Staff, Key(tag::Staff, uint16_t(staff)), DefaultStaffBytes());
    for (int16_t measure = 1; measure <= measures; ++measure)
        if (!records.Find(tag::Meas, Key(tag::Meas, uint16_t(measure))))
            records.Put(tag::Meas, Key(tag::Meas, uint16_t(measure)), DefaultMeasureBytes());
    // Slot 1 stands for the whole list: if it exists, the file's own list is kept and no slots are
    // added.
    if (!records.Find(tag::InstrumentUsed, ListKey(1))) {
        const std::vector<int16_t> ids = StaffIds(records);
        for (size_t i = 0; i < ids.size(); ++i)
            records.Put(tag::InstrumentUsed, ListKey(int16_t(i + 1)), ListEntryBytes(ids[i], int16_t(i + 1)));
    }
    for (const DefaultRecord& record : FixedDefaults())
        if (!records.Find(record.tag, record.key)) records.Put(record.tag, record.key, record.bytes);
}

RecordStore WithoutScoreFileDefaults(const RecordStore& records) {
    // Decided once for the list as a whole, so that its entries are either all left out or all
    // kept.
    const bool defaultList = IsDefaultList(records);
    RecordStore rest;
    for (const auto& [tag, byKey] : records.All())
        for (const auto& [key, bytes] : *byKey) {
            if (tag == tag::InstrumentUsed && key.fields[0] == 0 && defaultList) continue;
            // The test reads the full input store rather than rest, because a category name can be
            // judged only while its whole run is present.
            if (!IsFixedDefault(records, tag, key, bytes)) rest.Put(tag, key, bytes);
        }
    return rest;
}

} // namespace simhost
