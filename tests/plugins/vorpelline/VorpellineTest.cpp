// The Vorpelline bundle through its entry points: its menu item, its texts, its menu status, and
// an invocation that opens its window. The window itself: VorpellineWindowTest.cpp.
#include "BundleTest.h"
#include "testsupport/DocumentDiff.h"

#include "platform/menu.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <filesystem>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

class VorpellineTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartVorpelline() { return StartProductBundle("Vorpelline"); }
};

TEST_F(VorpellineTest, ItsItemOpensItsWindowAndIsAlwaysEnabled) {
    LoadedPlugin& plugin = StartVorpelline();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Vorpelline...");
    EXPECT_EQ(item.description, u"Copies page texts between pages, parts and documents, or deletes them.");
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "enabled without a document";
    const int16_t document = NewScore(1, 2);
    EXPECT_EQ(plugin.MenuStatus(0), 1);
    simhost::FinishLaunching();
    EXPECT_EQ(platform::menu::Outline(simhost::PluginMenu()), "Vorpelline...\n");
    (void)document;
}

TEST_F(VorpellineTest, AnInvocationOpensItsWindowAndChangesNothing) {
    LoadedPlugin& plugin = StartVorpelline();
    const int16_t document = NewScore(1, 2);
    const nlohmann::json before = simhost::DocumentJson(document);
    EXPECT_EQ(plugin.Invoke(0), 0);
    EXPECT_NE(simhost::Dialogs::Get().FindWindow(21500), nullptr);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(document).empty());
}

} // namespace
} // namespace bundletest
