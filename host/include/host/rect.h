// A rectangle as the host fills it: in dialogs (points in the window's content area, y downward)
// and in page metrics (EVPU, y upward). Which coordinate space applies is told by the call that
// fills it.
#pragma once

#include "host/types.h"

#include <cstddef>

#pragma pack(push, 2)
struct ERECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
#pragma pack(pop)
static_assert(sizeof(ERECT) == 16);
static_assert(offsetof(ERECT, left) == 0);
static_assert(offsetof(ERECT, top) == 4);
static_assert(offsetof(ERECT, right) == 8);
static_assert(offsetof(ERECT, bottom) == 12);
