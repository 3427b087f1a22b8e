// Layers of the simulated host.
#include "HostState.h"

namespace simhost::impl {

// Four layers, as in the host's documents, unless a test set another count (Host::SetMaxLayers).
twobyte FX_GetMaxLayers(ufourbyte) {
    return Host::Get().Internal().maxLayers;
}

} // namespace simhost::impl
