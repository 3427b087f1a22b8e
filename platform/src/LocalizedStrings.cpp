// .strings tables: "KEY" = "VALUE"; entries, comments and escapes, read from UTF-8 files.
#include "LocalizedStrings.h"

#include "Files.h"
#include "platform/log.h"
#include "platform/text.h"

#include <filesystem>
#include <optional>

namespace platform::strings {
namespace {

// Turns the UTF-8 bytes of a strings table into a map, and a failure into a line number and a
// message. The text is converted to UTF-16 first; Run then walks it once with one cursor, asking
// in turn for a quoted key, an equals sign, a quoted value and a semicolon. The first error ends
// the walk, and entries stored before it stay in the table. Parse logs that error, CheckFile
// returns it and drops the table, and ReadFile puts the file access in front of Parse.
class Parser {
public:
    explicit Parser(std::u16string_view text) : text_(text) {}

    // Reads entries until the end; false (with error_ set) at the first malformed one.
    bool Run(Table& table) {
        while (SkipSpaceAndComments()) {
            // The end of the text is accepted only here, between entries; inside an entry the
            // helpers report it as an error.
            if (AtEnd()) return true;
            auto key = QuotedString();
            if (!key || !Expect(u'=')) return false;
            auto value = QuotedString();
            if (!value || !Expect(u';')) return false;
            auto utf8Key = text::Utf16ToUtf8(*key);
            if (!utf8Key) return Fail("key is not valid text");
            // An entry is stored only once its semicolon has been read, and a repeated key takes
            // the later value.
            table[*utf8Key] = std::move(*value);
        }
        return false;
    }

    const std::string& Error() const { return error_; }
    int Line() const { return line_; }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    // Gives zero past the end, so looking for a two-character mark at the last character simply
    // fails to match.
    char16_t Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : u'\0'; }

    // Does not check for the end, so callers test AtEnd or Peek first. The cursor moves nowhere
    // else, which keeps the line count right.
    char16_t Next() {
        const char16_t c = text_[pos_++];
        if (c == u'\n') ++line_;
        return c;
    }

    bool Fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    // Skips white space and comments; false for a comment left open.
    bool SkipSpaceAndComments() {
        while (!AtEnd()) {
            const char16_t c = Peek();
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\uFEFF') {
                Next();
            } else if (c == u'/' && Peek(1) == u'/') {
                while (!AtEnd() && Peek() != u'\n')
                    Next();
            } else if (c == u'/' && Peek(1) == u'*') {
                Next(), Next();
                while (!AtEnd() && !(Peek() == u'*' && Peek(1) == u'/'))
                    Next();
                if (AtEnd()) return Fail("comment not closed");
                Next(), Next();
            } else {
                return true;
            }
        }
        return true;
    }

    bool Expect(char16_t wanted) {
        if (!SkipSpaceAndComments()) return false;
        if (Peek() != wanted || AtEnd()) return Fail(std::string("expected '") + static_cast<char>(wanted) + "'");
        Next();
        return true;
    }

    // Takes exactly four hex digits, highest first: 00e9 gives 0, 0, 14 and then 14 * 16 + 9 =
    // 233. It sets no message on failure; Escape does.
    std::optional<char16_t> HexUnit() {
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            if (AtEnd()) return std::nullopt;
            const char16_t c = Next();
            int digit = -1;
            if (c >= u'0' && c <= u'9') digit = c - u'0';
            if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
            if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
            if (digit < 0) return std::nullopt;
            unit = static_cast<char16_t>(unit * 16 + digit);
        }
        return unit;
    }

    // Escapes: \" \\ \n \t \r \Uxxxx (a UTF-16 unit); any other escaped character stands for itself.
    bool Escape(std::u16string& out) {
        if (AtEnd()) return Fail("string not closed");
        const char16_t c = Next();
        switch (c) {
        case u'n':
            out.push_back(u'\n');
            return true;
        case u't':
            out.push_back(u'\t');
            return true;
        case u'r':
            out.push_back(u'\r');
            return true;
        case u'U':
        case u'u': {
            const auto unit = HexUnit();
            if (!unit) return Fail("bad \\U escape");
            // Stored as a bare unit, so a character that needs a surrogate pair takes two escapes
            // in a row.
            out.push_back(*unit);
            return true;
        }
        default:
            out.push_back(c);
            return true;
        }
    }

    std::optional<std::u16string> QuotedString() {
        if (!SkipSpaceAndComments()) return std::nullopt;
        if (AtEnd() || Peek() != u'"') {
            Fail("expected a quoted string");
            return std::nullopt;
        }
        Next();
        std::u16string out;
        while (!AtEnd()) {
            const char16_t c = Next();
            // An escaped quote never gets here, because Escape consumes it right after the
            // backslash.
            if (c == u'"') return out;
            if (c != u'\\') {
                out.push_back(c);
            } else if (!Escape(out)) {
                return std::nullopt;
            }
        }
        Fail("string not closed");
        return std::nullopt;
    }

    std::u16string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    std::string error_;
};

} // namespace

namespace {

constexpr size_t kMaxTableBytes = 16 * 1024 * 1024;

// Parses into table; answers what is wrong (empty when nothing is).
std::string ParseInto(std::string_view utf8, Table& table) {
    // The parser holds only a view of this text, so the text has to outlive it.
    const auto text = text::Utf8ToUtf16(utf8);
    if (!text) return "is not valid UTF-8";
    Parser parser(*text);
    if (parser.Run(table)) return {};
    return "line " + std::to_string(parser.Line()) + ": " + parser.Error();
}

} // namespace

Table Parse(std::string_view utf8, std::string_view origin) {
    Table table;
    const std::string error = ParseInto(utf8, table);
    if (!error.empty()) Log(std::string("Strings table ") + std::string(origin) + " " + error);
    return table;
}

std::string CheckFile(const std::string& path) {
    const auto contents = files::ReadAll(path, kMaxTableBytes);
    if (!contents) return "cannot be read";
    Table table;
    return ParseInto(*contents, table);
}

Table ReadFile(const std::string& path) {
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as missing.
    if (!std::filesystem::exists(path, error)) return {};
    const auto contents = files::ReadAll(path, kMaxTableBytes);
    if (!contents) {
        Log("Strings table " + path + " cannot be read");
        return {};
    }
    return Parse(*contents, path);
}

} // namespace platform::strings
