// TaviLayer: the preferences of one layer ('pfLA', number = the 0-based layer): a rest offset and
// flags that can force the stem and tie directions of the layer's entries. Most settings can be
// limited to cells that hold more than one layer (kOnlyWhenMultiLayer), and further to entries at
// which another layer's music is visible (kOnlyWhenOthersVisible).
#pragma once

#include "host/prefs.h"
#include "host/tags.h"
#include "records/TaviEnigmaPref.h"
#include "runtime/TaviVarString.h"

class TaviEntryPtr;

class TaviLayer : public TaviPrefTemplate<EDTLayerPrefs, tag::Layer> {
public:
    // Bits of the flag word.
    static constexpr utwobyte kIgnoredForVisibility = 0x0002;  // not asked by AreOtherLayersVisible
    static constexpr utwobyte kForceTies = 0x0080;             // ties forced too (with kForceStems)
    static constexpr utwobyte kOnlyWhenMultiLayer = 0x0100;    // only in cells with several layers
    static constexpr utwobyte kRestOffset = 0x0200;            // the rest offset is in effect
    static constexpr utwobyte kUpAndOver = 0x0400;             // forced stems up, ties over (else down, under)
    static constexpr utwobyte kForceStems = 0x0800;            // stem (and tie) directions forced
    static constexpr utwobyte kOnlyWhenOthersVisible = 0x4000; // with kOnlyWhenMultiLayer
    // A question about any of these bits ignores the two conditions above.
    static constexpr utwobyte kUnconditional = 0x7100;
    // The layer's name ("Layer").
    static constexpr fourbyte kLayerStringID = 20092;

    // Loads the layer's preferences. A layer outside 0 .. FX_GetMaxLayers() - 1 leaves TaviAppError
    // "Invalid layer."; a failed load TaviLoadEDataFailed.
    explicit TaviLayer(twobyte layer);

    // Whether the flag word has a bit of flag and the layer's conditions hold at entry.
    tbool IsFlagInEffect(utwobyte flag, const TaviEntryPtr& entry) const;
    // 1 up, 2 down when stems are forced at entry, else 0.
    twobyte LayerStemDirection(const TaviEntryPtr& entry) const;
    // 1 over, 2 under when ties are forced at entry, else 0.
    twobyte LayerTieDirection(const TaviEntryPtr& entry) const;
    // Staff steps added to rest positions at entry.
    twobyte RestOffset(const TaviEntryPtr& entry) const;
    // "Layer n", n counted from 1.
    TaviVarStringUtf16 Description() const { return DescriptionOf(Layer()); }
    static TaviVarStringUtf16 DescriptionOf(twobyte layer);

    twobyte Layer() const { return twobyte(cmper1); }
};
