// The dialog service: modal loops and the order of messages, sub-dialogs, the Cancel that ends a
// dialog the script has nothing for, modeless windows and their timers, item values in the three
// channels, and refused resources.
#include "DialogTestSupport.h"
#include "RecordCalls.h"

#include "host/tags.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/timer.h"
#include "platform/url.h"
#include "platform/view.h"
#include "platform/window.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"

#include <gtest/gtest.h>

using simhost_test::V;

namespace {

using namespace dialogtest;
using simhost::DialogMessage;
using simhost::Dialogs;
namespace fx = simhost::fx;
namespace ui = platform::ui;

// The buffer is one unit longer than the size told to the host and is filled with 0xFFFF, so a
// missing terminator leaves filler in the result and the comparison fails. The size counts the
// terminator: with 5, four units of text fit. A failed call gives "(failed)", which no test here
// expects as a text.
std::u16string ItemText(OpaqueCocoaWindow* window, twobyte item, ufourbyte size = 256) {
    std::vector<eUniChar16> buffer(size + 1, 0xFFFF);
    if (!fx::FX_GetDlgString_UTF16(window, item, buffer.data(), size, V)) return u"(failed)";
    return std::u16string(buffer.begin(), std::find(buffer.begin(), buffer.end(), 0));
}

// The notification travels in lParam, packed by CommandLParam, so a click and an edit of the same
// item differ only in that field. The default suits buttons and check boxes.
DialogMessage Command(int16_t dialog, long item, long notification = hostdlg::kNotifyClick) {
    return {dialog, hostdlg::kCommand, item, hostdlg::CommandLParam(notification), 1};
}
// Builds the expected form of messages that carry no lParam. Whole messages are compared, so a
// different lParam would fail the test as surely as a wrong message number.
DialogMessage Message(int16_t dialog, unsigned message, long wParam = 0) {
    return {dialog, message, wParam, 0, 1};
}

// Both members refer to the one Dialogs instance that the FX calls also work on. A modal test must
// queue its user actions before Show, since Show returns only once the dialog is gone; a modeless
// test can queue them afterwards and run them with RunQueuedActions.
class DialogsTest : public DialogTest {
protected:
    Dialogs& dialogs_ = Dialogs::Get();
    simhost::ScriptedUser& user_ = Dialogs::Get().User();
};

TEST_F(DialogsTest, ModalLoopFeedsTheActionsInOrderAndEndsWithDestroy) {
    WriteStandardResource(100);
    struct Seen {
        // No expected value is -1, so a field that the handler never filled is told apart from one
        // that was read.
        fourbyte check = -1, popup = -1, row = -1, tab = -1;
        std::u16string edit;
    } seen;
    // The items are read during the OK command because the window still exists then. After Show
    // returns there is no open dialog left to ask. The earlier commands only return 1, so what is
    // read is the sum of all the actions before OK.
    Handler handler{[&seen](OpaqueCocoaWindow* window, unsigned message, long wParam, long) -> tbool {
        if (message != hostdlg::kCommand || wParam != 1) return 1;
        seen.check = fx::FX_GetDlgItemVal(window, 3, hostdlg::kValueCheckBox, V);
        seen.edit = ItemText(window, 4);
        seen.popup = fx::FX_GetDlgCntlVal(window, 5, 0, 0, V);
        seen.row = fx::FX_GetDlgCntlVal(window, 7, 0, 0, V);
        seen.tab = fx::FX_GetDlgCntlVal(window, 8, 0, 0, V);
        fx::FX_EndDialog(window, V);
        return 1;
    }};
    // Choose counts popup entries from 1, so 3 is the last one, Three. Press(1) has to come last:
    // it ends the dialog, and actions behind it would remain in the queue and fail the Empty check
    // below.
    user_.Check(3, true).Type(4, u"12").Choose(5, 3).SelectRow(7, 2).SelectTab(8, 1).Press(1);

    ASSERT_TRUE(Show(100, handler, true));

    EXPECT_EQ(dialogs_.Messages(), (std::vector<DialogMessage>{
                                       Message(100, hostdlg::kInitialize),
                                       Command(100, 3),
                                       Command(100, 4, hostdlg::kNotifyEdit),
                                       Command(100, 5, hostdlg::kNotifySelect),
                                       Command(100, 7, hostdlg::kNotifySelect),
                                       Command(100, 8, hostdlg::kNotifySelect),
                                       Command(100, 1),
                                       Message(100, hostdlg::kDestroy),
                                   }));
    EXPECT_EQ(seen.check, 1);
    EXPECT_EQ(seen.edit, u"12");
    EXPECT_EQ(seen.popup, 3);
    EXPECT_EQ(seen.row, 2);
    EXPECT_EQ(seen.tab, 1);
    EXPECT_TRUE(dialogs_.OpenWindows().empty());
    EXPECT_TRUE(ui::Windows().empty());
    EXPECT_TRUE(user_.Empty());
}

TEST_F(DialogsTest, SubDialogRunsItsOwnLoopInsideTheCommandThatOpenedIt) {
    WriteStandardResource(100);
    WriteStandardResource(200);
    // With no reaction set, Handle answers for the inner dialog and ends it on item 1 or 2.
    Handler inner;
    int16_t frontAfterInner = 0;
    Handler outer{[&](OpaqueCocoaWindow* window, unsigned message, long wParam, long) -> tbool {
        if (message != hostdlg::kCommand) return 1;
        if (wParam == 6) {
            // Show is called from within the handler and returns only when 200 is gone. The next
            // line therefore sees the state after the inner loop, while the command for item 6 is
            // still being handled.
            Show(200, inner, true, window);
            frontAfterInner = dialogs_.ResourceID(dialogs_.FrontDialog());
        }
        if (wParam == 1 || wParam == 2) fx::FX_EndDialog(window, V);
        return 1;
    }};
    // Both dialogs take their actions from one queue. In(200) is given before each of the two
    // inner actions; the last Press(1) has no address and goes to the dialog in front, which is
    // 100 again by then.
    user_.Press(6).In(200).Check(3, true).In(200).Press(1).Press(1);

    ASSERT_TRUE(Show(100, outer, true));

    EXPECT_EQ(dialogs_.Messages(), (std::vector<DialogMessage>{
                                       Message(100, hostdlg::kInitialize),
                                       Command(100, 6), // its handler shows 200 and returns once 200 is gone
                                       Message(200, hostdlg::kInitialize),
                                       Command(200, 3),
                                       Command(200, 1),
                                       Message(200, hostdlg::kDestroy),
                                       Command(100, 1),
                                       Message(100, hostdlg::kDestroy),
                                   }));
    EXPECT_EQ(frontAfterInner, 100); // the outer dialog is in front again
}

// An empty queue must not leave the modal loop waiting for ever. The host sends the command of
// item 2 itself, the default handler ends the dialog on it, and Show still returns true.
TEST_F(DialogsTest, DialogWithoutScriptedActionsEndsAsCancelAndSaysSo) {
    WriteStandardResource(100);
    Handler handler;
    ASSERT_TRUE(Show(100, handler, true));
    EXPECT_EQ(dialogs_.Messages(), (std::vector<DialogMessage>{Message(100, hostdlg::kInitialize), Command(100, 2),
                                                               Message(100, hostdlg::kDestroy)}));
    ASSERT_FALSE(dialogs_.Log().empty());
    EXPECT_NE(
        std::find(dialogs_.Log().begin(), dialogs_.Log().end(), "dialog 100: no scripted action left; ended as Cancel"),
        dialogs_.Log().end());
}

TEST_F(DialogsTest, ActionForAnotherDialogCancelsTheOneInFrontAndStaysQueued) {
    WriteStandardResource(100);
    Handler handler;
    // The action is addressed to a dialog that is never shown. It must not be given to dialog 100,
    // nor be dropped: it is still pending after 100 has been cancelled.
    user_.In(300).Press(1);
    ASSERT_TRUE(Show(100, handler, true));
    EXPECT_EQ(user_.Pending(), 1u);
    EXPECT_NE(std::find(dialogs_.Log().begin(), dialogs_.Log().end(),
                        "dialog 100: the next action is for dialog 300; ended as Cancel"),
              dialogs_.Log().end());
}

TEST_F(DialogsTest, HostEndsADialogWhoseCancelDoesNotEndIt) {
    WriteStandardResource(100);
    // This reaction never calls FX_EndDialog, so neither the scripted OK nor the Cancel that
    // follows the empty queue closes the dialog. The host then has to destroy it by itself, and
    // the handler still gets the destroy message as the last one.
    Handler stubborn{[](OpaqueCocoaWindow*, unsigned, long, long) -> tbool { return 1; }};
    user_.Press(1); // ignored by the handler
    ASSERT_TRUE(Show(100, stubborn, true));
    EXPECT_EQ(dialogs_.Messages().back(), Message(100, hostdlg::kDestroy));
    EXPECT_NE(
        std::find(dialogs_.Log().begin(), dialogs_.Log().end(), "dialog 100: Cancel did not end it; the host ended it"),
        dialogs_.Log().end());
}

TEST_F(DialogsTest, RefusedActionsAreLoggedAndSendNothing) {
    WriteStandardResource(100);
    Handler handler;
    int shownDisabled = 0;
    handler.reaction = [&](OpaqueCocoaWindow* window, unsigned message, long wParam, long) -> tbool {
        // Initialize comes before the first scripted action, so item 6 is already disabled when
        // Press(6) is tried.
        if (message == hostdlg::kInitialize) fx::FX_EnableDlgItem(window, 6, 0, V);
        if (message == hostdlg::kCommand && wParam == 6) ++shownDisabled;
        if (message == hostdlg::kCommand && (wParam == 1 || wParam == 2)) fx::FX_EndDialog(window, V);
        return 1;
    };
    // Six of the seven actions cannot be done: a disabled button, an item that does not exist,
    // text for a check box, entry 4 of three, row 9 of three, and a tick with no timer running.
    // Only Press(1) reaches the handler, which leaves three messages and six refusals in the log.
    user_.Press(6).Press(42).Type(3, u"x").Choose(5, 4).SelectRow(7, 9).Tick(1).Press(1);
    ASSERT_TRUE(Show(100, handler, true));
    EXPECT_EQ(shownDisabled, 0);
    EXPECT_EQ(dialogs_.Messages().size(), 3u); // initialize, OK, destroy
    const auto refused = std::count_if(dialogs_.Log().begin(), dialogs_.Log().end(), [](const std::string& line) {
        return line.find(" refused: ") != std::string::npos;
    });
    EXPECT_EQ(refused, 6);
}

TEST_F(DialogsTest, EscapePressesTheButtonThatHasTheKeyElseSendsTheCharacter) {
    WriteStandardResource(100);
    Handler handler{[](OpaqueCocoaWindow* window, unsigned message, long wParam, long) -> tbool {
        // The key is given to the button while the dialog initializes, so it is in place before
        // the scripted Escape looks for a button that has it.
        if (message == hostdlg::kInitialize)
            ui::SetViewKeyEquivalent(static_cast<ui::View*>(fx::FX_GetDlgCntl(window, 6, V)), u"\x1b");
        if (message == hostdlg::kCommand && wParam == 6) fx::FX_EndDialog(window, V);
        return 1;
    }};
    user_.Escape();
    ASSERT_TRUE(Show(100, handler, true));
    // Index 0 is the initialize message, so index 1 is what the Escape caused.
    EXPECT_EQ(dialogs_.Messages()[1], Command(100, 6));

    // Without clearing, index 1 below would still be the message of the first run.
    dialogs_.ClearLogs();
    Handler plain;
    user_.Escape();
    // The plain handler does nothing with the character, so the dialog ends through the Cancel
    // that follows an empty queue.
    ASSERT_TRUE(Show(100, plain, true));
    EXPECT_EQ(dialogs_.Messages()[1], Message(100, hostdlg::kCharacter, 0x1B));
}

// Show returns while the window is open, so the handler and the counters it captures must live
// until the dialog is ended further down. Ticks can come from the clock or from the script here,
// and both add to the same counter.
TEST_F(DialogsTest, ModelessWindowStaysOpenTicksWithTheClockAndTakesActions) {
    WriteStandardResource(100);
    std::vector<void*> becameKey;
    platform::notify::AddObserver(platform::notify::kWindowDidBecomeKey,
                                  [&](const platform::notify::Notification& n) { becameKey.push_back(n.object); });
    int ticks = 0;
    Handler handler{[&ticks](OpaqueCocoaWindow* window, unsigned message, long wParam, long) -> tbool {
        if (message == hostdlg::kInitialize) fx::FX_SetTimer(window, 1, 100, V);
        if (message == hostdlg::kTimer && wParam == 1) ++ticks;
        if (message == hostdlg::kCommand && wParam == 1) fx::FX_EndDialog(window, V);
        if (message == hostdlg::kDestroy) fx::FX_KillTimer(window, 1, V);
        return 1;
    }};
    ASSERT_TRUE(Show(100, handler, false));
    OpaqueCocoaWindow* window = dialogs_.FindWindow(100);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(dialogs_.IsModal(window));
    EXPECT_EQ(ui::KeyWindow(), Dialogs::PlatformWindow(window));
    EXPECT_EQ(ui::WindowClassName(Dialogs::PlatformWindow(window)), "EDLGWindow");
    EXPECT_EQ(ui::WindowTitle(Dialogs::PlatformWindow(window)), u"Options");
    // The observer's list is compared only after the main queue has been drained, which gives a
    // queued notification the chance to arrive.
    platform::notify::DrainMainQueue();
    EXPECT_EQ(becameKey, (std::vector<void*>{window}));

    // With an interval of 100, the timer is due at 100, 200 and 300, so 350 gives three ticks.
    platform::timer::Advance(350);
    EXPECT_EQ(ticks, 3);
    user_.Tick(2).Check(3, true);
    // The result counts actions, not ticks: Tick(2) is one action and Check the other. The two
    // ticks raise the counter from 3 to 5.
    EXPECT_EQ(dialogs_.RunQueuedActions(), 2);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(fx::FX_GetDlgItemVal(window, 3, hostdlg::kValueCheckBox, V), 1);

    // Perform carries out one action at once, without the queue. The third field is the item
    // number, here OK, whose command makes the handler end the dialog.
    EXPECT_TRUE(dialogs_.Perform(window, {simhost::UserAction::Kind::Press, 0, 1, 0, false, {}}));
    EXPECT_FALSE(dialogs_.IsOpen(window));
    EXPECT_FALSE(ui::WindowExists(window));
    // Ten more intervals pass without a tick, because the timer was killed in the destroy message
    // and its window is gone.
    platform::timer::Advance(1000);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(dialogs_.Messages().back(), Message(100, hostdlg::kDestroy));
}

TEST_F(DialogsTest, ModalTicksComeFromTheScriptNotTheClock) {
    WriteStandardResource(100);
    std::vector<long> timers;
    Handler handler{[&timers](OpaqueCocoaWindow* window, unsigned message, long wParam, long) -> tbool {
        if (message == hostdlg::kInitialize) {
            // Timer 2 is started first and has the shorter interval. An order by start or by
            // interval would put it ahead of timer 1, so the expected list shows that ids decide.
            fx::FX_SetTimer(window, 2, 100, V);
            fx::FX_SetTimer(window, 1, 500, V);
        }
        if (message == hostdlg::kTimer) timers.push_back(wParam);
        // The first tick fires 1 and 2. In the second tick timer 1 makes the third entry, and
        // timer 2 is killed before its turn, so it does not fire in that tick or the next. The
        // third tick fires 1 alone, which gives 1, 2, 1, 1.
        if (message == hostdlg::kTimer && timers.size() == 3) fx::FX_KillTimer(window, 2, V);
        if (message == hostdlg::kCommand && wParam == 1) fx::FX_EndDialog(window, V);
        return 1;
    }};
    user_.Tick(3).Press(1);
    ASSERT_TRUE(Show(100, handler, true));
    // Each tick fires every running timer once, in the order of their ids.
    EXPECT_EQ(timers, (std::vector<long>{1, 2, 1, 1}));
    // Three ticks were delivered and the clock has not moved, so a modal test does not depend on
    // time.
    EXPECT_EQ(platform::timer::Now(), 0);
    EXPECT_EQ(platform::timer::Advance(1000), 0); // the dialog's timers went with it
}

TEST_F(DialogsTest, EndingFromInsideAHandlerDestroysAfterTheHandlerReturns) {
    WriteStandardResource(100);
    bool openAfterEnd = false;
    Handler handler{[&](OpaqueCocoaWindow* window, unsigned message, long wParam, long) -> tbool {
        if (message == hostdlg::kCommand && wParam == 1) {
            fx::FX_EndDialog(window, V);
            // FX_EndDialog only asks for the end. Until the handler returns the window is still
            // open and its items can be set, so a handler may go on using them after the call. The
            // flag needs both to hold.
            openAfterEnd = dialogs_.IsOpen(window) && fx::FX_SetDlgItemVal(window, 3, hostdlg::kValueCheckBox, 1, V);
        }
        return 1;
    }};
    ASSERT_TRUE(Show(100, handler, false));
    OpaqueCocoaWindow* window = dialogs_.FindWindow(100);
    user_.Press(1);
    dialogs_.RunQueuedActions();
    EXPECT_TRUE(openAfterEnd);
    EXPECT_FALSE(dialogs_.IsOpen(window));
}

TEST_F(DialogsTest, UserValuesGoThroughTheCurrentMeasurementUnit) {
    const int16_t document = simhost::Host::Get().NewDocument("Score");
    WriteStandardResource(100);
    Handler handler;
    // The dialog is modeless so that the calls below can be made from the test itself, with no
    // handler in between.
    ASSERT_TRUE(Show(100, handler, false));
    OpaqueCocoaWindow* window = dialogs_.FindWindow(100);
    // The expected values follow from 288 EVPU to the inch. A centimeter is 288 / 2.54, a point is
    // 288 / 72 = 4, a pica is 12 points or 48, and a space is 24. So 10 EVPU show as 2.5 points,
    // and 1.5 inches read back as 432.
    struct Case {
        int16_t unit;
        double evpu;         // written as a length
        std::u16string text; // what the item shows
        std::u16string typed;
        double readBack; // EVPU read from typed
    } cases[] = {
        {hostdlg::kUnitEVPU, 7, u"7", u"-2.5", -2.5},
        {hostdlg::kUnitInches, 576, u"2", u"1.5", 432},
        {hostdlg::kUnitCentimeters, 288, u"2.54", u"1", 288 / 2.54},
        {hostdlg::kUnitPoints, 10, u"2.5", u"3 pt", 12},
        {hostdlg::kUnitPicas, 48, u"1", u"0.5", 24},
        {hostdlg::kUnitSpaces, 36, u"1.5", u"2", 48},
        {99, 5, u"5", u"5", 5}, // an unknown unit counts as EVPU
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(dialogs_.SetMeasurementUnit(document, c.unit));
        EXPECT_EQ(dialogs_.MeasurementUnit(document), c.unit);
        ASSERT_TRUE(fx::FX_SetDlgItemUser(window, 4, hostdlg::kUserMeasurement, c.evpu, V));
        EXPECT_EQ(ItemText(window, 4), c.text) << "unit " << c.unit;
        // Typing replaces the text that the length was written as, so the value read next comes
        // from the typed text and not from the number set before. The typed "3 pt" shows that a
        // unit name after the number does not stop the reading: 3 points are 12 EVPU.
        ASSERT_TRUE(dialogs_.Perform(window, {simhost::UserAction::Kind::Type, 0, 4, 0, false, c.typed}));
        double value = 0;
        ASSERT_TRUE(fx::FX_GetDlgItemUser(window, 4, hostdlg::kUserMeasurement, &value, V));
        // Compared with a tolerance, since 288 / 2.54 has no exact binary form.
        EXPECT_NEAR(value, c.readBack, 1e-9) << "unit " << c.unit;
        ASSERT_TRUE(fx::FX_GetDlgItemUser(window, 4, hostdlg::kUserNumber, &value, V));
        // Reading the item as a length and as a plain number must leave its text alone, so "3 pt"
        // is not rewritten as "3".
        EXPECT_EQ(ItemText(window, 4), c.typed);
    }
    // The unit lives in the document's general preferences.
    const auto prefs = simhost::Host::Get().GetRecord(document, tag::GeneralPrefs, EDataID{});
    // The record must reach two bytes past the offset, the size of the int16_t unit.
    ASSERT_TRUE(prefs && prefs->size() >= hostdlg::kGeneralPrefsMeasurementUnitOffset + 2);

    dialogs_.SetMeasurementUnit(document, hostdlg::kUnitInches);
    fx::FX_SetDlgItemUser(window, 4, hostdlg::kUserNumber, 2.5, V);
    EXPECT_EQ(ItemText(window, 4), u"2.5"); // plain numbers ignore the unit
    fx::FX_SetDlgString_UTF16(window, 4, reinterpret_cast<const eUniChar16*>(u"abc"), V);
    // The start value shows that a failed read leaves the caller's variable as it was. "abc" has
    // no number to read.
    double untouched = 42;
    EXPECT_FALSE(fx::FX_GetDlgItemUser(window, 4, hostdlg::kUserNumber, &untouched, V));
    EXPECT_EQ(untouched, 42);
    fx::FX_EndDialog(window, V);
}

TEST_F(DialogsTest, ItemValuesStatesTextsAndVisibility) {
    WriteStandardResource(100);
    Handler handler;
    ASSERT_TRUE(Show(100, handler, false));
    OpaqueCocoaWindow* window = dialogs_.FindWindow(100);

    fx::FX_SetDlgItemVal(window, 3, hostdlg::kValueCheckBox, 2, V); // mixed
    EXPECT_EQ(fx::FX_GetDlgItemVal(window, 3, hostdlg::kValueCheckBox, V), 2);
    // The dialog calls use 2 for the mixed state while the platform control holds -1, so the value
    // is translated on its way to the control.
    EXPECT_EQ(ui::ControlIntValue(dialogs_.Item(window, 3)), -1);
    fx::FX_SetDlgItemVal(window, 4, hostdlg::kValueNumber, -17, V);
    EXPECT_EQ(ItemText(window, 4), u"-17");
    EXPECT_EQ(fx::FX_GetDlgItemVal(window, 9, hostdlg::kValueNumber, V), 12); // "12 bars"

    EXPECT_EQ(fx::FX_GetDlgCntlVal(window, 5, 0, 0, V), 1); // popups start on their first entry
    EXPECT_TRUE(fx::FX_SetDlgCntlVal(window, 5, 2, 0, V));
    EXPECT_EQ(ItemText(window, 5), u"Two");
    // The popup has three entries and they count from 1, so 4 is one past the end and is refused.
    EXPECT_FALSE(fx::FX_SetDlgCntlVal(window, 5, 4, 0, V));
    EXPECT_EQ(fx::FX_GetDlgCntlVal(window, 7, 0, 0, V), -1); // lists start with nothing selected

    EXPECT_EQ(ItemText(window, 3, 5), u"Reme"); // size 5: four units and the terminator
    EXPECT_EQ(ItemText(window, 3, 1), u"");

    // A last value of 0 hides here and disables in the next call. Different items are used, so
    // each state is checked on an item that only one of the calls has touched.
    fx::FX_ShowHideDlgItem(window, 6, 0, V);
    fx::FX_EnableDlgItem(window, 3, 0, V);
    fx::FX_SetDlgFocus(window, 4, V);
    EXPECT_TRUE(ui::ViewHidden(dialogs_.Item(window, 6)));
    EXPECT_FALSE(ui::ViewEnabled(dialogs_.Item(window, 3)));
    EXPECT_EQ(dialogs_.FocusedItem(window), 4);
    // The control handed out is the very view that Dialogs keeps for the item, which is why a
    // handler can pass it to platform view functions. An unknown number gives null.
    EXPECT_EQ(fx::FX_GetDlgCntl(window, 4, V), dialogs_.Item(window, 4));
    EXPECT_EQ(fx::FX_GetDlgCntl(window, 50, V), nullptr);
    fx::FX_EndDialog(window, V);
}

TEST_F(DialogsTest, CallsThatDoNotFitAreReportedAsMisuse) {
    AllowMisuse();
    WriteStandardResource(100);
    Handler handler;
    ASSERT_TRUE(Show(100, handler, false));
    OpaqueCocoaWindow* window = dialogs_.FindWindow(100);
    auto& host = simhost::Host::Get();
    // The list below is compared as a whole, so entries from before this point have to go first.
    host.ClearMisuse();

    EXPECT_EQ(fx::FX_GetDlgItemVal(window, 4, hostdlg::kValueCheckBox, V), 0); // an edit is no check box
    EXPECT_FALSE(fx::FX_SetDlgItemVal(window, 3, hostdlg::kValueNumber, 1, V));
    EXPECT_FALSE(fx::FX_EnableDlgItem(host.MainWindow(), 1, 1, V)); // the main window is no dialog
    EXPECT_FALSE(fx::FX_Dialog(100, nullptr, nullptr, 0, nullptr, V));
    // The reports come in the order of the calls. The kind in the text is the number of the
    // constant passed: 1 for kValueCheckBox and 3 for kValueNumber.
    EXPECT_EQ(host.Misuse(), (std::vector<std::string>{
                                 "FX_GetDlgItemVal: kind 1 does not fit item 4",
                                 "FX_SetDlgItemVal: kind 3 does not fit item 3",
                                 "FX_EnableDlgItem: the window is no open dialog",
                                 "FX_Dialog: no handler",
                             }));
    fx::FX_EndDialog(window, V);
}

TEST_F(DialogsTest, ItemsNestInTheirParentAndTakeTheResourceGeometry) {
    // The edit names item 10 as its parent, so its rect counts from the group's top left corner
    // and not from the window's. The group has to stand earlier in the list, as a parent that is
    // not an earlier group is refused.
    WriteResource(100, R"({"width": 300, "height": 200, "items": [
        {"number": 10, "kind": "group", "rect": [20, 10, 120, 210], "title": "Group"},
        {"number": 11, "kind": "edit", "rect": [30, 5, 50, 105], "parent": 10}]})");
    Handler handler;
    ASSERT_TRUE(Show(100, handler, false));
    OpaqueCocoaWindow* window = dialogs_.FindWindow(100);
    ui::View* edit = dialogs_.Item(window, 11);
    EXPECT_EQ(ui::ViewClassName(ui::Superview(edit)), ui::kBoxClassName);
    // Content coordinates are y up: the group's top (20) is 180 from the bottom of 200.
    EXPECT_EQ(ui::ViewFrameInWindow(dialogs_.Item(window, 10)), (ui::Rect{10, 80, 200, 100}));
    // The edit's left edge is 10 + 5 = 15. Its bottom is 20 + 50 = 70 below the top of the
    // content, so y is 200 - 70 = 130. The size, 100 by 20, comes from its own rect.
    EXPECT_EQ(ui::ViewFrameInWindow(edit), (ui::Rect{15, 130, 100, 20}));
    EXPECT_EQ(ui::WindowContentRect(Dialogs::PlatformWindow(window)).height, 200);
    fx::FX_EndDialog(window, V);
}

TEST_F(DialogsTest, MalformedOrMissingResourcesAreRefusedWithAReason) {
    // Each reason is only a piece of the expected log line, so the line may say more around it,
    // such as which item is wrong.
    struct Case {
        const char* json; // null: no file
        const char* reason;
    } cases[] = {
        {nullptr, "no resource"},
        {"{not json", "not JSON"},
        {R"({"title": "x"})", "items is not a list"},
        {R"({"items": [{"number": 1, "kind": "button", "rect": [0, 0, 10, 10]},
                       {"number": 1, "kind": "button", "rect": [0, 0, 10, 10]}]})",
         "appears twice"},
        {R"({"items": [{"number": 1, "kind": "slider", "rect": [0, 0, 10, 10]}]})", "kind is unknown"},
        {R"({"items": [{"number": 1, "kind": "button", "rect": [10, 0, 0, 10]}]})", "upside down"},
        {R"({"items": [{"number": 1, "kind": "button", "rect": [0, 0, 10, 99999]}]})", "out of range"},
        {R"({"items": [{"number": 0, "kind": "button", "rect": [0, 0, 10, 10]}]})", "out of range"},
        {R"({"items": [{"number": 1, "kind": "button", "rect": [0, 0, 10, 10]},
                       {"number": 2, "kind": "edit", "rect": [0, 0, 10, 10], "parent": 1}]})",
         "no earlier group"},
        {R"({"items": [{"number": 1, "kind": "button", "rect": [0, 0, 10], "title": "x"}]})", "rect is not"},
        {R"({"items": [{"number": 1, "kind": "button", "rect": [0, 0, 10, 10], "title": 5}]})", "not a text"},
        {R"({"items": [[[[[[[[[[]]]]]]]]]]})", "nested deeper"},
    };
    // The title is 1025 units long, one more than the limit, so this is the shortest title that
    // must be refused.
    const std::string longTitle = R"({"items": [{"number": 1, "kind": "static", "rect": [0, 0, 1, 1], "title": ")" +
                                  std::string(1025, 'x') + R"("}]})";
    // Each case gets its own resource number, so a file written for one case is not read by the
    // next. The first case writes none, and number 100 has no file.
    int id = 100;
    Handler handler;
    auto check = [&](const char* json, const std::string& reason) {
        if (json) WriteResource(int16_t(id), json);
        // Both logs are emptied before each case, because exactly one line is expected in each of
        // them afterwards.
        platform::ClearCapturedLog();
        dialogs_.ClearLogs();
        EXPECT_FALSE(Show(int16_t(id), handler, true)) << reason;
        // No message at all means the resource was refused before the handler saw even initialize.
        // That is also why a modal Show with no scripted action writes no Cancel line here.
        EXPECT_TRUE(dialogs_.Messages().empty()) << reason;
        // A failed ASSERT leaves only the lambda, so the cases after it still run.
        ASSERT_EQ(dialogs_.Log().size(), 1u) << reason;
        EXPECT_NE(dialogs_.Log()[0].find(reason), std::string::npos) << dialogs_.Log()[0];
        ASSERT_EQ(platform::CapturedLog().size(), 1u);
        EXPECT_NE(platform::CapturedLog()[0].find("refused"), std::string::npos);
        ++id;
    };
    for (const auto& c : cases)
        check(c.json, c.reason);
    check(longTitle.c_str(), "longer than 1024 units");
    EXPECT_TRUE(ui::Windows().empty());
}

TEST_F(DialogsTest, WindowListFollowsTheOpenDocumentsCurrentFirst) {
    auto& host = simhost::Host::Get();
    const int16_t a = host.NewDocument("A");
    const int16_t b = host.NewDocument("B");
    const int16_t c = host.NewDocument("C");
    host.SetViewState(a, {true, 100, 1, "file:///tmp/a.musx"});
    // Document b is neither the first nor the last one made, so the expected order b, a, c differs
    // from the order of creation and shows that only the current document is moved to the front.
    host.SetCurrentDocument(b);
    ASSERT_EQ(fx::FX_GetWindowCount(V), 3);

    // The array has one entry more than there are documents and starts as zeros. The fourth entry
    // must still be zero after the call.
    EWINDOWINFO list[4] = {};
    ASSERT_EQ(fx::FX_GetWindowInfoList(list, 4, V), 3);
    EXPECT_EQ(list[0].document, b);
    EXPECT_EQ(list[1].document, a);
    EXPECT_EQ(list[2].document, c);
    EXPECT_EQ(list[3].document, 0);
    // The records are packed: their URL fields are copied out before use.
    auto url = [](const EWINDOWINFO& info) {
        void* copy = info.path.url;
        return static_cast<platform::Url*>(copy);
    };
    // Only document a was given a file address, so the entry of b has a null URL.
    EXPECT_EQ(url(list[0]), nullptr);
    ASSERT_NE(url(list[1]), nullptr);
    // The caller owns the URLs in the filled list and has to release them, one release for each
    // list it asked for.
    for (auto& info : list)
        platform::UrlRelease(url(info));

    EWINDOWINFO current{};
    ASSERT_TRUE(fx::FX_GetCurrentWindowInfo(&current, V));
    EXPECT_EQ(current.document, b);

    EWINDOWINFO two[2] = {};
    // The count passed is a limit: with room for two of the three documents two entries are
    // filled, and with 0 none.
    EXPECT_EQ(fx::FX_GetWindowInfoList(two, 2, V), 2);
    EXPECT_EQ(fx::FX_GetWindowInfoList(two, 0, V), 0);
    for (auto& info : two)
        platform::UrlRelease(url(info));
    host.CloseDocument(a);
    host.CloseDocument(b);
    host.CloseDocument(c);
    EXPECT_EQ(fx::FX_GetWindowCount(V), 0);
}

TEST_F(DialogsTest, HostResetForgetsOpenDialogsAndTheirTimers) {
    WriteStandardResource(100);
    int ticks = 0;
    Handler handler{[&ticks](OpaqueCocoaWindow* window, unsigned message, long, long) -> tbool {
        if (message == hostdlg::kInitialize) fx::FX_SetTimer(window, 1, 100, V);
        if (message == hostdlg::kTimer) ++ticks;
        return 1;
    }};
    ASSERT_TRUE(Show(100, handler, false));
    // Reset has to clear dialogs without the handler's help, as this one never ends its dialog or
    // kills its timer.
    simhost::Host::Get().Reset();
    EXPECT_TRUE(dialogs_.OpenWindows().empty());
    EXPECT_TRUE(ui::Windows().empty());
    // At an interval of 100 a surviving timer would have fired five times here.
    platform::timer::Advance(500);
    EXPECT_EQ(ticks, 0);
}

} // namespace
