// YarloConfig: the options of the multimeasure rest commands, one 52-byte record kept in the
// user's preferences (and in each saved setting). Lengths are EVPU.
//
// Offsets 2-18 mirror the appearance fields of a rest record and of the document's rest
// preferences, which share one layout; the other fields are the plug-in's own.
#pragma once

#include "host/mmrest.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct YarloConfig {
    // Size of the record as it is written; a stored record of at most kOlderSize bytes lacks the
    // last four fields.
    static constexpr int16_t kSize = 52;
    static constexpr int16_t kOlderSize = 44;
    // The preferences' flag bit 1 is exchanged only with hosts from this version on.
    static constexpr uint32_t kFlagBit1Version = 0x1B200000;

    int16_t size;                  // +0: kSize
    int16_t restWidth;             // +2: width of a rest measure (rest +0)
    int16_t numberVertical;        // +4: number's vertical offset (rest +4)
    int16_t numberingThreshold;    // +6: the least number of measures that makes a rest (rest +8)
    int16_t symbolThreshold;       // +8: shorter rests are drawn as symbols (rest +10)
    int16_t symbolSpacing;         // +10: symbol spacing value (rest +12)
    int16_t numberHorizontal;      // +12: number's horizontal offset (rest +14)
    int16_t startAdjust;           // +14: start adjustment (rest +16)
    int16_t endAdjust;             // +16: end adjustment (rest +18)
    uint16_t flags;                // +18: kMMRestUseSymbols, kMMRestFlagBit1 (rest +22)
    int16_t symbolSpacingMany;     // +20: symbol spacing for rests of three or more symbols
    int16_t widthPerSymbol;        // +22: width added per symbol beyond three
    int16_t endAdjustAtClef;       // +24: end adjustment when a clef change follows the rest
    int16_t noSymbolsAtClef;       // +26: no symbols when a clef change follows
    int16_t widthAtClef;           // +28: width added at a following clef change
    int16_t widthAtClefAbove;      // +30: ... only above this many symbols
    int16_t writePrefs;            // +32: write the options into the document's preferences
    int16_t forceCreate;           // +34: a saved setting force-creates
    int16_t centreNumbers;         // +36: centre measure-number region numbers over the rest
    int16_t clearFirst;            // +38: clear the region's rests first, one at its start included
    int16_t loneWidthFromSpacing;  // +40: one-measure rests take the music-spacing width
    int16_t hiddenExpsDontBreak;   // +42: hidden expressions do not break rests
    int16_t loneMeasureIsRest;     // +44: a lone measure counts as a rest (numbered "1")
    int16_t ownNumbersNonStandard; // +46: own numbers when a staff is not a standard five-line staff
    int16_t ownNumbersBetween;     // +48: own numbers when the system shows several staves
    int16_t noNumbers;             // +50: no count numbers at all

    // The options of a user who has none stored: the appearance from the document's rest
    // preferences (null: they did not load) and the plug-in's fixed defaults.
    void SetFreshDefaults(const CurrMultiMeasRestPrefs* prefs);
    // An older record read into this one gains the defaults of the fields it lacked.
    void UpgradeOlder();

    // The appearance fields written into a rest record / the document's rest preferences.
    void ApplyTo(EDTMultimeasureRest& rest) const;
    void ApplyTo(CurrMultiMeasRestPrefs& prefs) const;

    // The flag bits exchanged with rest records and preferences on this host.
    static uint16_t ExchangedFlags();
    bool UsesSymbols() const { return (flags & kMMRestUseSymbols) != 0; }
};

#pragma pack(pop)

static_assert(sizeof(YarloConfig) == YarloConfig::kSize);
static_assert(offsetof(YarloConfig, flags) == 18);
static_assert(offsetof(YarloConfig, symbolSpacingMany) == 20);
static_assert(offsetof(YarloConfig, writePrefs) == 32);
static_assert(offsetof(YarloConfig, forceCreate) == 34);
static_assert(offsetof(YarloConfig, centreNumbers) == 36);
static_assert(offsetof(YarloConfig, loneMeasureIsRest) == 44);
static_assert(offsetof(YarloConfig, noNumbers) == 50);
