/*
 * Puts a question on screen and links the window to the TaviAlert that asks it. ShowModal builds a
 * dialog for one call; window events go to the alert's handlers, which act back on the items
 * through this same object. Answers stay in the alert, so they outlive the dialog.
 */
#include "runtime/TaviAlertDialog.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviUtil.h"

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;

class DialogPresenter final : public TaviAlertPresenter {
public:
    bool ShowModal(TaviAlert& alert, OpaqueCocoaWindow* parent) override {
        TaviAlertDialog dialog(alert);
        // Modal display: the alert's result is read right after ShowModal returns.
        dialog.Display(parent, TaviDialog::kDisplayModal);
        // The host sends the initialization message to every dialog it shows.
        return dialog.ShownWindow() != nullptr;
    }
};

} // namespace

// Keeps a reference, so the alert must outlive the dialog.
TaviAlertDialog::TaviAlertDialog(TaviAlert& alert)
    : TaviDialog(alert.Owner(), alert.DialogID(), alert.PositionKey(), nullptr, nullptr), m_alert(alert) {}

TaviAlertPresenter& TaviAlertDialog::Presenter() {
    // Holds no state, so one instance serves every question.
    static DialogPresenter presenter;
    return presenter;
}

void TaviAlertDialog::OnInitializeWindowSize(OpaqueCocoaWindow*) {
    m_alert.OnInitializeWindowSize(*this);
}

tbool TaviAlertDialog::OnInitializeWindow(OpaqueCocoaWindow*) {
    return m_alert.OnInitializeWindow(*this);
}

// Items 1 and 2 set dismissed; a click on box 4 leaves it as passed in, so false gives 0.
tbool TaviAlertDialog::OnCommandExecute(OpaqueCocoaWindow*, long item, bool& dismissed) {
    m_alert.OnCommandExecute(*this, item, dismissed);
    return dismissed ? 1 : 0;
}

int TaviAlertDialog::CaptionWidth(long item) {
    return TaviUtil::ZEPH_GetCtrlCaptionWidth(ShownWindow(), item);
}

void TaviAlertDialog::SetWidth(long item, int width) {
    TaviUtil::ZEPH_SetDlgItemSize(ShownWindow(), item, -1, width);
}

void TaviAlertDialog::SetText(long item, const eUniChar16* text) {
    TaviUtil::ZEPH_SetCtrlCaption(ShownWindow(), item, text);
}

void TaviAlertDialog::Hide(long item) {
    TaviUtil::ZEPH_SetDlgItemAttributes(ShownWindow(), item, -1, 1);
}

void TaviAlertDialog::FitButtonShiftLeft(long item) {
    TaviUtil::ZEPH_SetCmdBtnWidthShiftLeft(ShownWindow(), item);
}

// Read when a remembered button is pressed, before Dismiss, not on each click of the box.
twobyte TaviAlertDialog::GetCheck(long item) {
    return static_cast<twobyte>(
        FX_GetDlgItemVal(ShownWindow(), static_cast<twobyte>(item), hostdlg::kValueCheckBox, kVersion));
}

void TaviAlertDialog::SetCheck(long item, twobyte value) {
    FX_SetDlgItemVal(ShownWindow(), static_cast<twobyte>(item), hostdlg::kValueCheckBox, value, kVersion);
}

void TaviAlertDialog::Dismiss() {
    TaviDialog::Dismiss(ShownWindow());
}
