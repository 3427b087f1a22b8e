// Secondary beams of a group: where each level starts and ends, stubs, the thickness of the beam
// stack, secondary alteration records, changed separations and French beams.
#include "BeamFixture.h"
#include "StemDirections.h"
#include "testsupport/DocumentDiff.h"

#include "entries/TaviBeam.h"
#include "entries/TaviSecondaryBeamBreak.h"
#include "entries/TaviStem.h"
#include "simhost/ScoreFile.h"

#include <string>

namespace {

// Each beam level halves the duration: 1024 >> 3 = 128, so a note of this length carries three
// beams.
constexpr int16_t kThirtySecond = 128;

// The note sits four steps below the middle line and its stem is frozen by the default flags, so a
// test can vary durations without the stem turning. Other flags replace the default, which is why
// the grace note tests repeat kFrozenUp.
EXENTRY Beamed(int16_t duration, uint32_t flags = kFrozenUp) {
    return Note(duration, {kMiddleLineNote - 4}, flags);
}

// Tests what TaviBeam answers and writes for the levels inside one beam group. Entries are put
// into a measure of a simulated score, a TaviTGFPtr frame opens it, and the beam is taken from its
// first entry. Alterations go through LoadSecAltRecord and CommitSecAltRecord and are checked as
// stored entry details together with the entry's kEntryStemDetails flag. Page options are
// committed before the beam under test is built.
class BeamSecondaryTest : public BeamTestBase {
protected:
    void SetUp() override {
        BeamTestBase::SetUp();
        doc = OpenBeamScore();
    }
    static TaviBeam FirstBeam(const TaviTGFPtr& frame) { return frame.Entry(0).Beam(); }
    // The change comes as a plain function pointer, so a lambda passed here must not capture. A
    // failed ASSERT_TRUE leaves this helper but not the calling test, which runs on with the
    // failure recorded.
    static void SetPage(void (*change)(TaviPseudoBeamPrefs&)) {
        TaviBeamPrefs page;
        ASSERT_TRUE(page.Load());
        change(page);
        ASSERT_TRUE(page.Commit());
    }
    // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns a
    // value. If the record is missing, the test fails and the caller gets a zeroed record.
    static EDTBeamAltRecord Stored(const TaviEntryPtr& entry, uint32_t recordTag, int16_t inci) {
        EDTBeamAltRecord record{};
        EXPECT_TRUE(entry.LoadEntryDetail(recordTag, inci, &record, sizeof record, kHostInterfaceVersion));
        return record;
    }
    static bool Exists(const TaviEntryPtr& entry, uint32_t recordTag, int16_t inci) {
        return entry.LoadEntryDetail(recordTag, inci, nullptr, sizeof(EDTBeamAltRecord), kHostInterfaceVersion);
    }

    int16_t doc = 0;
};

// ---- Levels ----

struct Levels {
    // Levels count from 1, the primary beam. The first two fields hold the lowest-numbered level
    // that starts or ends at the entry, stub the level drawn as a stub, and french the deepest
    // level that runs on to both sides. 0 means none, and french is also 0 where the primary beam
    // alone runs through.
    int16_t starts, ends, stub, french;
};

struct LevelCase {
    const char* what;
    std::vector<EXENTRY> entries; // one beam group
    std::vector<Levels> expected; // per slot
    int breakSlot = -1;           // an entry with a secondary beam break
    // Byte 0 stands for level 2 and byte 1 for level 3, as the two rows with a break show.
    int breakByte = 0;            // its first non-zero byte
};

// Worked example, the dotted eighth and sixteenth: levels 1 and 2 both end at slot 1 and the lower
// number is reported, so ends is 1. Level 2 also starts there and has no partner, giving starts 2
// and stub 2.
const LevelCase kLevelCases[] = {
    {"four sixteenths share both beams",
     {Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kSixteenth)},
     {{1, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 0, 2}, {0, 1, 0, 0}}},
    {"a sixteenth between eighths carries a stub of its own",
     {Beamed(kEighth), Beamed(kSixteenth), Beamed(kEighth)},
     {{1, 0, 0, 0}, {2, 2, 2, 0}, {0, 1, 0, 0}}},
    {"a dotted eighth and a sixteenth: the last entry's stub",
     {Beamed(kEighth + kSixteenth), Beamed(kSixteenth)},
     {{1, 0, 0, 0}, {2, 1, 2, 0}}},
    {"a break starts the sixteenth beam anew",
     {Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kSixteenth)},
     {{1, 0, 0, 0}, {0, 2, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 0}},
     2,
     0},
    {"a break of the third level under a note of as many beams",
     {Beamed(kThirtySecond), Beamed(kThirtySecond), Beamed(kThirtySecond)},
     // The first entry's third level ends at once: a stub joined to neither side.
     {{1, 3, 3, 0}, {3, 0, 0, 2}, {0, 1, 0, 0}},
     1,
     1},
    {"thirty-seconds after sixteenths start the third level",
     {Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kThirtySecond), Beamed(kThirtySecond)},
     {{1, 0, 0, 0}, {0, 0, 0, 2}, {3, 0, 0, 2}, {0, 1, 0, 0}}},
};

TEST_F(BeamSecondaryTest, LevelsStartEndAndStubs) {
    for (const LevelCase& row : kLevelCases) {
        SCOPED_TRACE(row.what);
        Put(doc, 1, 1, 0, row.entries);
        TaviTGFPtr frame(1, 1, 0, 0);
        if (row.breakSlot >= 0) {
            TaviEntryPtr entry = frame.Entry(int16_t(row.breakSlot));
            TaviSecondaryBeamBreak breaks(entry, 0);
            breaks.breaks[row.breakByte] = 1;
            ASSERT_TRUE(breaks.Commit(entry));
        }
        const TaviBeam beam = FirstBeam(frame);
        // The figures per slot make sense only if the row's entries all fell into one group.
        ASSERT_EQ(beam.GetNumberOfNotes(), int16_t(row.entries.size()));
        bool stubs = false;
        for (int16_t slot = 0; slot < int16_t(row.expected.size()); ++slot) {
            const TaviEntryPtr entry = frame.Entry(slot);
            const Levels& want = row.expected[size_t(slot)];
            EXPECT_EQ(beam.SecBeamStartsHere(entry), want.starts) << "slot " << slot;
            EXPECT_EQ(beam.SecBeamEndsHere(entry), want.ends) << "slot " << slot;
            EXPECT_EQ(beam.SingletonBeamStub(entry), want.stub) << "slot " << slot;
            EXPECT_EQ(beam.SecondaryBeamForFrenchBeam(entry), want.french) << "slot " << slot;
            stubs = stubs || want.stub > 0;
        }
        EXPECT_EQ(bool(beam.HasSingletonBeamStub()), stubs);
    }
}

// The same three entries are asked twice and only a page option differs. With the option off, the
// rest splits level 2 and slot 2 starts it again. With it on, levels 1 and 2 both pass over the
// rest, which then counts as an inner entry with french level 2.
TEST_F(BeamSecondaryTest, ARestBreaksSecondaryBeamsUnlessTheyExtendOverRests) {
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Rest(kSixteenth), Beamed(kSixteenth)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    {
        const TaviBeam beam = FirstBeam(frame);
        ASSERT_EQ(beam.GetNumberOfNotes(), 3);
        EXPECT_EQ(beam.SecBeamStartsHere(frame.Entry(1)), 0); // the rest carries none
        EXPECT_EQ(beam.SecBeamEndsHere(frame.Entry(1)), 0);
        EXPECT_EQ(beam.SecBeamStartsHere(frame.Entry(2)), 2); // anew after the rest
    }
    SetPage([](TaviPseudoBeamPrefs& page) { page.beamOptions = utwobyte(page.beamOptions | 0x0100); });
    const TaviBeam beam = FirstBeam(frame);
    EXPECT_EQ(beam.SecBeamStartsHere(frame.Entry(1)), 0);
    EXPECT_EQ(beam.SecBeamStartsHere(frame.Entry(2)), 0); // the beam runs on over the rest
    EXPECT_EQ(beam.SecondaryBeamForFrenchBeam(frame.Entry(1)), 2);
}

// The quarter does not join the sixteenth, which leaves a group of one that IsBeam refuses. The
// level questions must then answer 0, although a sixteenth has two levels.
TEST_F(BeamSecondaryTest, NoLevelsForAGroupOfOne) {
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Note(kQuarter, {0})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    ASSERT_FALSE(beam.IsBeam());
    EXPECT_EQ(beam.SecBeamStartsHere(frame.Entry(0)), 0);
    EXPECT_EQ(beam.SecBeamEndsHere(frame.Entry(0)), 0);
    EXPECT_EQ(beam.SingletonBeamStub(frame.Entry(0)), 0);
}

// ---- Thickness ----

TEST_F(BeamSecondaryTest, PreferredThicknessByWidth) {
    struct Case {
        fourbyte width; // EFIX
        int16_t one, three;
    };
    // The expected values fit adding 32 and dividing by 64 toward zero: (31 + 32) / 64 = 0, (32 +
    // 32) / 64 = 1, (-95 + 32) / 64 = 0, (-96 + 32) / 64 = -1. Three beams add two separations of
    // 18, so 768 gives 12 + 36 = 48. A width that rounds to 0 gives 0 for three beams too, not 36.
    const Case cases[] = {
        {-95, 0, 0},
        {0, 0, 0},
        {31, 0, 0},
        {32, 1, 37},
        {768, 12, 48},
        {-96, -1, 35},
        // A width from the document beyond all measure: the height stops at the largest EVPU value.
        {INT32_MAX, 32767, 32767},
        {INT32_MIN, -32768, -32768},
    };
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Beamed(kSixteenth)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    for (const Case& row : cases) {
        TaviBeamPrefs page;
        ASSERT_TRUE(page.Load());
        page.beamWidth = row.width;
        ASSERT_TRUE(page.Commit());
        const TaviBeam beam = FirstBeam(frame);
        EXPECT_EQ(beam.PrefBeamThickness(0), 0) << row.width;
        EXPECT_EQ(beam.PrefBeamThickness(1), row.one) << row.width;
        EXPECT_EQ(beam.PrefBeamThickness(3), row.three) << row.width;
    }
}

// The last argument of BeamThickness is the number of levels to measure, with 0 for all that the
// entry has. The sign follows the direction asked for and not the drawn one: the notes are frozen
// up, yet kDown gives -30.
TEST_F(BeamSecondaryTest, ThicknessSignedByStemAndLessTheLevelsAlteration) {
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kEighth)});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviBeam beam = FirstBeam(frame);
    const TaviEntryPtr second = frame.Entry(1);
    EXPECT_EQ(beam.BeamThickness(second, kUp, 0), 30); // 12 + 18
    EXPECT_EQ(beam.BeamThickness(second, kDown, 0), -30);
    EXPECT_EQ(beam.BeamThickness(second, kUp, 1), 12);
    EXPECT_EQ(beam.BeamThickness(second, kUp, 3), 0); // more levels than the entry has
    EXPECT_EQ(beam.BeamThickness(frame.Entry(2), kUp, 0), 12);
    EXPECT_EQ(beam.GetMaxBeamThickness(kDown), -30);

    // The sixteenth beam starts at the first entry: its alteration there counts for the second.
    TaviEntryPtr first = frame.Entry(0);
    EDTBeamAltRecord record{};
    twobyte inci = -1;
    // The result is not asserted, because nothing is stored yet and the call then returns false.
    // It still fills in a default record for the level and sets inci to -1, and the commit below
    // creates the record from that.
    beam.LoadSecAltRecord(first, 256, record, inci, kUp);
    record.leftVAdjust = 5;
    ASSERT_TRUE(beam.CommitSecAltRecord(first, record, inci, kUp));
    EXPECT_EQ(beam.BeamThickness(second, kUp, 0), 25);
    EXPECT_EQ(beam.BeamThickness(second, kUp, 1), 12); // the primary beam has no such record

    // Made under another beam style it no longer counts.
    SetPage([](TaviPseudoBeamPrefs& page) { page.beamStyle = utwobyte(page.beamStyle + 1); });
    EXPECT_EQ(FirstBeam(frame).BeamThickness(second, kUp, 0), 30);
}

// At 75 percent the two-beam stack of 30 comes to 22.5. Rounding away from zero keeps both
// directions equal in size, 23 and -23; rounding halves upward would give -22 for stems down.
TEST_F(BeamSecondaryTest, ThicknessScaledByTheEntrysSizeRoundedAwayFromZero) {
    TaviGraceNotePrefs grace;
    ASSERT_TRUE(grace.Load());
    grace.grace1 = 75;
    ASSERT_TRUE(grace.Commit());
    Put(doc, 1, 1, 0, {Beamed(kSixteenth, kFrozenUp | kEntryGrace), Beamed(kSixteenth, kFrozenUp | kEntryGrace)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    ASSERT_EQ(frame.Entry(1).EffectiveEnduction(), 75);
    EXPECT_EQ(beam.BeamThickness(frame.Entry(1), kUp, 0), 23);    // 22.5
    EXPECT_EQ(beam.BeamThickness(frame.Entry(1), kDown, 0), -23); // -22.5
    EXPECT_EQ(beam.BeamThickness(frame.Entry(1), kUp, 1), 9);     // 9.0
}

// BeamWidth divides the stored width by the entry's size and SetBeamWidth multiplies by it. At
// size 0 the read hands back the stored 500 as it is, while the write stores 640 x 0 = 0.
TEST_F(BeamSecondaryTest, ASizeOfZeroLeavesWidthsUnscaled) {
    TaviGraceNotePrefs grace;
    ASSERT_TRUE(grace.Load());
    grace.grace1 = 0; // grace notes of no size: a factor of 0 must not be divided by
    ASSERT_TRUE(grace.Commit());
    Put(doc, 1, 1, 0, {Beamed(kSixteenth, kFrozenUp | kEntryGrace), Beamed(kSixteenth, kFrozenUp | kEntryGrace)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    TaviBeam beam = FirstBeam(frame);
    ASSERT_EQ(frame.Entry(0).EffectiveEnduction(), 0);
    beam.width = 500;
    EXPECT_EQ(beam.BeamWidth(), 500);
    beam.SetBeamWidth(640);
    const int16_t width = beam.width;
    EXPECT_EQ(width, 0); // 640 at a size of 0
}

// For stems up, slot 0 gives (0 - 10) x 12 + 12 = -108 and slot 3 gives (4 - 10) x 12 + 30 = -42,
// so neither comes near the -24 of slot 2.
TEST_F(BeamSecondaryTest, ClosestEntryToTheBeam) {
    // Stems up: the highest note plus its beams comes nearest; equals keep the first.
    Put(doc, 1, 1, 0,
        {Note(kEighth, {0}, kFrozenUp), Note(kSixteenth, {5}, kFrozenUp), Note(kEighth, {7}, kFrozenUp),
         Note(kSixteenth, {4}, kFrozenUp)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    // Slot 1: position + beams = (5 - 10) x 12 + 30 = -30; slot 2: (7 - 10) x 12 + 12 = -24.
    EXPECT_EQ(beam.GetClosestEntryToBeam(kUp).GetSlot(), 2);
    // Stems down: the lowest wins.
    EXPECT_EQ(beam.GetClosestEntryToBeam(kDown).GetSlot(), 0);
    const TaviEntryPtr closest = beam.GetClosestEntryToBeam(kUp);
    const TaviStem stem(closest, 1);
    EXPECT_EQ(beam.GetMinDistanceToBeam(kUp), stem.StemLength(kUp) - 12);
}

// Both entries give the same figure in either direction, so a later entry must beat the best so
// far and not merely equal it. Letting equals through would return slot 1.
TEST_F(BeamSecondaryTest, ClosestEntryKeepsTheFirstOfEquals) {
    Put(doc, 1, 1, 0, {Note(kEighth, {3}, kFrozenUp), Note(kEighth, {3}, kFrozenUp)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    EXPECT_EQ(beam.GetClosestEntryToBeam(kUp).GetSlot(), 0);
    EXPECT_EQ(beam.GetClosestEntryToBeam(kDown).GetSlot(), 0);
}

TEST_F(BeamSecondaryTest, AnEighthRestCountsAStepLowerUnderAnUpBeam) {
    // The rest first learns its stem-side position; the last note then stands level with it.
    Put(doc, 1, 1, 0, {Note(kEighth, {0}, kFrozenUp), Rest(kEighth), Note(kEighth, {0}, kFrozenUp)});
    // The rest's position is asked of the score and not written down here. A displacement of 10 is
    // staff position 0, so adding 10 to the position found puts the last note level with the rest.
    const twobyte restPosition = TaviTGFPtr(1, 1, 0, 0).Entry(1).StemSideStaffPos(kUp);
    Put(doc, 1, 1, 0,
        {Note(kEighth, {0}, kFrozenUp), Rest(kEighth), Note(kEighth, {int16_t(restPosition + 10)}, kFrozenUp)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    ASSERT_EQ(frame.Entry(2).StemSideStaffPos(kUp), restPosition);
    const TaviBeam beam = FirstBeam(frame);
    ASSERT_TRUE(beam.IsEntryInBeam(frame.Entry(1)));
    EXPECT_EQ(beam.GetClosestEntryToBeam(kUp).GetSlot(), 2) << "the rest would win as the first of equals";
}

TEST_F(BeamSecondaryTest, ARestTheFrameworkMadeIsNeverTheClosestEntry) {
    // The two passes differ in the rest's flags alone. An ordinary rest wins as the entry nearest
    // the beam; with kEntryMadeRest it is passed over, and the first of the two equal notes wins.
    for (const uint32_t restFlags : {uint32_t(0), kEntryMadeRest}) {
        Put(doc, 1, 1, 0, {Note(kEighth, {0}, kFrozenUp), Rest(kEighth, restFlags), Note(kEighth, {0}, kFrozenUp)});
        const TaviTGFPtr frame(1, 1, 0, 0);
        // One is taken off because an eighth rest counts a step lower under an up beam. The rest
        // must lead even then, or slot 0 could win without the flag mattering.
        ASSERT_GT(frame.Entry(1).StemSideStaffPos(kUp) - 1, frame.Entry(0).StemSideStaffPos(kUp))
            << "the rest stands above the notes";
        const TaviBeam beam = FirstBeam(frame);
        ASSERT_TRUE(beam.IsEntryInBeam(frame.Entry(1)));
        EXPECT_EQ(beam.GetClosestEntryToBeam(kUp).GetSlot(), restFlags ? 0 : 1) << "rest flags " << restFlags;
    }
}

// ---- Secondary alteration records ----

TEST_F(BeamSecondaryTest, DeletingTheLastSecondaryRecordKeepsTheFlagForOtherStemRecords) {
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Beamed(kSixteenth)});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(1);
    STHG stemAlt{};
    stemAlt.upAdjust = 12;
    ASSERT_TRUE(entry.CreateEntryDetail(tag::StemAlt, &stemAlt, sizeof stemAlt, -1, kHostInterfaceVersion));
    const TaviBeam beam = FirstBeam(frame);
    EDTBeamAltRecord record{};
    twobyte inci = -1;
    beam.LoadSecAltRecord(entry, 256, record, inci, kUp);
    record.leftVAdjust = 8;
    ASSERT_TRUE(beam.CommitSecAltRecord(entry, record, inci, kUp));
    // The commit before has set inci to the new record, so a record back at its default now means
    // deletion.
    record.leftVAdjust = 0;
    ASSERT_TRUE(beam.CommitSecAltRecord(entry, record, inci, kUp));
    EXPECT_FALSE(Exists(entry, tag::SecondaryBeamAlt, 0));
    EXPECT_TRUE(entry.GetFlags() & kEntryStemDetails) << "the stem alteration still needs the flag";
}

// Takes the load through its outcomes. The primary duration 512 is refused and leaves record and
// incidence alone. A level without a record gives back defaults stamped with its duration, and
// incidence -1. A stored level is found by duration and tag: level 3, stored second, is at
// incidence 1, and nothing is found under kDown.
TEST_F(BeamSecondaryTest, LoadFindsTheLevelsIncidence) {
    Put(doc, 1, 1, 0, {Beamed(kThirtySecond), Beamed(kThirtySecond)});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    const TaviBeam beam = FirstBeam(frame);
    EDTBeamAltRecord untouched{};
    untouched.leftVAdjust = 99;
    twobyte inci = 7;
    EXPECT_FALSE(beam.LoadSecAltRecord(entry, 512, untouched, inci, kUp));
    const int16_t kept = untouched.leftVAdjust;
    EXPECT_EQ(kept, 99);
    EXPECT_EQ(inci, 7);

    EDTBeamAltRecord missing{};
    EXPECT_FALSE(beam.LoadSecAltRecord(entry, 128, missing, inci, kUp));
    EXPECT_EQ(inci, -1);
    EXPECT_TRUE(TaviBeam::IsAltRecordEmpty(missing));
    const int16_t duration = missing.secondaryDura;
    EXPECT_EQ(duration, 128);

    for (const int16_t level : {2, 3}) {
        EDTBeamAltRecord record{};
        twobyte at = -1;
        beam.LoadSecAltRecord(entry, int16_t(1024 >> level), record, at, kUp);
        record.leftVAdjust = int16_t(level * 10);
        ASSERT_TRUE(beam.CommitSecAltRecord(entry, record, at, kUp));
    }
    EDTBeamAltRecord third{};
    ASSERT_TRUE(beam.LoadSecAltRecord(entry, 128, third, inci, kUp));
    EXPECT_EQ(inci, 1);
    const int16_t adjust = third.leftVAdjust;
    EXPECT_EQ(adjust, 30);
    EXPECT_FALSE(beam.LoadSecAltRecord(entry, 128, third, inci, kDown)); // the other tag
}

// One record goes through what a commit can do: nothing for a default that is not stored, then
// create, save in place, and delete once it is default again. The incidence moves from -1 to 0 and
// back, and the flag goes with the record because the test gives the entry no other stem details.
TEST_F(BeamSecondaryTest, CommitCreatesSavesAndDeletesWithTheFlag) {
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Beamed(kSixteenth)});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(1);
    const TaviBeam beam = FirstBeam(frame);
    EDTBeamAltRecord record{};
    twobyte inci = -1;
    beam.LoadSecAltRecord(entry, 256, record, inci, kDown);
    EXPECT_TRUE(beam.CommitSecAltRecord(entry, record, inci, kDown)); // default and not stored
    EXPECT_FALSE(Exists(entry, tag::SecondaryBeamAltDown, 0));

    record.rightVAdjust = 4;
    // A style that the commit must overwrite; otherwise the stored record would count as made
    // under another beam style and be ignored.
    record.beamStyle = 55;
    ASSERT_TRUE(beam.CommitSecAltRecord(entry, record, inci, kDown));
    EXPECT_EQ(inci, 0);
    EXPECT_TRUE(entry.GetFlags() & kEntryStemDetails);
    const EDTBeamAltRecord stored = Stored(entry, tag::SecondaryBeamAltDown, 0);
    const utwobyte style = stored.beamStyle;
    EXPECT_EQ(style, beam.BeamPrefs().beamStyle); // stamped with the current style

    record.rightVAdjust = 6;
    ASSERT_TRUE(beam.CommitSecAltRecord(entry, record, inci, kDown));
    const int16_t saved = Stored(entry, tag::SecondaryBeamAltDown, 0).rightVAdjust;
    EXPECT_EQ(saved, 6);
    EXPECT_FALSE(Exists(entry, tag::SecondaryBeamAltDown, 1));

    record.rightVAdjust = 0;
    ASSERT_TRUE(beam.CommitSecAltRecord(entry, record, inci, kDown));
    EXPECT_EQ(inci, -1);
    EXPECT_FALSE(Exists(entry, tag::SecondaryBeamAltDown, 0));
    EXPECT_FALSE(entry.GetFlags() & kEntryStemDetails);
}

// Each row steers the commit into one host call: adjusted and not stored creates, adjusted and
// stored saves, stored and back to 0 deletes. The commit answers false and leaves an error that
// names the step, the code and the tag.
TEST_F(BeamSecondaryTest, FailedSecondaryWritesLeaveTheirErrors) {
    struct Case {
        const char* function;
        const char* where;
        fourbyte code;
        bool storeFirst;
        int16_t adjust;
    };
    const Case cases[] = {
        {"FX_CreateEData", "TaviBeam::CreateSecAltRecord", kTaviCreateEDataFailed, false, 3},
        {"FX_SaveEData", "TaviBeam::SaveSecAltRecord", kTaviSaveEDataFailed, true, 4},
        {"FX_DeleteEData", "TaviBeam::DeleteSecAltRecord", kTaviDeleteEDataFailed, true, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.function);
        Put(doc, 1, 1, 0, {Beamed(kSixteenth), Beamed(kSixteenth)});
        TaviTGFPtr frame(1, 1, 0, 0);
        TaviEntryPtr entry = frame.Entry(0);
        const TaviBeam beam = FirstBeam(frame);
        EDTBeamAltRecord record{};
        twobyte inci = -1;
        beam.LoadSecAltRecord(entry, 256, record, inci, kUp);
        if (row.storeFirst) {
            record.leftVAdjust = 2;
            ASSERT_TRUE(beam.CommitSecAltRecord(entry, record, inci, kUp));
        }
        // The fault is set only now, because the row's first commit has to succeed.
        simhost::Host::Get().FailCall(row.function, tag::SecondaryBeamAlt);
        record.leftVAdjust = row.adjust;
        EXPECT_FALSE(beam.CommitSecAltRecord(entry, record, inci, kUp));
        const auto* error = dynamic_cast<const TaviEDataIOFailed*>(Tavi::pException);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error->GetWhere(), row.where);
        EXPECT_EQ(error->GetCode(), row.code);
        EXPECT_EQ(error->GetTag(), tag::SecondaryBeamAlt);
        simhost::Host::Get().ClearFaults();
        // The test frees the pending error itself. A pointer left behind could be mistaken for the
        // error of the next row.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

// ---- Writers ----

TEST_F(BeamSecondaryTest, SetBeamSepToWritesEachStartingLevel) {
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kThirtySecond), Beamed(kThirtySecond)});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviBeam beam = FirstBeam(frame);
    // The page's separation is 18, so 12 moves level 2 by 6 and level 3 by 2 x 6 = 12. Each
    // level's adjustment is counted from the primary beam and not from its neighbour.
    ASSERT_TRUE(beam.SetBeamSepTo(12, frame, kUp)); // 6 EVPU closer per level
    ASSERT_TRUE(frame.SaveTGF());
    const TaviTGFPtr saved(1, 1, 0, 0);
    // Level 2 starts at the first entry; level 3 at the first thirty-second.
    const EDTBeamAltRecord second = Stored(saved.Entry(0), tag::SecondaryBeamAlt, 0);
    const int16_t secondAdjust = second.leftVAdjust;
    const int16_t secondDuration = second.secondaryDura;
    EXPECT_EQ(secondAdjust, 6);
    EXPECT_EQ(secondDuration, 256);
    const EDTBeamAltRecord third = Stored(saved.Entry(2), tag::SecondaryBeamAlt, 0);
    const int16_t thirdAdjust = third.leftVAdjust;
    EXPECT_EQ(thirdAdjust, 12);
    EXPECT_FALSE(Exists(saved.Entry(1), tag::SecondaryBeamAlt, 0));
    EXPECT_FALSE(Exists(saved.Entry(3), tag::SecondaryBeamAlt, 0));
    EXPECT_TRUE(saved.Entry(0).GetFlags() & kEntryStemDetails);
    EXPECT_TRUE(saved.Entry(2).GetFlags() & kEntryStemDetails);

    // The page's own separation takes every alteration away again.
    ASSERT_TRUE(beam.SetBeamSepTo(beam.BeamPrefs().beamSeparation, frame, kUp));
    ASSERT_TRUE(frame.SaveTGF());
    for (int16_t slot = 0; slot < 4; ++slot) {
        EXPECT_FALSE(Exists(frame.Entry(slot), tag::SecondaryBeamAlt, 0)) << slot;
        EXPECT_FALSE(frame.Entry(slot).GetFlags() & kEntryStemDetails) << slot;
    }
}

// The other measure holds the same slots and durations, so a writer that compared slots alone
// would change it. Both calls still answer true: finding nothing to do is no failure.
TEST_F(BeamSecondaryTest, WritersLeaveAFrameWithoutTheGroupAlone) {
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kSixteenth)});
    Put(doc, 1, 2, 0, {Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kSixteenth)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    TaviBeam beam = FirstBeam(frame);
    const auto before = simhost::DocumentJson(doc);
    TaviTGFPtr other(1, 2, 0, 0);
    EXPECT_TRUE(beam.SetBeamSepTo(10, other, kUp));
    EXPECT_TRUE(beam.ProcessFrenchBeam(other, kUp, 0));
    ASSERT_TRUE(other.SaveTGF());
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

// The last argument of ProcessFrenchBeam is 0 to apply the offsets and 1 to take them back. The
// end entries get no stem record at all, and a group of one is refused with false.
TEST_F(BeamSecondaryTest, FrenchBeamShortensInnerStemsAndUndoes) {
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kSixteenth)});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviBeam beam = FirstBeam(frame);
    ASSERT_TRUE(beam.ProcessFrenchBeam(frame, kUp, 0));
    ASSERT_TRUE(frame.SaveTGF());
    // Only the inner entry shares its sixteenth beam with both neighbours: the beam width (768
    // EFIX, 12 EVPU) less its two beams (30).
    EXPECT_EQ(TaviStem(frame.Entry(1), 1).Adjustment(kUp), -18);
    EXPECT_FALSE(TaviStem(frame.Entry(0), 1).IsLoaded());
    EXPECT_FALSE(TaviStem(frame.Entry(2), 1).IsLoaded());

    ASSERT_TRUE(beam.ProcessFrenchBeam(frame, kUp, 1));
    ASSERT_TRUE(frame.SaveTGF());
    EXPECT_EQ(TaviStem(frame.Entry(1), 1).Adjustment(kUp), 0);

    Put(doc, 1, 2, 0, {Beamed(kSixteenth), Note(kQuarter, {0})});
    TaviTGFPtr alone(1, 2, 0, 0);
    EXPECT_FALSE(FirstBeam(alone).ProcessFrenchBeam(alone, kUp, 0));
}

// A document beam width beyond all measure makes the largest offset the record holds, not one
// wrapped round to the other sign.
TEST_F(BeamSecondaryTest, FrenchBeamOffsetStaysWithinTheStemRecord) {
    // The largest width is more than 33 million EVPU, far beyond a 16-bit offset, so the result
    // has to stop at 32767.
    TaviBeamPrefs page;
    ASSERT_TRUE(page.Load());
    page.beamWidth = INT32_MAX;
    ASSERT_TRUE(page.Commit());
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kSixteenth)});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviBeam beam = FirstBeam(frame);
    ASSERT_TRUE(beam.ProcessFrenchBeam(frame, kUp, 0));
    ASSERT_TRUE(frame.SaveTGF());
    EXPECT_EQ(TaviStem(frame.Entry(1), 1).Adjustment(kUp), 32767);
}

// The value 0xFFFF still draws the normal stem, yet the entry counts as having a custom stem and
// gets no stem record. Skipping it is no failure, so the call answers true.
TEST_F(BeamSecondaryTest, FrenchBeamSkipsEntriesWithCustomStems) {
    Put(doc, 1, 1, 0, {Beamed(kSixteenth), Beamed(kSixteenth), Beamed(kSixteenth)});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr inner = frame.Entry(1);
    ASSERT_TRUE(inner.SetCustomStem(0xFFFF));
    TaviBeam beam = FirstBeam(frame);
    ASSERT_TRUE(beam.ProcessFrenchBeam(frame, kUp, 0));
    EXPECT_FALSE(TaviStem(frame.Entry(1), 1).IsLoaded());
}

} // namespace
