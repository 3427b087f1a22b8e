// Tindle's range dialog.
#include "TindleDeleteDlg.h"

#include "Tindle.h"
#include "TindleItems.h"

#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"

using namespace tindle_items;

namespace {

// The buttons 4 to 6 stand in the order of rangeMode, so item minus kAllRegions is the mode: 4 is
// mode 0, 5 is mode 1, 6 is mode 2. Item 5 has no name here but must stay between the other two.
constexpr long kAllRegions = 4, kChosenRegions = 6, kFirst = 7, kLast = 9;
// Each filter's measure box must directly follow its check box (12 and 13, 14 and 15), because the
// code gets from one to the other by adding or subtracting 1.
constexpr long kFirstPopup = 10, kLastPopup = 11, kFromCheck = 12, kFromEdit = 13, kUpToCheck = 14, kUpToEdit = 15;

void SelectMode(OpaqueCocoaWindow* window, long item) {
    TaviUtil::ZEPH_SetRadioButton(window, twobyte(item), twobyte(kAllRegions), twobyte(kChosenRegions), 1);
}

} // namespace

// The dialog keeps a plain pointer to the plug-in and reads and writes the options through it, so
// the plug-in must outlive the dialog.
TindleDeleteDlg::TindleDeleteDlg(Tindle& owner, twobyte resourceID, const eUniChar16* title)
    : TaviDialog(owner, resourceID, owner.PlugInName(), title, nullptr), m_owner(&owner) {}

tbool TindleDeleteDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    const TindleConfig& config = m_owner->Config();
    m_fromEdit.InitializeDisplay(window, 0, 1);
    m_upToEdit.InitializeDisplay(window, 0, 1);
    if (config.rangeMode >= 0 && config.rangeMode <= 2) SelectMode(window, kAllRegions + config.rangeMode);
    // A stored 0 means that no region was chosen yet: with 12 regions, 0 and 0 are shown as 1 and
    // 12. These members are set before the boxes are filled, so that OnRegionNumber can tell a
    // typed change from the number put there.
    m_firstShown = config.rangeFirst == 0 ? 1 : config.rangeFirst;
    m_lastShown = config.rangeLast == 0 ? m_owner->GetRegionCount() : config.rangeLast;
    m_firstPopup.InitializeDisplay(window, 0, 1);
    m_lastPopup.InitializeDisplay(window, 0, 1);
    m_firstPopup.ShowMeasNumRegions(0, utwobyte(m_firstShown));
    m_lastPopup.ShowMeasNumRegions(0, utwobyte(m_lastShown));
    SetNumber(window, kFirst, m_firstShown);
    SetNumber(window, kLast, m_lastShown);
    SetCheck(window, kFromCheck, config.fromFilter);
    m_fromEdit.SetValue(config.fromMeasure);
    SetCheck(window, kUpToCheck, config.upToFilter);
    m_upToEdit.SetValue(config.upToMeasure);
    // Taken from the controls rather than from the options, so the copies hold what the boxes made
    // of the stored measures.
    m_fromMeasure = m_fromEdit.Value();
    m_upToMeasure = m_upToEdit.Value();
    Focus(window, kFirst);
    return 1;
}

void TindleDeleteDlg::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    TindleConfig& config = m_owner->Config();
    const twobyte mode = TaviUtil::ZEPH_GetRadioButtonVal(window, twobyte(kAllRegions), twobyte(kChosenRegions), -1);
    // A negative mode names no button, and the stored mode is then kept.
    if (mode >= 0) config.rangeMode = mode;
    // The boxes show region numbers in every mode, but these are stored only for a chosen range,
    // so a range chosen earlier survives a switch to all regions or the last one.
    if (mode == 2) {
        config.rangeFirst = Word(Number(window, kFirst));
        config.rangeLast = Word(Number(window, kLast));
    }
    config.fromFilter = Check(window, kFromCheck);
    // The measure is stored even while its filter is off, so it is shown again the next time the
    // dialog opens.
    config.fromMeasure = Word(m_fromEdit.Value());
    config.upToFilter = Check(window, kUpToCheck);
    config.upToMeasure = Word(m_upToEdit.Value());
}

std::vector<TaviEditRange> TindleDeleteDlg::EditRangesInUse(OpaqueCocoaWindow* window) const {
    std::vector<TaviEditRange> ranges;
    // The region numbers are checked only in mode 2, the same condition under which
    // CopyDialogToConfigData stores them.
    if (TaviUtil::ZEPH_GetRadioButtonVal(window, twobyte(kAllRegions), twobyte(kChosenRegions), -1) == 2)
        ranges = {{kFirst, INT16_MIN, INT16_MAX}, {kLast, INT16_MIN, INT16_MAX}};
    // A filter's measure must name a measure; a text naming none would keep the one shown before.
    for (const long filter : {kFromCheck, kUpToCheck})
        if (Check(window, filter)) ranges.push_back({.item = filter + 1, .low = 1, .high = INT16_MAX, .measure = true});
    return ranges;
}

tbool TindleDeleteDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    switch (item) {
    case kFirst:
    case kLast:
        OnRegionNumber(window, item);
        return 1;
    case kFirstPopup:
    case kLastPopup:
        OnRegionChosen(window, item);
        return 1;
    case kFromCheck:
    case kUpToCheck:
        SetNewCheckBoxVal(window, item, Check(window, item), 0);
        return 1;
    case kFromEdit:
    case kUpToEdit:
        // Item minus 1 is the filter's check box, 12 for box 13.
        CheckAndUpdateEditBox(window, item, item - 1, 1);
        return 1;
    default:
        break;
    }
    // Only the three radio buttons are left to handle here; for other items 0 tells the caller
    // that nothing was done.
    if (item < kAllRegions || item > kChosenRegions) return 0;
    SelectMode(window, item);
    return 1;
}

void TindleDeleteDlg::OnRegionNumber(OpaqueCocoaWindow* window, long item) {
    int& shown = item == kFirst ? m_firstShown : m_lastShown;
    const int now = Number(window, item);
    // An event that leaves the number as it was must not switch the mode, or merely passing
    // through the box would turn "all regions" into a chosen range.
    if (now == shown) return;
    shown = now;
    SelectMode(window, kChosenRegions);
}

void TindleDeleteDlg::OnRegionChosen(OpaqueCocoaWindow* window, long item) {
    TaviPopupMeasNumRegionsList& popup = item == kFirstPopup ? m_firstPopup : m_lastPopup;
    if (!popup.OnEvent(Notification())) return;
    const long field = item == kFirstPopup ? kFirst : kLast;
    // The popup's value is only a position in its list; DataValue turns it into the region number.
    // That number also becomes the shown one, so a later event from the number box finds no
    // change.
    const int region = popup.DataValue(popup.Value());
    SetNumber(window, field, region);
    (field == kFirst ? m_firstShown : m_lastShown) = region;
    SelectMode(window, kChosenRegions);
}

void TindleDeleteDlg::CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) {
    // Turning a filter on moves the focus to its measure box, the next item; turning it off leaves
    // the focus alone.
    if ((item == kFromCheck || item == kUpToCheck) && value) Focus(window, item + 1);
}

int* TindleDeleteDlg::EditBoxValueHolder(OpaqueCocoaWindow*, long item) {
    if (item == kFromEdit) return &m_fromMeasure;
    if (item == kUpToEdit) return &m_upToMeasure;
    TaviAppError("TindleDeleteDlg::EditBoxValueHolder", "The input cmdID is not an edit box.").Raise();
    return nullptr;
}

// Reads the controls themselves, not the copies handed out by EditBoxValueHolder, and answers 0
// for other items instead of raising an error.
fourbyte TindleDeleteDlg::GetEditBoxValue(OpaqueCocoaWindow*, long item) const {
    if (item == kFromEdit) return m_fromEdit.Value();
    if (item == kUpToEdit) return m_upToEdit.Value();
    return 0;
}
