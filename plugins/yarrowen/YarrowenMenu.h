// The Yarrowen bundle's own menu: its five commands gathered in a submenu with the saved settings
// after them, and the rule that greys items without a selection.
#pragma once

#include "host/entry_protocol.h"
#include "host/types.h"

// Fills the menu record of item index: 0 the options dialog, 1-4 the commands, 5.. the saved
// settings; 0 when no such item exists.
twobyte YarrowenEnumerate(int index, FINALEMENUITEM_UTF16* item);
// Gathers the items into the plug-in's submenu, once per process.
void Yarlo_CreateSubMenu();
// With a selection every item is enabled; without one force create is greyed, the others unless
// the no-selection question is set to answer No unseen.
twobyte YarrowenMenuStatus(int menuIndex);
