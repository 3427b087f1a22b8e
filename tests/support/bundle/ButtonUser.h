// The user in front of the framework's questions in the in-process command tests: presses one
// button on every question (1: OK, or Yes of a Yes/No question) and counts the questions.
#pragma once

#include "runtime/TaviAlert.h"

class ButtonUser final : public TaviAlertPresenter {
public:
    class Items final : public TaviAlertItems {
    public:
        int CaptionWidth(long) override { return 10; }
        void SetWidth(long, int) override {}
        void SetText(long, const eUniChar16*) override {}
        void Hide(long) override {}
        void FitButtonShiftLeft(long) override {}
        twobyte GetCheck(long) override { return 0; }
        void SetCheck(long, twobyte) override {}
        void Dismiss() override {}
    };
    bool ShowModal(TaviAlert& alert, OpaqueCocoaWindow*) override {
        ++asked;
        alert.OnInitializeWindowSize(items);
        alert.OnInitializeWindow(items);
        bool dismissed = false;
        alert.OnCommandExecute(items, button, dismissed);
        return true;
    }
    Items items;
    long button = 1;
    int asked = 0;
};
