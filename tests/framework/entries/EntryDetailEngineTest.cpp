// The entry-detail engine: kinds chosen by the mask copied, cleared, relinked and cached, within
// one document and into another one through a record cache; the entry's own fields (duration,
// offset, frozen stem) and how notes and rests are told apart.
#include "EntryFixture.h"
#include "testsupport/DocumentDiff.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviEntryDetailKinds.h"
#include "entries/TaviEntryPartFieldDetail.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviSecondaryBeamBreak.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTie.h"
#include "entries/TaviTuplet.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "markings/TaviSmartShape.h"
#include "markings/TaviSmartShapeAssign.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "simhost/ScoreFile.h"

namespace {

namespace K = TaviEntryDetailKind;

// Runs the copy, clear, relink, cache and transfer operations of an entry on small scores and
// checks both the entries and the values the operations report. The helpers add one detail to an
// entry or read it back, with 0 standing for an absent one, so tests give details nonzero values.
// A typical test puts entries into a document, loads a frame, dresses the first entry and applies
// a mask of kinds to another. Tests across documents cache the source first, make the target
// current, and hand the cache to the source entry before copying. Smart shape copies also need a
// region on both entries.
class EngineTest : public EntryTest {
protected:
    static void AddTuplet(TaviEntryPtr& entry, int16_t number) {
        TaviTuplet tuplet(entry, -1);
        tuplet.number = number;
        tuplet.unit = 512;
        tuplet.referenceNumber = 2;
        tuplet.referenceUnit = 512;
        ASSERT_TRUE(tuplet.Commit(entry));
    }
    // The index found by LoadLastInci serves as a count: 0 without a tuplet, 1 after a single
    // AddTuplet.
    static int Tuplets(const TaviEntryPtr& entry) { return TaviTuplet(entry, -1).LoadLastInci(); }
    // A notehead belongs to one note, not to the whole entry, so the record is bound to the entry
    // but committed for the note in the given slot. The character must be set before the commit,
    // which is what stores it.
    static void AddNotehead(const TaviEntryPtr& entry, twobyte slot, ufourbyte character) {
        TaviNotePtr note(slot, entry);
        TaviNoteheadMods mods(entry);
        mods.SetNoteheadCharTo(character);
        ASSERT_TRUE(mods.CommitForNote(note));
    }
    static ufourbyte Notehead(const TaviEntryPtr& entry, twobyte slot) {
        TaviNoteheadMods mods(entry);
        return mods.LoadForNote(TaviNotePtr(slot, entry), 0) ? mods.GetNoteheadChar() : 0;
    }
    static void AddNoteAlts(TaviEntryPtr& entry, int16_t value) {
        TaviNoteAlts alts(entry);
        alts.values[0] = value;
        ASSERT_TRUE(alts.Commit(entry));
    }
    // Absence and a stored 0 look the same to the caller, which is why the tests store 7.
    static int16_t NoteAlts(const TaviEntryPtr& entry) {
        TaviNoteAlts alts(entry);
        return alts.Load() ? alts.values[0] : int16_t(0);
    }
    static void AddArticulation(TaviEntryPtr& entry, twobyte definition) {
        TaviArticulation mark(entry, -1);
        mark.SetDefinitionNumber(definition);
        ASSERT_TRUE(mark.Commit(entry));
    }
    static twobyte Articulation(const TaviEntryPtr& entry) {
        TaviArticulation mark(entry, 0);
        return mark.Load() ? mark.DefinitionNumber() : twobyte(0);
    }
    // A slur on staff 1 of measure 1 from the entry at slot left to the one at slot right.
    static utwobyte AddSlur(const TaviTGFPtr& frame, twobyte left, twobyte right) {
        // The shape is built first, with its ends held as entry numbers, and committed before
        // AssignToEntries puts the marks on the entries. Checks here are EXPECT_TRUE because
        // GoogleTest's ASSERT macros return without a value and cannot be used in a function that
        // returns one.
        TaviSmartShape slur;
        slur.shapeType = 0;
        slur.flags = kSmartShapeEntryAttached;
        slur.SetLeftEntryEndpoint(1, 1, frame.Entry(left).GetEntryNumber(), 0);
        slur.SetRightEntryEndpoint(1, 1, frame.Entry(right).GetEntryNumber(), 0);
        EXPECT_TRUE(slur.Commit());
        EXPECT_TRUE(slur.AssignToEntries());
        return slur.GetCmper1();
    }
    static bool HasMark(const TaviEntryPtr& entry, utwobyte shape) {
        // The lookup is by shape number, so a mark of some other shape on the same entry does not
        // count.
        TaviSmartShapeAssignSimple mark(entry);
        return mark.LoadForShapeID(shape) != 0;
    }
    static nlohmann::json Snapshot(int16_t document) { return simhost::DocumentJson(document); }
};

TEST_F(EngineTest, AnEmptyMaskChangesNothing) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}, kEntryFreezeStem), Note(512, {2}), Rest(512)});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr first = frame.Entry(0);
    AddTuplet(first, 3);
    AddNotehead(first, 0, 0xE0A9);
    first.GetEntry()->hOffset = 12;
    // Saving before the snapshot puts the tuplet, notehead and offset into the document. Without
    // it, the second save below would write them and the comparison would show a difference the
    // empty mask did not cause.
    ASSERT_TRUE(frame.SaveTGF());
    const nlohmann::json before = Snapshot(doc);

    TaviEntryPtr second = frame.Entry(1);
    // Deleted starts at 1 so that the zero sum at the end proves ClearEntryDetails resets it even
    // with nothing to do. The other results start at 0 and have to stay there.
    twobyte durationChanged = 0, changed = 0, deleted = 1, tupletChanged = 0, entryChanged = 0;
    EXPECT_TRUE(second.CopyEntryDetails(0, first, 1, 0, &durationChanged, &changed, 1));
    EXPECT_TRUE(first.ClearEntryDetails(0, deleted, &tupletChanged, &entryChanged));
    EXPECT_TRUE(first.RelinkEntryDetails(0, 0));
    ASSERT_TRUE(frame.SaveTGF());
    EXPECT_SAME_DOCUMENT(Snapshot(doc), before);
    EXPECT_EQ(durationChanged + changed + deleted + tupletChanged + entryChanged, 0);
}

// Which kinds cross between a note and a rest.
struct NoteRestRow {
    const char* what;
    bool sourceIsRest;
    bool targetIsRest;
    // True in all four rows below: tuplets cross between notes and rests, unlike the kinds covered
    // by the next column.
    bool tupletCopied;
    bool sameKindCopied; // note alterations, articulations, duration, offset, frozen stem, entry bits
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's name for the
// parameter instead of its raw bytes.
void PrintTo(const NoteRestRow& row, std::ostream* out) {
    *out << row.what;
}

class NotesAndRests : public EngineTest, public ::testing::WithParamInterface<NoteRestRow> {};

TEST_P(NotesAndRests, OnlyKindsForBothCrossBetweenANoteAndARest) {
    const NoteRestRow& row = GetParam();
    const int16_t doc = OpenScore();
    const uint32_t sourceFlags = kEntryFreezeStem | kEntryBit10;
    // Only the source gets the frozen stem and the entry bit, and the two durations differ (512
    // and 1024). Whatever the target shows afterwards can thus be traced to the copy or to its
    // absence.
    const EXENTRY source = row.sourceIsRest ? Rest(512, sourceFlags) : Note(512, {0}, sourceFlags);
    const EXENTRY target = row.targetIsRest ? Rest(1024) : Note(1024, {4});
    Put(doc, 1, 1, 0, {source, target, Rest(2048)});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    TaviEntryPtr to = frame.Entry(1);
    AddTuplet(from, 3);
    AddNoteAlts(from, 7);
    AddArticulation(from, 5);
    TaviSecondaryBeamBreak breaks(from);
    breaks.breaks[0] = 1;
    ASSERT_TRUE(breaks.Commit(from));
    from.GetEntry()->hOffset = 30;

    const uint64_t mask = K::kTuplets | K::kNoteAlts | K::kArticulations | K::kSecondaryBeamBreaks |
                          K::kNotatedDurations | K::kHorizontalOffsets | K::kFrozenStems | K::kEntryBits;
    twobyte durationChanged = 0, changed = 0;
    // The call returns true in the mixed rows as well: kinds that do not fit the target are
    // skipped, and that is no failure.
    ASSERT_TRUE(to.CopyEntryDetails(mask, from, 1, 0, &durationChanged, &changed, 0)) << row.what;
    EXPECT_EQ(Tuplets(to), row.tupletCopied ? 1 : 0) << row.what;
    EXPECT_TRUE(TaviSecondaryBeamBreak(to).Load()) << row.what << ": beam breaks cross as tuplets do";
    EXPECT_EQ(NoteAlts(to), row.sameKindCopied ? 7 : 0) << row.what;
    EXPECT_EQ(Articulation(to), row.sameKindCopied ? 5 : 0) << row.what;
    // For "rest to note" the target keeps its 1024 although kNotatedDurations is in the mask. With
    // two notes or two rests it takes the source's 512.
    EXPECT_EQ(to.GetDuration(), row.sameKindCopied ? 512 : 1024) << row.what;
    EXPECT_EQ(to.GetEntry()->hOffset, row.sameKindCopied ? 30 : 0) << row.what;
    EXPECT_EQ((to.GetFlags() & kEntryFreezeStem) != 0, row.sameKindCopied) << row.what;
    EXPECT_EQ((to.GetFlags() & kEntryBit10) != 0, row.sameKindCopied) << row.what;
    EXPECT_EQ(changed, 1) << row.what;
    EXPECT_EQ(durationChanged, 1) << row.what << ": a copied tuplet changes the duration played";
}

const NoteRestRow kNoteRestRows[] = {
    {"note to note", false, false, true, true},
    {"rest to rest", true, true, true, true},
    {"rest to note", true, false, true, false},
    {"note to rest", false, true, true, false},
};
// OnlyKindsForBothCrossBetweenANoteAndARest runs once for each row of the table, with a document
// of its own each time.
INSTANTIATE_TEST_SUITE_P(Engine, NotesAndRests, ::testing::ValuesIn(kNoteRestRows));

TEST_F(EngineTest, ATupletTakesTheSourceDurationAlongOnlyWhenAsked) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(512, {0}), Note(1024, {2}), Note(1024, {4})});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    // Built by hand because AddTuplet uses a unit of 512. This one puts three 256s in the space of
    // two, so it starts on a note of 512 that is longer than its unit.
    TaviTuplet tuplet(from, -1);
    tuplet.number = 3;
    tuplet.unit = 256;
    tuplet.referenceNumber = 2;
    tuplet.referenceUnit = 256;
    ASSERT_TRUE(tuplet.Commit(from));

    // Both targets start at 1024. Slot 1 gets the tuplet and keeps 1024, while slot 2 also has
    // kTupletCopiesDuration in its mask and drops to 512.
    const struct {
        twobyte slot;
        uint64_t mask;
        twobyte duration;
    } rows[] = {
        {1, K::kTuplets, 1024},
        {2, K::kTuplets | K::kTupletCopiesDuration, 512},
    };
    for (const auto& row : rows) {
        TaviEntryPtr to = frame.Entry(row.slot);
        // Reset for each row, so the 1 reported by the first copy cannot stand in for the second.
        // The flag is expected even in slot 1, whose written duration stays the same, because the
        // tuplet alone alters the played one.
        twobyte durationChanged = 0;
        ASSERT_TRUE(to.CopyEntryDetails(row.mask, from, 1, 0, &durationChanged, nullptr, 0));
        EXPECT_EQ(Tuplets(to), 1) << "slot " << row.slot;
        EXPECT_EQ(to.GetDuration(), row.duration) << "slot " << row.slot;
        EXPECT_EQ(durationChanged, 1) << "slot " << row.slot;
    }
}

TEST_F(EngineTest, CopiedOffsetMakesTheMeasureTakeNoteAdjustmentsIn) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {2})});
    {
        TaviMeas measure(1, 1);
        // Clears the positioning bits and sets them to 1, leaving the other bits of measFlags1 as
        // they were. The value has to differ from the 4 expected at the end, or the test could not
        // see the copy change it.
        measure.measFlags1 = utwobyte((measure.measFlags1 & ~kMeas1PositioningMask) | 1);
        ASSERT_TRUE(measure.Commit());
    }
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    TaviEntryPtr to = frame.Entry(1);
    from.GetEntry()->hOffset = -18;
    twobyte changed = 0;
    ASSERT_TRUE(to.CopyEntryDetails(K::kHorizontalOffsets, from, 0, 0, nullptr, &changed, 0));
    EXPECT_EQ(to.GetEntry()->hOffset, -18);
    EXPECT_EQ(changed, 1);
    // A newly constructed TaviMeas reads the measure again, so this checks the document and not a
    // value held since before the copy.
    EXPECT_EQ(TaviMeas(1, 1).measFlags1 & kMeas1PositioningMask, 4);
}

TEST_F(EngineTest, ClearRemovesTheChosenKindsAndReportsWhatChanged) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0, 4}, kEntryFreezeStem | kEntryStemUp), Note(1024, {2})});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    AddTuplet(entry, 3);
    // With two tuplets on the entry, the zero count below shows that clearing takes out all
    // records of a kind and does not stop after the first.
    AddTuplet(entry, 5);
    AddNotehead(entry, 1, 0xE0A9);
    AddNoteAlts(entry, 7);

    twobyte deleted = 0, tupletChanged = 0, entryChanged = 0;
    ASSERT_TRUE(entry.ClearEntryDetails(K::kTuplets | K::kNoteheadMods | K::kFrozenStems, deleted, &tupletChanged,
                                        &entryChanged));
    EXPECT_EQ(Tuplets(entry), 0);
    EXPECT_EQ(Notehead(entry, 1), 0u);
    EXPECT_EQ(NoteAlts(entry), 7) << "a kind outside the mask stays";
    // Noteheads and note alterations share this one flag. Clearing the noteheads must not drop it
    // while the alterations remain, whereas the tuplet flag has nothing left to stand for and
    // goes.
    EXPECT_TRUE(entry.HasFlag(kEntryNoteDetails, 0, 0)) << "the note alterations still need the flag";
    EXPECT_FALSE(entry.GetFlags() & (kEntryTupletStart | kEntryFreezeStem));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(tupletChanged, 1);
    EXPECT_EQ(entryChanged, 1);

    // Nothing of the kinds is left: nothing is deleted, only a tuplet-free entry's offset is set.
    TaviEntryPtr other = frame.Entry(1);
    deleted = 1;
    // Set back to 0 because the first clear left both at 1, while deleted is set to 1 to show that
    // the call writes a 0 of its own.
    tupletChanged = entryChanged = 0;
    ASSERT_TRUE(other.ClearEntryDetails(K::kTuplets | K::kHorizontalOffsets, deleted, &tupletChanged, &entryChanged));
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(tupletChanged, 0);
    EXPECT_EQ(entryChanged, 1) << "the offset is written even when it was 0";
    EXPECT_EQ(other.GetEntry()->hOffset, 0);
}

TEST_F(EngineTest, TieEndsLimitedToTiedNotesLeaveOtherNotesAlone) {
    const int16_t doc = OpenScore();
    // Source: both notes end a tie, each with its own record; target: only the upper note does.
    EXENTRY target = Note(1024, {0, 4});
    target.notes[1].flags = kNoteTieEnd;
    Put(doc, 1, 1, 0, {Note(1024, {0, 4}, 0, kNoteTieEnd), target});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    for (twobyte slot = 0; slot < 2; ++slot) {
        TaviNotePtr note(slot, from);
        TaviTieEndRaw tie(from);
        // Slot 0 gets 10 and slot 1 gets 11, so the value found on the target tells which source
        // note it came from.
        tie.startHoriz = twobyte(10 + slot);
        ASSERT_TRUE(tie.CommitForNote(note));
    }
    TaviEntryPtr to = frame.Entry(1);
    twobyte changed = 0;
    // With kTieFlagOnly a tie end is copied only to a target note already flagged as ending a tie.
    // Slot 1 is flagged and takes the 11, while slot 0 gets neither a record nor the flag.
    ASSERT_TRUE(to.CopyEntryDetails(K::kTieEnds | K::kTieFlagOnly, from, 1, 0, nullptr, &changed, 0));
    TaviTieEndRaw lower(to);
    EXPECT_FALSE(lower.LoadForNote(TaviNotePtr(0, to), 0));
    EXPECT_FALSE(TaviNotePtr(0, to).HasFlag(kNoteTieEnd, 0)) << "no tie end appears on an untied note";
    TaviTieEndRaw upper(to);
    ASSERT_TRUE(upper.LoadForNote(TaviNotePtr(1, to), 0));
    EXPECT_EQ(upper.startHoriz, 11);
}

TEST_F(EngineTest, NoteDetailsFollowPitchWhenAsked) {
    const int16_t doc = OpenScore();
    // Source chord C-E-G with distinct noteheads; the target chord E-G-B voiced differently.
    Put(doc, 1, 1, 0, {Note(1024, {0, 2, 4}), Note(1024, {2, 4, 6}), Note(1024, {2, 4, 6})});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    AddNotehead(from, 0, 0xE0A1);
    AddNotehead(from, 1, 0xE0A2);
    AddNotehead(from, 2, 0xE0A3);

    // Without kNotesByPitch the slots are matched and pitch plays no part: slot 0 of the target,
    // an E, takes the notehead of the source's slot 0, a C.
    TaviEntryPtr bySlot = frame.Entry(1);
    ASSERT_TRUE(bySlot.CopyEntryDetails(K::kNoteheadMods, from, 1, 0, nullptr, nullptr, 0));
    EXPECT_EQ(Notehead(bySlot, 0), 0xE0A1u);
    EXPECT_EQ(Notehead(bySlot, 2), 0xE0A3u);

    // Matched by pitch, the target's slot 0 (step 2) finds the source's slot 1, and slot 1 (step
    // 4) finds slot 2. Step 6 does not occur in the source, so slot 2 is left without a record.
    TaviEntryPtr byPitch = frame.Entry(2);
    ASSERT_TRUE(byPitch.CopyEntryDetails(K::kNoteheadMods | K::kNotesByPitch, from, 1, 0, nullptr, nullptr, 0));
    EXPECT_EQ(Notehead(byPitch, 0), 0xE0A2u) << "E takes E's notehead";
    EXPECT_EQ(Notehead(byPitch, 1), 0xE0A3u) << "G takes G's notehead";
    EXPECT_EQ(Notehead(byPitch, 2), 0u) << "B has no source note";
}

TEST_F(EngineTest, PercussionCodesAreCopiedAndClearedButNeverCached) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {0})});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    {
        TaviNotePtr note(0, from);
        TaviPercNoteCode code(from);
        code.code = 42;
        ASSERT_TRUE(code.CommitForNote(note));
    }
    AddNotehead(from, 0, 0xE0A9);
    const auto percussionCode = [](const TaviEntryPtr& entry) {
        TaviPercNoteCode code(entry);
        return code.LoadForNote(TaviNotePtr(0, entry), 0) ? code.code : utwobyte(0);
    };
    // The notehead goes along as a control: it arrives through the cache, so the missing code at
    // the end cannot be put down to a copy that did nothing.
    const uint64_t mask = K::kPercussionNoteCodes | K::kNoteheadMods;

    TaviEntryPtr to = frame.Entry(1);
    ASSERT_TRUE(to.CopyEntryDetails(mask, from, 1, 0, nullptr, nullptr, 0));
    EXPECT_EQ(percussionCode(to), 42);
    twobyte deleted = 0;
    ASSERT_TRUE(to.ClearEntryDetails(K::kPercussionNoteCodes, deleted, nullptr, nullptr));
    EXPECT_EQ(percussionCode(to), 0);
    EXPECT_EQ(deleted, 1);

    ASSERT_TRUE(frame.SaveTGF());
    TaviEnigmaCache cache{TaviPartView(TaviDoc(doc), 0)};
    // Caching succeeds although one kind of the mask is left out, so a true result does not mean
    // that each requested kind is in the cache.
    ASSERT_TRUE(from.CacheEntryDetails(mask, cache));
    const int16_t other = OpenScore();
    Put(other, 1, 1, 0, {Note(1024, {0})});
    TaviDoc(other).SetFinaleToThisDocument();
    // The source entry carries the cache from here on. This is how a copy made while the other
    // document is current gets at the source's details.
    from.SetCache(&cache);
    TaviTGFPtr otherFrame(1, 1, 0, other);
    TaviEntryPtr copy = otherFrame.Entry(0);
    ASSERT_TRUE(copy.CopyEntryDetails(mask, from, 1, 0, nullptr, nullptr, 0));
    EXPECT_EQ(Notehead(copy, 0), 0xE0A9u);
    EXPECT_EQ(percussionCode(copy), 0) << "the code is not in the cache";
}

TEST_F(EngineTest, CachedDetailsAreCopiedIntoAnotherDocument) {
    const int16_t source = OpenScore();
    Put(source, 1, 1, 0, {Note(768, {0, 4}, kEntryFreezeStem)});
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    AddTuplet(from, 3);
    AddNotehead(from, 1, 0xE0A9);
    ASSERT_TRUE(sourceFrame.SaveTGF());
    const uint64_t mask = K::kTuplets | K::kNoteheadMods | K::kFrozenStems | K::kNotatedDurations;
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    ASSERT_TRUE(from.CacheEntryDetails(mask, cache));
    // Taken after the save and the caching, so the comparison at the end covers just the copy into
    // the target and the save there.
    const nlohmann::json sourceBefore = Snapshot(source);

    const int16_t target = OpenScore();
    // Staff, duration and pitches all differ from the source. The notehead must still land in slot
    // 1, since the mask does not ask for matching by pitch, and the duration must go from 1024 to
    // 768.
    Put(target, 2, 1, 0, {Note(1024, {1, 5})});
    TaviDoc(target).SetFinaleToThisDocument();
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(2, 1, 0, target);
    TaviEntryPtr to = targetFrame.Entry(0);
    twobyte durationChanged = 0, changed = 0;
    ASSERT_TRUE(to.CopyEntryDetails(mask, from, 1, 0, &durationChanged, &changed, 0));
    ASSERT_TRUE(targetFrame.SaveTGF());

    // Loads the target staff afresh, so the checks below depend on what SaveTGF wrote and not on
    // the frame that was edited.
    TaviTGFPtr reloaded(2, 1, 0, target);
    const TaviEntryPtr copied = reloaded.Entry(0);
    EXPECT_EQ(Tuplets(copied), 1);
    EXPECT_EQ(Notehead(copied, 1), 0xE0A9u);
    EXPECT_EQ(Notehead(copied, 0), 0u);
    EXPECT_EQ(copied.GetDuration(), 768);
    EXPECT_TRUE(copied.GetFlags() & kEntryFreezeStem);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(durationChanged, 1);
    EXPECT_SAME_DOCUMENT(Snapshot(source), sourceBefore) << "the source document is only read";
}

TEST_F(EngineTest, AFailingKindDoesNotStopTheOthers) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {0})});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    AddTuplet(from, 3);
    AddNotehead(from, 0, 0xE0A9);
    TaviEntryPtr to = frame.Entry(1);
    // Makes the creation of tuplet records fail in the simulated host. The fault names a tag, so
    // noteheads, which use a different one, can still be created.
    simhost::Host::Get().FailCall("FX_CreateEData", tag::Tuplet);
    twobyte changed = 0;
    // The overall result is false while changed is still 1, so a caller cannot take false to mean
    // that the target is untouched. EXPECT_FALSE also lets the test go on to ClearFaults if the
    // check fails, which an ASSERT would skip.
    EXPECT_FALSE(to.CopyEntryDetails(K::kTuplets | K::kNoteheadMods, from, 1, 0, nullptr, &changed, 0));
    simhost::Host::Get().ClearFaults();
    EXPECT_EQ(Tuplets(to), 0);
    EXPECT_EQ(Notehead(to, 0), 0xE0A9u) << "the kinds after the failing one still run";
    EXPECT_EQ(changed, 1);
}

TEST_F(EngineTest, SmartShapeMarksTravelOnlyWithARegion) {
    const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "4/4"}}}));
    const std::vector<EXENTRY> quarters = {Note(1024, {0}), Note(1024, {1}), Note(1024, {2}), Note(1024, {3})};
    Put(doc, 1, 1, 0, quarters);
    Put(doc, 2, 1, 0, quarters);
    // The slur runs from slot 0 to slot 2 of staff 1. Its right end is on an entry that is not
    // copied itself, which lets the test see how the copy finds its own right end.
    const utwobyte slur = AddSlur(TaviTGFPtr(1, 1, 0, doc), 0, 2);
    const TaviTGFPtr source(1, 1, 0, doc); // loaded with the marks' flags
    TaviEntryPtr from = source.Entry(0);
    ASSERT_TRUE(HasMark(from, slur));
    TaviTGFPtr targetFrame(2, 1, 0, doc);
    TaviEntryPtr to = targetFrame.Entry(0);

    // Without a region the marks are passed over, and no error is left behind.
    const nlohmann::json before = Snapshot(doc);
    twobyte changed = 0;
    EXPECT_TRUE(to.CopyEntryDetails(K::kSmartShapeMarks, from, 1, 0, nullptr, &changed, 0));
    twobyte deleted = 0;
    EXPECT_TRUE(from.ClearEntryDetails(K::kSmartShapeMarks, deleted, nullptr, nullptr));
    EXPECT_TRUE(from.RelinkEntryDetails(K::kSmartShapeMarks, 0));
    // A true result alone would not show that the calls left no pending error, so the exception
    // pointer is checked separately.
    EXPECT_EQ(Tavi::pException, nullptr) << PendingText();
    EXPECT_SAME_DOCUMENT(Snapshot(doc), before);
    EXPECT_EQ(changed + deleted, 0);

    // Within a region that holds the shape, the copy makes a shape of its own on the target staff.
    TaviRegion region(0, 1);
    // Source and target both get the region, since each entry holds its own setting. Changed is
    // still 0 from the calls without a region, so the 1 below comes from this copy.
    from.SetRegion(&region);
    to.SetRegion(&region);
    ASSERT_TRUE(to.CopyEntryDetails(K::kSmartShapeMarks, from, 1, 0, nullptr, &changed, 0)) << PendingText();
    ASSERT_TRUE(targetFrame.SaveTGF());
    EXPECT_EQ(changed, 1);
    TaviSmartShapeAssign mark(to, 0);
    ASSERT_TRUE(mark.Load());
    const utwobyte copy = mark.Shape().GetCmper1();
    // A new number means a second shape was made. Were the slur itself reused, clearing the
    // source's marks further down would take the target's slur away too.
    EXPECT_NE(copy, slur);
    const TaviTGFPtr reread(2, 1, 0, doc);
    // The end on staff 1, slot 2 becomes staff 2, slot 2: the copy marks an entry the test never
    // passed to CopyEntryDetails.
    EXPECT_TRUE(HasMark(reread.Entry(0), copy));
    EXPECT_TRUE(HasMark(reread.Entry(2), copy)) << "the right end lies where the source's does";
    EXPECT_TRUE(HasMark(source.Entry(0), slur)) << "the source keeps its shape";

    // Clearing the source's marks removes its shape.
    ASSERT_TRUE(from.ClearEntryDetails(K::kSmartShapeMarks, deleted, nullptr, nullptr));
    EXPECT_EQ(deleted, 1);
    // Looked up by its number, the shape is gone from the document, so clearing within a region
    // goes beyond taking the mark off the entry.
    EXPECT_FALSE(TaviSmartShape(slur).IsLoaded());
}

TEST_F(EngineTest, LyricShapesTravelOnlyWithTheirModifier) {
    const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "4/4"}}}));
    const std::vector<EXENTRY> quarters = {Note(1024, {0}), Note(1024, {1}), Note(1024, {2}), Note(1024, {3})};
    Put(doc, 1, 1, 0, quarters);
    Put(doc, 2, 1, 0, quarters);
    utwobyte shape = 0;
    {
        TaviTGFPtr frame(1, 1, 0, doc);
        TaviEntryPtr left = frame.Entry(0);
        TaviSmartShapeLyricAssign mark(left, -1, 0);
        // The shape is edited through the mark that owns the access to it, and the single Commit
        // below stores both. Its number is read after that commit, for the lookups at the end.
        mark.Shape().shapeType = 0;
        mark.Shape().flags = kSmartShapeEntryAttached;
        mark.Shape().SetLeftEntryEndpoint(1, 1, left.GetEntryNumber(), 0);
        mark.Shape().SetRightEntryEndpoint(1, 1, frame.Entry(2).GetEntryNumber(), 0);
        ASSERT_TRUE(mark.Commit(left)) << PendingText();
        ASSERT_TRUE(frame.SaveTGF());
        shape = mark.Shape().GetCmper1();
    }
    const TaviTGFPtr source(1, 1, 0, doc);
    TaviEntryPtr from = source.Entry(0);
    TaviTGFPtr targetFrame(2, 1, 0, doc);
    TaviEntryPtr to = targetFrame.Entry(0);
    TaviRegion region(0, 1);
    from.SetRegion(&region);
    to.SetRegion(&region);
    // Each call constructs a new assignment and loads it, so the same lambda gives the state
    // before and after the second copy.
    const auto lyricShapeOnTarget = [&to] { return TaviSmartShapeLyricAssign(to, 0, 1).Load() != 0; };

    // Lyrics by themselves succeed and leave the shape behind. Only the next copy, with
    // kLyricSmartShapes added to the mask, brings one to the target.
    ASSERT_TRUE(to.CopyEntryDetails(K::kLyrics, from, 1, 0, nullptr, nullptr, 0)) << PendingText();
    EXPECT_FALSE(lyricShapeOnTarget());
    ASSERT_TRUE(to.CopyEntryDetails(K::kLyrics | K::kLyricSmartShapes, from, 1, 0, nullptr, nullptr, 0))
        << PendingText();
    ASSERT_TRUE(lyricShapeOnTarget());
    TaviSmartShapeLyricAssign copied(to, 0, 1);
    ASSERT_TRUE(copied.Load());
    EXPECT_NE(copied.Shape().GetCmper1(), shape);

    twobyte deleted = 0;
    ASSERT_TRUE(from.ClearEntryDetails(K::kLyrics, deleted, nullptr, nullptr));
    EXPECT_TRUE(TaviSmartShape(shape).IsLoaded()) << "the lyrics alone leave the shape";
    // The same pair of masks decides about clearing: the shape outlives the first clear and goes
    // with this one, although the first had already handled the lyrics.
    ASSERT_TRUE(from.ClearEntryDetails(K::kLyrics | K::kLyricSmartShapes, deleted, nullptr, nullptr));
    EXPECT_FALSE(TaviSmartShape(shape).IsLoaded());
}

TEST_F(EngineTest, CachedSmartShapesAreCopiedIntoAnotherDocument) {
    // Both documents get the same four quarters, so the slur's ends at slots 0 and 2 have matching
    // entries to land on in the target.
    const auto open = [this] {
        const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "4/4"}}}));
        Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {1}), Note(1024, {2}), Note(1024, {3})});
        return doc;
    };
    const int16_t source = open();
    const utwobyte slur = AddSlur(TaviTGFPtr(1, 1, 0, source), 0, 2);
    const TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    TaviRegion sourceRegion(0, 1);
    // The region has to be set before caching, because smart shape marks are passed over for an
    // entry without one.
    from.SetRegion(&sourceRegion);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    ASSERT_TRUE(from.CacheEntryDetails(K::kSmartShapeMarks, cache)) << PendingText();

    const int16_t target = open();
    // Done before the target's frame and region are made, so that they are created while the
    // target is the current document.
    TaviDoc(target).SetFinaleToThisDocument();
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviEntryPtr to = targetFrame.Entry(0);
    TaviRegion targetRegion(0, 1);
    to.SetRegion(&targetRegion);
    twobyte changed = 0;
    ASSERT_TRUE(to.CopyEntryDetails(K::kSmartShapeMarks, from, 1, 0, nullptr, &changed, 0)) << PendingText();
    ASSERT_TRUE(targetFrame.SaveTGF());
    EXPECT_EQ(changed, 1);

    TaviSmartShapeAssign mark(to, 0);
    ASSERT_TRUE(mark.Load()) << PendingText();
    EXPECT_TRUE(mark.Shape().IsSlur());
    const TaviTGFPtr reread(1, 1, 0, target);
    EXPECT_TRUE(HasMark(reread.Entry(0), mark.Shape().GetCmper1()));
    EXPECT_TRUE(HasMark(reread.Entry(2), mark.Shape().GetCmper1()));
    // The entry between the two ends must stay unmarked, so the marks sit on the slur's ends and
    // not on the whole span.
    EXPECT_FALSE(HasMark(reread.Entry(1), mark.Shape().GetCmper1()));
    // The source is made current again before its entries are searched for the mark. Shape numbers
    // belong to a document, and the lookup would otherwise run against the target.
    TaviDoc(source).SetFinaleToThisDocument();
    EXPECT_TRUE(HasMark(sourceFrame.Entry(0), slur)) << "the source keeps its shape";
}

TEST_F(EngineTest, TransferMovesDetailsAndShapeEndsButLeavesTheSourceItsTuplets) {
    const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "4/4"}}}));
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {0}), Note(1024, {2}), Note(1024, {3})});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    AddTuplet(from, 3);
    AddArticulation(from, 4);
    AddNotehead(from, 0, 0xE0A9);
    from.GetEntry()->hOffset = 24;
    ASSERT_TRUE(frame.SaveTGF());
    const utwobyte slur = AddSlur(frame, 0, 2);
    // AddSlur works on the document, so a frame loaded now includes the slur's marks and the
    // details saved above. Both entries are taken from this frame, which is the one saved after
    // the transfer.
    TaviTGFPtr current(1, 1, 0, doc);
    from = current.Entry(0);
    TaviEntryPtr to = current.Entry(1);

    // Smart shape marks are not in the mask, and no region is set, yet the slur's left end moves
    // with the transfer, as the checks on HasMark show.
    const uint64_t mask = K::kTuplets | K::kArticulations | K::kNoteheadMods | K::kHorizontalOffsets;
    ASSERT_TRUE(to.TransferEntryDetails(from, mask)) << PendingText();
    ASSERT_TRUE(current.SaveTGF());

    const TaviTGFPtr reread(1, 1, 0, doc);
    const TaviEntryPtr moved = reread.Entry(1);
    const TaviEntryPtr left = reread.Entry(0);
    EXPECT_EQ(Tuplets(moved), 1);
    EXPECT_EQ(Articulation(moved), 4);
    EXPECT_EQ(Notehead(moved, 0), 0xE0A9u);
    EXPECT_EQ(moved.GetEntry()->hOffset, 24);
    EXPECT_EQ(Tuplets(left), 1) << "the source keeps its tuplet";
    EXPECT_EQ(Articulation(left), 0);
    EXPECT_EQ(Notehead(left, 0), 0u);
    EXPECT_EQ(left.GetEntry()->hOffset, 0);
    EXPECT_FALSE(HasMark(left, slur));
    EXPECT_TRUE(HasMark(moved, slur));
    // The slur keeps its number and just gets a new left entry. A transfer moves the existing
    // shape, where a copy within a region makes another one.
    EXPECT_EQ(TaviSmartShape(slur).LeftEntry().GetEntryNumber(), moved.GetEntryNumber());

    // Entries without a frame transfer nothing.
    TaviEntryPtr none;
    EXPECT_FALSE(none.TransferEntryDetails(to, mask));
    EXPECT_FALSE(to.TransferEntryDetails(none, mask));
}

// A transfer whose copy fails takes nothing from the source.
TEST_F(EngineTest, ATransferWhoseCopyFailsLeavesTheSourceAlone) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {0})});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    AddArticulation(from, 4);
    AddNotehead(from, 0, 0xE0A9);
    TaviEntryPtr to = frame.Entry(1);
    // Articulations cannot be created during this transfer, but noteheads can, so the copy fails
    // in one of its two kinds.
    simhost::Host::Get().FailCall("FX_CreateEData", tag::Articulation);
    EXPECT_FALSE(to.TransferEntryDetails(from, K::kArticulations | K::kNoteheadMods));
    simhost::Host::Get().ClearFaults();
    EXPECT_EQ(Articulation(from), 4);
    // The notehead stays on the source even though the fault concerned articulations. The source
    // is cleared only after the copy has succeeded as a whole, so one failing kind protects the
    // details of the others.
    EXPECT_EQ(Notehead(from, 0), 0xE0A9u);
    EXPECT_EQ(Articulation(to), 0);
}

// Only the tuplet kind reports a change of tuplets; another kind's change is the entry's.
TEST_F(EngineTest, OnlyTheTupletKindReportsATupletChange) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0})});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    AddArticulation(entry, 4);
    twobyte deleted = 0, tupletChanged = 0, entryChanged = 0;
    // The tuplet kind is in the mask but finds no tuplet, while the articulation is deleted.
    // Deleted and entryChanged must become 1 without tupletChanged following them.
    ASSERT_TRUE(entry.ClearEntryDetails(K::kTuplets | K::kArticulations, deleted, &tupletChanged, &entryChanged));
    EXPECT_EQ(Articulation(entry), 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(entryChanged, 1);
    EXPECT_EQ(tupletChanged, 0);
}

TEST_F(EngineTest, RelinkTakesThePartFieldsOnlyForTheStemAndOffsetKinds) {
    // Either kind alone brings the part fields along.
    for (const uint64_t kind : {K::kHorizontalOffsets, K::kFrozenStems}) {
        // Adds the kind to failure messages, since the checks are the same lines in both passes.
        SCOPED_TRACE(kind);
        // Each pass needs its own document, because relinking removes the part fields that the
        // next pass has to start with.
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(1024, {0})});
        TaviTGFPtr frame(1, 1, 0, doc);
        TaviEntryPtr entry = frame.Entry(0);
        AddTuplet(entry, 3);
        AddArticulation(entry, 2);
        {
            TaviEntryPartFieldDetail fields(entry);
            fields.values[0] = 1;
            ASSERT_TRUE(fields.Commit(entry));
        }
        ASSERT_TRUE(frame.SaveTGF());
        // Loads from the entry at each call, so the answer is current both after the relink that
        // keeps the fields and after the one that removes them.
        const auto partFields = [&entry] { return TaviEntryPartFieldDetail(entry).Load() != 0; };

        ASSERT_TRUE(entry.RelinkEntryDetails(K::kTuplets | K::kArticulations, 0));
        // Relinking leaves the tuplet and the articulation readable with their values, so the
        // kinds named in the mask are not cleared by it.
        EXPECT_EQ(Tuplets(entry), 1);
        EXPECT_EQ(Articulation(entry), 2);
        EXPECT_TRUE(partFields()) << "the part fields stay without the stem or offset kinds";

        ASSERT_TRUE(entry.RelinkEntryDetails(kind, 0));
        EXPECT_FALSE(partFields());
    }
}

} // namespace
