// What a new document holds (the host's default preference records), the readable form of
// preference records in score files, and cell records passed with their layer arrays.
#include "RecordCalls.h"
#include "testsupport/DocumentDiff.h"

#include "host/cells.h"
#include "host/clefs.h"
#include "host/dialogs.h"
#include "host/mmrest.h"
#include "host/parts.h"
#include "host/prefs.h"
#include "host/text.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

#include <set>
#include <string>

using namespace simhost_test;
using nlohmann::json;
using simhost::Host;
using ::testing::HasSubstr;

namespace {

// Checks the preference records a new document starts with, how changed ones are written to score
// files and read back, and how cell records travel with a layer array owned by the caller.
// RecordAs copies a stored record into its struct, zero-filling what a short record lacks and
// failing the test when the record is missing. Most tests change a record, save the score as JSON,
// load it into another document and compare the two. Preferences that still equal the defaults are
// left out of the file, and a load puts the defaults back.
template <class T> T RecordAs(int16_t document, uint32_t tag, const EDataID& id) {
    const auto bytes = Host::Get().GetRecord(document, tag, id);
    EXPECT_TRUE(bytes) << simhost::TagText(tag);
    T value{};
    if (bytes) std::memcpy(&value, bytes->data(), std::min(bytes->size(), sizeof value));
    return value;
}

class PreferenceRecords : public testsupport::HostTest {};

// A record a new document has to hold, with the exact byte size that loading it must report.
struct DefaultCase {
    uint32_t tag;
    EDataID id;
    size_t size;
};

TEST_F(PreferenceRecords, ANewDocumentHoldsEveryPreferenceRecordTheFrameworkReads) {
    const int16_t document = Host::Get().NewDocument("New");
    // Some records use the number 0xFFFE instead of 0, with the incidence in the second word. The
    // row for GenericPref41 asks for incidence 2.
    std::vector<DefaultCase> cases = {
        {tag::DistancePrefs, Id(0), sizeof(EDTDistancePrefs)},
        {tag::SizePrefs, Id(0), sizeof(EDTSizePrefs)},
        {tag::MiscDocPrefs, Id(0), sizeof(EDTMiscDocPrefs)},
        {tag::MusicCharsPrefs, Id(0), sizeof(EDTMusicCharsPrefs2012)},
        {tag::TupletPrefs, Id(0), sizeof(EDTTupletPrefs2005)},
        {tag::GenericPref23, Id(0xFFFE, 0), sizeof(EDTGenericPrefItem)},
        {tag::GenericPref56, Id(0xFFFE, 0), sizeof(EDTGenericPrefItem)},
        {tag::PartPrefs, Id(kPartPrefsNumber, 0), sizeof(EDTPartPrefs)},
        {tag::PageFormatPrefs, Id(0), sizeof(EDTPageFormatPrefs)},
        {tag::PageFormatPrefs, Id(1), sizeof(EDTPageFormatPrefs)},
        {tag::GeneralPrefs, Id(0), sizeof(EDTGeneralPrefs2008)},
        {tag::TiePrefs, Id(0), kTiePrefsBytes},
        {tag::TieContourPrefs, Id(0), kTieContourPrefsBytes},
        {tag::TieOffset, Id(0), kTieOffsetBytes},
        {tag::MultiMeasRestPrefs, Id(0), sizeof(CurrMultiMeasRestPrefs)},
        {tag::GridGuidePrefs, Id(0), kGridGuidePrefsBytes},
        {tag::MusicSpacingPrefs, Id(0), kMusicSpacingPrefsBytes},
        {tag::Pref83, Id(0xFFFE, 0), sizeof(EDTGenericPrefItem)},
        {tag::GenericPref41, Id(0xFFFE, 2), sizeof(EDTGenericPrefItem)},
        {tag::MiscPrefs, Id(kViewOptionsNumber, 0), sizeof(EDTPrefFI10Record)},
    };
    for (uint16_t clef = 0; clef < 4; ++clef)
        cases.push_back({tag::Clef, Id(clef), sizeof(EDTClefDef2012)});
    // Two font preferences share a record: preference n is entry n % 2 of incidence n / 2. The
    // bound is inclusive because the fonts checked below run from 1 up to kDefaultFontCount
    // itself.
    for (uint16_t pair = 0; pair <= kDefaultFontCount / 2; ++pair)
        cases.push_back({tag::FontPrefEntries, Id(0xFFFE, pair), sizeof(EDTFontPrefEntries)});
    for (uint16_t layer = 0; layer < 4; ++layer)
        cases.push_back({tag::Layer, Id(layer), sizeof(EDTLayerPrefs)});
    for (uint16_t font = 1; font <= kDefaultFontCount; ++font)
        cases.push_back({tag::Font, Id(font), sizeof(EEnigmaFont)});
    for (const auto& row : cases) {
        // Load names no document and reads the current one, which is the document just created.
        Bytes bytes;
        EXPECT_TRUE(Load(row.tag, row.id, bytes)) << simhost::TagText(row.tag) << " " << row.id.word[0];
        EXPECT_EQ(bytes.size(), row.size) << simhost::TagText(row.tag);
    }
    EXPECT_EQ(RecordAs<EDTMiscDocPrefs>(document, tag::MiscDocPrefs, Id(0)).clefChangePercent, 75);
    EXPECT_EQ(RecordAs<EDTPartPrefs>(document, tag::PartPrefs, Id(kPartPrefsNumber, 0)).concertPitch, 1);
    // The unary plus yields a plain value, so the macro binds no reference to the member itself.
    EXPECT_EQ(+RecordAs<EDTPageFormatPrefs>(document, tag::PageFormatPrefs, Id(1)).pageWidth, 2448);
    // A new host offers as many layers as a stored cell has frames. A later test lowers that
    // number.
    EXPECT_EQ(simhost::fx::FX_GetMaxLayers(kHostInterfaceVersion), kStoredCellLayers);
    const auto general = RecordAs<EDTGeneralPrefs2008>(document, tag::GeneralPrefs, Id(0));
    EXPECT_EQ(general.measurementUnit, hostdlg::kUnitEVPU);
    EXPECT_EQ(general.autoUpdateLayout, 1);
    EXPECT_EQ(RecordAs<EDTClefDef2012>(document, tag::Clef, Id(0)).middleCPos, -10) << "treble";
    EXPECT_EQ(RecordAs<EDTClefDef2012>(document, tag::Clef, Id(3)).middleCPos, 2) << "bass";
    // Font preference 39 is the second entry of 'ot24' 19, and reads as 'pfdf' 39 does.
    const auto fonts = RecordAs<EDTFontPrefEntries>(document, tag::FontPrefEntries, Id(0xFFFE, 19));
    // 39 / 2 is 19 with a remainder of 1, so both reads have to give the same font and size.
    const auto font = RecordAs<EEnigmaFont>(document, tag::Font, Id(39));
    EXPECT_EQ(fonts.entry[1].size, font.size);
    EXPECT_EQ(fonts.entry[1].font, font.font);
}

TEST_F(PreferenceRecords, ANewDocumentsScoreFileListsNoRecordItWasGiven) {
    const int16_t document = Host::Get().NewDocument("New");
    const json saved = simhost::SaveScore(document);
    // Untouched defaults must appear neither in the readable list nor, as checked below, among the
    // generic records.
    EXPECT_EQ(saved["preferences"], json::array());
    const std::set<std::string> given = {"gbcf", "pfTI", "pfTC", "pfTp", "pfMM", "pfgp",
                                         "pfGG", "pfSP", "ot83", "ot41", "otFI", "ot24"};
    for (const auto& record : saved["records"])
        EXPECT_FALSE(given.contains(record["tag"].get<std::string>())) << record["tag"];
}

TEST_F(PreferenceRecords, OptionRecordsWithoutNamedFieldsAreWrittenAsWords) {
    const int16_t document = Host::Get().NewDocument("Words");
    Bytes spacing(kMusicSpacingPrefsBytes);
    // The low byte of a word comes first, so 0x40 at offset 2 makes the second 16-bit word 64.
    spacing[2] = 0x40; // the word at +2
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::MusicSpacingPrefs, Id(0), spacing));
    // Starting from the stored default keeps the other fields unchanged, so that measurementUnit
    // is the only difference the save can find.
    auto general = RecordAs<EDTGeneralPrefs2008>(document, tag::GeneralPrefs, Id(0));
    general.measurementUnit = hostdlg::kUnitCentimeters;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::GeneralPrefs, Id(0), BytesOf(general)));

    const json saved = simhost::SaveScore(document);
    ASSERT_EQ(saved["preferences"].size(), 2u) << saved["preferences"];
    // A record without field names is written as its complete list of words, zeros included, since
    // there is no name to pick out the changed one.
    EXPECT_EQ(saved["preferences"][0], json::parse(R"({"tag": "pfSP", "number": 0, "fields": {"words":
                  [0, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}})"));
    // A record with named fields lists just the changed ones. The other fields come from the
    // defaults on loading.
    EXPECT_EQ(saved["preferences"][1],
              json::parse(R"({"tag": "pfgp", "number": 0, "fields": {"measurementUnit": 3}})"));
    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    // GetRecord gives an optional, so a missing record fails this comparison and is not
    // dereferenced.
    EXPECT_EQ(Host::Get().GetRecord(loaded.document, tag::MusicSpacingPrefs, Id(0)), spacing);
    EXPECT_EQ(RecordAs<EDTGeneralPrefs2008>(loaded.document, tag::GeneralPrefs, Id(0)).measurementUnit,
              hostdlg::kUnitCentimeters);
}

TEST_F(PreferenceRecords, AScoreFileWithoutPreferencesLoadsWithTheDefaults) {
    // The object holds a title and no preferences key at all, which has to load just like an empty
    // list.
    const auto loaded = simhost::LoadScore(json{{"title", "Bare"}});
    ASSERT_TRUE(loaded) << loaded.error;
    const int16_t fresh = Host::Get().NewDocument("Fresh");
    // The loaded score counts as unchanged, which means the defaults were filled in before the
    // save compared them.
    EXPECT_EQ(simhost::SaveScore(loaded.document)["preferences"], json::array());
    // Comparing with a newly made document checks the bytes themselves, which the empty list above
    // does not show.
    EXPECT_EQ(Host::Get().GetRecord(loaded.document, tag::SizePrefs, Id(0)),
              Host::Get().GetRecord(fresh, tag::SizePrefs, Id(0)));
}

TEST_F(PreferenceRecords, ChangedPreferencesAreWrittenByFieldNameAndReadBack) {
    const int16_t document = Host::Get().NewDocument("Changed");
    auto misc = RecordAs<EDTMiscDocPrefs>(document, tag::MiscDocPrefs, Id(0));
    misc.clefChangePercent = 80;
    // The value lies outside the 16-bit range, so it survives only if the field is written and
    // read with its full width.
    misc.lines9 = -70000;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::MiscDocPrefs, Id(0), BytesOf(misc)));
    auto chars = RecordAs<EDTMusicCharsPrefs2012>(document, tag::MusicCharsPrefs, Id(0));
    // 0xE050 is 57424 in the saved JSON. An array field is written whole, so the unchanged element
    // 0 appears next to it.
    chars.symbols2[1] = 0xE050;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::MusicCharsPrefs, Id(0), BytesOf(chars)));
    auto part = RecordAs<EDTPartPrefs>(document, tag::PartPrefs, Id(kPartPrefsNumber, 0));
    part.specialPartExtractionList = 4;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::PartPrefs, Id(kPartPrefsNumber, 0), BytesOf(part)));

    const json saved = simhost::SaveScore(document);
    // The entries do not follow the order of the writes: the part record was stored last and is
    // listed first. Its number 65534 is 0xFFFE.
    EXPECT_EQ(saved["preferences"], json::parse(R"([
                {"tag": "otPG", "number": 65534, "fields": {"specialPartExtractionList": 4}},
                {"tag": "pfMS", "number": 0, "fields": {"clefChangePercent": 80, "lines9": -70000}},
                {"tag": "pfmc", "number": 0, "fields": {"symbols2": [0, 57424]}}
              ])"));
    for (const auto& record : saved["records"])
        EXPECT_NE(record["tag"], "pfMS") << "a readable record is not written twice";

    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    // Compares the whole documents, so a side effect of the load on some other record would show
    // as well.
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(loaded.document), simhost::DocumentJson(document));
    EXPECT_EQ(Host::Get().GetRecord(loaded.document, tag::MiscDocPrefs, Id(0)),
              Host::Get().GetRecord(document, tag::MiscDocPrefs, Id(0)));
}

TEST_F(PreferenceRecords, ARecordOfAnotherSizeStaysInTheGenericForm) {
    const int16_t document = Host::Get().NewDocument("Odd");
    // Three bytes do not match the size of the distance preferences, so the record cannot be split
    // into named fields.
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::DistancePrefs, Id(0), {1, 2, 3}));
    const json saved = simhost::SaveScore(document);
    EXPECT_EQ(saved["preferences"], json::array());
    // The generic form gives the key as a list of words and the bytes as hex text, two digits for
    // each byte.
    const json generic = {{"tag", "pfDP"}, {"key", {0}}, {"bytes", "010203"}};
    EXPECT_NE(std::find(saved["records"].begin(), saved["records"].end(), generic), saved["records"].end());
    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    // The loaded record replaces the default and stays three bytes long, without being filled up
    // to the usual size.
    EXPECT_EQ(Host::Get().GetRecord(loaded.document, tag::DistancePrefs, Id(0)), (Bytes{1, 2, 3}));
}

// The sentence names the row in a failure, the preferences are JSON text parsed for each row, and
// the error is a part of the expected message.
struct BadPreference {
    const char* sentence;
    const char* preferences;
    const char* error;
};

// Each row breaks one rule. 40000 is above 32767, the top of a signed 16-bit field, and -1 is
// below the range of an unsigned one. The words field of 'ot23' takes exactly six values, so a
// list of two is refused and not filled up.
const BadPreference kBadPreferences[] = {
    {"a list that is not a list", R"({})", "not an array"},
    {"an entry that is not an object", R"([3])", "not an object"},
    {"an unknown key", R"([{"tag": "pfMS", "number": 0, "colour": 1}])", "unknown field \"colour\""},
    {"a tag the host keeps no defaults for", R"([{"tag": "SOMS", "number": 1}])", "no such preference"},
    {"a number the host does not have", R"([{"tag": "pfLA", "number": 9}])", "no such preference"},
    {"a negative number", R"([{"tag": "pfLA", "number": -1}])", "number"},
    {"an unknown field name", R"([{"tag": "pfMS", "number": 0, "fields": {"tempo": 1}}])", "unknown field \"tempo\""},
    {"a 16-bit field beyond its range", R"([{"tag": "pfMS", "number": 0, "fields": {"beamSlope": 40000}}])",
     "out of range"},
    {"a negative unsigned field", R"([{"tag": "pfMS", "number": 0, "fields": {"beamOptions": -1}}])", "out of range"},
    {"a fractional value", R"([{"tag": "pfMS", "number": 0, "fields": {"beamSlope": 1.5}}])", "not an integer"},
    {"an array field of the wrong length", R"([{"tag": "ot23", "number": 0, "fields": {"words": [1, 2]}}])",
     "list of 6"},
    {"fields that are not an object", R"([{"tag": "pfMS", "number": 0, "fields": [1]}])", "not an object"},
    {"a record given twice", R"([{"tag": "pfMS", "number": 0}, {"tag": "pfMS", "number": 0}])", "twice"},
};

TEST_F(PreferenceRecords, MalformedPreferencesAreRefusedWithAReason) {
    for (const auto& row : kBadPreferences) {
        SCOPED_TRACE(row.sentence);
        // Counted anew for each row, because a refused load must leave the host with the documents
        // it had before.
        const size_t documents = Host::Get().Documents().size();
        const auto loaded = simhost::LoadScore(json{{"preferences", json::parse(row.preferences)}});
        EXPECT_FALSE(loaded);
        EXPECT_THAT(loaded.error, HasSubstr(row.error));
        EXPECT_EQ(Host::Get().Documents().size(), documents) << "nothing half loaded";
    }
    // Number 0 in the readable list and key [0] in the generic one name the same record.
    // Duplicates are therefore refused across the two lists and not only within one.
    const auto both = simhost::LoadScore(json::parse(R"({
        "preferences": [{"tag": "pfDP", "number": 0}],
        "records": [{"tag": "pfDP", "key": [0], "bytes": "00"}]})"));
    EXPECT_FALSE(both);
    EXPECT_THAT(both.error, HasSubstr("twice"));
}

TEST_F(PreferenceRecords, ACellIsPassedWithTheCallersLayerArray) {
    Host::Get().NewDocument("Cells");
    int16_t frames[kStoredCellLayers] = {0, 7, 0, 9};
    // The struct carries a pointer to the frames, not the frames themselves, so the array has to
    // outlive the calls that use it.
    EDTGfhold2004 cell{3, kGfholdClefList, 80, frames};
    EDataID id = Id(2, 5, 0);
    ASSERT_TRUE(simhost::fx::FX_CreateEData(tag::Gfhold, &id, &cell, sizeof cell, kHostInterfaceVersion));
    // The stored form holds the frames inline, which is why it is read through a struct of its
    // own.
    const EDTGfholdStored stored = RecordAs<EDTGfholdStored>(Host::Get().CurrentDocument(), tag::Gfhold, id);
    EXPECT_EQ(stored.clef, 3);
    EXPECT_EQ(stored.clefPercent, 80);
    EXPECT_EQ(stored.frames[3], 9);

    // The -1 values differ from the stored frames, so a layer the host failed to fill would be
    // noticed.
    int16_t back[kStoredCellLayers] = {-1, -1, -1, -1};
    EDTGfhold2004 loaded{0, 0, 0, back};
    // On the way in, size is that of the caller's struct. On return it is the size of the stored
    // record, which has another layout.
    ufourbyte size = sizeof loaded;
    ASSERT_TRUE(simhost::fx::FX_LoadEData(tag::Gfhold, &id, &loaded, &size, kHostInterfaceVersion));
    EXPECT_EQ(size, sizeof(EDTGfholdStored));
    EXPECT_EQ(+loaded.layers, back) << "the caller's pointer is kept";
    EXPECT_EQ(loaded.flags, kGfholdClefList);
    EXPECT_THAT(back, ::testing::ElementsAre(0, 7, 0, 9));

    // Without a layer array the host stores no frames and fills none.
    EDTGfhold2004 bare{1, 0, 100, nullptr};
    EDataID other = Id(2, 6, 0);
    ASSERT_TRUE(simhost::fx::FX_CreateEData(tag::Gfhold, &other, &bare, sizeof bare, kHostInterfaceVersion));
    size = sizeof bare;
    // Loads into the struct that was just saved, whose layer pointer is still null. The host has
    // to fill the plain fields and leave the frames out.
    ASSERT_TRUE(simhost::fx::FX_LoadEData(tag::Gfhold, &other, &bare, &size, kHostInterfaceVersion));
    EXPECT_EQ(bare.clef, 1);
    EXPECT_EQ(RecordAs<EDTGfholdStored>(Host::Get().CurrentDocument(), tag::Gfhold, other).frames[1], 0);
}

// A host with fewer layers than the cell keeps hands its callers a layer array of that many words.
TEST_F(PreferenceRecords, ACellMovesOnlyTheLayersTheHostHas) {
    Host::Get().NewDocument("Cells");
    int16_t frames[kStoredCellLayers] = {4, 5, 6, 7};
    EDTGfhold2004 cell{0, 0, 100, frames};
    EDataID id = Id(1, 1, 0);
    ASSERT_TRUE(simhost::fx::FX_CreateEData(tag::Gfhold, &id, &cell, sizeof cell, kHostInterfaceVersion));
    // Lowered only after the create, so that all four frames are already stored when the host goes
    // down to two layers.
    ASSERT_TRUE(Host::Get().SetMaxLayers(2));

    int16_t guarded[kStoredCellLayers] = {-1, -1, -1, -1};
    EDTGfhold2004 loaded{0, 0, 0, guarded};
    ufourbyte size = sizeof loaded;
    ASSERT_TRUE(simhost::fx::FX_LoadEData(tag::Gfhold, &id, &loaded, &size, kHostInterfaceVersion));
    EXPECT_THAT(guarded, ::testing::ElementsAre(4, 5, -1, -1)) << "nothing written past the host's layers";

    // loaded still points at guarded, so this change is part of what the save passes. The -1
    // values in the last two places must not reach the record.
    guarded[1] = 0;
    ASSERT_TRUE(simhost::fx::FX_SaveEData(tag::Gfhold, &id, &loaded, sizeof loaded, kHostInterfaceVersion));
    const EDTGfholdStored stored = RecordAs<EDTGfholdStored>(Host::Get().CurrentDocument(), tag::Gfhold, id);
    // Layer 1 takes the new 0, while 6 and 7 stay from the first write. A save that replaced the
    // whole record would lose them.
    EXPECT_THAT(stored.frames, ::testing::ElementsAre(4, 0, 6, 7)) << "the layers beyond keep their frames";
}

} // namespace
