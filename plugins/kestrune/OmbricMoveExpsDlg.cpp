// The expression move window, its moves of expressions and smart-shape ends, and its launcher.
#include "OmbricMoveExpsDlg.h"

#include "Ombric.h"

#include "host/functions.h"
#include "host/smart_shapes.h"
#include "markings/TaviScoreExpr.h"
#include "markings/TaviSmartShape.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"

#include <array>

namespace {

constexpr fourbyte kNoTargetMeasureAlertID = 21426;
// The units of the position fields: beats of the measure, or EDU.
constexpr std::array<int, 2> kUnits = {TaviEditTimeEDU::kBeats, TaviEditTimeEDU::kEDU};
// Must keep the order of kUnits, since a popup's entries are filled from here and its data values
// from there.
constexpr std::array<const char16_t*, 2> kUnitNames = {u"Beats", u"EDU"};
// Smart shapes that are never moved: shapes anchored to entries (by type, or by the attachment
// bits of their flags).
constexpr twobyte kEntryOnlyTypes[] = {kSmartShapeEntryOnly38, kSmartShapeEntryOnly39};
// Either bit alone is enough to keep a shape in place.
constexpr ufourbyte kFixedShapeFlags = 0x40000000 | 0x10000000;
// The most items one walk over a measure looks at.
constexpr int kMaxSteps = 0x7FFF;

// The sign is checked apart from the record because the cast would turn a negative number into a
// large positive one.
bool MeasureExists(twobyte measure) {
    TaviMeas record(utwobyte(measure), 0);
    return measure > 0 && record.Load();
}

bool IsFixedShape(const TaviSmartShape& shape) {
    for (const twobyte type : kEntryOnlyTypes)
        if (shape.shapeType == type) return true;
    return (shape.flags & kFixedShapeFlags) != 0;
}

} // namespace

// The three choices are static, so a window opened later starts with those of the last Apply.
twobyte OmbricMoveExpsDlg::g_doExpressions = 1;
twobyte OmbricMoveExpsDlg::g_doSmartShapes = 1;
twobyte OmbricMoveExpsDlg::g_doAllInRange = 1;

OmbricMoveExpsDlg::OmbricMoveExpsDlg(Ombric& owner, const eUniChar16* name)
    : OmbricModelessDialog(owner, kResourceID, name, 0, 0),
      m_fromUnit(kFromUnitItem, twobyte(kUnits.size()), 0, kUnits.data(), 0, 0),
      m_toUnit(kToUnitItem, twobyte(kUnits.size()), 0, kUnits.data(), 0, 0) {
    // The invocation's region is the window's first selection.
    m_selection.Init(&owner.WorkRegion());
    // The owner may be used only while the constructor runs, so everything needed from it is
    // copied here.
    m_realSelection = !owner.NoSelection();
    PointsFrom(m_selection);
}

// Changes the members alone; the fields show the new points after ShowPoints.
void OmbricMoveExpsDlg::SetPoints(twobyte fromMeasure, fourbyte fromPos, twobyte toMeasure, fourbyte toPos) {
    m_fromMeasure = fromMeasure;
    m_fromPos = fromPos;
    m_toMeasure = toMeasure;
    m_toPos = toPos;
}

void OmbricMoveExpsDlg::SetSelection(const EREGION& selection, bool real, bool allInRangeEnabled) {
    m_selection.Init(&selection);
    m_realSelection = real;
    // Sets directly what CopyDialogToMembers otherwise takes from the state of the check box.
    m_allInRangeEnabled = twobyte(allInRangeEnabled);
}

// The From point is the start of the selection, and the To point lies in its end measure at the
// position NextDuraPos gives.
void OmbricMoveExpsDlg::PointsFrom(const TaviRegion& selection) {
    SetPoints(selection.start.meas, selection.start.pos, selection.end.meas, selection.NextDuraPos());
}

void OmbricMoveExpsDlg::ShowPoints() {
    const twobyte fromStaff = m_selection.Slot2Inst(m_selection.start.slot);
    const twobyte toStaff = m_selection.Slot2Inst(m_selection.end.slot);
    m_fromMeasureEdit.SetValue(m_fromMeasure);
    m_toMeasureEdit.SetValue(m_toMeasure);
    // Unit, measure and staff are set before the values below, which are EDU and are displayed in
    // that context. From uses the staff of the first slot, To that of the last.
    m_fromPosition.SetDisplayContext(m_fromUnit.DataValue(m_fromUnit.Value()), m_fromMeasure, fromStaff);
    m_toPosition.SetDisplayContext(m_toUnit.DataValue(m_toUnit.Value()), m_toMeasure, toStaff);
    m_fromPosition.SetValue(int(m_fromPos));
    m_toPosition.SetValue(int(m_toPos));
}

tbool OmbricMoveExpsDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    // The popups are set up before ShowPoints, which reads the chosen units from them.
    for (TaviPopupListInt<int>* popup : {&m_fromUnit, &m_toUnit}) {
        popup->InitializeDisplay(window, 0, 1);
        popup->ClearControl();
        for (const char16_t* name : kUnitNames)
            popup->AddItemToControl(reinterpret_cast<const eUniChar16*>(name));
        popup->SetValue(1);
    }
    m_fromMeasureEdit.InitializeDisplay(window, m_fromMeasure, 1);
    m_toMeasureEdit.InitializeDisplay(window, m_toMeasure, 1);
    m_fromPosition.InitializeDisplay(window, 0, 1);
    m_toPosition.InitializeDisplay(window, 0, 1);
    ShowPoints();
    m_expressions.InitializeDisplay(window, g_doExpressions, 1);
    m_smartShapes.InitializeDisplay(window, g_doSmartShapes, 1);
    m_allInRange.InitializeDisplay(window, g_doAllInRange, 1);
    m_partNote.InitializeDisplay(window, 0, 1);
    m_apply.InitializeDisplay(window, 0, 1);
    // Reads the check boxes, so it has to follow their initialization.
    EnableDisable();
    StartTimer(window);
    return 1;
}

void OmbricMoveExpsDlg::OnSelectionChanged(OpaqueCocoaWindow*) {
    // With no document open, the points and controls stay as they were.
    if (TaviDoc::Current().GetDocumentID() == 0) return;
    EREGION selection{}, whole{};
    const bool real = GetWorkRegionFromCurrentSelection(&selection, &whole) != 0;
    // Without a selection the whole region stands in, and m_realSelection keeps range mode off.
    m_selection.Init(real ? &selection : &whole);
    m_realSelection = real;
    PointsFrom(m_selection);
    ShowPoints();
    EnableDisable();
}

// Range mode needs a real selection inside one measure that also holds the From point, because the
// moves walk the records of the From measure alone. A selection from measure 3 to 4 therefore
// disables the box.
bool OmbricMoveExpsDlg::AllInRangeAllowed() const {
    return m_realSelection && m_selection.start.meas == m_selection.end.meas &&
           m_selection.ContainsBeatLocation(m_fromMeasure, m_fromPos, 1);
}

void OmbricMoveExpsDlg::EnableDisable() {
    const bool document = TaviDoc::Current().GetDocumentID() != 0;
    // Part ID 0 is the score; Apply is off in a part, and also when both kinds of item are
    // unticked.
    const bool score = document && FX_GetCurrentPartID(kHostInterfaceVersion) == 0;
    const bool boxes = m_expressions.GetValueFromControl() != 0 || m_smartShapes.GetValueFromControl() != 0;
    m_apply.Enable(twobyte(score && boxes));
    m_allInRange.Enable(twobyte(AllInRangeAllowed()));
    // The last argument is 0 only when a document is open and a part is being viewed.
    TaviUtil::ZEPH_SetDlgItemAttributes(m_partNote.Window(), kPartNoteItem, -1, twobyte(!document || score));
}

// Reads the field and not m_toMeasure, which is not updated until this check has passed. A missing
// From measure is not reported here; DoPlugIn then moves nothing.
bool OmbricMoveExpsDlg::Validate() {
    if (MeasureExists(twobyte(m_toMeasureEdit.GetValueFromControl()))) return true;
    TaviAlert::AlertStrIDCheckAgain(this, ShownWindow(), TaviAlert::kOkOnly, kNoTargetMeasureAlertID);
    return false;
}

void OmbricMoveExpsDlg::CopyDialogToMembers() {
    m_fromMeasure = twobyte(m_fromMeasureEdit.GetValueFromControl());
    m_fromPos = m_fromPosition.GetValueFromControl();
    m_toMeasure = twobyte(m_toMeasureEdit.GetValueFromControl());
    m_toPos = m_toPosition.GetValueFromControl();
    // Whether the box is enabled is kept apart from whether the user ticked it, so a disabled box
    // does not lose the user's choice. DoPlugIn asks for both.
    m_allInRangeEnabled = m_allInRange.Enabled();
    g_doExpressions = twobyte(m_expressions.GetValueFromControl() != 0);
    g_doSmartShapes = twobyte(m_smartShapes.GetValueFromControl() != 0);
    g_doAllInRange = twobyte(m_allInRange.UserSelectedValue() != 0);
}

tbool OmbricMoveExpsDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case kApplyItem:
        // A failed check leaves the members and the static choices unchanged.
        if (!Validate()) return 1;
        CopyDialogToMembers();
        OnDoPlugIn(window, dismissed, 0, 0);
        return 1;
    case kCloseItem:
        return CloseFromButton(window, dismissed);
    case kFromMeasureItem:
    case kToMeasureItem:
    case kFromUnitItem:
    case kToUnitItem:
        // The position is shown again in the new measure or unit.
        m_fromPos = m_fromPosition.GetValueFromControl();
        // The positions are read before ShowPoints changes the display context. The members stay
        // in EDU, so a change of unit alters what is shown and not the point.
        m_toPos = m_toPosition.GetValueFromControl();
        m_fromMeasure = twobyte(m_fromMeasureEdit.GetValueFromControl());
        m_toMeasure = twobyte(m_toMeasureEdit.GetValueFromControl());
        ShowPoints();
        EnableDisable();
        return 1;
    case kFromPositionItem:
    case kToPositionItem:
        m_fromPos = m_fromPosition.GetValueFromControl();
        m_toPos = m_toPosition.GetValueFromControl();
        // AllInRangeAllowed depends on the From position just copied, so the box may change state.
        EnableDisable();
        return 1;
    case kExpressionsItem:
    case kSmartShapesItem:
    case kAllInRangeItem: {
        TaviCheckBox& box = item == kExpressionsItem   ? m_expressions
                            : item == kSmartShapesItem ? m_smartShapes
                                                       : m_allInRange;
        box.SetValue(box.GetValueFromControl());
        // The range box has no influence on the state of the other controls, unlike the two boxes
        // Apply depends on.
        if (item != kAllInRangeItem) EnableDisable();
        return 1;
    }
    default:
        return 1;
    }
}

bool OmbricMoveExpsDlg::Target(twobyte staff, fourbyte offset, bool keepMeasureEnd, twobyte& measure,
                               fourbyte& position) const {
    // Starts at the To point and shifts by the offset, so an item 512 EDU after From lands 512 EDU
    // after To, possibly in another measure. If the shift fails, measure and position are left
    // untouched.
    TaviRegion point(staff, 0, m_toMeasure, m_toPos);
    if (!point.ShiftByDura(offset, tbool(keepMeasureEnd))) return false;
    measure = point.start.meas;
    position = point.start.pos;
    return true;
}

// Walks the expressions of the From measure by incidence. Those assigned through a staff list, or
// on a staff outside the selection, stay where they are; range mode takes what the selection
// contains, the other mode what sits exactly at the From point.
void OmbricMoveExpsDlg::MoveExpressions(bool rangeMode) {
    twobyte inci = 0;
    // The steps are bounded separately because the incidence does not rise after each move.
    for (int step = 0; step < kMaxSteps; ++step) {
        TaviScoreExpr expr(nullptr, nullptr, utwobyte(m_fromMeasure), inci);
        if (!expr.Load()) return;
        const twobyte slot = m_selection.Inst2Slot(expr.staff);
        const bool moves = expr.ExistsInCurrentStaffView() && expr.staffList == 0 && slot != 0 &&
                           m_selection.SlotIsValid(slot) &&
                           (rangeMode ? m_selection.ContainsBeatLocation(m_fromMeasure, expr.EDUPosition(), 1)
                                      : expr.IsAtEDUPosition(m_fromPos));
        twobyte measure = 0;
        fourbyte position = 0;
        // With From at 1024 and an expression at 1536 the offset is 512, which keeps the spacing
        // within the range. Outside range mode the expression goes to the To point itself.
        const fourbyte offset = rangeMode ? expr.EDUPosition() - m_fromPos : 0;
        // A To position equal to the measure's duration means its end, and Target is asked to keep
        // it there instead of passing into the next measure.
        const bool keepEnd = m_toPos == FX_GetMeasureDuration(expr.staff, m_toMeasure, kHostInterfaceVersion);
        if (!moves || !Target(expr.staff, offset, keepEnd, measure, position)) {
            ++inci;
            continue;
        }
        expr.SetEDUPosition(position);
        if (measure == m_fromMeasure) {
            // Nothing leaves the measure here, so the walk steps on whether or not the commit
            // succeeds.
            if (expr.Commit()) expr.SetOrResetFlag();
            ++inci;
            continue;
        }
        // Into another measure: a copy there, then the old placement goes (the next one moves
        // down into its incidence). A copy that fails leaves the old placement where it was; an
        // old placement that cannot go stops the move, which would else show the expression twice.
        TaviScoreExpr moved(nullptr, nullptr, utwobyte(measure), -1);
        // The casts limit the copy to the MyExpressionAssign part, so members that TaviScoreExpr
        // itself adds keep the values moved was built with.
        static_cast<MyExpressionAssign&>(moved) = static_cast<const MyExpressionAssign&>(expr);
        // After a copy and a delete the incidence stays: when number 1 of 0, 1, 2 goes, the old 2
        // is read next as 1.
        if (!moved.Commit()) {
            ++inci;
        } else if (!expr.DeleteMeasOther()) {
            TaviDeleteEDataFailed("OmbricMoveExpsDlg::MoveExpressions", expr.GetTag()).Raise();
            return;
        }
        moved.SetOrResetFlag();
    }
}

// Goes through the shape records of the From measure and moves each end on its own, so a shape
// with one chosen end is stretched or shortened, while one with both ends chosen moves as a whole.
void OmbricMoveExpsDlg::MoveSmartShapeEnds(bool rangeMode) {
    twobyte inci = 0;
    for (int step = 0; step < kMaxSteps; ++step) {
        TaviSmartShapeMeasSimple record(utwobyte(m_fromMeasure), inci);
        if (!record.Load()) return;
        TaviSmartShape shape(utwobyte(record.shapeID));
        // Bit 1 stands for the left end and bit 2 for the right, so 3 moves both. Shapes that fail
        // to load or are fixed get 0 and are passed over.
        const twobyte ends =
            !shape.IsLoaded() || IsFixedShape(shape)
                ? twobyte(0)
                : (rangeMode ? shape.RegionContainsEndpoint(m_selection, 1)
                             : shape.IsEndpointMusicPoint(m_fromMeasure, ufourbyte(m_fromPos), m_selection));
        if (ends == 0) {
            ++inci;
            continue;
        }
        twobyte measure = 0;
        fourbyte position = 0;
        if (ends & 1) {
            // Both ends are measured from the same From point, so moving the two together keeps
            // their distance.
            const fourbyte offset = rangeMode ? shape.LeftGlobalEDU() - m_fromPos : 0;
            const bool keepEnd = m_toPos == FX_GetMeasureDuration(shape.left.staff, m_toMeasure, kHostInterfaceVersion);
            // An end without a valid target keeps its place, and the other may still move.
            if (Target(shape.left.staff, offset, keepEnd, measure, position)) {
                shape.left.measure = measure;
                shape.SetLeftGlobalEDU(position);
            }
        }
        if (ends & 2) {
            const fourbyte offset = rangeMode ? shape.RightGlobalEDU() - m_fromPos : 0;
            // The right end asks to keep a measure end in each case, whereas the left does so only
            // when the To point is itself a measure end.
            if (Target(shape.right.staff, offset, true, measure, position)) {
                shape.right.measure = measure;
                shape.SetRightGlobalEDU(position);
            }
        }
        const bool committed = shape.Commit() != 0;
        // A shape that left the measure took its record along: the next one moved down into its place.
        const bool left = shape.left.measure > m_fromMeasure || shape.right.measure < m_fromMeasure;
        // With From measure 5, a shape now spanning 6 to 7 has left and the index stays. One
        // spanning 4 to 6 still crosses measure 5, so the walk steps on, as it does after a failed
        // commit.
        if (!committed || !left) ++inci;
    }
}

twobyte OmbricMoveExpsDlg::DoPlugIn(EREGION*, EREGION*) {
    // Equal points would move nothing, so no record is touched.
    if (m_fromMeasure == m_toMeasure && m_fromPos == m_toPos) return 0;
    if (!MeasureExists(m_fromMeasure)) return 0;
    // A tick left from an earlier selection has no effect while the box is disabled.
    const bool rangeMode = m_allInRangeEnabled && g_doAllInRange;
    if (g_doExpressions) MoveExpressions(rangeMode);
    // A failed delete in MoveExpressions leaves an error pending, and the smart shapes are then
    // left alone.
    if (ErrorPending()) return 0;
    if (g_doSmartShapes) MoveSmartShapeEnds(rangeMode);
    return 1;
}

twobyte Ombric::MoveExpressions() {
    // The command's own name string also names the window, which owns itself after this call.
    OmbricModelessDialog::Launch<OmbricMoveExpsDlg>(*this, kCommandNameBase + kMoveExpressions);
    return 0;
}
