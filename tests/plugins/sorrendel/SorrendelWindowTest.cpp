// The tie adjuster's window in the simulated host, driven as a person would: the options it
// shows and stores, the offset entries it edits, the switches that turn each other on and off,
// the enabled states, the two sub-dialogs, and what a window closed without its buttons stores.
#include "BundleTest.h"
#include "ScriptedWindow.h"
#include "SorrendelConfig.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/PrefRecords.h"
#include "testsupport/ScoreBuilder.h"

#include "host/dialogs.h"
#include "host/frames.h"
#include "host/tags.h"
#include "host/ties.h"
#include "platform/preferences.h"
#include "platform/view.h"
#include "simhost/Dialogs.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/LayerDisplay.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;

using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;
using simhost::UserAction;

constexpr int16_t kWindowID = 20300;
constexpr int16_t kAcciDialog = 20301;
constexpr int16_t kSlurDialog = 20302;
constexpr const char* kDomain = "org.tavi.plugins";
// The options lie under this one key as the raw bytes of a SorrendelConfig, so PutConfig and
// StoredConfig depend on the struct having the same layout in the test and in the bundle.
constexpr const char* kOptionsKey = "ZECF20300 Sorrendel";

// Window items.
constexpr int16_t kApply = 1;
constexpr int16_t kClose = 2;
// The four layer boxes are consecutive items, 4 to 7. Tests reach the others by adding to this one
// or by writing the numbers out.
constexpr int16_t kLayer1 = 4;
constexpr int16_t kOnlyInStaff = 8;
constexpr int16_t kOnlyDotted = 9;
constexpr int16_t kSlurFilter = 10;
constexpr int16_t kStaffPosition = 12;
constexpr int16_t kDirectionFilter = 14;
constexpr int16_t kTieKind = 16;
constexpr int16_t kResetFilters = 17;
constexpr int16_t kRevert = 19;
constexpr int16_t kApplyOffsets = 20;
constexpr int16_t kNotehead = 21;
constexpr int16_t kReplaceOffsets = 22;
constexpr int16_t kOffsetEntry = 23;
constexpr int16_t kStartHoriz = 29;
constexpr int16_t kEndHoriz = 30;
constexpr int16_t kStartVert = 31;
constexpr int16_t kEndVert = 32;
constexpr int16_t kAvoidLines = 33;
constexpr int16_t kSetDirection = 34;
constexpr int16_t kDirection = 35;
constexpr int16_t kSetPlacement = 36;
constexpr int16_t kPlacement = 37;
constexpr int16_t kSetHeight = 38;
constexpr int16_t kHeight = 39;
constexpr int16_t kHeightPercent = 41;
constexpr int16_t kFixUp = 44;
constexpr int16_t kAllParts = 45;
constexpr int16_t kAllDocuments = 46;
constexpr int16_t kSaveSettings = 48;
// The framework's save-settings dialog and the question it asks before writing.
constexpr int16_t kSaveSettingsDialog = 20003;
constexpr int16_t kQuestionDialog = 20001;

// A test usually puts options in place, starts the bundle, opens the window, acts on its controls
// and then reads the options back once the window has closed. Sub-dialogs run while a box is being
// ticked, so the answers for them have to be queued with User() before that tick.
class SorrendelWindowTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartSorrendel() { return StartProductBundle("Sorrendel"); }

    // Writes the struct byte for byte and synchronizes the domain, so it has to run before the
    // window that is to show these options is opened. A failed ASSERT leaves only this helper, not
    // the calling test.
    static void PutConfig(const SorrendelConfig& config) {
        platform::prefs::SetValue(kOptionsKey, platform::prefs::DataValue(&config, sizeof config), kDomain);
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    }
    // The preferences layer is reset before the read. A missing value and one of another size both
    // give nullopt, so callers must check has_value() before they use the result.
    static std::optional<SorrendelConfig> StoredConfig() {
        platform::prefs::ResetForTesting();
        const auto value = platform::prefs::CopyValue(kOptionsKey, kDomain);
        if (!value || value->data.size() != sizeof(SorrendelConfig)) return std::nullopt;
        SorrendelConfig config{};
        std::memcpy(&config, value->data.data(), sizeof config);
        return config;
    }
    // The options a user without stored options gets.
    static SorrendelConfig Defaults() {
        // Fields not named below stay zero. Tests compare whole records with memcmp, so a new
        // option with a default other than zero has to be added here, or every such comparison
        // fails.
        SorrendelConfig c{};
        c.recordSize = 146;
        c.layers[0] = c.layers[1] = c.layers[2] = c.layers[3] = 1;
        c.staffPositionFilter = 2;
        c.onlyInStaff = 1;
        c.direction = 1;
        c.setPlacement = 1;
        c.placement = 3;
        c.directionFilter = 1;
        c.tieKindFilter = 1;
        c.offsetEntryShown = 1;
        c.sysShowAccidental = c.sysParentheses = c.sysOffsetVertically = c.sysOffsetShown = c.sysOnlyOuter = 1;
        c.sysPlacement = 1;
        c.midRemoveAccidental = c.midOnlyParenthesized = c.midRevertPosition = c.midResetPlacement = 1;
        // The sub-dialog counts its offsets from 1 and this array from 0: offset 1 is element 0,
        // and offset 4 is element 3, which stays zero here.
        c.sysVerticalOffsets[0] = 12;
        c.sysVerticalOffsets[1] = -12;
        c.sysVerticalOffsets[2] = 24;
        // The value 2 means leave unchanged and shows as the mixed state, which Value() reports as
        // -1. A stored 1 shows as an ordinary tick.
        c.avoidStaffLines = 2;
        c.slurNoteTest = 2;
        c.noteheadFilter = 1;
        return c;
    }

    // A document made current, and the window opened through the plug-in's menu item.
    OpaqueCocoaWindow* OpenWindow(LoadedPlugin& plugin, bool withDocument = true) {
        // Each call with a document makes a new score and overwrites document_. Tests that
        // prepared their own score, or want none, pass false. The checks are EXPECTs because
        // ASSERT cannot be used in a function that returns a value, so callers test the pointer
        // themselves.
        if (withDocument) document_ = NewScore(1, 2);
        EXPECT_EQ(plugin.Invoke(0), 0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        return window;
    }
    // The popup's index counts from 0 and the stored options count from 1; adding 1 lets a test
    // compare the result directly with a field of SorrendelConfig.
    static int Entry(OpaqueCocoaWindow* window, int16_t item) {
        return platform::ui::PopupSelectedIndex(View(window, item)) + 1;
    }
    // The order is that of an offset row's values: start horizontal, start vertical, end
    // horizontal, end vertical. It is not the order of the item numbers, which would be 29, 31,
    // 30, 32.
    static std::vector<std::u16string> OffsetBoxes(OpaqueCocoaWindow* window) {
        return {Title(window, kStartHoriz), Title(window, kStartVert), Title(window, kEndHoriz),
                Title(window, kEndVert)};
    }
    static simhost::ScriptedUser& User() { return Dialogs::Get().User(); }

    // Stays 0 until OpenWindow makes a score, so a test that passes false must keep its own
    // document number.
    int16_t document_ = 0;
};

// No control is touched between opening and Close, so the stored bytes show that reading the
// options into the controls and back again loses nothing, including fields that have no control in
// this window.
TEST_F(SorrendelWindowTest, WithNothingStoredTheWindowShowsTheDefaultsAndCloseStoresThem) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    for (int16_t item = kLayer1; item < kLayer1 + 4; ++item)
        EXPECT_EQ(Value(window, item), 1) << item;
    EXPECT_EQ(Value(window, kOnlyInStaff), 1);
    EXPECT_EQ(Entry(window, kStaffPosition), 2);
    EXPECT_EQ(Entry(window, kTieKind), 1);
    EXPECT_EQ(Entry(window, kPlacement), 3);
    EXPECT_EQ(Value(window, kSetPlacement), 1);
    EXPECT_EQ(Value(window, kAvoidLines), -1) << "leave unchanged: the mixed state";
    EXPECT_EQ(Title(window, kHeightPercent), u"0");
    EXPECT_EQ(OffsetBoxes(window), (std::vector<std::u16string>{u"0", u"0", u"0", u"0"}));
    // The first offset box has the focus as soon as the window opens, and one timer, number 1, is
    // running. Other tests fire it with Tick to have the window notice changes in the host.
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), kStartHoriz);
    EXPECT_EQ(Dialogs::Get().Timers(window), std::vector<int16_t>{1});
    EXPECT_FALSE(Enabled(window, kAllParts)) << "no linked part";
    EXPECT_FALSE(Enabled(window, kAllDocuments)) << "one document open";

    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    const SorrendelConfig defaults = Defaults();
    EXPECT_EQ(std::memcmp(&*stored, &defaults, sizeof defaults), 0);
}

TEST_F(SorrendelWindowTest, ChoosingTheItemAgainBringsTheOpenWindowBack) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Choose(window, kTieKind, 5)); // not yet in the options

    // Invoke is called directly, since OpenWindow would make a second score and so change more
    // than the repeated menu choice.
    EXPECT_EQ(plugin.Invoke(0), 0);
    EXPECT_EQ(Dialogs::Get().OpenWindows(), std::vector<OpaqueCocoaWindow*>{window}) << "no second window";
    EXPECT_EQ(Entry(window, kTieKind), 5) << "the same object, its controls as the user left them";
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_TRUE(Dialogs::Get().OpenWindows().empty());
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    // The choice reached the options only at Close, which read the controls of the window that had
    // been brought back. A window filled again from the options would have stored 1.
    EXPECT_EQ(stored->tieKindFilter, 5);
}

TEST_F(SorrendelWindowTest, OnlyTheLayersTheHostShowsCanBeChosen) {
    LoadedPlugin& plugin = StartSorrendel();
    const int16_t document = NewScore(1, 2);
    // Layers count from 0 here, so 2 is the third layer and belongs to item 4 + 2 = 6, the one box
    // left enabled below. The score and its view option are set before the window opens, hence the
    // false passed to OpenWindow.
    ASSERT_TRUE(simhost::SetActiveLayer(document, 2));
    // The document's "show active layer only" option on.
    testsupport::EditViewOptions(document, [](EDTPrefFI10Record& options) { options.showActiveLayerOnly = 1; });
    OpaqueCocoaWindow* window = OpenWindow(plugin, false);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ((std::vector<bool>{Enabled(window, 4), Enabled(window, 5), Enabled(window, 6), Enabled(window, 7)}),
              (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ((std::vector<int>{Value(window, 4), Value(window, 5), Value(window, 6), Value(window, 7)}),
              (std::vector<int>{1, 1, 1, 1}))
        << "greyed layers keep their choice";
}

// Values differing from the defaults are stored first, so a control that ignored its field would
// show up. Afterwards just two controls are changed, and the full comparison proves that every
// other field survived the trip through the window.
TEST_F(SorrendelWindowTest, StoredOptionsAreShownAndEveryControlGoesBackIntoItsField) {
    SorrendelConfig config = Defaults();
    config.layers[1] = 0;
    config.directionFilter = 3;
    config.tieKindFilter = 8;
    config.noteheadFilter = 4;
    config.offsetEntryShown = 2;
    // Entry 2 is shown, and entries count from 1, so its numbers come from rows[1]. Had the window
    // used the entry number as the index, the boxes would show zeros.
    config.offsets.rows[1] = {10, -20, 30, -40};
    config.avoidStaffLines = 1;
    config.setHeight = 1;
    config.height = 36;
    // The percentage is kept in 2048ths: 1024 × 100 / 2048 shows as 50. In the other direction,
    // the 25 typed below becomes 25 × 2048 / 100 = 512.
    config.heightPercent = 1024;
    config.revertOthers = 1;
    config.closeAfterApply = 1;
    PutConfig(config);
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(Value(window, kLayer1 + 1), 0);
    EXPECT_EQ(Entry(window, kDirectionFilter), 3);
    EXPECT_EQ(Entry(window, kTieKind), 8);
    EXPECT_EQ(Entry(window, kNotehead), 4);
    EXPECT_EQ(Entry(window, kOffsetEntry), 2);
    EXPECT_EQ(OffsetBoxes(window), (std::vector<std::u16string>{u"10", u"-20", u"30", u"-40"}));
    EXPECT_EQ(Value(window, kAvoidLines), 1);
    EXPECT_EQ(Title(window, kHeight), u"36");
    EXPECT_EQ(Title(window, kHeightPercent), u"50");

    ASSERT_TRUE(SetCheck(window, kOnlyInStaff, false));
    ASSERT_TRUE(Type(window, kHeightPercent, u"25"));
    ASSERT_TRUE(Press(window, kClose));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    SorrendelConfig expected = config;
    expected.onlyInStaff = 0;
    expected.heightPercent = 512;
    EXPECT_EQ(std::memcmp(&*stored, &expected, sizeof expected), 0);
}

// The four boxes are shared by all the entries, so changing the entry must first save the boxes
// into the old row and then load the new one. With the two steps swapped, the 5 and -6 typed for
// entry 1 would be lost.
TEST_F(SorrendelWindowTest, ChangingTheShownOffsetEntryKeepsTheEditsOfTheOneBefore) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(Type(window, kStartHoriz, u"5"));
    EXPECT_EQ(Value(window, kApplyOffsets), 1) << "a non-zero offset turns the offsets on";
    ASSERT_TRUE(Type(window, kEndVert, u"-6"));
    ASSERT_TRUE(Choose(window, kOffsetEntry, 3));
    EXPECT_EQ(OffsetBoxes(window), (std::vector<std::u16string>{u"0", u"0", u"0", u"0"}));
    ASSERT_TRUE(Type(window, kStartVert, u"7"));
    ASSERT_TRUE(Choose(window, kOffsetEntry, 1));
    EXPECT_EQ(OffsetBoxes(window), (std::vector<std::u16string>{u"5", u"0", u"0", u"-6"}));
    // Entry 3 is chosen once more so that the stored entry number differs from the default, and so
    // that its 7 has to survive being shown again.
    ASSERT_TRUE(Choose(window, kOffsetEntry, 3));
    ASSERT_TRUE(Press(window, kClose));

    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    const TaviTieOffsetRecord offsets = stored->offsets;
    // rows[0] holds the edits of entry 1 and rows[2] the edit of entry 3. rows[1] belongs to an
    // entry that was never shown and must still be zero.
    EXPECT_EQ((std::vector<int>{offsets.rows[0].startHoriz, offsets.rows[0].endVert, offsets.rows[2].startVert,
                                offsets.rows[1].startHoriz}),
              (std::vector<int>{5, -6, 7, 0}));
    EXPECT_EQ(stored->offsetEntryShown, 3);
    EXPECT_EQ(stored->applyOffsets, 1);
}

TEST_F(SorrendelWindowTest, AnOffsetEntryOutsideItsRangeIsKeptAndItsBoxesChangeNothing) {
    SorrendelConfig config = Defaults();
    // No row belongs to entry 9. The window must neither correct the number nor use it as an
    // index, so the 50 typed below goes nowhere and all the rows come back as they were stored.
    config.offsetEntryShown = 9;
    config.offsets.rows[0] = {1, 2, 3, 4};
    PutConfig(config);
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(Type(window, kStartHoriz, u"50"));
    ASSERT_TRUE(Press(window, kClose));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->offsetEntryShown, 9);
    const TaviTieOffsetRecord offsets = stored->offsets;
    EXPECT_EQ(std::memcmp(&offsets, &config.offsets, sizeof offsets), 0);
}

// Offsets, the height and its percentage (2048ths) go into 16-bit words: a number they cannot hold
// is refused with the range message at apply, close and save settings, and nothing is changed or
// stored (it was held to the word and stored). Changing the shown offset entry takes the boxes into
// the entry shown before, so it is refused too and that entry stays shown. A number in range is
// taken.
TEST_F(SorrendelWindowTest, NumbersBeyondTheirWordsAreRefusedAndNeverStored) {
    // One number to type, the box it goes into, and the full text of the refusal expected.
    struct Row {
        int16_t item;
        std::u16string typed;
        std::string message;
    };
    const std::string word = "Enter a number from -32768 to 32767.";
    const Row rows[] = {
        {kStartHoriz, u"40000", word},
        {kStartVert, u"-32769", word},
        {kEndHoriz, u"99999", word},
        {kEndVert, u"-70000", word},
        {kHeight, u"99999", word},
        {kHeightPercent, u"5000", "Enter a number from -1600 to 1599."},
        {kHeightPercent, u"-1601", "Enter a number from -1600 to 1599."},
    };
    // The stored values differ from both the defaults and the typed numbers, so the comparison
    // after a refusal can tell untouched options from options that were reset or written.
    SorrendelConfig config = Defaults();
    config.offsets.rows[0] = {1, 2, 3, 4};
    config.height = 5;
    config.heightPercent = 6;
    PutConfig(config);
    LoadedPlugin& plugin = StartSorrendel();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        // Taken once the window is open, because OpenWindow has just made a new score for this row
        // and document_ now refers to it.
        const nlohmann::json before = simhost::DocumentJson(document_);
        ASSERT_TRUE(Type(window, row.item, row.typed));
        // The host keeps the alerts of all the rows, so each row looks only at those added after
        // this count.
        const size_t alertsBefore = Host::Get().Alerts().size();
        // Three refusals are expected from three presses, and the window has to survive them all,
        // Close included. No answers are queued for the save-settings dialog, since the refusal
        // should come before it opens.
        for (const int16_t button : {kApply, kClose, kSaveSettings})
            ASSERT_TRUE(Press(window, button));
        std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(3, row.message));
        ASSERT_TRUE(Dialogs::Get().IsOpen(window));
        EXPECT_EQ(simhost::DocumentJson(document_), before);
        const auto stored = StoredConfig();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(std::memcmp(&*stored, &config, sizeof config), 0) << "the options stored before";
        // Only the four offset boxes belong to an entry. The height and its percentage are not
        // taken when the entry changes, so they are left out of this step.
        if (row.item != kHeight && row.item != kHeightPercent) {
            ASSERT_TRUE(Choose(window, kOffsetEntry, 2));
            EXPECT_EQ(Entry(window, kOffsetEntry), 1) << "the entry the boxes belong to stays shown";
            alerts = AlertTexts();
            // Three alerts came from the buttons and the refused change of entry adds the fourth.
            EXPECT_EQ(alerts.size(), alertsBefore + 4);
            EXPECT_EQ(alerts.back(), row.message);
        }
        // A number in range clears the refusal and Close goes through, which shows that the window
        // was not left stuck. It also stores the 9, and so the original options are put back
        // before the next row compares against them.
        ASSERT_TRUE(Type(window, row.item, u"9"));
        ASSERT_TRUE(Press(window, kClose));
        ASSERT_FALSE(Dialogs::Get().IsOpen(window));
        PutConfig(config);
    }
    // The ends of every range are taken.
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_TRUE(Type(window, kStartHoriz, u"32767"));
    ASSERT_TRUE(Type(window, kEndVert, u"-32768"));
    ASSERT_TRUE(Type(window, kHeight, u"-32768"));
    ASSERT_TRUE(Type(window, kHeightPercent, u"1599"));
    const size_t alertsBefore = Host::Get().Alerts().size();
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(Host::Get().Alerts().size(), alertsBefore);
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    // The last value is rounded: 1599 × 2048 / 100 = 32747.52 is stored as 32748, which still fits
    // the word.
    EXPECT_EQ((std::vector<int>{stored->offsets.rows[0].startHoriz, stored->offsets.rows[0].endVert, stored->height,
                                stored->heightPercent}),
              (std::vector<int>{32767, -32768, -32768, 32748}));
}

// Reverting and changing ties exclude each other. Ticking revert greys the switches, and giving
// any of the values below a new setting clears revert, enables the switches again and ticks the
// one that belongs to that value.
TEST_F(SorrendelWindowTest, RevertGreysTheChangesAndAnyChangedValueTurnsItOffAgain) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Only the switches are listed, not the popups and number boxes beside them: those are what
    // the changes below use while revert is on.
    const std::vector<int16_t> greyed = {kApplyOffsets, kSetDirection, kSetPlacement, kAvoidLines, kSetHeight};

    // One user action and the switch it is expected to tick. The action works on the window
    // captured by reference, so it can run only while that window is open.
    struct Change {
        const char* name;
        std::function<bool()> act;
        int16_t ticked; // the switch the change turns on
    };
    // All the actions run in one window and their results stay, so each must set something other
    // than what is shown at its turn: direction goes from 1 to 3, placement from 3 to 1, notehead
    // from 1 to 2 and the entry from 1 to 4.
    const std::vector<Change> changes = {
        {"direction", [&] { return Choose(window, kDirection, 3); }, kSetDirection},
        {"placement", [&] { return Choose(window, kPlacement, 1); }, kSetPlacement},
        {"height", [&] { return Type(window, kHeight, u"12"); }, kSetHeight},
        {"height percentage", [&] { return Type(window, kHeightPercent, u"10"); }, kSetHeight},
        {"notehead filter", [&] { return Choose(window, kNotehead, 2); }, kApplyOffsets},
        {"offset entry", [&] { return Choose(window, kOffsetEntry, 4); }, kApplyOffsets},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // The switches are cleared first, while revert has not yet greyed them. Otherwise one left
        // on by an earlier row, or by default like the placement switch, would make the last check
        // pass without the change having done anything.
        for (const int16_t item : {kSetDirection, kSetPlacement, kSetHeight, kApplyOffsets})
            ASSERT_TRUE(SetCheck(window, item, false));
        ASSERT_TRUE(SetCheck(window, kRevert, true));
        for (const int16_t item : greyed)
            EXPECT_FALSE(Enabled(window, item)) << item;
        ASSERT_TRUE(change.act());
        EXPECT_EQ(Value(window, kRevert), 0);
        EXPECT_EQ(Value(window, change.ticked), 1);
        for (const int16_t item : greyed)
            EXPECT_TRUE(Enabled(window, item)) << item;
    }
}

// The counterpart of the test above: 3, 0 and 1 are already shown by default, so setting them
// again is no change and must neither clear revert nor tick a switch.
TEST_F(SorrendelWindowTest, TheSameValueAgainChangesNothing) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetCheck(window, kRevert, true));

    ASSERT_TRUE(Choose(window, kPlacement, 3));
    ASSERT_TRUE(Type(window, kHeight, u"0"));
    ASSERT_TRUE(Choose(window, kOffsetEntry, 1));
    EXPECT_EQ(Value(window, kRevert), 1);
    EXPECT_EQ(Value(window, kApplyOffsets), 0);
    EXPECT_EQ(Value(window, kSetHeight), 0);
}

TEST_F(SorrendelWindowTest, TieKindsExcludeTheFixUpAndTheDottedFilter) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    // Dotted starts with every tie or with tie ends chosen: the kind becomes tie starts.
    for (const int kind : {1, 3}) {
        SCOPED_TRACE(kind);
        // The box is cleared at the start of each round so that the tick below is a real change;
        // the round before left it on.
        ASSERT_TRUE(SetCheck(window, kOnlyDotted, false));
        ASSERT_TRUE(Choose(window, kTieKind, kind));
        ASSERT_TRUE(SetCheck(window, kOnlyDotted, true));
        EXPECT_EQ(Entry(window, kTieKind), 2);
    }
    ASSERT_TRUE(Choose(window, kTieKind, 5));
    ASSERT_TRUE(SetCheck(window, kOnlyDotted, false));
    ASSERT_TRUE(SetCheck(window, kOnlyDotted, true));
    EXPECT_EQ(Entry(window, kTieKind), 5) << "other kinds stay";

    // The box is on from the step above, so its being clear afterwards is the work of the kind
    // chosen here. The rule therefore holds from both sides: the tick changes the kind, and the
    // kind clears the tick.
    ASSERT_TRUE(Choose(window, kTieKind, 3));
    EXPECT_EQ(Value(window, kOnlyDotted), 0) << "tie ends have no dotted start";

    // The fix-up box, once ticked, goes with tie starts (2) and continuing tie starts (7).
    for (const int kind : {2, 7}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(Choose(window, kTieKind, 1));
        // Ticking the fix-up box opens the system-start sub-dialog, and the box stays ticked only
        // if that ends with OK, which is item 1. The answer has to be waiting before the tick.
        User().In(kAcciDialog).Press(1);
        ASSERT_TRUE(SetCheck(window, kFixUp, true));
        ASSERT_EQ(Value(window, kFixUp), 1);
        ASSERT_TRUE(Choose(window, kTieKind, kind));
        EXPECT_EQ(Value(window, kFixUp), 0);
    }
}

// Resetting is not a return to the defaults. The staff position goes to 1 though its default is 2,
// and the in-staff box is cleared though it is on by default, because both would still leave ties
// out.
TEST_F(SorrendelWindowTest, ResetFiltersChoosesEveryTie) {
    SorrendelConfig config = Defaults();
    config.layers[0] = config.layers[3] = 0;
    config.staffPositionFilter = 3;
    config.directionFilter = 2;
    config.tieKindFilter = 6;
    config.onlyDotted = 1;
    config.slurFilter = 1;
    PutConfig(config);
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(Press(window, kResetFilters));
    EXPECT_EQ((std::vector<int>{Value(window, 4), Value(window, 5), Value(window, 6), Value(window, 7)}),
              (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(
        (std::vector<int>{Entry(window, kStaffPosition), Entry(window, kDirectionFilter), Entry(window, kTieKind)}),
        (std::vector<int>{1, 1, 1}));
    EXPECT_EQ((std::vector<int>{Value(window, kOnlyInStaff), Value(window, kOnlyDotted), Value(window, kSlurFilter)}),
              (std::vector<int>{0, 0, 0}));
}

TEST_F(SorrendelWindowTest, TheSystemStartSubDialogChangesTheRecordOnlyOnOK) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Tie starts are chosen first so that the two outcomes can be told apart: Cancel leaves the 2
    // in place and OK sets it back to 1.
    ASSERT_TRUE(Choose(window, kTieKind, 2));

    // Cancel: the box stays clear, nothing changes.
    User().In(kAcciDialog).Check(16, false).In(kAcciDialog).Press(2);
    ASSERT_TRUE(SetCheck(window, kFixUp, true));
    // An empty queue shows that the sub-dialog opened and took every scripted step. Without this
    // check a sub-dialog that never appeared would look the same as a cancelled one.
    EXPECT_TRUE(User().Empty());
    EXPECT_EQ(Value(window, kFixUp), 0);
    EXPECT_EQ(Entry(window, kTieKind), 2);

    // OK: the under/odd offset (entry 4) typed, the placement chosen, the tie-kind reset.
    User()
        .In(kAcciDialog)
        .Choose(8, 4)
        .In(kAcciDialog)
        .Type(9, u"-8")
        .In(kAcciDialog)
        .Choose(12, 2)
        .In(kAcciDialog)
        .Check(16, false)
        .In(kAcciDialog)
        .Press(1);
    ASSERT_TRUE(SetCheck(window, kFixUp, true));
    EXPECT_TRUE(User().Empty());
    EXPECT_EQ(Value(window, kFixUp), 1);
    EXPECT_EQ(Entry(window, kTieKind), 1) << "tie starts have no tie ends to fix up";

    // The window is closed as by its close box, not by item 2, so its own controls are not read.
    // Only what the sub-dialog wrote into the options at OK can reach the store.
    ASSERT_TRUE(Do(window, UserAction::Kind::Close, 0));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value()) << "confirmed system-start settings are stored";
    // The fix-up field stays 0 here although its box was ticked, since that box belongs to the
    // window. Offset 4 lands in element 3, and choosing a placement has also turned its switch on.
    SorrendelConfig expected = Defaults();
    expected.sysOffsetShown = 4;
    expected.sysVerticalOffsets[3] = -8;
    expected.sysSetPlacement = 1;
    expected.sysPlacement = 2;
    expected.midRevertPosition = 0;
    EXPECT_EQ(std::memcmp(&*stored, &expected, sizeof expected), 0)
        << "only the sub-dialog's fields: the window's own were not applied";
}

// The system-start offset goes into a 16-bit word: a number it cannot hold is refused at OK and when
// another offset is to be shown (the dialog and the offset shown stay); nothing reaches the record.
TEST_F(SorrendelWindowTest, TheSystemStartSubDialogRefusesAnOffsetBeyondItsWord) {
    constexpr int16_t kOffsetShown = 8, kOffset = 9;
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    const nlohmann::json before = simhost::DocumentJson(document_);
    // Both lines are steps of one run of the sub-dialog. OK is refused and leaves it open,
    // choosing another offset is refused as well, and item 2 then cancels, which accounts for the
    // two alerts expected below.
    User().In(kAcciDialog).Type(kOffset, u"40000").In(kAcciDialog).Press(1);
    User().In(kAcciDialog).Choose(kOffsetShown, 2).In(kAcciDialog).Press(2);
    ASSERT_TRUE(SetCheck(window, kFixUp, true));
    EXPECT_TRUE(User().Empty());
    EXPECT_EQ(AlertTexts(), std::vector<std::string>(2, "Enter a number from -32768 to 32767."));
    EXPECT_EQ(Value(window, kFixUp), 0) << "cancelled";

    // The lowest number the word can hold is accepted. Offset 1 is the one shown by default, so it
    // lands in element 0 and no other field changes.
    User().In(kAcciDialog).Type(kOffset, u"-32768").In(kAcciDialog).Press(1);
    ASSERT_TRUE(SetCheck(window, kFixUp, true));
    EXPECT_TRUE(User().Empty());
    EXPECT_EQ(Value(window, kFixUp), 1);
    ASSERT_TRUE(Do(window, UserAction::Kind::Close, 0));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    SorrendelConfig expected = Defaults();
    expected.sysVerticalOffsets[0] = -32768;
    EXPECT_EQ(std::memcmp(&*stored, &expected, sizeof expected), 0);
    EXPECT_EQ(simhost::DocumentJson(document_), before);
}

// The accidental and the offset end up on although they were turned off on the way, because
// choosing a placement needs both. Close then copies the window's controls too, so here, unlike
// after the close box, the fix-up field is stored as 1.
TEST_F(SorrendelWindowTest, TheSystemStartSubDialogKeepsItsSwitchesConsistent) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Clearing the accidental greys its sub-options; a new placement shows it and the offset again.
    User().In(kAcciDialog).Check(4, false);
    User().In(kAcciDialog).Check(7, false);
    User().In(kAcciDialog).Choose(12, 3);
    User().In(kAcciDialog).Press(1);
    ASSERT_TRUE(SetCheck(window, kFixUp, true));
    ASSERT_TRUE(Press(window, kClose));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((std::vector<int>{stored->sysShowAccidental, stored->sysOffsetVertically, stored->sysSetPlacement,
                                stored->sysPlacement, stored->fixUpTieEnds}),
              (std::vector<int>{1, 1, 1, 3, 1}));
}

// Rows: boxes of the system-start sub-dialog turned off first, the box then clicked, and whether
// the click finds it greyed.
struct AcciEnableRow {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from row to row.
    const char* name;
    // Unticked in this order before the click. An empty list tests the sub-dialog as the default
    // options show it.
    std::vector<int16_t> turnedOff;
    int16_t clicked;
    bool greyed;
};

// Adds the rows as a parameter to the window fixture, so the test below can use the same helpers
// for starting the bundle and opening the window.
class SorrendelAcciEnabling : public SorrendelWindowTest, public ::testing::WithParamInterface<AcciEnableRow> {};

TEST_P(SorrendelAcciEnabling, TheSubOptionsFollowTheirSwitch) {
    const AcciEnableRow row = GetParam();
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    for (const int16_t item : row.turnedOff)
        User().In(kAcciDialog).Check(item, false);
    // The click is the step under test and the 2 after it cancels, so nothing from the row reaches
    // the options.
    User().In(kAcciDialog).Press(row.clicked).In(kAcciDialog).Press(2);
    // Opening the window may have logged lines already; clearing them leaves just those of the
    // sub-dialog run to be searched.
    Dialogs::Get().ClearLogs();
    ASSERT_TRUE(SetCheck(window, kFixUp, true));
    EXPECT_TRUE(User().Empty());

    bool refused = false;
    // The sub-dialog has closed again by the time SetCheck returns, so its controls can no longer
    // be asked whether they are enabled. The log is searched for the refused press instead. The
    // number stands between two fixed words, so 5 does not match a line about 15.
    for (const std::string& line : Dialogs::Get().Log())
        if (line.find("press " + std::to_string(row.clicked) + " refused") != std::string::npos) refused = true;
    EXPECT_EQ(refused, row.greyed);
}

// Box 10 appears three times because it needs two switches: clearing either 4 or 7 greys it, and
// with both on it can be clicked. The rows expecting false guard against boxes that are greyed at
// all times.
INSTANTIATE_TEST_SUITE_P(Rows, SorrendelAcciEnabling,
                         ::testing::Values(AcciEnableRow{"NoAccidentalNoParentheses", {4}, 5, true},
                                           AcciEnableRow{"NoAccidentalNoAlterationChoice", {4}, 6, true},
                                           AcciEnableRow{"NoAccidentalNoOffset", {4}, 7, true},
                                           AcciEnableRow{"NoAccidentalNoPlacement", {4}, 11, true},
                                           AcciEnableRow{"NoAccidentalNoOuterChoice", {4}, 10, true},
                                           AcciEnableRow{"NoOffsetNoOuterChoice", {7}, 10, true},
                                           AcciEnableRow{"OffsetOuterChoice", {}, 10, false},
                                           AcciEnableRow{"AccidentalParentheses", {}, 5, false},
                                           AcciEnableRow{"NoRemovalNoParenthesesChoice", {14}, 15, true},
                                           AcciEnableRow{"RemovalParenthesesChoice", {}, 15, false}),
                         [](const ::testing::TestParamInfo<AcciEnableRow>& info) {
                             // Names each case after its row, so a failure shows the rule
                             // concerned and not just an index.
                             return std::string(info.param.name);
                         });

// The filter can be on only when there is something to filter by. With no test chosen, even OK
// leaves the box clear, and so the second tick below opens the sub-dialog anew.
TEST_F(SorrendelWindowTest, TheSlurSubDialogSetsTheFilterOnlyWithATestChosen) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    // OK without a test: the filter stays off.
    User().In(kSlurDialog).Press(1);
    ASSERT_TRUE(SetCheck(window, kSlurFilter, true));
    EXPECT_EQ(Value(window, kSlurFilter), 0);

    // Whole notes passing selects the third note test; the first test clears it again; a chain.
    User().In(kSlurDialog).Check(5, true).In(kSlurDialog).Check(7, true);
    User().In(kSlurDialog).Check(12, true).In(kSlurDialog).Press(9);
    User().In(kSlurDialog).Check(12, true).In(kSlurDialog).Check(13, true).In(kSlurDialog).Press(1);
    ASSERT_TRUE(SetCheck(window, kSlurFilter, true));
    EXPECT_TRUE(User().Empty());
    EXPECT_EQ(Value(window, kSlurFilter), 1);
    ASSERT_TRUE(Press(window, kClose));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    // The tests are bits in one word: box 5 gives 2 and box 7 gives 8, together 10. The note test
    // counts from 0, so the third one is stored as 2, chosen by ticking box 12 the second time
    // after item 9 had cleared it.
    EXPECT_EQ((std::vector<int>{stored->slurTests, stored->slurNoteTest, stored->slurLongNotesPass,
                                stored->slurFollowChain, stored->slurFilter}),
              (std::vector<int>{2 | 8, 2, 1, 1, 1}));
}

// The stored test and note test differ from the defaults, and both are changed in the sub-dialog
// before it is cancelled. They must come back as 1 and 1, while the filter box stays clear even
// though the record does hold a test.
TEST_F(SorrendelWindowTest, TheSlurSubDialogCancelledLeavesTheRecordAndClearsTheFilter) {
    SorrendelConfig config = Defaults();
    config.slurTests = 1;
    config.slurNoteTest = 1;
    PutConfig(config);
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    User().In(kSlurDialog).Check(4, false).In(kSlurDialog).Press(11).In(kSlurDialog).Press(2);
    ASSERT_TRUE(SetCheck(window, kSlurFilter, true));
    EXPECT_EQ(Value(window, kSlurFilter), 0);
    ASSERT_TRUE(Press(window, kClose));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((std::vector<int>{stored->slurTests, stored->slurNoteTest}), (std::vector<int>{1, 1}));
}

TEST_F(SorrendelWindowTest, WithASelectionThePartsAndDocumentsBoxesAreGreyedButKept) {
    SorrendelConfig config = Defaults();
    config.allParts = 1;
    config.allDocuments = 1;
    PutConfig(config);
    LoadedPlugin& plugin = StartSorrendel();
    // OpenWindow makes a score of its own, so this one brings the number of open documents to two,
    // which the all-documents box needs in order to be enabled.
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The part is added with the window already open, so the box can follow only once the timer
    // has fired; hence the Tick before the checks.
    Host::Get().AddPart(document_, "Violin");
    ASSERT_TRUE(Tick(window));
    EXPECT_TRUE(Enabled(window, kAllParts));
    EXPECT_TRUE(Enabled(window, kAllDocuments));

    EREGION region{};
    region.start = {0, 1, 1, 0};
    region.end = {0, 1, 1, 0x7FFFFFFF};
    // A selection limits the work to one place in one score, so both boxes are greyed at the next
    // tick. They keep their ticks, and Close must store them as 1 and not as cleared.
    ASSERT_TRUE(Host::Get().SetSelection(document_, &region));
    ASSERT_TRUE(Tick(window));
    EXPECT_FALSE(Enabled(window, kAllParts));
    EXPECT_FALSE(Enabled(window, kAllDocuments));
    ASSERT_TRUE(Press(window, kClose));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((std::vector<int>{stored->allParts, stored->allDocuments}), (std::vector<int>{1, 1}));
}

// The saved setting's direction word (offset 16 of the options after the 160-byte header).
std::optional<int16_t> SavedDirection(const std::optional<std::vector<uint8_t>>& saved) {
    constexpr size_t kHeader = 160;
    // The size has to fit exactly, header plus options, before the direction is read. A setting
    // that is missing or has another layout gives nullopt, which never equals an expected
    // direction.
    if (!saved || saved->size() != kHeader + sizeof(SorrendelConfig)) return std::nullopt;
    int16_t word = 0;
    // Copying the bytes avoids reading a 16-bit value through a pointer into a byte buffer, which
    // need not be aligned for it.
    std::memcpy(&word, saved->data() + kHeader + offsetof(SorrendelConfig, direction), sizeof word);
    return word;
}

TEST_F(SorrendelWindowTest, ClosingWithoutItsButtonsAfterSavingASettingLeavesTheSettingAsSaved) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Direction 2 differs from the default of 1, so the saved setting can be told apart from one
    // overwritten with the options the window was opened with.
    ASSERT_TRUE(Choose(window, kDirection, 2));
    // Pressing the button runs two dialogs in turn: the first takes the name in item 7 and its OK,
    // the second asks before writing. The answers for both are queued in that order beforehand.
    User().In(kSaveSettingsDialog).Type(7, u"Over").In(kSaveSettingsDialog).Press(1);
    User().In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kSaveSettings));
    EXPECT_TRUE(User().Empty());
    EXPECT_EQ(SavedDirection(SavedSettingBytes(20300, 1)), std::optional<int16_t>(2));

    ASSERT_TRUE(Do(window, UserAction::Kind::Close, 0));
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    EXPECT_EQ(SavedDirection(SavedSettingBytes(20300, 1)), std::optional<int16_t>(2))
        << "the options the window never applied do not overwrite the saved setting";
    // Saving a setting and storing the options are separate. The direction went into the setting
    // in slot 1, and the options' own key has never been written.
    EXPECT_FALSE(StoredConfig().has_value());
}

TEST_F(SorrendelWindowTest, ApplyStoresTheOptionsAndClosesWhenAsked) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Replacing offsets makes sense only while offsets are applied, so this tick turns the other
    // switch on as well.
    ASSERT_TRUE(SetCheck(window, kReplaceOffsets, true));
    EXPECT_EQ(Value(window, kApplyOffsets), 1);
    // Item 47 is the box for closing after apply. The fresh score has no matching tie to change,
    // yet Apply still ends normally, closes the window and stores its options.
    ASSERT_TRUE(SetCheck(window, 47, true));
    ASSERT_TRUE(Press(window, kApply));

    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr) << "close after applying";
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((std::vector<int>{stored->replaceOffsets, stored->applyOffsets, stored->closeAfterApply}),
              (std::vector<int>{1, 1, 1}));
}

// A half note tied to the half note of the next measure, staff 1, stems frozen up.
int16_t TiedScore() {
    constexpr uint32_t kUp = kEntryFreezeStem | kEntryStemUp;
    // A half note lasts 2048 and fills its 2/4 measure, so the tie crosses the barline. Both notes
    // have the same pitch, and the start flag on the first is matched by the end flag on the
    // second.
    return testsupport::ScoreBuilder("Ties")
        .Staves(1)
        .Measures(2, "2/4")
        .Entries(1, 1, 0, {testsupport::Note(2048, {0}, kUp, kNoteTieStart)})
        .Entries(1, 2, 0, {testsupport::Note(2048, {0}, kUp, kNoteTieEnd)})
        .LaidOut()
        .Open();
}

// The direction words of the document's tie-start records.
std::vector<int> TieStartDirections(int16_t document) {
    // The snapshot can hold tie-start records in three places: a general list, a readable list,
    // and lists attached to entries. All three are searched, so an empty result means that there
    // is no such record in any of them.
    std::vector<int> directions;
    const nlohmann::json score = simhost::DocumentJson(document);
    const auto visit = [&](const nlohmann::json& records) {
        for (const auto& record : records) {
            if (record.value("tag", "") != simhost::TagText(tag::TieStart)) continue;
            std::string hex;
            // The bytes are given as text, possibly with separators. Only the hex digits are kept,
            // so that positions can be worked out by counting.
            for (const char c : record.value("bytes", std::string()))
                if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
            // Two hex digits stand for one byte, so the field's byte offset is doubled. The word
            // needs four digits from there, and a shorter record is skipped.
            const size_t at = offsetof(EDTTieMods, direction) * 2;
            if (hex.size() < at + 4) continue;
            // The low byte comes first: the digits "0180" give 0x01 | (0x80 << 8) = 0x8001. The
            // result is a plain int and is not extended with a sign.
            directions.push_back(std::stoi(hex.substr(at, 2), nullptr, 16) |
                                 (std::stoi(hex.substr(at + 2, 2), nullptr, 16) << 8));
        }
    };
    if (score.contains("records")) visit(score["records"]);
    // The score's tie alterations of the host's size are in their readable list.
    if (score.contains("tieStarts"))
        for (const auto& item : score["tieStarts"])
            directions.push_back(item.value("direction", 0));
    if (score.contains("entries"))
        for (const auto& entry : score["entries"])
            if (entry.contains("records")) visit(entry["records"]);
    return directions;
}

// Follows one tie from the window's controls to the record in the score, with the filters opened
// first so that the tie is among those chosen.
TEST_F(SorrendelWindowTest, ApplyChangesTheChosenTiesWithTheWindowsChoices) {
    LoadedPlugin& plugin = StartSorrendel();
    const int16_t document = TiedScore();
    const EREGION region{{0, 1, 1, 0}, {0, 1, 2, 0x7FFFFFFF}};
    ASSERT_TRUE(Host::Get().SetSelection(document, &region));
    OpaqueCocoaWindow* window = OpenWindow(plugin, false);
    ASSERT_NE(window, nullptr);
    // The fresh score holds no tie-start record, so the one found after Apply is the plug-in's own
    // work.
    ASSERT_TRUE(TieStartDirections(document).empty());

    ASSERT_TRUE(Choose(window, kStaffPosition, 1));
    ASSERT_TRUE(SetCheck(window, kOnlyInStaff, false));
    // The placement switch is on by default. With it cleared, the direction is the only change
    // left, and the direction word can be checked by itself.
    ASSERT_TRUE(SetCheck(window, kSetPlacement, false));
    ASSERT_TRUE(Choose(window, kDirection, 3));
    EXPECT_EQ(Value(window, kSetDirection), 1);
    ASSERT_TRUE(Press(window, kApply));

    EXPECT_TRUE(AlertTexts().empty());
    // The third choice is under: the record gets the bit that fixes the direction together with
    // the one for under. A single element in the list also shows that no second record was made.
    EXPECT_EQ(TieStartDirections(document), std::vector<int>{kTieDirectionFixed | kTieDirectionUnder});
    EXPECT_EQ(Host::Get().UndoSteps(document).size(), 1u);
    EXPECT_NE(Dialogs::Get().FindWindow(kWindowID), nullptr) << "the window stays open";
}

// The tie-end fix-ups commit the tie end's record like every other tie change: when the host
// refuses that commit, the run stops with the message and its edit is cancelled, so the note's
// accidental flags set before the commit go too. (The failure was ignored and the note reported
// changed, which kept the edit.)
TEST_F(SorrendelWindowTest, AFixUpWhoseTieCommitTheHostRefusesStopsTheApplyAndKeepsNothing) {
    constexpr int16_t kWithoutAlteration = 6, kSubOK = 1;
    // The two rows reach the same commit by different host calls. A tie end without a record has
    // one created, and a tie end that has one gets it saved again, so each row makes its own call
    // fail.
    const struct {
        const char* sentence;
        bool atSystemStart; // else inside a system, on a tie end stored by an apply before
        const char* failing;
    } rows[] = {
        {"a tie end at a system's start", true, "FX_CreateEData"},
        {"a stored tie end inside a system", false, "FX_SaveEData"},
    };
    LoadedPlugin& plugin = StartSorrendel();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        // Measures 3000 EVPU wide stand each in a system of their own; two of 400 share one.
        const nlohmann::json measure = {{"time", "2/4"}, {"width", row.atSystemStart ? 3000 : 400}};
        constexpr uint32_t kUp = kEntryFreezeStem | kEntryStemUp;
        const int16_t document = testsupport::ScoreBuilder("Ties")
                                     .Staves(1)
                                     .Measure(measure)
                                     .Measure(measure)
                                     .Entries(1, 1, 0, {testsupport::Note(2048, {0}, kUp, kNoteTieStart)})
                                     .Entries(1, 2, 0, {testsupport::Note(2048, {0}, kUp, kNoteTieEnd)})
                                     .LaidOut()
                                     .Open();
        const EREGION region{{0, 1, 1, 0}, {0, 1, 2, 0x7FFFFFFF}};
        ASSERT_TRUE(Host::Get().SetSelection(document, &region));
        OpaqueCocoaWindow* window = OpenWindow(plugin, false);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Choose(window, kStaffPosition, 1));
        ASSERT_TRUE(SetCheck(window, kOnlyInStaff, false));
        // The row before left its choices stored.
        ASSERT_TRUE(SetCheck(window, kFixUp, false));
        ASSERT_TRUE(SetCheck(window, kSetPlacement, true));
        // Inside the system, a first apply stores the tie end's record (its placement).
        if (!row.atSystemStart) {
            // This is what makes the second row differ from the first: the record now exists, and
            // the fix-up below has to save it and not create it.
            ASSERT_TRUE(Press(window, kApply));
        }
        // Only the fix-up commits now: nothing else is to change.
        ASSERT_TRUE(SetCheck(window, kSetPlacement, false));
        // Ticks box 6 of the sub-dialog and confirms it, so that the fix-up box stays on when it
        // is ticked on the next line.
        User().In(kAcciDialog).Check(kWithoutAlteration, true).In(kAcciDialog).Press(kSubOK);
        ASSERT_TRUE(SetCheck(window, kFixUp, true));
        ASSERT_TRUE(User().Empty());
        // Snapshot and counts are taken after the preparing apply, whose own change and undo step
        // are meant to stay.
        const nlohmann::json before = simhost::DocumentJson(document);
        const size_t undoBefore = Host::Get().UndoSteps(document).size();
        const size_t alertsBefore = AlertTexts().size();

        // The fault is limited to tie-end records, so the same host call still works for other
        // data and the run gets as far as the commit under test.
        Host::Get().FailCall(row.failing, tag::TieEnd);
        ASSERT_TRUE(Press(window, kApply));
        Host::Get().ClearFaults();

        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(alerts.size(), alertsBefore + 1);
        // Calling back() on an empty list would be undefined, so an empty list is turned into
        // npos, which fails the check in the ordinary way.
        EXPECT_NE(alerts.empty() ? std::string::npos : alerts.back().find("Call to tie.CommitAltRecord() failed."),
                  std::string::npos);
        // The undo count alone would not show a change left behind without a step, so the whole
        // score is compared as well.
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
        EXPECT_EQ(Host::Get().UndoSteps(document).size(), undoBefore) << "the stopped run's edit is cancelled";

        // Without the fault the same apply fixes the tie end up.
        ASSERT_TRUE(Press(window, kApply));
        EXPECT_EQ(AlertTexts().size(), alertsBefore + 1);
        EXPECT_EQ(Host::Get().UndoSteps(document).size(), undoBefore + 1);
        EXPECT_NE(simhost::DocumentJson(document), before);
        ASSERT_TRUE(Press(window, kClose));
        // The score is closed so that the next row starts with just its own document open.
        ASSERT_TRUE(Host::Get().CloseDocument(document));
    }
}

// Apply with no score gives one message and goes no further. The window stays, so the user can
// open a score and try again, and no options have been written up to this point.
TEST_F(SorrendelWindowTest, ApplyWithoutADocumentReportsItAndKeepsTheWindow) {
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin, false);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kApply));
    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    EXPECT_NE(Host::Get().Alerts()[0].text.find(u"No document is open."), std::u16string::npos);
    EXPECT_TRUE(StoredKeys("ZECF").empty()) << "nothing stored before the window closes";
    EXPECT_NE(Dialogs::Get().FindWindow(kWindowID), nullptr);
}

TEST_F(SorrendelWindowTest, AnotherUnitShowsTheOffsetsAndTheHeightAgain) {
    SorrendelConfig config = Defaults();
    // An inch has 288 of the units the options are stored in, so 288 shows as 1 and the height of
    // 144 as 0.5 once inches are set.
    config.offsets.rows[0] = {288, 0, 0, 0};
    config.height = 144;
    PutConfig(config);
    LoadedPlugin& plugin = StartSorrendel();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(Dialogs::Get().SetMeasurementUnit(document_, hostdlg::kUnitInches));
    // The window learns of the new unit at its timer, so without the tick the boxes would still
    // show the old numbers.
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Title(window, kStartHoriz), u"1");
    EXPECT_EQ(Title(window, kHeight), u"0.5");
    ASSERT_TRUE(Press(window, kClose));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    // Only the display changed. Close reads the boxes in inches and converts them back, 1 × 288
    // and 0.5 × 288, to the very numbers stored before.
    EXPECT_EQ((std::vector<int>{stored->offsets.rows[0].startHoriz, stored->height}), (std::vector<int>{288, 144}));
}

} // namespace
} // namespace bundletest
