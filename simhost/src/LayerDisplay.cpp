// The active layer and FX_GetShowLayer.
#include "simhost/LayerDisplay.h"

#include "HostState.h"
#include "ViewRecords.h"
#include "host/tags.h"

#include <cstring>

namespace simhost {

namespace {

constexpr uint16_t kMiscPrefsNumber = 10;    // the 'otFI' record that holds the option
constexpr size_t kShowActiveLayerOnlyAt = 8; // byte offset of the option's 16-bit field

bool IsLayer(int16_t layer) {
    return layer >= 0 && layer < impl::FX_GetMaxLayers(kHostInterfaceVersion);
}

bool ShowsActiveLayerOnly(Document& document) {
    EDataID id{};
    id.word[0] = kMiscPrefsNumber;
    const ViewRecords view(document.content, document.currentPart);
    const RecordBytes* bytes = view.Find(tag::MiscPrefs, KeyFromId<tag::MiscPrefs>(id));
    if (!bytes || bytes->size() < kShowActiveLayerOnlyAt + sizeof(int16_t)) return false;
    int16_t option = 0;
    std::memcpy(&option, bytes->data() + kShowActiveLayerOnlyAt, sizeof option);
    return option != 0;
}

} // namespace

bool SetActiveLayer(int16_t document, int16_t layer) {
    Document* found = Host::Get().Internal().Find(document);
    if (!found || !IsLayer(layer)) return false;
    found->activeLayer = layer;
    return true;
}

int16_t ActiveLayer(int16_t document) {
    const Document* found = Host::Get().Internal().Find(document);
    return found ? found->activeLayer : 0;
}

namespace impl {

tbool FX_GetShowLayer(twobyte layer, ufourbyte) {
    Document* document = Host::Get().Internal().RequireDocument("FX_GetShowLayer");
    if (!document || !IsLayer(layer)) return false;
    // The active layer shows either way: only the others need the document's option.
    return layer == document->activeLayer || !ShowsActiveLayerOnly(*document);
}

} // namespace impl

} // namespace simhost
