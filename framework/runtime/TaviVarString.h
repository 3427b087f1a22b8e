// Owned texts: TaviVarString holds terminated 8-bit text (UTF-8 unless stated otherwise),
// TaviVarStringUtf16 terminated UTF-16 text. A text without an array reads as the empty text.
#pragma once

#include "runtime/TaviSafeFormat.h"
#include "runtime/TaviVarLenStruct.h"

#include <cstdarg>
#include <span>

class TaviVarString : public TaviVarLenStruct<char> {
public:
    TaviVarString() = default;
    // Converts UTF-16 text to Mac Roman when native, else to UTF-8.
    TaviVarString(const eUniChar16* text, twobyte native);

    const char* GetText() const { return GetPtr() ? GetPtr() : ""; }
    uint64_t Length() const;

    // Null empties the object; else the array becomes the text with its terminator.
    tbool Cpy(const char* text);
    // Grows the array by the text's length and appends it.
    tbool Cat(const char* text);
    // printf formatting of a format written in code (never a text from a table or a document).
    tbool CreateFromFormatArgs(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    tbool CreateFromFormatString(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

class TaviVarStringUtf16 : public TaviVarLenStruct<eUniChar16> {
public:
    TaviVarStringUtf16() = default;
    // Converts 8-bit text (UTF-8, or Mac Roman when native); null gives an empty object.
    TaviVarStringUtf16(const char* text, twobyte native);

    const eUniChar16* GetText() const;
    uint64_t Length() const;

    // Null empties the object; else the array becomes the text with its terminator.
    tbool Cpy(const eUniChar16* text);
    tbool Cpy(const char* text, twobyte native);
    // Grows the array (at least 2 bytes) by the text's units and appends it.
    tbool Cat(const eUniChar16* text);
    tbool Cat(const char* text, twobyte native);
    // Appends the decimal text of value.
    tbool NumCat(fourbyte value);
    // Formats as 8-bit text (printf rules; the format is written in code), then reads it as UTF-8.
    tbool CreateFromFormatArgs(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    tbool CreateFromFormatString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The localized text of stringID (at most 4095 bytes) formatted with args. The text comes from
    // a table, so it is checked against the arguments and shown as it stands when it does not suit
    // them (TaviSafeFormat).
    template <typename... Args> tbool CreateFromFormatStrID(fourbyte stringID, const Args&... args) {
        return CreateFromFormatStrIDArgs(stringID, TaviSafeFormat::MakeArgs(args...));
    }
    tbool CreateFromFormatStrIDArgs(fourbyte stringID, std::span<const TaviFormatArg> args);
};
