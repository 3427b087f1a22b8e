// Dialog windows driven through the simulated host's dialog service as a person would: message
// dispatch and initialization order, timer ticks and unit changes, window positions kept across
// openings, titles, and check boxes tied to edit boxes and to sub-dialogs.
#include "DialogTestSupport.h"

#include "host/functions.h"
#include "platform/timer.h"
#include "platform/view.h"
#include "platform/window.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/TaviDialog.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// A dialog that writes down the order in which its hooks run and lets a test choose their answers.
// Hooks such as init, commands, close and dismiss add a line to calls, while timer ticks and unit
// changes are counted apart, so that they do not disturb the expected order. Closing goes on to
// TaviDialog, and so does dismissing unless a test turns that off, which keeps the real ending in
// play. The public fields are set before the dialog is shown, or changed between messages.
class RecordingDialog : public TaviDialog {
public:
    // A null title or version is passed on as null and not converted, because the base class
    // treats a missing title differently from an empty one.
    RecordingDialog(Tavi& owner, twobyte id = kMainDialog, const char16_t* key = u"Dialog Test",
                    const char16_t* title = nullptr, const char16_t* version = nullptr)
        : TaviDialog(owner, id, U(key), title ? U(title) : nullptr, version ? U(version) : nullptr) {}

    // Notes the window's rectangle at this moment, by which time a stored position has already
    // been applied. The timer starts even when initResult is 0, as the answer is given last.
    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override {
        calls.push_back("init");
        CocoaGlue_GetWindowRect(TaviUtil::ZEPH_ConvertFXDlgToWindowPtr(window), &rectAtInit);
        if (rectAtInitOut) *rectAtInitOut = rectAtInit;
        if (startTimer) StartTimer(window);
        return initResult;
    }
    void OnInitializeWindowSize(OpaqueCocoaWindow*) override { calls.push_back("size"); }
    void OnInitializeAfterShowWindow(OpaqueCocoaWindow*) override { calls.push_back("after"); }
    // The test's own handler runs first, so it can still look at the open window, even for the
    // buttons that end it. OK is confirmed before Dismiss, so the result stands when the window
    // goes. Setting dismissed tells the caller that the dialog is ending; a test's handler may set
    // it as well without ending anything.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override {
        calls.push_back("command " + std::to_string(item));
        if (onCommand) onCommand(window, item, dismissed);
        if (item == 1) SetConfirmed(1);
        if (item == 1 || item == 2) {
            Dismiss(window);
            dismissed = true;
        }
        return 1;
    }
    // Records the call and then lets the base class do its closing work, such as stopping the
    // timer and storing the position.
    tbool OnCloseWindow(OpaqueCocoaWindow* window) override {
        calls.push_back("close");
        return TaviDialog::OnCloseWindow(window);
    }
    // With endOnDismiss off, the request is recorded and the window stays open, so several
    // messages that dismiss can be tried on one window.
    void Dismiss(OpaqueCocoaWindow* window) override {
        calls.push_back("dismiss");
        if (endOnDismiss) TaviDialog::Dismiss(window);
    }
    void OnKeepAlive(OpaqueCocoaWindow*) override { ++keepAlives; }
    void OnUnitsChanged(OpaqueCocoaWindow*) override { ++unitChanges; }
    tbool OnActivate(OpaqueCocoaWindow*) override { return Hook("activate"); }
    tbool OnPaint(OpaqueCocoaWindow*) override { return Hook("paint"); }
    tbool OnChar(OpaqueCocoaWindow*, utwobyte c) override { return Hook("char " + std::to_string(c)); }
    tbool OnOtherMessage(OpaqueCocoaWindow*, unsigned int m, long, long) override {
        return Hook("other " + std::to_string(m));
    }
    tbool OnLButtonDown(OpaqueCocoaWindow*, long x, long y) override {
        return Hook("mouse " + std::to_string(x) + "," + std::to_string(y));
    }
    utwobyte FixedIDForWPOS() const override { return fixedID; }
    // Item 4 is the one edit with a mirrored value; null tells the base class that an item has
    // none. The command item is noted here because this runs in the middle of an edit update, when
    // it may differ from the one before and after.
    int* EditBoxValueHolder(OpaqueCocoaWindow*, long item) override {
        commandItemInHolder = CommandItem();
        return item == 4 ? &holder : nullptr;
    }
    void CheckBoxTrigger(OpaqueCocoaWindow*, long item, twobyte value) override { triggers.push_back({item, value}); }
    tbool CheckBoxCanBeChecked(OpaqueCocoaWindow*, long) const override { return canBeChecked; }
    // Without a factory the answer is null, meaning there is no sub-dialog to open.
    TaviDialog* CheckBoxDialog(OpaqueCocoaWindow*, long) override { return makeSub ? makeSub() : nullptr; }

    // Shared by the message hooks: records the name and gives the answer chosen by the test, where
    // 0 means not handled.
    tbool Hook(const std::string& name) {
        calls.push_back(name);
        return hookAnswer;
    }

    std::vector<std::string> calls;
    // Runs inside the command, before the buttons 1 and 2 are dealt with. It may set its last
    // argument to report a dismissal.
    std::function<void(OpaqueCocoaWindow*, long, bool&)> onCommand;
    // Builds the sub-dialog when the launcher asks for it. The launcher deletes what it gets, so
    // this has to return a new object on each call.
    std::function<TaviDialog*()> makeSub;
    std::vector<std::pair<long, twobyte>> triggers;
    CocoaGlue_Rect rectAtInit{};
    CocoaGlue_Rect* rectAtInitOut = nullptr; // also written here (for a dialog deleted by its launcher)
    tbool initResult = 1;
    tbool hookAnswer = 1;
    tbool canBeChecked = 1;
    bool startTimer = false;
    bool endOnDismiss = true;
    int keepAlives = 0;
    int unitChanges = 0;
    utwobyte fixedID = 0;
    int holder = 0;
    // -1 until EditBoxValueHolder has been asked, so a number that was not recorded cannot be
    // mistaken for a real item.
    long commandItemInHolder = -1;
};

class TaviDialogTest : public DialogTest {
protected:
    static simhost::UserAction Press(int16_t item) {
        simhost::UserAction action;
        action.item = item;
        return action;
    }

    // A modeless showing: the window stays open and the test acts on it between host calls.
    OpaqueCocoaWindow* ShowModeless(RecordingDialog& dialog) {
        // The 0 opens the window without a modal loop, so Display returns while the window is
        // still open. The tests therefore dismiss it themselves at the end.
        dialog.Display(nullptr, 0);
        OpaqueCocoaWindow* window = Service().FindWindow(dialog.ResourceID());
        // A non-fatal check, since GoogleTest's fatal ones cannot be used in a function that
        // returns a value.
        EXPECT_NE(window, nullptr);
        return window;
    }

    static twobyte Check(OpaqueCocoaWindow* window, twobyte item) {
        return static_cast<twobyte>(FX_GetDlgItemVal(window, item, hostdlg::kValueCheckBox, kHostInterfaceVersion));
    }

    // The stored position record of number, as {left, top}; {-1, -1} when none is stored.
    static std::pair<int, int> StoredPosition(twobyte number, const char* key = "Dialog Test") {
        // The record is two 16-bit numbers, left before top, 4 bytes in all. A smaller size in the
        // answer means that no whole record is stored.
        int16_t record[2] = {};
        if (TaviUtil::ZEPH_GetSettings(TaviDialog::kPositionTag, number, record, sizeof record, key, nullptr) < 4)
            return {-1, -1};
        return {record[0], record[1]};
    }
};

TEST_F(TaviDialogTest, InitializationRunsInOrderThenCommandsThenClose) {
    RecordingDialog dialog(plugIn, kMainDialog, u"Dialog Test", nullptr, u"6.10");
    // Starts at -1, a count that cannot occur, so the test fails if the handler was not reached.
    twobyte modalCountInside = -1;
    std::u16string titleInside, escapeKeyOfCancel;
    // The title, the key and the modal count are taken while button 9 is handled, because they can
    // be read only while the window is open.
    dialog.onCommand = [&](OpaqueCocoaWindow* window, long item, bool&) {
        if (item != 9) return;
        modalCountInside = plugIn.NestedModalCount();
        titleInside = platform::ui::WindowTitle(Window(window));
        escapeKeyOfCancel = platform::ui::ViewKeyEquivalent(Item(window, 2));
    };
    // The presses are queued first, because a modal Display returns only after the dialog has
    // ended.
    User().Press(9).Press(1);
    dialog.Display(nullptr, 1);

    // Size comes before init, and the after hook before any command. Dismiss comes before close,
    // because ending the window is what brings the close about.
    EXPECT_EQ(dialog.calls,
              (std::vector<std::string>{"size", "init", "after", "command 9", "command 1", "dismiss", "close"}));
    EXPECT_TRUE(dialog.Confirmed());
    EXPECT_EQ(modalCountInside, 1);
    EXPECT_EQ(plugIn.NestedModalCount(), 0);
    // The dialog was given a version but no title, so the suffix is added to the title from the
    // resource.
    EXPECT_EQ(titleInside, u"Dialog Test v6.10") << "the resource's title with the version suffix";
    EXPECT_EQ(escapeKeyOfCancel, u"\x1B");
    // The 1 passed to Display is still there, together with the bits 0x3000 that the dialog adds
    // itself.
    EXPECT_EQ(dialog.DisplayFlags(), 0x3001);
    EXPECT_EQ(MessagesOf(kMainDialog), (std::vector<unsigned>{272, 273, 273, 2}));
}

TEST_F(TaviDialogTest, FailedInitializationLeavesTheDialogInertButClosable) {
    RecordingDialog dialog(plugIn);
    dialog.initResult = 0;
    User().Press(1);
    dialog.Display(nullptr, 1);

    // A refused init still lets the after hook run. The press of button 1 does not reach
    // OnCommandExecute, so nothing is confirmed or dismissed, yet the window is closed in the end.
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"size", "init", "after", "close"}));
    EXPECT_FALSE(dialog.Confirmed());
    EXPECT_FALSE(dialog.Initialized());
    // The host sees the same refusal: both the init message and the command are answered with 0.
    for (const auto& message : Service().Messages()) {
        if (message.message == hostdlg::kCommand || message.message == hostdlg::kInitialize) {
            EXPECT_EQ(message.answer, 0) << message.message;
        }
    }
    EXPECT_FALSE(Service().IsOpen(dialog.ShownWindow()));
}

TEST_F(TaviDialogTest, MessagesReachTheirHooks) {
    RecordingDialog dialog(plugIn);
    OpaqueCocoaWindow* window = ShowModeless(dialog);
    // Several rows lead to Dismiss, and the later ones still need the window open.
    dialog.endOnDismiss = false;
    struct Row {
        unsigned message;
        long wParam, lParam;
        tbool answer;
        const char* call; // "" when no hook runs
    };
    // Message 274 dismisses for 0xF060 and does nothing for 0xF020, so its first parameter
    // decides. For 258 the character is cut to 16 bits: 0x10041 becomes 0x41, which is 65.
    // Messages that dismiss are answered with 0 although their hook ran, so the answer alone does
    // not tell whether something happened.
    const Row rows[] = {
        {6, 1, 0, 1, "activate"},        {15, 0, 0, 1, "paint"},
        {16, 0, 0, 0, "dismiss"},        {32, 0, 0, 0, ""},
        {258, 0x10041, 0, 1, "char 65"}, // the character as 16 bits
        {274, 0xF060, 0, 0, "dismiss"},  {274, 0xF020, 0, 0, ""},
        {513, 12, 34, 1, "mouse 12,34"}, {0xFFFF, 0, 0, 0, ""},
        {1234, 0, 0, 1, "other 1234"},
    };
    for (const Row& row : rows) {
        dialog.calls.clear();
        // Calls the dispatcher directly with the dialog as its user data, so messages can be tried
        // that the scripted user has no way to send.
        EXPECT_EQ(TaviDialog::CallBack(window, row.message, row.wParam, row.lParam, &dialog), row.answer)
            << row.message;
        EXPECT_EQ(dialog.calls, row.call[0] ? std::vector<std::string>{row.call} : std::vector<std::string>{})
            << row.message;
    }

    dialog.calls.clear();
    dialog.hookAnswer = 0;
    EXPECT_EQ(TaviDialog::CallBack(window, 15, 0, 0, &dialog), 0) << "a hook's 0 is not handled";
    EXPECT_EQ(TaviDialog::CallBack(window, 15, 0, 0, nullptr), 0);
    // Any address other than the shown window's will do here; the message must be turned away
    // because the window does not match.
    auto* other = reinterpret_cast<OpaqueCocoaWindow*>(&dialog);
    EXPECT_EQ(TaviDialog::CallBack(other, 15, 0, 0, &dialog), 0) << "another window than the shown one";
    // One entry for three calls: the first one ran the hook, while the null dialog and the wrong
    // window did not reach it.
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"paint"});

    dialog.endOnDismiss = true;
    dialog.Dismiss(window);
    EXPECT_FALSE(Service().IsOpen(window));
    EXPECT_EQ(dialog.calls.back(), "close");
}

// Ticks come every 100 ms of simulated time. While a command is being handled they are answered
// but do not reach OnKeepAlive, so its code cannot run in the middle of a handler.
TEST_F(TaviDialogTest, TicksRunKeepAliveExceptWhileACommandRunsOrAfterADismiss) {
    RecordingDialog dialog(plugIn);
    dialog.startTimer = true;
    bool dismissWithoutEnding = false;
    dialog.onCommand = [&](OpaqueCocoaWindow*, long item, bool& dismissed) {
        if (item != 9) return;
        platform::timer::Advance(250); // two ticks while the handler runs
        // The first press leaves this false, so the command ends normally. The second reports a
        // dismissal although the window stays open, to show what happens to later ticks.
        dismissed = dismissWithoutEnding;
    };
    OpaqueCocoaWindow* window = ShowModeless(dialog);
    EXPECT_EQ(Service().Timers(window), std::vector<int16_t>{1});

    platform::timer::Advance(300);
    EXPECT_EQ(dialog.keepAlives, 3);

    ASSERT_TRUE(Service().Perform(window, Press(9)));
    // Still 3: the two ticks that fell within the handler were dropped and are not made up for
    // afterwards.
    EXPECT_EQ(dialog.keepAlives, 3);
    EXPECT_FALSE(dialog.InCommand());
    platform::timer::Advance(100);
    EXPECT_EQ(dialog.keepAlives, 4);

    dismissWithoutEnding = true;
    ASSERT_TRUE(Service().Perform(window, Press(9)));
    EXPECT_TRUE(dialog.InCommand()) << "a dismissing handler leaves the flag set";
    // The command flag is still set after the reported dismissal, so these five ticks change
    // nothing either. A dialog on its way out gets no more keep-alive calls.
    platform::timer::Advance(500);
    EXPECT_EQ(dialog.keepAlives, 4);

    // Suppressed ticks count as handled too: the host gets 1 for all timer messages, whether
    // OnKeepAlive ran or not.
    for (const auto& message : Service().Messages()) {
        if (message.message == hostdlg::kTimer) {
            EXPECT_EQ(message.answer, 1);
        }
    }
    dialog.Dismiss(window);
    EXPECT_FALSE(Service().IsOpen(window));
}

TEST_F(TaviDialogTest, ClosingStopsTheTimerAndStoresThePosition) {
    RecordingDialog dialog(plugIn);
    dialog.startTimer = true;
    OpaqueCocoaWindow* window = ShowModeless(dialog);
    ASSERT_EQ(Service().Timers(window), std::vector<int16_t>{1});
    // The arguments are top and then left, the reverse of the stored record, which therefore reads
    // {330, 220} below.
    CocoaGlue_SetWindowPos(TaviUtil::ZEPH_ConvertFXDlgToWindowPtr(window), 220, 330);

    // Names the base version, so the closing work runs by itself, without the recording override
    // and without ending the window. That lets the test see the timer gone while the window is
    // still there.
    EXPECT_EQ(dialog.TaviDialog::OnCloseWindow(window), 1);
    EXPECT_TRUE(Service().Timers(window).empty()) << "the host timer is stopped";
    platform::timer::Advance(300);
    EXPECT_EQ(dialog.keepAlives, 0);
    EXPECT_EQ(StoredPosition(kMainDialog), (std::pair{330, 220}));
    dialog.Dismiss(window);
}

TEST_F(TaviDialogTest, UnitChangesAreReportedToModelessDialogsOnly) {
    const int16_t document = simhost::Host::Get().NewDocument("Units");
    ASSERT_TRUE(Service().SetMeasurementUnit(document, hostdlg::kUnitInches));

    RecordingDialog modeless(plugIn);
    modeless.startTimer = true;
    OpaqueCocoaWindow* window = ShowModeless(modeless);
    // One tick with the unit unchanged: the unit found at opening does not count as a change.
    platform::timer::Advance(100);
    EXPECT_EQ(modeless.unitChanges, 0);
    Service().SetMeasurementUnit(document, hostdlg::kUnitCentimeters);
    platform::timer::Advance(300);
    // Three ticks pass after the change and just the first reports it, since the dialog then
    // remembers the new unit.
    EXPECT_EQ(modeless.unitChanges, 1) << "reported once";
    Service().SetMeasurementUnit(document, hostdlg::kUnitInches);
    platform::timer::Advance(100);
    EXPECT_EQ(modeless.unitChanges, 2);
    // Ticks with a unit change still run the keep-alive: 1 + 3 + 1 = 5.
    EXPECT_EQ(modeless.keepAlives, 5);
    modeless.Dismiss(window);

    RecordingDialog modal(plugIn);
    modal.startTimer = true;
    // Changes the unit while the modal dialog is open. The two ticks that follow run the
    // keep-alive twice and report no change.
    modal.onCommand = [&](OpaqueCocoaWindow*, long item, bool&) {
        if (item == 9) Service().SetMeasurementUnit(document, hostdlg::kUnitPoints);
    };
    User().Press(9).Tick(2).Press(1);
    modal.Display(nullptr, 1);
    EXPECT_EQ(modal.keepAlives, 2);
    EXPECT_EQ(modal.unitChanges, 0);
}

TEST_F(TaviDialogTest, PositionIsStoredAtCloseAndRestoredAtTheNextOpening) {
    RecordingDialog first(plugIn);
    first.onCommand = [](OpaqueCocoaWindow* window, long item, bool&) {
        if (item == 9) CocoaGlue_SetWindowPos(TaviUtil::ZEPH_ConvertFXDlgToWindowPtr(window), 200, 300);
    };
    // Ends with Cancel, which shows that the position is stored whether or not the dialog was
    // confirmed.
    User().Press(9).Press(2);
    first.Display(nullptr, 1);
    EXPECT_EQ(StoredPosition(kMainDialog), (std::pair{300, 200}));

    RecordingDialog second(plugIn);
    User().Press(2);
    second.Display(nullptr, 1);
    // The rectangle was taken during init, so the stored position is applied before
    // OnInitializeWindow runs and not after the window is shown.
    EXPECT_EQ(second.rectAtInit.top, 200);
    EXPECT_EQ(second.rectAtInit.left, 300);

    RecordingDialog otherKey(plugIn, kMainDialog, u"Another Key");
    User().Press(2);
    otherKey.Display(nullptr, 1);
    EXPECT_NE(otherKey.rectAtInit.left, 300) << "the position belongs to its key";
}

// A dialog with a sub ID of its own stores its position under the resource number plus the sub ID
// less 10000; a sub ID of 0 means the resource number itself.
TEST_F(TaviDialogTest, PositionNumberFollowsTheSubID) {
    struct Row {
        utwobyte subID;
        twobyte number;
    };
    // 10003 gives 3 above the resource number and 9999 gives 1 below it, so the offset can be
    // negative as well.
    for (const Row& row : {Row{0, kMainDialog}, Row{10003, kMainDialog + 3}, Row{9999, kMainDialog - 1}}) {
        RecordingDialog dialog(plugIn);
        dialog.fixedID = row.subID;
        User().Press(2);
        dialog.Display(nullptr, 1);
        EXPECT_NE(StoredPosition(row.number), (std::pair{-1, -1})) << row.subID;
        // Deleting takes the same sub ID and has to arrive at the same number as storing did, or
        // the record would remain.
        dialog.DelStoredWPos(row.subID);
        EXPECT_EQ(StoredPosition(row.number), (std::pair{-1, -1})) << row.subID;
    }
}

TEST_F(TaviDialogTest, PositionOnAScreenThatIsGoneLeavesTheHostsPlacement) {
    // Opened under a key without a stored position, this shows where the host puts the window by
    // itself, for comparison with the dialog below.
    RecordingDialog fresh(plugIn, kMainDialog, u"Fresh");
    User().Press(2);
    fresh.Display(nullptr, 1);

    // Left 5000 and top 100, a place beyond the simulated screen. Restoring it would open the
    // window where nobody could reach it.
    const int16_t offScreen[2] = {5000, 100};
    TaviUtil::ZEPH_PutSettings(TaviDialog::kPositionTag, kMainDialog, offScreen, sizeof offScreen, "Gone", 0);
    RecordingDialog dialog(plugIn, kMainDialog, u"Gone");
    User().Press(2);
    dialog.Display(nullptr, 1);
    EXPECT_EQ(dialog.rectAtInit.top, fresh.rectAtInit.top);
    EXPECT_EQ(dialog.rectAtInit.left, fresh.rectAtInit.left);
}

TEST_F(TaviDialogTest, ARecordTooShortForBothCoordinatesHoldsNoPosition) {
    // Two bytes where a position needs four. The 10 must not be taken as a left edge with the top
    // missing, so both coordinates report that there is none.
    const int16_t tooShort[1] = {10};
    TaviUtil::ZEPH_PutSettings(TaviDialog::kPositionTag, kMainDialog, tooShort, sizeof tooShort, "Short", 0);
    RecordingDialog dialog(plugIn, kMainDialog, u"Short");
    EXPECT_FALSE(dialog.GetStoredWPos(0));
    EXPECT_EQ(dialog.StoredLeft(), TaviDialog::kNoPosition);
    EXPECT_EQ(dialog.StoredTop(), TaviDialog::kNoPosition);
}

// The whole title holds at most 255 characters, and the suffix, with its blank and v, at most 63.
TEST_F(TaviDialogTest, TitlesTakeAsMuchOfTheVersionSuffixAsFits) {
    const std::u16string a255(255, u'a'), a250(250, u'a'), a300(300, u'a'), v70(70, u'7');
    struct Row {
        std::u16string title;
        const char16_t* version;
        std::u16string expected;
    };
    // 250 characters leave room for 5 of the 6 in the suffix, so its last digit is lost; with 255
    // there is no room at all, and 300 are cut to 255. The long version stops at the suffix's own
    // limit: 2 + 61 = 63.
    const Row rows[] = {
        {u"Options", u"6.10", u"Options v6.10"},
        {u"Options", nullptr, u"Options"},
        {a250, u"6.10", a250 + u" v6.1"},
        {a255, u"6.10", a255},
        {a300, u"6.10", a255},
        {u"T", v70.c_str(), u"T v" + v70.substr(0, 61)},
    };
    for (const Row& row : rows) {
        RecordingDialog dialog(plugIn, kMainDialog, u"Dialog Test", row.title.c_str(), row.version);
        EXPECT_EQ(Read(dialog.Title()), row.expected) << row.title.size();
        EXPECT_TRUE(dialog.HasOwnTitle());
    }
    // A version alone does not make a title: the text stays empty, and the resource's title is
    // used when the window is shown.
    RecordingDialog untitled(plugIn, kMainDialog, u"Dialog Test", nullptr, u"6.10");
    EXPECT_FALSE(untitled.HasOwnTitle());
    EXPECT_EQ(Read(untitled.Title()), u"");

    RecordingDialog titled(plugIn, kMainDialog, u"Dialog Test", u"Own", u"6.10");
    std::u16string shown;
    // Also runs for button 2, before the window is dismissed, so both presses read the same title
    // from an open window.
    titled.onCommand = [&](OpaqueCocoaWindow* window, long, bool&) {
        shown = platform::ui::WindowTitle(Window(window));
    };
    User().Press(9).Press(2);
    titled.Display(nullptr, 1);
    EXPECT_EQ(shown, u"Own v6.10");
}

// Compares the edit with its mirrored value, stores the new one and ticks the linked box when the
// change counts. The answer tells whether it counted, with or without a box.
TEST_F(TaviDialogTest, EditChangesTickTheLinkedBox) {
    RecordingDialog dialog(plugIn);
    OpaqueCocoaWindow* window = ShowModeless(dialog);
    struct Row {
        int old;
        const char16_t* typed;
        twobyte zeroCounts;
        long box;
        twobyte answer;
        twobyte ticked;
    };
    // 5 to 7 counts and ticks box 3. 5 to 0 counts only when zeroCounts is set, since an emptied
    // value does not normally call for its option. A box of 0 or -1 names no item, so 0 to 4
    // answers 1 and ticks nothing. Negative numbers count like other values that are not 0.
    const Row rows[] = {
        {5, u"5", 0, 3, 0, 0},                          // unchanged
        {5, u"7", 0, 3, 1, 1},   {5, u"0", 0, 3, 0, 0}, // a change to 0 does not count...
        {5, u"0", 1, 3, 1, 1},                          // ...unless zero counts
        {0, u"4", 0, 0, 1, 0},                          // no box: the answer alone
        {4, u"-2", 0, -1, 1, 0},
    };
    for (const Row& row : rows) {
        // The box is cleared for each row, because a tick left by the one before would hide a
        // missing one.
        FX_SetDlgItemVal(window, 3, hostdlg::kValueCheckBox, 0, kHostInterfaceVersion);
        TaviUtil::ZEPH_SetCtrlCaption(window, 4, U(row.typed));
        dialog.holder = row.old;
        dialog.triggers.clear();
        EXPECT_EQ(dialog.CheckAndUpdateEditBox(window, 4, row.box, row.zeroCounts), row.answer)
            << row.old << " " << row.zeroCounts;
        EXPECT_EQ(Check(window, 3), row.ticked) << row.old << " " << row.zeroCounts;
        // Only a named box is ticked: item 0 or below names none, and no trigger runs for it.
        const auto ticked =
            row.ticked ? std::vector<std::pair<long, twobyte>>{{row.box, 1}} : std::vector<std::pair<long, twobyte>>{};
        EXPECT_EQ(dialog.triggers, ticked) << row.old << " " << row.box;
        // The mirror follows the edit even when the change does not count, so the next comparison
        // starts from what is shown.
        EXPECT_EQ(dialog.holder, TaviUtil::ZEPH_GetDlgItemEVPUVal(window, 4));
    }
    EXPECT_EQ(dialog.CheckAndUpdateEditBox(window, 7, 3, 1), 0) << "no holder for the item";
    dialog.Dismiss(window);
}

TEST_F(TaviDialogTest, NewEditValueIsWrittenMirroredAndTicksTheBox) {
    RecordingDialog dialog(plugIn);
    OpaqueCocoaWindow* window = ShowModeless(dialog);
    // Gives the dialog a last command of 9, so the test can see that the number is put back after
    // the edit is written.
    ASSERT_TRUE(Service().Perform(window, Press(9)));
    // Writes 144 into the edit and its mirror and ticks box 3 with its trigger. While it does so
    // the command item is the edit, as if the user had typed there.
    dialog.SetNewEditBoxVal(window, 4, 144, 3);
    EXPECT_EQ(TaviUtil::ZEPH_GetDlgItemEVPUVal(window, 4), 144);
    EXPECT_EQ(dialog.holder, 144);
    EXPECT_EQ(dialog.commandItemInHolder, 4) << "the command item names the edit while it is written";
    EXPECT_EQ(dialog.CommandItem(), 9) << "and is restored afterwards";
    EXPECT_EQ(Check(window, 3), 1);
    EXPECT_EQ(dialog.triggers, (std::vector<std::pair<long, twobyte>>{{3, 1}}));

    dialog.triggers.clear();
    // The last argument asks for the trigger. Unticking without it changes the box silently, so
    // the list holds one entry after two calls.
    dialog.SetNewCheckBoxVal(window, 3, 0, 0);
    dialog.SetNewCheckBoxVal(window, 3, 0, 1);
    EXPECT_EQ(dialog.triggers, (std::vector<std::pair<long, twobyte>>{{3, 0}})) << "0 notifies only when asked";
    dialog.Dismiss(window);
}

// One case of the launcher test: how the sub-dialog ends, whether the dialog accepts the tick, and
// the state expected of the box. Without a sub-dialog subButton is not used.
struct LauncherRow {
    const char* what;
    bool hasSub;
    int16_t subButton; // 1 OK, 2 Cancel
    tbool canBeChecked;
    twobyte box;
};

class LauncherTest : public TaviDialogTest, public ::testing::WithParamInterface<LauncherRow> {};

// The user ticks a box that opens a sub-dialog. The tick stays if that dialog was confirmed and
// the parent agrees; otherwise the box is cleared again.
TEST_P(LauncherTest, TheBoxStaysTickedOnlyWhenTheSubDialogWasConfirmed) {
    const LauncherRow& row = GetParam();
    RecordingDialog dialog(plugIn);
    dialog.canBeChecked = row.canBeChecked;
    CocoaGlue_Rect parentRect{}, subRect{};
    dialog.makeSub = [&]() -> TaviDialog* {
        if (!row.hasSub) {
            // Leaves an error pending before null is returned. The launcher is expected to show it
            // and clear it, which the checks at the end confirm.
            TaviAppError("LauncherTest", "No sub-dialog.").Raise();
            return nullptr;
        }
        auto* sub = new RecordingDialog(plugIn, kSubDialog, u"Sub Test");
        // The sub-dialog is gone when the launcher returns, so its rectangle is written into a
        // local variable that outlives it.
        sub->rectAtInitOut = &subRect;
        return sub;
    };
    dialog.onCommand = [&](OpaqueCocoaWindow* window, long item, bool&) {
        if (item != 5) return;
        // Taken before launching, since the position expected of the sub-dialog is measured from
        // the parent's.
        CocoaGlue_GetWindowRect(TaviUtil::ZEPH_ConvertFXDlgToWindowPtr(window), &parentRect);
        dialog.OnCheckBoxDlgLauncher(window, item, Check(window, 5));
        EXPECT_EQ(Check(window, 5), row.box);
    };
    User().Check(5, true);
    // The press is meant for the sub-dialog and is queued only when one will open; the last press
    // then goes to the main dialog.
    if (row.hasSub) User().In(kSubDialog).Press(row.subButton);
    User().Press(1);
    dialog.Display(nullptr, 1);

    // Size, init, after, command 5, command 1, dismiss and close. The sub-dialog keeps a list of
    // its own and adds nothing here.
    EXPECT_EQ(dialog.calls.size(), 7u) << "command 5 and command 1 ran";
    EXPECT_EQ(Tavi::pException, nullptr);
    if (row.hasSub) {
        // Without a stored position the sub-dialog opens 10 to the right of its parent and 30
        // below its top.
        EXPECT_EQ(subRect.left, parentRect.left + 10);
        EXPECT_EQ(subRect.top, parentRect.top + 30);
        EXPECT_TRUE(simhost::Host::Get().Alerts().empty());
    } else {
        ASSERT_EQ(simhost::Host::Get().Alerts().size(), 1u) << "the pending error is shown";
    }
}

// The row names become part of the test names, where GoogleTest allows letters, digits and
// underscores but no blanks.
INSTANTIATE_TEST_SUITE_P(Rows, LauncherTest,
                         ::testing::Values(LauncherRow{"confirmed", true, 1, 1, 1},
                                           LauncherRow{"confirmed_but_refused", true, 1, 0, 0},
                                           LauncherRow{"cancelled", true, 2, 1, 0},
                                           LauncherRow{"no_sub_dialog", false, 0, 1, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(TaviDialogTest, UncheckingALauncherOpensNothing) {
    RecordingDialog dialog(plugIn);
    int made = 0;
    dialog.makeSub = [&]() -> TaviDialog* {
        ++made;
        return nullptr;
    };
    OpaqueCocoaWindow* window = ShowModeless(dialog);
    // The box is ticked first, so that finding it cleared afterwards is the launcher's doing.
    FX_SetDlgItemVal(window, 5, hostdlg::kValueCheckBox, 1, kHostInterfaceVersion);
    dialog.OnCheckBoxDlgLauncher(window, 5, 0);
    EXPECT_EQ(Check(window, 5), 0);
    EXPECT_EQ(made, 0);
    dialog.Dismiss(window);
}

TEST_F(TaviDialogTest, SubDialogWithAStoredPositionOpensThere) {
    const int16_t stored[2] = {400, 150};
    // The record is kept under the sub-dialog's own resource number and key. It takes precedence
    // over the offset from the parent that the launcher would use otherwise.
    TaviUtil::ZEPH_PutSettings(TaviDialog::kPositionTag, kSubDialog, stored, sizeof stored, "Sub Test", 0);
    RecordingDialog dialog(plugIn);
    CocoaGlue_Rect subRect{};
    dialog.makeSub = [&]() -> TaviDialog* {
        auto* sub = new RecordingDialog(plugIn, kSubDialog, u"Sub Test");
        sub->rectAtInitOut = &subRect;
        return sub;
    };
    dialog.onCommand = [&](OpaqueCocoaWindow* window, long item, bool&) {
        if (item == 5) dialog.OnCheckBoxDlgLauncher(window, item, 1);
    };
    User().Check(5, true).In(kSubDialog).Press(1).Press(1);
    dialog.Display(nullptr, 1);
    EXPECT_EQ(subRect.left, 400);
    EXPECT_EQ(subRect.top, 150);
}

TEST_F(TaviDialogTest, CopyDialogToConfigDataMustBeOverridden) {
    RecordingDialog dialog(plugIn);
    // RecordingDialog does not override this one, so the call reaches the base version, which
    // reports the omission in an alert and does nothing else.
    dialog.CopyDialogToConfigData(nullptr);
    EXPECT_EQ(Tavi::pException, nullptr) << "shown at once";
    // Fatal, because the next step reads the first alert and would go past the end of an empty
    // list.
    ASSERT_EQ(simhost::Host::Get().Alerts().size(), 1u);
    const std::u16string& text = simhost::Host::Get().Alerts()[0].text;
    EXPECT_NE(text.find(u"TaviDialog::CopyDialogToConfigData"), std::u16string::npos);
    EXPECT_NE(text.find(u"Base version of function was called, which does nothing."), std::u16string::npos);
}

// When the host has no such resource, Display returns without running a hook, and the modal count
// is back at 0, so later dialogs are not taken for nested ones.
TEST_F(TaviDialogTest, AMissingResourceShowsNothing) {
    RecordingDialog dialog(plugIn, 21299);
    dialog.Display(nullptr, 1);
    EXPECT_TRUE(dialog.calls.empty());
    EXPECT_EQ(plugIn.NestedModalCount(), 0);
}

} // namespace
