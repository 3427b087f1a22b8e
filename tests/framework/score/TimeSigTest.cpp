// TaviTimeSig: abbreviation, equality, and beat arithmetic of plain and composite time signatures
// (composite parts kept as host array records).
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviTimeSig.h"

#include <gtest/gtest.h>

using namespace score_records;

namespace {

// Fixture with a new document for composite array records. TaviTimeSig takes beats, beat duration,
// the given abbreviation, the display flag, preferences and two composite flags; a set composite
// flag turns beats or duration into a record number.
class TimeSigTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = simhost::Host::Get().NewDocument("Time");
    }

    // A composite time signature: numerator record 1 and/or denominator record 2 as given.
    TaviTimeSig Composite(const std::vector<ECompositeTimeUpper>& upper, const std::vector<ECompositeTimeLower>& lower,
                          int16_t plainDuration = 512) {
        if (!upper.empty()) PutArray(document, tag::TimeAltNumerator, 1, upper);
        if (!lower.empty()) PutArray(document, tag::TimeAltDenominator, 2, lower);
        // A composite part passes its record number, 1 or 2, in place of the plain value and sets
        // its flag; without a numerator the beats are a plain 4.
        return TaviTimeSig(upper.empty() ? 4 : 1, lower.empty() ? plainDuration : 2, 0, 0, prefs, !upper.empty(),
                           !lower.empty());
    }

    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    static std::string PendingText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }

    int16_t document = 0;
    // Zeroed, so no abbreviation option is on unless a test passes its own options.
    EDTMiscDocPrefs prefs{};
};

TEST_F(TimeSigTest, RealTimeSignaturesAreAbbreviatedByTheDocumentsOptions) {
    // Each option covers one time signature: timeSig5 applies to 4 beats of 1024, timeSig6 to 2
    // beats of 2048.
    struct Row {
        const char* sentence;
        int16_t beats, duration;
        int16_t commonOption, cutOption;
        bool abbreviated;
    } rows[] = {
        {"4/4 under the common-time option", 4, 1024, 1, 0, true},
        {"4/4 without it", 4, 1024, 0, 1, false},
        {"4/8 is not common time", 4, 512, 1, 1, false},
        {"2/2 under the cut-time option", 2, 2048, 0, 1, true},
        {"2/2 under the common-time option alone", 2, 2048, 1, 0, false},
    };
    for (const Row& row : rows) {
        EDTMiscDocPrefs options{};
        options.timeSig5 = row.commonOption;
        options.timeSig6 = row.cutOption;
        EXPECT_EQ(TaviTimeSig(row.beats, row.duration, 0, 0, options, 0, 0).IsAbbreviated(), row.abbreviated)
            << row.sentence;
    }
    // A displayed time signature takes the abbreviation it is given.
    EXPECT_TRUE(TaviTimeSig(3, 1024, 1, 1, prefs, 0, 0).IsAbbreviated());
    // With the display flag set, the document's option is not consulted: 4/4 stays in numbers
    // though common time is on.
    EDTMiscDocPrefs common{};
    common.timeSig5 = 1;
    EXPECT_FALSE(TaviTimeSig(4, 1024, 0, 1, common, 0, 0).IsAbbreviated());
}

TEST_F(TimeSigTest, EqualityLooksAtTheAbbreviationOfCommonAndCutTimeOnly) {
    const TaviTimeSig common(4, 1024, 1, 1, prefs, 0, 0), plainFourFour(4, 1024, 0, 1, prefs, 0, 0);
    EXPECT_FALSE(common.IsSame(plainFourFour));
    // 3/4 has no symbol, so a differing abbreviation does not make these two unequal.
    const TaviTimeSig threeFour(3, 1024, 1, 1, prefs, 0, 0), threeFourPlain(3, 1024, 0, 1, prefs, 0, 0);
    EXPECT_TRUE(threeFour.IsSame(threeFourPlain));
    EXPECT_FALSE(TaviTimeSig(3, 1024, 0, 0, prefs, 0, 0).IsSame(TaviTimeSig(3, 512, 0, 0, prefs, 0, 0)));
}

TEST_F(TimeSigTest, PlainBeatArithmetic) {
    const TaviTimeSig fourFour(4, 1024, 0, 0, prefs, 0, 0);
    // Beat values start at 1: 1 + 1536 / 1024 = 2.5, and back again, 1.5 * 1024 = 1536.
    EXPECT_DOUBLE_EQ(fourFour.BeatValue(1536), 2.5);
    EXPECT_EQ(fourFour.EDUFromBeatValue(2.5), 1536);
    EXPECT_EQ(fourFour.EDUFromBeatValue(1.0005), 1);  // 0.512 rounds up
    EXPECT_EQ(fourFour.EDUFromBeatValue(0.9995), -1); // -0.512 rounds away from zero
    EXPECT_EQ(fourFour.NumBeats(), 4);
    EXPECT_EQ(fourFour.BeatLength(3), 1024);
    EXPECT_EQ(fourFour.MinBeatLength(), 1024);
    // A beat of no duration (document data) gives the first beat, not a division by zero.
    EXPECT_DOUBLE_EQ(TaviTimeSig(4, 0, 0, 0, prefs, 0, 0).BeatValue(500), 1.0);
}

TEST_F(TimeSigTest, CompositeNumeratorOverAPlainBeat) {
    // Over a plain beat each numerator element is a beat of its own: 3 * 512 = 1536 and 2 * 512 =
    // 1024.
    const TaviTimeSig time = Composite({{3, 0, 1}, {2, 0, 0}}, {});
    EXPECT_EQ(time.NumBeats(), 2);
    EXPECT_EQ(time.BeatLength(1), 1536);
    EXPECT_EQ(time.BeatLength(2), 1024);
    // Beat 1 takes 1536 of the 2000, and 464 / 1024 of beat 2 gives 2.453125. At 3072 both beats
    // are used up, and the 512 left are measured by the last one: 3 + 512 / 1024 = 3.5.
    EXPECT_DOUBLE_EQ(time.BeatValue(2000), 2.453125);
    EXPECT_DOUBLE_EQ(time.BeatValue(3072), 3.5) << "past the last beat the last beat's length counts on";
    EXPECT_EQ(time.EDUFromBeatValue(2.5), 2048);
    EXPECT_EQ(time.MinBeatLength(), 1024);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(TimeSigTest, TheEndOfACompositeMeasureIsAPlainQuery) {
    const TaviTimeSig time = Composite({{3, 0, 1}, {2, 0, 0}}, {});
    // 1536 + 1024 = 2560, the whole measure. A value without a fraction needs no length for beat
    // 3; asking for it would leave the error that BeatLength(3) raises below.
    EXPECT_EQ(time.EDUFromBeatValue(3.0), 2560);
    EXPECT_EQ(Tavi::pException, nullptr) << "the beat after the last is not read for a whole beat value";

    EXPECT_EQ(time.BeatLength(3), 0);
    EXPECT_EQ(PendingCode(), kTaviAppError);
    EXPECT_EQ(PendingText(), "Beat Number Out Of Range");
}

TEST_F(TimeSigTest, CompositeNumeratorAndDenominatorPairTheirChains) {
    // The last field starts a new chain. With both parts composite, a beat pairs the chains of the
    // same position: 2 * 512 = 1024 and 3 * 256 = 768.
    const TaviTimeSig time = Composite({{2, 0, 1}, {3, 0, 1}}, {{512, 1}, {256, 1}});
    EXPECT_EQ(time.NumBeats(), 2);
    EXPECT_EQ(time.BeatLength(1), 1024);
    EXPECT_EQ(time.BeatLength(2), 768);
    EXPECT_EQ(time.MinBeatLength(), 768);
    EXPECT_EQ(time.EDUFromBeatValue(2.5), 1024 + 384);
}

TEST_F(TimeSigTest, CompositeDenominatorAloneHasABeatPerChain) {
    // Chains 512 + 256 = 768 and 1024.
    const TaviTimeSig time = Composite({}, {{512, 1}, {256, 0}, {1024, 1}, {0, 1}});
    EXPECT_EQ(time.NumBeats(), 2) << "the elements after the first invalid one are not read";
    EXPECT_EQ(time.BeatLength(1), 768);
    EXPECT_EQ(time.BeatLength(2), 1024);
    // Unlike a composite numerator, the denominator alone answers 0 here and leaves no error
    // pending.
    EXPECT_EQ(time.BeatLength(3), 0) << "a chain that does not exist";
    EXPECT_EQ(time.MinBeatLength(), 768);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(TimeSigTest, ChainsWithoutCommonCountHaveNoShortestBeat) {
    // Numerator chains exist, the denominator has no chain start.
    const TaviTimeSig time = Composite({{2, 0, 1}}, {{512, 0}});
    EXPECT_EQ(time.MinBeatLength(), 0);
    EXPECT_EQ(PendingText(), "No Chains Found");
}

TEST_F(TimeSigTest, ACompositePartThatDoesNotLoadIsReported) {
    const TaviTimeSig time(7, 1024, 0, 0, prefs, 1, 0); // numerator record 7 is missing
    EXPECT_FALSE(time.AreAltNumDemValid());
    EXPECT_EQ(Tavi::pException, nullptr) << "the validity test reports nothing";
    EXPECT_EQ(time.NumBeats(), 0);
    ASSERT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_EQ(static_cast<const TaviEDataIOFailed*>(Tavi::pException)->GetTag(), tag::TimeAltNumerator);
}

TEST_F(TimeSigTest, ChainsOfANumerator) {
    PutArray(document, tag::TimeAltNumerator, 5,
             std::vector<ECompositeTimeUpper>{{3, 0, 1}, {5, 0, 0}, {2, 0, 1}, {4, 0, 0}});
    TaviTimeAltNumerator numerator(5);
    ASSERT_TRUE(numerator.Load());
    // Chains count from 0: elements 0 and 1 form the first, with values 3 and 5, elements 2 and 3
    // the second, with 2 and 4. A chain that does not exist gives index -1, and its least and most
    // are then no real values.
    struct Row {
        twobyte chain;
        fourbyte first;
        twobyte least, most;
    } rows[] = {{0, 0, 3, 5}, {1, 2, 2, 4}, {2, -1, 0x7FFF, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(numerator.FirstIndexOfChain(row.chain), row.first) << "chain " << row.chain;
        EXPECT_EQ(numerator.MinValueInChain(row.chain), row.least) << "chain " << row.chain;
        EXPECT_EQ(numerator.MaxValueInChain(row.chain), row.most) << "chain " << row.chain;
    }
}

TEST_F(TimeSigTest, BeatNumbersOutsideACompositeNumeratorAreRefused) {
    const TaviTimeSig time = Composite({{3, 0, 1}, {2, 0, 0}}, {});
    for (const twobyte beat : {twobyte(0), twobyte(-1), twobyte(3)}) {
        EXPECT_EQ(time.BeatLength(beat), 0) << "beat " << beat;
        EXPECT_EQ(PendingText(), "Beat Number Out Of Range") << "beat " << beat;
        // Deleted and cleared in each round, or the error left by one beat could satisfy the check
        // for the next.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

TEST_F(TimeSigTest, WhenNeitherPartLoadsTheDenominatorIsReported) {
    const TaviTimeSig time(7, 8, 0, 0, prefs, 1, 1); // records 7 and 8 are both missing
    EXPECT_EQ(time.NumBeats(), 0);
    ASSERT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_EQ(static_cast<const TaviEDataIOFailed*>(Tavi::pException)->GetTag(), tag::TimeAltDenominator)
        << "the denominator is loaded first";
}

TEST_F(TimeSigTest, ACompositeTimeSignatureIgnoresTheAbbreviation) {
    // Numerator record 4 over a plain 1024: the fields read like common time but the time is composite.
    PutArray(document, tag::TimeAltNumerator, 4, std::vector<ECompositeTimeUpper>{{2, 0, 1}, {2, 0, 0}});
    // Here 4 is a record number, not a beat count. The comparison must heed the composite flag
    // before it takes 4 and 1024 for common time, or the abbreviation would set these two apart.
    const TaviTimeSig symbol(4, 1024, 1, 1, prefs, 1, 0), numbers(4, 1024, 0, 1, prefs, 1, 0);
    ASSERT_TRUE(symbol.IsAbbreviated());
    EXPECT_TRUE(symbol.IsSame(numbers));
    EXPECT_TRUE(numbers.IsSame(symbol));
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(TimeSigTest, CompositeAndPlainAreNeverTheSame) {
    const TaviTimeSig composite = Composite({{4, 0, 1}}, {});
    const TaviTimeSig plain(4, 512, 0, 0, prefs, 0, 0);
    EXPECT_FALSE(composite.IsSame(plain));
    EXPECT_FALSE(plain.IsSame(composite));
    // Equal arrays under other record numbers are the same time signature.
    PutArray(document, tag::TimeAltNumerator, 9, std::vector<ECompositeTimeUpper>{{4, 0, 1}});
    // Arrays are compared by content, so records 1 and 9 match, while the extra element in record
    // 10 is enough to differ.
    EXPECT_TRUE(composite.IsSame(TaviTimeSig(9, 512, 0, 0, prefs, 1, 0)));
    PutArray(document, tag::TimeAltNumerator, 10, std::vector<ECompositeTimeUpper>{{4, 0, 1}, {1, 0, 0}});
    EXPECT_FALSE(composite.IsSame(TaviTimeSig(10, 512, 0, 0, prefs, 1, 0)));
}

TEST_F(TimeSigTest, DeletingTheCompositePartsDropsTheirReferences) {
    TaviTimeSig time = Composite({{3, 0, 1}, {2, 0, 0}}, {{512, 1}});
    // Beats and duration held the record numbers 1 and 2; they drop to 0 once the records are
    // gone.
    EXPECT_TRUE(time.DeleteAlts());
    EXPECT_EQ(time.GetBeats(), 0);
    EXPECT_EQ(time.GetBeatDuration(), 0);
    EXPECT_TRUE(time.IsComposite()) << "the composite flags stay";
    EXPECT_FALSE(Has(document, tag::TimeAltNumerator, Key(1)));
    EXPECT_FALSE(Has(document, tag::TimeAltDenominator, Key(2)));
}

TEST_F(TimeSigTest, APartThatCannotBeDeletedKeepsItsReference) {
    TaviTimeSig time = Composite({{3, 0, 1}}, {});
    // Makes the host refuse the deletion. Number 1 must survive, or the record would stay in the
    // document with nothing referring to it.
    simhost::Host::Get().FailCall("FX_DeleteEData", tag::TimeAltNumerator);
    EXPECT_FALSE(time.DeleteAlts());
    EXPECT_EQ(time.GetBeats(), 1);
}

} // namespace
