// Entries: navigation across layers, voices and measures, grace groups, record changes, details.
#include "EntryFixture.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/tags.h"
#include "runtime/TaviException.h"

namespace {

using EntriesTest = EntryTest;

// Layers 0-2 hold rests, so the search has to pass three filled layers before it reaches the right
// one.
TEST_F(EntriesTest, EntryNumberIsFoundInWhicheverLayerHoldsIt) {
    const int16_t doc = OpenScore();
    for (int16_t layer = 0; layer < 3; ++layer)
        Put(doc, 1, 1, layer, {Rest(4096)});
    Put(doc, 1, 1, 3, {Note(4096, {0})});
    const uint32_t wanted = (*simhost::StoredEntries(doc, 1, 1, 3))[0].entryNumber;
    // The count is taken before any handle exists, and the inner block ends both handles before it
    // is compared again. A frame left over from the successful or the failed search would show as
    // a higher number.
    const int32_t before = LoadedTGFCounter;
    {
        const TaviEntryPtr found(int32_t(wanted), 1, 1, doc, -1);
        ASSERT_TRUE(found.IsValid());
        EXPECT_EQ(int16_t{found.GetTGFPtr().GetTGF()->layer}, 3);
        EXPECT_EQ(LoadedTGFCounter - before, 1); // the trial frames of layers 0-2 were freed
        // No layer holds this number. The result is an invalid handle, which callers must test
        // before using it.
        const TaviEntryPtr missing(int32_t(wanted + 100), 1, 1, doc, -1);
        EXPECT_FALSE(missing.IsValid());
    }
    EXPECT_EQ(LoadedTGFCounter, before);
}

TEST_F(EntriesTest, NavigationCrossesMeasuresAndKeepsToItsVoice) {
    const int16_t doc = OpenScore();
    // Slots 1 and 2 are the voice 2 group, 1024 + 1024, sounding against the 2048 of slot 0. Slot
    // 3 follows at 2048 in voice 1, so slot order and voice order differ.
    Put(doc, 1, 1, 0,
        {Note(2048, {0}, kEntryLaunchesVoice2), Note(1024, {-3}, kEntryVoice2), Note(1024, {-4}, kEntryVoice2),
         Note(2048, {1})});
    Put(doc, 1, 2, 0, {Note(4096, {2})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviEntryPtr launcher = frame.Entry(0);
    EXPECT_EQ(launcher.NextSameVEntry(1).GetSlot(), 3); // over the voice-2 group
    EXPECT_EQ(launcher.NextEntry(1).GetSlot(), 1);
    EXPECT_EQ(frame.Entry(1).NextSameVEntry(1).GetSlot(), 2);         // voice 2 stays in voice 2
    EXPECT_FALSE(frame.Entry(2).NextSameVEntry(1).IsValid());         // and ends with its group
    EXPECT_EQ(frame.Entry(2).NextSameVEntryWithSkip(1).GetSlot(), 3); // unless it skips to voice 1
    EXPECT_EQ(frame.Entry(3).PrevSameVEntry(1).GetSlot(), 0);         // back over the voice-2 entries
    EXPECT_FALSE(frame.Entry(3).NextEntry(1).IsValid());
    // With 1 as argument the walk stays inside the frame, as the line above shows; with 0 it goes
    // on into the next measure. The frame loaded for that belongs to the returned handle, hence
    // GetOwns is 1.
    const TaviEntryPtr across = frame.Entry(3).NextEntry(0);
    ASSERT_TRUE(across.IsValid());
    EXPECT_EQ(int16_t{across.GetTGFPtr().GetTGF()->measure}, 2);
    EXPECT_EQ(across.GetTGFPtr().GetOwns(), 1);
    EXPECT_FALSE(across.NextEntry(0).IsValid()); // the last entry of the last measure
    // Going back from measure 2 gives the last slot of measure 1, not its first. Slot 3 is in
    // voice 1, so the walk that keeps to its voice ends there too.
    EXPECT_EQ(across.PrevEntry(0).GetSlot(), 3);
    EXPECT_EQ(across.PrevSameVEntry(0).GetSlot(), 3);
}

// The next metric entry has to start exactly where the current one ends. Slot 0 ends at 2048,
// where slot 2 starts, while the voice 2 note ends at 1024, where nothing starts.
TEST_F(EntriesTest, NextMetricEntryEndsAVoice2GroupThatDoesNotMeetVoice1) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0}, kEntryLaunchesVoice2), Note(1024, {-3}, kEntryVoice2), Note(2048, {1})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_EQ(frame.Entry(0).NextMetricEntry(1).GetSlot(), 2);
    EXPECT_FALSE(frame.Entry(1).NextMetricEntry(1).IsValid()); // ends at 1024, voice 1 goes on at 2048
}

TEST_F(EntriesTest, GraceGroupsGiveOffsetsNumbersAndTheirMainEntry) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(256, {0}, kEntryGrace), Note(256, {1}, kEntryGrace), Note(512, {2}, kEntryGrace), Note(4096, {3})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    struct Row {
        int16_t slot;
        int32_t offset;
        int16_t number;
    };
    // Each offset is minus the sum of the grace durations from that note up to the main entry: 256
    // + 256 + 512 = 1024, then 256 + 512 = 768, then 512. Numbers start at 1, and the main entry
    // has number 0, offset 0 and itself as main entry.
    for (const Row row : {Row{0, -1024, 1}, Row{1, -768, 2}, Row{2, -512, 3}, Row{3, 0, 0}}) {
        EXPECT_EQ(frame.Entry(row.slot).GraceEllDur(), row.offset) << row.slot;
        EXPECT_EQ(frame.Entry(row.slot).GraceNumber(), row.number) << row.slot;
        EXPECT_EQ(frame.Entry(row.slot).MainEntryForGraceNote().GetSlot(), 3) << row.slot;
    }
}

TEST_F(EntriesTest, DurationArithmeticAndRecordChanges) {
    const int16_t doc = OpenScore();
    // Each dot adds half of the value before it: 1536 is 1024 + 512, one dot, and 1792 is 1024 +
    // 512 + 256, two dots. Flags start below 1024, with one for 512 and two for 256.
    std::vector<EXENTRY> entries{Note(1536, {0}), Note(1792, {0}), Note(1024, {0}), Note(256, {0}), Note(512, {0})};
    EXENTRY ten = Note(1024, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    entries.push_back(ten);
    entries.push_back(Note(1024, {10, 11, 12, 13, 14}));
    entries.push_back(Rest(1024));
    Put(doc, 1, 1, 0, entries);
    TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_EQ(frame.Entry(0).NumAugDots(), 1);
    EXPECT_EQ(frame.Entry(1).NumAugDots(), 2);
    EXPECT_EQ(frame.Entry(2).NumAugDots(), 0);
    EXPECT_EQ(frame.Entry(2).NumFlags(), 0);
    EXPECT_EQ(frame.Entry(3).NumFlags(), 2);
    EXPECT_EQ(frame.Entry(4).NumFlags(), 1);
    TaviEntryPtr quarter = frame.Entry(2);
    quarter.AddAugDot();
    EXPECT_EQ(quarter.GetDuration(), 1536);

    // The two chords share no displacement, so 10 + 5 notes would make fifteen and the limit of
    // twelve is really reached. The staff duration is noted first, to show that the surplus notes
    // did not overwrite the entry's other values.
    TaviEntryPtr merged = frame.Entry(5);
    const int32_t mergedAt = merged.GetStaffEllDur();
    merged.MergeNotes(frame.Entry(6));
    EXPECT_EQ(merged.GetNoteCount(), 12);
    EXPECT_EQ(int16_t{merged.GetEntry()->noteCount}, 12) << "the record never holds more than twelve notes";
    EXPECT_EQ(merged.GetStaffEllDur(), mergedAt) << "nothing is written past the twelfth note";
    EXPECT_EQ(int16_t{merged.GetEntry()->notes[11].noteID}, 0);

    // An entry without notes has no equivalent note.
    EXPECT_EQ(frame.Entry(7).EquivalentNoteID(frame.Entry(5), frame.Entry(5).GetEntry()->notes[0].noteID), 0);
    // The fourth note of the large chord has no counterpart at its own index in a one-note entry,
    // so the single note is the answer. The result 0 is left for an entry with no notes at all.
    EXPECT_EQ(frame.Entry(0).EquivalentNoteID(frame.Entry(5), int16_t{frame.Entry(5).GetEntry()->notes[3].noteID}),
              int16_t{frame.Entry(0).GetEntry()->notes[0].noteID});

    TaviEntryPtr rest = frame.Entry(4);
    rest.MakeRest();
    // The flags are compared as a whole, so becoming a rest must leave no flag other than these
    // two.
    EXPECT_EQ(rest.GetFlags(), kEntryMadeByFramework | kEntryMadeRest);
    EXPECT_EQ(rest.GetNoteCount(), 0);
    // The direction is held in two bits: 0x100 is on for both directions, while 0x001 is set for 1
    // and cleared for 2. The mask 0x101 leaves the entry's other flags out of the check, and a
    // value that is no direction is refused with false.
    EXPECT_TRUE(rest.FreezeStemDir(1));
    EXPECT_EQ(rest.GetFlags() & 0x101u, 0x101u);
    EXPECT_TRUE(rest.FreezeStemDir(2));
    EXPECT_EQ(rest.GetFlags() & 0x101u, 0x100u);
    EXPECT_FALSE(rest.FreezeStemDir(99));
}

TEST_F(EntriesTest, IdentityFlagsAndVoiceDirections) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(1024, {0}, kEntryLaunchesVoice2 | kEntryStemUp), Note(1024, {1}, kEntryVoice2),
         Note(512, {2}, kEntryGrace), Note(2048, {3})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    ASSERT_EQ(frame.EntryCount(), 4);
    // Valid slots run from 0 to EntryCount() - 1, so 4 is the first one outside. Asking for it
    // gives an invalid handle and no error.
    EXPECT_FALSE(frame.Entry(4).IsValid()) << "the slot past the last entry";
    EXPECT_EQ(frame.Entry(4).GetTGFPtr().GetTGF(), nullptr) << "a null handle, not one on the frame";

    EXPECT_EQ(frame.Entry(0).V1V2StemDirection(), 1) << "launching voice 2, stem up";
    EXPECT_EQ(frame.Entry(1).V1V2StemDirection(), 2) << "voice 2, stem bit clear";
    EXPECT_EQ(frame.Entry(3).V1V2StemDirection(), 0) << "no voice 2";

    const TaviEntryPtr grace = frame.Entry(2);
    // The first argument is the value and the second the mask. With mask 0 all bits of the value
    // must be set; with a mask, the flags under it must equal the value, so value 0 with the voice
    // 2 mask asks whether that bit is clear.
    EXPECT_TRUE(grace.HasFlag(kEntryGrace, 0, 0));
    EXPECT_FALSE(grace.HasFlag(kEntryGrace | kEntryVoice2, 0, 0)) << "every bit of the value must be set";
    EXPECT_TRUE(grace.HasFlag(0, kEntryVoice2, 0)) << "the masked bits must equal the value";

    // Another document with the same entry numbers: not the same entry.
    const int16_t other = OpenScore();
    Put(other, 1, 1, 0, {Note(1024, {0}), Note(1024, {1})});
    const TaviTGFPtr elsewhere(1, 1, 0, other);
    // The numbers have to agree for the next check to mean anything: only then is it the document
    // that tells the two entries apart.
    ASSERT_EQ(elsewhere.Entry(0).GetEntryNumber(), frame.Entry(0).GetEntryNumber());
    EXPECT_FALSE(frame.Entry(0).IsSameEntry(elsewhere.Entry(0)));
    // Here the entry is reached through a second frame handle, so identity does not depend on
    // using the same handle.
    EXPECT_TRUE(frame.Entry(0).IsSameEntry(TaviTGFPtr(1, 1, 0, doc).Entry(0)));

    // A copy takes everything but the entry number, the played duration included.
    TaviEntryPtr target = frame.Entry(3);
    const uint32_t number = target.GetEntryNumber();
    // The main entry of 2048 takes the grace note's 512 and also its position. The frame is not
    // retimed by this, so slot 3 now reports the same start as slot 2.
    target.CopyEntry(frame.Entry(2));
    EXPECT_EQ(target.GetEntryNumber(), number);
    EXPECT_EQ(target.GetDuration(), 512);
    EXPECT_EQ(target.GetStaffEllDur(), frame.Entry(2).GetStaffEllDur());
    EXPECT_EQ(target.GetStaffActDur(), frame.Entry(2).GetStaffActDur());
}

TEST_F(EntriesTest, DeleteRemovesTheEntryAndTheFrameIsRetimed) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {1}), Note(2048, {2})});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr second = frame.Entry(1);
    // The third note moves from slot 2 to slot 1 and its start from 2048 to 1024. The deleted
    // entry's handle turns invalid, while the frame handle stays usable and shows the new state.
    // Slot numbers kept from before the call no longer fit.
    EXPECT_TRUE(second.Delete());
    EXPECT_FALSE(second.IsValid());
    ASSERT_EQ(frame.EntryCount(), 2);
    EXPECT_EQ(frame.EllDurAtSlot(1), 1024);
    EXPECT_EQ(int16_t{frame.GetTGF()->entries[1].notes[0].displacement}, 2);
}

TEST_F(EntriesTest, DetailWritesForADocumentThatIsNotCurrentAreRefused) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviEntryPtr entry = frame.Entry(0);
    EDTTuplet2005 tuplet{};
    tuplet.number = 3;
    tuplet.unit = 1024;
    tuplet.referenceNumber = 2;
    tuplet.referenceUnit = 1024;
    // The detail is created while the document is current and then loaded at inci 0. That shows
    // the tuplet exists, so the later refusal to save it cannot come from a missing record.
    EXPECT_TRUE(entry.CreateEntryDetail(tag::Tuplet, &tuplet, sizeof tuplet, -1, kHostInterfaceVersion));
    EXPECT_TRUE(entry.LoadEntryDetail(tag::Tuplet, 0, nullptr, sizeof tuplet, kHostInterfaceVersion));
    // The returned document is not needed. The call matters because the new score becomes current
    // and leaves the entry's document in the background.
    OpenScore();
    EXPECT_FALSE(entry.SaveEntryDetail(tag::Tuplet, 0, &tuplet, sizeof tuplet, kHostInterfaceVersion));
    EXPECT_EQ(PendingText(), "TaviEntryPtr::SaveEntryDetail | Attempted to update a non-current document");
    // Loads of a background document are allowed.
    EXPECT_TRUE(entry.LoadEntryDetail(tag::Tuplet, 0, nullptr, sizeof tuplet, kHostInterfaceVersion));
}

TEST_F(EntriesTest, EveryNoteTakesTheNotehead) {
    // A music-symbol character above 0x7FFF arrives as a negative short and must keep its value.
    const utwobyte symbol = 0xE0A4;
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0, 2, 4}), Rest(2048)});
    {
        TaviTGFPtr frame(1, 1, 0, doc);
        TaviEntryPtr chord = frame.Entry(0);
        // The cast makes 0xE0A4 the negative short -8028. Widened with its sign it would become
        // 0xFFFFE0A4, so the notehead must be taken as unsigned to read back as 0x0000E0A4.
        ASSERT_TRUE(chord.SetAllNoteheadsTo(twobyte(symbol)));
        TaviEntryPtr rest = frame.Entry(1);
        EXPECT_TRUE(rest.SetAllNoteheadsTo(twobyte(symbol))) << "a rest has no note to fail";
        // The save comes before the block ends and the frame is released, because the noteheads
        // are checked through another frame built afterwards.
        ASSERT_TRUE(frame.SaveTGF());
    }
    const TaviTGFPtr saved(1, 1, 0, doc);
    for (twobyte note = 0; note < 3; ++note)
        EXPECT_EQ(TaviNotePtr(note, saved.Entry(0)).GetNotehead(), ufourbyte{symbol}) << "note " << note;

    // A document that is not current refuses the write: false, the error pending, nothing stored.
    Put(doc, 1, 2, 0, {Note(4096, {0, 2})});
    // The frame is loaded while its document is still current; the score opened next pushes it
    // into the background. Only the write is refused, as reading the noteheads below still works.
    TaviTGFPtr background(1, 2, 0, doc);
    TaviEntryPtr entry = background.Entry(0);
    OpenScore();
    EXPECT_FALSE(entry.SetAllNoteheadsTo(57));
    EXPECT_NE(Tavi::pException, nullptr);
    // Both notes are checked, so a write that changed the first note before being refused would be
    // noticed.
    EXPECT_EQ(TaviNotePtr(0, entry).GetNotehead(), 0u);
    EXPECT_EQ(TaviNotePtr(1, entry).GetNotehead(), 0u);
}

} // namespace

namespace {

struct EqualityRow {
    const char* sentence;
    uint32_t flags;  // toggled in the first word
    uint16_t flags2; // toggled in the second word
    bool equal;
};

// One test body serves all rows. Each row toggles a single bit in one of the two flag words and
// leaves the other word alone.
class EntryEquality : public EntryTest, public ::testing::WithParamInterface<EqualityRow> {};

// Two entries alike in everything the comparison reads, in two measures; one flag of the second is
// toggled.
TEST_P(EntryEquality, ComparesOnlyTheFlagsThatMakeTheEntryDifferent) {
    const EqualityRow& row = GetParam();
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0, 2})});
    Put(doc, 1, 2, 0, {Note(4096, {0, 2})});
    const TaviTGFPtr first(1, 1, 0, doc), second(1, 2, 0, doc);
    // The test stops here if the entries already differ, since every row that expects a difference
    // would then pass for the wrong reason.
    ASSERT_TRUE(first.Entry(0).IsEqual(second.Entry(0), 0)) << "alike before the change";
    // The pointer leads into the loaded frame, so the change is seen by each later handle on that
    // slot and by the comparison of whole frames, without any save.
    EXENTRY* changed = second.Entry(0).GetEntry();
    // Exclusive or flips the bit whichever way it stood, so the two entries differ in it even if
    // Note had already set it.
    changed->flags = changed->flags ^ row.flags;
    changed->flags2 = uint16_t(changed->flags2 ^ row.flags2);
    EXPECT_EQ(bool(first.Entry(0).IsEqual(second.Entry(0), 0)), row.equal) << row.sentence;
    // Each frame holds one entry, so the frames must agree or differ exactly as their entries do.
    EXPECT_TRUE(first.IsEqual(second) == row.equal) << row.sentence << " (whole frames)";
}

// The last two rows pin what is ignored: the stem direction and bit 0x0040 of the second word. A
// flag added to the comparison, or dropped from it, needs its row here changed as well.
INSTANTIATE_TEST_SUITE_P(Flags, EntryEquality,
                         ::testing::Values(EqualityRow{"hidden", kEntryHidden, 0, false},
                                           EqualityRow{"tuplet start", kEntryTupletStart, 0, false},
                                           EqualityRow{"grace", kEntryGrace, 0, false},
                                           EqualityRow{"made by the framework", kEntryMadeByFramework, 0, false},
                                           EqualityRow{"second word bit 0x0080", 0, 0x0080, false},
                                           EqualityRow{"stem up is not compared", kEntryStemUp, 0, true},
                                           EqualityRow{"second word bit 0x0040 is not compared", 0, 0x0040, true}));

} // namespace
