// TaviRegion: the walk over the cells of a region.
#include "RegionFixture.h"

#include "records/TaviGfhold.h"

using namespace region_test;

namespace {

// Cells of the fixture score: staves 4 and 2 (staff set 1) in measures 2 and 3, but for staff 2
// in measure 3, which has none; staff 1 in measures 2 and 3 (outside staff set 1).
class RegionCellsTest : public RegionTest {
protected:
    void SetUp() override {
        RegionTest::SetUp();
        for (const auto& [staff, measure] : {std::pair{4, 2}, {2, 2}, {4, 3}, {1, 2}, {1, 3}}) {
            TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
            cell.SetClef(twobyte(staff)); // tells the cells apart
            ASSERT_TRUE(cell.Commit());
        }
    }

    // "measure/slot/staff/clef" of each cell the walk hands out, until stopAfter cells.
    static std::vector<std::string> Walk(const TaviRegion& region, size_t stopAfter, tbool& finished) {
        std::vector<std::string> visited;
        finished = region.ForEachCell([&](twobyte measure, twobyte slot, twobyte staff, TaviGfhold& cell) {
            visited.push_back(std::to_string(measure) + "/" + std::to_string(slot) + "/" + std::to_string(staff) + "/" +
                              std::to_string(cell.Clef()));
            return visited.size() < stopAfter;
        });
        return visited;
    }
};

TEST_F(RegionCellsTest, TheWalkGoesOverMeasuresThenSlotsPassingOverSlotsAndCellsWithoutRecords) {
    struct Row {
        const char* name;
        EREGION points;
        size_t stopAfter;
        std::vector<std::string> visited;
        tbool finished;
    };
    const Row rows[] = {
        {"staff set 1, a slot past its staves",
         Points(kSet1, 1, 2, 0, 3, 3, kEnd),
         99,
         {"2/1/4/4", "2/2/2/2", "3/1/4/4"},
         1},
        {"a callback that stops", Points(kSet1, 1, 2, 0, 2, 3, kEnd), 2, {"2/1/4/4", "2/2/2/2"}, 0},
        {"the score's list, one slot", Points(0, 1, 1, 0, 1, 4, kEnd), 99, {"2/1/1/1", "3/1/1/1"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TaviRegion region;
        region.Init(&row.points);
        tbool finished = 0;
        EXPECT_EQ(Walk(region, row.stopAfter, finished), row.visited);
        EXPECT_EQ(finished, row.finished);
    }
}

} // namespace
