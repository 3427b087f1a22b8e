// UTF-8, UTF-16 and Mac Roman conversions. UTF-8 decoding is strict: overlong forms, surrogate
// code points and values above U+10FFFF are rejected rather than passed on.
#include "platform/text.h"

#include <array>
#include <cstdint>

namespace platform::text {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

// The whole surrogate range, high and low halves together. These values are units of UTF-16 pairs
// and never characters by themselves.
bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Characters 0x80-0xFF of Mac OS Roman (0x00-0x7F are ASCII). 0xDB is the euro sign (it was the
// currency sign before Mac OS 8.5); 0xF0 is the Apple logo in the private use area.
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7, // F8
};

// Decodes one UTF-8 sequence at utf8[pos], advancing pos; nullopt when it is not well formed.
std::optional<char32_t> DecodeUtf8(std::string_view utf8, size_t& pos) {
    // The caller must make sure that pos is inside the text. On failure pos stays where it was.
    const auto lead = static_cast<uint8_t>(utf8[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    // The lead byte's high bits give the length, its low bits start the value, and minimum is the
    // smallest code point that needs that length.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte (0x80-0xBF) cannot start a sequence, and leads from 0xF8 up have no
        // valid length.
        return std::nullopt;
    }
    // Checked before the loop, so that a sequence cut off at the end of the text is not read past
    // it.
    if (utf8.size() - pos < length) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(utf8[pos + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
        // 0x20AC, the euro sign.
        c = (c << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C1 BF decodes to 0x7F, which is below 0x80 and belongs
    // in one byte.
    if (c < minimum || c > kMaxCodePoint || IsSurrogate(c)) return std::nullopt;
    pos += length;
    return c;
}

// Expects a valid code point, as DecodeUtf8 returns it; a surrogate would be written out unpaired.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // The remaining 20 bits are split in two halves of ten. U+1F600 leaves 0xF600, which gives
    // 0xD83D and 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

// The reverse of DecodeUtf8: the same length limits, with six bits in each byte after the lead.
// U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes the code point at utf16[pos], advancing pos; nullopt for an unpaired surrogate.
std::optional<char32_t> DecodeUtf16(std::u16string_view utf16, size_t& pos) {
    // The unit is consumed even when decoding fails, so a caller that carries on after an error
    // still moves forward.
    const char32_t unit = utf16[pos++];
    if (!IsSurrogate(unit)) return unit;
    // The unit after an unpaired high surrogate is only looked at, not consumed, so it is decoded
    // on its own next time.
    if (!IsHighSurrogate(unit) || pos >= utf16.size() || !IsLowSurrogate(utf16[pos])) return std::nullopt;
    const char32_t low = utf16[pos++];
    // Undoes the split in AppendUtf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

// Searches the table backwards, from character to index: U+00E9 stands at index 14, so its byte is
// 0x8E. Characters outside the set give nullopt.
std::optional<char> MacRomanByte(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    for (size_t i = 0; i < kMacRomanHigh.size(); ++i) {
        if (kMacRomanHigh[i] == c) return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, since no UTF-8 sequence yields more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const auto c = DecodeUtf8(utf8, pos);
        // One malformed sequence fails the whole text; no partial result is returned.
        if (!c) return std::nullopt;
        AppendUtf16(out, *c);
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // Only a starting size: a single unit can need up to three bytes, and the string then grows.
    out.reserve(utf16.size());
    for (size_t pos = 0; pos < utf16.size();) {
        const auto c = DecodeUtf16(utf16, pos);
        if (!c) return std::nullopt;
        AppendUtf8(out, *c);
    }
    return out;
}

std::u16string MacRomanToUtf16(std::string_view macRoman) {
    std::u16string out;
    out.reserve(macRoman.size());
    for (const char byte : macRoman) {
        // Plain char may be signed, so the byte is made unsigned before it is compared and used as
        // an index.
        const auto b = static_cast<uint8_t>(byte);
        out.push_back(b < 0x80 ? char16_t{b} : kMacRomanHigh[b - 0x80]);
    }
    return out;
}

// Unlike Utf16ToUtf8 this does not fail. An unpaired surrogate and a character outside Mac Roman
// each become one replacement, and so does a whole surrogate pair: with '?', the units D83D 0041
// give "?A".
std::string Utf16ToMacRoman(std::u16string_view utf16, char replacement) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t pos = 0; pos < utf16.size();) {
        const auto c = DecodeUtf16(utf16, pos);
        const auto byte = c ? MacRomanByte(*c) : std::nullopt;
        out.push_back(byte.value_or(replacement));
    }
    return out;
}

} // namespace platform::text
