/*
 * Converts between beats and EDU positions, measures beats, and compares or deletes the records
 * behind a composite time signature. A plain signature is answered from its two words alone. For a
 * composite one each query builds a Parts pair, loads it and walks the elements chain by chain;
 * the object keeps nothing loaded. The composite flags come first in each path, as they decide
 * whether a word is a value or a record number.
 */
#include "score/TaviTimeSig.h"

#include "runtime/TaviException.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// The document's options that abbreviate plain 4/4 and 2/2 (time signatures page of 'pfMS').
bool AbbreviatesCommonTime(const EDTMiscDocPrefs& prefs) {
    return prefs.timeSig5 != 0;
}
bool AbbreviatesCutTime(const EDTMiscDocPrefs& prefs) {
    return prefs.timeSig6 != 0;
}

bool IsCommonOrCutShape(twobyte beats, twobyte duration) {
    return (beats == 4 && duration == 1024) || (beats == 2 && duration == 2048);
}

// Products of document values may leave the 16-bit range of a beat length: they saturate instead
// of wrapping into a negative length.
twobyte Edu16(long value) {
    return twobyte(std::clamp<long>(value, SHRT_MIN, SHRT_MAX));
}

// Ties go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3. The clamp precedes the
// cast because converting a double outside the integer's range is undefined.
fourbyte RoundHalfAwayFromZero(double value) {
    const double rounded = value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5);
    return fourbyte(std::clamp<double>(rounded, INT_MIN, INT_MAX));
}

constexpr const char* kLoadAltNumDemWhere =
    "tbool TaviTimeSig::LoadAltNumDem(TaviTimeAltNumerator &, TaviTimeAltDenominator &, const tbool) const";
constexpr const char* kBeatLengthWhere = "TimeEdu16 TaviTimeSig::BeatLength(const twobyte) const";
constexpr const char* kMinBeatLengthWhere = "TimeEdu16 TaviTimeSig::MinBeatLength() const";
constexpr const char* kIsSameWhere = "tbool TaviTimeSig::IsSame(const TaviTimeSig &) const";

} // namespace

// ---- Chains ----

template <class Element> twobyte TaviAltTimeSigComponent<Element>::NumChains() const {
    twobyte chains = 0;
    for (uint64_t i = 0; i < this->Count(); ++i)
        if (IsChainStart(i)) ++chains;
    return chains;
}

// Elements ahead of the first chain start belong to no chain. With starts at elements 0 and 2,
// chain 1 gives 2 and chain 2 gives -1.
template <class Element> fourbyte TaviAltTimeSigComponent<Element>::FirstIndexOfChain(twobyte chain) const {
    if (chain < 0) return -1;
    twobyte seen = 0;
    for (uint64_t i = 0; i < this->Count(); ++i) {
        if (!IsChainStart(i)) continue;
        if (seen++ == chain) return fourbyte(i);
    }
    return -1;
}

template <class Element> uint64_t TaviAltTimeSigComponent<Element>::ChainEnd(uint64_t first) const {
    uint64_t end = first + 1;
    while (end < this->Count() && !IsChainStart(end))
        ++end;
    return end;
}

// Counts index itself, so the result less 1 is the 0-based chain an element sits in: with starts
// at 0 and 2, index 1 gives 1 and index 2 gives 2.
template <class Element> twobyte TaviAltTimeSigComponent<Element>::ChainStartsThrough(uint64_t index) const {
    twobyte starts = 0;
    for (uint64_t i = 0; i <= index && i < this->Count(); ++i)
        if (IsChainStart(i)) ++starts;
    return starts;
}

// The member bodies stand in this source file, so other sources can link only to the element types
// instantiated here.
template class TaviAltTimeSigComponent<ECompositeTimeUpper>;
template class TaviAltTimeSigComponent<ECompositeTimeLower>;

namespace {

// Calls visit with each element of component's chain; nothing for a chain that does not exist.
template <class Component, class Visit> void ForEachInChain(const Component& component, twobyte chain, Visit visit) {
    const fourbyte first = component.FirstIndexOfChain(chain);
    // -1 has to be caught before the casts below turn it into a huge unsigned index.
    if (first < 0) return;
    for (uint64_t i = uint64_t(first); i < component.ChainEnd(uint64_t(first)); ++i)
        visit(component.Element(i));
}

} // namespace

twobyte TaviTimeAltNumerator::MinValueInChain(twobyte chain) const {
    twobyte least = 0x7FFF;
    ForEachInChain(*this, chain, [&](const ECompositeTimeUpper& beat) { least = std::min(least, beat.count); });
    return least;
}

twobyte TaviTimeAltNumerator::MaxValueInChain(twobyte chain) const {
    twobyte most = 0;
    ForEachInChain(*this, chain, [&](const ECompositeTimeUpper& beat) { most = std::max(most, beat.count); });
    return most;
}

twobyte TaviTimeAltDenominator::DivBeat(twobyte chain) const {
    // Summed in long so that nothing wraps before Edu16 saturates: 1024 and 512 give 1536, 20000
    // and 20000 give 32767.
    long sum = 0;
    ForEachInChain(*this, chain, [&](const ECompositeTimeLower& part) { sum += part.duration; });
    return Edu16(sum);
}

twobyte TaviTimeAltDenominator::MinDivBeat() const {
    twobyte least = 0x7FFF;
    for (twobyte chain = 0; chain < NumChains(); ++chain)
        least = std::min(least, DivBeat(chain));
    return least;
}

// ---- The time signature ----

struct TaviTimeSig::Parts {
    explicit Parts(const TaviTimeSig& time)
        : numerator(time.HasCompositeNumerator() ? utwobyte(time.beats) : 0),
          denominator(time.HasCompositeDenominator() ? utwobyte(time.beatDuration) : 0) {}
    TaviTimeAltNumerator numerator;
    TaviTimeAltDenominator denominator;
};

TaviTimeSig::TaviTimeSig(twobyte beats, twobyte beatDuration, twobyte abbreviate, twobyte isDisplay,
                         const EDTMiscDocPrefs& prefs, twobyte compositeNumerator, twobyte compositeDenominator)
    : beats(beats), beatDuration(beatDuration) {
    // The composite flags must be set before IsComposite() reads them below. Otherwise record
    // numbers that happen to be 2 and 2048 would pass for a plain 2/2.
    if (compositeNumerator) flags |= kCompositeNumerator;
    if (compositeDenominator) flags |= kCompositeDenominator;
    bool abbreviated = false;
    if (isDisplay)
        abbreviated = abbreviate != 0;
    else if (!IsComposite())
        abbreviated = (beats == 2 && beatDuration == 2048 && AbbreviatesCutTime(prefs)) ||
                      (beats == 4 && beatDuration == 1024 && AbbreviatesCommonTime(prefs));
    if (abbreviated) flags |= kAbbreviated;
}

tbool TaviTimeSig::LoadAltNumDem(TaviTimeAltNumerator& numerator, TaviTimeAltDenominator& denominator,
                                 twobyte reportError) const {
    TaviEnigmaData* failed = nullptr;
    // The first failure ends the loading, so a failed denominator leaves the numerator unloaded. A
    // plain signature loads nothing and succeeds.
    if (HasCompositeDenominator() && !denominator.Load())
        failed = &denominator;
    else if (HasCompositeNumerator() && !numerator.Load())
        failed = &numerator;
    if (!failed) return 1;
    if (reportError) TaviLoadEDataFailed(kLoadAltNumDemWhere, failed->GetTag()).Raise();
    return 0;
}

bool TaviTimeSig::LoadParts(Parts& parts) const {
    return LoadAltNumDem(parts.numerator, parts.denominator, 1);
}

tbool TaviTimeSig::AreAltNumDemValid() const {
    Parts parts(*this);
    return LoadAltNumDem(parts.numerator, parts.denominator, 0);
}

tbool TaviTimeSig::DeleteAlts() {
    tbool all = 1;
    const auto deletePart = [&all](TaviEnigmaVarArray& part, twobyte& reference) {
        if (part.Load() && !part.Delete()) {
            all = 0;
            return;
        }
        reference = 0;
    };
    // The wrappers take their record numbers here, before deletePart sets the words to 0. A
    // failure on the numerator does not stop the denominator's deletion.
    Parts parts(*this);
    if (HasCompositeNumerator()) deletePart(parts.numerator, beats);
    if (HasCompositeDenominator()) deletePart(parts.denominator, beatDuration);
    return all;
}

twobyte TaviTimeSig::CountBeats(const Parts& parts) const {
    return HasCompositeNumerator() ? twobyte(parts.numerator.Count()) : parts.denominator.NumChains();
}

twobyte TaviTimeSig::NumBeats() const {
    if (!IsComposite()) return beats;
    Parts parts(*this);
    return LoadParts(parts) ? CountBeats(parts) : 0;
}

// Expects loaded parts. Counts 3 and 2 over a plain 512 make beats of 1536 and 1024 EDU. With only
// a composite denominator each chain is a beat, and a missing chain gives 0 without an error.
twobyte TaviTimeSig::CompositeBeatLength(const Parts& parts, twobyte beat) const {
    if (!HasCompositeNumerator()) return parts.denominator.DivBeat(twobyte(beat - 1));
    if (beat < 1 || uint64_t(beat) > parts.numerator.Count()) {
        TaviAppError(kBeatLengthWhere, "Beat Number Out Of Range").Raise();
        return 0;
    }
    const uint64_t index = uint64_t(beat - 1);
    const long count = parts.numerator.Element(index).count;
    if (!HasCompositeDenominator()) return Edu16(count * beatDuration);
    // The unit comes from the denominator chain with the same number as this element's chain. An
    // element before the first chain start yields -1 here, for which DivBeat answers 0.
    const twobyte chain = twobyte(parts.numerator.ChainStartsThrough(index) - 1);
    return Edu16(count * parts.denominator.DivBeat(chain));
}

twobyte TaviTimeSig::BeatLength(twobyte beat) const {
    if (!IsComposite()) return beatDuration;
    Parts parts(*this);
    return LoadParts(parts) ? CompositeBeatLength(parts, beat) : 0;
}

// Walks the beats until one ends after eduPos, then adds the share of it already passed. With
// beats of 1536 and 1024 EDU, position 2048 gives 2 + 512 / 1024 = 2.5. If the parts do not load,
// the result is 1.0.
double TaviTimeSig::BeatValue(fourbyte eduPos) const {
    if (!IsComposite()) return beatDuration ? double(eduPos) / beatDuration + 1 : 1.0;
    Parts parts(*this);
    const twobyte count = LoadParts(parts) ? CountBeats(parts) : 0;
    long start = 0;
    twobyte length = 0;
    twobyte beat = 1;
    for (; beat <= count; ++beat) {
        length = CompositeBeatLength(parts, beat);
        // The test is strict, so a position right at a beat's end already belongs to the next
        // beat.
        if (start + length > eduPos) break;
        start += length;
    }
    // Beyond the last beat the position counts on in the last beat's length.
    return beat + (length ? double(eduPos - start) / length : 0.0);
}

fourbyte TaviTimeSig::EDUFromBeatValue(double beatValue) const {
    if (!IsComposite()) return RoundHalfAwayFromZero((beatValue - 1) * beatDuration);
    Parts parts(*this);
    if (!LoadParts(parts)) return 0;
    const double whole = std::trunc(std::clamp<double>(beatValue, SHRT_MIN, SHRT_MAX));
    const twobyte beat = twobyte(whole);
    long start = 0;
    for (twobyte i = 1; i < beat; ++i)
        start += CompositeBeatLength(parts, i);
    const double fraction = beatValue - whole;
    // Without this return, 3.0 on a composite numerator of two beats would ask for beat 3 and
    // raise the range error.
    if (fraction == 0) return fourbyte(start);
    return fourbyte(start) + RoundHalfAwayFromZero(fraction * CompositeBeatLength(parts, beat));
}

twobyte TaviTimeSig::CompositeMinBeatLength(const Parts& parts) const {
    if (!HasCompositeDenominator()) return Edu16(long(parts.numerator.MinValueInChain(0)) * beatDuration);
    if (!HasCompositeNumerator()) return parts.denominator.MinDivBeat();
    // Only chains present on both sides count, since an extra numerator chain would meet a DivBeat
    // of 0 and drag the minimum to 0. Smallest counts 2 and 3 over units 512 and 1024 give 1024
    // and 3072, so 1024.
    const twobyte chains = std::min(parts.numerator.NumChains(), parts.denominator.NumChains());
    if (chains < 1) {
        TaviAppError(kMinBeatLengthWhere, "No Chains Found").Raise();
        return 0;
    }
    twobyte least = 0x7FFF;
    for (twobyte chain = 0; chain < chains; ++chain)
        least = std::min(least, Edu16(long(parts.numerator.MinValueInChain(chain)) * parts.denominator.DivBeat(chain)));
    return least;
}

twobyte TaviTimeSig::MinBeatLength() const {
    if (!IsComposite()) return beatDuration;
    Parts parts(*this);
    return LoadParts(parts) ? CompositeMinBeatLength(parts) : 0;
}

namespace {

// One side of a comparison: both composite parts equal as arrays, or both plain and equal values.
template <class Part>
std::optional<bool> SamePart(bool composite, bool otherComposite, twobyte value, twobyte otherValue) {
    if (!composite && !otherComposite) return value == otherValue;
    if (composite != otherComposite) return false;
    Part part{utwobyte(value)}, otherPart{utwobyte(otherValue)};
    for (Part* loading : {&part, &otherPart})
        if (!loading->Load()) {
            TaviLoadEDataFailed(kIsSameWhere, loading->GetTag()).Raise();
            return std::nullopt;
        }
    // Contents are compared, not record numbers, so separate records with equal elements count as
    // the same.
    return part.IsSameArray(otherPart) != 0;
}

} // namespace

tbool TaviTimeSig::IsSame(const TaviTimeSig& other) const {
    const auto numerators =
        SamePart<TaviTimeAltNumerator>(HasCompositeNumerator(), other.HasCompositeNumerator(), beats, other.beats);
    if (!numerators.value_or(false)) return 0;
    const auto denominators = SamePart<TaviTimeAltDenominator>(
        HasCompositeDenominator(), other.HasCompositeDenominator(), beatDuration, other.beatDuration);
    if (!denominators.value_or(false)) return 0;
    // Both sides agree in kind and content by now, so testing this one is enough. Two plain 3/4
    // signatures are the same whatever their abbreviated flags say.
    if (IsComposite() || !IsCommonOrCutShape(beats, beatDuration)) return 1;
    return IsAbbreviated() == other.IsAbbreviated();
}
