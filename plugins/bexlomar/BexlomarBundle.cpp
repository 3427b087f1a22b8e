// The Bexlomar bundle: the numeric smart-shape editor in the common form of the entry points
// (modeless, its object on the heap); its menu item is always enabled.
#include "Bexal.h"

#include "runtime/TaviEntryPoints.h"

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Bexal::kBaseID,
        .descriptionID = Bexal::kDescriptionID,
        .settingsID = Bexal::kBaseID,
        .invoke = TaviInvokeModeless<Bexal>,
    };
    return bundle;
}
