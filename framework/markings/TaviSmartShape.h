// Smart shapes (slurs, hairpins, lines, trills, octave shapes ...) drawn between two ends.
//
// TaviSmartShape wraps the shape record together with the records the host keeps beside it: one
// measure record ('otMx', TaviSmartShapeMeasSimple) in every measure from the shape's left measure
// to its right measure, and a centre shape (TaviCenterShape) for each measure strictly between
// them; the centre shape named by the first measure of a middle system holds the offsets of the
// shape's piece on that system. Measures that hold measure records carry kMeas1SmartShapes.
// Shapes anchored to entries also have a mark ('edEx') on their left and right entries.
//
// An end is measure-attached (staff, measure, EDU position in the measure) or entry-attached
// (staff, measure, entry number). Measure-attached positions are stored as staff EDU by hosts of
// version 18 and later, as global EDU (the measure's time) by older ones.
#pragma once

#include "host/smart_shapes.h"
#include "host/tags.h"
#include "records/TaviEntryDetail.h"
#include "records/TaviOther.h"

#include <map>
#include <vector>

class TaviEntryPtr;
class TaviRegion;
class TaviStaffSystem;
class TaviSmartShape;

// One middle-system piece of a shape: keyed {shape, centre number}.
class TaviCenterShape : public TaviDetailTemplate<EDTCenterShape, tag::CenterShape> {
public:
    TaviCenterShape(utwobyte shape, utwobyte center);

    // The record's Init; the part id becomes the current part's.
    void Init(twobyte inci) override;
    // Loads in the current view; in a part view that lacks the record, from the score (whose id
    // then becomes the part id). The current view is restored.
    tbool Load() override;
    // Commits in the record's own view; when that is another view, the same centre shape of the
    // current view is written with this one's data too.
    tbool Commit() override;
    // Deletes the record and, unless deleteThisViewOnly, the same record in every part view. The
    // answer is the first delete's.
    tbool Delete() override;
    // From another centre shape only (else TaviAppError): the part id and the record bytes.
    tbool CopyAttributes(const TaviEnigmaData& other) override;

    // Each side that is set takes the shape's continuation direction (after a flip).
    void FlipContinuations(const TaviSmartShape& shape);
    // Sets the left (right) side when it is not set: X 0, the shape's stored left (right) Y.
    void ActivateLeftContinuation(const TaviSmartShape& shape);
    void ActivateRightContinuation(const TaviSmartShape& shape);

    utwobyte CenterNumber() const { return cmper2; }
    twobyte PartID() const { return partID; }
    void SetDeleteThisViewOnly(twobyte value) { deleteThisViewOnly = value; }

private:
    twobyte partID = 0;             // the view the record was found in (score 0)
    twobyte deleteThisViewOnly = 0; // 0: Delete also deletes the record in every part view
};

class TaviSmartShape : public TaviOtherTemplate<EDTSmartShape, tag::SmartShape> {
public:
    // The pieces a shape object can stand for.
    enum ObjectKind : fourbyte { kWholeShape = 0, kFirstSystemPiece = 1, kLastSystemPiece = 2, kMiddlePiece = 3 };

    // The shape of number in the current document, loaded unless number is 0xFFFF (none).
    explicit TaviSmartShape(utwobyte number = kNewRecord);

    // ---- Records ----

    // The base Init, then InitLocal (the object kind stays).
    void Init(twobyte inci) override;
    // Clears the assigned measures, the centre map and the flip mark.
    void InitLocal();
    // A fresh shape of type: slurs (types 0 and 1) get the flags of a new slur and active offsets
    // at both ends; other types are stored but leave TaviAppError.
    void InitializeForType(twobyte type);
    // The record, then the centre shapes its measure records name (read in the score view).
    tbool Load() override;
    tbool LoadNext() override;
    // The record of number alone, with the measures it was assigned to but without the centre
    // shapes: enough to read, compare and delete the shape, not to move its ends. Spares the
    // walk over the records of every measure of the shape that Load makes.
    tbool LoadWithoutCenters(utwobyte number);
    // Writes the record and brings the measure records and centre shapes in step with the
    // shape's measures (a middle piece writes only its centre shape).
    tbool Commit() override;
    // Removes the measure records and centre shapes, then the record.
    tbool Delete() override;
    // Makes the parts share the score's shape again: measure records, record, entry marks.
    tbool Relink() override;
    // Both ends' staves have a slot in the current view.
    tbool ExistsInCurrentStaffView() const override;

    // Writes a measure record for each measure from the left measure to the right one (and the
    // centre shapes of the measures inside); reuseCentres takes the centre numbers of the map.
    tbool AssignToMeasures(twobyte reuseCentres);
    // Removes the records of the measures last assigned: all of them with deleteAll, else those
    // now outside the shape; first and last records keep no centre shape.
    tbool DeleteFromMeasures(twobyte deleteAll, twobyte thisViewOnly);
    // Marks the left entry and, when it is another one, the right entry (entry-anchored only).
    tbool AssignToEntries();

    // ---- Kinds ----

    tbool IsAttachedToEntries() const;
    // Attached to entries, or of a type that is always anchored to entries (38, 39).
    tbool IsEntryAnchored() const;
    tbool IsSlur() const;
    // The partner type a flip gives; the shape's own type for shapes that never flip.
    twobyte FlipType() const;
    // Turns the shape into its partner type (over for under); the continuations that are set take
    // the new direction, and the next Commit carries the flip into the part views and the centre
    // shapes. False when the type has no partner.
    tbool Flip();
    // The semitones the octave shapes of a measure move a note at the music point (staff,
    // measure, global EDU) by: +12 under an 8va, -12 under an 8vb, +24 / -24 under a 15ma /
    // 15mb; the last matching shape in the measure's records decides; 0 under none. Shapes
    // attached to entries do not count.
    static twobyte OctaveShiftAt(twobyte staff, twobyte measure, fourbyte position);
    // The numbers of the shapes measure's records list in the current view, in incidence order.
    static std::vector<utwobyte> ShapesInMeasure(twobyte measure);

    // ---- Ends ----

    // The entry of an end of an entry-anchored shape; a null entry otherwise.
    TaviEntryPtr LeftEntry() const;
    TaviEntryPtr RightEntry() const;
    // Ends in global EDU (the measure's time) and staff EDU (the end staff's time).
    fourbyte LeftGlobalEDU() const;
    fourbyte RightGlobalEDU() const;
    fourbyte LeftStaffEDU() const;
    fourbyte RightStaffEDU() const;
    void SetLeftGlobalEDU(fourbyte position);
    void SetRightGlobalEDU(fourbyte position);
    // Store a position given in the end staff's time; ignored for entry-anchored shapes.
    void SetLeftStaffEDU(fourbyte position);
    void SetRightStaffEDU(fourbyte position);
    // Store the raw position value (a stored EDU position or an entry number).
    void SetLeftVal(ufourbyte value) { left.value = value; }
    void SetRightVal(ufourbyte value) { right.value = value; }
    // An end anchored at a measure position (global EDU) or at an entry.
    void SetLeftGlobalEDUEndpoint(twobyte staff, twobyte measure, fourbyte position, twobyte noteID);
    void SetRightGlobalEDUEndpoint(twobyte staff, twobyte measure, fourbyte position, twobyte noteID);
    void SetLeftEntryEndpoint(twobyte staff, twobyte measure, ufourbyte entryNumber, twobyte noteID);
    void SetRightEntryEndpoint(twobyte staff, twobyte measure, ufourbyte entryNumber, twobyte noteID);
    // The conversions of a measure position between a staff's time and the measure's; identity
    // for hosts before version 18.
    static fourbyte Global2StaffEDU(fourbyte position, twobyte measure, twobyte staff);
    static fourbyte Staff2GlobalEDU(fourbyte position, twobyte measure, twobyte staff);

    // ---- Regions ----

    // out becomes the shape's span over source's document and staff list; false when an end's
    // staff has no slot there. withEntryDurations stretches an entry-anchored end over its entry.
    tbool ShapeSpansRegion(TaviRegion& out, const TaviRegion& source, twobyte withEntryDurations) const;
    // The music point (staff, measure, global EDU) lies on an end's staff within the shape.
    tbool IsMusicPointInShape(twobyte staff, twobyte measure, fourbyte position) const;
    // The shape's span (entry durations included) lies in region: its end counts inclusively for
    // measure-attached shapes, exclusively for entry-anchored ones.
    tbool IsShapeInRegion(const TaviRegion& region) const;
    // Bit 0: the left end's staff has a slot in region's slot range and the end is (measure,
    // value) as stored; bit 1: the same for the right end.
    twobyte IsEndpointMusicPoint(twobyte measure, ufourbyte value, const TaviRegion& region) const;
    // 1 when region holds the left end's (staff, measure, stored value), plus 2 when it holds the
    // right end's; inclusiveEnd is used for the right end.
    twobyte RegionContainsEndpoint(const TaviRegion& region, twobyte inclusiveEnd) const;
    // Whether the shape's left and right measures lie on different staff systems.
    tbool SpansSystem() const;
    // Whether the ends may be moved to other measures or staves: not in a part view, not for a
    // piece of the shape, not for shapes anchored to entries.
    tbool AnchorChangeAllowed() const;
    // Anchors both ends of a measure-attached shape at region's start and end (note ids 0);
    // TaviAppError for an entry-anchored shape, a region of another document or slots without
    // staves, with the shape unchanged.
    tbool SetToRegion(const TaviRegion& region);

    // ---- Durations ----

    // EDU from the left end to the right end in the measures' own time.
    fourbyte GlobalDura() const;
    // The grace duration (TaviEntryPtr::GraceEllDur) of an entry-anchored end; 0 otherwise.
    fourbyte LeftGraceDura() const;
    fourbyte RightGraceDura() const;

    // ---- Comparison and copy (TaviSmartShapeCopy.cpp) ----

    // Takes source's record but keeps this shape's anchoring (staves, measures, note ids and
    // positions); the centre map is source's when both span the same measures of one document,
    // else emptied. TaviAppError for a source of another class.
    tbool CopyAttributes(const TaviEnigmaData& source) override;
    // IsWithinFudgeFactor with no tolerance; TaviAppError for another class.
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    // IsSame, and the same ends: the same entries, or the same staves, measures and positions.
    tbool IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    // Same type (and note ids when attached to entries), global duration within tolerance EDU of
    // other's (measured in cache's view), equal grace durations at one end at least, and the same
    // custom line.
    tbool IsWithinFudgeFactor(const TaviSmartShape& other, TaviEnigmaCache* cache, fourbyte tolerance) const;
    // Same document, same left and right measures.
    tbool SpansSameMeasures(const TaviSmartShape& other) const;
    // Type 29, or a non-zero custom line number: the shape is drawn in a custom line.
    tbool NamesCustomLine() const;
    // The custom line definition of a type-29 shape (or of any shape naming one) is cached with
    // its dependents; one that does not load is passed over.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // Copies source's custom line definition into the current document and names the copy; a
    // missing definition leaves a non-29 shape with none and is a TaviAppError for type 29.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;

    // Same object kind; attached slurs of the same direction; type-29 shapes of the same custom
    // line; other shapes of the same type.
    tbool IsSameType(const TaviSmartShape& other) const;

    // ---- Pieces ----

    // Makes this object the shape's piece on system, which must lie strictly inside the shape and
    // whose first measure's record names a centre shape (loaded as the centre member).
    tbool SetMiddlePart(const TaviStaffSystem& system);
    // Pieces on the first and last system are marked by the code that lists them.
    void SetKind(ObjectKind newKind) { kind = newKind; }
    const TaviCenterShape& Center() const { return center; }
    twobyte MiddleSystem() const { return middleSystem; }

    // ---- Offsets (TaviSmartShapeOffsets.cpp) ----

    // The offsets of the ends of this object: the record's for the whole shape, the continuation
    // points or the centre shape for a piece. While the defaults are known, an end whose offsets
    // are not active answers its default.
    twobyte LeftX() const;
    twobyte LeftY() const;
    twobyte RightX() const;
    twobyte RightY() const;
    // Set the offsets of this object's ends; a piece changes its continuation points or its
    // centre shape, keeping the continuation points where they were on the page.
    void SetLeftX(twobyte x);
    void SetLeftY(twobyte y);
    void SetRightX(twobyte x);
    void SetRightY(twobyte y);
    // The left continuation: where the first-system piece ends (its Y from the left end).
    void SetPositionLeftCont(twobyte x, twobyte y);
    void SetLeftContY(twobyte y);
    // The right continuation: where the last-system piece starts (its Y from the right end).
    void SetPositionRightCont(twobyte x, twobyte y);
    void SetRightContY(twobyte y);
    // Moves the far end (the left end of a last-system piece) to distance above the other.
    void SetRelativeVerticalDistance(twobyte distance);
    void MoveVerticallyBy(twobyte distance);
    // All four offsets; for shapes not attached to entries the vertical values are taken from the
    // left staff's top line (steps) and stored relative to it.
    void SetPosition(twobyte leftX, twobyte leftY, twobyte rightX, twobyte rightY);

    // Whether the user may edit the offsets: measure shapes always; shapes attached to entries
    // once their defaults are known or their offsets are active.
    tbool IsEditable() const;
    // Whether the two ends may lie at different heights.
    tbool SlopeChangeAllowed() const;

    // ---- Directions and default positions (TaviSmartShapeDirections.cpp) ----

    // Endpoint flags: the connection context in the low bits, the continuation directions.
    static constexpr utwobyte kContextMask = 0x00FF;
    static constexpr utwobyte kContDirectionUnder = 0x0100; // direction 2
    static constexpr utwobyte kContDirectionOver = 0x0200;  // direction 1

    // 1 over, 2 under, 0 none: fixed by the type, or worked out (and kept) for the automatic types.
    twobyte Direction() const;
    // The automatic types' direction from the host's attachment points of the shape on its two
    // entries; 0 when either is missing.
    twobyte DefaultDirection() const;
    utwobyte GetContinuationDirectionFlag() const;
    // Against which part of its entry an end is measured (0-13; 0 when not attached to entries).
    utwobyte GetLeftConnectionContext() const;
    utwobyte GetRightConnectionContext() const;
    // Whether default offsets can be worked out for this object at all.
    tbool CanCalculateConnectionValue() const;
    // The offsets (x, y) at which the host draws this shape's end on entry (at the note of noteID,
    // 0 for the entry) measured in context; false when they cannot be had.
    tbool CalculateDefaultEndpointPosition(const TaviEntryPtr& entry, twobyte noteID, utwobyte context, twobyte& x,
                                           twobyte& y) const;
    // Works out the defaults of both ends once (not for shapes over systems).
    void CalculateDefaultPosition();
    // Works out the defaults; with activate, makes both ends' offsets active at the defaults so
    // the host keeps drawing the shape where it was.
    void PrepareEndPointsForEditing(twobyte activate);
    tbool OffsetsActive() const;
    tbool IsLeftOffsetActive() const;
    tbool IsRightOffsetActive() const;
    // Both endpoint flags become the direction flag, the end's context and kSmartShapeEndOffsetsActive.
    void ActivateOffsets();
    // For an entry-anchored shape over systems (no defaults): ActivateOffsets; false otherwise.
    tbool ActivateForKnownOffsets();
    tbool DefaultsKnown() const { return defaultsKnown; }

    // ---- State ----

    twobyte LeftMeasure() const { return left.measure; }
    twobyte RightMeasure() const { return right.measure; }
    twobyte AssignedLeftMeasure() const { return assignedLeft; }
    twobyte AssignedRightMeasure() const { return assignedRight; }
    ObjectKind Kind() const { return kind; }
    // The centre shapes found by Load, by measure.
    const std::map<twobyte, TaviCenterShape>& CenterShapes() const { return centers; }

private:
    void OnAfterSuccessfulLoad();
    tbool AssignToMeasure(twobyte measure, twobyte reuseCentres);
    tbool CommitCenterFor(twobyte measure, twobyte named, twobyte reuseCentres, twobyte& number);
    tbool RemoveFromMeasure(twobyte measure, twobyte remove, twobyte thisViewOnly);
    tbool MarkEntry(const TaviEntryPtr& entry) const;
    TaviEntryPtr EntryOf(const ESmartShapeEndpoint& end) const;
    fourbyte EndGlobalEDU(const ESmartShapeEndpoint& end, bool isRight) const;
    fourbyte EndStaffEDU(const ESmartShapeEndpoint& end, bool isRight) const;
    void SetEndGlobalEDU(ESmartShapeEndpoint& end, fourbyte position) const;
    void SetEndStaffEDU(ESmartShapeEndpoint& end, fourbyte position) const;
    // The flags a continuation or centre side gets when it is set.
    utwobyte SetSideFlags(utwobyte current) const;
    // Flips the shape in every part view where it still has its old type.
    tbool FlipInPartViews() const;
    tbool IsEndActive(utwobyte endFlags, utwobyte context) const;

    twobyte assignedLeft = 0;  // left measure when the measure records were last written (0: none)
    twobyte assignedRight = 0; // right measure then
    ObjectKind kind = kWholeShape;
    TaviCenterShape center;              // the centre shape of a middle piece
    twobyte middleSystem = 0;            // the system of a middle piece
    mutable twobyte cachedDirection = 0; // automatic types: the direction once worked out (0: not yet)
    twobyte defaultLeftX = 0;            // the host's default offsets of the ends (EVPU)
    twobyte defaultLeftY = 0;
    twobyte defaultRightX = 0;
    twobyte defaultRightY = 0;
    twobyte defaultsKnown = 0;
    twobyte flipped = 0;                        // the type changed since the last Commit
    std::map<twobyte, TaviCenterShape> centers; // measure -> the centre shape its record named at Load
};

// A shape's record in one measure ('otMx', {measure, inci}), without the shape.
class TaviSmartShapeMeasSimple : public TaviOtherTemplate<EDTSmartShapeMeas, tag::SmartShapeMeas, 0x09000000> {
public:
    TaviSmartShapeMeasSimple(utwobyte measure, twobyte inci) : TaviOtherTemplate(measure, inci) {}
    // Loads the measure's record of shape (incidences 0, 1, 2 ...); when none, the object becomes
    // a new record of the measure (incidence -1) and 0 is answered.
    tbool LoadForShapeID(utwobyte shape);
};

// A shape's mark on an entry ('edEx'), without the shape.
class TaviSmartShapeAssignSimple : public TaviEntDetTemplate<EDTSmartShapeEntMark, tag::SmartShapeAssign, 0, 0x20, 1> {
public:
    explicit TaviSmartShapeAssignSimple(const TaviEntryPtr& owner, twobyte incidence = -1)
        : TaviEntDetTemplate(owner, incidence) {}
    // Loads the entry's mark of shape; when none, the object is a new mark and 0 is answered.
    tbool LoadForShapeID(utwobyte shape);
    // Makes this a mark of a shape attached to a lyric ('edLx'), which no entry flag tracks.
    void UseLyricTag();
    // The same shape number (TaviAppError for another class).
    tbool IsSame(const TaviEntryDetail& other) const override;
    // Takes the shape number.
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte found) override;
    // Moves source's mark from sourceEntry onto destEntry, this mark's entry: every end of the
    // shape anchored at sourceEntry is re-anchored at this mark's entry (staff and measure of its
    // frame), the shape committed when an end moved, this mark committed on destEntry and source
    // deleted from sourceEntry. keep becomes 0 (the source incidence is gone). False when the shape
    // does not load or a write fails.
    tbool MoveEndpoint(TaviSmartShapeAssignSimple& source, TaviEntryPtr& sourceEntry, TaviEntryPtr& destEntry,
                       twobyte& keep);
    TaviEntryDetail* Clone() const override { return new TaviSmartShapeAssignSimple(*this); }
};
