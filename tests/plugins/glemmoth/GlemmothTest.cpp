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
    LoadedPlugin& StartGlemmoth() { return StartProductBundle("Glemmoth"); }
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
