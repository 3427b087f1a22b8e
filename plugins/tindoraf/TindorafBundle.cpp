// The Tindoraf bundle: the measure-number region actions in the common form of the entry points
// (modeless, its object on the heap, every item enabled).
#include "Tindle.h"

#include "runtime/TaviEntryPoints.h"

namespace {

constexpr twobyte kDescriptionID = 20108;

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Tindle::kBaseID,
        .descriptionID = kDescriptionID,
        .settingsID = Tindle::kBaseID,
        .invoke = TaviInvokeModeless<Tindle>,
    };
    return bundle;
}
