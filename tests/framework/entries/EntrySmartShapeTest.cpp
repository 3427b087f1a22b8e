// The smart shapes anchored to an entry: slurs that start or end there, and the shapes' ends
// moved with their marks onto another entry.
#include "EntryFixture.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/records_score.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "markings/TaviSmartShape.h"
#include "score/TaviMeas.h"

#include <cstring>
#include <vector>

namespace {

using simhost::Host;

// The checks read what the host has stored, through Stored and MarksOn, and not the entries of an
// open frame. Changes made through a frame therefore have to be saved with SaveTGF before a test
// looks at them.
class EntrySmartShapes : public EntryTest {
protected:
    // Three measures; staff 1: four quarter notes in each.
    void SetUp() override {
        EntryTest::SetUp();
        document = OpenScore(nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}}));
        for (int16_t measure = 1; measure <= 3; ++measure)
            Put(document, 1, measure, 0, {Note(1024, {0}), Note(1024, {1}), Note(1024, {2}), Note(1024, {3})});
    }
    // Returns a copy of the entry as it is stored at the time of the call. The measure must hold
    // entries, and slot runs from 0 to 3 here.
    EXENTRY Stored(int16_t measure, int16_t slot) const {
        return (*simhost::StoredEntries(document, 1, measure, 0))[size_t(slot)];
    }
    // Entry numbers are looked up, not assumed, since the tests do not set them when they put the
    // entries.
    ufourbyte Number(int16_t measure, int16_t slot) const { return Stored(measure, slot).entryNumber; }
    bool Flagged(int16_t measure, int16_t slot) const {
        return (Stored(measure, slot).flags2 & kEntry2SmartShapeMarks) != 0;
    }
    // The 32-bit entry number fills the first two 16-bit words of the key and the incidence is the
    // third. Entry 5, incidence 1 gives the words 5, 0, 1 on a little-endian machine.
    static EDataID DetailKey(ufourbyte entryNumber, utwobyte inci) {
        EDataID id{};
        std::memcpy(&id.word[0], &entryNumber, sizeof entryNumber);
        id.word[2] = inci;
        return id;
    }
    // Lists the shape numbers in incidence order. Incidences have no gaps, so the first one
    // missing ends the walk; 20 is just an upper bound for the loop.
    std::vector<int16_t> MarksOn(ufourbyte entryNumber, uint32_t markTag = tag::SmartShapeAssign) const {
        std::vector<int16_t> shapes;
        for (utwobyte inci = 0; inci < 20; ++inci) {
            const auto bytes = Host::Get().GetRecord(document, markTag, DetailKey(entryNumber, inci));
            if (!bytes) break;
            EDTSmartShapeEntMark mark{};
            // Copies no more than the record holds, so a shorter record leaves the rest of the
            // zeroed mark at 0.
            std::memcpy(&mark, bytes->data(), std::min(bytes->size(), sizeof mark));
            shapes.push_back(mark.shapeID);
        }
        return shapes;
    }
    // A shape of type on staff 1 attached to the entries (leftMeasure, leftSlot) and
    // (rightMeasure, rightSlot), with its marks.
    utwobyte Attached(twobyte leftMeasure, twobyte leftSlot, twobyte rightMeasure, twobyte rightSlot,
                      twobyte type = 0) const {
        TaviSmartShape shape;
        shape.shapeType = type;
        shape.flags = kSmartShapeEntryAttached;
        shape.SetLeftEntryEndpoint(1, leftMeasure, Number(leftMeasure, leftSlot), 0);
        shape.SetRightEntryEndpoint(1, rightMeasure, Number(rightMeasure, rightSlot), 0);
        // Commit comes first because the marks made by AssignToEntries store the shape's number.
        // These are EXPECT and not ASSERT because a fatal assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(shape.Commit());
        EXPECT_TRUE(shape.AssignToEntries());
        return shape.GetCmper1();
    }
    // Builds the measure object anew at each call, so the answer is the flag as stored now.
    static bool MeasureFlag(twobyte measure) {
        return (TaviMeas(utwobyte(measure), 1).measFlags1 & kMeas1SmartShapes) != 0;
    }

    int16_t document = 0;
};

TEST_F(EntrySmartShapes, SlursStartAndEndAtTheirEndEntriesOnly) {
    Attached(1, 0, 1, 2);     // a slur
    Attached(1, 1, 1, 3, 12); // a shape that is no slur
    Attached(1, 3, 2, 0, 1);  // a slur of the other direction into the next measure
    struct Row {
        twobyte measure;
        twobyte slot;
        bool starts;
        bool ends;
    };
    // Slot 1 starts the shape of type 12 and slot 3 ends it, yet both of those answers are false.
    // Slot 3 counts as a start because of the slur into measure 2, whose end is slot 0 there.
    const Row rows[] = {{1, 0, true, false}, {1, 1, false, false}, {1, 2, false, true},
                        {1, 3, true, false}, {2, 0, false, true},  {2, 1, false, false}};
    const TaviTGFPtr first(1, 1, 0, document), second(1, 2, 0, document);
    for (const Row& row : rows) {
        const TaviEntryPtr entry = (row.measure == 1 ? first : second).Entry(row.slot);
        EXPECT_EQ(entry.SlurStartsHere() != 0, row.starts) << "measure " << row.measure << " slot " << row.slot;
        EXPECT_EQ(entry.SlurEndsHere() != 0, row.ends) << "measure " << row.measure << " slot " << row.slot;
    }
    EXPECT_FALSE(TaviEntryPtr().SlurStartsHere()) << "a null entry";
}

TEST_F(EntrySmartShapes, MovingEndpointsCarriesTheMarksAndReanchorsTheShape) {
    const utwobyte number = Attached(1, 0, 1, 2);
    // The two entries are in different measures, so each brings a frame of its own.
    TaviEntryPtr source(fourbyte(Number(1, 2)), 1, 1, 0, 0);
    TaviEntryPtr target(fourbyte(Number(2, 1)), 1, 2, 0, 0);
    // Called on the entry that receives the shapes, with the one that gives them up as the
    // argument.
    ASSERT_TRUE(target.MoveSmartShapeEndpoints(source)) << PendingText();
    // The source lost its mark flag and the target gained one, each in its own frame, so both
    // frames have to be saved. With one left out, its stored entry would keep the old flag.
    ASSERT_TRUE(source.GetTGFPtr().SaveTGF());
    ASSERT_TRUE(target.GetTGFPtr().SaveTGF());

    // Loaded again by number, so the ends are the stored ones.
    const TaviSmartShape shape(number);
    EXPECT_EQ(ufourbyte(shape.left.value), Number(1, 0)) << "the other end stays";
    EXPECT_EQ(ufourbyte(shape.right.value), Number(2, 1));
    EXPECT_EQ(shape.RightMeasure(), 2);
    EXPECT_TRUE(MarksOn(Number(1, 2)).empty());
    EXPECT_EQ(MarksOn(Number(2, 1)), std::vector<int16_t>{int16_t(number)});
    EXPECT_FALSE(Flagged(1, 2));
    EXPECT_TRUE(Flagged(2, 1));
    EXPECT_TRUE(MeasureFlag(2)) << "the shape now reaches measure 2";
}

TEST_F(EntrySmartShapes, AShapeOnOneEntryMovesBothEndsAndEveryMarkMoves) {
    const utwobyte single = Attached(1, 1, 1, 1);
    // Shares its left entry with the shape above, so the source carries two marks while this shape
    // has one end to move.
    const utwobyte starting = Attached(1, 1, 1, 3);
    TaviTGFPtr frame(1, 1, 0, document);
    // Both entries come from the same frame, so the one SaveTGF below stores both flag changes.
    TaviEntryPtr source = frame.Entry(1);
    TaviEntryPtr target = frame.Entry(2);
    ASSERT_TRUE(target.MoveSmartShapeEndpoints(source)) << PendingText();
    ASSERT_TRUE(frame.SaveTGF());

    const TaviSmartShape moved(single);
    EXPECT_EQ(ufourbyte(moved.left.value), Number(1, 2));
    EXPECT_EQ(ufourbyte(moved.right.value), Number(1, 2));
    EXPECT_EQ(ufourbyte(TaviSmartShape(starting).left.value), Number(1, 2));
    EXPECT_EQ(ufourbyte(TaviSmartShape(starting).right.value), Number(1, 3));
    EXPECT_TRUE(MarksOn(Number(1, 1)).empty());
    // The marks keep their order: the one made first is still at incidence 0.
    EXPECT_EQ(MarksOn(Number(1, 2)), (std::vector<int16_t>{int16_t(single), int16_t(starting)}));
    EXPECT_FALSE(Flagged(1, 1));
    EXPECT_TRUE(Flagged(1, 2));
}

TEST_F(EntrySmartShapes, LyricMarksMoveAfterTheOrdinaryOnes) {
    TaviSmartShape shape;
    shape.flags = kSmartShapeEntryAttached;
    shape.SetLeftEntryEndpoint(1, 1, Number(1, 0), 0);
    shape.SetRightEntryEndpoint(1, 1, Number(1, 3), 0);
    // AssignToEntries is left out on purpose, so the shape has no ordinary marks and the lyric
    // mark put below is the one thing to move.
    ASSERT_TRUE(shape.Commit());
    const int16_t number = int16_t(shape.GetCmper1());
    std::vector<uint8_t> bytes(sizeof(EDTSmartShapeEntMark), 0);
    // The shape number goes into the first bytes of the mark, where MarksOn reads shapeID back.
    std::memcpy(bytes.data(), &number, sizeof number);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::SmartShapeLyricAssign, DetailKey(Number(1, 0), 0), bytes));

    TaviTGFPtr frame(1, 1, 0, document);
    TaviEntryPtr source = frame.Entry(0);
    TaviEntryPtr target = frame.Entry(1);
    ASSERT_TRUE(target.MoveSmartShapeEndpoints(source)) << PendingText();
    ASSERT_TRUE(frame.SaveTGF());
    EXPECT_TRUE(MarksOn(Number(1, 0), tag::SmartShapeLyricAssign).empty());
    EXPECT_EQ(MarksOn(Number(1, 1), tag::SmartShapeLyricAssign), std::vector<int16_t>{number});
    EXPECT_TRUE(MarksOn(Number(1, 1)).empty()) << "no ordinary mark is made for it";
    EXPECT_FALSE(Flagged(1, 1)) << "no entry flag tracks lyric marks";
    EXPECT_EQ(ufourbyte(TaviSmartShape(utwobyte(number)).left.value), Number(1, 1));
}

TEST_F(EntrySmartShapes, MarksWithNowhereToGoOrWithoutTheirShapeStay) {
    const utwobyte number = Attached(1, 0, 1, 2);
    TaviEntryPtr source(fourbyte(Number(1, 0)), 1, 1, 0, 0);
    TaviEntryPtr nowhere;
    // Without a target the call fails before it changes anything, so the mark and the shape's left
    // end are as before.
    EXPECT_FALSE(nowhere.MoveSmartShapeEndpoints(source));
    EXPECT_EQ(MarksOn(Number(1, 0)), std::vector<int16_t>{int16_t(number)});
    EXPECT_EQ(ufourbyte(TaviSmartShape(number).left.value), Number(1, 0));

    std::vector<uint8_t> bytes(sizeof(EDTSmartShapeEntMark), 0);
    // Makes a mark for shape 90, which this document does not have.
    bytes[0] = 90;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::SmartShapeAssign, DetailKey(Number(1, 3), 0), bytes));
    TaviEntryPtr orphan(fourbyte(Number(1, 3)), 1, 1, 0, 0);
    TaviEntryPtr target(fourbyte(Number(2, 0)), 1, 2, 0, 0);
    // With no shape to reanchor, the mark is left where it is and not carried to the target.
    EXPECT_FALSE(target.MoveSmartShapeEndpoints(orphan)) << "the mark names a shape that does not exist";
    EXPECT_EQ(MarksOn(Number(1, 3)), std::vector<int16_t>{90});
    EXPECT_TRUE(MarksOn(Number(2, 0)).empty());

    TaviEntryPtr fromNothing;
    // The counterpart of the null target above: that one fails because a mark would be lost, while
    // here no mark is waiting, so the call succeeds.
    EXPECT_TRUE(target.MoveSmartShapeEndpoints(fromNothing)) << "a null source has nothing to move";
}

} // namespace
