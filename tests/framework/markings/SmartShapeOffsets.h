// The end offsets of a smart shape, compared and printed as one value by the smart-shape tests.
#pragma once

#include "host/types.h"
#include "markings/TaviSmartShape.h"

#include <ostream>

namespace smart_shape_test {

struct Offsets {
    twobyte leftX, leftY, rightX, rightY;
    bool operator==(const Offsets&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Offsets& o) {
    return out << "(" << o.leftX << ", " << o.leftY << ", " << o.rightX << ", " << o.rightY << ")";
}

inline Offsets OffsetsOf(const TaviSmartShape& shape) {
    return {shape.LeftX(), shape.LeftY(), shape.RightX(), shape.RightY()};
}

} // namespace smart_shape_test
