// Multimeasure rests: loading a rest and its span, storing it (the minimum-length rules, other
// rests cleared over its span), clearing rests from a region, copies of the record, centring,
// the defaults of new rests and the automatic-update setting.
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/ScoreBuilder.h"

#include "host/layout.h"
#include "host/measure_numbers.h"
#include "host/mmrest.h"
#include "host/prefs.h"
#include "records/TaviEnigmaCache.h"
#include "records/TaviGfhold.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasAttributes.h"
#include "score/TaviMeasNumberRegion.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include "simhost/Frames.h"
#include "simhost/Layout.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

using Span = std::pair<int, int>; // first and last measure of a rest

// Fixture over a score of two staves and sixteen measures. A rest is stored under the number of
// its first measure, and its end mark is the measure after its last one. Tests usually write such
// records directly with PutRest, run an operation of TaviMultimeasureRest or TaviRegion on them,
// and compare what is left with StoredRests, which turns the end marks back into last measures. A
// refused operation returns false; whether an error is also pending depends on the reason, so many
// tests check both.
class MultimeasureRestTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Rests", 2, 16);
    }
    // The version test raises Tavi::FinaleVersion, a static shared by the whole process, so it is
    // put back after each test.
    void TearDown() override {
        Tavi::FinaleVersion = kHostInterfaceVersion;
        FrameworkTest::TearDown();
    }

    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    // Empty both when nothing is pending and when the pending error is not a TaviAppError, so an
    // expected text also proves the kind of error.
    static std::string PendingText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }

    // Writes the record without going through Commit, so neither the minimum-length rule nor the
    // clearing of other rests applies. Tests can therefore store short or overlapping rests. The
    // last measure is inclusive here: PutRest(5, 8) stores the end mark 9.
    void PutRest(int first, int last, int16_t minLength = 1, int16_t width = 0) {
        EDTMultimeasureRest rest{};
        rest.endMeas = uint16_t(last + 1);
        rest.minLength = minLength;
        rest.measWidth = width;
        Put(document, tag::MultimeasureRest, Key(uint16_t(first)), rest);
    }
    EDTMultimeasureRest StoredRest(int first) const {
        return Get<EDTMultimeasureRest>(document, tag::MultimeasureRest, Key(uint16_t(first)));
    }
    // Every stored rest as (first, last), from the host's records.
    std::map<int, int> StoredRests() const {
        std::map<int, int> rests;
        // The scan runs past the sixteen measures to 20, so a rest wrongly started behind the end
        // of the score would show up in the comparison. Rests under higher numbers have to be
        // checked one by one.
        for (int first = 1; first <= 20; ++first)
            if (Has(document, tag::MultimeasureRest, Key(uint16_t(first))))
                rests[first] = StoredRest(first).endMeas - 1;
        return rests;
    }
    // A region of the document over measures first .. last on every slot of list 0.
    TaviRegion Measures(int first, int last) const {
        TaviRegion region;
        region.start = {0, 1, twobyte(first), 0};
        // The end position is kEndOfMeasure, so the last measure belongs to the region in full:
        // Measures(5, 8) reaches from the start of 5 to the barline after 8.
        region.end = {0, 2, twobyte(last), kEndOfMeasure};
        return region;
    }

    int16_t document = 0;
};

// ---- Loading: the rest that starts at a measure and its last measure ----

TEST_F(MultimeasureRestTest, LoadsTheRestStartingAtAMeasureWithItsLastMeasure) {
    PutRest(5, 8, 4);
    // The length is the end mark less the first measure, 9 - 5 = 4. That equals the minimum
    // length, and a rest counts as short only below it.
    TaviMultimeasureRest rest(nullptr, nullptr, 5);
    ASSERT_TRUE(rest.Load());
    EXPECT_EQ(rest.FirstMeas(), 5);
    EXPECT_EQ(rest.EndMark(), 9);
    EXPECT_EQ(rest.LastMeas(), 8);
    EXPECT_EQ(rest.Length(), 4);
    EXPECT_FALSE(rest.IsShort());

    // The lookup takes the exact first measure. Finding no record there is an ordinary answer, not
    // an error, and callers can probe measures this way without having to clear an exception.
    TaviMultimeasureRest covered(nullptr, nullptr, 6);
    EXPECT_FALSE(covered.Load()); // a measure inside a rest starts none
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(MultimeasureRestTest, ARestBelowItsMinimumLengthIsShortWhenLoaded) {
    // Measures 3 and 4 make two measures against a minimum of 4. Load itself accepts such a rest
    // and just marks it as short.
    PutRest(3, 4, 4);
    TaviMultimeasureRest rest(nullptr, nullptr, 3);
    ASSERT_TRUE(rest.Load());
    EXPECT_TRUE(rest.IsShort());
    rest.Init(0); // a re-initialised wrapper forgets its copy position, not its record
    EXPECT_EQ(rest.TargetStartPos(), 0);
}

// ---- Storing ----

TEST_F(MultimeasureRestTest, CommitRefusesARestOfNoMeasures) {
    TaviMultimeasureRest rest(nullptr, nullptr, 4);
    // An end mark equal to the first measure means a length of 0. Commit turns that down quietly,
    // with false and no pending error.
    rest.SetEndMark(4);
    rest.minLength = 1;
    EXPECT_FALSE(rest.Commit());
    EXPECT_FALSE(Has(document, tag::MultimeasureRest, Key(4)));
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(MultimeasureRestTest, CommitLowersTheMinimumLengthUnlessTheRestWasShortWhenRead) {
    // This wrapper was never loaded and so does not count as short. Its two measures, 2 and 3, lie
    // below the minimum of 4, and Commit lowers the stored minimum to 2 to make the rest valid.
    TaviMultimeasureRest fresh(nullptr, nullptr, 2);
    fresh.SetEndMark(4);
    fresh.minLength = 4;
    ASSERT_TRUE(fresh.Commit());
    EXPECT_EQ(StoredRest(2).endMeas, 4);
    EXPECT_EQ(StoredRest(2).minLength, 2);

    PutRest(7, 8, 4); // short when read: keeps its minimum length
    TaviMultimeasureRest loaded(nullptr, nullptr, 7);
    // Load is what notes that the rest was short already. Commit goes by that note, so a rest that
    // is merely read and written back keeps its minimum of 4.
    ASSERT_TRUE(loaded.Load());
    ASSERT_TRUE(loaded.Commit());
    EXPECT_EQ(StoredRest(7).minLength, 4);
}

TEST_F(MultimeasureRestTest, CommitCleanDropsARestShorterThanItsMinimumLength) {
    TaviMultimeasureRest fresh(nullptr, nullptr, 2);
    fresh.SetEndMark(4);
    fresh.minLength = 4;
    // CommitClean does not adjust the minimum as Commit does: two measures against 4 means that
    // the rest should not exist. Storing nothing is then the wanted outcome and counts as success.
    EXPECT_TRUE(fresh.CommitClean());
    EXPECT_FALSE(Has(document, tag::MultimeasureRest, Key(2)));

    // Here the short rest is already in the document, so the same call has to delete the record to
    // reach the same outcome.
    PutRest(7, 8, 4);
    TaviMultimeasureRest loaded(nullptr, nullptr, 7);
    ASSERT_TRUE(loaded.Load());
    EXPECT_TRUE(loaded.CommitClean());
    EXPECT_FALSE(Has(document, tag::MultimeasureRest, Key(7)));

    PutRest(7, 8, 4);
    TaviMultimeasureRest kept(nullptr, nullptr, 7);
    ASSERT_TRUE(kept.Load());
    // The injected fault makes the host reject the deletion. The record is still there afterwards,
    // so the call must not report success.
    Host::Get().FailCall("FX_DeleteEData", tag::MultimeasureRest);
    EXPECT_FALSE(kept.CommitClean()) << "a rest the host refuses to delete is no success";
    Host::Get().ClearFaults();
    EXPECT_TRUE(Has(document, tag::MultimeasureRest, Key(7)));

    TaviMultimeasureRest longEnough(nullptr, nullptr, 10);
    // Measures 10 to 13 are exactly the minimum of four, so this rest is stored.
    longEnough.SetEndMark(14);
    longEnough.minLength = 4;
    EXPECT_TRUE(longEnough.CommitClean());
    EXPECT_EQ(StoredRest(10).endMeas, 14);
}

TEST_F(MultimeasureRestTest, CommitWithARegionClearsTheOtherRestsOverItsSpanButNotItself) {
    PutRest(1, 2);   // before the span: untouched
    PutRest(3, 5);   // the rest being stored, growing to 3-10
    PutRest(6, 7);   // inside: deleted
    PutRest(9, 12);  // reaching past: starts again at 11
    PutRest(14, 15); // after: untouched
    // The region covers the span the rest will have once it has grown. Passing a region is what
    // makes Commit clear other rests; the next test does the same without one.
    const TaviRegion region = Measures(3, 10);
    TaviMultimeasureRest rest(&region, nullptr, 3);
    // Loaded first, so that the rest keeps its other fields while only the end mark moves from 6
    // to 11. The clearing has to spare the record under 3, or the rest would delete itself.
    ASSERT_TRUE(rest.Load());
    rest.SetEndMark(11);
    ASSERT_TRUE(rest.Commit());
    EXPECT_EQ(StoredRests(), (std::map<int, int>{{1, 2}, {3, 10}, {11, 12}, {14, 15}}));
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(MultimeasureRestTest, CommitWithoutARegionLeavesOtherRestsAlone) {
    PutRest(6, 7);
    TaviMultimeasureRest rest(nullptr, nullptr, 3);
    rest.SetEndMark(11);
    rest.minLength = 1;
    ASSERT_TRUE(rest.Commit());
    // Without a region the new rest 3-10 simply overlaps the old 6-7, and both records stay.
    // Keeping rests apart is then up to the caller.
    EXPECT_EQ(StoredRests(), (std::map<int, int>{{3, 10}, {6, 7}}));
}

// ---- Clearing the rests of a region ----

struct ClearCase {
    const char* sentence;
    // The rests stored before the call, each with its first and last measure, both inclusive like
    // the region.
    std::vector<Span> rests;
    Span region;
    // Matters for a rest that starts exactly at the region's first measure and ends inside it: 1
    // deletes that rest, 0 leaves it as it is.
    tbool deleteFromStart;
    std::map<int, int> expected;
    // The expected return value: whether the call altered a stored rest.
    bool changed;
};

TEST_F(MultimeasureRestTest, ClearYarrowenCutsSplitsMovesAndDeletesRests) {
    // What lies before the region keeps its record with an earlier end, and what lies behind it
    // becomes a rest starting just after the region. Clearing 5-6 from 3-10 thus leaves 3-4 and
    // 7-10. In the split case both 1-10 and 7-12 reach past measure 8, but one record can exist
    // under measure 9. The remainder of 1-10 takes it, as 9-10, and 7-12 goes completely.
    const ClearCase cases[] = {
        {"a rest over 3-10 cleared on 5-6 leaves 3-4 and 7-10", {{3, 10}}, {5, 6}, 1, {{3, 4}, {7, 10}}, true},
        {"a rest over 3-6 cleared on 5-8 is cut to 3-4", {{3, 6}}, {5, 8}, 1, {{3, 4}}, true},
        {"a rest over 6-10 cleared on 5-8 starts again at 9", {{6, 10}}, {5, 8}, 1, {{9, 10}}, true},
        {"a rest over 3-8 cleared on 5-8 is cut to 3-4 and nothing starts after it",
         {{3, 8}},
         {5, 8},
         1,
         {{3, 4}},
         true},
        {"a rest over 3-5 cleared on 5-8 loses its last measure", {{3, 5}}, {5, 8}, 1, {{3, 4}}, true},
        {"a rest inside 5-8 is deleted", {{6, 7}}, {5, 8}, 1, {}, true},
        {"a rest starting at the start and ending inside stays with deleteFromStart 0",
         {{5, 7}},
         {5, 8},
         0,
         {{5, 7}},
         false},
        {"a rest starting at the start and ending inside is deleted with deleteFromStart 1",
         {{5, 7}},
         {5, 8},
         1,
         {},
         true},
        {"after a split, a rest starting inside is deleted even when it reaches past the region",
         {{1, 10}, {7, 12}},
         {5, 8},
         1,
         {{1, 4}, {9, 10}},
         true},
        {"rests outside the region are not touched", {{1, 4}, {9, 12}}, {5, 8}, 1, {{1, 4}, {9, 12}}, false},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.sentence);
        // The cases share one document, so what the previous case left behind is deleted first.
        // The loop covers the same numbers as StoredRests, and Delete is called only on a rest
        // that really loaded.
        for (int first = 1; first <= 20; ++first) {
            TaviMultimeasureRest stale(nullptr, nullptr, utwobyte(first));
            if (stale.Load()) stale.Delete();
        }
        for (const auto& [first, last] : c.rests)
            PutRest(first, last);
        EXPECT_EQ(Measures(c.region.first, c.region.second).ClearYarrowen(c.deleteFromStart) != 0, c.changed);
        EXPECT_EQ(StoredRests(), c.expected);
    }
}

TEST_F(MultimeasureRestTest, ClearYarrowenEndsAtRestsNumberedAbove32767) {
    PutRest(6, 7);
    // As signed 16-bit numbers both keys are negative. The pass over the rests has to stop there:
    // it still deletes the rest at 6 but leaves these two records alone.
    for (const uint16_t stray : {uint16_t(0x9000), uint16_t(0xFFFF)})
        Put(document, tag::MultimeasureRest, Key(stray), EDTMultimeasureRest{});
    EXPECT_TRUE(Measures(5, 8).ClearYarrowen(1));
    EXPECT_FALSE(Has(document, tag::MultimeasureRest, Key(6)));
    EXPECT_TRUE(Has(document, tag::MultimeasureRest, Key(0x9000)));
    EXPECT_TRUE(Has(document, tag::MultimeasureRest, Key(0xFFFF)));
}

TEST_F(MultimeasureRestTest, ARegionContainsARestWhenAllItsMeasuresLieInside) {
    PutRest(5, 8);
    TaviMultimeasureRest rest(nullptr, nullptr, 5);
    ASSERT_TRUE(rest.Load());
    // Both ends have to lie inside. The region 6-10 lacks the rest's first measure and 1-7 lacks
    // its last, so neither contains 5-8.
    EXPECT_TRUE(Measures(5, 8).ContainsMultimeasureRest(rest));
    EXPECT_FALSE(Measures(6, 10).ContainsMultimeasureRest(rest));
    EXPECT_FALSE(Measures(1, 7).ContainsMultimeasureRest(rest));

    // IsOutOfRange asks the same question about the region the wrapper was built with: 5-7 is one
    // measure too narrow for the rest 5-8, while 5-8 just holds it.
    const TaviRegion inside = Measures(5, 8), narrow = Measures(5, 7);
    TaviMultimeasureRest bound(&narrow, nullptr, 5);
    ASSERT_TRUE(bound.Load());
    EXPECT_TRUE(bound.IsOutOfRange());
    TaviMultimeasureRest boundInside(&inside, nullptr, 5);
    ASSERT_TRUE(boundInside.Load());
    EXPECT_FALSE(boundInside.IsOutOfRange());
    EXPECT_TRUE(rest.IsOutOfRange()); // no region
}

// ---- Copies of the record ----

TEST_F(MultimeasureRestTest, CopyAttributesTakesTheRecordButKeepsTheEndMark) {
    PutRest(3, 4, 6, 300);
    TaviMultimeasureRest source(nullptr, nullptr, 3);
    ASSERT_TRUE(source.Load());
    TaviMultimeasureRest target(nullptr, nullptr, 10);
    target.SetEndMark(16);
    // The copy carries width, minimum length and the mark of being short, but not the span. The
    // target covers 10 to 15, six measures, which would satisfy the minimum of 6; it is short only
    // because the source was.
    ASSERT_TRUE(target.CopyAttributes(source));
    EXPECT_EQ(target.EndMark(), 16);
    EXPECT_EQ(target.measWidth, 300);
    EXPECT_EQ(target.minLength, 6);
    EXPECT_TRUE(target.IsShort()); // the source's 2 measures are below its minimum of 6

    // TaviMeas wraps a different record, so its fields cannot be taken over. The mismatch is
    // reported as an error and not silently ignored.
    TaviMeas notARest(1, 1);
    EXPECT_FALSE(target.CopyAttributes(notARest));
    EXPECT_EQ(PendingCode(), kTaviAppError);
    EXPECT_EQ(PendingText(), "Invalid source input.");
}

TEST_F(MultimeasureRestTest, TheTargetOfACopyIsTheSourceSpanMovedToTheTargetsIterator) {
    PutRest(3, 5);
    TaviRegion source = Measures(3, 6), target = Measures(9, 14);
    // Sets the region's iterator on its first measure. GetTargetRegion places the copy where the
    // target's iterator stands, so both regions are positioned before they are used.
    ASSERT_TRUE(source.MoveFirstMeas(0));
    ASSERT_TRUE(target.MoveFirstMeas(0));
    TaviMultimeasureRest from(&source, nullptr, 3), onto(&target, nullptr, 9);
    ASSERT_TRUE(from.Load());
    TaviRegion out;
    // The source region goes up to measure 6, but the length comes from the rest itself, 3-5.
    // Three measures from measure 9 end at 11.
    ASSERT_TRUE(onto.GetTargetRegion(from, 0, out));
    EXPECT_EQ(out.start.meas, 9);
    EXPECT_EQ(fourbyte(out.start.pos), 0);
    EXPECT_EQ(out.end.meas, 11); // three measures, as the source covers

    // The two refusals differ. Without a region there is no place to copy to, and the call returns
    // false without an error; a source of the wrong kind also leaves an error pending.
    TaviMultimeasureRest unbound(nullptr, nullptr, 9);
    EXPECT_FALSE(unbound.GetTargetRegion(from, 0, out));
    EXPECT_EQ(PendingCode(), 0);
    const TaviMeasWidth notARest(3, &source, nullptr);
    EXPECT_FALSE(onto.GetTargetRegion(notARest, 0, out));
    EXPECT_EQ(PendingCode(), kTaviAppError);
    EXPECT_EQ(PendingText(), "Invalid source input.");
}

// ---- Copies onto other measures ----

// A rest of five measures (3-7) copied onto measure 9: what the target's measures do to its span.
struct RestCopyCase {
    const char* sentence;
    int16_t changedMeasure; // 0: none
    uint16_t flags0;        // flag word 0 of that measure
    uint16_t keySig;        // key word of that measure
    int16_t lastMeasure;    // of the copy
};

TEST_F(MultimeasureRestTest, ACopyIsCutWhereATargetMeasureBreaksTheRest) {
    // The five measures would fill 9 to 13. A key change or a break before a measure ends the copy
    // ahead of it, so measure 11 leaves 9-10. A break after a measure, or the bit 0x2000, lets
    // that measure in and ends the copy behind it. In the first measure a break before costs
    // nothing, because the copy starts there anyway; 0x000C combines both breaks and leaves
    // measure 9 alone.
    const RestCopyCase cases[] = {
        {"measures without marks take the whole length", 0, 0, 0, 13},
        {"a key change in the third measure leaves two measures", 11, 0, 1, 10},
        {"a break before in the third measure leaves two measures", 11, 0x0008, 0, 10},
        {"a break after in the second measure ends the copy there", 10, 0x0004, 0, 10},
        {"a break before and after in the first measure leaves one measure", 9, 0x000C, 0, 9},
        {"bit 0x2000 in the fourth measure ends the copy after it", 12, 0x2000, 0, 12},
    };
    simhost::UpdateLayout(document);
    PutRest(3, 7);
    for (const RestCopyCase& c : cases) {
        if (c.changedMeasure) {
            auto measure = GetMeasure(document, c.changedMeasure);
            measure.measFlags0 = c.flags0;
            measure.keySig = c.keySig;
            PutMeasure(document, c.changedMeasure, measure);
        }
        // The target region is longer than the copy, so its end is not what shortens the rest in
        // these cases.
        TaviRegion source = Measures(3, 7), target = Measures(9, 16);
        ASSERT_TRUE(source.MoveFirstMeas(0));
        ASSERT_TRUE(target.MoveFirstMeas(0));
        TaviMultimeasureRest from(&source, nullptr, 3), onto(&target, nullptr, 9);
        ASSERT_TRUE(from.Load());
        EXPECT_TRUE(onto.CopyMeasOtherAttributes(from, 0, 0, 1)) << c.sentence;
        EXPECT_EQ(onto.LastMeas(), c.lastMeasure) << c.sentence;
        EXPECT_FALSE(onto.SkipOnCopyTo()) << c.sentence;
        // The next case needs a target without marks, so the altered measure goes back to the
        // default.
        if (c.changedMeasure) PutMeasure(document, c.changedMeasure, Measure());
    }
}

TEST_F(MultimeasureRestTest, ACopyOntoMusicIsSkipped) {
    simhost::UpdateLayout(document);
    PutRest(3, 7, 1, 250);
    TaviRegion source = Measures(3, 7);
    ASSERT_TRUE(source.MoveFirstMeas(0));
    TaviMultimeasureRest from(&source, nullptr, 3);
    ASSERT_TRUE(from.Load());

    // A whole-measure rest written as an entry counts as music here: 4096 EDU on the second staff
    // is enough to keep measure 10 out of a multimeasure rest.
    ASSERT_TRUE(simhost::PutEntries(document, 2, 10, 0, {testsupport::Rest(4096)}));
    TaviRegion music = Measures(10, 16);
    ASSERT_TRUE(music.MoveFirstMeas(0));
    TaviMultimeasureRest onMusic(&music, nullptr, 10);
    // Nothing to copy is not a failure. The call returns true with a length of 0, and the caller
    // learns from SkipOnCopyTo that this rest is not to be stored.
    EXPECT_TRUE(onMusic.CopyMeasOtherAttributes(from, 0, 0, 1));
    EXPECT_EQ(onMusic.Length(), 0) << "the first measure cannot join a rest";
    EXPECT_TRUE(onMusic.SkipOnCopyTo());

    const TaviMeasWidth notARest(3, &source, nullptr);
    EXPECT_FALSE(onMusic.CopyMeasOtherAttributes(notARest, 0, 0, 1));
    EXPECT_EQ(PendingText(), "Invalid source input.");
}

TEST_F(MultimeasureRestTest, ACopyPlacedInsideAMeasureIsSkipped) {
    PutRest(3, 4);
    TaviRegion source = Measures(3, 4), target = Measures(9, 16);
    ASSERT_TRUE(source.MoveFirstMeas(0));
    ASSERT_TRUE(target.MoveFirstMeas(0));
    TaviMultimeasureRest from(&source, nullptr, 3), onto(&target, nullptr, 9);
    ASSERT_TRUE(from.Load());
    // The second argument is the offset of the copy inside the target measure. At 1024 the copy
    // would begin after the barline, and since a multimeasure rest covers whole measures, it is
    // marked to be skipped.
    ASSERT_TRUE(onto.CopyMeasOtherAttributes(from, 1024, 0, 1));
    EXPECT_EQ(onto.TargetStartPos(), 1024);
    EXPECT_TRUE(onto.SkipOnCopyTo());
}

TEST_F(MultimeasureRestTest, TheItemEngineCopiesARestOntoOtherMeasures) {
    PutRest(3, 7, 1, 250);
    PutRest(10, 11); // inside the copy's span: cleared when it is stored
    simhost::UpdateLayout(document);
    auto twelve = GetMeasure(document, 12);
    // Measure 12 changes key, so the five measures of the source shrink to 9-11 on the way.
    twelve.keySig = 1;
    PutMeasure(document, 12, twelve);
    TaviRegion source = Measures(3, 7), target = Measures(9, 16);
    ASSERT_TRUE(source.MoveFirstMeas(0));
    ASSERT_TRUE(target.MoveFirstMeas(0));
    TaviMultimeasureRest from(&source, nullptr, 3), onto(&target, nullptr, 9);
    // CopyMeasOther goes through all the steps: it takes over the attributes, cuts the span at the
    // key change and stores the rest. The target's region makes the store clear the old rest 10-11
    // as well.
    ASSERT_TRUE(onto.CopyMeasOther(from, TaviMeas(3, 1), TaviMeas(9, 1), 0, 0, 1, 0));
    EXPECT_EQ(StoredRests(), (std::map<int, int>{{3, 7}, {9, 11}}));
    EXPECT_EQ(StoredRest(9).measWidth, 250);
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(MultimeasureRestTest, ARestIsCopiedIntoAnotherDocumentThroughTheCache) {
    PutRest(3, 5, 1, 250);
    const int16_t other = NewScore("Other", 2, 16);
    simhost::UpdateLayout(other);
    // NewScore has made the new document current. The source's records have to be read from the
    // first one, so it becomes current again until the cache is filled.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
    TaviEnigmaCache cache(TaviPartView(TaviDoc(document), 0));
    TaviMeas sourceMeasure(3, 0);
    TaviRegion source = Measures(3, 5);
    ASSERT_TRUE(source.MoveFirstMeas(0));
    TaviMultimeasureRest from(&source, &cache, 3);
    ASSERT_TRUE(sourceMeasure.Load());
    // The measure and the rest are both put into the cache before the switch, so that the copy can
    // use them while the other document is current.
    ASSERT_TRUE(sourceMeasure.CacheThis(cache, 0, 0));
    ASSERT_TRUE(from.CacheEveryInci(cache));

    ASSERT_TRUE(Host::Get().SetCurrentDocument(other));
    TaviRegion target = Measures(6, 16);
    ASSERT_TRUE(target.MoveFirstMeas(0));
    TaviMultimeasureRest onto(&target, nullptr, 6);
    ASSERT_TRUE(onto.CopyMeasOther(from, sourceMeasure, TaviMeas(6, 1), 0, 0, 1, 0));
    const auto copied = Get<EDTMultimeasureRest>(other, tag::MultimeasureRest, Key(6));
    EXPECT_EQ(copied.endMeas, 9);
    EXPECT_EQ(copied.measWidth, 250);
    // Measure 6 of the source document stays without a rest, so the copy, measures 6 to 8 with the
    // end mark 9, went to the target document alone.
    EXPECT_FALSE(Has(document, tag::MultimeasureRest, Key(6)));
    EXPECT_EQ(PendingCode(), 0);
}

// ---- Centring ----

struct CenterCase {
    const char* sentence;
    int16_t width, adjust1, adjust2;
    uint16_t flags;
    // The rest is drawn with symbols only while its length is below this limit. With four measures
    // a limit of 9 gives symbols and a limit of 4 gives the bar.
    int16_t symbolLimit;
    double scale;
    fourbyte expected;
};

TEST_F(MultimeasureRestTest, CenterOfShapeScaledIsHalfTheWidthPlusHalfTheBarAdjustments) {
    // Rounding happens in steps. At scale 0.5 the width 301 becomes 150.5 and rounds to 151, and
    // half of that, 75.5, rounds to 76; halving in one step would give 75.25 and so 75. The
    // adjustments are halved together: 10 + 21 = 31 counts as 16, and -3 counts as -1, which
    // leaves 50 - 1 = 49.
    const CenterCase cases[] = {
        {"width 301 at scale 1 without adjustments centres at 151", 301, 0, 0, 0, 0, 1.0, 151},
        {"the bar adjustments 10 and 21 add 16", 301, 10, 21, 0, 0, 1.0, 167},
        {"a rest drawn with symbols adds no adjustment", 301, 10, 21, kMMRestUseSymbols, 9, 1.0, 151},
        {"a rest at its symbol limit is drawn as a bar again", 301, 10, 21, kMMRestUseSymbols, 4, 1.0, 167},
        {"half of 151 rounds away from zero", 301, 0, 0, 0, 0, 0.5, 76},
        {"negative adjustments halve toward zero", 100, -3, 0, 0, 0, 1.0, 49},
    };
    for (const CenterCase& c : cases) {
        SCOPED_TRACE(c.sentence);
        TaviMultimeasureRest rest(nullptr, nullptr, 1);
        rest.SetEndMark(5); // four measures
        rest.measWidth = c.width;
        rest.barAdjust1 = c.adjust1;
        rest.barAdjust2 = c.adjust2;
        rest.restFlags = c.flags;
        rest.symbolLimit = c.symbolLimit;
        EXPECT_EQ(rest.CenterOfShapeScaled(c.scale), c.expected);
    }
}

TEST_F(MultimeasureRestTest, ARestOfAnotherDocumentIsCentredByItsOwnDocument) {
    auto distances = Get<EDTDistancePrefs>(document, tag::DistancePrefs, Key(0));
    distances.notesRests1 = 30;
    Put(document, tag::DistancePrefs, Key(0), distances);
    PutRest(3, 4);
    TaviMultimeasureRest rest(nullptr, nullptr, 3);
    ASSERT_TRUE(rest.Load());
    const int16_t other = NewScore("Other", 1, 4);
    // Switched after Load, so the rest has to look up the back space of 30 in the document it came
    // from.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(other));
    EXPECT_EQ(rest.AdjustmentForCenteredExpressions(1, 0), 15) << "half the back space of the rest's document";
    EXPECT_EQ(Host::Get().CurrentDocument(), other) << "the current document stays current";
}

// ---- Description ----

EDTMeasNumberRegion25_4 NumberRegion(int16_t first, int16_t end, int16_t startOffset) {
    EDTMeasNumberRegion25_4 region{};
    region.startMeas = first;
    // The end measure is exclusive, so a region of (1, 7) numbers measures 1 to 6.
    region.endMeas = end;
    // Added to the count from the region's first measure: with an offset of 100, measure 7 of the
    // second region is its first and reads 101.
    region.startOffset = startOffset;
    region.baseChar = u'0';
    region.radix = 10;
    region.flags = kMeasNumPositional;
    region.scoreView.leftMMBracket = u'[';
    region.scoreView.rightMMBracket = u']';
    return region;
}

struct DescriptionCase {
    const char* sentence;
    Span rest;
    // Nonzero numbers the whole rest by the region passed in, even where the rest runs into the
    // next region.
    twobyte wholeRange;
    std::u16string expected;
    // Expected out-value: 1 when the text is made of pieces from more than one region, otherwise
    // 0.
    twobyte split;
};

TEST_F(MultimeasureRestTest, DescriptionNamesTheRangesOfEveryMeasureNumberRegionTheRestCrosses) {
    // Region 1 numbers measures 1-6 as 1-6, region 2 measures 7-10 as 101-104; no region follows.
    Put(document, tag::MeasNumberRegion, Key(1), NumberRegion(1, 7, 0));
    Put(document, tag::MeasNumberRegion, Key(2), NumberRegion(7, 11, 100));
    // For the rest 5-8 the first region supplies 5-6, and measures 7 and 8 read 101-102 in the
    // second. With wholeRange the first region goes on counting to 8. The rest 9-12 leaves the
    // second region after measure 10 with no region to follow, so that region numbers on to the
    // end: 103-106, as one piece.
    const DescriptionCase cases[] = {
        {"a rest inside one region is one bracketed range", {2, 4}, 0, u"[2-4]", 0},
        {"a rest across two regions names both ranges", {5, 8}, 0, u"[5-6, 101-102]", 1},
        {"a piece of one measure is that measure's number", {6, 7}, 0, u"[6, 101]", 1},
        {"the whole range is numbered by the first region alone", {5, 8}, 1, u"[5-8]", 0},
        {"a rest past the end of the sequence gets its whole range", {9, 12}, 0, u"[103-106]", 0},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.sentence);
        TaviMeasNumberRegion region(c.rest.first < 7 ? 1 : 2); // the region holding the first measure
        ASSERT_TRUE(region.Load());
        TaviMultimeasureRest rest(nullptr, nullptr, utwobyte(c.rest.first));
        rest.SetEndMark(twobyte(c.rest.second + 1));
        eUniChar16 out[64] = {};
        // 9 is neither of the possible results, so the comparison also shows that the call wrote
        // the value.
        twobyte split = 9;
        rest.Description(out, 64, region, c.wholeRange, &split);
        EXPECT_EQ(Text(out), c.expected);
        EXPECT_EQ(split, c.split);
    }
}

TEST_F(MultimeasureRestTest, DescriptionIsCutToTheBuffer) {
    Put(document, tag::MeasNumberRegion, Key(1), NumberRegion(1, 7, 0));
    Put(document, tag::MeasNumberRegion, Key(2), NumberRegion(7, 11, 100));
    TaviMeasNumberRegion region(1);
    ASSERT_TRUE(region.Load());
    TaviMultimeasureRest rest(nullptr, nullptr, 5);
    rest.SetEndMark(9);
    eUniChar16 out[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // The full text would be "[5-6, 101-102]". A size of 6 keeps five characters and the
    // terminator, the 'x' behind them stays, and the split result may be declined with a null
    // pointer.
    rest.Description(out, 6, region, 0, nullptr);
    EXPECT_EQ(Text(out), u"[5-6,");
    EXPECT_EQ(out[6], 'x');
}

// ---- Clef change after the rest ----

class RestClefTest : public MultimeasureRestTest {
protected:
    // The base class creates the document into which these records go, so it has to run first. One
    // system then holds all sixteen measures, its end mark 17 being exclusive, and both staves are
    // entered in it.
    void SetUp() override {
        MultimeasureRestTest::SetUp();
        EDTStaffSystemSpec2005 system{};
        system.startMeas = 1;
        system.endMeas = 17;
        system.percent = 100;
        system.staffHeight = kStandardStaffHeight;
        Put(document, tag::StaffSystem, Key(1), system);
        for (int16_t staff = 1; staff <= 2; ++staff) {
            EDTInstrumentUsed used{};
            used.staff = staff;
            used.startMeas = 1;
            used.endMeas = 0x7FFF;
            used.endEdu = kEndOfMeasure;
            Put(document, tag::InstrumentUsed, Key(1, uint16_t(staff - 1)), used);
        }
        // Clef 0, treble, in measure 1 of both staves. A clef holds until a later measure sets
        // another, so a test needs a cell only where the clef changes.
        for (int16_t staff = 1; staff <= 2; ++staff)
            PutCell(staff, 1, 0);
    }
    void PutCell(int16_t staff, int16_t measure, twobyte clef) {
        TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
        cell.SetClef(clef);
        // A failed ASSERT leaves only this helper, and the calling test runs on. The failure is
        // still recorded.
        ASSERT_TRUE(cell.Commit());
    }
    // The rest is not stored; the clef comparison needs no more than its span.
    static TaviMultimeasureRest RestOver(int first, int last) {
        TaviMultimeasureRest rest(nullptr, nullptr, utwobyte(first));
        rest.SetEndMark(twobyte(last + 1));
        return rest;
    }
};

// The clef at the rest's first measure is compared with the clef in the measure after its last,
// staff by staff, and one differing staff is enough. The clef set in measure 5 carries on, so 2-5
// compares treble in 2 with bass in 6, while 6-8 finds bass in both places.
TEST_F(RestClefTest, AClefThatDiffersAfterTheRestIsAChange) {
    EXPECT_FALSE(RestOver(2, 4).HasClefChangeAtEnd());
    PutCell(2, 5, 3); // the second staff turns to bass clef after the rest
    EXPECT_TRUE(RestOver(2, 4).HasClefChangeAtEnd());
    EXPECT_TRUE(RestOver(2, 5).HasClefChangeAtEnd());  // bass after, treble at the rest's start
    EXPECT_FALSE(RestOver(6, 8).HasClefChangeAtEnd()); // bass at both ends
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(RestClefTest, ARestEndingItsSystemAtAFlaggedMeasureHasNoClefChangeAfterIt) {
    auto system = Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(1));
    system.endMeas = 9; // the system ends with measure 8
    Put(document, tag::StaffSystem, Key(1), system);
    PutCell(1, 9, 3);
    EXPECT_TRUE(RestOver(6, 8).HasClefChangeAtEnd());
    EDTMeasureSpec2014 last = GetMeasure(document, 8);
    // With this bit set on the measure that ends the system, the new clef in measure 9 no longer
    // counts as a change after the rest. It is added with an OR so that the other flags of the
    // word stay.
    last.measFlags1 |= 0x4000;
    PutMeasure(document, 8, last);
    EXPECT_FALSE(RestOver(6, 8).HasClefChangeAtEnd());
    EXPECT_FALSE(RestOver(6, 7).HasClefChangeAtEnd()); // the same clef at measures 6 and 8
}

TEST_F(RestClefTest, ARestEndingTheDocumentHasNoClefChangeAfterIt) {
    // The clef changes inside the rest, in its last measure. Since no measure follows 16, there is
    // nothing to compare and the answer is no.
    PutCell(1, 16, 3);
    EXPECT_FALSE(RestOver(10, 16).HasClefChangeAtEnd());
}

// ---- Defaults of new rests and the automatic-update setting ----

TEST_F(MultimeasureRestTest, InitFromPrefsTakesWidthAppearanceAndTheSymbolFlag) {
    CurrMultiMeasRestPrefs prefs{};
    prefs.measWidth = 360;
    prefs.shapeID = 7;
    prefs.minLength = 2;
    prefs.symbolLimit = 9;
    prefs.barAdjust1 = -4;
    prefs.barAdjust2 = 12;
    // Given a value of its own to show that it is not taken over: the rest's value20 starts at 5
    // and ends at 0, neither kept nor copied from here.
    prefs.reserved20 = 99;
    prefs.mmPrefFlags = kMMRestUseSymbols | kMMRestFlagBit1;
    Put(document, tag::MultiMeasRestPrefs, Key(0), prefs);

    TaviMultimeasureRest rest(nullptr, nullptr, 1);
    rest.value20 = 5;
    ASSERT_TRUE(rest.InitFromPrefs());
    EXPECT_EQ(rest.measWidth, 360);
    EXPECT_EQ(rest.shapeID, 7);
    EXPECT_EQ(rest.minLength, 2);
    EXPECT_EQ(rest.symbolLimit, 9);
    EXPECT_EQ(rest.barAdjust1, -4);
    EXPECT_EQ(rest.barAdjust2, 12);
    EXPECT_EQ(rest.value20, 0);
    EXPECT_EQ(rest.restFlags, kMMRestUseSymbols); // bit 1 only from hosts of version 0x1B200000

    // The version is looked up at each call, so the same wrapper and the same stored preferences
    // now yield both flags.
    Tavi::FinaleVersion = 0x1B200000;
    rest.InitFromPrefs();
    EXPECT_EQ(rest.restFlags, kMMRestUseSymbols | kMMRestFlagBit1);
}

TEST_F(MultimeasureRestTest, InitFromPrefsFailsWhenThePreferencesDoNotLoad) {
    // A failed load is reported as an application error with its own text, not with the host's
    // load code, and InitFromPrefs returns false.
    Host::Get().FailCall("FX_LoadEData", tag::MultiMeasRestPrefs);
    TaviMultimeasureRest rest(nullptr, nullptr, 1);
    EXPECT_FALSE(rest.InitFromPrefs());
    EXPECT_EQ(PendingCode(), kTaviAppError);
    EXPECT_EQ(PendingText(), "Unable to get Multimeas Rest prefs");
}

TEST_F(MultimeasureRestTest, TheAutomaticUpdateSettingIsWordFourOfRecord83) {
    // While the record cannot be loaded, the getter answers "off" and leaves an error, so false
    // alone does not prove that the setting is off. The setter fails too.
    Host::Get().FailCall("FX_LoadEData", tag::Pref83);
    EXPECT_FALSE(TaviMultiMeasRestPrefs::AutoUpdateSelected());
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_FALSE(TaviMultiMeasRestPrefs::SetAutoUpdate(1));
    Host::Get().ClearFaults();
    // The error of the failed calls is removed so that the closing check for code 0 speaks for the
    // successful calls alone.
    delete Tavi::pException;
    Tavi::pException = nullptr;

    // Six zero words, so the setting starts as off. Setting it must turn up in the word with index
    // 4.
    Put(document, tag::Pref83, Key(TaviEnigmaPref::kLongKeyMark, 0), std::array<uint16_t, 6>{});
    EXPECT_FALSE(TaviMultiMeasRestPrefs::AutoUpdateSelected());
    ASSERT_TRUE(TaviMultiMeasRestPrefs::SetAutoUpdate(1));
    EXPECT_TRUE(TaviMultiMeasRestPrefs::AutoUpdateSelected());
    const auto stored = Get<std::array<uint16_t, 6>>(document, tag::Pref83, Key(TaviEnigmaPref::kLongKeyMark, 0));
    EXPECT_EQ(stored[4], 1);
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(MultimeasureRestTest, ThePrefsShapeTravelsToAnotherDocumentAsDependentField2) {
    std::vector<uint8_t> shape(132, 0);
    // Marks in the first and the last of the 132 bytes make a copy that is shifted or cut short
    // fail the comparison.
    shape[0] = 9;
    shape[131] = 4;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::Shape, Key(5), shape));
    TaviMultiMeasRestPrefs source;
    source.shapeID = 5;
    const utwobyte version = source.GetSerializationVersion();
    // Called twice: with a null buffer it returns the size needed, then it fills a buffer of that
    // size. For field 3, which carries no dependent data, the size is 0 and storing is refused.
    const fourbyte size = source.GetSerializedDependentStruct(2, version, nullptr, 0);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> value(size_t(size), 0);
    ASSERT_GT(source.GetSerializedDependentStruct(2, version, value.data(), size), 0);
    EXPECT_EQ(source.GetSerializedDependentStruct(3, version, nullptr, 0), 0);

    // The new score becomes the current document, so the shape is stored there. It gets a number
    // of that document, which the target then holds in shapeID and under which the bytes are read
    // back.
    const int16_t other = NewScore("Other", 1, 1);
    TaviMultiMeasRestPrefs target;
    ASSERT_TRUE(target.PutSerializedDependentStruct(2, version, value.data(), size));
    ASSERT_NE(target.shapeID, 0);
    EXPECT_EQ(Host::Get().GetRecord(other, tag::Shape, Key(uint16_t(target.shapeID))), shape);
    EXPECT_FALSE(target.PutSerializedDependentStruct(3, version, value.data(), size));
}

TEST_F(MultimeasureRestTest, PrefsCopiedFromAnotherDocumentKeepTheirShapeNumber) {
    TaviMultiMeasRestPrefs prefs;
    prefs.shapeID = 4;
    CurrMultiMeasRestPrefs stored{};
    stored.measWidth = 500;
    stored.shapeID = 9;
    // A shape number is valid only within its own document. Taking over the 9 would point at an
    // unrelated shape or at none, so the 4 stays while the other fields are copied.
    ASSERT_TRUE(prefs.CopyButSaveIDs(&stored, sizeof stored));
    EXPECT_EQ(prefs.measWidth, 500);
    EXPECT_EQ(prefs.shapeID, 4);
}

} // namespace
