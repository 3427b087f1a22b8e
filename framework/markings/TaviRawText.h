// TaviRawText: a text of a document as the host keeps it: UTF-16 units with a terminator, with
// caret commands ("^font(Times)", "^size(12)", "^nfx(1)", "^flat()" ...) inside it, in a
// variable-length record whose tag names the kind of text ('txbl' block text, 'txxp' expression
// text, 'txbm' bookmark name ...) and whose key is the text number alone. Number 0xFFFF is a text
// not created yet (the host picks the number on commit).
//
// A raw text read from a document is outside input: its length is bounded by its buffer and a
// missing terminator is tolerated everywhere it is read.
#pragma once

#include "records/TaviEnigmaVarLen.h"

#include <string>

class TaviRawText : public TaviEnigmaVarLenTemplate<eUniChar16, 2> {
public:
    // Number 0 is taken as a new text (0xFFFF).
    TaviRawText(ufourbyte tag, utwobyte number);

    // The key is the text number alone (the first word of the host key).
    twobyte SetEDataID(EDataID& id) const override;
    void GetFromEDataID(const EDataID& id) override;
    tbool IsThis(const EDataID& id) const override;

    // Sets the text (nothing is committed). SetRawText: a null or empty text empties the record,
    // which a commit then does not keep. SetRawTextAllowEmpty: an empty text is kept as one
    // terminator, which a commit writes. False when the buffer cannot be sized.
    tbool SetRawText(const eUniChar16* text);
    tbool SetRawTextAllowEmpty(const eUniChar16* text);

    // Identical texts unit for unit (both without a buffer also count as identical). other must
    // be a raw text (else TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaVarLen::IsSame;
    // IsSame with a cache of the current document.
    tbool TextIsSame(const TaviRawText& other) const;

    // The text after its leading font commands, terminated UTF-16, copied up to bytes bytes;
    // answers the bytes needed. A record without buffer gives an empty text (2 bytes).
    fourbyte GetPlainTextForSerialization(void* destination, fourbyte bytes) const;

    // The text up to its terminator (or the end of the buffer); empty without a buffer.
    std::u16string Text() const;
    // Whether the record has a buffer holding at least one unit before the terminator.
    bool HasText() const { return !Text().empty(); }
};
