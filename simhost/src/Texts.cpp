// Texts in the simulated host: the caret-command parser and text metrics.
//
// Metrics follow one plain rule, in EVPU (a point is 4 EVPU), scaled by percent / 100:
//   advance = 2.5 × size per UTF-16 unit (× 1.2 when bold); ascent = 3.2 × size,
//   descent = 0.8 × size, leading = 0.4 × size, height = ascent + descent + leading.
#include "Documents.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace simhost::impl {

namespace {

Host::State& S() {
    return Host::Get().Internal();
}

constexpr twobyte kParsed = 0;
constexpr twobyte kNoCommand = 1;
constexpr twobyte kUnknownFont = 2;

constexpr uint16_t kBold = 0x0001;

bool IsFontCommand(const std::u16string& name) {
    return name == u"font" || name == u"fontTxt" || name == u"fontMus" || name == u"fontNum";
}

std::string Narrow(const std::u16string& text) {
    std::string narrow;
    for (char16_t unit : text)
        narrow.push_back(unit < 0x80 ? char(unit) : '?');
    return narrow;
}

// A decimal number that fills the whole text (a sign allowed); nullopt otherwise.
std::optional<long> Decimal(const std::u16string& text) {
    const std::string narrow = Narrow(text);
    long value = 0;
    const char* end = narrow.data() + narrow.size();
    const auto [at, error] = std::from_chars(narrow.data(), end, value);
    if (error != std::errc() || at != end || narrow.empty()) return std::nullopt;
    return value;
}

// "FontN" or "FontN,M" names font number N; anything else is a name of the document's table.
std::optional<uint16_t> FontOfValue(const DocumentContent& content, const std::u16string& value) {
    if (value.starts_with(u"Font")) {
        const std::u16string digits =
            value.substr(4, value.find(u',') == std::u16string::npos ? std::u16string::npos : value.find(u',') - 4);
        if (const auto number = Decimal(digits); number && *number >= 0 && *number <= 0xFFFF) return uint16_t(*number);
    }
    const auto found = std::find(content.fonts.begin(), content.fonts.end(), value);
    if (found == content.fonts.end()) return std::nullopt;
    return uint16_t(found - content.fonts.begin() + 1);
}

twobyte Apply(const DocumentContent& content, const std::u16string& name, const std::u16string& value,
              ETextStyle& style) {
    if (IsFontCommand(name)) {
        const auto font = FontOfValue(content, value);
        if (!font) return kUnknownFont;
        style.font = *font;
    } else if (name == u"size") {
        style.size = int16_t(Decimal(value).value_or(0));
    } else if (name == u"nfx" || name == u"efx") {
        style.effects = uint16_t(Decimal(value).value_or(0));
    }
    return kParsed;
}

} // namespace

twobyte FX_ParseCaretCommand_UTF16(const eUniChar16* text, ufourbyte, ETextStyle* style, fourbyte* length, ufourbyte) {
    if (!text || !style || !length) {
        S().ReportMisuse("FX_ParseCaretCommand_UTF16", "null text, style or length");
        return kNoCommand;
    }
    const Document* document = S().RequireDocument("FX_ParseCaretCommand_UTF16");
    if (!document || text[0] != u'^') return kNoCommand;
    const std::u16string rest = TextFromHost(text + 1);
    const size_t open = rest.find(u'(');
    const size_t close = open == std::u16string::npos ? open : rest.find(u')', open);
    if (close == std::u16string::npos) return kNoCommand;
    ETextStyle changed = *style;
    const twobyte status =
        Apply(document->content, rest.substr(0, open), rest.substr(open + 1, close - open - 1), changed);
    if (status != kParsed) return status;
    *style = changed;
    *length = fourbyte(close + 2); // the caret, the name, the value and both parentheses
    return kParsed;
}

tbool FX_GetTextMetrics_UTF16(utwobyte font, twobyte size, utwobyte effects, const eUniChar16* text, fourbyte length,
                              twobyte percent, ETextMetrics* metrics, ufourbyte) {
    if (!metrics || (!text && length > 0) || length < 0) {
        S().ReportMisuse("FX_GetTextMetrics_UTF16", "null metrics or text, or a negative length");
        return false;
    }
    const Document* document = S().RequireDocument("FX_GetTextMetrics_UTF16");
    if (!document || font > document->content.fonts.size()) return false;
    const double scale = size * percent / 100.0;
    metrics->advance = 2.5 * scale * length * ((effects & kBold) ? 1.2 : 1.0);
    metrics->ascent = 3.2 * scale;
    metrics->descent = 0.8 * scale;
    metrics->leading = 0.4 * scale;
    metrics->height = metrics->ascent + metrics->descent + metrics->leading;
    return true;
}

} // namespace simhost::impl
