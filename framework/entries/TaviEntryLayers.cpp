// Entries and the other layers of their cell.
#include "entries/TaviEntryPtr.h"
#include "entries/TaviLayer.h"
#include "host/functions.h"
#include "score/TaviStaff.h"

namespace {

// Whether the frame of layer in the cell of frame has an entry that is not hidden.
bool LayerHasShownEntry(const TaviTGFPtr& frame, twobyte layer) {
    const EXTGF2005a& own = *frame.GetTGF();
    const TaviTGFPtr other(frame.LoadTGF(own.list, own.slot, own.measure, layer, 1), 1);
    for (twobyte slot = 0; slot < other.EntryCount(); ++slot)
        if (!(other.GetTGF()->entries[slot].flags & kEntryHidden)) return true;
    return false;
}

} // namespace

tbool TaviEntryPtr::AreOtherLayersVisible() const {
    if (!IsValid() || !tgf.IsMultiLayer()) return 0;
    TaviDocSwitch current(tgf.GetDoc());
    const TaviStaff staff = Staff();
    const twobyte ownLayer = tgf.GetTGF()->layer;
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (twobyte layer = 0; layer < layers; ++layer) {
        if (layer == ownLayer || !staff.IsLayerVisible(layer)) continue;
        if (TaviLayer(layer).flags & TaviLayer::kIgnoredForVisibility) continue;
        if (LayerHasShownEntry(tgf, layer)) return 1;
    }
    return 0;
}
