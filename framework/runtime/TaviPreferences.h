// TaviPreferences: where the family keeps its records in the user's preferences, and how a
// record's key is made. The storage operations themselves are TaviUtil::ZEPH_GetSettings,
// ZEPH_PutSettings and ZEPH_DeleteSettings.
#pragma once

#include "host/types.h"

#include <optional>
#include <string>

class TaviPreferences {
public:
    // Shared by every bundle of the family.
    static constexpr const char* kDomain = "org.tavi.plugins";
    // Written by the older generation of the family; read once by TaviConfigConverter.
    static constexpr const char* kLegacyDomain = "org.tavi.plugins.legacy";

    // The key of a record: the tag's four characters (high byte first), the number as an
    // unsigned 16-bit value with at least five digits, a blank and the name (native 8-bit text),
    // cut to 79 characters, as UTF-8. An ASCII name is its own key text.
    static std::optional<std::string> MakeKey(ufourbyte tag, twobyte number, const char* name);
};
