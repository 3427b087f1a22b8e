/*
 * Works on pitches held as a scale position plus an alteration, using the key to tell how many key
 * steps lie between positions. TaviEntryPtr::Transpose chooses the slots, builds one transposer
 * per note from its stored values and writes the result back only if it can be spelled. Inside the
 * transposer the move itself comes first, then octaves and extra alteration, and SimplifySpelling
 * last, so that its verdict covers the final pitch.
 */
#include "entries/TaviTransposer.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "host/frames.h"

#include <cstdlib>
#include <vector>

// What the position gains the alteration gives back. Going up across 2 key steps turns an
// alteration of 1 into -1. The distance must be read before displacement changes.
void TaviTransposer::StepDegree(twobyte d) {
    const twobyte k = key.GetKeyStepsBetweenScaleDegrees(displacement, twobyte(displacement + d));
    displacement = twobyte(displacement + d);
    alteration = twobyte(alteration - d * k);
}

twobyte TaviTransposer::_TransposeEnharmonic(twobyte direction) {
    const twobyte d = direction >= 0 ? 1 : -1;
    const twobyte before = alteration;
    StepDegree(d);
    return twobyte(before - alteration);
}

twobyte TaviTransposer::_TransposeChromatic(twobyte interval, twobyte intervalAlteration) {
    const twobyte n = key.NumberOfDiatonicSteps();
    // Whole octaves are dropped for the key step sums: with 7 steps, an interval of 9 leaves 2 and
    // -9 leaves -2. A key without steps gives 0 instead of dividing by zero.
    const twobyte r = n > 0 ? twobyte(interval % n) : twobyte(0);
    const twobyte k = key.GetKeyStepsBetweenScaleDegrees(displacement, twobyte(displacement + r));
    const twobyte sign = interval >= 0 ? 1 : -1;
    displacement = twobyte(displacement + interval);
    // Corrects for where in the scale the interval starts. If the interval normally spans 4 key
    // steps but only 3 lie between these two degrees, the alteration rises by 1.
    alteration = twobyte(alteration + key.ConvertAlterationToKeySteps(interval, intervalAlteration) +
                         key.GetKeyStepsInNormalizedDiatonicInterval(r) - sign * k);
    return k;
}

twobyte TaviTransposer::SimplifySpelling(twobyte limit) {
    bool changed = false;
    while (std::abs(alteration) > limit) {
        const twobyte before = alteration;
        const twobyte d = alteration > 0 ? 1 : -1;
        StepDegree(d);
        // A step that brings no gain is undone and ends the loop: across 2 key steps, 1 would
        // become -1 and then back again forever.
        if (std::abs(alteration) >= std::abs(before)) {
            StepDegree(twobyte(-d));
            break;
        }
        changed = true;
        // Once the sign has turned, further steps would lead back the way it came.
        if ((alteration > 0) != (before > 0)) break;
    }
    return twobyte((changed ? kRespelled : 0) | (std::abs(alteration) > 7 ? kUnspellable : 0));
}

twobyte TaviTransposer::Transpose(TRANSPOSE_TYPE type, twobyte interval, twobyte intervalAlteration,
                                  twobyte keepSpelling, twobyte octaves, twobyte extraAlteration) {
    switch (type) {
    case TRANSPOSE_CHROMATIC:
        _TransposeChromatic(interval, intervalAlteration);
        break;
    case TRANSPOSE_DIATONIC:
        _TransposeDiatonic(interval);
        break;
    case TRANSPOSE_ENHARMONIC:
        _TransposeEnharmonic(interval);
        break;
    }
    // Octaves move only the position, as the alteration means the same in each octave.
    displacement = twobyte(displacement + octaves * key.NumberOfDiatonicSteps());
    alteration = twobyte(alteration + extraAlteration);
    return SimplifySpelling(keepSpelling ? 0 : 7);
}

// ---- Transposing an entry ----

namespace {

// The slots of the notes to transpose among those shown in the current part (lowest first): all,
// or the nth shown note from the top, or every shown note but that one.
std::vector<twobyte> ChosenSlots(const std::vector<twobyte>& shown, twobyte noteFromTop, twobyte allButThat) {
    if (noteFromTop < 1) return shown;
    std::vector<twobyte> slots;
    // With 4 shown notes and noteFromTop 2, index 2 is picked. A number beyond the chord picks
    // nothing, so allButThat then keeps every note.
    const int picked = int(shown.size()) - noteFromTop;
    for (int i = 0; i < int(shown.size()); ++i)
        if ((i == picked) != (allButThat != 0)) slots.push_back(shown[size_t(i)]);
    return slots;
}

} // namespace

twobyte TaviEntryPtr::Transpose(TRANSPOSE_TYPE type, twobyte interval, twobyte alteration, twobyte key,
                                twobyte keepSpelling, twobyte octaves, twobyte extraAlteration, twobyte addNote,
                                twobyte noteFromTop, twobyte allButThat) {
    EXENTRY* record = GetEntry();
    if (!record || GetNoteCount() == 0) return 0;
    // A part with voicing shows some notes of a chord only; the others keep their pitch. Sharing
    // handles on this frame: nothing is loaded to ask.
    std::vector<twobyte> shown;
    const TaviEntryPtr here = tgf.Entry(slot);
    for (twobyte note = 0; note < GetNoteCount(); ++note)
        if (TaviNotePtr(note, here).IsVisibleInPart()) shown.push_back(note);
    twobyte answer = 0;
    // The slots are fixed before the loop starts, so copies appended below are not transposed in
    // turn.
    for (const twobyte slot : ChosenSlots(shown, noteFromTop, allButThat)) {
        const EXNOTE note = record->notes[slot];
        const bool added = addNote && GetNoteCount() < kMaxNotesPerEntry;
        if (added) {
            // The copy keeps the old pitch at the end of the chord while the original slot moves.
            // A full entry gets no copy, but its note still moves.
            EXNOTE copy = note;
            copy.noteID = 0;
            record->notes[record->noteCount] = copy;
            record->noteCount = twobyte(record->noteCount + 1);
        }
        TaviTransposer transposer(utwobyte(key), note.displacement, note.alteration);
        const twobyte result = transposer.Transpose(type, interval, alteration, keepSpelling, octaves, extraAlteration);
        answer = twobyte(answer | result);
        // An unspellable note stays as it was and its copy is taken off again, while the other
        // notes go on. The answer still carries the bit.
        if (result & TaviTransposer::kUnspellable) {
            if (added) {
                record->noteCount = twobyte(record->noteCount - 1);
                record->notes[record->noteCount] = EXNOTE{};
            }
            continue;
        }
        record->notes[slot].displacement = transposer.Displacement();
        record->notes[slot].alteration = transposer.Alteration();
    }
    return answer;
}
