// TaviNotePtr: the handle on one note of an entry: where it sits, what it sounds, how it is
// spelled, which notes it is tied to and from, and its note-level records (keyed by note ID).
//
// A note is valid when its entry is valid and 0 <= note slot < note count. The notes of an entry
// run from the lowest (slot 0) to the highest. Every question answers its neutral value (0,
// false, -1, a null note) for an invalid note. The note's metrics and the part-voicing questions
// built on them are in TaviNoteMetrics.cpp.
#pragma once

#include "entries/TaviEntryPtr.h"
#include "host/frames.h"
#include "host/metrics.h"
#include "host/types.h"

class TaviStaff;

class TaviNotePtr {
public:
    TaviNotePtr() = default;
    TaviNotePtr(twobyte noteSlot, const TaviEntryPtr& entry);
    // A sharing handle on raw host records; the note slot is found by the note's ID.
    TaviNotePtr(EXNOTE* note, EXENTRY* entry, EXTGF2005a* frame);
    // A frame handle around the raw frame, an entry slot (negative: null entry) and a note slot.
    TaviNotePtr(twobyte noteSlot, twobyte entrySlot, EXTGF2005a* frame, twobyte owns);

    // slot when 0 <= slot < note count, else -1; answers it.
    twobyte InitNoteSlot(twobyte slot);
    bool IsValid() const;
    const TaviEntryPtr& GetEntryPtr() const { return entry; }
    twobyte GetNoteSlot() const { return noteSlot; }
    // A copy of the note record (zero for an invalid note) and writes into it.
    EXNOTE GetNote() const;
    twobyte GetDisplacement() const { return GetNote().displacement; }
    twobyte GetAlteration() const { return GetNote().alteration; }
    twobyte GetNoteID() const { return GetNote().noteID; }
    void SetFlags(ufourbyte flags);

    // ---- Placement ----
    // The staff that shows the note: the frame's staff, or a cross-staff note's target staff.
    twobyte Inst() const;
    TaviStaff Staff() const;
    // The note's staff position (steps from the top line), whether it lies within the staff's
    // lines and the staff's stem-reversal position; rests give the staff's rest position for their
    // duration plus the layer's rest offset. False (with the error pending) when the entry, the
    // note, the clef or the staff cannot be had.
    tbool GetStaffInfo(twobyte* staffPos, twobyte* onLine, twobyte* staffRefPos) const;
    // The staff position alone (0 on failure).
    twobyte GetStaffPos(twobyte* staffRefPos) const;
    // Whether the note lies more than one step outside the staff (never with the entry's
    // no-ledger-lines bit).
    tbool HasLedgerLine(const TaviStaff& staff) const;
    tbool HasLedgerLine() const;
    tbool IsUpper2nd() const;
    tbool IsLower2nd() const;
    // Whether the note is a second set on the far side of the stem: the upper note of a second
    // for a stem up, the lower one otherwise (direction 99: the entry's StemDirection(0)).
    tbool IsNonAligned2nd(twobyte direction) const;
    // On a staff voiced in the current part view with entry metrics, whether the note's ID is the
    // last / first the metrics list (false when they list none); otherwise the highest / lowest slot.
    tbool IsTopNote() const;
    tbool IsBottomNote() const;
    // The note sits at the top or the bottom of its chord (as IsTopNote / IsBottomNote tell).
    tbool IsOuter() const;
    // The note ends one tie and starts the next (both tie flags).
    tbool IsTieContinuing() const;
    // True on a staff without part voicing; on a voiced staff true without metrics, else whether
    // the metrics list the note.
    tbool IsVisibleInPart() const;

    // ---- Metrics (TaviNoteMetrics.cpp) ----
    // The note's record of the entry metrics (the slot-th); false when the metrics fail.
    tbool GetNoteMetrics(ENoteMetrics* out, twobyte rebuild, EMeasureMetrics* measure) const;
    tbool GetNoteMetrics(ENoteMetrics* out, const EEntryMetrics& metrics) const;
    // The note's horizontal position minus the note rectangle's left (scaled EVPU, 16 bits);
    // metrics fetched when null; -1 when they cannot be had.
    twobyte OffsetFromEntry(const EEntryMetrics* metrics, twobyte rebuild) const;
    // That offset made absolute with S18.
    twobyte AbsOffsetFromEntry(const EEntryMetrics& metrics, const EMeasureMetrics& measure) const;

    // ---- Pitch ----
    // The MIDI note (FX_NoteToMidi under the measure's transposed key); -1 for an invalid note
    // or a measure that does not load. With applyOctaveShapes, octave smart shapes over the note
    // move it by their octaves, clamped to 0..127.
    twobyte GetMidiNote(twobyte applyOctaveShapes = 0) const;
    // The key-independent diatonic value under key; with alteration, its chromatic alteration.
    twobyte GetTCDNormal(utwobyte key, twobyte* alteration) const;
    twobyte TCDNormalConcert(twobyte* alteration) const;
    // The value as written on the staff: the concert value moved by the staff's transposition.
    twobyte TCDNormal(twobyte* alteration) const;
    // The alteration the note shows: the stored one, or on a key-less or simply transposed staff
    // the one its pitch takes under the key that staff is written in.
    twobyte EffectiveAlteration() const;

    // ---- Ties ----
    TaviNotePtr TiedToNote(twobyte searchOn) const;
    TaviEntryPtr GetInitialForSearch(twobyte searchOn) const;
    TaviNotePtr TiedFromNote() const;

    // ---- Flags and equality ----
    tbool HasFlag(ufourbyte value, ufourbyte mask) const;
    tbool IsEqual(const TaviNotePtr& other, twobyte mode) const;

    // ---- Note-level records (keyed by the note's ID in their first word) ----

    // Loads the entry's first record of tag that belongs to this note (size >= 2 bytes).
    tbool LoadNoteData(ufourbyte tag, void* buffer, fourbyte size) const;
    // LoadNoteData, else creates a zeroed record for the note.
    tbool LoadCreateNoteData(ufourbyte tag, void* buffer, fourbyte size) const;
    // The character of the note's notehead modification; 0 without one.
    ufourbyte GetNotehead() const;
    // Gives the note a notehead modification with that character (the frame is saved by the caller).
    tbool SetNoteheadTo(ufourbyte character);

private:
    EXNOTE* NoteRecord() const;

    TaviEntryPtr entry;    // the note's entry (its frame copied by TaviTGFPtr's rule)
    twobyte noteSlot = -1; // index into the entry's notes; -1 = null note
};
