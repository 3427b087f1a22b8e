// Tindle's texts: localized strings, numbers and cut copies in UTF-16, shared by the actions and
// the window.
#pragma once

#include "host/types.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>

namespace tindle_text {

// Writes text cut to size - 1 units, terminated.
inline void PutCut(eUniChar16* out, size_t size, const std::u16string& text) {
    if (!out || size == 0) return;
    const size_t length = std::min(text.size(), size - 1);
    std::copy_n(text.begin(), length, out);
    out[length] = 0;
}

inline std::u16string Localized(fourbyte id) {
    eUniChar16 text[256] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(text, std::size(text), id);
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

inline std::u16string Number(fourbyte value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The localized format id with each "^" replaced by the next of values (further marks stay).
inline std::u16string Format(fourbyte id, std::initializer_list<std::u16string> values) {
    std::u16string text = Localized(id);
    size_t at = 0;
    for (const std::u16string& value : values) {
        at = text.find(u'^', at);
        if (at == std::u16string::npos) break;
        text.replace(at, 1, value);
        at += value.size();
    }
    return text;
}

} // namespace tindle_text
