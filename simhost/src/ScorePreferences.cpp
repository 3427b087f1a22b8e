/*
 * Translates preference records between a JSON list and a record store, using tables that give
 * each field's name, offset, width, sign and count. Reading starts from a copy of the host's
 * default record, overwrites the fields the JSON names and stores the result, so a field left out
 * keeps its default. Writing goes the other way and lists only records that differ from their
 * default. A last function returns the records the JSON list cannot express, using the same test
 * as the writer, so a record is never handled by both. Both directions depend on the same tables,
 * so a change to one affects reading and writing alike.
 */
#include "ScorePreferences.h"

#include "DocumentDefaults.h"
#include "RecordFields.h"
#include "host/clefs.h"
#include "host/mmrest.h"
#include "host/parts.h"
#include "host/prefs.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "host/text.h"
#include "simhost/ScoreFile.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

namespace simhost {

namespace {

using json = nlohmann::json;

// The names in these tables are what a file's "fields" object is matched against, so they are part
// of the file format: a renamed entry no longer accepts older files.
constexpr std::array kDistanceFields = {
    FIELD(EDTDistancePrefs, acci0),
    FIELD(EDTDistancePrefs, acci1),
    FIELD(EDTDistancePrefs, acci2),
    FIELD(EDTDistancePrefs, acci3),
    FIELD(EDTDistancePrefs, musicChars0),
    FIELD(EDTDistancePrefs, musicChars1),
    FIELD(EDTDistancePrefs, musicChars2),
    FIELD(EDTDistancePrefs, barline0),
    FIELD(EDTDistancePrefs, barline1),
    FIELD(EDTDistancePrefs, barline2),
    FIELD(EDTDistancePrefs, beamSeparation),
    FIELD(EDTDistancePrefs, beam1),
    FIELD(EDTDistancePrefs, clefChangeOffset),
    FIELD(EDTDistancePrefs, clef1),
    FIELD(EDTDistancePrefs, clef2),
    FIELD(EDTDistancePrefs, dot0),
    FIELD(EDTDistancePrefs, dot1),
    FIELD(EDTDistancePrefs, dot2),
    FIELD(EDTDistancePrefs, dot3),
    FIELD(EDTDistancePrefs, grace0),
    FIELD(EDTDistancePrefs, keySig0),
    FIELD(EDTDistancePrefs, keySig1),
    FIELD(EDTDistancePrefs, keySig2),
    FIELD(EDTDistancePrefs, keySig3),
    FIELD(EDTDistancePrefs, notesRests0),
    FIELD(EDTDistancePrefs, notesRests1),
    FIELD(EDTDistancePrefs, stem0),
    FIELD(EDTDistancePrefs, timeSig0),
    FIELD(EDTDistancePrefs, timeSig1),
    FIELD(EDTDistancePrefs, timeSig2),
    FIELD(EDTDistancePrefs, timeSig3),
    FIELD(EDTDistancePrefs, timeSig4),
    FIELD(EDTDistancePrefs, tupletStemUpOffset),
    FIELD(EDTDistancePrefs, tupletStemDownOffset),
    FIELD(EDTDistancePrefs, partsSystemDistance),
    FIELD(EDTDistancePrefs, scoreSystemDistance),
};
// Checks the table against the structure's size at build time, as the asserts after the other
// tables do. A structure that changes needs its table changed with it.
static_assert(CoversExactly(kDistanceFields, sizeof(EDTDistancePrefs)));

// Reserved members have entries too, so a file can carry a value in them by name just like the
// others.
constexpr std::array kSizeFields = {
    FIELD(EDTSizePrefs, barline3),
    FIELD(EDTSizePrefs, barline4),
    FIELD(EDTSizePrefs, barline5),
    FIELD(EDTSizePrefs, beamWidth),
    FIELD(EDTSizePrefs, beam3),
    FIELD(EDTSizePrefs, grace1),
    FIELD(EDTSizePrefs, grace2),
    FIELD(EDTSizePrefs, grace3),
    FIELD(EDTSizePrefs, lines0),
    FIELD(EDTSizePrefs, lines1),
    FIELD(EDTSizePrefs, lines2),
    FIELD(EDTSizePrefs, lines3),
    FIELD(EDTSizePrefs, lines4),
    FIELD(EDTSizePrefs, lines5),
    FIELD(EDTSizePrefs, lines6),
    FIELD(EDTSizePrefs, lines7),
    FIELD(EDTSizePrefs, stems1),
    FIELD(EDTSizePrefs, stems2),
    FIELD(EDTSizePrefs, stems3),
    FIELD(EDTSizePrefs, stems4),
    FIELD(EDTSizePrefs, stems5),
    FIELD(EDTSizePrefs, tieThickness),
    FIELD(EDTSizePrefs, tupletBracketThickness),
    FIELD(EDTSizePrefs, reserved54),
};
static_assert(CoversExactly(kSizeFields, sizeof(EDTSizePrefs)));

constexpr std::array kMiscFields = {
    FIELD(EDTMiscDocPrefs, barline6),
    FIELD(EDTMiscDocPrefs, barline7),
    FIELD(EDTMiscDocPrefs, barline8),
    FIELD(EDTMiscDocPrefs, barline9),
    FIELD(EDTMiscDocPrefs, barline10),
    FIELD(EDTMiscDocPrefs, barline11),
    FIELD(EDTMiscDocPrefs, barline12),
    FIELD(EDTMiscDocPrefs, beamStyle),
    FIELD(EDTMiscDocPrefs, beamOptions),
    FIELD(EDTMiscDocPrefs, beamSlope),
    FIELD(EDTMiscDocPrefs, clefOnlyOnFirstSystem),
    FIELD(EDTMiscDocPrefs, clef4),
    FIELD(EDTMiscDocPrefs, clefChangePercent),
    FIELD(EDTMiscDocPrefs, lines8),
    FIELD(EDTMiscDocPrefs, dot4),
    FIELD(EDTMiscDocPrefs, grace4),
    FIELD(EDTMiscDocPrefs, grace5),
    FIELD(EDTMiscDocPrefs, keySig4),
    FIELD(EDTMiscDocPrefs, keySig5),
    FIELD(EDTMiscDocPrefs, keySig6),
    FIELD(EDTMiscDocPrefs, keySig7),
    FIELD(EDTMiscDocPrefs, keySig8),
    FIELD(EDTMiscDocPrefs, timeSig5),
    FIELD(EDTMiscDocPrefs, timeSig6),
    FIELD(EDTMiscDocPrefs, timeSig7),
    FIELD(EDTMiscDocPrefs, stems6),
    FIELD(EDTMiscDocPrefs, reserved52),
    FIELD(EDTMiscDocPrefs, reserved54),
    FIELD(EDTMiscDocPrefs, signatureOptions),
    FIELD(EDTMiscDocPrefs, text0),
    FIELD(EDTMiscDocPrefs, text1),
    FIELD(EDTMiscDocPrefs, text2),
    FIELD(EDTMiscDocPrefs, notesRests2),
    FIELD(EDTMiscDocPrefs, notesRests3),
    FIELD(EDTMiscDocPrefs, notesRests4),
    FIELD(EDTMiscDocPrefs, partsSystem1),
    FIELD(EDTMiscDocPrefs, partsSystem2),
    FIELD(EDTMiscDocPrefs, scoreSystem1),
    FIELD(EDTMiscDocPrefs, scoreSystem2),
    FIELD(EDTMiscDocPrefs, reserved78),
    FIELD(EDTMiscDocPrefs, specialPartExtractionList),
    FIELD(EDTMiscDocPrefs, reserved82),
    FIELD(EDTMiscDocPrefs, lines9),
    FIELD(EDTMiscDocPrefs, lines10),
    FIELD(EDTMiscDocPrefs, chord2),
    FIELD(EDTMiscDocPrefs, chord1),
    FIELD(EDTMiscDocPrefs, chord0),
    FIELD(EDTMiscDocPrefs, chordStyle),
    FIELD(EDTMiscDocPrefs, reserved102),
};
static_assert(CoversExactly(kMiscFields, sizeof(EDTMiscDocPrefs)));

constexpr std::array kMusicCharsFields = {
    FIELD(EDTMusicCharsPrefs2012, symbols),     FIELD(EDTMusicCharsPrefs2012, timeSigCommon),
    FIELD(EDTMusicCharsPrefs2012, symbols2),    FIELD(EDTMusicCharsPrefs2012, timeSigCut),
    FIELD(EDTMusicCharsPrefs2012, timeSigPlus), FIELD(EDTMusicCharsPrefs2012, symbols3),
    FIELD(EDTMusicCharsPrefs2012, notesRests5), FIELD(EDTMusicCharsPrefs2012, notesRests6),
    FIELD(EDTMusicCharsPrefs2012, notesRests7), FIELD(EDTMusicCharsPrefs2012, notesRests8),
    FIELD(EDTMusicCharsPrefs2012, notesRests9), FIELD(EDTMusicCharsPrefs2012, restOffsets),
};
static_assert(CoversExactly(kMusicCharsFields, sizeof(EDTMusicCharsPrefs2012)));

constexpr std::array kTupletFields = {
    FIELD(EDTTupletPrefs2005, numberStyle),    FIELD(EDTTupletPrefs2005, shapeStyle),
    FIELD(EDTTupletPrefs2005, placement),      FIELD(EDTTupletPrefs2005, flags),
    FIELD(EDTTupletPrefs2005, bracketMode),    FIELD(EDTTupletPrefs2005, numberOffsetH),
    FIELD(EDTTupletPrefs2005, numberOffsetV),  FIELD(EDTTupletPrefs2005, shapeOffsetH),
    FIELD(EDTTupletPrefs2005, shapeOffsetV),   FIELD(EDTTupletPrefs2005, leftHook),
    FIELD(EDTTupletPrefs2005, rightHook),      FIELD(EDTTupletPrefs2005, leftExtension),
    FIELD(EDTTupletPrefs2005, rightExtension), FIELD(EDTTupletPrefs2005, manualSlope),
    FIELD(EDTTupletPrefs2005, maxSlope),       FIELD(EDTTupletPrefs2005, reserved30),
};
static_assert(CoversExactly(kTupletFields, sizeof(EDTTupletPrefs2005)));

// The record is one list of words without individual names, and four different tags use this same
// table.
constexpr std::array kGenericItemFields = {FIELD(EDTGenericPrefItem, words)};
static_assert(CoversExactly(kGenericItemFields, sizeof(EDTGenericPrefItem)));

constexpr std::array kPref22Fields = {FIELD(EDTPref22Record, reserved0), FIELD(EDTPref22Record, keySigOverride),
                                      FIELD(EDTPref22Record, reserved10)};
static_assert(CoversExactly(kPref22Fields, sizeof(EDTPref22Record)));

constexpr std::array kPartFields = {
    FIELD(EDTPartPrefs, concertPitch), FIELD(EDTPartPrefs, reserved2),
    FIELD(EDTPartPrefs, reserved4),    FIELD(EDTPartPrefs, specialPartExtractionList),
    FIELD(EDTPartPrefs, reserved8),    FIELD(EDTPartPrefs, reserved10),
};
static_assert(CoversExactly(kPartFields, sizeof(EDTPartPrefs)));

constexpr std::array kLayerFields = {FIELD(EDTLayerPrefs, restOffset), FIELD(EDTLayerPrefs, flags)};
static_assert(CoversExactly(kLayerFields, sizeof(EDTLayerPrefs)));

constexpr std::array kPageFormatFields = {
    FIELD(EDTPageFormatPrefs, pageHeight),    FIELD(EDTPageFormatPrefs, pageWidth),
    FIELD(EDTPageFormatPrefs, pagePercent),   FIELD(EDTPageFormatPrefs, margins),
    FIELD(EDTPageFormatPrefs, facingMargins), FIELD(EDTPageFormatPrefs, reserved26),
    FIELD(EDTPageFormatPrefs, facingPages),   FIELD(EDTPageFormatPrefs, reserved38),
};
static_assert(CoversExactly(kPageFormatFields, sizeof(EDTPageFormatPrefs)));

constexpr std::array kGeneralFields = {
    FIELD(EDTGeneralPrefs2008, reserved0),
    FIELD(EDTGeneralPrefs2008, measurementUnit),
    FIELD(EDTGeneralPrefs2008, reserved32),
    FIELD(EDTGeneralPrefs2008, autoUpdateLayout),
};
static_assert(CoversExactly(kGeneralFields, sizeof(EDTGeneralPrefs2008)));

constexpr std::array kViewOptionFields = {
    FIELD(EDTPrefFI10Record, reserved0), FIELD(EDTPrefFI10Record, keepOctaveTransposition),
    FIELD(EDTPrefFI10Record, showActiveLayerOnly), FIELD(EDTPrefFI10Record, reserved10)};
static_assert(CoversExactly(kViewOptionFields, sizeof(EDTPrefFI10Record)));

constexpr std::array kClefFields = {
    FIELD(EDTClefDef2012, middleCPos), FIELD(EDTClefDef2012, character),   FIELD(EDTClefDef2012, reserved6),
    FIELD(EDTClefDef2012, reserved8),  FIELD(EDTClefDef2012, shapeID),     FIELD(EDTClefDef2012, fontID),
    FIELD(EDTClefDef2012, fontSize),   FIELD(EDTClefDef2012, fontEffects), FIELD(EDTClefDef2012, flags),
};
static_assert(CoversExactly(kClefFields, sizeof(EDTClefDef2012)));

constexpr std::array kMultiMeasRestFields = {
    FIELD(CurrMultiMeasRestPrefs, measWidth),  FIELD(CurrMultiMeasRestPrefs, reserved2),
    FIELD(CurrMultiMeasRestPrefs, look4),      FIELD(CurrMultiMeasRestPrefs, shapeID),
    FIELD(CurrMultiMeasRestPrefs, minLength),  FIELD(CurrMultiMeasRestPrefs, symbolLimit),
    FIELD(CurrMultiMeasRestPrefs, look12),     FIELD(CurrMultiMeasRestPrefs, look14),
    FIELD(CurrMultiMeasRestPrefs, barAdjust1), FIELD(CurrMultiMeasRestPrefs, barAdjust2),
    FIELD(CurrMultiMeasRestPrefs, reserved20), FIELD(CurrMultiMeasRestPrefs, mmPrefFlags),
};
static_assert(CoversExactly(kMultiMeasRestFields, sizeof(CurrMultiMeasRestPrefs)));

// The two entries of a font preference record, each number, size and effects.
constexpr std::array kFontEntryFields = {
    FieldInfo{"font0", 0, 2, false, 1}, FieldInfo{"size0", 2, 2, true, 1}, FieldInfo{"effects0", 4, 2, false, 1},
    FieldInfo{"font1", 6, 2, false, 1}, FieldInfo{"size1", 8, 2, true, 1}, FieldInfo{"effects1", 10, 2, false, 1},
};
// The offsets above are written by hand instead of taken from the structure's members: six values
// of 2 bytes, from 0 to 10, fill 12 bytes. Only the sizes are signed.
static_assert(CoversExactly(kFontEntryFields, sizeof(EDTFontPrefEntries)));

// A record whose layout nothing names: its 16-bit words.
template <size_t Bytes> constexpr std::array kWordFields = {FieldInfo{"words", 0, 2, true, Bytes / 2}};

#undef FIELD

// The named fields of the structure a preference tag holds; empty for a tag without defaults.
std::span<const FieldInfo> FieldsOf(uint32_t tag) {
    // A new preference tag needs a case here as well as a default record. With only one of the
    // two, the reader rejects the tag and the writer leaves its records to the generic ones.
    switch (tag) {
    case tag::DistancePrefs:
        return kDistanceFields;
    case tag::SizePrefs:
        return kSizeFields;
    case tag::MiscDocPrefs:
        return kMiscFields;
    case tag::MusicCharsPrefs:
        return kMusicCharsFields;
    case tag::TupletPrefs:
        return kTupletFields;
    case tag::GenericPref23:
    case tag::GenericPref41:
    case tag::GenericPref56:
    case tag::Pref83:
        return kGenericItemFields;
    case tag::Pref22:
        return kPref22Fields;
    case tag::PartPrefs:
        return kPartFields;
    case tag::Layer:
        return kLayerFields;
    case tag::PageFormatPrefs:
        return kPageFormatFields;
    case tag::FontPrefEntries:
        return kFontEntryFields;
    case tag::GeneralPrefs:
        return kGeneralFields;
    case tag::MiscPrefs:
        return kViewOptionFields;
    case tag::Clef:
        return kClefFields;
    // For records described only as words, the byte count fixes the list length: a file must give
    // exactly half as many numbers as the record has bytes.
    case tag::TiePrefs:
        return kWordFields<kTiePrefsBytes>;
    case tag::TieContourPrefs:
        return kWordFields<kTieContourPrefsBytes>;
    case tag::TieOffset:
        return kWordFields<kTieOffsetBytes>;
    case tag::MultiMeasRestPrefs:
        return kMultiMeasRestFields;
    case tag::GridGuidePrefs:
        return kWordFields<kGridGuidePrefsBytes>;
    case tag::MusicSpacingPrefs:
        return kWordFields<kMusicSpacingPrefsBytes>;
    // The empty span is the sign for "not readable by name"; callers test for it before they use a
    // tag.
    default:
        return {};
    }
}

// The default a stored record is read against, when it has the host's size; else null.
const DefaultRecord* ReadableDefault(uint32_t tag, const RecordKey& key, const RecordBytes& bytes) {
    // Null has three causes: no default under this key, a different size, or no field table for
    // the tag. The size must match because fields are read at fixed offsets and compared with the
    // default at the same place.
    const DefaultRecord* found = FindDefaultPreference(tag, key);
    return found && found->bytes.size() == bytes.size() && !FieldsOf(tag).empty() ? found : nullptr;
}

// Reading a "preferences" list; the first error found stops it.
class PreferenceReader {
public:
    // Keeps a reference to the caller's string, which must outlive the reader.
    explicit PreferenceReader(std::string& error) : error(error) {}

    // Returns false in every case so that a check can end with "return Fail(...)". An error
    // already present is not replaced, so the caller should pass in an empty string or the message
    // is lost.
    bool Fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }

    // Checks one entry completely before storing it: the record is built in a local copy and
    // reaches the store only at the end, so a bad entry leaves no half-filled record behind.
    bool Record(const json& entry, RecordStore& records) {
        if (!entry.is_object()) return Fail("a preference is not an object");
        // Unknown names are refused first, so a misspelt "fields" is reported instead of quietly
        // giving a record of pure defaults.
        for (const auto& [name, value] : entry.items())
            if (name != "tag" && name != "number" && name != "fields")
                return Fail("preference: unknown field \"" + name + "\"");
        uint32_t tag = 0;
        const auto tagText = entry.find("tag");
        if (tagText == entry.end() || !tagText->is_string() || !ParseTagText(tagText->get<std::string>(), tag))
            return Fail("a preference's tag is not four characters");
        const std::string where = "preference " + TagText(tag);
        // Parsed JSON holds a non-negative integer as unsigned, so this turns away -1, 1.0 and "1"
        // alike. The upper bound makes the cast to uint16_t below lossless.
        const auto number = entry.find("number");
        if (number == entry.end() || !number->is_number_unsigned() || number->get<uint64_t>() > 0xFFFF)
            return Fail(where + ": number is not in 0..65535");
        const RecordKey key = PreferenceKey(tag, uint16_t(number->get<uint64_t>()));
        const DefaultRecord* base = FindDefaultPreference(tag, key);
        if (!base || FieldsOf(tag).empty()) return Fail(where + ": the host has no such preference record");
        // The store itself serves as the memory of keys seen. A record that was there before the
        // list was read therefore counts as a duplicate too.
        if (records.Find(tag, key)) return Fail(where + ": key given twice");
        // Work on a copy, as the default is shared by later lookups.
        RecordBytes bytes = base->bytes;
        const auto fields = entry.find("fields");
        // "fields" may be missing; the record is then stored with its default bytes unchanged.
        if (fields != entry.end() && !Fields(*fields, tag, where, bytes)) return false;
        records.Put(tag, key, bytes);
        return true;
    }

private:
    // Writes each value into bytes as it goes, so after a failure bytes may be partly changed. The
    // caller drops its copy in that case.
    bool Fields(const json& fields, uint32_t tag, const std::string& where, RecordBytes& bytes) {
        if (!fields.is_object()) return Fail(where + ": fields is not an object");
        for (const auto& [name, value] : fields.items()) {
            const FieldInfo* field = Find(tag, name);
            if (!field) return Fail(where + ": unknown field \"" + name + "\"");
            if (!Field(value, *field, where + " " + name, bytes)) return false;
        }
        return true;
    }

    static const FieldInfo* Find(uint32_t tag, const std::string& name) {
        // A linear search through the tag's table. The pointer refers to a constant table, so it
        // stays valid after the call.
        for (const auto& field : FieldsOf(tag))
            if (name == field.name) return &field;
        return nullptr;
    }

    // A field with a count of 1 takes a plain number, not a list of one. A longer field takes a
    // list of exactly its count, so single elements cannot be left to their defaults.
    bool Field(const json& value, const FieldInfo& field, const std::string& what, RecordBytes& bytes) {
        if (field.count == 1) return Value(value, field, field.offset, what, bytes);
        if (!value.is_array() || value.size() != field.count)
            return Fail(what + ": needs a list of " + std::to_string(field.count) + " numbers");
        // Elements lie next to each other: in a table of 2-byte words starting at offset 0,
        // element 3 is written at byte 6.
        for (size_t i = 0; i < field.count; ++i)
            if (!Value(value[i], field, field.offset + i * field.width, what, bytes)) return false;
        return true;
    }

    bool Value(const json& value, const FieldInfo& field, size_t at, const std::string& what, RecordBytes& bytes) {
        // The range follows from width and sign: 2 bytes give -32768..32767 signed and 0..65535
        // unsigned. The limits are computed in int64_t, which has room for 4-byte fields but not
        // for the full range of 8-byte ones.
        const int bits = int(field.width * 8);
        const int64_t min = field.isSigned ? -(int64_t(1) << (bits - 1)) : 0;
        const int64_t max = field.isSigned ? (int64_t(1) << (bits - 1)) - 1 : (int64_t(1) << bits) - 1;
        // Refuses fractions and also whole numbers written as 4.0, which JSON parsing holds as
        // floating point.
        if (!value.is_number_integer()) return Fail(what + " is not an integer");
        // Each number is compared in the type it is held in. Read as int64_t, 18446744073709551615
        // would turn into -1 and pass for a signed field. A parsed number that is not unsigned is
        // negative, so for it only the lower bound matters; that bound is 0 for an unsigned field.
        if (value.is_number_unsigned() ? value.get<uint64_t>() > uint64_t(max) : value.get<int64_t>() < min)
            return Fail(what + " out of range");
        WriteValue(bytes, at, field, value.get<int64_t>());
        return true;
    }

    std::string& error;
};

} // namespace

// Adds the records of the list to the store, in list order. On failure the entries before the bad
// one remain in the store, so the caller should not go on using it as a complete result. An empty
// list succeeds and adds nothing.
bool ReadPreferenceRecords(const json& preferences, RecordStore& records, std::string& error) {
    PreferenceReader reader(error);
    if (!preferences.is_array()) return reader.Fail("/preferences: not an array");
    for (size_t i = 0; i < preferences.size(); ++i)
        if (!reader.Record(preferences[i], records)) {
            // The index counts from 0, so a fault in the third entry starts with "/preferences/2:
            // ". The prefix is added here because the reader does not know the entry's position.
            error = "/preferences/" + std::to_string(i) + ": " + error; // the item's path first
            return false;
        }
    return true;
}

// The counterpart of ReadPreferenceRecords: each item carries a tag, a number and the changed
// fields.
json PreferenceRecordsJson(const RecordStore& records) {
    json list = json::array();
    for (const auto& [tag, byKey] : records.All()) {
        for (const auto& [key, bytes] : *byKey) {
            const DefaultRecord* base = ReadableDefault(tag, key, bytes);
            // Two kinds of record are passed over: those that cannot be read by name, which
            // WithoutReadablePreferences returns, and those equal to their default, which need no
            // entry.
            if (!base || base->bytes == bytes) continue;
            json fields = json::object();
            // Compares with the same default the reader starts from, so putting these fields back
            // onto it restores the record.
            AddChangedFields(fields, FieldsOf(tag), bytes, base->bytes);
            // The number is derived from the key; the reader turns it back into a key with
            // PreferenceKey, so the two conversions must stay inverse to each other.
            list.push_back({{"tag", TagText(tag)}, {"number", PreferenceNumber(tag, key)}, {"fields", fields}});
        }
    }
    return list;
}

// Returns the records to be saved by some other means than the preference list. A readable record
// still equal to its default appears neither here nor in the list, so whoever loads the data must
// supply the defaults again.
RecordStore WithoutReadablePreferences(const RecordStore& records) {
    RecordStore generic;
    for (const auto& [tag, byKey] : records.All())
        for (const auto& [key, bytes] : *byKey)
            if (!ReadableDefault(tag, key, bytes)) generic.Put(tag, key, bytes);
    return generic;
}

} // namespace simhost
