/*
 * Turns the "entries" part of a JSON score file into cell lists and back again. Reading goes down
 * from cell to entry to note, and each level hands its JSON path on so that an error names the
 * exact spot. The first failure ends the reading, with false as the result and the message in
 * error. Cells are gathered apart from the document, and installing them is a separate step that
 * replaces what the document held. Writing names the known flag bits, puts the remaining bits in a
 * number, and leaves out many fields that are zero, which reading fills in again.
 */
#include "FramesFile.h"

#include "HostState.h"

#include "host/cells.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace simhost {

namespace {

using json = nlohmann::json;

// Checked before a cell's entries are allocated. The error text in ReadCell spells out the number,
// so change both together.
constexpr int kMaxFileEntriesPerCell = 4096;

// Reading and writing share this table, so a flag keeps the same name in both directions. A new
// name must also go into ReadEntry's list of allowed keys, or files using it are refused.
struct NamedFlag {
    const char* name;
    uint32_t bit;
};
// Entry flags with a name in the readable form; the note bit is told by "notes" / "rest".
constexpr NamedFlag kEntryFlags[] = {{"launchesVoice2", kEntryLaunchesVoice2},
                                     {"voice2", kEntryVoice2},
                                     {"grace", kEntryGrace},
                                     {"beamStart", kEntryBeamStart}};
// Must cover every bit in kEntryFlags: a bit missing here would be written twice, once by name and
// once inside the "flags" number.
constexpr uint32_t kNamedEntryBits = kEntryLaunchesVoice2 | kEntryVoice2 | kEntryGrace | kEntryBeamStart | kEntryNote;
constexpr uint32_t kTieBits = kNoteTieStart | kNoteTieEnd;

// Keeps the first message if one is already set, and returns false so that callers can report and
// leave in one statement.
bool Fail(std::string& error, const std::string& message) {
    if (error.empty()) error = message;
    return false;
}

// where is the JSON path of object; a field's errors name its own path.
bool Int(const json& object, const char* name, int64_t min, int64_t max, int64_t fallback, int64_t& out,
         std::string& error, const std::string& where) {
    // The fallback is not checked against min and max. ReadCell relies on this: staff and measure
    // have a minimum of 1 but fall back to 0, so 0 there can only mean the field was missing.
    const auto found = object.find(name);
    if (found == object.end()) {
        out = fallback;
        return true;
    }
    const std::string path = where + "/" + name;
    if (!found->is_number_integer()) return Fail(error, path + ": not an integer");
    // Unsigned values are compared as unsigned, because one above INT64_MAX would turn negative
    // when cast. With max 32767, the input 18446744073709551615 counts as too large and out is
    // capped at 32767. The cast of max needs it to be non-negative.
    const bool tooLarge =
        found->is_number_unsigned() ? found->get<uint64_t>() > uint64_t(max) : found->get<int64_t>() > max;
    out = found->is_number_unsigned() ? int64_t(std::min<uint64_t>(found->get<uint64_t>(), uint64_t(max)))
                                      : found->get<int64_t>();
    if (tooLarge || out < min)
        return Fail(error, path + ": out of range (" + std::to_string(min) + ".." + std::to_string(max) + ")");
    return true;
}

// A flag: true or false when given.
bool Bool(const json& object, const char* name, bool& out, std::string& error, const std::string& where) {
    const auto found = object.find(name);
    out = false;
    if (found == object.end()) return true;
    if (!found->is_boolean()) return Fail(error, where + "/" + name + ": not true or false");
    out = found->get<bool>();
    return true;
}

// Refuses unknown keys, so a misspelled optional field such as "hoffset" is an error instead of
// silently leaving hOffset at 0.
bool OnlyKeys(const json& object, std::initializer_list<const char*> names, std::string& error,
              const std::string& where) {
    for (const auto& item : object.items())
        if (std::none_of(names.begin(), names.end(), [&](const char* name) { return item.key() == name; }))
            return Fail(error, where + "/" + item.key() + ": unknown field");
    return true;
}

bool ReadNote(const json& value, EXNOTE& note, std::string& error, const std::string& where) {
    if (!value.is_object()) return Fail(error, where + ": not an object");
    if (!OnlyKeys(value, {"pitch", "alteration", "id", "flags", "tie"}, error, where)) return false;
    int64_t pitch, alteration, id, flags;
    if (!Int(value, "pitch", INT16_MIN, INT16_MAX, 0, pitch, error, where) ||
        !Int(value, "alteration", INT16_MIN, INT16_MAX, 0, alteration, error, where) ||
        !Int(value, "id", 0, INT16_MAX, 0, id, error, where) ||
        !Int(value, "flags", 0, UINT32_MAX, 0, flags, error, where))
        return false;
    uint32_t tie = 0;
    if (const auto found = value.find("tie"); found != value.end()) {
        // A value that is not a string becomes empty text and so ends in the same error as an
        // unknown word.
        const std::string text = found->is_string() ? found->get<std::string>() : std::string();
        if (text == "start")
            tie = kNoteTieStart;
        else if (text == "end")
            tie = kNoteTieEnd;
        else if (text == "both")
            tie = kTieBits;
        else
            return Fail(error, where + "/tie: \"start\", \"end\" or \"both\"");
    }
    note.displacement = int16_t(pitch);
    note.alteration = int16_t(alteration);
    note.noteID = int16_t(id);
    // Tie bits inside the "flags" number are dropped; only the "tie" field sets them.
    note.flags = (uint32_t(flags) & ~kTieBits) | tie;
    return true;
}

bool ReadEntry(const json& value, EXENTRY& entry, std::string& error, const std::string& where) {
    if (!value.is_object()) return Fail(error, where + ": not an object");
    if (!OnlyKeys(value,
                  {"number", "duration", "flags", "flags2", "hOffset", "notes", "note", "rest", "launchesVoice2",
                   "voice2", "grace", "beamStart"},
                  error, where))
        return false;
    int64_t number, duration, flags, flags2, hOffset;
    if (!Int(value, "number", 0, UINT32_MAX, 0, number, error, where) ||
        !Int(value, "duration", 1, INT16_MAX, 1024, duration, error, where) ||
        !Int(value, "flags", 0, UINT32_MAX, 0, flags, error, where) ||
        !Int(value, "flags2", 0, UINT16_MAX, 0, flags2, error, where) ||
        !Int(value, "hOffset", INT16_MIN, INT16_MAX, 0, hOffset, error, where))
        return false;
    // Clears the whole entry, so note slots beyond those given stay zero.
    entry = EXENTRY{};
    entry.entryNumber = uint32_t(number);
    entry.duration = int16_t(duration);
    entry.hOffset = int16_t(hOffset);
    entry.flags2 = uint16_t(flags2);
    // Bits that have a field of their own are ignored in the number, so "flags" cannot contradict
    // the named fields or the rest state.
    uint32_t bits = uint32_t(flags) & ~kNamedEntryBits;
    for (const NamedFlag& flag : kEntryFlags) {
        bool set = false;
        if (!Bool(value, flag.name, set, error, where)) return false;
        if (set) bits |= flag.bit;
    }
    bool rest = false, note = false;
    if (!Bool(value, "rest", rest, error, where) || !Bool(value, "note", note, error, where)) return false;
    const auto notes = value.find("notes");
    if (notes != value.end()) {
        // The size must be checked before the loop below, which writes into the entry's fixed note
        // array by index.
        if (!notes->is_array() || notes->size() > size_t(kMaxNotesPerEntry))
            return Fail(error, where + "/notes: not a list of at most 12 notes");
        if (rest && !notes->empty()) return Fail(error, where + "/rest: a rest has no notes");
        for (size_t i = 0; i < notes->size(); ++i) {
            EXNOTE read{};
            if (!ReadNote((*notes)[i], read, error, where + "/notes/" + std::to_string(i))) return false;
            entry.notes[i] = read;
        }
        entry.noteCount = int16_t(notes->size());
    }
    // "rest" wins over "note". An empty "notes" list or "note": true gives a note entry without
    // notes, while an entry with none of the three fields is a rest.
    if (!rest && (notes != value.end() || note)) bits |= kEntryNote;
    entry.flags = bits;
    return true;
}

bool ReadCell(const json& value, const ScoreExtent& extent, FileCells& cells, std::string& error,
              const std::string& where) {
    if (!value.is_object()) return Fail(error, where + ": not an object");
    if (!OnlyKeys(value, {"staff", "measure", "layer", "list"}, error, where)) return false;
    int64_t staff, measure, layer;
    if (!Int(value, "staff", 1, INT16_MAX, 0, staff, error, where) ||
        !Int(value, "measure", 1, INT16_MAX, 0, measure, error, where) ||
        !Int(value, "layer", 0, kStoredCellLayers - 1, 0, layer, error, where))
        return false;
    if (staff == 0) return Fail(error, where + "/staff: missing");
    if (measure == 0) return Fail(error, where + "/measure: missing");
    if (!extent.staves.count(int16_t(staff)))
        return Fail(error, where + "/staff: the score has no staff " + std::to_string(staff));
    if (measure > extent.measures)
        return Fail(error, where + "/measure: the score has " + std::to_string(extent.measures) + " measures");
    const auto list = value.find("list");
    if (list == value.end() || !list->is_array() || list->size() > size_t(kMaxFileEntriesPerCell))
        return Fail(error, where + "/list: not a list of at most 4096 entries");
    // The casts lose nothing, since Int has held all three values within int16_t. Staff and
    // measure count from 1, layer from 0.
    const FrameKey key{int16_t(staff), int16_t(measure), int16_t(layer)};
    // Without this check emplace would keep the first cell and drop the second unnoticed. A cell
    // with an empty list takes its key as well.
    if (cells.count(key))
        return Fail(error, where + ": the cell of staff " + std::to_string(staff) + ", measure " +
                               std::to_string(measure) + ", layer " + std::to_string(layer) + " is given twice");
    CellEntries entries(list->size());
    for (size_t i = 0; i < list->size(); ++i)
        if (!ReadEntry((*list)[i], entries[i], error, where + "/list/" + std::to_string(i))) return false;
    cells.emplace(key, std::move(entries));
    return true;
}

json NoteJson(const EXNOTE& note) {
    json value = {{"pitch", int16_t{note.displacement}}};
    if (note.alteration != 0) value["alteration"] = int16_t{note.alteration};
    if (note.noteID != 0) value["id"] = int16_t{note.noteID};
    const uint32_t flags = note.flags;
    if ((flags & kTieBits) == kTieBits)
        value["tie"] = "both";
    else if (flags & kNoteTieStart)
        value["tie"] = "start";
    else if (flags & kNoteTieEnd)
        value["tie"] = "end";
    if (flags & ~kTieBits) value["flags"] = flags & ~kTieBits;
    return value;
}

json EntryJson(const EXENTRY& entry) {
    const uint32_t flags = entry.flags;
    json value = {{"number", uint32_t{entry.entryNumber}}, {"duration", int16_t{entry.duration}}};
    if (!(flags & kEntryNote)) value["rest"] = true;
    for (const NamedFlag& flag : kEntryFlags)
        if (flags & flag.bit) value[flag.name] = true;
    if (flags & ~kNamedEntryBits) value["flags"] = flags & ~kNamedEntryBits;
    if (entry.flags2 != 0) value["flags2"] = uint16_t{entry.flags2};
    if (entry.hOffset != 0) value["hOffset"] = int16_t{entry.hOffset};
    // Bounds the stored count so that the loop stays inside the note array; a negative count
    // writes no notes.
    const int16_t count = std::clamp<int16_t>(entry.noteCount, 0, kMaxNotesPerEntry);
    // A note entry without notes still gets an empty list, because reading it back without "notes"
    // would make it a rest.
    if (count > 0 || (flags & kEntryNote)) {
        json notes = json::array();
        for (int16_t i = 0; i < count; ++i)
            notes.push_back(NoteJson(entry.notes[i]));
        value["notes"] = std::move(notes);
    }
    return value;
}

} // namespace

// A file without "entries" is valid and adds nothing. On failure, frames still holds the cells
// read before the bad one, so use it only when the result is true.
bool ReadFrames(const json& file, const ScoreExtent& extent, FileCells& frames, std::string& error) {
    const auto cells = file.find("entries");
    if (cells == file.end()) return true;
    if (!cells->is_array()) return Fail(error, "/entries: not an array");
    for (size_t i = 0; i < cells->size(); ++i)
        if (!ReadCell((*cells)[i], extent, frames, error, "/entries/" + std::to_string(i))) return false;
    return true;
}

// Call this only after ReadFrames has succeeded, since the old frames are gone from the first
// statement on. Starting from a fresh store removes cells the file does not list and restarts
// lastEntryNumber at 0.
void InstallFrames(DocumentContent& content, FileCells cells) {
    content.frames = FrameStore{};
    for (auto& [key, entries] : cells)
        PutCellEntries(content, key, std::move(entries));
}

// Cells come out in key order, by staff, then measure, then layer, so equal stores give the same
// list. A store without cells gives an empty array.
json FramesJson(const FrameStore& frames) {
    json cells = json::array();
    for (const auto& [key, entries] : frames.AllCells()) {
        json list = json::array();
        for (const EXENTRY& entry : *entries)
            list.push_back(EntryJson(entry));
        // The list is moved in: an initializer list would copy it whole.
        json cell = {{"staff", key.staff}, {"measure", key.measure}, {"layer", key.layer}};
        cell["list"] = std::move(list);
        cells.push_back(std::move(cell));
    }
    return cells;
}

} // namespace simhost
