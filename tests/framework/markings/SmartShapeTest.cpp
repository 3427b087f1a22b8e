// Smart shapes: measure records in every measure a shape touches, centre shapes for the measures
// inside it, the measures' smart-shape flag, and the records kept in step when a shape is
// committed again, moved or deleted.
#include "FrameworkTest.h"
#include "testsupport/ScoreBuilder.h"

#include "host/records_score.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "markings/TaviSmartShape.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

namespace {

using simhost::Host;

// The helpers read records from the simulated host by key instead of asking the shape object, so a
// shape whose own state is right but whose stored records are wrong still fails a test.
class SmartShapeTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = testsupport::ScoreBuilder("Shapes").Staves(2).Measures(5).Open();
        ASSERT_NE(document, 0);
    }
    // A new 8va on staff 1 from (first, 0) to (last, 2048), committed.
    static utwobyte Committed(twobyte first, twobyte last, twobyte type = kSmartShapeOctaveUp) {
        TaviSmartShape shape;
        shape.shapeType = type;
        shape.SetLeftGlobalEDUEndpoint(1, first, 0, 0);
        shape.SetRightGlobalEDUEndpoint(1, last, 2048, 0);
        // EXPECT and not ASSERT, because a fatal gtest assertion needs a function that returns
        // void. After a failed commit the number is still returned, so it is no proof that the
        // shape was stored.
        EXPECT_TRUE(shape.Commit());
        return shape.GetCmper1();
    }
    // The measure's record of shape, or nullopt when it has none.
    std::optional<EDTSmartShapeMeas> RecordIn(twobyte measure, utwobyte shape) const {
        // The search takes a measure's records as numbered from 0 without gaps, so the first key
        // with no record ends it. A record at position 20 or later would count as absent.
        for (uint16_t inci = 0; inci < 20; ++inci) {
            const auto bytes =
                Host::Get().GetRecord(document, tag::SmartShapeMeas, EDataID{{utwobyte(measure), inci, 0, 0}});
            if (!bytes) return std::nullopt;
            EDTSmartShapeMeas record{};
            // The smaller size wins: a short record leaves the zeroed tail of the struct as it is,
            // and a long one cannot overrun it.
            std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof record));
            if (utwobyte(record.shapeID) == shape) return record;
        }
        return std::nullopt;
    }
    bool CenterExists(utwobyte shape, twobyte center) const {
        return Host::Get().GetRecord(document, tag::CenterShape, EDataID{{shape, utwobyte(center), 0, 0}}).has_value();
    }
    static bool MeasureFlag(twobyte measure) {
        const TaviMeas meas(utwobyte(measure), 1);
        return (meas.measFlags1 & kMeas1SmartShapes) != 0;
    }

    int16_t document = 0;
};

TEST_F(SmartShapeTest, CommitWritesARecordPerMeasureAndCentreShapesInside) {
    const utwobyte number = Committed(1, 4);
    ASSERT_NE(number, 0);
    for (twobyte measure = 1; measure <= 5; ++measure) {
        const auto record = RecordIn(measure, number);
        const bool touched = measure <= 4;
        EXPECT_EQ(record.has_value(), touched) << "measure " << measure;
        EXPECT_EQ(MeasureFlag(measure), touched) << "measure " << measure;
        // The EXPECT above does not stop the test, so a missing record has to be skipped here
        // before it is dereferenced.
        if (!record) continue;
        // Inside means strictly between the end measures: for 1 to 4 that is 2 and 3. Measures 1
        // and 4 have a record whose centerID is 0, and measure 5 has no record.
        const bool inside = measure == 2 || measure == 3;
        EXPECT_EQ(record->centerID != 0, inside) << "measure " << measure;
        if (inside) {
            EXPECT_TRUE(CenterExists(number, record->centerID)) << "measure " << measure;
        }
    }

    // Made from the number alone, this object has to rebuild its assignment from the document. Its
    // centres are keyed by measure, so the first key is 2, the first measure inside.
    TaviSmartShape loaded(number);
    ASSERT_TRUE(loaded.IsLoaded());
    EXPECT_EQ(loaded.AssignedLeftMeasure(), 1);
    EXPECT_EQ(loaded.AssignedRightMeasure(), 4);
    ASSERT_EQ(loaded.CenterShapes().size(), 2u);
    EXPECT_EQ(loaded.CenterShapes().begin()->first, 2);
}

TEST_F(SmartShapeTest, CommittingAnUnchangedShapeKeepsItsRecordsAndCentres) {
    const utwobyte number = Committed(1, 3);
    const twobyte centre = RecordIn(2, number)->centerID;
    TaviSmartShape again(number);
    // A vertical change leaves the end measures at 1 and 3, so the set of touched measures stays
    // the same and the shape's own record is what has to be saved.
    again.left.y = 24;
    // The measure records and centre shapes are not written again: writes to them would fail.
    for (const char* function : {"FX_SaveEData", "FX_CreateEData", "FX_DeleteEData"}) {
        Host::Get().FailCall(function, tag::SmartShapeMeas);
        Host::Get().FailCall(function, tag::CenterShape);
    }
    ASSERT_TRUE(again.Commit());
    Host::Get().ClearFaults();
    EXPECT_EQ(RecordIn(2, number)->centerID, centre);
    EXPECT_TRUE(CenterExists(number, centre));
    EXPECT_EQ(TaviSmartShape(number).left.y, 24);
}

TEST_F(SmartShapeTest, MovingTheEndsRewritesTheMeasuresTheShapeLeftOrReached) {
    const utwobyte number = Committed(1, 4);
    // Both centre numbers are read before the move, since the commit changes or removes the
    // records that hold them.
    const twobyte oldSecond = RecordIn(2, number)->centerID;
    const twobyte oldThird = RecordIn(3, number)->centerID;
    TaviSmartShape moved(number);
    // Going from 1-4 to 2-5 changes the inside from measures 2 and 3 to 3 and 4. So measure 1
    // loses its record, 2 loses its centre, 3 is unchanged, 4 gains a centre and 5 gains a record.
    moved.left.measure = 2;
    moved.right.measure = 5;
    ASSERT_TRUE(moved.Commit());

    EXPECT_FALSE(RecordIn(1, number).has_value());
    EXPECT_FALSE(MeasureFlag(1)) << "the measure's last record went";
    EXPECT_EQ(RecordIn(2, number)->centerID, 0) << "the new first measure names no centre";
    EXPECT_FALSE(CenterExists(number, oldSecond));
    EXPECT_EQ(RecordIn(3, number)->centerID, oldThird) << "a measure still inside keeps its centre";
    EXPECT_NE(RecordIn(4, number)->centerID, 0) << "the old last measure is inside now";
    EXPECT_EQ(RecordIn(5, number)->centerID, 0);
    EXPECT_TRUE(MeasureFlag(5));
    EXPECT_EQ(moved.AssignedLeftMeasure(), 2);
}

TEST_F(SmartShapeTest, DeleteRemovesRecordsAndFlagsButLeavesOtherShapes) {
    const utwobyte first = Committed(1, 3);
    // The second shape shares measure 3 with the end of the first, so deleting the first must
    // leave that measure's flag set.
    const utwobyte second = Committed(3, 3, kSmartShapeOctaveDown);
    EXPECT_EQ(RecordIn(3, second)->centerID, 0) << "a shape inside one measure has no centre";
    const twobyte centre = RecordIn(2, first)->centerID;
    TaviSmartShape shape(first);
    ASSERT_TRUE(shape.Delete());
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::SmartShape, EDataID{{first, 0, 0, 0}}).has_value());
    EXPECT_FALSE(RecordIn(1, first).has_value());
    EXPECT_FALSE(RecordIn(2, first).has_value());
    EXPECT_FALSE(CenterExists(first, centre));
    EXPECT_FALSE(MeasureFlag(1));
    EXPECT_FALSE(MeasureFlag(2));
    EXPECT_TRUE(MeasureFlag(3)) << "the other shape's record stays";
    EXPECT_TRUE(RecordIn(3, second).has_value());
}

TEST_F(SmartShapeTest, AShapeEndingBeforeItStartsIsOnlyRecordedAsAssigned) {
    TaviSmartShape shape;
    shape.SetLeftGlobalEDUEndpoint(1, 3, 0, 0);
    shape.SetRightGlobalEDUEndpoint(1, 2, 0, 0);
    // AssignToMeasures is called directly, without a commit. Going from 3 to 2 covers no measure,
    // so neither flag is set, yet the ends are remembered as given, unswapped.
    ASSERT_TRUE(shape.AssignToMeasures(0));
    EXPECT_EQ(shape.AssignedLeftMeasure(), 3);
    EXPECT_EQ(shape.AssignedRightMeasure(), 2);
    EXPECT_FALSE(MeasureFlag(2));
    EXPECT_FALSE(MeasureFlag(3));
}

TEST_F(SmartShapeTest, DeletingFromMeasuresNeverAssignedIsAnError) {
    TaviSmartShape shape;
    EXPECT_FALSE(shape.DeleteFromMeasures(1, 0));
    // ASSERT, because the next line dereferences the pointer. The failure shows in two ways: in
    // the return value and in the pending exception, whose location text must match exactly.
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "TaviSmartShape::DeleteFromMeasures");
}

TEST_F(SmartShapeTest, RelinkingWritesTheRecordsAgainWithTheirCentreNumbers) {
    const utwobyte number = Committed(1, 4);
    // Measure 2's centre shape is renumbered 9, as a document that lost other centres holds it.
    const auto record = RecordIn(2, number);
    ASSERT_TRUE(record);
    auto centre =
        Host::Get().GetRecord(document, tag::CenterShape, EDataID{{number, utwobyte(record->centerID), 0, 0}});
    ASSERT_TRUE(centre);
    // The value 36 in the first two bytes marks this centre, so that a centre created afresh under
    // number 9 could be told from the one that was kept.
    const int16_t leftX = 36;
    std::memcpy(centre->data(), &leftX, sizeof leftX);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::CenterShape, EDataID{{number, 9, 0, 0}}, *centre));
    // RecordIn returns a copy without its position, so the raw records are searched again for the
    // key under which the changed one must be put back. Running out of records ends the test at
    // the assertion.
    for (uint16_t inci = 0; inci < 20; ++inci) {
        const EDataID key{{2, inci, 0, 0}};
        auto bytes = Host::Get().GetRecord(document, tag::SmartShapeMeas, key);
        ASSERT_TRUE(bytes);
        EDTSmartShapeMeas stored{};
        std::memcpy(&stored, bytes->data(), sizeof stored);
        if (utwobyte(stored.shapeID) != number) continue;
        stored.centerID = 9;
        std::memcpy(bytes->data(), &stored, sizeof stored);
        ASSERT_TRUE(Host::Get().PutRecord(document, tag::SmartShapeMeas, key, *bytes));
        break;
    }

    // Loaded after the records were edited, so the object picks up centre 9 from the document.
    TaviSmartShape shape(number);
    ASSERT_TRUE(shape.IsLoaded());
    ASSERT_TRUE(shape.Relink());
    const auto relinked = RecordIn(2, number);
    ASSERT_TRUE(relinked);
    EXPECT_EQ(relinked->centerID, 9);
    const auto kept = Host::Get().GetRecord(document, tag::CenterShape, EDataID{{number, 9, 0, 0}});
    ASSERT_TRUE(kept);
    int16_t keptX = 0;
    std::memcpy(&keptX, kept->data(), sizeof keptX);
    EXPECT_EQ(keptX, 36);
}

TEST_F(SmartShapeTest, FlipTypesAndKinds) {
    struct Row {
        const char* sentence;
        twobyte type;
        ufourbyte flags;
        twobyte flipped;
        bool entryAnchored;
    };
    // Types 12 and 13 flip into each other, as do 40 and 41. Either attachment flag turns flipping
    // off: type 12 gives 13 without flags but stays 12 when attached. Types 38 and 39 count as
    // anchored with no flag set at all.
    const Row rows[] = {
        {"type 12 flips to 13", 12, 0, 13, false},
        {"type 13 flips back to 12", 13, 0, 12, false},
        {"an 8va flips to an 8vb", kSmartShapeOctaveUp, 0, kSmartShapeOctaveDown, false},
        {"type 10 never flips", 10, 0, 10, false},
        {"a shape attached to entries keeps its type", 12, kSmartShapeEntryAttached, 12, true},
        {"the second attachment kind counts as attached", 0, kSmartShapeEntryAttached2, 0, true},
        {"type 38 is anchored to entries and never flips", 38, 0, 38, true},
        {"type 39 is anchored to entries and never flips", 39, 0, 39, true},
        {"type 40 flips to 41", 40, 0, 41, false},
        {"type 41 flips back to 40", 41, 0, 40, false},
        {"type 42, the last one, never flips", 42, 0, 42, false},
        {"type 37 flips to 36", 37, 0, 36, false},
        {"a type beyond the table keeps itself", 50, 0, 50, false},
    };
    for (const Row& row : rows) {
        TaviSmartShape shape;
        shape.shapeType = row.type;
        shape.flags = row.flags;
        EXPECT_EQ(shape.FlipType(), row.flipped) << row.sentence;
        EXPECT_EQ(shape.IsEntryAnchored() != 0, row.entryAnchored) << row.sentence;
    }
}

TEST_F(SmartShapeTest, OnlySlursCanBeMadeFromAType) {
    TaviSmartShape slur;
    slur.InitializeForType(1);
    const uint32_t slurFlags = slur.flags; // a copy: the packed field is not aligned for a reference
    EXPECT_EQ(slurFlags, kSmartShapeNewSlurFlags);
    EXPECT_EQ(slur.left.flags, kSmartShapeEndOffsetsActive);
    // Checked before the second shape is tried, because the failure there leaves its exception
    // pending in the same static pointer.
    EXPECT_EQ(Tavi::pException, nullptr);
    TaviSmartShape line;
    line.InitializeForType(kSmartShapeOctaveUp);
    EXPECT_EQ(line.shapeType, kSmartShapeOctaveUp);
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "void TaviSmartShape::InitializeForType(const twobyte)");
}

} // namespace
