// TaviSmartShape: directions, connection contexts and the default offsets of shapes attached to
// entries.
//
// The host draws a shape attached to entries at a default place unless its endpoint offsets are
// active. To let the user edit such a shape numerically, the default offsets are worked out from
// the host's entry metrics, each end measured in its connection context (against which part of
// its entry the end is measured); activating the offsets stores them with the contexts so that
// the host keeps drawing the shape where it was.
#include "entries/TaviEntryMetrics.h"
#include "entries/TaviEntryPtr.h"
#include "markings/TaviSmartShape.h"
#include "score/TaviDoc.h"

#include <cstddef>

namespace {

constexpr twobyte kWholeNote = 4096;       // EDU
constexpr utwobyte kLastContext = 13;      // contexts 8-11 have no default
constexpr utwobyte kFirstNoteContext = 12; // 12 and 13 are measured from the attached note

enum DirectionValue : twobyte { kNoDirection = 0, kOver = 1, kUnder = 2 };

twobyte DirectionOfType(twobyte type) {
    switch (type) {
    case 0:
    case 4:
    case 6:
    case 8:
    case 12:
    case 19:
    case 20:
    case 23:
    case 30:
    case 32:
    case 40:
        return kUnder;
    case 1:
    case 5:
    case 7:
    case 9:
    case 13:
    case 18:
    case 21:
    case 22:
    case 31:
    case 33:
    case 41:
        return kOver;
    default:
        return kNoDirection;
    }
}

bool IsAutomaticType(twobyte type) {
    return type == 15 || type == 16 || type == 42;
}

bool IsNoteContextType(twobyte type) {
    return type == 25 || type == 26;
}

bool IsShort(const TaviEntryPtr& entry) {
    return entry.IsValid() && entry.GetDuration() < kWholeNote;
}

bool StemPoints(const TaviEntryPtr& entry, twobyte direction) {
    return entry.IsValid() && entry.StemDirection(0) == direction;
}

// The horizontal centre of a rectangle: left + (width + 1) / 2, halves away from zero.
fourbyte CentreX(const ERECT& rect) {
    return rect.left + TaviRoundHalfAway((fourbyte(rect.right) - rect.left + 1) * 0.5);
}

// The point an end in context 0-7 is measured from, in absolute EVPU.
struct Reference {
    fourbyte x = 0;
    fourbyte y = 0;
};

Reference EntryReference(const TaviEntryMetrics& metrics, utwobyte context) {
    ERECT rect{};
    switch (context) {
    case 0:
    case 3:
        metrics.AbsLeftNoteheadRect(rect);
        return {CentreX(rect), context == 0 ? rect.top : rect.bottom};
    case 1:
        metrics.AbsRightNoteheadRect(rect);
        return {CentreX(rect), rect.top};
    case 2:
        metrics.AbsRightNoteheadRect(rect);
        return {CentreX(rect), metrics.AbsBottomOfNotes()};
    default:
        metrics.AbsStemRect(rect);
        return {context == 4 || context == 7 ? rect.left : rect.right, context <= 5 ? rect.top : rect.bottom};
    }
}

// The side of the line through (x, y) and (x2, y2) on which point lies: >= 0 on the left of the
// line's direction (or on it).
int64_t SideOf(const EMetricsAttachment& line, const EMetricsAttachment& point) {
    const int64_t x = line.x, y = line.y, x2 = line.x2, y2 = line.y2;
    return (x2 - x) * (int64_t(point.y) - y) + (x - int64_t(point.x)) * (y2 - y);
}

} // namespace

// ---- Directions ----

twobyte TaviSmartShape::Direction() const {
    if (!IsAutomaticType(shapeType)) return DirectionOfType(shapeType);
    if (cachedDirection == kNoDirection) cachedDirection = DefaultDirection();
    return cachedDirection;
}

// Each end's attachment record of the shape carries a point and a second point: the line through
// them is the end's reference line. The shape runs over (direction 1) when its right point lies on
// the right of the left line and its left point on the left of the right line, under (2) the other
// way round; otherwise the left end's stored continuation direction decides.
twobyte TaviSmartShape::DefaultDirection() const {
    if (!IsAutomaticType(shapeType) || !IsAttachedToEntries()) return kNoDirection;
    TaviDocSwitch current(*this);
    const TaviEntryMetrics leftMetrics(LeftEntry(), 0);
    const TaviEntryMetrics rightMetrics(RightEntry(), 0);
    if (!leftMetrics.IsHeld() || !rightMetrics.IsHeld()) return kNoDirection;
    const twobyte a = leftMetrics.FindAttachment(tag::SmartShape, fourbyte(cmper1), -1);
    const twobyte b = rightMetrics.FindAttachment(tag::SmartShape, fourbyte(cmper1), -1);
    if (a < 0 || b < 0) return kNoDirection;
    const EMetricsAttachment recordA = leftMetrics.Block().attachments[a];
    const EMetricsAttachment recordB = rightMetrics.Block().attachments[b];
    const int s = SideOf(recordA, recordB) >= 0 ? 1 : -1;
    const int64_t c = SideOf(recordB, recordA);
    if (s < 0 && c >= 0) return kOver;
    if (s > 0 && c < 0) return kUnder;
    const utwobyte stored = left.flags & (kContDirectionOver | kContDirectionUnder);
    if (stored == kContDirectionOver) return kOver;
    if (stored == kContDirectionUnder) return kUnder;
    return kNoDirection;
}

utwobyte TaviSmartShape::GetContinuationDirectionFlag() const {
    switch (Direction()) {
    case kUnder:
        return kContDirectionUnder;
    case kOver:
        return kContDirectionOver;
    default:
        return 0;
    }
}

// ---- Connection contexts ----

utwobyte TaviSmartShape::GetLeftConnectionContext() const {
    if (!(flags & kSmartShapeEntryAttached) || kind == kLastSystemPiece) return 0;
    if (IsNoteContextType(shapeType)) return 13;
    if (!IsSlur()) return 0;
    const TaviEntryPtr entry = LeftEntry();
    switch (Direction()) {
    case kUnder:
        return IsShort(entry) && StemPoints(entry, kUnder) ? 6 : 3;
    case kOver:
        return IsShort(entry) && StemPoints(entry, kOver) ? 5 : 1;
    default:
        return 0;
    }
}

utwobyte TaviSmartShape::GetRightConnectionContext() const {
    if (!(flags & kSmartShapeEntryAttached) || kind == kFirstSystemPiece) return 0;
    if (IsNoteContextType(shapeType)) return 12;
    if (!IsSlur()) return 0;
    const TaviEntryPtr entry = RightEntry();
    switch (Direction()) {
    case kOver:
        return IsShort(entry) && StemPoints(entry, kOver) ? 4 : 1;
    case kUnder: {
        if (!IsShort(entry) || !StemPoints(entry, kUnder)) return 3;
        // A slur from a grace note onto its main note ends at the main note's notehead when the
        // grace note's stem points up.
        const TaviEntryPtr from = LeftEntry();
        if (from.IsValid() && from.IsGrace() && !entry.IsGrace()) return StemPoints(from, kOver) ? 2 : 7;
        return 7;
    }
    default:
        return 0;
    }
}

tbool TaviSmartShape::CanCalculateConnectionValue() const {
    if ((flags & kSmartShapeEntryAttached2) || shapeType == kSmartShapeEntryOnly38 ||
        shapeType == kSmartShapeEntryOnly39)
        return 0;
    if (!(flags & kSmartShapeEntryAttached)) return 1;
    return kind == kWholeShape && shapeType != 27 && shapeType != 28 ? 1 : 0;
}

// ---- Default positions ----

tbool TaviSmartShape::CalculateDefaultEndpointPosition(const TaviEntryPtr& entry, twobyte noteID, utwobyte context,
                                                       twobyte& x, twobyte& y) const {
    if (!(flags & kSmartShapeEntryAttached) || !entry.IsNote()) return 0;
    if (context > kLastContext || (context >= 8 && context < kFirstNoteContext)) return 0;
    const TaviEntryMetrics metrics(entry, 0);
    if (!metrics.IsHeld()) return 0;
    twobyte slot = -1;
    if (noteID != 0) {
        slot = entry.NoteSlot(noteID);
        if (slot < 0 || slot >= metrics.NoteCount()) return 0;
    }
    const twobyte index = metrics.FindAttachment(tag::SmartShape, fourbyte(cmper1), slot);
    if (index < 0) return 0;

    const EMeasureMetrics& measure = metrics.Measure().Block();
    const fourbyte s = measure.scale18, p = measure.scale14;
    Reference from;
    fourbyte rawX = 0, rawY = 0;
    if (context < 8) {
        rawX = metrics.AttachmentX(index, -1);
        rawY = metrics.AttachmentY(index, -1);
        from = EntryReference(metrics, context);
    } else {
        // A note's end is measured from its notehead: its rectangle made absolute, its height
        // from the note's own vertical position.
        rawX = metrics.AttachmentX(index, slot);
        rawY = slot >= 0 ? metrics.AttachmentY(index, slot) - metrics.Block().notes[slot].vertical : 0;
        ERECT rect{};
        metrics.NoteRect(slot, rect);
        from.x = TaviAbsWithScale(context == kFirstNoteContext ? rect.left : rect.right, s);
    }
    const fourbyte absX = s != 0 ? TaviRoundHalfAway(double(rawX) * p / s) : rawX;
    x = twobyte(absX - from.x);
    y = twobyte(rawY - from.y);
    return 1;
}

void TaviSmartShape::CalculateDefaultPosition() {
    if (defaultsKnown) return;
    bool known = false;
    TaviDocSwitch current(*this);
    if (CanCalculateConnectionValue() && !SpansSystem()) {
        known = CalculateDefaultEndpointPosition(LeftEntry(), leftNoteID, GetLeftConnectionContext(), defaultLeftX,
                                                 defaultLeftY) &&
                CalculateDefaultEndpointPosition(RightEntry(), rightNoteID, GetRightConnectionContext(), defaultRightX,
                                                 defaultRightY);
    }
    if (!known) defaultLeftX = defaultLeftY = defaultRightX = defaultRightY = 0;
    defaultsKnown = known ? 1 : 0;
}

void TaviSmartShape::PrepareEndPointsForEditing(twobyte activate) {
    if (OffsetsActive()) return;
    CalculateDefaultPosition();
    if (!activate || !defaultsKnown) return;
    const twobyte lx = defaultLeftX, ly = defaultLeftY, rx = defaultRightX, ry = defaultRightY;
    ActivateOffsets();
    SetLeftX(lx);
    SetLeftY(ly);
    SetRightX(rx);
    SetRightY(ry);
}

// ---- Active offsets ----

tbool TaviSmartShape::IsEndActive(utwobyte endFlags, utwobyte context) const {
    if (!CanCalculateConnectionValue()) return endFlags != 0 ? 1 : 0;
    return endFlags == utwobyte(GetContinuationDirectionFlag() | context | kSmartShapeEndOffsetsActive) ? 1 : 0;
}

tbool TaviSmartShape::IsLeftOffsetActive() const {
    if (kind == kLastSystemPiece) return right.contFlags != 0 ? 1 : 0;
    if (kind == kMiddlePiece) return center.leftFlags != 0 ? 1 : 0;
    return IsEndActive(left.flags, GetLeftConnectionContext());
}

tbool TaviSmartShape::IsRightOffsetActive() const {
    if (kind == kFirstSystemPiece) return left.contFlags != 0 ? 1 : 0;
    if (kind == kMiddlePiece) return center.rightFlags != 0 ? 1 : 0;
    return IsEndActive(right.flags, GetRightConnectionContext());
}

tbool TaviSmartShape::OffsetsActive() const {
    return IsLeftOffsetActive() && IsRightOffsetActive() ? 1 : 0;
}

void TaviSmartShape::ActivateOffsets() {
    const utwobyte direction = GetContinuationDirectionFlag();
    left.flags = utwobyte(direction | GetLeftConnectionContext() | kSmartShapeEndOffsetsActive);
    right.flags = utwobyte(direction | GetRightConnectionContext() | kSmartShapeEndOffsetsActive);
}

tbool TaviSmartShape::ActivateForKnownOffsets() {
    if (!IsEntryAnchored() || !CanCalculateConnectionValue() || !SpansSystem()) return 0;
    ActivateOffsets();
    return 1;
}
