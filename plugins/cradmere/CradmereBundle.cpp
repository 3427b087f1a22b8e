// The Cradmere bundle: the page resizer in the common form of the entry points (modeless, its
// object on the heap, every item enabled).
#include "Cradlo.h"

#include "runtime/TaviEntryPoints.h"

namespace {

constexpr twobyte kDescriptionID = 21007;

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Cradlo::kBaseID,
        .descriptionID = kDescriptionID,
        .settingsID = Cradlo::kBaseID,
        .invoke = TaviInvokeModeless<Cradlo>,
    };
    return bundle;
}
