// The measure-number region actions run in the test process on small scores: the options record
// and the conversion of older records, the actions on the selected measures (new, extend, change,
// continue), forced numbers, the actions on ranges of regions, the options read back from a
// region, repeated-measure numbering and the errors.
#include "EntryFixture.h"
#include "ExpressionFixture.h"
#include "testsupport/DocumentDiff.h"

#include "Tindle.h"

#include "ButtonUser.h"
#include "host/measure_numbers.h"
#include "host/tags.h"
#include "markings/TaviMarkingCategory.h"
#include "markings/TaviTextExpression.h"
#include "platform/text.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "simhost/Host.h"
#include "simhost/MassEdit.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The document's records in the score file's form: the generic ones and the marking categories
// (which a readable list holds).
nlohmann::json StoredRecords(int16_t doc) {
    // A key missing from the score's JSON reads as an empty array, so two snapshots of the same
    // document still compare when it holds no such records.
    const nlohmann::json score = simhost::DocumentJson(doc);
    return {score.value("records", nlohmann::json::array()), score.value("markingCategories", nlohmann::json::array())};
}

using score_records::Key;

// This name goes both to the plug-in's constructor and to the settings record stored for the
// ReadConfig test; the undo text is expected to begin with it.
constexpr const char* kName = "Tindoraf";
// The tests count on this length: the shift test places a region on measures 12 to 24, so a
// shorter score would leave regions past the end from the start.
constexpr int16_t kMeasures = 24;

using Bytes = std::vector<uint8_t>;

// Only the first word carries the region number; the rest must stay zero, so that writing and
// looking up a region use the same key.
EDataID RegionKey(uint16_t number) {
    EDataID id{};
    id.word[0] = number;
    return id;
}

// Fixture for the region actions. A test fills the options through Options(), writes regions
// straight into the simulated host with PutRegion, runs Preview or Apply, and reads the host's
// records back, so results are checked in the document and not in the plug-in's memory.
class TindorafCommand : public EntryTest {
protected:
    // The base fixture is set up first; after that alerts go to user, whose button and counter a
    // test can set to decide and count the answers.
    void SetUp() override {
        EntryTest::SetUp();
        TaviAlert::SetPresenter(&user);
    }
    // TaviAlert keeps a plain pointer to user, a member of this fixture, so it is cleared before
    // the fixture is destroyed. The plug-in is released before the base fixture is torn down.
    void TearDown() override {
        TaviAlert::SetPresenter(nullptr);
        plugIn.reset();
        EntryTest::TearDown();
    }

    // Built on first use and then kept for the whole test, so the options, the chosen action code
    // and the work region carry over from one call to the next, also between the rows of a table.
    Tindle& PlugIn() {
        if (!plugIn) plugIn = std::make_unique<Tindle>(simhost::Host::Get().MainWindow(), Tindle::kBaseID, 0, kName);
        return *plugIn;
    }

    // Options a user without stored options gets, running action.
    TindleConfig& Options(int16_t action) {
        // The reference is to the plug-in's live options: fields set through it later count for
        // the next run, and another call of Options() resets the same object under any reference a
        // test still holds.
        TindleConfig& config = PlugIn().Config();
        config = TindleConfig{};
        config.ConvertFromStored(0, 0);
        // Set after the conversion, which puts its own action into the record (1 for command 0).
        // In these tests 1 makes or changes a region, 2 makes a new one, 3 continues an earlier
        // one and 4 numbers repeated measures.
        config.action = action;
        return config;
    }

    // Two staves, kMeasures measures of 4/4, all empty.
    int16_t EmptyScore() {
        nlohmann::json measures = nlohmann::json::array();
        for (int16_t m = 0; m < kMeasures; ++m)
            measures.push_back({{"time", "4/4"}});
        return OpenScore(measures);
    }

    // The region the options would make over first .. last (end mark last + 1).
    EDTMeasNumberRegion25_4 FromOptions(int16_t first, int16_t last) {
        // Goes through the plug-in's own CopyCfgDataToRegion, so the region matches the current
        // options by construction; Options() must therefore be called first. The span is set last.
        // The end mark is exclusive: measures 5 to 8 give startMeas 5 and endMeas 9.
        TaviMeasNumberRegion region(TaviEnigmaData::kNewRecord);
        region.InitNew(-1);
        PlugIn().CopyCfgDataToRegion(region, 0, 0);
        region.startMeas = first;
        region.endMeas = int16_t(last + 1);
        return static_cast<const EDTMeasNumberRegion25_4&>(region);
    }
    // A region differing from the options by its font.
    EDTMeasNumberRegion25_4 Different(int16_t first, int16_t last) {
        EDTMeasNumberRegion25_4 region = FromOptions(first, last);
        // Font 7 is set in both views and for both the start and the multiple numbers. Options()
        // leaves the font at 0, so a test can tell from the font whether a region kept its look or
        // took that of the options.
        region.scoreView.startFont.fontID = region.scoreView.multipleFont.fontID = 7;
        region.partsView.startFont.fontID = region.partsView.multipleFont.fontID = 7;
        return region;
    }
    static void PutRegion(int16_t doc, uint16_t number, EDTMeasNumberRegion25_4 region) {
        // The number is written into the record as well as into its key, so both agree whatever ID
        // the region had when it was built.
        region.regionID = int16_t(number);
        Bytes bytes(sizeof region);
        std::memcpy(bytes.data(), &region, sizeof region);
        // ASSERT_TRUE needs a function returning void and leaves only this helper; the calling
        // test goes on after a failure here.
        ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::MeasNumberRegion, RegionKey(number), bytes));
    }
    static bool HasRegion(int16_t doc, uint16_t number) {
        return simhost::Host::Get().GetRecord(doc, tag::MeasNumberRegion, RegionKey(number)).has_value();
    }
    static EDTMeasNumberRegion25_4 GetRegion(int16_t doc, uint16_t number) {
        EDTMeasNumberRegion25_4 region{};
        const auto bytes = simhost::Host::Get().GetRecord(doc, tag::MeasNumberRegion, RegionKey(number));
        // An EXPECT, since a function with a return value cannot use ASSERT. A missing region
        // comes back as all zeros after the failure is noted, and a record shorter than the
        // structure leaves the remaining fields zero.
        EXPECT_TRUE(bytes.has_value()) << "region " << number;
        if (bytes) std::memcpy(&region, bytes->data(), std::min(bytes->size(), sizeof region));
        return region;
    }
    // (first measure, end mark) of regions 1, 2, ... of the document.
    static std::vector<std::pair<int16_t, int16_t>> Spans(int16_t doc) {
        std::vector<std::pair<int16_t, int16_t>> spans;
        // The walk stops at the first unused number. With regions 1 and 3 but no 2 it returns
        // region 1 alone, so tests that may leave a gap ask HasRegion instead.
        for (uint16_t number = 1; HasRegion(doc, number); ++number) {
            const EDTMeasNumberRegion25_4 region = GetRegion(doc, number);
            spans.emplace_back(region.startMeas, region.endMeas);
        }
        return spans;
    }

    // Selects staves 1-2, measures first..last.
    static void Select(int16_t doc, int16_t first, int16_t last) {
        // The end position is the largest signed 32-bit value, so no position inside the last
        // measure falls behind the end of the selection.
        const EREGION region{{0, 1, first, 0}, {0, 2, last, 0x7FFFFFFF}};
        ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, &region));
    }
    // Runs the apply action over measures first..last.
    void Apply(int16_t doc, int16_t first, int16_t last) {
        // Takes the whole apply path through OnDoPlugIn, including the edit around the action and
        // the showing of errors. Tests that want to see DoPlugIn's own result, such as an
        // exception still pending, call that directly.
        Select(doc, first, last);
        bool closed = false;
        PlugIn().OnDoPlugIn(nullptr, closed, 0, 0);
    }
    // Prepares the action over measures first..last as the window's preview does.
    tbool Preview(int16_t doc, int16_t first, int16_t last) {
        // The order matters: the selection is set in the host, read into the work region, handed
        // to the plug-in, and only then can SetRegionAction decide what to do. The decision is
        // left in ModCode(); the 0 means that the user is not asked.
        Select(doc, first, last);
        EREGION selection{}, whole{};
        PlugIn().GetWorkRegionFromCurrentSelection(&selection, &whole);
        PlugIn().GetWorkRegion(&selection, &whole);
        return PlugIn().SetRegionAction(PlugIn().Config().action, 0);
    }

    std::unique_ptr<Tindle> plugIn;
    ButtonUser user;
};

// ---- Options ----

TEST_F(TindorafCommand, OlderRecordsAreBroughtToTodaysLayout) {
    // The first three values after the sentence are the input (size of the stored record, its
    // action, the menu command), the last three the expected action, repeats and keep options.
    struct Row {
        const char* sentence;
        fourbyte stored;
        int16_t storedAction;
        twobyte command;
        int16_t action, leastRepeats, keep;
    };
    // Where the action comes from the command, command 1 gives action 2, 2 gives 3 and 3 gives 5,
    // so it is a mapping and not an offset. The 104-byte row stores 7 and still ends with 5, while
    // the 126-byte row keeps its 7.
    const Row rows[] = {
        {"a 42-byte record: action from the command, two repeats, keeps set", 42, 0, 2, 3, 2, 1},
        {"a 104-byte record with an action: the command decides all the same", 104, 7, 3, 5, 2, 1},
        {"a 126-byte record keeps its action and repeats", 126, 7, 3, 7, 9, 1},
        {"a whole record without an action: the command, repeats kept", 324, 0, 1, 2, 9, 0},
        {"a whole record keeps everything", 324, 4, 1, 4, 9, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // The fields are filled with values unlike the defaults before the conversion, so a field
        // that was reset can be told from one that was kept: 9 repeats become 2 in the two
        // shortest records and stay 9 in the others.
        TindleConfig config{};
        config.placement = 2;
        config.forcedLast = 3;
        config.rangeMode = 2;
        config.action = row.storedAction;
        config.leastRepeats = 9;
        config.text1[0] = u'x';
        config.ConvertFromStored(row.stored, row.command);
        EXPECT_EQ(config.action, row.action);
        EXPECT_EQ(config.leastRepeats, row.leastRepeats);
        EXPECT_EQ(config.keepFont, row.keep);
        EXPECT_EQ(config.keepEnclosures, row.keep);
        // The block behind the shortest record is cleared: the 42-byte row loses forcedLast, the
        // longer ones keep their 3.
        EXPECT_EQ(config.forcedLast, row.stored <= 42 ? 0 : 3);
        EXPECT_EQ(config.rangeMode, 2) << "offset 98 lies after the zeroed block";
        // The Unicode texts belong to the whole record of 324 bytes; for anything up to 126 bytes
        // what stands there is not stored data and must be gone.
        EXPECT_EQ(config.text1[0], row.stored <= 126 ? 0 : u'x');
        EXPECT_EQ(config.placement, 2);
    }
}

TEST_F(TindorafCommand, NoStoredRecordGivesTheDefaults) {
    TindleConfig config{};
    // A leftover value: with nothing stored, the conversion has to clear the record and not merely
    // fill in the defaults, which the last check shows.
    config.shift = 5;
    config.ConvertFromStored(0, 0);
    EXPECT_EQ(config.fontSize, 16);
    EXPECT_EQ(config.firstNumber, 1);
    EXPECT_EQ(config.showOnTop, 1);
    EXPECT_EQ(config.vertOffset, 36);
    EXPECT_EQ(config.incidence, 1);
    EXPECT_EQ(config.numberingValue, 1);
    EXPECT_EQ(config.placement, 3);
    EXPECT_EQ(config.unused22[3], 1);
    EXPECT_EQ(config.action, 1);
    EXPECT_EQ(config.leastRepeats, 2);
    EXPECT_EQ(config.shift, 0);
}

TEST_F(TindorafCommand, EightBitTextsOfOldRecordsBecomeUnicodeWithinTheirFields) {
    TindleConfig config{};
    config.placement = 1;
    // Four letters without their terminator; the zeroed record supplies it.
    std::memcpy(config.oldText1, "Bar ", 4);
    // The field is full to its last byte, so the conversion has to stop at the field's size. The
    // expected 24 letters are exactly the field's bytes; reading on would bring in what follows
    // it.
    std::memset(config.oldText2, 'z', sizeof config.oldText2); // no terminator in the field
    config.ConvertFromStored(126, 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(config.text1)), u"Bar ");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(config.text2)), std::u16string(24, u'z'));
}

// The 8-bit texts are read as the framework reads 8-bit text: UTF-8, else Mac Roman.
TEST_F(TindorafCommand, EightBitTextsOfOldRecordsKeepTheirAccentedLetters) {
    TindleConfig config{};
    config.placement = 1;
    // Ten bytes: seven for the word and its space, two for the accented letter and the terminator.
    std::memcpy(config.oldText1, "Mesure \xC3\xA9", 10); // UTF-8
    // Byte 8E cannot begin a UTF-8 character, so decoding as UTF-8 fails and the Mac Roman reading
    // applies, where it is the same accented letter as in the first text.
    std::memcpy(config.oldText2, "T. \x8E", 4);          // not UTF-8: Mac Roman
    config.ConvertFromStored(126, 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(config.text1)), u"Mesure \u00E9");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(config.text2)), u"T. \u00E9");
}

TEST_F(TindorafCommand, StoredTextsWithoutTerminatorStayInTheirFields) {
    TindleConfig stored{};
    stored.placement = 3;
    stored.action = 1;
    // Every unit of the field is a letter, so a reader looking for the terminator would run on
    // beyond the field unless ReadConfig puts one in.
    std::fill(std::begin(stored.text1), std::end(stored.text1), uint16_t(u'a'));
    const Bytes bytes(reinterpret_cast<const uint8_t*>(&stored),
                      reinterpret_cast<const uint8_t*>(&stored) + sizeof stored);
    // The record must be stored under the tag, ID and name that ReadConfig looks up; otherwise it
    // would find nothing and the size below would not be that of a whole record.
    ASSERT_TRUE(
        TaviUtil::ZEPH_PutSettings(MakeTag("ZECF"), Tindle::kBaseID, bytes.data(), fourbyte(bytes.size()), kName, 0));
    PlugIn().ReadConfig();
    EXPECT_EQ(PlugIn().StoredSize(), 324);
    // Of the filled field 47 letters are left, the last unit having been given up for the
    // terminator.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(PlugIn().Config().text1)).size(), 47u);
}

// ---- Actions on the selected measures ----

TEST_F(TindorafCommand, MakeOrChangeExtendsOrChangesTheRightRegion) {
    struct Row {
        const char* sentence;
        std::vector<std::pair<bool, std::pair<int16_t, int16_t>>> regions; // (same settings, first..last)
        int16_t extendDifferent;
        REGION_MOD_TYPE code;
        std::vector<std::pair<int16_t, int16_t>> spans; // (first, end mark) afterwards
    };
    // The selection is measures 5 to 8 in every row, so a region on 9 to 20 or 1 to 4 touches it
    // directly. Given spans name the last measure, expected ones the end mark after it: 9 to 20
    // extended to the front becomes 5 and 21.
    const Row rows[] = {
        {"a region right after the selection starts at its first measure",
         {{true, {9, 20}}},
         0,
         REGION_MOD_EXTEND_START,
         {{5, 21}}},
        {"a region right before the selection ends at its last measure",
         {{true, {1, 4}}},
         0,
         REGION_MOD_EXTEND_END,
         {{1, 9}}},
        {"a different neighbour is left alone: a new region", {{false, {1, 4}}}, 0, REGION_MOD_NEW, {{1, 5}, {5, 9}}},
        {"a different neighbour is extended when the options allow it",
         {{false, {9, 12}}},
         1,
         REGION_MOD_EXTEND_START,
         {{5, 13}}},
        {"the region covering exactly the selection is changed even when it differs",
         {{false, {5, 8}}},
         0,
         REGION_MOD_CHANGE_EXACT,
         {{5, 9}}},
        {"an exact region wins over a neighbour",
         {{true, {1, 4}}, {false, {5, 8}}},
         0,
         REGION_MOD_CHANGE_EXACT,
         {{1, 5}, {5, 9}}},
        {"no region at all: a new one", {}, 0, REGION_MOD_NEW, {{5, 9}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = EmptyScore();
        TindleConfig& config = Options(1);
        config.extendDifferent = row.extendDifferent;
        // With the font kept, a changed region would stay at font 7 and the font check at the end
        // of the row would fail for the regions that differ.
        config.keepFont = 0;
        // Regions are numbered from 1 without gaps, as Spans needs.
        uint16_t number = 0;
        for (const auto& [same, span] : row.regions)
            PutRegion(doc, ++number, same ? FromOptions(span.first, span.second) : Different(span.first, span.second));
        // Preview settles the code that is checked here; Apply then reads the selection and
        // decides afresh before it writes.
        EXPECT_TRUE(Preview(doc, 5, 8));
        EXPECT_EQ(PlugIn().ModCode(), row.code);
        Apply(doc, 5, 8);
        EXPECT_EQ(Tavi::pException, nullptr);
        EXPECT_EQ(Spans(doc), row.spans);
        // Whatever region covers the selection now shows the options' font.
        for (uint16_t n = 1; HasRegion(doc, n); ++n) {
            const EDTMeasNumberRegion25_4 region = GetRegion(doc, n);
            // A region covers the selection when it starts no later than measure 5 and its end
            // mark is at least 9. A neighbour that was left alone, such as 1 to 4 with end mark 5,
            // is passed over and may still have font 7.
            if (region.startMeas <= 5 && region.endMeas > 8) {
                EXPECT_EQ(region.scoreView.startFont.fontID, 0);
            }
        }
    }
}

TEST_F(TindorafCommand, ANewRegionCarriesTheOptions) {
    const int16_t doc = EmptyScore();
    TindleConfig& config = Options(2);
    config.firstNumber = 11;
    config.incidence = 0;
    config.horizOffset = -12;
    config.placement = 4;
    config.text1[0] = u'A';
    Apply(doc, 3, 6);
    const EDTMeasNumberRegion25_4 region = GetRegion(doc, 1);
    EXPECT_EQ(region.startMeas, 3);
    EXPECT_EQ(region.endMeas, 7);
    // The region stores the distance from 1 and not the number itself: first number 11 is kept as
    // 10.
    EXPECT_EQ(region.startOffset, 10);
    EXPECT_EQ(region.baseChar, uint32_t(u'0'));
    EXPECT_EQ(region.radix, 10);
    EXPECT_EQ(region.flags & (kMeasNumPartsUseScore | kMeasNumPositional), kMeasNumPartsUseScore | kMeasNumPositional);
    EXPECT_EQ(region.prefix[0], u'A');
    // Both views are checked with the same values, since new regions are given the options for
    // score and parts alike.
    for (const EMeasNumberDisplay& view : {region.scoreView, region.partsView}) {
        EXPECT_EQ(view.incidence, 1) << "an incidence below 1 is stored as 1";
        EXPECT_EQ(view.multipleXdisp, -12);
        EXPECT_EQ(view.startXdisp, -12);
        EXPECT_EQ(view.multipleYdisp, 36);
        // Both bits are masked, so the check also shows that bit 6 is clear.
        EXPECT_EQ(view.settings & (kMeasNumGroupBit6 | kMeasNumGroupBit7), kMeasNumGroupBit7);
        // In binary 0x15 is 01 01 01: three fields of two bits, each holding 1.
        EXPECT_EQ(view.settings & 0x3F, 0x15) << "every group aligned right";
        // The same three fields sit two bits higher here: 0x54 is 01 01 01 00, and the mask leaves
        // out the lowest two bits, which are not checked.
        EXPECT_EQ(view.justification & 0xFC, 0x54) << "every group justified right";
        EXPECT_EQ(view.settings & kMeasNumShowOnTop, kMeasNumShowOnTop);
    }
    EXPECT_FALSE(simhost::Host::Get().UndoSteps(doc).empty());
}

TEST_F(TindorafCommand, ContinuingNeedsARegionBeforeTheSelection) {
    const int16_t doc = EmptyScore();
    Options(3);
    // Measures 10 to 12 lie after the selection, so a region exists but not one that could be
    // continued.
    PutRegion(doc, 1, Different(10, 12));
    const nlohmann::json before = StoredRecords(doc);
    EXPECT_FALSE(Preview(doc, 5, 8));
    EXPECT_EQ(PlugIn().ModCode(), REGION_MOD_NO_REGION_BEFORE);
    // The refusal has to hold in the apply path too, and no record may change.
    Apply(doc, 5, 8);
    EXPECT_SAME_DOCUMENT(StoredRecords(doc), before);
}

TEST_F(TindorafCommand, ContinuingMakesANewRegionKeepingTheNearestEarlierOnesLook) {
    const int16_t doc = EmptyScore();
    Options(3);
    // Neither region touches the selection: measures 5 and 6 lie between, so being earlier is
    // enough and the two need not adjoin.
    PutRegion(doc, 1, Different(1, 2));
    EDTMeasNumberRegion25_4 nearer = Different(3, 4);
    // Three fonts tell the sources apart: 0 would come from the options, 7 from the farther region
    // and 9 from the nearer one.
    nearer.scoreView.startFont.fontID = 9;
    PutRegion(doc, 2, nearer);
    EXPECT_TRUE(Preview(doc, 7, 8));
    EXPECT_EQ(PlugIn().ModCode(), REGION_MOD_NEW_CONTINUING);
    Apply(doc, 7, 8);
    EXPECT_EQ(Spans(doc), (std::vector<std::pair<int16_t, int16_t>>{{1, 3}, {3, 5}, {7, 9}}));
    EXPECT_EQ(GetRegion(doc, 3).scoreView.startFont.fontID, 9) << "the font is kept";
    EXPECT_EQ(GetRegion(doc, 2).endMeas, 5) << "the found region itself is unchanged";
}

TEST_F(TindorafCommand, ForcedNumbersMarkTheLastMeasuresOfTheSelection) {
    const int16_t doc = EmptyScore();
    // Counted back from the end of the selection: with 3 to 6 selected, two forced numbers fall on
    // measures 5 and 6, on both staves.
    Options(2).forcedLast = 2;
    Apply(doc, 3, 6);
    // Checked before region 1 is read, so a missing region ends the test here and not in the loop
    // below.
    ASSERT_TRUE(HasRegion(doc, 1));
    const int16_t regionID = GetRegion(doc, 1).regionID;
    for (int16_t staff = 1; staff <= 2; ++staff) {
        for (int16_t measure = 3; measure <= 6; ++measure) {
            SCOPED_TRACE(testing::Message() << "staff " << staff << " measure " << measure);
            TaviMeasNumberSeparate separate(staff, measure, 0);
            TaviMeasNumberRegion region(1);
            ASSERT_TRUE(region.Load());
            // The lookup fills separate only when a record for this region exists, so its fields
            // are looked at only after it succeeds.
            const bool found = separate.LoadForRegionWithFlag(region, 0, 0);
            EXPECT_EQ(found, measure >= 5);
            if (found) {
                EXPECT_EQ(separate.regionID, regionID);
                EXPECT_EQ(separate.flags & kMeasNumSeparateShowMask, kMeasNumSeparateShown);
            }
        }
    }
}

TEST_F(TindorafCommand, WithoutADocumentTheErrorIsShown) {
    Options(1);
    // The score is opened only to be closed again, which leaves no current document. Apply cannot
    // be used here, as it needs a document to select in.
    ASSERT_TRUE(simhost::Host::Get().CloseDocument(EmptyScore()));
    EXPECT_EQ(PlugIn().DoPlugIn(nullptr, nullptr), 0);
    EXPECT_EQ(Tavi::pException, nullptr) << "shown at once";
    EXPECT_FALSE(simhost::Host::Get().Alerts().empty());
}

// ---- Ranges of regions ----

TEST_F(TindorafCommand, RangeActionsNeedRegions) {
    const int16_t doc = EmptyScore();
    // Action 5 deletes regions, 6 applies the options to them, 7 shifts them and 8 copies the
    // score settings to the parts. They work on region numbers, so the selected measures do not
    // help when no region exists.
    for (const int16_t action : {5, 6, 7, 8}) {
        Options(action);
        EXPECT_FALSE(Preview(doc, 1, 2));
        EXPECT_EQ(PlugIn().ModCode(), REGION_MOD_NO_REGIONS);
    }
}

TEST_F(TindorafCommand, TheRangeModeChoosesRegions) {
    const int16_t doc = EmptyScore();
    // Each region takes four measures: region 1 has 1 to 4, region 2 has 5 to 8, and region 4 has
    // 13 to 16.
    for (uint16_t n = 1; n <= 4; ++n)
        PutRegion(doc, n, FromOptions(int16_t(n * 4 - 3), int16_t(n * 4)));
    struct Row {
        int16_t mode, first, last;
        twobyte expectedFirst, expectedLast;
    };
    // Mode 0 takes all regions, mode 1 the last one and mode 2 the numbers given. In mode 2 a
    // first number below 1 counts as 1, a last number of 0 or less as open, and one beyond the end
    // is cut back: 2..9 gives 2..4.
    const Row rows[] = {{0, 0, 0, 1, 4}, {1, 0, 0, 4, 4}, {2, 2, 3, 2, 3},
                        {2, 2, 9, 2, 4}, {2, 0, 0, 1, 4}, {2, -3, -1, 1, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " " << row.first << ".." << row.last);
        TindleConfig& config = Options(5);
        config.rangeMode = row.mode;
        config.rangeFirst = row.first;
        config.rangeLast = row.last;
        twobyte first = 0, last = 0;
        PlugIn().GetRegionRange(first, last);
        EXPECT_EQ(first, row.expectedFirst);
        EXPECT_EQ(last, row.expectedLast);
    }
}

TEST_F(TindorafCommand, DeletingKeepsRegionsOutsideTheFilters) {
    const int16_t doc = EmptyScore();
    for (uint16_t n = 1; n <= 3; ++n)
        PutRegion(doc, n, FromOptions(int16_t(n * 4 - 3), int16_t(n * 4)));
    TindleConfig& config = Options(5);
    config.fromFilter = 1;
    // Regions 2 and 3 start at 5 and 9 and are deleted; region 1 starts at 1, before the filter,
    // and is left.
    config.fromMeasure = 5;
    Apply(doc, 1, 1);
    EXPECT_EQ(Spans(doc), (std::vector<std::pair<int16_t, int16_t>>{{1, 5}}));
    EXPECT_EQ(Tavi::pException, nullptr);

    // A region whose last measure lies past "up to" is kept although its first one passes.
    const int16_t bounded = EmptyScore();
    for (uint16_t n = 1; n <= 3; ++n)
        PutRegion(bounded, n, FromOptions(int16_t(n * 4 - 3), int16_t(n * 4)));
    // The options are still in force from the first half, so both filters apply now. Region 2 (5
    // to 8) lies within 5 to 10 and goes; region 3 starts at 9 but ends at 12.
    config.upToFilter = 1;
    config.upToMeasure = 10;
    Apply(bounded, 1, 1);
    // Asked number by number, because Spans would stop at the deleted region 2 and never reach
    // region 3.
    EXPECT_TRUE(HasRegion(bounded, 1));
    EXPECT_FALSE(HasRegion(bounded, 2));
    ASSERT_TRUE(HasRegion(bounded, 3));
    EXPECT_EQ(GetRegion(bounded, 3).startMeas, 9);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(TindorafCommand, ShiftingMovesRegionsWholeOrNotAtAll) {
    struct Row {
        const char* sentence;
        int16_t shift, startValues, filterFrom, filterUpTo;
        std::vector<std::pair<int16_t, int16_t>> spans;
        int16_t secondStartValue;
    };
    // The regions begin as 2 to 4, 6 to 11 and 12 to 24. Back by 3, the first would start at -1,
    // while the others become 3 to 8 and 9 to 21. Forward by 2, the last end mark is 27, past the
    // score's 24 measures, and is not cut. In the last row the first would start at 5, behind its
    // last measure 4, and the others lie outside the filter.
    const Row rows[] = {
        {"back by 3: the first region would start before measure 1 and stays",
         -3,
         0,
         0,
         0,
         {{2, 5}, {3, 9}, {9, 22}},
         4},
        {"forward by 2 with start values", 2, 1, 0, 0, {{4, 7}, {8, 14}, {14, 27}}, 6},
        {"only from measure 6: the first region stays", -3, 0, 6, 0, {{2, 5}, {3, 9}, {9, 22}}, 4},
        {"only up to measure 2 forward by 3: the first would start after its end and stays",
         3,
         0,
         0,
         2,
         {{2, 5}, {6, 12}, {12, 25}},
         4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = EmptyScore();
        EDTMeasNumberRegion25_4 first = FromOptions(2, 4);
        first.startOffset = 0;
        PutRegion(doc, 1, first);
        EDTMeasNumberRegion25_4 second = FromOptions(6, 11);
        // Start value 4 follows the shift only when the options ask for it: forward by 2 it
        // becomes 6, in the other rows it stays 4.
        second.startOffset = 4;
        PutRegion(doc, 2, second);
        PutRegion(doc, 3, FromOptions(12, 24));
        TindleConfig& config = Options(7);
        config.shift = row.shift;
        config.shiftStartValues = row.startValues;
        // A 0 in the row stands for a filter that is switched off.
        config.fromFilter = row.filterFrom != 0;
        config.fromMeasure = row.filterFrom;
        config.upToFilter = row.filterUpTo != 0;
        config.upToMeasure = row.filterUpTo;
        Apply(doc, 1, 1);
        EXPECT_EQ(Spans(doc), row.spans);
        EXPECT_EQ(GetRegion(doc, 2).startOffset, row.secondStartValue);
        EXPECT_EQ(GetRegion(doc, 1).startOffset, 0) << "a start value below 1 never moves";
    }
}

TEST_F(TindorafCommand, ApplyingSettingsAndCopyingToPartsChangeOnlyTheChosenRegions) {
    const int16_t doc = EmptyScore();
    TindleConfig& config = Options(8);
    // Mode 1 picks the last region, so of the two regions below only number 2 is to be changed.
    config.rangeMode = 1;
    PutRegion(doc, 1, Different(1, 4));
    EDTMeasNumberRegion25_4 last = Different(5, 8);
    // Only the score view is changed; the parts view still has the options' incidence of 1, so a 5
    // there can only come from the copying.
    last.scoreView.incidence = 5;
    PutRegion(doc, 2, last);
    Apply(doc, 1, 1);
    EXPECT_EQ(GetRegion(doc, 2).partsView.incidence, 5) << "score settings copied to the parts";
    EXPECT_NE(GetRegion(doc, 1).partsView.incidence, 5);

    // This is the same object as config above, reset to the defaults: the range mode has to be set
    // again, now to region 1 alone.
    TindleConfig& apply = Options(6);
    apply.keepFont = 0;
    apply.rangeMode = 2;
    apply.rangeFirst = apply.rangeLast = 1;
    Apply(doc, 1, 1);
    EXPECT_EQ(GetRegion(doc, 1).scoreView.startFont.fontID, 0) << "the options' font";
    EXPECT_EQ(GetRegion(doc, 2).scoreView.startFont.fontID, 7);
    EXPECT_EQ(GetRegion(doc, 1).startOffset, 0) << "a blank first number leaves the start value";
}

// ---- Options read back from a region ----

TEST_F(TindorafCommand, ThePlacementSurvivesTheWayThroughARegion) {
    // The score only has to be the current document; its number is not needed.
    EmptyScore();
    for (const int16_t placement : {1, 2, 3, 4}) {
        SCOPED_TRACE(placement);
        TindleConfig& config = Options(1);
        config.placement = placement;
        config.fontID = 3;
        config.horizOffset = 5;
        config.vertOffset = -8;
        config.numberingValue = 4;
        config.showOnBottom = 1;
        config.hideFirst = 1;
        // A copy and not a reference, since the live options are wiped further down and the font
        // values are compared afterwards.
        const TindleConfig before = config;
        TaviMeasNumberRegion region(TaviEnigmaData::kNewRecord);
        region.InitNew(-1);
        PlugIn().CopyCfgDataToRegion(region, 0, 0);
        // Cleared so that whatever is found in the options after this line was read from the
        // region and is not left from before.
        config = TindleConfig{};
        PlugIn().CopyRegionToCfgData(region);
        EXPECT_EQ(config.placement, placement);
        EXPECT_EQ(config.fontID, before.fontID);
        EXPECT_EQ(config.fontSize, before.fontSize);
        EXPECT_EQ(config.horizOffset, 5);
        EXPECT_EQ(config.vertOffset, -8);
        EXPECT_EQ(config.numberingValue, 4);
        EXPECT_EQ(config.showOnTop, 1);
        EXPECT_EQ(config.showOnBottom, 1);
        EXPECT_EQ(config.hideFirst, 1);
        // The way back adds the 1 again: a start value of 0 in the region is first number 1.
        EXPECT_EQ(config.firstNumber, 1);
    }
}

// ---- Repeated-measure numbering ----

class TindorafRepeats : public TindorafCommand {
protected:
    // Staves 1 and 2 over six measures; staff 1 holds the given pitch per measure (none: empty),
    // staff 2 the same as staff 1 unless secondDiffers.
    int16_t Repeats(const std::vector<int16_t>& pitches, bool secondDiffers = false, bool withTemplate = true) {
        nlohmann::json measures = nlohmann::json::array();
        for (int16_t m = 0; m < 6; ++m)
            measures.push_back({{"time", "4/4"}});
        const int16_t doc = OpenScore(measures);
        // Measures beyond the end of the list stay empty, so a list of three pitches leaves
        // measures 4 to 6 without notes.
        for (size_t m = 0; m < pitches.size(); ++m) {
            if (pitches[m] == kEmpty) continue;
            Put(doc, 1, int16_t(m + 1), 0, {Note(4096, {pitches[m]})});
            // Adding the measure's index makes neighbouring measures of staff 2 differ: pitches 0
            // 0 0 2 become 0 1 2 5, so the staff has no repeats while staff 1 has a run of three.
            const int16_t second = secondDiffers ? int16_t(pitches[m] + int16_t(m)) : pitches[m];
            Put(doc, 2, int16_t(m + 1), 0, {Note(4096, {second})});
        }
        if (withTemplate)
            PutTemplateCategory(doc);
        else
            RemoveTemplateCategory();
        return doc;
    }
    // A new document has the category; this one loses it (the current document).
    static void RemoveTemplateCategory() {
        EDataID key{};
        key.word[0] = Tindle::kCategoryTemplate;
        // Expected to succeed: if the new document had no such category, the test without one
        // would not be testing the removal. The call takes no document and acts on the current
        // one, so it has to follow OpenScore directly.
        EXPECT_TRUE(FX_DeleteEData(tag::MarkingCategoryRaw, &key, kHostInterfaceVersion));
        // Repeated until the host refuses, so that no piece of the name is left behind however
        // many records it takes.
        while (FX_DeleteEData(tag::MarkingCategoryName, &key, kHostInterfaceVersion)) {
        }
    }
    // The category repeated-measure numbers' categories are made from.
    static void PutTemplateCategory(int16_t doc) {
        EDTMarkingCategoryRaw raw{};
        raw.type = 4;
        score_records::Put(doc, tag::MarkingCategoryRaw, Key(Tindle::kCategoryTemplate), raw);
        // Five letters and the terminator.
        const uint16_t name[6] = {u'T', u'e', u'm', u'p', u'o', 0};
        score_records::Put(doc, tag::MarkingCategoryName, Key(Tindle::kCategoryTemplate, 0), name);
    }
    // Per measure 1..6: the texts of the expressions on staff, without their font commands.
    static std::vector<std::vector<std::u16string>> Numbers(int16_t doc, int16_t staff) {
        std::vector<std::vector<std::u16string>> numbers;
        // The result has one entry for each of the six measures, an empty one where the staff has
        // no expression, so Texts(6) stands for a staff without any numbers.
        for (int16_t measure = 1; measure <= 6; ++measure) {
            std::vector<std::u16string> texts;
            for (size_t inci = 0; inci < expression_fixture::AssignCount(doc, measure); ++inci) {
                const MyExpressionAssign assign = expression_fixture::StoredAssign(doc, measure, uint16_t(inci));
                // A measure's assignments are stored together for all staves, so those of the
                // other staff are skipped here.
                if (assign.staff != staff) continue;
                TaviTextExpression definition(assign.expressionID);
                EXPECT_TRUE(definition.Load());
                // The shown text follows the font commands.
                const std::u16string text = definition.Text();
                // Everything up to the last closing bracket is taken as font commands; a text
                // without a bracket is used whole. A shown text containing a bracket itself would
                // be cut short.
                const size_t commands = text.rfind(u')');
                texts.push_back(commands == std::u16string::npos ? text : text.substr(commands + 1));
            }
            numbers.push_back(texts);
        }
        return numbers;
    }

    // Stands for no note; it must differ from the pitches the tests use, which are 0 and 2.
    static constexpr int16_t kEmpty = 99;
};

TEST_F(TindorafRepeats, RunsOfRepeatedMeasuresAreNumbered) {
    using Texts = std::vector<std::vector<std::u16string>>;
    struct Row {
        const char* sentence;
        std::vector<int16_t> pitches;
        int16_t lastSelected;
        Texts top;
    };
    // The default asks for at least two repeats, that is three equal measures in a row. In the
    // last row measures 1 and 2 are equal but the empty third ends them after one repeat, and
    // counting starts again at 1 in measure 4.
    const Row rows[] = {
        {"A A A B: the three A measures", {0, 0, 0, 2}, 4, {{u"1"}, {u"2"}, {u"3"}, {}, {}, {}}},
        {"A A B: one repeat is too few", {0, 0, 2}, 3, {{}, {}, {}, {}, {}, {}}},
        {"a run up to the selection's last measure is closed there",
         {2, 0, 0, 0},
         4,
         {{}, {u"1"}, {u"2"}, {u"3"}, {}, {}}},
        {"an empty measure ends a run", {0, 0, kEmpty, 0, 0, 0}, 6, {{}, {}, {}, {u"1"}, {u"2"}, {u"3"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = Repeats(row.pitches);
        // Each row has a new score, but the plug-in is the same one, so its options are reset here
        // as well.
        Options(4);
        Apply(doc, 1, row.lastSelected);
        EXPECT_EQ(Tavi::pException, nullptr);
        EXPECT_EQ(Numbers(doc, 1), row.top);
        EXPECT_EQ(Numbers(doc, 2), (Texts(6))) << "only the top staff with the top option";
    }
}

TEST_F(TindorafRepeats, StaffByStaffEachStaffHasItsOwnRuns) {
    using Texts = std::vector<std::vector<std::u16string>>;
    const int16_t doc = Repeats({0, 0, 0, 2}, true);
    TindleConfig& config = Options(4);
    config.separateStaves = 1;
    // With the top option off, staff 2 is not left out for its position; its empty result comes
    // from its own changing measures.
    config.showOnTop = 0;
    Apply(doc, 1, 4);
    EXPECT_EQ(Numbers(doc, 1), (Texts{{u"1"}, {u"2"}, {u"3"}, {}, {}, {}}));
    EXPECT_EQ(Numbers(doc, 2), Texts(6)) << "staff 2 changes every measure";
}

// The staff-by-staff walk reports each cell as the host's layers, as the edit's whole counts them
// (slots x measures x layers): with six layers, eight cells of six steps are reported in full.
TEST_F(TindorafRepeats, StaffByStaffProgressCountsTheHostsLayers) {
    const int16_t doc = Repeats({0, 0, 0, 2});
    // A number of layers set by the test shows whether the walk asks the host: with a fixed count
    // per cell, the reported steps would not add up to the total.
    ASSERT_TRUE(simhost::Host::Get().SetMaxLayers(6));
    Options(4).separateStaves = 1;
    // The list of edits may already hold entries, so the test looks for exactly one more and then
    // reads the last.
    const size_t before = simhost::MassEdits().size();
    Apply(doc, 1, 4);
    ASSERT_EQ(simhost::MassEdits().size(), before + 1);
    const simhost::MassEditRecord& edit = simhost::MassEdits().back();
    // Two staves, four measures and six layers make 48 steps, reached in four reports of 12.
    EXPECT_EQ(edit.total, 2 * 4 * 6);
    EXPECT_EQ(edit.done, edit.total) << "reports of 12 steps (two cells) each";
    EXPECT_FALSE(edit.stopped);
}

TEST_F(TindorafRepeats, NumberingAgainReplacesTheEarlierNumbers) {
    using Texts = std::vector<std::vector<std::u16string>>;
    const int16_t doc = Repeats({0, 0, 0, 2});
    TindleConfig& config = Options(4);
    Apply(doc, 1, 4);
    // The plug-in keeps its options between the runs, so only the first number differs in the
    // second one.
    config.firstNumber = 5;
    Apply(doc, 1, 4);
    // Numbers returns all texts of a measure, so an old number left beside a new one would show as
    // a second entry.
    EXPECT_EQ(Numbers(doc, 1), (Texts{{u"5"}, {u"6"}, {u"7"}, {}, {}, {}}));
}

TEST_F(TindorafRepeats, WithoutACategoryNothingIsNumbered) {
    const int16_t doc = Repeats({0, 0, 0, 2}, false, false);
    Options(4);
    // The snapshot includes the marking categories, so a category made before the failure would
    // show up as a difference too.
    const nlohmann::json before = StoredRecords(doc);
    Apply(doc, 1, 4);
    EXPECT_SAME_DOCUMENT(StoredRecords(doc), before);
    EXPECT_FALSE(simhost::Host::Get().Alerts().empty()) << "the failure is shown";
}

// ---- Without a selection ----

TEST_F(TindorafCommand, ActionsOnTheSelectionAskBeforeRunningOverTheWholeDocument) {
    struct Row {
        const char* sentence;
        // ask is 0 for the preview and 1 for the apply; remembered tells whether an answer is
        // stored beforehand; asked is how often the user should see the question.
        twobyte ask, remembered, answer;
        long button;
        tbool runs;
        int asked;
    };
    // Button 1 is Yes and 2 is No. In the apply rows with a remembered answer the button is the
    // opposite of that answer, so a result that followed the button would fail the row.
    const Row rows[] = {
        {"preview without a remembered answer: refused", 0, 0, 0, 1, 0, 0},
        {"preview with a remembered Yes: runs", 0, 1, Tavi::kAnswerYes, 1, 1, 0},
        {"preview with a remembered No: refused", 0, 1, Tavi::kAnswerNo, 1, 0, 0},
        {"apply with a remembered Yes: runs without asking", 1, 1, Tavi::kAnswerYes, 2, 1, 0},
        {"apply with a remembered No: refused without asking", 1, 1, Tavi::kAnswerNo, 1, 0, 0},
        {"apply, answered Yes: runs", 1, 0, 0, 1, 1, 1},
        {"apply, answered No: refused", 1, 0, 0, 2, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = EmptyScore();
        Options(2);
        // Forgets the answers stored for earlier rows; without it the last two rows would find one
        // and never ask. A row's own answer is therefore stored after this call.
        PlugIn().ResetAlerts();
        user.button = row.button;
        // The counter belongs to the fixture and would otherwise add up over the rows.
        user.asked = 0;
        if (row.remembered) {
            const TaviAlertRecord record{1, row.answer};
            ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(TaviAlert::kRecordTag, Tindle::kNoSelectionAlertID, &record,
                                                   fourbyte(sizeof record), TaviAlert::kRecordName, 0));
        }
        // A null selection clears the host's. The plug-in is told the same by the null passed to
        // GetWorkRegion, and NoSelection is checked first so that the row really tests this case.
        ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, nullptr));
        EREGION selection{}, whole{};
        PlugIn().GetWorkRegionFromCurrentSelection(&selection, &whole);
        PlugIn().GetWorkRegion(nullptr, &whole);
        ASSERT_TRUE(PlugIn().NoSelection());
        EXPECT_EQ(PlugIn().SetRegionAction(2, row.ask), row.runs);
        EXPECT_EQ(PlugIn().ModCode(), row.runs ? REGION_MOD_NEW : REGION_MOD_NEEDS_SELECTION);
        EXPECT_EQ(user.asked, row.asked);
    }
}

// ---- The undo text ----

TEST_F(TindorafCommand, TheUndoTextNamesTheMeasuresOrTheRegions) {
    const int16_t doc = EmptyScore();
    struct Row {
        const char* sentence;
        int16_t action, mode, first, last;
        std::u16string tail;
    };
    // The text repeats the numbers of the options as entered: the document has only region 1, yet
    // the second row expects 2-3. A missing last number drops the numbers altogether and leaves
    // the trailing space.
    const Row rows[] = {
        {"an action on the selection: its measures", 2, 0, 0, 0, u" 5-8"},
        {"a range of regions", 5, 2, 2, 3, u" 2-3"},
        {"a range without its last number", 5, 2, 2, 0, u" "},
        {"all regions", 7, 0, 0, 0, u" "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // Every row writes region 1 again under the same key, so the document never holds more
        // than this one.
        PutRegion(doc, 1, FromOptions(1, 2));
        TindleConfig& config = Options(row.action);
        config.rangeMode = row.mode;
        config.rangeFirst = row.first;
        config.rangeLast = row.last;
        // Called for the measures it hands to the plug-in; whether the action could run does not
        // matter here, so the result is not used.
        Preview(doc, 5, 8);
        eUniChar16 text[64] = {};
        PlugIn().ActionName(text, std::size(text));
        const std::u16string name = score_records::Text(text);
        EXPECT_EQ(name.substr(0, 9), u"Tindoraf/");
        // The sizes are unsigned: with a name shorter than the tail the subtraction below would
        // wrap round and substr would throw.
        ASSERT_GE(name.size(), row.tail.size());
        EXPECT_EQ(name.substr(name.size() - row.tail.size()), row.tail);
    }
    eUniChar16 small[6];
    std::fill(std::begin(small), std::end(small), u'?');
    // The size passed is one less than the array's, so the last element is a guard. Five units
    // hold four letters and the terminator.
    PlugIn().ActionName(small, 5);
    EXPECT_EQ(score_records::Text(small), u"Tind") << "cut to the buffer";
    EXPECT_EQ(small[5], u'?') << "nothing written beyond it";
}

// ---- Failed writes ----

TEST_F(TindorafCommand, AFailedWriteStopsARangeActionAtThatRegion) {
    struct Row {
        const char* sentence;
        int16_t action;
        const char* function;
        const char* named; // what the shown error names
    };
    const Row rows[] = {
        {"a region that cannot be deleted", 5, "FX_DeleteEData", "Tindle::ProcessRegionRange"},
        {"a region that cannot be saved (the record's own error comes first)", 8, "FX_SaveEData", "'SOMN'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = EmptyScore();
        Options(row.action);
        for (uint16_t n = 1; n <= 3; ++n) {
            EDTMeasNumberRegion25_4 region = FromOptions(int16_t(n * 4 - 3), int16_t(n * 4));
            // The score view now differs from the parts view, so the copying in the second row has
            // a real change to save.
            region.scoreView.incidence = 3;
            PutRegion(doc, n, region);
        }
        const nlohmann::json before = StoredRecords(doc);
        const size_t alerts = simhost::Host::Get().Alerts().size();
        // The steps of Preview and DoPlugIn are made by hand, without the edit of the apply path.
        // Were a region changed before the stop, no cancelled edit would hide it from the
        // comparison below.
        Select(doc, 1, 1);
        EREGION selection{}, whole{};
        PlugIn().GetWorkRegionFromCurrentSelection(&selection, &whole);
        PlugIn().GetWorkRegion(&selection, &whole);
        // Set only after the selection has been read, and limited to one function and one record
        // type, so that nothing but the write under test fails.
        simhost::Host::Get().FailCall(row.function, tag::MeasNumberRegion);
        EXPECT_EQ(PlugIn().DoPlugIn(nullptr, nullptr), 0);
        simhost::Host::Get().ClearFaults();
        EXPECT_EQ(Tavi::pException, nullptr) << "shown at once";
        ASSERT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1);
        // A text that cannot be converted becomes empty, which makes the search below fail instead
        // of reading a missing value.
        const std::string shown = platform::text::Utf16ToUtf8(simhost::Host::Get().Alerts().back().text).value_or("");
        EXPECT_NE(shown.find(row.named), std::string::npos) << shown;
        EXPECT_SAME_DOCUMENT(StoredRecords(doc), before) << "the first region tried was the last one";
    }
}

// A range action that stops at a failing region after changing others: the apply's edit is
// cancelled, so the regions changed before the failure are as they were.
TEST_F(TindorafCommand, ARangeActionStoppedByAFailureLeavesEveryRegionAsItWas) {
    struct Row {
        const char* sentence;
        int16_t action;
        const char* function;
    };
    const Row rows[] = {
        {"the second region cannot be deleted", 5, "FX_DeleteEData"},
        {"the second region cannot be saved", 7, "FX_SaveEData"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = EmptyScore();
        // The shift matters only to the second row; deleting does not use it.
        Options(row.action).shift = 1;
        for (uint16_t n = 1; n <= 3; ++n)
            PutRegion(doc, n, FromOptions(int16_t(n * 4 - 3), int16_t(n * 4)));
        // Selected before the snapshot is taken; Apply makes the same selection again, so the
        // selection cannot account for a difference in the whole document.
        Select(doc, 1, 1);
        const nlohmann::json before = simhost::DocumentJson(doc);
        const size_t alerts = simhost::Host::Get().Alerts().size();
        // The 2 lets the first matching call through and fails the second. The regions are taken
        // from the last to the first, so region 3 is already changed when region 2 fails.
        simhost::Host::Get().FailCall(row.function, tag::MeasNumberRegion, 2);
        Apply(doc, 1, 1);
        simhost::Host::Get().ClearFaults();
        EXPECT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1) << "the failure is shown";
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "region 3, changed first, is as it was";
        // Cancelling must also close the edit; one left open would take in whatever is changed
        // next.
        EXPECT_EQ(simhost::Host::Get().EditDepth(doc), 0);
    }
}

TEST_F(TindorafCommand, AFailedWriteOfTheNewRegionIsReported) {
    const int16_t doc = EmptyScore();
    Options(2);
    Select(doc, 3, 4);
    EREGION selection{}, whole{};
    PlugIn().GetWorkRegionFromCurrentSelection(&selection, &whole);
    PlugIn().GetWorkRegion(&selection, &whole);
    // A new region is created and not saved, hence a different function from the range actions
    // above.
    simhost::Host::Get().FailCall("FX_CreateEData", tag::MeasNumberRegion);
    EXPECT_EQ(PlugIn().DoPlugIn(nullptr, nullptr), 0);
    simhost::Host::Get().ClearFaults();
    // Unlike a range action, which shows its error at once, this one leaves the exception for its
    // caller; DoPlugIn is called directly so that it can be seen before it is shown.
    ASSERT_NE(Tavi::pException, nullptr) << "pending for the apply path";
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviCreateEDataFailed) << "the record's own error comes first";
    EXPECT_FALSE(HasRegion(doc, 1));
    EXPECT_EQ(Spans(doc).size(), 0u);
}

TEST_F(TindorafCommand, AForcedNumberThatCannotBeWrittenIsReported) {
    const int16_t doc = EmptyScore();
    Options(2).forcedLast = 1;
    Select(doc, 3, 4);
    EREGION selection{}, whole{};
    PlugIn().GetWorkRegionFromCurrentSelection(&selection, &whole);
    PlugIn().GetWorkRegion(&selection, &whole);
    // Only the records of forced numbers fail to be created; the region itself can still be
    // written.
    simhost::Host::Get().FailCall("FX_CreateEData", tag::MeasNumberSeparate);
    const size_t alerts = simhost::Host::Get().Alerts().size();
    PlugIn().DoPlugIn(nullptr, nullptr);
    simhost::Host::Get().ClearFaults();
    // Either way of reporting is accepted: an exception left for the caller or an alert already
    // shown.
    EXPECT_TRUE(Tavi::pException != nullptr || simhost::Host::Get().Alerts().size() > alerts)
        << "the failure is reported";
    for (int16_t staff = 1; staff <= 2; ++staff) {
        // One forced number in a selection of 3 to 4 belongs to measure 4, so that is the measure
        // looked up on both staves.
        const EDataID key = Key(uint16_t(staff), 4, 0);
        EXPECT_FALSE(simhost::Host::Get().GetRecord(doc, tag::MeasNumberSeparate, key).has_value());
    }
}

// Items of the window without an edit holder are an application error; the edits have holders.
TEST_F(TindorafCommand, ItemsWithoutAnEditHolderAreAnApplicationError) {
    // The pending exception is owned through this pointer. It is set to null after the delete, so
    // a later call neither deletes it twice nor finds an old error.
    const auto clearPending = [] {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    };
    for (const long item : {3L, 12L, 31L}) {
        // Cleared before each item, so the text compared belongs to this item and not to the one
        // before.
        clearPending();
        EXPECT_EQ(PlugIn().EditBoxValueHolder(nullptr, item), nullptr) << "item " << item;
        EXPECT_EQ(PendingText(), "Tindle::EditBoxValueHolder | The input cmdID is not an edit box.") << "item " << item;
    }
    // Item 31 has just left its error pending; without this the empty text expected at the end
    // would not be found.
    clearPending();
    for (const long item : {17L, 19L, 32L})
        EXPECT_NE(PlugIn().EditBoxValueHolder(nullptr, item), nullptr) << "item " << item;
    EXPECT_EQ(PendingText(), "") << "the edits have holders";
}

} // namespace
