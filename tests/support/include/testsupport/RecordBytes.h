// Record keys and record bytes as tests build them for the host's record calls.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// A record key of up to four words.
inline EDataID Id(uint16_t w0, uint16_t w1 = 0, uint16_t w2 = 0, uint16_t w3 = 0) {
    return EDataID{{w0, w1, w2, w3}};
}

// n bytes counting up from first.
inline std::vector<uint8_t> Counting(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

} // namespace testsupport
