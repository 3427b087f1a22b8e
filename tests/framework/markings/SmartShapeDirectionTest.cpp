// Smart-shape directions and the places of shapes attached to entries: the direction by type, the
// part of its entry each end is measured from, which offsets count as active, and activating them.
#include "../entries/EntryFixture.h"

#include "host/smart_shapes.h"
#include "markings/TaviSmartShape.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Frames.h"
#include "simhost/Layout.h"

namespace {

constexpr uint32_t kFrozenDown = kEntryFreezeStem;
constexpr uint32_t kFrozenUp = kEntryFreezeStem | kEntryStemUp;

class ShapeDirections : public EntryTest {
protected:
    // Measure 1 of staff 1: a grace note (stem up), quarters with the stem down and up, a half
    // note (stem down). Measure 2: a grace note (stem down) and a whole note.
    void SetUp() override {
        EntryTest::SetUp();
        document = OpenScore(nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}}));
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
    static constexpr At kGraceUp{1, 0}, kQuarterDown{1, 1}, kQuarterUp{1, 2}, kHalfDown{1, 3}, kGraceDown{2, 0},
        kWhole{2, 1};

    ufourbyte Number(At at) const {
        return (*simhost::StoredEntries(document, 1, at.measure, 0))[size_t(at.slot)].entryNumber;
    }
    // A shape of type attached to the entries at from and to.
    TaviSmartShape OnEntries(twobyte type, At from, At to, uint32_t flags = kSmartShapeEntryAttached) const {
        TaviSmartShape shape;
        shape.shapeType = type;
        shape.flags = flags;
        shape.SetLeftEntryEndpoint(1, from.measure, Number(from), 0);
        shape.SetRightEntryEndpoint(1, to.measure, Number(to), 0);
        return shape;
    }

    int16_t document = 0;
};

TEST_F(ShapeDirections, DirectionsFollowTheType) {
    struct Row {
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
        shape.left.flags = 0x4200;
        EXPECT_EQ(shape.Direction(), 0) << "type " << type;
        EXPECT_EQ(shape.DefaultDirection(), 0) << "type " << type;
    }
}

TEST_F(ShapeDirections, ConnectionContextsOfSlurEnds) {
    struct Row {
        const char* sentence;
        twobyte type;
        At from, to;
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
        const TaviSmartShape shape = OnEntries(row.type, row.from, row.to);
        EXPECT_EQ(shape.GetLeftConnectionContext(), row.leftContext) << row.sentence;
        EXPECT_EQ(shape.GetRightConnectionContext(), row.rightContext) << row.sentence;
    }
}

TEST_F(ShapeDirections, ContextsOnlyForShapesOnEntriesAndTheEndsOfPieces) {
    const TaviSmartShape second = OnEntries(0, kQuarterDown, kHalfDown, kSmartShapeEntryAttached2);
    EXPECT_EQ(second.GetLeftConnectionContext(), 0);
    EXPECT_EQ(second.GetRightConnectionContext(), 0);

    TaviSmartShape first = OnEntries(0, kQuarterDown, kHalfDown);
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

TEST_F(ShapeDirections, ActiveOffsetsCarryTheDirectionAndTheContext) {
    struct Row {
        const char* sentence;
        uint16_t leftFlags;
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
    other.right.flags = 0x0001;
    EXPECT_TRUE(other.IsRightOffsetActive()) << "without contexts any flags count";
    other.right.flags = 0;
    EXPECT_FALSE(other.IsRightOffsetActive());

    TaviSmartShape last = OnEntries(0, kQuarterDown, kHalfDown);
    last.SetKind(TaviSmartShape::kLastSystemPiece);
    EXPECT_FALSE(last.IsLeftOffsetActive());
    last.right.contFlags = 0x4100;
    EXPECT_TRUE(last.IsLeftOffsetActive()) << "a last-system piece starts at the right continuation";
}

TEST_F(ShapeDirections, ActivatingStoresDirectionAndContextAtBothEnds) {
    TaviSmartShape slur = OnEntries(0, kQuarterDown, kHalfDown);
    slur.left.flags = 0x0003;
    EXPECT_FALSE(slur.OffsetsActive());
    slur.ActivateOffsets();
    EXPECT_EQ(slur.left.flags, 0x4106);
    EXPECT_EQ(slur.right.flags, 0x4107);
    EXPECT_TRUE(slur.OffsetsActive());
}

TEST_F(ShapeDirections, AShapeOnOneSystemIsNotActivatedWithoutItsDefaults) {
    TaviDoc(document).SetFinaleToThisDocument();
    ASSERT_TRUE(simhost::UpdateLayout(document));
    TaviSmartShape slur = OnEntries(0, kQuarterDown, kHalfDown);
    EXPECT_FALSE(slur.ActivateForKnownOffsets());
    EXPECT_EQ(slur.left.flags, 0);
    EXPECT_EQ(slur.right.flags, 0);
}

// Six wide measures, three to a system; quarter notes with the stem down in measures 3 and 4.
class ShapesOverSystems : public ShapeDirections {
protected:
    void SetUp() override {
        ShapeDirections::SetUp();
        nlohmann::json measures = nlohmann::json::array();
        for (int i = 0; i < 6; ++i)
            measures.push_back({{"time", "4/4"}, {"width", 700}});
        document = OpenScore(measures);
        Put(document, 1, 3, 0, {Note(1024, {0}, kFrozenDown)});
        Put(document, 1, 4, 0, {Note(1024, {0}, kFrozenDown)});
        TaviDoc(document).SetFinaleToThisDocument();
        ASSERT_TRUE(simhost::UpdateLayout(document));
        ASSERT_NE(TaviStaffSystem::FindStaffSystemNum(3, 0, 1), TaviStaffSystem::FindStaffSystemNum(4, 0, 1));
    }
};

TEST_F(ShapesOverSystems, AShapeOverSystemsGetsNoDefaultsButItsContexts) {
    TaviSmartShape slur = OnEntries(0, At{3, 0}, At{4, 0});
    ASSERT_TRUE(slur.SpansSystem());
    slur.PrepareEndPointsForEditing(1);
    EXPECT_FALSE(slur.DefaultsKnown());
    EXPECT_EQ(slur.left.flags, 0) << "nothing activated without defaults";
    EXPECT_FALSE(slur.IsEditable());

    EXPECT_TRUE(slur.ActivateForKnownOffsets());
    EXPECT_EQ(slur.left.flags, 0x4106);
    EXPECT_EQ(slur.right.flags, 0x4107);
    EXPECT_TRUE(slur.IsEditable());

    TaviSmartShape line = OnEntries(10, At{3, 0}, At{4, 0}, 0);
    EXPECT_FALSE(line.ActivateForKnownOffsets()) << "a measure shape";
}

} // namespace
