/*
 * Finds, moves, renames and runs items of the application's menu tree, and passes menu actions and
 * the end of launching on to plain callbacks. Searches go down from the main menu or from the menu
 * that holds the plug-in item, and menus travel between calls as untyped handles. An item found by
 * title is rehomed by adding a copy and removing the found one, while MenuUtilities_AppendAllItems
 * moves the items themselves. The two callbacks live in one shared Listeners object, where
 * observer id 0 means that none is installed.
 */
#include "runtime/MenuUtilities.h"

#include "platform/menu.h"
#include "platform/notifications.h"
#include "runtime/CocoaGlue.h"
#include "runtime/CocoaGlueWindows.h"

#include <string>
#include <string_view>

namespace {

using platform::menu::Menu;
using platform::menu::MenuItem;
namespace pm = platform::menu;

constexpr std::u16string_view kEllipsis = u"...";

// Null becomes empty text. As a title start, empty text matches the first leaf item the search
// meets.
std::u16string Text(const eUniChar16* text) {
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

Menu* AsMenu(void* handle) {
    return static_cast<Menu*>(handle);
}

bool BeginsWith(const std::u16string& title, const std::u16string& text) {
    return title.starts_with(text);
}

// Writes text into out: at most size - 1 units, terminated (nothing for size 0).
eUniChar16* CopyOut(const std::u16string& text, eUniChar16* out, size_t size) {
    if (out && size > 0) CocoaGlue_GetUTF16FromString(text, out, size);
    return out;
}

// The item tagged tag: a direct item of menu first, then the same search in the submenu of each
// item, in item order.
MenuItem* FindMenuItemWithTag(const Menu* menu, int tag) {
    if (!menu) return nullptr;
    const int count = pm::MenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MenuItem* item = pm::MenuItemAt(menu, i);
        if (pm::ItemTag(item) == tag) return item;
    }
    // The second pass waits until the whole level has been checked, so a direct item at index 5
    // wins over one with the same tag inside the submenu at index 0. Items without a submenu pass
    // null down, which the check at the top answers.
    for (int i = 0; i < count; ++i) {
        if (MenuItem* found = FindMenuItemWithTag(pm::ItemSubmenu(pm::MenuItemAt(menu, i)), tag)) return found;
    }
    return nullptr;
}

// The first leaf item whose title begins with text, depth first; items with a submenu are
// searched into and never match themselves.
MenuItem* FindItemStartingWith(const Menu* menu, const std::u16string& text) {
    if (!menu) return nullptr;
    const int count = pm::MenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MenuItem* item = pm::MenuItemAt(menu, i);
        // A failed search inside a submenu does not end the loop; the items after it are still
        // tried.
        if (const Menu* submenu = pm::ItemSubmenu(item)) {
            if (MenuItem* found = FindItemStartingWith(submenu, text)) return found;
        } else if (BeginsWith(pm::ItemTitle(item), text)) {
            return item;
        }
    }
    return nullptr;
}

// The host's plug-in menu item when it leads to a submenu.
MenuItem* PlugInMenuItem() {
    // Callers read the submenu of the result without a check of their own, so an item without one
    // is reported as not found.
    MenuItem* item = FindMenuItemWithTag(pm::MainMenu(), kPlugInMenuItemTag);
    return item && pm::ItemSubmenu(item) ? item : nullptr;
}

// The menu that holds the plug-in menu item, where the plug-ins' own items stand.
Menu* PlugInMenu() {
    MenuItem* item = PlugInMenuItem();
    return item ? pm::ItemMenu(item) : nullptr;
}

bool IsValidPlacement(int placement) {
    return placement >= 0 && placement <= 2;
}

// Index of the next separator of menu from index on; the end of the menu when there is none.
int NextSeparatorIndex(const Menu* menu, int index) {
    const int count = pm::MenuItemCount(menu);
    for (int i = index; i < count; ++i) {
        if (pm::ItemIsSeparator(pm::MenuItemAt(menu, i))) return i;
    }
    return count;
}

// Puts item into the tree: 0 inserts at index, 1 appends to the main menu and ignores menu and
// index, anything else opens a new group. The last branch takes every other value, so the caller
// checks the placement first.
void Place(MenuItem* item, Menu* menu, int index, int placement) {
    if (placement == 0) {
        pm::MenuInsertItem(menu, item, index);
    } else if (placement == 1) {
        pm::MenuAppendItem(pm::MainMenu(), item);
    } else {
        // The new group goes in front of the next separator. With A, C, separator, D and index 1,
        // at is 2 and the result is A, C, separator, item, separator, D. Without a later separator
        // both land at the end.
        const int at = NextSeparatorIndex(menu, index);
        pm::MenuInsertItem(menu, pm::NewSeparatorItem(), at);
        pm::MenuInsertItem(menu, item, at + 1);
    }
}

bool TitleMatches(const std::u16string& title, const std::u16string& text, bool exact) {
    return exact ? title == text : BeginsWith(title, text);
}

bool HasItemTitled(const Menu* menu, const std::u16string& title) {
    const int count = pm::MenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (pm::ItemTitle(pm::MenuItemAt(menu, i)) == title) return true;
    }
    return false;
}

// The arguments of one renaming walk together with its result: lastMenu is overwritten at each
// hit, so it ends as the menu of the last item renamed, or null when none matched.
struct Rename {
    std::u16string oldTitle;
    std::u16string newTitle;
    const eUniChar16* parentTitle;
    bool exact;
    Menu* lastMenu = nullptr;
};

// Walks menu and its submenus, giving matching items the new title. Unlike FindItemStartingWith,
// it also matches items that carry a submenu.
void RenameIn(Menu* menu, Rename& rename) {
    // parentTitle names an item that has to stand in this same menu. The test is made once per
    // menu, before any renaming, so changing that very item does not stop the rest of the loop. A
    // menu that fails it is still searched for submenus.
    const bool eligible = !rename.parentTitle || HasItemTitled(menu, Text(rename.parentTitle));
    const int count = pm::MenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MenuItem* item = pm::MenuItemAt(menu, i);
        if (eligible && TitleMatches(pm::ItemTitle(item), rename.oldTitle, rename.exact)) {
            // The whole title is replaced, even after a match on its start: with "Sort" to
            // "Order", the item "Sort notes" becomes "Order".
            pm::ItemSetTitle(item, rename.newTitle);
            rename.lastMenu = menu;
        }
        if (Menu* submenu = pm::ItemSubmenu(item)) RenameIn(submenu, rename);
    }
}

// Whether the item's menu chain (its menu, then each supermenu) reaches the main menu.
bool InApplicationMenus(const MenuItem* item) {
    for (const Menu* menu = pm::ItemMenu(item); menu; menu = pm::MenuSupermenu(menu)) {
        if (menu == pm::MainMenu()) return true;
    }
    return false;
}

// The bundle's observers; one of each at a time.
struct Listeners {
    void (*menuCallback)(int) = nullptr;
    platform::notify::ObserverId menuObserver = 0;
    void (*launchCallback)() = nullptr;
    platform::notify::ObserverId launchObserver = 0;
};

// Created at the first use and shared by the install and remove functions and both observers'
// handlers.
Listeners& State() {
    static Listeners listeners;
    return listeners;
}

void OnMenuAction(const platform::notify::Notification& notification) {
    const auto found = notification.userInfo.find("MenuItem");
    if (found == notification.userInfo.end()) return;
    const auto* item = static_cast<const MenuItem*>(found->second);
    // Delivery is queued: the item may have been removed since its action was sent.
    if (!pm::ItemExists(item)) return;
    const int tag = pm::ItemTag(item);
    // Skips untagged items and items of menus outside the main menu's tree. The callback can be
    // null here when the listener was installed with null.
    if (tag == 0 || !InApplicationMenus(item) || !State().menuCallback) return;
    State().menuCallback(tag);
}

// Serves one notice only: the observer and the stored callback are cleared first, and the local
// copy is called last, so the callback already sees an empty state and may register again.
void OnFinishedLaunching(const platform::notify::Notification&) {
    Listeners& state = State();
    platform::notify::RemoveObserver(state.launchObserver);
    state.launchObserver = 0;
    void (*callback)() = state.launchCallback;
    state.launchCallback = nullptr;
    if (callback) callback();
}

} // namespace

extern "C" {

// Wraps a found item in a submenu of its own: the item is replaced by a new one titled
// submenuTitle, whose menu holds a copy of the found item under copiedItemTitle. Returns the new
// menu, or null with the tree unchanged when the placement is invalid or nothing is found.
void* MenuUtilities_CreateSubmenuFor(OpaqueCocoaWindow*, const eUniChar16* submenuTitle,
                                     const eUniChar16* copiedItemTitle, const eUniChar16* itemPrefix, bool addEllipsis,
                                     int placement) {
    // A placement that puts the new item nowhere would make the plug-in's command vanish.
    if (!IsValidPlacement(placement)) return nullptr;
    Menu* plugInMenu = PlugInMenu();
    if (!plugInMenu) return nullptr;
    const std::u16string ellipsis = addEllipsis ? std::u16string(kEllipsis) : std::u16string();
    // The ellipsis is part of the search: "Sort" with addEllipsis looks for "Sort..." and so
    // passes over "Sort notes...".
    MenuItem* found = FindItemStartingWith(plugInMenu, Text(itemPrefix) + ellipsis);
    if (!found) return nullptr;

    const std::u16string title = Text(submenuTitle);
    MenuItem* newItem = pm::NewItem(title);
    Menu* newMenu = pm::NewMenu(title);
    MenuItem* copy = pm::CopyItem(found);
    pm::ItemSetTitle(copy, Text(copiedItemTitle) + ellipsis);
    pm::MenuAppendItem(newMenu, copy);
    pm::ItemSetSubmenu(newItem, newMenu);

    // The found item may sit in a nested submenu, so its own menu is used. The index is read
    // before the removal; inserting there afterwards puts the new item in the same slot.
    Menu* menu = pm::ItemMenu(found);
    const int index = pm::MenuIndexOfItem(menu, found);
    pm::MenuRemoveItem(menu, found);
    Place(newItem, menu, index, placement);
    return newMenu;
}

// Moves the first leaf item whose title begins with prefix followed by name to the end of submenu,
// searching inMenu or, when that is null, the menu holding the plug-in item. Answers 1 when moved,
// else 0.
int MenuUtilities_FindItemByNameAndAppend(void* submenu, const eUniChar16* name, const eUniChar16* prefix, void* inMenu,
                                          const eUniChar16* newTitle) {
    if (!submenu) return 0;
    Menu* searched = inMenu ? AsMenu(inMenu) : PlugInMenu();
    if (!searched) return 0;
    const std::u16string prefixText = Text(prefix);
    MenuItem* found = FindItemStartingWith(searched, prefixText + Text(name));
    if (!found) return 0;

    MenuItem* copy = pm::CopyItem(found);
    if (newTitle) {
        pm::ItemSetTitle(copy, Text(newTitle));
    } else if (prefix) {
        // The search matched prefix and name together, so the title is at least as long as the
        // prefix and the cut stays in range: prefix "My " turns "My Sort..." into "Sort...".
        // Without newTitle and prefix the copy keeps its title.
        pm::ItemSetTitle(copy, pm::ItemTitle(found).substr(prefixText.size()));
    }
    pm::MenuAppendItem(AsMenu(submenu), copy);
    pm::MenuRemoveItem(pm::ItemMenu(found), found);
    return 1;
}

void MenuUtilities_AppendSeparatorItem(void* menu) {
    if (menu) pm::MenuAppendItem(AsMenu(menu), pm::NewSeparatorItem());
}

// The title goes to both the item and its menu, which hold separate titles. The returned handle is
// the new menu, not the item, ready for further appends.
void* MenuUtilities_AppendSubmenu(void* menu, const eUniChar16* title) {
    if (!menu) return nullptr;
    MenuItem* item = pm::NewItem(Text(title));
    pm::ItemSetEnabled(item, true);
    Menu* submenu = pm::NewMenu(Text(title));
    pm::ItemSetSubmenu(item, submenu);
    pm::MenuAppendItem(AsMenu(menu), item);
    return submenu;
}

void* MenuUtilities_AppendSubmenuToMainMenu(OpaqueCocoaWindow*, const eUniChar16* title) {
    return MenuUtilities_AppendSubmenu(pm::MainMenu(), title);
}

// Empties from into the end of to, keeping the order, and answers the number moved. Equal handles
// are refused because the loop would then put each item back and never finish.
twobyte MenuUtilities_AppendAllItems(void* from, void* to) {
    if (!from || !to || from == to) return 0;
    twobyte moved = 0;
    // Each detach shifts the remaining items down, so index 0 is the next one until the menu is
    // empty.
    while (MenuItem* item = pm::MenuItemAt(AsMenu(from), 0)) {
        pm::MenuAppendItem(AsMenu(to), pm::MenuDetachItem(AsMenu(from), item));
        ++moved;
    }
    return moved;
}

int MenuUtilities_NumberOfItems(void* menu) {
    return menu ? pm::MenuItemCount(AsMenu(menu)) : 0;
}

// Answers 1 only for a leaf item. For a missing item or one with a submenu it answers 0, and out
// is already terminated as empty text.
int MenuUtilities_GetItemTextAtIndex(void* menu, int index, eUniChar16* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    const MenuItem* item = menu ? pm::MenuItemAt(AsMenu(menu), index) : nullptr;
    if (!item || pm::ItemSubmenu(item)) return 0;
    CopyOut(pm::ItemTitle(item), out, size);
    return 1;
}

eUniChar16* MenuUtilities_GetMenuItemText(void* item, eUniChar16* out, size_t size) {
    if (!item) return CopyOut(u"", out, size);
    return CopyOut(pm::ItemTitle(static_cast<MenuItem*>(item)), out, size);
}

// Renames throughout the plug-in item's submenu, not just the first hit, and returns the menu of
// the last item renamed; null when there was none.
void* MenuUtilities_UpdatePlugInMenuName(OpaqueCocoaWindow*, const eUniChar16* oldTitle, const eUniChar16* newTitle,
                                         const eUniChar16* parentTitle, short exactMatch) {
    MenuItem* plugInItem = PlugInMenuItem();
    if (!plugInItem) return nullptr;
    Rename rename{Text(oldTitle), Text(newTitle), parentTitle, exactMatch != 0};
    RenameIn(pm::ItemSubmenu(plugInItem), rename);
    return rename.lastMenu;
}

void* MenuUtilities_FindEnclosingMenuName(OpaqueCocoaWindow*, const eUniChar16* title) {
    // Only the main menu's own item 608 counts here, not one found deeper.
    const Menu* main = pm::MainMenu();
    const int count = pm::MenuItemCount(main);
    for (int i = 0; i < count; ++i) {
        const MenuItem* item = pm::MenuItemAt(main, i);
        if (pm::ItemTag(item) != kPlugInMenuItemTag) continue;
        const MenuItem* found = FindItemStartingWith(pm::ItemSubmenu(item), Text(title));
        // The first item with the tag decides: when its submenu has no match, the answer is null
        // and later items are not tried.
        return found ? pm::ItemMenu(found) : nullptr;
    }
    return nullptr;
}

// Removes the item that opens menu, but only once menu is empty, for example after
// MenuUtilities_AppendAllItems has moved its items out. A menu without a supermenu or parent item
// is left alone with answer 0.
int MenuUtilities_DeleteSubmenuItem(OpaqueCocoaWindow*, void* menu) {
    if (!menu || pm::MenuItemCount(AsMenu(menu)) > 0) return 0;
    Menu* supermenu = pm::MenuSupermenu(AsMenu(menu));
    MenuItem* parent = pm::MenuParentItem(AsMenu(menu));
    if (!supermenu || !parent) return 0;
    pm::MenuRemoveItem(supermenu, parent);
    return 1;
}

// Acts only when the parent item's title equals oldTitle in full, then changes the item and the
// menu together so that their titles stay equal.
int MenuUtilities_ChangeMenuTitle(OpaqueCocoaWindow*, void* menu, const eUniChar16* oldTitle,
                                  const eUniChar16* newTitle) {
    MenuItem* parent = menu ? pm::MenuParentItem(AsMenu(menu)) : nullptr;
    if (!parent || pm::ItemTitle(parent) != Text(oldTitle)) return 0;
    pm::ItemSetTitle(parent, Text(newTitle));
    pm::MenuSetTitle(AsMenu(menu), Text(newTitle));
    return 1;
}

// Matches the start of a leaf title and gives its tag. 0 means no match, but also a match that
// carries tag 0.
int MenuUtilities_GetMenuCommandId(OpaqueCocoaWindow*, const eUniChar16* title) {
    const MenuItem* item = FindItemStartingWith(pm::MainMenu(), Text(title));
    return item ? pm::ItemTag(item) : 0;
}

eUniChar16* MenuUtilities_GetMenuTextFromCommandId(OpaqueCocoaWindow*, unsigned commandID, eUniChar16* out,
                                                   size_t size) {
    const MenuItem* item = FindMenuItemWithTag(pm::MainMenu(), static_cast<int>(commandID));
    return CopyOut(item ? pm::ItemTitle(item) : std::u16string(), out, size);
}

bool MenuUtilities_ExecuteMenuItemByName(OpaqueCocoaWindow* window, const eUniChar16* title) {
    // The command acts on the key window: the caller's window becomes key first.
    CocoaGlue_SetWindowFocus(CocoaGlue_GetNSWindowFromDlg(window));
    // The search comes after the focus change, so the window has been brought forward even when no
    // title matches and the answer is false.
    MenuItem* item = FindItemStartingWith(pm::MainMenu(), Text(title));
    if (!item) return false;
    pm::ItemPerformAction(item);
    return true;
}

void* MenuUtilities_FindMenuWithCommandId(OpaqueCocoaWindow*, unsigned commandID) {
    const MenuItem* item = FindMenuItemWithTag(pm::MainMenu(), static_cast<int>(commandID));
    return item ? pm::ItemMenu(item) : nullptr;
}

// Runs a direct leaf item of menu whose title equals title in full; submenus are not entered.
// Empty text is refused, since it would match an untitled item. The focus changes only once an
// item has matched.
bool MenuUtilities_ExecuteMenuItemInMenu(OpaqueCocoaWindow* window, void* menu, const eUniChar16* title) {
    const std::u16string text = Text(title);
    if (!menu || text.empty()) return false;
    const int count = pm::MenuItemCount(AsMenu(menu));
    for (int i = 0; i < count; ++i) {
        MenuItem* item = pm::MenuItemAt(AsMenu(menu), i);
        if (pm::ItemSubmenu(item) || pm::ItemTitle(item) != text) continue;
        // The command acts on the key window: the caller's window becomes key first.
        CocoaGlue_SetWindowFocus(CocoaGlue_GetNSWindowFromDlg(window));
        pm::ItemPerformAction(item);
        return true;
    }
    return false;
}

// While a listener is installed, a further call is ignored and the first callback stays; replacing
// it takes MenuUtilities_RemoveMenuListener first.
void MenuUtilities_InstallMenuListener(void (*callback)(int tag)) {
    Listeners& state = State();
    if (state.menuObserver) return;
    state.menuCallback = callback;
    state.menuObserver = platform::notify::AddObserver(platform::notify::kMenuDidSendAction, OnMenuAction);
}

// Clearing the id allows a new install, and the cleared callback makes OnMenuAction drop an action
// that still reaches it. Calling this with no listener installed changes nothing.
void MenuUtilities_RemoveMenuListener(void) {
    Listeners& state = State();
    if (state.menuObserver) platform::notify::RemoveObserver(state.menuObserver);
    state.menuObserver = 0;
    state.menuCallback = nullptr;
}

// Calls callback once: at once, before returning, if launching has finished, else from the notice.
// While one callback is waiting, a second one is dropped.
void MenuUtilities_NotifyMenuBarComplete(void (*callback)(void)) {
    Listeners& state = State();
    if (state.launchObserver) return;
    // The notice has gone out already: nothing would ever deliver it again.
    if (platform::notify::ApplicationHasFinishedLaunching()) {
        if (callback) callback();
        return;
    }
    state.launchCallback = callback;
    state.launchObserver =
        platform::notify::AddObserver(platform::notify::kApplicationDidFinishLaunching, OnFinishedLaunching);
}

} // extern "C"
