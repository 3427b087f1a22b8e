// TaviSmartShape: the offsets of a shape's ends as the whole shape and each of its pieces see
// them, the edits that change them, and which edits a shape allows.
//
// A piece on the first system ends at the left continuation (its Y counted from the left end), a
// piece on the last system starts at the right continuation (its Y counted from the right end),
// and a piece on a middle system keeps both ends in its centre shape. A continuation or centre
// side whose flags are 0 is not set; setting it gives it the continuation direction flag with
// kSmartShapeEndOffsetsActive.
#include "host/functions.h"
#include "markings/TaviCustomLine.h"
#include "markings/TaviSmartShape.h"
#include "score/TaviDoc.h"
#include "score/TaviStaff.h"

namespace {

constexpr twobyte kStepEVPU = 12;

} // namespace

utwobyte TaviSmartShape::SetSideFlags(utwobyte current) const {
    return current != 0 ? current : utwobyte(GetContinuationDirectionFlag() | kSmartShapeEndOffsetsActive);
}

// ---- Accessors ----

twobyte TaviSmartShape::LeftX() const {
    if (kind == kMiddlePiece) return center.leftFlags ? twobyte(center.leftX) : twobyte(0);
    if (kind == kLastSystemPiece) return right.contX;
    return defaultsKnown && !IsLeftOffsetActive() ? defaultLeftX : twobyte(left.x);
}

twobyte TaviSmartShape::LeftY() const {
    if (kind == kMiddlePiece) return center.leftFlags ? twobyte(center.leftY) : twobyte(left.y);
    if (kind == kLastSystemPiece) return twobyte(right.contY + right.y);
    return defaultsKnown && !IsLeftOffsetActive() ? defaultLeftY : twobyte(left.y);
}

twobyte TaviSmartShape::RightX() const {
    if (kind == kMiddlePiece) return center.rightFlags ? twobyte(center.rightX) : twobyte(0);
    if (kind == kFirstSystemPiece) return left.contX;
    return defaultsKnown && !IsRightOffsetActive() ? defaultRightX : twobyte(right.x);
}

twobyte TaviSmartShape::RightY() const {
    if (kind == kMiddlePiece) return center.rightFlags ? twobyte(center.rightY) : twobyte(right.y);
    if (kind == kFirstSystemPiece) return twobyte(left.contY + left.y);
    return defaultsKnown && !IsRightOffsetActive() ? defaultRightY : twobyte(right.y);
}

// ---- Setters ----

void TaviSmartShape::SetLeftX(twobyte x) {
    if (kind == kMiddlePiece) {
        center.ActivateLeftContinuation(*this);
        center.leftX = x;
        return;
    }
    if (kind == kLastSystemPiece) {
        right.contFlags = SetSideFlags(right.contFlags);
        right.contX = x;
        return;
    }
    left.x = x;
}

void TaviSmartShape::SetLeftY(twobyte y) {
    switch (kind) {
    case kMiddlePiece:
        center.ActivateLeftContinuation(*this);
        center.leftY = y;
        return;
    case kLastSystemPiece:
        return SetRightContY(y);
    case kFirstSystemPiece:
        // The continuation point keeps its place on the page while the left end moves.
        if (left.contFlags != 0) left.contY = twobyte(left.contY + left.y - y);
        break;
    case kWholeShape:
        break;
    }
    left.y = y;
}

void TaviSmartShape::SetRightX(twobyte x) {
    if (kind == kMiddlePiece) {
        center.ActivateRightContinuation(*this);
        center.rightX = x;
        return;
    }
    if (kind == kFirstSystemPiece) {
        left.contFlags = SetSideFlags(left.contFlags);
        left.contX = x;
        return;
    }
    right.x = x;
}

void TaviSmartShape::SetRightY(twobyte y) {
    switch (kind) {
    case kMiddlePiece:
        center.ActivateRightContinuation(*this);
        center.rightY = y;
        return;
    case kFirstSystemPiece:
        return SetLeftContY(y);
    case kLastSystemPiece:
        if (right.contFlags != 0) right.contY = twobyte(right.contY + right.y - y);
        break;
    case kWholeShape:
        break;
    }
    right.y = y;
}

void TaviSmartShape::SetPositionLeftCont(twobyte x, twobyte y) {
    left.contFlags = SetSideFlags(left.contFlags);
    left.contX = x;
    SetLeftContY(y);
}

void TaviSmartShape::SetLeftContY(twobyte y) {
    left.contFlags = SetSideFlags(left.contFlags);
    left.contY = twobyte(y - LeftY());
}

void TaviSmartShape::SetPositionRightCont(twobyte x, twobyte y) {
    right.contFlags = SetSideFlags(right.contFlags);
    right.contX = x;
    SetRightContY(y);
}

void TaviSmartShape::SetRightContY(twobyte y) {
    right.contFlags = SetSideFlags(right.contFlags);
    right.contY = twobyte(y - RightY());
}

void TaviSmartShape::SetRelativeVerticalDistance(twobyte distance) {
    if (kind == kLastSystemPiece) return SetLeftY(twobyte(RightY() - distance));
    SetRightY(twobyte(LeftY() + distance));
}

void TaviSmartShape::MoveVerticallyBy(twobyte distance) {
    SetLeftY(twobyte(LeftY() + distance));
    SetRightY(twobyte(RightY() + distance));
}

void TaviSmartShape::SetPosition(twobyte leftX, twobyte leftY, twobyte rightX, twobyte rightY) {
    twobyte base = 0;
    if (!(flags & kSmartShapeEntryAttached)) {
        // Measure shapes keep their heights from the left staff's top line.
        TaviDocSwitch current(*this);
        const TaviStaff staff(utwobyte(left.staff), left.measure, LeftStaffEDU());
        base = twobyte(kStepEVPU * staff.GetTopStaffLine());
    }
    SetLeftX(leftX);
    SetLeftY(twobyte(leftY - base));
    SetRightX(rightX);
    SetRightY(twobyte(rightY - base));
}

// ---- Rules ----

tbool TaviSmartShape::IsEditable() const {
    if (!(flags & kSmartShapeEntryAttached) || defaultsKnown) return 1;
    return OffsetsActive();
}

tbool TaviSmartShape::SlopeChangeAllowed() const {
    if (IsEntryAnchored() || IsSlur()) return 1;
    switch (shapeType) {
    case kSmartShapeOctaveDown:
    case kSmartShapeOctaveUp:
    case 14:
    case 17:
    case kSmartShapeTwoOctavesDown:
    case kSmartShapeTwoOctavesUp:
        return 0;
    case kSmartShapeCustomLine: {
        TaviDocSwitch current(*this);
        const TaviCustomLineDefinition line{utwobyte(lineID)};
        if (line.IsLoaded() && line.ForbidsSlopeChange()) return 0;
        break;
    }
    default:
        break;
    }
    return (flags & kSmartShapeFixedSlope) ? 0 : 1;
}
