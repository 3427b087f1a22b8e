// Score expressions: the entry a note-attached placement tracks.
#include "markings/TaviScoreExpr.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/functions.h"

#include <algorithm>

namespace {

// Layers a cell holds at most, whatever the host answers.
constexpr twobyte kMaxLayers = 16;

} // namespace

tbool TaviScoreExpr::GetTrackingNote(TaviEntryPtr& found) const {
    if (staffList != 0 || !cachedNoteBased) return 0;
    const twobyte layers = std::clamp<twobyte>(FX_GetMaxLayers(kHostInterfaceVersion), 0, kMaxLayers);
    const fourbyte position = EDUPosition();
    for (twobyte layer = 0; layer < layers; ++layer) {
        if (!IsForLayer(layer)) continue;
        const TaviTGFPtr frame(SingleInst(), twobyte(cmper1), layer, GetDocumentID());
        // Handles sharing the frame: the walk loads nothing more.
        for (TaviEntryPtr entry = frame.Entry(0); entry.IsValid(); entry = entry.NextEntry(1)) {
            if (entry.GetStaffEllDur() > position) break;
            if (!entry.DoesThisExpressionTrackMe(*this, 1, 1)) continue;
            found = TaviEntryPtr(entry.GetSlot(), frame);
            return 1;
        }
    }
    return 0;
}
