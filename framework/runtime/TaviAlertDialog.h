// The question dialog of TaviAlert on the dialog windows: shows a question (resource 20001: 1 and 2
// the buttons, 3 the message, 4 the don't-show-again box) modally and lets TaviAlert's handlers work
// on its items. It is the presenter TaviAlert uses unless another one is installed.
#pragma once

#include "runtime/TaviAlert.h"
#include "runtime/TaviDialog.h"

class TaviAlertDialog final : public TaviDialog, public TaviAlertItems {
public:
    explicit TaviAlertDialog(TaviAlert& alert);

    // The presenter that shows questions in this dialog.
    static TaviAlertPresenter& Presenter();

    void OnInitializeWindowSize(OpaqueCocoaWindow* window) override;
    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;

    // The question's items, in the window being shown.
    int CaptionWidth(long item) override;
    void SetWidth(long item, int width) override;
    void SetText(long item, const eUniChar16* text) override;
    void Hide(long item) override;
    void FitButtonShiftLeft(long item) override;
    twobyte GetCheck(long item) override;
    void SetCheck(long item, twobyte value) override;
    void Dismiss() override;
    using TaviDialog::Dismiss;

private:
    TaviAlert& m_alert; // the question: its text, its remembered answer and the button pressed
};
