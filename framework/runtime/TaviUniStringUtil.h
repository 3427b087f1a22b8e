// TaviUniStringUtil: routines on plain UTF-16 arrays terminated by 0 (counts in 16-bit units), and
// the conversions between UTF-16 and 8-bit text (UTF-8, or Mac Roman as the native encoding).
// Conversion failures raise a TaviAppError into the pending-error slot and leave an empty text.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

using UniChar_len_t = size_t;

class TaviUniStringUtil {
public:
    // Copies src with its terminator. The 8-bit form converts src from UTF-8 first.
    static eUniChar16* UniChar_strcpy(eUniChar16* dst, const eUniChar16* src);
    static eUniChar16* UniChar_strcpy(eUniChar16* dst, const char* src);
    // Copies at most n units and fills the rest of the n units with zeros (no terminator when src
    // has n units or more).
    static eUniChar16* UniChar_strncpy(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n);
    static eUniChar16* UniChar_strncpy(eUniChar16* dst, const char* src, UniChar_len_t n);
    // Copies at most n - 1 units, zero-fills up to n - 1 and always terminates at n - 1.
    static eUniChar16* UniChar_SafeStrcpy(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n);
    static eUniChar16* UniChar_SafeStrcpy(eUniChar16* dst, const char* src, UniChar_len_t n);
    // As UniChar_SafeStrcpy, but never splits a surrogate pair: when the cut would fall between
    // the two units of a pair, the pair is left out whole.
    static eUniChar16* UniChar_SafeStrcpyWhole(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n);
    // Appends src converted from UTF-8.
    static eUniChar16* UniChar_strcat(eUniChar16* dst, const char* src);
    // Appends at most n units and terminates (dst needs room for n + 1 more units).
    static eUniChar16* UniChar_strncat(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n);
    static eUniChar16* UniChar_strncat(eUniChar16* dst, const char* src, UniChar_len_t n);
    // n is the room after the current end, terminator included: appends at most n - 1 units and
    // terminates at the old end + n - 1. Callers pass buffer size - current length - 1.
    static eUniChar16* UniChar_SafeStrcat(eUniChar16* dst, const eUniChar16* src, UniChar_len_t n);
    static eUniChar16* UniChar_SafeStrcat(eUniChar16* dst, const char* src, UniChar_len_t n);
    // Appends one code point, as a surrogate pair above U+FFFF.
    static eUniChar16* UniChar_charcat(eUniChar16* dst, eUniChar32 code);
    // Writes one code point (one unit or a surrogate pair) and a terminator; a value beyond
    // U+10FFFF is written as U+FFFD.
    static eUniChar16* UniChar_Utf16encode(eUniChar16* dst, eUniChar32 code);
    // The code point at src; 0xFFFFFFFF for a lone low surrogate or a high one without its low.
    static eUniChar32 UniChar_Utf32encode(const eUniChar16* src);
    // Appends the decimal text of value.
    static eUniChar16* UniChar_numcat(eUniChar16* dst, fourbyte value);
    static UniChar_len_t UniChar_strlen(const eUniChar16* src);
    // The difference of the first differing units (as unsigned 16-bit values), 0 when equal. The
    // 8-bit forms compare with b converted from UTF-8.
    static int UniChar_strcmp(const eUniChar16* a, const eUniChar16* b);
    static int UniChar_strcmp(const eUniChar16* a, const char* b);
    static int UniChar_strncmp(const eUniChar16* a, const eUniChar16* b, UniChar_len_t n);
    static int UniChar_strncmp(const eUniChar16* a, const char* b, UniChar_len_t n);
    // Compares the first tokens only (separators: the given unit and white space; leading
    // separators skipped): 0 when equal whatever follows, else the first difference.
    static int UniChar_strcmptok(const eUniChar16* a, const eUniChar16* b, eUniChar16 separator);
    // First position of code (the terminator for 0); null when absent. A code above U+FFFF
    // raises a TaviAppError and answers null.
    static eUniChar16* UniChar_strchr(eUniChar16* text, eUniChar32 code);
    // The text read as a signed integer in base (leading white space and a sign allowed; stops at
    // the first character that is no digit of the base; 0 without digits).
    static int UniChar_atoi(const eUniChar16* text, int base);
    static long UniChar_atol(const eUniChar16* text, int base);
    // Removes leading and trailing blanks (U+0020) in place.
    static eUniChar16* UniChar_trim(eUniChar16* text);
    // To Mac Roman (unmappable characters as '?'); the empty text when it does not fit in n bytes.
    static char* UniChar_Nativeencode(char* dst, const eUniChar16* text, const size_t n);
    // To UTF-8; when it does not fit in n bytes (or the text holds a lone surrogate) a TaviAppError
    // is raised and dst becomes empty.
    static char* UniChar_Utf8encode(char* dst, const eUniChar16* text, const size_t n);
    // 8-bit text to UTF-16, at most n - 1 units, terminated, never splitting a surrogate pair.
    // Without native read as UTF-8 and, when that fails, as Mac Roman; with native as Mac Roman.
    static eUniChar16* UniChar_Utf16encode(eUniChar16* dst, const char* text, const UniChar_len_t n,
                                           const tbool native);
    // A system string from 8-bit text, read as UniChar_Utf16encode reads it.
    static std::u16string CFString_encode(const char* text, tbool native);

    // Whole texts between UTF-8 and UTF-16: nullopt when the bytes are not valid UTF-8, or when
    // the text holds an unpaired surrogate.
    static std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
    static std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);
    // 8-bit text read as it is read everywhere: UTF-8 when it is valid UTF-8, else Mac Roman
    // (which maps every byte, so this always succeeds).
    static std::u16string EightBitToUtf16(std::string_view text);
};
