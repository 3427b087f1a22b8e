// TaviShape: a shape drawn with the host's shape designer ('SOSD', variable length, at least 132
// bytes), keyed by its number; text blocks, shape expressions and custom lines name one.
//
// Two shapes are the same when they draw the same: equal sizes, the same header (its first word
// aside; the word at +114 only as zero or not), and instructions and path data equal in the fields
// that draw. The list offsets and counts come from the document: a shape whose lists do not lie
// inside its record is compared byte for byte.
#pragma once

#include "host/shapes.h"
#include "host/tags.h"
#include "records/TaviEnigmaVarLen.h"
#include "records/TaviOther.h"

// The raw record of a shape ('otSD'): tells an empty shape from one that draws.
class TaviRawShape : public TaviOtherTemplate<EDTRawShape, tag::RawShape, 0x1A100000> {
public:
    explicit TaviRawShape(utwobyte number) : TaviOtherTemplate(number, 0) {}
    bool IsEmptyShape() const { return word0 == 0 && word2 == 0; }
};

class TaviShape : public TaviEnigmaVarLenTemplate<EDTShape2014b, 132> {
public:
    // A shape of the current document; 0xFFFF (or 0) for a new one.
    explicit TaviShape(utwobyte number)
        : TaviEnigmaVarLenTemplate(tag::Shape, number == 0 ? kNewRecord : number, kNewRecord, 0) {}

    // Already loaded: 1 at once. Otherwise the shape's raw record must load; an empty shape is the
    // 132 zero bytes of a bare header, any other is read whole.
    tbool Load() override;

    // Another TaviShape that draws the same (see above); any other record leaves a TaviAppError.
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;

    // The i-th instruction / path data item (0-based) in the buffer; null outside the lists or
    // for a shape whose lists do not lie inside its record.
    const uint8_t* Instruction(int i) const;
    const uint8_t* PathData(int i) const;

private:
    // Byte lengths of one instruction and one path data item; false when the header's lists do not
    // lie inside the record or their items are too short to hold the fields that draw.
    bool ListLayout(size_t& instructionLength, size_t& itemLength) const;
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(DataBuffer()); }
};
