// The simulated host's documents beyond their records: part definitions and their friendly form in
// score files, font tables (also in score files, and taken back with a cancelled edit), the caret
// parser and text metrics, measure durations, and the part count.
#include "RecordCalls.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/HostTest.h"

#include "host/parts.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

using simhost_test::BytesOf;
using simhost_test::V;

namespace {

using json = nlohmann::json;
using simhost::DocumentServices;
using simhost::Host;
namespace fx = simhost::fx;

// Checks document features beyond plain records, both directly through Host and DocumentServices
// and through the fx functions, which are given no document and so act on the current one. The
// fixture opens a new document for each test. The score file tests save to JSON, load that into
// another document and compare, then damage copies of the JSON and expect the load to refuse them.
// Helpers write records as raw bytes. W only reinterprets the string's own storage, so the string
// has to outlive the use of the pointer.
const eUniChar16* W(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

class Documents : public testsupport::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        document = Host::Get().NewDocument("Quartet");
    }
    int16_t document = 0;
};

TEST_F(Documents, PartDefinitionsTravelInTheFriendlyFormOfScoreFiles) {
    const int16_t violin = Host::Get().AddPart(document, "Violin");
    const int16_t cello = Host::Get().AddPart(document, "Cello");
    // -3 differs from the cello's id, so a stored position can be told apart from the default one,
    // which is the id.
    ASSERT_TRUE(DocumentServices::Get().SetPartListPosition(document, cello, -3));
    EXPECT_FALSE(DocumentServices::Get().SetPartListPosition(document, 9, 1)) << "no such part";
    const json saved = simhost::SaveScore(document);
    // The violin was never given a position; what is saved for it is the default, its own id.
    EXPECT_EQ(saved["parts"][0]["position"], violin);
    EXPECT_EQ(saved["parts"][1]["position"], -3);
    // A part definition is already written as the part's "position". A second copy among the raw
    // records would give the loader two sources for one value.
    for (const auto& record : saved["records"])
        EXPECT_NE(record["tag"], "otpD") << "carried by the parts";

    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(DocumentServices::Get().PartListPosition(loaded.document, cello), -3);
    EXPECT_SAME_DOCUMENT(simhost::SaveScore(loaded.document)["parts"], saved["parts"]);

    // Only the key is removed, so the load has to fall back on the id. The cello is the part to
    // ask about, because its saved -3 would show if it survived.
    json withoutPositions = saved;
    for (auto& part : withoutPositions["parts"])
        part.erase("position");
    const auto defaulted = simhost::LoadScore(withoutPositions);
    ASSERT_TRUE(defaulted) << defaulted.error;
    EXPECT_EQ(DocumentServices::Get().PartListPosition(defaulted.document, cello), cello) << "a part's place is its id";

    json bad = saved;
    // 70000 does not fit int16_t. Cut down to 16 bits it would become 4464, a believable position,
    // so the load has to refuse it rather than convert it.
    bad["parts"][0]["position"] = 70000;
    EXPECT_FALSE(simhost::LoadScore(bad)) << "a position outside 16 bits";
}

TEST_F(Documents, FontTableIsInScoreFilesOnlyWhenChangedAndIsBounded) {
    EXPECT_FALSE(simhost::SaveScore(document).contains("fonts")) << "a new document's table";
    // The accented letter takes the name through the conversion between the host's UTF-16 and the
    // UTF-8 of JSON strings, which a plain ASCII name would hardly exercise.
    const uint16_t added = DocumentServices::Get().AddFont(document, u"Caf\u00e9 Serif");
    EXPECT_EQ(DocumentServices::Get().AddFont(document, u"Caf\u00e9 Serif"), added) << "a known name keeps its number";
    const json saved = simhost::SaveScore(document);
    ASSERT_TRUE(saved.contains("fonts"));
    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(DocumentServices::Get().FontName(loaded.document, added), u"Caf\u00e9 Serif");

    // Each table breaks one rule: a name given twice, an empty name, an entry that is a number, a
    // string in place of the array, and a name of 600 characters. Everything else in the file
    // loaded well above, so a refusal comes from the table.
    const json badTables[] = {json::array({"Times", "Times"}), json::array({""}), json::array({7}), json("Times"),
                              json::array({std::string(600, 'x')})};
    for (const json& table : badTables) {
        json file = saved;
        file["fonts"] = table;
        EXPECT_FALSE(simhost::LoadScore(file)) << table.dump();
    }
}

TEST_F(Documents, FontAddedInsideACancelledEditIsTakenBack) {
    // The edit has to be open before the dialog runs, because the dialog itself adds Bodoni to the
    // font table and the cancel takes back only what happened since the start.
    ASSERT_TRUE(fx::FX_StartFinaleEdit_UTF16(W(u"Font"), V));
    // One scripted answer serves one dialog call. The second call below finds none left, which
    // counts as the user cancelling.
    DocumentServices::Get().PushFontDialogAnswer({true, u"Bodoni", 0, 0});
    utwobyte font = 1;
    twobyte size = 12;
    utwobyte effects = 0;
    EXPECT_EQ(fx::FX_FontDialog_UTF16(nullptr, &font, &size, &effects, W(u"Title"), 0, 0, V), 1);
    EXPECT_EQ(DocumentServices::Get().FontName(document, font), u"Bodoni");
    EXPECT_EQ(size, 12) << "size 0 in the answer keeps the size";
    ASSERT_TRUE(fx::FX_CancelFinaleEdit(V));
    // Cancelling restores the document's table but not the caller's variable: font still holds the
    // number Bodoni had, and that number now has no name.
    EXPECT_EQ(DocumentServices::Get().FontName(document, font), u"");
    EXPECT_EQ(fx::FX_FontDialog_UTF16(nullptr, &font, &size, &effects, W(u"Title"), 0, 0, V), 0)
        << "nothing scripted: the user cancels";
}

TEST_F(Documents, CaretParserTakesOneWholeCommand) {
    struct Row {
        const char* what;
        std::u16string text;
        // 0 when a command was parsed, 1 when the text does not hold a whole command, 2 when the
        // command names a font the document lacks.
        twobyte status;
        // Characters taken up by the command from the caret through the closing parenthesis:
        // "^size(14)x" gives 6 + 2 + 1 = 9 and leaves the x. Failing rows expect -1, the value the
        // loop sets before the call.
        fourbyte length;
        uint16_t font;
        int16_t size;
    };
    // Courier is looked up in the document's font table and found as number 3, while Font7 carries
    // its number in the name itself.
    const Row rows[] = {
        {"a font by name", u"^font(Courier)rest", 0, 14, 3, 0},
        {"a font by number", u"^fontMus(Font7,0)", 0, 17, 7, 0},
        {"a size", u"^size(14)x", 0, 9, 0, 14},
        {"another command leaves the style", u"^flat()", 0, 7, 0, 0},
        {"a font the document lacks", u"^font(Nowhere)", 2, -1, 0, 0},
        {"no caret", u"abc", 1, -1, 0, 0},
        {"no closing parenthesis", u"^size(14", 1, -1, 0, 0},
    };
    for (const Row& row : rows) {
        // The style is zeroed for each row, so a 0 expected for font or size means the command did
        // not set that field.
        ETextStyle style{};
        fourbyte length = -1;
        EXPECT_EQ(fx::FX_ParseCaretCommand_UTF16(W(row.text), tag::BlockText, &style, &length, V), row.status)
            << row.what;
        EXPECT_EQ(length, row.length) << row.what;
        EXPECT_EQ(style.font, row.font) << row.what;
        EXPECT_EQ(style.size, row.size) << row.what;
    }
}

TEST_F(Documents, MeasureDurationFollowsTheMeasureOrTheStaffsOwnTime) {
    EDTMeasureSpec2014 measure{};
    measure.beats = 3;
    measure.divBeat = 1024;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::Meas, EDataID{{1, 0, 0, 0}}, BytesOf(measure)));
    // This record belongs to staff 2 in measure 1: its key holds the staff first, then the
    // measure, the same order as the arguments of FX_GetMeasureDuration. The kFloatTime flag marks
    // it as carrying a time of its own.
    EDTMeasureFloat2014 own{};
    own.floatFlags = kFloatTime;
    own.beats = 6;
    own.divBeat = 512;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::MeasFloat, EDataID{{2, 1, 0, 0}}, BytesOf(own)));
    EXPECT_EQ(fx::FX_GetMeasureDuration(0, 1, V), 3072);
    EXPECT_EQ(fx::FX_GetMeasureDuration(1, 1, V), 3072) << "a staff without its own time";
    EXPECT_EQ(fx::FX_GetMeasureDuration(2, 1, V), 3072) << "6 x 512";
    EXPECT_EQ(fx::FX_GetMeasureDuration(0, 2, V), 0) << "no such measure";

    // Composite: numerator chains (2+3) and (2), denominator chains (512) and (1024).
    measure.measFlags1 = kMeas1CompositeNumerator | kMeas1CompositeDenominator;
    // With the composite flags set, beats and divBeat no longer hold a time but the numbers of the
    // records that do, here 5 and 6. Those records are put further down.
    measure.beats = 5;   // 'otTU' number
    measure.divBeat = 6; // 'otTL' number
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::Meas, EDataID{{1, 0, 0, 0}}, BytesOf(measure)));
    // A 1 in the last field starts a new group and a 0 continues the current one; an all-zero
    // entry ends the list. Numerator and denominator groups are paired in order, giving (2 + 3) x
    // 512 + 2 x 1024 = 4608.
    const ECompositeTimeUpper upper[4] = {{2, 0, 1}, {3, 0, 0}, {2, 0, 1}, {0, 0, 0}};
    const ECompositeTimeLower lower[3] = {{512, 1}, {1024, 1}, {0, 0}};
    std::vector<uint8_t> upperBytes(reinterpret_cast<const uint8_t*>(upper),
                                    reinterpret_cast<const uint8_t*>(upper + 4));
    std::vector<uint8_t> lowerBytes(reinterpret_cast<const uint8_t*>(lower),
                                    reinterpret_cast<const uint8_t*>(lower + 3));
    // The numerator bytes are split over two records, 0 and 1 under number 5, so the total comes
    // out right only if both are read and joined.
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::TimeAltNumerator, EDataID{{5, 0, 0, 0}},
                                      {upperBytes.begin(), upperBytes.begin() + 12}));
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::TimeAltNumerator, EDataID{{5, 1, 0, 0}},
                                      {upperBytes.begin() + 12, upperBytes.end()}));
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::TimeAltDenominator, EDataID{{6, 0, 0, 0}}, lowerBytes));
    EXPECT_EQ(fx::FX_GetMeasureDuration(0, 1, V), 5 * 512 + 2 * 1024);
}

// A view's name block: 'SOTX' block whose first word is its raw 'txbl' text, holding name.
void PutNameBlock(int16_t document, uint16_t block, uint16_t rawText, const std::u16string& name) {
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::Text, EDataID{{block, 0, 0, 0}}, BytesOf(rawText)));
    // Two bytes per UTF-16 unit plus a zero terminator: "Partitur" has 8 units and takes 18 bytes.
    std::vector<uint8_t> text((name.size() + 1) * 2, 0);
    std::memcpy(text.data(), name.data(), name.size() * 2);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::BlockText, EDataID{{rawText, 0, 0, 0}}, text));
}

// Writes the definition under the part's number, 0 being the score, and replaces one already
// there, so the cases can call it repeatedly. A nameBlock of 0 means no block.
void PutPartDefinition(int16_t document, int16_t part, uint16_t nameBlock) {
    EDTPartDefinition definition{};
    definition.nameBlock = nameBlock;
    definition.listPosition = part;
    ASSERT_TRUE(
        Host::Get().PutRecord(document, tag::StaffView, EDataID{{uint16_t(part), 0, 0, 0}}, BytesOf(definition)));
}

// The score and a part each name themselves by their name block when their definition has one;
// the cases run in order on one document (a new document has no definition of the score).
TEST_F(Documents, ViewNamesFollowTheirNameBlocks) {
    const int16_t horn = Host::Get().AddPart(document, "Horn");
    PutNameBlock(document, 7, 70, u"Partitur");
    PutNameBlock(document, 8, 80, u"Horn in F");
    struct Case {
        const char* what;
        int16_t part;
        std::optional<uint16_t> scoreBlock; // the block the score's definition names; none: no definition
        uint16_t hornBlock;
        bool found;
        std::u16string name;
    } const cases[] = {
        {"a score without definition", 0, std::nullopt, 0, true, u"Score"},
        {"a score whose definition names no block", 0, 0, 0, true, u"Score"},
        {"a score naming a block that is missing", 0, 9, 0, true, u"Score"},
        {"a score naming its block", 0, 7, 0, true, u"Partitur"},
        {"a part naming no block", horn, 7, 0, true, u"Horn"},
        {"a part naming its block", horn, 7, 8, true, u"Horn in F"},
        {"the score beside a named part", 0, 0, 8, true, u"Score"},
        {"no such part", 5, 7, 8, false, u""},
    };
    for (const Case& c : cases) {
        // Without a value the score's definition is left as it stands. That case has to come
        // first, since no later step removes a definition once it is written.
        if (c.scoreBlock) PutPartDefinition(document, 0, *c.scoreBlock);
        PutPartDefinition(document, horn, c.hornBlock);
        eUniChar16 name[32];
        // The marker shows whether the host writes the buffer: for a missing part the name has to
        // come back empty, which an untouched buffer would not.
        name[0] = 0xFFFF;
        EXPECT_EQ(bool(fx::FX_GetPartName_UTF16(c.part, name, 32, V)), c.found) << c.what;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), c.name) << c.what;
    }
}

TEST_F(Documents, PartCountLeavesTheScoreOut) {
    EXPECT_EQ(fx::FX_CountParts(V), 0);
    Host::Get().AddPart(document, "Viola");
    Host::Get().AddPart(document, "Cello");
    EXPECT_EQ(fx::FX_CountParts(V), 2);
}

} // namespace
