// Default preference records of a new document. The values are plain engraving defaults in EVPU
// (24 to a staff space); fields the host shows without a fixed meaning start at 0.
#include "DocumentDefaults.h"

#include "host/prefs.h"
#include "host/records_score.h"
#include "host/tags.h"

#include <cstring>

namespace simhost {

namespace {

template <class T> RecordBytes BytesOf(const T& record) {
    RecordBytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &record, sizeof(T));
    return bytes;
}

EDTDistancePrefs Distances() {
    EDTDistancePrefs p{};
    p.acci0 = 4;
    p.acci1 = 6;
    p.acci2 = 2;
    p.barline0 = 6;
    p.barline1 = 6;
    p.beamSeparation = 18;
    p.clefChangeOffset = 6;
    p.dot0 = 6;
    p.dot1 = 4;
    p.grace0 = 6;
    p.keySig0 = 6;
    p.keySig1 = 6;
    p.timeSig0 = 6;
    p.timeSig1 = 6;
    p.tupletStemUpOffset = 12;
    p.tupletStemDownOffset = 12;
    p.partsSystemDistance = 96;
    p.scoreSystemDistance = 96;
    return p;
}

EDTSizePrefs Sizes() {
    EDTSizePrefs p{};
    p.barline3 = 2;
    p.barline4 = 6;
    p.barline5 = 192;  // EFIX
    p.beamWidth = 768; // EFIX: half a space
    p.grace1 = 60;     // percent
    p.lines0 = 4;
    p.stems1 = 72;
    p.stems2 = 84; // normal stem length: three and a half spaces
    p.stems3 = 48;
    p.tieThickness = 192;
    p.tupletBracketThickness = 4;
    return p;
}

EDTMiscDocPrefs Misc() {
    EDTMiscDocPrefs p{};
    p.beamOptions = kBeamIncludeRests;
    p.beamSlope = 12;
    p.clefOnlyOnFirstSystem = 0;
    p.clefChangePercent = 75;
    p.signatureOptions = kSignatureClefPage;
    p.chordStyle = 1;
    return p;
}

EDTTupletPrefs2005 Tuplets() {
    EDTTupletPrefs2005 p{};
    p.numberStyle = 1;
    p.shapeStyle = 1;
    p.leftHook = 12;
    p.rightHook = 12;
    p.maxSlope = 12;
    return p;
}

EDTPartPrefs Parts() {
    EDTPartPrefs p{};
    p.concertPitch = 1; // transposed display
    return p;
}

EDTPageFormatPrefs PageFormat() {
    EDTPageFormatPrefs p{};
    p.pageHeight = 3168; // 11 inches
    p.pageWidth = 2448;  // 8.5 inches
    p.pagePercent = 100;
    for (int side = 0; side < 4; ++side)
        p.margins[side] = p.facingMargins[side] = 144;
    return p;
}

EEnigmaFont Font() {
    EEnigmaFont font{};
    font.size = 12;
    return font;
}

std::vector<DefaultRecord> BuildDefaults() {
    std::vector<DefaultRecord> records = {
        {tag::DistancePrefs, PreferenceKey(tag::DistancePrefs, 0), BytesOf(Distances())},
        {tag::SizePrefs, PreferenceKey(tag::SizePrefs, 0), BytesOf(Sizes())},
        {tag::MiscDocPrefs, PreferenceKey(tag::MiscDocPrefs, 0), BytesOf(Misc())},
        {tag::MusicCharsPrefs, PreferenceKey(tag::MusicCharsPrefs, 0), BytesOf(EDTMusicCharsPrefs2012{})},
        {tag::TupletPrefs, PreferenceKey(tag::TupletPrefs, 0), BytesOf(Tuplets())},
        {tag::GenericPref23, PreferenceKey(tag::GenericPref23, 0), BytesOf(EDTGenericPrefItem{})},
        {tag::GenericPref56, PreferenceKey(tag::GenericPref56, 0), BytesOf(EDTGenericPrefItem{})},
        {tag::Pref22, PreferenceKey(tag::Pref22, 0), BytesOf(EDTPref22Record{})},
        {tag::PartPrefs, PreferenceKey(tag::PartPrefs, kPartPrefsNumber), BytesOf(Parts())},
        {tag::PageFormatPrefs, PreferenceKey(tag::PageFormatPrefs, 0), BytesOf(PageFormat())},
        {tag::PageFormatPrefs, PreferenceKey(tag::PageFormatPrefs, 1), BytesOf(PageFormat())},
    };
    for (int layer = 0; layer < kLayerCount; ++layer)
        records.push_back({tag::Layer, PreferenceKey(tag::Layer, uint16_t(layer)), BytesOf(EDTLayerPrefs{})});
    for (int font = 1; font <= kDefaultFontCount; ++font)
        records.push_back({tag::Font, PreferenceKey(tag::Font, uint16_t(font)), BytesOf(Font())});
    return records;
}

} // namespace

RecordKey PreferenceKey(uint32_t tag, uint16_t number) {
    EDataID id{};
    const bool longPrefKey = KeyFormOf(tag) == KeyForm::Pref && !HasShortPrefKey(tag);
    id.word[longPrefKey ? 1 : 0] = number;
    if (longPrefKey) id.word[0] = 0xFFFE;
    return KeyFromId(tag, id);
}

uint16_t PreferenceNumber(uint32_t tag, const RecordKey& key) {
    const bool longPrefKey = KeyFormOf(tag) == KeyForm::Pref && !HasShortPrefKey(tag);
    return uint16_t(key.fields[longPrefKey ? 1 : 0]);
}

const DefaultRecord* FindDefaultPreference(uint32_t tag, const RecordKey& key) {
    for (const auto& record : DefaultPreferenceRecords())
        if (record.tag == tag && record.key == key) return &record;
    return nullptr;
}

const std::vector<DefaultRecord>& DefaultPreferenceRecords() {
    static const std::vector<DefaultRecord> records = BuildDefaults();
    return records;
}

void AddDefaultPreferences(RecordStore& records) {
    for (const auto& record : DefaultPreferenceRecords())
        records.Put(record.tag, record.key, record.bytes);
}

void AddMissingDefaultPreferences(RecordStore& records) {
    for (const auto& record : DefaultPreferenceRecords())
        if (!records.Find(record.tag, record.key)) records.Put(record.tag, record.key, record.bytes);
}

} // namespace simhost
