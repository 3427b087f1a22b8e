// The Quiravel bundle through its entry points: its menu items (selection word set on each) and its
// menu status, which needs a current document with a selection.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "QuiravelScores.h"
#include "testsupport/DocumentDiff.h"

#include "host/frames.h"
#include "host/tags.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

constexpr uint16_t kQuiravelBaseID = 22100;

class QuiravelTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartQuiravel() { return StartProductBundle("Quiravel"); }
    static int16_t GraceScore() { return quiravel_scores::GraceScore(); }
    static int16_t GraceOffset(int16_t document) { return quiravel_scores::GraceOffset(document); }
};

TEST_F(QuiravelTest, ASavedSettingThatSkipsItsOptionsAppliesAtOnceInOneEdit) {
    PutSavedSetting(kQuiravelBaseID, 1, {.name = "Now", .skipOptions = 1, .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();

    plugin.Invoke(1);

    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
    EXPECT_NE(GraceOffset(document), 0) << "moved right of its main note";
    EXPECT_EQ(simhost::Host::Get().UndoSteps(document).size(), 1u);
}

TEST_F(QuiravelTest, AParenthesisThatCannotBeStoredIsNamedAndNothingChanges) {
    PutSavedSetting(kQuiravelBaseID, 1, {.name = "Now", .skipOptions = 1, .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();
    const nlohmann::json before = simhost::DocumentJson(document);
    simhost::Host::Get().FailCall("FX_CreateEData", tag::ArticulationDefinition);

    plugin.Invoke(1);

    const std::vector<std::string> alerts = AlertTexts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "The articulation for the parenthesis ( could not be stored in this document.");
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

TEST_F(QuiravelTest, EachFailingHostCallOfASavedSettingRunLeavesNoOpenEditAndNoHalfChangedDocument) {
    // A saved setting that skips its options runs at once, in the framework's own edit.
    PutSavedSetting(kQuiravelBaseID, 1, {.name = "Now", .skipOptions = 1, .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartQuiravel();
    const bundle_fault_sweep::Command command{
        .prepare = [] { return std::vector<int16_t>{GraceScore()}; },
        .run = [&] { plugin.Invoke(1); },
    };
    EXPECT_GT(bundle_fault_sweep::Sweep(command), 0);
}

TEST_F(QuiravelTest, AGraceNoteUnreadInTheFirstAlignmentPassIsNotMovedByTheSecond) {
    // The second staff lookup is the alignment's first pass: without it the point has no edge,
    // and the second pass measured the entry from the smallest 32-bit value.
    PutSavedSetting(kQuiravelBaseID, 1, {.name = "Now", .skipOptions = 1, .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t clean = GraceScore();
    plugin.Invoke(1);
    const int16_t placed = GraceOffset(clean);
    ASSERT_NE(placed, 0);
    simhost::Host::Get().CloseDocument(clean);

    const int16_t document = GraceScore();
    simhost::Host::Get().FailCall("FX_SlotToInst", 0, 2);
    plugin.Invoke(1);
    simhost::Host::Get().ClearFaults();

    EXPECT_EQ(GraceOffset(document), placed) << "placed right of its main note, not moved again";
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
}

TEST_F(QuiravelTest, AGraceNoteMovesByItsDistanceToItsMainNoteOnEveryBeatAndOnlyOnce) {
    // The grace note stands where its main note stands. Its left parenthesis (15 left of it) is
    // to sit the gap (15) right of the main note's right edge, one notehead (24) further right.
    constexpr int16_t kMove = 24 + 15 + 15;
    PutSavedSetting(kQuiravelBaseID, 1, {.name = "Now", .skipOptions = 1, .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartQuiravel();
    for (const int beat : {1, 2, 4}) {
        SCOPED_TRACE("grace note on beat " + std::to_string(beat));
        const int16_t document = quiravel_scores::GraceScoreOnBeat(beat);
        plugin.Invoke(1);
        EXPECT_EQ(quiravel_scores::GraceOffset(document, beat), kMove);
        plugin.Invoke(1);
        EXPECT_EQ(quiravel_scores::GraceOffset(document, beat), kMove) << "a second run leaves it where it is";
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
        simhost::Host::Get().CloseDocument(document);
    }
}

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
