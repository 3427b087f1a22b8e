// Octave shapes in MIDI pitch: a note under an 8va sounds an octave higher, under a 15ma two, under
// an 8vb / 15mb lower; only notes inside the shape's span and on its staff move.
#include "EntryFixture.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/smart_shapes.h"
#include "markings/TaviSmartShape.h"

namespace {

class OctaveShapes : public EntryTest {
protected:
    // Three measures; staff 1: two half notes in each; staff 2: one whole note in measure 1.
    void OpenOctaveScore(int16_t displacement = 0) {
        document = OpenScore(nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}}));
        for (int16_t measure = 1; measure <= 3; ++measure)
            Put(document, 1, measure, 0, {Note(2048, {displacement}), Note(2048, {displacement})});
        Put(document, 2, 1, 0, {Note(4096, {displacement})});
    }
    // A shape of type on staff 1 from measure 1 position 2048 to measure 2 position 0.
    static void PutShape(twobyte type, ufourbyte flags = 0) {
        TaviSmartShape shape;
        shape.shapeType = type;
        shape.flags = flags;
        shape.SetLeftGlobalEDUEndpoint(1, 1, 2048, 0);
        shape.SetRightGlobalEDUEndpoint(1, 2, 0, 0);
        ASSERT_TRUE(shape.Commit());
    }
    // The MIDI shift of the note of an entry: with octave shapes less without.
    int Shift(twobyte staff, twobyte measure, twobyte slot) const {
        const TaviTGFPtr frame(staff, measure, 0, document);
        const TaviNotePtr note(0, frame.Entry(slot));
        return note.GetMidiNote(1) - note.GetMidiNote(0);
    }

    int16_t document = 0;
};

TEST_F(OctaveShapes, NotesInsideTheSpanMoveByTheShapesOctaves) {
    struct Row {
        const char* sentence;
        twobyte type;
        int shift;
    };
    const Row rows[] = {
        {"an 8va raises by an octave", kSmartShapeOctaveUp, 12},
        {"an 8vb lowers by an octave", kSmartShapeOctaveDown, -12},
        {"a 15ma raises by two octaves", kSmartShapeTwoOctavesUp, 24},
        {"a 15mb lowers by two octaves", kSmartShapeTwoOctavesDown, -24},
        {"a shape that is no octave shape moves nothing", 12, 0},
    };
    for (const Row& row : rows) {
        OpenOctaveScore();
        PutShape(row.type);
        EXPECT_EQ(Shift(1, 1, 0), 0) << row.sentence << ": the note before the shape";
        EXPECT_EQ(Shift(1, 1, 1), row.shift) << row.sentence << ": the note at the shape's start";
        EXPECT_EQ(Shift(1, 2, 0), row.shift) << row.sentence << ": the note at the shape's end";
        EXPECT_EQ(Shift(1, 2, 1), 0) << row.sentence << ": the note after the shape";
        EXPECT_EQ(Shift(1, 3, 0), 0) << row.sentence << ": a later measure";
        EXPECT_EQ(Shift(2, 1, 0), 0) << row.sentence << ": another staff";
    }
}

TEST_F(OctaveShapes, TheLastShapeOfTheMeasureDecidesAndEntryShapesDoNotCount) {
    OpenOctaveScore();
    PutShape(kSmartShapeOctaveUp);
    PutShape(kSmartShapeTwoOctavesDown);
    EXPECT_EQ(Shift(1, 1, 1), -24) << "the later of two overlapping shapes";

    OpenOctaveScore();
    PutShape(kSmartShapeOctaveUp, kSmartShapeEntryAttached);
    EXPECT_EQ(Shift(1, 1, 1), 0) << "a shape attached to entries is passed over";
}

TEST_F(OctaveShapes, TheResultStaysWithinMidiRange) {
    OpenOctaveScore(60); // far above the staff: MIDI near the top of the range
    const TaviTGFPtr frame(1, 1, 0, document);
    const TaviNotePtr note(0, frame.Entry(1));
    ASSERT_GT(note.GetMidiNote(0), 103);
    PutShape(kSmartShapeTwoOctavesUp);
    EXPECT_EQ(note.GetMidiNote(1), 127);
}

} // namespace

namespace {

// Shapes anchored to entries: marks on both end entries, ends read through the entries.
TEST_F(OctaveShapes, ShapesAnchoredToEntriesMarkTheirEntriesAndSpanThem) {
    document = OpenScore(nlohmann::json::array({{{"time", "4/4"}}}));
    Put(document, 1, 1, 0, {Note(1024, {0}), Note(1024, {1}), Note(1024, {2}), Note(1024, {3})});
    const TaviTGFPtr frame(1, 1, 0, document);
    TaviSmartShape slur;
    slur.shapeType = 0;
    slur.flags = kSmartShapeEntryAttached;
    slur.SetLeftEntryEndpoint(1, 1, frame.Entry(0).GetEntryNumber(), 0);
    slur.SetRightEntryEndpoint(1, 1, frame.Entry(2).GetEntryNumber(), 0);
    ASSERT_TRUE(slur.Commit());
    ASSERT_TRUE(slur.AssignToEntries());

    EXPECT_EQ(slur.LeftGlobalEDU(), 0);
    EXPECT_EQ(slur.RightGlobalEDU(), 2048);
    EXPECT_EQ(slur.RightStaffEDU(), 2048);
    const TaviTGFPtr reread(1, 1, 0, document);
    for (twobyte slot = 0; slot < 4; ++slot) {
        TaviSmartShapeAssignSimple mark(reread.Entry(slot));
        const bool end = slot == 0 || slot == 2;
        EXPECT_EQ(mark.LoadForShapeID(slur.GetCmper1()) != 0, end) << "entry " << slot;
        EXPECT_EQ(reread.Entry(slot).HasFlag(kEntry2SmartShapeMarks, 0, 1) != 0, end) << "entry " << slot;
    }

    // The span runs to the end of the right entry, which it does not include.
    EXPECT_TRUE(slur.IsMusicPointInShape(1, 1, 2048));
    EXPECT_TRUE(slur.IsMusicPointInShape(1, 1, 3000));
    EXPECT_FALSE(slur.IsMusicPointInShape(1, 1, 3072));
    EXPECT_FALSE(slur.IsMusicPointInShape(2, 1, 1024)) << "another staff";
    EXPECT_TRUE(slur.ExistsInCurrentStaffView());
    slur.right.staff = 9;
    EXPECT_FALSE(slur.ExistsInCurrentStaffView()) << "a staff the view does not hold";
}

} // namespace
