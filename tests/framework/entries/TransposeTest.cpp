// Transposition: one pitch moved chromatically, diatonically or enharmonically under a key, its
// spelling simplified; the notes of an entry transposed, added or left alone.
#include "EntryFixture.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTransposer.h"
#include "host/parts.h"
#include "host/tags.h"
#include "records/TaviMetricsCache.h"
#include "simhost/Layout.h"

#include <cstring>
#include <vector>

namespace {

// One row holds a start pitch, the arguments of a single Transpose call and the pitch and return
// value expected from it. Displacement counts scale steps from the tonic, so E is 2, B is 6 and
// the C above is 7; alteration counts semitones, sharps positive and flats negative.
struct TransposeRow {
    const char* sentence;
    TRANSPOSE_TYPE type;
    twobyte interval, intervalAlteration, keepSpelling;
    twobyte displacement, alteration; // from C major's tonic
    twobyte toDisplacement, toAlteration, answer;
};

class Transposer : public ::testing::TestWithParam<TransposeRow> {};

// Transpose changes the transposer itself, so the getters below must be read after the call.
// Octaves and the extra alteration stay 0 here; they have their own test further down.
TEST_P(Transposer, MovesThePitch) {
    const TransposeRow& row = GetParam();
    TaviTransposer transposer(0, row.displacement, row.alteration);
    EXPECT_EQ(transposer.Transpose(row.type, row.interval, row.intervalAlteration, row.keepSpelling, 0, 0), row.answer)
        << row.sentence;
    EXPECT_EQ(transposer.Displacement(), row.toDisplacement) << row.sentence;
    EXPECT_EQ(transposer.Alteration(), row.toAlteration) << row.sentence;
}

// The interval alteration is counted from the major or perfect interval. E to G is naturally three
// semitones, so a major third up ends on alteration 1, while -1 turns it into a minor third ending
// on 0. The triple flat row starts nine semitones below C; two degrees down to A accounts for
// three of them, which leaves -6, and the answer is 1.
INSTANTIATE_TEST_SUITE_P(
    CMajor, Transposer,
    ::testing::Values(
        TransposeRow{"diatonic up two steps: C to E, alteration kept", TRANSPOSE_DIATONIC, 2, 0, 0, 0, 1, 2, 1, 0},
        TransposeRow{"E up a major third is G sharp", TRANSPOSE_CHROMATIC, 2, 0, 0, 2, 0, 4, 1, 0},
        TransposeRow{"E up a minor third is G", TRANSPOSE_CHROMATIC, 2, -1, 0, 2, 0, 4, 0, 0},
        TransposeRow{"G down a perfect fifth is C", TRANSPOSE_CHROMATIC, -4, 0, 0, 4, 0, 0, 0, 0},
        TransposeRow{"C sharp one degree up is D flat", TRANSPOSE_ENHARMONIC, 1, 0, 0, 0, 1, 1, -1, 0},
        TransposeRow{"F one degree down is E sharp", TRANSPOSE_ENHARMONIC, -1, 0, 0, 3, 0, 2, 1, 0},
        TransposeRow{"B sharp respelled as C when spelling is simplified", TRANSPOSE_DIATONIC, 0, 0, 1, 6, 1, 7, 0, 1},
        TransposeRow{"a triple flat beyond any spelling", TRANSPOSE_DIATONIC, 0, 0, 0, 0, -9, -2, -6, 1},
        TransposeRow{"an enharmonic step of interval 0 goes up: C to D double flat", TRANSPOSE_ENHARMONIC, 0, 0, 0, 0,
                     0, 1, -2, 0},
        TransposeRow{"D sharp keeps its spelling: E flat is no simpler", TRANSPOSE_DIATONIC, 0, 0, 1, 1, 1, 1, 1, 0}));

// Octaves and the extra alteration are added after the interval, in the key's degrees.
TEST(TransposerOctaves, OctavesAndTheExtraAlterationFollowTheInterval) {
    struct Row {
        const char* sentence;
        TRANSPOSE_TYPE type;
        twobyte interval, octaves, extraAlteration;
        twobyte displacement, alteration;
        twobyte toDisplacement, toAlteration;
    };
    // In the first row E (2) rises to 4 with a sharp, then the octave takes off 7 steps and the
    // extra alteration takes off the sharp: 2 + 2 - 7 = -3 and 1 - 1 = 0.
    const Row rows[] = {
        {"E up a major third, an octave down, a semitone lower: G below", TRANSPOSE_CHROMATIC, 2, -1, -1, 2, 0, -3, 0},
        {"C two octaves up and sharpened", TRANSPOSE_DIATONIC, 0, 2, 1, 0, 0, 14, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        TaviTransposer transposer(0, row.displacement, row.alteration);
        EXPECT_EQ(transposer.Transpose(row.type, row.interval, 0, 0, row.octaves, row.extraAlteration), 0);
        EXPECT_EQ(transposer.Displacement(), row.toDisplacement);
        EXPECT_EQ(transposer.Alteration(), row.toAlteration);
    }
}

using EntryTranspose = EntryTest;

TEST_F(EntryTranspose, ChosenNotesMoveAndAddedNotesKeepTheOldPitch) {
    const int16_t doc = OpenScore();
    // This chord is filled to the limit, with displacements 0, 1, 2 and so on, so that there is no
    // room left to add a note.
    EXENTRY full = Note(1024, {0});
    for (int16_t i = 1; i < kMaxNotesPerEntry; ++i) {
        full.notes[i].displacement = int16_t(i);
        full.noteCount = int16_t(i + 1);
    }
    Put(doc, 1, 1, 0, {Note(1024, {0, 2, 4}), Note(1024, {0, 2, 4}), full});
    const TaviTGFPtr frame(1, 1, 0, doc);

    TaviEntryPtr triad = frame.Entry(0);
    // The last two arguments choose the notes: which note counted from the top, and whether to
    // take all but that one. Here only G moves, from 4 to 5.
    EXPECT_EQ(triad.Transpose(TRANSPOSE_DIATONIC, 1, 0, 0, 0, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(triad.GetEntry()->notes[2].displacement, 5) << "the top note only";
    EXPECT_EQ(triad.GetEntry()->notes[0].displacement, 0);

    TaviEntryPtr added = frame.Entry(1);
    // The eighth argument asks for added notes. C and E move up an octave in their own places, and
    // copies with the old pitches follow after the existing notes, so index 3 holds the old C with
    // a note ID of 0.
    added.Transpose(TRANSPOSE_DIATONIC, 7, 0, 0, 0, 0, 0, 1, 1, 1);
    ASSERT_EQ(added.GetNoteCount(), 5) << "every note but the top one, with a copy each";
    EXPECT_EQ(added.GetEntry()->notes[0].displacement, 7);
    EXPECT_EQ(added.GetEntry()->notes[3].displacement, 0);
    EXPECT_EQ(added.GetEntry()->notes[3].noteID, 0);

    TaviEntryPtr crowded = frame.Entry(2);
    // A full chord cannot take copies, so the request to add is dropped and the notes themselves
    // move by one step.
    crowded.Transpose(TRANSPOSE_DIATONIC, 1, 0, 0, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(crowded.GetNoteCount(), kMaxNotesPerEntry) << "no room: transposed in place";
    EXPECT_EQ(crowded.GetEntry()->notes[0].displacement, 1);
}

// On a staff with part voicing only the notes the part shows are transposed and counted from the
// top; the simulated host shows the highest note of a chord alone on a voiced staff.
TEST_F(EntryTranspose, OnAVoicedStaffOnlyTheNotesThePartShowsMove) {
    struct Row {
        const char* sentence;
        bool voiced;
        twobyte noteFromTop, allButThat;
        int16_t low, middle, high; // displacements afterwards of C E G
    };
    const Row rows[] = {
        {"no voicing: every note", false, 0, 0, 1, 3, 5},
        {"voiced: the shown note alone", true, 0, 0, 0, 2, 5},
        {"voiced: the first shown note from the top", true, 1, 0, 0, 2, 5},
        {"voiced: the second shown note from the top does not exist", true, 2, 0, 0, 2, 4},
        {"voiced: all shown notes but the top one are none", true, 1, 1, 0, 2, 4},
    };
    for (const Row& row : rows) {
        // Each row opens its own score, so a voicing record stored for one row is not part of the
        // next row's document.
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(4096, {0, 2, 4})});
        ASSERT_TRUE(simhost::UpdateLayout(doc));
        if (row.voiced) {
            __XEDTVoicingDef voicing{};
            voicing.flags = kPartVoicedStaff;
            // The host stores records as plain bytes, so the filled definition is copied into a
            // buffer of exactly its size.
            std::vector<uint8_t> bytes(sizeof voicing);
            std::memcpy(bytes.data(), &voicing, sizeof voicing);
            EDataID id{};
            id.word[0] = 1;
            ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::PartVoicing, id, bytes));
        }
        // The cache is set up again for each row, after the layout and the voicing record are in
        // place and before the frame is opened.
        TaviMetricsCache::InitCache();
        const TaviTGFPtr frame(1, 1, 0, doc);
        TaviEntryPtr chord = frame.Entry(0);
        // Only G is shown on the voiced staff, so it is both the first and the last note that can
        // be counted. Asking for note 2, or for all but note 1, therefore leaves C E G at 0, 2, 4.
        chord.Transpose(TRANSPOSE_DIATONIC, 1, 0, 0, 0, 0, 0, 0, row.noteFromTop, row.allButThat);
        EXPECT_EQ(chord.GetEntry()->notes[0].displacement, row.low) << row.sentence;
        EXPECT_EQ(chord.GetEntry()->notes[1].displacement, row.middle) << row.sentence;
        EXPECT_EQ(chord.GetEntry()->notes[2].displacement, row.high) << row.sentence;
    }
}

} // namespace
