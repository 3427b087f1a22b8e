// TaviTransposer: moves one pitch (a displacement in diatonic steps from the key's tonic and a
// chromatic alteration) under a key, chromatically, diatonically or enharmonically, and
// simplifies its spelling. TaviEntryPtr::Transpose applies it to the notes of an entry.
#pragma once

#include "host/types.h"
#include "score/TaviKeySignature.h"

enum TRANSPOSE_TYPE : twobyte {
    TRANSPOSE_CHROMATIC = 0,
    TRANSPOSE_DIATONIC = 1,
    TRANSPOSE_ENHARMONIC = 2,
};

class TaviTransposer {
public:
    // Bits of the answers of SimplifySpelling and Transpose.
    static constexpr twobyte kRespelled = 1;   // the spelling changed
    static constexpr twobyte kUnspellable = 2; // the alteration is still beyond 7 steps

    TaviTransposer(utwobyte keyWord, twobyte displacement, twobyte alteration)
        : key(keyWord), displacement(displacement), alteration(alteration) {}

    void _TransposeDiatonic(twobyte steps) { displacement = twobyte(displacement + steps); }
    // One scale degree up (direction >= 0) or down, same pitch; answers the key steps moved (signed).
    twobyte _TransposeEnharmonic(twobyte direction);
    // By a diatonic interval and its chromatic alteration; answers the key steps of the interval's
    // part within the octave.
    twobyte _TransposeChromatic(twobyte interval, twobyte intervalAlteration);
    // Respells while |alteration| > limit; answers kRespelled | kUnspellable bits.
    twobyte SimplifySpelling(twobyte limit);
    twobyte Transpose(TRANSPOSE_TYPE type, twobyte interval, twobyte intervalAlteration, twobyte keepSpelling,
                      twobyte octaves, twobyte extraAlteration);

    twobyte Displacement() const { return displacement; }
    twobyte Alteration() const { return alteration; }

private:
    // Moves one degree in direction d (+1 or -1), keeping the pitch.
    void StepDegree(twobyte d);

    TaviKeySignature key;
    twobyte displacement; // diatonic steps from the key's tonic
    twobyte alteration;   // chromatic steps
};
