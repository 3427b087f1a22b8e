// Drevin's window: its items set up from the options, the pop-up entries of the groups, the
// description of what the current group holds, and the buttons.
#include "Drevin.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <cstring>
#include <string>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
constexpr size_t kTextUnits = 1024;
// The current document's description shown in item 10 is cut to this many units with its end.
constexpr size_t kDocNameUnits = 48;
constexpr size_t kVersionTextBytes = 256;
// Room beside item 9's caption.
constexpr int kLabelExtra = 5;
// Hosts up to this version have no way of pasting into every open document.
constexpr ufourbyte kLastHostWithoutAllDocuments = 0x07FFFFFF;

void Show(OpaqueCocoaWindow* window, long item, bool show) {
    FX_ShowHideDlgItem(window, twobyte(item), show ? 1 : 0, kVersion);
}
void Enable(OpaqueCocoaWindow* window, long item, bool enable) {
    FX_EnableDlgItem(window, twobyte(item), enable ? 1 : 0, kVersion);
}
void SetText(OpaqueCocoaWindow* window, long item, const eUniChar16* text) {
    FX_SetDlgString_UTF16(window, twobyte(item), text, kVersion);
}
// The buffer starts zeroed and the string ends at its first zero unit, so an item without text
// gives an empty string.
std::u16string GetText(OpaqueCocoaWindow* window, long item) {
    eUniChar16 text[kTextUnits] = {};
    FX_GetDlgString_UTF16(window, twobyte(item), text, ufourbyte(kTextUnits), kVersion);
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}
// Whatever nonzero value the host answers becomes 1, so the option stored from it is 0 or 1.
twobyte GetCheck(OpaqueCocoaWindow* window, long item) {
    return FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, kVersion) ? 1 : 0;
}
void SetCheck(OpaqueCocoaWindow* window, long item, twobyte on) {
    FX_SetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, on ? 1 : 0, kVersion);
}
std::u16string Utf16(const eUniChar16* text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

} // namespace

// ---- Set-up and timer ----

tbool Drevin::OnInitializeWindow(OpaqueCocoaWindow* window) {
    SetCheck(window, kAllDocumentsBox, m_config.allDocuments);
    // The caption's measured width plus 5 sets the label's size first, because the next call
    // derives the left edge of the document name from that label.
    TaviUtil::ZEPH_SetDlgItemSize(window, kTargetLabel, -1,
                                  TaviUtil::ZEPH_GetCtrlCaptionWidth(window, kTargetLabel) + kLabelExtra);
    TaviUtil::ZEPH_SetDlgItemPos(window, kTargetText, -1, TaviUtil::ZEPH_DlgItemNextLeftPos(window, kTargetLabel), 0);
    Show(window, kCloseHidden, false);
    if (FinaleVersion <= kLastHostWithoutAllDocuments) Show(window, kAllDocumentsBox, false);
    // The pop-up is built before its value is set: SetIDWhichValue needs a position for the
    // current group and raises an error when there is none. UpdateDialogText then sets m_pastable,
    // which OnKeepAlive depends on.
    BuildIDWhich(window);
    SetIDWhichValue(window, CurrentMenuNumber());
    UpdateDialogText(window, m_config.currentGroup);
    StartTimer(window);
    return 1;
}

// Keeps the shown document name in step with the current document. It does nothing while the
// current group can't be pasted, since UpdateDialogText has blanked the item then. The text is
// compared first, so an unchanged name is not set again.
void Drevin::OnKeepAlive(OpaqueCocoaWindow* window) {
    if (!m_pastable) return;
    const twobyte group = m_config.currentGroup;
    if (group < 0 || group >= kGroupCount) return;
    eUniChar16 name[kDocNameUnits] = {};
    GetCurDocName(name, kDocNameUnits, prefGroup[size_t(group)].partSpecific);
    if (GetText(window, kTargetText) != Utf16(name)) SetText(window, kTargetText, name);
}

// ---- The pop-up of groups ----

void Drevin::SetIDWhichText(OpaqueCocoaWindow* window, twobyte menuNumber, tbool pastable) {
    const twobyte position = PopupPosition(menuNumber);
    if (position <= 0) return;
    eUniChar16 wanted[kTextUnits] = {};
    GetIDWhichText(menuNumber, wanted, kTextUnits, pastable);
    eUniChar16 shown[kTextUnits] = {};
    TaviUtil::ZEPH_GetDlgMenuItemText(window, twobyte(kGroupPopup), position, shown, kTextUnits);
    if (Utf16(shown) == Utf16(wanted)) return;
    TaviUtil::ZEPH_SetDlgMenuItemText(window, twobyte(kGroupPopup), position, wanted,
                                      menuNumber == CurrentMenuNumber() ? 1 : 0);
}

// Turns the pop-up's 1-based position into a menu number. Position 1 is the chooser entry;
// position 2 and anything below 1 give 0 without an error. From 3 on, m_popupPosition is searched
// backwards: value 5 returns the first menu number whose stored position is 5. A position no group
// holds raises an error, which stays pending for the caller, and gives 0.
twobyte Drevin::GetIDWhichValue(OpaqueCocoaWindow* window) {
    const fourbyte value = FX_GetDlgCntlVal(window, twobyte(kGroupPopup), 0, 0, kVersion);
    if (value == 1) return kChooserMenuNumber;
    if (value <= 2) return 0;
    for (twobyte menuNumber = 1; menuNumber <= kGroupCount; ++menuNumber)
        if (m_popupPosition[size_t(menuNumber)] == value) return menuNumber;
    TaviAppError("Drevin::GetIDWhichValue", "Accessed Invisible Menu Item").Raise();
    return 0;
}

void Drevin::SetIDWhichValue(OpaqueCocoaWindow* window, twobyte menuNumber) {
    const twobyte position = PopupPosition(menuNumber);
    if (position == 0) {
        TaviAppError("Drevin::SetIDWhichValue", "Accessed Invisible Menu Item").Raise();
        return;
    }
    TaviUtil::ZEPH_SetDlgMenuItem(window, kGroupPopup, position);
}

// ---- What the current group holds ----

void Drevin::UpdateDialogText(OpaqueCocoaWindow* window, twobyte group) {
    std::string source;
    m_pastable = StoredGroupFits(group, source);
    Show(window, kSourceLabel, m_pastable);
    eUniChar16 text[kTextUnits] = {};
    // The copy stores the description as UTF-8 (slots of older copies may hold Mac Roman).
    TaviUniStringUtil::UniChar_Utf16encode(text, source.c_str(), UniChar_len_t(kTextUnits), 0);
    SetText(window, kSourceText, text);
    Enable(window, kPasteButton, m_pastable);
    Show(window, kTargetLabel, m_pastable);
    if (m_pastable) {
        // m_pastable must already be set here, as OnKeepAlive returns at once without it. It fills
        // in the name for m_config.currentGroup, so callers pass that group.
        OnKeepAlive(window);
        return;
    }
    const eUniChar16 empty[1] = {0};
    SetText(window, kTargetText, empty);
}

// The group fits only if each of its items has a slot that holds a copy and passes the size check;
// the first that doesn't ends the walk. The source description is overwritten per item, so the
// last one read is kept.
tbool Drevin::StoredGroupFits(twobyte group, std::string& source) {
    if (group < 0 || group >= kGroupCount) return 0;
    for (const twobyte item : prefGroup[size_t(group)].members) {
        const auto slot = GetPrefItemFromCfg(item, SavedSettingSerial());
        if (!slot || !SlotHoldsCopy(*slot)) return 0;
        source = slot->SourceDescription();
        const twobyte tableSize = prefItem[size_t(item)].tableSize;
        const auto blocks = slot->Blocks();
        // A table size of 0 means the length is not checked. Otherwise the first block stands for
        // the whole slot: with a table size of 40, a first block of 36 bytes is a mismatch, and so
        // is a slot without blocks.
        if (tableSize == 0 || (!blocks.empty() && blocks.front().length == utwobyte(tableSize))) continue;
        ReportStoredSizeMismatch(item, slot->HostVersion());
        return 0;
    }
    return 1;
}

void Drevin::ReportStoredSizeMismatch(twobyte item, ufourbyte storedVersion) {
    // The exclusive or leaves the top byte zero only when both versions share it. 0x12345678 and
    // 0x12000000 give 0x00345678 and count as the same; 0x13000000 and 0x12000000 give 0x01000000
    // and count as different.
    if ((storedVersion ^ ufourbyte(FinaleVersion)) <= 0xFFFFFF) {
        TaviAppError("Drevin::UpdateDialogText", "Stored data size is wrong but Finale versions are the same!").Raise();
        HandleException();
        return;
    }
    // UpdateDialogText runs after each group choice, copy and clear of the current group, so
    // without this flag the same item would bring the alert up again each time.
    if (m_sizeAlertShown[size_t(item)]) return;
    m_sizeAlertShown[size_t(item)] = 1;
    char stored[kVersionTextBytes] = {};
    char running[kVersionTextBytes] = {};
    TaviUtil::ZEPH_FinaleDescription(storedVersion, stored, sizeof stored);
    TaviUtil::ZEPH_FinaleDescription(ufourbyte(FinaleVersion), running, sizeof running);
    TaviAlert::AlertStrIDWithParams(nullptr, TaviAlert::kOkOnly, kSizeMismatchFormatID, stored, running);
}

void Drevin::GetUndoTextForMenuItem(twobyte menuNumber, eUniChar16* out, size_t size) const {
    if (!out || size == 0) return;
    eUniChar16 text[kTextUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(text, kTextUnits, kUndoTextID);
    std::u16string undo = Utf16(text);
    // Without a stored undo text, the scrapbook's own name leads the entry. The text is already
    // copied into undo, so the buffer can be reused for the group's name below.
    if (undo.empty()) undo = Utf16(m_name.GetText());
    GetIDWhichText(menuNumber, text, kTextUnits, 0);
    undo += u' ';
    undo += Utf16(text);
    TaviUniStringUtil::UniChar_SafeStrcpy(out, reinterpret_cast<const eUniChar16*>(undo.c_str()), UniChar_len_t(size));
}

// The error is raised and shown here, so callers only have to return when they get 0.
tbool Drevin::CheckDocsOpen() {
    if (FX_GetCurrentEnigmaDocument(kVersion) != 0) return 1;
    TaviNoOpenDocumentError("").Raise();
    HandleException();
    return 0;
}

// ---- Commands ----

void Drevin::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    const twobyte menuNumber = GetIDWhichValue(window);
    // The chooser entry and 0 are not groups; with them the current group stays as it was.
    if (menuNumber >= 1 && menuNumber <= kGroupCount) m_config.currentGroup = MenuItemToPrefGroup(menuNumber);
    m_config.allDocuments = GetCheck(window, kAllDocumentsBox);
}

tbool Drevin::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    OnKeepAlive(window);
    switch (item) {
    case kClose:
    case kCloseHidden:
        return CloseFromButton(window, dismissed);
    case kCopyButton:
        OnCopy(window, m_config.currentGroup, 0);
        return 1;
    case kPasteButton:
        // The last argument marks this as a single paste, which opens and closes its own edit and
        // may walk all open documents; Paste All passes 1 and holds the edit itself.
        OnPaste(window, m_config.currentGroup, 0);
        return 1;
    case kClearButton:
        OnClear(window, m_config.currentGroup);
        return 1;
    case kGroupPopup:
        OnGroupChosen(window);
        return 1;
    case kAllDocumentsBox:
        m_config.allDocuments = GetCheck(window, kAllDocumentsBox);
        CopyDialogToConfigData(window);
        return 1;
    case kCopyAllButton:
        OnCopyAll(window);
        return 1;
    case kPasteAllButton:
        OnPasteAll(window);
        return 1;
    case kClearAllButton:
        OnClearAll(window);
        return 1;
    case kSaveSettingsButton:
        DoSaveSettingsDialog(window, 1, 0);
        return 1;
    default:
        return 0;
    }
}

void Drevin::OnGroupChosen(OpaqueCocoaWindow* window) {
    // Choices that arrive while the pop-up is being built are ignored, so they can't change the
    // current group.
    if (m_buildingPopup) return;
    const twobyte menuNumber = GetIDWhichValue(window);
    if (menuNumber >= 1 && menuNumber <= kGroupCount) {
        m_config.currentGroup = MenuItemToPrefGroup(menuNumber);
    } else {
        if (menuNumber == kChooserMenuNumber) OnItemsInMenu(window);
        // The chooser entry can't stay selected, so the pop-up goes back to the current group. Its
        // number is read after OnItemsInMenu has returned.
        SetIDWhichValue(window, CurrentMenuNumber());
    }
    UpdateDialogText(window, m_config.currentGroup);
}
