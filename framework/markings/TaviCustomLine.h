// TaviCustomLineDefinition: the style of a custom smart line ('SOls'), which smart shapes of type
// 29 (and other line shapes that name one) are drawn in. Shapes ask whether it forbids slope
// changes.
#pragma once

#include "host/smart_shapes.h"
#include "host/tags.h"
#include "records/TaviOther.h"

class TaviCustomLineDefinition : public TaviOtherTemplate<EDTCustomLineDefinition2012, tag::CustomLineDefinition> {
public:
    // The definition of number in the current document, loaded unless number is 0xFFFF (none).
    explicit TaviCustomLineDefinition(utwobyte number = kNewRecord);

    // Shapes drawn in this line keep their ends at one height.
    bool ForbidsSlopeChange() const { return (lineFlags & kCustomLineFixedSlope) != 0; }
};
