// The staff-set dialog.
#include "HolmarDlg.h"

#include "Holmar.h"
#include "HolmarDocStore.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviInstrumentUsed.h"
#include "score/TaviRegion.h"
#include "score/TaviStaff.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Fills the staff-set dialog from the owner's configuration record and writes the controls back
// into it. Simple controls are set while the window initializes; the staff list is filled only
// after the window is shown, and its rows then carry staff ids as data. Commands change the
// controls or the list selection, while m_lastSlot and m_lastChoice tell a real popup change from
// a repeated one. On the way back the plain values must be copied before the list, because the
// staves choice just written decides whether the picked staves are kept.
constexpr long kWithEntries = 5, kListChoice = 7, kPickActive = 8, kPickSelected = 9;
constexpr long kPickAll = 10, kPickNone = 11, kList = 12, kSlotPopup = 14, kApplyPctg = 15, kPctgPopup = 16;
constexpr long kShowNames = 17, kSaveSettings = 18, kCustomZoom = 19;
constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Host versions up to this one have no titles of their own for the slot items.
constexpr ufourbyte kLastHostWithoutTitles = 0x11FFFFFF;
// Walks over the document's staff list stop here.
constexpr twobyte kMaxListPositions = 0x7FFF;

// Tells an error that must end the work from one that is merely pending: both leave pException
// set, but only the first has a nonzero stop flag.
bool ErrorStops() {
    return Tavi::pException != nullptr && Tavi::pException->GetStop() != 0;
}

// The pointer is cleared as well as deleted because other code here takes a non-null pException as
// a pending error.
void DropPendingError() {
    delete Tavi::pException;
    Tavi::pException = nullptr;
}

void Show(OpaqueCocoaWindow* window, long item, bool show) {
    FX_ShowHideDlgItem(window, twobyte(item), show ? 1 : 0, kVersion);
}

twobyte Popup(OpaqueCocoaWindow* window, long item) {
    return twobyte(FX_GetDlgCntlVal(window, twobyte(item), 0, 0, kVersion));
}

void SetPopup(OpaqueCocoaWindow* window, long item, int entry) {
    FX_SetDlgCntlVal(window, twobyte(item), entry, 0, kVersion);
}

// The pointer belongs to the string passed in, so it may be used only while that string lives
// unchanged.
const eUniChar16* Units(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

} // namespace

HolmarDlg::HolmarDlg(Holmar& owner, const eUniChar16* title)
    : TaviDialog(owner, kResourceID, owner.PlugInName(), title, nullptr), m_owner(&owner) {}

tbool HolmarDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    // Without a record there is nothing to show, so initialization fails before any control is
    // touched.
    const HolmarConfig* config = m_owner->Config().Config();
    if (config == nullptr) return 0;
    // The slot popup needs its entries before SetPopup below can select one of them.
    SetUpStaffListMenu(window);
    // A nonzero command index means the dialog was opened for one slot's item; saving settings and
    // the names box are offered only from the plug-in's own item.
    const bool slotItem = m_owner->CommandIndex() != 0;
    Show(window, kSaveSettings, !slotItem);
    Show(window, kShowNames,
         !slotItem && m_owner->SavedSettingIndex() == 0 && Tavi::FinaleVersion > kLastHostWithoutTitles);
    Show(window, kCustomZoom, Tavi::FinaleVersion >= Holmar::kCustomZoomVersion);

    m_list.InitializeDisplay(window, 0, 1);
    m_nameEdit.InitializeDisplay_UTF16(window, config->name, 1);
    m_nameEdit.OnSetFocus();
    SetPopup(window, kSlotPopup, config->slot);
    // A stored choice of 4 or more has no place here and is shown as 1.
    SetPopup(window, kPctgPopup, config->pctgChoice < 4 ? config->pctgChoice : 1);
    m_customZoom.InitializeDisplay(window, config->customZoom, 1);
    // The record counts the staves choice from 1, the radio group from 0: a stored 3 becomes 2,
    // which is item 7, the list choice.
    m_staves.InitializeDisplay(window, config->staves - 1, 1);
    m_applyPctg.InitializeDisplay(window, config->applyPctg ? 1 : 0, 1);
    // The record stores the opposite of the box: hideNames 0 shows a checked box.
    // CopyDialogToConfigData turns it round again.
    m_showNames.InitializeDisplay(window, config->hideNames == 0 ? 1 : 0, 1);
    // Read back after the popups are set, so that the change handlers compare with what the dialog
    // really shows.
    m_lastSlot = Popup(window, kSlotPopup);
    m_lastChoice = Popup(window, kPctgPopup);
    return 1;
}

void HolmarDlg::OnInitializeAfterShowWindow(OpaqueCocoaWindow* window) {
    // A list that could not show every staff would define the set without the missing ones: the
    // dialog ends unconfirmed after the error was shown.
    if (!PopulateListBox()) {
        Dismiss(window);
        return;
    }
    EnableDisable(window);
}

// Rebuilds the popup from nothing, so entries already in the menu do not remain beside the new
// ones.
void HolmarDlg::SetUpStaffListMenu(OpaqueCocoaWindow* window) {
    TaviUtil::ZEPH_ClearDlgMenu(window, twobyte(kSlotPopup));
    for (twobyte slot = 1; slot <= Holmar::kSlots; ++slot) {
        // Adding the slot to u'0' gives one digit, which works only for slots up to 9. Slot 3 with
        // a stored set called Brass reads "3 - Brass".
        const std::u16string text =
            std::u16string(1, char16_t(u'0' + slot)) + DocStore::NameSuffix(slot, m_owner->PartID());
        TaviUtil::ZEPH_InsertDlgMenuItem(window, twobyte(kSlotPopup), twobyte(slot - 1), Units(text));
    }
}

// Walks the document's list from position 1 until a read fails, adding a row for each staff that
// loads, and selects the stored staves only once the rows exist.
tbool HolmarDlg::PopulateListBox() {
    m_list.ClearRows();
    for (twobyte position = 1; position < kMaxListPositions; ++position) {
        TaviInstrumentUsed used(0, position, 0);
        // An error that was already pending is not this loop's own: it is neither dropped nor
        // shown here.
        const bool errorBefore = Tavi::pException != nullptr;
        if (!used.Load()) {
            // The end of the list: its failed read is no error.
            if (!errorBefore) DropPendingError();
            break;
        }
        const TaviStaff staff(static_cast<utwobyte>(used.Staff()), 0, 0);
        if (!errorBefore && Tavi::pException != nullptr) {
            // The stop flag is read before HandleException, so the decision does not depend on
            // what that call leaves in pException.
            const bool stops = ErrorStops();
            Tavi::HandleException();
            if (stops) return 0;
            continue;
        }
        const TaviVarStringUtf16 name = staff.GetCombinedInstrumentStaffName(0);
        m_list.AddRow(name.GetText(), used.Staff());
    }
    SelectStoredStaves();
    m_list.ScrollToSelection();
    return 1;
}

void HolmarDlg::SelectStoredStaves() {
    const CfgDataPtr& record = m_owner->Config();
    const twobyte count = record.Count();
    for (twobyte index = 0; index < count; ++index) {
        // The record keeps staff ids, so each is looked up in list 0; a staff without a positive
        // position there selects nothing.
        const twobyte position = FX_InstToSlot(record.Entry(index).staff, 0, kVersion);
        if (position > 0) m_list.SelectItemOnControl(position, 1);
    }
}

void HolmarDlg::EnableDisable(OpaqueCocoaWindow* window) {
    const bool listChosen = m_staves.Value() == kListChoice - kWithEntries;
    // The loop relies on the pick buttons and the list having consecutive item numbers, 8 to 12.
    // The radio value compared above is 7 - 5 = 2.
    for (long item = kPickActive; item <= kList; ++item)
        FX_EnableDlgItem(window, twobyte(item), listChosen ? 1 : 0, kVersion);
}

void HolmarDlg::SetActiveStaves() {
    TaviRegion region;
    region.Init(&m_owner->WorkRegion());
    // The region is a copy of the owner's, so widening it to all staves leaves the real selection
    // alone while its measures still apply.
    region.MaximizeVertical(region.start.iuList);
    const int rows = m_list.NumItemsInControl();
    for (int row = 1; row <= rows; ++row) {
        const twobyte slot = region.Inst2Slot(static_cast<twobyte>(m_list.DataValue(row)));
        // Each row is set either way, so earlier picks are replaced, not added to. The slot test
        // comes first so that SlotHasEntries is asked only about a staff the region's list holds.
        m_list.SelectItemOnControl(row, slot > 0 && region.SlotHasEntries(slot) ? 1 : 0);
    }
}

void HolmarDlg::SetCurrentStavesForIUList() {
    const auto list = static_cast<utwobyte>(m_owner->WorkRegion().start.iuList);
    const int rows = m_list.NumItemsInControl();
    for (int row = 1; row <= rows; ++row) {
        const auto staff = static_cast<twobyte>(m_list.DataValue(row));
        // As in SetActiveStaves, rows outside the staff list are deselected, so the result mirrors
        // that list exactly.
        m_list.SelectItemOnControl(row, FX_InstToSlot(staff, list, kVersion) > 0 ? 1 : 0);
    }
}

void HolmarDlg::SetAllStaves(twobyte select) {
    m_list.SelectAll(select);
}

tbool HolmarDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // OK and Cancel are tried first; once they have been handled, no other item code runs.
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    switch (item) {
    case kPickActive:
        SetActiveStaves();
        return 1;
    case kPickSelected:
        SetCurrentStavesForIUList();
        return 1;
    case kPickAll:
    case kPickNone:
        SetAllStaves(item == kPickAll ? 1 : 0);
        return 1;
    case kSlotPopup:
        OnSlotChosen(window);
        return 1;
    case kApplyPctg:
    case kShowNames:
        SetNewCheckBoxVal(window, item, FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, kVersion), 0);
        return 1;
    case kPctgPopup:
        OnPercentageChosen(window);
        return 1;
    case kSaveSettings:
        SaveSettings(window);
        return 1;
    default:
        break;
    }
    // Only the three radio buttons, 5 to 7, go on from here; a click in the list itself, item 12,
    // is reported as not handled.
    if (item < kWithEntries || item > kListChoice) return 0;
    m_staves.OnButtonHit(twobyte(item));
    // Must follow OnButtonHit, since it reads the new radio value.
    EnableDisable(window);
    return 1;
}

void HolmarDlg::OnSlotChosen(OpaqueCocoaWindow* window) {
    const twobyte slot = Popup(window, kSlotPopup);
    // Choosing the same slot again must not overwrite a name the user has typed.
    if (slot == m_lastSlot) return;
    m_lastSlot = slot;
    // The stored set is read into a temporary record, so the owner's stays untouched. Only its
    // name is taken over; a slot without a stored set leaves the edit box as it is.
    CfgDataPtr stored(0);
    if (stored.Config() == nullptr || DocStore::GetFromDoc(slot, m_owner->PartID(), *stored.Config()) == 0) return;
    m_nameEdit.SetValue_UTF16(stored.Config()->name);
}

void HolmarDlg::OnPercentageChosen(OpaqueCocoaWindow* window) {
    const twobyte choice = Popup(window, kPctgPopup);
    if (choice == m_lastChoice) return;
    m_lastChoice = choice;
    // Picking another percentage also ticks the box that applies it, so the new choice counts
    // without a second click.
    SetNewCheckBoxVal(window, kApplyPctg, 1, 0);
    // From the host version with custom zooms on, item 19 shows the general preferences' custom
    // zoom of the choice; this build keeps none (it reads as 0).
    if (Tavi::FinaleVersion >= Holmar::kCustomZoomVersion) m_customZoom.SetValue(0);
}

void HolmarDlg::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    HolmarConfig* config = m_owner->Config().Config();
    if (config == nullptr) return;
    m_nameEdit.Value_UTF16(config->name, std::size(config->name));
    config->slot = Popup(window, kSlotPopup);
    config->pctgChoice = Popup(window, kPctgPopup);
    config->customZoom = static_cast<int16_t>(m_customZoom.Value());
    // Undoes the shift made when the dialog was filled: radio value 2 is stored as 3.
    config->staves = static_cast<int16_t>(m_staves.Value() + 1);
    config->applyPctg = m_applyPctg.Value() ? 1 : 0;
    config->hideNames = m_showNames.Value() ? 0 : 1;
    // Has to come last: it reads the staves choice stored above and may resize the record, after
    // which config should not be used.
    GetHolmarFromListBox();
}

void HolmarDlg::GetHolmarFromListBox() {
    CfgDataPtr& record = m_owner->Config();
    // Taken before Reallocate changes the record, because the old distances are looked up in it
    // below.
    const CfgDataPtr kept = record;
    const HolmarConfig* config = record.Config();
    const bool listChosen = config != nullptr && config->staves == HolmarConfig::kStavesStored;
    const std::vector<int> picked = listChosen ? m_list.SelectedDataValues() : std::vector<int>{};
    // Any choice other than the list gives an empty pick, which leaves the record with no staves;
    // a longer pick is cut at kMaxStaves.
    record.Reallocate(static_cast<twobyte>(std::min<size_t>(picked.size(), CfgDataPtr::kMaxStaves)));
    const twobyte count = record.Count();
    if (count == 0) return;
    twobyte firstDistance = 0;
    // The top staff's distance belongs to the place, not the staff: it comes from the old first
    // entry, else from the document's first staff, else it is 0.
    if (kept.Count() > 0) {
        firstDistance = kept.Entry(0).distance;
    } else {
        TaviInstrumentUsed first(0, 1, 0);
        if (first.Load()) firstDistance = static_cast<twobyte>(first.RelativeOffset());
    }
    for (twobyte index = 0; index < count; ++index) {
        const auto staff = static_cast<twobyte>(picked[size_t(index)]);
        twobyte distance = firstDistance;
        const twobyte before = kept.IndexOfInst(staff);
        // Later staves keep their old distance unless they were first before. With old staves 4,
        // 7, 9 at -80, -300, -500 and 7, 9 picked, staff 7 gets -80 and staff 9 keeps -500.
        if (index > 0 && before >= 1) {
            distance = kept.Entry(before).distance;
        } else if (index > 0) {
            TaviInstrumentUsed used(0, FX_InstToSlot(staff, 0, kVersion), 0);
            // When this read fails, the staff falls back on firstDistance.
            if (used.Load()) distance = static_cast<twobyte>(used.RelativeOffset());
        }
        if (ErrorStops()) return;
        record.SetEntry(index, staff, distance);
    }
}

std::vector<TaviEditRange> HolmarDlg::EditRangesInUse(OpaqueCocoaWindow*) const {
    // The custom zoom is shown (and typed) only from the host version with custom zooms on; a
    // hidden box keeps the stored percentage.
    if (Tavi::FinaleVersion < Holmar::kCustomZoomVersion) return {};
    return {{kCustomZoom, 0, INT16_MAX}};
}

void HolmarDlg::SaveSettings(OpaqueCocoaWindow* window) {
    // Nothing in the record has changed yet when the edit boxes are refused.
    if (!EditBoxesHeld(window)) return;
    const CfgDataPtr kept = m_owner->Config();
    // The record is first sized for what the dialog shows, so that the save-settings road, which
    // takes the dialog's values into it again and then puts back as many bytes as it had,
    // writes within the buffer.
    CopyDialogToConfigData(window);
    DoSaveSettingsDialog(window, 0, 0);
    m_owner->Config() = kept;
}

tbool HolmarDlg::OnPaint(OpaqueCocoaWindow*) {
    TaviUtil::ZEPH_OnListPaint(nullptr);
    return 0;
}

tbool HolmarDlg::OnLButtonDown(OpaqueCocoaWindow*, long x, long y) {
    return TaviUtil::ZEPH_OnListClick(nullptr, x, y);
}
