// Record wrappers whose whole content is one text: TaviEnigmaString an 8-bit text in a
// variable-length record, TaviEnigmaStringUtf16 a UTF-16 text kept as a run of 12-byte records.
// Both are terminated by a NUL (unit); a text read from a document may lack it, so every reader
// stops at the end of the buffer. Tags and keys are given by the classes that use them.
#pragma once

#include "records/TaviEnigmaVarLen.h"

class TaviEnigmaString : public TaviEnigmaVarLen {
public:
    TaviEnigmaString(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci)
        : TaviEnigmaVarLen(tag, cmper1, cmper2, inci) {}

    // The same text byte for byte (a missing buffer is the empty text). other must be a
    // TaviEnigmaString (else TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
};

class TaviEnigmaStringUtf16 : public TaviEnigmaVarArrayTemplate<utwobyte> {
public:
    TaviEnigmaStringUtf16(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci)
        : TaviEnigmaVarArrayTemplate(tag, cmper1, cmper2, inci) {}

    // The same text unit for unit (a missing buffer is the empty text). other must be a
    // TaviEnigmaStringUtf16 (else TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;

    // Replaces the text (null: the empty text): the buffer becomes the text with its terminator,
    // or no buffer for an empty text. Answers the record's text (an empty string without buffer).
    const utwobyte* Cpy(const utwobyte* text);
};
