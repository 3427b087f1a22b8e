// TaviSmartShapeMeas: a measure's smart-shape record with its shape, for the measure-item engine.
#include "markings/TaviSmartShapeMeas.h"

#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"

#include <cstring>

namespace {

// Returns null after raising the error if the record is of another type, so callers still have to
// test the result.
const TaviSmartShapeMeas* AsShapeRecord(const TaviMeasOther& source, const char* where) {
    const auto* record = dynamic_cast<const TaviSmartShapeMeas*>(&source);
    if (!record) TaviAppError(where, "dynamic_cast failed.").Raise();
    return record;
}

} // namespace

// The shape starts as a new record without a number; LoadShape supplies the real one once the
// measure's record has been read.
TaviSmartShapeMeas::TaviSmartShapeMeas(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte measure, twobyte inci)
    : TaviMeasOtherTemplate(region, cache, measure, inci), shape(TaviEnigmaData::kNewRecord) {}

// ---- Records ----

void TaviSmartShapeMeas::Init(twobyte newInci) {
    // Record and shape are reset together, so that a record emptied after a failed load or a
    // deletion doesn't keep the previous shape.
    TaviMeasOtherTemplate::Init(newInci);
    shape.SetCmper1(kNewRecord);
    shape.Init(0);
}

void TaviSmartShapeMeas::LoadShape() {
    shape.Init(0);
    shape.SetCmper1(utwobyte(shapeID));
    // A cached record has to take its shape from the same cache, since its shapeID need not name
    // the same shape in the current document.
    if (!IsFromCache()) {
        shape.Load();
        return;
    }
    // LoadFromCache needs these two output arguments, but their results are not used here.
    EDataID target{};
    twobyte copied = 0;
    shape.LoadFromCache(*cache, target, copied);
}

twobyte TaviSmartShapeMeas::CurrentStaff() const {
    if (!region) return 0;
    // While the region is being iterated the staff comes from the current slot; outside an
    // iteration the record's own staff number is used.
    return region->IterValid() ? region->Slot2Inst(region->IterSlot()) : InstNum();
}

tbool TaviSmartShapeMeas::Load() {
    if (!TaviMeasOtherTemplate::Load()) return 0;
    LoadShape();
    // When shapeRequired is off, a record whose shape is missing still loads. Other methods
    // therefore test shape.IsLoaded() separately from IsLoaded().
    if (!shapeRequired || shape.IsLoaded()) return 1;
    TaviUnderlyingShapeDefinitionNotFound("virtual tbool TaviSmartShapeMeas::Load()", CurrentStaff(), MeasNum())
        .Raise();
    // Clears the record just read, so that a failed load doesn't leave it looking loaded without a
    // shape.
    Init(-1);
    return 0;
}

// Committing the shape may already have written this measure's record. That record is then adopted
// and saved over; creating another would list the shape twice in the measure.
tbool TaviSmartShapeMeas::Create() {
    if (!AdoptShapesRecord()) return TaviMeasOtherTemplate::Create();
    return Save();
}

tbool TaviSmartShapeMeas::Commit() {
    constexpr const char* kWhere = "TaviSmartShapeMeas::Commit";
    if (IsLoaded() && !shape.IsLoaded())
        return TaviAppError(kWhere, "Attempted to Commit shape without loading it.").Raise();
    // The shape goes first because a new shape's number is taken from it after its commit, and the
    // measure's record needs that number as its shapeID.
    if (!shape.Commit()) return 0;
    if (!IsLoaded())
        shapeID = twobyte(shape.GetCmper1());
    else if (utwobyte(shapeID) != shape.GetCmper1())
        return TaviAppError(kWhere, "Attempted to Commit with wrong Shape ID.").Raise();
    if (IsLoaded() && !AdoptShapesRecord()) {
        // The shape no longer reaches this measure: its record went with the shape's commit
        // (which kept the measure's flag in step), and the incidence this record had may now
        // hold another shape's record.
        loaded = 0;
        // With no incidence and loaded cleared, this object can't write over the record now in
        // that place. The commit still counts as successful.
        inci = -1;
        return 1;
    }
    return TaviMeasOtherTemplate::Commit();
}

// Searches the measure's records for this shapeID and takes over the incidence and centre shape
// found. Setting loaded makes this object stand for an existing record. If there is no match,
// nothing changes.
tbool TaviSmartShapeMeas::AdoptShapesRecord() {
    TaviSmartShapeMeasSimple existing(utwobyte(MeasNum()), -1);
    if (!existing.LoadForShapeID(utwobyte(shapeID))) return 0;
    // The shape's own commit wrote this record: its incidence and centre shape are the host's.
    inci = existing.GetInci();
    centerID = existing.centerID;
    loaded = 1;
    return 1;
}

tbool TaviSmartShapeMeas::Delete() {
    if (!shape.IsLoaded()) {
        // A record without its shape can be deleted by itself only when the shape was optional.
        if (shapeRequired)
            return TaviAppError("TaviSmartShapeMeas::Delete", "Attempted to Delete shape without loading it.").Raise();
        return TaviMeasOtherTemplate::Delete();
    }
    // Only the shape is deleted explicitly; this object is then reset and no separate deletion of
    // the measure's record follows.
    if (!shape.Delete()) return 0;
    Init(-1);
    return 1;
}

tbool TaviSmartShapeMeas::Relink() {
    if (!shape.IsLoaded())
        return TaviAppError("virtual tbool TaviSmartShapeMeas::Relink()",
                            "Attempted to Relink shape without loading it.")
            .Raise();
    return shape.Relink();
}

tbool TaviSmartShapeMeas::CacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate) {
    if (!TaviMeasOtherTemplate::CacheThis(cache, withDependents, noUpdate)) return 0;
    // Only the record in the shape's first measure leads on to later ones. For a shape over
    // measures 3 to 6, the record in measure 3 does so and those in 4 to 6 stop here, which avoids
    // repeating the walk.
    if (!withDependents || !shape.IsLoaded() || MeasNum() != shape.LeftMeasure()) return 1;
    if (!region || !shape.IsShapeInRegion(*region)) return 1;
    return CacheNextMeasure(cache);
}

tbool TaviSmartShapeMeas::CacheNextMeasure(TaviEnigmaCache& cache) const {
    // Looks for the first measure after the left one that loads, caches its records and returns.
    // For measures 3 to 6 with 4 missing, that is measure 5. The int counter can't overflow at the
    // highest twobyte measure.
    for (int measure = shape.LeftMeasure() + 1; measure <= shape.RightMeasure(); ++measure) {
        if (!TaviMeas(utwobyte(measure), 1).IsLoaded()) continue;
        TaviSmartShapeMeas records(region, nullptr, utwobyte(measure), -1);
        // Passes on the setting for note-attached shapes, so the next measure is filtered in the
        // same way as this one.
        records.SetIncludeNoteAttached(includeNoteAttached);
        return records.CacheEveryInci(cache);
    }
    return 1;
}

tbool TaviSmartShapeMeas::CacheDependentStructs(TaviEnigmaCache& cache) {
    return shape.IsLoaded() ? shape.CacheThis(cache, 1, 1) : tbool(1);
}

tbool TaviSmartShapeMeas::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache,
                                               twobyte forceCopy) {
    const auto* record = dynamic_cast<const TaviSmartShapeMeas*>(&source);
    // Dependents need copying only when the cache came from another document. The other two cases
    // have nothing to copy and count as success.
    if (!record || cache.IsFromCurrentDocument() || !record->shape.IsLoaded()) return 1;
    return shape.CopyDependentStructs(record->shape, cache, forceCopy);
}

// ---- Measure-item hooks ----

tbool TaviSmartShapeMeas::IsSameMeasOther(const TaviMeasOther& source, fourbyte fudge) const {
    const TaviSmartShapeMeas* record = AsShapeRecord(
        source, "virtual tbool TaviSmartShapeMeas::IsSameMeasOther(const TaviMeasOther &, TimeEdu32) const");
    if (!record) return 0;
    return shape.IsWithinFudgeFactor(record->shape, record->cache, fudge);
}

tbool TaviSmartShapeMeas::GetTargetRegion(const TaviMeasOther& source, fourbyte offset, TaviRegion& out) const {
    const auto* record = dynamic_cast<const TaviSmartShapeMeas*>(&source);
    if (!record || !record->region || !region) return 0;
    // The 0 leaves out the right entry's duration, so the span ends where that entry begins.
    if (!record->shape.ShapeSpansRegion(out, *record->region, 0)) return 0;
    fourbyte start = 0;
    {
        // The source's start is read in its own document, and the block ends the switch before the
        // shift, which works on this record's region.
        const TaviDocSwitch sourceDocument(*record->region);
        start = record->shape.LeftGlobalEDU();
    }
    // The offset is relative to the source's start: a source at 512 with offset 1024 lands at
    // 1536.
    return out.ShiftRegionToStartAt(*region, offset + start, 0);
}

tbool TaviSmartShapeMeas::CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool) {
    const TaviSmartShapeMeas* record = AsShapeRecord(
        source, "virtual tbool TaviSmartShapeMeas::CopyMeasOtherAttributes(const TaviMeasOther &, const TimeEdu32, "
                "const tbool, const tbool)");
    if (!record || !shape.CopyAttributes(record->shape)) return 0;
    TaviRegion target;
    if (!GetTargetRegion(source, offset, target)) return 0;
    // Without an existing shape to reuse, both ends are taken from the target region.
    if (!found) return shape.SetToRegion(target);
    fourbyte duration = 0;
    {
        const TaviDocSwitch sourceDocument(*record->region);
        duration = record->shape.GlobalDura();
    }
    // The shape keeps its measures: it starts at the target and lasts as long as the source.
    shape.SetLeftGlobalEDU(target.start.pos);
    // The left end must be set first, because GlobalDura depends on it. With the right end at
    // 1024, a present length of 5120 and a source length of 6144, the right end moves to 1024 +
    // 6144 - 5120 = 2048.
    shape.SetRightGlobalEDU(shape.RightGlobalEDU() + duration - shape.GlobalDura());
    return 1;
}

tbool TaviSmartShapeMeas::IdentityKey(TaviMeasOtherIdentityKey& key) const {
    const TaviDocSwitch current(*this);
    ufourbyte words[3] = {};
    words[0] = utwobyte(shape.shapeType);
    if (shape.lineID != 0 || shape.shapeType == kSmartShapeCustomLine)
        words[0] |= ufourbyte(utwobyte(shape.lineID)) << 16;
    words[1] = ufourbyte(EDUStartPos());
    words[2] = ufourbyte(shape.GlobalDura());
    static_assert(sizeof words == sizeof key.bytes);
    std::memcpy(key.bytes, words, sizeof words);
    return 1;
}

tbool TaviSmartShapeMeas::MeasHasThisOther(const TaviMeas& measure) const {
    // The inherited test comes first; only if it fails, and the record is not from a cache, is the
    // measure probed by loading its first incidence.
    if (TaviMeasOtherTemplate::MeasHasThisOther(measure)) return 1;
    if (IsFromCache()) return 0;
    TaviSmartShapeMeas probe(region, nullptr, utwobyte(measure.MeasNum()), 0);
    return probe.LoadInci(0);
}

tbool TaviSmartShapeMeas::IsForCurrent() const {
    if (!region || !region->IterValid()) return 0;
    if (!shape.IsLoaded() && !IsNew()) return 0;
    // A shape belongs to the cell of its left end alone, so one running from measure 3 to 5 is
    // current only in measure 3, on its left staff.
    return shape.left.staff == region->Slot2Inst(region->IterSlot()) && shape.LeftMeasure() == region->IterMeasure();
}

tbool TaviSmartShapeMeas::IsOutOfRange() const {
    // Without a region, or with a loaded record whose shape is missing, no span can be worked out,
    // so the record counts as out of range.
    if (!region || (IsLoaded() && !shape.IsLoaded())) return 1;
    return !shape.IsShapeInRegion(*region);
}

fourbyte TaviSmartShapeMeas::EDUStartPos() const {
    return shape.LeftGlobalEDU();
}

tbool TaviSmartShapeMeas::SkipOnCopyFrom() const {
    // Records with a centre shape are skipped, as are those whose shape failed to load; a new
    // record passes this test without a loaded shape.
    if (centerID != 0 || (IsLoaded() && !shape.IsLoaded())) return 1;
    return shape.IsEntryAnchored() && !includeNoteAttached;
}
