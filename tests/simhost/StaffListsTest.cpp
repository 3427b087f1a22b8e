// Staff lists per list and view, the layers the host shows and scrolling, as bundles see them.
#include "simhost/StaffLists.h"
#include "RecordCalls.h"
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"
#include "simhost/LayerDisplay.h"
#include "simhost/Scrolling.h"
#include "testsupport/HostTest.h"
#include "testsupport/PrefRecords.h"

#include "host/tags.h"

#include <gmock/gmock.h>

#include <cstring>

using simhost::Host;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using simhost_test::V;

namespace {

// List numbers pick the kind of list: 0 is the view's own staves, a small number such as 3 a staff
// system, and the staff sets take consecutive numbers from kFirstStaffSetList. The last set is
// therefore first + count - 1.
constexpr uint16_t kSet1 = simhost::kFirstStaffSetList;
constexpr uint16_t kSet8 = simhost::kFirstStaffSetList + simhost::kStaffSetCount - 1;
constexpr uint16_t kSystem3 = 3;

// Each test starts with a score of 5 staves and 4 measures as the current document, showing the
// score view, plus one part without lists of its own. The FX_ calls take no document or part, so
// they answer for whatever is current.
class StaffLists : public testsupport::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        document_ = Host::Get().NewDocument("Score");
        Host::Get().SetScoreSize(document_, 5, 4);
        part_ = Host::Get().AddPart(document_, "Horns");
    }

    // The whole list as FX_SlotToInst walks it, and each staff's slot back through FX_InstToSlot.
    static std::vector<int16_t> Walk(uint16_t list) {
        std::vector<int16_t> staves;
        // The condition both reads the staff and ends the walk at the first slot answering 0. The
        // check back through FX_InstToSlot holds for lists that name a staff once; a repeated
        // staff would answer its first slot and fail here.
        for (twobyte slot = 1; const twobyte staff = simhost::fx::FX_SlotToInst(slot, list, V); ++slot) {
            EXPECT_EQ(simhost::fx::FX_InstToSlot(staff, list, V), slot) << "staff " << staff;
            staves.push_back(staff);
        }
        return staves;
    }

    int16_t document_ = 0;
    int16_t part_ = 0;
};

TEST_F(StaffLists, EachListMapsItsOwnSlots) {
    ASSERT_TRUE(simhost::SetStaffList(document_, kSet1, {4, 2}));
    ASSERT_TRUE(simhost::SetStaffList(document_, kSet8, {5}));
    ASSERT_TRUE(simhost::SetStaffList(document_, kSystem3, {1, 3, 5}));
    struct Row {
        const char* sentence;
        uint16_t list;
        std::vector<int16_t> staves;
    };
    // List 0 falls back to the score's staves when it has no entries, while an unset staff set
    // stays empty. The last row pins down that difference.
    const Row rows[] = {
        {"list 0 without entries is the score's staves in order", 0, {1, 2, 3, 4, 5}},
        {"staff set 1", kSet1, {4, 2}},
        {"staff set 8", kSet8, {5}},
        {"a staff system's own list", kSystem3, {1, 3, 5}},
        {"a list nobody set is empty", kSet1 + 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(Walk(row.list), row.staves);
    }
    // Staves a list lacks, and slots outside it, map to 0.
    EXPECT_EQ(simhost::fx::FX_InstToSlot(1, kSet1, V), 0);
    // Slots count from 1 and staff 0 means no staff, so 0 serves as the answer for "not found" in
    // both directions.
    EXPECT_EQ(simhost::fx::FX_SlotToInst(0, 0, V), 0);
    EXPECT_EQ(simhost::fx::FX_SlotToInst(-1, kSet1, V), 0);
    EXPECT_EQ(simhost::fx::FX_InstToSlot(0, 0, V), 0);
}

TEST_F(StaffLists, ASetListReplacesTheOldOneWithoutStaleSlots) {
    ASSERT_TRUE(simhost::SetStaffList(document_, kSet1, {4, 2, 1}));
    // The new list is shorter than the old one. If the entries of slots 2 and 3 survived, the walk
    // would answer 3, 2, 1 instead of 3.
    ASSERT_TRUE(simhost::SetStaffList(document_, kSet1, {3}));
    EXPECT_THAT(Walk(kSet1), ElementsAre(3));
    ASSERT_TRUE(simhost::SetStaffList(document_, kSet1, {}));
    EXPECT_THAT(Walk(kSet1), IsEmpty());
    // Bad input changes nothing.
    EXPECT_FALSE(simhost::SetStaffList(document_, kSet1, {2, 0}));
    EXPECT_FALSE(simhost::SetStaffList(document_, kSet1, {2}, 9)); // no such part
    EXPECT_FALSE(simhost::SetStaffList(77, kSet1, {2}));           // no such document
    // The list was emptied just before the refused calls, so a partial store of {2, 0}, such as
    // staff 2 in slot 1, would show up here.
    EXPECT_THAT(Walk(kSet1), IsEmpty());
}

TEST_F(StaffLists, APartSeesItsOwnListsAndTheScoresOtherwise) {
    // The last argument stores the list for the part; without it, as on the next line, the list
    // belongs to the score.
    ASSERT_TRUE(simhost::SetStaffList(document_, 0, {3, 4}, part_));
    ASSERT_TRUE(simhost::SetStaffList(document_, kSet1, {2, 5}));
    EXPECT_THAT(Walk(0), ElementsAre(1, 2, 3, 4, 5)); // the score view
    // From here the FX_ calls answer for the part. Its list 0 hides the score's, while kSet1 is
    // still looked up in the score.
    ASSERT_TRUE(Host::Get().SetCurrentPart(document_, part_));
    EXPECT_THAT(Walk(0), ElementsAre(3, 4));
    EXPECT_THAT(Walk(kSet1), ElementsAre(2, 5)); // no list of its own: the score's
    // StaffList names its view itself, so both lists can be read while the part is current.
    EXPECT_THAT(simhost::StaffList(document_, 0, part_), ElementsAre(3, 4));
    EXPECT_THAT(simhost::StaffList(document_, 0), ElementsAre(1, 2, 3, 4, 5));

    // Emptying the part's list leaves the part nothing of its own: it sees the score's again.
    ASSERT_TRUE(simhost::SetStaffList(document_, 0, {}, part_));
    EXPECT_THAT(Walk(0), ElementsAre(1, 2, 3, 4, 5));
}

TEST_F(StaffLists, AStaffIsFoundOnlyUpToTheFirstSlotWithoutAStaff) {
    // Entries written as records, slot by slot: a missing slot or one holding staff 0 ends the
    // list, whatever entries follow it.
    struct Row {
        const char* sentence;
        std::vector<std::pair<int16_t, int16_t>> entries; // slot, staff
        std::vector<std::pair<int16_t, twobyte>> slots;   // staff, the slot FX_InstToSlot answers
    };
    // An expected slot of 0 means the staff is not found. With entries in slots 1 and 3, staff 4
    // is stored but the search stops at the missing slot 2, so it answers 0.
    const Row rows[] = {
        {"contiguous", {{1, 2}, {2, 5}, {3, 4}}, {{2, 1}, {5, 2}, {4, 3}, {1, 0}}},
        {"slot 2 missing", {{1, 2}, {3, 4}}, {{2, 1}, {4, 0}}},
        {"slot 2 holding staff 0", {{1, 2}, {2, 0}, {3, 4}}, {{2, 1}, {4, 0}}},
        {"no slot 1", {{2, 5}, {3, 4}}, {{5, 0}, {4, 0}}},
        {"a staff twice: its first slot", {{1, 3}, {2, 3}}, {{3, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // A new document becomes the current one, which FX_InstToSlot reads, and keeps the entries
        // of earlier rows out of this one.
        const int16_t document = Host::Get().NewDocument("Lists");
        Host::Get().SetScoreSize(document, 5, 1);
        // The records bypass SetStaffList, which refuses a staff 0. The slot becomes a zero-based
        // incidence, so slots 1 and 3 are stored under incidences 0 and 2, and the staff number
        // fills the first two bytes of the 24-byte record.
        for (const auto& [slot, staff] : row.entries) {
            std::vector<uint8_t> bytes(24, 0);
            std::memcpy(bytes.data(), &staff, sizeof staff);
            ASSERT_TRUE(Host::Get().PutRecord(document, tag::InstrumentUsed,
                                              EDataID{{kSystem3, uint16_t(slot - 1), 0, 0}}, bytes));
        }
        for (const auto& [staff, slot] : row.slots)
            EXPECT_EQ(simhost::fx::FX_InstToSlot(staff, kSystem3, V), slot) << "staff " << staff;
    }
}

TEST_F(StaffLists, ListsAreDocumentRecordsThatAnEditCancelRestores) {
    ASSERT_TRUE(simhost::SetStaffList(document_, kSet1, {4}));
    const eUniChar16 name[] = {u'x', 0};
    ASSERT_TRUE(simhost::fx::FX_StartFinaleEdit_UTF16(name, V));
    ASSERT_TRUE(simhost::SetStaffList(document_, kSet1, {1, 2}));
    ASSERT_TRUE(simhost::fx::FX_CancelFinaleEdit(V));
    EXPECT_THAT(Walk(kSet1), ElementsAre(4));
    // Each slot is one record. The edit's list {1, 2} needed a second one, so a count of 1 shows
    // that the cancel removed it as well as restoring staff 4 in the first.
    EXPECT_EQ(Host::Get().RecordCount(document_, tag::InstrumentUsed), 1u);
}

TEST_F(StaffLists, MappingNeedsACurrentDocument) {
    // Calls made without a current document are recorded as misuse, which this test provokes on
    // purpose: one entry for each of the three calls.
    AllowMisuse();
    Host::Get().CloseDocument(document_);
    EXPECT_EQ(simhost::fx::FX_SlotToInst(1, 0, V), 0);
    EXPECT_EQ(simhost::fx::FX_InstToSlot(1, 0, V), 0);
    EXPECT_EQ(simhost::fx::FX_GetShowLayer(0, V), 0);
    EXPECT_EQ(Host::Get().Misuse().size(), 3u);
}

class ShownLayers : public StaffLists {
protected:
    // Writes the "show active layer only" option as the current view stores it.
    void SetActiveOnly(int16_t on) {
        testsupport::EditViewOptions(document_, [on](EDTPrefFI10Record& options) { options.showActiveLayerOnly = on; });
    }

    static std::vector<int> Shown() {
        std::vector<int> layers;
        // The probe runs from -1 to the maximum inclusive, one step outside the valid range at
        // each end. With 4 layers it asks for -1 to 4, so an out-of-range layer answered as shown
        // would appear in the result.
        for (twobyte layer = -1; layer <= simhost::fx::FX_GetMaxLayers(V); ++layer)
            if (simhost::fx::FX_GetShowLayer(layer, V)) layers.push_back(layer);
        return layers;
    }
};

TEST_F(ShownLayers, EveryLayerUnlessOnlyTheActiveOneIsShown) {
    ASSERT_EQ(simhost::fx::FX_GetMaxLayers(V), 4);
    EXPECT_THAT(Shown(), ElementsAre(0, 1, 2, 3));
    // Choosing an active layer hides nothing by itself; it takes effect once the option is on.
    ASSERT_TRUE(simhost::SetActiveLayer(document_, 2));
    EXPECT_THAT(Shown(), ElementsAre(0, 1, 2, 3));
    SetActiveOnly(1);
    EXPECT_THAT(Shown(), ElementsAre(2));
    SetActiveOnly(0);
    EXPECT_THAT(Shown(), ElementsAre(0, 1, 2, 3));
}

TEST_F(ShownLayers, TheActiveLayerBelongsToItsDocumentAndStaysInRange) {
    SetActiveOnly(1);
    EXPECT_FALSE(simhost::SetActiveLayer(document_, 4));
    EXPECT_FALSE(simhost::SetActiveLayer(document_, -1));
    EXPECT_EQ(simhost::ActiveLayer(document_), 0);
    const int16_t other = Host::Get().NewDocument("Other"); // current now, option off
    ASSERT_TRUE(simhost::SetActiveLayer(other, 3));
    // The option is read from the current document: it is off here, so layer 3 being active does
    // not hide the others.
    EXPECT_THAT(Shown(), ElementsAre(0, 1, 2, 3));
    // Back in the first document the option is on and its active layer is still 0, so neither the
    // refused 4 and -1 nor the other document's 3 reached it.
    Host::Get().SetCurrentDocument(document_);
    EXPECT_THAT(Shown(), ElementsAre(0));
}

TEST_F(StaffLists, ScrollingNeedsAStaffOfTheViewAndAMeasureOfTheDocument) {
    ASSERT_TRUE(simhost::SetStaffList(document_, 0, {3, 4}, part_));
    // Before the first accepted scroll there is no target, as opposed to a target of zeros.
    EXPECT_EQ(simhost::ScrolledTo(document_), std::nullopt);
    EXPECT_TRUE(simhost::fx::FX_ScrollTo(5, 4, V));
    EXPECT_EQ(simhost::ScrolledTo(document_), (simhost::ScrollTarget{5, 4}));
    EXPECT_FALSE(simhost::fx::FX_ScrollTo(5, 5, V)); // no measure 5
    EXPECT_FALSE(simhost::fx::FX_ScrollTo(6, 1, V)); // no staff 6
    ASSERT_TRUE(Host::Get().SetCurrentPart(document_, part_));
    // Staff 5 exists in the score, but the part's list 0 is {3, 4}, and the staff must belong to
    // the current view.
    EXPECT_FALSE(simhost::fx::FX_ScrollTo(5, 1, V)); // not in the part
    EXPECT_TRUE(simhost::fx::FX_ScrollTo(3, 1, V));
    // The target is read by document, so the scroll made in the part replaces the {5, 4} set in
    // the score view.
    EXPECT_EQ(simhost::ScrolledTo(document_), (simhost::ScrollTarget{3, 1}));
}

} // namespace
