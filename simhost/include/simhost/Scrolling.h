// Where the simulated host's document windows are scrolled to.
#pragma once

#include <cstdint>
#include <optional>

namespace simhost {

// The staff and measure that FX_ScrollTo last brought into view.
struct ScrollTarget {
    int16_t staff = 0;
    int16_t measure = 0;
    bool operator==(const ScrollTarget&) const = default;
};

// The last scroll in a document's window; nullopt when none (or the document is closed).
std::optional<ScrollTarget> ScrolledTo(int16_t document);

} // namespace simhost
