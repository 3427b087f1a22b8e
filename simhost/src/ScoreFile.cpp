/*
 * Loads JSON score files into new host documents and writes documents back out as such files. A
 * load runs from LoadScoreFile through LoadScore to ReadScore, which fills a ParsedScore section
 * by section; the sections share one record store, so checks that compare sections come last, and
 * only then does LoadScore move the result into a document. A save runs the other way: SaveScore
 * offers the records to the readable forms and puts what they leave into the generic "records"
 * list. WriteScoreFile then replaces the target through a temporary file and a rename.
 */
#include "simhost/ScoreFile.h"

#include "DocumentDefaults.h"
#include "Documents.h"
#include "FontPreferences.h"
#include "FramesFile.h"
#include "HexText.h"
#include "HostState.h"
#include "MarkingsFile.h"
#include "MultimeasureRestsFile.h"
#include "ScoreFileDefaults.h"
#include "ScorePreferences.h"
#include "ScoreStructureFile.h"
#include "ViewRecords.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace simhost {

namespace {

using json = nlohmann::json;

// Bounds on what a score file may ask for: it is outside input.
constexpr uintmax_t kMaxScoreFileBytes = 64u << 20;
// Counts the decoded bytes of one record, 1048576 at most, not its hex digits.
constexpr size_t kMaxRecordBytes = 1u << 20;
// Low enough for the int16_t that holds the count, and it bounds the loop in ExtentOf that inserts
// the staves one by one.
constexpr int64_t kMaxScoreStaves = 4096;

// A score file being read: the first error found stops the read. Every message starts with the
// JSON path of the value it is about.
class Reader {
public:
    // Returns false in every case, so a caller can report and give up in one return statement. A
    // later message never replaces an earlier one, which keeps the innermost cause.
    bool Fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }

    // The integer field name of object (at where); a missing one is refused when required.
    bool Int(const json& object, const std::string& where, const char* name, int64_t min, int64_t max, int64_t& out,
             bool required) {
        const auto found = object.find(name);
        // A missing optional field leaves out untouched, so the caller must set its default before
        // the call, as ReadParts does with position.
        if (found == object.end()) return !required || Fail(where + "/" + name + ": missing");
        return Int(*found, where + "/" + name, min, max, out);
    }

    // Accepts whole JSON numbers only: 3.0 and "3" are both refused as not an integer. The range
    // must have a max of 0 or more, because max is also compared as an unsigned number.
    bool Int(const json& value, const std::string& where, int64_t min, int64_t max, int64_t& out) {
        const std::string range = " (" + std::to_string(min) + ".." + std::to_string(max) + ")";
        // Asked first because is_number_integer is true for unsigned numbers too. Without this
        // branch 18446744073709551615 would become -1 in int64_t and could pass a range that
        // allows negative values.
        if (value.is_number_unsigned()) {
            const uint64_t number = value.get<uint64_t>();
            if (number > uint64_t(max)) return Fail(where + ": out of range" + range);
            out = int64_t(number);
        } else if (value.is_number_integer()) {
            out = value.get<int64_t>();
        } else {
            return Fail(where + ": not an integer");
        }
        // Checks the lower bound for both branches: a part id of 0 gets through the unsigned
        // branch and is refused here with "(1..32767)". By now out has been written, so its value
        // means nothing when the result is false.
        return (out >= min && out <= max) || Fail(where + ": out of range" + range);
    }

    bool Point(const json& value, const std::string& where, EMUSICPOINT& point) {
        if (!value.is_object()) return Fail(where + ": not an object");
        if (!OnlyKeys(value, {"list", "slot", "measure", "pos"}, where)) return false;
        int64_t list, slot, measure, pos;
        if (!Int(value, where, "list", 0, 0xFFFF, list, true) ||
            !Int(value, where, "slot", INT16_MIN, INT16_MAX, slot, true) ||
            !Int(value, where, "measure", INT16_MIN, INT16_MAX, measure, true) ||
            !Int(value, where, "pos", INT32_MIN, INT32_MAX, pos, true))
            return false;
        // The casts lose nothing, since each value was read with the limits of the type it goes
        // into.
        point = {uint16_t(list), int16_t(slot), int16_t(measure), int32_t(pos)};
        return true;
    }

    // Refuses a misspelt field instead of silently ignoring it; the names are compared as text and
    // by exact case.
    bool OnlyKeys(const json& object, std::initializer_list<const char*> names, const std::string& where) {
        for (const auto& item : object.items())
            if (std::none_of(names.begin(), names.end(), [&](const char* name) { return item.key() == name; }))
                return Fail(where + "/" + item.key() + ": unknown field");
        return true;
    }

    std::string error;
};

// Everything a score file holds, read completely before a document is opened for it.
struct ParsedScore {
    std::string title;
    // The count from a numeric "staves" field; it stays 0 when the file gives a list there, and
    // the staves then come from the records.
    int16_t staves = 0;
    int16_t measures = 0;
    // Sorted by id once ReadParts is done, whatever the order in the file.
    std::vector<Part> parts;
    std::optional<EREGION> selection;
    RecordStore records;
    // Holds no entry for a part without records of its own, so a lookup by part id may find
    // nothing.
    std::map<int16_t, RecordStore> partRecords;              // by part id: each part's own records
    std::map<int16_t, PartDefinitionFields> partDefinitions; // by part id: list position and name block
    std::optional<std::vector<std::u16string>> fonts;        // the font table; nullopt: a new document's
    FileCells frames;                                        // entries and notes per cell layer (FramesFile.h)
};

// Declared ahead of its definition because ReadRecords calls it.
bool ReadRecord(Reader& reader, const json& record, RecordStore& records, const std::string& where);

// A list of generic records at where into store.
bool ReadRecords(Reader& reader, const json& list, RecordStore& store, const std::string& where) {
    if (!list.is_array()) return reader.Fail(where + ": not an array");
    for (size_t i = 0; i < list.size(); ++i)
        if (!ReadRecord(reader, list[i], store, where + "/" + std::to_string(i))) return false;
    return true;
}

// A part's own records: its per-view records and its copies of linked records (ViewRecords.h).
// Both are in the generic form or in readable lists, as the score's.
bool ReadPartRecords(Reader& reader, const json& part, int16_t id, ParsedScore& score, const std::string& where) {
    // Filled apart from the score's records, so the same tag and key may occur in the score and in
    // several parts without counting as given twice.
    RecordStore store;
    if (const auto records = part.find("records");
        records != part.end() && !ReadRecords(reader, *records, store, where + "/records"))
        return false;
    if (!ReadMarkings(part, store, reader.error, where)) return false;
    if (store.Count(0) != 0) score.partRecords[id] = std::move(store);
    return true;
}

// A part copies only records the score has.
bool CheckPartCopies(Reader& reader, const ParsedScore& score) {
    // Must run after all the score's records are in: ReadScore reads "parts" before "records", so
    // the same check made while reading a part would refuse valid copies.
    for (const auto& [id, store] : score.partRecords)
        for (const auto& [tag, byKey] : store.All()) {
            // A per-view record belongs to the part alone and needs no counterpart in the score.
            if (IsPerViewTag(tag)) continue;
            // Only the key has to exist in the score; the bytes of the part's copy may differ.
            for (const auto& [key, bytes] : *byKey)
                if (!score.records.Find(tag, key))
                    return reader.Fail("/parts: part " + std::to_string(id) + " record " + TagText(tag) +
                                       ": a copy of a record the score lacks");
        }
    return true;
}

// A part's fields, and the readable lists of its own records.
bool PartKeysKnown(Reader& reader, const json& part, const std::string& where) {
    static constexpr std::array kFields = {"id", "name", "position", "nameBlock", "records"};
    for (const auto& item : part.items())
        if (std::find(kFields.begin(), kFields.end(), item.key()) == kFields.end() && !IsMarkingList(item.key()))
            return reader.Fail(where + "/" + item.key() + ": unknown field");
    return true;
}

bool ReadParts(Reader& reader, const json& parts, ParsedScore& score) {
    if (!parts.is_array()) return reader.Fail("/parts: not an array");
    std::set<int16_t> ids;
    for (size_t i = 0; i < parts.size(); ++i) {
        const json& part = parts[i];
        const std::string where = "/parts/" + std::to_string(i);
        int64_t id;
        if (!part.is_object()) return reader.Fail(where + ": not an object");
        if (!PartKeysKnown(reader, part, where) || !reader.Int(part, where, "id", 1, INT16_MAX, id, true)) return false;
        // Reader::Int leaves these values alone when the fields are absent, so part 7 without a
        // position gets position 7 and name block 0.
        int64_t position = id, nameBlock = 0; // a part without a position keeps its place at the end
        if (!reader.Int(part, where, "position", INT16_MIN, INT16_MAX, position, false) ||
            !reader.Int(part, where, "nameBlock", 0, 0xFFFF, nameBlock, false))
            return false;
        score.partDefinitions[int16_t(id)] = {int16_t(position), uint16_t(nameBlock)};
        // The definition stored just above has already overwritten the earlier part's by now,
        // which does no harm because a repeated id ends the whole read.
        if (!ids.insert(int16_t(id)).second)
            return reader.Fail(where + "/id: part " + std::to_string(id) + " given twice");
        const auto name = part.find("name");
        if (name != part.end() && !name->is_string()) return reader.Fail(where + "/name: not text");
        score.parts.push_back({int16_t(id), name != part.end() ? name->get<std::string>() : std::string()});
        if (!ReadPartRecords(reader, part, int16_t(id), score, where)) return false;
    }
    // Orders the parts by id; their place in the part list is kept separately, as the position in
    // partDefinitions.
    std::sort(score.parts.begin(), score.parts.end(), [](const Part& a, const Part& b) { return a.id < b.id; });
    return true;
}

bool ReadSelection(Reader& reader, const json& selection, ParsedScore& score) {
    // SaveScore writes null for a document without a selection, so null has to read back as none.
    if (selection.is_null()) return true;
    if (!selection.is_object()) return reader.Fail("/selection: not an object");
    if (!reader.OnlyKeys(selection, {"start", "end"}, "/selection")) return false;
    // Has to come before the lookups below: operator[] on a const json object requires the key to
    // exist.
    if (!selection.contains("start") || !selection.contains("end"))
        return reader.Fail("/selection: needs start and end");
    EREGION region{};
    if (!reader.Point(selection["start"], "/selection/start", region.start) ||
        !reader.Point(selection["end"], "/selection/end", region.end))
        return false;
    score.selection = region;
    return true;
}

// A point of the score's own list lies on one of its slots, in one of its measures.
bool CheckPoint(Reader& reader, const EMUSICPOINT& point, const ScoreExtent& extent, const std::string& where) {
    const int16_t slot = point.slot, measure = point.meas;
    const int32_t pos = point.pos;
    // Slots count from 1: with three staves, slots 1 to 3 pass, and 0 or 4 is refused. Slots of
    // any list other than 0 are not compared with the staves.
    if (point.iuList == 0 && (slot < 1 || size_t(slot) > extent.staves.size()))
        return reader.Fail(where + "/slot: the score's list has " + std::to_string(extent.staves.size()) + " slots");
    // Measures count from 1 as well, so a score with no measures can have no selection.
    if (measure < 1 || measure > extent.measures)
        return reader.Fail(where + "/measure: the score has " + std::to_string(extent.measures) + " measures");
    if (pos < 0) return reader.Fail(where + "/pos: before the start of the measure");
    return true;
}

bool CheckSelection(Reader& reader, const ParsedScore& score, const ScoreExtent& extent) {
    if (!score.selection) return true;
    const EMUSICPOINT start = score.selection->start, end = score.selection->end;
    if (!CheckPoint(reader, start, extent, "/selection/start") || !CheckPoint(reader, end, extent, "/selection/end"))
        return false;
    if (start.iuList != end.iuList) return reader.Fail("/selection/end/list: not the start's list");
    // Pairs compare by measure first and by position only within the same measure: from measure 2,
    // position 1024 to measure 3, position 0 runs forward, while measure 2, position 512 would lie
    // before that start. The casts copy the fields, which a packed point needs before they can
    // bind to make_pair's references.
    const auto startAt = std::make_pair(int16_t(start.meas), int32_t(start.pos));
    const auto endAt = std::make_pair(int16_t(end.meas), int32_t(end.pos));
    // Slots are compared on their own, so an end on a higher staff is refused even when it lies
    // later in time. Equal start and end points are accepted.
    if (endAt < startAt || int16_t(end.slot) < int16_t(start.slot))
        return reader.Fail("/selection/end: before the start");
    return true;
}

// The staves and measures of the score as read: the staff count and the staff records, the
// measure count and the measure records.
ScoreExtent ExtentOf(const ParsedScore& score) {
    // Joins the counts with the records: a count of 2 plus a Staff record numbered 5 gives staves
    // 1, 2 and 5, so the score's list has three slots. It has to be called after every section
    // that adds records has been read.
    ScoreExtent extent;
    for (int16_t staff = 1; staff <= score.staves; ++staff)
        extent.staves.insert(staff);
    if (const RecordStore::Records* staves = score.records.Of(tag::Staff))
        for (const auto& [key, bytes] : *staves)
            if (key.fields[0] >= 1 && key.fields[0] <= 0x7FFF) extent.staves.insert(int16_t(key.fields[0]));
    extent.measures = score.measures;
    // Keys are ordered by their first field, so the last record holds the highest measure number.
    // A count of 4 with a last record of 10 gives 10, and numbers above 0x7FFF are capped to fit
    // int16_t.
    if (const RecordStore::Records* measures = score.records.Of(tag::Meas); measures && !measures->empty())
        extent.measures = std::max<int16_t>(extent.measures,
                                            int16_t(std::min<uint32_t>(measures->rbegin()->first.fields[0], 0x7FFF)));
    return extent;
}

bool ReadRecord(Reader& reader, const json& record, RecordStore& records, const std::string& where) {
    if (!record.is_object()) return reader.Fail(where + ": not an object");
    if (!reader.OnlyKeys(record, {"tag", "key", "bytes"}, where)) return false;
    const auto tagText = record.find("tag");
    uint32_t tag;
    if (tagText == record.end() || !tagText->is_string() || !ParseTagText(tagText->get<std::string>(), tag))
        return reader.Fail(where + "/tag: not four characters");
    const auto keyValue = record.find("key");
    // The tag decides how many key fields there are and how large each may be, so it must be
    // parsed before the key.
    const KeyFields fields = KeyFieldsOf(tag);
    if (keyValue == record.end() || !keyValue->is_array() || keyValue->size() != size_t(fields.count))
        return reader.Fail(where + "/key: the key of " + TagText(tag) + " needs " + std::to_string(fields.count) +
                           " fields");
    RecordKey key;
    for (int field = 0; field < fields.count; ++field) {
        int64_t value;
        if (!reader.Int((*keyValue)[field], where + "/key/" + std::to_string(field), 0, KeyFieldMax(tag, field), value))
            return false;
        key.fields[field] = uint32_t(value);
    }
    // In a key, 0xFFFF asks the store to append after the last incidence. Put stores keys as they
    // are, so the value would end up as a real incidence.
    if (fields.incidence >= 0 && key.fields[fields.incidence] == kNewIncidence)
        return reader.Fail(where + "/key/" + std::to_string(fields.incidence) +
                           ": incidence 65535 is not a stored incidence");
    const auto bytesText = record.find("bytes");
    RecordBytes bytes;
    if (bytesText == record.end() || !bytesText->is_string() ||
        !ParseHex(bytesText->get<std::string>(), kMaxRecordBytes, bytes))
        return reader.Fail(where + "/bytes: not hex of at most " + std::to_string(kMaxRecordBytes) + " bytes");
    // Also finds clashes between sections: preferences go into the same store before "records" is
    // read, so a generic record repeating one of them is refused.
    if (records.Find(tag, key)) return reader.Fail(where + "/key: the record " + TagText(tag) + " is given twice");
    records.Put(tag, key, bytes);
    return true;
}

// Messages of the readable sections that do not start with a path get the section's.
bool InSection(Reader& reader, const char* section, bool read) {
    // A message such as "bad value" becomes "/preferences: bad value"; one that already starts
    // with a slash is left as it is.
    if (!read && !reader.error.empty() && reader.error.front() != '/')
        reader.error = std::string("/") + section + ": " + reader.error;
    return read;
}

bool ReadScore(Reader& reader, const json& file, ParsedScore& score) {
    if (!file.is_object()) return reader.Fail("/: a score file is a JSON object");
    static constexpr std::array kSections = {"title",       "staves",  "measures", "parts", "selection",
                                             "preferences", "records", "entries",  "fonts", "multimeasureRests"};
    // Unknown names are refused before any section is read, so a misspelt section cannot pass as
    // an absent one.
    for (const auto& item : file.items())
        if (std::find(kSections.begin(), kSections.end(), item.key()) == kSections.end() && !IsMarkingList(item.key()))
            return reader.Fail("/" + item.key() + ": unknown field");
    // Calling emplace makes score.fonts hold a table, even an empty one, which later tells
    // LoadScore to replace the new document's fonts.
    if (file.contains("fonts"))
        if (const auto bad = ReadFontTable(file["fonts"], score.fonts.emplace())) return reader.Fail("/fonts: " + *bad);
    if (file.contains("title")) {
        if (!file["title"].is_string()) return reader.Fail("/title: not text");
        score.title = file["title"].get<std::string>();
    }
    int64_t staves = 0, measures = 0;
    // Both fields may be either a count or a list. A list is skipped here and read by
    // ReadScoreStructure, and the count keeps its 0.
    if ((!IsStructureList(file, "staves") && !reader.Int(file, "", "staves", 0, kMaxScoreStaves, staves, false)) ||
        (!IsStructureList(file, "measures") && !reader.Int(file, "", "measures", 0, INT16_MAX, measures, false)))
        return false;
    score.staves = int16_t(staves);
    score.measures = int16_t(measures);
    if (file.contains("parts") && !ReadParts(reader, file["parts"], score)) return false;
    if (file.contains("selection") && !ReadSelection(reader, file["selection"], score)) return false;
    if (file.contains("preferences") &&
        !InSection(reader, "preferences", ReadPreferenceRecords(file["preferences"], score.records, reader.error)))
        return false;
    if (file.contains("records") && !ReadRecords(reader, file["records"], score.records, "/records")) return false;
    if (!ReadMarkings(file, score.records, reader.error)) return false;
    if (!ReadScoreStructure(file, score.records, reader.error)) return false;
    if (!InSection(reader, "multimeasureRests", ReadMultimeasureRests(file, score.records, reader.error))) return false;
    // Taken only now because generic records, markings and the structure lists can all add to the
    // records it looks at; the frames and the selection are then checked against it.
    const ScoreExtent extent = ExtentOf(score);
    if (!ReadFrames(file, extent, score.frames, reader.error)) return false;
    return CheckSelection(reader, score, extent) && CheckPartCopies(reader, score);
}

json PointJson(const EMUSICPOINT& point) {
    // Copied out first: the point is packed, its fields may not be bound to references.
    const uint16_t list = point.iuList;
    const int16_t slot = point.slot, measure = point.meas;
    const int32_t pos = point.pos;
    // The names must stay those that Reader::Point accepts and requires, or a saved selection
    // could not be read back.
    return {{"list", list}, {"slot", slot}, {"measure", measure}, {"pos", pos}};
}

// The generic form of the records of store, but for those a readable form covers.
json RecordsJson(const RecordStore& store, const RecordStore& covered = {}) {
    json records = json::array();
    for (const auto& [tag, byKey] : store.All()) {
        // Writes only the significant fields, the same number ReadRecord demands for this tag; the
        // unused ones are 0 in any case.
        const int count = KeyFieldsOf(tag).count;
        for (const auto& [key, bytes] : *byKey) {
            if (covered.Find(tag, key)) continue;
            json fields = json::array();
            for (int field = 0; field < count; ++field)
                fields.push_back(key.fields[field]);
            records.push_back({{"tag", TagText(tag)}, {"key", fields}, {"bytes", HexText(bytes)}});
        }
    }
    return records;
}

} // namespace

// Writes the highest byte first and escapes what is not printable ASCII: 0x41420043 becomes
// AB\x00C. The backslash is escaped too, so that ParseTagText can take every backslash as the
// start of an escape.
std::string TagText(uint32_t tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t byte = uint8_t(tag >> shift);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text.push_back(char(byte));
        } else {
            // Room for the backslash, the x, two hex digits and the closing zero.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

// Reverses TagText, and also accepts an escape for a printable byte, so \x41 and A mean the same.
// On failure tag keeps its old value.
bool ParseTagText(const std::string& text, uint32_t& tag) {
    uint32_t value = 0;
    int bytes = 0;
    for (size_t i = 0; i < text.size(); ++bytes) {
        // Stops at a fifth byte, before the shift below would push the first one out of value.
        if (bytes == 4) return false;
        uint8_t byte = uint8_t(text[i]);
        if (byte == '\\') {
            // An escape takes four characters; testing i + 3 first keeps the reads after it inside
            // the text.
            if (i + 3 >= text.size() || text[i + 1] != 'x' || !IsHexDigit(text[i + 2]) || !IsHexDigit(text[i + 3]))
                return false;
            byte = uint8_t(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 4;
        } else {
            if (byte < 0x20 || byte >= 0x7F) return false;
            ++i;
        }
        value = (value << 8) | byte;
    }
    if (bytes != 4) return false;
    tag = value;
    return true;
}

// Returns id 0 with a message when the read fails; no document has been asked for at that point.
ScoreLoadResult LoadScore(const json& file) {
    Reader reader;
    ParsedScore score;
    if (!ReadScore(reader, file, score)) return {0, reader.error};
    Host& host = Host::Get();
    const int16_t id = host.NewDocument(score.title);
    Document& document = *host.Internal().Find(id);
    // The defaults go in after the read, so its duplicate check never meets them, and before the
    // records are moved into the document.
    AddMissingDefaultPreferences(score.records);
    AddScoreFileDefaults(score.records, score.staves, score.measures);
    FoldFontPrefViews(score.records);
    // Needs score.records still in place as the second argument, so it must stay above the move
    // that empties them.
    for (auto& [part, records] : score.partRecords)
        FoldFontPrefViews(records, &score.records);
    document.content.records = std::move(score.records);
    // Without a "fonts" section the table that the new document came with stays.
    if (score.fonts) document.content.fonts = std::move(*score.fonts);
    document.content.staves = score.staves;
    document.content.measures = score.measures;
    InstallFrames(document.content, std::move(score.frames));
    document.content.parts = std::move(score.partRecords);
    document.parts = std::move(score.parts);
    // Comes after the records and parts have been assigned, so neither assignment can wipe out
    // what it puts into the document.
    PutPartDefinitions(document, score.partDefinitions);
    document.selection = score.selection;
    return {id, {}};
}

namespace {

// "line:column" (both from 1) of the byte after offset bytes of text, where the parser stopped.
std::string SyntaxPlace(const std::string& text, size_t offset) {
    // The parser counts bytes from 1, so the offending byte sits at offset - 1. For an "x" on the
    // second line after one space, as byte 4 of the text, offset becomes 3 and the loop passes the
    // brace, the newline and the space, giving 2:2. Columns count bytes, so a character of several
    // UTF-8 bytes moves the column by more than one.
    offset = std::min(offset > 0 ? offset - 1 : 0, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

} // namespace

ScoreLoadResult LoadScoreFile(const std::string& path) {
    std::error_code error;
    // Fails through error instead of throwing when there is no such file. Asking for the size
    // first keeps an oversized file from being read into memory.
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return {0, "cannot read " + path};
    if (size > kMaxScoreFileBytes) return {0, path + " is larger than a score file may be"};
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty one passes and is reported by the parser
    // at 1:1.
    if (!in) return {0, "cannot read " + path};
    json file;
    try {
        file = json::parse(text.str());
    } catch (const json::parse_error& error) {
        return {0, path + ":" + SyntaxPlace(text.str(), error.byte) + ": not valid JSON"};
    }
    ScoreLoadResult result = LoadScore(file);
    // Puts the file in front of the JSON path, as in "a.json: /title: not text".
    if (!result) result.error = path + ": " + result.error;
    return result;
}

json SaveScore(int16_t document) {
    const Document* found = Host::Get().Internal().Find(document);
    // The null result stands for an unknown document, which WriteScoreFile turns into its own
    // message.
    if (!found) return nullptr;
    json parts = json::array();
    for (const auto& part : found->parts) {
        json entry = {{"id", part.id}, {"name", part.name}};
        if (const auto definition = PartDefinitionOf(*found, part.id)) {
            entry["position"] = definition->listPosition;
            // Left out when 0, the value ReadParts assumes for a missing field.
            if (definition->nameBlock) entry["nameBlock"] = definition->nameBlock;
        }
        // AddMarkingsJson runs first, as an argument: it puts the readable lists into entry and
        // returns the records they cover, which RecordsJson then skips. This way no record is
        // written twice, which ReadRecord would refuse.
        if (const auto own = found->content.parts.find(part.id); own != found->content.parts.end())
            if (json records = RecordsJson(own->second, AddMarkingsJson(own->second, entry)); !records.empty())
                entry["records"] = std::move(records);
        parts.push_back(std::move(entry));
    }
    json selection = nullptr;
    if (found->selection)
        selection = {{"start", PointJson(found->selection->start)}, {"end", PointJson(found->selection->end)}};
    const RecordStore differing = WithoutScoreFileDefaults(found->content.records);
    json score = {{"title", found->title},
                  {"staves", StavesJson(found->content)},
                  {"measures", MeasuresJson(found->content)},
                  {"parts", parts},
                  {"selection", selection}};
    // The readable lists take what the other readable forms leave (a staff's name block is the
    // staff's), and the generic form what none of them takes.
    const RecordStore rest = WithoutPartDefinitions(
        *found, WithoutReadableMultimeasureRests(WithoutReadableScoreStructure(WithoutReadablePreferences(differing))));
    // Needs score to exist already, since the lists are added to it, and must precede the
    // "records" line, which leaves out what is returned here.
    const RecordStore markings = AddMarkingsJson(rest, score);
    // Made from the document's full records, because rest has already been through
    // WithoutReadablePreferences.
    score["preferences"] = PreferenceRecordsJson(found->content.records);
    score["records"] = RecordsJson(rest, markings);
    // A font table only when it is not a new document's.
    if (json fonts = FontTableJson(found->content); !fonts.is_null()) score["fonts"] = std::move(fonts);
    // Multimeasure rests only when the document has some readable ones.
    if (json rests = MultimeasureRestsJson(found->content.records); !rests.empty())
        score["multimeasureRests"] = std::move(rests);
    // Entries only when the document has some, so that files without music stay as they were.
    if (!found->content.frames.AllCells().empty()) score["entries"] = FramesJson(found->content.frames);
    return score;
}

namespace {

// A temporary file beside path, open for writing; -1 when none can be made.
int OpenTemporaryBeside(const std::string& path, std::string& temporary) {
    const std::filesystem::path target(path);
    // A bare name such as "a.json" has no parent path, so the current folder is used. The
    // temporary file must share the target's folder because rename works only within one file
    // system.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp writes the chosen letters over the XXXXXX in place, so temporary then holds the real
    // name. The caller has to close the descriptor and rename or remove the file.
    return mkstemp(temporary.data());
}

// The file keeps the mode of the one it replaces; a new one gets what the user's mask allows.
mode_t ModeFor(const std::string& path) {
    struct stat existing {};
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    if (stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    // The mask can only be read by setting a new one, so it is set to 0 and put back at once. With
    // a mask of 022 a new file gets 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A single write may take only part of the text, so the loop goes on from what was written. An
// interrupted call is repeated, and a count of 0 is a failure, which keeps the loop from running
// forever.
bool WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += size_t(count);
    }
    return true;
}

// Lets a caller pass a null error when it does not want the reason.
bool Refuse(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

} // namespace

// Tests by doing what WriteScoreFile does first, making a temporary file in the target's folder,
// and removes it again. The target itself is neither opened nor changed.
bool CheckScoreFileWritable(const std::string& path, std::string& error) {
    std::error_code code;
    if (path.empty()) return Refuse(&error, "no file name");
    if (std::filesystem::is_directory(path, code)) return Refuse(&error, path + " is a folder");
    std::string temporary;
    const int fd = OpenTemporaryBeside(path, temporary);
    if (fd < 0) return Refuse(&error, path + ": cannot write in its folder (" + std::strerror(errno) + ")");
    close(fd);
    std::remove(temporary.c_str());
    return true;
}

bool WriteScoreFile(const json& score, const std::string& path, std::string* error) {
    if (score.is_null()) return Refuse(error, "no such document");
    if (std::filesystem::is_directory(path)) return Refuse(error, path + " is a folder");
    // Non-ASCII text is written as UTF-8, not as escapes. With the replace handler an invalid
    // byte, perhaps in a title, becomes the replacement character, where the default handler would
    // throw and lose the save.
    const std::string text = score.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::string temporary;
    const int fd = OpenTemporaryBeside(path, temporary);
    if (fd < 0) return Refuse(error, path + ": cannot write in its folder (" + std::strerror(errno) + ")");
    // mkstemp makes a file only its owner may read and write, hence the fchmod. The fsync comes
    // before the rename so that the target's name does not pass to data that has not reached the
    // disk.
    const bool written = fchmod(fd, ModeFor(path)) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    // Kept because the close below may change errno.
    const int writeError = errno;
    // close stands first so that it runs after a failed write too; the rename is reached only when
    // everything before it worked. Until then the old file at path is unchanged.
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Picked before std::remove, which may set errno itself: after a good write the error
        // comes from close or rename, otherwise from the step that failed earlier.
        const int failure = written ? errno : writeError;
        std::remove(temporary.c_str());
        return Refuse(error, path + ": cannot be written (" + std::strerror(failure) + ")");
    }
    return true;
}

// An unknown document needs no check here: SaveScore returns null for it, and WriteScoreFile
// refuses that before it touches the path.
bool SaveScoreFile(int16_t document, const std::string& path) {
    return WriteScoreFile(SaveScore(document), path);
}

json DocumentJson(int16_t document) {
    return SaveScore(document);
}

} // namespace simhost
