// The Palvorin bundle: the note-spacing plug-in in the common form of the entry points (modeless,
// its object on the heap, every item enabled); its own item is listed without "..." while its
// stored options run it without the window.
#include "Trosk.h"

#include "runtime/TaviEntryPoints.h"

namespace {

bool OwnItemSkipsOptions() {
    return Trosk::IsDoSkipOpts();
}

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Trosk::kBaseID,
        .descriptionID = Trosk::kDescriptionID,
        .settingsID = Trosk::kBaseID,
        .invoke = TaviInvokeModeless<Trosk>,
        .menuForm = {.ownItemSkipsOptions = OwnItemSkipsOptions},
    };
    return bundle;
}
