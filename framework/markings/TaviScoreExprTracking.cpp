// Score expressions: the entry a note-attached placement tracks.
#include "markings/TaviScoreExpr.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/functions.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include <algorithm>

namespace {

// Layers a cell holds at most, whatever the host answers.
constexpr twobyte kMaxLayers = 16;

} // namespace

// Layers are tried from 0 up and entries in order, so the first entry that passes wins. An
// expression with a staff list, or without cachedNoteBased, tracks no note here. On 0, found stays
// as the caller passed it.
tbool TaviScoreExpr::GetTrackingNote(TaviEntryPtr& found) const {
    if (staffList != 0 || !cachedNoteBased) return 0;
    const twobyte layers = std::clamp<twobyte>(FX_GetMaxLayers(kHostInterfaceVersion), 0, kMaxLayers);
    const fourbyte position = EDUPosition();
    for (twobyte layer = 0; layer < layers; ++layer) {
        if (!IsForLayer(layer)) continue;
        const TaviTGFPtr frame(SingleInst(), twobyte(cmper1), layer, GetDocumentID());
        // Handles sharing the frame: the walk loads nothing more.
        for (TaviEntryPtr entry = frame.Entry(0); entry.IsValid(); entry = entry.NextEntry(1)) {
            // The walk relies on entries coming in time order: once one starts after the
            // expression, the rest of this layer is skipped. An entry exactly at the position is
            // still tried.
            if (entry.GetStaffEllDur() > position) break;
            if (!entry.DoesThisExpressionTrackMe(*this, 1, 1)) continue;
            found = TaviEntryPtr(entry.GetSlot(), frame);
            return 1;
        }
    }
    return 0;
}

// The current part view is saved first and put back at the end, so a return added in between would
// leave the host in the wrong view. An empty result means no tracked note, as opposed to a tracked
// note with offset 0.
std::optional<fourbyte> TaviScoreExpr::TrackedGraceOffset(const TaviEnigmaCache* viewOf) const {
    const TaviPartView saved = TaviPartView::CurrPartForDoc(TaviDoc::Current().GetDocumentID());
    if (viewOf) viewOf->SetFinaleToMatchCachedPartView();
    TaviEntryPtr tracked;
    const bool found = GetTrackingNote(tracked) != 0;
    const std::optional<fourbyte> offset = found ? std::optional<fourbyte>(tracked.GraceEllDur()) : std::nullopt;
    saved.MakeCurrentInFinale();
    return offset;
}

bool TaviScoreExpr::MatchesCachedEntry(const TaviEntryPtr& entry) const {
    const ufourbyte flags = entry.GetFlags();
    const bool rest = (flags & kEntryNote) == 0;
    const bool grace = (flags & kEntryGrace) != 0;
    return rest == (cachedRest != 0) && grace == (cachedGrace != 0);
}

// graceIndex is cleared first, so each early return leaves it 0 with measure and position
// unchanged.
void TaviScoreExpr::LandOnGraceNote(TaviRegion& target, twobyte& measure, fourbyte& position) {
    graceIndex = 0;
    if (cachedLayer < 0 || !target.MoveFirstMeas(target.start.slot)) return;
    // The region starts at the target point: duration offset 0.
    const TaviEntryPtr entry = target.EntryAt(0, cachedGraceOffset, cachedLayer, cachedVoice2 ? 1 : 0, 0);
    const EXTGF2005a* frame = entry.IsValid() ? entry.GetTGFPtr().GetTGF() : nullptr;
    if (!frame) return;
    graceIndex = utwobyte(entry.GraceNumber());
    measure = frame->measure;
    position = entry.GetStaffEllDur();
}
