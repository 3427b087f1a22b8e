// TaviStaffSystem: finding the system of a measure (with layout updates), the system's staves.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/functions.h"
#include "host/layout.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Layout.h"
#include "simhost/StaffLists.h"

#include <gtest/gtest.h>

using namespace score_records;
using simhost::Host;

namespace {

class StaffSystemTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Systems", 3, 8);
        // 700 EVPU measures: three to a system, so systems 1-3, 4-6, 7-8.
        for (int16_t measure = 1; measure <= 8; ++measure) {
            EDTMeasureSpec2014 spec = Measure();
            spec.width = 700;
            PutMeasure(document, measure, spec);
        }
    }

    void LayOut() { ASSERT_TRUE(simhost::UpdateLayout(document)); }

    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    static std::string PendingWhere() { return Tavi::pException ? Tavi::pException->GetWhere() : ""; }
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }

    int16_t document = 0;
};

TEST_F(StaffSystemTest, FindsTheSystemOfAMeasureSearchingUpward) {
    LayOut();
    struct Row {
        const char* sentence;
        twobyte measure;
        twobyte start;
        twobyte expected;
    };
    const Row rows[] = {
        {"the first measure is in system 1", 1, 1, 1},
        {"a system's last measure is in it", 6, 1, 2},
        {"a search from the system that holds the measure finds it at once", 8, 3, 3},
        {"a measure beyond the last system gives one past the last", 9, 1, 4},
        {"a measure before the start system is not found behind it", 2, 2, 4},
        {"a start system that does not load is the answer", 5, 7, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(TaviStaffSystem::FindStaffSystemNum(row.measure, 0, row.start), row.expected);
    }
    EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 0u);
}

TEST_F(StaffSystemTest, SystemNotLaidOutIsLaidOutAndReadAgain) {
    Put(document, tag::StaffSystem, Key(1), EDTStaffSystemSpec2005{});
    EXPECT_EQ(TaviStaffSystem::FindStaffSystemNum(5, 0, 1), 2);
    EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 1u);
}

TEST_F(StaffSystemTest, DocumentWithoutSystemsIsLaidOutOnlyWhenAsked) {
    EXPECT_EQ(TaviStaffSystem::FindStaffSystemNum(5, 0, 1), 1);
    EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 0u);
    EXPECT_EQ(TaviStaffSystem::FindStaffSystemNum(5, 1, 1), 2);
    EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 1u);
}

TEST_F(StaffSystemTest, ConstructorLoadsTheSystemOfAMeasureOrLeavesALoadError) {
    LayOut();
    const TaviStaffSystem found(7, 0, 1);
    EXPECT_TRUE(found.IsLoaded());
    EXPECT_EQ(found.Number(), 3);
    EXPECT_EQ(found.FirstMeas(), 7);
    EXPECT_EQ(found.EndMeas(), 9);
    EXPECT_EQ(PendingCode(), 0);

    const TaviStaffSystem beyond(9, 0, 1);
    EXPECT_FALSE(beyond.IsLoaded());
    EXPECT_EQ(beyond.Number(), 4);
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_EQ(PendingWhere(), "TaviStaffSystem::TaviStaffSystem");
    ClearPending();

    const TaviStaffSystem none(TaviStaffSystem::kNoSystem);
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_EQ(PendingCode(), 0);
    EXPECT_EQ(TaviStaffSystem().Number(), TaviStaffSystem::kNoSystem);
}

TEST_F(StaffSystemTest, StavesOfTheSystemsOwnList) {
    LayOut();
    ASSERT_TRUE(simhost::SetStaffList(document, 2, {1, 3})); // system 2 leaves staff 2 out
    ASSERT_TRUE(simhost::SetStaffList(document, 3, {}));     // system 3 shows nothing
    const TaviStaffSystem first(1), second(2), third(3);
    struct Row {
        const char* sentence;
        const TaviStaffSystem& system;
        twobyte slots;
        tbool staff3IsBottom;
        tbool staff1IsBottom;
    };
    const Row rows[] = {
        {"a full system lists every staff, the last at the bottom", first, 3, 1, 0},
        {"an optimized system lists only its own staves", second, 2, 1, 0},
        {"a system with an empty list has no slots and no bottom staff", third, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(row.system.NumSlots(), row.slots);
        EXPECT_EQ(row.system.IsBottomStaff(3), row.staff3IsBottom);
        EXPECT_EQ(row.system.IsBottomStaff(1), row.staff1IsBottom);
    }
    EXPECT_FALSE(second.IsBottomStaff(2));
    EXPECT_TRUE(second.IsFirst(4));
    EXPECT_FALSE(second.IsFirst(5));
    EXPECT_TRUE(second.IsLast(6));
    EXPECT_FALSE(second.IsLast(7));
}

TEST_F(StaffSystemTest, VisibleStavesSkipHiddenOnes) {
    LayOut();
    EDTStaffSpec2014 hidden = Staff();
    hidden.hideFlags = kStaffHiddenEverywhere;
    PutStaff(document, 2, hidden);
    const TaviStaffSystem system(1);
    EXPECT_EQ(system.Slot2NextVisibleInst(1, 1, 0), 3);
    EXPECT_EQ(system.Slot2NextVisibleInst(0, 1, 0), 1);
    EXPECT_EQ(system.Slot2NextVisibleInst(3, 1, 0), 0);
    EXPECT_TRUE(system.HasMultipleVisibleStaves(1, 0));
    PutStaff(document, 3, hidden);
    EXPECT_FALSE(system.HasMultipleVisibleStaves(1, 0));
    EXPECT_EQ(system.Slot2NextVisibleInst(1, 1, 0), 0);
}

TEST_F(StaffSystemTest, MeasureRangeText) {
    LayOut();
    eUniChar16 text[64] = {};
    TaviStaffSystem(2).MeasRangeDescription(text, 64);
    EXPECT_EQ(Text(text), u"4 - 6");
    TaviStaffSystem(2).MeasRangeDescription(text, 3);
    EXPECT_EQ(Text(text), u"4 ");
}

} // namespace
