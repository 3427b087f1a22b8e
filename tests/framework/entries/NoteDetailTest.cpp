// Note details: records of one note found by its ID, the entry's and the note's flags kept in step,
// empty records, cross-staff notes (also mapped into another document), noteheads, and copies
// note by note (all notes alike, by pitch).
#include "EntryFixture.h"
#include "testsupport/ScoreBuilder.h"

#include "entries/TaviEntryPartFieldDetail.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTie.h"
#include "host/entry_details.h"
#include "host/tags.h"
#include "simhost/Documents.h"

namespace {

class NoteDetails : public EntryTest {
protected:
    // A document whose staves are listed with the given ids, one measure of 4/4.
    static int16_t OpenWithStaves(std::initializer_list<int> ids) {
        testsupport::ScoreBuilder score("Notes");
        for (const int id : ids)
            score.Staff(id);
        return score.Measures(1).Open();
    }
    // Commits a notehead modification with character on note slot of entry.
    static void PutNotehead(const TaviEntryPtr& entry, twobyte slot, ufourbyte character) {
        TaviNotePtr note(slot, entry);
        TaviNoteheadMods mods(entry);
        mods.SetNoteheadCharTo(character);
        ASSERT_TRUE(mods.CommitForNote(note));
    }
};

TEST_F(NoteDetails, RecordsBelongToTheirNotesAndTheEntryFlagFollowsTheGroup) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0, 2, 4})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviEntryPtr chord = frame.Entry(0);
    PutNotehead(chord, 2, 0xE0A9);
    TaviNotePtr middle(1, chord);
    TaviAccidentalMods accidental(chord);
    accidental.percent = 75;
    ASSERT_TRUE(accidental.CommitForNote(middle));
    EXPECT_TRUE(chord.HasFlag(kEntryNoteDetails, 0, 0));

    EXPECT_EQ(TaviNotePtr(2, chord).GetNotehead(), 0xE0A9u);
    EXPECT_EQ(TaviNotePtr(0, chord).GetNotehead(), 0u);
    TaviAccidentalMods reread(chord);
    EXPECT_FALSE(reread.LoadForNote(TaviNotePtr(2, chord), 0));
    ASSERT_TRUE(reread.LoadForNote(middle, 0));
    EXPECT_EQ(reread.percent, 75);
    EXPECT_EQ(reread.NoteID(), middle.GetNoteID());

    // The notehead still marks the entry after the accidental goes; the last record takes the flag.
    ASSERT_TRUE(reread.DeleteForNote(middle));
    EXPECT_TRUE(chord.HasFlag(kEntryNoteDetails, 0, 0));
    TaviNoteheadMods notehead(chord);
    TaviNotePtr top(2, chord);
    ASSERT_TRUE(notehead.LoadForNote(top, 0));
    ASSERT_TRUE(notehead.DeleteForNote(top));
    EXPECT_FALSE(chord.HasFlag(kEntryNoteDetails, 0, 0));
}

TEST_F(NoteDetails, EmptyModificationsAreNeitherWrittenNorKept) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviEntryPtr entry = frame.Entry(0);
    TaviNotePtr note(0, entry);
    TaviAccidentalMods fresh(entry);
    EXPECT_TRUE(fresh.IsEmpty()) << "a size of 100 alone is the default";
    ASSERT_TRUE(fresh.CommitForNote(note));
    EXPECT_FALSE(entry.HasNoteDetails());

    TaviAccidentalMods stored(entry);
    stored.percent = 80;
    ASSERT_TRUE(stored.CommitForNote(note));
    ASSERT_TRUE(stored.LoadForNote(note, 0));
    stored.percent = 100;
    ASSERT_TRUE(stored.CommitForNote(note));
    EXPECT_FALSE(entry.HasNoteDetails()) << "emptied, the record is deleted";
    EXPECT_FALSE(entry.HasFlag(kEntryNoteDetails, 0, 0));
}

// Size and accidental/notehead modifications are empty when the size is the default (or unset)
// and every byte after it is zero, the host's own bytes included.
TEST_F(NoteDetails, ModificationsAreEmptyOnlyWithEveryFieldAtItsDefault) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    struct Row {
        const char* sentence;
        int byteOffset; // -1: none changed
        int16_t percent;
        bool empty;
    };
    const Row rows[] = {
        {"size 100 alone", -1, 100, true},       {"size 0 alone", -1, 0, true},
        {"another size", -1, 80, false},         {"the host's byte at 4", 4, 100, false},
        {"the host's byte at 5", 5, 100, false}, {"the last byte", 19, 100, false},
    };
    EXPECT_EQ(TaviAccidentalMods(frame.Entry(0)).percent, 100) << "a new accidental modification";
    EXPECT_EQ(TaviNoteheadMods(frame.Entry(0)).percent, 100) << "a new notehead modification";
    for (const Row& row : rows) {
        TaviAccidentalMods accidental(frame.Entry(0));
        TaviNoteheadMods notehead(frame.Entry(0));
        accidental.percent = notehead.percent = row.percent;
        if (row.byteOffset >= 0) {
            static_cast<unsigned char*>(accidental.DataBuffer())[row.byteOffset] = 1;
            static_cast<unsigned char*>(notehead.DataBuffer())[row.byteOffset] = 1;
        }
        EXPECT_EQ(accidental.IsEmpty() != 0, row.empty) << "accidental: " << row.sentence;
        EXPECT_EQ(notehead.IsEmpty() != 0, row.empty) << "notehead: " << row.sentence;
    }
}

TEST_F(NoteDetails, ClearingNoteFlagsKeepsTheFlagsOfNotesThatStillHaveRecords) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0, 4})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    TaviNotePtr low(0, entry), top(1, entry);
    TaviCrossStaff cross(entry);
    cross.targetStaff = 2;
    ASSERT_TRUE(cross.CommitForNote(top));
    low.SetFlags(low.GetNote().flags | kNoteCrossStaff); // a flag without its record

    TaviCrossStaff clearing(entry);
    EXPECT_TRUE(clearing.ClearNoteFlags(entry));
    EXPECT_FALSE(low.HasFlag(kNoteCrossStaff, 0)) << "no record: the flag goes";
    EXPECT_TRUE(top.HasFlag(kNoteCrossStaff, 0)) << "its record still needs the flag";
    EXPECT_FALSE(clearing.ClearNoteFlags(entry)) << "nothing left to clear";
}

// Dot and tie alterations share one entry flag: it goes with the last record of either kind,
// whichever goes first.
TEST_F(NoteDetails, DotAndTieAlterationsShareTheEntryFlag) {
    const int16_t doc = OpenScore();
    for (const bool dotFirst : {true, false}) {
        SCOPED_TRACE(dotFirst ? "dot deleted first" : "tie deleted first");
        Put(doc, 1, 1, 0, {Note(1536, {0}, 0, kNoteTieStart), Note(512, {0}, 0, kNoteTieEnd), Rest(2048)});
        const TaviTGFPtr frame(1, 1, 0, doc);
        const TaviEntryPtr entry = frame.Entry(0);
        TaviNotePtr note(0, entry);
        TaviDotAlts dot(entry);
        dot.hOffset = 6;
        ASSERT_TRUE(dot.CommitForNote(note));
        TaviTieStartRaw tie(entry, -1, 1); // the tie flag belongs to the note
        tie.startHoriz = 4;
        ASSERT_TRUE(tie.CommitForNote(note));
        ASSERT_TRUE(entry.HasFlag(kEntryDotTieMods, 0, 0));

        TaviDotAlts storedDot(entry);
        TaviTieStartRaw storedTie(entry, -1, 1);
        ASSERT_TRUE(storedDot.LoadForNote(note, 0));
        ASSERT_TRUE(storedTie.LoadForNote(note, 0));
        TaviNoteDetail& first = dotFirst ? static_cast<TaviNoteDetail&>(storedDot) : storedTie;
        TaviNoteDetail& second = dotFirst ? static_cast<TaviNoteDetail&>(storedTie) : storedDot;
        ASSERT_TRUE(first.DeleteForNote(note));
        EXPECT_TRUE(entry.HasFlag(kEntryDotTieMods, 0, 0)) << "the other alteration still needs it";
        ASSERT_TRUE(second.DeleteForNote(note));
        EXPECT_FALSE(entry.HasFlag(kEntryDotTieMods, 0, 0));
        EXPECT_TRUE(note.HasFlag(kNoteTieStart, 0)) << "the tie itself stays";
    }
}

TEST_F(NoteDetails, CrossStaffNoteIsShownOnItsTargetAndLosesItsFlagWithTheRecord) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0, 4})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviEntryPtr entry = frame.Entry(0);
    TaviNotePtr top(1, entry);
    TaviCrossStaff cross(entry);
    cross.targetStaff = 2;
    ASSERT_TRUE(cross.CommitForNote(top));
    EXPECT_TRUE(top.HasFlag(kNoteCrossStaff, 0));
    EXPECT_TRUE(entry.HasFlag(kEntryCrossStaff, 0, 0));
    EXPECT_EQ(top.Inst(), 2);
    EXPECT_EQ(TaviNotePtr(0, entry).Inst(), 1);

    ASSERT_TRUE(cross.LoadForNote(top, 0));
    ASSERT_TRUE(cross.DeleteForNote(top));
    EXPECT_FALSE(top.HasFlag(kNoteCrossStaff, 0));
    EXPECT_FALSE(entry.HasFlag(kEntryCrossStaff, 0, 0));
    EXPECT_EQ(top.Inst(), 1);
}

// A note flag that stands for a record (here: a cross-staff note) is never set without that record:
// an empty record that was never stored leaves the note as it was, whether it was made empty or
// copied from a note whose target staff the document lacks.
TEST_F(NoteDetails, AnEmptyCrossStaffRecordNeverStoredMarksNoNote) {
    const int16_t source = OpenWithStaves({1, 2, 3});
    Put(source, 1, 1, 0, {Note(1024, {0})});
    const TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviCrossStaff from(sourceFrame.Entry(0));
    from.targetStaff = 3; // two slots below: past the last staff of the target document

    const int16_t target = OpenWithStaves({1, 2}); // current
    Put(target, 2, 1, 0, {Note(1024, {0, 4})});
    const TaviTGFPtr targetFrame(2, 1, 0, target);
    const TaviEntryPtr entry = targetFrame.Entry(0);
    struct Case {
        const char* name;
        bool copied;
    };
    for (const Case& c : {Case{"made empty", false}, Case{"copied onto no staff", true}}) {
        SCOPED_TRACE(c.name);
        TaviNotePtr top(1, entry);
        TaviCrossStaff cross(entry);
        if (c.copied) {
            ASSERT_TRUE(cross.CopyAttributes(from, 0));
            ASSERT_TRUE(cross.IsEmpty()) << "no staff lies two slots below staff 2";
        }
        ASSERT_TRUE(cross.CommitForNote(top));
        EXPECT_FALSE(top.HasFlag(kNoteCrossStaff, 0));
        EXPECT_FALSE(entry.HasFlag(kEntryCrossStaff, 0, 0));
        EXPECT_FALSE(TaviCrossStaff(entry).LoadForNote(top, 0));
        EXPECT_EQ(top.Inst(), 2);
    }
}

TEST_F(NoteDetails, TiesOfACrossStaffNoteAreSoughtOnTheStaffItShowsOn) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0}, 0, kNoteTieStart), Rest(2048)});
    Put(doc, 2, 1, 0, {Rest(2048), Note(2048, {0})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviNotePtr crossing(0, frame.Entry(0));
    EXPECT_FALSE(crossing.TiedToNote(1).IsValid()) << "nothing to tie to on its own staff";
    TaviCrossStaff cross(frame.Entry(0));
    cross.targetStaff = 2;
    ASSERT_TRUE(cross.CommitForNote(crossing));

    const TaviEntryPtr start = crossing.GetInitialForSearch(1);
    ASSERT_TRUE(start.IsValid());
    EXPECT_EQ(start.GetTGFPtr().GetTGF()->staff, 2);
    EXPECT_EQ(start.GetGlobalEllDur(), 0);
    const TaviNotePtr tied = crossing.TiedToNote(1);
    ASSERT_TRUE(tied.IsValid());
    EXPECT_EQ(tied.GetEntryPtr().GetTGFPtr().GetTGF()->staff, 2);
    EXPECT_TRUE(crossing.GetInitialForSearch(0).IsSameEntry(frame.Entry(0))) << "without searchOn: its own entry";
}

TEST_F(NoteDetails, CrossStaffTargetKeepsItsSlotDistanceInAnotherDocument) {
    const int16_t source = OpenWithStaves({1, 2, 3});
    Put(source, 1, 1, 0, {Note(1024, {0})});
    const TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviCrossStaff from(sourceFrame.Entry(0));
    from.targetStaff = 3; // two slots below

    const int16_t target = OpenWithStaves({1, 2, 3, 4}); // current
    Put(target, 2, 1, 0, {Note(1024, {0})});
    const TaviTGFPtr targetFrame(2, 1, 0, target);
    ASSERT_NE(targetFrame.GetTGF(), nullptr);
    TaviCrossStaff to(targetFrame.Entry(0));
    to.SetNoteID(4);
    ASSERT_TRUE(to.CopyAttributes(from, 0));
    EXPECT_EQ(to.targetStaff, 4);
    EXPECT_EQ(to.NoteID(), 4) << "the record keeps its own note";
}

// A modification with its own font takes the target document's number of the source's font;
// without the font bit the number is copied as it stands.
TEST_F(NoteDetails, ModificationFontsAreMappedIntoTheTargetDocumentByName) {
    auto& services = simhost::DocumentServices::Get();
    const int16_t source = OpenWithStaves({1});
    const uint16_t sourceFont = services.AddFont(source, u"Sonata");
    Put(source, 1, 1, 0, {Note(1024, {0})});
    const TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviAccidentalMods accidental(sourceFrame.Entry(0));
    TaviNoteheadMods notehead(sourceFrame.Entry(0));
    accidental.fontID = notehead.fontID = int16_t(sourceFont);

    const int16_t target = OpenWithStaves({1}); // current
    services.AddFont(target, u"Another");
    const uint16_t targetFont = services.AddFont(target, u"Sonata");
    ASSERT_NE(targetFont, sourceFont) << "the test needs the name under another number";
    Put(target, 1, 1, 0, {Note(1024, {0})});
    const TaviTGFPtr targetFrame(1, 1, 0, target);
    for (const bool withFont : {true, false}) {
        SCOPED_TRACE(withFont ? "font bit set" : "font bit clear");
        accidental.flags = withFont ? kAccidentalModsFont : 0;
        notehead.flags = withFont ? kNoteheadModsFont : 0;
        TaviAccidentalMods accidentalCopy(targetFrame.Entry(0));
        TaviNoteheadMods noteheadCopy(targetFrame.Entry(0));
        ASSERT_TRUE(accidentalCopy.CopyAttributes(accidental, 0));
        ASSERT_TRUE(noteheadCopy.CopyAttributes(notehead, 0));
        const uint16_t expected = withFont ? targetFont : sourceFont;
        EXPECT_EQ(uint16_t(accidentalCopy.fontID), expected);
        EXPECT_EQ(uint16_t(noteheadCopy.fontID), expected);
    }
}

// A tie held by the note flags alone: copying the tie alterations of an entry without any such
// record writes nothing onto target notes whose ties belong to them.
TEST_F(NoteDetails, NoteOwnedTiesWithoutRecordsCopyNothing) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(1024, {0}, 0, kNoteTieStart), Note(1024, {0}, 0, kNoteTieStart | kNoteTieEnd),
         Note(1024, {0}, 0, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr target = frame.Entry(1);
    TaviTieStartRaw from(frame.Entry(0), -1, 1), onto(target, -1, 1);
    twobyte created = 0;
    ASSERT_TRUE(onto.CopyNoteDetail(from, target, 1, 0, 0, &created));
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(target.HasFlag(kEntryDotTieMods, 0, 0));
    EXPECT_FALSE(TaviTieStartRaw(target, -1, 1).LoadForNote(TaviNotePtr(0, target), 0));
    EXPECT_TRUE(TaviNotePtr(0, target).HasFlag(kNoteTieStart, 0));
}

TEST_F(NoteDetails, CopiesTakeNoteZeroWhenAllNotesAgreeAndMatchByPitchOtherwise) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0, 2}), Note(1024, {0, 2}), Note(1024, {2, 5})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviEntryPtr alike = frame.Entry(0), differ = frame.Entry(1), target = frame.Entry(2);
    PutNotehead(alike, 0, 0xE0A9);
    PutNotehead(alike, 1, 0xE0A9);
    PutNotehead(differ, 0, 0xE0A4);
    PutNotehead(differ, 1, 0xE0A9);
    EXPECT_TRUE(TaviNoteheadMods(alike).AreAllTheSame());
    EXPECT_FALSE(TaviNoteheadMods(differ).AreAllTheSame());

    struct Case {
        const char* sentence;
        TaviEntryPtr source;
        twobyte byPitch;
        ufourbyte low, high; // noteheads of the target's notes afterwards
    };
    const Case cases[] = {
        {"all notes alike: every target note copies note 0", alike, 0, 0xE0A9, 0xE0A9},
        {"by slot: each target note copies the note at its slot", differ, 0, 0xE0A4, 0xE0A9},
        {"by pitch: only E finds its source, the A gets nothing", differ, 1, 0xE0A9, 0},
    };
    for (const Case& c : cases) {
        TaviEntryPtr copyTarget = target;
        for (twobyte slot = 0; slot < 2; ++slot) {
            TaviNoteheadMods clear(copyTarget);
            TaviNotePtr note(slot, copyTarget);
            if (clear.LoadForNote(note, 0)) {
                ASSERT_TRUE(clear.DeleteForNote(note));
            }
        }
        TaviNoteheadMods source(c.source), onTarget(copyTarget);
        twobyte created = 0;
        ASSERT_TRUE(onTarget.CopyNoteDetail(source, copyTarget, 1, c.byPitch, 0, &created)) << c.sentence;
        EXPECT_EQ(created, 1) << c.sentence;
        EXPECT_EQ(TaviNotePtr(0, copyTarget).GetNotehead(), c.low) << c.sentence;
        EXPECT_EQ(TaviNotePtr(1, copyTarget).GetNotehead(), c.high) << c.sentence;
    }
}

TEST_F(NoteDetails, CopyingOverAnExistingRecordUpdatesItAndCreatesNothing) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {0})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr source = frame.Entry(0), target = frame.Entry(1);
    PutNotehead(source, 0, 0xE0A9);
    PutNotehead(target, 0, 0xE0A4);
    TaviNoteheadMods from(source), onto(target);
    twobyte created = 0;
    ASSERT_TRUE(onto.CopyNoteDetail(from, target, 1, 0, 0, &created));
    EXPECT_EQ(created, 0) << "the note's record was there already";
    EXPECT_EQ(TaviNotePtr(0, target).GetNotehead(), 0xE0A9u);
    TaviNoteheadMods second(target);
    EXPECT_FALSE(second.LoadForNote(TaviNotePtr(0, target), 1)) << "still one record for the note";
}

TEST_F(NoteDetails, NoteDataIsCreatedOnceForItsNote) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0, 3})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviNotePtr low(0, frame.Entry(0)), high(1, frame.Entry(0));
    EDTPercNoteCode code{};
    EXPECT_FALSE(high.LoadNoteData(tag::PercNoteCode, &code, sizeof code));
    ASSERT_TRUE(high.LoadCreateNoteData(tag::PercNoteCode, &code, sizeof code));
    EXPECT_EQ(code.noteID, high.GetNoteID());
    ASSERT_TRUE(high.LoadCreateNoteData(tag::PercNoteCode, &code, sizeof code));
    EXPECT_FALSE(low.LoadNoteData(tag::PercNoteCode, &code, sizeof code));
    EXPECT_FALSE(frame.Entry(0).LoadEntryDetail(tag::PercNoteCode, 1, nullptr, sizeof code, kHostInterfaceVersion))
        << "one record, not two";
}

TEST_F(NoteDetails, PartFieldsRelinkIntoTheScoreEntryAndTheRecordGoes) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0})});
    const twobyte part = simhost::Host::Get().AddPart(doc, "Oboe");
    simhost::Host::Get().SetCurrentPart(doc, part);
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr inPart = frame.Entry(0);
    TaviEntryPartFieldDetail fields(inPart);
    ASSERT_TRUE(fields.Commit(inPart));
    inPart.FreezeStemDir(2);
    inPart.GetEntry()->hOffset = 30;

    TaviEntryPartFieldDetail relinked(inPart);
    ASSERT_TRUE(relinked.Relink());
    EXPECT_EQ(FX_GetCurrentPartID(kHostInterfaceVersion), part) << "the part is current again";
    EXPECT_FALSE(inPart.LoadEntryDetail(tag::EntryPartFieldDetail, 0, nullptr, sizeof(EDTEntryPartFieldDetail),
                                        kHostInterfaceVersion));
    simhost::Host::Get().SetCurrentPart(doc, 0);
    const TaviTGFPtr score(1, 1, 0, doc);
    const EXENTRY& entry = *score.Entry(0).GetEntry();
    EXPECT_EQ(entry.hOffset, 30);
    EXPECT_EQ(entry.flags & (kEntryFreezeStem | kEntryStemUp), kEntryFreezeStem);
}

} // namespace
