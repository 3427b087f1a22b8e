// The Drummelow bundle: the settings scrapbook in the common form of the entry points (modeless,
// its object on the heap, every item enabled).
#include "Drevin.h"

#include "runtime/TaviEntryPoints.h"

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Drevin::kBaseID,
        .descriptionID = Drevin::kDescriptionID,
        .settingsID = Drevin::kBaseID,
        .invoke = TaviInvokeModeless<Drevin>,
    };
    return bundle;
}
