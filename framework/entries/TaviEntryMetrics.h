// TaviMeasureMetrics and TaviEntryMetrics: where the host drew a measure of a staff and an entry
// (host/metrics.h), held while the wrapper lives and freed through the host when it goes, and the
// geometry the framework derives from them in absolute EVPU.
//
// The host computes metrics only for staves visible in page view; the three ways in which they can
// be missing are errors of their own (TaviNoEntryMetrics, TaviEntryNotVisibleError,
// TaviNotPageViewVisibleError in runtime/TaviException.h).
//
// Scale words of the measure block, in 1/10000: S6 (+6), S14 (+14), S18 (+18). A scaled value v
// becomes absolute as v / (S / 10000), rounded half away from zero. Vertical coordinates grow
// upward. The entry's stem counts as up when the stem rectangle's top is at or above the note
// rectangle's top and its bottom lies above the note rectangle's bottom.
#pragma once

#include "host/metrics.h"
#include "host/rect.h"
#include "host/types.h"

class TaviEntryPtr;

// v rounded half away from zero; beyond 32 bits it saturates, NaN gives 0.
fourbyte TaviRoundHalfAway(double value);
// A scaled value made absolute with scale word s (1/10000); the value itself when s is 0.
fourbyte TaviAbsWithScale(fourbyte scaled, fourbyte s);

// The key fields of measure metrics: the scale words S6 and S18, both non-zero in usable metrics.
// They are zeroed before the host is asked, and metrics in which either stays 0 are rejected.
void TaviZeroMetricsKeys(EMeasureMetrics& metrics);
bool TaviHasMetricsKeys(const EMeasureMetrics& metrics);

// Whether the stem counts as up, and as down, in the metrics.
bool TaviMetricsStemUp(const EEntryMetricsHead& head);
bool TaviMetricsStemDown(const EEntryMetricsHead& head);
// left = min of lefts, top = max of tops, right = max of rights, bottom = min of bottoms of the
// note and stem rectangles, each absolute with scale word s.
ERECT TaviMetricsExtent(const EEntryMetricsHead& head, fourbyte s);

class TaviMeasureMetrics {
public:
    TaviMeasureMetrics(twobyte staff, twobyte measure);
    TaviMeasureMetrics(const TaviMeasureMetrics&) = delete;
    TaviMeasureMetrics& operator=(const TaviMeasureMetrics&) = delete;
    ~TaviMeasureMetrics();

    // Frees held metrics, then asks the host (FX_GetMeasureMetrics). A host failure, or an
    // all-zero block (freed), answers 0; else the metrics are held and the host's result answered.
    tbool Get(twobyte rebuild);
    // Get(rebuild); when that fails with rebuild 0, Get(1).
    tbool GetTryNoRebuild(twobyte rebuild);
    // Gives held metrics back to the host; the block is zeroed.
    void Free();
    // The x of the first measure attachment of type and subtype, times S18 / S14, rounded half
    // away from zero; 0 when none.
    twobyte AttachmentXInMMCoordinates(ufourbyte type, fourbyte subtype) const;

    const EMeasureMetrics& Block() const { return block; }
    EMeasureMetrics& Block() { return block; }
    twobyte GetStaff() const { return staff; }
    twobyte GetMeasure() const { return measure; }
    tbool IsHeld() const { return held; }
    // Marks the block as filled by the host (TaviEntryMetrics::Get fills it with the entry).
    void SetHeld() { held = 1; }
    void SetCell(twobyte newStaff, twobyte newMeasure) {
        staff = newStaff;
        measure = newMeasure;
    }

private:
    EMeasureMetrics block{}; // as the host filled it; its attachment list is the host's
    twobyte staff = 0;       // staff (instrument) of the metrics
    twobyte measure = 0;     // measure of the metrics
    tbool held = 0;          // 1: the host's metrics are held and freed with FX_FreeMeasureMetrics
};

class TaviEntryMetrics {
public:
    // Zeroed metrics for the entry's frame cell; when the frame has entries, Get(entry number,
    // rebuild), and Get(entry number, 1) when that failed with rebuild 0.
    TaviEntryMetrics(const TaviEntryPtr& entry, twobyte rebuild);
    TaviEntryMetrics(const TaviEntryMetrics&) = delete;
    TaviEntryMetrics& operator=(const TaviEntryMetrics&) = delete;
    ~TaviEntryMetrics();

    // FX_GetEntryMetrics2014 for the entry number in the held cell; on success both the entry and
    // the measure metrics are held.
    tbool Get(fourbyte entryNumber, twobyte rebuild);
    // Gives held entry and measure metrics back to the host.
    void Free();

    const EEntryMetrics2014& Block() const { return block; }
    EEntryMetrics2014& Block() { return block; }
    const TaviMeasureMetrics& Measure() const { return measure; }
    TaviMeasureMetrics& Measure() { return measure; }
    tbool IsHeld() const { return held; }
    twobyte NoteCount() const; // notes listed, bounded to 0 .. kMaxMetricsNotes
    bool IsStemUp() const { return TaviMetricsStemUp(block.head); }

    // ---- Geometry (scaled unless named absolute) ----
    // Twice the distance from the notehead edge on the stem's far side to the outer note's centre
    // (the argument is not used); 0 without listed notes.
    fourbyte NoteHeight(twobyte note) const;
    // The span of the listed notes plus half of NoteHeight; 0 without listed notes.
    fourbyte TotalNoteHeight() const;
    // The rectangle of a listed note; all zero for an index outside them.
    void NoteRect(twobyte note, ERECT& out) const;
    // NoteRect moved to the entry's left side and the staff's lines (this entry's staff, or
    // another staff of the same measure).
    void RelativeNoteRect(twobyte note, ERECT& out, twobyte staff) const;
    // RelativeNoteRect absolute with S14 (useScaleA) or S18.
    void AbsRelativeNoteRect(twobyte note, ERECT& out, twobyte staff, twobyte useScaleA) const;
    void ActualNoteheadRect(ERECT& out) const;
    void AbsExtentRect(ERECT& out) const;
    void AbsLeftNoteheadRect(ERECT& out) const;
    void AbsRightNoteheadRect(ERECT& out) const;
    void AbsStemRect(ERECT& out) const;
    fourbyte AbsBottomOfNotes() const;

    // ---- Attachments ----
    // Index of the first attachment of type and subtype in the note's list (the entry's own list
    // for a note index outside the listed notes); -1 when none.
    twobyte FindAttachment(ufourbyte type, fourbyte subtype, twobyte note) const;
    // x / y of the attachment at index of that list; 0 for an index out of range.
    fourbyte AttachmentX(twobyte index, twobyte note) const;
    fourbyte AttachmentY(twobyte index, twobyte note) const;

private:
    fourbyte S14() const { return measure.Block().scale14; }
    fourbyte S18() const { return measure.Block().scale18; }
    // round(S / 10000 x the vertical position of a listed note).
    fourbyte ScaledVertical(twobyte note, fourbyte s) const;
    // The attachment list of a note (the entry's own for an index outside the listed notes).
    const EMetricsAttachment* Attachments(twobyte note, fourbyte& count) const;
    const EMetricsAttachment* AttachmentAt(twobyte index, twobyte note) const;

    EEntryMetrics2014 block{};  // as the host filled it; its attachment lists are the host's
    TaviMeasureMetrics measure; // the metrics of the entry's measure, filled with the entry's
    tbool held = 0;             // 1: the entry metrics are held and freed with FX_FreeEntryMetrics
};
