/*
 * Derives scale arithmetic from a key word: accidentals, degrees, key steps and the words of
 * related keys. A standard key is answered from fixed tables. For a nonstandard key the format
 * number leads to its format, step map and tonal centre records, which are loaded anew on each
 * call because the object holds only the key word. The counts of degrees and pitch classes feed
 * the interval methods, and records that do not load fall back to standard values, so those counts
 * stay positive for the divisions.
 */
#include "score/TaviKeySignature.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr twobyte kStandardSteps = 7;
constexpr twobyte kStandardPitchClasses = 12;
constexpr twobyte kMinorTonalCenter = 5;

// The fifths column of kDiatonicIntervalAdjustments for a row read from document data: 0 when the
// row does not exist.
twobyte FifthsOfRow(twobyte row) {
    if (row < 0 || row >= twobyte(std::size(TaviKeySignature::kDiatonicIntervalAdjustments))) return 0;
    return TaviKeySignature::kDiatonicIntervalAdjustments[row].fifths;
}

std::vector<twobyte> ModeTable(bool minor) {
    const twobyte* table = minor ? TaviKeySignature::kMinorModeHalfSteps : TaviKeySignature::kMajorModeHalfSteps;
    return std::vector<twobyte>(table, table + kStandardSteps);
}

} // namespace

// ---- Step map ----

TaviKeyStepMap::TaviKeyStepMap(twobyte formatNumber)
    : TaviEnigmaVarArrayTemplate<EDTKeyStep>(tag::KeyStepMap, utwobyte(formatNumber), 0, 0) {
    SetElementCheck(true);
    if (formatNumber < 2) return;
    TaviKeyFormat format(utwobyte(formatNumber), 0);
    // The count must be settled before the map itself loads, because ElementIsValid uses it to
    // decide which elements belong.
    if (format.Load()) pitchClassCount = format.pitchClasses;
}

fourbyte TaviKeyStepMap::GetDiatonicStepsAndIndexOfStep(twobyte tonalCenter) const {
    utwobyte diatonic = 0;
    utwobyte tonicIndex = 0;
    bool tonicFound = false;
    for (uint64_t i = 0; i < Count(); ++i) {
        const EDTKeyStep& step = Element(i);
        if (!(step.stepFlags & kKeyStepDiatonic)) continue;
        ++diatonic;
        if (!tonicFound && step.degree == tonalCenter) {
            tonicIndex = utwobyte(i);
            tonicFound = true;
        }
    }
    // A tonic at index 9 in a map of seven diatonic elements gives 0x00090007. Index 0 means
    // either a tonic in the first element or no match.
    return fourbyte((ufourbyte(tonicIndex) << 16) | diatonic);
}

std::vector<twobyte> TaviKeyStepMap::Steps(twobyte tonalCenter) const {
    const fourbyte found = GetDiatonicStepsAndIndexOfStep(tonalCenter);
    const size_t count = utwobyte(found & 0xFFFF);
    const uint64_t start = utwobyte(ufourbyte(found) >> 16);
    std::vector<twobyte> steps(count, 0);
    const uint64_t elements = Count();
    // Walks the pitch classes once around from the tonic, raising the entry of each degree not yet
    // reached. With diatonic elements at 0, 2 and 4 and the tonic at 0, entry 1 stops at 2 and
    // entry 2 at 4. Entry 0 stays 0.
    twobyte degree = -1;
    for (uint64_t visited = 0; visited < elements && count >= 2; ++visited) {
        if (Element((start + visited) % elements).stepFlags & kKeyStepDiatonic) ++degree;
        // Every later degree lies at least one more pitch class above the tonic.
        for (size_t j = 1; j < count; ++j)
            if (twobyte(j) > degree) ++steps[j];
    }
    return steps;
}

uint64_t TaviKeyAttributeArray::ChunkSize() const {
    return (GetTag() >> 16) == (MakeTag("dt\0\0") >> 16) ? 10 : 12;
}

// ---- Key signature ----

twobyte TaviKeySignature::FormatNumber() const {
    return keyWord > 0x3FFF ? twobyte(keyWord) : twobyte(keyWord >> 8);
}

bool TaviKeySignature::LoadFormat(EDTKeyFormat& format) const {
    if (IsStandard()) return false;
    TaviKeyFormat record(utwobyte(FormatNumber()), 0);
    if (!record.Load()) return false;
    format = record;
    return true;
}

twobyte TaviKeySignature::NumberOfDiatonicSteps() const {
    EDTKeyFormat format{};
    return LoadFormat(format) && format.diatonicSteps > 0 ? format.diatonicSteps : kStandardSteps;
}

twobyte TaviKeySignature::NumberOfPitchClasses() const {
    EDTKeyFormat format{};
    return LoadFormat(format) && format.pitchClasses > 0 ? format.pitchClasses : kStandardPitchClasses;
}

tbool TaviKeySignature::IsStandard12ToneSystem() const {
    EDTKeyFormat format{};
    if (!LoadFormat(format)) return 1;
    return format.diatonicSteps == kStandardSteps && format.pitchClasses == kStandardPitchClasses;
}

twobyte TaviKeySignature::NumberOfAccidentals() const {
    // The low byte is read as signed: 0x01FD is a minor key with -3 accidentals.
    return keyWord > 0x3FFF ? 0 : twobyte(int8_t(keyWord & 0xFF));
}

twobyte TaviKeySignature::TonalCenter() const {
    // A nonstandard word has a high byte of at least 2, so its fallback here is 0.
    const twobyte byMode = (keyWord >> 8) == 1 ? kMinorTonalCenter : 0;
    if (IsStandard()) return byMode;
    TaviKeyAttributeArray centre(tag::KeyAttributeArray, FormatNumber());
    return centre.Load() && centre.Count() > 0 ? centre.Element(0) : byMode;
}

twobyte TaviKeySignature::AcciOffsetFromMajor() const {
    return NumberOfDiatonicSteps() == kStandardSteps ? FifthsOfRow(TonalCenter()) : 0;
}

twobyte TaviKeySignature::ScaleDegree(twobyte displacement) const {
    const twobyte steps = NumberOfDiatonicSteps();
    const twobyte degree = twobyte(displacement % steps);
    return degree < 0 ? twobyte(degree + steps) : degree;
}

twobyte TaviKeySignature::AcciOffsetForTCDKey(twobyte displacement) const {
    const twobyte degree = ScaleDegree(displacement);
    // Picks the multiple of the step count that makes the sum divisible by 4 with seven steps:
    // degree 2 gives (2 + 14) / 4 = 4. Remainder 3 becomes -1 so that degree 3 gives one fifth
    // down, (3 - 7) / 4 = -1, instead of six up.
    twobyte m = twobyte(degree % 4);
    if (m == 3) m = -1;
    return twobyte((degree + m * NumberOfDiatonicSteps()) / 4);
}

utwobyte TaviKeySignature::KeyOfTCD(twobyte displacement) const {
    const twobyte offset = AcciOffsetForTCDKey(displacement);
    const int low = keyWord < 0x4000 ? (keyWord & 0xFF) + offset : offset;
    // Masking lets the signed accidentals wrap without touching the mode: 0x00FF on degree 4 gives
    // 0x100, stored as 0x0000.
    return utwobyte((keyWord & 0xFF00) | (low & 0xFF));
}

std::vector<twobyte> TaviKeySignature::Steps() const {
    const bool minorByte = (keyWord >> 8) == 1;
    if (IsStandard()) return ModeTable(minorByte);
    TaviKeyStepMap map(FormatNumber());
    if (!map.Load()) return ModeTable(minorByte);
    return map.Steps(TonalCenter());
}

twobyte TaviKeySignature::StepsInFifth() const {
    // 12 pitch classes give 7.02, so 7; 31 give 18.13, so 18.
    return twobyte(std::lround(NumberOfPitchClasses() * kMultiplierForNumberOfStepsInFifth));
}

twobyte TaviKeySignature::GetKeyStepsInNormalizedDiatonicInterval(twobyte interval) const {
    // The remainder keeps its sign, so -9 becomes -2 in a seven-step key. Row 2 then gives 7 * 4 -
    // 12 * 2 = 4, returned as -4.
    const twobyte reduced = twobyte(interval % NumberOfDiatonicSteps());
    const twobyte row = twobyte(std::abs(reduced));
    if (row >= twobyte(std::size(kDiatonicIntervalAdjustments))) return 0;
    const IntervalAdjustment& adjustment = kDiatonicIntervalAdjustments[row];
    const int steps = StepsInFifth() * adjustment.fifths + NumberOfPitchClasses() * adjustment.octaves;
    return twobyte(reduced < 0 ? -steps : steps);
}

twobyte TaviKeySignature::ConvertAlterationToKeySteps(twobyte, twobyte alteration) const {
    // Seven fifths up and four octaves down: 49 - 48 = 1 in twelve pitch classes, 126 - 124 = 2 in
    // 31.
    const twobyte chromatic = twobyte(7 * StepsInFifth() - 4 * NumberOfPitchClasses());
    return twobyte(alteration * chromatic);
}

twobyte TaviKeySignature::GetKeyStepsBetweenScaleDegrees(twobyte from, twobyte to) const {
    const std::vector<twobyte> steps = Steps();
    const size_t c = size_t(ScaleDegree(from));
    const size_t d = size_t(ScaleDegree(to));
    if (c >= steps.size() || d >= steps.size()) return 0;
    int difference = steps[d] - steps[c];
    // The order of the unreduced arguments sets the direction. In a major key 6 to 8 compares
    // degrees 6 and 1: 2 - 11 = -9, and adding 12 gives 3.
    if (to < from) difference = -difference;
    if (difference < 0) difference += NumberOfPitchClasses();
    return twobyte(difference);
}
