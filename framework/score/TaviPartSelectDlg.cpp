/*
 * Keeps its own copy of the caller's set, turns it into selected rows when the window opens, and
 * reads the rows back only on item 1. The select buttons change just the list's selection, so
 * leaving through item 2 keeps the copy untouched. Initialization must come first: it fills the
 * rows and stores the part id that kSelectCurrent looks up.
 */
#include "score/TaviPartSelectDlg.h"

#include "host/functions.h"
#include "runtime/Tavi.h"
#include "score/TaviPartView.h"

namespace {

constexpr twobyte kListScoreFirst = 0x1; // PopulatePartList: the score's row first

} // namespace

TaviPartSelectDlg::TaviPartSelectDlg(Tavi& owner, const eUniChar16* title, twobyte includeScore,
                                     const TaviSelectedPartsList& initial)
    : TaviDialog(owner, kResourceID, owner.PlugInName(), title, nullptr), m_plugIn(owner), m_includeScore(includeScore),
      m_parts(initial) {}

tbool TaviPartSelectDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    m_list.InitializeDisplay(window, 0, 1);
    m_currentPart = FX_GetCurrentPartID(kHostInterfaceVersion);
    const TaviPartView current(m_currentPart);
    TaviStaffView::PopulatePartList(m_list, current, m_includeScore ? kListScoreFirst : 0);
    m_list.SelectAll(0);
    m_document = current.GetDocumentID();
    m_parts.SelectPartsInListBox(m_list, m_includeScore);
    return 1;
}

tbool TaviPartSelectDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case 1:
        // The set is taken from the live list, so this runs before Dismiss.
        CopySelectedToList();
        SetConfirmed(1);
        Dismiss(window);
        dismissed = true;
        return 1;
    case 2:
        Dismiss(window);
        dismissed = true;
        return 1;
    case kSelectAll:
        OnSelectAll(window, 1);
        return 1;
    case kSelectNone:
        OnSelectAll(window, 0);
        return 1;
    case kSelectCurrent:
        // Several rows can be selected at once, so the others are cleared before the current
        // part's row is selected.
        OnSelectAll(window, 0);
        m_list.SelectDataValue(m_currentPart, 1);
        return 1;
    default:
        return 0;
    }
}

void TaviPartSelectDlg::OnSelectAll(OpaqueCocoaWindow*, twobyte select) {
    m_list.SelectAll(select);
}

void TaviPartSelectDlg::CopySelectedToList() {
    // Emptied first so that deselected parts drop out; with no row selected the set ends up empty.
    m_parts.Clear();
    for (const twobyte part : m_list.SelectedDataValues())
        m_parts.Add(part);
}
