/*
 * Carries a part's stem bits and horizontal offset into the score's copy of the entry, then
 * deletes the record.
 */
#include "entries/TaviEntryPartFieldDetail.h"

#include "host/functions.h"
#include "score/TaviPartView.h"

tbool TaviEntryPartFieldDetail::Relink() {
    if (FX_GetCurrentPartID(kHostInterfaceVersion) > 0 && entry.IsValid()) {
        const EXTGF2005a& frame = *entry.GetTGFPtr().GetTGF();
        // The entry is looked up by number after this switch; outside a part only the delete runs.
        const TaviViewSwitch score{TaviScoreView(entry.GetTGFPtr().GetDoc())};
        TaviEntryPtr inScore(fourbyte(entry.GetEntryNumber()), frame.staff, frame.measure,
                             entry.GetTGFPtr().GetDoc().GetDocumentID(), frame.layer);
        if (EXENTRY* record = inScore.GetEntry()) {
            // Each bit on its own: CopyEFBits sets or clears all the bits it is given together.
            inScore.CopyEFBits(entry, kEntryFreezeStem);
            inScore.CopyEFBits(entry, kEntryStemUp);
            record->hOffset = entry.GetEntry()->hOffset;
            // Returning here keeps the record when the score's frame was not saved.
            if (!inScore.GetTGFPtr().SaveTGF()) return 0;
        }
    }
    return DeleteRaw();
}
