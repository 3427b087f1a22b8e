/*
 * Decides what a layer's preferences impose on an entry. The constructor loads the record once,
 * and the queries then read its flag word. The stem, tie and rest queries pass through
 * IsFlagInEffect, so the layer's two conditions are applied in one place.
 */
#include "entries/TaviLayer.h"

#include "entries/TaviEntryPtr.h"
#include "host/functions.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"

TaviLayer::TaviLayer(twobyte layer) : TaviPrefTemplate(utwobyte(layer)) {
    if (layer < 0 || layer >= FX_GetMaxLayers(kHostInterfaceVersion)) {
        TaviAppError("TaviLayer::TaviLayer", "Invalid layer.").Raise();
        return;
    }
    if (!Load()) TaviLoadEDataFailed("TaviLayer::TaviLayer", tag::Layer).Raise();
}

tbool TaviLayer::IsFlagInEffect(utwobyte flag, const TaviEntryPtr& entry) const {
    if (!(flags & flag)) return 0;
    // kOnlyWhenOthersVisible counts only together with kOnlyWhenMultiLayer: with flags 0x4800
    // stems are forced at every entry, with 0x4900 only in multi-layer cells where another layer
    // is visible.
    if ((flag & kUnconditional) || !(flags & kOnlyWhenMultiLayer)) return 1;
    if (!entry.GetTGFPtr().IsMultiLayer()) return 0;
    return !(flags & kOnlyWhenOthersVisible) || entry.AreOtherLayersVisible();
}

twobyte TaviLayer::LayerStemDirection(const TaviEntryPtr& entry) const {
    if (!IsFlagInEffect(kForceStems, entry)) return 0;
    return (flags & kUpAndOver) ? 1 : 2;
}

twobyte TaviLayer::LayerTieDirection(const TaviEntryPtr& entry) const {
    // The conditions are asked through kForceStems, so ties are never forced without stems.
    if (!(flags & kForceTies) || !IsFlagInEffect(kForceStems, entry)) return 0;
    return (flags & kUpAndOver) ? 1 : 2;
}

twobyte TaviLayer::RestOffset(const TaviEntryPtr& entry) const {
    return IsFlagInEffect(kRestOffset, entry) ? restOffset : twobyte(0);
}

TaviVarStringUtf16 TaviLayer::DescriptionOf(twobyte layer) {
    char name[256];
    TaviUtil::ZEPH_GetStringFromID(name, sizeof name, kLayerStringID);
    TaviVarStringUtf16 text(name, 0);
    text.Cat(" ", 0);
    text.NumCat(layer + 1);
    return text;
}
