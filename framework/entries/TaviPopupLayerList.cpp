/*
 * Rebuilds the popup's entries along with their data values, which must stay in the same order as
 * the entries.
 */
#include "entries/TaviPopupLayerList.h"

#include "entries/TaviLayer.h"
#include "host/functions.h"

void TaviPopupLayerList::PopulateLayerList(twobyte selectedLayer, twobyte withAllItem) {
    m_dataValues.clear();
    ClearControl();
    // Entry positions count from 1, so 0 means no match and leaves the selection unset.
    int selected = 0;
    if (withAllItem) {
        const int position = AddItem(kAllLayersStringID, kAllLayers);
        if (selectedLayer == kAllLayers) selected = position;
    }
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (twobyte layer = 0; layer < layers; ++layer) {
        AddItemToControl(TaviLayer::DescriptionOf(layer).GetText());
        m_dataValues.push_back(layer);
        if (layer == selectedLayer) selected = NumItemsInControl();
    }
    if (selected > 0) SetValue(selected);
}
