// Kestrune's expression move window applied in the test process: expressions at the from point
// moved to the to point (into another measure or within the measure), the selection's staves, the
// all-in-range mode that keeps distances, staff-list expressions left alone, smart-shape ends
// moved one by one, and the to measure checked before the move.
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "ExpressionFixture.h"

#include "ButtonUser.h"
#include "Ombric.h"
#include "OmbricMoveExpsDlg.h"

#include "host/smart_shapes.h"
#include "markings/TaviSmartShape.h"
#include "runtime/TaviAlert.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using namespace expression_fixture;
using simhost::Host;

// A placement as the test compares it: staff, position.
using Placed = std::pair<int, int>;

// Each test puts expression assignments or a smart shape into a score of two staves and six
// measures, sets a selection with Select and the two points with SetPoints, then calls DoPlugIn
// directly. The results are read back from the stored records with Placements and
// StaffListPlacements, or compared as a whole document. The selection and points must be set
// before DoPlugIn, and the same window serves all runs of a test.
class KestruneMoveExpressions : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        TaviAlert::SetPresenter(&user);
        doc = NewScore("Moves", 2, 6);
        PutTextDef(doc, 1, {u"f"});
        owner = std::make_unique<Ombric>(Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kMoveExpressions, nullptr);
        window = std::make_unique<OmbricMoveExpsDlg>(*owner, reinterpret_cast<const eUniChar16*>(u"Move Expressions"));
        // These options are static and shared by all windows, so they are set for each test. With
        // all-in-range on here, the last argument of Select decides whether a run really uses it.
        OmbricMoveExpsDlg::g_doExpressions = OmbricMoveExpsDlg::g_doSmartShapes = OmbricMoveExpsDlg::g_doAllInRange = 1;
    }
    // The window holds a reference to the owner and so is destroyed first; the presenter must not
    // outlast user.
    void TearDown() override {
        window.reset();
        owner.reset();
        TaviAlert::SetPresenter(nullptr);
        FrameworkTest::TearDown();
    }

    // The selection: measure first .. last, positions, slots 1..lastSlot.
    void Select(int16_t first, int32_t firstPos, int16_t last, int32_t lastPos, int16_t lastSlot, bool allInRange) {
        // Both corners are given as slot, measure and position after a leading 0. The top slot is
        // always 1, so lastSlot 1 selects the first staff alone and 2 both.
        EREGION region{{0, 1, first, firstPos}, {0, lastSlot, last, lastPos}};
        window->SetSelection(region, true, allInRange);
    }
    std::vector<Placed> Placements(int16_t measure) const {
        std::vector<Placed> found;
        for (uint16_t inci = 0; inci < AssignCount(doc, measure); ++inci) {
            const MyExpressionAssign record = StoredAssign(doc, measure, inci);
            // Staff-list assignments are left out here and counted by StaffListPlacements instead,
            // so the expected lists hold single-staff placements only.
            if (record.staffList != 0) continue;
            // The position is stored as two 16-bit halves. High 0 and low 1536 give 1536; high 1
            // and low 0 would give 65536.
            found.emplace_back(record.staff, int((uint32_t(record.eduPosHigh) << 16) | record.eduPosLow));
        }
        return found;
    }

    size_t StaffListPlacements(int16_t measure) const {
        size_t count = 0;
        for (uint16_t inci = 0; inci < AssignCount(doc, measure); ++inci)
            if (StoredAssign(doc, measure, inci).staffList != 0) ++count;
        return count;
    }

    int16_t doc = 0;
    ButtonUser user;
    std::unique_ptr<Ombric> owner;
    std::unique_ptr<OmbricMoveExpsDlg> window;
};

TEST_F(KestruneMoveExpressions, ExpressionsAtTheFromPointMoveToTheToPoint) {
    struct Case {
        const char* name;
        int16_t lastSlot;
        int16_t toMeasure;
        int32_t toPos;
        std::vector<Placed> leftInThree;
        std::vector<Placed> inTarget;
    };
    // In the last row source and target are the same measure, so both expected lists are equal:
    // the two placements at 0 now stand at 512, and the one at 1536 stays.
    const Case cases[] = {
        {"both staves to measure 5", 2, 5, 2048, {{1, 1536}}, {{1, 2048}, {2, 2048}}},
        {"staff 1 only", 1, 5, 2048, {{1, 1536}, {2, 0}}, {{1, 2048}}},
        {"within the measure", 2, 3, 512, {{1, 512}, {1, 1536}, {2, 512}}, {{1, 512}, {1, 1536}, {2, 512}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from a new score, since the row before has moved its expressions. The
        // definition has to be put again with it.
        Host::Get().CloseDocument(doc);
        doc = NewScore("Moves", 2, 6);
        PutTextDef(doc, 1, {u"f"});
        // On staff 1 at 0 and 1536, on staff 2 at 0, and on a staff list at 0.
        PutAssigns(doc, 3, {{1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 1536}, {1, 2, 0, 0, 0, 0}, {1, -1, 0, 1, 1, 0}});
        // The selection covers all of measure 3, yet without all-in-range only what stands exactly
        // at position 0 moves, so 1536 stays behind.
        Select(3, 0, 3, 0x7FFFFFFF, c.lastSlot, false);
        window->SetPoints(3, 0, c.toMeasure, c.toPos);
        EXPECT_EQ(window->DoPlugIn(nullptr, nullptr), 1);
        std::vector<Placed> three = Placements(3), target = Placements(c.toMeasure);
        // Sorted because the order in which the records are stored is not part of what is tested.
        std::sort(three.begin(), three.end());
        std::sort(target.begin(), target.end());
        EXPECT_EQ(three, c.leftInThree);
        EXPECT_EQ(target, c.inTarget);
        EXPECT_EQ(StaffListPlacements(3), 1u) << "the staff-list placement stays";
        // The target measure must also be marked as having expressions, not just hold the records.
        EXPECT_TRUE(MeasureHasExpressions(doc, c.toMeasure));
    }
}

TEST_F(KestruneMoveExpressions, AllInRangeKeepsTheDistanceFromTheFromPoint) {
    PutAssigns(doc, 3, {{1, 1, 0, 0, 0, 512}, {1, 1, 0, 0, 0, 1536}});
    // The selection starts at 1024, so the expression at 512 is outside it. The one at 1536 is 512
    // past the from point and lands 512 past the to point: 0 + 512 in measure 5.
    Select(3, 1024, 3, 0x7FFFFFFF, 1, true);
    window->SetPoints(3, 1024, 5, 0);
    ASSERT_EQ(window->DoPlugIn(nullptr, nullptr), 1);
    EXPECT_EQ(Placements(3), (std::vector<Placed>{{1, 512}}));
    EXPECT_EQ(Placements(5), (std::vector<Placed>{{1, 512}}));

    // Without the box's consent only what stands at the from point moves.
    PutAssigns(doc, 2, {{1, 1, 0, 0, 0, 1024}, {1, 1, 0, 0, 0, 2048}});
    // The same kind of selection without all-in-range: 1024 matches the from point and goes to 0
    // in measure 6, while 2048 stays although it is selected. Measures 2 and 6 were not used by
    // the first half.
    Select(2, 1024, 2, 0x7FFFFFFF, 1, false);
    window->SetPoints(2, 1024, 6, 0);
    ASSERT_EQ(window->DoPlugIn(nullptr, nullptr), 1);
    EXPECT_EQ(Placements(2), (std::vector<Placed>{{1, 2048}}));
    EXPECT_EQ(Placements(6), (std::vector<Placed>{{1, 0}}));
}

TEST_F(KestruneMoveExpressions, OnlyTheSmartShapeEndAtTheFromPointMoves) {
    TaviSmartShape shape;
    shape.shapeType = kSmartShapeOctaveUp;
    // The left end stands exactly on the from point used below; the right end is in measure 4,
    // outside the selection.
    shape.SetLeftGlobalEDUEndpoint(1, 3, 0, 0);
    shape.SetRightGlobalEDUEndpoint(1, 4, 2048, 0);
    ASSERT_TRUE(shape.Commit());
    const utwobyte number = shape.GetCmper1();
    Select(3, 0, 3, 0x7FFFFFFF, 2, false);
    window->SetPoints(3, 0, 2, 1024);
    ASSERT_EQ(window->DoPlugIn(nullptr, nullptr), 1);
    // Loaded anew by number, so the check sees what the move stored and not the object built
    // above.
    const TaviSmartShape moved(number);
    ASSERT_TRUE(moved.IsLoaded());
    EXPECT_EQ(std::tuple(moved.LeftMeasure(), int(moved.LeftGlobalEDU())), std::tuple(twobyte(2), 1024));
    EXPECT_EQ(std::tuple(moved.RightMeasure(), int(moved.RightGlobalEDU())), std::tuple(twobyte(4), 2048));
}

TEST_F(KestruneMoveExpressions, ShapesAnchoredToEntriesNeverMove) {
    struct Case {
        const char* name;
        twobyte type;
        ufourbyte flags;
    };
    // Each row has one reason to stay put: a bit in the top byte of the flags on an ordinary
    // octave shape, or a shape type with no flags set.
    const Case cases[] = {
        {"attachment bit 0x40", kSmartShapeOctaveUp, 0x40000000},
        {"attachment bit 0x10", kSmartShapeOctaveUp, 0x10000000},
        {"type 38", kSmartShapeEntryOnly38, 0},
        {"type 39", kSmartShapeEntryOnly39, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host::Get().CloseDocument(doc);
        doc = NewScore("Moves", 2, 6);
        TaviSmartShape shape;
        shape.shapeType = c.type;
        shape.flags = c.flags;
        // The left end is at the from point, as in the test before, so position alone would make
        // it move.
        shape.SetLeftGlobalEDUEndpoint(1, 3, 0, 0);
        shape.SetRightGlobalEDUEndpoint(1, 4, 2048, 0);
        ASSERT_TRUE(shape.Commit());
        // Taken after the commit, so the shape is part of the comparison and a change to any of
        // its fields would show.
        const nlohmann::json before = simhost::DocumentJson(doc);
        Select(3, 0, 3, 0x7FFFFFFF, 2, false);
        window->SetPoints(3, 0, 2, 1024);
        // Finding nothing it may move still counts as a completed run and answers 1; the same from
        // and to point, tested below, answers 0.
        EXPECT_EQ(window->DoPlugIn(nullptr, nullptr), 1);
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    }
}

TEST_F(KestruneMoveExpressions, TheSamePointAndAMissingToMeasureChangeNothing) {
    PutAssigns(doc, 3, {{1, 1, 0, 0, 0, 0}});
    const nlohmann::json before = simhost::DocumentJson(doc);
    Select(3, 0, 3, 0x7FFFFFFF, 2, false);
    // From and to are both measure 3, position 0, where an expression stands. The window answers 0
    // and must leave it as it is.
    window->SetPoints(3, 0, 3, 0);
    EXPECT_EQ(window->DoPlugIn(nullptr, nullptr), 0);
    window->SetPoints(9, 0, 3, 0);
    EXPECT_EQ(window->DoPlugIn(nullptr, nullptr), 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

} // namespace
