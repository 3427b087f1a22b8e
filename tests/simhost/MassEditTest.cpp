// Mass edits: the steps of an edit, the reports recorded, the user's Cancel at a chosen report,
// and misuse of handles.
#include "simhost/MassEdit.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"
#include "testsupport/HostTest.h"

#include <gtest/gtest.h>

using simhost::Host;

namespace {

// Runs mass edits through the host's start, progress and end functions and checks what the host
// recorded about them. Start yields a handle that Report and End hand back, and
// simhost::MassEdits() then lists the edits with the latest one last. A user's Cancel is scripted
// through simhost::Dialogs before the edit starts. Wrong use of handles is collected as misuse, so
// the test that provokes it calls AllowMisuse first.
class MassEdit : public testsupport::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Host::Get().SetScoreSize(Host::Get().NewDocument("Mass"), 3, 10);
    }
    static void* Start(const EREGION* region, fourbyte count) {
        return simhost::fx::FX_StartMassEdit(region, count, kHostInterfaceVersion);
    }
    // The fixed 2, 5 and 1 come back behind the steps in the recorded MassEditReport.
    static tbool Report(void* handle, fourbyte steps) {
        return simhost::fx::FX_MassEditProgress(handle, steps, 2, 5, 1, kHostInterfaceVersion);
    }
    static tbool End(void* handle, tbool stopped) {
        return simhost::fx::FX_EndMassEdit(handle, stopped, kHostInterfaceVersion);
    }
};

TEST_F(MassEdit, AnEditCountsTheStepsOfItsRegionOrItsCountAndRecordsEveryReport) {
    EREGION region{};
    region.start = {0, 2, 3, 0};
    // Both ends are inclusive: slots 2 to 3 and measures 3 to 7 make 2 slots and 5 measures.
    region.end = {0, 3, 7, 0x7FFFFFFF};
    void* overRegion = Start(&region, 0);
    void* overCount = Start(nullptr, 40);
    ASSERT_NE(overRegion, nullptr);
    ASSERT_NE(overRegion, overCount);
    EXPECT_TRUE(Report(overRegion, 11));
    EXPECT_TRUE(Report(overRegion, 12));
    EXPECT_TRUE(End(overRegion, 0));
    EXPECT_TRUE(End(overCount, 1));

    const auto& edits = simhost::MassEdits();
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].total, 2 * 5 * 4); // slots x measures x layers
    // The steps of the reports add up, 11 + 12 = 23. Ending short of the total of 40 still counts
    // as ended and not as stopped.
    EXPECT_EQ(edits[0].done, 23);
    ASSERT_EQ(edits[0].reports.size(), 2u);
    EXPECT_EQ(edits[0].reports[1], (simhost::MassEditReport{12, 2, 5, 1}));
    EXPECT_TRUE(edits[0].ended);
    EXPECT_FALSE(edits[0].stopped);
    EXPECT_EQ(edits[1].total, 40);
    EXPECT_FALSE(edits[1].region.has_value());
    EXPECT_TRUE(edits[1].stopped);
}

TEST_F(MassEdit, TheUserCancelsAtTheChosenReportAndLaterReportsStayCancelled) {
    struct Case {
        int32_t cancelAt;
        std::vector<bool> answers; // of five reports
    };
    const Case cases[] = {
        {1, {false, false, false, false, false}},
        {3, {true, true, false, false, false}},
        {6, {true, true, true, true, true}},
    };
    // With a Cancel at report 3, reports 1 and 2 return true and 3 to 5 return false. With 6 the
    // five reports run out first, so the edit is not marked cancelled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        simhost::Dialogs::Get().User().Clear();
        simhost::CancelMassEditAtReport(c.cancelAt);
        void* handle = Start(nullptr, 100);
        std::vector<bool> answers;
        for (int i = 0; i < 5; ++i)
            answers.push_back(Report(handle, 1) != 0);
        End(handle, 1);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(simhost::MassEdits().back().cancelled, c.cancelAt <= 5);
    }
}

TEST_F(MassEdit, ActionsForOtherDialogsStayQueued) {
    auto& user = simhost::Dialogs::Get().User();
    user.In(20001).Press(2);
    void* handle = Start(nullptr, 10);
    EXPECT_TRUE(Report(handle, 10));
    End(handle, 0);
    EXPECT_EQ(user.Pending(), 1u);
}

TEST_F(MassEdit, HandlesThatAreNotOpenAndEditsNeverEndedAreMisuse) {
    AllowMisuse();
    void* handle = Start(nullptr, 10);
    EXPECT_TRUE(End(handle, 0));
    EXPECT_FALSE(End(handle, 0));
    EXPECT_FALSE(Report(handle, 1));
    int unrelated = 0;
    EXPECT_FALSE(Report(&unrelated, 1));
    Start(nullptr, 10);
    Host::Get().ReportUnfinished();
    // The second End, the Report after it, the Report on a foreign pointer and the edit left open
    // give one entry each, in that order.
    ASSERT_EQ(Host::Get().Misuse().size(), 4u);
    EXPECT_NE(Host::Get().Misuse()[3].find("never ended"), std::string::npos);
    Host::Get().ClearMisuse();
}

} // namespace
