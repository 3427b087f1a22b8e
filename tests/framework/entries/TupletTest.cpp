// Tuplets: the record as an entry detail (emptiness, sameness, copies, the copy-duration switch),
// the end entry (from the host's tuplet information and by the walk in the tuplet's notated time,
// nested tuplets included), the ratio in effect, which entries belong to a tuplet, the format
// offset, number displacement and slope, the placement against notes, stems and beams, the
// contour of notes and stems, and the space to the end entry's full value.
#include "BeamFixture.h"
#include "StemDirections.h"

#include "entries/TaviNoteDetail.h"
#include "entries/TaviStem.h"
#include "entries/TaviTuplet.h"
#include "records/TaviMetricsCache.h"
#include "records/TaviPseudoPref.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int16_t kHalf = 2048;

// The ratio words of a tuplet record and its options.
struct Ratio {
    // Number times unit is the notated span, and reference number times reference unit is the span
    // it is played in. The tests compare and reason with these two products.
    int16_t number, unit, referenceNumber, referenceUnit;
    uint16_t options = 0;
};
// The eighth triplet notates 3 x 512 = 1536 EDU in 1024, the quarter triplet 3 x 1024 = 3072 EDU
// in 2048.
constexpr Ratio kEighthTriplet{3, kEighth, 2, kEighth};
constexpr Ratio kQuarterTriplet{3, kQuarter, 2, kQuarter};

// A note on staff position (in steps, 0 = top line); the test staff's note at displacement 6
// stands on the middle line (-4).
EXENTRY At(int16_t duration, int16_t position, uint32_t flags = 0) {
    // Position -8, for example, lies four steps under the middle line and becomes displacement -8
    // + 4 + 6 = 2.
    return Note(duration, {int16_t(position - kMiddleLine + kMiddleLineNote)}, flags);
}

// Fixture of the tuplet tests. A test puts entries into the score, adds tuplet records through
// AddTuplet, opens a frame and loads wrappers from it. The frame has to be opened after the
// records are added, because the host's tuplet information is read from the frame.
class TupletTest : public BeamTestBase {
protected:
    void SetUp() override {
        BeamTestBase::SetUp();
        document = OpenBeamScore();
    }
    // Stores a tuplet record on the entry at slot of staff 1, measure 1 (its incidence: the next).
    static void AddTuplet(int16_t slot, const Ratio& ratio, int16_t measure = 1) {
        TaviTGFPtr frame(1, measure, 0, 0);
        TaviEntryPtr entry = frame.Entry(slot);
        // Incidence -1 makes a wrapper that is not yet tied to a stored record; its fields are
        // filled in memory and Commit stores them.
        TaviTuplet tuplet(entry, -1);
        tuplet.number = ratio.number;
        tuplet.unit = ratio.unit;
        tuplet.referenceNumber = ratio.referenceNumber;
        tuplet.referenceUnit = ratio.referenceUnit;
        tuplet.options = ratio.options;
        // A failing assertion leaves only this helper, not the test that called it. The frame is
        // saved after the commit, before the tests open frames of their own.
        ASSERT_TRUE(tuplet.Commit(entry));
        ASSERT_TRUE(frame.SaveTGF());
    }
    // A tuplet of the frame's entry at slot, loaded; its entry shares the frame, which must outlive it.
    static TaviTuplet Loaded(const TaviTGFPtr& frame, int16_t slot, int16_t inci = 0) {
        // The check has to be an EXPECT, since an ASSERT cannot be used in a function that returns
        // a value. After a failed load the test goes on with the wrapper as it is.
        TaviTuplet tuplet(frame.Entry(slot), inci);
        EXPECT_TRUE(tuplet.Load()) << "tuplet " << inci << " on slot " << slot;
        return tuplet;
    }
    // The end slot found by the walk alone (the frame's tuplet information set aside).
    static twobyte EndSlotByWalk(const TaviTGFPtr& frame, int16_t slot, int16_t inci) {
        // With the count at 0 the wrapper finds no host information and has to walk the entries.
        // EndSlot must be called while the count is 0, because that is when the end is looked up;
        // the count is put back afterwards so that the frame can still be used for checks against
        // the host.
        EXTGF2005a& host = *frame.GetTGF();
        const int16_t count = host.tupletCount;
        host.tupletCount = 0;
        const TaviTuplet tuplet = Loaded(frame, slot, inci);
        const twobyte end = tuplet.EndSlot();
        host.tupletCount = count;
        return end;
    }
    // Errors are left pending in Tavi::pException instead of being thrown to the caller; a code of
    // 0 means that nothing is pending.
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    static void ClearPending() {
        // The pointer has to be reset after the delete, or the next look at the pending error
        // would read freed memory.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }

    int16_t document = 0;
};

// ---- The record as an entry detail ----

TEST_F(TupletTest, ATupletIsEmptyWithoutNumberOrUnitAndTheSameByItsTwoSpans) {
    Put(document, 1, 1, 0, {Eighth(), Eighth()});
    const TaviTGFPtr frame(1, 1, 0, 0);
    // Builds a tuplet in memory only. Nothing is committed, so the comparisons below depend on the
    // ratio words alone.
    const auto make = [&frame](const Ratio& ratio) {
        TaviTuplet tuplet(frame.Entry(0), -1);
        tuplet.number = ratio.number;
        tuplet.unit = ratio.unit;
        tuplet.referenceNumber = ratio.referenceNumber;
        tuplet.referenceUnit = ratio.referenceUnit;
        return tuplet;
    };
    EXPECT_TRUE(make({0, kEighth, 2, kEighth}).IsEmpty());
    EXPECT_TRUE(make({3, 0, 2, kEighth}).IsEmpty());
    // A reference span of 0 does not make the record empty; only the number and the unit decide.
    EXPECT_FALSE(make({3, kEighth, 0, 0}).IsEmpty());

    const TaviTuplet triplet = make(kEighthTriplet);
    // Two tuplets are the same when both products agree, however they are made up: 6 x 256 = 1536
    // and 1 x 1024 = 1024 match 3 x 512 and 2 x 512. The triplet of quarters notates 3072 and so
    // differs.
    EXPECT_TRUE(triplet.IsSame(make({6, kSixteenth, 1, kQuarter}))) << "1536 in 1024 either way";
    EXPECT_FALSE(triplet.IsSame(make({3, kEighth, 3, kEighth}))) << "another reference span";
    EXPECT_FALSE(triplet.IsSame(make({3, kQuarter, 2, kEighth}))) << "another notated span";
    EXPECT_EQ(PendingCode(), 0);

    const TaviDotAlts other(frame.Entry(0), -1);
    // A different kind of entry detail is not a match. The answer is false, and the failed cast is
    // left as a pending error.
    EXPECT_FALSE(triplet.IsSame(other));
    EXPECT_EQ(PendingText(), "virtual tbool TaviTuplet::IsSame(const TaviEntryDetail &) const | dynamic_cast failed.");
}

TEST_F(TupletTest, CopyingTakesTheWholeRecordOrKeepsTheTargetsRatio) {
    Put(document, 1, 1, 0, {Eighth(), Eighth()});
    const TaviTGFPtr frame(1, 1, 0, 0);
    TaviTuplet source(frame.Entry(0), -1);
    source.number = 5;
    source.unit = kSixteenth;
    source.referenceNumber = 4;
    source.referenceUnit = kSixteenth;
    source.hOffset = 7;
    source.vOffset = -30;
    source.options = 0x4810;
    source.bracketSlope = 9;
    // Even a reserved byte gets a value, to show that copying takes over the parts of the record
    // that have no named meaning here.
    source.reserved20[3] = 0x5A;
    // Without keeping the ratio the target ends up with 5 x 256 = 1280, otherwise it stays at 3 x
    // 512 = 1536. The reference span is 1024 in both cases, so it is the notated span that tells
    // them apart. Offsets, options, slope and the reserved byte are taken over either way.
    for (const twobyte keepRatio : {0, 1}) {
        TaviTuplet target(frame.Entry(1), -1);
        target.number = 3;
        target.unit = kEighth;
        target.referenceNumber = 2;
        target.referenceUnit = kEighth;
        ASSERT_TRUE(target.CopyAttributes(source, keepRatio));
        EXPECT_EQ(target.NotatedSpan(), keepRatio ? 3 * kEighth : 5 * kSixteenth) << "keep " << keepRatio;
        EXPECT_EQ(target.ReferenceSpan(), keepRatio ? 2 * kEighth : 4 * kSixteenth) << "keep " << keepRatio;
        EXPECT_EQ(target.hOffset, 7);
        EXPECT_EQ(target.vOffset, -30);
        EXPECT_EQ(target.options, 0x4810);
        EXPECT_EQ(target.bracketSlope, 9);
        EXPECT_EQ(target.reserved20[3], 0x5A);
        EXPECT_TRUE(target.IsEnhanced());
    }
    TaviTuplet target(frame.Entry(1), -1);
    EXPECT_FALSE(target.CopyAttributes(TaviDotAlts(frame.Entry(0), -1), 0));
    EXPECT_EQ(PendingText(),
              "virtual tbool TaviTuplet::CopyAttributes(const TaviEntryDetail &, const tbool) | dynamic_cast failed.");
}

TEST_F(TupletTest, TheEntrysDurationIsCopiedAlongOnlyWhenAskedAndTheEntryCoversTheReferenceSpan) {
    Put(document, 1, 1, 0, {Note(kHalf, {6}), Note(kQuarter, {6}), Note(kQuarter, {6})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    struct Row {
        int16_t slot;
        twobyte copySwitch;
        bool expected;
    };
    // The quarter triplet's reference span is a half note.
    for (const Row row : {Row{0, 1, true}, Row{1, 1, false}, Row{0, 0, false}}) {
        TaviTuplet tuplet(frame.Entry(row.slot), -1);
        tuplet.number = 3;
        tuplet.unit = kQuarter;
        tuplet.referenceNumber = 2;
        tuplet.referenceUnit = kQuarter;
        // The duration goes along only when the switch is on and the entry is as long as the
        // reference span of 2 x 1024 = 2048. The half note on slot 0 meets that; the quarter on
        // slot 1, at 1024, does not.
        tuplet.SetCopyEntryDuration(row.copySwitch);
        EXPECT_EQ(bool(tuplet.CopyEntryDuraAfterCommit()), row.expected) << "slot " << row.slot;
    }
}

// ---- The end entry ----

struct EndCase {
    const char* what;
    std::vector<EXENTRY> entries;
    // Records added to the same entry get rising incidences in the order of this list, and the
    // first one is the outer tuplet.
    std::vector<std::pair<int16_t, Ratio>> tuplets; // slot, ratio (incidences in order)
    // The entry and the incidence of the tuplet whose end is asked for.
    int16_t slot, inci;
    // The expected end slot, which the host's information and the walk must agree on.
    twobyte end;
};

TEST_F(TupletTest, TheEndEntryIsTheLastOneStartingWithinTheNotatedSpanByTheHostAndByTheWalk) {
    // The walk measures in the tuplet's own notated time. For the outer quarter triplet the three
    // inner eighths take up 1024, so the two quarters start at 1024 and 2048 and the half note at
    // 3072, just past the span: slot 4 is the end. A grace note occupies a slot but no time, which
    // moves the end of a plain triplet from slot 2 to slot 3.
    const std::vector<EndCase> cases = {
        {"three eighths: the third starts 1024 in, the quarter after 1536 in",
         {Eighth(), Eighth(), Eighth(), Note(kQuarter, {6}), Note(kQuarter, {6})},
         {{0, kEighthTriplet}},
         0,
         0,
         2},
        {"a triplet after a quarter",
         {Note(kQuarter, {6}), Eighth(), Eighth(), Eighth(), Note(kQuarter, {6})},
         {{1, kEighthTriplet}},
         1,
         0,
         3},
        {"five sixteenths in the time of four",
         {Note(kSixteenth, {6}), Note(kSixteenth, {6}), Note(kSixteenth, {6}), Note(kSixteenth, {6}),
          Note(kSixteenth, {6}), Eighth()},
         {{0, {5, kSixteenth, 4, kSixteenth}}},
         0,
         0,
         4},
        {"a grace note inside the triplet",
         {Eighth(), Note(kSixteenth, {8}, kEntryGrace), Eighth(), Eighth(), Note(kQuarter, {6})},
         {{0, kEighthTriplet}},
         0,
         0,
         3},
        {"an outer quarter triplet around an eighth triplet: the outer one",
         {Eighth(), Eighth(), Eighth(), Note(kQuarter, {6}), Note(kQuarter, {6}), Note(kHalf, {6})},
         {{0, kQuarterTriplet}, {0, kEighthTriplet}},
         0,
         0,
         4},
        {"an outer quarter triplet around an eighth triplet: the inner one",
         {Eighth(), Eighth(), Eighth(), Note(kQuarter, {6}), Note(kQuarter, {6}), Note(kHalf, {6})},
         {{0, kQuarterTriplet}, {0, kEighthTriplet}},
         0,
         1,
         2},
        // The inner triplet's three eighths fill 1024 of the outer span, a fourth eighth the rest.
        {"two identical triplets: the first record is the outer one",
         {Eighth(), Eighth(), Eighth(), Eighth(), Eighth(), Eighth(), Note(kQuarter, {6})},
         {{0, kEighthTriplet}, {0, kEighthTriplet}},
         0,
         0,
         3},
        {"two identical triplets: the second record is the inner one",
         {Eighth(), Eighth(), Eighth(), Eighth(), Eighth(), Eighth(), Note(kQuarter, {6})},
         {{0, kEighthTriplet}, {0, kEighthTriplet}},
         0,
         1,
         2},
    };
    for (const EndCase& c : cases) {
        Put(document, 1, 1, 0, c.entries);
        for (const auto& [slot, ratio] : c.tuplets)
            AddTuplet(slot, ratio);
        // The frame is opened once all tuplets of the case are stored, so that its tuplet
        // information covers each of them.
        const TaviTGFPtr frame(1, 1, 0, 0);
        // Each check loads a fresh wrapper, so an end found in one way cannot be handed on to the
        // check of the other.
        EXPECT_EQ(Loaded(frame, c.slot, c.inci).EndSlot(), c.end) << c.what << " (host)";
        EXPECT_EQ(EndSlotByWalk(frame, c.slot, c.inci), c.end) << c.what << " (walk)";
        EXPECT_EQ(Loaded(frame, c.slot, c.inci).EndEntry().GetSlot(), c.end) << c.what;
        EXPECT_EQ(PendingCode(), 0) << c.what;
        // The next case starts from entries without tuplets.
        Put(document, 1, 1, 0, {});
    }
}

TEST_F(TupletTest, AnEntryStartingExactlyAtTheEndToleranceIsStillTheEnd) {
    // A 1:1 span of 1536: notated offsets equal staff offsets. The second entry starts 1526 in, which
    // is the span less the 10 EDU tolerance; the third starts 1536 in, past it.
    Put(document, 1, 1, 0, {Note(1526, {6}), Note(10, {6}), Note(kQuarter, {6})});
    // The ratio is 1536 in 1536, which leaves the timing of the entries unchanged.
    AddTuplet(0, {1, 1536, 1, 1536});
    const TaviTGFPtr frame(1, 1, 0, 0);
    EXPECT_EQ(EndSlotByWalk(frame, 0, 0), 1);
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(TupletTest, ALongNoteValueAtTheEndIsLongerThanTheUnit) {
    Put(document, 1, 1, 0, {Eighth(), Eighth(), Eighth(), Eighth(), Note(kQuarter, {6})});
    AddTuplet(0, kEighthTriplet);
    // The second triplet fills its 1536 with one eighth and one quarter, so it ends on slot 4 with
    // a note of 1024, longer than its unit of 512.
    AddTuplet(3, kEighthTriplet);
    const TaviTGFPtr frame(1, 1, 0, 0);
    EXPECT_FALSE(Loaded(frame, 0).EndsWithLongNoteValue()) << "ends on an eighth, its unit";
    EXPECT_TRUE(Loaded(frame, 3).EndsWithLongNoteValue()) << "ends on a quarter";
}

TEST_F(TupletTest, TheEndFoundForOneIncidenceIsForgottenWhenTheWrapperLoadsAnother) {
    Put(document, 1, 1, 0, {Eighth(), Eighth(), Eighth(), Note(kQuarter, {6}), Note(kQuarter, {6}), Note(kHalf, {6})});
    AddTuplet(0, kQuarterTriplet);
    AddTuplet(0, kEighthTriplet);
    const TaviTGFPtr frame(1, 1, 0, 0);
    TaviTuplet tuplet = Loaded(frame, 0, 0);
    EXPECT_EQ(tuplet.EndSlot(), 4);
    // The same wrapper now holds the inner triplet, whose span of 1536 ends on slot 2. If the end
    // of the outer one were kept across the load, the answer would still be 4.
    ASSERT_TRUE(tuplet.LoadInci(1));
    EXPECT_EQ(tuplet.EndSlot(), 2);
}

TEST_F(TupletTest, HostTupletInformationOutsideTheFrameIsNotTaken) {
    Put(document, 1, 1, 0, {Eighth(), Eighth(), Eighth(), Note(kQuarter, {6})});
    AddTuplet(0, kEighthTriplet);
    const TaviTGFPtr frame(1, 1, 0, 0);
    // The loop below writes to the first tuplet of the frame, so the test stops here if the host
    // reported none.
    ASSERT_EQ(frame.GetTGF()->tupletCount, 1);
    // The frame has slots 0 to 3. One value lies past the last slot and the other below the first,
    // so both bounds are covered; the walk then finds slot 2.
    for (const int16_t wrong : {int16_t(99), int16_t(-3)}) {
        frame.GetTGF()->tuplets[0].lastSlot = wrong;
        EXPECT_EQ(Loaded(frame, 0).EndSlot(), 2) << "last slot " << wrong << ": the walk decides";
    }
}

TEST_F(TupletTest, ATupletWhoseEndCannotBeFoundLeavesAnErrorAndANullEndEntry) {
    Put(document, 1, 1, 0, {Eighth(), Eighth()});
    AddTuplet(0, {1, 5, 1, 5}); // a notated span shorter than the tolerance: nothing starts within it
    const TaviTGFPtr frame(1, 1, 0, 0);
    // The span of 5 less the tolerance of 10 is negative, so not even the start entry at offset 0
    // lies within it. The slot is then -1 and an error is left pending.
    EXPECT_EQ(EndSlotByWalk(frame, 0, 0), -1);
    EXPECT_EQ(PendingText(), "void TaviTuplet::GetEndEntrySlot() const | Unable to get end entry slot for tuplet.");
    ClearPending();
    // EndSlotByWalk has put the count back, so it is cleared once more before the end entry is
    // asked for.
    frame.GetTGF()->tupletCount = 0;
    const TaviTuplet tuplet = Loaded(frame, 0);
    EXPECT_FALSE(tuplet.EndEntry().IsValid());
    EXPECT_EQ(tuplet.EndEntry().GetSlot(), -1);
}

// Records are outside input: a nested record whose ratio dwarfs the entries' played time puts the
// second eighth billions of EDU into the notated time, beyond every tuplet's span, not at a
// wrapped-around distance within it.
TEST_F(TupletTest, ARatioBeyondAllMeasureTakesNoFurtherEntryIntoTheTuplet) {
    Put(document, 1, 1, 0, {Eighth(), Eighth(), Eighth(), Note(kQuarter, {6})});
    AddTuplet(0, kEighthTriplet);
    AddTuplet(0, kEighthTriplet);
    const TaviTGFPtr frame(1, 1, 0, 0); // timed by the plain triplets
    // The outer ratio is 1536 in 1,024,000,000 and the inner one is 1 in 900,000,000. The products
    // fit into 32 bits, but the offsets derived from them do not.
    const Ratio outer{3, kEighth, 32000, 32000}, inner{1, 1, 30000, 30000};
    for (const auto& [inci, ratio] : {std::pair{0, outer}, std::pair{1, inner}}) {
        TaviTuplet record = Loaded(frame, 0, int16_t(inci));
        record.number = ratio.number;
        record.unit = ratio.unit;
        record.referenceNumber = ratio.referenceNumber;
        record.referenceUnit = ratio.referenceUnit;
        TaviEntryPtr start = frame.Entry(0);
        // Only the records are rewritten. The frame keeps the durations it was timed with, which
        // is how the ratio and the played time come to disagree so widely.
        ASSERT_TRUE(record.Commit(start));
    }
    // The first eighth plays about 4/9 of its value; dividing out the inner 900,000,000 leaves
    // about 4.9e-10. A played time of some 228 EDU divided by that is over 400 billion EDU, far
    // past the span, so the tuplet ends on its own start entry.
    EXPECT_LT(Loaded(frame, 0, 0).EffectiveEVPUModifier(), 1e-9);
    EXPECT_EQ(EndSlotByWalk(frame, 0, 0), 0);
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(TupletTest, TheRatioInEffectDividesOutTheTupletsInsideThisOne) {
    Put(document, 1, 1, 0, {Eighth(), Eighth(), Eighth(), Note(kQuarter, {6}), Note(kQuarter, {6})});
    AddTuplet(0, kQuarterTriplet);
    AddTuplet(0, kEighthTriplet);
    const TaviTGFPtr frame(1, 1, 0, 0);
    // The first eighth plays 512 x 2/3 x 2/3 (rounded by the host to whole EDU).
    const double played = double(frame.Entry(0).GetStaffActDur()) / kEighth;
    // The margin allows for the rounding to whole EDU: 512 x 4/9 is 227.6, and 228 / 512 gives
    // 0.4453 instead of 0.4444.
    EXPECT_NEAR(played, 4.0 / 9.0, 0.002);
    // The outer tuplet is measured without the inner one's 2/3, and dividing by 2/3 is the factor
    // 1.5. For the inner tuplet the outer ratio stays in, since it does affect how the inner notes
    // play.
    EXPECT_NEAR(Loaded(frame, 0, 0).EffectiveEVPUModifier(), played * 1.5, 1e-9) << "the inner ratio divided out";
    EXPECT_NEAR(Loaded(frame, 0, 1).EffectiveEVPUModifier(), played, 1e-9) << "the outer one is not inside";

    // A duration of 0 gives no ratio of played to written time, and dividing by it must be
    // avoided; the answer is 0.
    Put(document, 1, 2, 0, {Note(0, {6}), Eighth()});
    AddTuplet(0, kEighthTriplet, 2);
    // The temporary frame lives until the end of this statement, long enough for the wrapper that
    // shares it.
    EXPECT_EQ(Loaded(TaviTGFPtr(1, 2, 0, 0), 0).EffectiveEVPUModifier(), 0.0) << "an entry without duration";
}

TEST_F(TupletTest, OnlyEntriesOfTheStartFrameFromStartToEndAreInTheTuplet) {
    Put(document, 1, 1, 0, {Eighth(), Eighth(), Eighth(), Note(kQuarter, {6})});
    Put(document, 1, 2, 0, {Eighth(), Eighth(), Eighth(), Note(kQuarter, {6})});
    AddTuplet(0, kEighthTriplet);
    const TaviTGFPtr frame(1, 1, 0, 0);
    // The next measure has the same entries in the same slots. A comparison by slot alone would
    // take its second eighth for part of the tuplet.
    const TaviTGFPtr next(1, 2, 0, 0);
    const TaviTuplet tuplet = Loaded(frame, 0);
    for (int16_t slot = 0; slot < 4; ++slot)
        EXPECT_EQ(bool(tuplet.IsEntryInTuplet(frame.Entry(slot))), slot <= 2) << "slot " << slot;
    EXPECT_FALSE(tuplet.IsEntryInTuplet(next.Entry(1))) << "the same slot in the next measure";
    // An entry without a frame belongs to no tuplet.
    EXPECT_FALSE(tuplet.IsEntryInTuplet(TaviEntryPtr()));
}

TEST_F(TupletTest, ARestAtEitherEndIsSeenEvenBeforeTheEndIsKnown) {
    struct Row {
        const char* what;
        std::vector<EXENTRY> entries;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"notes at both ends", {Eighth(), Rest(kEighth), Eighth(), Note(kQuarter, {6})}, false},
        {"a rest at the start", {Rest(kEighth), Eighth(), Eighth(), Note(kQuarter, {6})}, true},
        {"a rest at the end", {Eighth(), Eighth(), Rest(kEighth), Note(kQuarter, {6})}, true},
    };
    for (const Row& row : rows) {
        Put(document, 1, 1, 0, row.entries);
        AddTuplet(0, kEighthTriplet);
        const TaviTGFPtr frame(1, 1, 0, 0);
        // The wrapper has only just been loaded and EndSlot has not been called, so the check has
        // to find the end itself before it can look at the last entry. The rest in the middle of
        // the first row does not count.
        EXPECT_EQ(bool(Loaded(frame, 0).HasRestAtEndPoint()), row.expected) << row.what;
        Put(document, 1, 1, 0, {});
    }
}

// ---- Format offset, number displacement and slope ----

TEST_F(TupletTest, TheFormatOffsetMovesBothHorizontalOffsetsByTheDocumentsOffsetForTheStemDirection) {
    TaviTupletPrefs page;
    ASSERT_TRUE(page.Load());
    // The two offsets differ so that the result shows which stem direction was used. They are
    // committed before any tuplet is adjusted.
    page.tupletStemUpOffset = 20;
    page.tupletStemDownOffset = 30;
    ASSERT_TRUE(page.Commit());
    Put(document, 1, 1, 0, {At(kQuarter, -4, kFrozenUp), At(kQuarter, -4, kFrozenDown), Note(kHalf, {6})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    struct Row {
        int16_t slot;
        twobyte sign;
        int16_t first, second;
    };
    // The start offset moves by the sign times the document's offset and the end offset moves the
    // opposite way. With stems up and sign 1 that gives 20 and -20; sign -1 turns both round.
    for (const Row row : {Row{0, 1, 20, -20}, Row{0, -1, -20, 20}, Row{1, 1, 30, -30}}) {
        TaviTuplet tuplet(frame.Entry(row.slot), -1);
        tuplet.hOffset = 0;
        tuplet.hOffset2 = 0;
        ASSERT_TRUE(tuplet.DoFormatOffsetAdj(row.sign));
        EXPECT_EQ(tuplet.hOffset, row.first) << "slot " << row.slot << " sign " << row.sign;
        EXPECT_EQ(tuplet.hOffset2, row.second) << "slot " << row.slot << " sign " << row.sign;
    }
    TaviTuplet tuplet(frame.Entry(0), -1);
    tuplet.hOffset = 5;
    // Signs other than 1 and -1 are refused before anything is changed, so the offset of 5 stays
    // and an error is left pending.
    EXPECT_FALSE(tuplet.DoFormatOffsetAdj(2));
    EXPECT_EQ(tuplet.hOffset, 5);
    EXPECT_EQ(PendingText(), "TaviTuplet::DoFormatOffsetAdj | Input parameter is not 1 or -1.");
}

TEST_F(TupletTest, TheIgnoreFormatOffsetOptionFollowsTheStemlessEndOnTheStemSide) {
    struct Row {
        const char* what;
        std::vector<EXENTRY> entries;
        bool ignore;
    };
    // Quarters: each entry has its own stem.
    const EXENTRY up = At(kQuarter, -4, kFrozenUp), down = At(kQuarter, -4, kFrozenDown);
    // With stems up the start entry decides, with stems down the end entry. The option is set when
    // that entry has no stem on the side in question, be it a rest, a whole note or a note whose
    // stem points the other way.
    const std::vector<Row> rows = {
        {"stems up, a note at the start", {up, up, up}, false},
        {"stems up, a rest at the start", {Rest(kQuarter), up, up}, true},
        {"stems up, a whole note at the start has no stem", {At(4096, -4, kFrozenUp), up, up}, true},
        {"stems down, a note with its stem down at the end", {down, down, down}, false},
        {"stems down, a rest at the end", {down, down, Rest(kQuarter)}, true},
        {"stems down, the end's stem up", {down, down, up}, true},
    };
    for (const Row& row : rows) {
        Put(document, 1, 1, 0, row.entries);
        // Three quarters in the time of three keep the ordinary timing and only mark out the
        // entries the tuplet covers.
        AddTuplet(0, {3, kQuarter, 3, kQuarter});
        const TaviTGFPtr frame(1, 1, 0, 0);
        // Both starting states are tried, because the call has to clear an option that no longer
        // applies as well as set one that does. The other option bit must come through unchanged.
        for (const uint16_t before : {uint16_t(0), TaviTuplet::kIgnoreFormatOffset}) {
            TaviTuplet tuplet = Loaded(frame, 0);
            tuplet.options = uint16_t(before | TaviTuplet::kEnhanced);
            tuplet.FormatOffsetIgnIfAppropriate();
            EXPECT_EQ(tuplet.options,
                      uint16_t(TaviTuplet::kEnhanced | (row.ignore ? TaviTuplet::kIgnoreFormatOffset : 0)))
                << row.what;
        }
        Put(document, 1, 1, 0, {});
    }
    TaviTuplet detached(TaviEntryPtr(), -1);
    detached.options = TaviTuplet::kIgnoreFormatOffset;
    detached.FormatOffsetIgnIfAppropriate();
    EXPECT_EQ(detached.options, 0) << "without a frame the option is cleared";
}

TEST_F(TupletTest, ASlopeChangeMovesTheNumberByHalfTheChangeAgainstTheBeamSideDirection) {
    // Beamed eighths: stems up or stems down.
    Put(document, 1, 1, 0,
        {Eighth(6, kFrozenUp), Eighth(6, kFrozenUp), Eighth(6, kFrozenUp), Eighth(6, kFrozenDown | kEntryBeamStart),
         Eighth(6, kFrozenDown), Eighth(6, kFrozenDown), Note(kQuarter, {6})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    // The beam start on slot 3 splits the six eighths into two beams. The rows below depend on
    // this split and on the second beam having its stems down.
    ASSERT_TRUE(frame.Entry(3).IsBeamStart());
    ASSERT_EQ(frame.Entry(3).StemDirection(1), kDown);
    struct Row {
        const char* what;
        int16_t slot;
        uint16_t options;
        int16_t number, second;
    };
    const std::vector<Row> rows = {
        {"stems up", 0, 0, 12, -12},
        {"stems up, beam side", 0, TaviTuplet::kPlacementReferenceBeamSide, 12, -12},
        {"stems down", 3, 0, 12, -12},
        {"stems down, beam side", 3, TaviTuplet::kPlacementReferenceBeamSide, -12, 12},
    };
    for (const Row& row : rows) {
        TaviTuplet tuplet(frame.Entry(row.slot), -1);
        tuplet.options = row.options;
        // The argument 99 stands where kUp or kDown could be given; the direction is then taken
        // from the tuplet's own stems.
        tuplet.SetSlope(24, 99);
        EXPECT_EQ(tuplet.bracketSlope, 24) << row.what;
        EXPECT_EQ(tuplet.vOffset, row.number) << row.what;
        EXPECT_EQ(tuplet.vOffset2, row.second) << row.what;
        // The number moves by half of the change, not half of the new slope. From 24 to -24 the
        // change is -48, so a number at 12 moves by -24 and ends at -12.
        tuplet.SetSlope(-24, 99);
        EXPECT_EQ(tuplet.vOffset, -row.number) << row.what << ", back down by the whole slope";
    }
}

TEST_F(TupletTest, TheBeamSideNumberIsMovedOnlyForStemsDown) {
    Put(document, 1, 1, 0,
        {Eighth(6, kFrozenUp), Eighth(6, kFrozenUp), Eighth(6, kFrozenUp), Eighth(6, kFrozenDown | kEntryBeamStart),
         Eighth(6, kFrozenDown), Eighth(6, kFrozenDown), Note(kQuarter, {6})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    struct Row {
        int16_t slot;
        uint16_t options;
        int16_t number;
    };
    // Slope 20, second offset 30: the move is 10 - 30 + 84 = 64, against the stem-down direction.
    for (const Row row : {Row{3, TaviTuplet::kPlacementReferenceBeamSide, -64},
                          Row{0, TaviTuplet::kPlacementReferenceBeamSide, 0}, Row{3, 0, 0}}) {
        TaviTuplet tuplet(frame.Entry(row.slot), -1);
        tuplet.options = row.options;
        tuplet.bracketSlope = 20;
        tuplet.vOffset2 = 30;
        tuplet.FixBeamSideNumber(99);
        EXPECT_EQ(tuplet.vOffset, row.number) << "slot " << row.slot << " options " << row.options;
        // The second offset takes the opposite move, so that the sum of the two stays at 30: with
        // the number at -64 it becomes 94. Where the number is left alone, so is the second
        // offset.
        EXPECT_EQ(tuplet.vOffset2, 30 - row.number);
    }
}

// ---- Placement against notes, stems and beams ----

TEST_F(TupletTest, TheTupletIsOverOrUnderItsNotesByItsPositionAndTheSideTheHostAssumes) {
    // Unbeamed quarters (stems up) on the middle line, then a quarter triplet's worth below.
    Put(document, 1, 1, 0,
        {At(kQuarter, -4, kFrozenUp), At(kQuarter, -2, kFrozenUp), At(kQuarter, -4, kFrozenUp),
         At(kQuarter, -4, kFrozenDown), At(kQuarter, -4, kFrozenDown), At(kQuarter, -4, kFrozenDown)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    // The last four fields are the expected answers. The first two follow from where the tuplet
    // stands, the third is the side the host works with, and the fourth tells whether the
    // difference between them matters.
    struct Row {
        const char* what;
        int16_t slot;
        uint16_t options;
        int16_t vOffset, slope;
        bool over, stemSide, hostStemSide, discrepancy;
    };
    // Stems up: launch note on the middle line (-48 EVPU); on the note side below by option, the
    // stem side (84 above) without it.
    const std::vector<Row> rows = {
        {"stems up, stem side by option", 0, 0, 0, 0, true, true, true, false},
        {"stems up, stem side pushed far down", 0, 0, -200, 0, false, false, false, false},
        {"stems up, below the notes by option", 0, TaviTuplet::kBelowNotes, -20, 0, false, false, false, false},
        {"stems up, below by option, the host assumes the stem side", 0, TaviTuplet::kBelowNotes, 0, 0, true, true,
         true, false},
        {"stems up, above but a steep slope sends the host below", 0, 0, 0, -40, true, true, false, true},
        {"stems up, the option to ignore the format offset", 0, uint16_t(TaviTuplet::kIgnoreFormatOffset), 0, -40, true,
         true, false, false},
        {"stems down, on the note side above", 3, 0, 24, 0, true, false, false, false},
        {"stems down, stem side by option", 3, TaviTuplet::kBelowNotes, 0, 0, false, true, false, true},
        {"stems down, stem side below, pushed down", 3, TaviTuplet::kBelowNotes, -24, 0, false, true, true, false},
    };
    for (const Row& row : rows) {
        TaviTuplet tuplet(frame.Entry(row.slot), -1);
        tuplet.number = 3;
        tuplet.unit = kQuarter;
        // The reference equals the notated span, so the ratio plays no part in the placement.
        tuplet.referenceNumber = 3;
        tuplet.referenceUnit = kQuarter;
        tuplet.options = uint16_t(row.options | 0x1000); // placed by the launch note
        tuplet.vOffset = row.vOffset;
        tuplet.bracketSlope = row.slope;
        // The tuplet is over when it stands at or above the reference. Pushed down by 200 the
        // first tuplet stands at -48 + 84 - 200 = -164, under the note at -48. Set below by option
        // with no offset, it stands at exactly -48 and still counts as over.
        EXPECT_EQ(bool(tuplet.IsOver()), row.over) << row.what;
        // With stems up the stem side is over the notes, with stems down it is under them, so the
        // answer follows IsOver in the first case and is its opposite in the second.
        EXPECT_EQ(bool(tuplet.IsStemSide(99)), row.stemSide) << row.what;
        EXPECT_EQ(bool(tuplet.IsFinaleStemSide(99)), row.hostStemSide) << row.what;
        // There is a discrepancy when the tuplet's own side and the side the host assumes differ,
        // unless the option to ignore the format offset is set, since no offset is then applied
        // that could be wrong.
        EXPECT_EQ(bool(tuplet.HasFormatOffsetDiscrepancy(99)), row.discrepancy) << row.what;
    }
}

TEST_F(TupletTest, PlacedByTheNotesTheTupletComparesWithTheOuterNoteSideOfItsEnds) {
    // Stems up, placed by the notes: the reference is the higher of the two ends' note sides.
    Put(document, 1, 1, 0,
        {At(kQuarter, -8, kFrozenUp), At(kQuarter, -6, kFrozenUp), At(kQuarter, -4, kFrozenUp), Note(kQuarter, {6})});
    AddTuplet(0, {3, kQuarter, 3, kQuarter, TaviTuplet::kBelowNotes});
    const TaviTGFPtr frame(1, 1, 0, 0);
    struct Row {
        int16_t vOffset;
        bool over;
    };
    // The launch note (bottom of the start entry) stands at -8 x 12 = -96; the reference is the
    // end's -48: the tuplet is over from vOffset 48 on.
    for (const Row row : {Row{47, false}, Row{48, true}}) {
        TaviTuplet tuplet = Loaded(frame, 0);
        tuplet.vOffset = row.vOffset;
        EXPECT_EQ(tuplet.StaffVPos(99), -96 + row.vOffset);
        EXPECT_EQ(bool(tuplet.IsOver()), row.over) << "vOffset " << row.vOffset;
    }
}

TEST_F(TupletTest, InBeamSideModeTheStemSideIsTheBeamsAndTheOffsetTurnsForStemsDown) {
    Put(document, 1, 1, 0,
        {Eighth(6, kFrozenDown), Eighth(6, kFrozenDown), Eighth(6, kFrozenDown), Note(kQuarter, {6})});
    AddTuplet(0, {3, kEighth, 2, kEighth, TaviTuplet::kPlacementReferenceBeamSide});
    const TaviTGFPtr frame(1, 1, 0, 0);
    TaviTuplet tuplet = Loaded(frame, 0);
    ASSERT_TRUE(frame.Entry(0).IsInBeam());
    EXPECT_TRUE(tuplet.IsInOneBeam());
    // Without a given direction the stems of the entry decide, and they point down here. Passing
    // kUp overrides them.
    EXPECT_EQ(tuplet.VerticalOffsetDirection(99), -1);
    EXPECT_EQ(tuplet.VerticalOffsetDirection(kUp), 1);
    tuplet.vOffset = 10;
    // In beam-side mode with stems down a positive offset moves the tuplet down, so 10 becomes
    // -10.
    EXPECT_EQ(tuplet.VPos(99), -10);
    // In beam-side mode the distance from the note is the default stem length instead of the fixed
    // 84 that the plain tuplet uses further down.
    EXPECT_EQ(tuplet.StemSideOffset(99), TaviStem(frame.Entry(0), 1).DefaultStemLen(kDown));
    EXPECT_EQ(tuplet.StaffVPos(99), tuplet.LaunchNoteVPos() + tuplet.StemSideOffset(99) - 10);

    TaviTuplet plain = Loaded(frame, 0);
    plain.options = 0;
    EXPECT_EQ(plain.StemSideOffset(99), -84) << "without beam-side mode: 84 on the stem's side";
    EXPECT_EQ(plain.StemSideOffset(kUp), 84);
}

TEST_F(TupletTest, UnderOneBeamTheTupletCanBePlacedByItsNotesInsteadOfItsLaunchNote) {
    // Stems up, bottoms at -8 and -2: placed by the notes the reference is -24, by the launch note
    // (the start's bottom, -96) it is -96; the tuplet below the notes stands at -96 + 40.
    const std::vector<int16_t> positions = {-8, -5, -2};
    for (const bool broken : {false, true}) {
        std::vector<EXENTRY> entries;
        for (const int16_t position : positions)
            entries.push_back(At(kEighth, position, kFrozenUp));
        // A beam start on the second eighth divides the group, so the tuplet is no longer under
        // one beam and the option has no effect.
        if (broken) entries[1].flags |= kEntryBeamStart;
        entries.push_back(Note(kQuarter, {6}));
        Put(document, 1, 1, 0, entries);
        AddTuplet(
            0, {3, kEighth, 2, kEighth, uint16_t(0x1000 | TaviTuplet::kByNotesUnderOneBeam | TaviTuplet::kBelowNotes)});
        const TaviTGFPtr frame(1, 1, 0, 0);
        TaviTuplet tuplet = Loaded(frame, 0);
        tuplet.vOffset = 40;
        EXPECT_EQ(bool(tuplet.IsInOneBeam()), !broken) << "broken " << broken;
        // The tuplet stands at -96 + 40 = -56. That is under the notes' reference of -24, which
        // applies with one beam, but over the launch note at -96, which applies once the beam is
        // broken.
        EXPECT_EQ(bool(tuplet.IsOver()), broken) << "broken " << broken;
        Put(document, 1, 1, 0, {});
    }
}

TEST_F(TupletTest, StemsDownInBeamSideModeTheFormatOffsetIsWrongUnlessTheTupletIsOnTheStemSide) {
    Put(document, 1, 1, 0,
        {Eighth(6, kFrozenDown), Eighth(6, kFrozenDown), Eighth(6, kFrozenDown), Note(kQuarter, {6})});
    AddTuplet(0, {3, kEighth, 2, kEighth, TaviTuplet::kPlacementReferenceBeamSide});
    const TaviTGFPtr frame(1, 1, 0, 0);
    // The tuplet stands at the launch note (-48) + the stem side offset - vOffset; the notes'
    // top (-48) is the reference.
    const fourbyte stemSide = Loaded(frame, 0).StemSideOffset(99);
    struct Row {
        fourbyte vOffset;
        bool over;
    };
    // The offset is subtracted for stems down, so the stem side offset cancels out: the first row
    // stands at -48 + 10 = -38, over the notes, and the second at -58, under them.
    for (const Row row : {Row{stemSide - 10, true}, Row{stemSide + 10, false}}) {
        TaviTuplet tuplet = Loaded(frame, 0);
        tuplet.vOffset = twobyte(row.vOffset);
        EXPECT_EQ(tuplet.StaffVPos(99), -48 + stemSide - row.vOffset);
        EXPECT_EQ(bool(tuplet.IsOver()), row.over);
        EXPECT_EQ(bool(tuplet.IsStemSide(99)), !row.over) << "stems down: the stem side is below";
        // The host's format offset suits a tuplet on the stem side, which is below here, so there
        // is a discrepancy only when the tuplet stands over the notes.
        EXPECT_EQ(bool(tuplet.HasFormatOffsetDiscrepancy(99)), row.over);
    }
}

TEST_F(TupletTest, TheLaunchNoteIsTheTopOrBottomNoteOfTheStartEntry) {
    Put(document, 1, 1, 0, {Note(kQuarter, {2, 6, 9}, kFrozenUp), Rest(kQuarter), Note(kHalf, {6})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    TaviTuplet tuplet(frame.Entry(0), -1);
    EXPECT_EQ(tuplet.LaunchNote().GetNoteID(), frame.Entry(0).GetEntry()->notes[2].noteID);
    // The top note, displacement 9, lies at step 9 - 6 - 4 = -1 and so at -12 EVPU; with the
    // tuplet below the notes the bottom note, displacement 2, lies at step -8 and so at -96.
    EXPECT_EQ(tuplet.LaunchNoteVPos(), (9 - kMiddleLineNote + kMiddleLine) * 12);
    tuplet.options = TaviTuplet::kBelowNotes;
    EXPECT_EQ(tuplet.LaunchNote().GetNoteID(), frame.Entry(0).GetEntry()->notes[0].noteID);
    EXPECT_EQ(tuplet.LaunchNoteVPos(), (2 - kMiddleLineNote + kMiddleLine) * 12);
    // Without an entry there is no note to start from, and the result is an invalid note rather
    // than an error.
    EXPECT_FALSE(TaviTuplet(TaviEntryPtr(), -1).LaunchNote().IsValid());
}

// ---- Contour of the notes and stems ----

TEST_F(TupletTest, TheMiddlePositionIsTheNoteSideOfTheEntryNearestTheTupletsMiddle) {
    struct Row {
        const char* what;
        std::vector<EXENTRY> entries;
        Ratio ratio;
        twobyte expected;
    };
    // A quadruplet of eighths in 1536: its middle lies at 576, between the second (384) and the
    // third (768) entry, equally far from both: the lower note side wins for stems up.
    const Ratio quadruplet{4, kEighth, 3, kEighth};
    const std::vector<Row> rows = {
        {"a triplet: its second entry",
         {At(kEighth, -8, kFrozenUp), At(kEighth, -2, kFrozenUp), At(kEighth, -6, kFrozenUp)},
         kEighthTriplet,
         -2},
        {"equally near: the lower of the two",
         {At(kEighth, -8, kFrozenUp), At(kEighth, -3, kFrozenUp), At(kEighth, -5, kFrozenUp),
          At(kEighth, -8, kFrozenUp)},
         quadruplet,
         -5},
        {"equally near, the other way round",
         {At(kEighth, -8, kFrozenUp), At(kEighth, -6, kFrozenUp), At(kEighth, -1, kFrozenUp),
          At(kEighth, -8, kFrozenUp)},
         quadruplet,
         -6},
        {"equally near with stems down: the higher",
         {At(kEighth, -8, kFrozenDown), At(kEighth, -6, kFrozenDown), At(kEighth, -1, kFrozenDown),
          At(kEighth, -8, kFrozenDown)},
         quadruplet,
         -1},
    };
    for (const Row& row : rows) {
        std::vector<EXENTRY> entries = row.entries;
        entries.push_back(Note(kQuarter, {6}));
        Put(document, 1, 1, 0, entries);
        AddTuplet(0, row.ratio);
        // The 384 and 768 of a quadruplet both lie 192 away from 576, so the stem direction has to
        // break the tie. Stems up take the lower note side, stems down the higher.
        EXPECT_EQ(Loaded(TaviTGFPtr(1, 1, 0, 0), 0).StaffPosInMiddle(99), row.expected) << row.what;
        Put(document, 1, 1, 0, {});
    }
}

TEST_F(TupletTest, InnerNotesOutOfLineWithTheEndsAskForAnOffsetAwayFromThem) {
    // Stems up (tuplet below): ends at -4 and -6, an inner note at -10 lies 48 EVPU below the
    // lower end.
    Put(document, 1, 1, 0,
        {At(kQuarter, -4, kFrozenUp), At(kQuarter, -10, kFrozenUp), At(kQuarter, -6, kFrozenUp), Note(kQuarter, {6})});
    AddTuplet(0, {3, kQuarter, 3, kQuarter});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviTuplet tuplet = Loaded(frame, 0);
    // The offset is the lowest inner note less the line it is held against. That line is the lower
    // of the requested line and the two ends: here -120 - (-72) = -48. With a line requested at
    // -200 it is -120 + 200 = 80, which means there is room to spare.
    EXPECT_EQ(tuplet.OffsetForOutOfLineNotes(0, 0, 99), -48);
    EXPECT_EQ(tuplet.OffsetForOutOfLineNotes(-200, 0, 99), 0 - (-200 + 120)) << "a requested line below everything";
    // Placed by the notes, with the middle: the middle entry itself is the line.
    EXPECT_EQ(tuplet.OffsetForOutOfLineNotes(0, 1, 99), 0);
    EXPECT_TRUE(tuplet.NeedNoteSlopeOffset(99)) << "the end lies below the start";
}

TEST_F(TupletTest, ANoteContourIsJaggedWhenItStepsAgainstTheLineOfItsEnds) {
    struct Row {
        const char* what;
        std::vector<int16_t> positions; // quarter notes, the tuplet over all of them
        uint32_t stem;
        bool jagged;
    };
    // A contour is jagged when a step between neighbours runs against the direction from start to
    // end, as -4 to -6 does in a rise from -8 to -2. A repeated end height counts as well when the
    // ends differ, while four equal notes do not. A dip under both ends is ignored when the stems
    // point down, as it lies away from the side the tuplet is held against.
    const std::vector<Row> rows = {
        {"rising steadily", {-8, -6, -4, -2}, kFrozenUp, false},
        {"rising with a dip", {-8, -4, -6, -2}, kFrozenUp, true},
        {"a dip below both ends is not considered for stems down", {-8, -10, -6, -2}, kFrozenDown, false},
        {"falling steadily", {-2, -4, -6, -8}, kFrozenUp, false},
        {"the note before the end repeats the lower end", {-2, -4, -8, -8}, kFrozenUp, true},
        {"the note after the start repeats the higher start", {-2, -2, -6, -8}, kFrozenDown, true},
        {"equal ends, flat", {-4, -4, -4, -4}, kFrozenUp, false},
    };
    for (const Row& row : rows) {
        std::vector<EXENTRY> entries;
        for (const int16_t position : row.positions)
            entries.push_back(At(kQuarter, position, row.stem));
        Put(document, 1, 1, 0, entries);
        // Four quarters in the time of four make the tuplet cover the entries exactly without
        // changing their timing.
        AddTuplet(0, {4, kQuarter, 4, kQuarter});
        EXPECT_EQ(bool(Loaded(TaviTGFPtr(1, 1, 0, 0), 0).NotesHaveJaggedContour(99)), row.jagged) << row.what;
        Put(document, 1, 1, 0, {});
    }
}

// ---- Space to the full value ----

// A quarter, an eighth triplet (stems up), a grace note, a quarter (stem down), an eighth triplet
// ending the measure; the host's metrics of staff 1, measure 1 are replaced by round numbers.
class TupletMetricsTest : public TupletTest {
protected:
    void SetUp() override {
        TupletTest::SetUp();
        simhost::ResetMetrics();
        TaviMetricsCache::InitCache();
        // Leaving out the grace note, the entries play 1024 for each quarter and each triplet,
        // 4096 in all, so the second triplet ends together with the measure.
        Put(document, 1, 1, 0,
            {Note(kQuarter, {6}), Eighth(6, kFrozenUp), Eighth(6, kFrozenUp), Eighth(6, kFrozenUp),
             Note(kSixteenth, {8}, kEntryGrace), At(kQuarter, -4, kFrozenDown), Eighth(), Eighth(), Eighth()});
        AddTuplet(1, kEighthTriplet);
        AddTuplet(6, kEighthTriplet);
        // The layout is updated only after both tuplets are stored, and the entries are read back
        // afterwards for the numbers they were given.
        ASSERT_TRUE(simhost::UpdateLayout(document));
        const std::vector<EXENTRY> stored = *simhost::StoredEntries(document, 1, 1, 0);
        for (size_t slot = 0; slot < stored.size(); ++slot) {
            const uint32_t number = stored[slot].entryNumber; // packed: read by value
            // The host asks for metrics by entry number, while the geometry below is listed by
            // slot; this map leads from one to the other.
            slotOf[number] = int16_t(slot);
        }
        simhost::SetMeasureMetricsHook([](int16_t staff, int16_t measure, EMeasureMetrics& metrics) {
            // Other staves and measures keep the simulated host's own metrics. Tests that use
            // measure 2 depend on that.
            if (staff != 1 || measure != 1) return;
            metrics.scale6 = 5000;   // the staff drawn at half size
            metrics.scale14 = 15000; // the system at 150%
            metrics.scale18 = 20000; // drawn at 200%
            metrics.left = 100;
            metrics.width10 = 1000;
        });
        // The hook holds a pointer to this fixture and reads the geometry each time it is called.
        // A test can therefore change a value later on, but the hook must be removed before the
        // fixture is destroyed.
        simhost::SetEntryMetricsHook([this](int16_t staff, int16_t measure, uint32_t number, EEntryMetrics2014& m) {
            // An unknown entry number has to be turned away here, since looking it up with the
            // index operator would add it to the map as slot 0.
            if (staff != 1 || measure != 1 || !slotOf.count(number)) return;
            const Geometry geometry = geometries[size_t(slotOf[number])];
            m.head.noteRect.left = geometry.left;
            m.head.noteRect.right = geometry.right;
            m.head.stemOffset = geometry.stemOffset;
        });
    }
    void TearDown() override {
        // The lists are counted before the reset, so that the reset cannot hide one that was never
        // given back.
        EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u) << "attachment lists never freed";
        simhost::ResetMetrics();
        TupletTest::TearDown();
    }

    struct Geometry {
        int32_t left, right;
        int16_t stemOffset;
    };
    // Per slot: the first triplet ends at 1000 with its stem offset 30 (stem up); the grace note
    // starts at 1300, the quarter at 1800 with its stem offset 40 (stem down); the last triplet
    // ends at 1200.
    std::vector<Geometry> geometries = {{0, 200, 0},     {300, 400, 0},   {500, 600, 0},
                                        {900, 1000, 30}, {1300, 1350, 0}, {1800, 1900, 40},
                                        {1000, 1050, 0}, {1100, 1150, 0}, {1150, 1200, 0}};
    // Entry number to slot, filled in SetUp and read by the entry metrics hook.
    std::map<uint32_t, int16_t> slotOf;
};

TEST_F(TupletMetricsTest, TheSpaceToTheFullValueRunsToTheNextEntryOrToTheBarline) {
    const TaviTGFPtr frame(1, 1, 0, 0);
    struct Row {
        const char* what;
        int16_t slot;
        twobyte unscaled, skipGrace;
        fourbyte expected;
    };
    const std::vector<Row> rows = {
        // (1300 - (1000 - 30)) / 2
        {"to the grace note", 1, 1, 0, 165},
        // (40 + 1800 - 970) / 2
        {"past the grace note to the quarter", 1, 1, 1, 435},
        {"scaled by the staff's half size", 1, 0, 1, 870},
        // 1.5 x (100 + 1000) = 1650 is the barline; (1650 - 1200) / 2
        {"the last triplet ends the measure: to the barline", 6, 1, 0, 225},
        {"to the barline, scaled", 6, 0, 0, 450},
    };
    for (const Row& row : rows) {
        // The end of the first triplet is taken at 1000 - 30 = 970. The differences are halved
        // because the system is drawn at 200%, and the scaled answer is divided by the staff's
        // 50%, so 435 becomes 870 and 225 becomes 450.
        EXPECT_EQ(Loaded(frame, row.slot).RightOffsetForFullValue(row.unscaled, row.skipGrace), row.expected)
            << row.what;
        EXPECT_EQ(PendingCode(), 0) << row.what;
    }
    // The grace note now starts before the triplet's end at 970, which would give (900 - 970) / 2
    // = -35; the result is cut off at 0.
    geometries[4].left = 900; // the grace note overlaps the triplet's end
    // The cache may still hold the old geometry, so it is set up again before the offset is
    // computed from the changed value.
    TaviMetricsCache::InitCache();
    EXPECT_EQ(Loaded(frame, 1).RightOffsetForFullValue(1, 0), 0) << "never below 0";
}

TEST_F(TupletMetricsTest, ATupletThatStopsShortOfTheMeasuresEndWithNothingAfterItHasNoSpace) {
    // The triplet plays 1024 and nothing follows it. There is neither a next entry to measure to
    // nor a barline at its end, so the answer is 0, and this is no error.
    Put(document, 1, 2, 0, {Eighth(), Eighth(), Eighth()});
    AddTuplet(0, kEighthTriplet, 2);
    ASSERT_TRUE(simhost::UpdateLayout(document));
    EXPECT_EQ(Loaded(TaviTGFPtr(1, 2, 0, 0), 0).RightOffsetForFullValue(1, 0), 0);
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(TupletMetricsTest, TheSpaceToTheFullValueNeedsTheEndEntryAndItsMetrics) {
    Put(document, 1, 2, 0, {Eighth(), Eighth(), Hidden(Eighth()), Note(kQuarter, {6})});
    AddTuplet(0, kEighthTriplet, 2);
    ASSERT_TRUE(simhost::UpdateLayout(document));
    // The result is 0 here too, but this time with a pending error, so a caller has to look at the
    // error to tell a failed measurement from a true 0.
    EXPECT_EQ(Loaded(TaviTGFPtr(1, 2, 0, 0), 0).RightOffsetForFullValue(1, 0), 0);
    EXPECT_EQ(PendingCode(), kTaviEntryNotVisibleError) << "the hidden end entry has no metrics";
    ClearPending();

    TaviTuplet detached(TaviEntryPtr(), -1);
    // With no start entry the end cannot be worked out at all; this is reported with a different
    // error from the one for missing metrics.
    EXPECT_EQ(detached.RightOffsetForFullValue(1, 0), 0);
    EXPECT_EQ(PendingText(), "TaviTuplet::OffsetRightToFullValue | End entry has not been calculated.");
}

TEST_F(TupletMetricsTest, StemTipsOutOfLineWithTheEndTipsAskForAnOffsetPastThem) {
    // The ends share one staff position, so their stem tips are level, and the inner note eight
    // steps higher pushes its tip past them.
    Put(document, 1, 2, 0,
        {At(kQuarter, -6, kFrozenUp), At(kQuarter, 2, kFrozenUp), At(kQuarter, -6, kFrozenUp), Note(kQuarter, {6})});
    AddTuplet(0, {3, kQuarter, 3, kQuarter}, 2);
    ASSERT_TRUE(simhost::UpdateLayout(document));
    const TaviTGFPtr frame(1, 2, 0, 0);
    const TaviTuplet tuplet = Loaded(frame, 0);
    const fourbyte endTip = frame.Entry(2).StemOrBeamTip(kUp);
    const fourbyte innerTip = frame.Entry(1).StemOrBeamTip(kUp);
    ASSERT_EQ(PendingCode(), 0);
    // The expected values below hold only if the inner tip really is the highest, so the layout is
    // checked first.
    ASSERT_GT(innerTip, endTip);
    // The line is the higher of the requested one and the two end tips. A request far below leaves
    // the end tips as the line; a request 5 above the inner tip becomes the line itself and gives
    // -5.
    EXPECT_EQ(tuplet.OffsetForOutOfLineStems(-1000, 99), innerTip - endTip);
    EXPECT_EQ(tuplet.OffsetForOutOfLineStems(innerTip + 5, 99), -5) << "the requested line lies above every tip";
    EXPECT_FALSE(tuplet.NeedStemSlopeOffset(99)) << "both end tips at one height";
    EXPECT_TRUE(tuplet.StemsHaveJaggedContour(99)) << "the inner tip sticks out of the line of the ends";
}

TEST(TupletLayout, TheOlderLayoutHasNoEnhancedBitNoNewFlagsAndAnOldPlacementReference) {
    struct Case {
        uint16_t options;
        int16_t firstFlags;
        bool older;
    };
    // All conditions must hold together for the older layout, and each case expected to be false
    // breaks just one of them, through either the options or the first flags. The third case shows
    // that other bits in both words do not matter.
    const std::vector<Case> cases = {
        {0x0000, 0, true},  {0x0010, 0, true},  {0x300F, 0x0006, true},  {0x4000, 0, false},
        {0x0020, 0, false}, {0x0070, 0, false}, {0x0000, 0x0001, false}, {0x0000, 0x0008, false},
    };
    for (const Case& c : cases) {
        // No score is opened, because the answer depends only on the record's own words; an empty
        // entry is enough.
        TaviTuplet tuplet{TaviEntryPtr(), -1};
        tuplet.options = c.options;
        tuplet.reserved8 = c.firstFlags;
        EXPECT_EQ(tuplet.IsPreFin2005() != 0, c.older) << std::hex << c.options << " " << c.firstFlags;
    }
}

} // namespace
