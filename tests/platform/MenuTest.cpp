/*
 * Exercises the menu tree: building, inserting, detaching, copying, freeing, refusing misuse, and
 * announcing performed actions. The fixture hangs two submenus below the main menu, and most cases
 * change that tree and compare its text outline with the expected one. Items and menus are raw
 * pointers with a single owner: a parent frees what hangs below it, while detached pieces belong
 * to the test until they are attached or released. Notifications about actions go through the main
 * queue, so a case sees them after draining it.
 */
#include "PlatformTest.h"

#include "platform/log.h"
#include "platform/menu.h"
#include "platform/notifications.h"

namespace platform::testing {
namespace {

using namespace platform::menu;

class Menus : public PlatformTest {
protected:
    // Main menu:  File > {Open... [1], -----, Close [2]}   Plug-ins [608] > {Alpha [10], Beta [11]}
    void SetUp() override {
        // The base goes first because its reset empties the main menu; items added earlier would
        // be lost.
        PlatformTest::SetUp();
        file_ = AppendSubmenu(MainMenu(), u"File", 0);
        MenuAppendItem(file_, NewItem(u"Open...", 1));
        MenuAppendItem(file_, NewSeparatorItem());
        MenuAppendItem(file_, NewItem(u"Close", 2));
        plugins_ = AppendSubmenu(MainMenu(), u"Plug-ins", 608);
        MenuAppendItem(plugins_, NewItem(u"Alpha", 10));
        MenuAppendItem(plugins_, NewItem(u"Beta", 11));
    }

    // Hangs a new item with its own submenu below the menu and returns the submenu. The item owns
    // the submenu and the menu owns the item, so the caller must not release the result.
    static Menu* AppendSubmenu(Menu* menu, const std::u16string& title, int tag) {
        MenuItem* item = NewItem(title, tag);
        ItemSetSubmenu(item, NewMenu(title));
        MenuAppendItem(menu, item);
        return ItemSubmenu(item);
    }

    // Borrowed pointers into the tree. They dangle once their item is removed, their submenu is
    // replaced or the menus are reset, so a case that does this must not use them afterwards.
    Menu* file_ = nullptr;
    Menu* plugins_ = nullptr;
};

// "File" has the tag 0, which the outline leaves out; other tags appear in brackets.
TEST_F(Menus, OutlineShowsTheTreeWithTagsSeparatorsAndStates) {
    ItemSetEnabled(MenuItemAt(plugins_, 0), false);
    ItemSetChecked(MenuItemAt(plugins_, 1), true);
    EXPECT_EQ(Outline(MainMenu()), "File\n"
                                   "  Open... [1]\n"
                                   "  -----\n"
                                   "  Close [2]\n"
                                   "Plug-ins [608]\n"
                                   "  Alpha [10] (disabled)\n"
                                   "  Beta [11] (checked)\n");
}

TEST_F(Menus, ItemsKnowTheirMenusAndSubmenusTheirParents) {
    MenuItem* pluginsItem = MenuItemAt(MainMenu(), 1);
    MenuItem* alpha = MenuItemAt(plugins_, 0);
    EXPECT_EQ(ItemMenu(alpha), plugins_);
    EXPECT_EQ(MenuParentItem(plugins_), pluginsItem);
    EXPECT_EQ(MenuSupermenu(plugins_), MainMenu());
    EXPECT_EQ(MenuSupermenu(MainMenu()), nullptr);
    EXPECT_EQ(MenuIndexOfItem(plugins_, alpha), 0);
    EXPECT_EQ(MenuIndexOfItem(file_, alpha), -1);
    // The menu holds two items, at 0 and 1, so 2 is the first index past the end. Both this and a
    // negative index answer null instead of failing.
    EXPECT_EQ(MenuItemAt(plugins_, 2), nullptr);
    EXPECT_EQ(MenuItemAt(plugins_, -1), nullptr);
    EXPECT_TRUE(ItemIsSeparator(MenuItemAt(file_, 1)));
}

struct InsertCase {
    const char* what;
    int index;
    std::string outline;
};

class MenuInsert : public Menus, public ::testing::WithParamInterface<InsertCase> {};

// The menu starts with two items, so valid positions run from 0 to 2: -5 becomes 0, and 99 becomes
// 2, which appends.
TEST_P(MenuInsert, PlacesTheItemAtTheClampedIndex) {
    const auto& c = GetParam();
    MenuInsertItem(plugins_, NewItem(u"New", 12), c.index);
    EXPECT_EQ(Outline(plugins_), c.outline) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MenuInsert,
    ::testing::Values(InsertCase{"index 0 goes first", 0, "New [12]\nAlpha [10]\nBeta [11]\n"},
                      InsertCase{"index 1 goes between", 1, "Alpha [10]\nNew [12]\nBeta [11]\n"},
                      InsertCase{"the count appends", 2, "Alpha [10]\nBeta [11]\nNew [12]\n"},
                      InsertCase{"a negative index goes first", -5, "New [12]\nAlpha [10]\nBeta [11]\n"},
                      InsertCase{"an index past the end appends", 99, "Alpha [10]\nBeta [11]\nNew [12]\n"}));

TEST_F(Menus, DetachedItemsMoveBetweenMenus) {
    // Detaching takes the item out without freeing it. The test holds it until the insert below
    // hands it to the other menu, so nothing is left to release.
    MenuItem* beta = MenuDetachItem(plugins_, MenuItemAt(plugins_, 1));
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(ItemMenu(beta), nullptr);
    EXPECT_EQ(MenuItemCount(plugins_), 1);
    EXPECT_EQ(MenuDetachItem(plugins_, beta), nullptr) << "no longer in that menu";
    MenuInsertItem(file_, beta, 0);
    EXPECT_EQ(ItemMenu(beta), file_);
    EXPECT_EQ(Outline(file_), "Beta [11]\nOpen... [1]\n-----\nClose [2]\n");
}

TEST_F(Menus, RemovingAnItemFreesItWithItsSubmenu) {
    // This also frees the submenu, so plugins_ must not be used from here on.
    MenuRemoveItem(MainMenu(), MenuItemAt(MainMenu(), 1));
    EXPECT_EQ(Outline(MainMenu()), "File\n  Open... [1]\n  -----\n  Close [2]\n");
    // The sanitizer run shows nothing of the removed branch leaks.
}

// The copy takes over title, tag, states, action and submenu, but has no menu. Its submenu is a
// new one whose parent is the copy, so later changes on one side do not reach the other.
TEST_F(Menus, CopyIsDetachedAndDeep) {
    bool ran = false;
    MenuItem* pluginsItem = MenuItemAt(MainMenu(), 1);
    ItemSetAction(pluginsItem, [&ran] { ran = true; });
    ItemSetChecked(pluginsItem, true);
    ItemSetEnabled(pluginsItem, false);

    MenuItem* copy = CopyItem(pluginsItem);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ItemMenu(copy), nullptr);
    EXPECT_EQ(ItemTitle(copy), u"Plug-ins");
    EXPECT_EQ(ItemTag(copy), 608);
    EXPECT_TRUE(ItemChecked(copy));
    EXPECT_FALSE(ItemEnabled(copy));
    ASSERT_NE(ItemSubmenu(copy), nullptr);
    EXPECT_NE(ItemSubmenu(copy), plugins_);
    EXPECT_EQ(MenuParentItem(ItemSubmenu(copy)), copy);
    EXPECT_EQ(Outline(ItemSubmenu(copy)), Outline(plugins_));

    // Takes Alpha out of the copied submenu; a shallow copy would lose it from the original too,
    // leaving a count of 1 instead of 2.
    MenuRemoveItem(ItemSubmenu(copy), MenuItemAt(ItemSubmenu(copy), 0));
    EXPECT_EQ(MenuItemCount(plugins_), 2) << "the original keeps its items";
    // The copy is disabled and the action runs all the same: performing an action does not look at
    // the enabled state.
    EXPECT_TRUE(ItemPerformAction(copy));
    EXPECT_TRUE(ran) << "the copy runs the same action";
    // The copy was not put into a menu, so no parent frees it.
    ReleaseDetached(copy);
}

TEST_F(Menus, SettingASubmenuFreesThePreviousOne) {
    MenuItem* pluginsItem = MenuItemAt(MainMenu(), 1);
    Menu* replacement = NewMenu(u"Other");
    MenuAppendItem(replacement, NewItem(u"Gamma", 20));
    // Ownership of the replacement passes to the item, so the test does not release it.
    ItemSetSubmenu(pluginsItem, replacement);
    plugins_ = nullptr; // freed
    EXPECT_EQ(ItemSubmenu(pluginsItem), replacement);
    EXPECT_EQ(Outline(MainMenu()), "File\n  Open... [1]\n  -----\n  Close [2]\nPlug-ins [608]\n  Gamma [20]\n");
    // Null clears the submenu and frees the replacement.
    ItemSetSubmenu(pluginsItem, nullptr);
    EXPECT_EQ(ItemSubmenu(pluginsItem), nullptr);
}

struct MisuseCase {
    const char* what;
    // The menus come in as arguments because the cases are built before a fixture, and thus a
    // tree, exists.
    std::function<void(Menu* file, Menu* plugins)> misuse;
};

class MenuMisuse : public Menus, public ::testing::WithParamInterface<MisuseCase> {};

// A refused call shows in two ways: the outline is the same before and after, and something was
// logged.
TEST_P(MenuMisuse, IsRefusedLoggedAndLeavesTheTreeAsItWas) {
    const auto& c = GetParam();
    const std::string before = Outline(MainMenu());
    c.misuse(file_, plugins_);
    EXPECT_EQ(Outline(MainMenu()), before) << c.what;
    EXPECT_FALSE(CapturedLog().empty()) << c.what;
}

// Each case would break single ownership. An item or submenu with two parents would be freed
// twice, and a released piece that still hangs in the tree would leave a dangling pointer in its
// parent.
INSTANTIATE_TEST_SUITE_P(
    Menus, MenuMisuse,
    ::testing::Values(MisuseCase{"inserting an item that is in another menu",
                                 [](Menu* file, Menu* plugins) { MenuAppendItem(file, MenuItemAt(plugins, 0)); }},
                      MisuseCase{"giving an item a submenu that is in the tree",
                                 [](Menu* file, Menu* plugins) { ItemSetSubmenu(MenuItemAt(file, 0), plugins); }},
                      MisuseCase{"giving an item its own menu as submenu",
                                 [](Menu* file, Menu*) {
                                     // Giving "Open..." the menu it sits in would close a loop,
                                     // File > Open... > File.
                                     MenuItem* open = MenuItemAt(file, 0);
                                     ItemSetSubmenu(open, ItemMenu(open));
                                 }},
                      MisuseCase{"releasing an item that is in a menu",
                                 [](Menu*, Menu* plugins) { ReleaseDetached(MenuItemAt(plugins, 0)); }},
                      MisuseCase{"releasing a menu that is in the tree",
                                 [](Menu*, Menu* plugins) { ReleaseDetached(plugins); }},
                      MisuseCase{"releasing the main menu", [](Menu*, Menu*) { ReleaseDetached(MainMenu()); }}));

// Tries to close an ownership loop from both sides: first by setting a submenu, then by appending
// an item. These pieces are outside the main menu, so the check cannot depend on being reachable
// from there.
TEST_F(Menus, AMenuIsNeverHungBelowItself) {
    Menu* loose = NewMenu(u"Loose");
    MenuItem* holder = NewItem(u"Holder");
    MenuAppendItem(loose, holder);
    ItemSetSubmenu(holder, loose); // the menu would own itself
    EXPECT_EQ(ItemSubmenu(holder), nullptr);

    MenuItem* outer = NewItem(u"Outer");
    ItemSetSubmenu(outer, NewMenu(u"Inner"));
    MenuAppendItem(ItemSubmenu(outer), outer); // the item would hold the menu that holds it
    EXPECT_EQ(ItemMenu(outer), nullptr);
    EXPECT_EQ(MenuItemCount(ItemSubmenu(outer)), 0);
    // One message for each of the two refused calls.
    EXPECT_EQ(CapturedLog().size(), 2u);
    // Both refusals left plain trees, Outer > Inner and Loose > Holder, so releasing the two roots
    // frees all four pieces.
    ReleaseDetached(outer);
    ReleaseDetached(loose);
}

TEST_F(Menus, PerformingAnActionPostsTheMenuNotificationWithTheItem) {
    int runs = 0;
    MenuItem* alpha = MenuItemAt(plugins_, 0);
    ItemSetAction(alpha, [&runs] { ++runs; });
    std::vector<notify::Notification> seen;
    // The observer writes to a local by reference, so the queue has to be drained within this
    // test; the reset in TearDown drops the observer.
    notify::AddObserver(notify::kMenuDidSendAction, [&seen](const notify::Notification& n) { seen.push_back(n); });

    EXPECT_TRUE(ItemPerformAction(alpha));
    EXPECT_EQ(runs, 1) << "the action runs at once";
    EXPECT_TRUE(seen.empty()) << "the notification waits for the main queue";
    notify::DrainMainQueue();
    ASSERT_EQ(seen.size(), 1u);
    // The notification's object is the menu holding the item; the item itself travels in userInfo
    // under "MenuItem".
    EXPECT_EQ(seen[0].object, plugins_);
    EXPECT_EQ(seen[0].userInfo.at("MenuItem"), alpha);

    // Without an action the call answers false and posts nothing, as the empty drain below
    // confirms.
    EXPECT_FALSE(ItemPerformAction(MenuItemAt(plugins_, 1))) << "an item without an action";
    EXPECT_EQ(notify::DrainMainQueue(), 0);
}

// A queued notification carries a bare item pointer that may outlive its item. Observers have to
// ask ItemExists before they use it.
TEST_F(Menus, ObserversCanTellWhetherTheItemTheyGetStillExists) {
    MenuItem* alpha = MenuItemAt(plugins_, 0);
    MenuItem* beta = MenuItemAt(plugins_, 1);
    ItemSetAction(alpha, [] {});
    // Beta removes itself while its own action is running, which the menu code has to survive.
    ItemSetAction(beta, [this, beta] { MenuRemoveItem(plugins_, beta); });
    std::vector<bool> existed;
    notify::AddObserver(notify::kMenuDidSendAction, [&existed](const notify::Notification& n) {
        existed.push_back(ItemExists(static_cast<MenuItem*>(n.userInfo.at("MenuItem"))));
    });
    EXPECT_TRUE(ItemPerformAction(alpha));
    MenuRemoveItem(plugins_, alpha);      // freed before the notification is delivered
    EXPECT_TRUE(ItemPerformAction(beta)); // frees itself: nothing is posted
    // Alpha's notification is still delivered although alpha is gone, so the single recorded
    // answer is false.
    EXPECT_EQ(notify::DrainMainQueue(), 1);
    EXPECT_EQ(existed, std::vector<bool>{false});
    EXPECT_FALSE(ItemExists(nullptr));
    EXPECT_TRUE(ItemExists(MenuItemAt(file_, 0)));
}

TEST_F(Menus, ResetLeavesAnEmptyMainMenu) {
    // Resets the menus alone; file_ and plugins_ point to freed menus afterwards.
    ResetForTesting();
    EXPECT_EQ(MenuItemCount(MainMenu()), 0);
    EXPECT_EQ(Outline(MainMenu()), "");
}

} // namespace
} // namespace platform::testing
