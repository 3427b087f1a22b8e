// The Embersall bundle: the blank page appender in the common form of the entry points (modeless,
// its object on the heap, every item enabled).
#include "Embrik.h"

#include "runtime/TaviEntryPoints.h"

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Embrik::kBaseID,
        .descriptionID = Embrik::kDescriptionID,
        .settingsID = Embrik::kBaseID,
        .invoke = TaviInvokeModeless<Embrik>,
    };
    return bundle;
}
