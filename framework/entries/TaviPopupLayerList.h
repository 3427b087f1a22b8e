// The popup of the layers ("Layer 1" ...), each entry's data value the 0-based layer; optionally
// led by an entry for all layers (value -1).
#pragma once

#include "runtime/TaviPopupList.h"

class TaviPopupLayerList : public TaviPopupListInt<twobyte> {
public:
    // The text of the entry for all layers ("All Layers").
    static constexpr int kAllLayersStringID = 20075;
    static constexpr twobyte kAllLayers = -1;

    explicit TaviPopupLayerList(twobyte itemID) : TaviPopupListInt<twobyte>(itemID, 0, 0, nullptr, 0, 0) {}

    // Fills the popup (emptied first) and selects the entry of selectedLayer (kAllLayers: the
    // leading entry, when there is one); nothing is selected for a layer not listed.
    void PopulateLayerList(twobyte selectedLayer, twobyte withAllItem);
};
