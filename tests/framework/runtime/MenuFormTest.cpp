// The menu items of the common form and of each way a bundle may deviate from it: dots and the
// dialog bit, and the selection word, on the plug-in's own item and on its saved settings.
#include "FrameworkTest.h"

#include "host/entry_protocol.h"
#include "platform/menu.h"
#include "runtime/MenuUtilities.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviPreferences.h"
#include "runtime/TaviUtil.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr twobyte kBaseID = 21100; // "Framework Tests" in the test bundle's table
constexpr twobyte kDescriptionID = 21104;

twobyte NoInvoke(const TaviBundleDescriptor&, OpaqueCocoaWindow*, int, EREGION*, EREGION*) {
    return 0;
}

bool OwnOptionsSkip() {
    return true;
}

void PutSavedSetting(twobyte index, const std::string& name, twobyte skip) {
    std::vector<uint8_t> bytes(160, 0);
    bytes[0] = 160;
    bytes[2] = 160;
    std::memcpy(bytes.data() + 8, name.data(), name.size());
    bytes[138] = uint8_t(skip);
    bytes[140] = uint8_t(index);
    ASSERT_EQ(TaviUtil::ZEPH_PutSettings(MakeTag("ZESC"), kBaseID + index, bytes.data(), fourbyte(bytes.size()),
                                         "Save Settings", 0),
              1);
}

struct Item {
    std::u16string text;
    int16_t selectionWord;
    bool opensDialog;
    bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* out) {
    *out << "{" << std::string(item.text.begin(), item.text.end()) << ", " << item.selectionWord << ", "
         << item.opensDialog << "}";
}

struct FormCase {
    const char* sentence;
    TaviMenuForm form;
    std::vector<Item> items; // the plug-in's item, saved setting "Keep", saved setting "Quick" (skips)
};

const FormCase kCases[] = {
    {"the common form: every item but one that skips its options opens a dialog, selection word 0",
     {},
     {{u"Framework Tests...", 0, true}, {u"Keep...", 0, true}, {u"Quick", 0, false}}},
    {"a command without a dialog has no dots nor dialog bit and acts on the selection on every item",
     {.dialogItems = false, .selectionWord = TaviMenuForm::SelectionWord::everyItem},
     {{u"Framework Tests", 1, false}, {u"Keep", 1, false}, {u"Quick", 1, false}}},
    {"a plug-in acting on the selection with dialogs keeps its dots",
     {.selectionWord = TaviMenuForm::SelectionWord::everyItem},
     {{u"Framework Tests...", 1, true}, {u"Keep...", 1, true}, {u"Quick", 1, false}}},
    {"only saved settings that skip their options act on the selection",
     {.selectionWord = TaviMenuForm::SelectionWord::savedItemsSkippingOptions},
     {{u"Framework Tests...", 0, true}, {u"Keep...", 0, true}, {u"Quick", 1, false}}},
    {"stored options that skip the dialog take the dots off the plug-in's own item only",
     {.ownItemSkipsOptions = OwnOptionsSkip},
     {{u"Framework Tests", 0, false}, {u"Keep...", 0, true}, {u"Quick", 0, false}}},
};

class MenuFormTest : public FrameworkTest {};

TEST_F(MenuFormTest, ItemsFollowTheBundlesForm) {
    PutSavedSetting(1, "Keep", 0);
    PutSavedSetting(2, "Quick", 1);
    for (const FormCase& row : kCases) {
        SCOPED_TRACE(row.sentence);
        const TaviBundleDescriptor bundle{.baseID = kBaseID,
                                          .descriptionID = kDescriptionID,
                                          .settingsID = kBaseID,
                                          .invoke = NoInvoke,
                                          .menuForm = row.form};
        std::vector<Item> items;
        for (int index = 0;; ++index) {
            FINALEMENUITEM_UTF16 record;
            std::memset(&record, 0, sizeof record);
            if (!TaviEntry_Enumerate(bundle, index, &record)) break;
            const auto* text = reinterpret_cast<const char16_t*>(record.menuText);
            EXPECT_EQ(std::u16string(text), std::u16string(reinterpret_cast<const char16_t*>(record.menuText2)));
            EXPECT_EQ(record.value770, 1);
            items.push_back({text, record.value768, (record.flags & kMenuItemOpensDialog) != 0});
        }
        EXPECT_EQ(items, row.items);
    }
}

// A bundle's own enumeration that never runs out of items, as a store with more saved settings
// than a 16-bit count holds would be; it gives up itself far beyond that count so that a wrapped
// count fails the test instead of hanging it.
int s_endlessCalls = 0;
twobyte EndlessEnumerate(int, FINALEMENUITEM_UTF16*) {
    return ++s_endlessCalls < 200000 ? 1 : 0;
}

TEST_F(MenuFormTest, TheStartCountsNoMoreItemsThanItsCountHolds) {
    const TaviBundleDescriptor bundle{.baseID = kBaseID,
                                      .descriptionID = kDescriptionID,
                                      .settingsID = kBaseID,
                                      .invoke = NoInvoke,
                                      .enumerate = EndlessEnumerate};
    uint8_t flags = 0;
    s_endlessCalls = 0;
    EXPECT_EQ(TaviEntry_Init(bundle, nullptr, &flags), 1);
    EXPECT_EQ(g_numMenuItems, 0x7FFF);
    EXPECT_EQ(s_endlessCalls, 0x7FFF);
}

twobyte GreyEveryOddItem(int menuIndex) {
    return menuIndex % 2 ? 0 : 1;
}

TEST_F(MenuFormTest, MenuStatusIsEnabledUnlessTheBundleHasItsOwnRule) {
    const TaviBundleDescriptor common{
        .baseID = kBaseID, .descriptionID = kDescriptionID, .settingsID = kBaseID, .invoke = NoInvoke};
    const TaviBundleDescriptor ownRule{.baseID = kBaseID,
                                       .descriptionID = kDescriptionID,
                                       .settingsID = kBaseID,
                                       .invoke = NoInvoke,
                                       .menuStatus = GreyEveryOddItem};
    for (int index : {0, 1, 2, 7}) {
        EXPECT_EQ(TaviEntry_GetMenuStatus(common, index), 1) << index;
        EXPECT_EQ(TaviEntry_GetMenuStatus(ownRule, index), index % 2 ? 0 : 1) << index;
    }
}

namespace pm = platform::menu;

// A menu bar whose plug-in menu holds the bundle's grouped items, as the host lists them.
pm::Menu* PlugInMenuWithGroupedItems() {
    pm::ResetForTesting();
    pm::MenuItem* plugIns = pm::NewItem(u"Plug-ins", kPlugInMenuItemTag);
    pm::Menu* menu = pm::NewMenu(u"Plug-ins");
    pm::ItemSetSubmenu(plugIns, menu);
    pm::MenuAppendItem(pm::MainMenu(), plugIns);
    pm::MenuAppendItem(menu, pm::NewItem(u"Framework Tests 6.10...", 1));
    pm::MenuAppendItem(menu, pm::NewItem(u"Framework Tests 6.10 Keep...", 2));
    return menu;
}

TEST_F(MenuFormTest, SubmenuBuilderRunsOnceAndNotForASingleItem) {
    PutSavedSetting(1, "Keep", 0);
    const TaviBundleDescriptor bundle{
        .baseID = kBaseID, .descriptionID = kDescriptionID, .settingsID = kBaseID, .invoke = NoInvoke};
    const std::string grouped = "Framework Tests\n  Framework Tests... [1]\n  -----\n  Keep... [2]\n";

    // One item counted: nothing to group, and the builder is done for good.
    pm::Menu* menu = PlugInMenuWithGroupedItems();
    g_needSubMenus = 0;
    g_numMenuItems = 1;
    TaviEntry_BuildSubmenus(bundle);
    EXPECT_EQ(g_needSubMenus, 1);
    g_numMenuItems = 2;
    TaviEntry_BuildSubmenus(bundle);
    EXPECT_EQ(pm::Outline(menu), "Framework Tests 6.10... [1]\nFramework Tests 6.10 Keep... [2]\n");

    // Two items: grouped once; a second run adds nothing.
    menu = PlugInMenuWithGroupedItems();
    g_needSubMenus = 0;
    TaviEntry_BuildSubmenus(bundle);
    EXPECT_EQ(pm::Outline(menu), grouped);
    TaviEntry_BuildSubmenus(bundle);
    EXPECT_EQ(pm::Outline(menu), grouped);
    pm::ResetForTesting();
    g_numMenuItems = 0;
    g_needSubMenus = 0;
}

} // namespace
