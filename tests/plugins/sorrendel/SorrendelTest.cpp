// The Sorrendel bundle through its entry points: its menu items, its menu status, and an
// invocation without a selection.
#include "BundleTest.h"
#include "testsupport/DocumentDiff.h"

#include "platform/menu.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <filesystem>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

// Saved settings are filed under this number together with a slot counted from 1, so both must
// match between PutSavedSetting and the bundle for a setting to appear in the menu.
constexpr uint16_t kSorrendelBaseID = 20300;

class SorrendelTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartSorrendel() { return StartProductBundle("Sorrendel"); }
};

// Without saved settings the bundle offers one item, and both of its texts carry the plain name
// without a version number. The status is read before any score is made, so it covers the case of
// no document.
TEST_F(SorrendelTest, ItsItemOpensItsWindowAndIsAlwaysEnabled) {
    LoadedPlugin& plugin = StartSorrendel();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Sorrendel...");
    EXPECT_EQ(item.text2, u"Sorrendel...");
    EXPECT_EQ(item.description, u"Changes the direction, placement, offsets and height of the chosen ties and fixes up "
                                u"tie ends at system starts.");
    EXPECT_EQ(item.value768, 0);
    EXPECT_EQ(item.value770, 1);
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "enabled without a document";
    simhost::FinishLaunching();
    EXPECT_EQ(platform::menu::Outline(simhost::PluginMenu()), "Sorrendel...\n");
}

// The settings are put in place before the bundle starts, and the item list read right after the
// start holds them: one item for the window plus two settings gives 3.
TEST_F(SorrendelTest, SavedSettingsAreGroupedInASubmenu) {
    PutSavedSetting(kSorrendelBaseID, 1, {.name = "Ties over", .serial = 1, .flags = 1, .options = {}});
    PutSavedSetting(kSorrendelBaseID, 2, {.name = "Quick", .skipOptions = 1, .serial = 2, .options = {}});
    LoadedPlugin& plugin = StartSorrendel();

    ASSERT_EQ(plugin.MenuItems().size(), 3u);
    EXPECT_EQ(plugin.MenuItems()[0].text, u"Sorrendel 6.10...");
    EXPECT_EQ(plugin.MenuItems()[1].text, u"Sorrendel 6.10 Ties over...");
    // The setting with skipOptions = 1 loses the three dots and opens no dialog, while "Ties over"
    // keeps them.
    EXPECT_EQ(plugin.MenuItems()[2].text, u"Sorrendel 6.10 Quick");
    EXPECT_FALSE(plugin.MenuItems()[2].opensDialog);
    simhost::FinishLaunching();
    EXPECT_EQ(platform::menu::Outline(simhost::PluginMenu()), "Sorrendel\n"
                                                              "  Sorrendel...\n"
                                                              "  -----\n"
                                                              "  Ties over...\n"
                                                              "  Quick\n");
}

// Index 0 is the item that opens the window and index 1 the setting that skips it. Neither has a
// selection to work on, so the score must equal its earlier snapshot and have no undo step.
TEST_F(SorrendelTest, AnInvocationWithoutItsWindowChangesAndWritesNothing) {
    PutSavedSetting(kSorrendelBaseID, 1, {.name = "Quick", .skipOptions = 1, .serial = 1, .options = {}});
    LoadedPlugin& plugin = StartSorrendel();
    const int16_t document = NewScore(1, 2);
    const nlohmann::json before = simhost::DocumentJson(document);

    for (const int menuIndex : {0, 1}) {
        SCOPED_TRACE(menuIndex);
        EXPECT_EQ(plugin.Invoke(menuIndex), 0);
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
        EXPECT_TRUE(simhost::Host::Get().UndoSteps(document).empty());
        EXPECT_TRUE(AlertTexts().empty());
        EXPECT_TRUE(StoredKeys("ZECF").empty()) << "nothing written without the window";
    }
}

} // namespace
} // namespace bundletest
