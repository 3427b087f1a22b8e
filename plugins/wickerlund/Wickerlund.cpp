// The Wickerlund bundle: the beam selection command in the common form of the entry points.
// It opens no dialog, so none of its items ends in "..." or carries the dialog bit; every item
// acts on the selection only, and the item is greyed while nothing is selected.
#include "Wickel.h"

#include "runtime/TaviEntryPoints.h"

namespace {

constexpr twobyte kBaseID = 21100;
constexpr twobyte kDescriptionID = 21101;

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = kBaseID,
        .descriptionID = kDescriptionID,
        .settingsID = kBaseID,
        .invoke = TaviInvokeModal<Wickel>,
        .menuStatus = TaviMenuStatusNeedsSelection,
        .menuForm = {.dialogItems = false, .selectionWord = TaviMenuForm::SelectionWord::everyItem},
    };
    return bundle;
}
