// TaviSmartShape: the shape record with its measure records, centre shapes and entry marks;
// TaviCenterShape; the measure records and entry marks without the shape.
#include "markings/TaviSmartShape.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/functions.h"
#include "host/records_score.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "score/TaviStaffSystem.h"

#include <array>
#include <string>

namespace {

// Incidences are 16-bit and never negative.
constexpr int kLastIncidence = 0x7FFF;
// The tag of a frame in save errors.
constexpr ufourbyte kFrameTag = MakeTag("aTGF");

twobyte CurrentPart() {
    return FX_GetCurrentPartID(kHostInterfaceVersion);
}

// Partners of the types that flip (-1: the type never flips).
constexpr std::array<int8_t, kSmartShapeLastType + 1> kFlipPartner = {1,  0,  3,  2,  5,  4,  7,  6,  9,  8,  // 0-9
                                                                      -1, -1, 13, 12, -1, -1, -1, -1, 19, 18, // 10-19
                                                                      21, 20, 23, 22, -1, -1, -1, -1, -1, -1, // 20-29
                                                                      31, 30, 33, 32, 35, 34, 37, 36, -1, -1, // 30-39
                                                                      41, 40, -1};                            // 40-42

// Being a slur does not imply a flip partner: types 15, 16 and 42 count as slurs here, while
// kFlipPartner holds -1 for them.
bool IsSlurType(twobyte type) {
    switch (type) {
    case 0:
    case 1:
    case 8:
    case 9:
    case 15:
    case 16:
    case 40:
    case 41:
    case 42:
        return true;
    default:
        return false;
    }
}

// Sets or clears the measure's smart-shape flag; false when the measure cannot be written.
bool SetMeasureFlag(twobyte measure, bool set) {
    TaviMeas meas(utwobyte(measure), 1);
    // A pending error stops the function before the flags are touched, so a measure that could not
    // be read is not written back.
    if (Tavi::ErrorPending()) return false;
    if (set)
        meas.measFlags1 |= kMeas1SmartShapes;
    else
        meas.measFlags1 &= utwobyte(~kMeas1SmartShapes);
    return meas.Commit() != 0;
}

} // namespace

// ---- TaviCenterShape ----

TaviCenterShape::TaviCenterShape(utwobyte shape, utwobyte center) : TaviDetailTemplate(shape, center, 0) {
    Init(0);
}

void TaviCenterShape::Init(twobyte newInci) {
    TaviDetailTemplate::Init(newInci);
    partID = CurrentPart();
}

// Looks in the current view first and falls back to the score from a part. The id kept in partID
// steers Commit: a centre found through the fallback in part 3 gets partID 0, so a later Commit in
// part 3 writes the score's record first and then one for part 3.
tbool TaviCenterShape::Load() {
    partID = CurrentPart();
    // This return covers two cases: the record was found, or the current view is the score and
    // there is nowhere further to look.
    if (TaviDetailTemplate::Load() || partID <= 0) return IsLoaded();
    TaviViewSwitch score{TaviScoreView()};
    if (!TaviDetailTemplate::Load()) return 0;
    partID = 0;
    return 1;
}

tbool TaviCenterShape::Commit() {
    const twobyte current = CurrentPart();
    if (partID == current) return TaviDetailTemplate::Commit();
    {
        TaviViewSwitch own{TaviPartView(partID)};
        if (!TaviDetailTemplate::Commit()) return 0;
    }
    // The copy for the current view is loaded and then overwritten with this record's bytes. Its
    // Load may have fallen back to the score and set partID to 0, hence the reset to current. The
    // base Commit is named explicitly, as the override would start this two-view write again.
    TaviCenterShape here(cmper1, cmper2);
    here.Load();
    here.CopyEnigmaData(DataBuffer(), size_t(DataSize()));
    here.partID = current;
    return here.TaviDetailTemplate::Commit();
}

tbool TaviCenterShape::Delete() {
    // The keys are copied first so that the loop over the parts does not depend on what the base
    // Delete leaves in this object.
    const utwobyte shape = cmper1, center = cmper2;
    const tbool deleted = TaviDetailTemplate::Delete();
    if (deleteThisViewOnly) return deleted;
    // Switching to the view that is already current changes nothing now; it is there to restore
    // that view after the loop has made the parts current in turn.
    TaviViewSwitch keep{TaviPartView(CurrentPart())};
    for (TaviPartView view(0); view.LoadNext();) {
        view.MakeCurrentInFinale();
        TaviCenterShape copy(shape, center);
        // The base Load is called on purpose: this class's Load would fall back to the score's
        // record in a part that has none of its own. The base Delete likewise avoids walking the
        // parts again for each copy.
        if (copy.TaviDetailTemplate::Load()) copy.TaviDetailTemplate::Delete();
    }
    return deleted;
}

tbool TaviCenterShape::CopyAttributes(const TaviEnigmaData& other) {
    const auto* source = dynamic_cast<const TaviCenterShape*>(&other);
    if (!source)
        return TaviAppError("virtual tbool TaviCenterShape::CopyAttributes(const TaviEnigmaData &)",
                            "Input data is not a TaviCenterShape.")
            .Raise();
    // Taking the source's part id also decides which view this object's next Commit writes first.
    partID = source->partID;
    return CopyEnigmaData(source->DataBuffer(), size_t(source->DataSize()));
}

// Reads the direction from the shape, so the shape must already have its new type. A side whose
// flags are 0 is unset and stays so.
void TaviCenterShape::FlipContinuations(const TaviSmartShape& shape) {
    const utwobyte flags = utwobyte(shape.GetContinuationDirectionFlag() | kSmartShapeEndOffsetsActive);
    if (leftFlags != 0) leftFlags = flags;
    if (rightFlags != 0) rightFlags = flags;
}

void TaviCenterShape::ActivateLeftContinuation(const TaviSmartShape& shape) {
    if (leftFlags != 0) return;
    leftFlags = utwobyte(shape.GetContinuationDirectionFlag() | kSmartShapeEndOffsetsActive);
    leftX = 0;
    leftY = shape.left.y;
}

void TaviCenterShape::ActivateRightContinuation(const TaviSmartShape& shape) {
    if (rightFlags != 0) return;
    rightFlags = utwobyte(shape.GetContinuationDirectionFlag() | kSmartShapeEndOffsetsActive);
    rightX = 0;
    rightY = shape.right.y;
}

// ---- TaviSmartShape: records ----

TaviSmartShape::TaviSmartShape(utwobyte number) : TaviOtherTemplate(number, 0), center(number, kNewRecord) {
    Init(0);
    if (number != kNewRecord) Load();
}

void TaviSmartShape::Init(twobyte newInci) {
    TaviOtherTemplate::Init(newInci);
    InitLocal();
}

// The object kind and the centre of a middle piece are not reset here, so a middle piece that is
// loaded again still commits as a middle piece.
void TaviSmartShape::InitLocal() {
    assignedLeft = assignedRight = 0;
    flipped = 0;
    cachedDirection = 0;
    defaultLeftX = defaultLeftY = defaultRightX = defaultRightY = 0;
    defaultsKnown = 0;
    centers.clear();
}

void TaviSmartShape::InitializeForType(twobyte type) {
    Init(0);
    shapeType = type;
    // The type is already stored when this check fails, so after the error the object is an
    // initialized record of that type without the slur flags.
    if (type != 0 && type != 1) {
        TaviAppError("void TaviSmartShape::InitializeForType(const twobyte)",
                     "The input smart shape type is not supported for initialization.")
            .Raise();
        return;
    }
    flags = kSmartShapeNewSlurFlags;
    left.flags = kSmartShapeEndOffsetsActive;
    right.flags = kSmartShapeEndOffsetsActive;
}

tbool TaviSmartShape::Load() {
    if (!TaviOtherTemplate::Load()) {
        Init(0);
        return 0;
    }
    OnAfterSuccessfulLoad();
    return 1;
}

tbool TaviSmartShape::LoadWithoutCenters(utwobyte number) {
    Init(0);
    cmper1 = number;
    if (!TaviOtherTemplate::Load()) {
        Init(0);
        return 0;
    }
    // DeleteFromMeasures walks the assigned measures and raises an error when they are zero, so
    // these two values are what lets Delete work after this short load.
    assignedLeft = left.measure;
    assignedRight = right.measure;
    return 1;
}

tbool TaviSmartShape::LoadNext() {
    if (!TaviOtherTemplate::LoadNext()) return 0;
    OnAfterSuccessfulLoad();
    return 1;
}

void TaviSmartShape::OnAfterSuccessfulLoad() {
    // LoadNext reuses the same object, so the centres and assigned measures of the previous shape
    // must go before the new ones are collected.
    InitLocal();
    assignedLeft = left.measure;
    assignedRight = right.measure;
    TaviViewSwitch score{TaviScoreView()};
    // The int counter can pass the largest twobyte, so the loop ends even when the right measure
    // has that value. For a shape over measures 3 to 6 whose records in 4 and 5 name centres, the
    // map ends up with the keys 4 and 5.
    for (int measure = left.measure; measure > 0 && measure <= right.measure; ++measure) {
        TaviSmartShapeMeasSimple record(utwobyte(measure), 0);
        if (!record.LoadForShapeID(cmper1) || record.centerID == 0) continue;
        TaviCenterShape center(cmper1, utwobyte(record.centerID));
        if (center.Load()) centers.emplace(twobyte(measure), center);
    }
}

tbool TaviSmartShape::Commit() {
    if (kind == kMiddlePiece) return center.Commit();
    // Taken before DeleteFromMeasures sets the members to 0. Zero in either means that no measure
    // records are known to exist yet, so there is nothing to remove.
    const twobyte a = assignedLeft, b = assignedRight;
    // The score's record is written before the parts are flipped, a part's own after.
    const bool inPart = CurrentPart() > 0;
    if (!inPart && !TaviOtherTemplate::Commit()) return 0;
    if (flipped && !FlipInPartViews()) return 0;
    if (inPart && !TaviOtherTemplate::Commit()) return 0;
    // An empty shape was not written (or was deleted with its records): it lies in no measure.
    if (!IsLoaded()) return 1;
    TaviViewSwitch score{TaviScoreView()};
    // With unmoved end measures the measure records are already right. A flip still goes on,
    // because CommitCenterFor is what turns the centre shapes.
    if (a != 0 && b != 0 && !flipped && a == left.measure && b == right.measure) return 1;
    if (a != 0 && b != 0 && !DeleteFromMeasures(0, 0)) return 0;
    if (!AssignToMeasures(0)) return 0;
    // Cleared last, since CommitCenterFor reads the mark while the measures are assigned.
    flipped = 0;
    return 1;
}

namespace {

// Set while a flip is carried into the part views: the copies flipped there do not carry it on.
bool flippingPartViews = false;

} // namespace

tbool TaviSmartShape::FlipInPartViews() const {
    // The Commit of a shape flipped in a part calls this method again; the guard makes that inner
    // call succeed at once instead of starting another walk over the parts.
    if (flippingPartViews) return 1;
    flippingPartViews = true;
    const twobyte current = CurrentPart();
    TaviViewSwitch keep{TaviPartView(current)};
    // A failed commit ends the loop through this variable rather than by returning, so the guard
    // is cleared on failure too.
    bool ok = true;
    for (TaviPartView view(0); ok && view.LoadNext();) {
        if (view.GetPartID() == current) continue;
        view.MakeCurrentInFinale();
        TaviSmartShape there(cmper1);
        // Parts where the shape does not load, has an end on a staff without a slot, or already
        // reads the new type are left alone. Flipping in the last case would turn the shape back.
        if (!there.IsLoaded() || !there.ExistsInCurrentStaffView() || there.shapeType == shapeType) continue;
        there.Flip();
        ok = there.Commit() != 0;
    }
    flippingPartViews = false;
    return ok ? 1 : 0;
}

tbool TaviSmartShape::Delete() {
    {
        // The score view is needed just for the measure records; the block ends before the shape's
        // record is deleted, which happens in the caller's view.
        TaviViewSwitch score{TaviScoreView()};
        if (!DeleteFromMeasures(1, 0)) return 0;
    }
    return TaviOtherTemplate::Delete();
}

tbool TaviSmartShape::Relink() {
    TaviViewSwitch score{TaviScoreView()};
    // The centres are deleted in the score view alone, so copies in the parts keep their numbers.
    // Assigning with reuseCentres then writes the score's centres under the numbers in the map,
    // which keeps both sides matched.
    if (!DeleteFromMeasures(1, 1) || !TaviOtherTemplate::Relink() || !AssignToMeasures(1)) return 0;
    return IsEntryAnchored() ? AssignToEntries() : tbool(1);
}

tbool TaviSmartShape::ExistsInCurrentStaffView() const {
    return FX_InstToSlot(left.staff, 0, kHostInterfaceVersion) != 0 &&
                   FX_InstToSlot(right.staff, 0, kHostInterfaceVersion) != 0
               ? 1
               : 0;
}

// ---- Pieces ----

tbool TaviSmartShape::SetMiddlePart(const TaviStaffSystem& system) {
    constexpr const char* kWhere = "void TaviSmartShape::SetMiddlePart(const TaviStaffSystem &)";
    // EndMeas is one past the system's last measure. For a shape over measures 3 to 12, a system
    // of 5 to 8 passes the test below, while one of 9 to 12 fails because the shape ends in it.
    const twobyte first = system.FirstMeas(), last = twobyte(system.EndMeas() - 1);
    if (first <= left.measure || last >= right.measure) {
        const std::string text = "No center shape in system " + std::to_string(system.Number());
        return TaviAppError(kWhere, text.c_str()).Raise();
    }
    TaviDocSwitch current(*this);
    TaviSmartShapeMeasSimple record(utwobyte(first), 0);
    if (!record.LoadForShapeID(cmper1) || record.centerID == 0) {
        const std::string text = "No center shape record for measure " + std::to_string(first);
        return TaviAppError(kWhere, text.c_str()).Raise();
    }
    TaviCenterShape piece(cmper1, utwobyte(record.centerID));
    if (!piece.Load()) return TaviLoadEDataFailed(kWhere, tag::CenterShape).Raise();
    // The object changes only from here on, after the record and its centre have loaded, so a
    // failure above leaves its kind and centre as they were.
    center = piece;
    middleSystem = twobyte(system.Number());
    kind = kMiddlePiece;
    return 1;
}

// ---- Measure records ----

tbool TaviSmartShape::AssignToMeasures(twobyte reuseCentres) {
    if (right.measure >= left.measure) {
        for (int measure = left.measure; measure <= right.measure; ++measure)
            if (!AssignToMeasure(twobyte(measure), reuseCentres)) return 0;
    }
    // These are the measures the next DeleteFromMeasures will walk, so they are set once the
    // records have been written.
    assignedLeft = left.measure;
    assignedRight = right.measure;
    return 1;
}

tbool TaviSmartShape::AssignToMeasure(twobyte measure, twobyte reuseCentres) {
    TaviSmartShapeMeasSimple record(utwobyte(measure), -1);
    // When no record is found, the object is left as a new one with incidence -1, which the Commit
    // below adds. The measure's flag needs setting only in that case.
    if (!record.LoadForShapeID(cmper1) && !SetMeasureFlag(measure, true)) return 0;
    twobyte center = 0;
    const bool inside = measure > left.measure && measure < right.measure;
    // A measure strictly inside the shape needs a centre. A record that already names one has it
    // rewritten too, even at an end measure.
    if ((record.centerID != 0 || inside) && !CommitCenterFor(measure, record.centerID, reuseCentres, center)) return 0;
    record.shapeID = twobyte(cmper1);
    record.centerID = center;
    if (!record.Commit()) return TaviCreateEDataFailed("TaviSmartShape::AssignToMeasures", tag::SmartShapeMeas).Raise();
    return 1;
}

// Writes the centre shape a measure's record names (or a new one, or the map's with reuseCentres)
// with the data the map kept for the measure; number receives the centre's number.
tbool TaviSmartShape::CommitCenterFor(twobyte measure, twobyte named, twobyte reuseCentres, twobyte& number) {
    const auto kept = centers.find(measure);
    // The number comes from the measure's record if it names one, then from the map if reuse is
    // asked for, and otherwise a new centre is made.
    utwobyte centerNumber = named != 0 ? utwobyte(named) : kNewRecord;
    if (named == 0 && reuseCentres && kept != centers.end()) centerNumber = kept->second.CenterNumber();
    TaviCenterShape piece{utwobyte(cmper1), centerNumber};
    if (centerNumber != kNewRecord) piece.Load();
    if (kept != centers.end()) piece.CopyAttributes(kept->second);
    // The measure record is about to name this centre, so it must be written even when it holds no
    // data.
    piece.SetKeepIfEmpty(1);
    // Must follow CopyAttributes, which would overwrite the turned flags with the kept ones.
    if (flipped) piece.FlipContinuations(*this);
    if (!piece.Commit()) return 0;
    // A new centre's number is read after Commit, since until then the object was made with
    // kNewRecord.
    number = named != 0 ? named : twobyte(piece.CenterNumber());
    return 1;
}

// If a shape assigned to measures 3 to 6 now ends in 4, the records of 5 and 6 go with their
// centres, and the record of 4 stays but loses its centre, as 4 is now an end. If it grows
// instead, the records of its former inside measures are untouched.
tbool TaviSmartShape::DeleteFromMeasures(twobyte deleteAll, twobyte thisViewOnly) {
    if (assignedLeft == 0 || assignedRight == 0)
        return TaviAppError("TaviSmartShape::DeleteFromMeasures", "Original measures are zero.").Raise();
    for (int measure = assignedLeft; measure <= assignedRight; ++measure) {
        const bool remove = deleteAll || measure < left.measure || measure > right.measure;
        if (!RemoveFromMeasure(twobyte(measure), remove, thisViewOnly)) return 0;
    }
    assignedLeft = assignedRight = 0;
    return 1;
}

tbool TaviSmartShape::RemoveFromMeasure(twobyte measure, twobyte remove, twobyte thisViewOnly) {
    TaviSmartShapeMeasSimple record(utwobyte(measure), -1);
    const bool end = measure == left.measure || measure == right.measure;
    if (record.LoadForShapeID(cmper1) && (end || remove)) {
        const twobyte center = record.centerID;
        if (remove && !record.Delete())
            return TaviDeleteEDataFailed("TaviSmartShape::DeleteFromMeasures", tag::SmartShapeMeas).Raise();
        if (!remove) {
            record.centerID = 0;
            if (!record.Commit())
                return TaviSaveEDataFailed("TaviSmartShape::DeleteFromMeasures", tag::SmartShapeMeas).Raise();
        }
        if (center != 0) {
            TaviCenterShape centre{utwobyte(cmper1), utwobyte(center)};
            centre.SetDeleteThisViewOnly(thisViewOnly);
            centre.Delete();
        }
    }
    // The flag serves the records of all shapes in the measure, so it is cleared only when not
    // even incidence 0 loads.
    if (TaviSmartShapeMeasSimple(utwobyte(measure), 0).Load()) return 1;
    return SetMeasureFlag(measure, false) ? 1 : 0;
}

// ---- Entry marks ----

tbool TaviSmartShape::AssignToEntries() {
    if (!IsEntryAnchored()) return 0;
    if (!MarkEntry(LeftEntry())) return 0;
    // Both ends may sit on one entry, which then needs a single mark.
    return right.value == left.value ? tbool(1) : MarkEntry(RightEntry());
}

tbool TaviSmartShape::MarkEntry(const TaviEntryPtr& entry) const {
    if (!entry.IsValid()) return 0;
    TaviEntryPtr owner = entry;
    TaviSmartShapeAssignSimple mark(owner);
    // An existing mark of this shape is reused, so marking an entry twice does not add a second
    // one; otherwise the object is a new mark.
    mark.LoadForShapeID(cmper1);
    mark.shapeID = twobyte(cmper1);
    if (!mark.Commit(owner)) return 0;
    // The entry's flag goes with its frame: a frame that is not saved leaves the mark unflagged.
    if (!owner.GetTGFPtr().SaveTGF()) return TaviSaveEDataFailed("TaviSmartShape::AssignToEntries", kFrameTag).Raise();
    return 1;
}

tbool TaviSmartShapeAssignSimple::LoadForShapeID(utwobyte shape) {
    Init(-1);
    for (int incidence = 0; incidence <= kLastIncidence && LoadNext(); ++incidence)
        if (utwobyte(shapeID) == shape) return 1;
    // Drops the last mark read, which belongs to another shape, so that a following Commit adds a
    // mark instead of overwriting that one.
    Init(-1);
    return 0;
}

// ---- Kinds ----

tbool TaviSmartShape::IsAttachedToEntries() const {
    return (flags & (kSmartShapeEntryAttached | kSmartShapeEntryAttached2)) ? 1 : 0;
}

tbool TaviSmartShape::IsEntryAnchored() const {
    return IsAttachedToEntries() || shapeType == kSmartShapeEntryOnly38 || shapeType == kSmartShapeEntryOnly39;
}

tbool TaviSmartShape::IsSlur() const {
    return IsSlurType(shapeType) ? 1 : 0;
}

twobyte TaviSmartShape::FlipType() const {
    // Shapes attached to entries keep their type whatever the table says, and the range test
    // protects the table index. Type 2 gives 3, while type 15 has no partner and gives 15.
    if (IsAttachedToEntries() || shapeType < 0 || shapeType > kSmartShapeLastType) return shapeType;
    const int partner = kFlipPartner[size_t(shapeType)];
    return partner < 0 ? shapeType : twobyte(partner);
}

tbool TaviSmartShape::Flip() {
    const twobyte type = FlipType();
    if (type == shapeType) return 0;
    // The type must change before the direction flag is read, or the continuations would keep the
    // old direction.
    shapeType = type;
    const utwobyte flags = utwobyte(GetContinuationDirectionFlag() | kSmartShapeEndOffsetsActive);
    if (left.contFlags != 0) left.contFlags = flags;
    if (right.contFlags != 0) right.contFlags = flags;
    flipped = 1;
    return 1;
}

namespace {

// The semitones an octave shape of this type moves the notes under it by; 0 for other types.
twobyte OctaveShiftOfType(twobyte type) {
    switch (type) {
    case kSmartShapeOctaveDown:
        return -12;
    case kSmartShapeOctaveUp:
        return 12;
    case kSmartShapeTwoOctavesDown:
        return -24;
    case kSmartShapeTwoOctavesUp:
        return 24;
    default:
        return 0;
    }
}

} // namespace

std::vector<utwobyte> TaviSmartShape::ShapesInMeasure(twobyte measure) {
    std::vector<utwobyte> shapes;
    for (int incidence = 0; incidence <= kLastIncidence; ++incidence) {
        TaviSmartShapeMeasSimple record(utwobyte(measure), 0);
        // The first incidence that does not load ends the list.
        if (!record.LoadInci(twobyte(incidence))) break;
        shapes.push_back(utwobyte(record.shapeID));
    }
    return shapes;
}

twobyte TaviSmartShape::OctaveShiftAt(twobyte staff, twobyte measure, fourbyte position) {
    twobyte shift = 0;
    for (const utwobyte number : ShapesInMeasure(measure)) {
        const TaviSmartShape shape(number);
        if (!shape.IsLoaded() || shape.IsEntryAnchored()) continue;
        const twobyte byType = OctaveShiftOfType(shape.shapeType);
        // Shifts replace one another rather than add up: when an octave-up shape and then a
        // two-octaves-up shape cover the point, the result is 24, not 36.
        if (byType != 0 && shape.IsMusicPointInShape(staff, measure, position)) shift = byType;
    }
    return shift;
}

// ---- Measure records without the shape ----

tbool TaviSmartShapeMeasSimple::LoadForShapeID(utwobyte shape) {
    for (int incidence = 0; incidence <= kLastIncidence; ++incidence) {
        if (!LoadInci(twobyte(incidence))) break;
        // The number is stored signed, so shape 40000 reads as -25536 until it is cast back.
        if (utwobyte(shapeID) == shape) return 1;
    }
    // Leaves a new record instead of the last one read, which AssignToMeasure depends on to add a
    // record without touching another shape's.
    Init(-1);
    return 0;
}
