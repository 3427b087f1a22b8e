/*
 * Edits the named lists in two phases. While the dialog is open, its handlers change rows in
 * memory only and mark each row with an action; at OK the rows are copied into one tracker, beside
 * another that has gathered the deletions. StoreListChanges then runs both trackers, deletions
 * first, against a freshly read table, stores the table and assigns the resulting list id to the
 * chosen parts. OnEditLists wraps this: it settles the window's own unsaved entries before the
 * edit and brings the window up to date after it.
 */
#include "TroskListsDlg.h"

#include "Trosk.h"

#include "host/functions.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviDoc.h"
#include "score/TaviPartSelectDlg.h"

#include <algorithm>

twobyte TroskListsDlg::g_scoreParts = 1;
twobyte TroskListsDlg::g_copyFromMain = 0;

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
constexpr size_t kRowUnits = 512;
// Bounds the store attempts in OnEditLists: a failed attempt may have corrected a single entry, so
// several can be needed, while a store that keeps failing must still come to an end.
constexpr int kMaxSaveAttempts = 8;

void EnableItem(OpaqueCocoaWindow* window, twobyte item, bool enable) {
    FX_EnableDlgItem(window, item, enable ? 1 : 0, kVersion);
}

// A name of at most 47 units into a list entry's field, terminated and zero-filled.
void SetName(PalvorinListType& entry, const eUniChar16* name) {
    // Going through a zeroed field leaves no stale units behind the terminator; the row comparison
    // looks at every byte of the entry.
    eUniChar16 field[PalvorinListType::kNameUnits] = {};
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(field, name, PalvorinListType::kNameUnits);
    std::memcpy(entry.name, field, sizeof field);
}

// The entry's name as a terminated text (the stored field may lack its terminator).
void NameOf(const PalvorinListType& entry, eUniChar16 (&name)[PalvorinListType::kNameUnits + 1]) {
    std::memcpy(name, entry.name, sizeof entry.name);
    name[PalvorinListType::kNameUnits] = 0;
}

} // namespace

// ---- Rows ----

TroskListsType::TroskListsType(twobyte itemID, Tavi* plugIn, utwobyte serial)
    : TaviListBoxTemplate<TroskListsInfo>(itemID, 0), m_assignments(plugIn, serial) {
    // Without an open document there is nothing to read, and the assignments stay as constructed.
    if (FX_GetCurrentEnigmaDocument(kVersion) != 0) m_assignments.GetFromDoc();
}

void TroskListsType::GetItemString(const TroskListsInfo& info, eUniChar16* out, unsigned long size) const {
    if (!out || size == 0) return;
    eUniChar16 name[PalvorinListType::kNameUnits + 1];
    NameOf(info.entry, name);
    TaviVarStringUtf16 text;
    text.Cpy(name);
    TaviSelectedPartsList parts;
    if (info.entry.listID != 0) m_assignments.InitializeSelectedParts(parts, info.entry.listID);
    if (parts.Count() > 0) {
        text.Cat(" [", 0);
        text.Cat(parts.Description().GetText());
        text.Cat("]", 0);
    }
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(out, text.GetText(), size);
}

TroskListsInfo* TroskListsType::Info(int row) {
    // Rows count from 1, the vector from 0. The sign is tested before the cast, so a negative row
    // never becomes a huge index. The pointer leads into m_dataValues and must not be kept across
    // adding or removing a row.
    return row >= 1 && size_t(row) <= m_dataValues.size() ? &m_dataValues[size_t(row) - 1] : nullptr;
}

void TroskListsType::RemoveRow(int row) {
    if (!Info(row)) return;
    // The control and m_dataValues must lose the same row together, since Info finds a row's data
    // by its position alone.
    DeleteItemFromControl(row);
    m_dataValues.erase(m_dataValues.begin() + (row - 1));
}

void TroskListsType::RefreshRow(int row) {
    const TroskListsInfo* info = Info(row);
    if (!info) return;
    eUniChar16 text[kRowUnits] = {};
    GetItemString(*info, text, kRowUnits);
    ReplaceItemInControl(text, row);
}

// ---- Applying the rows ----

tbool TroskListsTracker::Process(DocStoreListTypePtr& table) {
    static constexpr const char* kWhere = "tbool TroskListsTracker::Process(DocStoreListTypePtr &)";
    if (!table.GetPtr()) return PalvorinMemoryError(kWhere).Raise();
    for (size_t i = 0; i < infos.size(); ++i) {
        const TroskListsInfo& info = infos[i];
        const bool isSelected = int(i) == selected;
        // For a stored list this id is final. For an added one it is a placeholder, replaced below
        // by the id handed out: if the next free id is 5, the new list and resultID both become 5.
        if (isSelected) resultID = info.entry.listID;
        if (info.action == TroskListsInfo::kDelete) {
            table.DeleteList(info.entry.listID);
        } else if (info.action == TroskListsInfo::kRename) {
            // Looked up by id, because deletions and insertions can shift indexes; a list that the
            // table does not hold is passed over.
            const twobyte index = table.IndexOfList(info.entry.listID);
            if (index >= 0) std::memcpy(table.Items()[index].name, info.entry.name, sizeof info.entry.name);
        } else if (info.action == TroskListsInfo::kAdd) {
            const utwobyte id = table.NextListID();
            if (id == 0) return TaviAppError(kWhere, "No list id is left: delete every list to start again.").Raise();
            const twobyte position = table.InsertItem(info.entry, -1);
            if (position < 0 || !table.GetHeader()) continue;
            // Records the id given out last. Header and items are fetched after the insertion, so
            // nothing relies on the buffer having stayed in place.
            table.GetHeader()->lastListID = twobyte(id);
            table.Items()[position].listID = id;
            if (isSelected) resultID = id;
        }
    }
    return 1;
}

// ---- The dialog ----

TroskListsDlg::TroskListsDlg(Trosk& plugIn, const eUniChar16* title)
    : TaviDialog(plugIn, kResourceID, plugIn.PlugInName(), title, nullptr), m_plugIn(plugIn),
      m_list(kList, &plugIn, plugIn.SavedSettingSerial()) {}

// Row 1 is the default list with id 0, and the stored lists follow in table order. The row whose
// id is in use for the current part is selected: with stored ids 3 and 7 and 7 in use, that is row
// 3. If no id matches, row 1 stays selected.
void TroskListsDlg::PopulateListBox(OpaqueCocoaWindow*) {
    m_list.ClearRows();
    TroskListsInfo defaultRow;
    eUniChar16 name[PalvorinListType::kNameUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(name, PalvorinListType::kNameUnits, DocStoreListTypePtr::kDefaultListStringID);
    SetName(defaultRow.entry, name);
    m_list.AddRow(nullptr, defaultRow);
    DocStoreListTypePtr table(&m_plugIn, m_plugIn.SavedSettingSerial());
    table.GetFromDoc();
    const utwobyte current = DocStorePalvorinOptsPtr::GetListIDForCurrentPart(&m_plugIn);
    int selected = 1;
    for (twobyte i = 0; i < table.Count(); ++i) {
        TroskListsInfo row;
        row.entry = table.Items()[i];
        const int position = m_list.AddRow(nullptr, row);
        if (row.entry.listID == current) selected = position;
    }
    m_list.SetValue(selected);
}

tbool TroskListsDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    m_list.InitializeDisplay(window, 0, 1);
    // Filled before the parts are looked up, since the steps below start from the selected row.
    PopulateListBox(window);
    const TroskListsInfo* info = m_list.Info(m_list.Value());
    if (info) m_list.PartsOf(info->entry.listID, m_parts);
    if (!info || m_parts.Count() == 0 || info->entry.listID == 0) m_parts.Add(FX_GetCurrentPartID(kVersion));
    m_name.InitializeDisplay_UTF16(window, reinterpret_cast<const eUniChar16*>(u""), 1);
    m_partsPopup.InitializeDisplay(window, g_scoreParts, 1);
    m_copyFromMain.InitializeDisplay(window, g_copyFromMain ? 1 : 0, 1);
    CopySelectedListItemToDialog(window);
    return 1;
}

// Shows the selected row's name and parts, replacing parts chosen for the row before it. Without a
// selected row, only the enabled state is refreshed.
void TroskListsDlg::CopySelectedListItemToDialog(OpaqueCocoaWindow* window) {
    if (const TroskListsInfo* info = m_list.Info(m_list.Value())) {
        eUniChar16 name[PalvorinListType::kNameUnits + 1];
        NameOf(info->entry, name);
        m_name.SetValue_UTF16(name);
        m_list.PartsOf(info->entry.listID, m_parts);
        m_partsPopup.SetValue(m_parts.SelectionType());
    }
    EnableDisable(window);
}

void TroskListsDlg::EnableDisable(OpaqueCocoaWindow* window) {
    const TroskListsInfo* info = m_list.Info(m_list.Value());
    const bool selected = info != nullptr;
    // Id 0 marks the default list, which can be given to parts but neither deleted nor renamed.
    const bool named = selected && info->entry.listID != 0;
    const bool choosing = m_partsPopup.Value() == kTaviSelectedParts;
    EnableItem(window, kAdd, selected);
    EnableItem(window, kName, selected);
    EnableItem(window, kPartsPopup, selected);
    EnableItem(window, kDelete, named);
    EnableItem(window, kRename, named);
    EnableItem(window, kChooseParts, m_partsPopup.NumItemsInControl() > 0 && selected && choosing);
    // Item 1, the usual id of OK, is disabled while the popup asks for selected parts and none is
    // chosen, as the list would then have no part to go to.
    EnableItem(window, 1, selected && !(choosing && m_parts.Count() == 0));
}

void TroskListsDlg::NameField(OpaqueCocoaWindow*, eUniChar16 (&name)[PalvorinListType::kNameUnits]) const {
    m_name.Value_UTF16(name, PalvorinListType::kNameUnits);
}

// Adds and selects a row for the typed name. It carries kNotStored because the real id is handed
// out only in Process. The Add button clears the chosen parts for the new list; OK passes 0, so
// that the parts chosen in the dialog go to it.
void TroskListsDlg::AddList(OpaqueCocoaWindow* window, twobyte clearParts) {
    TroskListsInfo row;
    row.action = TroskListsInfo::kAdd;
    row.entry.listID = PalvorinListType::kNotStored;
    eUniChar16 name[PalvorinListType::kNameUnits] = {};
    NameField(window, name);
    SetName(row.entry, name);
    if (clearParts) m_parts.Clear();
    m_list.SetValue(m_list.AddRow(nullptr, row));
    EnableDisable(window);
}

void TroskListsDlg::DeleteList(OpaqueCocoaWindow* window) {
    const int row = m_list.Value();
    const TroskListsInfo* info = m_list.Info(row);
    if (!info) return;
    // Only a list that came from the table has to be deleted there; a row added in this dialog
    // just disappears. The copy is taken before RemoveRow destroys the info behind the pointer.
    if (info->entry.listID != 0 && info->action != TroskListsInfo::kAdd) {
        TroskListsInfo deleted = *info;
        deleted.action = TroskListsInfo::kDelete;
        m_deleted.infos.push_back(deleted);
    }
    m_list.RemoveRow(row);
    // The following row moves up into the freed position and is selected. Removing row 2 of 4
    // selects row 2 again; removing row 4 selects row 3.
    m_list.SetValue(std::min(row, m_list.NumItemsInControl()));
    CopySelectedListItemToDialog(window);
}

void TroskListsDlg::CopyDialogToSelectedListItem(OpaqueCocoaWindow* window) {
    const int row = m_list.Value();
    TroskListsInfo* info = m_list.Info(row);
    eUniChar16 name[PalvorinListType::kNameUnits] = {};
    NameField(window, name);
    // The default list keeps its name, and an empty field renames nothing.
    if (!info || info->entry.listID == 0 || name[0] == 0) return;
    // An added row must stay kAdd: as a rename, Process would look for its placeholder id and not
    // insert the list.
    if (info->action == TroskListsInfo::kUnchanged) info->action = TroskListsInfo::kRename;
    SetName(info->entry, name);
    m_list.RefreshRow(row);
    EnableDisable(window);
}

void TroskListsDlg::OnSelectParts(OpaqueCocoaWindow* window) {
    TaviPartSelectDlg dialog(m_plugIn, m_plugIn.PlugInName(), 1, m_parts);
    DisplaySubDialog(window, dialog);
    // Cancelling the sub-dialog leaves the earlier choice in place.
    if (dialog.Confirmed()) m_parts = dialog.Parts();
    EnableDisable(window);
}

void TroskListsDlg::TakeOnOK(OpaqueCocoaWindow* window) {
    // While this is set, a kList command raised by selecting the new row does not load that row's
    // parts over the chosen ones.
    m_inOK = true;
    eUniChar16 name[PalvorinListType::kNameUnits] = {};
    NameField(window, name);
    const TroskListsInfo* info = m_list.Info(m_list.Value());
    eUniChar16 selectedName[PalvorinListType::kNameUnits + 1] = {};
    if (info) NameOf(info->entry, selectedName);
    // A typed name that no row has yet becomes a new list; an emptied field adds no nameless list.
    if (name[0] != 0 && (!info || TaviUniStringUtil::UniChar_strcmp(name, selectedName) != 0)) AddList(window, 0);
    CopyDialogToConfigData(window);
}

void TroskListsDlg::CopyDialogToConfigData(OpaqueCocoaWindow*) {
    g_scoreParts = twobyte(m_partsPopup.NumItemsInControl() > 0 ? m_partsPopup.Value() : 0);
    g_copyFromMain = twobyte(m_copyFromMain.Value());
    m_rows.infos.clear();
    for (int row = 1; row <= m_list.NumItemsInControl(); ++row)
        if (const TroskListsInfo* info = m_list.Info(row)) m_rows.infos.push_back(*info);
    // The tracker counts from 0: row 3 becomes index 2, and a list value of 0 becomes -1, the
    // tracker's mark for none.
    m_rows.selected = m_list.Value() - 1;
    m_rows.resultID = 0;
    // Parts picked one by one are kept; for the other choices the popup alone decides, so m_parts
    // is rebuilt from it.
    if (g_scoreParts != kTaviSelectedParts)
        TaviSelectedPartsList::InitializeForType(m_parts, TaviScorePartSelectionType(g_scoreParts));
}

tbool TroskListsDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    switch (item) {
    case kList:
        if (!m_inOK) CopySelectedListItemToDialog(window);
        return 1;
    case kAdd:
        AddList(window, 1);
        return 1;
    case kDelete:
        DeleteList(window);
        return 1;
    case kRename:
        CopyDialogToSelectedListItem(window);
        return 1;
    case kPartsPopup:
        EnableDisable(window);
        return 1;
    case kChooseParts:
        OnSelectParts(window);
        return 1;
    case kCopyFromMain:
        return 1;
    default:
        return 0;
    }
}

// ---- The window's edit-lists command ----

// Writes the lists dialog's changes (deleted, added and renamed lists, the parts given the
// result) in one edit; false leaves the error pending and the document as it was.
tbool Trosk::StoreListChanges(TroskListsDlg& dialog) {
    const TaviDoc document = TaviDoc::Current();
    twobyte previous = 0;
    if (!document.TryStartFinaleEdit(Trosk::kEditListsEditID, previous)) return 0;
    // Read again inside the edit, so the actions meet the table as the document holds it now.
    DocStoreListTypePtr table(this, SavedSettingSerial());
    // A document without a table starts an empty one, so that its first list can be added.
    if (table.GetFromDoc() == 0 && table.AllocPtr(DocStoreList<DocStoreListTypeHeader, PalvorinListType>::kHeaderBytes))
        table.GetHeader()->count = 0;
    // Each step runs only if the one before it succeeded, so a table that was only partly
    // processed is not stored. Assigning comes last because an added list has no id until Process
    // has run.
    const tbool processed = dialog.Deleted().Process(table) && dialog.Rows().Process(table);
    const tbool stored = processed && table.PutToDoc();
    const tbool assigned = stored && table.AssignToParts(dialog.Rows().resultID, dialog.ChosenParts(),
                                                         TroskListsDlg::g_scoreParts == kTaviCurrentPart);
    document.EndFinaleEdit(stored && assigned, previous);
    if (!stored || !assigned) return StoreFailed("tbool Trosk::StoreListChanges(TroskListsDlg &)");
    return 1;
}

void Trosk::OnEditLists(OpaqueCocoaWindow* window) {
    TroskListsDlg dialog(*this, PlugInName());
    DisplaySubDialog(window, dialog);
    if (!dialog.Confirmed()) return;
    // Each round asks again. A yes may fail because an entry was just corrected, and the next
    // round can store it; a no ends the loop with nothing written.
    for (int attempt = 0; m_dirty && attempt < kMaxSaveAttempts; ++attempt) {
        if (TaviAlert::AlertStrID(window, 4, kStoreQuestionID) != kAnswerYes) break;
        if (CopyListDataToDoc(window, 0)) break;
    }

    // Makes OnKeepAlive return at once, so the timer cannot reload the window halfway through the
    // change.
    m_insideDoPlugIn = 1;
    // The window's commands have no caller that shows the error a failed edit left.
    if (!StoreListChanges(dialog)) Tavi::HandleException();
    if (TroskListsDlg::g_copyFromMain) {
        // The entries shown stay in the window and count as unsaved, so the next store writes
        // them.
        m_dirty = true;
        ChangeWindowTitle(window);
    } else {
        // The question above was answered (a refused save drops the changes, as at closing): the
        // window shows the document's list again, not unsaved entries that the next save would
        // write over the list now assigned.
        m_dirty = false;
        // Rereads the list only because m_dirty is already false; for an unchanged view with it
        // set, this call would merely set the measure range.
        CopyDocDataToDialog(window, m_shownRegion);
    }
    m_insideDoPlugIn = 0;
}
