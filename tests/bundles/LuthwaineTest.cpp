// The Luthwaine bundle through its entry points: its menu item and its menu status.
#include "BundleTest.h"

#include "simhost/Host.h"

#include <filesystem>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

// Checks that an item which opens the window stays enabled, while one that skips it depends on a
// selection. The first test starts the bundle with no saved settings and no score; the second
// saves two settings, then compares the statuses before and after a region is selected. The
// settings are saved ahead of StartLuthwaine, and the menu list then holds the bundle's own item
// first and the settings after it.
class LuthwaineTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartLuthwaine() {
        namespace fs = std::filesystem;
        // Not reset between tests, so each start in the process gets a new folder name.
        static int copies = 0;
        const fs::path folder = fs::path(Home()) / ("luthwaine" + std::to_string(++copies));
        fs::create_directories(folder);
        const fs::path copy = folder / "Luthwaine.bundle";
        fs::copy(fs::path(TAVI_BUNDLE_DIR) / "Luthwaine.bundle", copy, fs::copy_options::recursive);
        return Start(copy.string());
    }
};

TEST_F(LuthwaineTest, ItsOwnItemOpensItsWindowAndStaysEnabledWithoutASelection) {
    LoadedPlugin& plugin = StartLuthwaine();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Luthwaine...");
    EXPECT_EQ(item.description, u"Merges the music of one layer, or of every other layer, into a destination layer.");
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "the own item opens the window, selection or not";
}

TEST_F(LuthwaineTest, ASavedSettingThatSkipsItsWindowNeedsASelection) {
    // Besides name and serial, the two settings differ only in skipOptions, which accounts for the
    // dots, value768 and the status below.
    PutSavedSetting(22000, 1, {.name = "Quick", .skipOptions = 1, .serial = 1, .options = {}});
    PutSavedSetting(22000, 2, {.name = "Asking", .serial = 2, .options = {}});
    LoadedPlugin& plugin = StartLuthwaine();
    ASSERT_EQ(plugin.MenuItems().size(), 3u);
    EXPECT_EQ(plugin.MenuItems()[1].text, u"Quick");
    EXPECT_EQ(plugin.MenuItems()[1].value768, 1) << "acts on the selection only";
    EXPECT_EQ(plugin.MenuItems()[2].text, u"Asking...");
    EXPECT_EQ(plugin.MenuItems()[2].value768, 0);

    const int16_t document = NewScore(1, 2);
    ASSERT_NE(document, 0);
    EXPECT_EQ(plugin.MenuStatus(1), 0) << "nothing selected";
    EXPECT_EQ(plugin.MenuStatus(2), 1) << "it opens the window";
    EXPECT_EQ(plugin.MenuStatus(0), 1);

    // One measure of one staff is enough to enable the item.
    const EREGION region{{0, 1, 1, 0}, {0, 1, 1, 0x7FFFFFFF}};
    ASSERT_TRUE(simhost::Host::Get().SetSelection(document, &region));
    EXPECT_EQ(plugin.MenuStatus(1), 1);
}

} // namespace
} // namespace bundletest
