/*
 * Implements a note handle as an entry handle plus a slot index, which reads the note record in
 * the entry's frame afresh on each question. The constructors settle the slot through
 * InitNoteSlot, and IsValid checks it again on later access, so lookups go through NoteRecord and
 * get null for a stale slot. Pitch questions make the entry's document current before they call
 * the host. Tie questions walk neighbouring entries and match candidates with EqualNoteSlot, the
 * forward walk first choosing its starting entry with GetInitialForSearch.
 */
#include "entries/TaviNotePtr.h"

#include "host/functions.h"
#include "markings/TaviSmartShape.h"
#include "records/TaviGfhold.h"
#include "runtime/TaviUtil.h"
#include "score/TaviKeySignature.h"
#include "score/TaviMeas.h"
#include "score/TaviStaff.h"

#include <algorithm>

namespace {

// Division rounded toward minus infinity; divisor > 0.
twobyte FloorDiv(int value, int divisor) {
    // C++ division truncates toward zero, so only a negative value with a remainder needs the
    // extra step down: -8 by 7 gives -2, while -7 by 7 stays -1.
    const int quotient = value / divisor;
    return twobyte((value % divisor != 0 && value < 0) ? quotient - 1 : quotient);
}

} // namespace

TaviNotePtr::TaviNotePtr(twobyte slot, const TaviEntryPtr& noteEntry) : entry(noteEntry) {
    InitNoteSlot(slot);
}

TaviNotePtr::TaviNotePtr(EXNOTE* note, EXENTRY* noteEntry, EXTGF2005a* frame) : entry(noteEntry, frame) {
    // Only the ID is taken from note, so it may point to a copy of the record; a null note gives a
    // null handle.
    InitNoteSlot(note ? entry.NoteSlot(note->noteID) : twobyte(-1));
}

TaviNotePtr::TaviNotePtr(twobyte slot, twobyte entrySlot, EXTGF2005a* frame, twobyte owns)
    : entry(entrySlot, TaviTGFPtr(frame, owns)) {
    InitNoteSlot(slot);
}

twobyte TaviNotePtr::InitNoteSlot(twobyte slot) {
    noteSlot = (slot >= 0 && slot < entry.GetNoteCount()) ? slot : twobyte(-1);
    return noteSlot;
}

bool TaviNotePtr::IsValid() const {
    // The count is read again here, so a handle whose entry has since lost notes becomes invalid
    // instead of indexing past them.
    return entry.IsValid() && noteSlot >= 0 && noteSlot < entry.GetNoteCount();
}

EXNOTE* TaviNotePtr::NoteRecord() const {
    return IsValid() ? &entry.GetEntry()->notes[noteSlot] : nullptr;
}

EXNOTE TaviNotePtr::GetNote() const {
    const EXNOTE* note = NoteRecord();
    return note ? *note : EXNOTE{};
}

void TaviNotePtr::SetFlags(ufourbyte flags) {
    // This writes straight into the frame's record and saves nothing; an invalid note is ignored.
    if (EXNOTE* note = NoteRecord()) note->flags = flags;
}

TaviStaff TaviNotePtr::Staff() const {
    return entry.GetTGFPtr().Staff(Inst(), entry.GetGlobalEllDur());
}

tbool TaviNotePtr::IsUpper2nd() const {
    if (!IsValid() || noteSlot == 0) return 0;
    const EXENTRY& record = *entry.GetEntry();
    // Slots rise in pitch, so the difference is not negative: 4 and 5 count as a second, 4 and 6
    // do not, and two notes on the same step count as well.
    return record.notes[noteSlot].displacement - record.notes[noteSlot - 1].displacement < 2;
}

tbool TaviNotePtr::IsLower2nd() const {
    if (!IsValid() || noteSlot >= entry.GetNoteCount() - 1) return 0;
    const EXENTRY& record = *entry.GetEntry();
    return record.notes[noteSlot + 1].displacement - record.notes[noteSlot].displacement < 2;
}

tbool TaviNotePtr::IsNonAligned2nd(twobyte direction) const {
    if (direction == TaviUtil::STEMDIR_UNDETERMINED) direction = entry.StemDirection(0);
    // Any direction other than up is handled as down.
    return direction == TaviUtil::STEMDIR_UP ? IsUpper2nd() : IsLower2nd();
}

twobyte TaviNotePtr::GetMidiNote(twobyte applyOctaveShapes) const {
    if (!IsValid()) return -1;
    const EXTGF2005a& frame = *entry.GetTGFPtr().GetTGF();
    // The host calls below name no document, so the entry's own must be current before the measure
    // and key are read.
    TaviDocSwitch current(entry.GetTGFPtr().GetDoc());
    TaviMeas measure(utwobyte(frame.measure), 0);
    if (!measure.Load()) return -1;
    const EXNOTE note = GetNote();
    const utwobyte key = FX_GetKeySig(frame.measure, frame.staff, 1, 0, kHostInterfaceVersion);
    const twobyte midi = FX_NoteToMidi(&note, key, kHostInterfaceVersion);
    if (!applyOctaveShapes) return midi;
    const twobyte shift = TaviSmartShape::OctaveShiftAt(Inst(), frame.measure, entry.GetGlobalEllDur());
    // Only a shifted note is clamped: 120 moved by 12 ends at 127 rather than 132.
    return shift == 0 ? midi : twobyte(std::clamp(midi + shift, 0, 127));
}

twobyte TaviNotePtr::GetTCDNormal(utwobyte key, twobyte* alteration) const {
    const TaviKeySignature signature(key);
    const EXNOTE note = GetNote();
    const int accidentals = signature.NumberOfAccidentals();
    // The tonic is found by stepping in fifths: with a dominant step of 4, two accidentals and no
    // offset, ScaleDegree receives 8.
    const twobyte tonic = signature.ScaleDegree(
        twobyte(signature.DiatonicStepOfDominant() * (accidentals + signature.AcciOffsetFromMajor())));
    if (alteration) {
        // The key's accidental on the note's degree, counted in fifths from the major key of the
        // same signature: the displacement is taken from that major key's tonic (a minor key's
        // tonic is its degree TonalCenter()). A key format without diatonic steps gives the key
        // no part in the alteration.
        const twobyte steps = signature.NumberOfDiatonicSteps();
        const twobyte fromMajorTonic = twobyte(note.displacement + signature.TonalCenter());
        // With 7 steps, a sum of 0 to 6 adds nothing, 7 adds 1 and -1 adds -1. Rounding down
        // matters for that last case, and the steps test prevents a division by zero.
        const int fromKey =
            steps > 0 ? FloorDiv(accidentals + signature.AcciOffsetForTCDKey(fromMajorTonic) + 1, steps) : 0;
        *alteration = twobyte(fromKey + note.alteration);
    }
    // The displacement counts from the key's tonic, so adding the tonic removes the dependence on
    // the key.
    return twobyte(note.displacement + tonic);
}

twobyte TaviNotePtr::TCDNormalConcert(twobyte* alteration) const {
    if (!IsValid()) return 0;
    const EXTGF2005a& frame = *entry.GetTGFPtr().GetTGF();
    TaviDocSwitch current(entry.GetTGFPtr().GetDoc());
    // The third argument is 0 for the concert key, where GetMidiNote passes 1 for the transposed
    // one.
    return GetTCDNormal(FX_GetKeySig(frame.measure, Inst(), 0, 0, kHostInterfaceVersion), alteration);
}

// ---- Ties ----

TaviEntryPtr TaviNotePtr::GetInitialForSearch(twobyte searchOn) const {
    if (!searchOn || !IsValid()) return entry;
    const EXTGF2005a& frame = *entry.GetTGFPtr().GetTGF();
    const twobyte shownOn = Inst();
    if (shownOn == frame.staff) return entry;
    // A cross-staff note: its ties go on among the entries of the staff it is shown on.
    const TaviDoc& document = entry.GetTGFPtr().GetDoc();
    TaviDocSwitch current(document);
    TaviGfhold cell{utwobyte(shownOn), utwobyte(frame.measure)};
    if (!cell.Load()) return TaviEntryPtr();
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (twobyte layer = 0; layer < layers; ++layer) {
        if (cell.FrameID(layer) == 0) continue;
        // The frame handle finds the staff's slot itself.
        const TaviTGFPtr other(shownOn, frame.measure, layer, document.GetDocumentID());
        // The first layer with an entry at the same position, grace position and voice wins, even
        // if that entry lacks the note.
        const twobyte found = other.EntrySlotForDuraPosV1V2Check(entry.GetGlobalEllDur(), entry.GraceEllDur(),
                                                                 entry.IsVoice2(), entry.IsVoice2(), 1, 0);
        if (found >= 0) return TaviEntryPtr(found, other);
    }
    return TaviEntryPtr();
}

TaviNotePtr TaviNotePtr::TiedToNote(twobyte searchOn) const {
    if (!IsValid()) return TaviNotePtr();
    // A plain lookup accepts only a note flagged as a tie end; searching on accepts an equal note
    // whatever its tie flags.
    const ufourbyte wantFlags = searchOn ? 0 : kNoteTieEnd;
    for (TaviEntryPtr next = GetInitialForSearch(searchOn).NextSameVEntry(0); next.IsValid();
         next = next.NextSameVEntry(0)) {
        // Skipping grace entries before the breaks below keeps them from using up the single try
        // of a plain lookup.
        if (next.IsGrace()) continue;
        twobyte slot = next.EqualNoteSlot(*this, wantFlags);
        if (slot >= 0) return TaviNotePtr(slot, next);
        // The walk stays within one voice, so the entry directly after a voice 2 launch has to be
        // tested separately.
        if (next.LaunchesVoice2()) {
            const TaviEntryPtr after = next.NextEntry(1);
            slot = after.EqualNoteSlot(*this, wantFlags);
            if (slot >= 0) return TaviNotePtr(slot, after);
        }
        if (!searchOn) break;
        // When searching on, a visible rest ends the tie, while a hidden one is passed over.
        if (next.IsRest() && next.IsVisible()) break;
    }
    return TaviNotePtr();
}

TaviNotePtr TaviNotePtr::TiedFromNote() const {
    if (!IsValid()) return TaviNotePtr();
    const twobyte measure = entry.GetTGFPtr().GetTGF()->measure;
    for (TaviEntryPtr previous = entry.PrevEntry(0); previous.IsValid(); previous = previous.PrevEntry(0)) {
        // Across at most one measure boundary.
        if (measure - previous.GetTGFPtr().GetTGF()->measure > 1) break;
        // Unlike the forward lookup, a mismatch does not end the walk: from measure 12 it goes on
        // through measure 11 and stops at 10.
        const twobyte slot = previous.EqualNoteSlot(*this, kNoteTieStart);
        if (slot >= 0) return TaviNotePtr(slot, previous);
    }
    return TaviNotePtr();
}

// ---- Flags and equality ----

tbool TaviNotePtr::HasFlag(ufourbyte value, ufourbyte mask) const {
    if (!IsValid()) return 0;
    // Without a mask, all bits of value must be set and others are ignored. With one, its
    // remaining bits must be clear: value 1 under mask 3 fails for flags 3.
    return value == ((mask ? mask : value) & ufourbyte(GetNote().flags));
}

tbool TaviNotePtr::IsEqual(const TaviNotePtr& other, twobyte mode) const {
    if (!IsValid() || !other.IsValid()) return 0;
    const EXNOTE a = GetNote(), b = other.GetNote();
    if (a.displacement != b.displacement || a.alteration != b.alteration) return 0;
    // A nonzero mode compares pitch alone and ignores the flags.
    if (mode != 0) return 1;
    const bool aTied = a.flags & (kNoteTieStart | kNoteTieEnd), bTied = b.flags & (kNoteTieStart | kNoteTieEnd);
    // Ties are compared by presence only, so a note that starts a tie can equal one that ends a
    // tie; the highest flag bit must also agree.
    return aTied == bTied && ((a.flags ^ b.flags) & 0x80000000u) == 0;
}
