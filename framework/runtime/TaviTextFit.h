// Cutting UTF-8 text to a byte budget without splitting a character, so that a cut text still
// reads as UTF-8 (a split character would make the whole text fall back to Mac Roman).
#pragma once

#include <cstddef>
#include <string_view>

// The length of the longest prefix of text that holds at most maxBytes bytes and ends on a
// character boundary.
inline size_t TaviUtf8FitLength(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    size_t length = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the lead byte of the split character.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}
