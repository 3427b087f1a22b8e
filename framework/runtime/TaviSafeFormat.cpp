#include "runtime/TaviSafeFormat.h"

#include <cstdio>
#include <cstring>

namespace {

// Longest width or precision accepted: the texts are messages, never tables of numbers.
constexpr int kMaxFieldDigits = 3;

// One conversion of the format, taken apart.
struct Conversion {
    std::string flags;
    std::string width;
    std::string precision; // with its leading '.', empty when none
    std::string length;    // "", "h", "hh", "l" or "ll"
    char type = 0;
};

bool ReadDigits(const char*& p, std::string& out) {
    while (*p >= '0' && *p <= '9') {
        if (out.size() == kMaxFieldDigits) return false;
        out += *p++;
    }
    return true;
}

// Reads the conversion after a '%' into c and moves p past it; false for anything but the forms
// accepted here (no '*', no positional arguments, no %n, %p or floating point).
bool ReadConversion(const char*& p, Conversion& c) {
    while (*p && std::strchr("-+ #0", *p)) {
        if (c.flags.find(*p) == std::string::npos) c.flags += *p;
        ++p;
    }
    if (!ReadDigits(p, c.width)) return false;
    if (*p == '.') {
        c.precision = *p++;
        if (!ReadDigits(p, c.precision)) return false;
    }
    while ((*p == 'h' || *p == 'l') && c.length.size() < 2) {
        if (!c.length.empty() && c.length[0] != *p) return false;
        c.length += *p++;
    }
    if (!*p || !std::strchr("diouxXcs", *p)) return false;
    c.type = *p++;
    const bool integer = std::strchr("diouxX", c.type) != nullptr;
    if (!integer && !c.length.empty()) return false;
    if (c.flags.find('#') != std::string::npos && !std::strchr("oxX", c.type)) return false;
    if (c.flags.find('0') != std::string::npos && !integer) return false;
    return !(c.type == 'c' && !c.precision.empty());
}

bool Suits(const Conversion& c, const TaviFormatArg& arg) {
    if (c.type == 's') return arg.kind == TaviFormatArg::Kind::Text;
    return arg.kind != TaviFormatArg::Kind::Text;
}

// The value printf would see for an integer conversion with its length modifier.
long long IntegerValue(const Conversion& c, int64_t value) {
    const bool isSigned = c.type == 'd' || c.type == 'i';
    if (c.length == "hh") return isSigned ? static_cast<int8_t>(value) : static_cast<uint8_t>(value);
    if (c.length == "h") return isSigned ? static_cast<int16_t>(value) : static_cast<uint16_t>(value);
    if (c.length.empty()) return isSigned ? static_cast<int32_t>(value) : static_cast<uint32_t>(value);
    return static_cast<long long>(value);
}

// printf of one checked conversion; spec is rebuilt from checked parts only.
template <typename T> void AppendPrintf(std::string& out, const std::string& spec, T value) {
    const int length = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (length <= 0) return;
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(length) + 1);
    std::snprintf(out.data() + start, static_cast<size_t>(length) + 1, spec.c_str(), value);
    out.resize(start + static_cast<size_t>(length));
}

void Append(std::string& out, const Conversion& c, const TaviFormatArg& arg) {
    const std::string spec = "%" + c.flags + c.width + c.precision;
    if (c.type == 's') return AppendPrintf(out, spec + 's', arg.text ? arg.text : "");
    if (c.type == 'c') return AppendPrintf(out, spec + 'c', static_cast<int>(static_cast<unsigned char>(arg.integer)));
    AppendPrintf(out, spec + "ll" + c.type, IntegerValue(c, arg.integer));
}

// Walks the format once: checks every conversion against its argument and, when out is given,
// writes the formatted text. False at the first conversion that does not suit.
bool Walk(const char* format, std::span<const TaviFormatArg> args, std::string* out) {
    size_t next = 0;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            if (out) *out += *p;
            ++p;
            continue;
        }
        ++p;
        if (*p == '%') {
            if (out) *out += '%';
            ++p;
            continue;
        }
        Conversion c;
        if (!ReadConversion(p, c) || next >= args.size() || !Suits(c, args[next])) return false;
        if (out) Append(*out, c, args[next]);
        ++next;
    }
    return true;
}

} // namespace

bool TaviSafeFormat::Suits(const char* format, std::span<const TaviFormatArg> args) {
    return format && Walk(format, args, nullptr);
}

std::string TaviSafeFormat::Format(const char* format, std::span<const TaviFormatArg> args) {
    if (!format) return {};
    std::string out;
    if (!Walk(format, args, &out)) return format;
    return out;
}
