// DrevinMenuDlg: the group chooser. A modal dialog whose multiple-selection list shows every group
// valid for the running host, in name order, selected when the scrapbook window shows it; OK
// writes the selection into the visibility mask of the owner's options.
#pragma once

#include "runtime/TaviDialog.h"
#include "runtime/TaviListBox.h"

class Drevin;

class DrevinMenuDlg : public TaviDialog {
public:
    static constexpr long kList = 7;
    static constexpr long kSelectAllButton = 4;
    static constexpr long kSelectNoneButton = 5;
    static constexpr long kResetButton = 6;

    // id: the dialog resource; title: the window title (the plug-in name).
    DrevinMenuDlg(Drevin* owner, twobyte id, const eUniChar16* title);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    void OnInitializeAfterShowWindow(OpaqueCocoaWindow* window) override;
    tbool OnPaint(OpaqueCocoaWindow* window) override;
    tbool OnLButtonDown(OpaqueCocoaWindow* window, long x, long y) override;
    // OK (with at least one row selected), Cancel, and the select-all, select-none and reset buttons.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // Every row's group is shown when the row is selected, hidden when not; groups without a row
    // keep their state.
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // OK needs at least one selected row; without one it says so and the dialog stays.
    tbool AcceptsOK(OpaqueCocoaWindow* window) override;

    // Fills the list with the groups valid for the running host, in name order, selecting those
    // the owner shows, and scrolls to the selection.
    void PopulateListBox();
    // Selects every row whose group the owner shows and deselects the others.
    void SelectRowsFromMask();

    const TaviListBoxInt<int>& List() const { return m_list; }

private:
    Drevin& m_owner;
    TaviListBoxInt<int> m_list; // data values: menu numbers
};
