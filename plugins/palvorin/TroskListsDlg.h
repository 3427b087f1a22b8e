// TroskListsDlg: the modal dialog that edits the table of named spacing lists and assigns the list
// chosen at the end to a set of parts. Its edits are collected in memory (two trackers: the lists
// deleted, and the rows as they stand at OK); Trosk::OnEditLists applies them to the document in
// one undoable edit once the dialog was confirmed.
#pragma once

#include "PalvorinDocStore.h"

#include "runtime/TaviDialog.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviListBox.h"
#include "runtime/TaviPopupList.h"
#include "score/TaviSelectedPartsList.h"

#include <cstring>
#include <vector>

class Trosk;

// One row of the dialog: what happens to a list, and the list's entry.
struct TroskListsInfo {
    enum Action : fourbyte { kUnchanged = 0, kDelete = 1, kRename = 2, kAdd = 3 };

    fourbyte action = kUnchanged;
    PalvorinListType entry{};

    bool operator==(const TroskListsInfo& other) const {
        return action == other.action && std::memcmp(&entry, &other.entry, sizeof entry) == 0;
    }
};

template <> struct TaviListBoxTypeName<TroskListsInfo> { static constexpr const char* kName = "TroskListsInfo"; };

// The rows of the dialog; a row's text is its list's name and, for a named list with parts, the
// parts' description in brackets.
class TroskListsType : public TaviListBoxTemplate<TroskListsInfo> {
public:
    TroskListsType(twobyte itemID, Tavi* plugIn, utwobyte serial);

    void GetItemString(const TroskListsInfo& info, eUniChar16* out, unsigned long size) const override;

    // The info of row (from 1); rows outside the list have none (null).
    TroskListsInfo* Info(int row);
    // Removes row and its info.
    void RemoveRow(int row);
    // Rebuilds row's text from its info.
    void RefreshRow(int row);
    // The parts assigned to listID (as read when the dialog was built).
    void PartsOf(utwobyte listID, TaviSelectedPartsList& parts) const {
        m_assignments.InitializeSelectedParts(parts, listID);
    }

private:
    DocStorePartListMapCollection m_assignments; // the part assignments of the plug-in's serial
};

// The rows of one kind, the selected row and the list id that results for it.
struct TroskListsTracker {
    std::vector<TroskListsInfo> infos;
    int selected = -1;     // index in infos; -1 none
    utwobyte resultID = 0; // the selected row's list id once processed

    // Applies every row's action to table (delete, rename, add with the next free id); false
    // (memory error pending) without a table buffer.
    tbool Process(DocStoreListTypePtr& table);
};

class TroskListsDlg : public TaviDialog {
public:
    static constexpr twobyte kResourceID = 21801;
    static constexpr twobyte kList = 3, kAdd = 4, kDelete = 5, kName = 6, kRename = 7, kPartsPopup = 9,
                             kChooseParts = 10, kCopyFromMain = 11;
    static constexpr twobyte kPartChoices = 4;
    static constexpr int kPartChoiceValues[kPartChoices] = {kTaviCurrentPart, kTaviSelectedParts, kTaviAllParts,
                                                            kTaviScoreAndAllParts};

    // The popup position and the check box chosen last, kept for the next use in the process.
    static twobyte g_scoreParts;
    static twobyte g_copyFromMain;

    TroskListsDlg(Trosk& plugIn, const eUniChar16* title);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;

    void PopulateListBox(OpaqueCocoaWindow* window);
    void CopySelectedListItemToDialog(OpaqueCocoaWindow* window);
    // Renames the selected named list to the name field.
    void CopyDialogToSelectedListItem(OpaqueCocoaWindow* window);
    void AddList(OpaqueCocoaWindow* window, twobyte clearParts);
    void DeleteList(OpaqueCocoaWindow* window);
    void OnSelectParts(OpaqueCocoaWindow* window);
    // OK: a newly typed name becomes a list first, then the dialog's choices are taken.
    void TakeOnOK(OpaqueCocoaWindow* window) override;
    void EnableDisable(OpaqueCocoaWindow* window);

    TroskListsTracker& Deleted() { return m_deleted; }
    TroskListsTracker& Rows() { return m_rows; }
    const TaviSelectedPartsList& ChosenParts() const { return m_parts; }

private:
    // The name field's text, at most 47 units.
    void NameField(OpaqueCocoaWindow* window, eUniChar16 (&name)[PalvorinListType::kNameUnits]) const;

    Trosk& m_plugIn;
    TroskListsType m_list;
    TaviEditUnicodeText m_name{kName};
    TaviPopupListInt<int> m_partsPopup{kPartsPopup, kPartChoices, 0, kPartChoiceValues, 0, 0};
    TaviCheckBox m_copyFromMain{kCopyFromMain};
    TaviSelectedPartsList m_parts; // the parts the chosen list goes to
    TroskListsTracker m_deleted;   // the named lists deleted
    TroskListsTracker m_rows;      // the rows at OK
    bool m_inOK = false;           // set while OK is processed
};
