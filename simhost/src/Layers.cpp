// Layers of the simulated host.
#include "DocumentDefaults.h"
#include "HostState.h"

namespace simhost::impl {

// Every cell has four layers, as in the host's documents.
twobyte FX_GetMaxLayers(ufourbyte) {
    return kLayerCount;
}

} // namespace simhost::impl
