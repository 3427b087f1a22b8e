// TaviKeySignature: the key word, degrees and key steps of standard keys, and nonstandard keys read
// from their format, step map and tonal-centre records (or the standard answers without them).
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "score/TaviKeySignature.h"

#include <gtest/gtest.h>

using namespace score_records;

namespace {

using Steps = std::vector<twobyte>;

class KeySignatureTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = simhost::Host::Get().NewDocument("Keys");
    }

    void PutFormat(uint16_t format, int16_t pitchClasses, int16_t steps) {
        EDTKeyFormat record{};
        record.pitchClasses = pitchClasses;
        record.diatonicSteps = steps;
        Put(document, tag::KeyFormat, Key(format), record);
    }
    // A step map of `classes` pitch classes whose diatonic ones are `diatonic` (ascending
    // indexes), numbered as degrees 0, 1, 2 ...
    void PutStepMap(uint16_t format, int classes, const std::vector<int>& diatonic) {
        std::vector<EDTKeyStep> map(size_t(classes), EDTKeyStep{0, 0});
        int16_t degree = 0;
        for (const int index : diatonic)
            map[size_t(index)] = {degree++, kKeyStepDiatonic};
        PutArray(document, tag::KeyStepMap, format, map);
    }
    void PutTonalCentre(uint16_t format, int16_t centre) {
        PutArray(document, tag::KeyAttributeArray, format, std::vector<int16_t>{centre});
    }

    int16_t document = 0;
};

TEST_F(KeySignatureTest, TheKeyWordOfStandardKeys) {
    const TaviKeySignature aMinor(0x0103), eFlatMajor(0x00FD);
    EXPECT_EQ(aMinor.NumberOfAccidentals(), 3);
    EXPECT_EQ(aMinor.TonalCenter(), 5);
    EXPECT_EQ(aMinor.AcciOffsetFromMajor(), 3);
    EXPECT_EQ(aMinor.Steps(), (Steps{0, 2, 3, 5, 7, 8, 10}));
    EXPECT_EQ(eFlatMajor.NumberOfAccidentals(), -3);
    EXPECT_EQ(eFlatMajor.TonalCenter(), 0);
    EXPECT_EQ(eFlatMajor.Steps(), (Steps{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_TRUE(eFlatMajor.IsStandard12ToneSystem());
    EXPECT_EQ(TaviKeySignature(0x4005).NumberOfAccidentals(), 0) << "a format of its own has no accidentals";
}

TEST_F(KeySignatureTest, DegreesAndTheKeysBuiltOnThem) {
    const TaviKeySignature cMajor(0x0000), aMinor(0x0100);
    EXPECT_EQ(cMajor.ScaleDegree(-1), 6);
    EXPECT_EQ(cMajor.ScaleDegree(7), 0);
    EXPECT_EQ(cMajor.ScaleDegree(-15), 6);
    const twobyte fifths[7] = {0, 2, 4, -1, 1, 3, 5};
    for (twobyte degree = 0; degree < 7; ++degree)
        EXPECT_EQ(cMajor.AcciOffsetForTCDKey(degree), fifths[degree]) << "degree " << degree;
    EXPECT_EQ(cMajor.KeyOfTCD(4), 0x0001);
    EXPECT_EQ(aMinor.KeyOfTCD(4), 0x0101);
    EXPECT_EQ(TaviKeySignature(0x00F9).KeyOfTCD(3), 0x00F8) << "seven flats and one more, kept in the low byte";
    // A key word above 0x3FFF has no accidentals: its low byte is replaced, not added to.
    EXPECT_EQ(TaviKeySignature(0x4105).KeyOfTCD(1), 0x4102);
}

TEST_F(KeySignatureTest, KeyStepsOfIntervalsAndAlterationsInTwelvePitchClasses) {
    const TaviKeySignature cMajor(0x0000);
    const twobyte intervals[7] = {0, 2, 4, 5, 7, 9, 11};
    for (twobyte interval = 0; interval < 7; ++interval)
        EXPECT_EQ(cMajor.GetKeyStepsInNormalizedDiatonicInterval(interval), intervals[interval]);
    EXPECT_EQ(cMajor.GetKeyStepsInNormalizedDiatonicInterval(-2), -4);
    EXPECT_EQ(cMajor.GetKeyStepsInNormalizedDiatonicInterval(9), 4) << "reduced to less than an octave";
    EXPECT_EQ(cMajor.ConvertAlterationToKeySteps(3, 1), 1);
    EXPECT_EQ(cMajor.ConvertAlterationToKeySteps(3, -2), -2);
    EXPECT_EQ(cMajor.GetKeyStepsBetweenScaleDegrees(4, 0), 7);
    EXPECT_EQ(cMajor.GetKeyStepsBetweenScaleDegrees(0, -1), 1);
    EXPECT_EQ(cMajor.GetKeyStepsBetweenScaleDegrees(0, 2), 4);
}

TEST_F(KeySignatureTest, ANonstandardKeyWithoutRecordsAnswersAsAStandardOne) {
    const TaviKeySignature key(0x0302); // format 3, two sharps
    EXPECT_EQ(key.FormatNumber(), 3);
    EXPECT_EQ(key.NumberOfAccidentals(), 2);
    EXPECT_EQ(key.NumberOfDiatonicSteps(), 7);
    EXPECT_EQ(key.NumberOfPitchClasses(), 12);
    EXPECT_TRUE(key.IsStandard12ToneSystem());
    EXPECT_EQ(key.TonalCenter(), 0);
    EXPECT_EQ(key.Steps(), (Steps{0, 2, 4, 5, 7, 9, 11}));
    EXPECT_EQ(TaviKeySignature(0x4001).FormatNumber(), 0x4001);
}

TEST_F(KeySignatureTest, AThirtyOneToneKeyReadsItsFormatAndStepMap) {
    PutFormat(3, 31, 7);
    // Degrees at 0, 5, 10, 13, 18, 23, 28 of 31 pitch classes (meantone major).
    PutStepMap(3, 31, {0, 5, 10, 13, 18, 23, 28});
    const TaviKeySignature key(0x0300);
    EXPECT_FALSE(key.IsStandard12ToneSystem());
    EXPECT_EQ(key.NumberOfPitchClasses(), 31);
    EXPECT_EQ(key.Steps(), (Steps{0, 5, 10, 13, 18, 23, 28}));
    EXPECT_EQ(key.ConvertAlterationToKeySteps(0, 1), 2);
    EXPECT_EQ(key.GetKeyStepsInNormalizedDiatonicInterval(4), 18);
    EXPECT_EQ(key.GetKeyStepsBetweenScaleDegrees(1, 0), 5);

    // The tonal centre moves the tonic to another degree of the same map.
    PutTonalCentre(3, 5);
    EXPECT_EQ(key.TonalCenter(), 5);
    EXPECT_EQ(key.Steps(), (Steps{0, 5, 8, 13, 18, 21, 26}));
}

TEST_F(KeySignatureTest, AFifthRoundsToTheNearestKeyStep) {
    PutFormat(7, 22, 7); // 22 x 0.585 = 12.87 key steps
    const TaviKeySignature key(0x0700);
    EXPECT_EQ(key.GetKeyStepsInNormalizedDiatonicInterval(4), 13);
    EXPECT_EQ(key.ConvertAlterationToKeySteps(0, 1), 7 * 13 - 4 * 22);
}

TEST_F(KeySignatureTest, TheTonicIsTheFirstDiatonicStepOfItsDegree) {
    // Degree 0 appears twice among the diatonic steps: at index 1 and again at index 3.
    PutArray(document, tag::KeyStepMap, 9,
             std::vector<EDTKeyStep>{{5, 0}, {0, kKeyStepDiatonic}, {1, kKeyStepDiatonic}, {0, kKeyStepDiatonic}});
    TaviKeyStepMap map(9);
    ASSERT_TRUE(map.Load());
    EXPECT_EQ(map.GetDiatonicStepsAndIndexOfStep(0), (1 << 16) | 3);
    EXPECT_EQ(map.GetDiatonicStepsAndIndexOfStep(4), 3) << "no such degree: index 0";
}

TEST_F(KeySignatureTest, FormatNumbersBelowTwoKeepTwelvePitchClassesInTheirStepMap) {
    // A format record 1 that claims 31 pitch classes does not widen format 1's step map.
    PutFormat(1, 31, 7);
    PutStepMap(1, 20, {0, 2, 4, 5, 7, 9, 11});
    TaviKeyStepMap low(1);
    ASSERT_TRUE(low.Load());
    EXPECT_EQ(low.Count(), 12u);
    PutFormat(8, 31, 7);
    PutStepMap(8, 20, {0, 2, 4, 5, 7, 9, 11});
    TaviKeyStepMap high(8);
    ASSERT_TRUE(high.Load());
    EXPECT_EQ(high.Count(), 20u) << "format 8 reads its 31 pitch classes";
}

TEST_F(KeySignatureTest, ValuesNoTableCoversGiveTheNeutralAnswer) {
    // A format of nine degrees: intervals of seven or more degrees have no row.
    PutFormat(4, 12, 9);
    const TaviKeySignature nineSteps(0x0400);
    EXPECT_EQ(nineSteps.GetKeyStepsInNormalizedDiatonicInterval(8), 0);
    EXPECT_EQ(nineSteps.AcciOffsetFromMajor(), 0);
    // A tonal centre beyond the table's rows, in a seven-step format.
    PutFormat(5, 12, 7);
    PutTonalCentre(5, 40);
    EXPECT_EQ(TaviKeySignature(0x0500).AcciOffsetFromMajor(), 0);
    // A step map with fewer degrees than the format claims: degrees past the map answer 0.
    PutFormat(6, 12, 9);
    PutStepMap(6, 12, {0, 2, 4});
    EXPECT_EQ(TaviKeySignature(0x0600).GetKeyStepsBetweenScaleDegrees(0, 7), 0);
    // Step and pitch-class counts that are not positive fall back to the standard ones.
    PutFormat(7, -3, 0);
    EXPECT_EQ(TaviKeySignature(0x0700).NumberOfDiatonicSteps(), 7);
    EXPECT_EQ(TaviKeySignature(0x0700).NumberOfPitchClasses(), 12);
    EXPECT_EQ(TaviKeySignature(0x0700).ScaleDegree(-1), 6);
}

} // namespace
