// The Fennicrow bundle: the tuplet positioner in the common form of the entry points (modeless,
// its object on the heap, every item enabled).
#include "Fenric.h"

#include "runtime/TaviEntryPoints.h"

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Fenric::kBaseID,
        .descriptionID = Fenric::kDescriptionID,
        .settingsID = Fenric::kBaseID,
        .invoke = TaviInvokeModeless<Fenric>,
    };
    return bundle;
}
