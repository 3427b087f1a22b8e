// TaviPartSelectDlg: the modal dialog in which the user picks views of the current document (its
// linked parts and, when offered, the score) from a list with several rows selectable. The caller
// hands in a set, shows the dialog and, when it was confirmed, reads the working set back.
#pragma once

#include "runtime/TaviDialog.h"
#include "runtime/TaviListBox.h"
#include "score/TaviSelectedPartsList.h"

class TaviPartSelectDlg : public TaviDialog {
public:
    static constexpr twobyte kResourceID = 20014;
    // Items: the parts list; buttons that select every row, deselect every row, and select the
    // current part's row alone.
    static constexpr twobyte kPartsList = 6;
    static constexpr long kSelectAll = 3;
    static constexpr long kSelectNone = 4;
    static constexpr long kSelectCurrent = 5;

    // title: the window's title (null keeps the resource's); includeScore offers the score's row.
    TaviPartSelectDlg(Tavi& owner, const eUniChar16* title, twobyte includeScore, const TaviSelectedPartsList& initial);

    // Fills the list with the document's views in part order (the score first when offered) and
    // selects the working set's rows.
    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    // 1: the selected rows become the working set, confirmed, closed; 2: closed, the set as it
    // was; 3 / 4: every row selected / deselected; 5: only the current part's row selected.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void OnSelectAll(OpaqueCocoaWindow* window, twobyte select);
    // The working set becomes the data values of the selected rows.
    void CopySelectedToList();

    const TaviSelectedPartsList& Parts() const { return m_parts; }
    twobyte DocumentID() const { return m_document; }
    Tavi& PlugIn() const { return m_plugIn; }

private:
    Tavi& m_plugIn;                     // the plug-in the dialog serves
    TaviPartListBox m_list{kPartsList}; // one row per view; data value the part id
    twobyte m_document = 0;             // document of the views listed, set at initialization
    twobyte m_includeScore;             // 1: the score's row is offered
    twobyte m_currentPart = 0;          // the host's current part at initialization
    TaviSelectedPartsList m_parts;      // the working set, the caller's until OK
};
