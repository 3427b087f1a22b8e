// Drevin's commands: copy, paste and clear of one group or of every visible group, and what the
// scrapbook does when saved settings are made, deleted or the window is about to open.
#include "Drevin.h"

#include "host/functions.h"
#include "runtime/Tavi.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
constexpr size_t kTextUnits = 1024;
constexpr size_t kNameBytes = 1024;
// Walks over the open documents stop here whatever the host answers.
constexpr int kMaxDocuments = 0x7FFF;
// No slot the copy builds comes near this; a larger size reported for one is refused.
constexpr fourbyte kMaxSlotBytes = 16 * 1024 * 1024;

bool ValidGroup(twobyte group) {
    return group >= 0 && group < Drevin::kGroupCount;
}

// Opens the paste's edit in the current document; a refused edit leaves its error pending and
// the paste writes nothing (there is no edit to cancel it in).
bool StartEdit(const eUniChar16* undo) {
    twobyte previous = 0;
    return TaviDoc::Current().TryStartFinaleEdit(undo, previous) != 0;
}

} // namespace

// ---- Copy ----

twobyte Drevin::OnCopy(OpaqueCocoaWindow* window, twobyte group, tbool quiet) {
    if (!CheckDocsOpen() || !ValidGroup(group)) return 0;
    const twobyte result = CopyGroup(window, group, quiet);
    // What went wrong while the records were read is told now: left pending, it would make the
    // next paste fail.
    HandleException();
    return result;
}

twobyte Drevin::CopyGroup(OpaqueCocoaWindow* window, twobyte group, tbool quiet) {
    const PrefGroup& entry = prefGroup[size_t(group)];
    int stored = 0;
    for (const twobyte item : entry.members) {
        const bool deleteFirst = prefItem[size_t(item)].deleteFirst != 0;
        DrevinSlot sized(std::vector<uint8_t>(size_t(DrevinSlotHeader::kHeaderSize), 0));
        const twobyte found = GetPrefItemFromDoc(item, sized, 1, quiet, 0);
        // The document lacks an item that the group needs, or has it only in part (its read
        // stopped on an error, which the caller tells): what was stored of the group no longer
        // matches, so all of it goes.
        if (Tavi::ErrorPending() || (!deleteFirst && found <= 0)) {
            OnClear(window, group);
            return 0;
        }
        const DrevinSlotHeader header = sized.Header();
        // Quiet mode: the document has none of this item; what was stored so far stays.
        if (!deleteFirst && header.blockCount == 0) break;
        if (!CopyItemToCfg(item, header, quiet)) {
            // A read that stopped partway is told with its own error, not as a failed write.
            if (!Tavi::ErrorPending()) TaviConfigWriteError("Drevin::OnCopy").Raise();
            HandleException();
            OnClear(window, group);
            return 0;
        }
        ++stored;
    }
    if (stored > 0 && group == m_config.currentGroup) UpdateDialogText(window, group);
    SetIDWhichText(window, entry.menuNumber, stored > 0 ? 1 : 0);
    return 1;
}

tbool Drevin::CopyItemToCfg(twobyte item, const DrevinSlotHeader& sized, tbool quiet) {
    const fourbyte total = sized.totalSize;
    if (total < DrevinSlotHeader::kHeaderSize || total > kMaxSlotBytes) return 0;
    DrevinSlot slot(std::vector<uint8_t>(size_t(total), 0));
    const twobyte count = GetPrefItemFromDoc(item, slot, 0, quiet, sized.blockCount);
    // The filled slot must be the one that was sized, and read whole.
    if (count != sized.blockCount || slot.TotalSize() != total || Tavi::ErrorPending()) return 0;
    return PutPrefItemToCfg(item, slot, SavedSettingSerial());
}

void Drevin::OnCopyAll(OpaqueCocoaWindow* window) {
    if (!CheckDocsOpen()) return;
    bool cleared = false;
    for (twobyte group = 0; group < kGroupCount; ++group) {
        if (!IsMenuItemVisible(prefGroup[size_t(group)].menuNumber)) continue;
        if (!OnCopy(window, group, 1)) cleared = true;
    }
    if (cleared) UpdateDialogText(window, m_config.currentGroup);
}

// ---- Clear ----

void Drevin::OnClear(OpaqueCocoaWindow* window, twobyte group) {
    if (!CheckDocsOpen() || !ValidGroup(group)) return;
    for (const twobyte item : prefGroup[size_t(group)].members)
        DelPrefItemFromCfg(item, SavedSettingSerial());
    SetIDWhichText(window, prefGroup[size_t(group)].menuNumber, 0);
    if (group == m_config.currentGroup) UpdateDialogText(window, group);
}

void Drevin::OnClearAll(OpaqueCocoaWindow* window) {
    if (!CheckDocsOpen()) return;
    for (twobyte group = 0; group < kGroupCount; ++group)
        if (IsMenuItemVisible(prefGroup[size_t(group)].menuNumber)) OnClear(window, group);
}

// ---- Paste ----

bool Drevin::HoldsEmptySlot(twobyte group) {
    for (const twobyte item : prefGroup[size_t(group)].members) {
        const auto slot = GetPrefItemFromCfg(item, SavedSettingSerial());
        if (slot && !SlotHoldsCopy(*slot)) return true;
    }
    return false;
}

twobyte Drevin::PasteIntoDocument(twobyte group, tbool& written) {
    written = 0;
    for (const twobyte item : prefGroup[size_t(group)].members) {
        const auto slot = GetPrefItemFromCfg(item, SavedSettingSerial());
        if (!slot) break;
        if (!PutPrefItemToDoc(item, *slot)) return 0;
        written = 1;
    }
    return ErrorPending() ? 0 : 1;
}

void Drevin::WarnAfterPaste(OpaqueCocoaWindow* window, twobyte group) {
    const PrefGroup& entry = prefGroup[size_t(group)];
    if (ufourbyte(FinaleVersion) >= entry.warningThreshold) return;
    char name[kNameBytes] = {};
    TaviUtil::ZEPH_GetStringFromID(name, sizeof name, kGroupNameBaseID + entry.menuNumber);
    TaviAlert::AlertStrIDCheckAgain(this, window, TaviAlert::kOkOnly, kPasteWarningAlertID, name);
}

twobyte Drevin::PasteInView(OpaqueCocoaWindow* window, twobyte group, tbool inBatch, bool allDocuments, bool& warned) {
    const PrefGroup& entry = prefGroup[size_t(group)];
    // Settings of the whole document go into the score, part-specific ones into the part in view;
    // a paste into every open document writes each score, as no part of the others is the user's
    // choice. The document's view is current again afterwards.
    std::optional<TaviViewSwitch> score;
    if (!entry.partSpecific || allDocuments) score.emplace(TaviScoreView());
    if (!inBatch) {
        eUniChar16 undo[kTextUnits] = {};
        GetUndoTextForMenuItem(entry.menuNumber, undo, kTextUnits);
        if (!StartEdit(undo)) {
            HandleException();
            return 0;
        }
    }
    tbool written = 0;
    const twobyte result = PasteIntoDocument(group, written);
    if (!inBatch) {
        if (result && written)
            FX_EndFinaleEdit(kVersion);
        else
            FX_CancelFinaleEdit(kVersion);
        HandleException();
    }
    if (result && written && !warned) {
        warned = true;
        WarnAfterPaste(window, group);
    }
    return result;
}

twobyte Drevin::OnPaste(OpaqueCocoaWindow* window, twobyte group, tbool inBatch) {
    if (!CheckDocsOpen() || !ValidGroup(group)) return 0;
    // A slot stored without records (of an item cleared before pasting) is used by Paste All
    // alone: Paste (its button disabled then) writes nothing of its group.
    if (!inBatch && HoldsEmptySlot(group)) return 0;
    if (!inBatch) FX_GetNextPartID(0, kVersion);
    const bool allDocuments = !inBatch && DoAllDocuments();
    const TaviPartView remembered(FX_GetCurrentPartID(kVersion));
    twobyte document = allDocuments ? FX_GetNextEnigmaDocument(0, kVersion) : FX_GetCurrentEnigmaDocument(kVersion);
    twobyte result = 1;
    bool warned = false;
    for (int walked = 0; document != 0 && walked < kMaxDocuments; ++walked) {
        if (allDocuments) FX_SetCurrentEnigmaDocument(document, kVersion);
        result = PasteInView(window, group, inBatch, allDocuments, warned);
        if (!result || !allDocuments) break;
        document = FX_GetNextEnigmaDocument(document, kVersion);
    }
    // The view (and with it the document) current at the start is current again.
    remembered.MakeCurrentInFinale();
    if (!inBatch) FX_RedrawMusic(nullptr, kVersion);
    return result;
}

tbool Drevin::PasteAllIntoDocument(OpaqueCocoaWindow* window) {
    eUniChar16 undo[kTextUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(undo, kTextUnits, kPasteAllUndoTextID);
    if (!StartEdit(undo)) return 0;
    bool failed = false;
    bool pasted = false;
    for (const twobyte pass : {0, 1}) {
        for (twobyte group = 0; group < kGroupCount; ++group) {
            const PrefGroup& entry = prefGroup[size_t(group)];
            if (entry.pastePass != pass || !IsMenuItemVisible(entry.menuNumber)) continue;
            // A failed group ends its pass; the second pass still runs after a failed first one.
            if (!OnPaste(window, group, 1)) {
                failed = true;
                break;
            }
            pasted = true;
        }
    }
    if (!failed && pasted)
        FX_EndFinaleEdit(kVersion);
    else
        FX_CancelFinaleEdit(kVersion);
    return failed ? 0 : 1;
}

void Drevin::OnPasteAll(OpaqueCocoaWindow* window) {
    if (!CheckDocsOpen()) return;
    FX_GetNextPartID(0, kVersion);
    const bool allDocuments = DoAllDocuments() != 0;
    const twobyte start = FX_GetCurrentEnigmaDocument(kVersion);
    twobyte document = allDocuments ? FX_GetNextEnigmaDocument(0, kVersion) : start;
    for (int walked = 0; document != 0 && walked < kMaxDocuments; ++walked) {
        if (allDocuments) FX_SetCurrentEnigmaDocument(document, kVersion);
        if (!PasteAllIntoDocument(window) || !allDocuments) break;
        document = FX_GetNextEnigmaDocument(document, kVersion);
    }
    if (allDocuments) FX_SetCurrentEnigmaDocument(start, kVersion);
    HandleException();
    FX_RedrawMusic(nullptr, kVersion);
}

// ---- Saved settings, alerts and opening ----

void Drevin::ResetAlerts() const {
    TaviModeless::ResetAlerts();
    for (const fourbyte alert : {fourbyte(kStoredSizeAlertID), fourbyte(kPasteWarningAlertID)})
        TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, alert, TaviAlert::kRecordName);
}

void Drevin::OnSavedSettingDelete(utwobyte serial) {
    TaviModeless::OnSavedSettingDelete(serial);
    // Serial 0 is the plain command's scrapbook, never a saved setting's.
    if (serial == 0) return;
    for (twobyte item = 0; item < kItemCount; ++item)
        DelPrefItemFromCfg(item, serial);
}

void Drevin::OnCopyToSavedSetting(utwobyte serial) {
    const utwobyte current = SavedSettingSerial();
    if (serial == current) return;
    for (twobyte item = 0; item < kItemCount; ++item) {
        const auto slot = GetPrefItemFromCfg(item, current);
        if (slot && !PutPrefItemToCfg(item, *slot, serial))
            TaviConfigWriteError("Drevin::OnCopyToSavedSetting").Raise();
    }
}

tbool Drevin::IsMenuValidForVersion() {
    for (twobyte menuNumber = 1; menuNumber <= kGroupCount; ++menuNumber)
        if (IsMenuItemVisible(menuNumber)) return 1;
    if (TaviAlert::AlertStrID(nullptr, TaviAlert::kYesNo, kNothingVisibleAlertID) != TaviAlert::kYes) return 0;
    std::fill(std::begin(m_config.visibility), std::end(m_config.visibility), uint16_t(0xFFFF));
    return 1;
}

twobyte Drevin::DoDialog(EREGION* selection, EREGION* wholeDocument) {
    if (!IsMenuValidForVersion()) return 0;
    return TaviModeless::DoDialog(selection, wholeDocument);
}
