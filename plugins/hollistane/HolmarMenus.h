// The staff-set keeper's menu items: nine fixed items (the plug-in's own item and one per staff-set
// slot) gathered into a submenu with the saved settings after them, the slot items titled with the
// names of the sets the current document and part keep.
#pragma once

#include "host/entry_protocol.h"
#include "host/types.h"

#include <string>

// Set once the submenu has been built (it is built once per process).
extern twobyte g_needHollistaneSubMenus;

namespace HolmarMenus {

// Fixed items before the saved settings: the plug-in's own item and the eight slots.
inline constexpr int kFixedItems = 9;
inline constexpr twobyte kDescriptionID = 20703;

// Fills the record of item index; items 9 and up are the saved settings. Answers whether the item
// exists.
twobyte Enumerate(int index, FINALEMENUITEM_UTF16* item);
// Enabled with a document open, a slot item only while the host's staff set of its slot shows a
// staff. Asking for item 0 first brings the slot items' titles up to date.
twobyte MenuStatus(int menuIndex);
// The title of slot's item: its plain text, with " - " and the set's name (or "*" for a set
// without a name) when the current document and part keep a set for slot and names are shown.
std::u16string SlotTitle(twobyte slot, twobyte part, bool showNames);

} // namespace HolmarMenus

// Gathers the nine items and the saved settings into a submenu; acts once per process.
void Holmar_CreateSubMenu();
