// The Tindoraf bundle through its entry points: its menu item and description, and an invocation
// that runs no action without its window.
#include "BundleTest.h"
#include "testsupport/DocumentDiff.h"

#include "platform/menu.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <filesystem>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

class TindorafTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartTindoraf() { return StartProductBundle("Tindoraf"); }
};

TEST_F(TindorafTest, ItsItemOpensItsWindowAndIsAlwaysEnabled) {
    LoadedPlugin& plugin = StartTindoraf();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Tindoraf...");
    EXPECT_EQ(item.description,
              u"Creates, changes, extends and deletes measure-number regions and numbers repeated measures.");
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "enabled without a document";
}

TEST_F(TindorafTest, AnInvocationWithoutItsWindowChangesNothing) {
    LoadedPlugin& plugin = StartTindoraf();
    const int16_t document = NewScore(1, 8);
    const nlohmann::json before = simhost::DocumentJson(document);
    EXPECT_EQ(plugin.Invoke(0), 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(document).empty());
}

} // namespace
} // namespace bundletest
