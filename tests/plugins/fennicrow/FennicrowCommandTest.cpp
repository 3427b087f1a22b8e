// The tuplet positioner's command run in the test process: its stored options and their older
// sizes, the common vertical position gathered per staff (innermost, outermost, running average)
// or a fixed distance from the staff, the options that choose tuplets, the horizontal values and
// flags it writes, tuplets it must leave alone, and a tuplet that cannot be saved.
#include "BeamFixture.h"
#include "testsupport/DocumentDiff.h"

#include "Fenric.h"
#include "FenricAutoPosDlg.h"

#include "entries/TaviTuplet.h"
#include "host/tags.h"
#include "records/TaviMetricsCache.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using simhost::Host;

constexpr uint32_t kFrozenUp = kEntryFreezeStem | kEntryStemUp;
// Option bits of the test tuplets: the number shows (one of the any-part-shown bits).
constexpr uint16_t kShown = 0x0001;
// A tuplet of stem-up notes on the middle line stands 84 EVPU above the notes' -48 unless it is
// placed below them: 36 + its vertical offset.
constexpr int kAboveBase = 36;
constexpr int kBelowBase = -48;

// Counts the alerts the plug-in asks through the framework's question dialog.
class CountingPresenter final : public TaviAlertPresenter {
public:
    bool ShowModal(TaviAlert& alert, OpaqueCocoaWindow*) override {
        shown.push_back(alert.DialogID());
        return true;
    }
    std::vector<twobyte> shown;
};

class FenricCommand : public BeamTestBase {
protected:
    void SetUp() override {
        BeamTestBase::SetUp();
        document = OpenBeamScore();
        plugIn = std::make_unique<Fenric>(Host::Get().MainWindow(), Fenric::kBaseID, 0, "Fennicrow");
        TaviAlert::SetPresenter(&presenter);
        VerticalOnly(0);
    }
    void TearDown() override {
        TaviAlert::SetPresenter(nullptr);
        plugIn.reset();
        BeamTestBase::TearDown();
    }

    // Options that only place tuplets vertically at a common position of the given mode.
    void VerticalOnly(int16_t mode) {
        FenricConfig& config = plugIn->Config();
        config = FenricConfig{};
        config.recordSize = 90;
        config.doOver = config.doUnder = 1;
        config.verticalOn = 1;
        config.positioningKind = 1;
        config.commonMode = mode;
        config.fixedDistance = 48;
        config.underOwnPosition = 1;
        config.startEndMode = 1;
    }

    // Nine stem-up eighths on the middle line and a quarter in measure 1 of staff: three eighth
    // triplets, on slots 0, 3 and 6.
    void PutTriplets(int16_t staff) {
        std::vector<EXENTRY> entries(9, Eighth(kMiddleLineNote, kFrozenUp));
        entries.push_back(Note(kQuarter, {kMiddleLineNote}, kFrozenUp));
        Put(document, staff, 1, 0, entries);
    }
    // Stores a tuplet on the entry at slot of staff, measure 1.
    static void AddTuplet(int16_t staff, int16_t slot, int16_t vOffset, uint16_t options = kShown) {
        TaviTGFPtr frame(staff, 1, 0, 0);
        TaviEntryPtr entry = frame.Entry(slot);
        TaviTuplet tuplet(entry, -1);
        tuplet.number = 3;
        tuplet.unit = kEighth;
        tuplet.referenceNumber = 2;
        tuplet.referenceUnit = kEighth;
        tuplet.options = options;
        tuplet.vOffset = vOffset;
        ASSERT_TRUE(tuplet.Commit(entry));
        ASSERT_TRUE(frame.SaveTGF());
    }
    // The tuplet on slot of staff, measure 1, as stored.
    static TaviTuplet Stored(const TaviTGFPtr& frame, int16_t slot) {
        TaviTuplet tuplet(frame.Entry(slot), 0);
        EXPECT_TRUE(tuplet.Load()) << "slot " << slot;
        return tuplet;
    }
    static fourbyte StoredVPos(int16_t staff, int16_t slot) {
        const TaviTGFPtr frame(staff, 1, 0, 0);
        return Stored(frame, slot).StaffVPos(99);
    }
    static EREGION Region(int16_t firstSlot, int16_t lastSlot, int32_t startPos = 0, int32_t endPos = kEndOfMeasure) {
        EREGION region{};
        region.start = {0, firstSlot, 1, startPos};
        region.end = {0, lastSlot, 1, endPos};
        return region;
    }
    nlohmann::json Snapshot() const { return simhost::DocumentJson(document); }

    int16_t document = 0;
    std::unique_ptr<Fenric> plugIn;
    CountingPresenter presenter;
};

// ---- Stored options ----

TEST(FenricConfigTest, OlderRecordsKeepTheirWordsAndGetTheLaterOnesFirstRunValues) {
    struct Case {
        fourbyte stored;
        // Words 44, 52, 66, 76, 78, 82, 86 after completion.
        int16_t longLast, autoSide, maxDegrees, restAtEnd, noSlopeRest, useMiddle, stemClear;
    };
    const std::vector<Case> cases = {
        {44, 0, 2, 6, 0, 1, 1, 18}, // everything from word 44 on is new
        {76, 7, 7, 7, 0, 1, 1, 18}, // words 76 on are new
        {78, 7, 7, 7, 7, 1, 1, 18}, // word 78 on
        {82, 7, 7, 7, 7, 7, 1, 18}, // words 82-86
        {90, 7, 7, 7, 7, 7, 7, 7},  // a whole record stays as stored
    };
    for (const Case& c : cases) {
        FenricConfig config{};
        int16_t* words = reinterpret_cast<int16_t*>(&config);
        for (fourbyte i = 1; i < c.stored / 2; ++i)
            words[i] = 7;
        config.CompleteFromStored(c.stored);
        EXPECT_EQ(config.recordSize, 90) << c.stored;
        EXPECT_EQ(config.doOver, 7) << "stored words stay: " << c.stored;
        EXPECT_EQ(config.onlyLongLastEntry, c.longLast) << c.stored;
        EXPECT_EQ(config.autoSide, c.autoSide) << c.stored;
        EXPECT_EQ(config.maxSlopeDegrees, c.maxDegrees) << c.stored;
        EXPECT_EQ(config.onlyRestAtEnd, c.restAtEnd) << c.stored;
        EXPECT_EQ(config.noSlopeWithRestAtEnd, c.noSlopeRest) << c.stored;
        EXPECT_EQ(config.noteSideUseMiddle, c.useMiddle) << c.stored;
        EXPECT_EQ(config.stemSideStaffClear, c.stemClear) << c.stored;
    }
}

TEST(FenricConfigTest, NothingStoredGivesTheFirstRunOptions) {
    FenricConfig config{};
    config.closeAfterApply = 5;
    config.CompleteFromStored(0);
    const std::vector<int16_t> expected = {90, 1,  1, 1,   14, 1, 0, 1, 0, 1, 0, 48, 1,  0,  12,
                                           1,  28, 1, -30, 1,  1, 0, 0, 1, 0, 1, 2,  24, 36, -96,
                                           0,  0,  1, 6,   1,  1, 1, 1, 0, 1, 0, 1,  0,  18, 0};
    const int16_t* words = reinterpret_cast<const int16_t*>(&config);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(words[i], expected[i]) << "offset " << 2 * i;
}

TEST_F(FenricCommand, OptionsWrittenAreReadBackWhole) {
    plugIn->Config().commonMode = 2;
    plugIn->Config().staffLimit = -80;
    plugIn->Config().closeAfterApply = 1;
    plugIn->WriteConfig();
    Fenric other(Host::Get().MainWindow(), Fenric::kBaseID, 0, "Fennicrow");
    other.ReadConfig();
    EXPECT_EQ(other.Config().commonMode, 2);
    EXPECT_EQ(other.Config().staffLimit, -80);
    EXPECT_EQ(other.Config().closeAfterApply, 1);
    EXPECT_EQ(other.Config().recordSize, 90);
}

// ---- The common position ----

TEST_F(FenricCommand, ThreeTupletsAboveMeetAtTheInnermostOutermostOrAveragePosition) {
    struct Case {
        int16_t mode;
        fourbyte expected;
    };
    // The tuplets stand at 30, 50 and 40.
    for (const Case c : {Case{0, 30}, Case{1, 50}, Case{2, 40}}) {
        PutTriplets(1);
        AddTuplet(1, 0, 30 - kAboveBase);
        AddTuplet(1, 3, 50 - kAboveBase);
        AddTuplet(1, 6, 40 - kAboveBase);
        VerticalOnly(c.mode);

        ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));

        for (const int16_t slot : {0, 3, 6})
            EXPECT_EQ(StoredVPos(1, slot), c.expected) << "mode " << c.mode;
        EXPECT_EQ(plugIn->OverCount(), 3);
    }
}

TEST_F(FenricCommand, TupletsBelowGetTheirOwnPositionOrShareTheOneAbove) {
    PutTriplets(1);
    AddTuplet(1, 0, 30 - kAboveBase);
    AddTuplet(1, 3, -100 - kBelowBase, kShown | TaviTuplet::kBelowNotes);
    AddTuplet(1, 6, -70 - kBelowBase, kShown | TaviTuplet::kBelowNotes);
    VerticalOnly(0);

    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));
    EXPECT_EQ(StoredVPos(1, 0), 30);
    EXPECT_EQ(StoredVPos(1, 3), -70) << "innermost below: the highest";
    EXPECT_EQ(StoredVPos(1, 6), -70);
    EXPECT_EQ(plugIn->UnderCount(), 2);

    // Without a position of their own the tuplets below join the one above (the lowest of all).
    plugIn->Config().underOwnPosition = 0;
    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));
    EXPECT_EQ(StoredVPos(1, 0), -70);
    EXPECT_EQ(StoredVPos(1, 3), -70);
    EXPECT_EQ(plugIn->UnderCount(), 0);
}

TEST_F(FenricCommand, AFixedDistancePlacesTupletsFromTheOuterLinesWithoutGathering) {
    PutTriplets(1);
    AddTuplet(1, 0, 10);
    AddTuplet(1, 3, -60 - kBelowBase, kShown | TaviTuplet::kBelowNotes);
    VerticalOnly(3);

    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));
    EXPECT_EQ(StoredVPos(1, 0), 48) << "top line + 48";
    EXPECT_EQ(StoredVPos(1, 3), -96 - 48) << "bottom line - 48";
    EXPECT_EQ(plugIn->OverCount(), 0);
    EXPECT_EQ(plugIn->UnderCount(), 0);
}

TEST_F(FenricCommand, EachStaffGathersAfresh) {
    PutTriplets(1);
    PutTriplets(2);
    AddTuplet(1, 0, 60 - kAboveBase);
    AddTuplet(1, 3, 80 - kAboveBase);
    // Staff 2's tuplets stand lower than anything of staff 1; the first sits at a negative height.
    AddTuplet(2, 0, -20 - kAboveBase);
    AddTuplet(2, 3, -30 - kAboveBase);
    VerticalOnly(1);

    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 2)));
    EXPECT_EQ(StoredVPos(1, 0), 80);
    EXPECT_EQ(StoredVPos(2, 0), -20);
    EXPECT_EQ(StoredVPos(2, 3), -20);
}

// ---- Which tuplets are taken ----

TEST_F(FenricCommand, TheChoosingOptionsAndTheRegionLeaveOtherTupletsAsTheyWere) {
    struct Case {
        const char* what;
        void (*set)(FenricConfig&);
        EREGION region;
        std::vector<bool> moved; // per tuplet on slots 0, 3 and 6
    };
    const std::vector<Case> cases = {
        {"above only", [](FenricConfig& c) { c.doUnder = 0; }, Region(1, 1), {true, false, true}},
        {"below only", [](FenricConfig& c) { c.doOver = 0; }, Region(1, 1), {false, true, false}},
        {"last entry longer than the unit",
         [](FenricConfig& c) { c.onlyLongLastEntry = 1; },
         Region(1, 1),
         {false, false, false}},
        {"from the second beat", [](FenricConfig&) {}, Region(1, 1, 1024), {false, true, true}},
        {"before the third triplet", [](FenricConfig&) {}, Region(1, 1, 0, 2048), {true, true, false}},
    };
    for (const Case& c : cases) {
        PutTriplets(1);
        AddTuplet(1, 0, 10);
        AddTuplet(1, 3, -70 - kBelowBase, kShown | TaviTuplet::kBelowNotes);
        AddTuplet(1, 6, 20);
        VerticalOnly(3);
        c.set(plugIn->Config());
        const std::vector<fourbyte> before = {StoredVPos(1, 0), StoredVPos(1, 3), StoredVPos(1, 6)};
        const std::vector<fourbyte> placed = {48, -144, 48};

        ASSERT_TRUE(plugIn->DoPluginOnDocument(c.region)) << c.what;

        const std::vector<int16_t> slots = {0, 3, 6};
        for (size_t i = 0; i < slots.size(); ++i)
            EXPECT_EQ(StoredVPos(1, slots[i]), c.moved[i] ? placed[i] : before[i]) << c.what << ", slot " << slots[i];
    }
}

TEST_F(FenricCommand, TupletsEndingOnALongerNoteOrARestCanBeChosenAlone) {
    struct Case {
        const char* what;
        int16_t longLast, restAtEnd;
        bool firstMoved, secondMoved;
    };
    const std::vector<Case> cases = {
        {"every tuplet", 0, 0, true, true},
        {"ending on a note longer than the unit", 1, 0, true, false},
        {"ending with a rest", 0, 1, false, true},
    };
    for (const Case& c : cases) {
        // An eighth and a quarter in a triplet of eighths, then two eighths and an eighth rest.
        const EXENTRY eighth = Eighth(kMiddleLineNote, kFrozenUp);
        Put(document, 1, 1, 0,
            {eighth, Note(kQuarter, {kMiddleLineNote}, kFrozenUp), eighth, eighth, Rest(kEighth),
             Note(kQuarter, {kMiddleLineNote}, kFrozenUp)});
        AddTuplet(1, 0, 10);
        AddTuplet(1, 2, 10);
        VerticalOnly(3);
        plugIn->Config().onlyLongLastEntry = c.longLast;
        plugIn->Config().onlyRestAtEnd = c.restAtEnd;
        const fourbyte before = StoredVPos(1, 0);
        ASSERT_NE(before, 48);

        ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1))) << c.what;

        EXPECT_EQ(StoredVPos(1, 0), c.firstMoved ? 48 : before) << c.what;
        EXPECT_EQ(StoredVPos(1, 2), c.secondMoved ? 48 : before) << c.what;
    }
}

TEST_F(FenricCommand, HiddenTupletsAndHiddenEntriesAreLeftAlone) {
    std::vector<EXENTRY> entries(9, Eighth(kMiddleLineNote, kFrozenUp));
    entries[3].flags |= kEntryHidden;
    entries.push_back(Note(kQuarter, {kMiddleLineNote}, kFrozenUp));
    Put(document, 1, 1, 0, entries);
    AddTuplet(1, 0, 10, 0); // nothing of it shown
    AddTuplet(1, 3, 10);
    VerticalOnly(3);
    const nlohmann::json before = Snapshot();

    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
}

TEST_F(FenricCommand, TupletsInTheNewerLayoutAreLeftAloneWithOneAlert) {
    PutTriplets(1);
    AddTuplet(1, 0, 10, kShown | TaviTuplet::kEnhanced);
    AddTuplet(1, 3, 10, kShown | 0x0020); // placement reference beyond the older layout's
    AddTuplet(1, 6, 10, kShown | TaviTuplet::kEnhanced);
    VerticalOnly(3);
    const nlohmann::json before = Snapshot();

    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(plugIn->TupletAlertShown(), 1);

    // Later applies of the same window ask no more.
    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));
    EXPECT_EQ(presenter.shown.size(), 1u);
}

// ---- The values it writes ----

TEST_F(FenricCommand, StartAndEndValuesAreSetAddedOrSetWithTheFlagAndCentred) {
    struct Case {
        int16_t mode;
        int16_t centre;
        int16_t start, end;    // words +22 and +26 afterwards
        bool flag;             // bit 0x2 of +8
        int16_t first, second; // words +10 and +14 afterwards
    };
    // Stored: start 10, end 4, the flag set, horizontal values 3 and 5; options: start 6, end -20.
    const std::vector<Case> cases = {
        {1, 0, 6, -20, false, 3, 5},
        {2, 0, 16, -16, false, 3, 5},
        {4, 0, 6, -20, true, 3, 5},
        {1, 1, 6, -20, false, -7, 7},
    };
    for (const Case& c : cases) {
        PutTriplets(1);
        AddTuplet(1, 0, 10);
        {
            TaviTGFPtr frame(1, 1, 0, 0);
            TaviEntryPtr entry = frame.Entry(0);
            TaviTuplet tuplet = Stored(frame, 0);
            FenricTuplet::SetWord(tuplet, Fenric::kStartValue, 10);
            FenricTuplet::SetWord(tuplet, Fenric::kEndValue, 4);
            tuplet.reserved8 = Fenric::kStartEndFlag;
            tuplet.hOffset = 3;
            tuplet.hOffset2 = 5;
            ASSERT_TRUE(tuplet.Commit(entry));
        }
        FenricConfig& config = plugIn->Config();
        config = FenricConfig{};
        config.doOver = config.doUnder = 1;
        config.startEndMode = c.mode;
        config.changeStart = config.changeEnd = 1;
        config.startValue = 6;
        config.endValue = -20;
        config.centre = c.centre;

        ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));

        const TaviTGFPtr frame(1, 1, 0, 0);
        const TaviTuplet tuplet = Stored(frame, 0);
        EXPECT_EQ(FenricTuplet::Word(tuplet, Fenric::kStartValue), c.start) << "mode " << c.mode;
        EXPECT_EQ(FenricTuplet::Word(tuplet, Fenric::kEndValue), c.end) << "mode " << c.mode;
        EXPECT_EQ((tuplet.reserved8 & Fenric::kStartEndFlag) != 0, c.flag) << "mode " << c.mode;
        EXPECT_EQ(tuplet.hOffset, c.first) << "mode " << c.mode << " centre " << c.centre;
        EXPECT_EQ(tuplet.hOffset2, c.second) << "mode " << c.mode << " centre " << c.centre;
    }
}

TEST_F(FenricCommand, ThePairAndTheExtraOffsetFollowTheTupletsSide) {
    PutTriplets(1);
    AddTuplet(1, 0, 10);
    AddTuplet(1, 3, -60 - kBelowBase, kShown | TaviTuplet::kBelowNotes);
    FenricConfig& config = plugIn->Config();
    config = FenricConfig{};
    config.doOver = config.doUnder = 1;
    config.setPair = 1;
    config.pairValue = 14;
    config.addOffset = 1;
    config.offsetValue = 12;
    config.startEndMode = 1;

    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));

    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviTuplet above = Stored(frame, 0);
    const TaviTuplet below = Stored(frame, 3);
    EXPECT_EQ(FenricTuplet::Word(above, Fenric::kPairFirst), -14);
    EXPECT_EQ(FenricTuplet::Word(above, Fenric::kPairSecond), -14);
    EXPECT_EQ(FenricTuplet::Word(below, Fenric::kPairFirst), 14);
    EXPECT_EQ(FenricTuplet::Word(below, Fenric::kPairSecond), 14);
    EXPECT_EQ(above.vOffset, 22);
    EXPECT_EQ(below.vOffset, -12 + 12);
}

// ---- Automatic placement ----

TEST(FenricSlopeTest, TheLargestRiseAndTheAngleOfARise) {
    struct Case {
        twobyte degrees;
        fourbyte width, rise;
    };
    const std::vector<Case> rises = {
        {6, 300, 32}, {0, 300, 0}, {45, 100, 100}, {6, -300, 32}, {-5, 300, 0},
    };
    for (const Case& c : rises)
        EXPECT_EQ(Fenric::LargestRise(c.degrees, c.width), c.rise) << c.degrees << " " << c.width;
    // Angles from the preferences at or beyond a right angle stay within a record word.
    for (const twobyte degrees : {89, 90, 400, 32767}) {
        const fourbyte rise = Fenric::LargestRise(degrees, 300);
        EXPECT_GT(rise, 300) << degrees;
        EXPECT_LE(rise, 32767) << degrees;
    }
    struct Angle {
        fourbyte rise, width, degrees;
    };
    for (const Angle a : {Angle{32, 300, 6}, Angle{-32, 300, 6}, Angle{0, 300, 0}, Angle{100, 100, 45}, Angle{5, 0, 0}})
        EXPECT_EQ(Fenric::SlopeAngle(a.rise, a.width), a.degrees) << a.rise << " / " << a.width;
}

class FenricAuto : public FenricCommand {
protected:
    // Automatic placement on the stem side (stems up), nothing else.
    void AutoOnly() {
        VerticalOnly(0);
        FenricConfig& config = plugIn->Config();
        config.positioningKind = 0;
        config.autoSide = 4;
        config.stemClearance = 24;
        config.noteClearance = 36;
        config.staffLimit = -96;
        config.noteSideUseMiddle = 1;
        config.stemSideStaffClear = 18;
    }
    // A triplet of stem-up eighths on the staff positions given, then a quarter and a half.
    void PutTriplet(int16_t first, int16_t middle, int16_t last) {
        const auto at = [](int16_t position) {
            return Note(kEighth, {int16_t(position - kMiddleLine + kMiddleLineNote)}, kFrozenUp);
        };
        Put(document, 1, 1, 0,
            {at(first), at(middle), at(last), Note(kQuarter, {kMiddleLineNote}, kFrozenUp),
             Note(2048, {kMiddleLineNote}, kFrozenUp)});
        ASSERT_TRUE(simhost::UpdateLayout(document));
        TaviMetricsCache::InitCache();
    }
    static TaviEntryPtr EntryAt(const TaviTGFPtr& frame, int16_t slot) { return frame.Entry(slot); }
};

TEST_F(FenricAuto, StemSideTupletsStandTheClearanceBeyondTheStemTips) {
    PutTriplet(-4, -4, -4);
    AddTuplet(1, 0, -30);
    AutoOnly();
    twobyte tip = 0;
    {
        const TaviTGFPtr frame(1, 1, 0, 0);
        tip = EntryAt(frame, 0).StemOrBeamTip(1);
    }

    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));

    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviTuplet tuplet = Stored(frame, 0);
    EXPECT_EQ(tuplet.StaffVPos(99), tip + 24);
    EXPECT_EQ(tuplet.bracketSlope, 0);
}

TEST_F(FenricAuto, TheSideChoiceDecidesBetweenStemTipsAndNoteheads) {
    struct Case {
        int16_t side;
        int16_t notes; // staff position of the three notes
        fourbyte expected;
    };
    // Stems up (84 EVPU). Stem side: the tips + 24 (notes below the staff: -12, raised to 18
    // above the line at -24); note side: the notes less 36. Choice 4 and 2 take the stem side,
    // 3 (stem side for stems down) and 0 the note side; 1 the side nearer the staff.
    const std::vector<Case> cases = {
        {4, -4, 36 + 24},  {2, -4, 36 + 24},  {3, -4, -48 - 36},
        {0, -4, -48 - 36}, {1, -4, -48 - 36}, // tips 60 above the top line; notes 12 above the bottom line
        {1, -10, -6},                         // tips inside the staff; notes 60 below the bottom line
    };
    for (const Case& c : cases) {
        PutTriplet(c.notes, c.notes, c.notes);
        AddTuplet(1, 0, 0);
        AutoOnly();
        plugIn->Config().autoSide = c.side;
        ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));
        EXPECT_EQ(StoredVPos(1, 0), c.expected) << "side choice " << c.side << ", notes at " << c.notes;
    }
}

TEST_F(FenricAuto, AStemSideTupletInsideTheStaffKeepsItsClearanceFromTheLineBelowIt) {
    // Notes two steps below the bottom line: their stem tips end between the two top lines.
    PutTriplet(-10, -10, -10);
    AddTuplet(1, 0, 0);
    {
        const TaviTGFPtr frame(1, 1, 0, 0);
        ASSERT_EQ(EntryAt(frame, 0).StemOrBeamTip(1), -36) << "fixture: stems of 84 EVPU";
    }
    struct Case {
        int16_t clearance;
        fourbyte expected;
    };
    // The tips + 24 stand at -12, 12 above the line at -24.
    for (const Case c : {Case{18, -6}, Case{12, -12}, Case{0, -12}}) {
        AutoOnly();
        plugIn->Config().stemSideStaffClear = c.clearance;
        ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));
        EXPECT_EQ(StoredVPos(1, 0), c.expected) << "clearance " << c.clearance;
    }
}

TEST_F(FenricAuto, AStemSideTupletBelowTheStaffExactlyAtTheClearanceStays) {
    // Notes far below the staff with stems up: the tips + 24 lie 36 EVPU below the bottom line.
    PutTriplet(-20, -20, -20);
    AddTuplet(1, 0, 0);
    {
        const TaviTGFPtr frame(1, 1, 0, 0);
        ASSERT_EQ(EntryAt(frame, 0).StemOrBeamTip(1), -156) << "fixture: stems of 84 EVPU";
    }
    struct Case {
        int16_t clearance;
        fourbyte expected;
    };
    // At the clearance the tuplet stays; one EVPU more moves it by the clearance less its 12 EVPU
    // gap to the staff's line grid (37 - 12).
    for (const Case c : {Case{36, -132}, Case{37, -107}}) {
        AutoOnly();
        plugIn->Config().stemSideStaffClear = c.clearance;
        ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));
        EXPECT_EQ(StoredVPos(1, 0), c.expected) << "clearance " << c.clearance;
    }
}

TEST_F(FenricAuto, TheSlopeFollowsTheTipsWithinTheLargestAngle) {
    // Rising notes: the tips rise by 96 EVPU from the first to the last entry.
    PutTriplet(-8, -4, 0);
    AddTuplet(1, 0, 0);
    fourbyte width = 0;
    {
        const TaviTGFPtr frame(1, 1, 0, 0);
        width = EntryAt(frame, 0).HorizDistanceTo(EntryAt(frame, 2), 0, 0);
        ASSERT_EQ(EntryAt(frame, 2).StemOrBeamTip(1) - EntryAt(frame, 0).StemOrBeamTip(1), 96);
    }
    ASSERT_GT(width, 0);
    const fourbyte limited = Fenric::LargestRise(6, width);
    ASSERT_LT(limited, 96) << "the fixture's rise is steeper than 6 degrees";
    struct Case {
        const char* what;
        int16_t limit, onlyJagged;
        fourbyte slope;
    };
    const std::vector<Case> cases = {
        {"limited", 1, 0, limited},
        {"not limited", 0, 0, 96},
        {"limited only when jagged: a straight contour is not", 1, 1, 96},
    };
    for (const Case& c : cases) {
        AutoOnly();
        FenricConfig& config = plugIn->Config();
        config.slopeOn = 1;
        config.limitSlope = c.limit;
        config.maxSlopeDegrees = 6;
        config.limitOnlyJagged = c.onlyJagged;
        config.offsetPerDegree = 0;
        ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1))) << c.what;
        const TaviTGFPtr frame(1, 1, 0, 0);
        EXPECT_EQ(Stored(frame, 0).bracketSlope, c.slope) << c.what;
    }
}

// A sloped bracket moves away from the notes by the chosen amount per degree of its slope: up on
// the stem side of stems up, down on their note side; with the amount only for jagged contours a
// straight one keeps its place.
TEST_F(FenricAuto, ASlopedBracketMovesAwayFromTheNotesPerDegree) {
    struct Case {
        const char* what;
        int16_t side;       // word 52: 4 stem side, 0 note side
        int16_t onlyJagged; // word 74
        int direction;      // of the move per degree: 1 up, -1 down, 0 none
    };
    const std::vector<Case> cases = {
        {"stem side", 4, 0, 1},
        {"note side", 0, 0, -1},
        {"only for jagged contours: a straight one stays", 4, 1, 0},
    };
    for (const Case& c : cases) {
        struct Placed {
            int16_t vOffset, slope;
        };
        const auto place = [&](int16_t perDegree) {
            PutTriplet(-8, -4, 0);
            AddTuplet(1, 0, 0);
            AutoOnly();
            FenricConfig& config = plugIn->Config();
            config.autoSide = c.side;
            config.slopeOn = 1;
            config.limitSlope = 0;
            config.offsetPerDegree = perDegree;
            config.evpuPerDegree = 2;
            config.offsetOnlyJagged = c.onlyJagged;
            config.noteSideUseMiddle = 0; // each end beside its own note
            config.stemSideStaffClear = config.noteSideStaffClear = 0;
            EXPECT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1))) << c.what;
            const TaviTGFPtr frame(1, 1, 0, 0);
            const TaviTuplet tuplet = Stored(frame, 0);
            return Placed{tuplet.vOffset, tuplet.bracketSlope};
        };
        const Placed level = place(0);
        const Placed moved = place(1);
        ASSERT_NE(level.slope, 0) << c.what << ": fixture, the bracket slopes";
        ASSERT_EQ(moved.slope, level.slope) << c.what;
        fourbyte width = 0;
        {
            const TaviTGFPtr frame(1, 1, 0, 0);
            width = EntryAt(frame, 0).HorizDistanceTo(EntryAt(frame, 2), 0, 0);
        }
        const fourbyte angle = Fenric::SlopeAngle(level.slope, width);
        ASSERT_GT(angle, 0) << c.what;
        EXPECT_EQ(moved.vOffset - level.vOffset, c.direction * 2 * angle) << c.what;
    }
}

TEST_F(FenricAuto, WithoutSlopeTheBracketIsLevel) {
    PutTriplet(-8, -4, 0);
    AddTuplet(1, 0, 0);
    {
        TaviTGFPtr frame(1, 1, 0, 0);
        TaviEntryPtr entry = frame.Entry(0);
        TaviTuplet tuplet = Stored(frame, 0);
        tuplet.bracketSlope = 40;
        ASSERT_TRUE(tuplet.Commit(entry));
    }
    AutoOnly();

    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));

    const TaviTGFPtr frame(1, 1, 0, 0);
    EXPECT_EQ(Stored(frame, 0).bracketSlope, 0);
}

// ---- The apply button ----

TEST_F(FenricCommand, ApplyPlacesTheSelectedTupletsInOneUndoableEdit) {
    PutTriplets(1);
    PutTriplets(2);
    AddTuplet(1, 0, 10);
    AddTuplet(2, 0, 10);
    VerticalOnly(3);
    const EREGION selection = Region(2, 2);
    ASSERT_TRUE(Host::Get().SetSelection(document, &selection));
    const size_t stepsBefore = Host::Get().UndoSteps(document).size();
    const fourbyte unselected = StoredVPos(1, 0);

    bool dismissed = false;
    EXPECT_TRUE(plugIn->OnCommandExecute(nullptr, Fenric::kApply, dismissed));

    EXPECT_FALSE(dismissed);
    EXPECT_EQ(StoredVPos(2, 0), 48);
    EXPECT_EQ(StoredVPos(1, 0), unselected) << "outside the selection";
    EXPECT_EQ(Host::Get().UndoSteps(document).size(), stepsBefore + 1);
}

TEST_F(FenricCommand, StemSideTupletsAboveGetTheExtraStartAndTheStemSideFlag) {
    PutTriplets(1);
    AddTuplet(1, 0, 10, kShown | Fenric::kStemSideFlag);
    AddTuplet(1, 3, -60 - kBelowBase, kShown | TaviTuplet::kBelowNotes | Fenric::kStemSideFlag);
    for (const int16_t slot : {0, 3}) {
        TaviTGFPtr frame(1, 1, 0, 0);
        TaviEntryPtr entry = frame.Entry(slot);
        TaviTuplet tuplet = Stored(frame, slot);
        FenricTuplet::SetWord(tuplet, Fenric::kStartValue, 5);
        FenricTuplet::SetWord(tuplet, Fenric::kEndValue, 7);
        ASSERT_TRUE(tuplet.Commit(entry));
    }
    FenricConfig& config = plugIn->Config();
    config = FenricConfig{};
    config.doOver = config.doUnder = 1;
    config.startEndMode = 1;
    config.stemOverAddStart = 1;
    config.stemOverStartAmount = 28;
    config.stemUnderSetEnd = 1;
    config.stemUnderEndValue = -30;
    config.storeStemSideFlag = 1;

    ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1)));

    const TaviTGFPtr frame(1, 1, 0, 0);
    // Stems up: the tuplet above stands on the stem side, the one below on the note side.
    const TaviTuplet above = Stored(frame, 0);
    EXPECT_EQ(FenricTuplet::Word(above, Fenric::kStartValue), 5 + 28);
    EXPECT_EQ(FenricTuplet::Word(above, Fenric::kEndValue), 7);
    EXPECT_NE(above.options & Fenric::kStemSideFlag, 0);
    const TaviTuplet below = Stored(frame, 3);
    EXPECT_EQ(FenricTuplet::Word(below, Fenric::kStartValue), 5);
    EXPECT_EQ(FenricTuplet::Word(below, Fenric::kEndValue), 7) << "not on the stem side";
    EXPECT_EQ(below.options & Fenric::kStemSideFlag, 0);
}

TEST_F(FenricCommand, TheBracketFlagFollowsWhetherTheTupletEndsInItsFirstEntrysBeam) {
    struct Case {
        const char* what;
        int16_t duration;
        bool flag; // bit 0x100 of the options afterwards
    };
    // Eighths beam together; quarters stand alone.
    for (const Case c : {Case{"eighths", kEighth, false}, Case{"quarters", kQuarter, true}}) {
        Put(document, 1, 1, 0, std::vector<EXENTRY>(3, Note(c.duration, {kMiddleLineNote}, kFrozenUp)));
        {
            TaviTGFPtr frame(1, 1, 0, 0);
            TaviEntryPtr entry = frame.Entry(0);
            TaviTuplet tuplet(entry, -1);
            tuplet.number = 3;
            tuplet.unit = c.duration;
            tuplet.referenceNumber = 2;
            tuplet.referenceUnit = c.duration;
            tuplet.options = utwobyte(kShown | (c.flag ? 0 : TaviTuplet::kIgnoreFormatOffset));
            ASSERT_TRUE(tuplet.Commit(entry));
            ASSERT_TRUE(frame.SaveTGF());
        }
        FenricConfig& config = plugIn->Config();
        config = FenricConfig{};
        config.doOver = config.doUnder = 1;
        config.startEndMode = 1;
        config.formatBracketOption = 1;
        config.formatBracketMode = 1;

        ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1))) << c.what;

        const TaviTGFPtr frame(1, 1, 0, 0);
        EXPECT_EQ((Stored(frame, 0).options & TaviTuplet::kIgnoreFormatOffset) != 0, c.flag) << c.what;
    }
}

// The format offset: the host moves a tuplet's horizontal values by the document's tuplet stem
// offset when it thinks the tuplet stands on the stem side (its offset is not below 0 for stems
// up). When the tuplet's real side and that guess part (or meet again) through the change, the
// values are corrected by that offset; a bracket flag that the change sets takes it out.
TEST_F(FenricCommand, TheFormatOffsetIsCorrectedWhenTheChangeAltersTheHostsGuessOfTheSide) {
    struct Case {
        const char* what;
        int16_t duration;  // of the three notes: eighths beam together, quarters stand alone
        int16_t vOffset;   // stored vertical offset: -30 stands above the notes, 10 too
        int16_t vertical;  // 1: placed at the fixed distance below
        int16_t distance;  // from the top line
        int16_t correct;   // word 38
        int16_t bracket;   // word 40 with mode 1
        int16_t shiftSign; // of the first horizontal value afterwards, in stem offsets
    };
    const std::vector<Case> cases = {
        {"the move makes the guess right: the offset comes out", kEighth, -30, 1, 48, 1, 0, -1},
        {"the move makes the guess wrong: the offset goes in", kEighth, 10, 1, -10, 1, 0, 1},
        {"the guess stays wrong: nothing", kEighth, -30, 1, 10, 1, 0, 0},
        {"without the correction: nothing", kEighth, -30, 1, 48, 0, 0, 0},
        {"the bracket flag set by the change takes the offset out", kQuarter, -30, 0, 0, 1, 1, -1},
    };
    for (const Case& c : cases) {
        Put(document, 1, 1, 0, std::vector<EXENTRY>(3, Note(c.duration, {kMiddleLineNote}, kFrozenUp)));
        {
            TaviTGFPtr frame(1, 1, 0, 0);
            TaviEntryPtr entry = frame.Entry(0);
            TaviTuplet tuplet(entry, -1);
            tuplet.number = 3;
            tuplet.unit = c.duration;
            tuplet.referenceNumber = 2;
            tuplet.referenceUnit = c.duration;
            tuplet.options = kShown;
            tuplet.vOffset = c.vOffset;
            ASSERT_TRUE(tuplet.Commit(entry));
            ASSERT_TRUE(frame.SaveTGF());
        }
        const fourbyte stemOffset = TaviDoc::Current().TupletStemOff(TaviUtil::STEMDIR_UP);
        ASSERT_NE(stemOffset, 0) << "fixture: the document has a tuplet stem offset";
        FenricConfig& config = plugIn->Config();
        config = FenricConfig{};
        config.doOver = config.doUnder = 1;
        config.startEndMode = 1;
        config.verticalOn = c.vertical;
        config.positioningKind = 1;
        config.commonMode = 3;
        config.fixedDistance = c.distance;
        config.correctFormatOffset = c.correct;
        config.formatBracketOption = c.bracket;
        config.formatBracketMode = 1;

        ASSERT_TRUE(plugIn->DoPluginOnDocument(Region(1, 1))) << c.what;

        const TaviTGFPtr frame(1, 1, 0, 0);
        const TaviTuplet tuplet = Stored(frame, 0);
        EXPECT_EQ(tuplet.hOffset, c.shiftSign * stemOffset) << c.what;
        EXPECT_EQ(tuplet.hOffset2, -c.shiftSign * stemOffset) << c.what;
    }
}

// ---- Failures ----

TEST_F(FenricCommand, ATupletThatCannotBeSavedStopsTheRunAndIsReported) {
    PutTriplets(1);
    AddTuplet(1, 0, 10);
    AddTuplet(1, 3, 10);
    VerticalOnly(3);
    Host::Get().FailCall("FX_SaveEData", tag::Tuplet);
    const nlohmann::json before = Snapshot();

    EXPECT_FALSE(plugIn->DoPluginOnDocument(Region(1, 1)));

    EXPECT_SAME_DOCUMENT(Snapshot(), before);
    ASSERT_FALSE(Host::Get().Alerts().empty());
    const std::u16string shown = Host::Get().Alerts().back().text;
    EXPECT_NE(shown.find(u"Fenric::ProcessTuplet"), std::u16string::npos);
    EXPECT_EQ(Tavi::pException, nullptr) << "the error was shown";
}

// The second tuplet cannot be saved after the first was placed within the apply's edit: the
// error is shown and the edit cancelled, so the first tuplet is where it was too.
TEST_F(FenricCommand, AnApplyStoppedByAFailureLeavesTheTupletsPlacedBeforeItAsTheyWere) {
    PutTriplets(1);
    AddTuplet(1, 0, 10);
    AddTuplet(1, 3, 10);
    VerticalOnly(3);
    const EREGION selection = Region(1, 1);
    ASSERT_TRUE(Host::Get().SetSelection(document, &selection));
    const nlohmann::json before = Snapshot();
    const size_t alertsBefore = Host::Get().Alerts().size();
    Host::Get().FailCall("FX_SaveEData", tag::Tuplet, 2);

    bool dismissed = false;
    EXPECT_TRUE(plugIn->OnCommandExecute(nullptr, Fenric::kApply, dismissed));
    Host::Get().ClearFaults();

    EXPECT_EQ(Host::Get().Alerts().size(), alertsBefore + 1);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
    EXPECT_EQ(Host::Get().EditDepth(document), 0);
}

TEST_F(FenricCommand, AnUnknownPassIsAnErrorShownOnce) {
    PutTriplets(1);
    AddTuplet(1, 0, 10);
    const nlohmann::json before = Snapshot();
    const size_t alertsBefore = Host::Get().Alerts().size();

    EXPECT_FALSE(plugIn->ProcessEntries(Region(1, 1), 1, Fenric::enumPROCESSING_PASS(2), nullptr));

    EXPECT_SAME_DOCUMENT(Snapshot(), before);
    ASSERT_EQ(Host::Get().Alerts().size(), alertsBefore + 1);
    EXPECT_NE(Host::Get().Alerts().back().text.find(u"Invalid Pass Value"), std::u16string::npos);
}

// ---- The windows' edit boxes ----

// Takes the pending error: its where-text and its text (empty when none or not an application error).
std::pair<std::string, std::string> TakePending() {
    std::pair<std::string, std::string> taken;
    if (!Tavi::pException) return taken;
    taken.first = Tavi::pException->GetWhere();
    if (const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException)) taken.second = error->GetText();
    delete Tavi::pException;
    Tavi::pException = nullptr;
    return taken;
}

TEST_F(FenricCommand, OnlyEditBoxesHaveValueHolders) {
    for (long item : {9L, 13L, 15L, 19L, 21L, 31L, 34L}) {
        EXPECT_NE(plugIn->EditBoxValueHolder(nullptr, item), nullptr) << item;
        EXPECT_EQ(Tavi::pException, nullptr) << item;
    }
    for (long item : {8L, 10L, 30L, 40L}) {
        EXPECT_EQ(plugIn->EditBoxValueHolder(nullptr, item), nullptr) << item;
        EXPECT_EQ(TakePending(), std::make_pair(std::string("Fenric::EditBoxValueHolder"),
                                                std::string("The input cmdID is not an edit box.")))
            << item;
    }
    FenricAutoPosDlg dialog(*plugIn);
    EXPECT_NE(dialog.EditBoxValueHolder(nullptr, FenricAutoPosDlg::kMaxAngle), nullptr);
    EXPECT_NE(dialog.EditBoxValueHolder(nullptr, FenricAutoPosDlg::kPerDegree), nullptr);
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(dialog.EditBoxValueHolder(nullptr, FenricAutoPosDlg::kStemClearance), nullptr);
    EXPECT_EQ(TakePending(), std::make_pair(std::string("FenricAutoPosDlg::EditBoxValueHolder"),
                                            std::string("The input cmdID is not an edit box.")));
}

TEST_F(FenricCommand, ApplyWithoutAWindowKeepsTheOptions) {
    VerticalOnly(3);
    const FenricConfig before = plugIn->Config();
    plugIn->CopyDialogToConfigData(nullptr);
    EXPECT_EQ(std::memcmp(&plugIn->Config(), &before, sizeof before), 0);
}

} // namespace
