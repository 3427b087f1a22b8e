// TaviTimeSig: one time signature as a measure or a staff holds it, and its beat arithmetic.
//
// A plain time signature is a number of beats of one duration. A composite one refers to host
// array records instead: the numerator 'otTU' (each element one beat of count units) and the
// denominator 'otTL' (element durations), both grouped into chains; the numerator elements of
// chain k take their unit from the denominator's chain k.
#pragma once

#include "host/prefs.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "records/TaviEnigmaVarLen.h"

#include <cstdint>

// A composite time signature part: an array of elements grouped into chains. A chain starts at an
// element whose chain-start field is set and ends before the next such element. Loading keeps the
// elements before the first invalid one.
template <class Element> class TaviAltTimeSigComponent : public TaviEnigmaVarArrayTemplate<Element> {
public:
    // Whether element index begins a chain.
    virtual tbool IsChainStart(uint64_t index) const = 0;

    // The number of chains among the valid elements.
    twobyte NumChains() const;
    // The index of the element that starts chain (0-based); -1 when there is none.
    fourbyte FirstIndexOfChain(twobyte chain) const;
    // The end (one past the last element) of the chain starting at first.
    uint64_t ChainEnd(uint64_t first) const;
    // The number of chain starts among elements 0 .. index.
    twobyte ChainStartsThrough(uint64_t index) const;

protected:
    TaviAltTimeSigComponent(ufourbyte tag, utwobyte number) : TaviEnigmaVarArrayTemplate<Element>(tag, number, 0, 0) {
        this->SetElementCheck(true);
    }
};

// 'otTU': the composite numerator; each element is one beat of count units.
class TaviTimeAltNumerator : public TaviAltTimeSigComponent<ECompositeTimeUpper> {
public:
    explicit TaviTimeAltNumerator(utwobyte number) : TaviAltTimeSigComponent(tag::TimeAltNumerator, number) {}

    tbool ElementIsValid(uint64_t index) const override { return Element(index).count != 0; }
    tbool IsChainStart(uint64_t index) const override { return Element(index).chainStart != 0; }

    // The smallest / largest count in the chain; 0x7FFF / 0 when the chain does not exist.
    twobyte MinValueInChain(twobyte chain) const;
    twobyte MaxValueInChain(twobyte chain) const;
};

// 'otTL': the composite denominator; element durations in EDU.
class TaviTimeAltDenominator : public TaviAltTimeSigComponent<ECompositeTimeLower> {
public:
    explicit TaviTimeAltDenominator(utwobyte number) : TaviAltTimeSigComponent(tag::TimeAltDenominator, number) {}

    tbool ElementIsValid(uint64_t index) const override { return Element(index).duration != 0; }
    tbool IsChainStart(uint64_t index) const override { return Element(index).chainStart != 0; }

    // The sum of the chain's durations (the beat unit of that chain); 0 when it does not exist.
    twobyte DivBeat(twobyte chain) const;
    // The smallest DivBeat over all chains; 0x7FFF without a chain.
    twobyte MinDivBeat() const;
};

class TaviTimeSig {
public:
    static constexpr uint8_t kCompositeNumerator = 0x80;
    static constexpr uint8_t kCompositeDenominator = 0x40;
    static constexpr uint8_t kAbbreviated = 0x02;

    // No time signature: 0 beats of 0 EDU (an out-parameter before it is filled).
    TaviTimeSig() = default;
    // A display time signature (isDisplay) is abbreviated when abbreviate is set; a real one when
    // it is plain 2/2 (2 beats of 2048) under the document's cut-time option or 4/4 (4 of 1024)
    // under its common-time option. prefs: the document's misc preferences ('pfMS').
    TaviTimeSig(twobyte beats, twobyte beatDuration, twobyte abbreviate, twobyte isDisplay,
                const EDTMiscDocPrefs& prefs, twobyte compositeNumerator, twobyte compositeDenominator);

    twobyte GetBeats() const { return beats; }
    twobyte GetBeatDuration() const { return beatDuration; }
    uint8_t GetFlags() const { return flags; }
    bool HasCompositeNumerator() const { return flags & kCompositeNumerator; }
    bool HasCompositeDenominator() const { return flags & kCompositeDenominator; }
    bool IsComposite() const { return HasCompositeNumerator() || HasCompositeDenominator(); }
    bool IsAbbreviated() const { return flags & kAbbreviated; }

    // Loads the denominator (when composite), then the numerator (when composite) into the given
    // wrappers; true when every needed part loaded. With reportError a failure leaves
    // TaviLoadEDataFailed with the failing record's tag.
    tbool LoadAltNumDem(TaviTimeAltNumerator& numerator, TaviTimeAltDenominator& denominator,
                        twobyte reportError) const;
    // Whether the composite parts load (nothing is reported).
    tbool AreAltNumDemValid() const;
    // Deletes the composite parts. A part that does not load, or is deleted, loses its reference
    // (set to 0); one that loads but cannot be deleted keeps it, and the answer is false. The
    // composite flags stay.
    tbool DeleteAlts();

    // The number of beats: plain beats; a composite numerator's element count; with only a
    // composite denominator its chain count. 0 when the parts do not load.
    twobyte NumBeats() const;
    // The length of beat (from 1) in EDU; 0 when the parts do not load or the beat does not exist
    // (a composite numerator's beat out of range also raises "Beat Number Out Of Range").
    twobyte BeatLength(twobyte beat) const;
    // The beat an EDU position falls on, with its fraction: 1.0 at the start of the measure.
    double BeatValue(fourbyte eduPos) const;
    // The EDU position of a beat value (1.0 = 0 EDU), rounded half away from zero. A whole number
    // of beats never reads the beat it starts, so the position after the last beat is a plain query.
    fourbyte EDUFromBeatValue(double beatValue) const;
    // The shortest beat in EDU (composite: over the chains); 0 when the parts do not load.
    twobyte MinBeatLength() const;
    // Same numerator and denominator (composite parts compared as arrays); plain 4/4 and 2/2 must
    // also agree in abbreviation.
    tbool IsSame(const TaviTimeSig& other) const;

private:
    // The composite parts' wrappers (number 0 for a plain part), loaded with error report.
    struct Parts;
    bool LoadParts(Parts& parts) const;
    twobyte CompositeBeatLength(const Parts& parts, twobyte beat) const;
    twobyte CompositeMinBeatLength(const Parts& parts) const;
    twobyte CountBeats(const Parts& parts) const;

    twobyte beats = 0;        // beats, or the record number of the composite numerator ('otTU')
    twobyte beatDuration = 0; // EDU per beat, or the record number of the composite denominator ('otTL')
    uint8_t flags = 0;        // kCompositeNumerator, kCompositeDenominator, kAbbreviated
};
