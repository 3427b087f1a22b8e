// Notes: MIDI pitch and key-independent values under keys, seconds in chords, ties across measures.
#include "EntryFixture.h"
#include "testsupport/ScoreBuilder.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"

namespace {

using NotesTest = EntryTest;

struct PitchRow {
    const char* sentence;
    nlohmann::json key; // the measure's key
    int16_t displacement, alteration;
    int16_t midi;
    int16_t tcd, tcdAlteration;
};

class NotePitch : public EntryTest, public ::testing::WithParamInterface<PitchRow> {};

TEST_P(NotePitch, MidiAndKeyIndependentValuesAgree) {
    const PitchRow& row = GetParam();
    const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "4/4"}, {"key", row.key}}}));
    EXENTRY entry = Note(4096, {row.displacement});
    entry.notes[0].alteration = row.alteration;
    Put(doc, 1, 1, 0, {entry});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviNotePtr note(0, frame.Entry(0));
    EXPECT_EQ(note.GetMidiNote(), row.midi) << row.sentence;
    int16_t alteration = 99;
    EXPECT_EQ(note.TCDNormalConcert(&alteration), row.tcd) << row.sentence;
    EXPECT_EQ(alteration, row.tcdAlteration) << row.sentence;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NotePitch,
    ::testing::Values(
        PitchRow{"middle C in C major", 0, 0, 0, 60, 0, 0}, PitchRow{"C sharp by alteration", 0, 0, 1, 61, 0, 1},
        PitchRow{"B below middle C", 0, -1, 0, 59, -1, 0},
        PitchRow{"the tonic of G major is G above middle C", 1, 0, 0, 67, 4, 0},
        PitchRow{"F sharp, the seventh of G major", 1, 6, 0, 78, 10, 1},
        PitchRow{"B flat, the fourth of F major", -1, 3, 0, 70, 6, -1},
        PitchRow{"A minor's tonic", {{"accidentals", 0}, {"mode", "minor"}}, 0, 0, 69, 5, 0},
        PitchRow{"E flat, the third of C minor", {{"accidentals", -3}, {"mode", "minor"}}, 2, 0, 63, 2, -1},
        PitchRow{"A flat, the sixth of C minor", {{"accidentals", -3}, {"mode", "minor"}}, 5, 0, 68, 5, -1}));

TEST_F(NotesTest, SecondsInAChord) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0, 1, 2, 5})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviEntryPtr chord = frame.Entry(0);
    const TaviNotePtr c(0, chord), d(1, chord), e(2, chord), a(3, chord);
    EXPECT_FALSE(c.IsUpper2nd());
    EXPECT_TRUE(c.IsLower2nd());
    EXPECT_TRUE(d.IsUpper2nd());
    EXPECT_TRUE(d.IsLower2nd());
    EXPECT_FALSE(e.IsLower2nd());
    EXPECT_FALSE(a.IsUpper2nd());
    EXPECT_TRUE(a.IsTopNote());
    EXPECT_TRUE(c.IsBottomNote());
    EXPECT_FALSE(TaviNotePtr(4, chord).IsValid());

    // A third (displacements 0 and 2) makes no second either way.
    Put(doc, 1, 2, 0, {Note(4096, {0, 2})});
    const TaviTGFPtr thirdFrame(1, 2, 0, doc);
    const TaviEntryPtr third = thirdFrame.Entry(0);
    EXPECT_FALSE(TaviNotePtr(1, third).IsUpper2nd());
    EXPECT_FALSE(TaviNotePtr(0, third).IsLower2nd());
}

TEST_F(NotesTest, TheSecondOnTheFarSideOfTheStemFollowsTheDirection) {
    // C D E A: C and D, D and E make seconds; A stands alone. Entry 0 has its stem frozen up,
    // entry 1 frozen down, so that direction 99 (the entry's own) is known.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(2048, {0, 1, 2, 5}, kEntryFreezeStem | kEntryStemUp), Note(2048, {0, 1, 2, 5}, kEntryFreezeStem)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    struct Row {
        const char* sentence;
        int16_t entry, note, direction;
        bool nonAligned;
    };
    const Row rows[] = {
        {"the top of a second, stem up", 0, 2, 1, true},
        {"the top of a second, stem down", 0, 2, 2, false},
        {"the bottom of a second, stem up", 0, 0, 1, false},
        {"the bottom of a second, stem down", 0, 0, 2, true},
        {"a note in the middle of two seconds, either way", 0, 1, 2, true},
        {"a note without a neighbour a step away", 0, 3, 1, false},
        {"the entry's own direction, frozen up", 0, 2, 99, true},
        {"the entry's own direction, frozen up, the bottom note", 0, 0, 99, false},
        {"the entry's own direction, frozen down", 1, 0, 99, true},
        {"the entry's own direction, frozen down, the top note", 1, 2, 99, false},
    };
    for (const Row& row : rows) {
        const TaviNotePtr note(row.note, frame.Entry(row.entry));
        EXPECT_EQ(note.IsNonAligned2nd(row.direction), row.nonAligned ? 1 : 0) << row.sentence;
    }
    EXPECT_FALSE(TaviNotePtr(4, frame.Entry(0)).IsNonAligned2nd(1));
}

TEST_F(NotesTest, TiesAreFollowedIntoTheNextMeasureButNoFurther) {
    const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}}));
    Put(doc, 1, 1, 0, {Note(2048, {0}), Note(2048, {2, 4}, 0, kNoteTieStart)});
    Put(doc, 1, 2, 0, {Note(2048, {4}, 0, kNoteTieEnd), Note(2048, {2}, 0, kNoteTieEnd)});
    Put(doc, 1, 3, 0, {Note(4096, {4}, 0, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviNotePtr g(1, frame.Entry(1));
    const TaviNotePtr tiedTo = g.TiedToNote(0);
    ASSERT_TRUE(tiedTo.IsValid());
    EXPECT_EQ(int16_t{tiedTo.GetEntryPtr().GetTGFPtr().GetTGF()->measure}, 2);
    EXPECT_EQ(tiedTo.GetEntryPtr().GetSlot(), 0);
    // E's match is in the second entry of measure 2: a tie reaches only the next entry.
    EXPECT_FALSE(TaviNotePtr(0, frame.Entry(1)).TiedToNote(0).IsValid());
    // Searching on finds it further along.
    EXPECT_EQ(TaviNotePtr(0, frame.Entry(1)).TiedToNote(1).GetEntryPtr().GetSlot(), 1);

    const TaviNotePtr back = tiedTo.TiedFromNote();
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetNoteSlot(), 1);
    const TaviTGFPtr third(1, 3, 0, doc);
    // The tie start in measure 1 lies two measures back: not found.
    EXPECT_FALSE(TaviNotePtr(0, third.Entry(0)).TiedFromNote().IsValid());
}

// Searching on, the tie passes over hidden rests but stops at a visible one.
TEST_F(NotesTest, ASearchingTieStopsAtAVisibleRest) {
    struct Row {
        const char* sentence;
        uint32_t restFlags;
        bool found;
    };
    const Row rows[] = {
        {"a hidden rest is passed over", kEntryHidden, true},
        {"a visible rest ends the search", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(1024, {2}), Rest(1024, row.restFlags), Note(2048, {2})});
        const TaviTGFPtr frame(1, 1, 0, doc);
        const TaviNotePtr tiedTo = TaviNotePtr(0, frame.Entry(0)).TiedToNote(1);
        EXPECT_EQ(tiedTo.IsValid(), row.found);
        if (row.found) {
            EXPECT_EQ(tiedTo.GetEntryPtr().GetSlot(), 2);
        }
    }
}

TEST_F(NotesTest, ATieSearchPassesOverGraceNotes) {
    // The grace note before the tied-to entry carries the same pitch and a tie end: it is no target.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(2048, {0}, 0, kNoteTieStart), Note(256, {0}, kEntryGrace, kNoteTieEnd), Note(2048, {0}, 0, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviNotePtr tiedTo = TaviNotePtr(0, frame.Entry(0)).TiedToNote(0);
    ASSERT_TRUE(tiedTo.IsValid());
    EXPECT_EQ(tiedTo.GetEntryPtr().GetSlot(), 2);
}

// Staff numbers that differ from their slots: staves 3 and 5 sit in slots 1 and 2. The tie search
// of a cross-staff note loads the frame of the staff the note shows on, not of the staff whose
// number is that staff's slot.
TEST_F(NotesTest, ACrossStaffNoteSeeksItsTieOnItsStaffWhateverItsSlot) {
    const int16_t document = testsupport::ScoreBuilder("Slots")
                                 .Staff(3)
                                 .Staff(5)
                                 .Measures(1)
                                 .Entries(3, 1, 0, {Note(2048, {0}, 0, kNoteTieStart), Rest(2048)})
                                 .Entries(5, 1, 0, {Rest(2048), Note(2048, {0})})
                                 .Open();
    ASSERT_NE(document, 0);
    const TaviTGFPtr frame(3, 1, 0, document);
    TaviNotePtr crossing(0, frame.Entry(0));
    TaviCrossStaff cross(frame.Entry(0));
    cross.targetStaff = 5;
    ASSERT_TRUE(cross.CommitForNote(crossing));
    ASSERT_EQ(crossing.Inst(), 5);

    const TaviEntryPtr start = crossing.GetInitialForSearch(1);
    ASSERT_TRUE(start.IsValid());
    EXPECT_EQ(start.GetTGFPtr().GetTGF()->staff, 5) << "the staff the note shows on";
    const TaviNotePtr tied = crossing.TiedToNote(1);
    ASSERT_TRUE(tied.IsValid());
    EXPECT_EQ(tied.GetEntryPtr().GetTGFPtr().GetTGF()->staff, 5);
    EXPECT_EQ(tied.GetEntryPtr().GetStaffEllDur(), 2048);
}

} // namespace

namespace {

struct NoteEqualityRow {
    const char* sentence;
    uint32_t flags;           // toggled in the second note's flags
    int16_t moreDisplacement; // added to the second note
    int16_t moreAlteration;   // added to the second note
    bool equalStrict;         // mode 0
    bool equalByPitch;        // any other mode
};

class NoteEquality : public EntryTest, public ::testing::WithParamInterface<NoteEqualityRow> {};

// Two notes alike in everything the comparison reads, in two entries of one frame; the second
// is then changed by one field or flag.
TEST_P(NoteEquality, ComparesPitchAndInStrictModeTheTieAndCreationFlags) {
    const NoteEqualityRow& row = GetParam();
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {3}), Note(2048, {3})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviNotePtr first(0, frame.Entry(0)), second(0, frame.Entry(1));
    ASSERT_TRUE(first.IsEqual(second, 0)) << "alike before the change";
    EXNOTE& changed = frame.Entry(1).GetEntry()->notes[0];
    changed.flags = changed.flags ^ row.flags;
    changed.displacement = int16_t(changed.displacement + row.moreDisplacement);
    changed.alteration = int16_t(changed.alteration + row.moreAlteration);
    EXPECT_EQ(bool(first.IsEqual(second, 0)), row.equalStrict) << row.sentence;
    EXPECT_EQ(bool(first.IsEqual(second, 1)), row.equalByPitch) << row.sentence;
}

INSTANTIATE_TEST_SUITE_P(
    Notes, NoteEquality,
    ::testing::Values(NoteEqualityRow{"another displacement", 0, 1, 0, false, false},
                      NoteEqualityRow{"another alteration", 0, 0, -1, false, false},
                      NoteEqualityRow{"a tie start", kNoteTieStart, 0, 0, false, true},
                      NoteEqualityRow{"a tie end", kNoteTieEnd, 0, 0, false, true},
                      NoteEqualityRow{"bit 0x80000000", 0x80000000u, 0, 0, false, true},
                      NoteEqualityRow{"a cross-staff flag is not compared", kNoteCrossStaff, 0, 0, true, true},
                      NoteEqualityRow{"a flipped tie is not compared", kNoteTieFlipped, 0, 0, true, true}));

} // namespace

namespace {

// A flag test compares value with the note's flags under mask (value itself when mask is 0).
TEST_F(NotesTest, FlagTestsCompareUnderTheMask) {
    struct Row {
        const char* sentence;
        uint32_t value, mask;
        bool has;
    };
    const Row rows[] = {
        {"the tie start alone", kNoteTieStart, 0, true},
        {"a bit the note lacks", kNoteCrossStaff, 0, false},
        {"both tie bits under both", kNoteTieStart | kNoteTieEnd, kNoteTieStart | kNoteTieEnd, false},
        {"the start under both tie bits", kNoteTieStart, kNoteTieStart | kNoteTieEnd, true},
        {"no cross-staff bit under its mask", 0, kNoteCrossStaff, true},
        {"no tie start under its mask", 0, kNoteTieStart, false},
    };
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0}, 0, kNoteTieStart)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviNotePtr note(0, frame.Entry(0));
    for (const Row& row : rows)
        EXPECT_EQ(bool(note.HasFlag(row.value, row.mask)), row.has) << row.sentence;
    EXPECT_FALSE(TaviNotePtr(1, frame.Entry(0)).HasFlag(0, kNoteTieStart)) << "no such note";
}

} // namespace
