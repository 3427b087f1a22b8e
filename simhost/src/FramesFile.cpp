#include "FramesFile.h"

#include "HostState.h"

#include "host/cells.h"

#include <algorithm>

namespace simhost {

namespace {

using json = nlohmann::json;

constexpr int kMaxFileEntriesPerCell = 4096;

struct NamedFlag {
    const char* name;
    uint32_t bit;
};
// Entry flags with a name in the readable form; the note bit is told by "notes" / "rest".
constexpr NamedFlag kEntryFlags[] = {{"launchesVoice2", kEntryLaunchesVoice2},
                                     {"voice2", kEntryVoice2},
                                     {"grace", kEntryGrace},
                                     {"beamStart", kEntryBeamStart}};
constexpr uint32_t kNamedEntryBits = kEntryLaunchesVoice2 | kEntryVoice2 | kEntryGrace | kEntryBeamStart | kEntryNote;
constexpr uint32_t kTieBits = kNoteTieStart | kNoteTieEnd;

bool Fail(std::string& error, const std::string& message) {
    if (error.empty()) error = message;
    return false;
}

bool Int(const json& object, const char* name, int64_t min, int64_t max, int64_t fallback, int64_t& out,
         std::string& error, const std::string& where) {
    const auto found = object.find(name);
    if (found == object.end()) {
        out = fallback;
        return true;
    }
    if (!found->is_number_integer() && !found->is_number_unsigned())
        return Fail(error, where + ": \"" + name + "\" is not an integer");
    if (found->is_number_unsigned() ? found->get<uint64_t>() > uint64_t(max) : found->get<int64_t>() > max)
        return Fail(error, where + ": \"" + name + "\" out of range");
    out = found->is_number_unsigned() ? int64_t(found->get<uint64_t>()) : found->get<int64_t>();
    return out >= min || Fail(error, where + ": \"" + name + "\" out of range");
}

bool Bool(const json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

bool ReadNote(const json& value, EXNOTE& note, std::string& error, const std::string& where) {
    if (!value.is_object()) return Fail(error, where + " is not an object");
    int64_t pitch, alteration, id, flags;
    if (!Int(value, "pitch", INT16_MIN, INT16_MAX, 0, pitch, error, where) ||
        !Int(value, "alteration", INT16_MIN, INT16_MAX, 0, alteration, error, where) ||
        !Int(value, "id", 0, INT16_MAX, 0, id, error, where) ||
        !Int(value, "flags", 0, UINT32_MAX, 0, flags, error, where))
        return false;
    uint32_t tie = 0;
    if (const auto found = value.find("tie"); found != value.end()) {
        const std::string text = found->is_string() ? found->get<std::string>() : std::string();
        if (text == "start")
            tie = kNoteTieStart;
        else if (text == "end")
            tie = kNoteTieEnd;
        else if (text == "both")
            tie = kTieBits;
        else
            return Fail(error, where + ": \"tie\" is \"start\", \"end\" or \"both\"");
    }
    note.displacement = int16_t(pitch);
    note.alteration = int16_t(alteration);
    note.noteID = int16_t(id);
    note.flags = (uint32_t(flags) & ~kTieBits) | tie;
    return true;
}

bool ReadEntry(const json& value, EXENTRY& entry, std::string& error, const std::string& where) {
    if (!value.is_object()) return Fail(error, where + " is not an object");
    int64_t number, duration, flags, flags2, hOffset;
    if (!Int(value, "number", 0, UINT32_MAX, 0, number, error, where) ||
        !Int(value, "duration", INT16_MIN, INT16_MAX, 0, duration, error, where) ||
        !Int(value, "flags", 0, UINT32_MAX, 0, flags, error, where) ||
        !Int(value, "flags2", 0, UINT16_MAX, 0, flags2, error, where) ||
        !Int(value, "hOffset", INT16_MIN, INT16_MAX, 0, hOffset, error, where))
        return false;
    entry = EXENTRY{};
    entry.entryNumber = uint32_t(number);
    entry.duration = int16_t(duration);
    entry.hOffset = int16_t(hOffset);
    entry.flags2 = uint16_t(flags2);
    uint32_t bits = uint32_t(flags) & ~kNamedEntryBits;
    for (const NamedFlag& flag : kEntryFlags)
        if (Bool(value, flag.name)) bits |= flag.bit;
    const auto notes = value.find("notes");
    if (notes != value.end()) {
        if (!notes->is_array() || notes->size() > size_t(kMaxNotesPerEntry))
            return Fail(error, where + ": \"notes\" is a list of at most 12 notes");
        for (size_t i = 0; i < notes->size(); ++i) {
            EXNOTE note{};
            if (!ReadNote((*notes)[i], note, error, where + " note " + std::to_string(i + 1))) return false;
            entry.notes[i] = note;
        }
        entry.noteCount = int16_t(notes->size());
    }
    if (!Bool(value, "rest") && (notes != value.end() || Bool(value, "note"))) bits |= kEntryNote;
    entry.flags = bits;
    return true;
}

bool ReadCell(const json& value, FrameStore& frames, std::string& error) {
    const std::string where = "entries";
    if (!value.is_object()) return Fail(error, where + ": a cell is an object");
    int64_t staff, measure, layer;
    if (!Int(value, "staff", 1, INT16_MAX, 0, staff, error, where) ||
        !Int(value, "measure", 1, INT16_MAX, 0, measure, error, where) ||
        !Int(value, "layer", 0, kStoredCellLayers - 1, 0, layer, error, where))
        return false;
    if (staff == 0 || measure == 0) return Fail(error, where + ": a cell needs \"staff\" and \"measure\"");
    const std::string cell = where + " of staff " + std::to_string(staff) + ", measure " + std::to_string(measure);
    const auto list = value.find("list");
    if (list == value.end() || !list->is_array() || list->size() > size_t(kMaxFileEntriesPerCell))
        return Fail(error, cell + ": \"list\" is a list of at most 4096 entries");
    const FrameKey key{int16_t(staff), int16_t(measure), int16_t(layer)};
    if (frames.Find(key)) return Fail(error, cell + ": cell given twice");
    CellEntries entries(list->size());
    for (size_t i = 0; i < list->size(); ++i)
        if (!ReadEntry((*list)[i], entries[i], error, cell + " entry " + std::to_string(i + 1))) return false;
    frames.Put(key, std::move(entries));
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
    const int16_t count = std::clamp<int16_t>(entry.noteCount, 0, kMaxNotesPerEntry);
    if (count > 0 || (flags & kEntryNote)) {
        json notes = json::array();
        for (int16_t i = 0; i < count; ++i)
            notes.push_back(NoteJson(entry.notes[i]));
        value["notes"] = std::move(notes);
    }
    return value;
}

} // namespace

bool ReadFrames(const json& file, FrameStore& frames, std::string& error) {
    const auto cells = file.find("entries");
    if (cells == file.end()) return true;
    if (!cells->is_array()) return Fail(error, "\"entries\" is not an array");
    for (const auto& cell : *cells)
        if (!ReadCell(cell, frames, error)) return false;
    return true;
}

void InstallFrames(DocumentContent& content, FrameStore frames) {
    content.frames = FrameStore{};
    for (const auto& [key, entries] : frames.AllCells())
        PutCellEntries(content, key, *entries);
}

json FramesJson(const FrameStore& frames) {
    json cells = json::array();
    for (const auto& [key, entries] : frames.AllCells()) {
        json list = json::array();
        for (const EXENTRY& entry : *entries)
            list.push_back(EntryJson(entry));
        cells.push_back({{"staff", key.staff}, {"measure", key.measure}, {"layer", key.layer}, {"list", list}});
    }
    return cells;
}

} // namespace simhost
