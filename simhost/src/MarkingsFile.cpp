// Readable marking records in score files (MarkingsFile.h).
#include "MarkingsFile.h"

#include "HexText.h"
#include "RecordFields.h"
#include "RecordKinds.h"

#include "simhost/ScoreFile.h"

#include "platform/text.h"

#include "host/articulations.h"
#include "host/expressions.h"
#include "host/frames.h"
#include "host/page_text.h"
#include "host/smart_shapes.h"
#include "host/staff_groups.h"
#include "host/tags.h"
#include "host/text.h"
#include "host/ties.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace simhost {

namespace {

using json = nlohmann::json;

// An item gives a field by the name in this table and Reader::Field writes it at the field's
// offset, so the order of entries does not matter to a file but their names do. The reserved20
// entry is spelled out by hand: it stands for the eight bytes from offset 20, which an item gives
// as a list of numbers.
constexpr std::array kTupletFields = {
    FIELD(EDTTuplet2005, number),
    FIELD(EDTTuplet2005, unit),
    FIELD(EDTTuplet2005, referenceNumber),
    FIELD(EDTTuplet2005, referenceUnit),
    FIELD(EDTTuplet2005, reserved8),
    FIELD(EDTTuplet2005, hOffset),
    FIELD(EDTTuplet2005, vOffset),
    FIELD(EDTTuplet2005, hOffset2),
    FIELD(EDTTuplet2005, vOffset2),
    FIELD(EDTTuplet2005, options),
    FieldInfo{"reserved20", 20, 2, false, 4},
    FIELD(EDTTuplet2005, bracketSlope),
};
// A byte that no entry covers could not be written to an item and would read back as zero without
// any message. The check turns such a gap into a build error when the struct or the table changes.
static_assert(CoversExactly(kTupletFields, sizeof(EDTTuplet2005)));

// Shared by the tieStarts and tieEnds kinds, whose records have the same layout and differ in
// their tag, so a change here changes both lists.
constexpr std::array kTieFields = {
    FIELD(EDTTieMods, noteID),       FIELD(EDTTieMods, startHoriz),  FIELD(EDTTieMods, endHoriz),
    FIELD(EDTTieMods, localOptions), FIELD(EDTTieMods, direction),   FIELD(EDTTieMods, reserved10),
    FIELD(EDTTieMods, startVert),    FIELD(EDTTieMods, endVert),     FIELD(EDTTieMods, startPlace),
    FIELD(EDTTieMods, endPlace),     FIELD(EDTTieMods, leftContour), FIELD(EDTTieMods, rightContour),
    FIELD(EDTTieMods, contour),
};
static_assert(CoversExactly(kTieFields, sizeof(EDTTieMods)));

constexpr std::array kArticulationFields = {
    FIELD(EDTArticulation25_6, definition),
    FIELD(EDTArticulation25_6, values),
    FIELD(EDTArticulation25_6, hostMarker),
};
static_assert(CoversExactly(kArticulationFields, sizeof(EDTArticulation25_6)));

using ArticDef = EDTArticulationDefinition25_6;
constexpr std::array kArticulationDefinitionFields = {
    FIELD(ArticDef, mainChar),  FIELD(ArticDef, mainFont),     FIELD(ArticDef, mainSize),   FIELD(ArticDef, mainEfx),
    FIELD(ArticDef, options),   FIELD(ArticDef, flipChar),     FIELD(ArticDef, flipFont),   FIELD(ArticDef, options18),
    FIELD(ArticDef, options20), FIELD(ArticDef, autoVertMode), FIELD(ArticDef, flags),      FIELD(ArticDef, flipSize),
    FIELD(ArticDef, flipEfx),   FIELD(ArticDef, options30),    FIELD(ArticDef, options32),  FIELD(ArticDef, mainShape),
    FIELD(ArticDef, flipShape), FIELD(ArticDef, options38),    FIELD(ArticDef, stemOffset), FIELD(ArticDef, reserved52),
};
static_assert(CoversExactly(kArticulationDefinitionFields, sizeof(ArticDef)));

// The ten entries of one end of a smart shape, joined by commas and without a last one, so that a
// use reads like a single entry. The names are flat: END_FIELDS(left) gives "left.staff", and an
// item holds a member of that very name, not an object "left" with a "staff" inside.
#define END_FIELDS(side)                                                                                               \
    PART(EDTSmartShape, side, ESmartShapeEndpoint, staff, #side ".staff"),                                             \
        PART(EDTSmartShape, side, ESmartShapeEndpoint, measure, #side ".measure"),                                     \
        PART(EDTSmartShape, side, ESmartShapeEndpoint, value, #side ".value"),                                         \
        PART(EDTSmartShape, side, ESmartShapeEndpoint, x, #side ".x"),                                                 \
        PART(EDTSmartShape, side, ESmartShapeEndpoint, y, #side ".y"),                                                 \
        PART(EDTSmartShape, side, ESmartShapeEndpoint, flags, #side ".flags"),                                         \
        PART(EDTSmartShape, side, ESmartShapeEndpoint, reserved14, #side ".reserved14"),                               \
        PART(EDTSmartShape, side, ESmartShapeEndpoint, contX, #side ".contX"),                                         \
        PART(EDTSmartShape, side, ESmartShapeEndpoint, contY, #side ".contY"),                                         \
        PART(EDTSmartShape, side, ESmartShapeEndpoint, contFlags, #side ".contFlags")

constexpr std::array kSmartShapeFields = {
    FIELD(EDTSmartShape, shapeType),
    FIELD(EDTSmartShape, flags),
    END_FIELDS(left),
    END_FIELDS(right),
    FIELD(EDTSmartShape, reserved66),
    FIELD(EDTSmartShape, leftNoteID),
    FIELD(EDTSmartShape, rightNoteID),
    FIELD(EDTSmartShape, lineID),
    FIELD(EDTSmartShape, reserved82),
};
static_assert(CoversExactly(kSmartShapeFields, sizeof(EDTSmartShape)));

constexpr std::array kCenterShapeFields = {
    FIELD(EDTCenterShape, leftX),      FIELD(EDTCenterShape, leftY),  FIELD(EDTCenterShape, leftFlags),
    FIELD(EDTCenterShape, rightX),     FIELD(EDTCenterShape, rightY), FIELD(EDTCenterShape, rightFlags),
    FIELD(EDTCenterShape, reserved12),
};
static_assert(CoversExactly(kCenterShapeFields, sizeof(EDTCenterShape)));

constexpr std::array kShapeMeasureFields = {
    FIELD(EDTSmartShapeMeas, shapeID),
    FIELD(EDTSmartShapeMeas, centerID),
    FIELD(EDTSmartShapeMeas, reserved4),
};
static_assert(CoversExactly(kShapeMeasureFields, sizeof(EDTSmartShapeMeas)));

constexpr std::array kShapeEntryFields = {
    FIELD(EDTSmartShapeEntMark, shapeID),
    FIELD(EDTSmartShapeEntMark, reserved2),
};
static_assert(CoversExactly(kShapeEntryFields, sizeof(EDTSmartShapeEntMark)));

constexpr std::array kPageTextFields = {
    FIELD(EDTPageText, textBlock),  FIELD(EDTPageText, hOffset),    FIELD(EDTPageText, vOffset),
    FIELD(EDTPageText, firstPage),  FIELD(EDTPageText, lastPage),   FIELD(EDTPageText, textFlags),
    FIELD(EDTPageText, hOffsetOdd), FIELD(EDTPageText, vOffsetOdd), FIELD(EDTPageText, reserved16),
};
static_assert(CoversExactly(kPageTextFields, sizeof(EDTPageText)));

constexpr std::array kStaffGroupFields = {
    FIELD(EDTGroupSpec, firstStaff),      FIELD(EDTGroupSpec, lastStaff),         FIELD(EDTGroupSpec, fullNameID),
    FIELD(EDTGroupSpec, groupAttributes), FIELD(EDTGroupSpec, displayAttributes), FIELD(EDTGroupSpec, abrvNameAlign),
    FIELD(EDTGroupSpec, abrvNameID),      FIELD(EDTGroupSpec, abrvNameHOffset),   FIELD(EDTGroupSpec, abrvNameVOffset),
    FIELD(EDTGroupSpec, abrvNameFlags),   FIELD(EDTGroupSpec, reserved30),        FIELD(EDTGroupSpec, startMeas),
    FIELD(EDTGroupSpec, endMeas),
};
static_assert(CoversExactly(kStaffGroupFields, sizeof(EDTGroupSpec)));

// The three fonts are spelled out as runs of numbers, so an item gives each as a list of exactly
// three; Reader::Field refuses a shorter or longer one. This table belongs to no entry of Kinds: a
// category also has a name in records of its own, so Reader::Category and AddCategoriesJson handle
// it.
constexpr std::array kCategoryFields = {
    FIELD(EDTMarkingCategoryRaw, type),
    FieldInfo{"textFont", offsetof(EDTMarkingCategoryRaw, textFont), 2, false, 3},
    FieldInfo{"musicFont", offsetof(EDTMarkingCategoryRaw, musicFont), 2, false, 3},
    FieldInfo{"numberFont", offsetof(EDTMarkingCategoryRaw, numberFont), 2, false, 3},
    FIELD(EDTMarkingCategoryRaw, positioning),
    FIELD(EDTMarkingCategoryRaw, flags),
    FIELD(EDTMarkingCategoryRaw, staffList),
};
static_assert(CoversExactly(kCategoryFields, sizeof(EDTMarkingCategoryRaw)));

#undef END_FIELDS

using Kind = RecordKind;

// Each entry ties a list name in the file to a tag, the names of its key fields in key order, the
// field table and the fixed size. The number of key names has to match what KeyFieldsOf gives for
// the tag; otherwise KindOf answers null, reading refuses the list and writing passes over the
// kind.
constexpr std::array kMarkingKinds = {
    Kind{"tuplets", tag::Tuplet, {"entry", "inci"}, kTupletFields, sizeof(EDTTuplet2005)},
    Kind{"tieStarts", tag::TieStart, {"entry", "inci"}, kTieFields, sizeof(EDTTieMods)},
    Kind{"tieEnds", tag::TieEnd, {"entry", "inci"}, kTieFields, sizeof(EDTTieMods)},
    Kind{"articulations", tag::Articulation, {"entry", "inci"}, kArticulationFields, sizeof(EDTArticulation25_6)},
    Kind{"articulationDefinitions",
         tag::ArticulationDefinition,
         {"id", "inci"},
         kArticulationDefinitionFields,
         sizeof(ArticDef)},
    Kind{"smartShapes", tag::SmartShape, {"id", "inci"}, kSmartShapeFields, sizeof(EDTSmartShape)},
    Kind{"centerShapes", tag::CenterShape, {"id", "center", "inci"}, kCenterShapeFields, sizeof(EDTCenterShape)},
    Kind{
        "smartShapeMeasures", tag::SmartShapeMeas, {"measure", "inci"}, kShapeMeasureFields, sizeof(EDTSmartShapeMeas)},
    Kind{
        "smartShapeEntries", tag::SmartShapeAssign, {"entry", "inci"}, kShapeEntryFields, sizeof(EDTSmartShapeEntMark)},
    Kind{"pageTexts", tag::PageText, {"page", "inci"}, kPageTextFields, sizeof(EDTPageText)},
    Kind{"staffGroups", tag::StaffGroup, {"list", "group", "inci"}, kStaffGroupFields, sizeof(EDTGroupSpec)},
};

// Every readable kind: the markings, then the texts, expressions and layout records.
const std::vector<Kind>& Kinds() {
    // Built at the first call and unchanged afterwards, so the pointers that KindOf hands out into
    // this vector stay good for the rest of the run.
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> all(kMarkingKinds.begin(), kMarkingKinds.end());
        // Held in a local so that both ends of the range below come from one and the same result.
        const auto more = TextAndLayoutKinds();
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    return kinds;
}

// The kind of tag when its key has as many fields as the kind names; null otherwise.
const Kind* KindOf(uint32_t tag) {
    // The first kind with the tag decides, even when its key names do not fit; a second kind of
    // the same tag would not be reached here.
    for (const Kind& kind : Kinds()) {
        if (kind.tag != tag) continue;
        const int count = KeyFieldsOf(tag).count;
        // Places of keyNames that a kind does not use are null, so counting the others gives the
        // number of named fields. The staffGroups kind names list, group and inci and passes only
        // if its tag's key has three fields.
        const auto named = std::count_if(kind.keyNames.begin(), kind.keyNames.end(), [](const char* n) { return n; });
        return named == count ? &kind : nullptr;
    }
    return nullptr;
}

// Reader::Category and CategoryName hold to the same limit, so a name that was read can be written
// again. The longest name takes 128 units with its terminator, which is 256 bytes or 22 name
// records, the last of them 4 bytes long unless padded.
constexpr size_t kMaxCategoryNameUnits = 127;
constexpr size_t kNameChunk = 12;

// Serves the raw record and the name records alike, although it is made with the raw record's tag:
// callers pass the same key with either tag, which relies on both having the same key fields. The
// raw record sits at incidence 0, and the chunks of the name count up from 0.
RecordKey CategoryKey(uint16_t id, uint16_t inci) {
    EDataID key{};
    key.word[0] = id;
    key.word[1] = inci;
    return KeyFromId(tag::MarkingCategoryRaw, key);
}

// A name as the host keeps it: UTF-16 with its terminator in 12-byte records, the last one as
// long as the name needs or (padded) zero-padded to 12 bytes.
RecordBytes NameBytes(const std::u16string& units, bool padded) {
    // The units and their terminator, byte for byte (a range copy: GCC 12 at -O2 takes a memcpy of
    // size() * 2 bytes for one that may overflow).
    const std::u16string terminated = units + u'\0';
    // The units are taken as they lie in memory, while CategoryName and UnitsFrom put them
    // together low byte first. The two agree where the machine itself is little-endian.
    const auto* raw = reinterpret_cast<const uint8_t*>(terminated.data());
    RecordBytes bytes(raw, raw + terminated.size() * sizeof(char16_t));
    // Rounds up to a multiple of 12. Five units and a terminator are 12 bytes and stay so; six
    // units and a terminator are 14 bytes and grow to 24.
    if (padded) bytes.resize((bytes.size() + kNameChunk - 1) / kNameChunk * kNameChunk, 0);
    return bytes;
}

// Whether the name was padded is kept beside its text because the text alone cannot tell; it
// travels through the file as "paddedName" so that writing the records again gives the same bytes.
struct CategoryNameRun {
    std::u16string units;
    bool padded = false;
};

// The name of category id, when its name records are exactly what NameBytes makes of it.
std::optional<CategoryNameRun> CategoryName(const RecordStore& records, uint16_t id) {
    // Joins the chunks from incidence 0 up to the first one missing; a chunk after a gap is not
    // seen.
    RecordBytes stored;
    for (uint16_t inci = 0;; ++inci) {
        const RecordBytes* chunk = records.Find(tag::MarkingCategoryName, CategoryKey(id, inci));
        if (!chunk) break;
        stored.insert(stored.end(), chunk->begin(), chunk->end());
    }
    CategoryNameRun name;
    for (size_t at = 0; at + 1 < stored.size(); at += 2) {
        const char16_t unit = char16_t(stored[at] | (stored[at + 1] << 8));
        // Reading stops at the terminator without a look at what follows. Stray bytes after it are
        // caught below, where the name is made anew and compared with everything stored.
        if (unit == 0) break;
        name.units.push_back(unit);
    }
    // No chunk at all means the category has no name records, which differs from an empty name:
    // that one still has its two terminator bytes.
    if (stored.empty() || name.units.size() > kMaxCategoryNameUnits) return std::nullopt;
    // The plain form is tried first, so a name whose bytes fill whole chunks anyway, such as one
    // of five units, counts as not padded and its item needs no "paddedName".
    if (NameBytes(name.units, false) == stored) return name;
    name.padded = true;
    if (NameBytes(name.units, true) == stored) return name;
    return std::nullopt;
}

// Puts a name's records under category id.
void PutName(RecordStore& records, uint16_t id, const RecordBytes& text) {
    // The chunk number is the incidence: 24 bytes go to incidences 0 and 1, and 14 bytes give one
    // chunk of 12 and one of 2. CategoryName depends on this run having no gap.
    for (size_t at = 0; at < text.size(); at += kNameChunk)
        records.Put(tag::MarkingCategoryName, CategoryKey(id, uint16_t(at / kNameChunk)),
                    RecordBytes(text.begin() + long(at), text.begin() + long(std::min(at + kNameChunk, text.size()))));
}

// A text after a fixed part holds at most this many units; a longer one stays in the generic form.
constexpr size_t kMaxTailUnits = 32767;

// The UTF-16 units of bytes from at on (an odd last byte is dropped).
std::u16string UnitsFrom(const RecordBytes& bytes, size_t at) {
    std::u16string units;
    for (; at + 1 < bytes.size(); at += 2)
        units.push_back(char16_t(bytes[at] | (bytes[at + 1] << 8)));
    return units;
}

// The text after the fixed part of a record of kind, as UTF-8: when the bytes there are exactly
// its units and their terminator (what NameBytes makes of them); nullopt otherwise.
std::optional<std::string> TailText(const Kind& kind, const RecordBytes& bytes) {
    // At least the two bytes of a terminator must follow the fixed part. This also makes sure that
    // units is not empty when back() is called on it below.
    if (bytes.size() < kind.size + 2 || (bytes.size() - kind.size) % 2) return std::nullopt;
    std::u16string units = UnitsFrom(bytes, kind.size);
    if (units.back() != 0) return std::nullopt;
    units.pop_back();
    // Reader::Tail refuses a text with a zero inside or above the limit, so such a record must not
    // become an item that could not be read back. A text that does not convert to UTF-8 ends as
    // nullopt as well.
    if (units.size() > kMaxTailUnits || units.find(u'\0') != std::u16string::npos) return std::nullopt;
    return platform::text::Utf16ToUtf8(units);
}

// ---- Records plug-ins keep in a document ----
//
// A plug-in keeps a record in a document as a text expression definition of the category named
// kDataCategoryName, whose text (through its text block) is "<setting id>:<key>: " and the record's
// bytes as upper-case hex digits. Its readable item names the definition and gives the setting id,
// the key and the bytes; the text block and the text are made from them.

constexpr std::u16string_view kDataCategoryName = u"Vesk Plug-In Data";
// These flags share the category field of a definition with the category's number.
// DataDefinitionBytes joins the two, and PluginDataJson masks the number out again before it
// compares.
constexpr uint16_t kDataCategoryBits = kExprUsesCatFonts | kExprUsesCatPositioning;
// A text block names the kind of its raw text by the low 16 bits of that text's tag.
constexpr uint16_t kExpressionTextKind = uint16_t(tag::ExpressionText & 0xFFFF);
// The highest definition and raw text number an item names (0xFFFF is no stored number).
constexpr uint32_t kMaxDataNumber = 0xFFFE;
// The most bytes a record's text holds with its longest prefix ("-32768:4294967295: ").
constexpr size_t kMaxDataBytes = (kMaxTailUnits - 19) / 2;

// For records numbered by a single word; the other words of the id stay zero, so any further key
// field taken from them is zero too.
RecordKey NumberKey(uint32_t tag, uint16_t number) {
    EDataID id{};
    id.word[0] = number;
    return KeyFromId(tag, id);
}

// Copies the struct's memory as it stands, so T has to be trivially copyable and laid out just
// like the stored record.
template <class T> RecordBytes BytesOf(const T& record) {
    RecordBytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &record, sizeof(T));
    return bytes;
}

// The category of the records plug-ins keep: the one named exactly kDataCategoryName.
std::optional<uint16_t> DataCategory(const RecordStore& records) {
    // A store without raw categories has no data category either, and its callers then treat the
    // score as holding no plug-in records.
    const RecordStore::Records* raws = records.Of(tag::MarkingCategoryRaw);
    if (!raws) return std::nullopt;
    for (const auto& [key, bytes] : *raws) {
        // Passes over incidences other than 0 and numbers outside 1 to 0x7FFF, the same range that
        // Reader::Category accepts for an id.
        if (key.fields[1] != 0 || key.fields[0] < 1 || key.fields[0] > 0x7FFF) continue;
        const auto name = CategoryName(records, uint16_t(key.fields[0]));
        // Compares the text alone, so a padded name matches too. When several categories bear the
        // name, the first one in the order of the records is taken.
        if (name && name->units == kDataCategoryName) return uint16_t(key.fields[0]);
    }
    return std::nullopt;
}

// The widths of setting and key set the ranges that Reader::PluginData asks of an item, so the
// casts there lose nothing; widen them together.
struct StoredData {
    int16_t setting = 0;
    uint32_t key = 0;
    RecordBytes bytes;
};

// Setting 5, key 12 and the bytes 0A FF give "5:12: 0AFF". ParseDataText accepts just what this
// function produces, so a change of the format here would make texts already stored unreadable as
// plug-in data.
std::string DataText(const StoredData& data) {
    return std::to_string(data.setting) + ":" + std::to_string(data.key) + ": " + HexText(data.bytes, true);
}

// The record a text made by DataText holds; nullopt for any other text (leading font commands,
// lower-case digits, an odd digit, a sign or a leading zero: the plug-in's own text is kept whole).
std::optional<StoredData> ParseDataText(const std::string& text) {
    // In "5:12: 0AFF" the colons are found at 1 and 4. The second must be followed by a space,
    // which also guarantees that the hex digits can be cut out from second + 2 on, even when there
    // are none.
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos || text.compare(second, 2, ": ") != 0) return std::nullopt;
    StoredData data;
    const char* begin = text.data();
    // Each number has to use up all characters up to its colon, which the checks on ptr below make
    // sure of; a number too large for its type is reported through ec.
    const auto setting = std::from_chars(begin, begin + first, data.setting);
    const auto key = std::from_chars(begin + first + 1, begin + second, data.key);
    // The last test makes the text again from the parsed values and compares. "05:12: 0AFF" parses
    // as setting 5 but would be written as "5:12: 0AFF", so it is refused rather than changed on
    // the way through a file.
    if (setting.ec != std::errc() || setting.ptr != begin + first || key.ec != std::errc() ||
        key.ptr != begin + second || !ParseHex(text.substr(second + 2), kMaxDataBytes, data.bytes) ||
        DataText(data) != text)
        return std::nullopt;
    return data;
}

// Used both to make a block and to judge a stored one: PluginDataJson compares all bytes with
// this, so a block with any other member set stays in the ordinary lists.
RecordBytes DataBlockBytes(uint16_t rawText) {
    EDTTextBlock25_4 block{};
    block.rawTextNumber = rawText;
    block.textKind = kExpressionTextKind;
    return BytesOf(block);
}

// The fixed part of a new definition of the data category: its text block under its own number.
RecordBytes DataDefinitionBytes(uint16_t id, uint16_t category) {
    // PluginData starts from these bytes and lets the item's fields replace them, while
    // PluginDataJson writes just the fields that differ from them. Both sides must use the same
    // defaults, or a left-out field would come back with another value.
    EDTTextExpression2012 definition{};
    definition.textBlock = id;
    definition.category = uint16_t(category | kDataCategoryBits);
    return BytesOf(definition);
}

// Turns items into records. Its methods answer false on the first problem, with where naming the
// path of the offending value. Records put before that point are not taken out again. The error
// string belongs to the caller and must outlive the reader.
struct Reader {
    std::string& error;

    // Keeps the first message, so an error already set is not overwritten, and returns false so
    // that a caller can report and leave in one statement.
    bool Fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }

    // Takes whole numbers in the JSON sense, so 2.0 is refused. The limit max must not be
    // negative, because it is compared as an unsigned number. The value of out means nothing when
    // the answer is false.
    bool Integer(const json& value, int64_t min, int64_t max, int64_t& out, const std::string& where) {
        if (!value.is_number_integer()) return Fail(where + ": not an integer");
        // A number beyond the signed 64-bit range has to be caught before the conversion:
        // 18446744073709551615 would turn into -1 and could then pass as a valid signed field.
        const bool tooLarge = value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(max);
        out = tooLarge ? max : value.get<int64_t>();
        if (tooLarge || out < min || out > max)
            return Fail(where + ": out of range (" + std::to_string(min) + ".." + std::to_string(max) + ")");
        return true;
    }

    // A text: its units and a terminator, in a field with room for them.
    bool Text(const json& value, const FieldInfo& field, RecordBytes& bytes, const std::string& where) {
        // The caller has checked that value is a string; get would throw on anything else.
        const auto units = platform::text::Utf8ToUtf16(value.get<std::string>());
        // The comparison is >= because one place is kept for the terminator: a field of 8 units
        // takes a text of at most 7. A zero inside is refused since it would end the text early.
        if (!units || units->size() >= field.count || units->find(u'\0') != std::u16string::npos)
            return Fail(where + ": not a text of at most " + std::to_string(field.count - 1) + " units");
        // Writes the units but no terminator; the end of the text is the zeros already in the
        // field, so bytes must come in zeroed there.
        for (size_t i = 0; i < units->size(); ++i)
            WriteValue(bytes, field.offset + i * 2, field, (*units)[i]);
        return true;
    }

    bool Field(const json& value, const FieldInfo& field, RecordBytes& bytes, const std::string& where) {
        int64_t number = 0;
        // A text field may also be given as a list of numbers, which falls through to the code
        // below. That leaves a way to give contents that are no proper text.
        if (field.text && value.is_string()) return Text(value, field, bytes, where);
        // A field of one element is a bare number; a list of one is refused.
        if (field.count == 1) {
            if (!Integer(value, FieldMin(field), FieldMax(field), number, where)) return false;
            WriteValue(bytes, field.offset, field, number);
            return true;
        }
        // The list must be complete, as there is no rule for filling up a short one.
        if (!value.is_array() || value.size() != field.count)
            return Fail(where + ": needs a list of " + std::to_string(field.count) + " numbers" +
                        (field.text ? " or a text" : ""));
        for (size_t i = 0; i < field.count; ++i) {
            if (!Integer(value[i], FieldMin(field), FieldMax(field), number, where + "/" + std::to_string(i)))
                return false;
            WriteValue(bytes, field.offset + i * field.width, field, number);
        }
        return true;
    }

    // The fields of item other than skip into bytes (zero where left out).
    bool Fields(std::span<const FieldInfo> fields, const json& item, std::span<const char* const> skip,
                RecordBytes& bytes, const std::string& where) {
        // Goes through the members of the item rather than the fields of the table, so that a
        // misspelled name is reported instead of being dropped. Fields the item does not mention
        // keep what the caller put into bytes: zeros for Item and Category, the made defaults for
        // PluginData.
        for (const auto& member : item.items()) {
            const std::string& name = member.key();
            const json& value = member.value();
            // The skip list may hold nulls, from key names a kind does not use or a kind without a
            // tail, and a string must not be compared with a null pointer.
            if (std::any_of(skip.begin(), skip.end(), [&](const char* other) { return other && name == other; }))
                continue;
            const auto field =
                std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& each) { return name == each.name; });
            if (field == fields.end()) return Fail(where + "/" + name + ": unknown field");
            if (!Field(value, *field, bytes, where + "/" + name)) return false;
        }
        return true;
    }

    // Makes one record from one item: key, fixed part, then tail. The kind must have passed
    // KindOf, since the loop below takes a name for each key field without checking it for null.
    bool Item(const Kind& kind, const json& item, RecordStore& records, const std::string& where) {
        if (!item.is_object()) return Fail(where + ": not an object");
        RecordKey key;
        const KeyFields keyFields = KeyFieldsOf(kind.tag);
        for (int i = 0; i < keyFields.count; ++i) {
            const auto found = item.find(kind.keyNames[i]);
            const std::string path = where + "/" + kind.keyNames[i];
            if (found == item.end()) return Fail(path + ": missing");
            int64_t value = 0;
            if (!Integer(*found, 0, KeyFieldMax(kind.tag, i), value, path)) return false;
            key.fields[i] = uint32_t(value);
        }
        // The incidence is negative for a kind whose key has none, and then nothing is checked.
        // The value refused here lies within the range of the key field, so it needs a test of its
        // own.
        if (keyFields.incidence >= 0 && key.fields[keyFields.incidence] == kNewIncidence)
            return Fail(where + "/inci: 65535 is not a stored incidence");
        RecordBytes bytes(kind.size, 0);
        // The names that Fields must not take for record fields: up to three for the key and one
        // for the text after the fixed part. Unused ones are null.
        const std::array<const char*, 4> notFields = {kind.keyNames[0], kind.keyNames[1], kind.keyNames[2], kind.tail};
        // Fields has to run first: it writes at offsets within the fixed part, and Tail then
        // appends behind it.
        if (!Fields(kind.fields, item, notFields, bytes, where) || !Tail(kind, item, bytes, where)) return false;
        // Looks in the whole store, so a record put there before this reading counts as a
        // duplicate too.
        if (records.Find(kind.tag, key)) return Fail(where + ": the record is given twice");
        records.Put(kind.tag, key, bytes);
        return true;
    }

    // The text after the fixed part of a kind that has one (empty when left out), with its terminator.
    bool Tail(const Kind& kind, const json& item, RecordBytes& bytes, const std::string& where) {
        if (!kind.tail) return true;
        const auto text = item.find(kind.tail);
        // Starts as an empty text, so a missing member gives a lone terminator, while a member
        // that is no string becomes nullopt and falls under the refusal below.
        std::optional<std::u16string> units = std::u16string();
        if (text != item.end())
            units = text->is_string() ? platform::text::Utf8ToUtf16(text->get<std::string>()) : std::nullopt;
        if (!units || units->size() > kMaxTailUnits || units->find(u'\0') != std::u16string::npos)
            return Fail(where + "/" + kind.tail + ": not a text of at most " + std::to_string(kMaxTailUnits) +
                        " units");
        const RecordBytes tail = NameBytes(*units, false);
        // Appends at the end, so bytes must be exactly the fixed size on entry.
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return true;
    }

    // A record a plug-in keeps: its definition, text block and text.
    bool PluginData(const json& item, std::optional<uint16_t> category, RecordStore& records,
                    const std::string& where) {
        // One item makes three linked records: the definition names its text block, the block
        // names the raw text, and that text holds the setting, key and bytes as DataText writes
        // them.
        if (!item.is_object()) return Fail(where + ": not an object");
        if (!category) return Fail(where + ": the score has no marking category \"Vesk Plug-In Data\"");
        int64_t id = 0, setting = 0, key = 0;
        if (!Required(item, "id", 1, kMaxDataNumber, id, where) ||
            !Required(item, "setting", INT16_MIN, INT16_MAX, setting, where) ||
            !Required(item, "key", 0, UINT32_MAX, key, where))
            return false;
        // The raw text has the definition's number unless the item says otherwise, so id 7 alone
        // gives definition 7, text block 7 and expression text 7.
        int64_t rawText = id;
        if (const auto raw = item.find("rawText");
            raw != item.end() && !Integer(*raw, 1, kMaxDataNumber, rawText, where + "/rawText"))
            return false;
        StoredData data{int16_t(setting), uint32_t(key), {}};
        // The limit comes to 16374 bytes: their 32748 digits and the longest prefix of 19
        // characters make 32767 units, the most that TailText accepts when the record is written
        // out again.
        const auto hex = item.find("data");
        if (hex == item.end() || !hex->is_string() || !ParseHex(hex->get<std::string>(), kMaxDataBytes, data.bytes))
            return Fail(where + "/data: not hex digits of at most " + std::to_string(kMaxDataBytes) + " bytes");
        const Kind& kind = *KindOf(tag::TextExpression);
        RecordBytes definition = DataDefinitionBytes(uint16_t(id), *category);
        // The item's own members, which are not fields of the definition. "description" is left to
        // Tail, which reads the text behind the fixed part.
        static constexpr std::array<const char*, 6> kNotFields = {"id",   "setting", "key",
                                                                  "data", "rawText", "description"};
        if (!Fields(kind.fields, item, kNotFields, definition, where) || !Tail(kind, item, definition, where))
            return false;
        // Read back from the bytes because a "textBlock" member of the item may have replaced the
        // default number, and the block must be stored under the number the definition really
        // names.
        EDTTextExpression2012 fixed{};
        std::memcpy(&fixed, definition.data(), sizeof fixed);
        if (fixed.textBlock == 0) return Fail(where + "/textBlock: 0 is no text block");
        const std::string text = DataText(data);
        // Stops at the first number already taken, so two items that name the same block or raw
        // text are refused. The text is plain ASCII, which is why widening it character by
        // character gives correct UTF-16.
        return Put(records, tag::TextExpression, NumberKey(tag::TextExpression, uint16_t(id)), definition, where) &&
               Put(records, tag::Text, NumberKey(tag::Text, fixed.textBlock), DataBlockBytes(uint16_t(rawText)),
                   where) &&
               Put(records, tag::ExpressionText, NumberKey(tag::ExpressionText, uint16_t(rawText)),
                   NameBytes(std::u16string(text.begin(), text.end()), false), where);
    }

    bool Required(const json& item, const char* name, int64_t min, int64_t max, int64_t& out,
                  const std::string& where) {
        const auto found = item.find(name);
        if (found == item.end()) return Fail(where + "/" + name + ": missing");
        return Integer(*found, min, max, out, where + "/" + name);
    }

    bool Put(RecordStore& records, uint32_t tag, const RecordKey& key, const RecordBytes& bytes,
             const std::string& where) {
        // The message names the tag because one plug-in item makes records of three tags, and the
        // path alone would not tell which of them collides.
        if (records.Find(tag, key))
            return Fail(where + ": the record " + TagText(tag) + " " + std::to_string(key.fields[0]) +
                        " is given twice");
        records.Put(tag, key, bytes);
        return true;
    }

    // A marking category: its raw record and its name in 12-byte name records.
    bool Category(const json& item, RecordStore& records, const std::string& where) {
        if (!item.is_object()) return Fail(where + ": not an object");
        int64_t id = 0;
        const auto idValue = item.find("id");
        if (idValue == item.end()) return Fail(where + "/id: missing");
        // Zero is no category number, and DataCategory and AddCategoriesJson pass over anything
        // above 0x7FFF, so a larger id would be lost to them.
        if (!Integer(*idValue, 1, 0x7FFF, id, where + "/id")) return false;
        const auto name = item.find("name");
        // A missing name, one that is no string and one that does not convert all end as nullopt
        // and share the message below.
        const auto units = name != item.end() && name->is_string()
                               ? platform::text::Utf8ToUtf16(name->get<std::string>())
                               : std::nullopt;
        if (!units || units->size() > kMaxCategoryNameUnits || units->find(u'\0') != std::u16string::npos)
            return Fail(where + "/name: not a name of at most 127 units");
        bool padded = false;
        // Left out means not padded, which is how AddCategoriesJson writes a plain name.
        if (const auto flag = item.find("paddedName"); flag != item.end()) {
            if (!flag->is_boolean()) return Fail(where + "/paddedName: not true or false");
            padded = flag->get<bool>();
        }
        RecordBytes bytes(sizeof(EDTMarkingCategoryRaw), 0);
        static constexpr std::array<const char*, 3> kNotFields = {"id", "name", "paddedName"};
        if (!Fields(kCategoryFields, item, kNotFields, bytes, where)) return false;
        const RecordKey key = CategoryKey(uint16_t(id), 0);
        // Name records can be in the store without their raw record, so both tags are checked;
        // otherwise a new name could mix with chunks of an older one.
        if (records.Find(tag::MarkingCategoryRaw, key) || records.Find(tag::MarkingCategoryName, key))
            return Fail(where + ": category " + std::to_string(id) + " is given twice");
        records.Put(tag::MarkingCategoryRaw, key, bytes);
        PutName(records, uint16_t(id), NameBytes(*units, padded));
        return true;
    }
};

// The readable item of a record of kind; nullopt when its bytes do not read back from one (a record
// of another size, a text after the fixed part that its text alone does not give back).
std::optional<json> ItemJson(const Kind& kind, const RecordKey& key, const RecordBytes& bytes) {
    std::optional<std::string> tail;
    // The condition also fills tail. A kind with a tail needs a text that TailText accepts; any
    // other kind needs a record of exactly its fixed size, since extra or missing bytes could not
    // be given back.
    if (kind.tail ? !(tail = TailText(kind, bytes)) : bytes.size() != kind.size) return std::nullopt;
    json item = json::object();
    // An empty text is left out, as Reader::Tail makes the same lone terminator from a missing
    // member.
    if (tail && !tail->empty()) item[kind.tail] = *tail;
    for (int i = 0; i < KeyFieldsOf(kind.tag).count; ++i)
        item[kind.keyNames[i]] = key.fields[i];
    // Compared against zeros, because Reader::Item starts from zeros: a field that is zero need
    // not be written.
    AddChangedFields(item, kind.fields, bytes, RecordBytes(bytes.size(), 0));
    return item;
}

// The readable item of the record a plug-in keeps under the definition at key, when the
// definition, its text block and its text are what the item makes; the three go into covered.
std::optional<json> PluginDataJson(const RecordStore& records, uint16_t category, const RecordKey& key,
                                   const RecordBytes& definition, RecordStore& covered) {
    const Kind& kind = *KindOf(tag::TextExpression);
    // Besides giving the description, this makes sure the record reaches beyond its fixed part, so
    // the copy below reads within its bytes.
    const auto description = TailText(kind, definition);
    if (!description || key.fields[0] == 0 || key.fields[0] > kMaxDataNumber || key.fields[1] != 0) return std::nullopt;
    EDTTextExpression2012 fixed{};
    std::memcpy(&fixed, definition.data(), sizeof fixed);
    const RecordKey blockKey = NumberKey(tag::Text, fixed.textBlock);
    const RecordBytes* block = records.Find(tag::Text, blockKey);
    // The category field also carries flags, so its number is masked out before the comparison.
    // The block's size is tested here because its bytes are copied into a struct next.
    if ((fixed.category & kExprCategoryMask) != category || !block || block->size() != sizeof(EDTTextBlock25_4))
        return std::nullopt;
    EDTTextBlock25_4 blockFields{};
    std::memcpy(&blockFields, block->data(), sizeof blockFields);
    const RecordKey textKey = NumberKey(tag::ExpressionText, blockFields.rawTextNumber);
    const RecordBytes* text = records.Find(tag::ExpressionText, textKey);
    // From here a missing or unreadable step passes on as nullopt, so the one test below covers a
    // missing text, one that TailText refuses and one that DataText would not have made.
    const auto utf8 = text ? TailText(*KindOf(tag::ExpressionText), *text) : std::nullopt;
    const auto data = utf8 ? ParseDataText(*utf8) : std::nullopt;
    // A block or text two definitions share stays in the lists, where it is written once.
    if (!data || *block != DataBlockBytes(blockFields.rawTextNumber) || blockFields.rawTextNumber == 0 ||
        blockFields.rawTextNumber > kMaxDataNumber || covered.Find(tag::Text, blockKey) ||
        covered.Find(tag::ExpressionText, textKey))
        return std::nullopt;
    const uint16_t id = uint16_t(key.fields[0]);
    json item = {{"id", id}, {"setting", data->setting}, {"key", data->key}, {"data", HexText(data->bytes, true)}};
    if (!description->empty()) item["description"] = *description;
    // Left out when it equals the id, which is the default that Reader::PluginData assumes.
    if (blockFields.rawTextNumber != id) item["rawText"] = blockFields.rawTextNumber;
    // The same defaults that reading starts from, stretched to the length of the definition with
    // its description. A text block under another number than the id differs from them and so
    // appears as a field of the item.
    RecordBytes defaults = DataDefinitionBytes(id, category);
    defaults.resize(definition.size(), 0);
    AddChangedFields(item, kind.fields, definition, defaults);
    // Entered last, once nothing can fail, so that a definition turned down above leaves all three
    // records to the ordinary lists.
    covered.Put(tag::TextExpression, key, definition);
    covered.Put(tag::Text, blockKey, *block);
    covered.Put(tag::ExpressionText, textKey, *text);
    return item;
}

// The records plug-ins keep, as the "pluginData" list.
void AddPluginDataJson(const RecordStore& records, json& score, RecordStore& covered) {
    const auto category = DataCategory(records);
    // Without a data category no definition can belong to it, so definitions is null and the list
    // is not written.
    const RecordStore::Records* definitions = category ? records.Of(tag::TextExpression) : nullptr;
    if (!definitions) return;
    json list = json::array();
    for (const auto& [key, bytes] : *definitions)
        if (auto item = PluginDataJson(records, *category, key, bytes, covered)) list.push_back(std::move(*item));
    if (!list.empty()) score["pluginData"] = std::move(list);
}

} // namespace

// Reads the lists of the kinds, then the categories, then the plug-in data; a list the file lacks
// is no error. When the answer is false, records may already hold part of the file, so the caller
// should not go on with it.
bool ReadMarkings(const json& file, RecordStore& records, std::string& error, const std::string& at) {
    Reader reader{error};
    for (const Kind& kind : Kinds()) {
        const auto list = file.find(kind.list);
        if (list == file.end()) continue;
        const std::string where = at + "/" + kind.list;
        // A list whose tag has a key that the kind does not describe is refused outright, because
        // Item could not build its keys.
        if (!KindOf(kind.tag)) return reader.Fail(where + ": not readable here");
        if (!list->is_array()) return reader.Fail(where + ": not an array");
        for (size_t i = 0; i < list->size(); ++i)
            if (!reader.Item(kind, (*list)[i], records, where + "/" + std::to_string(i))) return false;
    }
    const auto categories = file.find("markingCategories");
    if (categories != file.end()) {
        if (!categories->is_array()) return reader.Fail(at + "/markingCategories: not an array");
        for (size_t i = 0; i < categories->size(); ++i)
            if (!reader.Category((*categories)[i], records, at + "/markingCategories/" + std::to_string(i)))
                return false;
    }
    // After the categories: the records plug-ins keep belong to one of them.
    const auto data = file.find("pluginData");
    if (data == file.end()) return true;
    if (!data->is_array()) return reader.Fail(at + "/pluginData: not an array");
    // Looked up once, in the store rather than in the file, so a data category that was in records
    // beforehand serves as well. A missing one becomes an error when an item needs it, so an empty
    // list passes.
    const auto category = DataCategory(records);
    for (size_t i = 0; i < data->size(); ++i)
        if (!reader.PluginData((*data)[i], category, records, at + "/pluginData/" + std::to_string(i))) return false;
    return true;
}

// Must name exactly the lists that ReadMarkings reads; a list added there by hand, outside Kinds,
// has to be added here too.
bool IsMarkingList(const std::string& name) {
    return name == "markingCategories" || name == "pluginData" ||
           std::any_of(Kinds().begin(), Kinds().end(), [&](const Kind& kind) { return name == kind.list; });
}

namespace {

// The categories of records whose raw record has the host's size and whose name reads back.
void AddCategoriesJson(const RecordStore& records, json& score, RecordStore& covered) {
    const RecordStore::Records* raws = records.Of(tag::MarkingCategoryRaw);
    if (!raws) return;
    json list = json::array();
    // Gives both the size a raw record must have and the values against which its fields are
    // compared.
    const RecordBytes zero(sizeof(EDTMarkingCategoryRaw), 0);
    for (const auto& [key, bytes] : *raws) {
        if (bytes.size() != zero.size() || key.fields[0] < 1 || key.fields[0] > 0x7FFF || key.fields[1] != 0) continue;
        const uint16_t id = uint16_t(key.fields[0]);
        const auto name = CategoryName(records, id);
        const auto utf8 = name ? platform::text::Utf16ToUtf8(name->units) : std::nullopt;
        // A category whose name is missing, does not read back or does not convert is passed over
        // as a whole; its records do not go into covered.
        if (!utf8) continue;
        json item = {{"id", id}, {"name", *utf8}};
        if (name->padded) item["paddedName"] = true;
        AddChangedFields(item, kCategoryFields, bytes, zero);
        list.push_back(std::move(item));
        covered.Put(tag::MarkingCategoryRaw, key, bytes);
        // Follows the same run of incidences that CategoryName joined, so the chunks marked as
        // covered are just those the item's name gives back.
        for (uint16_t inci = 0;
             const RecordBytes* chunk = records.Find(tag::MarkingCategoryName, CategoryKey(id, inci)); ++inci)
            covered.Put(tag::MarkingCategoryName, CategoryKey(id, inci), *chunk);
    }
    if (!list.empty()) score["markingCategories"] = std::move(list);
}

} // namespace

// Writes the readable lists into score and returns the records they hold. A record not in the
// returned store has no item in score, and the caller has to keep it some other way.
RecordStore AddMarkingsJson(const RecordStore& records, json& score) {
    RecordStore covered;
    // Has to come before the loop: it claims definitions, text blocks and texts that are also
    // ordinary kinds, and the loop leaves out what is already in covered. The other way round they
    // would be written twice, and reading would refuse the second.
    AddPluginDataJson(records, score, covered);
    for (const Kind& kind : Kinds()) {
        const RecordStore::Records* stored = KindOf(kind.tag) ? records.Of(kind.tag) : nullptr;
        if (!stored) continue;
        json list = json::array();
        for (const auto& [key, bytes] : *stored) {
            // A record whose bytes an item cannot give back exactly yields nullopt and stays out
            // of covered, so nothing of it is lost silently.
            std::optional<json> item = covered.Find(kind.tag, key) ? std::nullopt : ItemJson(kind, key, bytes);
            if (!item) continue;
            list.push_back(std::move(*item));
            covered.Put(kind.tag, key, bytes);
        }
        if (!list.empty()) score[kind.list] = std::move(list);
    }
    AddCategoriesJson(records, score, covered);
    return covered;
}

} // namespace simhost
