// The Sorrendel bundle: the tie adjuster in the common form of the entry points (modeless, its
// object on the heap, every item enabled).
#include "Sorrendel.h"

#include "runtime/TaviEntryPoints.h"

namespace {

constexpr twobyte kDescriptionID = 20305;

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Sorrendel::kBaseID,
        .descriptionID = kDescriptionID,
        .settingsID = Sorrendel::kBaseID,
        .invoke = TaviInvokeModeless<Sorrendel>,
    };
    return bundle;
}
