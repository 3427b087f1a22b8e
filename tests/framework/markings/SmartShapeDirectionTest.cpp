// Smart-shape directions and the places of shapes attached to entries: the direction by type, the
// part of its entry each end is measured from, which offsets count as active, and activating them.
#include "../entries/EntryFixture.h"
#include "../entries/StemDirections.h"
#include "SmartShapeOffsets.h"

#include "host/smart_shapes.h"
#include "markings/TaviSmartShape.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Frames.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

using smart_shape_test::Offsets;
using smart_shape_test::OffsetsOf;

namespace {

void SetSecondPoint(EMetricsAttachment& item, int32_t x2, int32_t y2) {
    item.x2 = x2;
    item.y2 = y2;
}

class ShapeDirections : public EntryTest {
protected:
    // Measure 1 of staff 1: a grace note (stem up), quarters with the stem down and up, a half
    // note (stem down). Measure 2: a grace note (stem down) and a whole note.
    void SetUp() override {
        EntryTest::SetUp();
        document = OpenScore(nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}}));
        // Stem directions are frozen, so the contexts expected below do not depend on what the
        // layout would choose for these pitches.
        Put(document, 1, 1, 0,
            {Note(256, {2}, kEntryGrace | kFrozenUp), Note(1024, {0}, kFrozenDown), Note(1024, {1}, kFrozenUp),
             Note(2048, {2}, kFrozenDown)});
        Put(document, 1, 2, 0, {Note(256, {2}, kEntryGrace | kFrozenDown), Note(4096, {0})});
    }

    // Where the entries of the fixture stand: (measure, slot).
    struct At {
        twobyte measure;
        int16_t slot;
    };
    // The slots follow the order of the notes put in SetUp, graces included. Adding or moving a
    // note there makes these names point at other entries.
    static constexpr At kGraceUp{1, 0}, kQuarterDown{1, 1}, kQuarterUp{1, 2}, kHalfDown{1, 3}, kGraceDown{2, 0},
        kWhole{2, 1};

    ufourbyte Number(At at) const {
        // Reads from the current value of document, so it also serves tests and derived fixtures
        // that open another score.
        return (*simhost::StoredEntries(document, 1, at.measure, 0))[size_t(at.slot)].entryNumber;
    }
    // A shape of type attached to the entries at from and to.
    TaviSmartShape OnEntries(twobyte type, At from, At to, uint32_t flags = kSmartShapeEntryAttached) const {
        // The ends point at entries whatever flags are passed. Tests use this to show that the
        // flags, and not the endpoints, decide how a shape is treated.
        TaviSmartShape shape;
        shape.shapeType = type;
        shape.flags = flags;
        shape.SetLeftEntryEndpoint(1, from.measure, Number(from), 0);
        shape.SetRightEntryEndpoint(1, to.measure, Number(to), 0);
        return shape;
    }

    int16_t document = 0;
};

// Direction 2 runs under and goes with flag 0x100; direction 1 runs over and goes with 0x200; 0 is
// no direction and sets no flag.
TEST_F(ShapeDirections, DirectionsFollowTheType) {
    struct Row {
        // Odd and even do not decide it: type 0 runs under and 1 over, but 18 runs over and 19
        // under. Types without a direction, and the invalid -1, give 0 for both values.
        twobyte type;
        twobyte direction;
        uint16_t flag;
    } rows[] = {
        {0, 2, 0x100},  {1, 1, 0x200},  {4, 2, 0x100},  {5, 1, 0x200},  {19, 2, 0x100},
        {18, 1, 0x200}, {22, 1, 0x200}, {23, 2, 0x100}, {40, 2, 0x100}, {41, 1, 0x200},
        {10, 0, 0},     {29, 0, 0},     {38, 0, 0},     {43, 0, 0},     {-1, 0, 0},
    };
    for (const Row& row : rows) {
        TaviSmartShape shape;
        shape.shapeType = row.type;
        EXPECT_EQ(shape.Direction(), row.direction) << "type " << row.type;
        EXPECT_EQ(shape.GetContinuationDirectionFlag(), row.flag) << "type " << row.type;
    }
}

TEST_F(ShapeDirections, AutomaticTypesHaveNoDirectionOffEntries) {
    for (const twobyte type : {15, 16, 42}) {
        TaviSmartShape shape;
        shape.shapeType = type;
        // Says active and over. It is still ignored, because an automatic type works its direction
        // out from the entries at its ends and this shape has none.
        shape.left.flags = 0x4200;
        EXPECT_EQ(shape.Direction(), 0) << "type " << type;
        EXPECT_EQ(shape.DefaultDirection(), 0) << "type " << type;
    }
}

// A context names the part of an entry that an end is measured from: 0 to 3 are on the noteheads,
// 4 to 7 on the stem and 12 and 13 on a single note. The table in
// DefaultEndsAreMeasuredFromThePartOfTheEntryTheContextNames gives the point for each.
TEST_F(ShapeDirections, ConnectionContextsOfSlurEnds) {
    struct Row {
        const char* sentence;
        twobyte type;
        At from, to;
        // The context depends on both entries. A quarter with the stem down takes its stem end, 6,
        // when the slur runs under to another stem-down note. As the right end of a slur from a
        // stem-up grace it gets 2, the notehead's bottom, to match the left end's 3.
        utwobyte leftContext, rightContext;
    } rows[] = {
        {"under, quarters with the stem down: stem ends", 0, kQuarterDown, kHalfDown, 6, 7},
        {"under, stems up: notehead bottoms", 0, kQuarterUp, kQuarterUp, 3, 3},
        {"under, a whole note at each end", 0, kWhole, kWhole, 3, 3},
        {"under, from a grace note with the stem up onto a stem down", 0, kGraceUp, kQuarterDown, 3, 2},
        {"under, from a grace note with the stem down", 0, kGraceDown, kHalfDown, 6, 7},
        {"under, from one grace note to another", 0, kGraceUp, kGraceDown, 3, 7},
        {"over, quarters with the stem up: stem tops", 1, kQuarterUp, kQuarterUp, 5, 4},
        {"over, stems down: notehead tops", 1, kQuarterDown, kHalfDown, 1, 1},
        {"over, a whole note", 9, kWhole, kWhole, 1, 1},
        {"note-attached types", 25, kQuarterDown, kQuarterUp, 13, 12},
        {"other types", 10, kQuarterDown, kQuarterUp, 0, 0},
    };
    for (const Row& row : rows) {
        // Some rows run from measure 2 back to measure 1 or start and end on one entry; the
        // contexts come from the entries and stems, not from their order in time.
        const TaviSmartShape shape = OnEntries(row.type, row.from, row.to);
        EXPECT_EQ(shape.GetLeftConnectionContext(), row.leftContext) << row.sentence;
        EXPECT_EQ(shape.GetRightConnectionContext(), row.rightContext) << row.sentence;
    }
}

TEST_F(ShapeDirections, ContextsOnlyForShapesOnEntriesAndTheEndsOfPieces) {
    // The entries are the ones that give 6 and 7 with the first attachment kind, so the zeros come
    // from the flag.
    const TaviSmartShape second = OnEntries(0, kQuarterDown, kHalfDown, kSmartShapeEntryAttached2);
    EXPECT_EQ(second.GetLeftConnectionContext(), 0);
    EXPECT_EQ(second.GetRightConnectionContext(), 0);

    TaviSmartShape first = OnEntries(0, kQuarterDown, kHalfDown);
    // A slur broken over systems is handled in pieces, and each piece touches an entry at one end.
    // The first keeps the left context 6, the last keeps the right context 7, and the loose end at
    // the system break has 0.
    first.SetKind(TaviSmartShape::kFirstSystemPiece);
    EXPECT_EQ(first.GetLeftConnectionContext(), 6);
    EXPECT_EQ(first.GetRightConnectionContext(), 0) << "the first system's piece has no right end on an entry";
    TaviSmartShape last = OnEntries(0, kQuarterDown, kHalfDown);
    last.SetKind(TaviSmartShape::kLastSystemPiece);
    EXPECT_EQ(last.GetLeftConnectionContext(), 0);
    EXPECT_EQ(last.GetRightConnectionContext(), 7);
}

TEST_F(ShapeDirections, WhichShapesCanHaveDefaultPlaces) {
    struct Row {
        const char* sentence;
        twobyte type;
        uint32_t flags;
        TaviSmartShape::ObjectKind kind;
        // Whether a default place can be worked out at all. It takes a whole shape; on entries
        // types 27 and 28 are excluded, and type 39 is refused even without an attachment flag,
        // where type 10 is accepted.
        bool can;
    } rows[] = {
        {"a measure shape", 10, 0, TaviSmartShape::kWholeShape, true},
        {"a slur on entries", 0, kSmartShapeEntryAttached, TaviSmartShape::kWholeShape, true},
        {"a piece of a slur", 0, kSmartShapeEntryAttached, TaviSmartShape::kFirstSystemPiece, false},
        {"type 27 on entries", 27, kSmartShapeEntryAttached, TaviSmartShape::kWholeShape, false},
        {"type 28 on entries", 28, kSmartShapeEntryAttached, TaviSmartShape::kWholeShape, false},
        {"the second attachment kind", 0, kSmartShapeEntryAttached2, TaviSmartShape::kWholeShape, false},
        {"type 39", kSmartShapeEntryOnly39, 0, TaviSmartShape::kWholeShape, false},
    };
    for (const Row& row : rows) {
        TaviSmartShape shape;
        shape.shapeType = row.type;
        shape.flags = row.flags;
        shape.SetKind(row.kind);
        EXPECT_EQ(shape.CanCalculateConnectionValue() != 0, row.can) << row.sentence;
    }
}

// The flags word is made of 0x4000 for active, 0x0100 or 0x0200 for the direction, and the context
// in the low bits: 0x4106 is active, under, context 6.
TEST_F(ShapeDirections, ActiveOffsetsCarryTheDirectionAndTheContext) {
    struct Row {
        const char* sentence;
        uint16_t leftFlags;
        // Offsets are distances from the point the context names. With 0x4103 they were taken from
        // the notehead's bottom, while this slur now starts at the stem end, context 6, so they no
        // longer apply.
        bool active;
    } rows[] = {
        {"direction, context 6 and active", 0x4106, true},
        {"another context", 0x4103, false},
        {"no direction", 0x4006, false},
        {"not active", 0x0106, false},
        {"nothing", 0, false},
    };
    for (const Row& row : rows) {
        TaviSmartShape slur = OnEntries(0, kQuarterDown, kHalfDown);
        slur.left.flags = row.leftFlags;
        EXPECT_EQ(slur.IsLeftOffsetActive() != 0, row.active) << row.sentence;
    }

    TaviSmartShape other = OnEntries(0, kQuarterDown, kHalfDown, kSmartShapeEntryAttached2);
    // Not even the active bit is set here. The second attachment kind has no context to match, so
    // anything but 0 counts.
    other.right.flags = 0x0001;
    EXPECT_TRUE(other.IsRightOffsetActive()) << "without contexts any flags count";
    other.right.flags = 0;
    EXPECT_FALSE(other.IsRightOffsetActive());

    TaviSmartShape last = OnEntries(0, kQuarterDown, kHalfDown);
    last.SetKind(TaviSmartShape::kLastSystemPiece);
    EXPECT_FALSE(last.IsLeftOffsetActive());
    // Set on the right end and read through the left one: the left edge of the last piece is the
    // continuation of the slur, and its state is kept in the right end's contFlags.
    last.right.contFlags = 0x4100;
    EXPECT_TRUE(last.IsLeftOffsetActive()) << "a last-system piece starts at the right continuation";
}

TEST_F(ShapeDirections, ActivatingStoresDirectionAndContextAtBothEnds) {
    TaviSmartShape slur = OnEntries(0, kQuarterDown, kHalfDown);
    // An old context without the active bit. Activating must replace the word as a whole, since
    // adding 6 to the leftover 3 would give 7.
    slur.left.flags = 0x0003;
    EXPECT_FALSE(slur.OffsetsActive());
    slur.ActivateOffsets();
    // 0x4000 active, 0x0100 for a slur running under, and the end's own context: 6 on the left, 7
    // on the right.
    EXPECT_EQ(slur.left.flags, 0x4106);
    EXPECT_EQ(slur.right.flags, 0x4107);
    EXPECT_TRUE(slur.OffsetsActive());
}

TEST_F(ShapeDirections, AShapeOnOneSystemIsNotActivatedWithoutItsDefaults) {
    TaviDoc(document).SetFinaleToThisDocument();
    // Without a layout there are no systems to tell that both ends lie on the same one.
    ASSERT_TRUE(simhost::UpdateLayout(document));
    TaviSmartShape slur = OnEntries(0, kQuarterDown, kHalfDown);
    // On one system the flags would declare the offsets valid while the default place is not
    // known, so the call refuses and leaves both words at 0. Across systems the same call
    // succeeds, as ShapesOverSystems shows.
    EXPECT_FALSE(slur.ActivateForKnownOffsets());
    EXPECT_EQ(slur.left.flags, 0);
    EXPECT_EQ(slur.right.flags, 0);
}

TEST_F(ShapeDirections, FlippingTurnsTheTypeAndTheContinuations) {
    TaviSmartShape under;
    under.shapeType = 0;
    // The left continuation is active and runs under, the right one is left at 0. Flipping trades
    // 0x0100 for 0x0200 and keeps 0x4000, but must not give the unset side a direction.
    under.left.contFlags = 0x4100;
    EXPECT_TRUE(under.Flip());
    EXPECT_EQ(under.shapeType, 1);
    EXPECT_EQ(under.left.contFlags, 0x4200) << "a set continuation runs over now";
    EXPECT_EQ(under.right.contFlags, 0) << "an unset one stays unset";
    // A second flip brings back the type and the continuation, so nothing is lost on the way.
    EXPECT_TRUE(under.Flip());
    EXPECT_EQ(under.shapeType, 0);
    EXPECT_EQ(under.left.contFlags, 0x4100);

    struct Row {
        const char* sentence;
        twobyte type;
        uint32_t flags;
    } kept[] = {
        {"attached to entries", 0, kSmartShapeEntryAttached},
        {"type 38", kSmartShapeEntryOnly38, 0},
        {"an automatic slur", 42, 0},
        {"a type without partner", 10, 0},
    };
    for (const Row& row : kept) {
        TaviSmartShape shape;
        shape.shapeType = row.type;
        shape.flags = row.flags;
        // A set continuation, so that a refused flip that had already turned this word would be
        // noticed. False has to mean that nothing was changed.
        shape.left.contFlags = 0x4100;
        EXPECT_FALSE(shape.Flip()) << row.sentence;
        EXPECT_EQ(shape.shapeType, row.type) << row.sentence;
        EXPECT_EQ(shape.left.contFlags, 0x4100) << row.sentence;
    }
}

TEST_F(ShapeDirections, ACommittedFlipReachesTheCentreShapesAndThePartsOwnCopies) {
    document = OpenScore(nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}}));
    TaviDoc(document).SetFinaleToThisDocument();
    TaviSmartShape made;
    made.shapeType = kSmartShapeOctaveUp; // over measure 2: one centre shape
    made.SetLeftGlobalEDUEndpoint(1, 1, 0, 0);
    made.SetRightGlobalEDUEndpoint(1, 3, 0, 0);
    ASSERT_TRUE(made.Commit());
    const utwobyte number = made.GetCmper1();
    ASSERT_EQ(TaviSmartShape(number).CenterShapes().size(), 1u);
    // The centre number is read from the map instead of being assumed; it is the second half of
    // the key under which the piece is loaded.
    const utwobyte centre = TaviSmartShape(number).CenterShapes().begin()->second.CenterNumber();
    TaviCenterShape piece(number, centre);
    ASSERT_TRUE(piece.Load());
    // Just the left side is set, active and over. After the flip it has to read 0x4100, while the
    // right side stays 0.
    piece.leftFlags = 0x4200;
    piece.leftY = 5;
    ASSERT_TRUE(piece.Commit());

    const int16_t part = simhost::Host::Get().AddPart(document, "Horn");
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(document, part));
    TaviSmartShape inPart(number);
    ASSERT_TRUE(inPart.ExistsInCurrentStaffView());
    // Committing while the part is current gives the part data of its own for this shape. From
    // then on a change to the score's shape alone would leave the part showing the old type.
    inPart.left.y = 7; // the part's own copy of the shape
    ASSERT_TRUE(inPart.Commit());
    // Back to the score, because the flip has to start from there and reach the part on its own.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(document, 0));

    TaviSmartShape flipped(number);
    ASSERT_TRUE(flipped.Flip());
    ASSERT_TRUE(flipped.Commit());
    // The part's copy has to be changed in the part's view; this checks that the view is put back
    // afterwards.
    EXPECT_EQ(simhost::Host::Get().CurrentPart(document), 0) << "the score view is current again";
    EXPECT_EQ(TaviSmartShape(number).shapeType, kSmartShapeOctaveDown);
    TaviCenterShape after(number, centre);
    ASSERT_TRUE(after.Load());
    EXPECT_EQ(after.leftFlags, 0x4100) << "the centre shape's set side runs under";
    EXPECT_EQ(after.rightFlags, 0);

    // The part's copy can be read only while its part is current.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(document, part));
    const TaviSmartShape partCopy(number);
    EXPECT_EQ(partCopy.shapeType, kSmartShapeOctaveDown) << "the part's copy is flipped too";
    // 7 was set in the part and not in the score. If the score's shape had simply been copied over
    // the part's, this offset would be gone.
    EXPECT_EQ(partCopy.left.y, 7) << "and keeps its own offsets";
}

// Six wide measures, three to a system; quarter notes with the stem down in measures 3 and 4.
class ShapesOverSystems : public ShapeDirections {
protected:
    void SetUp() override {
        // The base fixture opens its own score first; document is then replaced, so the named
        // places such as kQuarterDown do not apply here and the tests use At{3, 0} and At{4, 0}.
        ShapeDirections::SetUp();
        nlohmann::json measures = nlohmann::json::array();
        for (int i = 0; i < 6; ++i)
            measures.push_back({{"time", "4/4"}, {"width", 700}});
        document = OpenScore(measures);
        Put(document, 1, 3, 0, {Note(1024, {0}, kFrozenDown)});
        Put(document, 1, 4, 0, {Note(1024, {0}, kFrozenDown)});
        TaviDoc(document).SetFinaleToThisDocument();
        ASSERT_TRUE(simhost::UpdateLayout(document));
        // The tests need the system break between measures 3 and 4, so a layout without it fails
        // here and not in a less obvious place.
        ASSERT_NE(TaviStaffSystem::FindStaffSystemNum(3, 0, 1), TaviStaffSystem::FindStaffSystemNum(4, 0, 1));
    }
};

TEST_F(ShapesOverSystems, AShapeOverSystemsGetsNoDefaultsButItsContexts) {
    TaviSmartShape slur = OnEntries(0, At{3, 0}, At{4, 0});
    ASSERT_TRUE(slur.SpansSystem());
    // The argument asks for activation, but a slur over two systems has no default place to store,
    // so the flags stay 0.
    slur.PrepareEndPointsForEditing(1);
    EXPECT_FALSE(slur.DefaultsKnown());
    EXPECT_EQ(slur.left.flags, 0) << "nothing activated without defaults";
    EXPECT_FALSE(slur.IsEditable());

    // The counterpart of AShapeOnOneSystemIsNotActivatedWithoutItsDefaults: across systems
    // activation goes ahead without defaults. Both quarters have their stems down and the slur
    // runs under, hence contexts 6 and 7.
    EXPECT_TRUE(slur.ActivateForKnownOffsets());
    EXPECT_EQ(slur.left.flags, 0x4106);
    EXPECT_EQ(slur.right.flags, 0x4107);
    EXPECT_TRUE(slur.IsEditable());

    // The ends name the same two entries, but with flags 0 the shape does not count as attached to
    // them.
    TaviSmartShape line = OnEntries(10, At{3, 0}, At{4, 0}, 0);
    EXPECT_FALSE(line.ActivateForKnownOffsets()) << "a measure shape";
}

// The host's metrics of the fixture's entries, drawn at 100 %: the noteheads of every entry in
// (100, 60) - (124, 36), its one note centred at 48 and (100 + 24) wide, the stem down at the left
// (90, 40) - (92, -50). The attachment records of a shape are added per entry (note -1) and note
// slot.
class DefaultPlaces : public ShapeDirections {
protected:
    // The two points of an attachment record: x, y is the end itself, and x2, y2 is a second point
    // that gives the line at that end its direction.
    struct Record {
        int32_t x, y, x2, y2;
    };

    void SetUp() override {
        ShapeDirections::SetUp();
        TaviDoc(document).SetFinaleToThisDocument();
        ASSERT_TRUE(simhost::UpdateLayout(document));
        // Each entry gets the same rectangles, whatever its pitch or stem, so the expected numbers
        // can be worked out by hand. Heights grow upwards: the noteheads' top is 60, their bottom
        // 36, and the stem ends at -50.
        simhost::SetEntryMetricsHook([](int16_t, int16_t, uint32_t, EEntryMetrics2014& metrics) {
            metrics.head.noteRect = ERECT{100, 60, 124, 36};
            metrics.head.stemRect = ERECT{90, 40, 92, -50};
            // A rest has no notes, so there is no first note to fill in.
            if (metrics.head.noteCount > 0) {
                metrics.notes[0].vertical = 48;
                metrics.notes[0].horizontal = 100;
                metrics.notes[0].width = 24;
            }
        });
        // The hook looks into records each time it is asked, so a test can attach or clear records
        // after SetUp and the next query sees the change.
        simhost::SetEntryAttachmentsHook(
            [this](int16_t, int16_t, uint32_t entry, int16_t note, std::vector<EMetricsAttachment>& list) {
                const auto found = records.find({entry, note});
                if (found == records.end()) return;
                for (const auto& [shape, record] : found->second) {
                    EMetricsAttachment item{};
                    // Tag and shape number together mark whose record it is; an entry can carry
                    // attachments of several shapes.
                    item.type = int32_t(tag::SmartShape);
                    item.subtype = shape;
                    item.x = record.x;
                    item.y = record.y;
                    SetSecondPoint(item, record.x2, record.y2);
                    list.push_back(item);
                }
            });
    }
    // Gives the entry at (or its note at slot) the attachment record of shape.
    void Attach(const TaviSmartShape& shape, At at, Record record, int16_t note = -1) {
        // Filed under the shape's present number, so a shape has to have its final number before
        // its records are attached.
        records[{Number(at), note}].emplace_back(int32_t(shape.GetCmper1()), record);
    }
    twobyte NoteIDAt(At at) const {
        return (*simhost::StoredEntries(document, 1, at.measure, 0))[size_t(at.slot)].notes[0].noteID;
    }

    std::map<std::pair<uint32_t, int16_t>, std::vector<std::pair<int32_t, Record>>> records;
};

// Each end gives a line from its point to its second point. When the right point is on the left of
// the left line and the left point on the right of the right line, the slur runs under; the
// reverse runs over. When both points are on the same side, the direction flag of the left end
// decides, and without one the result is 0.
TEST_F(DefaultPlaces, AutomaticSlursTakeTheirDirectionFromTheAttachmentPoints) {
    struct Row {
        const char* sentence;
        Record left, right;
        uint16_t leftFlags;
        // First row: the left line runs from (0, 0) to (-10, 0), and looking along it the point
        // (100, -50) is on the left. The right line runs from (100, -50) to (90, -50) and has (0,
        // 0) on its right, so the direction is 2. In the third row (0, 0) lies exactly on the line
        // through (100, 50) and (90, 45), which counts as left and gives 1.
        twobyte direction;
    } rows[] = {
        {"the right point below the left line, the left point below the right one",
         {0, 0, -10, 0},
         {100, -50, 90, -50},
         0,
         2},
        {"the right point above the left line, the left point above the right one",
         {0, 0, -10, 0},
         {100, 50, 90, 50},
         0,
         1},
        {"the left point on the right line counts as on its left", {0, 0, -10, 0}, {100, 50, 90, 45}, 0, 1},
        {"the right point on the left line counts as on its left", {0, 0, -10, 0}, {100, 0, 90, -50}, 0, 2},
        {"the lines disagree: the left end's over flag decides", {0, 0, -10, 0}, {100, -50, 110, -50}, 0x4200, 1},
        {"the lines disagree: the left end's under flag decides", {0, 0, -10, 0}, {100, -50, 110, -50}, 0x4100, 2},
        {"the lines disagree and no flag", {0, 0, -10, 0}, {100, -50, 110, -50}, 0x4000, 0},
    };
    for (const Row& row : rows) {
        // The slurs of all rows share one number, so records left from an earlier row would be
        // found for the next one too.
        records.clear();
        TaviSmartShape slur = OnEntries(15, kQuarterDown, kHalfDown);
        slur.left.flags = row.leftFlags;
        Attach(slur, kQuarterDown, row.left);
        Attach(slur, kHalfDown, row.right);
        EXPECT_EQ(slur.DefaultDirection(), row.direction) << row.sentence;
        EXPECT_EQ(slur.Direction(), row.direction) << row.sentence;
    }
}

TEST_F(DefaultPlaces, AnAutomaticDirectionIsWorkedOutOnceAndNeedsBothRecords) {
    TaviSmartShape slur = OnEntries(16, kQuarterDown, kHalfDown);
    // The over flag is a fallback for lines that disagree. It does not stand in for a missing
    // record, and it loses to lines that agree: the result below is 0 first and then 2.
    slur.left.flags = 0x4200;
    Attach(slur, kQuarterDown, {0, 0, -10, 0});
    EXPECT_EQ(slur.Direction(), 0) << "the right entry has no record of the shape";

    Attach(slur, kHalfDown, {100, -50, 90, -50});
    // The earlier 0 was not kept, so the direction is worked out again once both records are
    // there.
    EXPECT_EQ(slur.Direction(), 2);
    records.clear();
    EXPECT_EQ(slur.Direction(), 2) << "kept in the shape";
    // DefaultDirection works from the records each time and finds none; Direction still answers
    // with the value it kept.
    EXPECT_EQ(slur.DefaultDirection(), 0);
    slur.InitLocal();
    EXPECT_EQ(slur.Direction(), 0) << "forgotten with the loaded state";
}

// A default offset is the attachment point minus the point the context names. Context 0 gives 130
// - 113 = 17 and 80 - 60 = 20; context 6 gives 130 - 92 = 38 and 80 - (-50) = 130.
TEST_F(DefaultPlaces, DefaultEndsAreMeasuredFromThePartOfTheEntryTheContextNames) {
    TaviSmartShape slur = OnEntries(0, kQuarterDown, kHalfDown);
    Attach(slur, kQuarterDown, {130, 80, 0, 0});
    // A second record for note slot 0 with other coordinates. Contexts 12 and 13 measure from this
    // one, the lower ones from the entry's record, so using the wrong record changes the result.
    Attach(slur, kQuarterDown, {140, 60, 0, 0}, 0);
    const twobyte note = NoteIDAt(kQuarterDown);
    // A note ID of 0 selects no single note, so the rows for contexts 12 and 13 need one that is
    // not 0.
    ASSERT_NE(note, 0);
    struct Row {
        utwobyte context;
        twobyte noteID;
        bool found;
        twobyte x, y;
    } rows[] = {
        {0, 0, true, 130 - 113, 80 - 60},     // left notehead: centre 100 + 13, top
        {1, 0, true, 130 - 108, 80 - 60},     // right notehead reaches the stem: centre 90 + 18, top
        {2, 0, true, 130 - 108, 80 - 36},     // bottom of the notes
        {3, 0, true, 130 - 113, 80 - 36},     // left notehead's bottom
        {4, 0, true, 130 - 90, 80 - 40},      // stem: left edge, top
        {5, 0, true, 130 - 92, 80 - 40},      // right edge, top
        {6, 0, true, 130 - 92, 80 + 50},      // right edge, bottom
        {7, 0, true, 130 - 90, 80 + 50},      // left edge, bottom
        {12, note, true, 140 - 100, 60 - 48}, // the note: its left edge, its height
        {13, note, true, 140 - 124, 60 - 48}, // its right edge
        {8, 0, false, 0, 0},
        {11, 0, false, 0, 0},
        {14, 0, false, 0, 0},
        {0, twobyte(note + 5), false, 0, 0},
    };
    const TaviEntryPtr entry = slur.LeftEntry();
    for (const Row& row : rows) {
        // Start values that no row expects, so an output left unwritten cannot pass for a result.
        twobyte x = -999, y = -999;
        EXPECT_EQ(slur.CalculateDefaultEndpointPosition(entry, row.noteID, row.context, x, y) != 0, row.found)
            << "context " << row.context;
        if (!row.found) continue;
        EXPECT_EQ(x, row.x) << "context " << row.context;
        EXPECT_EQ(y, row.y) << "context " << row.context;
    }
}

TEST_F(DefaultPlaces, NoDefaultWithoutTheShapesRecordOrOnARest) {
    // Replaces the fixture's second measure by a rest, so entries must be looked up after this
    // line and the layout brought up to date.
    Put(document, 1, 2, 0, {Rest(4096)});
    ASSERT_TRUE(simhost::UpdateLayout(document));
    TaviSmartShape slur = OnEntries(0, kQuarterDown, At{2, 0});
    // The rest gets a valid record, so the first refusal below is due to the rest itself and the
    // second, on a real note, to the missing record.
    Attach(slur, At{2, 0}, {130, 80, 0, 0});
    twobyte x = 0, y = 0;
    EXPECT_FALSE(slur.CalculateDefaultEndpointPosition(slur.RightEntry(), 0, 3, x, y)) << "a rest";
    EXPECT_FALSE(slur.CalculateDefaultEndpointPosition(slur.LeftEntry(), 0, 3, x, y)) << "no record";
    Attach(slur, kQuarterDown, {130, 80, 0, 0});
    EXPECT_TRUE(slur.CalculateDefaultEndpointPosition(slur.LeftEntry(), 0, 3, x, y));

    // The left end could be worked out by now, but the right end is still a rest. Defaults are
    // known for both ends or not at all, so the left flags stay 0 as well.
    slur.PrepareEndPointsForEditing(1);
    EXPECT_FALSE(slur.DefaultsKnown());
    EXPECT_EQ(slur.left.flags, 0);
    EXPECT_FALSE(slur.IsEditable()) << "a rest at an end leaves the shape's place to the host";
}

TEST_F(DefaultPlaces, PreparingForEditingServesOrStoresTheDefaults) {
    // Left end, context 6: 130 - 92 = 38 and 80 + 50 = 130. Right end, context 7: 150 - 90 = 60
    // and 70 + 50 = 120.
    const auto prepared = [this](twobyte activate) {
        TaviSmartShape slur = OnEntries(0, kQuarterDown, kHalfDown); // contexts 6 and 7
        Attach(slur, kQuarterDown, {130, 80, 0, 0});
        Attach(slur, kHalfDown, {150, 70, 0, 0});
        slur.PrepareEndPointsForEditing(activate);
        return slur;
    };
    const TaviSmartShape served = prepared(0);
    EXPECT_TRUE(served.DefaultsKnown());
    EXPECT_TRUE(served.IsEditable());
    EXPECT_EQ(served.left.flags, 0) << "the offsets stay inactive";
    EXPECT_EQ(served.left.x, 0);
    // The defaults are handed out as the shape's offsets while its own fields still hold 0, so
    // committing the shape now would not write them.
    EXPECT_EQ(OffsetsOf(served), (Offsets{38, 130, 60, 120}));

    const TaviSmartShape stored = prepared(1);
    // With activation the same numbers go into the fields, together with flags that name the
    // contexts they were measured from. One without the other would put the ends in the wrong
    // place.
    EXPECT_EQ(stored.left.flags, 0x4106);
    EXPECT_EQ(stored.right.flags, 0x4107);
    EXPECT_EQ(stored.left.x, 38);
    EXPECT_EQ(stored.left.y, 130);
    EXPECT_EQ(stored.right.x, 60);
    EXPECT_EQ(stored.right.y, 120);
    EXPECT_EQ(OffsetsOf(stored), (Offsets{38, 130, 60, 120}));

    TaviSmartShape active = OnEntries(0, kQuarterDown, kHalfDown);
    active.ActivateOffsets();
    // The default for this end would be 38, so the 5 found at the end shows that offsets already
    // active are not overwritten, even when activation is asked for and both records exist.
    active.left.x = 5;
    Attach(active, kQuarterDown, {130, 80, 0, 0});
    Attach(active, kHalfDown, {150, 70, 0, 0});
    active.PrepareEndPointsForEditing(1);
    EXPECT_FALSE(active.DefaultsKnown()) << "active offsets are the user's already";
    EXPECT_EQ(active.left.x, 5);
}

} // namespace
