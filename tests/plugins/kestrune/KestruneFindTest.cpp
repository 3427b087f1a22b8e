// Find articulation and find expression run in the test process on a small laid-out score: the
// order in which repeated searches find the uses of one definition, the wrap to the document's
// start, the start after the selection, the picker, and what a search without result leaves.
#include "EntryFixture.h"
#include "ExpressionFixture.h"
#include "testsupport/DocumentDiff.h"

#include "Ombric.h"
#include "OmbricGlobalPositionTracker.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/score_expressions.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"
#include "simhost/StaffLists.h"

#include <memory>
#include <string>
#include <vector>

using namespace expression_fixture;

namespace {

constexpr int16_t kMeasures = 4;
constexpr uint32_t kUp = kEntryFreezeStem | kEntryStemUp;
// The two definitions differ so that a search which took any mark, and not just the chosen
// definition, would stop at the wrong place.
constexpr twobyte kSought = 5; // the definition searched
constexpr twobyte kOther = 2;

// A test build of the command that can pretend the Option key was held.
class OptionOmbric : public Ombric {
public:
    using Ombric::Ombric;
    // Has to be called after construction and before the search runs, as Run does. It sets the
    // member directly, so no key state of the host is involved.
    void HoldOption() { m_skipOptions = 1; }
};

// Where a search stopped: measure, slot, position and index of the match.
struct Stop {
    // The order of the members matters because the tests fill the struct by position: Stop{2, 1,
    // 2048, 1} is measure 2, staff 1, position 2048, second mark. AddArticulation takes the staff
    // before the measure, the other way round.
    twobyte measure, slot;
    fourbyte position;
    twobyte index;
    // Compares all four members. The searched definition is not one of them, so tests that care
    // about it check the tracker's definition separately.
    bool operator==(const Stop&) const = default;
};
// GoogleTest uses this operator to print both stops when an EXPECT_EQ fails, in place of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Stop& stop) {
    return out << "measure " << stop.measure << " slot " << stop.slot << " position " << stop.position << " index "
               << stop.index;
}
Stop StopOf(const OmbricGlobalPositionTracker& tracker) {
    return {tracker.measure, tracker.slot, tracker.position, tracker.index};
}

// Each test builds on the same score and talks to the command through Run. What links one search
// to the next is the static state in Ombric, since Run makes a new command object each time.
class KestruneFind : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        // These statics outlive a test, so they are set back here. Otherwise a search could
        // continue from a position or definition left by the test before it.
        Ombric::g_lastArtic = OmbricGlobalPositionTracker{0};
        Ombric::g_lastExpr = OmbricGlobalPositionTracker{1};
        Ombric::g_lastExpressionIsText = 1;
        nlohmann::json measures = nlohmann::json::array();
        for (int16_t measure = 1; measure <= kMeasures; ++measure)
            measures.push_back({{"time", "4/4"}});
        document = OpenScore(measures);
        // Fills the first layer of both staves with four notes of 1024, which makes 4096 for a 4/4
        // measure. Entries 0 to 3 therefore start at 0, 1024, 2048 and 3072, the positions the
        // tests expect.
        for (int16_t staff = 1; staff <= 2; ++staff)
            for (int16_t measure = 1; measure <= kMeasures; ++measure)
                Put(document, staff, measure, 0,
                    {Note(1024, {4}, kUp), Note(1024, {4}, kUp), Note(1024, {4}, kUp), Note(1024, {4}, kUp)});
        ASSERT_TRUE(simhost::UpdateLayout(document));
    }
    void TearDown() override {
        // The command object is destroyed before the base fixture is taken down, so its destructor
        // still runs in the environment it was made in.
        plugIn.reset();
        EntryTest::TearDown();
    }

    // Marks an entry of the first layer, with entrySlot counted from 0. A second mark on the same
    // entry gets index 1. An ASSERT in here ends only this helper; the calling test records the
    // failure but runs on.
    static void AddArticulation(twobyte staff, twobyte measure, twobyte entrySlot, twobyte definition) {
        TaviTGFPtr frame(staff, measure, 0, 0);
        TaviEntryPtr entry = frame.Entry(entrySlot);
        TaviArticulation mark(entry, -1);
        mark.SetDefinitionNumber(definition);
        // The mark is committed to its entry first, and the frame holding that entry is saved
        // after it.
        ASSERT_TRUE(mark.Commit(entry));
        ASSERT_TRUE(frame.SaveTGF());
    }

    void Select(const EREGION& region) { ASSERT_TRUE(simhost::Host::Get().SetSelection(document, &region)); }
    // A region in one staff and one measure, from position to the largest 32-bit value, so its end
    // lies past every entry whatever the measure's length.
    static EREGION At(twobyte slot, twobyte measure, fourbyte position = 0) {
        return EREGION{{0, slot, measure, position}, {0, slot, measure, 0x7FFFFFFF}};
    }

    // Runs command with the host's selection (or none) as the menu command does; option: the
    // Option key was held.
    twobyte Run(twobyte command, bool option) {
        // The new object is built before the previous one is destroyed by the assignment. It stays
        // in the member after Run returns, until the next Run or TearDown.
        plugIn = std::make_unique<OptionOmbric>(simhost::Host::Get().MainWindow(), Ombric::kBaseID, command, nullptr);
        if (option) plugIn->HoldOption();
        // The selection is read again on each call, so a repeat sees the region that the previous
        // match selected.
        const auto selection = simhost::Host::Get().Selection(document);
        EREGION whole = simhost::Host::Get().WholeDocumentRegion(document);
        EREGION chosen = selection ? *selection : whole;
        // A null first argument tells the command that nothing is selected, although chosen then
        // holds the whole document.
        plugIn->GetWorkRegion(selection ? &chosen : nullptr, &whole);
        return command == Ombric::kFindArticulation ? plugIn->FindArticulation() : plugIn->FindExpression();
    }
    static size_t Alerts() { return simhost::Host::Get().Alerts().size(); }
    nlohmann::json Snapshot() const { return simhost::DocumentJson(document); }

    int16_t document = 0;
    std::unique_ptr<OptionOmbric> plugIn;
};

// The marks are added out of score order, so the order of the stops can come only from the search.
// At measure 2 the other definition has index 0 and must be passed over, which leaves index 1 at
// position 2048.
TEST_F(KestruneFind, RepeatedSearchesFindTheArticulationsInScoreOrderThenWrap) {
    AddArticulation(2, 3, 0, kSought);
    AddArticulation(1, 2, 2, kOther);
    AddArticulation(1, 2, 2, kSought); // index 1 of its entry
    AddArticulation(1, 1, 0, kSought);
    Select(At(1, 1));
    // Only one answer is queued for four searches, because the Option repeats take the definition
    // from the static tracker.
    simhost::Host::Get().PushPickerAnswer({true, uint16_t(kSought), 0});

    ASSERT_EQ(Run(Ombric::kFindArticulation, false), 1);
    EXPECT_EQ(StopOf(Ombric::g_lastArtic), (Stop{1, 1, 0, 0}));
    // The last stop equals the first: after measure 3 there is no further use, so the search goes
    // on from the start of the document.
    const std::vector<Stop> repeats = {{2, 1, 2048, 1}, {3, 2, 0, 0}, {1, 1, 0, 0}};
    for (const Stop& expected : repeats) {
        ASSERT_EQ(Run(Ombric::kFindArticulation, true), 1);
        EXPECT_EQ(StopOf(Ombric::g_lastArtic), expected);
        const auto selection = simhost::Host::Get().Selection(document);
        ASSERT_TRUE(selection.has_value());
        EXPECT_EQ(selection->start.meas, expected.measure) << "the match is selected";
        const fourbyte position = selection->start.pos; // a packed field: read by value
        EXPECT_EQ(position, expected.position);
    }
    EXPECT_EQ(simhost::Host::Get().PickerCalls().size(), 1u) << "the repeats do not ask";
    EXPECT_EQ(Alerts(), 0u);
}

// A search that finished one layer before the next would stop at 3072 first. The expected order is
// by position across the layers: 0 in layer 2, then 3072 in layer 1.
TEST_F(KestruneFind, AnEarlierLayerDoesNotHideALaterLayersEarlierUse) {
    // Layer 2 holds a use at the measure's start; layer 1 one further on.
    Put(document, 1, 2, 1, {Note(1024, {2}, kUp), Note(3072, {2}, kUp)});
    AddArticulation(1, 2, 3, kSought);
    {
        // AddArticulation reaches only the first layer, so the second layer's frame, number 1
        // counted from 0, is opened by hand.
        TaviTGFPtr frame(1, 2, 1, 0);
        TaviEntryPtr entry = frame.Entry(0);
        TaviArticulation mark(entry, -1);
        mark.SetDefinitionNumber(kSought);
        ASSERT_TRUE(mark.Commit(entry));
        ASSERT_TRUE(frame.SaveTGF());
    }
    Select(At(1, 2));
    simhost::Host::Get().PushPickerAnswer({true, uint16_t(kSought), 0});
    ASSERT_EQ(Run(Ombric::kFindArticulation, false), 1);
    EXPECT_EQ(StopOf(Ombric::g_lastArtic), (Stop{2, 1, 0, 0}));
    ASSERT_EQ(Run(Ombric::kFindArticulation, true), 1);
    EXPECT_EQ(StopOf(Ombric::g_lastArtic), (Stop{2, 1, 3072, 0}));
}

// The only use is at position 0 and the selection starts at 2048 in the same measure, so the first
// search ends without a match.
TEST_F(KestruneFind, AUseBeforeTheSelectionInItsMeasureIsNotFound) {
    AddArticulation(1, 2, 0, kSought);
    Select(At(1, 2, 2048));
    const nlohmann::json before = Snapshot();
    simhost::Host::Get().PushPickerAnswer({true, uint16_t(kSought), 0});
    // The ordinary search answers 1 even when it finds nothing; the alert and the unmoved
    // selection show the result.
    EXPECT_EQ(Run(Ombric::kFindArticulation, false), 1);
    EXPECT_EQ(Alerts(), 1u) << "nothing found is reported";
    // The definition is remembered despite the failure, which is what lets the Option repeat below
    // run without another picker answer.
    EXPECT_EQ(Ombric::g_lastArtic.definition, kSought);
    const fourbyte position = simhost::Host::Get().Selection(document)->start.pos;
    EXPECT_EQ(position, 2048) << "the view does not move";
    EXPECT_SAME_DOCUMENT(Snapshot(), before);

    // The Option repeat answers 0 when nothing is found.
    EXPECT_EQ(Run(Ombric::kFindArticulation, true), 0);
}

TEST_F(KestruneFind, CancellingThePickerChangesNothing) {
    AddArticulation(1, 2, 0, kSought);
    // Puts a search for the other definition in progress at measure 3, so that a cancelled picker
    // has something it could wrongly overwrite.
    Ombric::g_lastArtic.Initialize(kOther);
    Ombric::g_lastArtic.SetCurrent(3, 1, 1024, 0);
    const OmbricGlobalPositionTracker artic = Ombric::g_lastArtic;
    Select(At(1, 1));
    const nlohmann::json before = Snapshot();
    // One refusal for each of the two commands run below.
    simhost::Host::Get().PushPickerAnswer({false, 0, 0});
    simhost::Host::Get().PushPickerAnswer({false, 0, 0});
    EXPECT_EQ(Run(Ombric::kFindArticulation, false), 1);
    EXPECT_EQ(Run(Ombric::kFindExpression, false), 1);
    EXPECT_EQ(StopOf(Ombric::g_lastArtic), StopOf(artic));
    EXPECT_EQ(Ombric::g_lastArtic.definition, kOther);
    // The expression tracker still has the definition SetUp gave it, as no expression was ever
    // chosen.
    EXPECT_EQ(Ombric::g_lastExpr.definition, 0);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
    const auto& calls = simhost::Host::Get().PickerCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].idIn, kOther) << "the search under way is offered first";
}

// Measure 1 holds records 0 and 1, measure 2 only a shape, and measure 3 one text record. The
// stops are thus {1, 0}, {1, 1}, {3, 0} and, after the wrap, {1, 0}. Record 0 comes first although
// it is assigned at 1024, so records are followed by index.
TEST_F(KestruneFind, RepeatedSearchesFindTheExpressionsOfTheKindInRecordOrder) {
    PutTextDef(document, uint16_t(kSought), {u"forte"});
    // Text and shape definitions have separate number ranges. Giving both the number 5 makes the
    // kind the only thing that tells the assignments apart.
    score_records::Put(document, tag::ShapeExpression, Key(uint16_t(kSought)), CurrentEDTShapeExpression{});
    PutAssigns(document, 1, {{uint16_t(kSought), 1, 0, 0, 0, 1024}, {uint16_t(kSought), 2}});
    PutAssigns(document, 2, {{uint16_t(kSought), 1, kExprAssignShape}}); // a shape of the same number
    PutAssigns(document, 3, {{uint16_t(kSought), 2, 0, 0, 0, 2048}});
    Select(At(1, 1));
    simhost::Host::Get().PushPickerAnswer({true, uint16_t(kSought), 1});

    ASSERT_EQ(Run(Ombric::kFindExpression, false), 1);
    std::vector<std::pair<twobyte, twobyte>> found = {{Ombric::g_lastExpr.measure, Ombric::g_lastExpr.index}};
    for (int repeat = 0; repeat < 3; ++repeat) {
        ASSERT_EQ(Run(Ombric::kFindExpression, true), 1);
        found.emplace_back(Ombric::g_lastExpr.measure, Ombric::g_lastExpr.index);
    }
    EXPECT_EQ(found, (std::vector<std::pair<twobyte, twobyte>>{{1, 0}, {1, 1}, {3, 0}, {1, 0}}));
    EXPECT_EQ(Ombric::g_lastExpr.position, 1024);
    EXPECT_EQ(Ombric::g_lastExpressionIsText, 1);
}

TEST_F(KestruneFind, ADocumentWithoutTheExpressionKeepsTheSearchedDefinition) {
    PutTextDef(document, uint16_t(kOther), {u"piano"});
    PutAssigns(document, 2, {{uint16_t(kOther)}});
    Select(At(1, 1));
    // The picker answers with a definition for which no record exists here; only the other one is
    // defined and assigned.
    simhost::Host::Get().PushPickerAnswer({true, uint16_t(kSought), 1});
    EXPECT_EQ(Run(Ombric::kFindExpression, false), 1);
    EXPECT_EQ(Alerts(), 1u);
    EXPECT_EQ(Ombric::g_lastExpr.definition, kSought);
    EXPECT_EQ(Ombric::g_lastExpr.measure, 1) << "the search starts again from the selection";
}

TEST_F(KestruneFind, WithoutASelectionTheHostsSelectionToolComesFirst) {
    AddArticulation(2, 2, 1, kSought);
    // Clearing the selection makes Run pass a null region, the case in which the command first
    // sends the host a menu command.
    ASSERT_TRUE(simhost::Host::Get().SetSelection(document, nullptr));
    simhost::Host::Get().PushPickerAnswer({true, uint16_t(kSought), 0});
    ASSERT_EQ(Run(Ombric::kFindArticulation, false), 1);
    const auto& commands = simhost::Host::Get().MenuCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], MakeTag("TOEd"));
    EXPECT_EQ(StopOf(Ombric::g_lastArtic), (Stop{2, 2, 1024, 0}));
}

} // namespace

namespace {

TEST_F(KestruneFind, AMatchTheViewDoesNotShowIsStillScrolledToAndReported) {
    PutTextDef(document, uint16_t(kSought), {u"forte"});
    // The assignment sits on staff 2 in measure 3 at 1024, well away from the selection, so the
    // checks below can tell that the selection really moved.
    PutAssigns(document, 3, {{uint16_t(kSought), 2, kExprAssignPartsOnly, 0, 0, 1024}});
    Select(At(1, 1));
    simhost::Host::Get().PushPickerAnswer({true, uint16_t(kSought), 1});
    ASSERT_EQ(Run(Ombric::kFindExpression, false), 1);
    EXPECT_EQ(Alerts(), 1u) << "an assignment of the parts only is not shown in the score";
    const auto selection = simhost::Host::Get().Selection(document);
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->start.meas, 3);
    const fourbyte position = selection->start.pos;
    EXPECT_EQ(position, 1024);
}

} // namespace

namespace {

TEST_F(KestruneFind, TheSearchRunsInTheScoreAndAStaffThePartLacksIsReported) {
    AddArticulation(2, 3, 1, kSought);
    const int16_t part = simhost::Host::Get().AddPart(document, "Flute");
    // The part shows staff 1 only, while the mark is on staff 2. The staff list is set before the
    // part is laid out, and the part is made current last, so the search starts from the part's
    // view.
    ASSERT_TRUE(simhost::SetStaffList(document, 0, {1}, part));
    ASSERT_TRUE(simhost::UpdateLayout(document, part));
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(document, part));
    Select(At(1, 1));
    simhost::Host::Get().PushPickerAnswer({true, uint16_t(kSought), 0});

    ASSERT_EQ(Run(Ombric::kFindArticulation, false), 1);
    EXPECT_EQ(StopOf(Ombric::g_lastArtic), (Stop{3, 2, 1024, 0})) << "found in the score's staves";
    EXPECT_EQ(simhost::Host::Get().CurrentPart(document), part) << "the part is current again";
    EXPECT_EQ(Alerts(), 1u) << "the part does not show the staff";
}

} // namespace
