// Text encodings the framework needs. The platform's "system string" is std::u16string.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// nullopt when the bytes are not valid UTF-8 (overlong forms and surrogates included).
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
// nullopt when the text holds an unpaired surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);
// Mac Roman: every byte maps to a character.
std::u16string MacRomanToUtf16(std::string_view macRoman);
// Characters Mac Roman cannot hold become replacement.
std::string Utf16ToMacRoman(std::u16string_view utf16, char replacement = '?');

} // namespace platform::text
