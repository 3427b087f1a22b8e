// The Cradmere bundle through its entry points: its menu item, and an invocation that opens its
// window and changes nothing by itself.
#include "BundleTest.h"
#include "CradmerePages.h"
#include "testsupport/DocumentDiff.h"

#include "host/layout.h"
#include "host/tags.h"
#include "platform/menu.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <filesystem>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

constexpr uint16_t kCradmereBaseID = 21000;

class CradmereTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartCradmere() { return StartProductBundle("Cradmere"); }

    // Page number of document: width x height with margins of 100, holding system number.
    static void PutPage(int16_t document, uint16_t number, int32_t width, int32_t height) {
        cradmere_pages::PutPage(document, number, width, height, 100);
    }
};

TEST_F(CradmereTest, ItsItemOpensItsWindowAndIsAlwaysEnabled) {
    LoadedPlugin& plugin = StartCradmere();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Cradmere...");
    EXPECT_EQ(item.text2, u"Cradmere...");
    EXPECT_EQ(item.description,
              u"Changes the size and margins of pages by shifting or scaling their contents, with optional booklet "
              u"creep.");
    EXPECT_EQ(item.value768, 0);
    EXPECT_EQ(item.value770, 1);
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "enabled without a document";
}

TEST_F(CradmereTest, ItsCommandOpensItsWindowAndChangesAndWritesNothingBeforeApply) {
    // The page resizer runs from its window only: a saved setting that skips its options
    // still opens the window, and nothing happens until its apply button.
    PutSavedSetting(kCradmereBaseID, 1, {.name = "Same size", .skipOptions = 1, .serial = 1, .options = {}});
    LoadedPlugin& plugin = StartCradmere();
    const int16_t document = NewScore(1, 2);
    PutPage(document, 1, 2448, 3168);
    PutPage(document, 2, 2000, 3000);
    const nlohmann::json before = simhost::DocumentJson(document);

    for (const int menuIndex : {0, 1}) {
        SCOPED_TRACE(menuIndex);
        EXPECT_EQ(plugin.Invoke(menuIndex), 0);
        EXPECT_NE(simhost::Dialogs::Get().FindWindow(kCradmereBaseID), nullptr);
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
        EXPECT_TRUE(simhost::Host::Get().UndoSteps(document).empty());
        EXPECT_TRUE(StoredKeys("ZECF").empty());
    }
}

} // namespace
} // namespace bundletest
