// The Kestrune bundle through the simulated host: the staff-resize window answered by the
// scripted user, and a framework dialog the bundle carries.
#include "BundleTest.h"
#include "KestruneMenu.h"
#include "KestruneScores.h"
#include "ScoreRecords.h"
#include "ScriptedWindow.h"
#include "testsupport/DocumentDiff.h"

#include "host/bookmarks.h"
#include "host/functions.h"
#include "host/layout.h"
#include "host/prefs.h"
#include "host/tags.h"
#include "platform/menu.h"
#include "platform/notifications.h"
#include "platform/view.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"
#include "simhost/Scrolling.h"

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;
using score_records::Get;
using score_records::Has;
using score_records::Key;
using score_records::Put;
using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;
namespace pm = platform::menu;

// Window numbers as FindWindow takes them, and item numbers within those windows. The apply button
// has the same number in the resize, layout copy and lyrics windows, so those tests share one
// constant.
constexpr int16_t kBookmarksWindow = 21406;
constexpr int16_t kBookmarkPopup = 3;
constexpr int16_t kBackButton = 4;
constexpr int16_t kResizeWindow = 21405;
constexpr int16_t kApply = 1;
constexpr int16_t kSizeItem = 4;

// Runs the bundle as the host loads it: tests invoke menu items, work the windows that open, and
// then read the document's records, alerts and undo steps back from the simulated host.
class KestruneTest : public BundleTest {
protected:
    LoadedPlugin& StartKestrune() { return StartProductBundle("Kestrune"); }

    // Twelve measures of 700 EVPU on three staves, laid out three to a system: systems 1-3, 4-6,
    // 7-9 and 10-12; made current.
    int16_t Score() {
        // Stored in the fixture, so the helpers below act on the score made last; a test that
        // calls Score in a loop works on a new document in each round.
        doc = score_records::NewScore("Kestrune", 3, 12);
        kestrune_scores::WidenMeasures(doc, 1, 12);
        // The size and the measure widths are set before the layout is computed, as the layout
        // decides which measures fall into which system.
        Host::Get().SetScoreSize(doc, 3, 12);
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        EXPECT_TRUE(Host::Get().SetCurrentDocument(doc));
        return doc;
    }
    // Takes the measures first and the staff slots second, the reverse of the order inside the
    // region. A failed assertion here ends this helper and not the calling test.
    void Select(int16_t firstMeasure, int16_t lastMeasure, int16_t firstSlot, int16_t lastSlot) {
        const EREGION region{{0, firstSlot, firstMeasure, 0}, {0, lastSlot, lastMeasure, kEnd}};
        ASSERT_TRUE(Host::Get().SetSelection(doc, &region));
    }
    // The size in percent of each staff that has a reduction, by (system, staff).
    std::map<std::pair<int, int>, int> Sizes() const {
        std::map<std::pair<int, int>, int> sizes;
        // Four systems of three staves cover the whole twelve-measure score, so a reduction in an
        // unexpected system shows up as an extra entry. Staves without a reduction record are left
        // out instead of being listed at 100.
        for (uint16_t system = 1; system <= 4; ++system)
            for (uint16_t staff = 1; staff <= 3; ++staff)
                if (Has(doc, tag::StaffEnduction, Key(system, staff)))
                    sizes[{system, staff}] =
                        Get<EDTStaffEnduction>(doc, tag::StaffEnduction, Key(system, staff)).percent;
        return sizes;
    }
    // Opens the window through the menu item and types the size.
    OpaqueCocoaWindow* OpenResize(LoadedPlugin& plugin) {
        // The size item keeps the value the window put there; the tests type their own afterwards.
        // The result must be checked for null before use, since the window may not have opened.
        plugin.Invoke(kResizeStaves);
        return Dialogs::Get().FindWindow(kResizeWindow);
    }

    int16_t doc = 0;
};

// Measures 5 to 12 begin in the middle of system 2 (measures 4-6) and reach the end of system 4,
// so a system is resized as a whole even when the selection covers part of it. Three systems with
// two selected staves give six reductions.
TEST_F(KestruneTest, ApplyingASizeResizesTheSelectedStavesInEverySystemTheSelectionTouches) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    Select(5, 12, 1, 2);
    OpaqueCocoaWindow* window = OpenResize(plugin);
    ASSERT_NE(window, nullptr);
    // None of the staves has a reduction yet, so the window starts at full size.
    EXPECT_EQ(Value(window, kSizeItem), 100);
    EXPECT_TRUE(Enabled(window, kApply));

    ASSERT_TRUE(Type(window, kSizeItem, u"75"));
    ASSERT_TRUE(Press(window, kApply));

    const std::map<std::pair<int, int>, int> expected = {{{2, 1}, 75}, {{2, 2}, 75}, {{3, 1}, 75},
                                                         {{3, 2}, 75}, {{4, 1}, 75}, {{4, 2}, 75}};
    EXPECT_EQ(Sizes(), expected);
    for (uint16_t system = 1; system <= 4; ++system) {
        const uint16_t flags = Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(system)).flags;
        // The system record's flag has to agree with the reduction records: set for systems 2 to
        // 4, clear for system 1, which the selection does not touch.
        EXPECT_EQ((flags & kSystemHasReductions) != 0, system > 1) << system;
    }
    // The six reductions and three system flags are undone together, as one step.
    EXPECT_EQ(Host::Get().UndoSteps(doc), std::vector<std::u16string>{u"Resize Staves"});
    EXPECT_TRUE(AlertTexts().empty());

    // Opened again, the window shows the size of the selection's first staff.
    ASSERT_TRUE(Press(window, 2));
    window = OpenResize(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Value(window, kSizeItem), 75);
}

// The selection names staves by slot in the whole score, but a system may list fewer of them.
// Staff 2 must get no reduction in system 3, while it still gets one in systems 2 and 4.
TEST_F(KestruneTest, AStaffASystemDoesNotShowKeepsItsSizeThere) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    // System 3 shows staves 1 and 3 only: its list loses staff 2.
    const auto third = Host::Get().GetRecord(doc, tag::InstrumentUsed, Key(3, 2));
    ASSERT_TRUE(third.has_value());
    // System 3's list has places 0 to 2 for staves 1 to 3. The entry at place 2 is copied over
    // place 1 and the last place is then deleted, which leaves staves 1 and 3 without a gap in the
    // list.
    ASSERT_TRUE(Host::Get().PutRecord(doc, tag::InstrumentUsed, Key(3, 1), *third));
    EDataID last = Key(3, 2);
    ASSERT_TRUE(simhost::fx::FX_DeleteEData(tag::InstrumentUsed, &last, kHostInterfaceVersion));
    Select(5, 12, 1, 2);
    OpaqueCocoaWindow* window = OpenResize(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kSizeItem, u"80"));
    ASSERT_TRUE(Press(window, kApply));

    // Five entries instead of six: system 3 has staff 1 alone, as staff 3 is visible there but not
    // selected.
    const std::map<std::pair<int, int>, int> expected = {
        {{2, 1}, 80}, {{2, 2}, 80}, {{3, 1}, 80}, {{4, 1}, 80}, {{4, 2}, 80}};
    EXPECT_EQ(Sizes(), expected);
}

// In scroll view the systems being resized are not on show, so the command puts a question before
// it edits. The test answers No and then Yes with the same window still open.
TEST_F(KestruneTest, OutsidePageViewTheUserIsAskedFirst) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    simhost::ViewState scroll;
    scroll.pageView = false;
    ASSERT_TRUE(Host::Get().SetViewState(doc, scroll));
    Select(1, 3, 1, 1);
    OpaqueCocoaWindow* window = OpenResize(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kSizeItem, u"90"));

    // Taken after the view was changed and the selection made, so the comparison covers what the
    // apply does and nothing the test set up.
    const nlohmann::json before = simhost::DocumentJson(doc);
    // The answer is queued before the press because the question comes up, and must be answered,
    // while the press is still being handled.
    Dialogs::Get().User().In(kQuestionDialog).Press(2);
    ASSERT_TRUE(Press(window, kApply));
    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the question was asked";
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "No: nothing resized";

    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kApply));
    // Measures 1-3 are system 1, and one staff was selected, so there is one reduction. This also
    // shows that the earlier No left nothing behind in the other systems.
    EXPECT_EQ(Sizes(), (std::map<std::pair<int, int>, int>{{{1, 1}, 90}}));
    EXPECT_TRUE(Dialogs::Get().User().Empty());
}

// The button follows the selection while the window is open: it starts disabled and becomes usable
// at the window's next tick, without reopening.
TEST_F(KestruneTest, ApplyWaitsForASelection) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    ASSERT_TRUE(Host::Get().SetSelection(doc, nullptr));
    OpaqueCocoaWindow* window = OpenResize(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, kApply));
    Select(4, 4, 2, 2);
    // The state is brought up to date by the window's timer, so without a tick the button would
    // still show the old selection's state.
    ASSERT_TRUE(Tick(window));
    EXPECT_TRUE(Enabled(window, kApply));
}

// A size is a percent from 1 to what the reduction's 16-bit word holds: another is refused with
// the range message and nothing changes (0 was refused by the host only after the edit had been
// opened, and 40000 wrapped round to another size).
TEST_F(KestruneTest, ASizeNoStaffCanTakeIsRefusedAndNothingChanges) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    Select(5, 5, 1, 1);
    OpaqueCocoaWindow* window = OpenResize(plugin);
    ASSERT_NE(window, nullptr);
    const nlohmann::json before = simhost::DocumentJson(doc);
    // One value just below the range, one negative, one far above and one just past the upper
    // limit. As a signed 16-bit word 40000 would read as 40000 - 65536 = -25536, so the check has
    // to come before the number is narrowed.
    const std::vector<std::u16string> sizes = {u"0", u"-5", u"40000", u"32768"};
    for (const std::u16string& size : sizes) {
        ASSERT_TRUE(Type(window, kSizeItem, size));
        ASSERT_TRUE(Press(window, kApply));
    }
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    // Each refused size gives exactly one message, so the count is checked as well as the wording.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>(sizes.size(), "Enter a number from 1 to 32767."));
    EXPECT_TRUE(Host::Get().UndoSteps(doc).empty());
    // The window stays so that the user can correct the number.
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
}

TEST_F(KestruneTest, TheInsertMeasuresDialogComesWithTheBundle) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    Select(2, 2, 1, 3);
    // The dialog runs inside Invoke, so the typing and the OK press are queued beforehand.
    Dialogs::Get().User().Type(4, u"3").Press(1);
    EXPECT_EQ(plugin.Invoke(kInsertMeasures), 1);
    // Twelve measures and three inserted make fifteen measure records.
    EXPECT_EQ(Host::Get().RecordCount(doc, tag::Meas), 15u);
    EXPECT_EQ(Host::Get().UndoSteps(doc), std::vector<std::u16string>{u"Insert Measures"});
}

// When the host refuses to insert or delete, the user is told and the command's edit is
// cancelled: the document is as it was and no undo step is left.
TEST_F(KestruneTest, AMeasureEditTheHostRefusesIsReportedAndCancelled) {
    // One row for each command that can be refused, with the host call made to fail and the
    // message the user must see.
    struct Row {
        int command;
        const char* hostCall;
        std::u16string count; // typed into the insertion dialog; empty for a deletion
        std::string told;
    };
    const Row rows[] = {
        {kInsertMeasures, "FX_InsertMeasures", u"3", "The host did not insert the measures."},
        {kDeleteMeasures, "FX_DeleteMeasures", u"", "The host did not delete the measures."},
    };
    LoadedPlugin& plugin = StartKestrune();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.told);
        // A new score for each row, so that the undo list and the snapshot belong to this row's
        // document.
        Score();
        Select(2, 3, 1, 3);
        const nlohmann::json before = simhost::DocumentJson(doc);
        // The host's alert list grows across rows and is not emptied by a new score, so the row
        // counts from here.
        const size_t alertsBefore = Host::Get().Alerts().size();
        // The deletion shows no dialog; steps queued for it would stay in the script and be taken
        // by a later dialog.
        if (!row.count.empty()) Dialogs::Get().User().Type(4, row.count).Press(1);
        Host::Get().FailCall(row.hostCall);
        EXPECT_EQ(plugin.Invoke(row.command), 0);
        // The fault is lifted before the checks, so that it cannot reach the calls of the next
        // row.
        Host::Get().ClearFaults();
        const std::vector<std::string> alerts = AlertTexts();
        ASSERT_EQ(alerts.size(), alertsBefore + 1);
        // Looks for the sentence inside the alert, which may carry more text around it.
        EXPECT_NE(alerts.back().find(row.told), std::string::npos) << alerts.back();
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
        EXPECT_TRUE(Host::Get().UndoSteps(doc).empty());
        // A depth of 0 means the edit was closed as well as undone; an edit left open would
        // swallow the changes of the next command.
        EXPECT_EQ(Host::Get().EditDepth(doc), 0);
    }
}

// The insertion dialogs take counts from 1 to the most measures a document holds: another count
// (or measures per system) is refused at OK with the range message and the dialog stays; nothing
// is inserted (100000 was held to 32767 measures and inserted).
TEST_F(KestruneTest, InsertionCountsADocumentCannotHoldAreRefused) {
    // The two dialogs have their own numbers but share the item numbers for OK, Cancel and the
    // count.
    constexpr int16_t kMeasuresDialog = 20015, kSystemsDialog = 20016, kOK = 1, kCancel = 2;
    constexpr int16_t kCount = 4, kBarsPerSystem = 6;
    struct Row {
        int command;
        int16_t dialog, item;
        std::u16string typed;
    };
    // Covers both ends of the range and both commands; the last row goes to the second number
    // field of the systems dialog, which needs the same check as its count.
    const Row rows[] = {
        {kInsertMeasures, kMeasuresDialog, kCount, u"100000"},
        {kInsertMeasures, kMeasuresDialog, kCount, u"0"},
        {kInsertSystems, kSystemsDialog, kCount, u"-3"},
        {kInsertSystems, kSystemsDialog, kBarsPerSystem, u"70000"},
    };
    LoadedPlugin& plugin = StartKestrune();
    Score();
    Select(2, 2, 1, 3);
    const nlohmann::json before = simhost::DocumentJson(doc);
    auto& user = Dialogs::Get().User();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        const size_t alertsBefore = Host::Get().Alerts().size();
        // The Cancel step is the test for the dialog staying open: had OK closed it, this step
        // would find no dialog and remain in the script, and the emptiness check below would fail.
        user.In(row.dialog).Type(row.item, row.typed).In(row.dialog).Press(kOK).In(row.dialog).Press(kCancel);
        // The command ends through Cancel, so it returns 0.
        EXPECT_EQ(plugin.Invoke(row.command), 0);
        EXPECT_TRUE(user.Empty()) << "the dialog stayed after OK";
        const std::vector<std::string> alerts = AlertTexts();
        // Just the alerts added by this row are compared, which also shows that the refusal was
        // reported once.
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>{"Enter a number from 1 to 32767."});
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
        // Drops what a failed row may have left, so that its steps are not played into the next
        // row's dialog.
        user.Clear();
    }
    // A count in range still goes through after the refusals: twelve measures and two more make
    // fourteen.
    user.In(kMeasuresDialog).Type(kCount, u"2").In(kMeasuresDialog).Press(kOK);
    EXPECT_EQ(plugin.Invoke(kInsertMeasures), 1);
    EXPECT_EQ(Host::Get().RecordCount(doc, tag::Meas), 14u);
}

// The number fields of the system and page layout copy windows go into 16-bit choices: a number
// they cannot hold is refused at apply with the range message and nothing is copied (70000
// wrapped round into another system or page). Fields not in use (another range kind, the count
// without repeats) do not stop the apply; numbers in range are taken.
TEST_F(KestruneTest, LayoutCopyNumbersBeyondTheirWordsAreRefusedAndNothingIsCopied) {
    // The systems and pages windows are laid out alike, so one set of item numbers serves both.
    // Two of them are the range kinds, one number or a span, and the repeat box decides whether
    // the count is used.
    constexpr int16_t kSystemsWindow = 21402, kPagesWindow = 21403, kClose = 2;
    constexpr int16_t kOne = 7, kSpan = 8, kOneNumber = 10, kFirst = 11, kLast = 13, kStartingAt = 17;
    constexpr int16_t kRepeat = 18, kCount = 19;
    struct Row {
        int command;
        int16_t window, radio, item;
        std::u16string typed;
        bool repeat;
    };
    // Each row puts one number out of range into a field that is in use: the radio button matches
    // the field, and the repeat box is on just for the count rows. As 16-bit words 65537 would
    // become 1 and 70000 would become 70000 - 65536 = 4464, so both could name a real-looking
    // system or page.
    const Row rows[] = {
        {kCopySystemLayout, kSystemsWindow, kOne, kOneNumber, u"70000", false},
        {kCopySystemLayout, kSystemsWindow, kSpan, kFirst, u"-40000", false},
        {kCopySystemLayout, kSystemsWindow, kSpan, kLast, u"32768", false},
        {kCopySystemLayout, kSystemsWindow, kOne, kStartingAt, u"65537", false},
        {kCopySystemLayout, kSystemsWindow, kOne, kCount, u"99999", true},
        {kCopyPageLayout, kPagesWindow, kOne, kOneNumber, u"65537", false},
        {kCopyPageLayout, kPagesWindow, kSpan, kLast, u"-32769", false},
        {kCopyPageLayout, kPagesWindow, kOne, kStartingAt, u"40000", false},
        {kCopyPageLayout, kPagesWindow, kOne, kCount, u"70000", true},
    };
    LoadedPlugin& plugin = StartKestrune();
    Score();
    // The page window opens only while the automatic layout update is off.
    auto prefs = Get<EDTGeneralPrefs2008>(doc, tag::GeneralPrefs, Key(0));
    // Changed before the snapshot is taken, so that this setting does not count as a difference.
    prefs.autoUpdateLayout = 0;
    Put(doc, tag::GeneralPrefs, Key(0), prefs);
    const nlohmann::json before = simhost::DocumentJson(doc);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "item " << row.item << " of window " << row.window);
        plugin.Invoke(row.command);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(row.window);
        ASSERT_NE(window, nullptr);
        // The range kind and the repeat box are set before the number is typed, so that the field
        // is in use when the apply looks at it.
        ASSERT_TRUE(Press(window, row.radio));
        ASSERT_TRUE(SetCheck(window, kRepeat, row.repeat));
        ASSERT_TRUE(Type(window, row.item, row.typed));
        // Confirms that typing did not switch the range kind; otherwise the apply could skip the
        // very field the row is about.
        ASSERT_EQ(Value(window, row.radio), 1);
        const size_t alertsBefore = Host::Get().Alerts().size();
        ASSERT_TRUE(Press(window, kApply));
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>{"Enter a number from -32768 to 32767."});
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
        EXPECT_TRUE(Host::Get().UndoSteps(doc).empty());
        // Each row opens its window again, so a refused number does not stay in a field for the
        // next one.
        ASSERT_TRUE(Press(window, kClose));
    }

    // System 1 onto system 2, with numbers beyond the words in the fields not in use.
    const size_t alertsBefore = Host::Get().Alerts().size();
    plugin.Invoke(kCopySystemLayout);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kSystemsWindow);
    ASSERT_NE(window, nullptr);
    // The span is chosen and the repeat box ticked while their numbers are typed, and then both
    // are switched off again. The numbers beyond the range remain in the window, but the apply
    // must look past them.
    ASSERT_TRUE(Press(window, kSpan));
    ASSERT_TRUE(Type(window, kFirst, u"70000"));
    ASSERT_TRUE(SetCheck(window, kRepeat, true));
    ASSERT_TRUE(Type(window, kCount, u"70000"));
    ASSERT_TRUE(SetCheck(window, kRepeat, false));
    ASSERT_TRUE(Press(window, kOne));
    // The copy itself uses two numbers in range, system 1 as the source and system 2 as the place
    // to start.
    ASSERT_TRUE(Type(window, kOneNumber, u"1"));
    ASSERT_TRUE(Type(window, kStartingAt, u"2"));
    ASSERT_TRUE(Press(window, kApply));
    // No new alert means the unused fields were not checked. The refused rows left no undo step,
    // so the single step that follows is this copy.
    EXPECT_EQ(Host::Get().Alerts().size(), alertsBefore);
    EXPECT_EQ(Host::Get().UndoSteps(doc).size(), 1u) << "the copy was made";
    ASSERT_TRUE(Press(window, kClose));
}

// The lyric numbers go into 16-bit words: a number they cannot hold is refused with the range
// message and no lyric line is moved (65537 wrapped round to line 1, which was then moved).
TEST_F(KestruneTest, LyricNumbersBeyondTheirWordsAreRefusedAndNoLineMoves) {
    // Both numbers are checked, the line to move from and the line to move to, so the rows cover
    // each of them.
    constexpr int16_t kLyricsWindow = 21401, kFromNumber = 4, kToNumber = 6, kClose = 2;
    struct Row {
        int16_t item;
        std::u16string typed;
    };
    // The first two values would wrap to usable lines: 65537 - 65536 = 1 and -65534 + 65536 = 2.
    // The third is just one above the largest 16-bit number.
    const Row rows[] = {{kFromNumber, u"65537"}, {kToNumber, u"-65534"}, {kToNumber, u"32768"}};
    LoadedPlugin& plugin = StartKestrune();
    Score();
    const std::u16string text = u"one two";
    // Two bytes for each of the seven characters and two zero bytes for the terminator, 16 bytes
    // in all. Reading the text back below relies on that terminator.
    std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    ASSERT_TRUE(Host::Get().PutRecord(doc, tag::LyricVerseText, Key(1), bytes));
    const nlohmann::json before = simhost::DocumentJson(doc);
    plugin.Invoke(kMoveLyrics);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kLyricsWindow);
    ASSERT_NE(window, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        // Both fields get good numbers first and then one is overwritten, so that the refusal can
        // come from that field alone and not from what the previous row left.
        ASSERT_TRUE(Type(window, kFromNumber, u"1"));
        ASSERT_TRUE(Type(window, kToNumber, u"2"));
        ASSERT_TRUE(Type(window, row.item, row.typed));
        const size_t alertsBefore = Host::Get().Alerts().size();
        ASSERT_TRUE(Press(window, kApply));
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>{"Enter a number from -32768 to 32767."});
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    }
    // The window is still open after the refusals, and the same window now carries out the move.
    ASSERT_TRUE(Type(window, kFromNumber, u"1"));
    ASSERT_TRUE(Type(window, kToNumber, u"2"));
    ASSERT_TRUE(Press(window, kApply));
    const auto moved = Host::Get().GetRecord(doc, tag::LyricVerseText, Key(2));
    ASSERT_TRUE(moved.has_value()) << "verse 1 went to verse 2";
    // The record is read as characters up to its zero terminator, so the comparison covers the
    // text but not the record's length.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(moved->data())), text);
    ASSERT_TRUE(Press(window, kClose));
}

// ---- Menu ----

TEST_F(KestruneTest, TwentyTwoItemsWithTheirTextsAndDescriptions) {
    // Reads the items as the bundle registers them, before launching has finished and they are
    // gathered into a submenu. The version is therefore still part of each text.
    LoadedPlugin& plugin = StartKestrune();
    const std::vector<simhost::PluginMenuItem>& items = plugin.MenuItems();
    ASSERT_EQ(items.size(), 22u);
    struct Row {
        int index;
        std::u16string text;
        int16_t selectionWord;
    };
    // A sample by position in the registration order, from the first item to the last. Positions
    // matter because other tests and the submenu refer to the items by them.
    const Row rows[] = {
        {0, u"Kestrune 6.10 Split Staff Groups", 1},
        {2, u"Kestrune 6.10 Copy System Layout...", 0},
        {8, u"Kestrune 6.10 Place Page-Oriented Expressions", 0},
        {14, u"Kestrune 6.10", 1},
        {17, u"Kestrune 6.10 Insert Measures...", 1},
        {21, u"Kestrune 6.10 Rolled Chords", 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(items[size_t(row.index)].text, row.text) << row.index;
        // The word is 1 for item 14, which the next test finds greyed without a selection, and 0
        // for items such as the layout copy.
        EXPECT_EQ(items[size_t(row.index)].value768, row.selectionWord) << row.index;
    }
    EXPECT_EQ(items[8].description,
              u"Places the expressions of the marking category Page-Oriented against their pages.");
    EXPECT_EQ(items[17].description, u"Inserts measures before or after the selection.");
}

TEST_F(KestruneTest, OnceTheHostHasLaunchedTheItemsFormOneSubmenu) {
    StartKestrune();
    // The regrouping happens when launching finishes, so the menu is looked at after this call.
    simhost::FinishLaunching();
    pm::Menu* plugIns = simhost::PluginMenu();
    pm::Menu* submenu = nullptr;
    for (int i = 0; i < pm::MenuItemCount(plugIns); ++i) {
        const pm::MenuItem* item = pm::MenuItemAt(plugIns, i);
        // Checks that no item with the version prefix remains at the top level, which would leave
        // a command in two places.
        EXPECT_NE(pm::ItemTitle(item).rfind(u"Kestrune 6.10", 0), 0u) << "no item left outside";
        if (pm::ItemTitle(item) == u"Kestrune") submenu = pm::ItemSubmenu(item);
    }
    ASSERT_NE(submenu, nullptr);
    std::vector<std::u16string> titles;
    for (int i = 0; i < pm::MenuItemCount(submenu); ++i) {
        const pm::MenuItem* item = pm::MenuItemAt(submenu, i);
        // Separators are shown as a dash, so the expected list checks the grouping as well as the
        // order.
        titles.push_back(pm::ItemIsSeparator(item) ? u"-" : pm::ItemTitle(item));
    }
    const std::vector<std::u16string> expected = {u"Arpeggiated Ties",
                                                  u"Laissez-Vibrer Ties",
                                                  u"Rolled Chords",
                                                  u"-",
                                                  u"Find Articulation...",
                                                  u"Find Expression...",
                                                  u"-",
                                                  u"Insert Measures...",
                                                  u"Delete Measures",
                                                  u"-",
                                                  u"Insert Systems...",
                                                  u"Delete Systems",
                                                  u"-",
                                                  u"Lone Entries as 7:5 Tuplets",
                                                  u"Place Page-Oriented Expressions",
                                                  u"-",
                                                  u"Split Staff Groups",
                                                  u"Join Staff Groups",
                                                  u"-",
                                                  u"Save System Layout",
                                                  u"Restore System Layout",
                                                  u"-",
                                                  u"Move Lyrics...",
                                                  u"Copy Page Layout...",
                                                  u"Copy Baselines...",
                                                  u"Copy System Layout...",
                                                  u"Move Expressions...",
                                                  u"Resize Staves...",
                                                  u"-",
                                                  u"Bookmarks..."};
    EXPECT_EQ(titles, expected);

    // The entries run their commands: the first one is item 14, which needs a selection.
    Score();
    // An empty result means the item could not be chosen at all, which differs from a command that
    // ran and returned 0. Score makes no selection, so the item is greyed here.
    EXPECT_EQ(simhost::PerformMenuItem(u"Arpeggiated Ties"), std::nullopt) << "greyed without a selection";
    // Saving works on the whole document and is available without a selection.
    EXPECT_EQ(simhost::PerformMenuItem(u"Save System Layout"), 1);
}

// Saves the layout, moves a system by hand and restores it for part of the score. The restore must
// put the margin back and name the measures it worked on in its undo step.
TEST_F(KestruneTest, RestoringTheSavedLayoutIsOfferedOnceSavedAndNamesTheSelectedMeasures) {
    StartKestrune();
    simhost::FinishLaunching();
    Score();
    EXPECT_EQ(simhost::PerformMenuItem(u"Restore System Layout"), std::nullopt) << "nothing saved yet";
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    ASSERT_EQ(simhost::PerformMenuItem(u"Save System Layout"), 1);
    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the saved alert was shown";
    auto system = Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(2));
    const int16_t saved = system.left;
    // A shift of 40 written straight into the record makes the current layout differ from the
    // saved one, so that the restore has something to change.
    system.left = int16_t(saved + 40);
    Put(doc, tag::StaffSystem, Key(2), system);

    // Measures 5 to 8 touch systems 2 and 3, and the changed system 2 (measures 4-6) is among them
    // although the selection starts in its middle.
    Select(5, 8, 1, 3);
    ASSERT_EQ(simhost::PerformMenuItem(u"Restore System Layout"), 1);
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(2)).left, saved);
    // The direct record change above is no undo step, so the list holds the restore alone, with
    // the selected range in its name.
    EXPECT_EQ(Host::Get().UndoSteps(doc), std::vector<std::u16string>{u"Restore System Layout 5-8"});
}

// The saved layout lives in the bundle and not in the document, so it must be dropped when the
// document closes. Comparing document ids would not be enough, because an id can come back.
TEST_F(KestruneTest, ASavedLayoutGoesWithItsDocument) {
    StartKestrune();
    simhost::FinishLaunching();
    Score();
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    ASSERT_EQ(simhost::PerformMenuItem(u"Save System Layout"), 1);
    ASSERT_TRUE(Host::Get().CloseDocument(doc));
    EXPECT_EQ(simhost::PerformMenuItem(u"Restore System Layout"), std::nullopt) << "no document";
    // The host starts its ids again: the next document gets the closed one's id.
    Host::Get().Reset();
    // Kept before Score overwrites the member, to prove that the new document really received the
    // same id; without that the last check would show nothing.
    const int16_t closed = doc;
    Score();
    ASSERT_EQ(doc, closed);
    EXPECT_EQ(simhost::PerformMenuItem(u"Restore System Layout"), std::nullopt)
        << "the closed document's layout is not offered to the new one";
}

// A second save must not give up the first layout until the new one has been read completely.
TEST_F(KestruneTest, ASaveThatFailsKeepsTheLayoutSavedBefore) {
    StartKestrune();
    simhost::FinishLaunching();
    Score();
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    ASSERT_EQ(simhost::PerformMenuItem(u"Save System Layout"), 1);
    auto system = Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(2));
    const int16_t saved = system.left;

    // Saved again (Yes to replacing), but the systems cannot be read: the capture fails.
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    // Set after the first save has succeeded, and limited to the system records, so that the
    // capture alone fails.
    Host::Get().FailCall("FX_LoadEData", tag::StaffSystem);
    EXPECT_EQ(simhost::PerformMenuItem(u"Save System Layout"), 0);
    // The restore below works with the same records, so the fault has to go first.
    Host::Get().ClearFaults();
    // The saved message and the replace question go through the question dialog and do not appear
    // in this list, so the failure stands alone in it.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"tbool Ombric::SystemCache(): CacheSystems failed"});

    system.left = int16_t(saved + 40);
    Put(doc, tag::StaffSystem, Key(2), system);
    ASSERT_EQ(simhost::PerformMenuItem(u"Restore System Layout"), 1) << "the first layout is still offered";
    // The system was moved by 40 after the failed save; getting the old margin back shows that the
    // first capture is complete and was the one used.
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(2)).left, saved);
}

// ---- The bookmarks window ----

class KestruneBookmarks : public KestruneTest {
protected:
    // A bookmark with its name text (name number = bookmark number + 100): a measure bookmark
    // (staff 0: none fixed) or a page bookmark.
    void PutBookmark(uint16_t number, const std::u16string& name, int16_t measureOrPage, bool measure = true,
                     int16_t staff = 0) {
        // The bookmark and its name are two records tied by the name number, so bookmark 1 points
        // at name 101. The flag for a fixed staff is set just when a staff is given; with staff 0
        // the bookmark leaves the staff open.
        EDTBookmark2012 mark{};
        mark.isMeasure = measure ? 1 : 0;
        mark.nameID = uint16_t(number + 100);
        mark.measureOrPage = measureOrPage;
        mark.staffOrHPos = staff;
        mark.flags = staff != 0 ? kBookmarkFirst : 0;
        Put(doc, tag::Bookmark, Key(number), mark);
        // The name is stored as 16-bit units, low byte first, with a zero unit at the end: "Verse"
        // takes 12 bytes. An empty name still has its terminator, so the record exists with two
        // zero bytes.
        std::vector<uint8_t> bytes((name.size() + 1) * 2, 0);
        for (size_t i = 0; i < name.size(); ++i) {
            bytes[2 * i] = uint8_t(name[i] & 0xFF);
            bytes[2 * i + 1] = uint8_t(name[i] >> 8);
        }
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::BookmarkName, Key(mark.nameID), bytes));
    }
    // Gives null when the window did not open, which the tests check before using it.
    OpaqueCocoaWindow* OpenBookmarks(LoadedPlugin& plugin) {
        plugin.Invoke(kBookmarks);
        return Dialogs::Get().FindWindow(kBookmarksWindow);
    }
    static std::vector<std::u16string> Entries(OpaqueCocoaWindow* window) {
        // The popup's titles in order, with a dash for a separator, so that one comparison covers
        // the bookmarks, the divider and the update command. Places count from 0 here.
        std::vector<std::u16string> entries;
        const platform::ui::View* popup = View(window, kBookmarkPopup);
        for (int i = 0; i < platform::ui::PopupItemCount(popup); ++i)
            entries.push_back(platform::ui::PopupItemIsSeparator(popup, i) ? u"-"
                                                                           : platform::ui::PopupItemTitle(popup, i));
        return entries;
    }
    // Menus added to the host's menu bar for one case, removed when it ends: the bookmark menu
    // holds the host's add-bookmark command, then one item per bookmark.
    struct HostMenus {
        // The holders appended to the main menu, kept so that the destructor can take exactly
        // these away again.
        std::vector<pm::MenuItem*> added;
        pm::Menu* bookmarks = nullptr;
        // A menu hangs in the menu bar through a holder item, so the holder is what gets appended
        // and later removed; the returned menu is where a test puts its items.
        pm::Menu* AddMenu(const std::u16string& title) {
            pm::Menu* menu = pm::NewMenu(title);
            pm::MenuItem* holder = pm::NewItem(title);
            pm::ItemSetSubmenu(holder, menu);
            pm::MenuAppendItem(pm::MainMenu(), holder);
            added.push_back(holder);
            return menu;
        }
        void AddBookmarkItem(const std::u16string& title, std::function<void()> action) {
            // The bookmark menu is made with the first bookmark item, so a case without bookmarks
            // gets none. It begins with the add command, whose tag marks this menu out from the
            // others.
            if (!bookmarks) {
                bookmarks = AddMenu(u"Bookmarks");
                pm::MenuAppendItem(bookmarks, pm::NewItem(u"Add Bookmark...", int(MakeTag("BMAd"))));
            }
            pm::MenuItem* item = pm::NewItem(title);
            pm::ItemSetAction(item, std::move(action));
            pm::MenuAppendItem(bookmarks, item);
        }
        // Runs also when an assertion leaves the test early, so that no case's items stay in the
        // menu bar for the next, whose search would find them.
        ~HostMenus() {
            for (pm::MenuItem* holder : added)
                pm::MenuRemoveItem(pm::MainMenu(), holder);
        }
    };
    // Empty until the view has been scrolled, so a test can tell no scrolling from scrolling to
    // the first measure.
    std::optional<simhost::ScrollTarget> Scrolled() const { return simhost::ScrolledTo(doc); }
    void SetPageView(bool page) {
        // The current state is read and written back with one field changed, so the rest of the
        // view's settings stay as they are.
        simhost::ViewState state = Host::Get().GetViewState(doc);
        state.pageView = page;
        ASSERT_TRUE(Host::Get().SetViewState(doc, state));
    }
};

TEST_F(KestruneBookmarks, ADocumentWithoutBookmarksOffersOnlyTheUpdateAndNoWayBack) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    OpaqueCocoaWindow* window = OpenBookmarks(plugin);
    ASSERT_NE(window, nullptr);
    // With no bookmarks there is no separator either, just the update command; and with no jump
    // made yet there is nowhere to go back to.
    EXPECT_EQ(Entries(window), std::vector<std::u16string>{u"Update the List"});
    EXPECT_FALSE(Enabled(window, kBackButton));
}

// The names carry text commands that begin with a caret and have their value in parentheses; the
// popup must show what is left after them. A page bookmark is listed beside a measure bookmark.
TEST_F(KestruneBookmarks, TheListShowsTheNamesWithoutTheirFontCommands) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    PutBookmark(1, u"^font(Times)^size(12)Intro", 4);
    PutBookmark(2, u"Coda", 1, false);
    OpaqueCocoaWindow* window = OpenBookmarks(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Entries(window), (std::vector<std::u16string>{u"Intro", u"Coda", u"-", u"Update the List"}));
}

TEST_F(KestruneBookmarks, AJumpCanBeUndoneWithBack) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    PutBookmark(1, u"Intro", 8, true, 2);
    // Staff 3 of measure 2 is the place the view shows before the jump, and so the place Back must
    // return to.
    Select(2, 2, 3, 3);
    OpaqueCocoaWindow* window = OpenBookmarks(plugin);
    ASSERT_NE(window, nullptr);

    // A measure bookmark in page view: no host menu item; the view scrolls to its measure.
    ASSERT_TRUE(Choose(window, kBookmarkPopup, 1));
    ASSERT_TRUE(Scrolled().has_value());
    EXPECT_EQ(Scrolled()->measure, 8);
    EXPECT_EQ(Scrolled()->staff, 2);
    EXPECT_TRUE(Enabled(window, kBackButton));

    // Back: to the selection the view showed before the jump.
    ASSERT_TRUE(Press(window, kBackButton));
    // The target is written staff first and measure second, the reverse of the order in which
    // Select takes them.
    EXPECT_EQ(Scrolled(), (simhost::ScrollTarget{3, 2}));
    EXPECT_TRUE(Host::Get().UndoSteps(doc).empty()) << "nothing in the document changes";
}

// Going back also remembers where it started. The jump leaves staff 3, measure 2; the user moves
// to staff 1, measure 4; the first Back returns to 3, 2 and keeps 1, 4, which the second Back then
// shows.
TEST_F(KestruneBookmarks, GoingBackTwiceReturnsToWhereTheFirstBackLeft) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    PutBookmark(1, u"Intro", 8, true, 2);
    Select(2, 2, 3, 3);
    OpaqueCocoaWindow* window = OpenBookmarks(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Choose(window, kBookmarkPopup, 1));
    // The user goes on to measure 4 of staff 1, then goes back twice.
    Select(4, 4, 1, 1);
    ASSERT_TRUE(Press(window, kBackButton));
    EXPECT_EQ(Scrolled(), (simhost::ScrollTarget{3, 2}));
    ASSERT_TRUE(Press(window, kBackButton));
    EXPECT_EQ(Scrolled(), (simhost::ScrollTarget{1, 4})) << "back from where the first back started";
}

TEST_F(KestruneBookmarks, ABookmarkThatSuitsTheViewIsShownByTheHostsOwnMenuItem) {
    LoadedPlugin& plugin = StartKestrune();
    Score();
    // A measure bookmark suits scroll view, so here the host's own item for it is run; in page
    // view, as in the tests above, the bundle scrolls by itself.
    SetPageView(false);
    PutBookmark(1, u"Verse", 5, true, 3);
    HostMenus menus;
    int performed = 0;
    menus.AddBookmarkItem(u"Verse", [&performed] { ++performed; });

    OpaqueCocoaWindow* window = OpenBookmarks(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Choose(window, kBookmarkPopup, 1));
    // The menu item's action goes through the main queue, so the queue is run dry before the count
    // is read.
    platform::notify::DrainMainQueue();
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(Scrolled(), (simhost::ScrollTarget{3, 5})) << "its fixed staff is scrolled to as well";
}

TEST_F(KestruneBookmarks, ABookmarksNameRunsOnlyTheBookmarkItemOfExactlyThatName) {
    // Each bookmark is a measure bookmark of measure 7 chosen in scroll view; the host's menus
    // hold other items whose titles begin with the name.
    struct Case {
        const char* name;
        std::u16string bookmark;
        bool runsBookmarkItem;
    };
    // In the first case "Verse 2" comes before "Verse", and a match by beginning would take the
    // wrong one. In the second, "Print..." of the File menu begins with the name. The third name
    // is empty and is the beginning of every title.
    const Case cases[] = {
        {"a longer bookmark name first", u"Verse", true},
        {"a command of another menu", u"Print", false},
        {"an empty name", u"", false},
    };
    LoadedPlugin& plugin = StartKestrune();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Score();
        SetPageView(false);
        PutBookmark(1, c.bookmark, 7);
        // Made anew for each case and removed at the end of the round, so the titles of one case
        // are not found in the next.
        HostMenus menus;
        std::vector<std::u16string> ran;
        // Added before the bookmark menu, so a search through the whole menu bar would come upon
        // these items first.
        pm::Menu* file = menus.AddMenu(u"File");
        for (const char16_t* title : {u"Print...", u"Verse 2"}) {
            pm::MenuItem* item = pm::NewItem(title);
            // Each item records its own title when run, so a wrong choice shows in the failure
            // message by name. The title is copied as a pointer to a literal, which outlives the
            // loop.
            pm::ItemSetAction(item, [&ran, title] { ran.push_back(title); });
            pm::MenuAppendItem(file, item);
        }
        // Marked with the word bookmark, to tell this item from the File menu's item of the same
        // title.
        menus.AddBookmarkItem(u"Verse 2", [&ran] { ran.push_back(u"bookmark Verse 2"); });
        menus.AddBookmarkItem(u"Verse", [&ran] { ran.push_back(u"bookmark Verse"); });

        OpaqueCocoaWindow* window = OpenBookmarks(plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Choose(window, kBookmarkPopup, 1));
        platform::notify::DrainMainQueue();
        EXPECT_EQ(ran,
                  c.runsBookmarkItem ? std::vector<std::u16string>{u"bookmark Verse"} : std::vector<std::u16string>{});
        if (!c.runsBookmarkItem) {
            // When no bookmark item has exactly that name, the bundle shows measure 7 itself; the
            // bookmark fixes no staff, so the target is staff 1.
            EXPECT_EQ(Scrolled(), (simhost::ScrollTarget{1, 7})) << "scrolled to instead";
        }
        // The window and the document are closed before the next case makes its own score and
        // opens the window again.
        ASSERT_TRUE(Press(window, 1));
        Host::Get().CloseDocument(doc);
    }
}

// The window watches the host's menu commands and reads its list again after those that can add,
// move or remove bookmarks, recognised by tag or by title. Another command must leave the list as
// it was, even though the bookmarks have changed.
TEST_F(KestruneBookmarks, CommandsThatCanMoveBookmarksRefreshTheList) {
    struct Case {
        const char16_t* title;
        uint32_t tag;
        bool refreshes;
    };
    const Case cases[] = {
        {u"Add Bookmark", MakeTag("BMAd"), true}, {u"Edit Bookmarks", MakeTag("BMEd"), true},
        {u"Delete Measures", 7001, true}, // this bundle's own command, by its menu text
        {u"Delete Systems", 7002, true},          {u"Transpose", 7003, false},
    };
    LoadedPlugin& plugin = StartKestrune();
    Score();
    OpaqueCocoaWindow* window = OpenBookmarks(plugin);
    ASSERT_NE(window, nullptr);
    // Counts the cases and serves as the bookmark number, so each command adds a new bookmark
    // instead of replacing the last one.
    uint16_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title, c.title + std::char_traits<char16_t>::length(c.title)));
        const std::vector<std::u16string> before = Entries(window);
        pm::MenuItem* command = pm::NewItem(c.title, int(c.tag));
        ++number;
        // The command's action writes the bookmark itself, so a refresh is visible as one more
        // entry. The number is copied, since the variable changes with the next case.
        pm::ItemSetAction(command, [this, number] { PutBookmark(number, u"Mark", 6); });
        pm::MenuAppendItem(pm::MainMenu(), command);
        pm::ItemPerformAction(command);
        // The notice of the command is handled from the main queue and the list is rebuilt at the
        // window's tick, so both are run before the popup is read.
        platform::notify::DrainMainQueue();
        ASSERT_TRUE(Tick(window));
        // A refreshed list has one entry per bookmark plus the separator and the update command:
        // three after the first case and six after the fourth. The last command adds a fifth
        // bookmark, but the popup must still have six entries.
        EXPECT_EQ(Entries(window).size(), c.refreshes ? size_t(number) + 2 : before.size());
        // Taken out again so that the menu bar holds one test command at a time.
        pm::MenuRemoveItem(pm::MainMenu(), command);
    }
}

} // namespace
} // namespace bundletest
