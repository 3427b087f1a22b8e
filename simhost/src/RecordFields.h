// Named fields of the host's packed record structures, for the readable forms of score files:
// a field is count consecutive 8-, 16- or 32-bit values at an offset of the structure. A text
// field is an array of UTF-16 units holding a terminated text.
#pragma once

#include "RecordStore.h"

#include "platform/text.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

namespace simhost {

struct FieldInfo {
    const char* name;
    size_t offset;
    size_t width; // 1, 2 or 4
    bool isSigned;
    size_t count;      // 1, or the length of an array field
    bool text = false; // an array of UTF-16 units holding a terminated text
};

template <class Member> constexpr FieldInfo MakeField(const char* name, size_t offset) {
    using Element = std::remove_all_extents_t<Member>;
    static_assert(sizeof(Element) == 1 || sizeof(Element) == 2 || sizeof(Element) == 4, "fields are 8-, 16- or 32-bit");
    return {name, offset, sizeof(Element), std::is_signed_v<Element>, sizeof(Member) / sizeof(Element)};
}

// A text field: an array of UTF-16 units of T, written as its text.
template <class Member> constexpr FieldInfo MakeTextField(const char* name, size_t offset) {
    static_assert(std::is_same_v<std::remove_all_extents_t<Member>, uint16_t>, "a text is UTF-16 units");
    return {name, offset, 2, false, sizeof(Member) / 2, true};
}

#define FIELD(T, member) ::simhost::MakeField<decltype(T::member)>(#member, offsetof(T, member))
#define TEXT_FIELD(T, member) ::simhost::MakeTextField<decltype(T::member)>(#member, offsetof(T, member))
// A field of a structure member of T (the ends of a smart shape, the views of a region).
#define PART(T, member, S, sub, name)                                                                                  \
    ::simhost::MakeField<decltype(S::sub)>(name, offsetof(T, member) + offsetof(S, sub))

// Whether the fields cover every byte of a structure of size bytes, in order and without overlap.
template <size_t N> constexpr bool CoversExactly(const std::array<FieldInfo, N>& fields, size_t size) {
    size_t next = 0;
    for (const auto& field : fields) {
        if (field.offset != next) return false;
        next += field.width * field.count;
    }
    return next == size;
}

// The smallest and largest value a field holds.
inline int64_t FieldMin(const FieldInfo& field) {
    return field.isSigned ? -(int64_t(1) << (field.width * 8 - 1)) : 0;
}
inline int64_t FieldMax(const FieldInfo& field) {
    return field.isSigned ? (int64_t(1) << (field.width * 8 - 1)) - 1 : (int64_t(1) << (field.width * 8)) - 1;
}

inline int64_t ReadValue(const RecordBytes& bytes, size_t at, const FieldInfo& field) {
    if (field.width == 1) return field.isSigned ? int64_t(int8_t(bytes[at])) : int64_t(bytes[at]);
    if (field.width == 2) {
        uint16_t raw;
        std::memcpy(&raw, bytes.data() + at, sizeof raw);
        return field.isSigned ? int64_t(int16_t(raw)) : int64_t(raw);
    }
    uint32_t raw;
    std::memcpy(&raw, bytes.data() + at, sizeof raw);
    return field.isSigned ? int64_t(int32_t(raw)) : int64_t(raw);
}

inline void WriteValue(RecordBytes& bytes, size_t at, const FieldInfo& field, int64_t value) {
    if (field.width == 1) {
        bytes[at] = uint8_t(value);
        return;
    }
    if (field.width == 2) {
        const uint16_t raw = uint16_t(value);
        std::memcpy(bytes.data() + at, &raw, sizeof raw);
        return;
    }
    const uint32_t raw = uint32_t(value);
    std::memcpy(bytes.data() + at, &raw, sizeof raw);
}

inline bool SameBytes(const RecordBytes& a, const RecordBytes& b, const FieldInfo& field) {
    return std::memcmp(a.data() + field.offset, b.data() + field.offset, field.width * field.count) == 0;
}

// The text of a text field: its units up to the terminator, when every unit after it is 0 (so
// that the text alone gives the field's bytes back); nullopt otherwise.
inline std::optional<std::u16string> FieldText(const RecordBytes& bytes, const FieldInfo& field) {
    std::u16string units;
    size_t i = 0;
    for (; i < field.count; ++i) {
        const auto unit = char16_t(ReadValue(bytes, field.offset + i * 2, field));
        if (unit == 0) break;
        units.push_back(unit);
    }
    if (i == field.count) return std::nullopt; // no terminator
    for (; i < field.count; ++i)
        if (ReadValue(bytes, field.offset + i * 2, field) != 0) return std::nullopt;
    return units;
}

// A field's value: a number, a list of numbers for an array field, a string for a text field
// whose bytes its text gives back (else its units as numbers).
inline nlohmann::json FieldJson(const RecordBytes& bytes, const FieldInfo& field) {
    if (field.count == 1) return ReadValue(bytes, field.offset, field);
    if (field.text)
        if (const auto units = FieldText(bytes, field))
            if (auto utf8 = platform::text::Utf16ToUtf8(*units)) return *utf8;
    nlohmann::json values = nlohmann::json::array();
    for (size_t i = 0; i < field.count; ++i)
        values.push_back(ReadValue(bytes, field.offset + i * field.width, field));
    return values;
}

// Puts into item the fields whose bytes differ from base's: a field left out reads as base's.
inline void AddChangedFields(nlohmann::json& item, std::span<const FieldInfo> fields, const RecordBytes& bytes,
                             const RecordBytes& base) {
    for (const FieldInfo& field : fields)
        if (!SameBytes(bytes, base, field)) item[field.name] = FieldJson(bytes, field);
}

} // namespace simhost
