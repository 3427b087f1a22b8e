// The Quiravel bundle: the trill-to parentheses tool in the common form of the entry points
// (modeless, its object on the heap); every item carries the selection word and is enabled only
// with a current document that has a selection.
#include "Quorbit.h"

#include "host/functions.h"
#include "runtime/TaviEntryPoints.h"

namespace {

twobyte QuiravelMenuStatus(int menuIndex) {
    if (FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) == 0) return 0;
    return TaviMenuStatusNeedsSelection(menuIndex);
}

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Quorbit::kBaseID,
        .descriptionID = Quorbit::kDescriptionID,
        .settingsID = Quorbit::kBaseID,
        .invoke = TaviInvokeModeless<Quorbit>,
        .menuStatus = QuiravelMenuStatus,
        .menuForm = {.selectionWord = TaviMenuForm::SelectionWord::everyItem},
    };
    return bundle;
}
