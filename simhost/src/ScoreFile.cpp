#include "simhost/ScoreFile.h"

#include "DocumentDefaults.h"
#include "Documents.h"
#include "FontPreferences.h"
#include "FramesFile.h"
#include "HostState.h"
#include "MultimeasureRestsFile.h"
#include "ScoreFileDefaults.h"
#include "ScorePreferences.h"
#include "ScoreStructureFile.h"
#include "ViewRecords.h"

#include <algorithm>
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
constexpr size_t kMaxRecordBytes = 1u << 20;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

std::string HexText(const RecordBytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

bool ParseHex(const std::string& text, RecordBytes& bytes) {
    if (text.size() % 2 || text.size() / 2 > kMaxRecordBytes) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) return false;
        bytes.push_back(uint8_t(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
    }
    return true;
}

// A score file being read: the first error found stops the read.
class Reader {
public:
    bool Fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }

    bool Int(const json& object, const char* name, int64_t min, int64_t max, int64_t& out, bool required) {
        const auto found = object.find(name);
        if (found == object.end()) return !required || Fail(std::string("missing \"") + name + "\"");
        return Int(*found, name, min, max, out);
    }

    bool Int(const json& value, const std::string& what, int64_t min, int64_t max, int64_t& out) {
        if (value.is_number_unsigned()) {
            const uint64_t number = value.get<uint64_t>();
            if (number > uint64_t(max)) return Fail(what + " out of range");
            out = int64_t(number);
        } else if (value.is_number_integer()) {
            out = value.get<int64_t>();
        } else {
            return Fail(what + " is not an integer");
        }
        return (out >= min && out <= max) || Fail(what + " out of range");
    }

    bool Point(const json& value, const std::string& what, EMUSICPOINT& point) {
        if (!value.is_object()) return Fail(what + " is not an object");
        if (!OnlyKeys(value, {"list", "slot", "measure", "pos"}, what)) return false;
        int64_t list, slot, measure, pos;
        if (!Int(value, "list", 0, 0xFFFF, list, true) || !Int(value, "slot", INT16_MIN, INT16_MAX, slot, true) ||
            !Int(value, "measure", INT16_MIN, INT16_MAX, measure, true) ||
            !Int(value, "pos", INT32_MIN, INT32_MAX, pos, true))
            return false;
        point = {uint16_t(list), int16_t(slot), int16_t(measure), int32_t(pos)};
        return true;
    }

    bool OnlyKeys(const json& object, std::initializer_list<const char*> names, const std::string& what) {
        for (const auto& [key, value] : object.items()) {
            bool known = false;
            for (const char* name : names)
                known = known || key == name;
            if (!known) return Fail(what + ": unknown field \"" + key + "\"");
        }
        return true;
    }

    std::string error;
};

// Everything a score file holds, read completely before a document is opened for it.
struct ParsedScore {
    std::string title;
    int16_t staves = 0;
    int16_t measures = 0;
    std::vector<Part> parts;
    std::optional<EREGION> selection;
    RecordStore records;
    std::map<int16_t, RecordStore> partRecords;              // by part id: each part's own records
    std::map<int16_t, PartDefinitionFields> partDefinitions; // by part id: list position and name block
    std::optional<std::vector<std::u16string>> fonts;        // the font table; nullopt: a new document's
    FrameStore frames;                                       // entries and notes per cell layer (FramesFile.h)
};

bool ReadRecord(Reader& reader, const json& record, RecordStore& records);

// A part's own records: its per-view records and its copies of linked records (ViewRecords.h).
bool ReadPartRecords(Reader& reader, const json& part, int16_t id, ParsedScore& score) {
    const auto records = part.find("records");
    if (records == part.end()) return true;
    if (!records->is_array()) return reader.Fail("the records of part " + std::to_string(id) + " are not an array");
    RecordStore store;
    for (const auto& record : *records)
        if (!ReadRecord(reader, record, store)) return false;
    if (store.Count(0) != 0) score.partRecords[id] = std::move(store);
    return true;
}

// A part copies only records the score has.
bool CheckPartCopies(Reader& reader, const ParsedScore& score) {
    for (const auto& [id, store] : score.partRecords)
        for (const auto& [tag, byKey] : store.All()) {
            if (IsPerViewTag(tag)) continue;
            for (const auto& [key, bytes] : *byKey)
                if (!score.records.Find(tag, key))
                    return reader.Fail("part " + std::to_string(id) + " record " + TagText(tag) +
                                       ": a copy of a record the score lacks");
        }
    return true;
}

bool ReadParts(Reader& reader, const json& parts, ParsedScore& score) {
    if (!parts.is_array()) return reader.Fail("\"parts\" is not an array");
    std::set<int16_t> ids;
    for (const auto& part : parts) {
        int64_t id;
        if (!part.is_object()) return reader.Fail("a part is not an object");
        if (!reader.OnlyKeys(part, {"id", "name", "position", "nameBlock", "records"}, "part") ||
            !reader.Int(part, "id", 1, INT16_MAX, id, true))
            return false;
        int64_t position = id, nameBlock = 0; // a part without a position keeps its place at the end
        if (!reader.Int(part, "position", INT16_MIN, INT16_MAX, position, false) ||
            !reader.Int(part, "nameBlock", 0, 0xFFFF, nameBlock, false))
            return false;
        score.partDefinitions[int16_t(id)] = {int16_t(position), uint16_t(nameBlock)};
        if (!ids.insert(int16_t(id)).second) return reader.Fail("part " + std::to_string(id) + " given twice");
        const auto name = part.find("name");
        if (name != part.end() && !name->is_string()) return reader.Fail("a part name is not text");
        score.parts.push_back({int16_t(id), name != part.end() ? name->get<std::string>() : std::string()});
        if (!ReadPartRecords(reader, part, int16_t(id), score)) return false;
    }
    std::sort(score.parts.begin(), score.parts.end(), [](const Part& a, const Part& b) { return a.id < b.id; });
    return true;
}

bool ReadSelection(Reader& reader, const json& selection, ParsedScore& score) {
    if (selection.is_null()) return true;
    if (!selection.is_object()) return reader.Fail("\"selection\" is not an object");
    if (!reader.OnlyKeys(selection, {"start", "end"}, "selection")) return false;
    if (!selection.contains("start") || !selection.contains("end")) return reader.Fail("selection needs start and end");
    EREGION region{};
    if (!reader.Point(selection["start"], "selection start", region.start) ||
        !reader.Point(selection["end"], "selection end", region.end))
        return false;
    score.selection = region;
    return true;
}

bool ReadRecord(Reader& reader, const json& record, RecordStore& records) {
    if (!record.is_object()) return reader.Fail("a record is not an object");
    if (!reader.OnlyKeys(record, {"tag", "key", "bytes"}, "record")) return false;
    const auto tagText = record.find("tag");
    uint32_t tag;
    if (tagText == record.end() || !tagText->is_string() || !ParseTagText(tagText->get<std::string>(), tag))
        return reader.Fail("a record's tag is not four characters");
    const std::string where = "record " + TagText(tag);
    const auto keyValue = record.find("key");
    const KeyFields fields = KeyFieldsOf(tag);
    if (keyValue == record.end() || !keyValue->is_array() || keyValue->size() != size_t(fields.count))
        return reader.Fail(where + ": key needs " + std::to_string(fields.count) + " fields");
    RecordKey key;
    for (int field = 0; field < fields.count; ++field) {
        int64_t value;
        if (!reader.Int((*keyValue)[field], where + " key", 0, KeyFieldMax(tag, field), value)) return false;
        key.fields[field] = uint32_t(value);
    }
    if (fields.incidence >= 0 && key.fields[fields.incidence] == kNewIncidence)
        return reader.Fail(where + ": incidence 65535 is not a stored incidence");
    const auto bytesText = record.find("bytes");
    RecordBytes bytes;
    if (bytesText == record.end() || !bytesText->is_string() || !ParseHex(bytesText->get<std::string>(), bytes))
        return reader.Fail(where + ": bytes are not hex of at most " + std::to_string(kMaxRecordBytes) + " bytes");
    if (records.Find(tag, key)) return reader.Fail(where + ": key given twice");
    records.Put(tag, key, bytes);
    return true;
}

bool ReadScore(Reader& reader, const json& file, ParsedScore& score) {
    if (!file.is_object()) return reader.Fail("a score file is a JSON object");
    if (!reader.OnlyKeys(file,
                         {"title", "staves", "measures", "parts", "selection", "preferences", "records", "entries",
                          "fonts", "multimeasureRests"},
                         "score"))
        return false;
    if (file.contains("fonts"))
        if (const auto bad = ReadFontTable(file["fonts"], score.fonts.emplace())) return reader.Fail(*bad);
    if (file.contains("title")) {
        if (!file["title"].is_string()) return reader.Fail("\"title\" is not text");
        score.title = file["title"].get<std::string>();
    }
    int64_t staves = 0, measures = 0;
    if ((!IsStructureList(file, "staves") && !reader.Int(file, "staves", 0, INT16_MAX, staves, false)) ||
        (!IsStructureList(file, "measures") && !reader.Int(file, "measures", 0, INT16_MAX, measures, false)))
        return false;
    score.staves = int16_t(staves);
    score.measures = int16_t(measures);
    if (file.contains("parts") && !ReadParts(reader, file["parts"], score)) return false;
    if (file.contains("selection") && !ReadSelection(reader, file["selection"], score)) return false;
    if (file.contains("preferences") && !ReadPreferenceRecords(file["preferences"], score.records, reader.error))
        return false;
    if (file.contains("records")) {
        if (!file["records"].is_array()) return reader.Fail("\"records\" is not an array");
        for (const auto& record : file["records"])
            if (!ReadRecord(reader, record, score.records)) return false;
    }
    if (!ReadScoreStructure(file, score.records, reader.error)) return false;
    if (!ReadMultimeasureRests(file, score.records, reader.error)) return false;
    if (!ReadFrames(file, score.frames, reader.error)) return false;
    return CheckPartCopies(reader, score);
}

json PointJson(const EMUSICPOINT& point) {
    // Copied out first: the point is packed, its fields may not be bound to references.
    const uint16_t list = point.iuList;
    const int16_t slot = point.slot, measure = point.meas;
    const int32_t pos = point.pos;
    return {{"list", list}, {"slot", slot}, {"measure", measure}, {"pos", pos}};
}

json RecordsJson(const RecordStore& store) {
    json records = json::array();
    for (const auto& [tag, byKey] : store.All()) {
        const int count = KeyFieldsOf(tag).count;
        for (const auto& [key, bytes] : *byKey) {
            json fields = json::array();
            for (int field = 0; field < count; ++field)
                fields.push_back(key.fields[field]);
            records.push_back({{"tag", TagText(tag)}, {"key", fields}, {"bytes", HexText(bytes)}});
        }
    }
    return records;
}

} // namespace

std::string TagText(uint32_t tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t byte = uint8_t(tag >> shift);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text.push_back(char(byte));
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

bool ParseTagText(const std::string& text, uint32_t& tag) {
    uint32_t value = 0;
    int bytes = 0;
    for (size_t i = 0; i < text.size(); ++bytes) {
        if (bytes == 4) return false;
        uint8_t byte = uint8_t(text[i]);
        if (byte == '\\') {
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

ScoreLoadResult LoadScore(const json& file) {
    Reader reader;
    ParsedScore score;
    if (!ReadScore(reader, file, score)) return {0, reader.error};
    Host& host = Host::Get();
    const int16_t id = host.NewDocument(score.title);
    Document& document = *host.Internal().Find(id);
    AddMissingDefaultPreferences(score.records);
    AddScoreFileDefaults(score.records, score.staves, score.measures);
    FoldFontPrefViews(score.records);
    for (auto& [part, records] : score.partRecords)
        FoldFontPrefViews(records, &score.records);
    document.content.records = std::move(score.records);
    if (score.fonts) document.content.fonts = std::move(*score.fonts);
    document.content.staves = score.staves;
    document.content.measures = score.measures;
    InstallFrames(document.content, std::move(score.frames));
    document.content.parts = std::move(score.partRecords);
    document.parts = std::move(score.parts);
    PutPartDefinitions(document, score.partDefinitions);
    document.selection = score.selection;
    return {id, {}};
}

ScoreLoadResult LoadScoreFile(const std::string& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return {0, "cannot read " + path};
    if (size > kMaxScoreFileBytes) return {0, path + " is larger than a score file may be"};
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return {0, "cannot read " + path};
    const json file = json::parse(text.str(), nullptr, false);
    if (file.is_discarded()) return {0, path + " is not valid JSON"};
    ScoreLoadResult result = LoadScore(file);
    if (!result) result.error = path + ": " + result.error;
    return result;
}

json SaveScore(int16_t document) {
    const Document* found = Host::Get().Internal().Find(document);
    if (!found) return nullptr;
    json parts = json::array();
    for (const auto& part : found->parts) {
        json entry = {{"id", part.id}, {"name", part.name}};
        if (const auto definition = PartDefinitionOf(*found, part.id)) {
            entry["position"] = definition->listPosition;
            if (definition->nameBlock) entry["nameBlock"] = definition->nameBlock;
        }
        if (const auto own = found->content.parts.find(part.id); own != found->content.parts.end())
            entry["records"] = RecordsJson(own->second);
        parts.push_back(std::move(entry));
    }
    json selection = nullptr;
    if (found->selection)
        selection = {{"start", PointJson(found->selection->start)}, {"end", PointJson(found->selection->end)}};
    json score = {
        {"title", found->title},
        {"staves", StavesJson(found->content)},
        {"measures", MeasuresJson(found->content)},
        {"parts", parts},
        {"selection", selection},
        {"preferences", PreferenceRecordsJson(found->content.records)},
        {"records", RecordsJson(WithoutPartDefinitions(
                        *found, WithoutReadableMultimeasureRests(WithoutReadableScoreStructure(
                                    WithoutReadablePreferences(WithoutScoreFileDefaults(found->content.records))))))}};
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
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    return mkstemp(temporary.data());
}

// The file keeps the mode of the one it replaces; a new one gets what the user's mask allows.
mode_t ModeFor(const std::string& path) {
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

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

bool Refuse(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

} // namespace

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
    const std::string text = score.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::string temporary;
    const int fd = OpenTemporaryBeside(path, temporary);
    if (fd < 0) return Refuse(error, path + ": cannot write in its folder (" + std::strerror(errno) + ")");
    const bool written = fchmod(fd, ModeFor(path)) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = written ? errno : writeError;
        std::remove(temporary.c_str());
        return Refuse(error, path + ": cannot be written (" + std::strerror(failure) + ")");
    }
    return true;
}

bool SaveScoreFile(int16_t document, const std::string& path) {
    return WriteScoreFile(SaveScore(document), path);
}

json DocumentJson(int16_t document) {
    return SaveScore(document);
}

} // namespace simhost
