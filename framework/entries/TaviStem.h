// TaviStem: the stem of one entry as a value object.
//
// It holds a working copy of the entry's stem alteration record (the user's stem-length
// adjustment, 'edSt' for an entry in a beam, 'edST' otherwise), reads the stem length the host
// laid out, and changes the adjustment so that the stem gets a wanted length or offset. Changes
// are written only by CommitAltRecord, whose entry's frame receives the stem-detail flag (the
// caller saves that frame).
//
// Directions are TaviUtil::enumSTEM_DIRECTION values; 99 means the entry's own direction
// (TaviEntryPtr::StemDirection(1)). Lengths are in EVPU, staff positions in steps (12 EVPU).
#pragma once

#include "entries/TaviEntryPtr.h"
#include "host/stems.h"
#include "host/tags.h"
#include "records/TaviPseudoPref.h"

class TaviStem : public STHG {
public:
    // Copies the entry, loads both option pages of the current document and, when the entry has
    // the stem-detail flag, the alteration record; otherwise the record is zero. An entry without
    // a frame leaves a TaviAppError, a page that does not load TaviLoadEDataFailed.
    TaviStem(const TaviEntryPtr& entry, twobyte inBeam);

    // ---- State ----
    const TaviEntryPtr& GetEntry() const { return entry; }
    STHG& AltRecord() { return *this; }
    const STHG& AltRecord() const { return *this; }
    tbool IsLoaded() const { return loaded; }
    tbool IsInBeam() const { return inBeam; }
    // The record's tag: 'edSt' in a beam, else 'edST'.
    ufourbyte Tag() const { return inBeam ? tag::StemAlt2 : tag::StemAlt; }
    // The adjustment the record holds for a direction (up: +0, otherwise +2); 99 resolved.
    twobyte Adjustment(twobyte direction) const;

    // ---- The alteration record (incidence 0 of Tag()) ----
    // Zeroes the record and forgets that it was loaded.
    void InitAltRecord();
    // Zeroes the record only: a later commit deletes the stored record.
    void RevertToDefault();
    tbool IsAltRecordEmpty() const;
    tbool LoadAltRecord();
    tbool CreateAltRecord();
    // True when nothing was loaded; else saves the record.
    tbool SaveAltRecord();
    // True when nothing was loaded; else deletes every record of the tag on the entry.
    tbool DeleteAltRecord();
    // Writes the record (deleting an all-zero one where allowed) and keeps target's stem-detail
    // flag in step; target's frame is to be saved by the caller.
    tbool CommitAltRecord(TaviEntryPtr& target);

    // ---- Lengths ----
    // The stem length the host laid out, from the entry and measure metrics; 0 with
    // TaviNoEntryMetrics pending when they cannot be had.
    twobyte GetStemLengthFromMetrics(twobyte direction) const;
    // The laid-out length with the part not owed to this stem's adjustment snapped to whole
    // spaces of 6 EVPU (never for an entry in a beam, nor when the document's stem lengths are
    // not themselves multiples of 6).
    twobyte StemLength(twobyte direction) const;
    // The length without this stem's own adjustment; for a hidden entry at the end of a beam
    // drawn across a system break, the one at the group's other end corrected by the beam's
    // right-end adjustment.
    twobyte DefaultStemLen(twobyte direction) const;

    // ---- Changes (not committed) ----
    // The direction's adjustment becomes offset, the other one 0.
    void SetStemOffset(twobyte offset, twobyte direction);
    // Sets the adjustment so that the stem gets length; with a stem-length-changing articulation
    // a stem is never shortened toward the notes; without the laid-out length nothing changes.
    // Answers whether the entry has such an articulation.
    tbool SetStemLength(twobyte length, twobyte direction);

private:
    void Initialize();
    tbool InitPrefs();
    // Direction 99 resolved to the entry's own direction.
    twobyte Resolve(twobyte direction) const;
    // The laid-out length for a resolved direction; false (TaviNoEntryMetrics pending, length 0)
    // when the metrics cannot be had.
    bool LaidOutLength(twobyte resolved, fourbyte& length) const;
    // That length snapped as StemLength answers it; false as above.
    bool SnappedLength(twobyte resolved, fourbyte& length) const;
    // StemLength minus the adjustment, without following a beam across a system break.
    twobyte PlainDefaultStemLen(twobyte direction) const;

    TaviEntryPtr entry;        // the stem's entry (a copy; its frame copied by the frame rule)
    twobyte inBeam = 0;        // non-zero: the entry is beamed, the record is 'edSt'
    TaviBeamPrefs beamPrefs;   // 'pfOb' of the current document at construction
    TaviStemsPrefs stemsPrefs; // 'pfOs' of the current document at construction
    twobyte loaded = 0;        // 1: the record was loaded from or created in the host
};
