// Embrik's window: its items filled from the options and read back, the enabled states, and the
// commands of its buttons and check boxes.
#include "Embrik.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviEditRange.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"

#include <cstdint>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Room beside a check box's caption for its box, and beside a label's caption.
constexpr int kCheckBoxExtra = 25;
constexpr int kLabelExtra = 5;

twobyte Check(OpaqueCocoaWindow* window, long item) {
    return twobyte(FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, kVersion) ? 1 : 0);
}

void SetCheck(OpaqueCocoaWindow* window, long item, int16_t value) {
    FX_SetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, value ? 1 : 0, kVersion);
}

void Enable(OpaqueCocoaWindow* window, long item, bool enable) {
    FX_EnableDlgItem(window, twobyte(item), enable ? 1 : 0, kVersion);
}

// The item widened to its caption's width plus extra.
void FitToCaption(OpaqueCocoaWindow* window, long item, int extra) {
    TaviUtil::ZEPH_SetDlgItemSize(window, item, -1, TaviUtil::ZEPH_GetCtrlCaptionWidth(window, item) + extra);
}

// The page counts the window takes: none up to the most pages a document holds.
constexpr TaviEditRange kCountRange{Embrik::kCount, 0, 0x7FFF};

bool IsCheckBox(long item) {
    return item == Embrik::kUpToFour || item == Embrik::kDeleteOrphans || item == Embrik::kAllDocuments ||
           item == Embrik::kCloseAfterApply;
}

} // namespace

tbool Embrik::OnInitializeWindow(OpaqueCocoaWindow* window) {
    FitToCaption(window, kUpToFour, kCheckBoxExtra);
    FitToCaption(window, kDeleteOrphans, kCheckBoxExtra);
    FitToCaption(window, kCountLabel, kLabelExtra);
    TaviUtil::ZEPH_SetDlgItemPos(window, kCount, -1, TaviUtil::ZEPH_DlgItemNextLeftPos(window, kCountLabel), 0);
    SetCheck(window, kUpToFour, m_config.upToFour);
    SetCheck(window, kDeleteOrphans, m_config.deleteOrphans);
    FX_SetDlgItemVal(window, twobyte(kCount), hostdlg::kValueNumber, m_config.pageCount, kVersion);
    SetCheck(window, kAllDocuments, m_config.allDocuments);
    SetCheck(window, kCloseAfterApply, m_config.closeAfterApply);
    m_pageCountValue = GetEditBoxValue(window, kCount);
    FX_SetDlgFocus(window, twobyte(kCount), kVersion);
    UpdateEnabledStates(window);
    StartTimer(window);
    return 1;
}

void Embrik::UpdateEnabledStates(OpaqueCocoaWindow* window) const {
    const bool byCount = Check(window, kUpToFour) == 0;
    Enable(window, kCountLabel, byCount);
    Enable(window, kCount, byCount);
    Enable(window, kCountTrailer, byCount);
    Enable(window, kAllDocuments, TaviDoc::AreMultipleDocsOpen() != 0);
}

void Embrik::OnKeepAlive(OpaqueCocoaWindow* window) {
    TaviModeless::OnKeepAlive(window);
    UpdateEnabledStates(window);
}

tbool Embrik::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    if (IsCheckBox(item)) {
        // The click has set the box already; the trigger follows its new state.
        SetNewCheckBoxVal(window, item, Check(window, item), 1);
        return 1;
    }
    // A count the box may not hold is refused before anything is stored.
    if ((item == kApply || item == kClose || item == kSaveSettings) && !EditBoxesHeld(window)) return 1;
    switch (item) {
    case kApply:
        Apply(window, dismissed);
        return 1;
    case kClose:
        return CloseFromButton(window, dismissed);
    case kSaveSettings:
        DoSaveSettingsDialog(window, 0, 0);
        return 1;
    default:
        return 0;
    }
}

void Embrik::Apply(OpaqueCocoaWindow* window, bool& dismissed) {
    CopyDialogToConfigData(window);
    m_invokingDocument = FX_GetCurrentEnigmaDocument(kVersion);
    bool closed = false;
    OnDoPlugIn(window, closed, m_config.closeAfterApply, DoAllDocuments());
    if (closed) dismissed = true;
}

void Embrik::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    m_config.upToFour = Check(window, kUpToFour);
    m_config.deleteOrphans = Check(window, kDeleteOrphans);
    if (kCountRange.Holds(window)) m_config.pageCount = int16_t(GetEditBoxValue(window, kCount));
    m_config.allDocuments = Check(window, kAllDocuments);
    m_config.closeAfterApply = Check(window, kCloseAfterApply);
}

void Embrik::CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte) {
    if (item == kUpToFour) UpdateEnabledStates(window);
}

std::vector<TaviEditRange> Embrik::EditRangesInUse(OpaqueCocoaWindow* window) const {
    // A count box disabled by the multiple-of-four choice is not in use (nor is its number taken).
    if (Check(window, kUpToFour)) return {};
    return {kCountRange};
}

int* Embrik::EditBoxValueHolder(OpaqueCocoaWindow*, long item) {
    if (item == kCount) return &m_pageCountValue;
    TaviAppError("Cradlo::EditBoxValueHolder", "The input cmdID is not an edit box.").Raise();
    return nullptr;
}

fourbyte Embrik::GetEditBoxValue(OpaqueCocoaWindow* window, long item) const {
    if (item != kCount) return TaviModeless::GetEditBoxValue(window, item);
    return FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueNumber, kVersion);
}
