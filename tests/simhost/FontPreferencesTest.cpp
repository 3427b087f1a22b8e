// Font preferences: the host keeps them once, two to an 'ot24' record, and 'pfdf' n reads and
// writes entry n & 1 of 'ot24' n / 2; whichever form is written, both read the same, in the score,
// in a part, through the test API and in score files.
#include "RecordCalls.h"
#include "testsupport/DocumentDiff.h"

#include "host/prefs.h"
#include "host/text.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

#include <optional>
#include <vector>

using namespace simhost_test;
using nlohmann::json;
using simhost::Host;
using ::testing::ElementsAreArray;

namespace {

constexpr uint32_t kFont = tag::Font;
constexpr uint32_t kPairs = tag::FontPrefEntries;

EDataID PairId(uint16_t pair) {
    return Id(0xFFFE, pair);
}

Bytes FontBytes(uint16_t font, int16_t size, uint16_t effects) {
    return BytesOf(EEnigmaFont{font, size, effects, 0});
}

// Font preference number as a host call reads it through 'pfdf'; nullopt when it does not load.
std::optional<EEnigmaFont> ReadFont(uint16_t number) {
    Bytes bytes;
    if (!Load(kFont, Id(number), bytes)) return std::nullopt;
    EXPECT_EQ(bytes.size(), sizeof(EEnigmaFont));
    EEnigmaFont font{};
    std::memcpy(&font, bytes.data(), std::min(bytes.size(), sizeof font));
    return font;
}

// Its entry as a host call reads it through 'ot24'.
std::optional<EFontPrefEntry> ReadEntry(uint16_t number) {
    Bytes bytes;
    if (!Load(kPairs, PairId(uint16_t(number / 2)), bytes)) return std::nullopt;
    EXPECT_EQ(bytes.size(), sizeof(EDTFontPrefEntries));
    EDTFontPrefEntries pair{};
    std::memcpy(&pair, bytes.data(), std::min(bytes.size(), sizeof pair));
    return pair.entry[number & 1];
}

// Both forms of number hold font, size and effects (and the view's last word is 0).
void ExpectBothForms(uint16_t number, uint16_t font, int16_t size, uint16_t effects, const char* what) {
    const auto view = ReadFont(number);
    const auto entry = ReadEntry(number);
    ASSERT_TRUE(view && entry) << what;
    EXPECT_EQ(view->font, font) << what;
    EXPECT_EQ(view->size, size) << what;
    EXPECT_EQ(view->effects, effects) << what;
    EXPECT_EQ(view->reserved6, 0) << what;
    EXPECT_EQ(entry->font, font) << what;
    EXPECT_EQ(entry->size, size) << what;
    EXPECT_EQ(entry->effects, effects) << what;
}

class FontPreferences : public testsupport::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        document = Host::Get().NewDocument("Fonts");
    }
    int16_t document = 0;
};

// A write of either form changes what both show, and leaves the other preference of the pair alone.
TEST_F(FontPreferences, AWriteOfEitherFormIsWhatBothRead) {
    struct Case {
        const char* what;
        uint16_t number;
        bool throughPairs; // written as the 'ot24' record, else as 'pfdf'
        uint16_t font;
        int16_t size;
        uint16_t effects;
    } const cases[] = {
        {"'pfdf' 12, the first entry", 12, false, 3, 14, 0x0001},
        {"'pfdf' 13, the second entry", 13, false, 4, 9, 0x0042},
        {"'pfdf' 0, the default music font", 0, false, 2, 24, 0},
        {"'ot24' 3 for preference 7", 7, true, 5, 10, 0x0002},
        {"'ot24' 19 for preference 38", 38, true, 6, 11, 0x0020},
    };
    for (const Case& c : cases) {
        const uint16_t partner = c.number ^ 1;
        const auto before = ReadFont(partner);
        ASSERT_TRUE(before) << c.what;
        if (c.throughPairs) {
            Bytes pair;
            ASSERT_TRUE(Load(kPairs, PairId(uint16_t(c.number / 2)), pair)) << c.what;
            const EFontPrefEntry entry{c.font, c.size, c.effects};
            std::memcpy(pair.data() + (c.number & 1) * sizeof entry, &entry, sizeof entry);
            EDataID id = PairId(uint16_t(c.number / 2));
            ASSERT_TRUE(Save(kPairs, id, pair)) << c.what;
        } else {
            EDataID id = Id(c.number);
            ASSERT_TRUE(Save(kFont, id, FontBytes(c.font, c.size, c.effects))) << c.what;
            EXPECT_EQ(id.word[0], c.number) << c.what;
        }
        ExpectBothForms(c.number, c.font, c.size, c.effects, c.what);
        ExpectBothForms(partner, before->font, before->size, before->effects, c.what);
    }
}

// The view's last word is not kept, and a short write clears the rest of the entry.
TEST_F(FontPreferences, OnlyNumberSizeAndEffectsAreKept) {
    EDataID id = Id(21);
    ASSERT_TRUE(Save(kFont, id, BytesOf(EEnigmaFont{7, 30, 0x0004, 0x5555})));
    ExpectBothForms(21, 7, 30, 0x0004, "a whole record");
    ASSERT_TRUE(Save(kFont, id, Bytes{9, 0}));
    ExpectBothForms(21, 9, 0, 0, "the number alone");
}

// Walks run over the entries of the pair records in order, across gaps, and stop where 16-bit
// preference numbers end.
TEST_F(FontPreferences, WalksStepOverTheEntriesOfThePairRecords) {
    ASSERT_TRUE(Host::Get().PutRecord(document, kPairs, PairId(25), Bytes(12, 0)));
    ASSERT_TRUE(Host::Get().PutRecord(document, kPairs, PairId(0x7000), Bytes(12, 0)));
    ASSERT_TRUE(Host::Get().PutRecord(document, kPairs, PairId(0x8000), Bytes(12, 0))) << "out of reach";
    std::vector<uint16_t> expected;
    for (uint16_t number = 0; number <= kDefaultFontCount; ++number)
        expected.push_back(number);
    for (uint16_t number : {50, 51, 0xE000, 0xE001})
        expected.push_back(number);

    std::vector<uint16_t> forward;
    for (EDataID id = Id(0xFFFF); Next(kFont, id) && forward.size() < 100;)
        forward.push_back(id.word[0]);
    EXPECT_THAT(forward, ElementsAreArray(expected));

    std::vector<uint16_t> backward;
    for (EDataID id = Id(0xE002); Previous(kFont, id) && backward.size() < 100;)
        backward.insert(backward.begin(), id.word[0]);
    EXPECT_THAT(backward, ElementsAreArray(expected));

    struct Step {
        uint16_t from;
        bool forward;
        std::optional<uint16_t> to;
    } const steps[] = {
        {39, true, 50},           {45, true, 50},     {50, false, 39},
        {44, false, 39},          {51, true, 0xE000}, {0xE001, true, std::nullopt},
        {0, false, std::nullopt}, {1, false, 0},
    };
    for (const Step& step : steps) {
        EDataID id = Id(step.from);
        const bool found = step.forward ? Next(kFont, id) : Previous(kFont, id);
        EXPECT_EQ(found, step.to.has_value()) << step.from;
        if (found && step.to) {
            EXPECT_EQ(id.word[0], *step.to) << step.from;
        }
    }
}

// A save needs the preference's pair; a create makes it; the host does not delete a font
// preference. The cases run in order on one document.
TEST_F(FontPreferences, CreateMakesThePairSaveNeedsItDeleteIsRefused) {
    struct Case {
        const char* what;
        bool create;
        uint16_t number;
        bool written;
        uint16_t numberAfter; // the key written back
    } const cases[] = {
        {"save without its pair", false, 100, false, 100},
        {"create without its pair", true, 100, true, 100},
        {"create of the pair's other, now occupied", true, 101, false, 101},
        {"create of a default preference", true, 12, false, 12},
        {"create of a new number: after the highest pair", true, 0xFFFF, true, 102},
        {"save of the new one's partner", false, 103, true, 103},
    };
    for (const Case& c : cases) {
        EDataID id = Id(c.number);
        const Bytes font = FontBytes(uint16_t(c.numberAfter % 50 + 1), 16, 0x0002);
        EXPECT_EQ(c.create ? Create(kFont, id, font) : Save(kFont, id, font), c.written) << c.what;
        EXPECT_EQ(id.word[0], c.numberAfter) << c.what;
        if (c.written) ExpectBothForms(c.numberAfter, uint16_t(c.numberAfter % 50 + 1), 16, 0x0002, c.what);
    }
    ExpectBothForms(101, 0, 0, 0, "the other entry of a pair a create made");
    EXPECT_FALSE(ReadFont(104)) << "a pair that was never made";

    const json before = simhost::SaveScore(document);
    EXPECT_FALSE(Delete(kFont, Id(3)));
    EXPECT_SAME_DOCUMENT(simhost::SaveScore(document), before) << "a refused delete changes nothing";
}

// In a part, a write makes the part's own copy of the pair; the score keeps its preference.
TEST_F(FontPreferences, APartWritesItsOwnCopy) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    EDataID id = Id(5);
    ASSERT_TRUE(Save(kFont, id, FontBytes(8, 20, 0x0001)));
    ExpectBothForms(5, 8, 20, 0x0001, "the part");
    const Bytes partView = FontBytes(8, 20, 0x0001);
    EXPECT_EQ(Host::Get().GetRecordInView(document, part, kFont, Id(5)), partView);
    EXPECT_EQ(Host::Get().GetPartOwnRecord(document, part, kFont, Id(5)), partView);
    EXPECT_EQ(Host::Get().GetRecordInView(document, 0, kFont, Id(5)), FontBytes(0, 12, 0));
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, 0));
    ExpectBothForms(5, 0, 12, 0, "the score");
}

// The test API and score files keep the preferences once: a 'pfdf' record put or listed lands in
// its pair, and a saved score lists no 'pfdf' record.
TEST_F(FontPreferences, TestSetUpAndScoreFilesKeepThemOnce) {
    ASSERT_TRUE(Host::Get().PutRecord(document, kFont, Id(9), FontBytes(3, 18, 0x0040)));
    ExpectBothForms(9, 3, 18, 0x0040, "put through the test API");
    EXPECT_EQ(Host::Get().GetRecord(document, kFont, Id(9)), FontBytes(3, 18, 0x0040));
    ASSERT_TRUE(Host::Get().PutRecord(document, kFont, Id(300), FontBytes(4, 8, 0)));
    ExpectBothForms(300, 4, 8, 0, "put where no pair was");
    ExpectBothForms(301, 0, 0, 0, "the other entry of that pair");

    json saved = simhost::SaveScore(document);
    for (const auto& record : saved["records"])
        EXPECT_NE(record["tag"], "pfdf");
    saved["records"].push_back({{"tag", "pfdf"}, {"key", {20}}, {"bytes", "06000a0001000000"}});
    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    ASSERT_EQ(Host::Get().CurrentDocument(), loaded.document);
    ExpectBothForms(9, 3, 18, 0x0040, "carried by the score file");
    ExpectBothForms(300, 4, 8, 0, "carried by the score file");
    ExpectBothForms(20, 6, 10, 0x0001, "listed as 'pfdf' in the file");
    ExpectBothForms(21, 0, 12, 0, "the other entry of the listed one");
}

} // namespace
