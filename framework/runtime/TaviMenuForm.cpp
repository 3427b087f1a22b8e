// The per-bundle menu deviations and the shared selection rule of menu status.
#include "runtime/TaviMenuForm.h"

#include "host/functions.h"

bool TaviMenuForm::OwnItemOpensDialog() const {
    // ownItemSkipsOptions is asked only when dialogItems is set, and a null pointer counts as not
    // skipping, so a bundle that leaves both defaults gets true.
    if (!dialogItems) return false;
    return !(ownItemSkipsOptions && ownItemSkipsOptions());
}

bool TaviMenuForm::SavedItemOpensDialog(bool skipsOptions) const {
    return dialogItems && !skipsOptions;
}

int16_t TaviMenuForm::OwnItemSelectionWord() const {
    return selectionWord == SelectionWord::everyItem ? 1 : 0;
}

int16_t TaviMenuForm::SavedItemSelectionWord(bool skipsOptions) const {
    // With savedItemsSkippingOptions, only a saved item that skips gets 1; OwnItemSelectionWord
    // gives the own item 0 in that mode.
    switch (selectionWord) {
    case SelectionWord::everyItem:
        return 1;
    case SelectionWord::savedItemsSkippingOptions:
        return skipsOptions ? 1 : 0;
    case SelectionWord::none:
        break;
    }
    return 0;
}

twobyte TaviMenuStatusNeedsSelection(int) {
    // Both regions are only call arguments; the answer alone decides.
    EREGION selection = {};
    EREGION wholeDocument = {};
    return FX_GetCurERegions(&selection, &wholeDocument, kHostInterfaceVersion) ? 1 : 0;
}
