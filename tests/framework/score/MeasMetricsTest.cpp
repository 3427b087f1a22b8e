// What measures, staff systems and multimeasure rests take from the host's metrics: lead-in
// widths, the midpoint between two staves, the highest point of a staff, the distance from an
// entry down to the next staff, and where expressions centred over a rest start. Exact values come
// from the simulated host's metrics hook.
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/ScoreBuilder.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/mmrest.h"
#include "host/prefs.h"
#include "records/TaviMetricsCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Frames.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

using namespace score_records;

namespace {

// Values a test gives the metrics of one staff and measure.
struct Block {
    int32_t scale14 = 10000, scale18 = 10000, value30 = 0, value34 = 0, left = 0, value68 = 0;
    int16_t width46 = 0;
};

// Two staves, six measures of 4/4 in one system, a whole note on both staves in every measure.
class MeasMetricsTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The metrics and the cache are reset before the score is built, so values set by an
        // earlier test cannot answer for this one.
        simhost::ResetMetrics();
        TaviMetricsCache::InitCache();
        document = NewScore("Metrics", 2, 6);
        for (int16_t measure = 1; measure <= 6; ++measure)
            for (int16_t staff = 1; staff <= 2; ++staff)
                ASSERT_TRUE(simhost::PutEntries(document, staff, measure, 0, {NoteAt(4096, 2)}));
        ASSERT_TRUE(simhost::UpdateLayout(document));
        // The hook looks the pair up in blocks at each call, so a test can change blocks at any
        // moment without a second hook. A staff and measure without a Block keep what the host
        // worked out. The lambda holds this, so it must not be called once the fixture is gone.
        simhost::SetMeasureMetricsHook([this](int16_t staff, int16_t measure, EMeasureMetrics& m) {
            const auto found = blocks.find({staff, measure});
            if (found == blocks.end()) return;
            const Block& b = found->second;
            m.scale14 = b.scale14;
            m.scale18 = b.scale18;
            m.value30 = b.value30;
            m.value34 = b.value34;
            m.left = b.left;
            m.value68 = b.value68;
            m.width46 = b.width46;
        });
    }
    // The live counts are read before the metrics and the base fixture are reset, so a frame or
    // metrics list that a test leaves behind fails that test and cannot disappear in the clean-up.
    void TearDown() override {
        EXPECT_EQ(simhost::LiveFrames(), 0u);
        EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u) << "metrics never freed";
        simhost::ResetMetrics();
        FrameworkTest::TearDown();
    }
    static std::string PendingText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }
    // Takes the staff's music out of a measure: no metrics there.
    void Silence(int16_t staff, int16_t measure) { ASSERT_TRUE(simhost::PutEntries(document, staff, measure, 0, {})); }

    std::map<std::pair<int16_t, int16_t>, Block> blocks; // {staff, measure}
    int16_t document = 0;
};

TEST_F(MeasMetricsTest, TheFixtureHasOneSystemOfSixMeasures) {
    const TaviStaffSystem system(1, 0, 1);
    ASSERT_TRUE(system.IsLoaded());
    EXPECT_EQ(system.FirstMeas(), 1);
    // The end is exclusive: 7 is one past measure 6.
    EXPECT_EQ(system.EndMeas(), 7);
}

// The width is the left position less value68, and less the previous measure's width46 when
// usePrevious is set. Measure 3 gives 300 - 30 = 270, or 268 with the width 2 of measure 2 taken
// off. At scale 20000 the 270 becomes 135, and a left position of 301 gives 271 / 2 = 135.5,
// rounded to 136.
TEST_F(MeasMetricsTest, LeadInWidthIsTheDistanceFromTheLeadInToTheLeftPositionUnscaled) {
    struct Case {
        const char* sentence;
        int16_t measure, previousMeasure, usePrevious;
        int32_t scale18;
        int32_t left3;          // left position of measure 3
        fourbyte width, before; // the answer and outPrevious
    };
    const Case cases[] = {
        {"the first measure of the system takes no previous measure", 1, 0, 1, 10000, 300, 90, 0},
        {"measure 3 reads the previous measure's width but leaves it out", 3, 0, 0, 10000, 300, 270, 2},
        {"with usePrevious it counts in", 3, 0, 1, 10000, 300, 268, 2},
        {"a given previous measure is read instead", 3, 1, 1, 10000, 300, 269, 1},
        {"drawn at twice the system's scale: half", 3, 0, 0, 20000, 300, 135, 2},
        {"halves round away from zero", 3, 0, 0, 20000, 301, 136, 2},
        {"a lead-in at the left position is 0", 3, 0, 0, 10000, 30, 0, 2},
    };
    for (const Case& c : cases) {
        // Each measure gets its own values, so a width taken from the wrong measure shows in the
        // answer. Only measure 3 then has its left position replaced by the row's.
        for (int16_t measure = 1; measure <= 6; ++measure) {
            Block b;
            b.left = 100 * measure;
            b.value68 = 10 * measure;
            b.width46 = measure;
            b.scale18 = c.scale18;
            blocks[{1, measure}] = b;
        }
        blocks[{1, 3}].left = c.left3;
        const TaviStaffSystem system(1, 0, 1);
        fourbyte before = -1;
        EXPECT_EQ(TaviMeas(utwobyte(c.measure), 1).LeadInWidth(system, 1, c.previousMeasure, before, c.usePrevious),
                  c.width)
            << c.sentence;
        EXPECT_EQ(before, c.before) << c.sentence;
    }
    EXPECT_EQ(TaviStaffSystem(1, 0, 1).LeadInWidth(1), 90) << "the system's first measure";

    // The last row left measure 3 at position 30, so 300 is put back. With measure 2 silent the
    // search goes on to measure 1, whose width46 is 1: 270 - 1 = 269.
    blocks[{1, 3}].left = 300;
    Silence(1, 2);
    fourbyte before = -1;
    EXPECT_EQ(TaviMeas(3, 1).LeadInWidth(TaviStaffSystem(1, 0, 1), 1, 0, before, 1), 269);
    EXPECT_EQ(before, 1) << "the nearest earlier measure with metrics";
    Silence(1, 3);
    EXPECT_EQ(TaviMeas(3, 1).LeadInWidth(TaviStaffSystem(1, 0, 1), 1, 0, before, 1), 0) << "no metrics of its own";
    EXPECT_EQ(before, 0);
}

// The distance is top1 less bottom1, less half of the span from top1 to bottom2. With 100, 40 and
// -50 that is 60 - 150 / 2 = -15. A bottom of -51 gives 151 / 2 = 75 after truncation, so -15
// again. At twice the scale -50 counts as -100, and 60 - 200 / 2 = -40.
TEST_F(MeasMetricsTest, TheMidpointBetweenTwoStavesComesFromTheLatestMeasureWithBoth) {
    struct Case {
        const char* sentence;
        int32_t top1, bottom1, bottom2, scale18of2;
        int16_t silencedStaff2; // staff 2 without music from this measure on (0: none)
        fourbyte distance;
    };
    const Case cases[] = {
        {"equal scales", 100, 40, -50, 10000, 0, 60 - 75},
        {"the division by 2 truncates", 100, 40, -51, 10000, 0, 60 - 75},
        {"staff 2 drawn at twice the scale: its bottom doubles", 100, 40, -50, 20000, 0, 60 - 100},
        {"staff 2 without metrics in measure 4: measure 3 is used", 100, 40, -50, 10000, 4, 60 - 75},
        {"staff 2 without metrics back to the system's start: 0", 100, 40, -50, 10000, 1, 0},
    };
    for (const Case& c : cases) {
        blocks.clear();
        for (int16_t measure = 1; measure <= 6; ++measure) {
            Block one, two;
            // Only measures 3 and 4 carry the row's values. The 999 in the others would give a
            // different distance if the search stopped at a wrong measure.
            one.value30 = measure == 4 ? c.top1 : 999;
            one.value34 = measure == 4 ? c.bottom1 : 999;
            two.value34 = c.bottom2;
            two.scale18 = c.scale18of2;
            if (measure == 3) one.value30 = c.top1, one.value34 = c.bottom1;
            blocks[{1, measure}] = one;
            blocks[{2, measure}] = two;
        }
        // A 0 ends the loop before its first pass, 4 silences measure 4 alone, and 1 silences
        // measures 1 to 4. Measures 5 and 6 keep their music in the last row, which shows that the
        // search does not look ahead.
        for (int16_t measure = c.silencedStaff2; measure > 0 && measure <= 4; ++measure)
            Silence(2, measure);
        TaviStaffSystem system;
        EXPECT_EQ(TaviMeas(4, 1).CalcVertDistanceToMidpointBetween(1, 2, system, 0), c.distance) << c.sentence;
        EXPECT_EQ(system.Number(), 1) << "an unloaded system becomes the measure's";
        // Silenced measures stay empty in the document from row to row, unlike blocks, so the
        // music is put back before the next row.
        for (int16_t measure = 1; measure <= 4; ++measure)
            ASSERT_TRUE(simhost::PutEntries(document, 2, measure, 0, {NoteAt(4096, 2)}));
    }
}

TEST_F(MeasMetricsTest, AStaffReachesAsHighAsItsHighestEntry) {
    const TaviStaffSystem system(1, 0, 1);
    const fourbyte topLine = system.TopStaffLineOffset(2);
    EXPECT_EQ(system.MaxVerticalExtentForStaff(2, 0), topLine) << "notes inside the staff";

    ASSERT_TRUE(simhost::PutEntries(document, 2, 5, 1, {NoteAt(4096, 30)}));
    const TaviTGFPtr frame(2, 5, 1, document);
    ERECT high{};
    ASSERT_TRUE(frame.Entry(0).SystemExtentRect(high, 0));
    ASSERT_GT(high.top, topLine);
    // The staff's extent was already read before the high note was put in, so the cache is started
    // afresh to keep the second reading from resting on old metrics.
    TaviMetricsCache::InitCache();
    EXPECT_EQ(system.MaxVerticalExtentForStaff(2, 0), high.top) << "a high note in layer 2 of measure 5";
}

TEST_F(MeasMetricsTest, TheDistanceDownToTheNextStaffIsTheLeastOverlappingOne) {
    // Each later entry of the lower staff stands higher: one taken in past the widened edge, or one
    // left out inside it, changes the least distance.
    ASSERT_TRUE(simhost::PutEntries(document, 2, 3, 0, {NoteAt(1024, 2), NoteAt(1024, 12), NoteAt(2048, 20)}));
    ASSERT_TRUE(simhost::PutEntries(document, 1, 3, 0, {NoteAt(1024, -6), NoteAt(3072, 2)}));
    const TaviStaffSystem system(1, 0, 1);
    const TaviTGFPtr upper(1, 3, 0, document), lower(2, 3, 0, document);
    ERECT first{}, below{};
    ASSERT_TRUE(upper.Entry(0).SystemExtentRect(first, 0));
    ASSERT_TRUE(lower.Entry(0).SystemExtentRect(below, 0));

    fourbyte distance = 0;
    ASSERT_TRUE(system.EntryDistToNextStaff(upper.Entry(0), distance, 0, 0));
    EXPECT_EQ(distance, first.bottom - below.top) << "only the entry below it overlaps";

    ERECT next{};
    ASSERT_TRUE(lower.Entry(1).SystemExtentRect(next, 0));
    // The margin takes the right edge of the first entry one unit past the left edge of the
    // second: with a right edge of 100 and a left edge of 140 it is 41, which reaches 141. Without
    // the 1 the two would only touch.
    const fourbyte margin = next.left - first.right + 1;
    ASSERT_TRUE(system.EntryDistToNextStaff(upper.Entry(0), distance, margin, 0));
    ASSERT_LT(first.bottom - next.top, first.bottom - below.top);
    EXPECT_EQ(distance, first.bottom - next.top) << "widened onto the second, not past it onto the third";

    // Staff 2 has no staff below it in the system, which counts as wrong input and leaves an
    // exception pending. A staff below without entries, as in the next test, only answers false.
    EXPECT_FALSE(system.EntryDistToNextStaff(lower.Entry(0), distance, 0, 0));
    EXPECT_EQ(PendingText(), "Input instrument is the bottom staff or not in system.");
}

TEST_F(MeasMetricsTest, NoEntryOfTheNextStaffBelowMeansNoDistance) {
    Silence(2, 3);
    const TaviStaffSystem system(1, 0, 1);
    const TaviTGFPtr upper(1, 3, 0, document);
    fourbyte distance = 7;
    EXPECT_FALSE(system.EntryDistToNextStaff(upper.Entry(0), distance, 0, 0));
    EXPECT_EQ(distance, 7);
    EXPECT_EQ(Tavi::pException, nullptr);
}

// Half of the width is taken off with the fraction dropped: 101 / 2 = 50, so -50. The two bar
// adjustments add (10 + 21) / 2 = 15 when withBar is set, which gives -35.
TEST_F(MeasMetricsTest, ExpressionsOverARestEndingTheDocumentCentreOverItsFirstMeasuresWidth) {
    auto distances = Get<EDTDistancePrefs>(document, tag::DistancePrefs, Key(0));
    distances.notesRests0 = distances.notesRests1 = 0;
    Put(document, tag::DistancePrefs, Key(0), distances);
    Block wide;
    wide.width46 = 101;
    blocks[{1, 5}] = wide;
    struct Case {
        const char* sentence;
        int16_t first, last;
        uint16_t flags;
        int16_t adjust1, adjust2, withBar;
        fourbyte adjustment;
    };
    const Case cases[] = {
        {"a rest of two measures ending the document: width 101, all spaces 0", 5, 6, 0, 0, 0, 0, -50},
        {"a rest not ending the document centres over width 0", 4, 5, 0, 0, 0, 0, 0},
        {"a rest of one measure centres over width 0", 6, 6, 0, 0, 0, 0, 0},
        {"with the bar: half the two adjustments added", 5, 6, 0, 10, 21, 1, -50 + 15},
        {"drawn with symbols: the bar adjustments stay out", 5, 6, 0x0001, 10, 21, 1, -50},
    };
    for (const Case& c : cases) {
        TaviMultimeasureRest rest(nullptr, nullptr, utwobyte(c.first));
        // The end mark is one past the last measure. A rest over 5 and 6 gets 7, which is also the
        // end of the six-measure document.
        rest.SetEndMark(twobyte(c.last + 1));
        rest.restFlags = c.flags;
        rest.symbolLimit = 8;
        rest.barAdjust1 = c.adjust1;
        rest.barAdjust2 = c.adjust2;
        EXPECT_EQ(rest.AdjustmentForCenteredExpressions(1, c.withBar), c.adjustment) << c.sentence;
    }
}

} // namespace
