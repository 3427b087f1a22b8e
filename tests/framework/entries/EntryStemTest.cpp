// Entry questions about the stem: the notes at the stem's end and at the other end (also on a
// voiced staff), reversed stems, cross-staff and second notes on the stem side, the stem records
// an entry has, custom and hidden stems, the size the entry is drawn at, and the stem's tip.
#include "StemDirections.h"
#include "StemFixture.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviStem.h"
#include "entries/TaviTGFPtr.h"
#include "host/beams.h"
#include "host/entry_details.h"
#include "host/parts.h"
#include "host/stems.h"
#include "host/tags.h"
#include "records/TaviPseudoPref.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Store and VoiceStaff1 plant records directly, without the entry's own setters. That lets a test
// pair a record with a missing flag, or a flag with a particular record, which the setters would
// keep in step.
class EntryStemTest : public StemTestBase {
protected:
    // The bytes are taken by value because the call needs a buffer it may write to. The incidence
    // -1 adds a new record, and the entry's flags are whatever the test gave it.
    static bool Store(const TaviEntryPtr& entry, uint32_t recordTag, std::vector<uint8_t> bytes) {
        return entry.CreateEntryDetail(recordTag, bytes.data(), fourbyte(bytes.size()), -1, kHostInterfaceVersion);
    }
    // Staff 1 becomes voiced in the score view.
    static void VoiceStaff1(int16_t doc) {
        __XEDTVoicingDef voicing{};
        voicing.flags = kPartVoicedStaff;
        std::vector<uint8_t> bytes(sizeof voicing);
        std::memcpy(bytes.data(), &voicing, sizeof voicing);
        EDataID id{};
        // The first word of the key is the staff; the others stay 0, which is the score and not a
        // part.
        id.word[0] = 1;
        ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::PartVoicing, id, bytes));
    }
};

// ---- Notes at the ends of the stem ----

TEST_F(EntryStemTest, TheStemSideIsTheTopForStemsUpAndTheBottomForStemsDown) {
    OpenWith({Note(1024, {0, 2, 4}), Rest(1024), Note(2048, {3})});
    TaviTGFPtr frame(1, 1, 0, 0);
    const TaviEntryPtr chord = frame.Entry(0);
    struct Row {
        const char* sentence;
        twobyte direction, stemSlot, noteSlot, stemPos, notePos;
    };
    // C4 E4 G4 sit 10, 8 and 6 steps below the treble staff's top line.
    const Row rows[] = {
        {"up: the top note carries the stem", kUp, 2, 0, -6, -10},
        {"down: the bottom note carries the stem", kDown, 0, 2, -10, -6},
    };
    // The two sides are opposite ends of the chord: turning the stem swaps the slots 2 and 0 and
    // with them the positions -6 and -10.
    for (const Row& row : rows) {
        EXPECT_EQ(chord.StemSideNoteSlot(row.direction), row.stemSlot) << row.sentence;
        EXPECT_EQ(chord.NoteSideNoteSlot(row.direction), row.noteSlot) << row.sentence;
        EXPECT_EQ(chord.StemSideStaffPos(row.direction), row.stemPos) << row.sentence;
        EXPECT_EQ(chord.NoteSideStaffPos(row.direction), row.notePos) << row.sentence;
    }
    // A rest has no notes, and -1 says so, because 0 is a valid slot, as the single note of entry
    // 2 shows.
    EXPECT_EQ(frame.Entry(1).TopNoteSlot(), -1);
    EXPECT_EQ(frame.Entry(1).BottomNoteSlot(), -1);
    EXPECT_EQ(frame.Entry(2).TopNoteSlot(), 0);
    EXPECT_EQ(frame.Entry(2).BottomNoteSlot(), 0);
    EXPECT_EQ(TaviEntryPtr().TopNoteSlot(), -1);
}

TEST_F(EntryStemTest, AFrameworkRestKeepingANoteHasNoStemSideNote) {
    EXENTRY made = Note(1024, {0});
    made.flags = kEntryMadeRest; // note bit cleared, the note record left
    OpenWith({made, Rest(3072)});
    TaviTGFPtr frame(1, 1, 0, 0);
    // The answer follows the entry's flags and not the note still in its record; going by the note
    // would give slot 0.
    EXPECT_EQ(frame.Entry(0).TopNoteSlot(), -1);
    EXPECT_EQ(frame.Entry(0).BottomNoteSlot(), -1);
}

TEST_F(EntryStemTest, OnAVoicedStaffTheNotesTheMetricsListAreTheEnds) {
    const int16_t doc = OpenWith({Note(1024, {0, 2, 4}), Rest(3072)});
    VoiceStaff1(doc);
    TaviTGFPtr frame(1, 1, 0, doc);
    const TaviEntryPtr chord = frame.Entry(0);
    // The simulated host lists only the highest note of a voiced staff.
    EXPECT_EQ(chord.TopNoteSlot(), 2);
    // Both ends are slot 2 because one note is listed, although the chord has three.
    EXPECT_EQ(chord.BottomNoteSlot(), 2);

    // Notes are identified to the metrics by noteID. Listing low and then middle leaves out the
    // top note, so the ends found must be slots 1 and 0.
    const int16_t middle = chord.GetEntry()->notes[1].noteID, low = chord.GetEntry()->notes[0].noteID;
    simhost::SetEntryMetricsHook([=](int16_t, int16_t, uint32_t, EEntryMetrics2014& m) {
        m.head.noteCount = 2;
        m.notes[0].noteID = low;
        m.notes[1].noteID = middle;
    });
    // Metrics are cached, so the cache has to be emptied after each change of the hook. Otherwise
    // the questions would still be answered from the earlier list.
    TaviMetricsCache::InitCache();
    EXPECT_EQ(chord.TopNoteSlot(), 1);
    EXPECT_EQ(chord.BottomNoteSlot(), 0);

    simhost::SetEntryMetricsHook([](int16_t, int16_t, uint32_t, EEntryMetrics2014& m) { m.head.noteCount = 0; });
    TaviMetricsCache::InitCache();
    // When the metrics list no note at all, both ends are slot 0. This is neither the -1 of a rest
    // nor slot 2, the chord's written top.
    EXPECT_EQ(chord.TopNoteSlot(), 0);
    EXPECT_EQ(chord.BottomNoteSlot(), 0);
}

TEST_F(EntryStemTest, AStemIsReversedWhenItsNoteLiesOnTheOtherSideOfTheReference) {
    // Stems reverse 6 steps above the top line: C4 (-10) and C6 (4) both lie below.
    OpenWith({Note(1024, {0}), Note(1024, {14}), Note(1024, {21}), Rest(1024), Note(1024, {16})}, 6);
    TaviTGFPtr frame(1, 1, 0, 0);
    struct Row {
        const char* sentence;
        twobyte slot, direction;
        bool reversed;
    };
    // A note's position is its step number less 10, so 0, 14, 21 and 16 give -10, 4, 11 and 6. A
    // stem is reversed when it points down from a note below 6 or up from a note above 6. At
    // exactly 6 neither direction is reversed.
    const Row rows[] = {
        {"a low note with its stem up", 0, kUp, false},
        {"a low note with its stem down", 0, kDown, true},
        {"a note below the reference with its stem down", 1, kDown, true},
        {"a note below the reference with its stem up", 1, kUp, false},
        {"a note above the reference with its stem up", 2, kUp, true},
        {"a note above the reference with its stem down", 2, kDown, false},
        {"a note at the reference with its stem down", 4, kDown, false},
        {"a note at the reference with its stem up", 4, kUp, false},
    };
    for (const Row& row : rows) {
        // 99 is no possible reference here, so reading 6 back shows that the call fills it in
        // whether or not the stem is reversed.
        twobyte reference = 99;
        EXPECT_EQ(frame.Entry(row.slot).IsReverseStem(row.direction, &reference), row.reversed ? 1 : 0) << row.sentence;
        EXPECT_EQ(reference, 6) << row.sentence;
    }
    // The reference is optional, and null leaves the answer unchanged.
    EXPECT_EQ(frame.Entry(0).IsReverseStem(kDown, nullptr), 1);
}

TEST_F(EntryStemTest, CrossStaffAndSecondsOnTheStemSide) {
    // The upper notes of the third and fourth entries are cross-staff; stems frozen up, then down.
    EXENTRY crossUp = Note(1024, {0, 4}, kEntryFreezeStem | kEntryStemUp);
    crossUp.notes[1].flags = kNoteCrossStaff;
    // Frozen without kEntryStemUp, so the stem is fixed downward.
    EXENTRY crossDown = Note(1024, {0, 4}, kEntryFreezeStem);
    crossDown.notes[1].flags = kNoteCrossStaff;
    OpenWith({Note(512, {0, 1}), Note(512, {0, 2, 4}), crossUp, crossDown, Rest(1024)});
    TaviTGFPtr frame(1, 1, 0, 0);
    // Both chords have the same cross-staff upper note. With the stem up that note is on the stem
    // side; with the stem down the stem side is the lower note, which stays on its staff.
    EXPECT_TRUE(frame.Entry(2).HasStemSideCrossStaff());
    EXPECT_FALSE(frame.Entry(3).HasStemSideCrossStaff());
    EXPECT_FALSE(frame.Entry(4).HasStemSideCrossStaff());
    struct Row {
        const char* sentence;
        twobyte slot, direction;
        bool second;
    };
    // Steps 0 and 1 are neighbours and make a second, while 0, 2 and 4 are two steps apart. The
    // second is found for either direction.
    const Row rows[] = {
        {"a second, stem up", 0, kUp, true},
        {"a second, stem down", 0, kDown, true},
        {"thirds only, stem up", 1, kUp, false},
        {"thirds only, stem down", 1, kDown, false},
        {"a rest", 4, kUp, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(frame.Entry(row.slot).HasNonAligned2nd(row.direction), row.second ? 1 : 0) << row.sentence;
}

// ---- Stem records ----

TEST_F(EntryStemTest, TheStemRecordsAnEntryHas) {
    struct Row {
        const char* sentence;
        uint32_t recordTag;
        size_t size;
        uint32_t flags;
        bool stemDetails, customUp, customDown, extensionUp, extensionDown;
    };
    // HasStemDetails goes by the records: a custom stem counts even without the entry's flag.
    // HasCustomStem and HasBeamExtension need the record for the asked direction and the flag as
    // well. A beam extension is not one of the stem details, so its rows have stemDetails false.
    const Row rows[] = {
        {"nothing", 0, 0, 0, false, false, false, false, false},
        {"a custom stem up", tag::CustomStem, 10, kEntryStemDetails, true, true, false, false, false},
        {"a custom stem down", tag::CustomStemDown, 10, kEntryStemDetails, true, false, true, false, false},
        {"a custom stem without the flag", tag::CustomStem, 10, 0, true, false, false, false, false},
        {"a stem alteration", tag::StemAlt, 10, kEntryStemDetails, true, false, false, false, false},
        {"a beamed stem alteration", tag::StemAlt2, 10, kEntryStemDetails, true, false, false, false, false},
        {"a primary beam alteration up", tag::BeamAlt, 20, kEntryStemDetails, true, false, false, false, false},
        {"a primary beam alteration down", tag::BeamAltDown, 20, kEntryStemDetails, true, false, false, false, false},
        {"a secondary beam alteration up", tag::SecondaryBeamAlt, 20, 0, true, false, false, false, false},
        {"a secondary beam alteration down", tag::SecondaryBeamAltDown, 20, 0, true, false, false, false, false},
        {"a beam stub direction", tag::BeamStubDirection, 10, 0, true, false, false, false, false},
        {"a beam extension up", tag::BeamExtension, 10, kEntryBeamExtension, false, false, false, true, false},
        {"a beam extension down", tag::BeamExtensionDown, 10, kEntryBeamExtension, false, false, false, false, true},
        {"a beam extension without the flag", tag::BeamExtension, 10, 0, false, false, false, false, false},
        {"a tie alteration", tag::TieStart, 30, 0, false, false, false, false, false},
    };
    for (const Row& row : rows) {
        // Each row opens a new document, so a record from one row cannot affect the next.
        const int16_t doc = OpenWith({Note(1024, {0}, row.flags), Rest(3072)});
        TaviTGFPtr frame(1, 1, 0, doc);
        const TaviEntryPtr entry = frame.Entry(0);
        // Tag 0 marks the row without a record.
        if (row.recordTag) {
            ASSERT_TRUE(Store(entry, row.recordTag, std::vector<uint8_t>(row.size, 1))) << row.sentence;
        }
        EXPECT_EQ(entry.HasStemDetails(), row.stemDetails ? 1 : 0) << row.sentence;
        EXPECT_EQ(entry.HasCustomStem(kUp), row.customUp ? 1 : 0) << row.sentence;
        EXPECT_EQ(entry.HasCustomStem(kDown), row.customDown ? 1 : 0) << row.sentence;
        EXPECT_EQ(entry.HasBeamExtension(kUp), row.extensionUp ? 1 : 0) << row.sentence;
        EXPECT_EQ(entry.HasBeamExtension(kDown), row.extensionDown ? 1 : 0) << row.sentence;
    }
}

TEST_F(EntryStemTest, PercentAlterationAndTheGraceNoteSize) {
    struct Row {
        const char* sentence;
        bool grace, flag;
        int16_t stored;   // 'edAS' percentage; -1 = no record
        int16_t graceSet; // the document's grace-note size; 0 = the default (60)
        twobyte percent, enduction;
    };
    // The percentage is the entry's own and ignores the grace size; the enduction multiplies the
    // two. For 75 and 65 that is 48.75, which becomes 49, and for 75 and 100 it stays 75. A record
    // counts only with the entry's flag, and a stored 0 is read as 100.
    const Row rows[] = {
        {"a plain note", false, false, -1, 0, 100, 100},
        {"an altered note", false, true, 75, 0, 75, 75},
        {"a record without the entry's flag", false, false, 75, 0, 100, 100},
        {"a record of no percentage", false, true, 0, 0, 100, 100},
        {"a grace note at the document's size", true, false, -1, 0, 100, 60},
        {"an altered grace note, rounded half away from zero", true, true, 75, 65, 75, 49},
        {"grace notes at full size", true, true, 75, 100, 75, 75},
    };
    for (const Row& row : rows) {
        const uint32_t flags = (row.grace ? kEntryGrace : 0) | (row.flag ? kEntryNoteDetails : 0);
        const int16_t doc = OpenWith({Note(512, {0}, flags), Note(1024, {0}), Rest(3072)});
        if (row.graceSet) {
            TaviGraceNotePrefs page;
            // Loaded before it is changed, so that Commit writes the other preferences back as
            // they were.
            ASSERT_TRUE(page.Load());
            page.grace1 = row.graceSet;
            ASSERT_TRUE(page.Commit());
        }
        TaviTGFPtr frame(1, 1, 0, doc);
        const TaviEntryPtr entry = frame.Entry(0);
        if (row.stored >= 0) {
            EDTAlter alter{};
            // The percentage is the first value of the record; the rest stay 0.
            alter.values[0] = row.stored;
            ASSERT_TRUE(entry.CreateEntryDetail(tag::NoteAlts, &alter, sizeof alter, 0, kHostInterfaceVersion));
        }
        EXPECT_EQ(entry.PercentAlteration(), row.percent) << row.sentence;
        EXPECT_EQ(entry.EffectiveEnduction(), row.enduction) << row.sentence;
    }
}

// ---- Custom and hidden stems ----

TEST_F(EntryStemTest, ACustomStemIsWrittenUnderTheEntrysDirectionAndCleared) {
    const int16_t doc = OpenWith({Note(1024, {0}, kEntryStemUp), Note(1024, {14}), Rest(2048)});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr up = frame.Entry(0), down = frame.Entry(1);
    EXPECT_EQ(up.GetCustomStem(), 0);
    EXPECT_TRUE(up.ClearCustomStem()) << "nothing to clear";

    ASSERT_TRUE(up.SetCustomStem(5));
    // The second call has to replace the first record. Adding another would leave 5 at incidence
    // 0, where it would still be the one in effect.
    ASSERT_TRUE(up.SetCustomStem(6));
    EXPECT_EQ(up.GetCustomStem(), 6);
    EXPECT_TRUE(HasStemFlag(up));
    EXPECT_EQ(Stored(doc, up, tag::CustomStem).at(0), 6);
    EXPECT_TRUE(Stored(doc, up, tag::CustomStem, 1).empty()) << "one record only";

    // This entry lacks kEntryStemUp, so the same setter writes under the downward tag and leaves
    // the upward one empty.
    ASSERT_TRUE(down.SetCustomStem(9));
    EXPECT_EQ(Stored(doc, down, tag::CustomStemDown).at(0), 9);
    EXPECT_TRUE(Stored(doc, down, tag::CustomStem).empty());

    // Clearing removes the record and also the stem flag, since no other stem record remains on
    // the entry.
    ASSERT_TRUE(up.ClearCustomStem());
    EXPECT_EQ(up.GetCustomStem(), 0);
    EXPECT_TRUE(Stored(doc, up, tag::CustomStem).empty());
    EXPECT_FALSE(HasStemFlag(up));
}

TEST_F(EntryStemTest, NoStemHidesBothDirectionsAndBlankNoteheadsMakeTheEntryInvisible) {
    const int16_t doc = OpenWith({Note(1024, {0, 4}, kEntryStemUp), Note(1024, {0}, kEntryStemUp), Rest(2048)});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    EXPECT_FALSE(entry.IsInvisible(kUp));
    ASSERT_TRUE(entry.SetNoStem());
    // Ten zero bytes are a real record here: a custom stem with no shape, which is what hides the
    // stem. An absent record would mean an ordinary stem, so the zeros must be stored and not
    // dropped as empty.
    EXPECT_EQ(Stored(doc, entry, tag::CustomStem), std::vector<uint8_t>(10, 0));
    EXPECT_EQ(Stored(doc, entry, tag::CustomStemDown), std::vector<uint8_t>(10, 0));
    EXPECT_TRUE(HasStemFlag(entry));
    EXPECT_FALSE(entry.IsInvisible(kUp)) << "the noteheads still show";

    // One wrapper for each slot, because the entry is invisible only when the stem is hidden and
    // both noteheads are blank.
    TaviNotePtr low(0, entry), high(1, entry);
    ASSERT_TRUE(low.SetNoteheadTo(32));
    EXPECT_FALSE(entry.IsInvisible(kUp)) << "one notehead still shows";
    ASSERT_TRUE(high.SetNoteheadTo(32));
    EXPECT_TRUE(entry.IsInvisible(kUp));
    EXPECT_TRUE(entry.IsInvisible(kDown));

    // A custom stem drawing a shape is seen.
    TaviEntryPtr shaped = frame.Entry(1);
    ASSERT_TRUE(TaviNotePtr(0, shaped).SetNoteheadTo(32));
    // This entry also has a blank notehead, but its custom stem names shape 3 and not 0, so
    // something is still drawn.
    ASSERT_TRUE(shaped.SetCustomStem(3));
    EXPECT_FALSE(shaped.IsInvisible(kUp));
}

TEST_F(EntryStemTest, StemChangesAreRefusedForABackgroundDocument) {
    const int16_t doc = OpenWith({Note(1024, {0}), Rest(3072)});
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    const int16_t other = OpenScore();
    // The entry still belongs to the first document, which is now in the background.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentDocument(other));
    EXPECT_FALSE(entry.SetCustomStem(4));
    EXPECT_NE(Tavi::pException, nullptr);
    // Both directions are checked, so a write under the other tag would be noticed too.
    EXPECT_TRUE(Stored(doc, entry, tag::CustomStem).empty());
    EXPECT_TRUE(Stored(doc, entry, tag::CustomStemDown).empty());
}

// ---- The stem and its tip ----

TEST_F(EntryStemTest, TheTipIsTheStemSideNotePlusTheStemLength) {
    const int16_t doc = OpenWith({Note(1024, {0}, kEntryFreezeStem | kEntryStemUp),
                                  Note(1024, {14}, kEntryFreezeStem | kEntryStemDetails), Rest(2048)});
    TaviTGFPtr frame(1, 1, 0, doc);
    // C4 (10 steps below the top line) with the simulated host's 84 EVPU stem.
    EXPECT_EQ(frame.Entry(0).StemOrBeamTip(kUp), -120 + 84);
    // Stem lengths are signed: up is positive and down negative. A step is 12 EVPU, so the note is
    // at -120 and the tip at -36.
    EXPECT_EQ(frame.Entry(0).StemLength(kUp), 84);
    EXPECT_FALSE(frame.Entry(0).Stem().IsInBeam());

    // A down stem adjusted 12 longer: its default stays the document's.
    STHG record{};
    record.downAdjust = -12;
    // The entry was made with kEntryStemDetails, so the alteration record and its flag agree.
    ASSERT_TRUE(frame.Entry(1).CreateEntryDetail(tag::StemAlt, &record, sizeof record, 0, kHostInterfaceVersion));
    // The adjusted stem has to show in the metrics as well, so the hook lowers its bottom by the
    // same 12.
    simhost::SetEntryMetricsHook(
        [](int16_t, int16_t, uint32_t, EEntryMetrics2014& m) { m.head.stemRect.bottom = m.head.stemRect.bottom - 12; });
    TaviMetricsCache::InitCache();
    EXPECT_EQ(frame.Entry(1).StemLength(kDown), -96);
    // The adjustment is taken back out of the measured length: -96 less -12 gives -84.
    EXPECT_EQ(frame.Entry(1).DefaultStemLen(kDown), -84);
    // The note at step 14 is 4 steps above the top line, at 48, so the tip of the longer stem is
    // at -48.
    EXPECT_EQ(frame.Entry(1).StemOrBeamTip(kDown), 48 - 96);
}

TEST_F(EntryStemTest, ABeamedEntrysStemIsMarkedBeamed) {
    // The two eighth notes (512) fill the first beat and share a beam; the quarter note (1024)
    // cannot be beamed.
    OpenWith({Note(512, {0}), Note(512, {2}), Note(1024, {0}), Rest(2048)});
    TaviTGFPtr frame(1, 1, 0, 0);
    EXPECT_TRUE(frame.Entry(0).Stem().IsInBeam());
    EXPECT_TRUE(frame.Entry(1).Stem().IsInBeam());
    EXPECT_FALSE(frame.Entry(2).Stem().IsInBeam());
}

} // namespace
