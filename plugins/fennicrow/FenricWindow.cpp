// Fenric's window: its items filled from the options and read back, the captions and enabled
// states that follow other items, the automatic-position sub-dialog, and the apply and close
// buttons.
#include "Fenric.h"
#include "FenricAutoPosDlg.h"
#include "FenricItems.h"

#include "runtime/TaviException.h"

using FenricItems::Binding;
using FenricItems::Check;

namespace {

// Items not named in the class.
constexpr long kPairBox = 8;
// Items 12 to 16 must stay consecutive: EnableDisable switches them as one run, and each distance
// is the item right after its check box.
constexpr long kStartBox = 12;
constexpr long kStartDistance = 13;
constexpr long kEndBox = 14;
constexpr long kEndDistance = 15;
constexpr long kCentre = 16;
constexpr long kVertical = 24;
constexpr long kFormatBracket = 35;
// The stored mode is the offset from this item, so 36 is kept as 0 and 37 as 1.
constexpr long kIgnoreFormat = 36;
constexpr long kBracketByBeam = 37;

// Serves both loading and storing, so a check box added here is shown and read back without
// further code; its click is also handled unless IsPlainCheckBox excludes it.
constexpr Binding kChecks[] = {
    {4, &FenricConfig::doOver},
    {5, &FenricConfig::doUnder},
    {6, &FenricConfig::onlyLongLastEntry},
    {7, &FenricConfig::onlyRestAtEnd},
    {kPairBox, &FenricConfig::setPair},
    {kStartBox, &FenricConfig::changeStart},
    {kEndBox, &FenricConfig::changeEnd},
    {kCentre, &FenricConfig::centre},
    {18, &FenricConfig::stemOverAddStart},
    {20, &FenricConfig::stemUnderSetEnd},
    {22, &FenricConfig::correctFormatOffset},
    {23, &FenricConfig::storeStemSideFlag},
    {kVertical, &FenricConfig::verticalOn},
    {Fenric::kUnderOwnPosition, &FenricConfig::underOwnPosition},
    {33, &FenricConfig::addOffset},
    {kFormatBracket, &FenricConfig::formatBracketOption},
    {38, &FenricConfig::fixBeamSideNumber},
    {39, &FenricConfig::closeAfterApply},
};

// In the order of the remembered values.
constexpr Binding kDistances[Fenric::kDistanceBoxCount] = {
    {9, &FenricConfig::pairValue},           {kStartDistance, &FenricConfig::startValue},
    {kEndDistance, &FenricConfig::endValue}, {Fenric::kFixedDistanceBox, &FenricConfig::fixedDistance},
    {34, &FenricConfig::offsetValue},        {19, &FenricConfig::stemOverStartAmount},
    {21, &FenricConfig::stemUnderEndValue},
};

// The distance boxes whose check box stands just before them.
bool HasCheckBoxBefore(long box) {
    // The fixed distance belongs to a radio button instead, so its edits go on to
    // ChooseCommonMode.
    return box != Fenric::kFixedDistanceBox;
}

// The index is also the box's slot in m_distanceValues; -1 means that the item is no distance box.
int DistanceIndex(long item) {
    for (int index = 0; index < Fenric::kDistanceBoxCount; ++index)
        if (kDistances[index].item == item) return index;
    return -1;
}

// Check boxes whose command only sets them (the separate-position box also changes captions).
bool IsPlainCheckBox(long item) {
    // Excluded although it is in kChecks, so that OnCommandExecute reaches its own case and
    // refreshes the captions.
    if (item == Fenric::kUnderOwnPosition) return false;
    for (const Binding& box : kChecks)
        if (box.item == item) return true;
    return false;
}

// Check boxes that move the focus to the distance box after them when checked.
bool LeadsToBox(long item) {
    // For each of these the distance box is the next item, as with 8 and 9 or 33 and 34;
    // CheckBoxTrigger counts on that.
    return item == kPairBox || item == kStartBox || item == kEndBox || item == 18 || item == 20 || item == 33;
}

void SetCaption(OpaqueCocoaWindow* window, long item, twobyte stringID) {
    eUniChar16 text[256];
    // The size is passed in characters, 256, and not in bytes.
    TaviUtil::ZEPH_GetUtf16StringFromID(text, sizeof text / sizeof text[0], stringID);
    TaviUtil::ZEPH_SetCtrlCaption(window, item, text);
}

} // namespace

tbool Fenric::OnInitializeWindow(OpaqueCocoaWindow* window) {
    for (const Binding& box : kDistances)
        FenricItems::ShowDistance(window, box.item, m_config.*box.word);
    FenricItems::ShowRadio(window, kInnermost, kFixedDistanceRadio, m_config.commonMode);
    FenricItems::ShowRadio(window, kIgnoreFormat, kBracketByBeam, m_config.formatBracketMode);
    FenricItems::ShowRadio(window, kAutomatic, kCommon, m_config.positioningKind);
    FenricItems::ShowChecks(window, m_config, kChecks);
    TaviUtil::ZEPH_SetDlgMenuItem(window, kStartEndMode, m_config.startEndMode);
    // This and EnableDisable read the controls and not the options, so the check boxes and the
    // mode popup must be filled before them.
    SetContextualText(window);
    EnableDisable(window);
    // Remembers what the filled boxes hold, in the order of kDistances, for later edits and for
    // OnUnitsChanged.
    for (int index = 0; index < kDistanceBoxCount; ++index)
        m_distanceValues[index] = GetEditBoxValue(window, kDistances[index].item);
    FenricItems::Focus(window, kDistances[0].item);
    StartTimer(window);
    return 1;
}

// Rewrites the boxes from the remembered EVPU values and does not read them again, since their
// text was written in the earlier unit.
void Fenric::OnUnitsChanged(OpaqueCocoaWindow* window) {
    for (int index = 0; index < kDistanceBoxCount; ++index)
        FenricItems::ShowDistance(window, kDistances[index].item, m_distanceValues[index]);
}

void Fenric::EnableDisable(OpaqueCocoaWindow* window) {
    const bool enable = FenricItems::PopupEntry(window, kStartEndMode) != kResetMode;
    for (long item = kStartBox; item <= kCentre; ++item)
        FenricItems::Enable(window, item, enable);
}

void Fenric::SetContextualText(OpaqueCocoaWindow* window) {
    // Taken from the window because m_config keeps the old choice until the dialog is copied.
    const bool both = Check(window, kUnderOwnPosition) != 0;
    SetCaption(window, kInnermost, both ? kInnermostBothID : kInnermostOneID);
    SetCaption(window, kOutermost, both ? kOutermostBothID : kOutermostOneID);
}

// Choosing an alignment implies common positioning and vertical positioning, so both are turned on
// along with the radio.
void Fenric::SetAlignRadioButtons(OpaqueCocoaWindow* window, long item) {
    TaviUtil::ZEPH_SetRadioButton(window, twobyte(item), twobyte(kInnermost), twobyte(kFixedDistanceRadio), 1);
    TaviUtil::ZEPH_SetRadioButton(window, twobyte(kCommon), twobyte(kAutomatic), twobyte(kCommon), 1);
    SetNewCheckBoxVal(window, kVertical, 1, 0);
}

int* Fenric::EditBoxValueHolder(OpaqueCocoaWindow*, long item) {
    const int index = DistanceIndex(item);
    if (index >= 0) return &m_distanceValues[index];
    TaviAppError("Fenric::EditBoxValueHolder", "The input cmdID is not an edit box.").Raise();
    return nullptr;
}

void Fenric::CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) {
    // Clearing a box moves no focus and changes no other item.
    if (value == 0) return;
    // When the command came from the distance box itself, the edit there is what ticked the check
    // box, and the focus stays put.
    if (LeadsToBox(item) && CommandItem() != item + 1) FenricItems::Focus(window, item + 1);
    if (item == kUnderOwnPosition) {
        TaviUtil::ZEPH_SetRadioButton(window, twobyte(kCommon), twobyte(kAutomatic), twobyte(kCommon), 1);
        SetNewCheckBoxVal(window, kVertical, 1, 0);
    }
}

void Fenric::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    // Without a window there are no controls to read, and the options stay as they are.
    if (!window) return;
    FenricItems::ReadDistances(window, m_config, kDistances);
    FenricItems::ReadChecks(window, m_config, kChecks);
    // The present word is handed in as the fallback, so a group with no radio on does not
    // overwrite it.
    m_config.commonMode = FenricItems::ReadRadio(window, kInnermost, kFixedDistanceRadio, m_config.commonMode);
    m_config.formatBracketMode =
        FenricItems::ReadRadio(window, kIgnoreFormat, kBracketByBeam, m_config.formatBracketMode);
    m_config.positioningKind = FenricItems::ReadRadio(window, kAutomatic, kCommon, m_config.positioningKind);
    m_config.startEndMode = FenricItems::PopupEntry(window, kStartEndMode);
}

void Fenric::ChooseStartEndMode(OpaqueCocoaWindow* window) {
    // Reset shows zero for start and end and ticks their boxes and the centre box, so what is
    // stored matches the mode.
    if (FenricItems::PopupEntry(window, kStartEndMode) == kResetMode) {
        SetNewEditBoxVal(window, kStartDistance, 0, kStartBox);
        SetNewEditBoxVal(window, kEndDistance, 0, kEndBox);
        SetNewCheckBoxVal(window, kCentre, 1, 0);
    }
    // Runs for every mode, because leaving reset has to enable the items again.
    EnableDisable(window);
}

void Fenric::ChooseAutomatic(OpaqueCocoaWindow* window) {
    // Ignores a further command for this radio while the sub-dialog is already being handled.
    if (m_inAutoPosDialog) return;
    m_inAutoPosDialog = true;
    // The click has turned this radio on; the one on besides it was the earlier choice.
    const twobyte before =
        TaviUtil::ZEPH_GetRadioButtonVal(window, twobyte(kAutomatic), twobyte(kCommon), twobyte(kAutomatic));
    TaviUtil::ZEPH_SetRadioButton(window, twobyte(kAutomatic), twobyte(kAutomatic), twobyte(kCommon), 1);
    SetNewCheckBoxVal(window, kVertical, 1, 0);
    // The dialog works on this object's own options, so a confirmed choice needs no copying here.
    FenricAutoPosDlg dialog(*this);
    DisplaySubDialog(window, dialog);
    // On cancel the earlier radio comes back: before counts from kAutomatic, so 1 selects the
    // radio after it, and a negative value means no other was on and automatic stays.
    if (!dialog.Confirmed() && before >= 0) {
        TaviUtil::ZEPH_SetRadioButton(window, twobyte(kAutomatic + before), twobyte(kAutomatic), twobyte(kCommon), 1);
        SetNewCheckBoxVal(window, kVertical, 1, 0);
    }
    m_inAutoPosDialog = false;
}

void Fenric::ChooseCommonMode(OpaqueCocoaWindow* window, long item) {
    if (item == kFixedDistanceBox) {
        // The radios follow only when the edit is reported as taken; otherwise the earlier
        // alignment stays selected.
        if (CheckAndUpdateEditBox(window, item, 0, 0)) SetAlignRadioButtons(window, kFixedDistanceRadio);
        return;
    }
    if (!FenricItems::RadioOn(window, item)) return;
    // Clicking the radio leads on to its box, but an edit that began in the box keeps the focus
    // where it is.
    if (item == kFixedDistanceRadio && CommandItem() != kFixedDistanceBox)
        FenricItems::Focus(window, kFixedDistanceBox);
    SetAlignRadioButtons(window, item);
}

// Seven ranges in general and five in reset mode, so whatever the two disabled boxes hold cannot
// block storing.
std::vector<TaviEditRange> Fenric::EditRangesInUse(OpaqueCocoaWindow* window) const {
    if (!window) return {}; // no window shown: no box is read (as when copying the window)
    // The start and end values are disabled, and not in use, in the reset mode.
    const bool reset = FenricItems::PopupEntry(window, kStartEndMode) == kResetMode;
    std::vector<TaviEditRange> ranges;
    for (const Binding& box : kDistances)
        if (!reset || (box.item != kStartDistance && box.item != kEndDistance))
            ranges.push_back(FenricItems::DistanceRange(box.item));
    return ranges;
}

tbool Fenric::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // A distance its word cannot hold is refused before anything is stored.
    if ((item == kApply || item == kClose || item == kSaveSettings) && !EditBoxesHeld(window)) return 1;
    if (IsPlainCheckBox(item)) {
        // The click has set the box already; the trigger follows its new state.
        SetNewCheckBoxVal(window, item, Check(window, item), 0);
        return 1;
    }
    const int distance = DistanceIndex(item);
    if (distance >= 0 && HasCheckBoxBefore(item)) {
        // The check box is the item just before, so an edit in 9 goes with box 8.
        CheckAndUpdateEditBox(window, item, item - 1, 0);
        return 1;
    }
    // Takes the alignment radios and the fixed distance box as one run of item numbers; the box
    // arrives here because HasCheckBoxBefore turned it away above.
    if (item >= kInnermost && item <= kFixedDistanceBox) {
        ChooseCommonMode(window, item);
        return 1;
    }
    switch (item) {
    case kApply:
        // Must come before OnDoPlugIn, whose closeAfterApply argument is read from the options and
        // would otherwise be the earlier setting.
        CopyDialogToConfigData(window);
        OnDoPlugIn(window, dismissed, m_config.closeAfterApply, DoAllDocuments());
        return 1;
    case kClose:
        return CloseFromButton(window, dismissed);
    case kSaveSettings:
        DoSaveSettingsDialog(window, 0, 0);
        return 1;
    case kStartEndMode:
        ChooseStartEndMode(window);
        return 1;
    case kAutomatic:
        ChooseAutomatic(window);
        return 1;
    case kCommon:
        TaviUtil::ZEPH_SetRadioButton(window, twobyte(kCommon), twobyte(kAutomatic), twobyte(kCommon), 1);
        SetNewCheckBoxVal(window, kVertical, 1, 0);
        return 1;
    case kUnderOwnPosition:
        SetNewCheckBoxVal(window, item, Check(window, item), 0);
        // Follows the box update because the captions are chosen from the state of that box.
        SetContextualText(window);
        return 1;
    case kIgnoreFormat:
    case kBracketByBeam:
        // Picking either mode also ticks the format and bracket option that the mode belongs to.
        TaviUtil::ZEPH_SetRadioButton(window, twobyte(item), twobyte(kIgnoreFormat), twobyte(kBracketByBeam), 1);
        SetNewCheckBoxVal(window, kFormatBracket, 1, 0);
        return 1;
    default:
        return 0;
    }
}
