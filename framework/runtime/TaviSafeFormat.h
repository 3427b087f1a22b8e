// TaviSafeFormat: formats texts from the localized tables with known arguments.
//
// A localized text may hold printf conversions for the arguments its caller passes, but it comes
// from a file that anyone can edit, so it is never handed to printf. Its conversions are checked
// against the arguments first: each one must suit the kind of the argument it would consume, and
// none may reach past the last argument. A text that passes is formatted; any other text is
// answered as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

struct TaviFormatArg {
    enum class Kind { Integer, Character, Text };
    Kind kind = Kind::Integer;
    int64_t integer = 0;        // Integer and Character
    const char* text = nullptr; // Text: UTF-8, null reads as the empty text

    static TaviFormatArg Int(int64_t value) { return {Kind::Integer, value, nullptr}; }
    static TaviFormatArg Char(char value) { return {Kind::Character, static_cast<unsigned char>(value), nullptr}; }
    static TaviFormatArg Str(const char* value) { return {Kind::Text, 0, value}; }
};

class TaviSafeFormat {
public:
    // The formatted text when format suits args (see above), else format itself.
    static std::string Format(const char* format, std::span<const TaviFormatArg> args);
    // Whether format's conversions suit args.
    static bool Suits(const char* format, std::span<const TaviFormatArg> args);

    // The argument list of a call: characters as Character, other integers as Integer, texts as Text.
    template <typename... Args> static std::array<TaviFormatArg, sizeof...(Args)> MakeArgs(const Args&... args) {
        return {MakeArg(args)...};
    }

private:
    template <typename T> static TaviFormatArg MakeArg(const T& value) {
        if constexpr (std::is_same_v<T, char>) {
            return TaviFormatArg::Char(value);
        } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
            return TaviFormatArg::Int(static_cast<int64_t>(value));
        } else if constexpr (std::is_same_v<T, std::string>) {
            return TaviFormatArg::Str(value.c_str());
        } else {
            static_assert(std::is_convertible_v<T, const char*>, "format arguments are integers, characters or texts");
            return TaviFormatArg::Str(value);
        }
    }
};
