// Bexal: the apply engine and the flip and make-horizontal buttons.
#include "Bexal.h"

#include "host/functions.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"

#include <algorithm>

namespace {

// Writes the values in m_fields to the selected shape and, if the options ask for it, to other
// listed shapes, all within one edit. ApplyChanges turns the two positions into global ones, opens
// the edit, sends the shapes through ApplyTo and closes through FinishApply. The two buttons first
// alter the listed copy or m_fields, then take the same path without a reload. m_selected counts
// from 1 into m_shapes, with 0 for no selection, and m_fields must be filled beforehand.
constexpr const char* kWhere = "tbool Bexal::ApplyChanges(const tbool, const ESTRID)";

bool Targets(twobyte choice, bool sameType) {
    return choice == BexalConfig::kEveryShape || sameType;
}

} // namespace

tbool Bexal::ApplyChanges(tbool reload, fourbyte undoStringID) {
    if (m_selected < 1 || m_selected > m_shapes.size()) return 0;
    const bool toOthers = reload && (m_config.applyHorizontal || m_config.applyVertical);
    // A scratch copy that is not committed: it converts the staff positions to global ones for
    // SetAnchors and serves ApplyTo as the type to compare with.
    TaviSmartShape chosen(m_shapes[m_selected - 1]);
    chosen.SetLeftStaffEDU(m_fields.leftPos);
    chosen.SetRightStaffEDU(m_fields.rightPos);
    m_leftG = chosen.LeftGlobalEDU();
    m_rightG = chosen.RightGlobalEDU();
    // With shape 3 of 5 selected this gives 1 to 5 when others are included, otherwise 3 to 3.
    const size_t first = toOthers ? 1 : m_selected;
    const size_t last = toOthers ? m_shapes.size() : m_selected;
    // The edit must be open before anything is written: a refused edit ends the command with its
    // error, and nothing is changed or closed.
    twobyte previous = 0;
    if (!TaviDoc::Current().TryStartFinaleEdit(undoStringID, previous)) {
        Tavi::HandleException();
        return 0;
    }
    for (size_t position = first; position <= last; ++position) {
        if (ApplyTo(position, reload, chosen) == Outcome::failed) {
            // An error that is already pending is kept, as it tells more than the general save
            // error.
            if (!Tavi::pException) TaviSaveEDataFailed(kWhere, tag::SmartShape).Raise();
            return FinishApply(previous, 0);
        }
    }
    // A skipped shape does not stop the loop, but an error it left pending still makes the whole
    // edit end as failed.
    const bool failed = Tavi::ErrorPending();
    return FinishApply(previous, !failed);
}

tbool Bexal::FinishApply(twobyte previous, tbool ok) {
    TaviDoc().EndFinaleEdit(ok, previous);
    if (!ok) Tavi::HandleException();
    return ok;
}

Bexal::Outcome Bexal::ApplyTo(size_t position, tbool reload, const TaviSmartShape& chosen) {
    TaviSmartShape shape(m_shapes[position - 1]);
    if (reload) {
        // The loaded mark is dropped before Load, so the values go onto the record as it is now. A
        // shape that no longer loads is skipped and the rest go on.
        shape.SetLoaded(0);
        if (!shape.Load()) return Outcome::skipped;
    }
    shape.PrepareEndPointsForEditing(1);
    const bool same = shape.IsSameType(chosen);
    const bool horizontal = m_config.applyHorizontal && Targets(m_config.horizontalTargets, same);
    const bool vertical = m_config.applyVertical && Targets(m_config.verticalTargets, same);
    const bool selected = position == m_selected;
    bool horizontalDone = false;
    if (shape.IsEditable()) {
        if (selected) {
            ApplyHorizontalSelected(shape);
            horizontalDone = true;
        } else if (horizontal) {
            ApplyEnds(shape);
            horizontalDone = true;
        }
    } else {
        // A shape that is not editable is changed only as another shape, and only if it is a
        // target of both parts and its activation succeeds.
        if (selected) return Outcome::skipped;
        if (!horizontal || !vertical || !shape.ActivateForKnownOffsets()) return Outcome::skipped;
        ApplyEnds(shape);
        horizontalDone = true;
    }
    // Reached by an editable other shape that is a target of neither part; it leaves without a
    // commit.
    if (!selected && !vertical && !horizontalDone) return Outcome::skipped;
    if (selected || vertical) ApplyVertical(shape, selected);
    if (!shape.Commit()) return Outcome::failed;
    m_shapes[position - 1] = shape;
    return Outcome::committed;
}

// The chosen anchors; without anchor changes only the offsets.
void Bexal::SetAnchors(TaviSmartShape& shape, bool left, bool right) const {
    if (!shape.AnchorChangeAllowed()) return;
    if (left) {
        shape.left.measure = m_fields.leftMeasure;
        shape.SetLeftGlobalEDU(m_leftG);
    }
    if (right) {
        // Read after the left end was set, so the right measure is held against the final left
        // one. With only the right end changed, a typed 5 becomes 8 on a shape that starts in
        // measure 8.
        const twobyte leftMeasure = shape.left.measure;
        shape.right.measure = std::max(m_fields.rightMeasure, leftMeasure);
        shape.SetRightGlobalEDU(m_rightG);
    }
}

void Bexal::ApplyHorizontalSelected(TaviSmartShape& shape) const {
    SetAnchors(shape, true, true);
    shape.SetLeftX(m_fields.leftX);
    shape.SetRightX(m_fields.rightX);
}

void Bexal::ApplyEnds(TaviSmartShape& shape) const {
    const bool left = m_config.ChangesLeftEnd(), right = m_config.ChangesRightEnd();
    SetAnchors(shape, left, right);
    if (left) shape.SetLeftX(m_fields.leftX);
    if (right) shape.SetRightX(m_fields.rightX);
}

// The vertical part; a shape that gets no vertical part (neither chosen nor a vertical target)
// is left unchanged here.
void Bexal::ApplyVertical(TaviSmartShape& shape, bool selected) const {
    if (selected) {
        shape.SetLeftY(m_fields.leftY);
        shape.SetRightY(m_fields.rightY);
        return;
    }
    const bool entryAnchored = shape.IsAttachedToEntries() || shape.shapeType == kSmartShapeEntryOnly38 ||
                               shape.shapeType == kSmartShapeEntryOnly39;
    if (m_config.keepVertical && !entryAnchored) {
        // Heights of 24 and 36 pass on a distance of 12, not the heights themselves.
        if (shape.SlopeChangeAllowed()) shape.SetRelativeVerticalDistance(twobyte(m_fields.rightY - m_fields.leftY));
        return;
    }
    if (shape.SlopeChangeAllowed()) {
        shape.SetLeftY(m_fields.leftY);
        shape.SetRightY(m_fields.rightY);
    } else {
        // The slope must stay, so the shape is moved as a whole: from a left height of 10 to a
        // typed 24 it moves by 14.
        shape.MoveVerticallyBy(twobyte(m_fields.leftY - shape.LeftY()));
    }
}

// ---- The buttons ----

tbool Bexal::OnFlip() {
    if (m_selected < 1 || m_selected > m_shapes.size()) return 0;
    // A reference, because ApplyChanges without a reload starts from the listed copy; that is how
    // the flipped type reaches the commit.
    TaviSmartShape& shape = m_shapes[m_selected - 1];
    if (shape.Kind() != TaviSmartShape::kWholeShape || shape.FlipType() == shape.shapeType) return 0;
    if (!shape.Flip()) return 0;
    return AfterButton(ApplyChanges(0, kFlipUndoID));
}

tbool Bexal::OnMakeHorizontal() {
    if (m_selected < 1 || m_selected > m_shapes.size()) return 0;
    if (m_shapes[m_selected - 1].Kind() == TaviSmartShape::kLastSystemPiece) {
        m_fields.leftY = m_fields.rightY;
    } else {
        m_fields.rightY = m_fields.leftY;
    }
    return AfterButton(ApplyChanges(0, kMakeHorizontalUndoID));
}

tbool Bexal::AfterButton(tbool ok) {
    if (ok) FX_RedrawMusic(nullptr, kHostInterfaceVersion);
    // The list is rebuilt after a failure too. The old position is held to the new length: 5
    // becomes 3 in a list of three, and 0 in an empty one.
    const size_t keep = m_selected;
    FindSmartShapes();
    m_selected = m_shapes.empty() ? 0 : std::min(keep, m_shapes.size());
    return ok;
}
