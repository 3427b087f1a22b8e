// TaviConfigConverter: copies the options and saved settings that the older generation of the
// family stored big-endian in the legacy preferences domain into the current domain, little-endian,
// once per plug-in and user.
#pragma once

#include "host/types.h"

#include <cstdint>
#include <string>
#include <vector>

class TaviConfigConverter {
public:
    // Converts the legacy records of every plug-in whose layout is known and not yet converted.
    // Runs at most once per process (the first read of a setting calls it).
    static void CheckConvertSettings();

    // The conversion mark of baseID reads true in the legacy domain.
    static twobyte AlreadyConverted(twobyte baseID);
    // Stores the conversion mark of baseID in the legacy domain.
    static void MarkConverted(twobyte baseID);

    // Swaps a legacy record of tag 'ZECF' (options) or 'ZESC' (saved setting) stored under key and
    // stores it under the same key in the current domain; answers 1 when stored.
    static twobyte ConvertSettingsForPlugin(ufourbyte tag, twobyte baseID, const std::string& key,
                                            std::vector<uint8_t> data);

    // Swaps, in place, the options record of the plug-in with baseID from one byte order to the
    // other; answers 1 when swapped, 0 for an unknown plug-in or a record it cannot be.
    static twobyte DoEndianSwapForPref(twobyte baseID, void* record, ufourbyte length);

    // The conversion has run in this process.
    static bool _checked;
};
