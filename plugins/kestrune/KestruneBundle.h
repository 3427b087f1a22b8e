// The Kestrune bundle's own entry functions: twenty-two menu items, one per command, gathered
// into one submenu with separated groups once the host has finished launching, and the
// per-item menu-status rules.
#pragma once

#include "host/entry_protocol.h"
#include "host/types.h"

// Fills the menu record of item index (0-21) and answers 1; 0 for any other index.
twobyte Ombric_Enumerate(int index, FINALEMENUITEM_UTF16* item);
// Runs once: moves the bundle's items into one submenu of the host's plug-in menu.
void Ombric_CreateSubMenu();
// The host's menu-status question: 0 without a document; 0 without a selection for the items
// that need one, or when the user chose to be asked no more and answered No; else the item's
// own rule (Ombric_GetMenuStatus).
twobyte Ombric_MenuStatus(int menuIndex);
// The items' own rules: page view only, a kept system layout, the host version, the score view.
twobyte Ombric_GetMenuStatus(int menuIndex);
