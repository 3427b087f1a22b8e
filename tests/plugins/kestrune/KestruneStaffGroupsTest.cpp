// Staff groups split and joined, run in the test process: which groups a split or join takes,
// the measure ranges and names it leaves, the question at a system that starts earlier, and the
// errors of records that cannot be written.
#include "ButtonUser.h"
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "Ombric.h"

#include "host/staff_groups.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "score/TaviStaffGroup.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <memory>
#include <string>
#include <vector>

using namespace score_records;

namespace {

constexpr int16_t kGroupedStaves = 4;
constexpr int16_t kGroupedMeasures = 24;

// The record starts zeroed, so a field not set here stays 0; a fullName of 0 leaves the group
// without a name text, which is what the range tests use.
EDTGroupSpec Group(int16_t first, int16_t last, int16_t start, int16_t end, uint16_t fullName = 0) {
    EDTGroupSpec group{};
    group.firstStaff = first;
    group.lastStaff = last;
    group.startMeas = start;
    group.endMeas = end;
    group.fullNameID = fullName;
    group.displayAttributes[0] = 3; // a bracket
    return group;
}

// The part of a group record the tests compare: staves and measures. Names and bracket settings
// are left out, so tests that care about them read them separately or compare whole-document
// snapshots.
struct Range {
    int16_t first, last, start, end;
    bool operator==(const Range&) const = default;
};

// Lets a failed comparison print the ranges in words instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Range& range) {
    return out << "staves " << range.first << "-" << range.last << " measures " << range.start << "-" << range.end;
}

// Runs the split and join commands directly on an Ombric object, without loading the bundle. The
// questions and messages the commands raise go to the scripted user, which counts them and answers
// with the button a test sets.
class KestruneStaffGroups : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // Set before a command can run, so that an alert reaches the counting user instead of the
        // default presenter.
        TaviAlert::SetPresenter(&user);
        document = NewScore("Groups", kGroupedStaves, kGroupedMeasures);
        ASSERT_TRUE(simhost::Host::Get().SetScoreSize(document, kGroupedStaves, kGroupedMeasures));
        // The layout comes after the score has its size, since the page view test looks up the
        // system that holds a measure.
        ASSERT_TRUE(simhost::UpdateLayout(document));
    }
    void TearDown() override {
        // The plug-in object goes first, while the simulated host it was made with is still up;
        // the base class takes the rest down afterwards.
        plugIn.reset();
        // The presenter points at a member of this fixture, so it must be taken back before the
        // fixture is destroyed.
        TaviAlert::SetPresenter(nullptr);
        FrameworkTest::TearDown();
    }

    // Writes under list 0, the list the helpers below walk. Putting a group under an id already in
    // use replaces that group, which some tests do on purpose.
    void PutGroup(uint16_t id, const EDTGroupSpec& group) { Put(document, tag::StaffGroup, Key(0, id), group); }

    // The groups of list 0 in id order.
    static std::vector<Range> Groups() {
        std::vector<Range> ranges;
        // The walk starts at id 0 and LoadNext moves on to the next group present, so gaps in the
        // ids do not matter and the groups with ids from 1 are found.
        TaviStaffGroup group(0, 0);
        while (group.LoadNext())
            ranges.push_back({group.firstStaff, group.lastStaff, group.startMeas, group.endMeas});
        return ranges;
    }
    static std::u16string FullName(uint16_t id) {
        // The id is fixed here, so this reads one known group; a group created by a split has to
        // be found by walking the list instead.
        TaviStaffGroup group(twobyte(id), 0);
        EXPECT_TRUE(group.Load());
        return Text(group.FullName().GetPlainText(0).GetText());
    }

    // Makes a new plug-in object for one command and hands it the selection. The returned
    // reference lasts until the next call, which replaces the object. The selection runs from the
    // start of the first measure to the largest position in the last, so whole measures are
    // selected.
    Ombric& PlugIn(twobyte command, twobyte firstSlot, twobyte lastSlot, twobyte firstMeasure, twobyte lastMeasure) {
        plugIn = std::make_unique<Ombric>(simhost::Host::Get().MainWindow(), Ombric::kBaseID, command, nullptr);
        EREGION selection{{0, firstSlot, firstMeasure, 0}, {0, lastSlot, lastMeasure, 0x7FFFFFFF}};
        EREGION whole = simhost::Host::Get().WholeDocumentRegion(document);
        plugIn->GetWorkRegion(&selection, &whole);
        return *plugIn;
    }
    // The selection is the single measure at which the groups are to be divided, over all four
    // staves unless a test narrows them. The result is 1 when something was split and 0 when
    // nothing was or a write failed.
    twobyte Split(twobyte measure, twobyte firstSlot = 1, twobyte lastSlot = kGroupedStaves) {
        return PlugIn(Ombric::kSplitGroups, firstSlot, lastSlot, measure, measure).SplitGroups();
    }
    // The measures are those in which a group must start to be joined to the one before it; the
    // range need not cover the groups themselves.
    twobyte Join(twobyte firstMeasure, twobyte lastMeasure, twobyte firstSlot = 1, twobyte lastSlot = kGroupedStaves) {
        return PlugIn(Ombric::kJoinGroups, firstSlot, lastSlot, firstMeasure, lastMeasure).JoinGroups();
    }
    static void DeleteGroups() {
        TaviStaffGroup group(0, 0);
        while (group.LoadNext()) {
            // The id is kept across the deletion and put back, so that LoadNext goes on from the
            // deleted group's place whatever Delete leaves in the object.
            const utwobyte id = group.GetGroupID();
            ASSERT_TRUE(group.Delete());
            group.SetGroupID(id);
        }
    }
    nlohmann::json Snapshot() const { return simhost::DocumentJson(document); }

    // In scroll view the split is made at the selected measure without a question about the
    // system's start, so tests that are not about that question switch to it first.
    void UseScrollView() {
        simhost::ViewState view = simhost::Host::Get().GetViewState(document);
        view.pageView = false;
        ASSERT_TRUE(simhost::Host::Get().SetViewState(document, view));
    }

    int16_t document = 0;
    std::unique_ptr<Ombric> plugIn;
    ButtonUser user;
};

// Traces a split at measure 5. The group over 1 to the end becomes 1-4 and 5 to the end, and the
// group over 2-9 becomes 2-4 and 5-9. The first halves keep their ids and the new groups follow
// after the existing ones, which is why the expected list ends with both second halves.
TEST_F(KestruneStaffGroups, ASplitTakesTheGroupsThatSpanTheMeasureWithinTheSelectedStaves) {
    UseScrollView();
    PutGroup(1, Group(1, 2, 1, kGroupToTheEnd)); // split
    PutGroup(2, Group(3, 4, 5, kGroupToTheEnd)); // starts at the measure: kept
    PutGroup(3, Group(1, 4, 1, 4));              // ends before it: kept
    PutGroup(4, Group(2, 3, 2, 9));              // split
    ASSERT_EQ(Split(5), 1);
    EXPECT_EQ(Groups(), (std::vector<Range>{{1, 2, 1, 4},
                                            {3, 4, 5, kGroupToTheEnd},
                                            {1, 4, 1, 4},
                                            {2, 3, 2, 4},
                                            {1, 2, 5, kGroupToTheEnd},
                                            {2, 3, 5, 9}}));
    EXPECT_EQ(user.asked, 0);
}

// A group counts only when both its first and last staff lie in the selection. Here it covers
// staves 1-3: the split selects 1-2 and misses staff 3, the join selects 2-4 and misses staff 1.
TEST_F(KestruneStaffGroups, AGroupReachingOutsideTheSelectedStavesIsNeitherSplitNorJoined) {
    UseScrollView();
    PutGroup(1, Group(1, 3, 1, kGroupToTheEnd));
    const nlohmann::json before = Snapshot();
    EXPECT_EQ(Split(5, 1, 2), 0);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
    EXPECT_EQ(user.asked, 1) << "nothing to split is reported";

    // Group 1 is overwritten to end at measure 4, so that it and group 2 would join at measure 5
    // if the selection held all their staves.
    PutGroup(1, Group(1, 3, 1, 4));
    PutGroup(2, Group(1, 3, 5, kGroupToTheEnd));
    const nlohmann::json chained = Snapshot();
    EXPECT_EQ(Join(5, 5, 2, 4), 0);
    EXPECT_SAME_DOCUMENT(Snapshot(), chained);
    EXPECT_EQ(user.asked, 2) << "nothing to join is reported";
}

// Splitting measures 3-12 at 7 gives 3-6 and 7-12, and joining at 7 must bring back the same
// document, including its text blocks. A name text left behind by the join would show up in the
// snapshot.
TEST_F(KestruneStaffGroups, SplitThenJoinRestoresTheGroupAndDropsTheContinuedName) {
    UseScrollView();
    PutBlockText(document, 20, u"Strings");
    PutGroup(1, Group(1, 2, 3, 12, 20));
    const nlohmann::json before = Snapshot();

    ASSERT_EQ(Split(7), 1);
    const std::vector<Range> split = Groups();
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0], (Range{1, 2, 3, 6}));
    EXPECT_EQ(split[1], (Range{1, 2, 7, 12}));
    EXPECT_EQ(FullName(1), u"Strings");
    TaviStaffGroup continued(0, 0);
    // The second LoadNext leaves the object on the second group in id order, the one the split
    // created.
    ASSERT_TRUE(continued.LoadNext() && continued.LoadNext());
    const std::u16string name = Text(continued.FullName().GetPlainText(0).GetText());
    // Searching backwards from position 0 can match at the start only, so this is a prefix test;
    // what follows the old name is left open.
    EXPECT_EQ(name.rfind(u"Strings", 0), 0u) << "the old name comes first";
    EXPECT_NE(continued.fullNameID, 20) << "the continued group has a name text of its own";

    ASSERT_EQ(Join(7, 7), 1);
    EXPECT_EQ(Groups(), (std::vector<Range>{{1, 2, 3, 12}}));
    EXPECT_SAME_DOCUMENT(Snapshot(), before) << "the continued group's name text is gone with it";
}

// Groups 2 and 3 start at measures 4 and 7, both inside 2-8, so the chain 1-3, 4-6, 7 to the end
// collapses into group 1, which takes over the last end. Group 4 also starts inside the range but
// has no predecessor on its staves.
TEST_F(KestruneStaffGroups, AJoinOverSeveralSplitsMakesOneGroup) {
    UseScrollView();
    PutGroup(1, Group(1, 2, 1, 3));
    PutGroup(2, Group(1, 2, 4, 6));
    PutGroup(3, Group(1, 2, 7, kGroupToTheEnd));
    PutGroup(4, Group(3, 4, 4, kGroupToTheEnd)); // nothing before it in its chain
    ASSERT_EQ(Join(2, 8), 1);
    EXPECT_EQ(Groups(), (std::vector<Range>{{1, 2, 1, kGroupToTheEnd}, {3, 4, 4, kGroupToTheEnd}}));
}

TEST_F(KestruneStaffGroups, AJoinTakesOnlyTheGroupsThatStartInsideTheSelectedMeasures) {
    // A chain split at measures 4, 7 and 8: the groups starting just before and just after the
    // selection keep their splits.
    UseScrollView();
    struct Case {
        const char* name;
        twobyte first, last;
        std::vector<Range> after;
    };
    // Selecting 7 removes the split at 7 and gives 4-7 while the one at 8 stays. In 5-6 no group
    // starts, so nothing changes. In 8-9 the group from 8 is taken into the one at 7, which then
    // runs to the end.
    const std::vector<Case> cases = {
        {"measure 7", 7, 7, {{1, 2, 1, 3}, {1, 2, 4, 7}, {1, 2, 8, kGroupToTheEnd}}},
        {"measures 5-6", 5, 6, {{1, 2, 1, 3}, {1, 2, 4, 6}, {1, 2, 7, 7}, {1, 2, 8, kGroupToTheEnd}}},
        {"measures 8-9", 8, 9, {{1, 2, 1, 3}, {1, 2, 4, 6}, {1, 2, 7, kGroupToTheEnd}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        DeleteGroups();
        PutGroup(1, Group(1, 2, 1, 3));
        PutGroup(2, Group(1, 2, 4, 6));
        PutGroup(3, Group(1, 2, 7, 7));
        PutGroup(4, Group(1, 2, 8, kGroupToTheEnd));
        const twobyte joined = Join(row.first, row.last);
        // Each row starts with four groups, so fewer than four afterwards means a join took place
        // and the command must return 1.
        EXPECT_EQ(joined, row.after.size() < 4 ? 1 : 0);
        EXPECT_EQ(Groups(), row.after);
    }
}

TEST_F(KestruneStaffGroups, InPageViewTheSplitMayMoveToTheSystemsFirstMeasure) {
    const twobyte inside = 12;
    const TaviStaffSystem system(inside, 0, 1);
    const twobyte first = system.FirstMeas();
    // The test needs a system that starts after measure 1, as a split there must leave a measure
    // for the first half, and before measure 12, as otherwise there is nothing to ask.
    ASSERT_GT(first, 1);
    ASSERT_LT(first, inside) << "the layout puts measure 12 after its system's first measure";
    struct Case {
        long button;
        twobyte splitAt;
    };
    // The user presses Yes (button 1) or No (button 2).
    for (const Case& row : {Case{1, first}, Case{2, inside}}) {
        SCOPED_TRACE(row.button);
        // The previous answer left two groups behind, so each answer starts again from one group
        // over the whole score.
        DeleteGroups();
        PutGroup(1, Group(1, 2, 1, kGroupToTheEnd));
        user.button = row.button;
        user.asked = 0;
        ASSERT_EQ(Split(inside), 1);
        EXPECT_EQ(user.asked, 1);
        // If the system began at measure 10, Yes would give 1-9 and 10 to the end, while No gives
        // 1-11 and 12 to the end.
        EXPECT_EQ(Groups(),
                  (std::vector<Range>{{1, 2, 1, twobyte(row.splitAt - 1)}, {1, 2, row.splitAt, kGroupToTheEnd}}));
    }
}

// Injects a failure into one host call at a time, limited to staff group records, and checks that
// the command returns 0 and leaves an exception with the matching code and tag.
TEST_F(KestruneStaffGroups, AFailedWriteRaisesTheRecordErrorAndStops) {
    UseScrollView();
    struct Case {
        const char* function;
        twobyte command;
        fourbyte code;
        const char* where; // null: the failing record operation names itself
    };
    const std::vector<Case> cases = {
        {"FX_SaveEData", Ombric::kSplitGroups, kTaviSaveEDataFailed, nullptr},
        {"FX_CreateEData", Ombric::kSplitGroups, kTaviCreateEDataFailed, nullptr},
        {"FX_DeleteEData", Ombric::kJoinGroups, kTaviDeleteEDataFailed, "tbool Ombric::JoinGroups()"},
        {"FX_SaveEData", Ombric::kJoinGroups, kTaviSaveEDataFailed, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.function) + (row.command == Ombric::kSplitGroups ? " split" : " join"));
        DeleteGroups();
        PutGroup(1, Group(1, 2, 1, 4));
        // These two groups serve both commands: the split at 7 falls inside the second, and the
        // second starts at 5, where the join looks.
        PutGroup(2, Group(1, 2, 5, kGroupToTheEnd));
        simhost::Host::Get().FailCall(row.function, tag::StaffGroup);
        const twobyte result = row.command == Ombric::kSplitGroups ? Split(7) : Join(5, 5);
        // Cleared at once, because the fault would also hit the group records the next row deletes
        // and writes.
        simhost::Host::Get().ClearFaults();
        EXPECT_EQ(result, 0);
        ASSERT_NE(Tavi::pException, nullptr);
        EXPECT_EQ(Tavi::pException->GetCode(), row.code);
        const auto* error = dynamic_cast<const TaviEDataIOFailed*>(Tavi::pException);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetTag(), tag::StaffGroup);
        if (row.where) {
            EXPECT_STREQ(error->GetWhere(), row.where);
        }
        // The pending exception is a global that the test takes over: it is deleted and reset so
        // that the next row, and the tests after it, start without one.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

} // namespace
