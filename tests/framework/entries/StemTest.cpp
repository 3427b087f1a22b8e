// TaviStem: the stem length the host laid out and its snapping to whole spaces, the adjustment
// that gives a wanted length, and the stem alteration record written, kept in step with the
// entry's stem-detail flag and refused by the host. The stem entry details: emptiness, the part
// comparison that keeps a record in a part, and custom stems copied with their shape.
#include "StemDirections.h"
#include "StemFixture.h"
#include "testsupport/DocumentDiff.h"

#include "entries/TaviBeam.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviStem.h"
#include "entries/TaviStemAlt.h"
#include "entries/TaviTGFPtr.h"
#include "host/articulations.h"
#include "host/beams.h"
#include "host/stems.h"
#include "host/tags.h"
#include "markings/TaviShape.h"
#include "records/TaviEnigmaCache.h"
#include "records/TaviPseudoPref.h"
#include "score/TaviPartView.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Pitches count steps from C4, so 14 steps up from position -10 gives position 4. Position 0 is
// the staff's top line and one step is 12 EVPU, which puts C4 at -120 and C6 at 48.
constexpr int16_t kC4 = 0;  // staff position -10 on the treble staff: stem up
constexpr int16_t kC6 = 14; // staff position 4: stem down
constexpr int32_t kC4Pos = -10, kC6Pos = 4;

// Builds the ID of a record found by one number; the other words stay zero.
EDataID Key(uint16_t number) {
    EDataID id{};
    id.word[0] = number;
    return id;
}

// Slot 0 serves the checks of up stems and slot 1 those of down stems. A test opens the laid-out
// score, stores a record or forces the stem tips, builds a TaviStem on an entry and compares its
// fields and lengths with the bytes the host holds.
class StemTest : public StemTestBase {
protected:
    // Staff 1, measure 1: a C4 quarter with its stem frozen up, a C6 quarter frozen down and a
    // half rest, laid out; extra flags go to both notes.
    int16_t OpenNotes(uint32_t flags = 0) {
        return OpenWith({Note(1024, {kC4}, flags | kEntryFreezeStem | kEntryStemUp),
                         Note(1024, {kC6}, flags | kEntryFreezeStem), Rest(2048)});
    }
    // Tips that give the C4 stem (up) and the C6 stem (down) these laid-out lengths.
    static void ForceLengths(int32_t up, int32_t down) { ForceTips(12 * kC4Pos + up, 12 * kC6Pos + down); }
    // Writes the record without going through TaviStem, so a test can start from a stored
    // adjustment. The helper sets no entry flag itself; callers that want the record loaded open
    // the notes with kEntryStemDetails.
    static void StoreStemAlt(const TaviEntryPtr& entry, uint32_t recordTag, int16_t up, int16_t down) {
        STHG record{};
        record.upAdjust = up;
        record.downAdjust = down;
        ASSERT_TRUE(entry.CreateEntryDetail(recordTag, &record, sizeof record, 0, kHostInterfaceVersion));
    }
    // Missing or short bytes give an all-zero record. A check for zero therefore does not prove
    // that a record exists and needs a check of the stored bytes beside it.
    static STHG Record(const std::vector<uint8_t>& bytes) {
        STHG record{};
        if (bytes.size() >= sizeof record) std::memcpy(&record, bytes.data(), sizeof record);
        return record;
    }
};

// ---- Laid-out length ----

TEST_F(StemTest, LaidOutLengthIsMeasuredFromTheStemSideNote) {
    OpenNotes();
    TaviTGFPtr frame(1, 1, 0, 0);
    // The simulated host draws stems 84 EVPU beyond the outer note; a down stem counts negative.
    EXPECT_EQ(TaviStem(frame.Entry(0), 0).GetStemLengthFromMetrics(kUp), 84);
    EXPECT_EQ(TaviStem(frame.Entry(1), 0).GetStemLengthFromMetrics(kDown), -84);

    struct Row {
        const char* sentence;
        int32_t scale, staffTop, tip;
        twobyte expected;
    };
    // The tip is brought back to 100% and counted from the staff's top line, an odd value moves to
    // the even one farther from zero, and only then is the note's position taken off. For the odd
    // tip at 200%: 2 * (-120 + 89) = -62, halved -31, rounded -32, and -32 + 120 = 88. Rounding
    // the length itself would give 90.
    const Row rows[] = {
        {"a tip 90 above the note", 10000, 0, 12 * kC4Pos + 90, 90},
        {"the staff's top line is the reference", 10000, 100, 100 + 12 * kC4Pos + 72, 72},
        {"a drawn tip at 200% is halved", 20000, 0, 2 * (12 * kC4Pos + 96), 96},
        {"an odd tip below the staff rounds away from zero", 20000, 0, 2 * (12 * kC4Pos + 89), 88},
        {"below the half it rounds down", 10000, 0, 12 * kC4Pos + 88, 88},
        {"a tip below the note gives a negative length", 10000, 0, 12 * kC4Pos - 30, -30},
        {"halfway below zero rounds away from zero", 20000, 0, 2 * (12 * kC4Pos) - 2 * 29, -30},
    };
    for (const Row& row : rows) {
        // Forcing tips also resets the metrics cache, so each row is measured afresh although the
        // frame stays the same.
        ForceTips(row.tip, 0, row.scale, row.staffTop);
        EXPECT_EQ(TaviStem(frame.Entry(0), 0).GetStemLengthFromMetrics(kUp), row.expected) << row.sentence;
    }
    // An odd tip above the staff's top line (C6 sits 4 steps above it) rounds up.
    ForceTips(2 * (12 * kC6Pos + 89), 0, 20000);
    // Here the halved tip is 48 + 89 = 137, which rounds to 138, and 138 - 48 = 90.
    EXPECT_EQ(TaviStem(frame.Entry(1), 0).GetStemLengthFromMetrics(kUp), 90);
}

TEST_F(StemTest, MissingMetricsGiveZeroAndNameTheEntry) {
    OpenNotes(kEntryStemDetails);
    TaviTGFPtr frame(1, 1, 0, 0);
    StoreStemAlt(frame.Entry(1), tag::StemAlt, 0, 3); // would snap a length of 0 to 3 - 6
    simhost::Host::Get().FailCall("FX_GetEntryMetrics");
    // Snapping has to be skipped when the measurement fails. Otherwise the part without the
    // adjustment, 0 - 3 = -3, would snap to -6 and the result would be -3 instead of 0.
    EXPECT_EQ(TaviStem(frame.Entry(1), 0).StemLength(kDown), 0);
    EXPECT_EQ(PendingCode(), kTaviNoEntryMetrics);
    EXPECT_EQ(PendingWhere(), "TaviStem::StemLength");
}

TEST_F(StemTest, WithoutTheLaidOutLengthAWantedLengthChangesNothing) {
    OpenNotes(kEntryStemDetails);
    TaviTGFPtr frame(1, 1, 0, 0);
    StoreStemAlt(frame.Entry(0), tag::StemAlt, 12, 0);
    TaviStem stem(frame.Entry(0), 0);
    ASSERT_TRUE(stem.IsLoaded());
    simhost::Host::Get().FailCall("FX_GetEntryMetrics");
    // The new adjustment is the wanted length less the laid-out one plus the current adjustment. A
    // failed measurement counted as 0 would turn 12 into 96, so the call has to stop before it
    // writes either field.
    stem.SetStemLength(84, kUp);
    EXPECT_EQ(int16_t(stem.upAdjust), 12) << "not 84 - 0 + 12";
    EXPECT_EQ(int16_t(stem.downAdjust), 0);
    EXPECT_EQ(PendingCode(), kTaviNoEntryMetrics);
}

TEST_F(StemTest, AZeroScaleWordIsNotDividedBy) {
    OpenNotes();
    TaviTGFPtr frame(1, 1, 0, 0);
    // The host's measure block has a drawn scale of 0: nothing to divide by.
    ForceTips(12 * kC4Pos + 84, 0, 0);
    // A zero scale is reported in the same way as missing metrics: length 0 and the same code.
    EXPECT_EQ(TaviStem(frame.Entry(0), 0).GetStemLengthFromMetrics(kUp), 0);
    EXPECT_EQ(PendingCode(), kTaviNoEntryMetrics);
}

// ---- Snapping ----

TEST_F(StemTest, StemLengthSnapsThePartNotOwedToTheAdjustment) {
    struct Row {
        const char* sentence;
        twobyte direction;
        int32_t laidOut;
        int16_t adjustment;
        twobyte length, defaultLength;
    };
    // The adjustment is taken off first, the rest goes to the nearest multiple of 6 with halves
    // away from zero, and the adjustment is added back. For 88 with adjustment 1: 87 snaps to 90,
    // which is the default length, and 90 + 1 = 91 is the stem length. For -86 with -1: -85 snaps
    // to -84, giving -85 again.
    const Row rows[] = {
        {"whole spaces are kept", kUp, 84, 0, 84, 84},
        {"two over a space goes up", kUp, 88, 0, 90, 90},
        {"two under a space goes down", kUp, 86, 0, 84, 84},
        {"the adjustment is kept, three off rounds up", kUp, 88, 1, 91, 90},
        {"the adjustment alone is no reason to snap", kUp, 96, 12, 96, 84},
        {"down stems: three off rounds away from zero", kDown, -88, -1, -91, -90},
        {"down stems: less than three off rounds to zero", kDown, -86, -1, -85, -84},
    };
    for (const Row& row : rows) {
        const int16_t doc = OpenNotes(kEntryStemDetails);
        TaviTGFPtr frame(1, 1, 0, doc);
        const TaviEntryPtr entry = frame.Entry(row.direction == kUp ? 0 : 1);
        // Only the direction under test gets the adjustment; the other one is stored as 0.
        StoreStemAlt(entry, tag::StemAlt, row.direction == kUp ? row.adjustment : int16_t(0),
                     row.direction == kUp ? int16_t(0) : row.adjustment);
        ForceLengths(row.laidOut, row.laidOut);
        const TaviStem stem(entry, 0);
        ASSERT_TRUE(stem.IsLoaded()) << row.sentence;
        EXPECT_EQ(stem.StemLength(row.direction), row.length) << row.sentence;
        EXPECT_EQ(stem.DefaultStemLen(row.direction), row.defaultLength) << row.sentence;
    }
}

TEST_F(StemTest, NoSnappingWhenTheDocumentsStemLengthsAreNotWholeSpaces) {
    OpenNotes();
    TaviStemsPrefs page;
    ASSERT_TRUE(page.Load());
    // One length that is no multiple of 6 is enough to turn snapping off for the document, so 88
    // stays 88 instead of becoming 90.
    page.stems[2] = 50;
    ASSERT_TRUE(page.Commit());
    TaviTGFPtr frame(1, 1, 0, 0);
    ForceLengths(88, -88);
    // The options are read when a stem is built, so a new TaviStem is needed after each commit of
    // the preferences.
    EXPECT_EQ(TaviStem(frame.Entry(0), 0).StemLength(kUp), 88);

    // Putting 48 back leaves the normal length as the sole cause in the second check.
    page.stems[2] = 48;
    page.stems[1] = 85; // the normal length
    ASSERT_TRUE(page.Commit());
    EXPECT_EQ(TaviStem(frame.Entry(0), 0).StemLength(kUp), 88);
}

TEST_F(StemTest, ABeamedStemIsNeverSnapped) {
    const int16_t doc = OpenWith({Note(512, {kC4}), Note(512, {kC4}), Rest(3072)});
    TaviTGFPtr frame(1, 1, 0, doc);
    ASSERT_TRUE(frame.Entry(0).IsInBeam());
    ForceLengths(88, -88);
    // An unbeamed stem of 88 would have become 90.
    EXPECT_EQ(frame.Entry(0).StemLength(kUp), 88);
    // The second constructor argument chooses the record: 1 stands for the beamed stem's own tag,
    // 0 for the plain one.
    EXPECT_EQ(TaviStem(frame.Entry(0), 1).Tag(), tag::StemAlt2);
}

TEST_F(StemTest, AHiddenEndOfABeamAcrossASystemBreakTakesTheOtherEndsLength) {
    // Two beamed eighths; the hidden one (a blank note without stem) stands for the end of a beam
    // drawn across the system break: at the measure's start the beam comes from the previous
    // system, at its end it goes on to the next one.
    const uint32_t up = kEntryFreezeStem | kEntryStemUp;
    // The slot in first starts the beam and carries the beam record; the slot in hidden is
    // blanked. They are the same slot when the hidden end is the beam's start.
    struct Row {
        const char* sentence;
        std::vector<EXENTRY> entries;
        twobyte first, hidden;
        twobyte expected;
    };
    // The position in the measure decides the case. In the first row the eighths open the measure;
    // in the second, three quarters fill 3072 EDUs and the two eighths complete the 4096 of a 4/4
    // measure.
    const Row rows[] = {
        {"at the start: the last end's length less the beam's right adjustment",
         {Note(512, {kC4}, up), Note(512, {kC4}, up), Rest(3072)},
         0,
         0,
         90 - 6},
        {"at the end: the first end's length plus the beam's right adjustment",
         {Note(1024, {kC6}), Note(1024, {kC6}), Note(1024, {kC6}), Note(512, {kC4}, up), Note(512, {kC4}, up)},
         3,
         4,
         90 + 6},
    };
    for (const Row& row : rows) {
        const int16_t doc = OpenWith(row.entries);
        TaviTGFPtr frame(1, 1, 0, doc);
        TaviEntryPtr first = frame.Entry(row.first), hidden = frame.Entry(row.hidden);
        // The visible end of the beam, whose length the hidden end takes over: the next slot when
        // the beam's start is hidden, otherwise the start itself.
        TaviEntryPtr other = frame.Entry(row.first == row.hidden ? twobyte(row.first + 1) : row.first);
        ASSERT_TRUE(first.IsInBeam()) << row.sentence;
        ASSERT_TRUE(hidden.SetNoStem()) << row.sentence;
        // Losing the stem alone does not make the entry the blank note this case needs, so the
        // notehead is blanked as well.
        ASSERT_TRUE(TaviNotePtr(0, hidden).SetNoteheadTo(32)) << row.sentence;
        EDTBeamAltRecord beam{};
        beam.rightVAdjust = 6;
        beam.width = kBeamAltDefaultWidth;
        ASSERT_TRUE(first.CreateEntryDetail(tag::BeamAlt, &beam, sizeof beam, 0, kHostInterfaceVersion));
        // The beam record was created directly, so the stem-detail flag of its entry is set by
        // hand to keep the two in step.
        first.GetEntry()->flags = first.GetFlags() | kEntryStemDetails;
        ForceLengths(90, -90);
        // Both conditions must hold before the lengths mean anything; otherwise the hidden entry
        // would not stand for the other end of a beam across the break.
        ASSERT_TRUE(hidden.IsInvisible(kUp)) << row.sentence;
        ASSERT_TRUE(hidden.Beam().IsBeamOverSystemBreak(kUp)) << row.sentence;

        EXPECT_EQ(other.DefaultStemLen(kUp), 90) << row.sentence;
        // The forced 90 is a multiple of 6, so rounding plays no part: the results are 84 at the
        // start of the measure and 96 at its end.
        EXPECT_EQ(hidden.DefaultStemLen(kUp), row.expected) << row.sentence;
        EXPECT_EQ(hidden.StemLength(kUp), 90) << "its own laid-out length is not redirected: " << row.sentence;
    }
}

// ---- Wanted lengths and offsets ----

TEST_F(StemTest, SetStemLengthNeverShortensAStemWhoseArticulationChangesIt) {
    struct Row {
        const char* sentence;
        twobyte direction;
        bool articulation;
        twobyte wanted;
        int16_t up, down;
    };
    // The adjustment is wanted less drawn plus current. Up and longer: 96 - 90 + 6 = 12; up and
    // shorter: 72 - 90 + 6 = -12. Down and longer: -96 + 90 - 6 = -12. With an articulation that
    // changes the stem, a result that would shorten the stem below its default becomes 0, while a
    // lengthening one is kept.
    const Row rows[] = {
        {"up, longer", kUp, false, 96, 12, 0},
        {"up, shorter", kUp, false, 72, -12, 0},
        {"up, shorter with an articulation", kUp, true, 72, 0, 0},
        {"up, longer with an articulation", kUp, true, 96, 12, 0},
        {"down, longer", kDown, false, -96, 0, -12},
        {"down, shorter", kDown, false, -72, 0, 12},
        {"down, shorter with an articulation", kDown, true, -72, 0, 0},
        {"down, longer with an articulation", kDown, true, -96, 0, -12},
    };
    for (const Row& row : rows) {
        const int16_t doc = OpenNotes(row.articulation ? kEntryArticulations : 0);
        if (row.articulation) {
            EDTArticulationDefinition25_6 definition{};
            // The option bit together with an offset makes this a definition that changes the
            // stem's length, which is what the rule depends on.
            definition.options = kArticStemLengthMode;
            definition.stemOffset = 6;
            std::vector<uint8_t> bytes(sizeof definition);
            std::memcpy(bytes.data(), &definition, sizeof definition);
            ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::ArticulationDefinition, Key(1), bytes));
        }
        TaviTGFPtr frame(1, 1, 0, doc);
        const TaviEntryPtr entry = frame.Entry(row.direction == kUp ? 0 : 1);
        if (row.articulation) {
            EDTArticulation25_6 mark{};
            // Refers to the definition stored above under number 1.
            mark.definition = 1;
            ASSERT_TRUE(entry.CreateEntryDetail(tag::Articulation, &mark, sizeof mark, -1, kHostInterfaceVersion));
        }
        // The host drew the stems with their current adjustments (6 up, -6 down) on a default of
        // 84; the other direction holds a stale 5 that the change drops.
        ForceLengths(84 + 6, -84 - 6);
        TaviStem stem(entry, 0);
        // The adjustments are set in memory only; no record is stored for these rows.
        stem.upAdjust = row.direction == kUp ? 6 : 5;
        stem.downAdjust = row.direction == kUp ? 5 : -6;
        // The return value tells that such an articulation is present, not that the length was
        // held back: the longer rows with an articulation also return 1 although their adjustment
        // is 12.
        EXPECT_EQ(stem.SetStemLength(row.wanted, row.direction), row.articulation ? 1 : 0) << row.sentence;
        EXPECT_EQ(int16_t(stem.upAdjust), row.up) << row.sentence;
        EXPECT_EQ(int16_t(stem.downAdjust), row.down) << row.sentence;
    }
}

// At most one direction holds an adjustment after a call, so switching from down to up must drop
// the -18.
TEST_F(StemTest, SetStemOffsetSetsOneDirectionAndClearsTheOther) {
    OpenNotes();
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviStem stem(frame.Entry(0), 0);
    stem.SetStemOffset(-18, kDown);
    EXPECT_EQ(int16_t(stem.upAdjust), 0);
    EXPECT_EQ(int16_t(stem.downAdjust), -18);
    stem.SetStemOffset(7, kUp);
    EXPECT_EQ(int16_t(stem.upAdjust), 7);
    EXPECT_EQ(int16_t(stem.downAdjust), 0);
}

// ---- The record ----

TEST_F(StemTest, CommitCreatesSavesAndDeletesTheRecordWithTheFlag) {
    const int16_t doc = OpenNotes();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);

    TaviStem stem(entry, 0);
    EXPECT_FALSE(stem.IsLoaded());
    stem.SetStemOffset(12, kUp);
    // The stem was not loaded, so the commit creates the record, marks the stem as loaded and sets
    // the entry's flag.
    ASSERT_TRUE(stem.CommitAltRecord(entry));
    EXPECT_TRUE(stem.IsLoaded());
    EXPECT_TRUE(HasStemFlag(entry));
    EXPECT_EQ(Record(Stored(doc, entry, tag::StemAlt)).upAdjust, 12);
    // A stem built with 0 must leave the beamed stem's record alone.
    EXPECT_TRUE(Stored(doc, entry, tag::StemAlt2).empty());

    // A second object reads the stored record, so the next commit saves over it instead of
    // creating another.
    TaviStem again(entry, 0);
    ASSERT_TRUE(again.IsLoaded());
    EXPECT_EQ(int16_t(again.upAdjust), 12);
    again.SetStemOffset(-6, kDown);
    ASSERT_TRUE(again.CommitAltRecord(entry));
    const STHG saved = Record(Stored(doc, entry, tag::StemAlt));
    EXPECT_EQ(saved.upAdjust, 0);
    EXPECT_EQ(saved.downAdjust, -6);

    // Reverting clears the adjustments in memory and leaves the stem loaded. The commit needs that
    // state to know that a stored record has to be deleted.
    again.RevertToDefault();
    EXPECT_TRUE(again.IsLoaded());
    ASSERT_TRUE(again.CommitAltRecord(entry));
    EXPECT_TRUE(Stored(doc, entry, tag::StemAlt).empty());
    // The flag goes because no other stem detail remains on the entry.
    EXPECT_FALSE(HasStemFlag(entry));
    EXPECT_FALSE(again.IsLoaded());
}

TEST_F(StemTest, ABeamedStemWritesItsOwnTag) {
    const int16_t doc = OpenNotes();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    // The constructor argument picks the tag, not the beaming of the entry: this quarter is in no
    // beam and still writes StemAlt2.
    TaviStem stem(entry, 1);
    stem.SetStemOffset(6, kUp);
    ASSERT_TRUE(stem.CommitAltRecord(entry));
    EXPECT_EQ(Record(Stored(doc, entry, tag::StemAlt2)).upAdjust, 6);
    EXPECT_TRUE(Stored(doc, entry, tag::StemAlt).empty());
}

TEST_F(StemTest, AnEmptyRecordNeverStoredWritesNothingAndClearsAStaleFlag) {
    const int16_t doc = OpenNotes(kEntryStemDetails);
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    const auto before = simhost::SaveScore(doc);
    TaviStem stem(entry, 0);
    EXPECT_TRUE(stem.IsAltRecordEmpty());
    ASSERT_TRUE(stem.CommitAltRecord(entry));
    // The flag is cleared in the loaded frame, which is not saved here, so the stored document
    // stays the same.
    EXPECT_SAME_DOCUMENT(simhost::SaveScore(doc), before);
    EXPECT_FALSE(HasStemFlag(entry));

    // Another stem detail keeps the flag.
    TaviEntryPtr other = frame.Entry(1);
    EDTCustomStemMods custom{};
    // Even an all-zero custom stem record counts as a stem detail, so committing the empty
    // alteration must not clear the flag.
    ASSERT_TRUE(other.CreateEntryDetail(tag::CustomStemDown, &custom, sizeof custom, 0, kHostInterfaceVersion));
    TaviStem empty(other, 0);
    ASSERT_TRUE(empty.CommitAltRecord(other));
    EXPECT_TRUE(HasStemFlag(other));
}

TEST_F(StemTest, InAPartAnEmptyRecordIsKept) {
    const int16_t doc = OpenNotes();
    const int16_t part = simhost::Host::Get().AddPart(doc, "Flute");
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    TaviStem stem(entry, 0);
    stem.SetStemOffset(12, kUp);
    ASSERT_TRUE(stem.CommitAltRecord(entry));

    // From here on records are read and written as the part sees them; the part still shows the
    // score's 12.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(doc, part));
    TaviStem inPart(entry, 0);
    ASSERT_TRUE(inPart.IsLoaded());
    inPart.RevertToDefault();
    ASSERT_TRUE(inPart.CommitAltRecord(entry));
    EXPECT_TRUE(HasStemFlag(entry));
    // A fresh stem still finds a record. The part's zero differs from the score's 12, so dropping
    // it as empty would lose that difference.
    EXPECT_TRUE(TaviStem(entry, 0).IsLoaded());
}

TEST_F(StemTest, TheScoreKeepsAnEmptyRecordWhileAPartShowsAnotherOne) {
    const int16_t doc = OpenNotes();
    const int16_t part = simhost::Host::Get().AddPart(doc, "Flute");
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    TaviStem stem(entry, 0);
    stem.SetStemOffset(12, kUp);
    ASSERT_TRUE(stem.CommitAltRecord(entry));
    // The part changes the record: it gets a copy of its own.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(doc, part));
    TaviStem inPart(entry, 0);
    inPart.SetStemOffset(18, kUp);
    ASSERT_TRUE(inPart.CommitAltRecord(entry));
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(doc, 0));

    TaviStemAlt alt(entry, 0, tag::StemAlt);
    // The part now holds 18 against the score's 12. This difference is what forbids deleting the
    // score's record once it is empty.
    EXPECT_FALSE(alt.IsSameInThisView(TaviPartView(part)));
    EXPECT_FALSE(alt.CanDeleteEmpty());
    TaviStem inScore(entry, 0);
    inScore.RevertToDefault();
    ASSERT_TRUE(inScore.CommitAltRecord(entry));
    EXPECT_EQ(Record(Stored(doc, entry, tag::StemAlt)).upAdjust, 0);
    // The line above would also pass with no record at all, since missing bytes read as zero; this
    // check shows that the empty record was kept.
    EXPECT_FALSE(Stored(doc, entry, tag::StemAlt).empty());
}

TEST_F(StemTest, HostRefusalsAreReportedWithTheOperation) {
    struct Row {
        const char* function;
        bool storeFirst; // the record exists, so the commit saves or deletes it
        int16_t offset;  // 0: the commit deletes
        fourbyte code;
        const char* where;
    };
    // The three rows take the three ways through a commit: no record and an offset creates, a
    // record and an offset saves, a record and offset 0 deletes.
    const Row rows[] = {
        {"FX_CreateEData", false, 6, kTaviCreateEDataFailed, "TaviStem::CreateAltRecord"},
        {"FX_SaveEData", true, 6, kTaviSaveEDataFailed, "TaviStem::SaveAltRecord"},
        {"FX_DeleteEData", true, 0, kTaviDeleteEDataFailed, "TaviStem::DeleteAltRecord"},
    };
    for (const Row& row : rows) {
        const int16_t doc = OpenNotes(row.storeFirst ? kEntryStemDetails : 0);
        TaviTGFPtr frame(1, 1, 0, doc);
        TaviEntryPtr entry = frame.Entry(0);
        if (row.storeFirst) StoreStemAlt(entry, tag::StemAlt, 3, 0);
        TaviStem stem(entry, 0);
        stem.SetStemOffset(row.offset, kUp);
        // The refusal is limited to the alteration's tag, so calls for other records still work.
        simhost::Host::Get().FailCall(row.function, tag::StemAlt);
        EXPECT_FALSE(stem.CommitAltRecord(entry)) << row.function;
        EXPECT_EQ(PendingCode(), row.code) << row.function;
        EXPECT_EQ(PendingWhere(), row.where) << row.function;
        // A refused call leaves the loaded state as it was: a failed create stays unloaded, while
        // a failed save or delete still has its stored record.
        EXPECT_EQ(stem.IsLoaded(), row.storeFirst ? 1 : 0) << row.function;
        // The fault and the pending exception would otherwise carry over into the next row.
        simhost::Host::Get().ClearFaults();
        ClearPending();
    }
}

TEST_F(StemTest, AStemWithoutEntryOrOptionsIsZeroAndReported) {
    OpenNotes(kEntryStemDetails);
    // Building on a null entry reports the error but still leaves a usable object with zero
    // adjustments.
    const TaviStem none{TaviEntryPtr(), 0};
    EXPECT_TRUE(none.IsAltRecordEmpty());
    EXPECT_EQ(PendingText(), "TaviStem::TaviStem | Attempted to create a stem with null entry.");
    ClearPending();

    TaviTGFPtr frame(1, 1, 0, 0);
    StoreStemAlt(frame.Entry(0), tag::StemAlt, 9, 0);
    // The record with 9 exists, but the options cannot be read. The stem must then stay unloaded
    // and empty instead of showing a half-initialised state with that 9.
    simhost::Host::Get().FailCall("FX_LoadEData", tag::DistancePrefs);
    const TaviStem stem(frame.Entry(0), 0);
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_EQ(PendingWhere(), "TaviStem::InitPrefs");
    EXPECT_FALSE(stem.IsLoaded());
    EXPECT_TRUE(stem.IsAltRecordEmpty());
}

// ---- Stem entry details ----

TEST_F(StemTest, AStemAlterationIsEmptyWhateverItsMiddleBytes) {
    OpenNotes();
    TaviTGFPtr frame(1, 1, 0, 0);
    struct Row {
        const char* sentence;
        int16_t up, down;
        uint8_t middle;
        uint16_t last;
        bool empty;
    };
    // Emptiness depends on both adjustments and the last word. The middle bytes are ignored, so a
    // record that differs from zero only there still counts as empty.
    const Row rows[] = {
        {"all zero", 0, 0, 0, 0, true},          {"only the host's middle bytes", 0, 0, 7, 0, true},
        {"an up adjustment", 6, 0, 0, 0, false}, {"a down adjustment", 0, -6, 0, 0, false},
        {"the last word", 0, 0, 0, 1, false},
    };
    for (const Row& row : rows) {
        TaviStemAlt alt(frame.Entry(0), 0, tag::StemAlt);
        alt.upAdjust = row.up;
        alt.downAdjust = row.down;
        alt.reserved4[1] = row.middle;
        alt.value8 = row.last;
        EXPECT_EQ(alt.IsEmpty(), row.empty ? 1 : 0) << row.sentence;
    }
}

TEST_F(StemTest, AStemAlterationCopiesEvenWithoutSourceOnlyForItsOwnKind) {
    // Slots 0 and 1 are beamed eighths and slot 2 is a quarter on its own. The answer is yes only
    // where the tag fits the entry: StemAlt2 for a beamed one, StemAlt for an unbeamed one.
    const int16_t doc = OpenWith({Note(512, {kC4}), Note(512, {kC4}), Note(1024, {kC4}), Rest(2048)});
    TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_TRUE(TaviStemAlt(frame.Entry(0), 0, tag::StemAlt2).CopyEvenIfSourceDoesntExist());
    EXPECT_FALSE(TaviStemAlt(frame.Entry(0), 0, tag::StemAlt).CopyEvenIfSourceDoesntExist());
    EXPECT_TRUE(TaviStemAlt(frame.Entry(2), 0, tag::StemAlt).CopyEvenIfSourceDoesntExist());
    EXPECT_FALSE(TaviStemAlt(frame.Entry(2), 0, tag::StemAlt2).CopyEvenIfSourceDoesntExist());
}

TEST_F(StemTest, CustomStemCopyKeepsTheTargetsShapeWhenAsked) {
    OpenNotes();
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviCustomStem source(frame.Entry(0), 0);
    source.shapeID = 4;
    source.value8 = 9;
    source.reserved2[0] = 3;
    TaviCustomStem target(frame.Entry(1), 0);
    target.shapeID = 7;
    // With 1 as the last argument the target keeps its shape number 7 while the other fields are
    // taken over; with 0 the number is copied too.
    ASSERT_TRUE(target.CopyAttributes(source, 1));
    EXPECT_EQ(uint16_t(target.shapeID), 7);
    EXPECT_EQ(uint16_t(target.value8), 9);
    EXPECT_EQ(target.reserved2[0], 3);
    ASSERT_TRUE(target.CopyAttributes(source, 0));
    EXPECT_EQ(uint16_t(target.shapeID), 4);

    TaviStemAlt other(frame.Entry(0), 0, tag::StemAlt);
    // A detail of another type is refused by the cast: the call returns false and leaves an
    // exception pending.
    EXPECT_FALSE(target.CopyAttributes(other, 0));
    EXPECT_NE(PendingText().find("dynamic_cast failed."), std::string::npos);
    // Cleared so that the next check finds the message of its own call and not this one.
    ClearPending();
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    EXPECT_FALSE(target.CopyDependentStructs(other, cache, 0));
    EXPECT_NE(PendingText().find("dynamic_cast failed."), std::string::npos);
}

TEST_F(StemTest, ACustomStemCopiedIntoAnotherDocumentBringsItsShape) {
    const int16_t source = OpenNotes();
    const std::vector<uint8_t> drawn(140, 0x33);
    ASSERT_TRUE(simhost::Host::Get().PutRecord(source, tag::Shape, Key(1), drawn));
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviEntryPtr from = sourceFrame.Entry(0);
    TaviCustomStem stem(from, 0);
    stem.shapeID = 1;
    ASSERT_TRUE(stem.Commit(from));
    // The commit set the flag on the loaded entry; saving the frame brings it into the stored
    // score.
    ASSERT_TRUE(sourceFrame.SaveTGF());
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    TaviCustomStem cacher(from, 0);
    // Caching has to happen while the source score is in use, because the copy into the other
    // document draws on this cache.
    ASSERT_TRUE(cacher.CacheEveryInci(cache));

    const int16_t target = OpenNotes();
    // The target already has a shape 1 with other bytes, so carrying the number over unchanged
    // would show the wrong drawing.
    ASSERT_TRUE(simhost::Host::Get().PutRecord(target, tag::Shape, Key(1), std::vector<uint8_t>(140, 1)));
    TaviDoc(target).SetFinaleToThisDocument();
    from.SetCache(&cache);
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviEntryPtr to = targetFrame.Entry(0);
    TaviCustomStem sourceDetail(from, 0);
    TaviCustomStem targetDetail(to, 0);
    twobyte changed = 0;
    ASSERT_TRUE(targetDetail.CopyDetail(sourceDetail, to, 1, 0, 0, &changed, 0));
    // The target entry had no stem detail before. Its flag is newly set, so the frame is reported
    // as changed.
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(HasStemFlag(to));

    TaviCustomStem copied(to, 0);
    ASSERT_TRUE(copied.Load());
    const uint16_t number = copied.shapeID;
    // Number 0 would mean a hidden stem.
    EXPECT_NE(number, 0);
    EXPECT_NE(number, 1) << "shape 1 of the target draws something else";
    // The drawing arrives byte for byte under its new number.
    EXPECT_EQ(simhost::Host::Get().GetRecord(target, tag::Shape, Key(number)), drawn);
}

TEST_F(StemTest, ACustomStemNamingNoShapeKeepsItsNumberInACopy) {
    const int16_t source = OpenNotes();
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    TaviTGFPtr sourceFrame(1, 1, 0, source);
    TaviCustomStem from(sourceFrame.Entry(0), 0);
    from.shapeID = 0xFFFF;
    const int16_t target = OpenNotes();
    ASSERT_TRUE(simhost::Host::Get().SetCurrentDocument(target));
    TaviTGFPtr targetFrame(1, 1, 0, target);
    TaviCustomStem to(targetFrame.Entry(0), 0);
    // The attributes bring the number over as it stands; the dependent copy then looks for a shape
    // to bring along. Nothing was cached for 0xFFFF, so the number must survive that second step.
    ASSERT_TRUE(to.CopyAttributes(from, 0));
    ASSERT_TRUE(to.CopyDependentStructs(from, cache, 0));
    EXPECT_EQ(uint16_t(to.shapeID), 0xFFFF) << "not turned into a hidden stem (0)";
}

TEST_F(StemTest, ACustomStemWhoseShapeIsMissingIsStillCached) {
    const int16_t doc = OpenNotes();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    TaviCustomStem stem(entry, 0);
    stem.shapeID = 7; // no such shape
    ASSERT_TRUE(stem.Commit(entry));
    TaviEnigmaCache cache{TaviPartView(TaviDoc(doc), 0)};
    // A missing shape is no failure: caching still succeeds and leaves no exception pending.
    EXPECT_TRUE(TaviCustomStem(entry, 0).CacheEveryInci(cache));
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(StemTest, AnEmptyCustomStemHidesTheStemAndIsKept) {
    const int16_t doc = OpenNotes();
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(1);
    TaviCustomStemFixedDirection hidden(entry, 0, tag::CustomStem);
    // A custom stem with shape 0 hides the stem, so an all-zero record carries meaning. It must
    // not count as empty, or the commit would not keep it.
    EXPECT_FALSE(hidden.IsEmpty());
    ASSERT_TRUE(hidden.Commit(entry));
    // Ten zero bytes differ from the empty vector that Stored gives when there is no record.
    EXPECT_EQ(Stored(doc, entry, tag::CustomStem), std::vector<uint8_t>(10, 0));
    EXPECT_TRUE(HasStemFlag(entry));

    // Deleting it keeps the flag while another stem detail remains.
    StoreStemAlt(entry, tag::StemAlt, 6, 0);
    ASSERT_TRUE(hidden.LoadInci(0));
    ASSERT_TRUE(hidden.Delete(entry));
    // The alteration stored just before still needs the flag; only deleting that last detail
    // clears it.
    EXPECT_TRUE(HasStemFlag(entry));
    TaviStemAlt alt(entry, 0, tag::StemAlt);
    ASSERT_TRUE(alt.Load());
    ASSERT_TRUE(alt.Delete(entry));
    EXPECT_FALSE(HasStemFlag(entry));
}

} // namespace
