// TaviUtil: the framework's utility functions, all static.
#pragma once

#include "host/types.h"

class TaviUtil {
public:
    // preferences (TaviPreferences.cpp)
    // Reads the record stored under tag, number and name into buffer (size bytes, zero-filled
    // beyond what is stored); answers the full stored length, 0 when nothing is stored.
    static fourbyte ZEPH_GetSettings(ufourbyte tag, twobyte number, void* buffer, fourbyte size, const char* name,
                                     twobyte* out);
    // Stores size bytes of data under tag, number and name and synchronizes; answers 1 when stored.
    static twobyte ZEPH_PutSettings(ufourbyte tag, twobyte number, const void* data, fourbyte size, const char* name,
                                    twobyte unused);
    // Removes one record; with bit 0x8000 of number set, every record of the tag.
    static void ZEPH_DeleteSettings(ufourbyte tag, twobyte number, const char* name);
};
