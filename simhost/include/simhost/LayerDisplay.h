// Which layers the simulated host shows.
//
// Each document has an active layer, the one the user works in (0-based). The host shows every
// layer, unless the document's "show active layer only" option is on: then only the active
// layer. That option is the 16-bit field at byte 8 of the document's miscellaneous preferences
// ('otFI' number 10) as the current view sees it, so a plug-in that switches it through the
// record changes what FX_GetShowLayer answers.
#pragma once

#include <cstdint>

namespace simhost {

// The active layer of an open document; false for a closed document or a layer outside
// 0 .. FX_GetMaxLayers - 1.
bool SetActiveLayer(int16_t document, int16_t layer);
// The active layer of a document; 0 for a closed one.
int16_t ActiveLayer(int16_t document);

} // namespace simhost
