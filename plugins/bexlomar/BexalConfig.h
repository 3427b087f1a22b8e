// BexalConfig: the stored options of the smart-shape editor (18 bytes, 16-bit words, little-endian).
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct BexalConfig {
    int16_t size;              // +0: 18, set after every read
    int16_t keepVertical;      // +2: the right end's height follows edits of the left end's height
    int16_t applyHorizontal;   // +4: horizontal changes go to other listed shapes too
    int16_t horizontalTargets; // +6: kEveryShape or kSameType
    int16_t applyVertical;     // +8: vertical changes go to other listed shapes too
    int16_t verticalTargets;   // +10: kEveryShape or kSameType
    int16_t listUnattached;    // +12: list shapes not attached to notes
    int16_t listAttached;      // +14: list shapes attached to notes
    int16_t ends;              // +16: kBothEnds, kLeftEnd or kRightEnd of the other shapes

    static constexpr int16_t kSize = 18;
    static constexpr int16_t kEveryShape = 1;
    static constexpr int16_t kSameType = 2;
    static constexpr int16_t kBothEnds = 0;
    static constexpr int16_t kLeftEnd = 1;
    static constexpr int16_t kRightEnd = 2;

    void SetDefaults();
    bool ChangesLeftEnd() const { return ends == kBothEnds || ends == kLeftEnd; }
    bool ChangesRightEnd() const { return ends == kBothEnds || ends == kRightEnd; }
};

#pragma pack(pop)

static_assert(sizeof(BexalConfig) == 18);
static_assert(offsetof(BexalConfig, keepVertical) == 2);
static_assert(offsetof(BexalConfig, horizontalTargets) == 6);
static_assert(offsetof(BexalConfig, applyVertical) == 8);
static_assert(offsetof(BexalConfig, listUnattached) == 12);
static_assert(offsetof(BexalConfig, listAttached) == 14);
static_assert(offsetof(BexalConfig, ends) == 16);
