// The application's menus: a headless model of menus and menu items, one tree per process.
// Menus own their items; an item owns its submenu. Pointers stay valid while the object is in
// the tree (or, for detached objects, until released by the tree that adopts them).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform::menu {

struct Menu;
struct MenuItem;

// The application's main menu (the menu bar); created empty on first use.
Menu* MainMenu();
// Replaces the whole menu tree with an empty main menu (tests start afresh with it).
void ResetForTesting();

Menu* NewMenu(const std::u16string& title);                  // detached; adopted by ItemSetSubmenu
MenuItem* NewItem(const std::u16string& title, int tag = 0); // detached; adopted by Insert/Append
MenuItem* NewSeparatorItem();
// A detached copy of an item: title, tag, enabled, checked, separator and action; a submenu is
// copied deeply.
MenuItem* CopyItem(const MenuItem* item);
// Frees a detached item or menu (one that no menu or item holds).
void ReleaseDetached(MenuItem* item);
void ReleaseDetached(Menu* menu);

// Menus.
std::u16string MenuTitle(const Menu* menu);
void MenuSetTitle(Menu* menu, const std::u16string& title);
int MenuItemCount(const Menu* menu);
MenuItem* MenuItemAt(const Menu* menu, int index);           // null out of range
int MenuIndexOfItem(const Menu* menu, const MenuItem* item); // -1 when not there
// Takes a detached item; index clamped. An item still in a menu, or one whose submenu holds menu,
// is refused (logged) and left as it was.
void MenuInsertItem(Menu* menu, MenuItem* item, int index);
void MenuAppendItem(Menu* menu, MenuItem* item);
// Removes an item from its menu and frees it (with its submenu).
void MenuRemoveItem(Menu* menu, MenuItem* item);
// Removes an item from its menu without freeing it: it becomes detached.
MenuItem* MenuDetachItem(Menu* menu, MenuItem* item);
Menu* MenuSupermenu(const Menu* menu);      // the menu holding the item whose submenu this is; null at the top
MenuItem* MenuParentItem(const Menu* menu); // the item whose submenu this is

// Items.
std::u16string ItemTitle(const MenuItem* item);
void ItemSetTitle(MenuItem* item, const std::u16string& title);
int ItemTag(const MenuItem* item);
void ItemSetTag(MenuItem* item, int tag);
bool ItemIsSeparator(const MenuItem* item);
bool ItemEnabled(const MenuItem* item);
void ItemSetEnabled(MenuItem* item, bool enabled);
bool ItemChecked(const MenuItem* item);
void ItemSetChecked(MenuItem* item, bool checked);
Menu* ItemSubmenu(const MenuItem* item);
// Takes a detached menu (null: none) and frees a previous one. A menu in the tree, or one that
// holds the item, is refused (logged).
void ItemSetSubmenu(MenuItem* item, Menu* submenu);
Menu* ItemMenu(const MenuItem* item); // the menu that holds the item; null when detached
void ItemSetAction(MenuItem* item, std::function<void()> action);
// The item's action (null when it has none), so that its maker can recognise its own actions
// (std::function::target) on items copied or moved since.
const std::function<void()>* ItemAction(const MenuItem* item);
// Performs the item's action and posts the "menu did send action" notification with the item
// (object: its menu; userInfo["MenuItem"]: the item) unless the action freed the item. False,
// and nothing posted, when the item has no action.
bool ItemPerformAction(MenuItem* item);
// True while the item has not been freed. Menu notifications are delivered later, from the main
// queue, when the item they carry may be gone: observers check it before using the item.
bool ItemExists(const MenuItem* item);

// A printable outline of a menu tree (one line per item, indented by depth), for tools and tests.
std::string Outline(const Menu* menu);

} // namespace platform::menu
