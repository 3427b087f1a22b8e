// Bytes as hexadecimal digits, two per byte, high nibble first: the generic form of a record in
// score files and the data of a plug-in's stored record.
#pragma once

#include "RecordStore.h"

#include <string>

namespace simhost {

inline bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

inline std::string HexText(const RecordBytes& bytes, bool upper = false) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

// The bytes of text (digits of either case); false for an odd count, a character that is not a
// digit, or more than maxBytes bytes.
inline bool ParseHex(const std::string& text, size_t maxBytes, RecordBytes& bytes) {
    if (text.size() % 2 || text.size() / 2 > maxBytes) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) return false;
        bytes.push_back(uint8_t(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
    }
    return true;
}

} // namespace simhost
