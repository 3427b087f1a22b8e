// Default preference records of a new document. The values are plain engraving defaults in EVPU
// (24 to a staff space); fields the host shows without a fixed meaning start at 0.
#include "DocumentDefaults.h"

#include "host/clefs.h"
#include "host/dialogs.h"
#include "host/mmrest.h"
#include "host/parts.h"
#include "host/prefs.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "host/text.h"

#include <cstring>

namespace simhost {

namespace {

// Builds the preference records of a new document and puts them into a record store. The functions
// named after a record fill one zeroed host struct each, and DefaultRuns pairs the bytes with a
// tag and a range of numbers. BuildDefaults expands each range into single records, keyed by
// PreferenceKey. DefaultPreferenceRecords builds that list at its first call and keeps it; the
// lookup and both functions that add records read the same list.
template <class T> RecordBytes BytesOf(const T& record) {
    RecordBytes bytes(sizeof(T));
    // A byte copy holds only for plain structs without pointers, and the stored bytes take the
    // struct's own layout, so the structs from the host headers must match the records as they are
    // read back.
    std::memcpy(bytes.data(), &record, sizeof(T));
    return bytes;
}

EDTDistancePrefs Distances() {
    // The braces zero the record, so a field not set below is stored as 0.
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
    // 96 EVPU is four staff spaces of 24.
    p.partsSystemDistance = 96;
    p.scoreSystemDistance = 96;
    return p;
}

EDTSizePrefs Sizes() {
    EDTSizePrefs p{};
    p.barline3 = 2;
    p.barline4 = 6;
    // This record mixes units. Half a space is 12 EVPU and is written as 768 EFIX below, so 64
    // EFIX make one EVPU and 192 here is 3 EVPU.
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
    // 288 EVPU make an inch: 11 * 288 = 3168 and 8.5 * 288 = 2448. The margins of 144 below are
    // therefore half an inch.
    p.pageHeight = 3168; // 11 inches
    p.pageWidth = 2448;  // 8.5 inches
    p.pagePercent = 100;
    // Ordinary and facing pages get equal margins on each of the four sides.
    for (int side = 0; side < 4; ++side)
        p.margins[side] = p.facingMargins[side] = 144;
    return p;
}

// The font preferences 0 to 39, two to a record; 'pfdf' reads them (FontPreferences.h).
EDTFontPrefEntries FontEntries() {
    // Both halves of the record hold the same entry, so an even and an odd font number start with
    // equal preferences.
    const EFontPrefEntry entry{0, 12, 0};
    return EDTFontPrefEntries{{entry, entry}};
}

EDTGeneralPrefs2008 General() {
    EDTGeneralPrefs2008 p{};
    p.measurementUnit = hostdlg::kUnitEVPU;
    p.autoUpdateLayout = 1;
    return p;
}

// Clef definitions by where each puts middle C (steps from the top staff line, up positive).
EDTClefDef2012 ClefPuttingMiddleCAt(int16_t position) {
    // In the treble clef the top line is F5 and middle C lies ten steps below it, hence -10 in
    // DefaultRuns. In the bass clef the top line is A3 and middle C lies two steps above it, hence
    // 2.
    EDTClefDef2012 p{};
    p.middleCPos = position;
    return p;
}

// The records of one tag under the numbers first to last, all with the same bytes.
struct DefaultRun {
    uint32_t tag;
    // Both ends are included: 0, 0 is one record and 0, 1 is two.
    uint16_t first, last;
    RecordBytes bytes;
};

// A tag may have several runs when its bytes differ by number, as the clefs do. Entries built from
// a byte count alone set no field; their size is what counts.
std::vector<DefaultRun> DefaultRuns() {
    return {
        {tag::DistancePrefs, 0, 0, BytesOf(Distances())},
        {tag::SizePrefs, 0, 0, BytesOf(Sizes())},
        {tag::MiscDocPrefs, 0, 0, BytesOf(Misc())},
        {tag::MusicCharsPrefs, 0, 0, BytesOf(EDTMusicCharsPrefs2012{})},
        {tag::TupletPrefs, 0, 0, BytesOf(Tuplets())},
        {tag::GenericPref23, 0, 0, BytesOf(EDTGenericPrefItem{})},
        {tag::GenericPref56, 0, 0, BytesOf(EDTGenericPrefItem{})},
        {tag::GenericPref41, 2, 2, BytesOf(EDTGenericPrefItem{})}, // read with the tie options
        {tag::Pref22, 0, 0, BytesOf(EDTPref22Record{})},
        {tag::Pref83, 0, 0, BytesOf(EDTGenericPrefItem{})}, // +8: multimeasure rests kept up to date (0: no)
        {tag::PartPrefs, kPartPrefsNumber, kPartPrefsNumber, BytesOf(Parts())},
        {tag::PageFormatPrefs, 0, 1, BytesOf(PageFormat())},
        {tag::Layer, 0, kLayerCount - 1, BytesOf(EDTLayerPrefs{})},
        {tag::FontPrefEntries, 0, kDefaultFontCount / 2, BytesOf(FontEntries())},
        {tag::GeneralPrefs, 0, 0, BytesOf(General())},
        {tag::MiscPrefs, kViewOptionsNumber, kViewOptionsNumber, BytesOf(EDTPrefFI10Record{})},
        {tag::Clef, kTrebleClef, kTrebleClef, BytesOf(ClefPuttingMiddleCAt(-10))},
        {tag::Clef, kAltoClef, kAltoClef, BytesOf(ClefPuttingMiddleCAt(-4))},
        {tag::Clef, kTenorClef, kTenorClef, BytesOf(ClefPuttingMiddleCAt(-2))},
        {tag::Clef, kBassClef, kBassClef, BytesOf(ClefPuttingMiddleCAt(2))},
        {tag::TiePrefs, 0, 0, RecordBytes(kTiePrefsBytes)},
        {tag::TieContourPrefs, 0, 0, RecordBytes(kTieContourPrefsBytes)},
        {tag::TieOffset, 0, 0, RecordBytes(kTieOffsetBytes)},
        {tag::MultiMeasRestPrefs, 0, 0, BytesOf(CurrMultiMeasRestPrefs{})},
        {tag::GridGuidePrefs, 0, 0, RecordBytes(kGridGuidePrefsBytes)},
        {tag::MusicSpacingPrefs, 0, 0, RecordBytes(kMusicSpacingPrefsBytes)},
    };
}

std::vector<DefaultRecord> BuildDefaults() {
    std::vector<DefaultRecord> records;
    // The inner counter is an int because a uint16_t would wrap to 0 after a run ending at 65535
    // and never stop. The page format run gives two records with equal bytes under different keys.
    for (const DefaultRun& run : DefaultRuns())
        for (int number = run.first; number <= run.last; ++number)
            records.push_back({run.tag, PreferenceKey(run.tag, uint16_t(number)), run.bytes});
    return records;
}

} // namespace

RecordKey PreferenceKey(uint32_t tag, uint16_t number) {
    EDataID id{};
    // PreferenceNumber repeats this test to find the number again, so the two must change
    // together. Number 1 becomes {0xFFFE, 1} under a long key and {1, 0} otherwise.
    const bool longPrefKey = KeyFormOf(tag) == KeyForm::Pref && !HasShortPrefKey(tag);
    id.word[longPrefKey ? 1 : 0] = number;
    if (longPrefKey) id.word[0] = 0xFFFE;
    return KeyFromId(tag, id);
}

uint16_t PreferenceNumber(uint32_t tag, const RecordKey& key) {
    const bool longPrefKey = KeyFormOf(tag) == KeyForm::Pref && !HasShortPrefKey(tag);
    // The key is not checked against the tag: a key made for a tag of the other form gives the
    // wrong word.
    return uint16_t(key.fields[longPrefKey ? 1 : 0]);
}

// The returned pointer leads into the shared list, which is not changed after it is built, so
// callers may keep it.
const DefaultRecord* FindDefaultPreference(uint32_t tag, const RecordKey& key) {
    for (const auto& record : DefaultPreferenceRecords())
        if (record.tag == tag && record.key == key) return &record;
    return nullptr;
}

const std::vector<DefaultRecord>& DefaultPreferenceRecords() {
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static const std::vector<DefaultRecord> records = BuildDefaults();
    return records;
}

void AddDefaultPreferences(RecordStore& records) {
    for (const auto& record : DefaultPreferenceRecords())
        records.Put(record.tag, record.key, record.bytes);
}

// Only tag and key are compared, so a stored record keeps its own bytes even where they differ
// from the default.
void AddMissingDefaultPreferences(RecordStore& records) {
    for (const auto& record : DefaultPreferenceRecords())
        if (!records.Find(record.tag, record.key)) records.Put(record.tag, record.key, record.bytes);
}

} // namespace simhost
