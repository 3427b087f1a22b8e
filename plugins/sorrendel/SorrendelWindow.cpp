// Sorrendel's window: its controls filled from the options and read back, the offset entries it
// edits in a working copy, the enabled states, and the commands of its items.
#include "Sorrendel.h"
#include "SorrendelAcciSet.h"
#include "SorrendelItems.h"
#include "SorrendelSlurOptsDlg.h"

#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"

using namespace SorrendelItem;
using namespace SorrendelDlg;

namespace {

// Scale of the height percentage word: 2048 is 100 %.
constexpr double kPercentBase = 2048;
// OffsetRow accepts entry numbers from 1 to this value and answers null for others, so it must not
// exceed the rows that m_workingOffsets holds.
constexpr int kOffsetEntries = 6;

// Tie kinds that exclude the system-start fix-up (tie starts only, continuing tie starts) and
// the one that excludes the dotted-start filter (tie ends only).
bool ExcludesFixUp(int kind) {
    return kind == 2 || kind == 7;
}
constexpr int kTieEndsOnly = 3;

// Items whose command only passes the box's new state on.
bool IsPlainCheckBox(long item) {
    // The second and third layer boxes are reached by adding to kLayer1, so the four layer items
    // must keep consecutive numbers; the loops that fill, read and reset the layers count on it
    // too. A box with effects of its own, such as kRevert or kFixUpTieEnds, has to stay out of
    // this list, because OnSimpleItem returns for a listed box before it reaches its switch.
    switch (item) {
    case kLayer1:
    case kLayer1 + 1:
    case kLayer1 + 2:
    case kLayer4:
    case kOnlyInStaff:
    case kApplyOffsets:
    case kSetDirection:
    case kSetPlacement:
    case kSetHeight:
    case kRevertOthers:
    case kAllParts:
    case kAllDocuments:
    case kCloseAfterApply:
        return true;
    default:
        return false;
    }
}

// The four offset boxes: EVPU in the entry's 16-bit words.
constexpr TaviEditRange kOffsetRanges[] = {{kStartHoriz, INT16_MIN, INT16_MAX, true},
                                           {kStartVert, INT16_MIN, INT16_MAX, true},
                                           {kEndHoriz, INT16_MIN, INT16_MAX, true},
                                           {kEndVert, INT16_MIN, INT16_MAX, true}};

// Holds only while the four offset boxes are numbered in one run from kStartHoriz to kEndVert,
// with no other item between them.
bool IsOffsetBox(long item) {
    return item >= kStartHoriz && item <= kEndVert;
}

fourbyte Evpu(OpaqueCocoaWindow* window, long item) {
    return TaviUtil::ZEPH_GetDlgItemEVPUVal(window, twobyte(item));
}

// The percentage comes back in 2048ths, the same scale m_config.heightPercent is stored in: 50 %
// is 1024.
fourbyte HeightPercent(OpaqueCocoaWindow* window) {
    return TaviUtil::ZEPH_GetDlgItemPct(window, twobyte(kHeightPercent), kPercentBase);
}

} // namespace

// The selection, the parts and the open documents can change without a command in this window, so
// the enabled states are worked out again at each call.
void Sorrendel::OnKeepAlive(OpaqueCocoaWindow* window) {
    TaviModeless::OnKeepAlive(window);
    EnableDisable(window);
}

// The order matters: the working offsets come first, then the controls, then what is derived from
// the controls. The m_last values are taken at the very end, as OnValueItem compares later
// commands with them to tell a real change from a mere visit to a control.
tbool Sorrendel::OnInitializeWindow(OpaqueCocoaWindow* window) {
    // Edits in the offset boxes go into this copy and reach m_config.offsets only through
    // CopyDialogToConfigData.
    m_workingOffsets = m_config.offsets;
    // Without a document no layer is shown (the host knows shown layers per document only).
    const bool haveDocument = TaviDoc::Current().GetDocumentID() != 0;
    for (int layer = 0; layer < 4; ++layer) {
        SetCheck(window, kLayer1 + layer, m_config.layers[layer]);
        // A layer that is not shown is disabled but keeps its check mark, so its option survives
        // when the controls are read back.
        Enable(window, kLayer1 + layer, haveDocument && FX_GetShowLayer(twobyte(layer), kVersion) != 0);
    }
    SetCheck(window, kOnlyInStaff, m_config.onlyInStaff);
    SetCheck(window, kOnlyDotted, m_config.onlyDotted);
    SetCheck(window, kSlurFilter, m_config.slurFilter);
    SetPopup(window, kStaffPositionFilter, m_config.staffPositionFilter);
    SetPopup(window, kDirectionFilter, m_config.directionFilter);
    SetPopup(window, kTieKindFilter, m_config.tieKindFilter);
    SetCheck(window, kRevert, m_config.revert);
    SetCheck(window, kApplyOffsets, m_config.applyOffsets);
    SetPopup(window, kNoteheadFilter, m_config.noteheadFilter);
    SetCheck(window, kReplaceOffsets, m_config.replaceOffsets);
    SetPopup(window, kOffsetEntry, m_config.offsetEntryShown);
    TaviUtil::ZEPH_Set3StateCtrlVal(window, kAvoidStaffLines, m_config.avoidStaffLines);
    SetCheck(window, kSetDirection, m_config.setDirection);
    SetPopup(window, kDirection, m_config.direction);
    SetCheck(window, kSetPlacement, m_config.setPlacement);
    SetPopup(window, kPlacement, m_config.placement);
    SetCheck(window, kSetHeight, m_config.setHeight);
    SetMeasure(window, kHeight, m_config.height);
    TaviUtil::ZEPH_SetDlgItemPct(window, twobyte(kHeightPercent), kPercentBase, m_config.heightPercent);
    SetCheck(window, kRevertOthers, m_config.revertOthers);
    SetCheck(window, kFixUpTieEnds, m_config.fixUpTieEnds);
    SetCheck(window, kAllParts, m_config.allParts);
    SetCheck(window, kAllDocuments, m_config.allDocuments);
    SetCheck(window, kCloseAfterApply, m_config.closeAfterApply);
    // Reads the entry number from the kOffsetEntry popup, which therefore has to be filled before
    // this call.
    SetOffsetBoxesFor(window);
    EnableDisable(window);
    Focus(window, kStartHoriz);
    // Taken from the controls rather than from m_config, so that a value which a control shows
    // differently from its option does not pass for an edit at the next command.
    m_lastOffsetEntry = Popup(window, kOffsetEntry);
    m_lastDirection = Popup(window, kDirection);
    m_lastPlacement = Popup(window, kPlacement);
    m_lastHeight = Evpu(window, kHeight);
    m_lastHeightPercent = HeightPercent(window);
    m_lastNoteheadFilter = Popup(window, kNoteheadFilter);
    StartTimer(window);
    return 1;
}

void Sorrendel::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    for (int layer = 0; layer < 4; ++layer)
        m_config.layers[layer] = Check(window, kLayer1 + layer);
    m_config.onlyInStaff = Check(window, kOnlyInStaff);
    m_config.onlyDotted = Check(window, kOnlyDotted);
    m_config.slurFilter = Check(window, kSlurFilter);
    PopupInto(window, kStaffPositionFilter, m_config.staffPositionFilter);
    PopupInto(window, kDirectionFilter, m_config.directionFilter);
    PopupInto(window, kTieKindFilter, m_config.tieKindFilter);
    m_config.revert = Check(window, kRevert);
    m_config.applyOffsets = Check(window, kApplyOffsets);
    PopupInto(window, kNoteheadFilter, m_config.noteheadFilter);
    m_config.replaceOffsets = Check(window, kReplaceOffsets);
    PopupInto(window, kOffsetEntry, m_config.offsetEntryShown);
    m_config.avoidStaffLines = TaviUtil::ZEPH_Get3StateCtrlVal(window, kAvoidStaffLines);
    m_config.setDirection = Check(window, kSetDirection);
    PopupInto(window, kDirection, m_config.direction);
    m_config.setPlacement = Check(window, kSetPlacement);
    PopupInto(window, kPlacement, m_config.placement);
    m_config.setHeight = Check(window, kSetHeight);
    // The box gives a wider number than the 16-bit option. For Apply, OnCommandExecute has already
    // refused numbers that do not fit.
    m_config.height = Word(Evpu(window, kHeight));
    m_config.heightPercent = Word(HeightPercent(window));
    m_config.revertOthers = Check(window, kRevertOthers);
    m_config.fixUpTieEnds = Check(window, kFixUpTieEnds);
    m_config.allParts = Check(window, kAllParts);
    m_config.allDocuments = Check(window, kAllDocuments);
    m_config.closeAfterApply = Check(window, kCloseAfterApply);
    // Must come before the copy in the next step: the boxes of the shown entry are first put into
    // the working offsets, then all entries go to the options together. The other way round, the
    // last edit would be missing.
    GetOffsetBoxesFor(window);
    m_config.offsets = m_workingOffsets;
    m_optionsFromWindow = 1;
}

// The percentage limits follow from the 16-bit word: 1600 % would be 32768 in 2048ths, one more
// than INT16_MAX, while -1600 % is exactly INT16_MIN. The integer division cuts 1599.95 down to
// 1599.
std::vector<TaviEditRange> Sorrendel::EditRangesInUse(OpaqueCocoaWindow*) const {
    std::vector<TaviEditRange> ranges(std::begin(kOffsetRanges), std::end(kOffsetRanges));
    ranges.push_back({kHeight, INT16_MIN, INT16_MAX, true});
    // The percentage goes into its word in 2048ths: whole percents from -1600 to 1599.
    ranges.push_back({kHeightPercent, INT16_MIN * 100 / int(kPercentBase), INT16_MAX * 100 / int(kPercentBase)});
    return ranges;
}

// Offsets and height are kept in EVPU, so a change of units converts no stored number; the boxes
// are just written again from the working entry and from m_lastHeight.
void Sorrendel::OnUnitsChanged(OpaqueCocoaWindow* window) {
    SetOffsetBoxesFor(window);
    SetMeasure(window, kHeight, m_lastHeight);
}

// Besides enabling items, this clears check boxes that contradict the chosen tie kind. Callers
// that change the kind or the revert box must do so before calling, since both are read from the
// controls here.
void Sorrendel::EnableDisable(OpaqueCocoaWindow* window) {
    const bool noRevert = Check(window, kRevert) == 0;
    for (const long item : {kApplyOffsets, kSetDirection, kSetPlacement, kAvoidStaffLines, kSetHeight})
        Enable(window, item, noRevert);
    const int kind = Popup(window, kTieKindFilter);
    // The box is cleared, not disabled: a later click can tick it again, and OnAcciSettings then
    // moves the tie kind out of the way.
    if (ExcludesFixUp(kind)) SetCheck(window, kFixUpTieEnds, 0);
    if (kind == kTieEndsOnly) SetCheck(window, kOnlyDotted, 0);
    const bool noSelection = !HostHasSelection();
    // Parts and documents can be chosen only without a selection. The part search starts after ID
    // 0, so a positive answer means there is at least one part to work on.
    Enable(window, kAllParts, noSelection && FX_GetNextPartID(0, kVersion) > 0);
    Enable(window, kAllDocuments, noSelection && TaviDoc::AreMultipleDocsOpen() != 0);
}

// Entries count from 1 as in the popup, rows from 0: entry 1 is rows[0] and entry 6 is rows[5].
// Entries 0 and 7 give null, which callers have to test.
TaviTieOffsetRow* Sorrendel::OffsetRow(int entry) {
    if (entry < 1 || entry > kOffsetEntries) return nullptr;
    return &m_workingOffsets.rows[entry - 1];
}

const TaviTieOffsetRow* Sorrendel::OffsetRow(int entry) const {
    if (entry < 1 || entry > kOffsetEntries) return nullptr;
    return &m_workingOffsets.rows[entry - 1];
}

// Goes by the entry the popup shows now, unlike GetOffsetBoxesFor, which goes by the entry the
// boxes were last filled for. Without a valid entry the boxes stay as they are.
void Sorrendel::SetOffsetBoxesFor(OpaqueCocoaWindow* window) {
    const TaviTieOffsetRow* row = OffsetRow(Popup(window, kOffsetEntry));
    if (!row) return;
    SetMeasure(window, kStartHoriz, row->startHoriz);
    SetMeasure(window, kStartVert, row->startVert);
    SetMeasure(window, kEndHoriz, row->endHoriz);
    SetMeasure(window, kEndVert, row->endVert);
}

void Sorrendel::GetOffsetBoxesFor(OpaqueCocoaWindow* window) {
    // The remembered entry is used because the popup may already have moved. After a change from
    // entry 2 to entry 5 the popup reads 5, but the boxes still hold the numbers of entry 2.
    TaviTieOffsetRow* row = OffsetRow(m_lastOffsetEntry);
    if (!row) return;
    row->startHoriz = Word(Evpu(window, kStartHoriz));
    row->startVert = Word(Evpu(window, kStartVert));
    row->endHoriz = Word(Evpu(window, kEndHoriz));
    row->endVert = Word(Evpu(window, kEndVert));
}

// Compares one box with the working entry it belongs to. Both sides are 16-bit words, so the
// comparison is made on the value that would be stored. Items other than the four boxes, or an
// invalid entry, count as unchanged.
tbool Sorrendel::EditValueChanged(OpaqueCocoaWindow* window, long item) const {
    const TaviTieOffsetRow* row = OffsetRow(m_lastOffsetEntry);
    if (!row) return 0;
    int16_t word = 0;
    switch (item) {
    case kStartHoriz:
        word = row->startHoriz;
        break;
    case kStartVert:
        word = row->startVert;
        break;
    case kEndHoriz:
        word = row->endHoriz;
        break;
    case kEndVert:
        word = row->endVert;
        break;
    default:
        return 0;
    }
    return Word(Evpu(window, item)) != word ? 1 : 0;
}

// Shared by the height and its percentage. Any new value switches reverting off, but only a value
// other than 0 ticks kSetHeight; going back to 0 leaves that box as it was.
void Sorrendel::OnAdjustEdit(OpaqueCocoaWindow* window, int value, int& last) {
    if (value == last) return;
    last = value;
    SetNoRevertToDefault(window);
    if (value != 0) SetNewCheckBoxVal(window, kSetHeight, 1, 0);
}

// The adjustment boxes are enabled according to kRevert, so the states have to be worked out after
// it is cleared.
void Sorrendel::SetNoRevertToDefault(OpaqueCocoaWindow* window) {
    SetNewCheckBoxVal(window, kRevert, 0, 0);
    EnableDisable(window);
}

void Sorrendel::OnResetForAllTies(OpaqueCocoaWindow* window) {
    for (long item = kLayer1; item <= kLayer4; ++item)
        SetCheck(window, item, 1);
    for (const long item : {kStaffPositionFilter, kDirectionFilter, kTieKindFilter})
        SetPopup(window, item, 1);
    for (const long item : {kOnlyInStaff, kOnlyDotted, kSlurFilter})
        SetCheck(window, item, 0);
    EnableDisable(window);
}

void Sorrendel::OnSlurOptions(OpaqueCocoaWindow* window) {
    SorrendelSlurOptsDlg dialog(*this);
    DisplaySubDialog(window, dialog);
    // The filter stays ticked only if the dialog was confirmed and at least one slur test is set.
    // Confirming with no test chosen unticks it, just as cancelling does.
    SetCheck(window, kSlurFilter, dialog.Confirmed() && m_config.slurTests != 0 ? 1 : 0);
}

// Cancelling takes back the tick that opened the dialog. On confirmation a tie kind that excludes
// the fix-up, 2 or 7, is set to 1 before EnableDisable runs; otherwise that call would clear the
// box again.
void Sorrendel::OnAcciSettings(OpaqueCocoaWindow* window) {
    SorrendelAcciSet dialog(*this);
    DisplaySubDialog(window, dialog);
    if (!dialog.Confirmed()) {
        SetCheck(window, kFixUpTieEnds, 0);
        return;
    }
    m_accidentalSettingsConfirmed = 1;
    SetCheck(window, kFixUpTieEnds, 1);
    if (!ExcludesFixUp(Popup(window, kTieKindFilter))) return;
    SetPopup(window, kTieKindFilter, 1);
    EnableDisable(window);
}

// Answers whether the popup differs from the remembered line and remembers the new one. Choosing
// the same line again therefore has no effect on the other controls.
tbool Sorrendel::PopupMoved(OpaqueCocoaWindow* window, long item, int& last) {
    const int value = Popup(window, item);
    if (value == last) return 0;
    last = value;
    return 1;
}

// Answers 1 when the item is dealt with, including when a number is refused. OnSimpleItem gets the
// first chance at the remaining items, then OnValueItem.
tbool Sorrendel::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // A number its options word cannot hold is refused before anything is stored.
    if ((item == kApply || item == kClose || item == kSaveSettings) && !EditBoxesHeld(window)) return 1;
    switch (item) {
    case kApply: {
        CopyDialogToConfigData(window);
        bool closed = false;
        OnDoPlugIn(window, closed, m_config.closeAfterApply, DoAllDocuments());
        // The flag is only raised here and never reset, so a value the caller has set is kept.
        if (closed) dismissed = true;
        return 1;
    }
    case kClose:
        return CloseFromButton(window, dismissed);
    case kSaveSettings: {
        // Saving a setting reads the controls but leaves the options as they were: closing the
        // window afterwards must store no more than it would have without the save.
        const twobyte fromWindow = m_optionsFromWindow;
        DoSaveSettingsDialog(window, 0, 0);
        m_optionsFromWindow = fromWindow;
        return 1;
    }
    case kAvoidStaffLines:
        return 1;
    default:
        break;
    }
    if (OnSimpleItem(window, item)) return 1;
    return OnValueItem(window, item);
}

tbool Sorrendel::OnSimpleItem(OpaqueCocoaWindow* window, long item) {
    if (IsPlainCheckBox(item)) {
        SetNewCheckBoxVal(window, item, Check(window, item), 1);
        return 1;
    }
    switch (item) {
    case kOnlyDotted:
        if (Check(window, kOnlyDotted)) {
            const int kind = Popup(window, kTieKindFilter);
            // Kinds 1 and 3 give way to 2, tie starts only. With kind 3 left in place,
            // EnableDisable would clear the dotted box just ticked. With kind 2 it keeps that box
            // but clears kFixUpTieEnds.
            if (kind == 1 || kind == kTieEndsOnly) SetPopup(window, kTieKindFilter, 2);
        }
        EnableDisable(window);
        return 1;
    case kTieKindFilter:
    case kRevert:
        EnableDisable(window);
        return 1;
    case kSlurFilter:
        if (Check(window, kSlurFilter)) OnSlurOptions(window);
        return 1;
    case kResetFilters:
        OnResetForAllTies(window);
        return 1;
    case kReplaceOffsets:
        // Works one way only: ticking Replace also ticks Apply, while unticking it leaves Apply
        // alone.
        if (Check(window, kReplaceOffsets)) SetNewCheckBoxVal(window, kApplyOffsets, 1, 0);
        return 1;
    case kFixUpTieEnds:
        if (Check(window, kFixUpTieEnds)) OnAcciSettings(window);
        return 1;
    default:
        return 0;
    }
}

tbool Sorrendel::OnValueItem(OpaqueCocoaWindow* window, long item) {
    if (IsOffsetBox(item)) {
        // A box that was visited but not changed stores nothing and ticks nothing.
        if (!EditValueChanged(window, item)) return 1;
        GetOffsetBoxesFor(window);
        const TaviTieOffsetRow* row = OffsetRow(m_lastOffsetEntry);
        // An entry whose four numbers are all 0 does not tick Apply, but a tick already there is
        // not taken away.
        if (row && (row->startHoriz || row->startVert || row->endHoriz || row->endVert))
            SetNewCheckBoxVal(window, kApplyOffsets, 1, 0);
        return 1;
    }
    switch (item) {
    case kNoteheadFilter:
        if (!PopupMoved(window, item, m_lastNoteheadFilter)) return 1;
        SetNoRevertToDefault(window);
        SetNewCheckBoxVal(window, kApplyOffsets, 1, 0);
        return 1;
    case kOffsetEntry:
        if (Popup(window, item) == m_lastOffsetEntry) return 1;
        // The boxes go into the entry shown before: numbers its words cannot hold are refused and
        // that entry stays shown.
        if (!TaviEditRange::AllHeld(window, kOffsetRanges)) {
            // The control has already moved by the time the command arrives, so it is set back to
            // match the entry whose numbers are still in the boxes.
            SetPopup(window, kOffsetEntry, m_lastOffsetEntry);
            return 1;
        }
        // Store, remember, show, in this order. If m_lastOffsetEntry moved first, the numbers of
        // the old entry would overwrite the new one; if the boxes were refilled first, the old
        // edits would be lost.
        GetOffsetBoxesFor(window);
        m_lastOffsetEntry = Popup(window, item);
        SetNoRevertToDefault(window);
        SetNewCheckBoxVal(window, kApplyOffsets, 1, 0);
        SetOffsetBoxesFor(window);
        return 1;
    case kDirection:
        if (!PopupMoved(window, item, m_lastDirection)) return 1;
        SetNoRevertToDefault(window);
        SetNewCheckBoxVal(window, kSetDirection, 1, 0);
        return 1;
    case kPlacement:
        if (!PopupMoved(window, item, m_lastPlacement)) return 1;
        SetNoRevertToDefault(window);
        SetNewCheckBoxVal(window, kSetPlacement, 1, 0);
        return 1;
    case kHeight:
        OnAdjustEdit(window, Evpu(window, kHeight), m_lastHeight);
        return 1;
    case kHeightPercent:
        OnAdjustEdit(window, HeightPercent(window), m_lastHeightPercent);
        return 1;
    default:
        return 0;
    }
}
