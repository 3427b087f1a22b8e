// The entry-detail engine: kinds chosen by the mask copied, cleared, relinked and cached, within
// one document and into another one through a record cache; the entry's own fields (duration,
// offset, frozen stem) and how notes and rests are told apart.
#include "EntryFixture.h"

#include "entries/TaviEntryDetailKinds.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTie.h"
#include "entries/TaviTuplet.h"
#include "host/tags.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "simhost/ScoreFile.h"

namespace {

namespace K = TaviEntryDetailKind;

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
    static int Tuplets(const TaviEntryPtr& entry) { return TaviTuplet(entry, -1).LoadLastInci(); }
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
    static int16_t NoteAlts(const TaviEntryPtr& entry) {
        TaviNoteAlts alts(entry);
        return alts.Load() ? alts.values[0] : int16_t(0);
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
    ASSERT_TRUE(frame.SaveTGF());
    const nlohmann::json before = Snapshot(doc);

    TaviEntryPtr second = frame.Entry(1);
    twobyte durationChanged = 0, changed = 0, deleted = 1, tupletChanged = 0, entryChanged = 0;
    EXPECT_TRUE(second.CopyEntryDetails(0, first, 1, 0, &durationChanged, &changed, 1));
    EXPECT_TRUE(first.ClearEntryDetails(0, deleted, &tupletChanged, &entryChanged));
    EXPECT_TRUE(first.RelinkEntryDetails(0, 0));
    ASSERT_TRUE(frame.SaveTGF());
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_EQ(durationChanged + changed + deleted + tupletChanged + entryChanged, 0);
}

// Which kinds cross between a note and a rest.
struct NoteRestRow {
    const char* what;
    bool sourceIsRest;
    bool targetIsRest;
    bool tupletCopied;
    bool sameKindCopied; // note alterations, duration, offset, frozen stem
};

class NotesAndRests : public EngineTest, public ::testing::WithParamInterface<NoteRestRow> {};

TEST_P(NotesAndRests, OnlyKindsForBothCrossBetweenANoteAndARest) {
    const NoteRestRow& row = GetParam();
    const int16_t doc = OpenScore();
    const EXENTRY source = row.sourceIsRest ? Rest(512, kEntryFreezeStem) : Note(512, {0}, kEntryFreezeStem);
    const EXENTRY target = row.targetIsRest ? Rest(1024) : Note(1024, {4});
    Put(doc, 1, 1, 0, {source, target, Rest(2048)});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr from = frame.Entry(0);
    TaviEntryPtr to = frame.Entry(1);
    AddTuplet(from, 3);
    AddNoteAlts(from, 7);
    from.GetEntry()->hOffset = 30;

    const uint64_t mask = K::kTuplets | K::kNoteAlts | K::kNotatedDurations | K::kHorizontalOffsets | K::kFrozenStems;
    twobyte durationChanged = 0, changed = 0;
    ASSERT_TRUE(to.CopyEntryDetails(mask, from, 1, 0, &durationChanged, &changed, 0)) << row.what;
    EXPECT_EQ(Tuplets(to), row.tupletCopied ? 1 : 0) << row.what;
    EXPECT_EQ(NoteAlts(to), row.sameKindCopied ? 7 : 0) << row.what;
    EXPECT_EQ(to.GetDuration(), row.sameKindCopied ? 512 : 1024) << row.what;
    EXPECT_EQ(to.GetEntry()->hOffset, row.sameKindCopied ? 30 : 0) << row.what;
    EXPECT_EQ((to.GetFlags() & kEntryFreezeStem) != 0, row.sameKindCopied) << row.what;
    EXPECT_EQ(changed, 1) << row.what;
    EXPECT_EQ(durationChanged, 1) << row.what << ": a copied tuplet changes the duration played";
}

const NoteRestRow kNoteRestRows[] = {
    {"note to note", false, false, true, true},
    {"rest to rest", true, true, true, true},
    {"rest to note", true, false, true, false},
    {"note to rest", false, true, true, false},
};
INSTANTIATE_TEST_SUITE_P(Engine, NotesAndRests, ::testing::ValuesIn(kNoteRestRows));

TEST_F(EngineTest, CopiedOffsetMakesTheMeasureTakeNoteAdjustmentsIn) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {2})});
    {
        TaviMeas measure(1, 1);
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
    EXPECT_EQ(TaviMeas(1, 1).measFlags1 & kMeas1PositioningMask, 4);
}

TEST_F(EngineTest, ClearRemovesTheChosenKindsAndReportsWhatChanged) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0, 4}, kEntryFreezeStem | kEntryStemUp), Note(1024, {2})});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    AddTuplet(entry, 3);
    AddTuplet(entry, 5);
    AddNotehead(entry, 1, 0xE0A9);
    AddNoteAlts(entry, 7);

    twobyte deleted = 0, tupletChanged = 0, entryChanged = 0;
    ASSERT_TRUE(entry.ClearEntryDetails(K::kTuplets | K::kNoteheadMods | K::kFrozenStems, deleted, &tupletChanged,
                                        &entryChanged));
    EXPECT_EQ(Tuplets(entry), 0);
    EXPECT_EQ(Notehead(entry, 1), 0u);
    EXPECT_EQ(NoteAlts(entry), 7) << "a kind outside the mask stays";
    EXPECT_TRUE(entry.HasFlag(kEntryNoteDetails, 0, 0)) << "the note alterations still need the flag";
    EXPECT_FALSE(entry.GetFlags() & (kEntryTupletStart | kEntryFreezeStem));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(tupletChanged, 1);
    EXPECT_EQ(entryChanged, 1);

    // Nothing of the kinds is left: nothing is deleted, only a tuplet-free entry's offset is set.
    TaviEntryPtr other = frame.Entry(1);
    deleted = 1;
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
        tie.startHoriz = twobyte(10 + slot);
        ASSERT_TRUE(tie.CommitForNote(note));
    }
    TaviEntryPtr to = frame.Entry(1);
    twobyte changed = 0;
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

    TaviEntryPtr bySlot = frame.Entry(1);
    ASSERT_TRUE(bySlot.CopyEntryDetails(K::kNoteheadMods, from, 1, 0, nullptr, nullptr, 0));
    EXPECT_EQ(Notehead(bySlot, 0), 0xE0A1u);
    EXPECT_EQ(Notehead(bySlot, 2), 0xE0A3u);

    TaviEntryPtr byPitch = frame.Entry(2);
    ASSERT_TRUE(byPitch.CopyEntryDetails(K::kNoteheadMods | K::kNotesByPitch, from, 1, 0, nullptr, nullptr, 0));
    EXPECT_EQ(Notehead(byPitch, 0), 0xE0A2u) << "E takes E's notehead";
    EXPECT_EQ(Notehead(byPitch, 1), 0xE0A3u) << "G takes G's notehead";
    EXPECT_EQ(Notehead(byPitch, 2), 0u) << "B has no source note";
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
    const nlohmann::json sourceBefore = Snapshot(source);

    const int16_t target = OpenScore();
    Put(target, 2, 1, 0, {Note(1024, {1, 5})});
    TaviDoc(target).SetFinaleToThisDocument();
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(2, 1, 0, target);
    TaviEntryPtr to = targetFrame.Entry(0);
    twobyte durationChanged = 0, changed = 0;
    ASSERT_TRUE(to.CopyEntryDetails(mask, from, 1, 0, &durationChanged, &changed, 0));
    ASSERT_TRUE(targetFrame.SaveTGF());

    TaviTGFPtr reloaded(2, 1, 0, target);
    const TaviEntryPtr copied = reloaded.Entry(0);
    EXPECT_EQ(Tuplets(copied), 1);
    EXPECT_EQ(Notehead(copied, 1), 0xE0A9u);
    EXPECT_EQ(Notehead(copied, 0), 0u);
    EXPECT_EQ(copied.GetDuration(), 768);
    EXPECT_TRUE(copied.GetFlags() & kEntryFreezeStem);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(durationChanged, 1);
    EXPECT_EQ(Snapshot(source), sourceBefore) << "the source document is only read";
}

} // namespace
