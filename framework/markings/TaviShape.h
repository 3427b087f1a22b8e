// TaviShape: a shape drawn with the host's shape designer ('SOSD', variable length, at least 132
// bytes), keyed by its number; text blocks name one as their enclosure.
//
// This is the record wrapper alone: two shapes are the same when their bytes are (a stricter test
// than comparing only what draws), and a copy carries the shape's bytes as they stand.
#pragma once

#include "host/tags.h"
#include "records/TaviEnigmaVarLen.h"

class TaviShape : public TaviEnigmaVarLenTemplate<uint8_t, 132> {
public:
    // A shape of the current document; 0xFFFF (or 0) for a new one.
    explicit TaviShape(utwobyte number)
        : TaviEnigmaVarLenTemplate(tag::Shape, number == 0 ? kNewRecord : number, kNewRecord, 0) {}
};
