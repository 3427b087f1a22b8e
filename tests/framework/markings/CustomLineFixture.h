// Custom lines for the tests that need several lines told apart: solid lines whose first style
// byte is their look, committed into the current document.
#pragma once

#include "host/smart_shapes.h"
#include "markings/TaviCustomLine.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace custom_line_fixture {

// A solid custom line told apart by its first style byte, committed; answers its number.
inline utwobyte AddSolidLine(uint8_t look) {
    TaviCustomLineDefinition line;
    line.lineStyle = kCustomLineStyleSolid;
    line.styleData[0] = look;
    line.styleData[1] = 1;
    EXPECT_TRUE(line.Commit());
    return line.GetCmper1();
}

} // namespace custom_line_fixture
