// The menu tree: menus own their items, items own their submenus. Objects made by NewMenu,
// NewItem or CopyItem are detached until a menu or item adopts them.
#include "platform/menu.h"

#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/text.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace platform::menu {

// Keeps a tree in which menus and items alternate: unique_ptr links own downwards, while raw
// parent and menu pointers lead back up and change with each attach and detach. Inserting,
// detaching and setting a submenu move ownership between the caller's raw pointers and the tree,
// and refuse an object that is already attached or would close a cycle. A registry of live items
// answers whether an address still belongs to an item. Performing an action runs the callback
// first and then queues a notification, provided the item survived.
struct Menu {
    std::u16string title;
    std::vector<std::unique_ptr<MenuItem>> items;
    MenuItem* parent = nullptr; // the item whose submenu this is; null at the top or detached
};

namespace {
// Every item not yet freed: notifications carry items to observers that run later.
std::unordered_set<const MenuItem*>& LiveItems() {
    static std::unordered_set<const MenuItem*> items;
    return items;
}
} // namespace

struct MenuItem {
    MenuItem() { LiveItems().insert(this); }
    ~MenuItem() { LiveItems().erase(this); }
    // A copied item would skip the registration above; CopyOf makes a new item and copies the
    // fields instead.
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    std::u16string title;
    int tag = 0; // host command tag; 0 = none
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    std::unique_ptr<Menu> submenu;
    Menu* menu = nullptr; // the menu holding this item; null when detached
    std::function<void()> action;
};

namespace {

std::unique_ptr<Menu>& MainMenuStorage() {
    static std::unique_ptr<Menu> mainMenu;
    return mainMenu;
}

// True when menu is ancestor itself or lies in its tree; hanging ancestor below menu would then
// make the tree a cycle.
bool IsWithin(const Menu* menu, const Menu* ancestor) {
    // Climbs from a menu to the item that opens it and on to the menu holding that item; a missing
    // link at either step ends the walk, and a null menu is within nothing.
    for (const Menu* m = menu; m; m = m->parent ? m->parent->menu : nullptr) {
        if (m == ancestor) return true;
    }
    return false;
}

// The main menu has no parent either, so it is compared separately; otherwise it could be freed or
// hung below an item while its storage still owns it.
bool IsDetached(const Menu* menu) {
    return !menu->parent && menu != MainMenuStorage().get();
}

std::vector<std::unique_ptr<MenuItem>>::iterator Find(Menu* menu, const MenuItem* item) {
    return std::find_if(menu->items.begin(), menu->items.end(), [&](const auto& i) { return i.get() == item; });
}

// Declared ahead because CopyOf and CopyMenu call each other, one pair of calls per level of
// submenus.
std::unique_ptr<Menu> CopyMenu(const Menu& menu);

// The copy's menu pointer stays null, so it comes out detached. Everything below it is copied too,
// and no submenu is shared with the original.
std::unique_ptr<MenuItem> CopyOf(const MenuItem& item) {
    auto copy = std::make_unique<MenuItem>();
    copy->title = item.title;
    copy->tag = item.tag;
    copy->enabled = item.enabled;
    copy->checked = item.checked;
    copy->separator = item.separator;
    copy->action = item.action;
    if (item.submenu) {
        copy->submenu = CopyMenu(*item.submenu);
        // CopyMenu does not know the item above it and leaves parent null, so the link is made
        // here.
        copy->submenu->parent = copy.get();
    }
    return copy;
}

std::unique_ptr<Menu> CopyMenu(const Menu& menu) {
    auto copy = std::make_unique<Menu>();
    copy->title = menu.title;
    for (const auto& item : menu.items) {
        copy->items.push_back(CopyOf(*item));
        copy->items.back()->menu = copy.get();
    }
    return copy;
}

std::string Utf8(const std::u16string& text) {
    return text::Utf16ToUtf8(text).value_or("?");
}

// Writes one line per item, indented two spaces per level: a checked, enabled item "Save" with tag
// 7 at depth 1 becomes "  Save [7] (checked)".
void AppendOutline(const Menu& menu, int depth, std::string& out) {
    for (const auto& item : menu.items) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        if (item->separator) {
            out += "-----\n";
            continue;
        }
        out += Utf8(item->title);
        if (item->tag) out += " [" + std::to_string(item->tag) + "]";
        if (!item->enabled) out += " (disabled)";
        if (item->checked) out += " (checked)";
        out += "\n";
        if (item->submenu) AppendOutline(*item->submenu, depth + 1, out);
    }
}

} // namespace

// Creates the menu at the first request. The tree keeps ownership, and the pointer holds until
// ResetForTesting.
Menu* MainMenu() {
    auto& mainMenu = MainMenuStorage();
    if (!mainMenu) mainMenu = std::make_unique<Menu>();
    return mainMenu.get();
}

// Frees the whole old tree, so pointers into it become stale. Detached menus and items are not
// part of it and stay with their holders.
void ResetForTesting() {
    MainMenuStorage() = std::make_unique<Menu>();
}

// The caller owns the result until ItemSetSubmenu takes it or ReleaseDetached frees it.
Menu* NewMenu(const std::u16string& title) {
    auto* menu = new Menu;
    menu->title = title;
    return menu;
}

MenuItem* NewItem(const std::u16string& title, int tag) {
    auto* item = new MenuItem;
    item->title = title;
    item->tag = tag;
    return item;
}

MenuItem* NewSeparatorItem() {
    auto* item = new MenuItem;
    item->separator = true;
    return item;
}

MenuItem* CopyItem(const MenuItem* item) {
    return item ? CopyOf(*item).release() : nullptr;
}

void ReleaseDetached(MenuItem* item) {
    if (!item) return;
    // Deleting an item that a menu still holds would leave that menu's unique_ptr to free it a
    // second time.
    if (item->menu) {
        Log("ReleaseDetached: the menu item is still in a menu");
        return;
    }
    delete item;
}

void ReleaseDetached(Menu* menu) {
    if (!menu) return;
    if (!IsDetached(menu)) {
        Log("ReleaseDetached: the menu is still in the menu tree");
        return;
    }
    delete menu;
}

std::u16string MenuTitle(const Menu* menu) {
    return menu ? menu->title : std::u16string();
}

void MenuSetTitle(Menu* menu, const std::u16string& title) {
    if (menu) menu->title = title;
}

int MenuItemCount(const Menu* menu) {
    return menu ? static_cast<int>(menu->items.size()) : 0;
}

MenuItem* MenuItemAt(const Menu* menu, int index) {
    if (!menu || index < 0 || static_cast<size_t>(index) >= menu->items.size()) return nullptr;
    return menu->items[static_cast<size_t>(index)].get();
}

int MenuIndexOfItem(const Menu* menu, const MenuItem* item) {
    if (!menu || !item || item->menu != menu) return -1;
    // The const_cast only lets this share Find; nothing in the menu is changed.
    const auto it = Find(const_cast<Menu*>(menu), item);
    return it == menu->items.end() ? -1 : static_cast<int>(it - menu->items.begin());
}

// On success the menu owns the item; when the call is refused, ownership stays with the caller.
void MenuInsertItem(Menu* menu, MenuItem* item, int index) {
    if (!menu || !item) return;
    if (item->menu) {
        Log("MenuInsertItem: the menu item is already in a menu");
        return;
    }
    // The item is in no menu at this point, so a cycle can only come from its own submenu already
    // containing the target menu.
    if (item->submenu && IsWithin(menu, item->submenu.get())) {
        Log("MenuInsertItem: the menu item's submenu holds the menu");
        return;
    }
    const int count = MenuItemCount(menu);
    // Positions out of range are pulled in: with 3 items, -1 becomes 0 and 9 becomes 3, which
    // appends.
    const auto at = static_cast<size_t>(std::clamp(index, 0, count));
    item->menu = menu;
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::unique_ptr<MenuItem>(item));
}

void MenuAppendItem(Menu* menu, MenuItem* item) {
    MenuInsertItem(menu, item, MenuItemCount(menu));
}

// Frees the item together with its submenu. If it is not in this menu, the detach gives null and
// the release does nothing.
void MenuRemoveItem(Menu* menu, MenuItem* item) {
    ReleaseDetached(MenuDetachItem(menu, item));
}

MenuItem* MenuDetachItem(Menu* menu, MenuItem* item) {
    if (!menu || !item || item->menu != menu) return nullptr;
    const auto it = Find(menu, item);
    if (it == menu->items.end()) return nullptr;
    // Released before the erase, which would otherwise delete the item along with its slot.
    MenuItem* detached = it->release();
    menu->items.erase(it);
    detached->menu = nullptr;
    return detached;
}

Menu* MenuSupermenu(const Menu* menu) {
    return menu && menu->parent ? menu->parent->menu : nullptr;
}

MenuItem* MenuParentItem(const Menu* menu) {
    return menu ? menu->parent : nullptr;
}

std::u16string ItemTitle(const MenuItem* item) {
    return item ? item->title : std::u16string();
}

void ItemSetTitle(MenuItem* item, const std::u16string& title) {
    if (item) item->title = title;
}

int ItemTag(const MenuItem* item) {
    return item ? item->tag : 0;
}

void ItemSetTag(MenuItem* item, int tag) {
    if (item) item->tag = tag;
}

bool ItemIsSeparator(const MenuItem* item) {
    return item && item->separator;
}

bool ItemEnabled(const MenuItem* item) {
    return item && item->enabled;
}

void ItemSetEnabled(MenuItem* item, bool enabled) {
    if (item) item->enabled = enabled;
}

bool ItemChecked(const MenuItem* item) {
    return item && item->checked;
}

void ItemSetChecked(MenuItem* item, bool checked) {
    if (item) item->checked = checked;
}

Menu* ItemSubmenu(const MenuItem* item) {
    return item ? item->submenu.get() : nullptr;
}

void ItemSetSubmenu(MenuItem* item, Menu* submenu) {
    // Setting the current submenu again changes nothing; without this test it would be refused
    // below as already attached, and logged.
    if (!item || (submenu && submenu == item->submenu.get())) return;
    // The first test rules out a menu that something else owns, the second a detached menu whose
    // tree already contains this item. A refused submenu stays with the caller.
    if (submenu && (!IsDetached(submenu) || IsWithin(item->menu, submenu))) {
        Log("ItemSetSubmenu: the menu is already in the menu tree or holds the item");
        return;
    }
    // Frees the previous submenu and its items; a null submenu therefore just removes the current
    // one.
    item->submenu.reset(submenu);
    if (submenu) submenu->parent = item;
}

Menu* ItemMenu(const MenuItem* item) {
    return item ? item->menu : nullptr;
}

// Points into the item, so the result must not be used after the item is freed. An empty action
// gives null, like a missing item.
const std::function<void()>* ItemAction(const MenuItem* item) {
    return item && item->action ? &item->action : nullptr;
}

void ItemSetAction(MenuItem* item, std::function<void()> action) {
    if (item) item->action = std::move(action);
}

bool ItemPerformAction(MenuItem* item) {
    if (!item || !item->action) return false;
    // A copy: the action may change or free the item.
    const auto action = item->action;
    // Filled in before the action runs, while the item can surely be read, so it records the menu
    // that held the item at that moment.
    notify::Notification notification;
    notification.name = notify::kMenuDidSendAction;
    notification.object = item->menu;
    notification.userInfo["MenuItem"] = item;
    action();
    // If the action freed the item, no notification is queued, but the result is still true
    // because the action ran. Observers run later from the main queue, when the item may be gone
    // again.
    if (ItemExists(item)) notify::Post(notification);
    return true;
}

// Looks up the address without reading through it, so a pointer to a freed item may be passed.
bool ItemExists(const MenuItem* item) {
    return item && LiveItems().count(item) != 0;
}

std::string Outline(const Menu* menu) {
    std::string out;
    if (menu) AppendOutline(*menu, 0, out);
    return out;
}

} // namespace platform::menu
