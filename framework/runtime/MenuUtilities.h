// MenuUtilities: plain exported functions that reshape a bundle's own entries in the host's menu
// bar: gather a plug-in's items into a submenu, move saved-setting items into it, rename items,
// run a host menu command by its title, and report the tags of the menu commands the user chooses.
//
// Menus and menu items cross this interface as opaque handles (platform menus and items). The
// host's plug-in menu is found through the menu item tagged 608; leaf items are found by the
// beginning of their titles. Texts are terminated UTF-16. Main thread only.
#pragma once

#include "host/types.h"
#include "runtime/Export.h"

#include <cstddef>

// Tag of the host's menu item that leads to its plug-in menu.
constexpr int kPlugInMenuItemTag = 608;

extern "C" {

// Gathers the plug-in item whose title begins with itemPrefix (+ "..." with addEllipsis) into a
// new submenu titled submenuTitle; the item's copy in it is titled copiedItemTitle (+ "...").
// placement: 0 where the item was, 1 a new menu of the main menu, 2 after a new separator before
// the next separator of the item's menu. Answers the new menu, or null (menus unchanged).
TAVI_EXPORT void* MenuUtilities_CreateSubmenuFor(OpaqueCocoaWindow* window, const eUniChar16* submenuTitle,
                                                 const eUniChar16* copiedItemTitle, const eUniChar16* itemPrefix,
                                                 bool addEllipsis, int placement);
// Moves the leaf item titled prefix + name (searched in inMenu, else in the plug-in menu) to the
// end of submenu, retitled newTitle, else without the prefix. Answers 1 when moved.
TAVI_EXPORT int MenuUtilities_FindItemByNameAndAppend(void* submenu, const eUniChar16* name, const eUniChar16* prefix,
                                                      void* inMenu, const eUniChar16* newTitle);
TAVI_EXPORT void MenuUtilities_AppendSeparatorItem(void* menu);
// Appends an enabled item titled title with a new empty submenu of that title; answers the submenu.
TAVI_EXPORT void* MenuUtilities_AppendSubmenu(void* menu, const eUniChar16* title);
TAVI_EXPORT void* MenuUtilities_AppendSubmenuToMainMenu(OpaqueCocoaWindow* window, const eUniChar16* title);
// Moves every item of from, in order, to the end of to; answers how many moved.
TAVI_EXPORT twobyte MenuUtilities_AppendAllItems(void* from, void* to);
TAVI_EXPORT int MenuUtilities_NumberOfItems(void* menu);
// The title of the leaf item at index into out (size units, terminator included); answers 1 when
// written. out is emptied whenever size is not 0.
TAVI_EXPORT int MenuUtilities_GetItemTextAtIndex(void* menu, int index, eUniChar16* out, size_t size);
TAVI_EXPORT eUniChar16* MenuUtilities_GetMenuItemText(void* item, eUniChar16* out, size_t size);
// Retitles newTitle every item titled oldTitle (exactMatch) or beginning with it, in the plug-in
// menu and every submenu below it whose menu holds an item titled parentTitle (when given).
// Answers the menu of the last item retitled, or null.
TAVI_EXPORT void* MenuUtilities_UpdatePlugInMenuName(OpaqueCocoaWindow* window, const eUniChar16* oldTitle,
                                                     const eUniChar16* newTitle, const eUniChar16* parentTitle,
                                                     short exactMatch);
// The menu holding the first leaf item beginning with title below the main menu's own item 608.
TAVI_EXPORT void* MenuUtilities_FindEnclosingMenuName(OpaqueCocoaWindow* window, const eUniChar16* title);
// Removes the item leading to an empty menu; answers 1 when removed.
TAVI_EXPORT int MenuUtilities_DeleteSubmenuItem(OpaqueCocoaWindow* window, void* menu);
// Retitles a submenu and the item leading to it when that item is titled exactly oldTitle.
TAVI_EXPORT int MenuUtilities_ChangeMenuTitle(OpaqueCocoaWindow* window, void* menu, const eUniChar16* oldTitle,
                                              const eUniChar16* newTitle);
// Tag of the first leaf item of the main menu beginning with title; 0 when none.
TAVI_EXPORT int MenuUtilities_GetMenuCommandId(OpaqueCocoaWindow* window, const eUniChar16* title);
// Title of the first item of the main menu tagged commandID (empty when none); answers out.
TAVI_EXPORT eUniChar16* MenuUtilities_GetMenuTextFromCommandId(OpaqueCocoaWindow* window, unsigned commandID,
                                                               eUniChar16* out, size_t size);
// Makes window the key window and performs the first leaf item of the main menu beginning with
// title; answers whether there was one.
TAVI_EXPORT bool MenuUtilities_ExecuteMenuItemByName(OpaqueCocoaWindow* window, const eUniChar16* title);
// The menu that holds the first item of the main menu tagged commandID; null when none.
TAVI_EXPORT void* MenuUtilities_FindMenuWithCommandId(OpaqueCocoaWindow* window, unsigned commandID);
// Makes window the key window and performs the leaf item of menu itself (not of its submenus)
// titled exactly title; answers whether there was one. An empty title names no item.
TAVI_EXPORT bool MenuUtilities_ExecuteMenuItemInMenu(OpaqueCocoaWindow* window, void* menu, const eUniChar16* title);

// Calls callback with the tag of every item of the application's menus that sends its action.
// One listener per bundle: while one is installed further calls do nothing.
TAVI_EXPORT void MenuUtilities_InstallMenuListener(void (*callback)(int tag));
TAVI_EXPORT void MenuUtilities_RemoveMenuListener(void);
// Runs callback once when the host has finished launching (at once when it already has). While
// a request is pending further calls do nothing.
TAVI_EXPORT void MenuUtilities_NotifyMenuBarComplete(void (*callback)(void));

} // extern "C"
