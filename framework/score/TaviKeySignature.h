// TaviKeySignature: the host's 16-bit key word and the scale arithmetic of its key.
//
// Key word:
//   below 512          a standard key: low byte the signed number of accidentals (sharps
//                      positive), high byte the mode (0 major, 1 minor)
//   512 to 0x3FFF      a nonstandard key: low byte the signed accidentals, high byte its format
//   above 0x3FFF       a nonstandard key whose format is the whole word; no accidentals
// Standard keys have seven degrees in twelve pitch classes. A nonstandard key reads its format
// ('otKF'), its step map ('otKM') and its tonal centre ('otTp') from records of its format number;
// a record that is missing, or holds a value no table has a row for, gives the standard answer.
#pragma once

#include "host/records_score.h"
#include "host/tags.h"
#include "records/TaviEnigmaVarLen.h"
#include "records/TaviOther.h"

#include <vector>

// The format of a nonstandard key ('otKF', keyed by the format number).
using TaviKeyFormat = TaviOtherTemplate<EDTKeyFormat, tag::KeyFormat>;

// The step map of a nonstandard key ('otKM'): one element per pitch class, ascending; the
// diatonic ones carry their degree number. Loading keeps the elements of the key's pitch classes.
class TaviKeyStepMap : public TaviEnigmaVarArrayTemplate<EDTKeyStep> {
public:
    explicit TaviKeyStepMap(twobyte formatNumber);

    tbool ElementIsValid(uint64_t index) const override { return index < uint64_t(pitchClassCount); }

    // Low 16 bits: the number of diatonic elements; high 16 bits: the index of the first diatonic
    // element whose degree is tonalCenter (0 when none).
    fourbyte GetDiatonicStepsAndIndexOfStep(twobyte tonalCenter) const;
    // Entry j: the pitch-class steps from the tonic's element to the element of degree j, one
    // entry per diatonic element.
    std::vector<twobyte> Steps(twobyte tonalCenter) const;

private:
    twobyte pitchClassCount = 12; // 12, or the key format's count for formats from 2 on (when it loads)
};

// A run of 16-bit attribute values of a key format ('otTp': element 0 is the tonal centre).
class TaviKeyAttributeArray : public TaviEnigmaVarArrayTemplate<twobyte> {
public:
    TaviKeyAttributeArray(ufourbyte tag, twobyte formatNumber)
        : TaviEnigmaVarArrayTemplate<twobyte>(tag, utwobyte(formatNumber), 0, 0) {}

    // 10 bytes for tags of the 'dt' family, else 12.
    uint64_t ChunkSize() const override;
    // True when the array holds no element.
    tbool IsEmpty() const override { return Count() == 0; }
};

class TaviKeySignature {
public:
    // Key steps from the tonic to each degree of a standard major / minor key.
    static constexpr twobyte kMajorModeHalfSteps[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr twobyte kMinorModeHalfSteps[7] = {0, 2, 3, 5, 7, 8, 10};
    // log2(3/2): the share of an octave's key steps that a fifth spans.
    static constexpr double kMultiplierForNumberOfStepsInFifth = 0.5849625007211562;
    // For diatonic intervals 0-6 (unison to seventh): the fifths and octaves they span.
    struct IntervalAdjustment {
        twobyte fifths;
        twobyte octaves;
    };
    static constexpr IntervalAdjustment kDiatonicIntervalAdjustments[7] = {{0, 0}, {2, -1}, {4, -2}, {-1, 1},
                                                                           {1, 0}, {3, -1}, {5, -2}};

    explicit TaviKeySignature(utwobyte keyWord) : keyWord(keyWord) {}

    utwobyte GetKeyWord() const { return keyWord; }
    bool IsStandard() const { return keyWord < 512; }
    // The format number of a nonstandard key: the word itself above 0x3FFF, else its high byte.
    twobyte FormatNumber() const;

    // 7 for a standard key; a nonstandard key's format count when it loads and is positive.
    twobyte NumberOfDiatonicSteps() const;
    // 12 for a standard key; a nonstandard key's format count when it loads and is positive.
    twobyte NumberOfPitchClasses() const;
    // A standard key, a nonstandard key without a format record, or a 7-step 12-class format.
    tbool IsStandard12ToneSystem() const;
    twobyte DiatonicStepOfDominant() const { return 4; }
    twobyte NumberOfStepsInCircleOfFifths() const { return 12; }
    // Signed accidentals (sharps positive); 0 above 0x3FFF.
    twobyte NumberOfAccidentals() const;
    // The scale degree of the tonic: 5 for minor, 0 for major; a nonstandard key's 'otTp' value.
    twobyte TonalCenter() const;
    // Fifths from the major key of the same accidentals to this one (0 major, 3 minor); 0 for
    // keys that do not have seven steps or whose tonic has no row.
    twobyte AcciOffsetFromMajor() const;
    // displacement reduced to a degree 0 .. steps - 1.
    twobyte ScaleDegree(twobyte displacement) const;
    // Fifths from the tonic to the key on the degree of displacement (7 steps: 0, 2, 4, -1, 1, 3, 5).
    twobyte AcciOffsetForTCDKey(twobyte displacement) const;
    // The key word of the key built on the degree of displacement.
    utwobyte KeyOfTCD(twobyte displacement) const;
    // Key steps from the tonic to each degree.
    std::vector<twobyte> Steps() const;
    // Key steps of a diatonic interval (reduced to less than an octave, sign kept); 0 for an
    // interval that no row of kDiatonicIntervalAdjustments covers.
    twobyte GetKeyStepsInNormalizedDiatonicInterval(twobyte interval) const;
    // Key steps of a chromatic alteration (1 in twelve pitch classes, 2 in 31).
    twobyte ConvertAlterationToKeySteps(twobyte displacement, twobyte alteration) const;
    // Key steps from the degree of from up to the degree of to (down when to < from), within an
    // octave; 0 when a degree lies outside the key's steps.
    twobyte GetKeyStepsBetweenScaleDegrees(twobyte from, twobyte to) const;

private:
    // The key format record of a nonstandard key, when it loads.
    bool LoadFormat(EDTKeyFormat& format) const;
    // Key steps of a fifth: pitch classes x log2(3/2), rounded.
    twobyte StepsInFifth() const;

    utwobyte keyWord; // the host's key word (see above)
};
