// Measure numbers as the simulated host shows them under measure-number regions ('SOMN').
//
// Host rule, chosen once here: the first region (in number order) whose measures hold the measure
// numbers it; the measure shows start offset + 1 at the region's first measure, counting on only
// measures that are not left out of numbering (flag word 0, 0x1000). The number is written in the
// region's style (digits from the base character in the radix: positional, bijective, or one
// character repeated) between the region's prefix and suffix.
#pragma once

#include "ViewRecords.h"

#include <cstdint>
#include <optional>
#include <string>

namespace simhost {

// The text a region shows for measure; nullopt when no region holds it.
std::optional<std::u16string> RegionMeasureNumberText(const ViewRecords& view, int16_t measure);

} // namespace simhost
