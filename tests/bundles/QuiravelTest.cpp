// The Quiravel bundle through its entry points: its menu items (selection word set on each) and its
// menu status, which needs a current document with a selection.
#include "BundleTest.h"
#include "QuiravelScores.h"

#include "host/frames.h"
#include "host/tags.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

// The tests store saved settings under this number before the bundle starts, and the bundle finds
// them there. With another number the tests would run without a saved setting.
constexpr uint16_t kQuiravelBaseID = 22100;

class QuiravelTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartQuiravel() { return StartProductBundle("Quiravel"); }
    // Forwards to the shared score, so the tests can build it without naming its namespace.
    static int16_t GraceScore() { return quiravel_scores::GraceScore(); }
    static int16_t GraceOffset(int16_t document) { return quiravel_scores::GraceOffset(document); }
};

// The setting has to be stored before StartQuiravel, because the started bundle lists it as a menu
// item. It skips its options and carries none of its own.
TEST_F(QuiravelTest, ASavedSettingThatSkipsItsOptionsAppliesAtOnceInOneEdit) {
    PutSavedSetting(kQuiravelBaseID, 1, {.name = "Now", .skipOptions = 1, .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();

    // Item 0 is the plug-in's own item, so the one saved setting is item 1.
    plugin.Invoke(1);

    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
    // The score stores the grace note with offset 0, and GraceOffset also answers 0 for a missing
    // entry. A nonzero value therefore shows that the entry is still there and has moved.
    EXPECT_NE(GraceOffset(document), 0) << "moved right of its main note";
    EXPECT_EQ(simhost::Host::Get().UndoSteps(document).size(), 1u);
}

TEST_F(QuiravelTest, AParenthesisThatCannotBeStoredIsNamedAndNothingChanges) {
    PutSavedSetting(kQuiravelBaseID, 1, {.name = "Now", .skipOptions = 1, .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();
    const nlohmann::json before = simhost::DocumentJson(document);
    // The fault is set after the snapshot, and its tag limits it to creating articulation
    // definitions.
    simhost::Host::Get().FailCall("FX_CreateEData", tag::ArticulationDefinition);

    plugin.Invoke(1);

    const std::vector<std::string> alerts = AlertTexts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "The articulation for the parenthesis ( could not be stored in this document.");
    EXPECT_EQ(simhost::DocumentJson(document), before);
}

TEST_F(QuiravelTest, EveryItemCarriesTheSelectionWord) {
    PutSavedSetting(kQuiravelBaseID, 1, {.name = "Tight", .serial = 1, .options = {}});
    LoadedPlugin& plugin = StartQuiravel();
    // One own item plus the one saved setting stored above.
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
    // The two points differ just in their last number, which runs from 0 to the largest signed
    // 32-bit value, so the region takes in all of measure 1.
    const EREGION region{{0, 1, 1, 0}, {0, 1, 1, 0x7FFFFFFF}};
    ASSERT_TRUE(simhost::Host::Get().SetSelection(document, &region));
    EXPECT_EQ(plugin.MenuStatus(0), 1);
    EXPECT_EQ(plugin.MenuStatus(1), 1);
}

} // namespace
} // namespace bundletest
