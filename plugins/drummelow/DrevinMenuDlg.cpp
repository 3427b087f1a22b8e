// DrevinMenuDlg: the group chooser, and the scrapbook's command that opens it.
#include "DrevinMenuDlg.h"

#include "Drevin.h"

#include "host/functions.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUtil.h"

#include <map>
#include <string>

namespace {

// Counted in 16-bit units, not bytes, as the text call expects its capacity.
constexpr size_t kTextUnits = 1024;

} // namespace

DrevinMenuDlg::DrevinMenuDlg(Drevin* owner, twobyte id, const eUniChar16* title)
    : TaviDialog(*owner, id, title, title, nullptr), m_owner(*owner), m_list(kList, 1) {}

tbool DrevinMenuDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    FX_SetDlgFocus(window, twobyte(kList), kHostInterfaceVersion);
    return 1;
}

void DrevinMenuDlg::OnInitializeAfterShowWindow(OpaqueCocoaWindow* window) {
    m_list.InitializeDisplay(window, 0, 1);
    PopulateListBox();
}

tbool DrevinMenuDlg::OnPaint(OpaqueCocoaWindow*) {
    TaviUtil::ZEPH_OnListPaint(m_list.ListHandle());
    return 0;
}

tbool DrevinMenuDlg::OnLButtonDown(OpaqueCocoaWindow*, long, long) {
    return TaviUtil::ZEPH_OnListClick(m_list.ListHandle(), 0, m_list.Multiple());
}

void DrevinMenuDlg::PopulateListBox() {
    // The map does the sorting, by UTF-16 code unit and not by language rules, so "Z" comes before
    // "a". A name met twice keeps one row, that of the later menu number.
    std::map<std::u16string, twobyte> byName;
    eUniChar16 text[kTextUnits] = {};
    for (twobyte menuNumber = 1; menuNumber <= Drevin::kGroupCount; ++menuNumber) {
        // A group skipped here gets no row, so accepting the dialog leaves its visibility
        // untouched.
        if (!Drevin::IsMenuItemValidForFinaleVersion(menuNumber)) continue;
        m_owner.GetIDWhichText(menuNumber, text, kTextUnits, 0);
        byName[std::u16string(reinterpret_cast<const char16_t*>(text))] = menuNumber;
    }
    m_list.ClearRows();
    for (const auto& [name, menuNumber] : byName) {
        // Sorting separates row numbers from menu numbers, so the menu number travels as the row's
        // data value; the other methods find the group through it.
        const int row = m_list.AddRow(reinterpret_cast<const eUniChar16*>(name.c_str()), menuNumber);
        if (m_owner.IsGroupShown(Drevin::MenuItemToPrefGroup(menuNumber))) m_list.SelectItemOnControl(row, 1);
    }
    m_list.ScrollToSelection();
}

void DrevinMenuDlg::SelectRowsFromMask() {
    // Every row takes part, the last one included.
    for (int row = 1; row <= m_list.NumItemsInControl(); ++row) {
        const twobyte group = Drevin::MenuItemToPrefGroup(twobyte(m_list.DataValue(row)));
        // Passing 0 as well as 1 matters: rows the user selected since opening must be cleared
        // again. The mask still holds the earlier state because the rows are written to it only on
        // OK.
        m_list.SelectItemOnControl(row, m_owner.IsGroupShown(group) ? 1 : 0);
    }
}

void DrevinMenuDlg::CopyDialogToConfigData(OpaqueCocoaWindow*) {
    for (int row = 1; row <= m_list.NumItemsInControl(); ++row) {
        const twobyte group = Drevin::MenuItemToPrefGroup(twobyte(m_list.DataValue(row)));
        // Writes hidden as well as shown, so deselecting a row takes its group out of the mask.
        m_owner.SetGroupShown(group, m_list.IsRowSelected(row));
    }
}

tbool DrevinMenuDlg::AcceptsOK(OpaqueCocoaWindow*) {
    if (m_list.CountSelected() != 0) return 1;
    TaviAlert::MsgBox(Drevin::kEmptyChoiceAlertID, 0);
    return 0;
}

tbool DrevinMenuDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // OK and Cancel are settled first; only the other controls reach the switch.
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    switch (item) {
    case kSelectAllButton:
    case kSelectNoneButton:
        m_list.SelectAll(item == kSelectAllButton ? 1 : 0);
        return 1;
    case kResetButton:
        SelectRowsFromMask();
        return 1;
    default:
        return 0;
    }
}

// ---- The scrapbook's command ----

void Drevin::OnItemsInMenu(OpaqueCocoaWindow* window) {
    DrevinMenuDlg dialog(this, kChooserDialogID, PlugInName());
    DisplaySubDialog(window, dialog);
    // After Cancel the mask is unchanged, so neither the stored options nor the pop-up needs
    // renewing.
    if (!dialog.Confirmed()) return;
    WriteConfig();
    BuildIDWhich(window);
    // The pop-up shows the current group again (the rebuilt pop-up selects no group of its own).
    const twobyte position = PopupPosition(CurrentMenuNumber());
    // Without a position for the current group, the pop-up stays as the rebuild left it.
    if (position > 0) TaviUtil::ZEPH_SetDlgMenuItem(window, kGroupPopup, position);
}
