/*
 * Compares and replaces texts held in variable-length records. Both IsSame methods cut the two
 * buffers at their first NUL through TextOf and compare what is left, so bytes behind a terminator
 * never make two records differ. Cpy sizes the buffer before it fills it.
 */
#include "records/TaviEnigmaString.h"

#include "runtime/TaviException.h"

#include <algorithm>
#include <string_view>

namespace {

// The text of a buffer of size units: up to its terminator, or the whole buffer without one.
template <class Unit> std::basic_string_view<Unit> TextOf(const void* buffer, fourbyte bytes) {
    if (!buffer || bytes <= 0) return {};
    const auto* units = static_cast<const Unit*>(buffer);
    // Counts whole units only: 5 bytes of 16-bit units give 2, and the odd byte is left out.
    const size_t count = size_t(bytes) / sizeof(Unit);
    return {units, size_t(std::find(units, units + count, Unit(0)) - units)};
}

tbool WrongType(const char* where) {
    return TaviAppError(where, "dynamic_cast failed.").Raise();
}

} // namespace

tbool TaviEnigmaString::IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const {
    const auto* text = dynamic_cast<const TaviEnigmaString*>(&other);
    if (!text)
        return WrongType("virtual tbool TaviEnigmaString::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const");
    return TextOf<char>(DataBuffer(), DataSize()) == TextOf<char>(text->DataBuffer(), text->DataSize());
}

tbool TaviEnigmaStringUtf16::IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const {
    const auto* text = dynamic_cast<const TaviEnigmaStringUtf16*>(&other);
    if (!text)
        return WrongType(
            "virtual tbool TaviEnigmaStringUtf16::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const");
    return TextOf<utwobyte>(DataBuffer(), DataSize()) == TextOf<utwobyte>(text->DataBuffer(), text->DataSize());
}

const utwobyte* TaviEnigmaStringUtf16::Cpy(const utwobyte* text) {
    static const utwobyte kEmpty[1] = {0};
    size_t length = 0;
    if (text)
        while (text[length])
            ++length;
    // Two bytes per unit plus the terminator: 3 units take 8 bytes.
    if (!SetNewSize(length ? 2 * length + 2 : 0)) return kEmpty;
    // Lifts a limit left by an earlier load, which would otherwise make Count stop short of the
    // new text.
    SetElementCount(-1);
    if (length) std::copy(text, text + length + 1, static_cast<utwobyte*>(GetPtr()));
    return GetPtr() ? static_cast<const utwobyte*>(GetPtr()) : kEmpty;
}
