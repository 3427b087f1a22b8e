// Smart-shape offsets: what the whole shape and each of its pieces answer for their ends, the
// setters that keep continuation points in place, positions relative to the staff, and the rules
// of which edits a shape allows.
#include "../entries/EntryFixture.h"
#include "SmartShapeOffsets.h"

#include "host/records_score.h"
#include "host/smart_shapes.h"
#include "markings/TaviCustomLine.h"
#include "markings/TaviSmartShape.h"
#include "score/TaviStaff.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Layout.h"

#include <string>

using smart_shape_test::Offsets;
using smart_shape_test::OffsetsOf;

namespace {

// Builds smart shapes with known values and checks the offsets, edit rules and middle pieces that
// TaviSmartShape reports for them. A shape's kind decides which stored fields LeftX, LeftY, RightX
// and RightY read and their setters write, so the offset tests take a shape from Stored, call a
// setter and compare the four answers through OffsetsOf. ShapeOffsets opens a short document
// before each test. MiddlePieces extends it with a laid-out document and a committed shape,
// because its tests look for the piece that lies in a given staff system.
class ShapeOffsets : public EntryTest {
protected:
    // The base setup has to run before the document is opened. Three measures are enough for the
    // span from measure 1 to measure 3 that Stored gives its shapes.
    void SetUp() override {
        EntryTest::SetUp();
        document = OpenScore(nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}}));
    }

    // A measure 8va on staff 1 whose stored values are all different: left (10, 20), left
    // continuation (30, 40) set, right (50, 60), right continuation (70, 80) set.
    static TaviSmartShape Stored(TaviSmartShape::ObjectKind kind, twobyte type = kSmartShapeOctaveUp) {
        // The offsets are written straight into the fields. Going through the setters would let
        // the kind redirect a value to a continuation or shift one that is already set.
        TaviSmartShape shape;
        shape.shapeType = type;
        shape.SetLeftGlobalEDUEndpoint(1, 1, 0, 0);
        shape.SetRightGlobalEDUEndpoint(1, 3, 1024, 0);
        shape.left.x = 10;
        shape.left.y = 20;
        shape.left.contX = 30;
        shape.left.contY = 40;
        // The 0x4000 bit marks the continuation as set and 0x0200 gives its direction as over. The
        // value is the same for whatever type is passed in, which the check on kept flags relies
        // on.
        shape.left.contFlags = 0x4200;
        shape.right.x = 50;
        shape.right.y = 60;
        shape.right.contX = 70;
        shape.right.contY = 80;
        shape.right.contFlags = 0x4200;
        shape.SetKind(kind);
        return shape;
    }

    int16_t document = 0;
};

// A continuation's X is answered as stored, but its Y is stored relative to the shape's real end
// on that side. The first piece therefore ends at Y 20 + 40 = 60, and the last piece starts at Y
// 60 + 80 = 140.
TEST_F(ShapeOffsets, EachObjectKindAnswersTheOffsetsOfItsOwnEnds) {
    struct Row {
        const char* sentence;
        TaviSmartShape::ObjectKind kind;
        Offsets expected;
    } rows[] = {
        {"whole shape: the stored ends", TaviSmartShape::kWholeShape, {10, 20, 50, 60}},
        {"first system: ends at the left continuation, its Y from the left end",
         TaviSmartShape::kFirstSystemPiece,
         {10, 20, 30, 40 + 20}},
        {"last system: starts at the right continuation, its Y from the right end",
         TaviSmartShape::kLastSystemPiece,
         {70, 80 + 60, 50, 60}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(OffsetsOf(Stored(row.kind)), row.expected) << row.sentence;
}

TEST_F(ShapeOffsets, MovingThePieceEndKeepsTheContinuationPointOnThePage) {
    TaviSmartShape first = Stored(TaviSmartShape::kFirstSystemPiece);
    // Moving the left end from 20 to -10 must be balanced in the relative continuation value:
    // contY goes from 40 to 70, so that -10 + 70 still answers 60.
    first.SetLeftY(-10);
    EXPECT_EQ(OffsetsOf(first), (Offsets{10, -10, 30, 60})) << "the continuation point stays at 60";
    EXPECT_EQ(first.left.y, -10);

    TaviSmartShape last = Stored(TaviSmartShape::kLastSystemPiece);
    // The mirrored case: the right end rises by 40, from 60 to 100, so contY drops from 80 to 40
    // and the left side still answers 140.
    last.SetRightY(100);
    EXPECT_EQ(OffsetsOf(last), (Offsets{70, 140, 50, 100}));

    // Without a continuation there is no point to keep: only the end moves.
    TaviSmartShape loose = Stored(TaviSmartShape::kFirstSystemPiece);
    loose.left.contFlags = 0;
    loose.SetLeftY(-10);
    // The stored distance stays 40 when the set bit is missing, so the answered right end follows
    // the left one: -10 + 40 = 30.
    EXPECT_EQ(loose.left.contY, 40);
    EXPECT_EQ(loose.RightY(), 30);
}

TEST_F(ShapeOffsets, SettersReachTheContinuationOfAPiece) {
    TaviSmartShape first = Stored(TaviSmartShape::kFirstSystemPiece);
    first.SetRightX(-5);
    // The caller passes the Y it wants to read back. The setter stores the distance from the left
    // end, 0 - 20 = -20.
    first.SetRightY(0);
    EXPECT_EQ(OffsetsOf(first), (Offsets{10, 20, -5, 0}));
    EXPECT_EQ(first.left.contY, -20) << "counted from the left end";
    EXPECT_EQ(first.right.x, 50) << "the whole shape's right end is untouched";
    EXPECT_EQ(first.right.y, 60);

    TaviSmartShape last = Stored(TaviSmartShape::kLastSystemPiece);
    last.SetLeftX(9);
    // Here the distance is counted from the right end, so 33 is held as 33 - 60 = -27, and the
    // shape's own left end keeps its values.
    last.SetLeftY(33);
    EXPECT_EQ(OffsetsOf(last), (Offsets{9, 33, 50, 60}));
    EXPECT_EQ(last.left.x, 10);
    EXPECT_EQ(last.left.y, 20);
}

// The first write to an unset continuation must also mark it as set and record which way the shape
// runs: 0x4000 alone for no direction, plus 0x0100 for under or 0x0200 for over.
TEST_F(ShapeOffsets, SettingAContinuationGivesItTheShapesDirection) {
    struct Row {
        const char* sentence;
        twobyte type;
        uint16_t flags;
    } rows[] = {
        {"under (type 0)", 0, 0x4100},
        {"over (type 1)", 1, 0x4200},
        {"no direction (type 10)", 10, 0x4000},
    };
    for (const Row& row : rows) {
        TaviSmartShape first = Stored(TaviSmartShape::kFirstSystemPiece, row.type);
        first.left.contFlags = 0;
        first.SetRightX(12);
        EXPECT_EQ(first.left.contFlags, row.flags) << row.sentence;
        TaviSmartShape last = Stored(TaviSmartShape::kLastSystemPiece, row.type);
        last.right.contFlags = 0;
        // The Y setter is used here and the X setter above, so both axes are shown to fill in the
        // flags.
        last.SetLeftY(12);
        EXPECT_EQ(last.right.contFlags, row.flags) << row.sentence;
    }
    // Type 0 would produce 0x4100 if the flags were worked out again, so finding 0x4200 shows that
    // they were left alone.
    TaviSmartShape set = Stored(TaviSmartShape::kFirstSystemPiece, 0);
    set.SetRightX(12);
    EXPECT_EQ(set.left.contFlags, 0x4200) << "a set continuation keeps its flags";
}

TEST_F(ShapeOffsets, RelativeDistanceMovesTheFarEnd) {
    TaviSmartShape whole = Stored(TaviSmartShape::kWholeShape);
    // The distance is the right Y minus the left Y. The left end stays at 20, so the right end
    // lands on 20 + 25 = 45.
    whole.SetRelativeVerticalDistance(25);
    EXPECT_EQ(OffsetsOf(whole), (Offsets{10, 20, 50, 45}));

    TaviSmartShape last = Stored(TaviSmartShape::kLastSystemPiece);
    // In the last piece the right end is the real one and stays at 60. The left side has to give
    // 60 - 35 = 25, so it moves to 35.
    last.SetRelativeVerticalDistance(25);
    EXPECT_EQ(OffsetsOf(last), (Offsets{70, 35, 50, 60})) << "the left (continuation) end moves";

    TaviSmartShape moved = Stored(TaviSmartShape::kFirstSystemPiece);
    // Unlike SetLeftY, this carries the continuation along: both answered Y values drop by 7, from
    // 20 to 13 and from 60 to 53.
    moved.MoveVerticallyBy(-7);
    EXPECT_EQ(OffsetsOf(moved), (Offsets{10, 13, 30, 53}));
}

TEST_F(ShapeOffsets, PositionsOfMeasureShapesAreTakenFromTheTopStaffLine) {
    TaviStaff staff(1, 0);
    ASSERT_TRUE(staff.Load());
    // The top line is moved away from its usual place so that a staff-relative conversion gives
    // different numbers from a plain copy.
    staff.lineMask = kStaffCustomLines | (1 << 15); // one line, at step +2
    staff.lines = 1 << 15;
    ASSERT_TRUE(staff.Commit());
    // Read through a new staff object to confirm that the committed change took effect; the
    // expected offsets below depend on this step being 2.
    ASSERT_EQ(TaviStaff(1, 1, 0).GetTopStaffLine(), 2);

    TaviSmartShape line = Stored(TaviSmartShape::kWholeShape);
    // The top line at step 2 lies 24 units up, 12 per step. Y 100 is stored as 76 and Y 50 as 26,
    // while the X values pass through unchanged.
    line.SetPosition(4, 100, 8, 50);
    EXPECT_EQ(OffsetsOf(line), (Offsets{4, 100 - 24, 8, 50 - 24}));

    TaviSmartShape slur = Stored(TaviSmartShape::kWholeShape, 0);
    slur.flags = kSmartShapeEntryAttached;
    slur.SetPosition(4, 100, 8, 50);
    EXPECT_EQ(OffsetsOf(slur), (Offsets{4, 100, 8, 50})) << "shapes on entries take the values as they are";
}

// For a shape that is not attached to entries, the type, the shape's flag or the custom line's own
// flag can each forbid a slope change. Slurs, entry-attached shapes and type 38 stay free even
// where the type or flag would otherwise forbid it.
TEST_F(ShapeOffsets, SlopeChangesByTypeFlagAndCustomLine) {
    TaviCustomLineDefinition fixed;
    fixed.lineFlags = kCustomLineFixedSlope;
    ASSERT_TRUE(fixed.Commit());
    TaviCustomLineDefinition sloped;
    sloped.lineStyle = 1;
    ASSERT_TRUE(sloped.Commit());
    // The two definitions must have separate numbers, or the rows that expect opposite answers
    // from them would contradict each other.
    ASSERT_NE(fixed.GetCmper1(), sloped.GetCmper1());

    struct Row {
        const char* sentence;
        twobyte type;
        uint32_t flags;
        utwobyte line;
        bool allowed;
    } rows[] = {
        {"a plain line", 10, 0, 0, true},
        {"a line with a fixed slope", 10, kSmartShapeFixedSlope, 0, false},
        {"an 8va", kSmartShapeOctaveUp, 0, 0, false},
        {"a 15mb", kSmartShapeTwoOctavesDown, 0, 0, false},
        {"type 14", 14, 0, 0, false},
        {"type 17", 17, 0, 0, false},
        {"a slur, even with the fixed-slope flag", 0, kSmartShapeFixedSlope, 0, true},
        {"an 8va attached to entries", kSmartShapeOctaveUp, kSmartShapeEntryAttached, 0, true},
        {"type 38", kSmartShapeEntryOnly38, kSmartShapeFixedSlope, 0, true},
        {"custom line that fixes the slope", kSmartShapeCustomLine, 0, fixed.GetCmper1(), false},
        {"custom line that does not", kSmartShapeCustomLine, 0, sloped.GetCmper1(), true},
        {"custom line that does not, fixed by the flag", kSmartShapeCustomLine, kSmartShapeFixedSlope,
         sloped.GetCmper1(), false},
        {"custom line that does not exist", kSmartShapeCustomLine, 0, 77, true},
    };
    // The answer is compared with zero, so any nonzero result counts as allowed.
    for (const Row& row : rows) {
        TaviSmartShape shape;
        shape.shapeType = row.type;
        shape.flags = row.flags;
        shape.lineID = twobyte(row.line);
        EXPECT_EQ(shape.SlopeChangeAllowed() != 0, row.allowed) << row.sentence;
    }
}

// Entry-attached slurs are compared by direction, so types 1 and 9 match. Other shapes need the
// same type, and custom lines also the same lineID. Different pieces never match in these rows,
// even with equal types.
TEST_F(ShapeOffsets, ShapesOfTheSameKindForTheEditor) {
    const auto shape = [](twobyte type, uint32_t flags, twobyte line = 0,
                          TaviSmartShape::ObjectKind kind = TaviSmartShape::kWholeShape) {
        TaviSmartShape made;
        made.shapeType = type;
        made.flags = flags;
        made.lineID = line;
        made.SetKind(kind);
        return made;
    };
    constexpr uint32_t kOnEntries = kSmartShapeEntryAttached;
    struct Row {
        const char* sentence;
        TaviSmartShape a, b;
        bool same;
    } rows[] = {
        {"attached slurs 1 and 9 both run over", shape(1, kOnEntries), shape(9, kOnEntries), true},
        {"attached slurs 1 and 0 run opposite ways", shape(1, kOnEntries), shape(0, kOnEntries), false},
        {"slurs 1 and 9 not attached differ in type", shape(1, 0), shape(9, 0), false},
        {"the same type", shape(10, 0), shape(10, 0), true},
        {"the same type as different pieces", shape(10, 0), shape(10, 0, 0, TaviSmartShape::kFirstSystemPiece), false},
        {"custom lines of one definition", shape(29, 0, 3), shape(29, 0, 3), true},
        {"custom lines of two definitions", shape(29, 0, 3), shape(29, 0, 4), false},
    };
    for (const Row& row : rows) {
        // Checked in both directions, since a comparison that consults only one side's flags or
        // kind could give different answers when swapped.
        EXPECT_EQ(row.a.IsSameType(row.b) != 0, row.same) << row.sentence;
        EXPECT_EQ(row.b.IsSameType(row.a) != 0, row.same) << row.sentence << " (the other way round)";
    }
}

TEST_F(ShapeOffsets, OnlyShapesOnEntriesWithoutKnownPlacesAreNotEditable) {
    EXPECT_TRUE(Stored(TaviSmartShape::kWholeShape).IsEditable());
    TaviSmartShape slur;
    slur.shapeType = 0;
    slur.flags = kSmartShapeEntryAttached;
    EXPECT_FALSE(slur.IsEditable()) << "its place is the host's until its offsets are active";
    // Activating the offsets is the only change between the two checks, so it alone turns the
    // answer from false to true.
    slur.ActivateOffsets();
    EXPECT_TRUE(slur.IsEditable());
}

// Nine wide measures, three to a system; an 8va from measure 2 to measure 8 crosses system 2.
class MiddlePieces : public ShapeOffsets {
protected:
    // The inherited setup opens its short document first; the longer one then takes its place in
    // the document member.
    void SetUp() override {
        ShapeOffsets::SetUp();
        nlohmann::json measures = nlohmann::json::array();
        for (int i = 0; i < 9; ++i)
            measures.push_back({{"time", "4/4"}, {"width", 700}});
        document = OpenScore(measures);
        TaviDoc(document).SetFinaleToThisDocument();
        ASSERT_TRUE(simhost::UpdateLayout(document));
        // Measures 4 to 6 must form system 2, and measure 7 must open system 3. A failed assertion
        // here stops the test before its body can run on a different layout.
        ASSERT_EQ(TaviStaffSystem::FindStaffSystemNum(4, 0, 1), 2);
        ASSERT_EQ(TaviStaffSystem::FindStaffSystemNum(7, 0, 1), 3);
        TaviSmartShape shape;
        shape.shapeType = kSmartShapeOctaveUp;
        shape.SetLeftGlobalEDUEndpoint(1, 2, 0, 0);
        shape.SetRightGlobalEDUEndpoint(1, 8, 0, 0);
        shape.left.y = 20;
        shape.right.y = 60;
        ASSERT_TRUE(shape.Commit());
        // The number is kept after the commit so that each test can load its own copy of the
        // stored shape.
        number = shape.GetCmper1();
    }
    utwobyte number = 0;
};

TEST_F(MiddlePieces, AMiddlePieceKeepsItsEndsInItsCentreShape) {
    TaviSmartShape piece(number);
    ASSERT_TRUE(piece.SetMiddlePart(TaviStaffSystem(2)));
    EXPECT_EQ(piece.Kind(), TaviSmartShape::kMiddlePiece);
    EXPECT_EQ(piece.MiddleSystem(), 2);
    EXPECT_EQ(OffsetsOf(piece), (Offsets{0, 20, 0, 60})) << "unset sides: X 0, the shape's own Y";

    // Only the side that is written changes: the left Y still falls back to the shape's 20 and the
    // right X to 0.
    piece.SetLeftX(15);
    piece.SetRightY(-30);
    EXPECT_EQ(OffsetsOf(piece), (Offsets{15, 20, 0, -30}));
    EXPECT_EQ(piece.Center().leftFlags, 0x4200) << "an 8va runs over";
    ASSERT_TRUE(piece.Commit());

    // A second object loaded by number shows that the commit stored the piece's values apart from
    // the whole shape's ends.
    TaviSmartShape again(number);
    EXPECT_EQ(again.left.y, 20) << "the whole shape is untouched";
    EXPECT_EQ(again.right.y, 60);
    ASSERT_TRUE(again.SetMiddlePart(TaviStaffSystem(2)));
    EXPECT_EQ(OffsetsOf(again), (Offsets{15, 20, 0, -30}));
}

// Systems 1 and 3 hold the shape's own ends, in measures 2 and 8. A refused call must leave an
// error pending and the kind unchanged.
TEST_F(MiddlePieces, OnlyASystemStrictlyInsideHasAMiddlePiece) {
    for (const utwobyte system : {1, 3}) {
        TaviSmartShape piece(number);
        EXPECT_FALSE(piece.SetMiddlePart(TaviStaffSystem(system))) << "system " << system;
        EXPECT_EQ(PendingText(),
                  "void TaviSmartShape::SetMiddlePart(const TaviStaffSystem &) | No center shape in system " +
                      std::to_string(system));
        EXPECT_EQ(piece.Kind(), TaviSmartShape::kWholeShape);
        // The pending error is freed and cleared so that the next pass reads only the error it
        // caused itself.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

// System 2 covers measures 4 to 6, so these spans touch its outermost measures. Sharing a single
// measure with an end is enough to rule out a middle piece, even though the shape fills the whole
// system.
TEST_F(MiddlePieces, ASystemWhereTheShapeStartsOrEndsHasNoMiddlePiece) {
    struct {
        const char* sentence;
        twobyte left, right;
    } const cases[] = {
        {"the shape starts in the system's first measure", 4, 8},
        {"the shape ends in the system's last measure", 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        TaviSmartShape shape;
        shape.shapeType = kSmartShapeOctaveUp;
        shape.SetLeftGlobalEDUEndpoint(1, c.left, 0, 0);
        shape.SetRightGlobalEDUEndpoint(1, c.right, 0, 0);
        ASSERT_TRUE(shape.Commit());
        EXPECT_FALSE(shape.SetMiddlePart(TaviStaffSystem(2)));
        EXPECT_EQ(PendingText(),
                  "void TaviSmartShape::SetMiddlePart(const TaviStaffSystem &) | No center shape in system 2");
        EXPECT_EQ(shape.Kind(), TaviSmartShape::kWholeShape);
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

} // namespace
