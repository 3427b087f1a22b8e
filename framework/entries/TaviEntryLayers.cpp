// Entries and the other layers of their cell.
#include "entries/TaviEntryPtr.h"
#include "entries/TaviLayer.h"
#include "host/functions.h"
#include "score/TaviStaff.h"

namespace {

// Whether the frame of layer in the cell of frame has an entry that is not hidden; on a voiced
// staff only entries whose metrics the host has count (the part shows no others).
bool LayerHasShownEntry(const TaviTGFPtr& frame, twobyte layer, bool voiced) {
    const EXTGF2005a& own = *frame.GetTGF();
    const TaviTGFPtr other(frame.LoadTGF(own.list, own.slot, own.measure, layer, 1), 1);
    for (twobyte slot = 0; slot < other.EntryCount(); ++slot) {
        if (other.GetTGF()->entries[slot].flags & kEntryHidden) continue;
        EEntryMetrics metrics{};
        if (!voiced || other.Entry(slot).GetEntryMetrics(&metrics, 0, nullptr)) return true;
    }
    return false;
}

} // namespace

tbool TaviEntryPtr::AreOtherLayersVisible() const {
    if (!IsValid() || !tgf.IsMultiLayer()) return 0;
    TaviDocSwitch current(tgf.GetDoc());
    const TaviStaff staff = Staff();
    const twobyte ownLayer = tgf.GetTGF()->layer;
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    const bool voiced = IsOnVoicedStaff();
    for (twobyte layer = 0; layer < layers; ++layer) {
        if (layer == ownLayer || !staff.IsLayerVisible(layer)) continue;
        if (TaviLayer(layer).flags & TaviLayer::kIgnoredForVisibility) continue;
        if (LayerHasShownEntry(tgf, layer, voiced)) return 1;
    }
    return 0;
}
