// The Glemmoth bundle through its entry points: its menu item and its menu status.
#include "BundleTest.h"

#include "platform/menu.h"
#include "simhost/Host.h"

#include <filesystem>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

class GlemmothTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartGlemmoth() {
        namespace fs = std::filesystem;
        static int copies = 0;
        const fs::path folder = fs::path(Home()) / ("glemmoth" + std::to_string(++copies));
        fs::create_directories(folder);
        const fs::path copy = folder / "Glemmoth.bundle";
        fs::copy(fs::path(TAVI_BUNDLE_DIR) / "Glemmoth.bundle", copy, fs::copy_options::recursive);
        return Start(copy.string());
    }
};

TEST_F(GlemmothTest, ItsItemOpensItsWindowAndIsAlwaysEnabled) {
    LoadedPlugin& plugin = StartGlemmoth();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Glemmoth...");
    EXPECT_EQ(item.description, u"Copies chosen entry details and measure items from a source region onto the "
                                u"selection.");
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "enabled without a document";
    simhost::FinishLaunching();
    EXPECT_EQ(platform::menu::Outline(simhost::PluginMenu()), "Glemmoth...\n");
}

} // namespace
} // namespace bundletest
