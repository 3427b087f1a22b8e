// TaviMeas: one measure's host record ('SOMS', key = measure number) and the measure-level
// questions the rest of the system asks: time signatures per staff (real and displayed), key- and
// time-signature visibility, conversions between a staff's own EDU timeline and the measure's,
// measure-number texts and the kind masks of the measure-attached item engine.
//
// Flag words of the record (host/records_score.h): word 0 at offset 14, word 1 at offset 12,
// word 2 at offset 20, numbered as the measure-attached records number them.
#pragma once

#include "host/records_score.h"
#include "host/tags.h"
#include "records/TaviOther.h"
#include "score/TaviTimeSig.h"

struct EDTEnclosure25_4;
class TaviEnigmaCache;
class TaviGfhold;
class TaviMarkingCategory;
class TaviRegion;
class TaviStaff;
class TaviStaffSystem;

// What a staff holds of its own in one measure ('SDFL' {staff, measure}): independent time and key.
class TaviMeasFloat : public TaviDetailTemplate<EDTMeasureFloat2014, tag::MeasFloat> {
public:
    TaviMeasFloat(utwobyte staff, utwobyte measure) : TaviDetailTemplate(staff, measure, 0) {}

    bool HasOwnTime() const { return floatFlags & kFloatTime; }
    bool HasOwnDisplayTime() const { return floatFlags & kFloatDisplayTime; }
    // The staff's real / displayed time signature in this measure.
    TaviTimeSig RealTimeSig(const EDTMiscDocPrefs& prefs) const;
    TaviTimeSig DisplayTimeSig(const EDTMiscDocPrefs& prefs) const;
};

class TaviMeas : public TaviOtherTemplate<EDTMeasureSpec2014, tag::Meas> {
public:
    // Binds the current document; loads the record when load is set and measure is not 0xFFFF. A
    // failed load leaves TaviLoadEDataFailed ("TaviMeas::TaviMeas").
    TaviMeas(utwobyte measure, twobyte load);

    twobyte MeasNum() const { return twobyte(cmper1); }

    // Takes the measure number, Init (0), then Load, or LoadCheckCache through cache when given.
    tbool LoadCheckCachePtr(utwobyte measure, TaviEnigmaCache* cache);
    // Takes the measure a description names (GetMeasFromDescription) and re-initialises the
    // wrapper (not loaded); false when the text names no measure.
    tbool InitMeas(const eUniChar16* text, uint64_t length);
    // The whole measure: (measure, 0) to (measure, end of measure).
    void GetMeasureRange(EXMEASRANGE& range) const;
    // Whether this is the last measure of its document (or lies beyond it).
    tbool IsLast() const;

    // ---- Layout (TaviMeasLayout.cpp) ----

    // The number of the staff system holding the measure in the current view; 0 when none loads.
    twobyte StaffSystemNum(twobyte updateLayout) const;
    // The page holding the measure (TaviPage::LoadForMeas with flag as its layout-update flag);
    // 0 when none.
    twobyte PageNum(twobyte flag) const;
    // The staff list in view: in page view the list of the measure's system (0 when none loads),
    // else the document window's list.
    utwobyte GetIUListCurrentlyInView() const;
    // out = a region of the measure's document over the whole measure on staff, in the list in view.
    void GetRegionCurrentlyInView(TaviRegion& out, twobyte staff) const;

    // ---- Spacing (EVPU) ----

    // The document's front / back space default plus this measure's extra. 0 (TaviSaveEDataFailed)
    // when the notes-and-rests options do not load.
    twobyte TotalFrontSpaceExtra() const;
    twobyte TotalBackSpaceExtra() const;
    // Half of what the back space exceeds the front space plus width by (truncated).
    fourbyte AdjustmentForCenteredExpressions(fourbyte width) const;

    // ---- Positioning ----

    // Positioned by a beat chart: the low two bits of the positioning mode are 2.
    tbool HasBeatChart() const { return (measFlags1 & 3) == 2; }
    // Modes 1 and 2 become 4 and 6 (the record is not committed).
    void SetPositioningToIncludeNotePosAdjustments();

    // ---- Time (EDU) ----

    // The measure's real time signature.
    void TimeSig(TaviTimeSig& out) const;
    // The staff's (staff 0: the measure's). A staff with independent time has the one of its
    // 'SDFL' record; when that record does not load or holds no time the error is left pending
    // and out keeps its value.
    void TimeSig(twobyte staff, TaviTimeSig& out) const;
    // The time signature shown on the staff.
    void VisibleTimeSig(twobyte staff, TaviTimeSig& out) const;
    double BeatValue(fourbyte eduPos, twobyte staff) const;
    fourbyte DuraPosFromBeatValue(double beatValue, twobyte staff) const;
    twobyte MinDivBeat(twobyte staff) const;
    // A position on the staff's own timeline in the measure's (and back), scaled by the two
    // durations and rounded half up. 0x7FFFFFFF (end of measure) and positions of a measure
    // whose duration is 0 pass unchanged.
    fourbyte Staff2GlobalEDU(fourbyte pos, twobyte staff) const;
    fourbyte Global2StaffEDU(fourbyte pos, twobyte staff) const;

    // ---- Keys ----

    // Whether the key on the staff differs from the previous measure's (measure 1: always).
    tbool HasKeyChange(twobyte staff) const;
    // Whether the key signature shows on the staff in this measure.
    tbool InstHasVisibleKeySig(twobyte staff) const;
    // The accidentals of the key on the staff (concert or written pitch); 0 in a key-less measure
    // unless ignoreKeyless.
    twobyte KeyNumAccis(twobyte staff, twobyte concertPitch, twobyte ignoreKeyless) const;
    // The key-less attribute values of the staff in this measure (the staff's own with an
    // independent key); both 0 before host version 0x12000000.
    void GetKeylessAttributes(twobyte staff, twobyte& first, twobyte& second) const;
    // Whether the time signature shows on the staff in this measure.
    tbool InstHasVisibleTimeSig(twobyte staff) const;

    // ---- Texts ----

    // The measure's number as the host shows it, else "#" and the number; at most size - 1 units,
    // terminated (the buffer is emptied first; size 0 writes nothing).
    static void Description(twobyte measure, eUniChar16* out, uint64_t size);
    // "first - last" of the two descriptions, cut to size, terminated; size 0 writes nothing.
    static void MeasRangeDescription(twobyte first, twobyte last, eUniChar16* out, uint64_t size);
    // The measure a text names: "#n" a plain measure number; "r:text" the number text shows in
    // measure-number region r; "text:..." or "text" the number text shows in any region; failing
    // that, text read as a plain decimal number. out = 1 when nothing parses; false for an empty
    // text and for text that does not parse.
    static tbool GetMeasFromDescription(twobyte& out, const eUniChar16* text, uint64_t length);

    // ---- Music content (TaviMeasContent.cpp) ----
    // Each works in the measure's document and puts the current one back.

    // Bits of BreaksMMRest.
    static constexpr twobyte kBreakBefore = 1;
    static constexpr twobyte kBreakAfter = 2;
    static constexpr twobyte kNoMMRest = 4; // set with both others: the measure cannot join a rest

    // Whether the staff's cell holds music: some layer has a frame. On a staff with part voicing
    // in the current part only frames that show something there count (rests, or notes the part
    // shows). False when the cell does not load.
    tbool HasEntries(twobyte staff) const;
    // Whether the staff shows no music here: every staff-style span is blank in all layers, or
    // (unless a span has notation type 1 or 3, which is never empty) the cell holds none.
    tbool IsInstEmpty(twobyte staff) const;
    // IsInstEmpty for the staves of the region's slots (list 0, every slot, for null), up to the
    // first slot without staff. True for an end slot before the start slot.
    tbool IsStackEmpty(const EREGION* region) const;
    // Whether the staff holds the same music here as in other: same beats, no repeat or text
    // repeat between them, same key, and equal frames in every shown layer (spans of notation
    // type 3, or only of type 1, in other count as equal; types 4 and 6 never do).
    tbool IsInstEqual(const TaviMeas& other, twobyte staff) const;
    // IsInstEqual for the staves of the region's slots, as IsStackEmpty walks them.
    tbool IsStackEqual(const TaviMeas& other, const EREGION* region) const;
    // Whether the staff can be drawn as part of a multimeasure rest here.
    tbool CanInstShowMMRest(twobyte staff) const;
    // How the measure breaks a multimeasure rest on the staves of system's list (list 0 for
    // system 0): kBreakBefore | kBreakAfter, or 7 when the measure cannot join a rest. With
    // ignoreFlagged expression assignments marked to be left out do not count.
    twobyte BreaksMMRest(twobyte system, twobyte ignoreFlagged) const;
    // Whether a staff of the list (0: the list of the measure's system) is not a standard
    // five-line staff here.
    tbool HasNonStandardStaff(utwobyte iuList, twobyte updateLayout) const;
    // The latest note entry of the staff before eduPos in this measure, or anywhere in an earlier
    // measure down to firstMeasure (at least 1), in layer (negative: every layer) among the shown
    // layers: outMeasure its measure (0 = none), outPos its global EDU position (-1 = none).
    tbool FindClosestPreviousNotePosition(twobyte staff, fourbyte eduPos, twobyte layer, twobyte firstMeasure,
                                          twobyte& outMeasure, fourbyte& outPos) const;

    // ---- Metrics (TaviMeasMetrics.cpp; EVPU, from the host's measure metrics) ----

    // The lead-in width of the measure on the staff in system: 0 when the staff's metrics of this
    // measure do not load. Past the system's first measure, outPrevious = the second right-edge
    // width of the previous measure (previousMeasure when not 0, else the nearest earlier measure
    // of the system with metrics), counted in with usePrevious; else outPrevious = 0.
    fourbyte LeadInWidth(const TaviStaffSystem& system, twobyte staff, twobyte previousMeasure, fourbyte& outPrevious,
                         twobyte usePrevious) const;
    // The distance down from staff1 to the vertical midpoint between staff1 and staff2, from the
    // metrics of the latest measure of the system (back from this one) that has both. A system
    // that is not loaded becomes the one holding the measure. 0 when none has both.
    fourbyte CalcVertDistanceToMidpointBetween(twobyte staff1, twobyte staff2, TaviStaffSystem& system,
                                               twobyte rebuild) const;

    // ---- Expressions (TaviMeasExpressions.cpp) ----
    // Each works in the current document and answers the expression definition number used; 0
    // on failure, with the error left pending.

    // A new assignment of text definition exprDef to the staff in this measure, shown, at hOffset
    // (corrected for a fixed-size font) and vOffset (EVPU). An assignment of the same definition
    // already on the staff here lends it its position, offsets, staff list and visibility. With
    // partOnly it shows in the current part only (in the score: the score only).
    utwobyte CreateNewExp(utwobyte exprDef, twobyte staff, fourbyte hOffset, fourbyte vOffset, twobyte partOnly) const;
    // A text definition of text in font (fontId, size, efx), with an optional description and
    // enclosure, alignment (4, 5: centred, 6: right justified) and word 24 = value24, in category
    // categoryId (0: none), assigned as above. An identical definition of the category, or one
    // without category (then moved into it), is used instead of storing a new one.
    utwobyte CreateNewExp(twobyte staff, const eUniChar16* text, const eUniChar16* description, twobyte fontId,
                          twobyte size, twobyte efx, twobyte alignment, twobyte value24, fourbyte hOffset,
                          fourbyte vOffset, twobyte partOnly, const EDTEnclosure25_4* enclosure,
                          utwobyte categoryId) const;
    // A text definition of category set up as the category sets its texts, with text in the
    // category's text font, assigned as above; an identical definition (matchFlag: strictly
    // identical only) is used instead of storing a new one.
    utwobyte CreateNewExp(twobyte staff, const TaviMarkingCategory& category, const eUniChar16* text,
                          const eUniChar16* description, fourbyte hOffset, fourbyte vOffset, twobyte partOnly,
                          twobyte matchFlag, const EDTEnclosure25_4* enclosure) const;

    // ---- Measure-attached item engine (TaviMeasItems.cpp; kinds: TaviMeasItemKinds.h) ----
    // Each builds one item per kind that kindMask selects and hands it to the kind's generic step
    // of TaviMeasOther, in a fixed order per operation. Every selected kind is processed even
    // after an earlier one failed; the answer is true only when every kind succeeded. Staff-bound
    // kinds take the staff of the region's current slot. Copy, clear and relink read and write
    // the current document through a cache of their own.

    // Copies into this (target) measure the items of source's current measure, read through
    // cache; offset, tolerance, create and option go unchanged to TaviMeasOther::CopyMeasOther.
    // False, nothing copied, when source's current measure does not load through cache.
    tbool CopyMeasOthers(ufourbyte kindMask, const TaviRegion& source, const TaviRegion& target, TaviEnigmaCache& cache,
                         fourbyte offset, fourbyte tolerance, twobyte create, twobyte option) const;
    // Deletes this measure's items of the selected kinds that belong to region's current cell. The
    // measure width is never cleared.
    tbool ClearMeasOthers(ufourbyte kindMask, const TaviRegion& region) const;
    // Relinks this measure's items to the score; only smart shapes, expressions, measure text and
    // chords relink.
    tbool RelinkMeasOthers(ufourbyte kindMask, const TaviRegion& region, twobyte option) const;
    // Puts every incidence of the selected measure-wide kinds into cache, then, for each slot of
    // region from its start slot to its end slot that has a staff, that staff's cell record (always)
    // and its selected staff-bound kinds. Width and extra space live in the measure record, which
    // the caller caches.
    tbool CacheMeasOthers(ufourbyte kindMask, const TaviRegion& region, TaviEnigmaCache& cache) const;

    // The staff-style selection mode of a kind mask (1-3; 0 when no staff-style bit is set).
    static twobyte StaffStyleFlag(ufourbyte mask) { return twobyte((mask >> 4) & 3); }
    // The expression copy filter of a kind mask (bit 6 -> 0x1, bit 1 -> 0x2, bit 7 -> 0x4).
    static twobyte ScoreExprFlag(ufourbyte mask);

private:
    // Calls visit with the staff at the start of each staff-style span of the staff in this
    // measure, from EDU 0 to the end of the measure, until visit answers false.
    template <class Visit> void VisitStyleSpans(twobyte staff, Visit visit) const;
    // The last EDU of the staff-style span of the staff that holds pos in this measure;
    // 0x7FFFFFFF when it lasts to the end of the measure.
    fourbyte StyleSpanEnd(twobyte staff, fourbyte pos) const;
    // The breaks of the measure's expression assignments on the staves of system's list: a
    // break-flagged one breaks before; one whose definition carries the skip marker answers 7.
    twobyte ExpressionBreaks(twobyte system, twobyte ignoreFlagged) const;
    // The breaks of the measure's repeat barlines and text repeats (BreaksMMRest bits).
    twobyte RepeatBreaks() const;
    // The key word of the staff here, read in the measure's document.
    utwobyte KeyWord(twobyte staff) const;
    // The staff's cell here, loaded in the measure's document (nothing loaded when it has none).
    TaviGfhold Cell(twobyte staff) const;
    // Space defaults of the notes-and-rests options; false (error left) when they do not load.
    bool SpaceDefaults(twobyte& front, twobyte& back, const char* where) const;
    // The measure's own displayed time signature, or the real one.
    void MeasureVisibleTimeSig(const EDTMiscDocPrefs& prefs, TaviTimeSig& out) const;
    fourbyte ScaleEDU(fourbyte pos, twobyte staff, bool toGlobal) const;
};
