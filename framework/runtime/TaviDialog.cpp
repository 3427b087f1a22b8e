/*
 * Runs one host dialog from opening to closing. Display hands the object to FX_Dialog as user
 * data; CallBack gets it back there and Dispatch turns host messages into virtual hooks.
 * Initialization places and titles the window and must succeed before RunCommand lets commands
 * through; m_inCommand then holds off timer ticks while a handler runs and after it has ended the
 * dialog. The stored left and top carry the position from the preferences to the window and back
 * at closing, and also give sub-dialogs their starting point. The edit box helpers compare a
 * mirrored int with its box to detect changes.
 */
#include "runtime/TaviDialog.h"

#include "host/functions.h"
#include "platform/text.h"
#include "runtime/CocoaGlue.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Passed with every FX_ call below.
constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Bits every display sets; the host carries them unread.
constexpr twobyte kDisplayAlwaysBits = 0x3000;
// Must not be 0, because m_timerID uses 0 for "no timer running".
constexpr fourbyte kKeepAliveTimer = 1;
constexpr fourbyte kKeepAlivePeriodMs = 100;
// A sub-dialog without a position of its own opens this far right of and below its parent.
constexpr twobyte kSubDialogOffsetX = 10;
constexpr twobyte kSubDialogOffsetY = 30;
// Longest window title read back from the window.
constexpr size_t kWindowTitleUnits = 1024;
// Units of the version text kept in the suffix (" v" and the terminator take the rest).
constexpr size_t kVersionUnits = 61;
// The stored position: left, then top, each a signed 16-bit value, little-endian.
constexpr size_t kPositionBytes = 4;

// The position key as UTF-8, the name of the position record.
std::string PositionName(const eUniChar16* key) {
    // A key that cannot be converted becomes the empty name, so the record is then told apart by
    // its tag and number alone.
    return platform::text::Utf16ToUtf8(CocoaGlue_GetStringFromUTF16(key)).value_or(std::string());
}

// The cast restores the sign: bytes F6 FF combine to 65526, which becomes -10 as a signed 16-bit
// value.
twobyte Read16(const uint8_t* bytes) {
    return static_cast<twobyte>(bytes[0] | (bytes[1] << 8));
}

// The value is made unsigned before the shift so that the high byte of a negative number comes out
// plainly: -10 is written as F6 FF, which Read16 turns back into -10.
void Write16(uint8_t* bytes, twobyte value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(static_cast<utwobyte>(value) >> 8);
}

} // namespace

TaviDialog::TaviDialog(Tavi& owner, twobyte resourceID, const eUniChar16* positionKey, const eUniChar16* title,
                       const eUniChar16* version)
    : TaviDialog(&owner, resourceID, positionKey, title, version) {}

TaviDialog::TaviDialog(Tavi* owner, twobyte resourceID, const eUniChar16* positionKey, const eUniChar16* title,
                       const eUniChar16* version)
    : m_owner(owner), m_resourceID(resourceID) {
    if (positionKey) TaviUniStringUtil::UniChar_SafeStrcpy(m_positionKey, positionKey, kPositionKeyUnits);
    // The suffix has to be complete before SetTitle runs below, since SetTitle appends it: title
    // "Options" with version "2.1" becomes "Options v2.1".
    if (version) {
        m_hasVersion = 1;
        TaviUniStringUtil::UniChar_strcpy(m_versionSuffix, " v");
        // The limit counts the space left including the terminator: 64 units less the two of " v"
        // leave 62.
        TaviUniStringUtil::UniChar_SafeStrcat(m_versionSuffix, version, kVersionUnits + 1);
    }
    SetTitle(title);
}

TaviDialog::~TaviDialog() = default;

// Titles.

void TaviDialog::SetTitle(const eUniChar16* title) {
    // Emptied first, so that a null title leaves no old text behind for Title().
    m_title[0] = 0;
    m_hasOwnTitle = title ? 1 : 0;
    if (!title) return;
    TaviUniStringUtil::UniChar_SafeStrcpy(m_title, title, kTitleUnits);
    const size_t length = TaviUniStringUtil::UniChar_strlen(m_title);
    // The limit is the room left with the terminator: after a title of 250 units it is 6, so five
    // units of the suffix still fit.
    if (m_hasVersion && length < kTitleUnits - 1)
        TaviUniStringUtil::UniChar_SafeStrcat(m_title, m_versionSuffix, kTitleUnits - length);
}

void TaviDialog::OnSetWindowTitle(OpaqueCocoaWindow* window) {
    // The own title already got its suffix in SetTitle; adding it here would show the version
    // twice.
    if (m_hasOwnTitle) {
        TaviUtil::ZEPH_SetWindowTitle(window, m_title);
        return;
    }
    // The extra kVersionSuffixUnits keep room for the suffix even behind a title that fills the
    // whole read limit.
    std::vector<eUniChar16> title(kWindowTitleUnits + kVersionSuffixUnits, 0);
    TaviUtil::ZEPH_GetWindowTitle(window, title.data(), kWindowTitleUnits);
    if (m_hasVersion) {
        const size_t length = TaviUniStringUtil::UniChar_strlen(title.data());
        TaviUniStringUtil::UniChar_SafeStrcat(title.data(), m_versionSuffix, title.size() - length);
    }
    TaviUtil::ZEPH_SetWindowTitle(window, title.data());
}

// Showing and the message handler.

void TaviDialog::Display(OpaqueCocoaWindow* parent, twobyte flags) {
    m_displayFlags = static_cast<twobyte>(flags | ExtraDisplayBits());
    // The starting value that DoKeepAlive compares against; taken before the window exists, so a
    // change after opening is noticed.
    m_unitAtDisplay = TaviUtil::ZEPH_GetCurrentMeasUnits();
    m_displayFlags |= kDisplayAlwaysBits;
    const bool modal = (m_displayFlags & kDisplayModal) != 0;
    // Counted up and down around FX_Dialog, which returns for a modal dialog only once it has
    // ended. Both tests use the local copy of the modal bit, so the count stays balanced whatever
    // happens to m_displayFlags meanwhile.
    if (modal && m_owner) ++m_owner->m_nestedModalCount;
    // The host gets the bare object pointer, so the object must outlive the window. For a modeless
    // dialog that means well beyond the return of Display.
    FX_Dialog(m_resourceID, &TaviDialog::CallBack, parent, m_displayFlags, this, kVersion);
    if (modal && m_owner) --m_owner->m_nestedModalCount;
}

tbool TaviDialog::CallBack(OpaqueCocoaWindow* window, unsigned int message, long wParam, long lParam, void* data) {
    auto* dialog = static_cast<TaviDialog*>(data);
    if (!dialog) return 0;
    // Until initialization sets m_shownWindow, messages of any window pass. Afterwards only that
    // window is served, and the field is never reset, so each opening needs a new object.
    if (dialog->m_shownWindow && dialog->m_shownWindow != window) return 0;
    return dialog->Dispatch(window, message, wParam, lParam);
}

tbool TaviDialog::Dispatch(OpaqueCocoaWindow* window, unsigned int message, long wParam, long lParam) {
    switch (message) {
    case hostdlg::kDestroy:
        return OnCloseWindow(window) ? 1 : 0;
    case hostdlg::kActivate:
        return OnActivate(window) ? 1 : 0;
    case hostdlg::kPaint:
        return OnPaint(window) ? 1 : 0;
    case hostdlg::kCloseBox:
        // The close box and the system close command go straight to Dismiss. TakeOnOK,
        // StoreOnClose and SetConfirmed are not run, so by default this ends like Cancel.
        Dismiss(window);
        return 0;
    case 32:
    case hostdlg::kNoMessage:
        return 0;
    case hostdlg::kCharacter:
        return OnChar(window, static_cast<utwobyte>(wParam)) ? 1 : 0;
    case hostdlg::kInitialize:
        return Initialize(window);
    case hostdlg::kCommand:
        return RunCommand(window, wParam, hostdlg::CommandNotification(lParam));
    case hostdlg::kSystemCommand:
        if (wParam == hostdlg::kSystemClose) Dismiss(window);
        return 0;
    case hostdlg::kTimer:
        // A command handler can itself show a modal sub-dialog; ticks that arrive meanwhile are
        // answered but do nothing.
        if (!m_inCommand) DoKeepAlive(window);
        return 1;
    case hostdlg::kMouseDown:
        return OnLButtonDown(window, wParam, lParam) ? 1 : 0;
    default:
        return OnOtherMessage(window, message, wParam, lParam) ? 1 : 0;
    }
}

// The order matters. The window is recorded first so CallBack can already turn others away, and
// EscButton is asked after OnInitializeWindow, so it may depend on what that hook set up.
// m_initialized is set last: commands caused by filling the items are ignored by RunCommand.
// OnInitializeAfterShowWindow runs even when OnInitializeWindow answered 0.
tbool TaviDialog::Initialize(OpaqueCocoaWindow* window) {
    m_shownWindow = window;
    InitializeWPos(window);
    OnSetWindowTitle(window);
    OnInitializeWindowSize(window);
    const tbool ok = OnInitializeWindow(window);
    TaviUtil::ZEPH_SetDlgItemEscapeKey(window, EscButton());
    OnInitializeAfterShowWindow(window);
    m_initialized = ok ? 1 : 0;
    return m_initialized;
}

tbool TaviDialog::RunCommand(OpaqueCocoaWindow* window, long item, long notification) {
    if (!m_initialized) return 0;
    m_commandItem = item;
    m_notification = notification;
    m_inCommand = 1;
    bool dismissed = false;
    const tbool result = OnCommandExecute(window, item, dismissed);
    // A handler that ended the dialog keeps the flag set, so no keep-alive runs any more.
    if (!dismissed) m_inCommand = 0;
    return result ? 1 : 0;
}

// Skips Dispatch, so value is not unpacked as lParam would be. Before a successful initialization
// it answers 0 without calling the handler.
tbool TaviDialog::DoCommand(OpaqueCocoaWindow* window, long item, long value) {
    return RunCommand(window, item, value);
}

void TaviDialog::DoKeepAlive(OpaqueCocoaWindow* window) {
    if (!(m_displayFlags & kDisplayModal)) {
        const twobyte unit = TaviUtil::ZEPH_GetCurrentMeasUnits();
        if (unit != m_unitAtDisplay) {
            // Updated before the hook runs, so each change is reported once, even if the hook
            // leads to another tick.
            m_unitAtDisplay = unit;
            OnUnitsChanged(window);
        }
    }
    OnKeepAlive(window);
}

void TaviDialog::StartTimer(OpaqueCocoaWindow* window) {
    // The number is kept only when the host accepted the timer, so OnCloseWindow stops nothing
    // that was never started.
    if (FX_SetTimer(window, kKeepAliveTimer, kKeepAlivePeriodMs, kVersion)) m_timerID = kKeepAliveTimer;
}

// Default hooks.

void TaviDialog::Dismiss(OpaqueCocoaWindow* window) {
    FX_EndDialog(window, kVersion);
}

utwobyte TaviDialog::FixedIDForWPOS() const {
    return 0;
}

twobyte TaviDialog::ExtraDisplayBits() const {
    return 0;
}

tbool TaviDialog::OnInitializeWindow(OpaqueCocoaWindow*) {
    return 1;
}

void TaviDialog::OnInitializeWindowSize(OpaqueCocoaWindow*) {}

void TaviDialog::OnInitializeAfterShowWindow(OpaqueCocoaWindow*) {}

tbool TaviDialog::OnActivate(OpaqueCocoaWindow*) {
    return 0;
}

// An override that does not call this base must store the position and stop the timer itself.
// Without a window the stored position is left alone, as there is nothing to measure.
tbool TaviDialog::OnCloseWindow(OpaqueCocoaWindow* window) {
    if (window) {
        RememberWPos(window);
        PutStoredWPos(FixedIDForWPOS());
    }
    if (m_timerID) {
        FX_KillTimer(window, m_timerID, kVersion);
        m_timerID = 0;
    }
    return 1;
}

void TaviDialog::OnKeepAlive(OpaqueCocoaWindow*) {}

void TaviDialog::OnUnitsChanged(OpaqueCocoaWindow*) {}

tbool TaviDialog::OnPaint(OpaqueCocoaWindow*) {
    return 0;
}

tbool TaviDialog::OnChar(OpaqueCocoaWindow*, utwobyte) {
    return 0;
}

tbool TaviDialog::OnOtherMessage(OpaqueCocoaWindow*, unsigned int, long, long) {
    return 0;
}

tbool TaviDialog::OnLButtonDown(OpaqueCocoaWindow*, long, long) {
    return 0;
}

twobyte TaviDialog::EscButton() const {
    return 2;
}

tbool TaviDialog::EndOnOKOrCancel(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    constexpr long kOK = 1, kCancel = 2;
    if (item != kOK && item != kCancel) return 0;
    // Answers 1 with dismissed still false, so RunCommand clears m_inCommand and the keep-alive
    // goes on.
    if (item == kOK && !AcceptsOK(window)) return 1; // the dialog stays for another choice
    if (item == kOK) {
        // Runs before the dialog is ended, while the items can still be read; Cancel skips it and
        // leaves Confirmed() as it was.
        TakeOnOK(window);
        SetConfirmed(1);
    }
    EndFromButton(window, dismissed);
    return 1;
}

tbool TaviDialog::AcceptsOK(OpaqueCocoaWindow* window) {
    return EditBoxesHeld(window);
}

void TaviDialog::TakeOnOK(OpaqueCocoaWindow* window) {
    CopyDialogToConfigData(window);
}

// Unlike OK, this neither asks AcceptsOK nor sets the confirmed mark. A handler that needs valid
// numbers calls EditBoxesHeld first.
tbool TaviDialog::CloseFromButton(OpaqueCocoaWindow* window, bool& dismissed) {
    StoreOnClose(window);
    EndFromButton(window, dismissed);
    return 1;
}

void TaviDialog::StoreOnClose(OpaqueCocoaWindow* window) {
    CopyDialogToConfigData(window);
}

void TaviDialog::EndFromButton(OpaqueCocoaWindow* window, bool& dismissed) {
    Dismiss(window);
    dismissed = true;
}

void TaviDialog::CopyDialogToConfigData(OpaqueCocoaWindow*) {
    // Reached when a dialog uses the default TakeOnOK or StoreOnClose, or DoSaveSettingsDialog,
    // without overriding this method.
    TaviAppError("TaviDialog::CopyDialogToConfigData", "Base version of function was called, which does nothing.")
        .Raise();
    Tavi::HandleException();
}

// With null, CheckAndUpdateEditBox answers 0 without reading the box, and SetNewEditBoxVal only
// writes the box.
int* TaviDialog::EditBoxValueHolder(OpaqueCocoaWindow*, long) {
    return nullptr;
}

void TaviDialog::CheckBoxTrigger(OpaqueCocoaWindow*, long, twobyte) {}

tbool TaviDialog::CheckBoxCanBeChecked(OpaqueCocoaWindow*, long) const {
    return 1;
}

TaviDialog* TaviDialog::CheckBoxDialog(OpaqueCocoaWindow*, long) {
    return nullptr;
}

fourbyte TaviDialog::GetEditBoxValue(OpaqueCocoaWindow* window, long item) const {
    return TaviUtil::ZEPH_GetDlgItemEVPUVal(window, static_cast<twobyte>(item));
}

std::vector<TaviEditRange> TaviDialog::EditRangesInUse(OpaqueCocoaWindow*) const {
    return {};
}

tbool TaviDialog::EditBoxesHeld(OpaqueCocoaWindow* window) const {
    // The ranges are asked for anew at each call, so an override can list boxes by what the window
    // shows at that moment.
    return TaviEditRange::AllHeld(window, EditRangesInUse(window));
}

// Window positions.

twobyte TaviDialog::PositionNumber(utwobyte subID) const {
    // For resource 200, subID 10003 gives record 203, while subID 0 and subID 10000 both give 200.
    const int offset = subID ? int(subID) - 10000 : 0;
    return static_cast<twobyte>(m_resourceID + offset);
}

void TaviDialog::InitializeWPos(OpaqueCocoaWindow* window) {
    // The answer is ignored on purpose of the fallback: without a record, left and top keep their
    // values, which may be the offset position set by DisplaySubDialog.
    GetStoredWPos(FixedIDForWPOS());
    // Both must hold the mark; one coordinate at that value alone still counts as a position.
    if (m_storedLeft == kNoPosition && m_storedTop == kNoPosition) return;
    CocoaGlue_SetWindowPos(CocoaGlue_GetNSWindowFromDlg(window), m_storedTop, m_storedLeft);
}

void TaviDialog::RememberWPos(OpaqueCocoaWindow* window) {
    CocoaGlue_Rect rect{};
    CocoaGlue_GetWindowRect(CocoaGlue_GetNSWindowFromDlg(window), &rect);
    m_storedLeft = static_cast<twobyte>(rect.left);
    m_storedTop = static_cast<twobyte>(rect.top);
}

tbool TaviDialog::GetStoredWPos(utwobyte subID) {
    uint8_t record[kPositionBytes] = {};
    // The size is compared as a signed number below, so a negative answer also counts as no record
    // instead of turning into a huge length.
    const fourbyte stored = TaviUtil::ZEPH_GetSettings(kPositionTag, PositionNumber(subID), record, sizeof record,
                                                       PositionName(m_positionKey).c_str(), nullptr);
    // A record too short to hold both coordinates holds no position.
    if (stored < fourbyte(kPositionBytes)) return 0;
    m_storedLeft = Read16(record);
    m_storedTop = Read16(record + 2);
    return 1;
}

// Left 100 and top -10 are stored as 64 00 F6 FF. If no position was ever set, both marks are
// written and InitializeWPos later reads them as none.
void TaviDialog::PutStoredWPos(utwobyte subID) const {
    uint8_t record[kPositionBytes];
    Write16(record, m_storedLeft);
    Write16(record + 2, m_storedTop);
    TaviUtil::ZEPH_PutSettings(kPositionTag, PositionNumber(subID), record, sizeof record,
                               PositionName(m_positionKey).c_str(), 0);
}

void TaviDialog::DelStoredWPos(utwobyte subID) const {
    // Tag, number and name must match those of GetStoredWPos and PutStoredWPos, or another record
    // is addressed.
    TaviUtil::ZEPH_DeleteSettings(kPositionTag, PositionNumber(subID), PositionName(m_positionKey).c_str());
}

// Check boxes, edit boxes and sub-dialogs.

void TaviDialog::SetNewCheckBoxVal(OpaqueCocoaWindow* window, long item, int value, twobyte alwaysNotify) {
    // The box is set before the trigger, so CheckBoxTrigger already finds the new state in the
    // window.
    FX_SetDlgItemVal(window, static_cast<twobyte>(item), hostdlg::kValueCheckBox, value, kVersion);
    if (value != 0 || alwaysNotify) CheckBoxTrigger(window, item, static_cast<twobyte>(value));
}

void TaviDialog::DisplaySubDialog(OpaqueCocoaWindow* window, TaviDialog& sub) {
    // Measures the window afresh, since the user may have moved it after opening: from left 100,
    // top 200 a sub-dialog without a record opens at 110, 230.
    RememberWPos(window);
    if (!sub.GetStoredWPos(sub.FixedIDForWPOS()))
        sub.SetStoredPosition(static_cast<twobyte>(m_storedLeft + kSubDialogOffsetX),
                              static_cast<twobyte>(m_storedTop + kSubDialogOffsetY));
    sub.Display(window, kDisplayModal);
}

void TaviDialog::OnCheckBoxDlgLauncher(OpaqueCocoaWindow* window, long item, int checked) {
    if (!checked) {
        SetNewCheckBoxVal(window, item, 0, 0);
        return;
    }
    const std::unique_ptr<TaviDialog> sub(CheckBoxDialog(window, item));
    if (!sub) {
        if (Tavi::ErrorPending()) Tavi::HandleException();
        // The box stands for a sub-dialog that could not open: it must not stay ticked.
        SetNewCheckBoxVal(window, item, 0, 0);
        return;
    }
    DisplaySubDialog(window, *sub);
    // The sub-dialog ran modally, so its answer is final here; even a confirmed one leaves the box
    // clear if CheckBoxCanBeChecked says 0.
    SetNewCheckBoxVal(window, item, sub->Confirmed() ? CheckBoxCanBeChecked(window, item) : 0, 0);
}

twobyte TaviDialog::CheckAndUpdateEditBox(OpaqueCocoaWindow* window, long editItem, long checkBoxItem,
                                          twobyte zeroCounts) {
    int* holder = EditBoxValueHolder(window, editItem);
    if (!holder) return 0;
    const int old = *holder;
    // The holder takes the new value even when the change does not count. From 24 to 36 ticks the
    // box and answers 1; from 24 to 0 without zeroCounts answers 0 and leaves the box alone. This
    // method never unticks.
    const int now = GetEditBoxValue(window, editItem);
    *holder = now;
    if (now == old) return 0;
    const bool counts = zeroCounts || now != 0;
    if (checkBoxItem > 0 && counts) {
        SetNewCheckBoxVal(window, checkBoxItem, 1, 0);
        return 1;
    }
    return counts ? 1 : 0;
}

void TaviDialog::SetNewEditBoxVal(OpaqueCocoaWindow* window, long editItem, int value, long checkBoxItem) {
    const long saved = m_commandItem;
    // While the value is written, CommandItem() names this edit, so hooks called on the way see
    // the right item; the former item is put back at the end.
    m_commandItem = editItem;
    FX_SetDlgItemUser(window, static_cast<twobyte>(editItem), hostdlg::kUserMeasurement, value, kVersion);
    // Read back from the box rather than copied from value, because the box may show a rounded
    // number. Otherwise the next CheckAndUpdateEditBox could take the difference for a user's
    // change.
    if (int* holder = EditBoxValueHolder(window, editItem)) *holder = GetEditBoxValue(window, editItem);
    if (checkBoxItem != 0) SetNewCheckBoxVal(window, checkBoxItem, 1, 0);
    m_commandItem = saved;
}

void TaviDialog::DoSaveSettingsDialog(OpaqueCocoaWindow* window, twobyte a, twobyte b) {
    if (!m_owner) return;
    const twobyte size = m_owner->ConfigDataSize();
    std::vector<uint8_t> kept;
    if (size > 0 && m_owner->ConfigData()) {
        const auto* options = static_cast<const uint8_t*>(m_owner->ConfigData());
        // Copied before CopyDialogToConfigData overwrites the owner's options with what the window
        // shows. Without an options block, kept stays empty and the save dialog opens all the
        // same.
        kept.assign(options, options + size);
        CopyDialogToConfigData(window);
    }
    TaviSaveSettingsDlg dialog(*m_owner, m_positionKey, m_owner->SavedSettingIndex(), a, b);
    DisplaySubDialog(window, dialog);
    if (dialog.Confirmed()) {
        m_owner->m_savedSettingIndex = dialog.SelectedIndex();
        m_owner->m_savedSettingSerial = dialog.SelectedSerial();
    }
    // Saving a setting leaves the plug-in's current options as they were. Options that changed
    // their size while the dialog copied into them are the owner's to restore: the kept bytes
    // would not fit.
    const bool sameSize = size_t(std::max<twobyte>(m_owner->ConfigDataSize(), 0)) == kept.size();
    // ConfigData is asked again because the block may have been replaced while the dialog copied
    // into it. If 40 bytes were kept and the options now take 48, nothing is written back.
    if (!kept.empty() && sameSize && m_owner->ConfigData())
        std::memcpy(m_owner->ConfigData(), kept.data(), kept.size());
}
