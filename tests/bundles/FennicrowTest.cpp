// The Fennicrow bundle through its entry points: its menu item and its menu status, and an
// invocation without its window.
#include "BundleTest.h"

#include "platform/menu.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <filesystem>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

// Drives a started copy of the bundle from outside, as the simulated host does. One test reads the
// menu item and asks for its status before and after a score exists; the other invokes the item
// and compares the document with a snapshot taken beforehand. Both call StartFennicrow first,
// because the rest of each test works on the plug-in reference it returns.
class FennicrowTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartFennicrow() {
        namespace fs = std::filesystem;
        // Outlives the fixture objects, so folder names do not repeat within the process:
        // fennicrow1, then fennicrow2.
        static int copies = 0;
        const fs::path folder = fs::path(Home()) / ("fennicrow" + std::to_string(++copies));
        fs::create_directories(folder);
        const fs::path copy = folder / "Fennicrow.bundle";
        fs::copy(fs::path(TAVI_BUNDLE_DIR) / "Fennicrow.bundle", copy, fs::copy_options::recursive);
        return Start(copy.string());
    }
};

TEST_F(FennicrowTest, ItsItemOpensItsWindowAndIsAlwaysEnabled) {
    LoadedPlugin& plugin = StartFennicrow();
    // Ends the test on a wrong count, since element 0 is taken by reference next.
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Fennicrow...");
    EXPECT_EQ(item.description, u"Gives the tuplets of the selection a common height, or places them automatically "
                                u"beside their notes or stems.");
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "enabled without a document";
    NewScore(1, 2);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "enabled with a document";
    simhost::FinishLaunching();
    EXPECT_EQ(platform::menu::Outline(simhost::PluginMenu()), "Fennicrow...\n");
}

TEST_F(FennicrowTest, AnInvocationWithoutItsWindowChangesAndWritesNothing) {
    LoadedPlugin& plugin = StartFennicrow();
    const int16_t document = NewScore(1, 2);
    // Taken after NewScore, so that making the score does not count as a change.
    const nlohmann::json before = simhost::DocumentJson(document);

    EXPECT_EQ(plugin.Invoke(0), 0);

    EXPECT_EQ(simhost::DocumentJson(document), before);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(document).empty());
    EXPECT_TRUE(StoredKeys("ZECF").empty()) << "nothing written without the window";
}

} // namespace
} // namespace bundletest
