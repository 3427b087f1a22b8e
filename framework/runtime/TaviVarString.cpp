/*
 * Fills, measures and extends the two owned text types, one of 8-bit characters and one of 16-bit
 * units. Each change ends in Cpy or Cat, which take a private copy of the input, resize the
 * inherited array through SetNewSize and write text and terminator together. Formatted and
 * converted texts are first built in temporaries and then handed to those two. Sizes passed to
 * SetNewSize are bytes, while lengths count characters or units.
 */
#include "runtime/TaviVarString.h"

#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const eUniChar16 kEmptyUtf16[1] = {0};

// printf into a string of exactly the formatted length.
std::string FormatToString(const char* format, va_list args) {
    // The measuring call uses up its argument list, so it runs on a copy and args stays fresh for
    // the second call.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A format that fails yields an empty text, which the callers store as a lone terminator.
    if (length < 0) return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

} // namespace

TaviVarString::TaviVarString(const eUniChar16* text, twobyte native) {
    if (!text) return;
    // Four bytes per unit leave room for UTF-8, which needs at most three for one 16-bit unit; 5
    // units give 21 bytes with the terminator.
    const size_t bytes = 4 * TaviUniStringUtil::UniChar_strlen(text) + 1;
    std::vector<char> buffer(bytes);
    if (native)
        TaviUniStringUtil::UniChar_Nativeencode(buffer.data(), text, bytes);
    else
        TaviUniStringUtil::UniChar_Utf8encode(buffer.data(), text, bytes);
    Cpy(buffer.data());
}

uint64_t TaviVarString::Length() const {
    // The search is bounded by the array size because the array may lack a terminator.
    return GetPtr() ? strnlen(GetPtr(), GetSize()) : 0;
}

tbool TaviVarString::Cpy(const char* text) {
    if (!text) return SetNewSize(0);
    const std::string copy(text); // text may lie in this object's own array
    // Emptying first keeps AllocPtr from carrying old bytes over; if the second allocation fails,
    // the object is left empty.
    if (!SetNewSize(0) || !SetNewSize(copy.size() + 1)) return 0;
    std::memcpy(GetPtr(), copy.c_str(), copy.size() + 1);
    return 1;
}

tbool TaviVarString::Cat(const char* text) {
    if (!text) return 1;
    const std::string copy(text);
    // Writing starts at the old terminator, but growth counts from the whole array, so spare bytes
    // remain: "abc" in 10 bytes plus "de" gives 12.
    const uint64_t end = Length();
    // An array filled to its end without terminator still gets room for one.
    if (!SetNewSize(std::max(std::max<uint64_t>(GetSize(), 1) + copy.size(), end + copy.size() + 1))) return 0;
    std::memcpy(GetPtr() + end, copy.c_str(), copy.size() + 1);
    return 1;
}

tbool TaviVarString::CreateFromFormatArgs(const char* format, va_list args) {
    // The text is complete before Cpy frees the array, so an argument may point into this object's
    // own text.
    return Cpy(FormatToString(format, args).c_str());
}

tbool TaviVarString::CreateFromFormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const tbool result = CreateFromFormatArgs(format, args);
    va_end(args);
    return result;
}

TaviVarStringUtf16::TaviVarStringUtf16(const char* text, twobyte native) {
    if (text) Cpy(text, native);
}

const eUniChar16* TaviVarStringUtf16::GetText() const {
    return GetPtr() ? GetPtr() : kEmptyUtf16;
}

uint64_t TaviVarStringUtf16::Length() const {
    uint64_t length = 0;
    // Halving drops an odd last byte: 7 bytes hold 3 units.
    const uint64_t units = GetSize() / 2;
    while (length < units && GetPtr()[length])
        ++length;
    return length;
}

tbool TaviVarStringUtf16::Cpy(const eUniChar16* text) {
    if (!text) return SetNewSize(0);
    const std::u16string copy(reinterpret_cast<const char16_t*>(text)); // text may lie in this array
    if (!SetNewSize(0) || !SetNewSize(2 * copy.size() + 2)) return 0;
    std::memcpy(GetPtr(), copy.c_str(), 2 * copy.size() + 2);
    return 1;
}

tbool TaviVarStringUtf16::Cpy(const char* text, twobyte native) {
    if (!text) return SetNewSize(0);
    const std::u16string converted = TaviUniStringUtil::CFString_encode(text, native);
    return Cpy(reinterpret_cast<const eUniChar16*>(converted.c_str()));
}

tbool TaviVarStringUtf16::Cat(const eUniChar16* text) {
    if (!text) return 1;
    const std::u16string copy(reinterpret_cast<const char16_t*>(text));
    const uint64_t end = Length();
    // Both candidates are in bytes: "abc" in 8 bytes plus "de" gives 12 either way. On failure the
    // old text stays.
    if (!SetNewSize(std::max(std::max<uint64_t>(GetSize(), 2) + 2 * copy.size(), 2 * (end + copy.size() + 1))))
        return 0;
    // The pointer advances by units, whereas the copied size is in bytes.
    std::memcpy(GetPtr() + end, copy.c_str(), 2 * copy.size() + 2);
    return 1;
}

tbool TaviVarStringUtf16::Cat(const char* text, twobyte native) {
    if (!text) return 1;
    const std::u16string converted = TaviUniStringUtil::CFString_encode(text, native);
    return Cat(reinterpret_cast<const eUniChar16*>(converted.c_str()));
}

tbool TaviVarStringUtf16::NumCat(fourbyte value) {
    // Digits and the minus sign are ASCII, so reading them as UTF-8 is exact.
    return Cat(std::to_string(value).c_str(), 0);
}

tbool TaviVarStringUtf16::CreateFromFormatArgs(const char* format, va_list args) {
    return Cpy(FormatToString(format, args).c_str(), 0);
}

tbool TaviVarStringUtf16::CreateFromFormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const tbool result = CreateFromFormatArgs(format, args);
    va_end(args);
    return result;
}

tbool TaviVarStringUtf16::CreateFromFormatStrIDArgs(fourbyte stringID, std::span<const TaviFormatArg> args) {
    char format[4096];
    TaviUtil::ZEPH_GetStringFromID(format, sizeof format, stringID);
    return Cpy(TaviSafeFormat::Format(format, args).c_str(), 0);
}
