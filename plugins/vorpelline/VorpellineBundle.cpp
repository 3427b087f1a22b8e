// The Vorpelline bundle: the page text copier in the common form of the entry points (modeless,
// its object on the heap, every item enabled).
#include "Vorpin.h"

#include "runtime/TaviEntryPoints.h"

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Vorpin::kBaseID,
        .descriptionID = Vorpin::kDescriptionID,
        .settingsID = Vorpin::kBaseID,
        .invoke = TaviInvokeModeless<Vorpin>,
    };
    return bundle;
}
