// The Drummelow bundle through its entry points: its menu item, the window it opens (once per menu
// item), and the question asked when no group could be shown.
#include "DrummelowBundleTest.h"

#include "platform/view.h"

namespace bundletest {
namespace {

using namespace scripted_window;
using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

// No document is made before the status is asked for, so the item has to be enabled without one.
TEST_F(DrummelowBundleTest, ItsItemOpensADialogAndIsAlwaysEnabled) {
    LoadedPlugin& plugin = StartDrummelow();
    // Ends the test if the plug-in added no item, since the first element is read next.
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Drummelow...");
    EXPECT_EQ(item.description, u"Copies groups of document settings into a scrapbook and pastes them into documents.");
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "enabled without a document";
}

// Opens the window without stored options, so it shows the default choice of groups, and then
// checks the state of its controls while the scrapbook is empty.
TEST_F(DrummelowBundleTest, TheWindowOpensOnceWithTheGroupsInNameOrder) {
    LoadedPlugin& plugin = StartDrummelow();
    NewDocument("Alpha");
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    const std::vector<std::u16string> entries = PopupEntries(window);
    // The entry at 0 opens the chooser, the one at 1 is the separator, and the groups start at 2.
    // More than three entries means at least two groups, so the order check below has something to
    // compare.
    ASSERT_GT(entries.size(), 3u);
    EXPECT_EQ(entries[0], u"Choose Groups...");
    EXPECT_TRUE(platform::ui::PopupItemIsSeparator(View(window, 6), 1));
    EXPECT_TRUE(std::is_sorted(entries.begin() + 2, entries.end())) << "groups in name order";
    // A count of exactly 1 also catches a group that is listed twice.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), u"Option Record RP"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), u"Multi-piece Records"), 0)
        << "a group the running host cannot use is not offered";
    EXPECT_EQ(ChosenEntry(window), u"Clef Definitions") << "the first group of the table without stored options";

    // The controls that describe stored data stay hidden or empty as long as nothing can be
    // pasted; 7 and 9 are the labels of source and target, and 10 is the name of the target.
    EXPECT_TRUE(platform::ui::ViewHidden(View(window, 2)));
    EXPECT_FALSE(Enabled(window, 4)) << "nothing stored to paste";
    EXPECT_TRUE(platform::ui::ViewHidden(View(window, 7)));
    EXPECT_TRUE(platform::ui::ViewHidden(View(window, 9)));
    EXPECT_EQ(Title(window, 10), u"");

    // A second call of the menu item has to succeed without adding a window.
    EXPECT_EQ(plugin.Invoke(0), 0);
    EXPECT_EQ(Dialogs::Get().OpenWindows().size(), 1u) << "the open window is brought back";
}

// Stored options that show no group: the user is asked whether to show them all.
class DrummelowHiddenGroups : public DrummelowBundleTest, public testing::WithParamInterface<int16_t> {};

// The options with an empty set of groups are stored before the plug-in starts, so that they are
// the ones it finds when the window is asked for.
TEST_P(DrummelowHiddenGroups, TheWindowOpensOnlyWhenTheUserShowsEveryGroup) {
    const int16_t answer = GetParam();
    StoreOptions(MaskOptions({}));
    LoadedPlugin& plugin = StartDrummelow();
    NewDocument("Alpha");
    // The answer has to be queued before the menu item is invoked, because the question is asked
    // inside that call.
    Host::Get().ScriptAlertAnswers({answer});

    plugin.Invoke(0);

    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    EXPECT_EQ(Host::Get().Alerts()[0].text, u"None of the groups can be used with this version of the program. "
                                            u"Show every group?");
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
    if (answer != kYes) {
        EXPECT_EQ(window, nullptr);
        return;
    }
    ASSERT_NE(window, nullptr);
    const std::vector<std::u16string> entries = PopupEntries(window);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), u"Option Record RP"), 1);
    // Closing the window is what writes the options, so the stored bytes can be read only after
    // this.
    ASSERT_TRUE(Press(window, 1));
    const std::vector<uint8_t> stored = StoredOptions();
    ASSERT_EQ(stored.size(), 42u);
    // The last 16 of the 42 bytes say which groups are shown. After the answer Yes each of their
    // 128 bits has to be set, not just the bits of the groups this host can use.
    for (size_t byte = 26; byte < 42; ++byte)
        EXPECT_EQ(stored[byte], 0xFF) << "every group shown, byte " << byte;
}

// Runs the test once for each answer; with No it ends after checking that no window was opened.
INSTANTIATE_TEST_SUITE_P(Answers, DrummelowHiddenGroups, testing::Values(kYes, kNo));

} // namespace
} // namespace bundletest
