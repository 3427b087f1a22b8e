// TaviRegion: taking a region from the host, and resolving a region whose two points name
// different staff lists.
#include "FrameworkTest.h"

#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"
#include "simhost/Host.h"
#include "simhost/StaffLists.h"

namespace {

using simhost::Host;

constexpr uint16_t kSet1 = simhost::kFirstStaffSetList;
constexpr uint16_t kSet2 = simhost::kFirstStaffSetList + 1;

class RegionTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document_ = Host::Get().NewDocument("Score");
        Host::Get().SetScoreSize(document_, 5, 8);
        ASSERT_TRUE(simhost::SetStaffList(document_, kSet1, {4, 2}));
        ASSERT_TRUE(simhost::SetStaffList(document_, kSet2, {3, 1}));
    }

    static EREGION Region(uint16_t startList, int16_t startSlot, uint16_t endList, int16_t endSlot) {
        return {{startList, startSlot, 2, 480}, {endList, endSlot, 6, kEndOfMeasure}};
    }

    static std::string Points(const TaviRegion& region) {
        return std::to_string(region.start.iuList) + "/" + std::to_string(region.start.slot) + "-" +
               std::to_string(region.end.iuList) + "/" + std::to_string(region.end.slot);
    }

    static std::string PendingText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? std::string(error->GetWhere()) + ": " + error->GetText() : std::string();
    }

    int16_t document_ = 0;
};

TEST_F(RegionTest, InitTakesThePointsAndTheViewOfTheCurrentDocument) {
    const int16_t part = Host::Get().AddPart(document_, "Flute");
    Host::Get().SetCurrentPart(document_, part);
    simhost::ViewState view;
    view.pageView = true;
    Host::Get().SetViewState(document_, view);
    TaviRegion region;
    const EREGION points = Region(0, 1, 0, 3);
    region.Init(&points);
    EXPECT_EQ(Points(region), "0/1-0/3");
    EXPECT_EQ(region.start.meas, 2);
    EXPECT_EQ(region.start.pos, 480);
    EXPECT_EQ(region.end.pos, kEndOfMeasure);
    EXPECT_EQ(region.PartID(), part);
    EXPECT_EQ(region.PageView(), 1);

    // A region of a document that is not current takes no view; null zeroes the points.
    Host::Get().NewDocument("Other");
    region.Init(nullptr);
    EXPECT_EQ(Points(region), "0/0-0/0");
    EXPECT_EQ(region.PartID(), 0);
    EXPECT_EQ(region.PageView(), 0);
}

TEST_F(RegionTest, ResolveIUListsMovesBothPointsToOneList) {
    struct Row {
        const char* sentence;
        EREGION points;
        const char* resolved;
    };
    const Row rows[] = {
        {"one list: nothing changes", Region(kSet1, 1, kSet1, 2), "65500/1-65500/2"},
        {"the end staff is in the start list: the start list", Region(0, 2, kSet2, 1), "0/2-0/3"},
        {"the end staff is not in the start list: the score's list", Region(kSet1, 1, 0, 5), "0/4-0/5"},
        {"between two staff sets, the end staff not in the first: the score's list", Region(kSet1, 1, kSet2, 2),
         "0/4-0/1"},
        {"the end staff is in the start staff set: that set", Region(kSet2, 1, 0, 1), "65501/1-65501/2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        TaviRegion region;
        region.Init(&row.points);
        region.ResolveIULists();
        EXPECT_EQ(Points(region), row.resolved);
        EXPECT_EQ(Tavi::pException, nullptr);
    }
}

TEST_F(RegionTest, ChangeToAListLackingTheStavesFallsBackAndReportsTheFirstSlot) {
    TaviRegion region;
    const EREGION points = Region(0, 1, 0, 3); // staves 1 to 3; staff set 1 holds 4 and 2
    region.Init(&points);
    region.ChangeToIUList(kSet1);
    EXPECT_EQ(Points(region), "65500/1-65500/2");
    EXPECT_EQ(PendingText(), "void TaviRegion::ChangeToIUList(const int): New first slot is zero.");
}

TEST_F(RegionTest, ChangeToAListLackingTheEndStaffEndsAtItsLastSlot) {
    TaviRegion region;
    const EREGION points = Region(0, 2, 0, 5); // staves 2 to 5
    region.Init(&points);
    region.ChangeToIUList(kSet1);
    EXPECT_EQ(Points(region), "65500/2-65500/2");
    EXPECT_EQ(PendingText(), "void TaviRegion::ChangeToIUList(const int): New last slot is zero.");
}

TEST_F(RegionTest, ResolvingWorksInTheRegionsDocumentAndPutsTheCurrentOneBack) {
    TaviRegion region; // of document_
    const EREGION points = Region(kSet1, 1, 0, 5);
    region.Init(&points);
    const int16_t other = Host::Get().NewDocument("Other"); // no staff sets, one staff
    Host::Get().SetScoreSize(other, 1, 1);
    region.ResolveIULists();
    EXPECT_EQ(Points(region), "0/4-0/5");
    EXPECT_EQ(Host::Get().CurrentDocument(), other);
}

} // namespace
