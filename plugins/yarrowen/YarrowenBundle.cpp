// The Yarrowen bundle: the multimeasure rest commands, modal, with a menu of their own.
#include "Yarlo.h"
#include "YarrowenMenu.h"

#include "runtime/TaviEntryPoints.h"

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{
        .baseID = Yarlo::kBaseID,
        .descriptionID = Yarlo::kDescriptionBase,
        .settingsID = Yarlo::kBaseID,
        .invoke = TaviInvokeModal<Yarlo>,
        .menuStatus = YarrowenMenuStatus,
        .buildSubmenus = Yarlo_CreateSubMenu,
        .enumerate = YarrowenEnumerate,
    };
    return bundle;
}
