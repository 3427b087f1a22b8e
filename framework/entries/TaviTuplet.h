// TaviTuplet: a tuplet, the record attached to the entry on which the tuplet starts ('E\x03TP',
// entry flag 0x80000, keyed {entry number, incidence}; one entry may start several nested tuplets).
//
// Besides the record operations of every entry detail, the wrapper finds the entry on which the
// tuplet ends (in the start entry's frame), tells where the tuplet's number and bracket stand
// relative to the notes, stems and beams of its entries, and changes the record's offsets, its
// bracket slope and the host's option to ignore the format offset.
//
// Placement terms: the stem direction is the start entry's; the note side of an entry is its
// bottom for stem up and its top for stem down, the stem side the other one. Positions are staff
// positions in steps (x 12 for EVPU). Beam-side mode: the placement-reference field of the options
// word says "beam side" and the start entry lies in a beam. Direction arguments are
// TaviUtil::enumSTEM_DIRECTION values; 99 means the start entry's own direction.
//
// Build one on the start entry and incidence as for every entry detail; the end slot is found on
// demand and the copy-duration switch is set by the entry-detail engine.
#pragma once

#include "entries/TaviNotePtr.h"
#include "host/frames.h"
#include "host/tags.h"
#include "records/TaviEntryDetail.h"

class TaviTuplet : public TaviEntDetTemplate<EDTTuplet2005, tag::Tuplet, 0, kEntryTupletStart, 0> {
public:
    // Option word bits.
    static constexpr utwobyte kPlacementReferenceMask = 0x0070;
    static constexpr utwobyte kPlacementReferenceBeamSide = 0x0010;
    static constexpr utwobyte kIgnoreFormatOffset = 0x0100;
    static constexpr utwobyte kBelowNotes = 0x0800; // the tuplet's note side is the bottom note
    static constexpr utwobyte kPlacementModeMask = 0x3000;
    static constexpr utwobyte kEnhanced = 0x4000;
    static constexpr utwobyte kByNotesUnderOneBeam = 0x8000;
    // A new record made for a ratio keeps only these option bits.
    static constexpr utwobyte kNewRecordOptionMask = 0xCFF0;
    // EVPU between the notes and a tuplet on the stem side when no beam sets the distance.
    static constexpr twobyte kStemSideDistance = 84;

    using TaviEntDetTemplate::TaviEntDetTemplate; // (start entry, incidence)

    // ---- Record operations ----

    // The base Init; the end slot found for another incidence is forgotten.
    void Init(twobyte incidence) override;
    // The number of notes or their unit duration is 0.
    tbool IsEmpty() const override;
    tbool IsEnhanced() const { return (options & kEnhanced) != 0; }
    // Same notated span (number x unit) and same reference span; another class: error, false.
    tbool IsSame(const TaviEntryDetail& other) const override;
    // The whole record; with keepRatio the target keeps its own number, unit and reference words.
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte keepRatio) override;
    // The copy-duration switch is set and the entry's notated duration is at least the
    // reference span: the engine then gives the target entry the source entry's duration.
    tbool CopyEntryDuraAfterCommit() const override;
    TaviEntryDetail* Clone() const override { return new TaviTuplet(*this); }

    twobyte GetCopyEntryDuration() const { return copyEntryDuration; }
    void SetCopyEntryDuration(twobyte value) { copyEntryDuration = value; }

    // ---- Spans ----

    fourbyte NotatedSpan() const { return fourbyte(number) * unit; }
    fourbyte ReferenceSpan() const { return fourbyte(referenceNumber) * referenceUnit; }

    // ---- The tuplet's entries ----

    // Finds the slot of the tuplet's last entry (from the frame's tuplet information, else by
    // walking the voice in the tuplet's notated time); TaviAppError when none is found.
    void GetEndEntrySlot() const;
    // The end slot, found on first use (-1 when it cannot be found).
    twobyte EndSlot() const;
    // A handle on the last entry in the start entry's frame (slot -1 when it cannot be found).
    TaviEntryPtr EndEntry() const;
    // The entry lies in the start entry's frame, from the start slot to the end slot.
    tbool IsEntryInTuplet(const TaviEntryPtr& other) const;
    // The start entry is a rest, or the end entry (found when not known yet) is a rest.
    tbool HasRestAtEndPoint() const;
    // The notated duration of the tuplet's last entry exceeds the tuplet's unit.
    tbool EndsWithLongNoteValue() const;
    // The record is in the older layout: the enhanced bit of the options is clear, bits 0x1 and 0x8
    // of the low byte of the first flag word are clear and the placement-reference field is below 2.
    tbool IsPreFin2005() const;
    // Actual / notated duration of the start entry with the ratios of the other tuplets of the
    // start entry that this one encloses divided out (0 for an entry without duration).
    double EffectiveEVPUModifier() const;

    // ---- Format offset ----

    // Moves the first horizontal offset by sign x the document's tuplet stem offset for the start
    // entry's direction and the second one the other way; sign other than 1 or -1: error.
    tbool DoFormatOffsetAdj(twobyte sign);
    // True unless the start entry is a note with a stem.
    tbool BegNeedsIgnoreFormatOffset() const;
    // True unless the end entry is a note with a stem whose own direction is down.
    tbool EndNeedsIgnoreFormatOffset() const;
    // Sets or clears the ignore-format-offset option from the two questions above.
    void FormatOffsetIgnIfAppropriate();

    // Vertical offsets moved by amount in the tuplet's direction; answers the move.
    twobyte NumberDisplaceY(twobyte amount, twobyte direction);
    // Sets the bracket slope; the number moves by half the change.
    void SetSlope(twobyte slope, twobyte direction);

    // ---- Placement ----

    // The note at the tuplet's note side of the start entry (bottom note with kBelowNotes, else
    // top note); a null note without a frame.
    TaviNotePtr LaunchNote() const;
    // The launch note's staff position x 12 (EVPU).
    fourbyte LaunchNoteVPos() const;
    // -1 for stem down in beam-side mode, else 1.
    twobyte VerticalOffsetDirection(twobyte direction) const;
    // The vertical offset signed by VerticalOffsetDirection (EVPU).
    fourbyte VPos(twobyte direction) const;
    // The distance of a tuplet on the stem side from the note side (EVPU, signed by the stem).
    fourbyte StemSideOffset(twobyte direction) const;
    // Where the tuplet stands (EVPU from the staff's reference line).
    fourbyte StaffVPos(twobyte direction) const;
    // Whether the tuplet stands above its reference notes.
    tbool IsOver() const;
    tbool IsStemSide(twobyte direction) const;
    // The side that the host's formatting assumes from the offset and slope alone.
    tbool IsFinaleStemSide(twobyte direction) const;
    tbool HasFormatOffsetDiscrepancy(twobyte direction) const;
    // The start entry's beam group spans the whole tuplet.
    tbool IsInOneBeam() const;
    // In beam-side mode with stem down, moves the number to its place beside the beam.
    void FixBeamSideNumber(twobyte direction);

    // ---- Contour of the notes and stems ----

    // The note-side staff position of the entry nearest the tuplet's middle (0 when none).
    twobyte StaffPosInMiddle(twobyte direction) const;
    // The offset (EVPU) that keeps a line through the ends (or the middle) clear of inner notes.
    fourbyte OffsetForOutOfLineNotes(fourbyte requested, twobyte useMiddle, twobyte direction) const;
    // The offset (EVPU) that keeps a line through the end stem tips clear of inner stems.
    fourbyte OffsetForOutOfLineStems(fourbyte requested, twobyte direction) const;
    tbool NeedNoteSlopeOffset(twobyte direction) const;
    tbool NeedStemSlopeOffset(twobyte direction) const;
    tbool NotesHaveJaggedContour(twobyte direction) const;
    tbool StemsHaveJaggedContour(twobyte direction) const;
    // EVPU from the end entry's right side to where its full value ends (the next entry, or the
    // barline for an entry that ends the measure); 0 or more; errors on missing end or metrics.
    fourbyte RightOffsetForFullValue(twobyte unscaled, twobyte skipGrace) const;

private:
    // A handle on the start entry sharing the detail's frame (walks load no frame of their own).
    TaviEntryPtr SharedStart() const;
    // The placement-reference field says "beam side" and the start entry lies in a beam.
    bool IsBeamSideMode() const;
    // Placement mode 0, or the by-notes-under-one-beam option with the tuplet in one beam.
    bool IsPlacedByNotes() const;
    // The note slot at the tuplet's note side of the start entry.
    twobyte LaunchNoteSlot() const;
    // The entry's note-side position x 12, or with tips its stem or beam tip (EVPU).
    fourbyte ContourValue(const TaviEntryPtr& at, bool tips, twobyte direction) const;
    bool HasJaggedContour(bool tips, twobyte direction) const;
    // Calls visit (answering whether to go on) for each entry of the tuplet after the start entry.
    template <class Visit> void ForEachAfterStart(Visit visit) const;
    // The start entry's direction for 99, else direction.
    twobyte ResolveDirection(twobyte direction) const;
    // The end slot from the walk over the voice in the tuplet's notated time; -1 when none.
    twobyte EndSlotByWalk() const;
    // Whether other (a tuplet of the same start entry) lies inside this one.
    bool Encloses(const TaviTuplet& other) const;

    mutable twobyte endEntrySlot = -1; // slot of the last entry in the start entry's frame; -1 = not found yet
    twobyte copyEntryDuration = 0;     // set by the entry-detail engine: the target copies the source duration
};
