// Readable staff and measure records in score files (ScoreStructureFile.h).
#include "ScoreStructureFile.h"

#include "FileReader.h"
#include "ScoreFileDefaults.h"

#include "host/records_score.h"
#include "host/tags.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace simhost {

namespace {

using json = nlohmann::json;

// Text block 'SOTX' of a name: raw text number at +0, its kind ('bl', the low half of 'txbl') at +24.
constexpr size_t kTextBlockBytes = 30;
constexpr size_t kTextBlockKindOffset = 24;
// ReadName writes this kind into each text block it makes, so that the block leads to a block text
// record.
constexpr uint16_t kBlockTextKind = uint16_t(tag::BlockText & 0xFFFF);
// Counted in UTF-16 units without the terminator.
constexpr size_t kMaxNameUnits = 1024;

// Builds the key as the stores keep it; a second word left at 0 is the form of staff, measure and
// text records.
RecordKey KeyOf(uint32_t tag, uint16_t first, uint16_t second = 0) {
    EDataID id{};
    id.word[0] = first;
    id.word[1] = second;
    return KeyFromId(tag, id);
}

template <class T> RecordBytes BytesOf(const T& record) {
    RecordBytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &record, sizeof(T));
    return bytes;
}

// The size must match exactly. A shorter or longer record could not be rebuilt by BytesOf, which
// writes sizeof(T) bytes, so it gets no readable form.
template <class T> std::optional<T> RecordOf(const RecordBytes* bytes) {
    if (!bytes || bytes->size() != sizeof(T)) return std::nullopt;
    T record;
    std::memcpy(&record, bytes->data(), sizeof(T));
    return record;
}

// The first error found stops the read.
struct Reader : FileReader {
    // Refuses a key that records already holds instead of overwriting it, which catches a repeated
    // staff or measure number as well as a name block used twice.
    bool PutNew(RecordStore& records, uint32_t tag, const RecordKey& key, const RecordBytes& bytes,
                const std::string& where) {
        if (records.Find(tag, key)) return Fail(where + ": given twice");
        records.Put(tag, key, bytes);
        return true;
    }
};

// ---- Names ----

uint16_t NextFreeBlock(const RecordStore& records) {
    // Looks at text blocks and raw texts together, because ReadName stores both under one number.
    // Gaps are not filled: with blocks 1 and 7 in use the answer is 8. Once 0x7FFF itself is taken
    // it is returned again, and PutNew then refuses the name.
    uint32_t highest = 0;
    for (const uint32_t tag : {tag::Text, tag::BlockText}) {
        RecordKey key;
        for (const RecordBytes* found = records.First(tag, key); found; found = records.Next(tag, key))
            highest = std::max(highest, key.fields[0]);
    }
    return uint16_t(std::min<uint32_t>(highest + 1, 0x7FFF));
}

// Accepts a plain string or an object with a text and an optional block number, and adds the two
// records of the name. Automatic numbers depend on what has been read so far: a string that took
// block 1 makes a later name with an explicit block 1 fail as given twice.
bool ReadName(Reader& reader, const json& name, RecordStore& records, uint16_t& block, const std::string& where) {
    std::string utf8;
    int64_t number = 0;
    if (name.is_string()) {
        utf8 = name.get<std::string>();
        number = NextFreeBlock(records);
    } else {
        if (!name.is_object() || !reader.OnlyKeys(name, {"block", "text"}, where))
            return reader.Fail(where + " is not a name");
        const auto text = name.find("text");
        if (text == name.end() || !text->is_string()) return reader.Fail(where + ": \"text\" is not text");
        utf8 = text->get<std::string>();
        if (!reader.Int(name, "block", 1, 0x7FFF, number, where)) return false;
        // Int accepts 1 and up, so 0 can only mean that no block was given.
        if (number == 0) number = NextFreeBlock(records);
    }
    const auto text = platform::text::Utf8ToUtf16(utf8);
    // A zero unit inside the text is refused because it would end the stored text early.
    if (!text || text->size() > kMaxNameUnits || text->find(u'\0') != std::u16string::npos)
        return reader.Fail(where + ": not a name text");
    block = uint16_t(number);
    // The extra unit is the terminator: "Flute" takes 12 bytes. The text block then names the raw
    // text by the block's own number.
    RecordBytes raw((text->size() + 1) * 2, 0);
    std::memcpy(raw.data(), text->data(), text->size() * 2);
    RecordBytes blockBytes(kTextBlockBytes, 0);
    std::memcpy(blockBytes.data(), &block, 2);
    std::memcpy(blockBytes.data() + kTextBlockKindOffset, &kBlockTextKind, 2);
    return reader.PutNew(records, tag::Text, KeyOf(tag::Text, block), blockBytes, where) &&
           reader.PutNew(records, tag::BlockText, KeyOf(tag::BlockText, block), raw, where);
}

// The name kept under block as its readable form; nullopt when the block is not one ReadName writes.
std::optional<json> NameJson(const RecordStore& records, uint16_t block) {
    // Only the raw text is looked at here. Whether the text block matches and the last unit really
    // is zero comes out in RoundTrips, which compares the records ReadName would write. Twelve
    // bytes give a text of 5 units.
    const RecordBytes* raw = records.Find(tag::BlockText, KeyOf(tag::BlockText, block));
    if (!raw || raw->size() < 2 || raw->size() % 2) return std::nullopt;
    std::u16string text(raw->size() / 2 - 1, u'\0');
    std::memcpy(text.data(), raw->data(), text.size() * 2);
    const auto utf8 = platform::text::Utf16ToUtf8(text);
    if (!utf8) return std::nullopt;
    return json{{"block", block}, {"text", *utf8}};
}

// ---- Staves ----

int SignedBits(unsigned value, int bits) {
    // Undoes the packing of ReadTransposition: the low bits are taken as two's complement, so the
    // 4 bits 0xF are an alteration of -1 and 0x7 is 7.
    const unsigned sign = 1u << (bits - 1);
    value &= (1u << bits) - 1;
    return int(value ^ sign) - int(sign);
}

bool ReadLines(Reader& reader, const json& lines, EDTStaffSpec2014& staff, const std::string& where) {
    if (lines.is_number_integer()) {
        const int64_t count = lines.get<int64_t>();
        if (count < 0 || count > 0xFFFF) return reader.Fail(where + ": line count out of range");
        staff.lines = uint16_t(count);
        return true;
    }
    if (!lines.is_array()) return reader.Fail(where + ": \"lines\" is neither a count nor a list of positions");
    staff.lineMask = kStaffCustomLines;
    staff.lines = 0;
    for (const auto& position : lines) {
        // Anything that is not an integer is turned into 1, which is odd and so fails the test
        // below with the same message.
        const int64_t pos = position.is_number_integer() ? position.get<int64_t>() : 1;
        if (pos % 2 || pos < -30 || pos > 30) return reader.Fail(where + ": a line position is not even in -30..30");
        // Positive positions go to bits 1 to 15 of lineMask, 30 in bit 1 and 2 in bit 15; zero and
        // negative ones go to bits 0 to 15 of lines, -30 in bit 15.
        if (pos > 0)
            staff.lineMask |= uint16_t(1u << ((32 - pos) / 2));
        else
            staff.lines |= uint16_t(1u << (-pos / 2));
    }
    return true;
}

// Lists positions from 30 downwards. Bit 0 of lineMask is left out because it stands for no
// position. Without the custom flag, lines is a count and is written as a number.
json LinesJson(const EDTStaffSpec2014& staff) {
    if (!(staff.lineMask & kStaffCustomLines)) return staff.lines;
    json positions = json::array();
    for (int k = 1; k < 16; ++k)
        if (staff.lineMask & (1u << k)) positions.push_back(32 - 2 * k);
    for (int k = 0; k < 16; ++k)
        if (staff.lines & (1u << k)) positions.push_back(-2 * k);
    return positions;
}

// The presence of keyChange selects the layout of the word. Without it the interval has 8 bits and
// the alteration 4; with it the interval and the key change have 6 bits each. The accepted ranges
// follow these widths, so no value is cut when packed.
bool ReadTransposition(Reader& reader, const json& value, uint16_t& word, const std::string& where) {
    if (!value.is_object() || !reader.OnlyKeys(value, {"interval", "alteration", "keyChange", "showClef"}, where))
        return reader.Fail(where + ": \"transposition\" is not an object");
    const bool simple = !value.contains("keyChange");
    int64_t interval = 0, alteration = 0, keyChange = 0;
    if (!reader.Int(value, "interval", simple ? -128 : -32, simple ? 127 : 31, interval, where) ||
        !reader.Int(value, "alteration", -8, 7, alteration, where) ||
        !reader.Int(value, "keyChange", -32, 31, keyChange, where))
        return false;
    // The key change form has no bits for an alteration, so giving both is an error rather than a
    // silent loss.
    if (!simple && value.contains("alteration")) return reader.Fail(where + ": alteration and key change both given");
    // The masks keep the sign bits of negative values out of the neighbouring fields: interval -1
    // with keyChange 2 packs to 0xFC0 | 2 = 0xFC2.
    word = simple ? uint16_t(kTransposeSimple | uint8_t(interval) | ((alteration & 0xF) << 8))
                  : uint16_t(((interval & 0x3F) << 6) | (keyChange & 0x3F));
    const auto show = value.find("showClef");
    if (show != value.end() && !show->is_boolean()) return reader.Fail(where + ": \"showClef\" is not true or false");
    if (show != value.end() && show->get<bool>()) word |= kTransposeShowClef;
    return true;
}

// Takes the same flag as the reader to tell the two layouts apart. Bits that neither layout nor
// showClef covers are not written; RoundTrips then finds the difference and the staff stays in the
// generic form.
json TranspositionJson(uint16_t word) {
    json value;
    if (word & kTransposeSimple) {
        value = {{"interval", int8_t(word & 0xFF)}, {"alteration", SignedBits(word >> 8, 4)}};
    } else {
        value = {{"interval", SignedBits(word >> 6, 6)}, {"keyChange", SignedBits(word, 6)}};
    }
    if (word & kTransposeShowClef) value["showClef"] = true;
    return value;
}

// Starts from the default staff and changes what the entry lists. The name is stored before the
// abbreviation is read, so two plain strings get different blocks. The staff record comes last
// because it holds those block numbers. A failure may leave name records behind in records.
bool ReadStaff(Reader& reader, const json& entry, RecordStore& records) {
    if (!entry.is_object()) return reader.Fail("a staff is not an object");
    int64_t id = 0;
    if (!reader.Int(entry, "id", 1, 0x7FFF, id, "a staff")) return false;
    const std::string where = "staff " + std::to_string(id);
    // A missing id leaves the 0 it started with, which is outside the accepted range.
    if (id == 0) return reader.Fail("a staff needs an id");
    if (!reader.OnlyKeys(entry, {"id", "name", "abbreviation", "lines", "transposition"}, where)) return false;
    EDTStaffSpec2014 staff{};
    std::memcpy(&staff, DefaultStaffBytes().data(), sizeof staff);
    if (entry.contains("lines") && !ReadLines(reader, entry["lines"], staff, where)) return false;
    if (entry.contains("transposition") &&
        !ReadTransposition(reader, entry["transposition"], staff.transposition, where))
        return false;
    if (entry.contains("name") && !ReadName(reader, entry["name"], records, staff.fullNameID, where + " name"))
        return false;
    if (entry.contains("abbreviation") &&
        !ReadName(reader, entry["abbreviation"], records, staff.abbrvNameID, where + " abbreviation"))
        return false;
    return reader.PutNew(records, tag::Staff, KeyOf(tag::Staff, uint16_t(id)), BytesOf(staff), where);
}

// The readable form of a stored staff record (not yet checked against its reading).
json StaffJson(const RecordStore& records, uint16_t id, const EDTStaffSpec2014& staff) {
    json entry = {{"id", id}};
    // Five lines is what a staff has unless it says otherwise.
    if (staff.lines != 5 || (staff.lineMask & kStaffCustomLines)) entry["lines"] = LinesJson(staff);
    if (staff.transposition) entry["transposition"] = TranspositionJson(staff.transposition);
    // A name that cannot be written is simply left out of the entry; the comparison in RoundTrips
    // decides whether the staff can still be readable.
    if (staff.fullNameID)
        if (const auto name = NameJson(records, staff.fullNameID)) entry["name"] = *name;
    if (staff.abbrvNameID)
        if (const auto name = NameJson(records, staff.abbrvNameID)) entry["abbreviation"] = *name;
    return entry;
}

// ---- Measures ----

struct FlagName {
    // The spelling used in score files; changing one makes files that use it unreadable, since
    // ReadFlags refuses unknown names.
    const char* name;
    int word; // 0, 1, 2 as the measure-attached records number the flag words
    uint16_t bit;
};
// The table serves reading and writing, and its order is the order of the written list. A set bit
// that is neither here nor written by another field keeps the measure in the generic form.
constexpr FlagName kFlagNames[] = {
    {"textRepeats", 0, kMeas0TextRepeats},
    {"measureText", 0, kMeas0MeasureText},
    {"alwaysShowTime", 0, kMeas0AlwaysShowTime},
    {"alwaysShowKey", 0, kMeas0AlwaysShowKey},
    {"notCounted", 0, kMeas0NotCounted},
    {"breakRest", 0, kMeas0BreakMMRest},
    {"expressions", 0, kMeas0Expressions},
    {"hideTime", 1, kMeas1HideTime},
    {"hideKey", 1, kMeas1HideKey},
    {"compositeDenominator", 1, kMeas1CompositeDenominator},
    {"compositeNumerator", 1, kMeas1CompositeNumerator},
    {"separateNumbers", 1, kMeas1SeparateNumbers},
    {"smartShapes", 1, kMeas1SmartShapes},
    {"chords", 2, kMeas2Chords},
};

// Gives a reference so that ReadFlags can set bits through it. Any word other than 0 and 1 selects
// the third one.
uint16_t& FlagWord(EDTMeasureSpec2014& measure, int word) {
    return word == 0 ? measure.measFlags0 : word == 1 ? measure.measFlags1 : measure.measFlags2;
}

// Bits are added to what the words already hold, so a flag listed twice does no harm and the
// positioning bits set earlier by ReadMeasure survive.
bool ReadFlags(Reader& reader, const json& flags, EDTMeasureSpec2014& measure, const std::string& where) {
    if (!flags.is_array()) return reader.Fail(where + ": \"flags\" is not a list");
    for (const auto& flag : flags) {
        const auto known = std::find_if(std::begin(kFlagNames), std::end(kFlagNames), [&](const FlagName& name) {
            return flag.is_string() && flag.get<std::string>() == name.name;
        });
        if (known == std::end(kFlagNames)) return reader.Fail(where + ": unknown flag " + flag.dump());
        FlagWord(measure, known->word) |= known->bit;
    }
    return true;
}

// Takes the measure by value because FlagWord needs one it may change.
json FlagsJson(EDTMeasureSpec2014 measure) {
    json flags = json::array();
    for (const FlagName& name : kFlagNames)
        if (FlagWord(measure, name.word) & name.bit) flags.push_back(name.name);
    return flags;
}

// "beats/unit" with unit a power of two up to 4096.
bool ParseTimeText(const std::string& text, int16_t& beats, int16_t& divBeat) {
    // Writes beats and divBeat only once the whole text has passed, so a refused text leaves the
    // measure as it was. Parts that are empty or hold anything but digits, signs and spaces
    // included, are refused.
    const size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= text.size() || text.size() > 12) return false;
    const auto digits = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string top = text.substr(0, slash), bottom = text.substr(slash + 1);
    if (!digits(top) || !digits(bottom)) return false;
    const long count = std::stol(top), unit = std::stol(bottom);
    // The last test is zero only for powers of two: 8 & 7 is 0, but 6 & 5 is 4, so "4/6" is
    // refused.
    if (count < 1 || count > 0x7FFF || unit < 1 || unit > 4096 || (unit & (unit - 1))) return false;
    beats = int16_t(count);
    // A whole note is 4096 units, so "6/8" gives beats 6 and divBeat 512.
    divBeat = int16_t(4096 / unit);
    return true;
}

// The object form takes the two words as they are stored, for signatures that beats/unit cannot
// express. Since both start at 0, the test for zero also catches one that is missing.
bool ReadTime(Reader& reader, const json& time, EDTMeasureSpec2014& measure, const std::string& where) {
    if (time.is_string()) {
        return ParseTimeText(time.get<std::string>(), measure.beats, measure.divBeat) ||
               reader.Fail(where + ": \"time\" is not beats/unit");
    }
    if (!time.is_object() || !reader.OnlyKeys(time, {"beats", "divBeat"}, where))
        return reader.Fail(where + ": \"time\" is neither beats/unit nor an object");
    int64_t beats = 0, divBeat = 0;
    if (!reader.Int(time, "beats", INT16_MIN, INT16_MAX, beats, where) ||
        !reader.Int(time, "divBeat", INT16_MIN, INT16_MAX, divBeat, where))
        return false;
    if (beats == 0 || divBeat == 0) return reader.Fail(where + ": a time signature of no beats or no beat length");
    measure.beats = int16_t(beats);
    measure.divBeat = int16_t(divBeat);
    return true;
}

json TimeJson(const EDTMeasureSpec2014& measure) {
    const bool composite = measure.measFlags1 & (kMeas1CompositeNumerator | kMeas1CompositeDenominator);
    // A unit of 0 marks a beat length with no text form. A divBeat of 512 gives 8, while 1536 (a
    // dotted quarter) does not divide 4096 and leads to the object form. Composite signatures take
    // the object form too, whatever their words hold.
    const int unit = measure.divBeat > 0 && 4096 % measure.divBeat == 0 ? 4096 / measure.divBeat : 0;
    if (!composite && measure.beats > 0 && unit && !(unit & (unit - 1)))
        return std::to_string(measure.beats) + "/" + std::to_string(unit);
    return {{"beats", measure.beats}, {"divBeat", measure.divBeat}};
}

// Reads three forms: a number of accidentals for a major key, an object with accidentals and mode,
// or the raw word, which wins over the other two members. -3 gives 0x00FD, and with mode "minor"
// 0x01FD.
bool ReadKey(Reader& reader, const json& key, uint16_t& word, const std::string& where) {
    int64_t accidentals = 0, raw = 0;
    if (key.is_number_integer()) {
        accidentals = key.get<int64_t>();
        if (accidentals < -128 || accidentals > 127) return reader.Fail(where + ": accidentals out of range");
        // The narrowing to 8 bits keeps the sign of a flat key from filling the high byte, where
        // the mode is.
        word = uint8_t(int8_t(accidentals));
        return true;
    }
    if (!key.is_object() || !reader.OnlyKeys(key, {"accidentals", "mode", "word"}, where))
        return reader.Fail(where + ": \"key\" is not a key");
    if (key.contains("word")) {
        if (!reader.Int(key, "word", 0, 0xFFFF, raw, where)) return false;
        word = uint16_t(raw);
        return true;
    }
    if (!reader.Int(key, "accidentals", -128, 127, accidentals, where)) return false;
    const auto mode = key.find("mode");
    const bool minor = mode != key.end() && *mode == "minor";
    if (mode != key.end() && !minor && *mode != "major") return reader.Fail(where + ": mode is major or minor");
    word = uint16_t((minor ? 0x100 : 0) | uint8_t(int8_t(accidentals)));
    return true;
}

// Picks the shortest form that ReadKey turns back into the same word: 0x00FD is -3, 0x01FD is -3
// with mode minor, and anything from 0x200 up is written raw.
json KeyJson(uint16_t word) {
    const int accidentals = int8_t(word & 0xFF);
    if (word < 0x100) return accidentals;
    if (word < 0x200) return {{"accidentals", accidentals}, {"mode", "minor"}};
    return {{"word", word}};
}

// On entry number is what the measure gets if it names none; on return it is the one used, from
// which ReadList counts on. Fields not listed keep the default measure's values, apart from
// measFlags1, which is rebuilt from positioning and flags.
bool ReadMeasure(Reader& reader, const json& entry, int16_t& number, RecordStore& records) {
    if (!entry.is_object()) return reader.Fail("a measure is not an object");
    int64_t given = number;
    if (!reader.Int(entry, "number", 1, 0x7FFF, given, "a measure")) return false;
    number = int16_t(given);
    const std::string where = "measure " + std::to_string(number);
    if (!reader.OnlyKeys(entry, {"number", "time", "key", "width", "flags", "positioning"}, where)) return false;
    EDTMeasureSpec2014 measure{};
    std::memcpy(&measure, DefaultMeasureBytes().data(), sizeof measure);
    int64_t width = measure.width, positioning = 0;
    if (!reader.Int(entry, "width", INT16_MIN, INT16_MAX, width, where) ||
        !reader.Int(entry, "positioning", 0, kMeas1PositioningMask, positioning, where))
        return false;
    measure.width = int16_t(width);
    // This assigns the whole word, so it has to come before ReadFlags, which adds its bits to it.
    measure.measFlags1 = uint16_t(positioning);
    if (entry.contains("time") && !ReadTime(reader, entry["time"], measure, where)) return false;
    if (entry.contains("key") && !ReadKey(reader, entry["key"], measure.keySig, where)) return false;
    if (entry.contains("flags") && !ReadFlags(reader, entry["flags"], measure, where)) return false;
    return reader.PutNew(records, tag::Meas, KeyOf(tag::Meas, uint16_t(number)), BytesOf(measure), where);
}

// The number is written only if it breaks the sequence. The values left out must agree with the
// default measure that ReadMeasure starts from; if they did not, RoundTrips would fail and the
// measure would be kept in the generic form instead of being changed.
json MeasureJson(uint16_t number, bool numberFollows, const EDTMeasureSpec2014& measure) {
    json entry = json::object();
    if (!numberFollows) entry["number"] = number;
    // What a new measure has (4/4, no accidentals, width 0) is left out.
    if (measure.beats != 4 || measure.divBeat != 1024 ||
        (measure.measFlags1 & (kMeas1CompositeNumerator | kMeas1CompositeDenominator)))
        entry["time"] = TimeJson(measure);
    if (measure.keySig != 0) entry["key"] = KeyJson(measure.keySig);
    if (measure.width != 0) entry["width"] = measure.width;
    if (const json flags = FlagsJson(measure); !flags.empty()) entry["flags"] = flags;
    if (measure.measFlags1 & kMeas1PositioningMask) entry["positioning"] = measure.measFlags1 & kMeas1PositioningMask;
    return entry;
}

// ---- The readable records of a store ----

struct Readable {
    // Both lists hold only entries that passed RoundTrips and Cover, in the order of their record
    // keys.
    json staves = json::array();
    json measures = json::array();
    RecordStore covered; // the records the lists stand for
};

// Whether reading entry back gives exactly the records it stands for in records.
bool RoundTrips(const RecordStore& records, bool isStaff, const json& entry, int16_t number, RecordStore& read) {
    // Reads entry into read, which the caller passes empty, and compares byte for byte. Number is
    // what a measure entry without its own is given. The error text is dropped, as failure only
    // means the generic form. A staff using one block for both names fails here, because reading
    // it would add the block twice.
    std::string error;
    Reader reader{{error}};
    int16_t next = number;
    if (!(isStaff ? ReadStaff(reader, entry, read) : ReadMeasure(reader, entry, next, read))) return false;
    for (const auto& [tag, byKey] : read.All())
        for (const auto& [key, bytes] : *byKey) {
            const RecordBytes* stored = records.Find(tag, key);
            if (!stored || *stored != bytes) return false;
        }
    return true;
}

// Adds what read covers unless another readable record covers it already (a shared name block).
bool Cover(Readable& readable, const RecordStore& read) {
    // Everything is checked before anything is added, so a refused entry leaves covered unchanged.
    // If two staves share a name block, the first is written readably with the name and the second
    // stays generic, since a list naming the block twice could not be read.
    for (const auto& [tag, byKey] : read.All())
        for (const auto& [key, bytes] : *byKey)
            if (readable.covered.Find(tag, key)) return false;
    for (const auto& [tag, byKey] : read.All())
        for (const auto& [key, bytes] : *byKey)
            readable.covered.Put(tag, key, bytes);
    return true;
}

Readable ReadableOf(const RecordStore& records) {
    Readable readable;
    if (const RecordStore::Records* staves = records.Of(tag::Staff))
        for (const auto& [key, bytes] : *staves) {
            const auto staff = RecordOf<EDTStaffSpec2014>(&bytes);
            if (!staff || key.fields[1] != 0 || key.fields[0] < 1 || key.fields[0] > 0x7FFF) continue;
            const json entry = StaffJson(records, uint16_t(key.fields[0]), *staff);
            RecordStore read;
            if (RoundTrips(records, true, entry, 0, read) && Cover(readable, read)) readable.staves.push_back(entry);
        }
    // The last measure that made it into the list, not the last one seen. If 1 and 2 are readable
    // and 3 is not, the entry for 4 states its number, because a reader would otherwise count it
    // as 3.
    int16_t previous = 0;
    if (const RecordStore::Records* measures = records.Of(tag::Meas))
        for (const auto& [key, bytes] : *measures) {
            const auto measure = RecordOf<EDTMeasureSpec2014>(&bytes);
            if (!measure || key.fields[1] != 0 || key.fields[0] < 1 || key.fields[0] > 0x7FFF) continue;
            const int16_t number = int16_t(key.fields[0]);
            const json entry = MeasureJson(uint16_t(number), number == previous + 1, *measure);
            RecordStore read;
            // The expected number goes in as previous + 1, just as ReadList would count it, so an
            // entry without a number is tested under the same condition. Skipping leaves previous
            // where it is.
            if (!RoundTrips(records, false, entry, int16_t(previous + 1), read) || !Cover(readable, read)) continue;
            readable.measures.push_back(entry);
            previous = number;
        }
    return readable;
}

// Measures without a number follow the one before them: an entry numbered 10 is followed by 11.
// The first failing item ends the read, and the records added up to then stay in the store.
bool ReadList(Reader& reader, const json& list, const char* what, RecordStore& records) {
    int16_t next = 1;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        const std::string path = std::string("/") + what + "/" + std::to_string(i);
        const bool staves = std::string(what) == "staves";
        if (!(staves ? ReadStaff(reader, entry, records) : ReadMeasure(reader, entry, next, records))) {
            reader.error = path + ": " + reader.error; // the item's path first
            return false;
        }
        if (staves) continue;
        // The next number would not fit an int16_t. It matters only when another item follows, so
        // a list may end with measure 32767.
        if (next == 0x7FFF && i + 1 < list.size()) return reader.Fail(path + ": measure numbers past 32767");
        ++next;
    }
    return true;
}

// n when the records of tag are numbered 1..n (incidence 0 alone), else -1.
int64_t RunFromOne(const RecordStore& records, uint32_t tag) {
    // Relies on the records coming in key order. Records 1, 2, 3 give 3, while 1, 3 or a nonzero
    // second field gives -1.
    const RecordStore::Records* all = records.Of(tag);
    if (!all) return -1;
    int64_t expected = 1;
    for (const auto& [key, bytes] : *all)
        if (key.fields[0] != uint32_t(expected++) || key.fields[1] != 0) return -1;
    return expected - 1;
}

// The count form when the records are numbered from 1 and every readable one is as a new record
// is made (plain tells): reading the count back makes the same records.
json CountOr(const RecordStore& records, uint32_t tag, const json& readable, int16_t apiCount,
             const std::function<bool(const json&)>& plain) {
    // With no readable record there is nothing to list, and the size set through the API is
    // written.
    if (readable.empty()) return apiCount;
    const int64_t count = RunFromOne(records, tag);
    // One entry with more to say turns the whole answer into the list: three plain staves 1 to 3
    // are written as 3, but with a name on staff 2 all three are listed.
    if (count > 0 && std::all_of(readable.begin(), readable.end(), plain)) return count;
    return readable;
}

} // namespace

// Tells the list form from the count form, which is a number; a missing member is not a list
// either.
bool IsStructureList(const json& file, const char* name) {
    const auto found = file.find(name);
    return found != file.end() && found->is_array();
}

// Staves are read before measures, each only when given as a list. On a false answer records may
// already hold the items before the failing one, and error starts with the path of the item, such
// as /staves/2.
bool ReadScoreStructure(const json& file, RecordStore& records, std::string& error) {
    Reader reader{{error}};
    for (const char* name : {"staves", "measures"})
        if (IsStructureList(file, name) && !ReadList(reader, file[name], name, records)) return false;
    return true;
}

json StavesJson(const DocumentContent& content) {
    // A staff entry always has its id, so an entry of size 1 says nothing beyond it.
    return CountOr(content.records, tag::Staff, ReadableOf(content.records).staves, content.staves,
                   [](const json& entry) { return entry.size() == 1; });
}

json MeasuresJson(const DocumentContent& content) {
    // A plain measure is an empty entry, or one with just a number, which occurs after a measure
    // that had to be skipped.
    return CountOr(content.records, tag::Meas, ReadableOf(content.records).measures, content.measures,
                   [](const json& entry) { return entry.empty() || (entry.size() == 1 && entry.contains("number")); });
}

// Works out the readable set afresh from records, so it has to be given the same records as
// StavesJson and MeasuresJson; otherwise a record could be written in both forms or in neither.
// Name blocks that go with a readable staff are removed along with it.
RecordStore WithoutReadableScoreStructure(const RecordStore& records) {
    const Readable readable = ReadableOf(records);
    RecordStore rest;
    for (const auto& [tag, byKey] : records.All())
        for (const auto& [key, bytes] : *byKey)
            if (!readable.covered.Find(tag, key)) rest.Put(tag, key, bytes);
    return rest;
}

} // namespace simhost
