// FenricAutoPosDlg: the automatic placement's options filled in, read back and kept consistent.
#include "FenricAutoPosDlg.h"

#include "Fenric.h"
#include "FenricItems.h"

#include "runtime/TaviException.h"

using FenricItems::Binding;
using FenricItems::Check;

namespace {

// Fills the sub-dialog from the options record that the owning Fenric holds, and writes the
// controls back into it in CopyDialogToConfigData. Two tables tie items to words, so showing and
// reading loop over the same rows, while the side popup and the angle box are handled separately.
// Between opening and copying, edits stay in the controls and in the two remembered edit values.
// OnCommandExecute routes clicks and typing, and CheckBoxTrigger ticks the options that a changed
// option depends on.
constexpr Binding kChecks[] = {
    {FenricAutoPosDlg::kNoteSideMiddle, &FenricConfig::noteSideUseMiddle},
    {FenricAutoPosDlg::kLimitSlope, &FenricConfig::limitSlope},
    {FenricAutoPosDlg::kLimitOnlyJagged, &FenricConfig::limitOnlyJagged},
    {FenricAutoPosDlg::kOffsetPerDegree, &FenricConfig::offsetPerDegree},
    {FenricAutoPosDlg::kOffsetOnlyJagged, &FenricConfig::offsetOnlyJagged},
    {FenricAutoPosDlg::kFlatWithRest, &FenricConfig::noSlopeWithRestAtEnd},
    {FenricAutoPosDlg::kSlopeOn, &FenricConfig::slopeOn},
};

// The angle is absent because it is a plain number of degrees and not a length in EVPU.
constexpr Binding kDistances[] = {
    {FenricAutoPosDlg::kStemClearance, &FenricConfig::stemClearance},
    {FenricAutoPosDlg::kNoteClearance, &FenricConfig::noteClearance},
    {FenricAutoPosDlg::kStaffLimit, &FenricConfig::staffLimit},
    {FenricAutoPosDlg::kNoteSideStaffClear, &FenricConfig::noteSideStaffClear},
    {FenricAutoPosDlg::kStemSideStaffClear, &FenricConfig::stemSideStaffClear},
    {FenricAutoPosDlg::kPerDegree, &FenricConfig::evpuPerDegree},
};

// The largest slope angle the engine uses, in whole degrees (a right angle has no slope).
constexpr TaviEditRange kAngleRange{FenricAutoPosDlg::kMaxAngle, 0, 89};

// Room beside the side label's caption.
constexpr int kLabelExtra = 5;

// The side popup's entries are the side words 1-4 and the note side; every other word places on
// the note side too and is shown as that entry.
constexpr int16_t kNoteSideEntry = 5;

twobyte SideEntry(int16_t side) {
    // A stored 3 selects entry 3, while 0, 5 and -2 all select entry 5; copying the dialog then
    // stores 5 for them.
    return side >= 1 && side < kNoteSideEntry ? side : kNoteSideEntry;
}

bool IsCheckBox(long item) {
    for (const Binding& box : kChecks)
        if (box.item == item) return true;
    return false;
}

} // namespace

FenricAutoPosDlg::FenricAutoPosDlg(Fenric& owner)
    : TaviDialog(owner, kResourceID, owner.PlugInName(), owner.PlugInName(), nullptr), m_fenric(&owner) {}

tbool FenricAutoPosDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    const FenricConfig& config = m_fenric->Config();
    // The label is sized before the popup is moved, because the popup's left position is taken
    // from the label.
    TaviUtil::ZEPH_SetDlgItemSize(window, kSideLabel, -1,
                                  TaviUtil::ZEPH_GetCtrlCaptionWidth(window, kSideLabel) + kLabelExtra);
    TaviUtil::ZEPH_SetDlgItemPos(window, kSide, -1, TaviUtil::ZEPH_DlgItemNextLeftPos(window, kSideLabel), 0);
    TaviUtil::ZEPH_SetDlgMenuItem(window, kSide, SideEntry(config.autoSide));
    for (const Binding& box : kDistances)
        FenricItems::ShowDistance(window, box.item, config.*box.word);
    FX_SetDlgItemVal(window, twobyte(kMaxAngle), hostdlg::kValueNumber, config.maxSlopeDegrees, kHostInterfaceVersion);
    FenricItems::ShowChecks(window, config, kChecks);
    // Taken once the boxes are filled, so the remembered values start as what the boxes show and
    // not as zero.
    m_maxAngleValue = GetEditBoxValue(window, kMaxAngle);
    m_perDegreeValue = GetEditBoxValue(window, kPerDegree);
    // Reads the slope box from the window, so it has to come after ShowChecks.
    EnableDisable(window);
    FenricItems::Focus(window, kStemClearance);
    return 1;
}

void FenricAutoPosDlg::EnableDisable(OpaqueCocoaWindow* window) {
    const bool slope = Check(window, kSlopeOn) != 0;
    // Items 16 to 22 must stay one run of slope options; kSlopeOn, 23, lies just outside it and
    // can still be clicked when the rest is disabled.
    for (long item = kLimitSlope; item <= kFlatWithRest; ++item)
        FenricItems::Enable(window, item, slope);
}

void FenricAutoPosDlg::CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte) {
    switch (item) {
    case kLimitSlope:
        SetNewCheckBoxVal(window, kSlopeOn, 1, 0);
        // An edit in the angle box names kLimitSlope as its check box, so the focus is left alone
        // when the command came from that box.
        if (CommandItem() != kMaxAngle) FenricItems::Focus(window, kMaxAngle);
        break;
    case kLimitOnlyJagged:
        SetNewCheckBoxVal(window, kLimitSlope, 1, 0);
        break;
    case kOffsetPerDegree:
        SetNewCheckBoxVal(window, kSlopeOn, 1, 0);
        if (CommandItem() != kPerDegree) FenricItems::Focus(window, kPerDegree);
        break;
    case kOffsetOnlyJagged:
        SetNewCheckBoxVal(window, kOffsetPerDegree, 1, 0);
        break;
    default:
        break;
    }
}

// Gives five ranges with the slope off and seven with it on; kPerDegree is held back from the loop
// because it counts only in the second case.
std::vector<TaviEditRange> FenricAutoPosDlg::EditRangesInUse(OpaqueCocoaWindow* window) const {
    std::vector<TaviEditRange> ranges;
    for (const Binding& box : kDistances)
        if (box.item != kPerDegree) ranges.push_back(FenricItems::DistanceRange(box.item));
    // The angle and the offset per degree are disabled, and not in use, while the slope is off.
    if (!Check(window, kSlopeOn)) return ranges;
    ranges.push_back(kAngleRange);
    ranges.push_back(FenricItems::DistanceRange(kPerDegree));
    return ranges;
}

int* FenricAutoPosDlg::EditBoxValueHolder(OpaqueCocoaWindow*, long item) {
    if (item == kMaxAngle) return &m_maxAngleValue;
    if (item == kPerDegree) return &m_perDegreeValue;
    TaviAppError("FenricAutoPosDlg::EditBoxValueHolder", "The input cmdID is not an edit box.").Raise();
    return nullptr;
}

// The angle bypasses the base reading, which gives EVPU, so that 6 degrees is read as 6 whatever
// the measurement unit.
fourbyte FenricAutoPosDlg::GetEditBoxValue(OpaqueCocoaWindow* window, long item) const {
    if (item != kMaxAngle) return TaviDialog::GetEditBoxValue(window, item);
    return FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueNumber, kHostInterfaceVersion);
}

void FenricAutoPosDlg::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    FenricConfig& config = m_fenric->Config();
    config.autoSide = FenricItems::PopupEntry(window, kSide);
    FenricItems::ReadDistances(window, config, kDistances);
    // An angle outside the range (typed before the slope was turned off) is not taken.
    if (kAngleRange.Holds(window)) config.maxSlopeDegrees = int16_t(GetEditBoxValue(window, kMaxAngle));
    // Disabled boxes are read too, so the slope's sub-options keep their settings while the slope
    // is off.
    FenricItems::ReadChecks(window, config, kChecks);
}

tbool FenricAutoPosDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // Tested before IsCheckBox, whose table also holds kSlopeOn: that branch would return without
    // updating the enabled states.
    if (item == kSlopeOn) {
        SetNewCheckBoxVal(window, item, Check(window, item), 0);
        EnableDisable(window);
        return 1;
    }
    if (IsCheckBox(item)) {
        SetNewCheckBoxVal(window, item, Check(window, item), 0);
        return 1;
    }
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    switch (item) {
    case kMaxAngle:
        CheckAndUpdateEditBox(window, item, kLimitSlope, 0);
        return 1;
    case kPerDegree:
        CheckAndUpdateEditBox(window, item, kOffsetPerDegree, 0);
        return 1;
    default:
        return 0;
    }
}
