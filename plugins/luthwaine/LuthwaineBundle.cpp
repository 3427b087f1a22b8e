// The Luthwaine bundle: the layer merge in the common form of the entry points (modeless, its
// object on the heap). Saved settings that skip their options act on the selection at once, so
// they carry the selection word and are greyed while nothing is selected.
#include "Luthen.h"

#include "runtime/TaviEntryPoints.h"

namespace {

constexpr twobyte kDescriptionID = 22001;

twobyte LuthwaineMenuStatus(int menuIndex) {
    if (Luthen::NeedSelRegion(twobyte(menuIndex)) && !TaviMenuStatusNeedsSelection(menuIndex)) return 0;
    return 1;
}

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Luthen::kBaseID,
        .descriptionID = kDescriptionID,
        .settingsID = Luthen::kBaseID,
        .invoke = TaviInvokeModeless<Luthen>,
        .menuStatus = LuthwaineMenuStatus,
        .menuForm = {.selectionWord = TaviMenuForm::SelectionWord::savedItemsSkippingOptions},
    };
    return bundle;
}
