// Ties: the alteration records of the two ends of a tie and the document's tie options.
//
// A tie in the host is two note flags (kNoteTieStart on the note it starts at, kNoteTieEnd on the
// note it is tied to) plus, optionally, an alteration record (EDTTieMods) on each of the two notes
// that moves that end, fixes the tie's direction or changes its contour. The flags belong to the
// notes: a tie exists without any record, and a tie detail never clears them.
//
//   TaviTieStartRaw, TaviTieEndRaw   the bare records ('E\x03Ts', 'E\x03Te') as the entry-detail
//                                    engine copies, clears and relinks them
//   TaviTie                          the handle on one end's record of one note: direction and
//                                    placement as the host decides them, offsets, height, length
//   TaviTiePrefs                     the document's tie options, offset table and contour options
//
// Directions: 1 over, 2 under, 99 undetermined (as an argument: the tie's own Direction()).
// Placement types (one per end): 0 inner over, 1 inner under (beside the notehead, at its vertical
// centre); 2 outer over, 3 outer under (above or below the notehead, at its horizontal centre);
// 4 outer over, 5 outer under beside the stem side of the note (at the notehead's top or bottom);
// 99 indeterminate. Offsets are EVPU; a packed offset holds the horizontal value in its low and
// the vertical value in its high 16 bits.
#pragma once

#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "host/tags.h"
#include "host/ties.h"
#include "records/TaviEnigmaPref.h"

// ---- Document tie options ----

// 'pfTI' with its companions: the offset table 'pfTp', the contour options 'pfTC', the tie
// thickness of the size options 'pfSI' and the value of generic preference item 41.
class TaviTiePrefs : public TaviPrefTemplate<EDTTiePrefs, tag::TiePrefs> {
public:
    using OffsetTable = TaviPrefTemplate<TaviTieOffsetRecord, tag::TieOffset>;
    using ContourPrefs = TaviPrefTemplate<EDTTieContourPrefs, tag::TieContourPrefs>;

    TaviTiePrefs() : TaviPrefTemplate(0) {}

    // The three tie records (0 at the first that does not load), then the size options' tie
    // thickness and item 41's value (0 when either does not load). Each read is a fresh one.
    tbool Load() override;
    // Saves the three tie records, then writes the kept tie thickness into the size options.
    tbool Commit() override;

    // Serialized form (version 1): field 1 the kept tie thickness (4 bytes), 2 the tie options
    // record's own serialization (version 2), 3 the offset table's, 4 the contour options'.
    utwobyte GetSerializationVersion() const override;
    tbool SupportsEarlierSerializationVersion(utwobyte version) const override;
    fourbyte GetFieldSize(twobyte field, utwobyte version) const override;
    tbool GetField(twobyte field, utwobyte version, void* out, fourbyte size) const override;
    tbool PutField(twobyte field, utwobyte version, const void* in, fourbyte size) override;
    tbool PutFieldToCache(twobyte field, utwobyte version, const void* in, fourbyte size,
                          TaviEnigmaCache& cache) override;

    const EDTTiePrefs& Options() const { return *this; }
    EDTTiePrefs& Options() { return *this; }
    OffsetTable& Offsets() { return offsets; }
    const OffsetTable& Offsets() const { return offsets; }
    ContourPrefs& Contours() { return contours; }
    const ContourPrefs& Contours() const { return contours; }
    fourbyte GetTieThickness() const { return tieThickness; }
    void SetTieThickness(fourbyte value) { tieThickness = value; }
    utwobyte GetItem41Value() const { return item41Value; }

private:
    // The serialization of the tie options record alone (the record's own form, version 2).
    fourbyte RecordBlobSize() const;

    fourbyte tieThickness = 0;       // EFIX, 'pfSI' number 0 +48; written back by Commit
    OffsetTable offsets{0};          // 'pfTp' number 0
    ContourPrefs contours{0};        // 'pfTC' number 0
    utwobyte item41Value = 0;        // word 3 of 'ot41' number 2; kept, not written
    mutable twobyte serializing = 0; // 1 while the record's own serialization is produced or read
};

// ---- Tie records as entry details ----

using TaviTieDetTemplate = TaviNoteDetTemplate<EDTTieMods, tag::TieStart, 0, kEntryDotTieMods, 0, kNoteTieStart, 1>;

// The record of a tie's start. flagOwned: the note flags belong to the notes (see TaviNoteDetail).
class TaviTieStartRaw : public TaviTieDetTemplate {
public:
    explicit TaviTieStartRaw(const TaviEntryPtr& owner, twobyte incidence = -1, twobyte flagOwned = 0)
        : TaviTieDetTemplate(owner, incidence, flagOwned) {}
    tbool EntryNeedsFlag() const override { return entry.HasSpecialAlts(); }
    tbool CreateWhenCopyingAttributesOnly() const override { return 0; }
    TaviEntryDetail* Clone() const override { return new TaviTieStartRaw(*this); }
};

// The record of a tie's end: the same record under 'E\x03Te', marked by kNoteTieEnd.
class TaviTieEndRaw : public TaviTieDetTemplate {
public:
    explicit TaviTieEndRaw(const TaviEntryPtr& owner, twobyte incidence = -1, twobyte flagOwned = 0)
        : TaviTieDetTemplate(owner, incidence, flagOwned) {
        tag = tag::TieEnd;
        noteFlag = kNoteTieEnd;
    }
    tbool EntryNeedsFlag() const override { return entry.HasSpecialAlts(); }
    tbool CreateWhenCopyingAttributesOnly() const override { return 0; }
    TaviEntryDetail* Clone() const override { return new TaviTieEndRaw(*this); }
};

// ---- The tie of one note ----

struct TaviTieOffsetHV {
    twobyte horizontal = 0; // EVPU
    twobyte vertical = 0;   // EVPU
};
struct TaviTieOffsetSpec {
    TaviTieOffsetHV start;
    TaviTieOffsetHV end;
};

class TaviTie : public TaviTieDetTemplate {
public:
    static constexpr twobyte kOver = 1;
    static constexpr twobyte kUnder = 2;
    static constexpr twobyte kUndetermined = 99;

    // Placement types of a tie's end.
    enum enumEDTTieOffsetType : twobyte {
        kInnerOver = 0,
        kInnerUnder = 1,
        kOuterOver = 2,
        kOuterUnder = 3,
        kStemSideOver = 4,
        kStemSideUnder = 5,
        kIndeterminate = 99,
    };

    // The tie record of note (its tie-end record when isEnd); the document's tie options are
    // loaded. ignoreTieEndFlag: the tied-to note is found even without its tie-end flag.
    TaviTie(const TaviNotePtr& note, twobyte isEnd, twobyte ignoreTieEndFlag);

    TaviEntryDetail* Clone() const override { return new TaviTie(*this); }
    tbool EntryNeedsFlag() const override { return entry.HasSpecialAlts(); }
    tbool CreateWhenCopyingAttributesOnly() const override { return 0; }
    // SetLocalBits, then the base write.
    tbool Save() override;
    tbool Create() override;

    // ---- State ----
    const TaviNotePtr& GetNote() const { return note; }
    tbool IsEnd() const { return isEnd; }
    TaviTiePrefs& Prefs() { return prefs; }
    const TaviTiePrefs& Prefs() const { return prefs; }
    EDTTieMods& Record() { return *this; }
    const EDTTieMods& Record() const { return *this; }

    // Rewrites the local option word from the document's tie options (user bits kept).
    void SetLocalBits();

    // ---- Direction ----
    twobyte Direction() const;
    twobyte DefaultDirection() const;
    // Tie over with the stem up, or tie under with the stem down.
    tbool IsDirectionSameAsStem() const;

    // ---- Placement ----
    // Types of both ends (direction 99: Direction()); answers the end's. crossCheck: a tie whose
    // tied-to note lies in another system ends at its system's end; noLookAhead: the end takes
    // the start's type without looking at the note or entry the tie runs to.
    twobyte GetPlacement(twobyte* start, twobyte* end, twobyte crossCheck, twobyte direction,
                         twobyte noLookAhead) const;
    // The type of one end (see TaviTiePlacement.cpp).
    twobyte GetStemTieOffsetType(twobyte forEnd, twobyte direction, twobyte stemDirection, const TaviNotePtr& other,
                                 ufourbyte noteFlags, twobyte flagsGiven) const;
    // This object's end (start of a tie-start object, end of a tie-end object) takes an outer type.
    tbool IsOuter(twobyte crossCheck) const;
    // The tie runs off the end of its system (or of the document).
    tbool IsEndOfSystem(twobyte checkNext) const;

    // ---- Offsets ----
    // The document's default offset of one end for a type 0-5, packed.
    fourbyte PrefsOffset(twobyte type, twobyte forEnd, twobyte crossCheck) const;
    // The end's offset as drawn, packed.
    fourbyte EffectiveOffset(twobyte type, twobyte forEnd, twobyte crossCheck) const;
    // This object's end relative to its notehead, packed.
    fourbyte GetRelativeOffsetFromNotehead(twobyte direction, twobyte flag, twobyte noLookAhead) const;
    // The offset-type code stored with absolute offsets; 99 (error pending) for a type above 5.
    twobyte OffsetTypeFlag(twobyte type, twobyte forEnd, twobyte crossCheck, twobyte direction) const;
    void Offset(const TaviTieOffsetSpec& spec, twobyte crossCheck, twobyte replace);
    void Offset(const TaviTieOffsetRecord& table, twobyte crossCheck, twobyte replace);
    // One end's move: the start (+2, +12, +16) or the end (+4, +14, +18) by hv from its drawn
    // place (replace: from its default); an end that lands on its default stores nothing.
    void OffsetOneEnd(twobyte type, const TaviTieOffsetHV& hv, twobyte forEnd, twobyte crossCheck, twobyte replace);
    void DoOffset(twobyte startType, twobyte endType, const TaviTieOffsetSpec& spec, twobyte crossCheck,
                  twobyte replace);
    // Moves the end's horizontal position by amount (EVPU).
    void InSetRight(twobyte amount, twobyte crossCheck);

    // ---- Reverting and height ----
    void RevertToSorrendelDefault();
    void RevertPositionToDefault();
    void RevertHeightToDefault();
    void SetHeight(twobyte first, twobyte second);

    // ---- Length and span ----
    // Horizontal length in EVPU; 0 when working it out raised an error. An error pending from
    // before does not zero it, and stays the pending one.
    fourbyte Length(twobyte crossCheck) const;
    // 0 short, 1 medium, 2 long; 3 for every tie-end record when the options say so.
    twobyte SpanType(twobyte crossCheck) const;
    // The note lies within the staff's lines (a tie beside it may meet them).
    tbool IsTieInStaff() const;

    // ---- Slurs along a tie chain ----
    tbool DoesSlurStartHere(twobyte followChain, twobyte fromOtherNote, TaviNotePtr* found) const;
    tbool DoesSlurEndHere(twobyte followChain, twobyte fromOtherNote, TaviNotePtr* found) const;

private:
    // The note has a frame with entries.
    bool HasNote() const { return note.IsValid(); }
    // DefaultDirection of a note of a chord, of a single note (fallback: against the stem).
    twobyte ChordDirection(twobyte fallback) const;
    twobyte SingleNoteDirection(twobyte stem, twobyte fallback) const;
    // The seconds rule of the options applied to a chord note's direction.
    twobyte SecondsAdjusted(twobyte result) const;
    // The stem direction of the entry the tie runs to (from, for a tie-end object); 99 unknown.
    twobyte NeighbourStemDirection(twobyte stem) const;
    // The end's type of a tie-start object without a tied-to note, from the entry after it.
    twobyte NextEntryEndType(twobyte direction, twobyte crossCheck) const;
    // Length with an empty error slot: 0 when it raised.
    fourbyte MeasuredLength(twobyte crossCheck) const;
    // A slur search along the tie chain (see TaviTie.cpp).
    tbool SlurSearch(bool forward, bool fromOtherNote, twobyte followChain, bool (*test)(const TaviEntryPtr&),
                     TaviNotePtr* found) const;

    TaviNotePtr note;             // the tie's note (copy)
    twobyte isEnd = 0;            // 1: the note's tie-end record
    twobyte ignoreTieEndFlag = 0; // passed to TaviNotePtr::TiedToNote
    TaviTiePrefs prefs;           // the document's tie options, loaded at construction
};
