// The options of the trill-to parentheses tool: defaults and the holder of the font name.
#include "QuorbitConfig.h"

#include <algorithm>
#include <cstring>
#include <string>

// Sets the option defaults and keeps the font name as text directly behind the fixed options in
// one resizable buffer. Writing a name rebuilds that buffer around a saved copy of the options,
// and reading a name depends only on the buffer's size.
void QuorbitConfig::SetDefaults() {
    std::memset(this, 0, sizeof *this);
    version = kVersion;
    leftChar = '(';
    leftH = -15;
    leftV = -6;
    rightChar = ')';
    rightH = 0;
    rightV = -6;
    gap = 15;
    fontSize = 36;
    clearNoteheads = 1;
    graceDuration = 1024;
    unused34 = 32767;
}

tbool QuorbitConfigHolder::SetNewSize(uint64_t bytes) {
    // A smaller request is raised to the fixed size, so asking for 0 bytes still requests 60.
    return TaviVarLenStruct::SetNewSize(std::max(bytes, kFixedBytes));
}

void QuorbitConfigHolder::SetFontName(const char* name) {
    const std::string text(name ? name : "");
    QuorbitConfig fixed{};
    if (GetPtr() && GetSize() >= kFixedBytes) fixed = Fixed();
    AllocPtr(0);
    // A nine-letter name asks for 60 + 9 + 1 = 70 bytes.
    SetNewSize(kFixedBytes + text.size() + 1);
    if (!GetPtr()) return;
    auto* bytes = reinterpret_cast<char*>(GetPtr());
    std::memcpy(bytes, &fixed, kFixedBytes);
    std::memcpy(bytes + kFixedBytes, text.c_str(), text.size() + 1);
}

std::string QuorbitConfigHolder::FontName() const {
    if (!GetPtr() || GetSize() <= kFixedBytes) return {};
    const char* text = reinterpret_cast<const char*>(GetPtr()) + kFixedBytes;
    // The bound ends the read even when the stored text has no terminating zero.
    const uint64_t room = std::min(GetSize() - kFixedBytes, kMaxFontNameBytes);
    return std::string(text, strnlen(text, room));
}
