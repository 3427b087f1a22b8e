// TaviMeasureText: a text block attached to one staff in one measure ('dtmt', keyed {staff,
// measure, inci}; the measure's flag bit 0x0100 in flag word 0 says whether any staff has one),
// together with the text block it names, so that the measure-item engine loads, compares, copies,
// relinks, clears and caches measure texts like every other measure-attached item, within a
// document and into another one.
//
// The record names its text block by number (offset 0); the rest of the record is copied whole.
// A measure text belongs to the barline: a copy lands only on a target that starts a measure.
#pragma once

#include "host/measure_text.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "markings/TaviText.h"
#include "records/TaviMeasOther.h"

class TaviMeasureText
    : public TaviMeasDetailTemplate<EDTMeasureText, tag::MeasureText, kMeas0MeasureText, MEAS_OTHER_FLAG_FIELD_0> {
public:
    // The text of staff in measure at inci (-1: a new one), walked in region and read through cache
    // when that holds another document's records (both may be null). Nothing is loaded.
    TaviMeasureText(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte staff, utwobyte measure, twobyte inci);

    // ---- Record operations ----

    // The record's Init and target offset 0; a new record (inci -1) gets a new text block, else
    // the block is re-initialised keeping its number.
    void Init(twobyte inci) override;
    // The record, then its text block; false when either does not load. Read through a cache of
    // another document, the block comes from the cache too (LoadFromCache).
    tbool Load() override;
    // The record from cache, then the text block it names from the same cache.
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;
    // Commits the text block, stores its number at offset 0, commits the record and sets the
    // measure's flag. A new text without text makes no block and leaves the record without one.
    tbool Commit() override;
    // Deletes the text block (whatever that answers), then the record.
    tbool Delete() override;
    // Without a text block.
    tbool IsEmpty() const override { return textBlock == 0 ? 1 : 0; }
    // The text block with what it depends on.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;

    // ---- Measure-item hooks ----

    // other must be a measure text (else TaviAppError "Invalid source input." and 0): the two text
    // blocks are the same strictly, compared through other's cache (a cache of the current
    // document when it has none).
    tbool IsSameMeasOther(const TaviMeasOther& other, fourbyte fudge) const override;
    // Takes source's record and text in this item's region: see the source file. found keeps this
    // item's own text block number; the text is source's either way.
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool forceCopy) override;
    // A copy that would land inside a measure is passed over.
    tbool SkipOnCopyTo() const override { return targetOffset != 0 ? 1 : 0; }
    // At the barline.
    fourbyte EDUStartPos() const override { return 0; }

    TaviText& Text() { return text; }
    const TaviText& Text() const { return text; }
    fourbyte GetTargetOffset() const { return targetOffset; }

private:
    // Loads the block named at offset 0 (from cache when given); a record without one has a new,
    // empty block.
    tbool LoadText(TaviEnigmaCache* fromCache);
    // Puts the text of source's block into this item's block: through a temporary copy of the block
    // in the current document when source was read from another document's cache.
    tbool TakeSourceText(const TaviMeasureText& source);

    TaviText text;             // the block the record names ('txbl' raw text); 0xFFFF until there is one
    fourbyte targetOffset = 0; // EDU: where in its measure the last copy landed; 0 at the barline (set by copies)
};
