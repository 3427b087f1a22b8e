// Bexal's window: the controls shown and read back, the chosen shape's values, the enable rules
// and the commands of its items.
#include "Bexal.h"

#include "host/functions.h"
#include "host/smart_shapes.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <array>

namespace {

// Connects the window's controls with the list of shapes, m_config and m_fields. Choosing a shape
// loads its values into the boxes, and EnableDisable then decides which boxes and buttons can be
// used. Apply and the two buttons first read the controls back, because the apply engine works
// from m_config and m_fields and not from the window. Afterwards the list is shown anew, which
// loads the boxes again from the selected shape. Two copies of each listed shape exist, in
// m_shapes and in the popup, and both are updated together.
constexpr ufourbyte kVersion = kHostInterfaceVersion;
// The warning about shapes anchored to notes has been shown in this run of the host.
bool s_noteAttachedWarningShown = false;

void EnableItem(OpaqueCocoaWindow* window, long item, bool enable) {
    FX_EnableDlgItem(window, twobyte(item), enable ? 1 : 0, kVersion);
}

void ShowItem(OpaqueCocoaWindow* window, long item, bool show) {
    FX_ShowHideDlgItem(window, twobyte(item), show ? 1 : 0, kVersion);
}

// The two entry-only types count as anchored even without an attachment. Here the answer rules
// only whether the make-horizontal button can be used.
bool EntryAnchored(const TaviSmartShape& shape) {
    return shape.IsAttachedToEntries() || shape.shapeType == kSmartShapeEntryOnly38 ||
           shape.shapeType == kSmartShapeEntryOnly39;
}

// A position in a measure is not before its start: the record keeps it unsigned. (A position typed
// in EDU is refused below 0; a beat value before the measure comes here.)
fourbyte ToPosition(int value) {
    return std::max(value, 0);
}

// The box takes the state it shows as its remembered value.
void TakeShownState(TaviCheckBox& box) {
    box.SetValue(box.GetValueFromControl());
}

} // namespace

// ---- Opening ----

tbool Bexal::OnInitializeWindow(OpaqueCocoaWindow* window) {
    // The option controls take their state from m_config before anything reads them back;
    // SaveWindowSettings would otherwise store states that were not set from the options.
    const BexalConfig& config = m_config;
    m_popup.InitializeDisplay(window, 1, 1);
    m_listUnattached.InitializeDisplay(window, config.listUnattached ? 1 : 0, 1);
    m_listAttached.InitializeDisplay(window, config.listAttached ? 1 : 0, 1);
    m_leftMeasure.InitializeDisplay(window, 0, 0);
    m_rightMeasure.InitializeDisplay(window, 0, 0);
    m_leftPos.InitializeDisplay(window, 0, 0);
    m_rightPos.InitializeDisplay(window, 0, 0);
    m_leftFormat.InitializeDisplay(window, 1, 1);
    m_rightFormat.InitializeDisplay(window, 1, 1);
    m_leftX.InitializeDisplay(window, 0, 1);
    m_leftY.InitializeDisplay(window, 0, 1);
    m_rightX.InitializeDisplay(window, 0, 1);
    m_rightY.InitializeDisplay(window, 0, 0);
    m_keepVertical.InitializeDisplay(window, config.keepVertical ? 1 : 0, 1);
    m_applyHorizontal.InitializeDisplay(window, config.applyHorizontal ? 1 : 0, 1);
    m_horizontalTargets.InitializeDisplay(window, config.horizontalTargets, 1);
    m_ends.InitializeDisplay(window, config.ends, 1);
    m_applyVertical.InitializeDisplay(window, config.applyVertical ? 1 : 0, 1);
    m_verticalTargets.InitializeDisplay(window, config.verticalTargets, 1);
    SetMakeHorzCaption(window);
    ShowItem(window, kEditableMark, true);
    OnSelectionChanged(window);
    StartTimer(window);
    return 1;
}

void Bexal::SetMakeHorzCaption(OpaqueCocoaWindow* window) {
    std::array<eUniChar16, 256> caption{};
    TaviUtil::ZEPH_GetUtf16StringFromID(caption.data(), caption.size(), kMakeHorizontalCaptionID);
    FX_SetDlgString_UTF16(window, kMakeHorizontal, caption.data(), kVersion);
}

// ---- The list and the chosen shape ----

void Bexal::OnPopulateShapeList(OpaqueCocoaWindow* window, size_t position) {
    if (m_shapes.empty()) {
        m_popup.Clear();
    } else {
        m_popup.Populate(m_shapes, int(std::min<size_t>(position, m_shapes.size())));
    }
    // Taken from the popup and not from position, because the popup may have held the position to
    // its entry count. A negative value becomes 0, no selection.
    m_selected = size_t(std::max(m_popup.Value(), 0));
    if (m_popup.NumItemsInControl() > 0) OnShapeSelect(window);
    // OnShapeSelect ends with this call as well, but an empty list does not get there and its
    // controls must still be disabled.
    EnableDisable(window);
}

void Bexal::RebuildShapeList(OpaqueCocoaWindow* window) {
    // The options are read back before the search, so that a list option just clicked counts in
    // the new list.
    SaveWindowSettings(window);
    // The place in the list is kept, not the shape: after shapes come or go, the same number may
    // stand for another one.
    const size_t keep = size_t(std::max(m_popup.Value(), 1));
    FindSmartShapes();
    OnPopulateShapeList(window, keep);
}

// Hands out a copy whose end points are prepared for showing; the listed shape stays as it is. On
// false the caller's shape is left untouched.
bool Bexal::ChosenShape(TaviSmartShape& shape) const {
    if (m_selected < 1 || m_selected > m_shapes.size()) return false;
    shape = m_shapes[m_selected - 1];
    shape.PrepareEndPointsForEditing(0);
    return true;
}

void Bexal::OnShapeSelect(OpaqueCocoaWindow* window) {
    m_selected = size_t(std::max(m_popup.Value(), 0));
    if (m_selected < 1 || m_selected > m_shapes.size()) return;
    // A shape deleted meanwhile (another window, an undo) is shown as listed.
    TaviSmartShape reloaded(m_shapes[m_selected - 1]);
    reloaded.SetLoaded(0);
    if (reloaded.Load()) {
        // Both copies are replaced, so that the popup and m_shapes keep describing the same
        // record.
        m_shapes[m_selected - 1] = reloaded;
        m_popup.SetDataValue(int(m_selected), reloaded);
    }
    TaviSmartShape shape(m_shapes[m_selected - 1]);
    shape.PrepareEndPointsForEditing(0);
    // The staves have no box of their own. They are remembered for OnMeasureEdited and
    // OnFormatChosen, which need them to show a position again.
    m_leftStaff = shape.left.staff;
    m_rightStaff = shape.right.staff;
    m_leftMeasure.SetValue(shape.LeftMeasure());
    // The context goes before the value, since format, measure and staff decide how the position
    // is written in the box.
    m_leftPos.SetDisplayContext(m_leftFormat.Value(), shape.LeftMeasure(), m_leftStaff);
    m_leftPos.SetValue(shape.LeftStaffEDU());
    m_leftX.SetValue(shape.LeftX());
    m_leftY.SetValue(shape.LeftY());
    m_rightMeasure.SetValue(shape.RightMeasure());
    m_rightPos.SetDisplayContext(m_rightFormat.Value(), shape.RightMeasure(), m_rightStaff);
    m_rightPos.SetValue(shape.RightStaffEDU());
    m_rightX.SetValue(shape.RightX());
    m_rightY.SetValue(shape.RightY());
    // An error from the calls above is dealt with here. Left pending, it would make a later
    // ApplyChanges end as failed, because that checks for a pending error after its loop.
    Tavi::HandleException();
    EnableDisable(window);
}

void Bexal::EnableDisable(OpaqueCocoaWindow* window) {
    const bool any = m_popup.NumItemsInControl() > 0;
    m_popup.Enable(any);
    EnableItem(window, kApply, any);
    // The choice of ends is used only when horizontal changes go to other shapes, so it follows
    // that box.
    m_ends.Enable(m_applyHorizontal.GetValueFromControl() != 0);
    TaviSmartShape shape;
    // Without a shape the value boxes and both buttons are off, and the mark for editable shapes
    // is shown just as for an editable one.
    if (!any || !ChosenShape(shape)) {
        for (TaviGenericControl* edit : Edits())
            edit->Enable(0);
        EnableItem(window, kMakeHorizontal, false);
        EnableItem(window, kFlip, false);
        ShowItem(window, kEditableMark, true);
        return;
    }
    const bool editable = shape.IsEditable() != 0;
    m_leftX.Enable(editable);
    m_leftY.Enable(editable);
    m_rightX.Enable(editable);
    // While the vertical distance is kept, the right height is not typed but moved along by
    // OnLeftYEdited.
    m_rightY.Enable(editable && shape.SlopeChangeAllowed() && m_keepVertical.GetValueFromControl() == 0);
    // Asked apart from IsEditable: a shape may take new offsets while its measures and positions
    // must stay.
    const bool anchors = shape.AnchorChangeAllowed() != 0;
    m_leftMeasure.Enable(anchors);
    m_leftPos.Enable(anchors);
    m_rightMeasure.Enable(anchors);
    m_rightPos.Enable(anchors);
    EnableItem(window, kMakeHorizontal, !EntryAnchored(shape));
    // The same condition as in OnFlip, so the button is offered only where the flip would not
    // return at once.
    EnableItem(window, kFlip, shape.Kind() == TaviSmartShape::kWholeShape && shape.FlipType() != shape.shapeType);
    ShowItem(window, kEditableMark, editable);
    if (!editable && shape.SpansSystem()) DoNoteAttachedWarning();
}

void Bexal::DoNoteAttachedWarning() {
    if (s_noteAttachedWarningShown) return;
    // Set before the alert opens, so a call that arrives while it is on screen does not open a
    // second one. EnableDisable runs after many events and would otherwise repeat the warning.
    s_noteAttachedWarningShown = true;
    TaviAlert::AlertStrIDCheckAgain(this, ShownWindow(), 0, kNoteAttachedWarningID);
}

// ---- Reading back ----

void Bexal::SaveWindowSettings(OpaqueCocoaWindow*) {
    m_config.listUnattached = int16_t(m_listUnattached.GetValueFromControl() ? 1 : 0);
    m_config.listAttached = int16_t(m_listAttached.GetValueFromControl() ? 1 : 0);
    m_config.applyHorizontal = int16_t(m_applyHorizontal.GetValueFromControl() ? 1 : 0);
    m_config.horizontalTargets = int16_t(m_horizontalTargets.Value());
    m_config.ends = int16_t(m_ends.Value());
    m_config.applyVertical = int16_t(m_applyVertical.GetValueFromControl() ? 1 : 0);
    m_config.verticalTargets = int16_t(m_verticalTargets.Value());
    m_config.keepVertical = int16_t(m_keepVertical.GetValueFromControl() ? 1 : 0);
}

// Most values are narrowed to 16 bits here. OnCommandExecute therefore calls EditBoxesHeld first,
// which can refuse the command before a number is cut.
void Bexal::ReadFields() {
    m_fields.leftMeasure = twobyte(m_leftMeasure.Value());
    m_fields.leftPos = ToPosition(m_leftPos.Value());
    m_fields.leftX = twobyte(m_leftX.Value());
    m_fields.leftY = twobyte(m_leftY.Value());
    m_fields.rightMeasure = twobyte(m_rightMeasure.Value());
    m_fields.rightPos = ToPosition(m_rightPos.Value());
    m_fields.rightX = twobyte(m_rightX.Value());
    m_fields.rightY = twobyte(m_rightY.Value());
}

void Bexal::OnUnitsChanged(OpaqueCocoaWindow*) {
    // Setting the remembered value again makes each box show the same distance in the new unit.
    for (TaviEditEVPUUnits* edit : {&m_leftX, &m_leftY, &m_rightX, &m_rightY})
        edit->SetValue(edit->LastValue());
}

std::vector<TaviEditRange> Bexal::EditRangesInUse(OpaqueCocoaWindow*) const {
    TaviSmartShape shape;
    // With no shape to write to, there are no limits to report.
    if (m_popup.NumItemsInControl() <= 0 || !ChosenShape(shape)) return {};
    std::vector<TaviEditRange> ranges;
    // The right height is written also while it only follows the left one (its box disabled).
    if (shape.IsEditable())
        for (const long item : {kLeftX, kLeftY, kRightX, kRightY})
            ranges.push_back({item, INT16_MIN, INT16_MAX, true});
    // Measures and positions are not written to such a shape, as SetAnchors returns early for it,
    // so its position boxes add no range.
    if (!shape.AnchorChangeAllowed()) return ranges;
    // A position shown as a beat is converted through its measure; one typed in EDU goes to the
    // record as it stands.
    for (const TaviEditTimeEDU* position : {&m_leftPos, &m_rightPos})
        if (position->Mode() == TaviEditTimeEDU::kEDU) ranges.push_back({position->ItemID(), 0, INT32_MAX});
    return ranges;
}

// ---- Commands ----

void Bexal::StoreOnClose(OpaqueCocoaWindow* window) {
    SaveWindowSettings(window);
}

tbool Bexal::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // The values of the chosen shape are refused before anything is written when a box in use
    // holds a number its record cannot.
    if ((item == kApply || item == kMakeHorizontal || item == kFlip) && !EditBoxesHeld(window)) return 1;
    switch (item) {
    case kApply:
        // Options and fields are both read before the run, which does not look at the controls.
        // The list is rebuilt afterwards whatever the result, so it shows what the score now
        // holds.
        SaveWindowSettings(window);
        ReadFields();
        OnDoPlugIn(window, dismissed, 0, DoAllDocuments());
        RebuildShapeList(window);
        return 1;
    case kClose:
        return CloseFromButton(window, dismissed);
    case kShapePopup:
        if (m_popup.OnEvent(Notification())) OnShapeSelect(window);
        return 1;
    case kLeftMeasure:
        OnMeasureEdited(m_leftMeasure, m_leftPos, m_leftStaff);
        return 1;
    case kRightMeasure:
        OnMeasureEdited(m_rightMeasure, m_rightPos, m_rightStaff);
        return 1;
    case kLeftFormat:
        OnFormatChosen(m_leftFormat, m_leftPos);
        return 1;
    case kRightFormat:
        OnFormatChosen(m_rightFormat, m_rightPos);
        return 1;
    case kLeftPos:
    case kRightPos:
        (item == kLeftPos ? m_leftPos : m_rightPos).OnEditEvent();
        return 1;
    case kLeftX:
    case kRightX:
        (item == kLeftX ? m_leftX : m_rightX).OnEditEvent();
        return 1;
    case kLeftY:
        OnLeftYEdited(window);
        return 1;
    case kMakeHorizontal:
    case kFlip:
        OnButtonAction(window, item);
        return 1;
    case kApplyHorizontal:
    case kKeepVertical:
        // Both boxes decide whether other controls can be used: the first the choice of ends, the
        // second the right height.
        TakeShownState(item == kApplyHorizontal ? m_applyHorizontal : m_keepVertical);
        EnableDisable(window);
        return 1;
    case kListUnattached:
    case kListAttached:
        TakeShownState(item == kListUnattached ? m_listUnattached : m_listAttached);
        RebuildShapeList(window);
        return 1;
    case kApplyVertical:
        TakeShownState(m_applyVertical);
        return 1;
    case kHorizontalTargets:
        OnTargetsChosen(window, m_horizontalTargets, m_applyHorizontal);
        return 1;
    case kVerticalTargets:
        OnTargetsChosen(window, m_verticalTargets, m_applyVertical);
        return 1;
    default:
        break;
    }
    // The choices of ends have consecutive item numbers and are handled as one group; 0 reports an
    // item that was not handled here.
    if (item < kEndsFirst || item > kEndsLast) return 0;
    m_ends.OnButtonHit(twobyte(item));
    return 1;
}

void Bexal::OnMeasureEdited(TaviEditMeasText& measure, TaviEditTimeEDU& position, twobyte staff) {
    if (!measure.OnEditEvent()) return;
    // The position keeps its number and is only written anew, now through the measure just typed.
    position.SetDisplayContext(position.Mode(), twobyte(measure.LastValue()), staff);
    position.SetValue(position.LastValue());
}

void Bexal::OnFormatChosen(TaviPopupListInt<int>& format, TaviEditTimeEDU& position) {
    if (!format.OnEvent(Notification())) return;
    // The side is recognised by the address of the box, so position must be one of the two members
    // and not a copy.
    const TaviEditMeasText& measure = &position == &m_leftPos ? m_leftMeasure : m_rightMeasure;
    const twobyte staff = &position == &m_leftPos ? m_leftStaff : m_rightStaff;
    position.SetDisplayContext(format.Value(), twobyte(measure.LastValue()), staff);
    position.SetValue(position.LastValue());
}

// With the vertical distance kept (or the right height not editable) the right end follows.
void Bexal::OnLeftYEdited(OpaqueCocoaWindow*) {
    // Taken before OnEditEvent, which updates the remembered value. A left height going from 10 to
    // 16 moves a right height of 30 to 36.
    const int previous = m_leftY.LastValue();
    if (!m_leftY.OnEditEvent()) return;
    if (m_keepVertical.GetValueFromControl() != 0 || !m_rightY.Enabled())
        m_rightY.SetValue(m_rightY.Value() + (m_leftY.LastValue() - previous));
}

void Bexal::OnTargetsChosen(OpaqueCocoaWindow* window, TaviPopupListInt<int>& targets, TaviCheckBox& apply) {
    if (!targets.OnEvent(Notification())) return;
    // Choosing targets switches on the matching option, as the choice has no effect without it.
    // Item states are then set again, because the choice of ends depends on the horizontal option.
    apply.SetValue(1);
    EnableDisable(window);
}

void Bexal::OnButtonAction(OpaqueCocoaWindow* window, long item) {
    SaveWindowSettings(window);
    ReadFields();
    if (item == kMakeHorizontal) {
        TaviSmartShape shape;
        // The same rule as in OnMakeHorizontal, here for the boxes: the last piece of a shape
        // keeps its right height, other shapes keep their left. Both places must change together,
        // or the window and the record would differ.
        const bool lastPiece = ChosenShape(shape) && shape.Kind() == TaviSmartShape::kLastSystemPiece;
        if (lastPiece) {
            m_leftY.SetValue(m_rightY.Value());
        } else {
            m_rightY.SetValue(m_leftY.Value());
        }
        OnMakeHorizontal();
    } else {
        OnFlip();
    }
    // AfterButton has already searched again and corrected m_selected, so only the popup and the
    // boxes need filling. If OnFlip returned early, this shows the unchanged list again.
    OnPopulateShapeList(window, m_selected);
}
