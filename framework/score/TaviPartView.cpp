#include "score/TaviPartView.h"

#include "host/functions.h"

TaviPartView::TaviPartView(twobyte partID) : document(TaviDoc::Current()), partID(partID) {}

void TaviPartView::MakeCurrentInFinale() const {
    document.SetFinaleToThisDocument();
    if (FX_GetCurrentPartID(kHostInterfaceVersion) != partID) FX_SetCurrentPartID(partID, kHostInterfaceVersion);
}
