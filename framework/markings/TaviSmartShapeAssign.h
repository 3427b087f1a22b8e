// The entry marks of smart shapes anchored to entries, with the shape they name, as the
// entry-detail engine copies, clears, relinks and caches them.
//
// A shape anchored to entries has a mark ('edEx') on its left entry and one on its right entry
// (shapes attached to lyrics use 'edLx', which no entry flag tracks). The engine works from the
// start mark: it copies the shape when it meets the mark on the shape's left entry, and the copy
// writes the end mark itself. A mark carries its shape as a member, loaded with the mark.
//
// shapeRequired: on the source side of a copy (and for clearing and caching) a mark whose shape
// does not load is an error; on the target side it is not (the target shape is made by the copy).
#pragma once

#include "markings/TaviSmartShape.h"

class TaviSmartShapeAssign : public TaviEntDetTemplate<EDTSmartShapeEntMark, tag::SmartShapeAssign, 0, 0x20, 1> {
public:
    // A mark on owner (incidence -1: a new one) bound to the measure of owner's frame, with an
    // empty shape.
    TaviSmartShapeAssign(const TaviEntryPtr& owner, twobyte incidence, twobyte shapeRequired = 1);

    // ---- Records ----

    // The mark, then its shape (from the entry's cache when it has one of another document).
    // With shape required, a shape that does not load leaves TaviLoadEDataFailed and the mark
    // new. Answers whether the mark loaded.
    tbool Load() override;
    // Commits the shape (which writes its measure records), then the mark on entry, then flags
    // the shape's right entry (saving its frame when it is another frame than entry's). A loaded
    // mark whose shape did not load is refused (TaviAppError).
    tbool Commit(TaviEntryPtr& owner) override;
    // Deletes the whole shape and both of its marks.
    tbool Delete(TaviEntryPtr& owner) override;
    // Relinks the shape (its measure records and entry marks), then the mark itself (which moves
    // it behind the entry's other marks).
    tbool Relink() override;
    // Only when the mark names the member shape.
    tbool Save() override;
    // The mark, then the same mark on the shape's right entry.
    tbool Create() override;
    // The base Init; the member shape becomes none.
    void Init(twobyte incidence) override;
    // The mark names no shape.
    tbool IsEmpty() const override;

    // ---- Comparison and copy ----

    // Both start marks or both end marks of shapes that are the same.
    tbool IsSame(const TaviEntryDetail& other) const override;
    // The shape takes the source shape's attributes; a new mark also gets its ends: the left on
    // this entry, the right on the entry that lies where the source's right entry lies.
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte found) override;
    // The mark and, for a start mark, the marks of the right entry.
    tbool CacheDetail(TaviEnigmaCache& cache) override;
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    tbool CopyDependentStructs(const TaviEntryDetail& source, TaviEnigmaCache& cache, twobyte forceCopy) override;

    // ---- Engine policy ----

    // A shape that did not load, a second entry attachment (0x10000000), types 38 and 39, a mark
    // not on the shape's left entry, or a shape outside the entry's region.
    tbool SkipOnCopyDetailFrom() const override;
    // A shape outside the entry's region.
    tbool SkipOnCopyDetailTo() const override;
    // A mark not on the shape's left entry, or a shape outside the entry's region.
    tbool SkipOnClearDetail() const override;
    tbool SkipOnRelinkDetail() const override;

    TaviEntryDetail* Clone() const override { return new TaviSmartShapeAssign(*this); }

    // ---- Questions ----

    // Whether the shape lies in the region the entry was met in; an entry without region leaves
    // TaviAppError ("Entry has no region.").
    tbool IsShapeInEntryRegion() const;
    // The tag of the mark on the shape's right entry: 'edEx' for type 39, else this mark's tag.
    ufourbyte EndEntryExTag() const;
    // Whether the mark sits on its shape's left entry (the shape record's left entry number).
    tbool IsStartMark() const;

    TaviSmartShape& Shape() { return shape; }
    const TaviSmartShape& Shape() const { return shape; }
    twobyte GetShapeRequired() const { return shapeRequired; }
    void SetShapeRequired(twobyte value) { shapeRequired = value; }
    twobyte GetMeasure() const { return measure; }

protected:
    // Switches the mark to another tag and entry flag (lyric marks).
    void SetTagAndFlag(ufourbyte newTag, ufourbyte newFlag) {
        tag = newTag;
        flag = newFlag;
    }

private:
    // Reads the shape the mark names unless the member already holds it.
    void LoadShape();
    // Creates the mark under EndEntryExTag on the shape's right entry (not twice on one entry).
    tbool CreateEndMark();
    // Flags the shape's right entry: in owner's frame when it lies there, else in its own frame,
    // which is saved.
    tbool FlagEndEntry(TaviEntryPtr& owner);
    // Sets the entry flag of ordinary marks on the end entry when its mark is an ordinary one.
    void SetEndFlag(TaviEntryPtr& end) const;
    // Anchors a new target shape at this entry and at the entry where source's right entry lies
    // relative to it.
    tbool SetTargetEnds(const TaviSmartShapeAssign& source);

    twobyte shapeRequired = 1; // 1: a shape that does not load is an error
    twobyte measure = 0;       // the measure of the entry's frame
    TaviSmartShape shape;      // the shape the mark names (number -1 until loaded)
};

// The mark of a smart shape attached to a lyric ('edLx'); no entry flag tracks it.
class TaviSmartShapeLyricAssign : public TaviSmartShapeAssign {
public:
    TaviSmartShapeLyricAssign(const TaviEntryPtr& owner, twobyte incidence, twobyte shapeRequired);
    TaviEntryDetail* Clone() const override { return new TaviSmartShapeLyricAssign(*this); }
};
