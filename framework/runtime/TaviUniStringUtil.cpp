/*
 * Copies, joins, compares and converts zero-terminated UTF-16 text, counting in 16-bit units, so a
 * character above U+FFFF counts as two. The overloads for 8-bit text first decode it to a
 * temporary UTF-16 string and then call their UTF-16 counterpart. Decoding tries UTF-8 and falls
 * back to Mac Roman, unless the caller asks for native text, which goes straight to Mac Roman. The
 * destination is the caller's buffer, and each function has its own rule for its size, for what n
 * counts and for whether a terminator is sure to be written.
 */
#include "runtime/TaviUniStringUtil.h"

#include "platform/text.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsHighSurrogate(eUniChar16 unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(eUniChar16 unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A null text becomes an empty view, which is what lets many of the copying functions accept a
// null source. The view does not own the text.
std::u16string_view View(const eUniChar16* text) {
    if (!text) return {};
    return {reinterpret_cast<const char16_t*>(text), TaviUniStringUtil::UniChar_strlen(text)};
}

// 8-bit text as UTF-16: UTF-8 unless native, Mac Roman when native or when it is no UTF-8.
std::u16string Decode(const char* text, bool native) {
    if (!text) return {};
    return native ? platform::text::MacRomanToUtf16(text) : TaviUniStringUtil::EightBitToUtf16(text);
}

// The pointer is good only while the string lives. Callers pass a temporary inside the call
// expression, so it lasts until that call returns; do not store the result.
const eUniChar16* Units(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

// How many of the first `limit` units of src to take without splitting a surrogate pair.
UniChar_len_t WholeLength(const eUniChar16* src, UniChar_len_t limit) {
    UniChar_len_t length = 0;
    while (length < limit && src[length])
        ++length;
    // Only a cut made by the limit can split a pair. For the letter A followed by a surrogate
    // pair, a limit of 2 would end on the high half, so 1 is returned. An unpaired high surrogate
    // is kept.
    if (length > 0 && length == limit && IsHighSurrogate(src[length - 1]) && IsLowSurrogate(src[length])) --length;
    return length;
}

// Copies at most n - 1 units (whole code points when whole), zero-fills to n - 1, terminates.
eUniChar16* SafeCopy(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n, bool whole) {
    if (n == 0) return dst;
    // Whole mode reads src directly and needs it non-null; the other mode goes through View and
    // takes null as empty.
    const UniChar_len_t length = whole ? WholeLength(src, n - 1) : std::min(View(src).size(), n - 1);
    std::copy_n(src, length, dst);
    // The fill covers the rest of all n units, so dst must really have n units even for a short
    // text.
    std::fill(dst + length, dst + n, eUniChar16{0});
    return dst;
}

} // namespace

// dst must hold the whole text and its terminator; nothing here limits the copy.
eUniChar16* TaviUniStringUtil::UniChar_strcpy(eUniChar16* dst, const eUniChar16* src) {
    const auto text = View(src);
    std::copy(text.begin(), text.end(), dst);
    dst[text.size()] = 0;
    return dst;
}

eUniChar16* TaviUniStringUtil::UniChar_strcpy(eUniChar16* dst, const char* src) {
    return UniChar_strcpy(dst, Units(Decode(src, false)));
}

// As with C strncpy, a text of n or more units leaves dst without a terminator, while a shorter
// one is padded with zeros up to n.
eUniChar16* TaviUniStringUtil::UniChar_strncpy(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n) {
    const UniChar_len_t length = std::min(View(src).size(), n);
    std::copy_n(src, length, dst);
    std::fill(dst + length, dst + n, eUniChar16{0});
    return dst;
}

eUniChar16* TaviUniStringUtil::UniChar_strncpy(eUniChar16* dst, const char* src, UniChar_len_t n) {
    return UniChar_strncpy(dst, Units(Decode(src, false)), n);
}

eUniChar16* TaviUniStringUtil::UniChar_SafeStrcpy(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n) {
    return SafeCopy(dst, src, n, false);
}

eUniChar16* TaviUniStringUtil::UniChar_SafeStrcpy(eUniChar16* dst, const char* src, UniChar_len_t n) {
    return SafeCopy(dst, Units(Decode(src, false)), n, false);
}

eUniChar16* TaviUniStringUtil::UniChar_SafeStrcpyWhole(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n) {
    return SafeCopy(dst, src, n, true);
}

eUniChar16* TaviUniStringUtil::UniChar_strcat(eUniChar16* dst, const char* src) {
    UniChar_strcpy(dst + UniChar_strlen(dst), Units(Decode(src, false)));
    return dst;
}

// n limits the units taken from src, not the size of dst, and the terminator comes on top: dst
// needs its own length plus n plus 1 units at most.
eUniChar16* TaviUniStringUtil::UniChar_strncat(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n) {
    eUniChar16* end = dst + UniChar_strlen(dst);
    const UniChar_len_t length = std::min(View(src).size(), n);
    std::copy_n(src, length, end);
    end[length] = 0;
    return dst;
}

eUniChar16* TaviUniStringUtil::UniChar_strncat(eUniChar16* dst, const char* src, UniChar_len_t n) {
    return UniChar_strncat(dst, Units(Decode(src, false)), n);
}

// n is the room counted from the present end of dst, terminator included, not the size of the
// whole buffer. With 5 units in dst and n = 4, at most 3 are added and the buffer must have 9
// units.
eUniChar16* TaviUniStringUtil::UniChar_SafeStrcat(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n) {
    if (n == 0) return dst;
    eUniChar16* end = dst + UniChar_strlen(dst);
    const UniChar_len_t length = std::min(View(src).size(), n - 1);
    std::copy_n(src, length, end);
    end[length] = 0;
    end[n - 1] = 0;
    return dst;
}

eUniChar16* TaviUniStringUtil::UniChar_SafeStrcat(eUniChar16* dst, const char* src, UniChar_len_t n) {
    return UniChar_SafeStrcat(dst, Units(Decode(src, false)), n);
}

eUniChar16* TaviUniStringUtil::UniChar_charcat(eUniChar16* dst, eUniChar32 code) {
    UniChar_Utf16encode(dst + UniChar_strlen(dst), code);
    return dst;
}

// dst needs three units for a code above 0xFFFF, otherwise two. U+1D11E leaves 0xD11E after the
// subtraction, which splits into 0xD834 and 0xDD1E. A code beyond the Unicode range is replaced by
// U+FFFD.
eUniChar16* TaviUniStringUtil::UniChar_Utf16encode(eUniChar16* dst, eUniChar32 code) {
    if (code > 0x10FFFF) code = 0xFFFD;
    if (code < 0x10000) {
        dst[0] = static_cast<eUniChar16>(code);
        dst[1] = 0;
        return dst;
    }
    code -= 0x10000;
    dst[0] = static_cast<eUniChar16>(0xD800 + (code >> 10));
    dst[1] = static_cast<eUniChar16>(0xDC00 + (code & 0x3FF));
    dst[2] = 0;
    return dst;
}

// Decodes only the first character. An unpaired surrogate gives 0xFFFFFFFF, and an empty text
// gives 0. Looking at src[1] is within the text, since after a high surrogate it is at worst the
// terminator.
eUniChar32 TaviUniStringUtil::UniChar_Utf32encode(const eUniChar16* src) {
    if (IsLowSurrogate(src[0])) return 0xFFFFFFFF;
    if (!IsHighSurrogate(src[0])) return src[0];
    if (!IsLowSurrogate(src[1])) return 0xFFFFFFFF;
    return 0x10000 + ((eUniChar32(src[0]) - 0xD800) << 10) + (eUniChar32(src[1]) - 0xDC00);
}

eUniChar16* TaviUniStringUtil::UniChar_numcat(eUniChar16* dst, fourbyte value) {
    return UniChar_strcat(dst, std::to_string(value).c_str());
}

UniChar_len_t TaviUniStringUtil::UniChar_strlen(const eUniChar16* src) {
    UniChar_len_t length = 0;
    while (src[length])
        ++length;
    return length;
}

int TaviUniStringUtil::UniChar_strcmp(const eUniChar16* a, const eUniChar16* b) {
    // The cast gives the largest possible count, so only a difference or the terminator ends the
    // comparison.
    return UniChar_strncmp(a, b, static_cast<UniChar_len_t>(-1));
}

int TaviUniStringUtil::UniChar_strcmp(const eUniChar16* a, const char* b) {
    return UniChar_strcmp(a, Units(Decode(b, false)));
}

// The order is by unit value, not code point: a surrogate pair sorts before U+FFFD although its
// character has the higher code.
int TaviUniStringUtil::UniChar_strncmp(const eUniChar16* a, const eUniChar16* b, UniChar_len_t n) {
    for (UniChar_len_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return int(a[i]) - int(b[i]);
        if (!a[i]) break;
    }
    return 0;
}

int TaviUniStringUtil::UniChar_strncmp(const eUniChar16* a, const char* b, UniChar_len_t n) {
    return UniChar_strncmp(a, Units(Decode(b, false)), n);
}

namespace {

bool EndsToken(eUniChar16 unit, eUniChar16 separator) {
    return unit == 0 || unit == separator || unit == ' ' || (unit >= '\t' && unit <= '\r');
}

const eUniChar16* TokenStart(const eUniChar16* text, eUniChar16 separator) {
    // The test for the end is needed because EndsToken also accepts the terminator, and the loop
    // would run past it.
    while (*text && EndsToken(*text, separator))
        ++text;
    return text;
}

} // namespace

// Compares only the first token of each text. With a comma as separator, " ab,cd" equals "ab".
// Treating any token end as 0 makes "ab" sort before "abc".
int TaviUniStringUtil::UniChar_strcmptok(const eUniChar16* a, const eUniChar16* b, eUniChar16 separator) {
    a = TokenStart(a, separator);
    b = TokenStart(b, separator);
    for (;; ++a, ++b) {
        const eUniChar16 unitA = EndsToken(*a, separator) ? 0 : *a;
        const eUniChar16 unitB = EndsToken(*b, separator) ? 0 : *b;
        if (unitA != unitB) return int(unitA) - int(unitB);
        if (!unitA) return 0;
    }
}

eUniChar16* TaviUniStringUtil::UniChar_strchr(eUniChar16* text, eUniChar32 code) {
    if (code > 0xFFFF) {
        TaviAppError("eUniChar16 *TaviUniStringUtil::UniChar_strchr(eUniChar16 *, eUniChar32)",
                     "Non-zero Unicode code pages not supported at this time.")
            .Raise();
        return nullptr;
    }
    for (eUniChar16* p = text;; ++p) {
        // Testing for a match before the end lets a search for 0 return the terminator's position.
        if (*p == code) return p;
        if (!*p) return nullptr;
    }
}

int TaviUniStringUtil::UniChar_atoi(const eUniChar16* text, int base) {
    return static_cast<int>(UniChar_atol(text, base));
}

// Text that cannot be converted and text without leading digits both give 0, so the result alone
// does not tell them from a real zero.
long TaviUniStringUtil::UniChar_atol(const eUniChar16* text, int base) {
    const auto utf8 = platform::text::Utf16ToUtf8(View(text));
    if (!utf8) return 0;
    return std::strtol(utf8->c_str(), nullptr, base);
}

// Works in place and removes spaces only; tabs and line breaks stay. In a text of spaces alone,
// first reaches length, last stays there and the result is empty.
eUniChar16* TaviUniStringUtil::UniChar_trim(eUniChar16* text) {
    const UniChar_len_t length = UniChar_strlen(text);
    UniChar_len_t first = 0;
    while (first < length && text[first] == ' ')
        ++first;
    UniChar_len_t last = length;
    while (last > first && text[last - 1] == ' ')
        --last;
    std::copy(text + first, text + last, text);
    text[last - first] = 0;
    return text;
}

namespace {

// Copies an 8-bit text with its terminator when it fits in n bytes.
bool CopyIfFits(char* dst, const std::string& text, size_t n) {
    // The text is copied whole or not at all, so no multi-byte character is ever cut.
    if (text.size() + 1 > n) return false;
    std::memcpy(dst, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

// A text too long for n bytes yields an empty string without raising an error, unlike
// UniChar_Utf8encode.
char* TaviUniStringUtil::UniChar_Nativeencode(char* dst, const eUniChar16* text, const size_t n) {
    if (n == 0) return dst;
    if (!CopyIfFits(dst, platform::text::Utf16ToMacRoman(View(text)), n)) dst[0] = 0;
    return dst;
}

// dst is left untouched when n is 0, but the error is still raised.
char* TaviUniStringUtil::UniChar_Utf8encode(char* dst, const eUniChar16* text, const size_t n) {
    const auto utf8 = platform::text::Utf16ToUtf8(View(text));
    if (utf8 && CopyIfFits(dst, *utf8, n)) return dst;
    if (n > 0) dst[0] = 0;
    TaviAppError("char *TaviUniStringUtil::UniChar_Utf8encode(char *, const eUniChar16 *, const size_t)",
                 "UTF8 conversion failed.")
        .Raise();
    return dst;
}

// A text too long for n units is shortened at a character boundary, and the rest of dst is zeroed.
eUniChar16* TaviUniStringUtil::UniChar_Utf16encode(eUniChar16* dst, const char* text, const UniChar_len_t n,
                                                   const tbool native) {
    return SafeCopy(dst, Units(Decode(text, native != 0)), n, true);
}

std::u16string TaviUniStringUtil::CFString_encode(const char* text, tbool native) {
    return Decode(text, native != 0);
}

std::optional<std::u16string> TaviUniStringUtil::Utf8ToUtf16(std::string_view utf8) {
    return platform::text::Utf8ToUtf16(utf8);
}

std::optional<std::string> TaviUniStringUtil::Utf16ToUtf8(std::u16string_view utf16) {
    return platform::text::Utf16ToUtf8(utf16);
}

// A lone byte 0x8E is not valid UTF-8 and so becomes the Mac Roman é. Mac Roman bytes that happen
// to form valid UTF-8 are read as UTF-8; callers that know the encoding pass native to Decode's
// callers instead.
std::u16string TaviUniStringUtil::EightBitToUtf16(std::string_view text) {
    if (auto utf16 = platform::text::Utf8ToUtf16(text)) return *utf16;
    return platform::text::MacRomanToUtf16(text);
}
