// The standard buttons of dialogs and windows, pressed by the scripted user: OK and Cancel of a
// modal dialog (with the checks and takings a dialog may put in their place) and a window's Close.
#include "DialogTestSupport.h"

#include "runtime/TaviDialog.h"
#include "runtime/TaviEditRange.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

constexpr twobyte kCloseButton = 9;

// OK and Cancel end the dialog the standard way; the "Work" button acts as the window's Close.
class ButtonsDialog : public TaviDialog {
public:
    explicit ButtonsDialog(Tavi& owner) : TaviDialog(owner, kMainDialog, U(u"Dialog Test"), nullptr, nullptr) {}

    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override {
        if (EndOnOKOrCancel(window, item, dismissed)) return 1;
        if (item == kCloseButton) return CloseFromButton(window, dismissed);
        return 0;
    }
    void CopyDialogToConfigData(OpaqueCocoaWindow*) override { done.push_back("copy"); }
    void Dismiss(OpaqueCocoaWindow* window) override {
        done.push_back("dismiss");
        TaviDialog::Dismiss(window);
    }
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow*) const override { return {{kEdit, 0, 10}}; }
    tbool AcceptsOK(OpaqueCocoaWindow* window) override { return refuseOK ? 0 : TaviDialog::AcceptsOK(window); }
    void TakeOnOK(OpaqueCocoaWindow* window) override {
        if (!ownTaking) return TaviDialog::TakeOnOK(window);
        done.push_back("own taking");
    }
    void StoreOnClose(OpaqueCocoaWindow* window) override {
        if (!keepNothingOnClose) TaviDialog::StoreOnClose(window);
    }

    // What was taken, stored and ended, in order.
    std::vector<std::string> done;
    bool refuseOK = false;
    bool ownTaking = false;
    bool keepNothingOnClose = false;
};

class DialogButtonsTest : public DialogTest {};

TEST_F(DialogButtonsTest, OKAndCancelTakeConfirmAndEndAsTheDialogChooses) {
    struct Row {
        const char* name;
        std::u16string typed; // into the edit that may hold 0 to 10
        int16_t button;
        bool refuseOK, ownTaking;
        std::vector<std::string> done;
        bool confirmed;
        size_t alerts;
    };
    const Row rows[] = {
        {"OK with a number the edit holds", u"5", kOK, false, false, {"copy", "dismiss"}, true, 0},
        {"OK with a number out of range", u"50", kOK, false, false, {"dismiss"}, false, 1},
        {"OK refused by the dialog's own check", u"5", kOK, true, false, {"dismiss"}, false, 0},
        {"OK with the dialog's own taking", u"5", kOK, false, true, {"own taking", "dismiss"}, true, 0},
        {"Cancel, even out of range", u"50", kCancel, false, false, {"dismiss"}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ButtonsDialog dialog(plugIn);
        dialog.refuseOK = row.refuseOK;
        dialog.ownTaking = row.ownTaking;
        const size_t alertsBefore = simhost::Host::Get().Alerts().size();
        // A refused OK leaves the dialog open: Cancel then ends it without taking anything.
        User().Type(kEdit, row.typed).Press(row.button).Press(kCancel);
        dialog.Display(nullptr, TaviDialog::kDisplayModal);

        EXPECT_EQ(dialog.done, row.done);
        EXPECT_EQ(dialog.Confirmed(), row.confirmed ? 1 : 0);
        EXPECT_EQ(simhost::Host::Get().Alerts().size(), alertsBefore + row.alerts);
        EXPECT_FALSE(Service().FindWindow(kMainDialog)) << "the dialog has ended";
        User().Clear();
    }
}

TEST_F(DialogButtonsTest, CloseStoresWhatTheWindowShowsBeforeItEnds) {
    struct Row {
        bool keepNothing;
        std::vector<std::string> done;
    };
    const Row rows[] = {{false, {"copy", "dismiss"}}, {true, {"dismiss"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keepNothing ? "keeps nothing" : "keeps the options");
        ButtonsDialog dialog(plugIn);
        dialog.keepNothingOnClose = row.keepNothing;
        dialog.Display(nullptr, 0);
        OpaqueCocoaWindow* window = Service().FindWindow(kMainDialog);
        ASSERT_NE(window, nullptr);
        simhost::UserAction close;
        close.item = kCloseButton;

        EXPECT_TRUE(Service().Perform(window, close));
        EXPECT_EQ(dialog.done, row.done);
        EXPECT_FALSE(Service().IsOpen(window));
        EXPECT_EQ(dialog.Confirmed(), 0) << "closing confirms nothing";
    }
}

} // namespace
