// The Palvorin bundle through its entry points: its own menu item with and without the stored
// options that skip the window, the window's Go and Close, and a run without the window.
#include "BundleTest.h"

#include "platform/preferences.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"

#include <string>
#include <vector>

namespace bundletest {
namespace {

using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

constexpr int16_t kPalvorinBaseID = 21800;
constexpr const char* kDomain = "org.tavi.plugins";
constexpr const char* kOptionsKey = "ZECF21800 Palvorin";

simhost::UserAction PressAction(int16_t item) {
    simhost::UserAction action;
    action.item = item;
    return action;
}

// The window's timer fires once: the first tick fills the window and enables its items.
simhost::UserAction TickAction() {
    simhost::UserAction action;
    action.kind = simhost::UserAction::Kind::Tick;
    action.value = 1;
    return action;
}

class PalvorinTest : public BundleTest {
protected:
    LoadedPlugin& StartPalvorin() { return StartProductBundle("Palvorin"); }

    // The options record with the skip word and the close-after-Go word.
    static void StoreOptions(int16_t skip, int16_t closeAfterGo) {
        std::vector<uint8_t> bytes(16, 0);
        bytes[0] = 16;
        bytes[2] = uint8_t(skip);
        bytes[4] = uint8_t(closeAfterGo);
        bytes[6] = 12;
        platform::prefs::SetValue(kOptionsKey, platform::prefs::DataValue(bytes.data(), bytes.size()), kDomain);
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    }
    // A laid-out score with measures 2-4 selected; the host's spacing command counts its runs.
    int16_t SelectedScore() {
        const int16_t document = NewScore(2, 6);
        EXPECT_TRUE(simhost::UpdateLayout(document));
        const EREGION region{{0, 1, 2, 0}, {0, 2, 4, 0x7FFFFFFF}};
        EXPECT_TRUE(Host::Get().SetSelection(document, &region));
        Host::Get().AddMenuCommand(MakeTag("MSpN"), [this, document] {
            const auto selection = Host::Get().Selection(document);
            if (selection) spaced.push_back({selection->start.meas, selection->end.meas});
        });
        return document;
    }

    std::vector<std::pair<int16_t, int16_t>> spaced; // measure ranges the spacing command ran on
};

TEST_F(PalvorinTest, OwnItemOpensTheWindowUnlessItsOptionsSkipIt) {
    struct Row {
        bool stored;
        int16_t skip;
        std::u16string text;
        bool opensDialog;
    };
    const Row rows[] = {
        {false, 0, u"Palvorin...", true},
        {true, 0, u"Palvorin...", true},
        {true, 1, u"Palvorin", false},
    };
    for (const Row& row : rows) {
        ClearPreferences();
        if (row.stored) StoreOptions(row.skip, 0);
        LoadedPlugin& plugin = StartPalvorin();
        ASSERT_EQ(plugin.MenuItems().size(), 1u);
        const simhost::PluginMenuItem& own = plugin.MenuItems()[0];
        EXPECT_EQ(own.text, row.text);
        EXPECT_EQ(own.opensDialog, row.opensDialog);
        EXPECT_EQ(own.description,
                  u"Spaces the music with parameters that change from measure range to measure range.");
    }
}

TEST_F(PalvorinTest, GoSpacesTheSelectionAndCloseEndsTheWindow) {
    LoadedPlugin& plugin = StartPalvorin();
    const int16_t document = SelectedScore();
    plugin.Invoke(0);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kPalvorinBaseID);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Dialogs::Get().Perform(window, TickAction()));
    ASSERT_TRUE(Dialogs::Get().Perform(window, PressAction(1)));
    EXPECT_EQ(spaced, (std::vector<std::pair<int16_t, int16_t>>{{2, 4}}));
    EXPECT_EQ(Host::Get().UndoSteps(document).size(), 1u);
    EXPECT_TRUE(Dialogs::Get().IsOpen(window)) << "the window stays unless asked to close after Go";
    ASSERT_TRUE(Dialogs::Get().Perform(window, PressAction(2)));
    EXPECT_FALSE(Dialogs::Get().IsOpen(window));
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
}

// Go without a selection spaces the whole piece and clears the selection its runs moved; a
// second Go in the same window finds no selection again and does the same (the cleared selection
// is no selection of measure 0, whose records do not load).
TEST_F(PalvorinTest, ASecondGoAfterGoClearedTheSelectionSpacesThePieceAgain) {
    LoadedPlugin& plugin = StartPalvorin();
    const int16_t document = SelectedScore();
    ASSERT_TRUE(Host::Get().SetSelection(document, nullptr));
    plugin.Invoke(0);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kPalvorinBaseID);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Dialogs::Get().Perform(window, TickAction()));
    ASSERT_TRUE(Dialogs::Get().Perform(window, PressAction(1)));
    const std::vector<std::pair<int16_t, int16_t>> first = spaced;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Host::Get().Selection(document), std::nullopt);

    spaced.clear();
    ASSERT_TRUE(Dialogs::Get().Perform(window, TickAction()));
    ASSERT_TRUE(Dialogs::Get().Perform(window, PressAction(1)));

    EXPECT_EQ(spaced, first);
    EXPECT_EQ(Host::Get().Selection(document), std::nullopt);
    EXPECT_EQ(Host::Get().UndoSteps(document).size(), 2u);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
}

TEST_F(PalvorinTest, StoredSkipRunsAtOnceWithoutTheWindow) {
    StoreOptions(1, 0);
    LoadedPlugin& plugin = StartPalvorin();
    const int16_t document = SelectedScore();
    plugin.Invoke(0);
    EXPECT_EQ(Dialogs::Get().FindWindow(kPalvorinBaseID), nullptr);
    EXPECT_EQ(spaced, (std::vector<std::pair<int16_t, int16_t>>{{2, 4}}));
    EXPECT_EQ(Host::Get().UndoSteps(document).size(), 1u);
}

TEST_F(PalvorinTest, CloseAfterGoClosesTheWindow) {
    StoreOptions(0, 1);
    LoadedPlugin& plugin = StartPalvorin();
    SelectedScore();
    plugin.Invoke(0);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kPalvorinBaseID);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Dialogs::Get().Perform(window, TickAction()));
    ASSERT_TRUE(Dialogs::Get().Perform(window, PressAction(1)));
    EXPECT_EQ(spaced.size(), 1u);
    EXPECT_FALSE(Dialogs::Get().IsOpen(window));
}

} // namespace
} // namespace bundletest
