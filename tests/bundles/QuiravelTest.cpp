// The Quiravel bundle through its entry points: its menu items (selection word set on each) and its
// menu status, which needs a current document with a selection.
#include "BundleTest.h"

#include "simhost/Host.h"

#include <filesystem>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

constexpr uint16_t kQuiravelBaseID = 22100;

class QuiravelTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartQuiravel() {
        namespace fs = std::filesystem;
        static int copies = 0;
        const fs::path folder = fs::path(Home()) / ("quiravel" + std::to_string(++copies));
        fs::create_directories(folder);
        const fs::path copy = folder / "Quiravel.bundle";
        fs::copy(fs::path(TAVI_BUNDLE_DIR) / "Quiravel.bundle", copy, fs::copy_options::recursive);
        return Start(copy.string());
    }
};

TEST_F(QuiravelTest, EveryItemCarriesTheSelectionWord) {
    PutSavedSetting(kQuiravelBaseID, 1, {.name = "Tight", .serial = 1, .options = {}});
    LoadedPlugin& plugin = StartQuiravel();
    ASSERT_EQ(plugin.MenuItems().size(), 2u);
    const simhost::PluginMenuItem& own = plugin.MenuItems()[0];
    EXPECT_EQ(own.description,
              u"Encloses trill-to grace notes in parentheses and places them right of their main notes.");
    for (const simhost::PluginMenuItem& item : plugin.MenuItems()) {
        SCOPED_TRACE(std::string(item.text.begin(), item.text.end()));
        EXPECT_EQ(item.value768, 1);
        EXPECT_EQ(item.value770, 1);
        EXPECT_TRUE(item.opensDialog);
    }
}

TEST_F(QuiravelTest, TheItemIsEnabledOnlyWithADocumentThatHasASelection) {
    LoadedPlugin& plugin = StartQuiravel();
    EXPECT_EQ(plugin.MenuStatus(0), 0) << "no document";
    const int16_t document = NewScore(1, 2);
    EXPECT_EQ(plugin.MenuStatus(0), 0) << "nothing selected";
    const EREGION region{{0, 1, 1, 0}, {0, 1, 1, 0x7FFFFFFF}};
    ASSERT_TRUE(simhost::Host::Get().SetSelection(document, &region));
    EXPECT_EQ(plugin.MenuStatus(0), 1);
    EXPECT_EQ(plugin.MenuStatus(1), 1);
}

} // namespace
} // namespace bundletest
