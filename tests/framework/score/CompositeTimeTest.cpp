// Composite time signatures: the host's measure duration and the framework's beats agree, both
// checked against durations worked out by hand.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/functions.h"
#include "score/TaviMeas.h"
#include "score/TaviTimeSig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace score_records;

namespace {

class CompositeTimeTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Composite", 1, 1);
    }

    int16_t document = 0;
};

// chainStart opens a new chain; an element without it continues the chain before it. Chains of the
// numerator are paired in order with chains of the denominator.
ECompositeTimeUpper Beat(int16_t count, bool chainStart = false) {
    return ECompositeTimeUpper{count, 0, int16_t(chainStart ? 1 : 0)};
}
ECompositeTimeLower Part(int16_t duration, bool chainStart = false) {
    return ECompositeTimeLower{duration, int16_t(chainStart ? 1 : 0)};
}

TEST_F(CompositeTimeTest, HostDurationAndFrameworkBeatsAgree) {
    struct Row {
        const char* sentence;
        std::vector<ECompositeTimeUpper> numerator;   // empty: plain beats
        std::vector<ECompositeTimeLower> denominator; // empty: plain beat duration
        int16_t beats, divBeat;                       // the plain values
        twobyte expectedBeats;
        fourbyte expectedDuration;
    };
    // In a numerator each valid element is a beat, even one that lasts nothing; in a denominator
    // used alone each chain is a beat. The fifth row shows the first rule: the element before the
    // first chain gives 0 and the other 3 x 512 = 1536, so there are two beats. The third shows
    // the second: 512 + 256 = 768 and 2048 make 2816.
    const Row rows[] = {
        {"3+2 eighths: beats of 1536 and 1024", {Beat(3, true), Beat(2)}, {}, 0, 512, 2, 2560},
        {"2 quarters + 3 sixteenths: 1024 and 768",
         {Beat(2, true), Beat(3, true)},
         {Part(512, true), Part(256, true)},
         0,
         0,
         2,
         1792},
        {"a denominator alone: one beat per chain (dotted quarter, half), the beats field unused",
         {},
         {Part(512, true), Part(256), Part(2048, true)},
         3,
         0,
         2,
         2816},
        {"a numerator ends at its first element that is not valid",
         {Beat(3, true), Beat(0), Beat(2)},
         {},
         0,
         1024,
         1,
         3072},
        {"a numerator element before the first chain lasts nothing",
         {Beat(2), Beat(3, true)},
         {Part(512, true)},
         0,
         0,
         2,
         1536},
        {"a numerator chain without its denominator chain lasts nothing",
         {Beat(1, true), Beat(1, true)},
         {Part(1024, true)},
         0,
         0,
         2,
         1024},
    };
    int16_t number = 10; // each row's parts under numbers of their own
    for (const Row& row : rows) {
        // The first row gets number 11. Numerator and denominator can share a number because their
        // tags differ.
        ++number;
        EDTMeasureSpec2014 measure = Measure(row.beats, row.divBeat);
        if (!row.numerator.empty()) {
            PutArray(document, tag::TimeAltNumerator, uint16_t(number), row.numerator);
            // The field now holds the array's number instead of a beat count, and the flag tells
            // readers so; one without the other would be misread. The denominator works the same
            // way.
            measure.beats = number;
            measure.measFlags1 |= kMeas1CompositeNumerator;
        }
        if (!row.denominator.empty()) {
            PutArray(document, tag::TimeAltDenominator, uint16_t(number), row.denominator);
            measure.divBeat = number;
            measure.measFlags1 |= kMeas1CompositeDenominator;
        }
        // Replaces measure 1 for this row, after the fields are final and before the host and the
        // framework read it.
        PutMeasure(document, 1, measure);

        EXPECT_EQ(FX_GetMeasureDuration(0, 1, kHostInterfaceVersion), row.expectedDuration) << row.sentence;
        TaviTimeSig time;
        TaviMeas(1, 1).TimeSig(time);
        ASSERT_EQ(time.NumBeats(), row.expectedBeats) << row.sentence;
        fourbyte sum = 0;
        // Beats are numbered from 1. Adding them up ties the framework's single beats to the same
        // total that the host reports.
        for (twobyte beat = 1; beat <= time.NumBeats(); ++beat)
            sum += time.BeatLength(beat);
        EXPECT_EQ(sum, row.expectedDuration) << row.sentence;
    }
}

} // namespace
