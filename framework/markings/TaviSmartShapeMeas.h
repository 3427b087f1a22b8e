// TaviSmartShapeMeas: a measure's record of one smart shape ('otMx', {measure, inci}) together with
// the shape it names, as the measure-item engine copies, clears, relinks and caches it.
//
// The engine takes a shape from the record in the measure where the shape starts; records of the
// measures the shape passes through (those naming a centre shape) are never copied or cleared on
// their own. Shapes anchored to entries are left to the entry-detail engine unless the record is
// told to include them.
#pragma once

#include "markings/TaviSmartShape.h"
#include "records/TaviMeasOther.h"

class TaviSmartShapeMeas
    : public TaviMeasOtherTemplate<EDTSmartShapeMeas, tag::SmartShapeMeas, kMeas1SmartShapes, MEAS_OTHER_FLAG_FIELD_1> {
public:
    // The record of measure at inci (-1: a new one) walked in region (may be null), read through
    // cache when it holds another document's records. Shape required and include note-attached
    // shapes start clear.
    TaviSmartShapeMeas(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte measure, twobyte inci);

    // ---- Records ----

    // The record, then its shape (from the cache when the record came from there). With shape
    // required, a shape that does not load leaves TaviUnderlyingShapeDefinitionNotFound and the
    // record new; 0 is answered then.
    tbool Load() override;
    // Commits the shape first (which writes all its measure records), then this record over the
    // one the shape wrote in this measure, then the measure's flag. A loaded record whose shape
    // no longer reaches the measure is gone with it: nothing more is written and it becomes new.
    tbool Commit() override;
    // With the shape loaded, deletes the whole shape (all its measure records); without it, only
    // this record, and only when shape required is clear.
    tbool Delete() override;
    tbool Relink() override;
    // The base Init; the member shape becomes none.
    void Init(twobyte inci) override;
    // Saves over the measure's record of the same shape when there is one.
    tbool Create() override;
    // The record with its shape; a record in its shape's first measure also caches the records
    // of the next measure the shape reaches.
    tbool CacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate) override;
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;

    // ---- Measure-item hooks ----

    // The shapes are the same within fudge EDU of duration.
    tbool IsSameMeasOther(const TaviMeasOther& source, fourbyte fudge) const override;
    // The shape takes source's look and the place source's shape has, moved by offset EDU, in
    // this record's region; a shape that existed keeps its measures.
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool forceCopy) override;
    // Type (with its custom line), start and duration.
    tbool IdentityKey(TaviMeasOtherIdentityKey& key) const override;
    // The measure's flag; without it (and outside a cache) whether a record is there after all.
    tbool MeasHasThisOther(const TaviMeas& measure) const override;
    // The shape starts on the staff and in the measure the region's walk stands on.
    tbool IsForCurrent() const override;
    // No region, a shape that did not load, or a shape outside the region.
    tbool IsOutOfRange() const override;
    // Where source's shape lands in this record's region, moved by offset EDU.
    tbool GetTargetRegion(const TaviMeasOther& source, fourbyte offset, TaviRegion& out) const override;
    // The shape's left end in global EDU.
    fourbyte EDUStartPos() const override;
    // A middle piece, a shape that did not load, or an entry-anchored shape left out.
    tbool SkipOnCopyFrom() const override;
    tbool SkipOnClear() const override { return SkipOnCopyFrom(); }
    tbool SkipOnRelink() const override { return SkipOnCopyFrom(); }

    TaviSmartShape& Shape() { return shape; }
    const TaviSmartShape& Shape() const { return shape; }
    twobyte GetShapeRequired() const { return shapeRequired; }
    void SetShapeRequired(twobyte value) { shapeRequired = value; }
    twobyte GetIncludeNoteAttached() const { return includeNoteAttached; }
    void SetIncludeNoteAttached(twobyte value) { includeNoteAttached = value; }

private:
    void LoadShape();
    // Takes the incidence and centre shape of the measure's record of this shape; 0 when the
    // measure has none.
    tbool AdoptShapesRecord();
    // The staff the region's walk stands on (0 without a region).
    twobyte CurrentStaff() const;
    // Caches the records of the first measure after the shape's left one that the document has.
    tbool CacheNextMeasure(TaviEnigmaCache& cache) const;

    twobyte shapeRequired = 0;       // 1: a record whose shape does not load is an error
    TaviSmartShape shape;            // the shape the record names (number -1 until loaded)
    twobyte includeNoteAttached = 0; // 1: entry-anchored shapes count as measure items too
};
