// Small helpers for calling the host's record functions from tests, as a bundle would.
#pragma once

#include "host/tags.h"
#include "simhost/HostFunctions.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace simhost_test {

using Bytes = std::vector<uint8_t>;

// The interface version the tests pass to every host call.
inline constexpr ufourbyte V = kHostInterfaceVersion;

// A record's bytes as the host stores them.
template <class T> Bytes BytesOf(const T& record) {
    Bytes bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

inline EDataID Id(uint16_t w0, uint16_t w1 = 0, uint16_t w2 = 0, uint16_t w3 = 0) {
    return EDataID{{w0, w1, w2, w3}};
}

// An entry-detail key: the entry number in words 0-1 as the host reads it, then the incidence.
inline EDataID EntryId(uint32_t entry, uint16_t inci) {
    EDataID id{};
    static_assert(sizeof entry == 2 * sizeof id.word[0]);
    std::memcpy(&id.word[0], &entry, sizeof entry);
    id.word[2] = inci;
    return id;
}

inline bool Create(uint32_t tag, EDataID& id, const Bytes& bytes) {
    return simhost::fx::FX_CreateEData(tag, &id, bytes.data(), ufourbyte(bytes.size()), kHostInterfaceVersion);
}
inline bool Save(uint32_t tag, EDataID& id, const Bytes& bytes) {
    return simhost::fx::FX_SaveEData(tag, &id, bytes.data(), ufourbyte(bytes.size()), kHostInterfaceVersion);
}
inline bool Delete(uint32_t tag, EDataID id) {
    return simhost::fx::FX_DeleteEData(tag, &id, kHostInterfaceVersion);
}

// Loads the whole record (sized by a size query first); empty when missing.
inline bool Load(uint32_t tag, EDataID id, Bytes& out) {
    ufourbyte size = 0;
    if (!simhost::fx::FX_LoadEData(tag, &id, nullptr, &size, kHostInterfaceVersion)) return false;
    out.assign(size, 0xEE);
    return simhost::fx::FX_LoadEData(tag, &id, out.data(), &size, kHostInterfaceVersion);
}

inline bool Next(uint32_t tag, EDataID& id) {
    ufourbyte size = 0;
    return simhost::fx::FX_NextEData(tag, &id, nullptr, &size, kHostInterfaceVersion);
}
inline bool Previous(uint32_t tag, EDataID& id) {
    ufourbyte size = 0;
    return simhost::fx::FX_PreviousEData(tag, &id, nullptr, &size, kHostInterfaceVersion);
}

// A UTF-16 literal as host calls take text.
inline const eUniChar16* HostText(const char16_t* text) {
    return reinterpret_cast<const eUniChar16*>(text);
}

} // namespace simhost_test
