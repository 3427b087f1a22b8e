// The options' defaults and their exchange with rest records and the document's preferences.
#include "YarloConfig.h"

#include "runtime/Tavi.h"

namespace {

// Appearance of a fresh user's rests when the document's preferences do not load.
constexpr int16_t kFallbackWidth = 216;
constexpr int16_t kFallbackVertical = 28;
constexpr int16_t kFallbackThreshold = 2;
constexpr int16_t kFallbackSymbolThreshold = 9;
constexpr int16_t kFallbackSymbolSpacing = 72;
// The plug-in's own defaults.
constexpr int16_t kSymbolSpacingMany = 36;
constexpr int16_t kWidthPerSymbol = 36;
constexpr int16_t kClefEndAdjustShift = 36;
constexpr int16_t kWidthAtClef = 72;

// The appearance fields shared by rest records and preferences (their layouts agree).
template <class Record> void ApplyAppearance(const YarloConfig& config, Record& record) {
    // The flags are left out because the two record types name that field differently; both
    // ApplyTo overloads merge them separately.
    record.measWidth = config.restWidth;
    record.look4 = config.numberVertical;
    record.minLength = config.numberingThreshold;
    record.symbolLimit = config.symbolThreshold;
    record.look12 = config.symbolSpacing;
    record.look14 = config.numberHorizontal;
    record.barAdjust1 = config.startAdjust;
    record.barAdjust2 = config.endAdjust;
}

// Takes the exchanged bits from source and keeps the target's other bits. If the exchanged bits
// were 0x0003, a target of 0x0101 and a source of 0x0002 would give 0x0100 | 0x0002 = 0x0102.
uint16_t MergeFlags(uint16_t target, uint16_t source) {
    const uint16_t taken = YarloConfig::ExchangedFlags();
    return uint16_t((target & ~taken) | (source & taken));
}

} // namespace

uint16_t YarloConfig::ExchangedFlags() {
    uint16_t taken = kMMRestUseSymbols;
    // On an older host the bit stays outside the mask, so MergeFlags leaves the target's own value
    // of it alone.
    if (Tavi::FinaleVersion >= kFlagBit1Version) taken |= kMMRestFlagBit1;
    return taken;
}

void YarloConfig::SetFreshDefaults(const CurrMultiMeasRestPrefs* prefs) {
    *this = YarloConfig{};
    size = kSize;
    if (prefs) {
        restWidth = prefs->measWidth;
        numberVertical = prefs->look4;
        numberingThreshold = prefs->minLength;
        symbolThreshold = prefs->symbolLimit;
        symbolSpacing = prefs->look12;
        numberHorizontal = prefs->look14;
        startAdjust = prefs->barAdjust1;
        endAdjust = prefs->barAdjust2;
        // Merging into 0 drops the preference bits the options do not exchange.
        flags = MergeFlags(0, prefs->mmPrefFlags);
    } else {
        restWidth = kFallbackWidth;
        numberVertical = kFallbackVertical;
        numberingThreshold = kFallbackThreshold;
        symbolThreshold = kFallbackSymbolThreshold;
        symbolSpacing = kFallbackSymbolSpacing;
        flags = kMMRestUseSymbols;
    }
    symbolSpacingMany = kSymbolSpacingMany;
    widthPerSymbol = kWidthPerSymbol;
    // Derived from endAdjust, so it must follow both branches above. A document value of -18 gives
    // -54; the fallback leaves endAdjust at 0 and gives -36.
    endAdjustAtClef = int16_t(endAdjust - kClefEndAdjustShift);
    noSymbolsAtClef = 1;
    widthAtClef = kWidthAtClef;
    widthAtClefAbove = 1;
    centreNumbers = 1;
    // Supplies the three later fields that default to on, so fresh and older records share one
    // source for them. Options not set here, such as noNumbers and writePrefs, stay off from the
    // reset at the top.
    UpgradeOlder();
}

void YarloConfig::UpgradeOlder() {
    loneMeasureIsRest = 1;
    ownNumbersNonStandard = 1;
    ownNumbersBetween = 1;
}

void YarloConfig::ApplyTo(EDTMultimeasureRest& rest) const {
    ApplyAppearance(*this, rest);
    rest.restFlags = MergeFlags(rest.restFlags, flags);
}

void YarloConfig::ApplyTo(CurrMultiMeasRestPrefs& prefs) const {
    ApplyAppearance(*this, prefs);
    prefs.mmPrefFlags = MergeFlags(prefs.mmPrefFlags, flags);
}
