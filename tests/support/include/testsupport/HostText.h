// Texts between tests and host calls: the host takes and gives zero-terminated UTF-16 code units.
#pragma once

#include "host/types.h"

#include <string>

namespace testsupport {

// A text as host calls take it.
inline const eUniChar16* W(const char16_t* text) {
    return reinterpret_cast<const eUniChar16*>(text);
}
inline const eUniChar16* W(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

// A text the host gave; empty for none.
inline std::u16string U16(const eUniChar16* text) {
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

} // namespace testsupport
