// The conversion of options stored in the older 102-byte layout. That layout shares bytes 2-33
// with today's, held two offset entries at 34-49 and today's 82-133 at 50-101. Its missing fields
// are filled cumulatively by the stored size (a shorter record lacks everything a longer one
// lacked), then the record is widened.
#include "SorrendelConfig.h"

#include <array>
#include <cstring>

namespace {

constexpr size_t kOlderWords = SorrendelConfig::kOlderSize / 2;
using OlderWords = std::array<int16_t, kOlderWords>;

// Word index of a byte offset of the older layout.
constexpr size_t W(size_t offset) {
    return offset / 2;
}

// Nothing stored: the older record's own defaults of its first fields.
void FillFreshStart(OlderWords& old) {
    old.fill(0);
    for (size_t offset = 2; offset <= 8; offset += 2)
        old[W(offset)] = 1;
    old[W(10)] = 2;
    old[W(12)] = 1;
    old[W(16)] = 1;
    old[W(18)] = 1;
    old[W(20)] = 3;
}

// Fields that records of at most 22 bytes lacked.
void FillUpTo22(OlderWords& old) {
    old[W(22)] = 1;
    old[W(24)] = 1;
    old[W(32)] = 1;
    for (const size_t offset : {52, 54, 58, 60, 62, 66, 68, 70, 72, 74})
        old[W(offset)] = 1;
    old[W(76)] = 12;
    old[W(78)] = -12;
    old[W(80)] = 24;
    old[W(82)] = 0;
}

// The two older words "a slur starts here" (92) and "a slur ends here" (94) become one bit set;
// 94 then holds the slur note test.
void FillUpTo98(OlderWords& old) {
    const int16_t bits = int16_t((old[W(92)] ? 1 : 0) | (old[W(94)] ? 2 : 0));
    old[W(92)] = bits;
    old[W(94)] = 2;
    old[W(98)] = 0;
}

void Widen(const OlderWords& old, SorrendelConfig& config) {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&config);
    std::memset(bytes, 0, sizeof config);
    std::memcpy(bytes + 2, old.data() + 1, 32);
    TaviTieOffsetRow first{}, second{};
    std::memcpy(&first, old.data() + W(34), sizeof first);
    std::memcpy(&second, old.data() + W(42), sizeof second);
    for (int entry = 0; entry < 6; ++entry)
        config.offsets.rows[entry] = (entry % 2 == 0) ? first : second;
    std::memcpy(bytes + 82, old.data() + W(50), SorrendelConfig::kOlderSize - 50);
    config.noteheadFilter = 1;
}

} // namespace

void SorrendelConfig::ConvertFromStored(utwobyte storedSize) {
    if (storedSize <= kOlderSize) {
        OlderWords old{};
        std::memcpy(old.data(), this, kOlderSize);
        if (storedSize == 0) FillFreshStart(old);
        if (storedSize <= 22) FillUpTo22(old);
        if (storedSize <= 84) old[W(84)] = 2;
        if (storedSize <= 98) FillUpTo98(old);
        Widen(old, *this);
    }
    recordSize = int16_t(sizeof(SorrendelConfig));
}
