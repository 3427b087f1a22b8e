// The Glemmoth bundle: the selective copy in the common form of the entry points (modeless, its
// object on the heap, every item enabled).
#include "Glemmoth.h"

#include "runtime/TaviEntryPoints.h"

namespace {

constexpr twobyte kDescriptionID = 20510;

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Glemmoth::kBaseID,
        .descriptionID = kDescriptionID,
        .settingsID = Glemmoth::kBaseID,
        .invoke = TaviInvokeModeless<Glemmoth>,
    };
    return bundle;
}
