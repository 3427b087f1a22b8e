// Multimeasure rests: the host record attached to the first measure of a run of measures that the
// host draws as one rest ('O\x02XI', key = the first measure), wrapped as a measure-attached item
// without a measure flag bit, and the document's defaults for new rests ('pfMM').
//
// A rest covers its first measure (the record number) up to its end mark - 1: the end mark is the
// measure after the rest.
#pragma once

#include "host/mmrest.h"
#include "host/tags.h"
#include "records/TaviEnigmaPref.h"
#include "records/TaviMeasOther.h"

class TaviMeasNumberRegion;
class TaviRegion;

// The defaults of new rests, 'pfMM' number 0, and the document's automatic-update setting.
class TaviMultiMeasRestPrefs : public TaviPrefTemplate<CurrMultiMeasRestPrefs, tag::MultiMeasRestPrefs> {
public:
    TaviMultiMeasRestPrefs() : TaviPrefTemplate(0) {}

    // Whether the host updates multimeasure rests by itself (preference record 83, +8). 0 with
    // TaviLoadEDataFailed pending when that record does not load.
    static tbool AutoUpdateSelected();
    // Stores the automatic-update setting; false when record 83 does not load or commit.
    static tbool SetAutoUpdate(twobyte value);

    // Takes a stored value but keeps this document's shape number (shapes are numbered per
    // document; the shape itself travels as dependent field 2).
    tbool CopyButSaveIDs(const void* source, fourbyte n) override;
    // Field 2: the shape the preferences name, as a settings-copy value. Other fields: 0.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    // Field 2: a shape made (or found) from the value; its number becomes the preferences' shape.
    // Always 1 for field 2, 0 for others.
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
};

class TaviMultimeasureRest
    : public TaviMeasOtherTemplate<EDTMultimeasureRest, tag::MultimeasureRest, 0, MEAS_OTHER_FLAG_FIELD_0> {
public:
    // The rest starting at measure (incidence inci, normally 0) of the current document; region
    // and cache as for every measure-attached item (both may be null).
    TaviMultimeasureRest(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte measure, twobyte inci = 0);

    twobyte FirstMeas() const { return twobyte(cmper1); }
    // The measure after the rest, and its last measure.
    twobyte EndMark() const { return twobyte(endMeas); }
    twobyte LastMeas() const { return twobyte(endMeas - 1); }
    void SetEndMark(twobyte measure) { endMeas = utwobyte(measure); }
    // Measures covered: end mark - first measure (0 or less for an empty rest).
    twobyte Length() const { return twobyte(twobyte(endMeas) - twobyte(cmper1)); }
    // The rest was shorter than its minimum length when it was loaded or copied.
    tbool IsShort() const { return shortRest; }
    fourbyte TargetStartPos() const { return targetStartPos; }

    // Width and appearance from the preferences; value +20 cleared; flag bit 0 (and bit 1 on hosts
    // from version 0x1B200000) from theirs.
    void InitFromPrefs(const TaviMultiMeasRestPrefs& prefs);
    // The same from the document's preferences; TaviAppError and false when they do not load.
    tbool InitFromPrefs();

    // The measure-attached load; on success the short flag tells whether length < minimum length.
    tbool Load() override;
    // The base Init; target start position 0.
    void Init(twobyte inci) override;
    // Refused (false, nothing stored) for a rest of no measures. A rest that was not short when
    // read has its minimum length lowered to its length. With a bound region, the other rests over
    // this rest's span are cleared first (never this rest itself). Then the record is committed.
    tbool Commit() override;
    // Commit when the rest is at least its minimum length long; otherwise a loaded rest is deleted
    // (and nothing is stored). True unless the commit or delete fails.
    tbool CommitClean();
    // The whole record but this rest's end mark; short flag = source's length < its minimum.
    // source must be a multimeasure rest (else TaviAppError, false).
    tbool CopyAttributes(const TaviEnigmaData& source) override;

    // A region of the rest's document (the bound region's document when a region is bound) from
    // (first measure, 0) to (last measure, end of measure) over all slots of list.
    TaviRegion SpansRegion(utwobyte list) const;
    // The same in the bound region's list, or list 0.
    TaviRegion SpansRegion() const;

    // Where expressions centred over the rest start, from its first measure's spacing
    // (TaviMeas::AdjustmentForCenteredExpressions): for a rest of two or more measures ending the
    // document, of the width the host gives its first measure on staff (metrics byte 46, 0 without
    // metrics), else of width 0; with withBar, half the two bar adjustments are added unless the
    // rest is drawn with symbols.
    fourbyte AdjustmentForCenteredExpressions(twobyte staff, twobyte withBar) const;
    // Half the rest's width scaled, rounded half away from zero, plus half the two bar adjustments
    // when the rest is not drawn with symbols.
    fourbyte CenterOfShapeScaled(double scale) const;
    // Whether the host draws this rest with symbols: flag bit 0 set and length below the limit.
    bool DrawnWithSymbols() const;

    // The rest's measures in words, as numbered by region (the region holding the first measure):
    // with wholeRange the region's range text of the whole rest; otherwise in brackets, one range
    // per measure-number region of region's sequence that the rest crosses, joined by ", "
    // (*outSplit = 1 when there are several). When the sequence ends before the rest, the whole
    // range (*outSplit = 0). Cut to size, terminated; size 0 writes nothing.
    void Description(eUniChar16* out, uint64_t size, const TaviMeasNumberRegion& region, twobyte wholeRange,
                     twobyte* outSplit) const;
    // Whether the clef changes on some staff of the rest's system right after the rest (false at
    // the document's end, for a rest ending its system with its last measure's flag word 1 bit
    // 0x4000, and when a staff hidden at the rest or with its clef hidden comes first).
    tbool HasClefChangeAtEnd() const;

    // ---- Measure-attached item operations ----

    void SetMeasNum(twobyte) override {}
    // Incidence 0 is the rest of the measure.
    tbool IsSameMeasOther(const TaviMeasOther&, fourbyte) const override { return inci == 0; }
    // Places a copy of source (a multimeasure rest; else TaviAppError, false) on this item's
    // first measure: the same length, cut back where a measure of the target breaks the rest
    // (BreaksMMRest), then the record (end mark kept) when the target region can be found, whose
    // start position becomes the target start position. Answers whether that region was found.
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool forceCopy) override;
    // A copy placed inside a measure, or onto a measure that cannot join a rest (in the bound
    // region's current system), is not stored.
    tbool SkipOnCopyTo() const override;
    tbool MeasHasThisOther(const TaviMeas&) const override { return 1; }
    // True without a bound region, else unless the bound region holds the rest's whole span.
    tbool IsOutOfRange() const override;
    // source (a multimeasure rest) placed on this item's region: source's span shifted to start
    // at this region's iterator at offset EDU.
    tbool GetTargetRegion(const TaviMeasOther& source, fourbyte offset, TaviRegion& out) const override;
    // A rest belongs to its first barline.
    fourbyte EDUStartPos() const override { return 0; }

private:
    // The end mark cut back to the first measure from this rest's first measure that breaks it.
    void CutAtBreaks();

    fourbyte targetStartPos = 0; // EDU: where a copy placed the rest in its target measure; 0 = at the barline
    tbool shortRest = 0;         // the rest was shorter than its minimum length when loaded or copied
};
