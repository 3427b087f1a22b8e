// TaviBeam: one beam group, the run of entries of one voice drawn under one primary beam.
//
// Built from the group's first and last entries (TaviEntryPtr::Beam finds them). It holds a
// working copy of the group's primary beam alteration (the record of the first entry) and answers
// the questions about the group: stem direction, shape, stem lengths under the beam, whether it
// is half of a beam drawn across a system break. Walks over the group go from the first entry by
// NextSameVEntry (inside the frame when both ends share it) while the entry lies in the group.
//
// Directions are TaviUtil::enumSTEM_DIRECTION values; 99 as an argument means the group's own
// direction (GetStemDirection(1)). Staff positions are in steps, lengths in EVPU, widths in EFIX.
// A group whose first entry has no frame answers neutral values (99, 0, false).
#pragma once

#include "entries/TaviEntryPtr.h"
#include "host/beams.h"
#include "records/TaviPseudoPref.h"

class TaviBeam : public EDTBeamAltRecord {
public:
    // Longest walk over a group (entries).
    static constexpr int kMaxWalk = 0x7FFF;
    // Which end of the group ShortEnd names.
    enum enumBEAM_END : twobyte { BEAM_END_FIRST = 0, BEAM_END_LAST = 1 };

    // Copies the ends, loads both option pages and, when the first entry has stem details, the
    // primary alteration; otherwise the working record is the default record. Never refused:
    // failures are left pending (a page that does not load, ends without a frame).
    TaviBeam(const TaviEntryPtr& first, const TaviEntryPtr& last);

    // ---- State ----
    const TaviEntryPtr& GetFirst() const { return first; }
    const TaviEntryPtr& GetLast() const { return last; }
    EDTBeamAltRecord& AltRecord() { return *this; }
    const EDTBeamAltRecord& AltRecord() const { return *this; }
    ufourbyte GetLoadedTag() const { return loadedTag; }
    tbool IsSameFrame() const { return sameFrame; }
    const TaviBeamPrefs& BeamPrefs() const { return beamPrefs; }
    const TaviStemsPrefs& StemsPrefs() const { return stemsPrefs; }

    // ---- Tags and records ----
    // The alteration tag: 'E\x02BH' for direction 1, else 'E\x02BL'; + 0x2000 for a secondary
    // beam. Direction 99: GetStemDirection(1).
    ufourbyte GetExTag(twobyte direction, twobyte secondary) const;
    // Whether record equals the default record (bytes 0-7 and 14-19 zero, width -1; the secondary
    // duration and the beam style are not compared).
    static tbool IsAltRecordEmpty(const EDTBeamAltRecord& record);
    // record becomes the default record of the current beam style with the secondary duration given.
    void RevertToDefault(EDTBeamAltRecord& record, twobyte secondaryDuration) const;
    // The working record becomes the default primary record; no tag is loaded any more.
    void InitBeamAlt();
    // Loads both option pages of the current document; a page that does not load leaves
    // TaviLoadEDataFailed ("TaviBeam::InitPrefs") and answers false.
    tbool InitPrefs();

    // ---- The group ----
    // The ends are two different entries.
    tbool IsBeam() const;
    tbool IsEntryInBeam(const TaviEntryPtr& entry) const;
    twobyte GetNumberOfNotes() const;
    twobyte GetNumberOfBeams() const;
    tbool HasOverrideStem() const;
    tbool HasRestAtEndPoint() const;
    tbool HasCustomStemAtEndPoint(twobyte direction) const;
    tbool CheckStartEndFlags(ufourbyte mask) const;
    // Entries of the other voice lie between the ends.
    tbool HasV2Embedded() const;
    tbool HasGraceNoteEmbedded() const;
    tbool HasRhythmicSlashNotation() const;
    tbool HasStemLengthChangingArticulation() const;
    // Of count beam levels, how many the first entry's beam extension leaves unbroken.
    twobyte MaxUnbrokenBeam(twobyte count) const;

    // ---- Stem direction and shape ----
    // The group's stem direction: a forced direction of an entry (with checkOverrides), else the
    // direction the host drew at both ends, else the staff positions of the main notes.
    twobyte GetStemDirection(twobyte checkOverrides) const;
    // The end whose stem is shorter (its stem-side note nearer the beam).
    enumBEAM_END ShortEnd(twobyte direction) const;
    twobyte ActualBeamAngle(twobyte direction) const; // EVPU, last tip minus first tip
    twobyte ActualBeamDirection(twobyte direction) const;
    tbool IsDefaultFlat(twobyte direction) const;
    // The largest slope the beam may take: 0 for flat beams (style, entry or staff), else the page's.
    twobyte EffectiveBeamSlope() const;
    // No inner entry (but the excluded one) reaches beyond the ends toward the beam.
    tbool IsContinuous(ufourbyte excludedEntryNumber) const;
    // The inner entries beyond the lower end turn against the direction from first to last end.
    tbool HasSignificantDirectionChange() const;
    // The group is one half of a beam drawn across a system break: it reaches a measure edge (over
    // rests only) and the first entry's beam extension points outward there.
    tbool IsBeamOverSystemBreak(twobyte direction) const;

    // ---- Stem lengths and width ----
    // The end stem lengths that put both tips at the short end's tip.
    void GetStemLengthsForFlattenedBeam(twobyte& start, twobyte& end, twobyte direction) const;
    twobyte BegDefaultStemLen(twobyte direction) const;
    twobyte EndDefaultStemLen(twobyte direction) const;
    fourbyte BeamWidth() const; // EFIX
    void SetBeamWidth(fourbyte width);
    // Adjusts the working record so that the ends' stems get these lengths (EVPU).
    void SetBeamStemLengths(twobyte start, twobyte end);

    // ---- The primary alteration record of the first entry ----
    tbool LoadAltRecord();
    tbool CreateAltRecord();
    tbool SaveAltRecord();
    tbool DeleteAltRecord();
    // Writes the working record (deleting it when it is the default record and may be deleted);
    // the entry's stem-detail flag is set or cleared in entry's frame, which the caller saves.
    tbool CommitAltRecord(TaviEntryPtr& entry);
    tbool CommitZeroManualOffsets(TaviEntryPtr& entry);

    // ---- Secondary beams (TaviBeamSecondary.cpp) ----
    // Levels: 1 is the primary beam, n the (n - 1)-th secondary beam; an entry has NumFlags() beams.
    // The level from which the entry's beams start anew here (1 for the group's first entry); 0
    // when none does, for an entry with at most one beam and, unless secondary beams extend over
    // rests, for a rest.
    twobyte SecBeamStartsHere(const TaviEntryPtr& entry) const;
    // The level from which the entry's beams end here (1 for the group's last entry); 0 when none.
    twobyte SecBeamEndsHere(const TaviEntryPtr& entry) const;
    // The level from which the entry's beams are stubs joined to neither neighbour; 0 when none.
    twobyte SingletonBeamStub(const TaviEntryPtr& entry) const;
    tbool HasSingletonBeamStub() const;
    // The highest secondary level the entry shares with both neighbours (0 below level 2).
    twobyte SecondaryBeamForFrenchBeam(const TaviEntryPtr& entry) const;
    // The height (EVPU) of count beam levels at the page's width and separation; 0 for count 0
    // or a width below half an EVPU.
    twobyte PrefBeamThickness(twobyte count) const;
    // Signed by the stem (+ up): the height of the entry's count beams (count 0: all of them),
    // less the secondary alteration of that level where it starts, scaled by the entry's size.
    twobyte BeamThickness(const TaviEntryPtr& entry, twobyte direction, twobyte count) const;
    twobyte GetMaxBeamThickness(twobyte direction) const;
    // The main entry whose beams reach nearest the beam's side (a null handle when none counts).
    TaviEntryPtr GetClosestEntryToBeam(twobyte direction) const;
    // The closest entry's stem length less its beam thickness, EVPU; 0 when no entry counts.
    twobyte GetMinDistanceToBeam(twobyte direction) const;

    // Secondary alterations of any entry of the group: one incidence per level, told apart by the
    // secondary duration (1024 >> level); inci -1 = not stored.
    // Loads the record of that duration (false for a duration above 256, touching nothing); when
    // none is stored, inci -1 and record the default record of that duration.
    tbool LoadSecAltRecord(const TaviEntryPtr& entry, twobyte secondaryDuration, EDTBeamAltRecord& record,
                           twobyte& inci, twobyte direction) const;
    tbool CreateSecAltRecord(const TaviEntryPtr& entry, EDTBeamAltRecord& record, twobyte& inci,
                             twobyte direction) const;
    tbool SaveSecAltRecord(const TaviEntryPtr& entry, EDTBeamAltRecord& record, twobyte inci, twobyte direction) const;
    tbool DeleteSecAltRecord(const TaviEntryPtr& entry, twobyte inci, twobyte direction) const;
    // Stores a record that differs from the default (stamped with the current style) and sets the
    // entry's stem-detail flag; deletes a default one (inci becomes -1) and clears the flag unless
    // other stem records need it. The entry's frame is to be saved by the caller.
    tbool CommitSecAltRecord(TaviEntryPtr& entry, EDTBeamAltRecord& record, twobyte& inci, twobyte direction) const;

    // Writes the secondary alterations that put the group's secondary beams separation EVPU apart,
    // on the group's entries in frame (saved by the caller). True at once when the group's first
    // entry is not in frame.
    tbool SetBeamSepTo(twobyte separation, TaviTGFPtr& frame, twobyte direction);
    // Shortens (undo: restores) the stems of the group's entries in frame by the secondary beams
    // they share with both neighbours, through their stem alterations. False for a group of one.
    tbool ProcessFrenchBeam(TaviTGFPtr& frame, twobyte direction, twobyte undo);

private:
    // The entry after entry in the group, a null handle past the last.
    TaviEntryPtr NextInBeam(const TaviEntryPtr& entry) const;
    // Calls visit(entry) for the group's entries from the first (or from start) while it answers true.
    template <class Visit> void ForEachEntry(Visit visit) const;
    template <class Visit> void ForEachEntryFrom(const TaviEntryPtr& start, Visit visit) const;
    // Whether entry is the group's first / last entry.
    bool IsFirst(const TaviEntryPtr& entry) const { return entry.IsSameEntry(first); }
    bool IsLast(const TaviEntryPtr& entry) const { return entry.IsSameEntry(last); }
    // The group's entry in frame at the first entry's slot; a null handle when it is not the first.
    TaviEntryPtr FirstIn(const TaviTGFPtr& frame) const;
    // Step 4 of GetStemDirection: the staff positions of the group's main notes decide.
    twobyte DirectionFromStaffPositions() const;
    // The current document's beam style (0 when the page did not load).
    utwobyte CurrentBeamStyle() const { return beamPrefs.beamStyle; }
    // Direction 99 resolved to GetStemDirection(1).
    twobyte ResolveDirection(twobyte direction) const;
    // The stem-side staff positions of both ends and the extreme toward the beam.
    struct ShapeEnds {
        twobyte direction; // the group's stem direction
        twobyte first;     // stem-side staff position of the first end
        twobyte last;      // of the last end
        twobyte extreme;   // the larger for stems up, the smaller otherwise
    };
    ShapeEnds GetShapeEnds() const;
    // Whether an entry counts in the shape tests.
    bool CountsInShape(const TaviEntryPtr& entry) const;
    // The end of the group that may continue across a system break, with the other end; see
    // IsBeamOverSystemBreak. BreakSide::None when neither side can.
    enum class BreakSide { None, Start, End };
    BreakSide FindBreakSide() const;

    TaviEntryPtr first;        // the group's first entry (a copy)
    TaviEntryPtr last;         // the group's last entry (a copy)
    tbool sameFrame = 0;       // both ends lie in the same frame: walks stay inside it
    ufourbyte loadedTag = 0;   // tag of the loaded or created primary alteration; 0 = none
    TaviBeamPrefs beamPrefs;   // 'pfOb' of the current document at construction
    TaviStemsPrefs stemsPrefs; // 'pfOs' of the current document at construction
};

template <class Visit> void TaviBeam::ForEachEntryFrom(const TaviEntryPtr& start, Visit visit) const {
    int steps = 0;
    for (TaviEntryPtr at = start; at.IsValid() && steps < kMaxWalk; at = NextInBeam(at), ++steps)
        if (!visit(at)) return;
}

template <class Visit> void TaviBeam::ForEachEntry(Visit visit) const {
    // A sharing handle: the walk inside the first entry's frame loads nothing.
    if (first.IsValid()) ForEachEntryFrom(first.GetTGFPtr().Entry(first.GetSlot()), visit);
}
