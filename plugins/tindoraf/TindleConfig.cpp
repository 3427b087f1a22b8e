// The conversion of stored options: each older layout ended earlier, so a record of n bytes lacks
// the fields the later layouts added and gets their defaults; the oldest kept its texts as 8-bit
// characters.
#include "TindleConfig.h"

#include "runtime/TaviUniStringUtil.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Widens an 8-bit text of at most bytes characters into a terminated UTF-16 field of units: read as
// 8-bit text is read everywhere, UTF-8 when it is valid UTF-8, else Mac Roman.
void WidenText(uint16_t* out, size_t units, const char* in, size_t bytes) {
    const std::string_view eightBit(in, size_t(std::find(in, in + bytes, '\0') - in));
    const std::u16string text = TaviUniStringUtil::EightBitToUtf16(eightBit);
    const size_t n = std::min(text.size(), units - 1);
    std::copy_n(text.begin(), n, out);
    std::fill(out + n, out + units, uint16_t(0));
}

} // namespace

int16_t TindleConfig::ActionForCommand(twobyte commandIndex) {
    switch (commandIndex) {
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 5;
    default:
        return 1;
    }
}

void TindleConfig::ConvertFromStored(fourbyte storedSize, twobyte commandIndex) {
    auto* bytes = reinterpret_cast<unsigned char*>(this);
    if (storedSize <= 0) {
        std::memset(bytes, 0, sizeof *this);
        fontSize = 16;
        firstNumber = 1;
        showOnTop = 1;
        vertOffset = 36;
        incidence = 1;
        numberingValue = 1;
    }
    if (placement == 0) {
        placement = 3;
        for (int16_t& word : unused22)
            word = 1;
        extendDifferent = 0;
        hideFirst = 0;
    }
    if (storedSize <= kFirstLayoutSize) std::memset(bytes + 34, 0, 98 - 34);
    if (storedSize <= kActionLayoutSize || action == 0) {
        action = ActionForCommand(commandIndex);
        if (storedSize <= kActionLayoutSize) leastRepeats = 2;
    }
    if (storedSize <= kEightBitTextLayoutSize) {
        keepFont = keepNumberSettings = keepEnclosures = 1;
        std::memset(bytes + offsetof(TindleConfig, text1), 0, sizeof *this - offsetof(TindleConfig, text1));
        WidenText(text1, kTextUnits, oldText1, kOldTextBytes);
        WidenText(text2, kTextUnits, oldText2, kOldTextBytes);
    }
}
