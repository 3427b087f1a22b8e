// The system-start sub-dialog of the tie adjuster.
#include "SorrendelAcciSet.h"

#include "Sorrendel.h"
#include "SorrendelItems.h"

#include "runtime/TaviUtil.h"

#include <algorithm>

using namespace SorrendelAcciItem;
using namespace SorrendelDlg;

// Loads the stored tie-end options into the dialog's controls and, in CopyDialogToConfigData,
// writes them back. The four vertical offsets share one edit box: a popup picks the array entry,
// and ShownOffset finds it from the popup value remembered in m_lastOffsetShown. A changed offset
// runs through CalcNewDoOffset and SetNewDoOffset to EnableDisable, so the boxes' ticks and
// enabled states follow the numbers. Setup has to copy the offsets and set the popups before it
// remembers their values and fills the edit box.
SorrendelAcciSet::SorrendelAcciSet(Sorrendel& plugIn)
    : TaviDialog(plugIn, kResourceID, plugIn.PlugInName(), plugIn.PlugInName(), nullptr), m_plugIn(&plugIn) {}

tbool SorrendelAcciSet::OnInitializeWindow(OpaqueCocoaWindow* window) {
    const SorrendelConfig& config = m_plugIn->Config();
    std::copy(std::begin(config.sysVerticalOffsets), std::end(config.sysVerticalOffsets), m_offsets);
    SetCheck(window, kShowAccidental, config.sysShowAccidental);
    SetCheck(window, kParentheses, config.sysParentheses);
    SetCheck(window, kWithoutAlteration, config.sysWithoutAlteration);
    SetCheck(window, kOffsetVertically, config.sysOffsetVertically);
    SetPopup(window, kOffsetShown, config.sysOffsetShown);
    SetCheck(window, kOnlyOuter, config.sysOnlyOuter);
    SetCheck(window, kSetPlacement, config.sysSetPlacement);
    SetPopup(window, kPlacement, config.sysPlacement);
    SetCheck(window, kRemoveAccidental, config.midRemoveAccidental);
    SetCheck(window, kOnlyParenthesized, config.midOnlyParenthesized);
    SetCheck(window, kRevertPosition, config.midRevertPosition);
    SetCheck(window, kResetPlacement, config.midResetPlacement);
    EnableDisable(window);
    // Read back from the popup, not taken from the record: a stored value the popup refuses, say
    // 7, reads as 0 here, and ShownOffset then yields null. FixUpOffsetValue depends on this
    // value, so it has to follow.
    m_lastOffsetShown = Popup(window, kOffsetShown);
    FixUpOffsetValue(window);
    // FixUpOffsetValue has just focused the offset box; this moves the focus back to the first
    // option.
    Focus(window, kShowAccidental);
    m_lastPlacement = Popup(window, kPlacement);
    return 1;
}

// Ticks of disabled boxes are stored as well, since EnableDisable never changes a tick.
// Parentheses chosen before the accidental was switched off are therefore remembered.
void SorrendelAcciSet::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    SorrendelConfig& config = m_plugIn->Config();
    std::copy(std::begin(m_offsets), std::end(m_offsets), config.sysVerticalOffsets);
    config.sysShowAccidental = Check(window, kShowAccidental);
    config.sysParentheses = Check(window, kParentheses);
    config.sysWithoutAlteration = Check(window, kWithoutAlteration);
    config.sysOffsetVertically = Check(window, kOffsetVertically);
    PopupInto(window, kOffsetShown, config.sysOffsetShown);
    config.sysOnlyOuter = Check(window, kOnlyOuter);
    config.sysSetPlacement = Check(window, kSetPlacement);
    PopupInto(window, kPlacement, config.sysPlacement);
    config.midRemoveAccidental = Check(window, kRemoveAccidental);
    config.midOnlyParenthesized = Check(window, kOnlyParenthesized);
    config.midRevertPosition = Check(window, kRevertPosition);
    config.midResetPlacement = Check(window, kResetPlacement);
}

std::vector<TaviEditRange> SorrendelAcciSet::EditRangesInUse(OpaqueCocoaWindow*) const {
    return {{kOffset, INT16_MIN, INT16_MAX, true}};
}

void SorrendelAcciSet::EnableDisable(OpaqueCocoaWindow* window) {
    const bool show = Check(window, kShowAccidental) != 0;
    for (const long item : {kParentheses, kWithoutAlteration, kOffsetVertically, kSetPlacement})
        Enable(window, item, show);
    // Read from the tick itself, so callers that change ticks in code must do so before calling
    // this method.
    Enable(window, kOnlyOuter, show && Check(window, kOffsetVertically) != 0);
    Enable(window, kOnlyParenthesized, Check(window, kRemoveAccidental) != 0);
}

// Clearing the offset leaves the accidental box as it is. EnableDisable comes last because it
// reads the ticks set here.
void SorrendelAcciSet::SetNewDoOffset(OpaqueCocoaWindow* window, twobyte value) {
    SetCheck(window, kOffsetVertically, value);
    if (value) SetCheck(window, kShowAccidental, 1);
    EnableDisable(window);
}

// Looks at all four entries, not just the shown one: 0, 0, 12, 0 ticks the box, and setting the 12
// back to 0 clears it. A tick set by hand lasts only until the next call.
void SorrendelAcciSet::CalcNewDoOffset(OpaqueCocoaWindow* window) {
    const bool any = std::any_of(std::begin(m_offsets), std::end(m_offsets), [](int16_t v) { return v != 0; });
    SetNewDoOffset(window, any ? 1 : 0);
}

// Popup entries count from 1, so entry 3 is m_offsets[2]. The remembered entry is used, not the
// popup's current one, because the edit box still belongs to the former until the switch is
// complete.
int16_t* SorrendelAcciSet::ShownOffset() {
    if (m_lastOffsetShown < 1 || m_lastOffsetShown > kOffsets) return nullptr;
    return &m_offsets[m_lastOffsetShown - 1];
}

void SorrendelAcciSet::FixUpOffsetValue(OpaqueCocoaWindow* window) {
    if (const int16_t* offset = ShownOffset()) SetMeasure(window, kOffset, *offset);
    Focus(window, kOffset);
}

tbool SorrendelAcciSet::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    switch (item) {
    case kShowAccidental:
    case kOffsetVertically:
    case kRemoveAccidental:
        EnableDisable(window);
        return 1;
    case kOffsetShown:
        if (Popup(window, item) == m_lastOffsetShown) return 1;
        // The offset shown before must be one its word holds; else it stays shown.
        if (!EditBoxesHeld(window)) {
            SetPopup(window, kOffsetShown, m_lastOffsetShown);
            return 1;
        }
        // Must precede FixUpOffsetValue, which would otherwise refill the box from the entry just
        // left.
        m_lastOffsetShown = Popup(window, item);
        CalcNewDoOffset(window);
        FixUpOffsetValue(window);
        return 1;
    case kOffset: {
        int16_t* offset = ShownOffset();
        const int16_t value = Word(TaviUtil::ZEPH_GetDlgItemEVPUVal(window, twobyte(kOffset)));
        // An unchanged value stops here, so an event without a real edit does not recalculate the
        // offset tick.
        if (!offset || *offset == value) return 1;
        *offset = value;
        CalcNewDoOffset(window);
        return 1;
    }
    case kPlacement:
        if (Popup(window, item) == m_lastPlacement) return 1;
        m_lastPlacement = Popup(window, item);
        SetCheck(window, kSetPlacement, 1);
        SetNewDoOffset(window, 1);
        return 1;
    // Neither number has a constant among the dialog's items, yet both fall inside the range the
    // default case answers with 1.
    case 3:
    case 13:
        return 0;
    default:
        // The remaining boxes need no action when clicked; their ticks are read when the dialog is
        // copied to the record.
        return item > 0 && item <= kResetPlacement ? 1 : 0;
    }
}
