// The Hollistane bundle: the staff-set keeper, modal (its object lives on the stack for one
// command), with its own menu items (the plug-in's item and one per staff-set slot, then the saved
// settings), its own submenu builder and its own menu status.
#include "Holmar.h"
#include "HolmarMenus.h"

#include "runtime/TaviEntryPoints.h"

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Holmar::kNameID,
        .descriptionID = HolmarMenus::kDescriptionID,
        .settingsID = Holmar::kSettingsID,
        .invoke = TaviInvokeModal<Holmar>,
        .menuStatus = HolmarMenus::MenuStatus,
        .buildSubmenus = Holmar_CreateSubMenu,
        .enumerate = HolmarMenus::Enumerate,
    };
    return bundle;
}
