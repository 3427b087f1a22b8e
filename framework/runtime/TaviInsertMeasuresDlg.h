// The framework's two insertion dialogs: how many measures, or how many systems of how many
// measures, to insert before or after the plug-in's selection.
//
// Each is reached through one static operation that shows the dialog modally over the host
// window and, when it is confirmed, lets the region layer insert at the plug-in's work region.
// The last answers (insert after, lower-case letters, measures per system) stay for the rest of
// the process, so that the next use starts from them; the count always starts at 1.
#pragma once

#include "runtime/TaviDialog.h"
#include "runtime/TaviGenericControl.h"
#include "score/TaviRegion.h"

#include <vector>

class Tavi;

// Hides itemToHide and closes its gap: OK (1) and Cancel (2) move up by the distance between the
// tops of itemAbove and itemToHide, and the window becomes that much shorter, its top edge in
// place; the other items keep their places. The dialog's items are 1 to itemToHide.
void HideLowerCaseOption(OpaqueCocoaWindow* window, twobyte itemAbove, twobyte itemToHide);

// The common part of the two insertion dialogs: the count edit (always starting at 1), the
// insert-after and lower-case boxes, which show and keep the last answers in the statics the
// derived dialog hands over, the hidden lower-case option, and OK / Cancel.
class TaviInsertCountDlg : public TaviDialog {
public:
    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // The count: from 1 to the most measures a document holds. OK refuses another number.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;

    // The confirmed count (0 until confirmed).
    fourbyte Count() const { return m_count; }
    Tavi* PlugIn() const { return m_plugin; }

protected:
    // The dialog's items: the count edit, the insert-after box and the lower-case box (the
    // dialog's last item).
    struct Items {
        twobyte count;
        twobyte after;
        twobyte lowercase;
    };
    // insertAfter, useLowercase: the derived dialog's statics of the last confirmed answers.
    TaviInsertCountDlg(Tavi* plugin, twobyte resourceID, const eUniChar16* positionKey, twobyte showLowerCaseOption,
                       Items items, twobyte& insertAfter, twobyte& useLowercase);

    // The derived dialog's own controls: shown after the count, read at OK after the count.
    virtual void InitializeOwnControls(OpaqueCocoaWindow*) {}
    virtual void ConfirmOwnControls() {}

private:
    Tavi* m_plugin;
    twobyte m_showLowerCaseOption;
    twobyte& m_insertAfter;  // the derived dialog's static
    twobyte& m_useLowercase; // the derived dialog's static
    TaviEditNumber m_countEdit;
    TaviCheckBox m_afterBox;
    TaviCheckBox m_lowercaseBox;
    fourbyte m_count = 0;
};

class TaviInsertMeasuresDlg : public TaviInsertCountDlg {
public:
    static constexpr twobyte kResourceID = 20015;

    static twobyte g_insertAfter;  // last confirmed "insert after the selection"
    static twobyte g_useLowercase; // last confirmed "lower-case suffix letters"

    // positionKey: the name the window position is stored under; showLowerCaseOption: the
    // lower-case box is shown (else hidden and the window shortened).
    TaviInsertMeasuresDlg(Tavi* plugin, const eUniChar16* positionKey, twobyte showLowerCaseOption);

    // Asks over the host window and inserts the measures at plugin's work region in the current
    // document. stringID: the position key's localized text. The lower-case box is offered only
    // when measure-number regions are split. Answers the insertion's result; 0 when cancelled.
    static twobyte InvokeInsertMeasures(Tavi* plugin, int stringID, TaviMeasureNumberRegionAdjustType adjust);
};

class TaviInsertSystemsDlg : public TaviInsertCountDlg {
public:
    static constexpr twobyte kResourceID = 20016;

    static twobyte g_insertAfter;
    static twobyte g_useLowercase;
    static twobyte g_numberOfBarsPerSystem; // last confirmed measures per new system

    TaviInsertSystemsDlg(Tavi* plugin, const eUniChar16* positionKey, twobyte showLowerCaseOption);

    // As InvokeInsertMeasures, inserting count systems of g_numberOfBarsPerSystem measures each.
    static twobyte InvokeInsertSystems(Tavi* plugin, int stringID, TaviMeasureNumberRegionAdjustType adjust);

    // The count and the measures per system, each from 1 to the most measures a document holds.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;

private:
    void InitializeOwnControls(OpaqueCocoaWindow* window) override;
    void ConfirmOwnControls() override;

    TaviEditNumber m_barsEdit{6};
};
