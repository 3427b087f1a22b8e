// LuthenConfig: the stored options of the layer merge (12 bytes, little-endian 16-bit words;
// layers 0-based).
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

struct LuthenConfig {
    int16_t recordSize;       // +0: 12 after every read
    int16_t sourceLayer;      // +2: -1 = every layer but the destination
    int16_t destinationLayer; // +4
    int16_t prepareDocument;  // +6: 1: show the destination layer through the host's layer commands
    int16_t rebeam;           // +8: rebeam the selection after each measure
    int16_t hideSourceRests;  // +10: hide the source entries that become rests

    static constexpr int16_t kEveryOtherLayer = -1;

    // The options of a plug-in that has nothing stored.
    static LuthenConfig Defaults() { return {int16_t(sizeof(LuthenConfig)), kEveryOtherLayer, 0, 0, 1, 0}; }
};

#pragma pack(pop)

static_assert(sizeof(LuthenConfig) == 12);
static_assert(offsetof(LuthenConfig, sourceLayer) == 2);
static_assert(offsetof(LuthenConfig, destinationLayer) == 4);
static_assert(offsetof(LuthenConfig, prepareDocument) == 6);
static_assert(offsetof(LuthenConfig, rebeam) == 8);
static_assert(offsetof(LuthenConfig, hideSourceRests) == 10);
