/*
 * Compares, copies and transposes chord symbols whose root and bass are each packed into one word
 * of scale degree and signed alteration. Comparing and copying first pass the other record through
 * the same type and document check. Transposing unpacks each word, runs it through a transposer
 * for the key and packs the outcome back, changing only the fields in memory.
 */
#include "entries/TaviChord.h"

#include "runtime/TaviException.h"
#include "score/TaviKeySignature.h"
#include "score/TaviRegion.h"

namespace {

twobyte Degree(utwobyte word) {
    return twobyte(word & kChordDegreeMask);
}

// Bits 8-11 as a signed 4-bit number.
twobyte Alteration(utwobyte word) {
    const twobyte nibble = twobyte((word & kChordAlterationMask) >> kChordAlterationShift);
    // Nibbles 8 to 15 stand for -8 to -1, so 0xF reads as -1 while 7 stays 7.
    return nibble >= 8 ? twobyte(nibble - 16) : nibble;
}

// One word (root or bass) moved by the transposer; the bits beyond degree and alteration stay.
twobyte TransposeWord(utwobyte& word, TRANSPOSE_TYPE type, twobyte interval, twobyte intervalAlteration,
                      utwobyte keyWord, twobyte keepSpelling, twobyte extraAlteration) {
    TaviTransposer transposer(keyWord, Degree(word), Alteration(word));
    const twobyte result = transposer.Transpose(type, interval, intervalAlteration, keepSpelling, 0, extraAlteration);
    // Leaves before word is written, so an unspellable root or bass keeps its old value.
    if (result & TaviTransposer::kUnspellable) return result;
    const twobyte degree = TaviKeySignature(keyWord).ScaleDegree(transposer.Displacement());
    // The mask cuts a negative alteration to its low four bits: -1 becomes 0xF, which Alteration
    // reads back as -1. Only -8 to 7 survive this round trip.
    const utwobyte alteration = utwobyte((transposer.Alteration() & 0xF) << kChordAlterationShift);
    word = utwobyte((word & ~(kChordDegreeMask | kChordAlterationMask)) | (degree & kChordDegreeMask) | alteration);
    return result;
}

} // namespace

const TaviChord* TaviChord::CheckedSource(const TaviMeasOther& other, const char* where) const {
    // The pointer form of the cast gives null on a wrong type instead of throwing, so the error
    // can name the calling method.
    const auto* chord = dynamic_cast<const TaviChord*>(&other);
    if (!chord) {
        TaviAppError(where, "dynamic_cast failed.").Raise();
        return nullptr;
    }
    if (chord->EffectiveEnigmaDocID() != EffectiveEnigmaDocID()) {
        TaviAppError("TaviChord::IsSame", "Copying chords from one document to another is not supported.").Raise();
        return nullptr;
    }
    return chord;
}

tbool TaviChord::IsSameMeasOther(const TaviMeasOther& other, fourbyte) const {
    const TaviChord* chord =
        CheckedSource(other, "virtual tbool TaviChord::IsSameMeasOther(const TaviMeasOther &, const TimeEdu32) const");
    if (!chord) return 0;
    const utwobyte rootMask = kChordDegreeMask | kChordAlterationMask;
    const utwobyte otherRoot = chord->root, otherBass = chord->bass;
    return (root & rootMask) == (otherRoot & rootMask) &&
           (bass & kChordAlterationMask) == (otherBass & kChordAlterationMask);
}

tbool TaviChord::CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool, tbool) {
    if (!CheckedSource(source, "virtual tbool TaviChord::CopyMeasOtherAttributes(const TaviMeasOther &, const "
                               "TimeEdu32, const tbool, const tbool)"))
        return 0;
    TaviRegion target;
    if (!GetTargetRegion(source, offset, target)) return 0;
    if (!CopyAttributes(source)) return 0;
    // Must follow CopyAttributes, which brings in the source's own position with the rest of its
    // record.
    eduPos = target.start.pos;
    return 1;
}

twobyte TaviChord::Transpose(TRANSPOSE_TYPE type, twobyte interval, twobyte intervalAlteration, twobyte keyWord,
                             twobyte keepSpelling, twobyte extraAlteration) {
    utwobyte rootWord = root, bassWord = bass;
    const twobyte rootResult =
        TransposeWord(rootWord, type, interval, intervalAlteration, utwobyte(keyWord), keepSpelling, extraAlteration);
    const twobyte bassResult =
        TransposeWord(bassWord, type, interval, intervalAlteration, utwobyte(keyWord), keepSpelling, extraAlteration);
    root = rootWord;
    bass = bassWord;
    // With the results merged, kUnspellable does not tell which word failed; the other one may
    // already be transposed.
    return twobyte(rootResult | bassResult);
}
