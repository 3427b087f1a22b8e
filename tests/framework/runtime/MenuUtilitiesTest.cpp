// The menu-bar helpers on a small menu bar whose "Plug-ins" item carries the host's tag 608.
#include "FrameworkTest.h"

#include "platform/menu.h"
#include "platform/notifications.h"
#include "platform/window.h"
#include "runtime/MenuUtilities.h"
#include "testsupport/HostText.h"

#include <string>
#include <vector>

using testsupport::U16;

namespace {

namespace pm = platform::menu;
namespace ui = platform::ui;

// Only reinterprets the pointer, so the text must outlive its use; the string literals passed here
// live for the whole program.
const eUniChar16* U(const char16_t* text) {
    return reinterpret_cast<const eUniChar16*>(text);
}
// The listener and launch callbacks are plain functions that cannot capture the fixture, so what
// they record lives in globals that SetUp clears.
std::vector<int> gTags;
int gLaunches = 0;
void RecordTag(int tag) {
    gTags.push_back(tag);
}
// Records the tag negated, so one list shows which listener ran: Undo gives 101 through RecordTag
// and -101 through this one.
void RecordOtherTag(int tag) {
    gTags.push_back(-tag);
}
void RecordLaunch() {
    ++gLaunches;
}

// Each test works on the same small menu bar. Items made by Add log their tag in performed when
// run, so a test can check both where an item ended up and whether its action survived.
class MenuUtilitiesTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        gTags.clear();
        gLaunches = 0;
        BuildMenuBar();
    }

    // Edit (Undo, Redo) and Plug-ins [608] (the manager, a separator, three Kestrune items, a
    // separator, another plug-in).
    void BuildMenuBar() {
        // Also called inside the table loops, where each case needs an untouched bar. Menu
        // pointers taken before the call belong to the old bar; edit and plugInMenu are set anew
        // below.
        pm::ResetForTesting();
        pm::Menu* main = pm::MainMenu();
        edit = AddSubmenu(main, u"Edit");
        Add(edit, u"Undo", 101);
        Add(edit, u"Redo", 102);
        // Tests reach this item as index 1 of the main menu, after Edit, and clear or move its tag
        // to make the plug-in menu impossible to find.
        pm::MenuItem* plugIns = pm::NewItem(u"Plug-ins", kPlugInMenuItemTag);
        plugInMenu = pm::NewMenu(u"Plug-ins");
        pm::ItemSetSubmenu(plugIns, plugInMenu);
        pm::MenuAppendItem(main, plugIns);
        // Tag 0 prints without brackets in an outline, and the listener test relies on it as a
        // command that is not reported. The menu's indices are 0 for this item, 2 to 4 for the
        // Kestrune items and 6 for the last plug-in.
        Add(plugInMenu, u"Plug-in Manager", 0);
        pm::MenuAppendItem(plugInMenu, pm::NewSeparatorItem());
        // All three titles begin with "Tavi 6.10 Kestrune", so a search for that prefix has
        // several candidates and must settle on the first, 2001.
        Add(plugInMenu, u"Tavi 6.10 Kestrune...", 2001);
        Add(plugInMenu, u"Tavi 6.10 Kestrune Beta", 2002);
        Add(plugInMenu, u"Tavi 6.10 Kestrune Gamma...", 2003);
        pm::MenuAppendItem(plugInMenu, pm::NewSeparatorItem());
        Add(plugInMenu, u"Other Plug-in", 2004);
    }

    // The listener outlasts a test, and an installed one is not replaced by a later install; left
    // in place, it would keep the next test's listener out.
    void TearDown() override {
        MenuUtilities_RemoveMenuListener();
        FrameworkTest::TearDown();
    }

    // Returns the submenu, not the item that holds it; a test that needs the holder asks for the
    // menu's parent item.
    static pm::Menu* AddSubmenu(pm::Menu* menu, const std::u16string& title) {
        pm::MenuItem* item = pm::NewItem(title);
        pm::Menu* submenu = pm::NewMenu(title);
        pm::ItemSetSubmenu(item, submenu);
        pm::MenuAppendItem(menu, item);
        return submenu;
    }

    // The action captures the fixture, so an item made here may be performed only while its test
    // is running.
    pm::MenuItem* Add(pm::Menu* menu, const std::u16string& title, int tag) {
        pm::MenuItem* item = pm::NewItem(title, tag);
        pm::ItemSetAction(item, [this, tag] { performed.push_back(tag); });
        pm::MenuAppendItem(menu, item);
        return item;
    }

    // An outline has one line per item: the title, then the tag in brackets unless it is 0, with
    // two more spaces of indent per submenu level and "-----" for a separator.
    static std::string Outline(const pm::Menu* menu) { return pm::Outline(menu); }
    static std::string Bar() { return pm::Outline(pm::MainMenu()); }

    // Gathers the first item with the prefix into a submenu "Kestrune" under the new title
    // "Split". With the flag true, the copy of "Tavi 6.10 Kestrune..." is expected as "Split...";
    // the test that passes false expects its title without dots.
    void* Gather(int placement, const char16_t* prefix = u"Tavi 6.10 Kestrune") {
        return MenuUtilities_CreateSubmenuFor(nullptr, U(u"Kestrune"), U(u"Split"), U(prefix), true, placement);
    }

    pm::Menu* edit = nullptr;
    pm::Menu* plugInMenu = nullptr;
    // Tags of the performed items in order. BuildMenuBar does not clear it, so a loop over cases
    // must do so itself.
    std::vector<int> performed;
};

struct PlacementCase {
    const char* what;
    int placement;
    const char* plugInMenuAfter;
    // Whether the submenu hangs from the last item of the main menu afterwards.
    bool newTopLevelMenu;
};

TEST_F(MenuUtilitiesTest, CreateSubmenuPlacesTheGatheredItem) {
    const PlacementCase cases[] = {
        {"0: where the item was", 0,
         "Plug-in Manager\n-----\nKestrune\n  Split... [2001]\nTavi 6.10 Kestrune Beta [2002]\n"
         "Tavi 6.10 Kestrune Gamma... [2003]\n-----\nOther Plug-in [2004]\n",
         false},
        {"1: a new menu of the main menu", 1,
         "Plug-in Manager\n-----\nTavi 6.10 Kestrune Beta [2002]\nTavi 6.10 Kestrune Gamma... [2003]\n-----\n"
         "Other Plug-in [2004]\n",
         true},
        {"2: between a new separator and the next separator", 2,
         "Plug-in Manager\n-----\nTavi 6.10 Kestrune Beta [2002]\nTavi 6.10 Kestrune Gamma... [2003]\n-----\n"
         "Kestrune\n  Split... [2001]\n-----\nOther Plug-in [2004]\n",
         false},
    };
    for (const auto& c : cases) {
        // Gathering takes the item out of the plug-in menu, so each placement needs a fresh bar.
        BuildMenuBar();
        void* submenu = Gather(c.placement);
        ASSERT_NE(submenu, nullptr) << c.what;
        EXPECT_EQ(Outline(plugInMenu), c.plugInMenuAfter) << c.what;
        EXPECT_EQ(Outline(static_cast<pm::Menu*>(submenu)), "Split... [2001]\n") << c.what;
        // Placement 1 appends its holder to the main menu. For 0 and 2 the last item is still
        // "Plug-ins", whose submenu is plugInMenu, so the comparison below is false.
        const pm::MenuItem* last = pm::MenuItemAt(pm::MainMenu(), pm::MenuItemCount(pm::MainMenu()) - 1);
        EXPECT_EQ(pm::ItemSubmenu(last) == submenu, c.newTopLevelMenu) << c.what;
        // The copy keeps the command's action.
        pm::ItemPerformAction(pm::MenuItemAt(static_cast<pm::Menu*>(submenu), 0));
        EXPECT_EQ(performed, std::vector<int>{2001}) << c.what;
        performed.clear();
    }
}

// "Other Plug-in" is the last item and no separator follows it. The new separator and the submenu
// therefore go to the end, and the separator that stood before the item now touches the new one.
TEST_F(MenuUtilitiesTest, PlacementAfterTheLastSeparatorAppendsAtTheEnd) {
    void* submenu = MenuUtilities_CreateSubmenuFor(nullptr, U(u"Other"), U(u"Other"), U(u"Other Plug-in"), false, 2);
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(Outline(plugInMenu),
              "Plug-in Manager\n-----\nTavi 6.10 Kestrune... [2001]\nTavi 6.10 Kestrune Beta [2002]\n"
              "Tavi 6.10 Kestrune Gamma... [2003]\n-----\n-----\nOther\n  Other [2004]\n");
}

TEST_F(MenuUtilitiesTest, CreateSubmenuChangesNothingWhenItCannotGather) {
    // The whole bar is compared, not just the plug-in menu, so a stray top-level menu would show
    // up too.
    const std::string before = Bar();
    EXPECT_EQ(Gather(3), nullptr) << "an unknown placement";
    EXPECT_EQ(Gather(-1), nullptr) << "a negative placement";
    EXPECT_EQ(Gather(0, u"Tavi 6.10 Yarrowen"), nullptr) << "no item with the prefix";
    EXPECT_EQ(Bar(), before);

    // Gathered once: the submenu item is titled differently from its copy and is never a match.
    ASSERT_NE(MenuUtilities_CreateSubmenuFor(nullptr, U(u"Tavi 6.10 Kestrune..."), U(u"Split"),
                                             U(u"Tavi 6.10 Kestrune"), true, 0),
              nullptr);
    const std::string grouped = Bar();
    // The holder is the only item whose title begins with "Tavi 6.10 Kestrune...": Beta and Gamma
    // have a space where the dots are. A null answer therefore shows that an item with a submenu
    // is passed over.
    EXPECT_EQ(MenuUtilities_CreateSubmenuFor(nullptr, U(u"X"), U(u"Y"), U(u"Tavi 6.10 Kestrune..."), false, 0),
              nullptr);
    EXPECT_EQ(Bar(), grouped);
}

TEST_F(MenuUtilitiesTest, WithoutAPlugInMenuNothingIsGathered) {
    pm::ItemSetTag(pm::MenuItemAt(pm::MainMenu(), 1), 0);
    EXPECT_EQ(Gather(0), nullptr);
    pm::ItemSetTag(pm::MenuItemAt(plugInMenu, 0), kPlugInMenuItemTag); // tagged, but leads nowhere
    EXPECT_EQ(Gather(0), nullptr);
    // Edit is only the target here. With no menu given to search, the helper looks in the plug-in
    // menu, which cannot be found, so Beta stays where it is although the bar holds it.
    EXPECT_EQ(MenuUtilities_FindItemByNameAndAppend(edit, U(u"Beta"), U(u"Tavi 6.10 Kestrune "), nullptr, nullptr), 0);
    EXPECT_EQ(MenuUtilities_UpdatePlugInMenuName(nullptr, U(u"Other"), U(u"New"), nullptr, 0), nullptr);
}

struct MoveCase {
    const char* what;
    // Compared with the part of the title after the prefix: "Beta" with "Tavi 6.10 Kestrune "
    // finds "Tavi 6.10 Kestrune Beta".
    const char16_t* name;
    const char16_t* prefix;
    const char16_t* newTitle;
    const char* moved; // the submenu afterwards; null: nothing moved
};

TEST_F(MenuUtilitiesTest, FindItemByNameAndAppendMovesALeafItemIntoTheSubmenu) {
    const MoveCase cases[] = {
        {"a prefix is cut from the title", u"Beta", u"Tavi 6.10 Kestrune ", nullptr, "Beta [2002]\n"},
        {"a new title replaces the title", u"Beta", u"Tavi 6.10 Kestrune ", u"Second", "Second [2002]\n"},
        {"without prefix the title stays", u"Other Plug-in", nullptr, nullptr, "Other Plug-in [2004]\n"},
        {"the name is matched by its beginning", u"Gam", u"Tavi 6.10 Kestrune ", nullptr, "Gamma... [2003]\n"},
        {"no such item", u"Delta", u"Tavi 6.10 Kestrune ", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        BuildMenuBar();
        void* submenu = Gather(0);
        // Counted after gathering, which at placement 0 swaps one item for another and leaves
        // seven. A move then leaves 7 - 1 = 6, and a failed search 7 - 0 = 7.
        const int before = pm::MenuItemCount(plugInMenu);
        const int moved = MenuUtilities_FindItemByNameAndAppend(submenu, U(c.name), c.prefix ? U(c.prefix) : nullptr,
                                                                nullptr, c.newTitle ? U(c.newTitle) : nullptr);
        EXPECT_EQ(moved, c.moved ? 1 : 0) << c.what;
        EXPECT_EQ(pm::MenuItemCount(plugInMenu), before - moved) << c.what;
        EXPECT_EQ(Outline(static_cast<pm::Menu*>(submenu)), std::string("Split... [2001]\n") + (c.moved ? c.moved : ""))
            << c.what;
    }
}

TEST_F(MenuUtilitiesTest, FindItemByNameAndAppendSearchesTheGivenMenu) {
    pm::Menu* target = pm::NewMenu(u"Target");
    pm::MenuItem* holder = pm::NewItem(u"Target");
    pm::ItemSetSubmenu(holder, target);
    pm::MenuAppendItem(pm::MainMenu(), holder);
    // Beta exists in the plug-in menu, but the search is confined to Edit, so nothing moves.
    EXPECT_EQ(MenuUtilities_FindItemByNameAndAppend(target, U(u"Beta"), U(u"Tavi 6.10 Kestrune "), edit, nullptr), 0);
    EXPECT_EQ(MenuUtilities_FindItemByNameAndAppend(target, U(u"Redo"), nullptr, edit, nullptr), 1);
    EXPECT_EQ(Outline(edit), "Undo [101]\n");
    EXPECT_EQ(Outline(target), "Redo [102]\n");
}

// The answer is the menu that holds the renamed item, not the item, which is how the test tells
// the two levels apart.
TEST_F(MenuUtilitiesTest, UpdatePlugInMenuNameRenamesByPrefixOrExactTitle) {
    void* submenu = Gather(0);
    pm::Menu* deeper = static_cast<pm::Menu*>(MenuUtilities_AppendSubmenu(submenu, U(u"More")));
    pm::MenuAppendItem(deeper, pm::NewItem(u"Split"));

    // Exact: only the deeper "Split" has exactly that title; the gathered one is "Split...".
    EXPECT_EQ(MenuUtilities_UpdatePlugInMenuName(nullptr, U(u"Split"), U(u"Cut"), nullptr, 1), deeper);
    EXPECT_EQ(Outline(static_cast<pm::Menu*>(submenu)), "Split... [2001]\nMore\n  Cut\n");

    // Prefix: every title beginning with the text; the deeper menu is the last one renamed.
    EXPECT_EQ(MenuUtilities_UpdatePlugInMenuName(nullptr, U(u"Split"), U(u"Part"), nullptr, 0), submenu);
    // The whole title is replaced, not just the matching beginning, so Beta and Gamma both become
    // "K" and keep their tags. The holder "Kestrune" does not begin with the prefix and stays.
    EXPECT_EQ(MenuUtilities_UpdatePlugInMenuName(nullptr, U(u"Tavi 6.10 Kestrune"), U(u"K"), nullptr, 0), plugInMenu);
    EXPECT_EQ(Outline(plugInMenu), "Plug-in Manager\n-----\nKestrune\n  Part [2001]\n  More\n    Cut\nK [2002]\n"
                                   "K [2003]\n-----\nOther Plug-in [2004]\n");
    EXPECT_EQ(MenuUtilities_UpdatePlugInMenuName(nullptr, U(u"Nothing"), U(u"X"), nullptr, 0), nullptr);
}

// Two menus now hold an "Other Plug-in". The fourth argument names an item that must stand in the
// same menu, and only the submenu has "Split...".
TEST_F(MenuUtilitiesTest, UpdatePlugInMenuNameWithAParentTitleRenamesOnlyBesideIt) {
    void* submenu = Gather(0);
    pm::MenuAppendItem(static_cast<pm::Menu*>(submenu), pm::NewItem(u"Other Plug-in"));
    EXPECT_EQ(MenuUtilities_UpdatePlugInMenuName(nullptr, U(u"Other Plug-in"), U(u"Renamed"), U(u"Split..."), 1),
              submenu);
    EXPECT_EQ(Outline(static_cast<pm::Menu*>(submenu)), "Split... [2001]\nRenamed\n");
    // The index is still 6 because gathering at placement 0 puts the holder exactly where the item
    // was.
    EXPECT_EQ(pm::ItemTitle(pm::MenuItemAt(plugInMenu, 6)), u"Other Plug-in");
}

TEST_F(MenuUtilitiesTest, FindEnclosingMenuNameAnswersTheMenuOfTheLeaf) {
    void* submenu = Gather(0);
    // The name is matched by its beginning: the leaf is titled "Split...".
    EXPECT_EQ(MenuUtilities_FindEnclosingMenuName(nullptr, U(u"Split")), submenu);
    EXPECT_EQ(MenuUtilities_FindEnclosingMenuName(nullptr, U(u"Other")), plugInMenu);
    EXPECT_EQ(MenuUtilities_FindEnclosingMenuName(nullptr, U(u"Undo")), nullptr) << "outside the plug-in menu";
    // Only a top-level item 608 counts.
    pm::ItemSetTag(pm::MenuItemAt(pm::MainMenu(), 1), 0);
    // Undo now carries the tag, but it lies one level down in Edit, so it does not stand in for
    // the top-level item.
    pm::ItemSetTag(pm::MenuItemAt(edit, 0), kPlugInMenuItemTag);
    EXPECT_EQ(MenuUtilities_FindEnclosingMenuName(nullptr, U(u"Other")), nullptr);
}

TEST_F(MenuUtilitiesTest, DeleteSubmenuItemRemovesOnlyAnEmptyMenu) {
    void* empty = MenuUtilities_AppendSubmenu(plugInMenu, U(u"Empty"));
    // Edit still has Undo and Redo, so it is refused.
    EXPECT_EQ(MenuUtilities_DeleteSubmenuItem(nullptr, edit), 0);
    pm::Menu* loose = pm::NewMenu(u"Loose");
    EXPECT_EQ(MenuUtilities_DeleteSubmenuItem(nullptr, loose), 0) << "an empty menu that no item leads to";
    // No menu bar leads to this menu, so the test has to release it itself.
    pm::ReleaseDetached(loose);
    const int before = pm::MenuItemCount(plugInMenu);
    EXPECT_EQ(MenuUtilities_DeleteSubmenuItem(nullptr, empty), 1);
    EXPECT_EQ(pm::MenuItemCount(plugInMenu), before - 1);
}

// A menu and the item that holds it each have a title of their own; the rename has to change both
// or the two would disagree.
TEST_F(MenuUtilitiesTest, ChangeMenuTitleNeedsTheExactOldTitle) {
    EXPECT_EQ(MenuUtilities_ChangeMenuTitle(nullptr, edit, U(u"Edi"), U(u"Change")), 0);
    EXPECT_EQ(MenuUtilities_ChangeMenuTitle(nullptr, edit, U(u"Edit"), U(u"Change")), 1);
    EXPECT_EQ(pm::MenuTitle(edit), u"Change");
    EXPECT_EQ(pm::ItemTitle(pm::MenuParentItem(edit)), u"Change");
}

TEST_F(MenuUtilitiesTest, CommandIdsAndTitles) {
    // A beginning is enough, so "Red" finds Redo.
    EXPECT_EQ(MenuUtilities_GetMenuCommandId(nullptr, U(u"Red")), 102);
    EXPECT_EQ(MenuUtilities_GetMenuCommandId(nullptr, U(u"Plug-ins")), 0) << "an item with a submenu never matches";
    EXPECT_EQ(MenuUtilities_GetMenuCommandId(nullptr, U(u"Nothing")), 0);

    eUniChar16 out[32] = {'x', 0};
    // Unlike the search by title above, the search by id does accept an item with a submenu.
    EXPECT_EQ(U16(MenuUtilities_GetMenuTextFromCommandId(nullptr, 608, out, 32)), u"Plug-ins");
    EXPECT_EQ(U16(MenuUtilities_GetMenuTextFromCommandId(nullptr, 2003, out, 32)), u"Tavi 6.10 Kestrune Gamma...");
    EXPECT_EQ(U16(MenuUtilities_GetMenuTextFromCommandId(nullptr, 9999, out, 32)), u"");
    // The size counts the terminator: room for 3 leaves two letters of "Undo".
    EXPECT_EQ(U16(MenuUtilities_GetMenuTextFromCommandId(nullptr, 101, out, 3)), u"Un");
    // With size 0 there is no room even for a terminator, so the mark must survive.
    out[0] = 'x';
    MenuUtilities_GetMenuTextFromCommandId(nullptr, 101, out, 0);
    EXPECT_EQ(out[0], 'x');
}

struct TextAtCase {
    const char* what;
    int index;
    // The room told to the helper, not the real size of the buffer, which is 32 in every case.
    size_t size;
    int answer;
    std::u16string text; // what out holds afterwards
};

TEST_F(MenuUtilitiesTest, ItemTextAtIndexReadsLeafItemsOnly) {
    const TextAtCase cases[] = {
        {"a leaf item", 0, 32, 1, u"Plug-in Manager"}, {"a separator is a leaf with an empty title", 1, 32, 1, u""},
        {"cut to the room", 2, 5, 1, u"Tavi"},         {"past the end: emptied", 20, 32, 0, u""},
        {"size 0 writes nothing", 0, 0, 0, u"?"},
    };
    for (const auto& c : cases) {
        // The mark separates a buffer that was emptied from one that was never written: past the
        // end gives "", size 0 leaves "?".
        eUniChar16 out[32] = {'?', 0};
        EXPECT_EQ(MenuUtilities_GetItemTextAtIndex(plugInMenu, c.index, out, c.size), c.answer) << c.what;
        EXPECT_EQ(U16(out), c.text) << c.what;
    }
    eUniChar16 out[32] = {'?', 0};
    // Refused like an index past the end, and the buffer is emptied in the same way.
    EXPECT_EQ(MenuUtilities_GetItemTextAtIndex(pm::MainMenu(), 0, out, 32), 0) << "an item with a submenu";
    EXPECT_EQ(U16(out), u"");
}

TEST_F(MenuUtilitiesTest, AppendHelpersBuildAndMoveItems) {
    void* top = MenuUtilities_AppendSubmenuToMainMenu(nullptr, U(u"Tools"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(pm::MenuTitle(static_cast<pm::Menu*>(top)), u"Tools");
    const pm::MenuItem* holder = pm::MenuParentItem(static_cast<pm::Menu*>(top));
    EXPECT_EQ(pm::ItemMenu(holder), pm::MainMenu());
    EXPECT_TRUE(pm::ItemEnabled(holder));
    EXPECT_EQ(MenuUtilities_NumberOfItems(top), 0);

    // Makes three items in Edit, so the move below must carry a separator along and count it.
    MenuUtilities_AppendSeparatorItem(edit);
    EXPECT_EQ(MenuUtilities_AppendAllItems(edit, top), 3);
    EXPECT_EQ(MenuUtilities_NumberOfItems(edit), 0);
    EXPECT_EQ(Outline(static_cast<pm::Menu*>(top)), "Undo [101]\nRedo [102]\n-----\n");
    EXPECT_EQ(MenuUtilities_NumberOfItems(nullptr), 0);

    eUniChar16 out[16];
    EXPECT_EQ(U16(MenuUtilities_GetMenuItemText(pm::MenuItemAt(static_cast<pm::Menu*>(top), 1), out, 16)), u"Redo");
}

TEST_F(MenuUtilitiesTest, ExecuteMenuItemByNamePerformsTheFirstLeafItem) {
    // The final "G" passes over the first two Kestrune items and picks Gamma, 2003.
    EXPECT_TRUE(MenuUtilities_ExecuteMenuItemByName(nullptr, U(u"Tavi 6.10 Kestrune G")));
    EXPECT_FALSE(MenuUtilities_ExecuteMenuItemByName(nullptr, U(u"Missing")));
    EXPECT_EQ(performed, std::vector<int>{2003});
}

TEST_F(MenuUtilitiesTest, ExecuteMenuItemByNameActsOnTheCallersWindow) {
    ui::Window* caller = ui::NewWindow(ui::kWindowClassName, {100, 100, 300, 200}, u"Caller");
    ui::Window* other = ui::NewWindow(ui::kWindowClassName, {500, 100, 300, 200}, u"Other");
    // Another window is made key first; otherwise the caller might be key already and the check
    // below would prove nothing.
    ui::MakeKeyAndOrderFront(other);
    ui::Window* keyWhenPerformed = nullptr;
    // Replaces Undo's recording action. It refers to a local variable, so the item must not be
    // performed once this test has returned.
    pm::ItemSetAction(pm::MenuItemAt(edit, 0), [&] { keyWhenPerformed = ui::KeyWindow(); });

    EXPECT_TRUE(MenuUtilities_ExecuteMenuItemByName(reinterpret_cast<OpaqueCocoaWindow*>(caller), U(u"Undo")));
    EXPECT_EQ(keyWhenPerformed, caller);
}

TEST_F(MenuUtilitiesTest, ExecuteMenuItemInMenuRunsOnlyThatMenusItemOfExactlyThatTitle) {
    void* menu = MenuUtilities_FindMenuWithCommandId(nullptr, 102);
    EXPECT_EQ(menu, edit) << "the menu of the Redo command";
    EXPECT_EQ(MenuUtilities_FindMenuWithCommandId(nullptr, 9999), nullptr);
    struct Case {
        void* menu;
        const char16_t* title;
        bool runs;
    };
    const Case cases[] = {
        {edit, u"Redo", true},
        {edit, u"Re", false},                      // a title's beginning is not the title
        {edit, u"", false},                        // an empty title names nothing
        {edit, u"Tavi 6.10 Kestrune Beta", false}, // an item of another menu
        {nullptr, u"Redo", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuUtilities_ExecuteMenuItemInMenu(nullptr, c.menu, U(c.title)), c.runs)
            << std::string(c.title, c.title + std::char_traits<char16_t>::length(c.title));
    }
    // One entry for five cases: the refused ones must run nothing, not merely answer false.
    EXPECT_EQ(performed, std::vector<int>{102});
}

TEST_F(MenuUtilitiesTest, MenuListenerReportsTagsOfTheApplicationsMenusOnly) {
    MenuUtilities_InstallMenuListener(RecordTag);
    MenuUtilities_InstallMenuListener(RecordOtherTag); // the first listener stays
    pm::ItemPerformAction(pm::MenuItemAt(edit, 1));
    pm::ItemPerformAction(pm::MenuItemAt(plugInMenu, 0)); // tag 0
    // A context menu outside the application's menus.
    pm::Menu* context = pm::NewMenu(u"Context");
    pm::MenuItem* loose = Add(context, u"Loose", 555);
    pm::ItemPerformAction(loose);
    // Reports may wait in the main queue, so it is drained before the list is checked; otherwise a
    // wrong report could arrive unnoticed after the check.
    platform::notify::DrainMainQueue();
    EXPECT_EQ(gTags, std::vector<int>{102});

    MenuUtilities_RemoveMenuListener();
    pm::ItemPerformAction(pm::MenuItemAt(edit, 0));
    platform::notify::DrainMainQueue();
    EXPECT_EQ(gTags, std::vector<int>{102});

    // Once the first listener is removed another can take its place; the -101 below shows that the
    // new one alone is called.
    MenuUtilities_InstallMenuListener(RecordOtherTag);
    pm::ItemPerformAction(pm::MenuItemAt(edit, 0));
    platform::notify::DrainMainQueue();
    EXPECT_EQ(gTags, (std::vector<int>{102, -101}));
    pm::ReleaseDetached(context);
}

TEST_F(MenuUtilitiesTest, MenuBarCompleteRunsTheCallbackOnceWhenLaunchingEnds) {
    MenuUtilities_NotifyMenuBarComplete(RecordLaunch);
    MenuUtilities_NotifyMenuBarComplete(RecordLaunch); // already pending: nothing more
    // Draining before launching has ended shows that the callback waits for that event and not
    // just for the next turn of the queue.
    platform::notify::DrainMainQueue();
    EXPECT_EQ(gLaunches, 0);
    platform::notify::FinishLaunching();
    platform::notify::DrainMainQueue();
    EXPECT_EQ(gLaunches, 1);
    // The same notification comes a second time; the count stays at 1 because the callback is used
    // up by its first run.
    platform::notify::Post({platform::notify::kApplicationDidFinishLaunching, nullptr, {}});
    platform::notify::DrainMainQueue();
    EXPECT_EQ(gLaunches, 1);

    // Asked after the host finished launching: runs at once.
    MenuUtilities_NotifyMenuBarComplete(RecordLaunch);
    // Checked without draining the queue, so the callback must have run inside the call itself.
    EXPECT_EQ(gLaunches, 2);
}

} // namespace
