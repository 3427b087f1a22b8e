// Named fields of the host's packed record structures, for the readable forms of score files:
// a field is count consecutive 16- or 32-bit values at an offset of the structure.
#pragma once

#include "RecordStore.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace simhost {

struct FieldInfo {
    const char* name;
    size_t offset;
    size_t width; // 2 or 4
    bool isSigned;
    size_t count; // 1, or the length of an array field
};

template <class Member> constexpr FieldInfo MakeField(const char* name, size_t offset) {
    using Element = std::remove_all_extents_t<Member>;
    static_assert(sizeof(Element) == 2 || sizeof(Element) == 4, "fields are 16- or 32-bit");
    return {name, offset, sizeof(Element), std::is_signed_v<Element>, sizeof(Member) / sizeof(Element)};
}

#define FIELD(T, member) ::simhost::MakeField<decltype(T::member)>(#member, offsetof(T, member))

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

// A field's value: a number, or a list of numbers for an array field.
inline nlohmann::json FieldJson(const RecordBytes& bytes, const FieldInfo& field) {
    if (field.count == 1) return ReadValue(bytes, field.offset, field);
    nlohmann::json values = nlohmann::json::array();
    for (size_t i = 0; i < field.count; ++i)
        values.push_back(ReadValue(bytes, field.offset + i * field.width, field));
    return values;
}

} // namespace simhost
