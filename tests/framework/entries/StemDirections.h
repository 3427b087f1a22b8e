// Stem directions as the entry tests give them: the values the stem and beam calls take, and the
// entry bits of a stem frozen up or down.
#pragma once

#include "host/frames.h"
#include "host/types.h"

#include <cstdint>

constexpr twobyte kUp = 1, kDown = 2;
constexpr uint32_t kFrozenUp = kEntryFreezeStem | kEntryStemUp;
constexpr uint32_t kFrozenDown = kEntryFreezeStem;
