// Text blocks as texts: caret commands, plain text, first fonts, search and replace.
#include "markings/TaviFont.h"
#include "markings/TaviText.h"

#include "host/functions.h"
#include "platform/text.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Names are matched whole, so "^font" does not also catch "^fontTxt": IsThisTag demands an opening
// parenthesis or the end of the text after the name, and IsFontCommandName demands full equality.
constexpr const char* kFontCommands[] = {"^font", "^size", "^efx", "^nfx", "^fontTxt", "^fontMus", "^fontNum"};
constexpr utwobyte kEffectsMarker = 0x80; // the effect bit the plain text marks with "<" and ">"

// Units outside A to Z pass through unchanged, so accented letters and surrogates keep their
// values.
char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}
char16_t UpperAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

std::u16string Cased(std::u16string text, bool upper) {
    if (upper) std::transform(text.begin(), text.end(), text.begin(), UpperAscii);
    return text;
}

std::u16string Lower(std::u16string text) {
    std::transform(text.begin(), text.end(), text.begin(), LowerAscii);
    return text;
}

std::u16string Wide(const char* text) {
    return std::u16string(text, text + std::strlen(text));
}

// The argument must already be lowered. The table entries are lowered here too, because some, such
// as "^fontTxt", hold a capital.
bool IsFontCommandName(const std::u16string& lowered) {
    return std::any_of(std::begin(kFontCommands), std::end(kFontCommands),
                       [&lowered](const char* command) { return Lower(Wide(command)) == lowered; });
}

// A decimal value as a command carries it: optional sign, then digits; 0 without digits.
long DecimalValue(const std::u16string& value) {
    size_t i = 0;
    const bool negative = i < value.size() && value[i] == u'-';
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) ++i;
    long number = 0;
    // The bound is tested before each multiplication: the largest number let through, 134217726,
    // becomes at most 1342177269, which still fits a 32-bit long. Further digits are ignored.
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9' && number < 0x7FFFFFF; ++i)
        number = number * 10 + (value[i] - u'0');
    return negative ? -number : number;
}

bool IsAsciiWhiteSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

const eUniChar16* Units(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

} // namespace

// Walks over the run of font commands at the start of the text, handing the host the same style
// for each one, and returns the address of the first unit after the run. The flags and the style
// are reset before the null test, so a null text still leaves them cleared.
const eUniChar16* TaviUtil::ZEPH_ParseLeadingFontCaretCommands(ETextStyle& style, const eUniChar16* text, ufourbyte tag,
                                                               twobyte* textFont, twobyte* musicFont) {
    if (textFont) *textFont = 0;
    if (musicFont) *musicFont = 0;
    style = ETextStyle{};
    if (!text) return nullptr;
    const eUniChar16* position = text;
    do {
        fourbyte length = 0;
        const twobyte status = FX_ParseCaretCommand_UTF16(position, tag, &style, &length, kHostInterfaceVersion);
        if (textFont && TaviText::IsTextFontTag(position)) *textFont = 1;
        if (musicFont && TaviText::IsMusicFontTag(position)) *musicFont = 1;
        // A command that parses but is not a font command ends the run and stays in the returned
        // rest. A length of 0 or less must also stop here: position would not move and the loop
        // would meet the same caret forever.
        if (status != 0 || !TaviText::IsFontTag(position) || length <= 0) return position;
        // The host's length never reaches past the text's terminator.
        for (fourbyte i = 0; i < length && *position; ++i)
            ++position;
    } while (*position == u'^');
    return position;
}

// The match is case-sensitive. A text shorter than the name fails at its terminator, so nothing
// beyond that is read.
tbool TaviText::IsThisTag(const eUniChar16* text, const char* tagName) {
    if (!text || !tagName) return 0;
    size_t i = 0;
    for (; tagName[i]; ++i)
        if (text[i] != eUniChar16(uint8_t(tagName[i]))) return 0;
    return text[i] == u'(' || text[i] == 0 ? 1 : 0;
}

tbool TaviText::IsTextFontTag(const eUniChar16* text) {
    return IsThisTag(text, "^fontTxt");
}
tbool TaviText::IsMusicFontTag(const eUniChar16* text) {
    return IsThisTag(text, "^fontMus");
}

tbool TaviText::IsFontTag(const eUniChar16* text) {
    return std::any_of(std::begin(kFontCommands), std::end(kFontCommands),
                       [text](const char* command) { return IsThisTag(text, command); })
               ? 1
               : 0;
}

// Clears the output first, so a command without a case here, fonts included, yields nothing.
// effectsState carries the last marked state from one call to the next and must start at 0 for a
// new text.
void TaviText::GetPlainTextInsert(std::u16string& output, const std::u16string& name, const std::u16string& value,
                                  twobyte& effectsState) {
    output.clear();
    if (name == u"^sharp" || name == u"^value" || name == u"^control" || name == u"^pass") {
        output = u"#";
    } else if (name == u"^flat") {
        output = u"b";
    } else if (name == u"^cprsym") {
        output = u"@";
    } else if (name == u"^nfx") {
        // Only a change of the 0x80 bit writes a mark. From state 0, the values 129, 128 and 1 in
        // turn give "<", nothing and ">".
        const twobyte marked = (DecimalValue(value) & kEffectsMarker) ? 1 : 0;
        if (marked == effectsState) return;
        output = marked ? u"<" : u">";
        effectsState = marked;
    }
}

// Copies the stretches between commands and puts each command's insert in its place, so "C^sharp()
// x" becomes "C# x". With fontTagsOnly, just the font commands are dropped and the others stay as
// written, in their own case even when upperCase is set.
std::u16string TaviText::PlainText(tbool upperCase, tbool fontTagsOnly) const {
    const std::u16string text = rawText.Text();
    std::u16string plain;
    twobyte effects = 0;
    size_t from = 0;
    for (size_t at = text.find(char16_t(caret)); at != std::u16string::npos; at = text.find(char16_t(caret), from)) {
        plain += Cased(text.substr(from, at - from), upperCase);
        // The name is whatever stands between the caret and the next opening mark, and the value
        // ends at the first closing mark after that. If either mark is missing, close is npos.
        const size_t open = text.find(char16_t(openValue), at);
        const size_t close = open == std::u16string::npos ? open : text.find(char16_t(closeValue), open);
        if (close == std::u16string::npos) {
            // Not a command: the caret stays.
            plain += text[at];
            from = at + 1;
            continue;
        }
        const std::u16string name = Lower(text.substr(at, open - at));
        from = close + 1;
        if (fontTagsOnly) {
            if (!IsFontCommandName(name)) plain += text.substr(at, close + 1 - at);
            continue;
        }
        std::u16string insert;
        GetPlainTextInsert(insert, name, text.substr(open + 1, close - open - 1), effects);
        plain += Cased(insert, upperCase);
    }
    plain += Cased(text.substr(std::min(from, text.size())), upperCase);
    // Closes a "<" that no later command ended. With fontTagsOnly the state never leaves 0, so
    // nothing is added.
    if (effects == 1) plain += u">";
    return plain;
}

// Cuts the text to fit and always terminates it: a capacity of 5 takes at most 4 units. A null
// buffer or a capacity of 0 writes nothing.
eUniChar16* TaviText::GetPlainTextPrivate(eUniChar16* buffer, uint64_t capacity, tbool upperCase,
                                          tbool fontTagsOnly) const {
    if (!buffer || capacity == 0) return buffer;
    const std::u16string plain = PlainText(upperCase, fontTagsOnly);
    const size_t units = std::min<uint64_t>(plain.size(), capacity - 1);
    std::copy_n(plain.begin(), units, buffer);
    buffer[units] = 0;
    return buffer;
}

TaviVarStringUtf16 TaviText::GetPlainText(tbool upperCase) const {
    // The raw text's units and a terminator: a plain text is never longer than its raw text (a
    // raw text read from a document may lack its terminator).
    std::vector<eUniChar16> buffer(rawText.Text().size() + 1, 0);
    GetPlainTextPrivate(buffer.data(), buffer.size(), upperCase, 0);
    TaviVarStringUtf16 plain;
    plain.Cpy(buffer.data());
    return plain;
}

eUniChar16* TaviText::GetRawText(eUniChar16* buffer, uint64_t capacity) const {
    if (!buffer || capacity < 1) return buffer;
    const std::u16string text = rawText.Text();
    const size_t units = std::min<uint64_t>(text.size(), capacity - 1);
    std::copy_n(text.begin(), units, buffer);
    buffer[units] = 0;
    return buffer;
}

// Works on the plain text, so font commands do not count as content, while an insert such as "#"
// or "<" does. A text without data, or one that comes out empty, counts as white space.
tbool TaviText::IsTextAllWhiteSpace() const {
    const std::u16string plain = rawText.DataBuffer() ? PlainText(0, 0) : std::u16string();
    return std::all_of(plain.begin(), plain.end(), IsAsciiWhiteSpace) ? 1 : 0;
}

// Differences in fonts alone are ignored, since their commands leave no trace in the plain text.
// Two texts without data are the same, but one without data differs from one that has data, even
// if that one is blank.
tbool TaviText::TextIsSamePlainText(const TaviText& other) const {
    const bool mine = rawText.DataBuffer() != nullptr;
    const bool theirs = other.rawText.DataBuffer() != nullptr;
    if (!mine || !theirs) return mine == theirs ? 1 : 0;
    return PlainText(0, 0) == other.PlainText(0, 0) ? 1 : 0;
}

// start and rest point into the local copy of the raw text, so the remainder is returned as a
// string of its own and not as a pointer.
std::u16string TaviText::TextAfterLeadingFonts(ETextStyle& style, twobyte* textFont, twobyte* musicFont) const {
    const std::u16string text = rawText.Text();
    const eUniChar16* start = Units(text);
    const eUniChar16* rest =
        TaviUtil::ZEPH_ParseLeadingFontCaretCommands(style, start, rawText.GetTag(), textFont, musicFont);
    return text.substr(size_t(rest - start));
}

// Compares the style reached after the leading font commands; the words and any later font changes
// play no part.
tbool TaviText::TextHasSameTextStyle(const TaviText& other) const {
    ETextStyle mine, theirs;
    TextAfterLeadingFonts(mine);
    other.TextAfterLeadingFonts(theirs);
    return std::memcmp(&mine, &theirs, sizeof mine) == 0 ? 1 : 0;
}

// The rest is compared raw, so later commands must match as well, whereas leading commands spelled
// differently are equal if they lead to the same style.
tbool TaviText::TextHasSameFirstFontAndFollowingText(const TaviText& other) const {
    ETextStyle mine, theirs;
    const std::u16string myRest = TextAfterLeadingFonts(mine);
    const std::u16string theirRest = other.TextAfterLeadingFonts(theirs);
    return std::memcmp(&mine, &theirs, sizeof mine) == 0 && myRest == theirRest ? 1 : 0;
}

// Returns bit 1 if a "^fontTxt" and bit 2 if a "^fontMus" was met among the leading commands,
// hence 3 for both and 0 for neither. The font is tied to the document that is current at the time
// of the call.
twobyte TaviText::GetFirstFontInfo(TaviFont& font) const {
    ETextStyle style;
    twobyte textFont = 0, musicFont = 0;
    TextAfterLeadingFonts(style, &textFont, &musicFont);
    font.SetDocumentID(FX_GetCurrentEnigmaDocument(kHostInterfaceVersion));
    font.font = style.font;
    font.size = style.size;
    font.effects = style.effects;
    return twobyte((textFont ? 0x1 : 0) | (musicFont ? 0x2 : 0));
}

// Replaces the whole leading run of font commands with the commands for the given font and keeps
// everything after it.
tbool TaviText::SetFirstFontInfoTo(const TaviFont& font, tbool textFont) {
    ETextStyle style;
    const std::u16string rest = TextAfterLeadingFonts(style);
    // Returns 0 without touching the text when font, size and effects already agree; textFont is
    // not part of this test.
    if (font.font == style.font && font.size == style.size && font.effects == style.effects) return 0;
    TaviVarStringUtf16 commands;
    font.GetEnigmaFontString(textFont ? "^fontTxt" : "^font", commands);
    const std::u16string text = std::u16string(reinterpret_cast<const char16_t*>(commands.GetText())) + rest;
    return rawText.SetRawText(Units(text));
}

tbool TaviText::SetFirstFontInfoTo(twobyte fontNumber, twobyte size, twobyte effects, tbool textFont) {
    TaviFont font(0);
    font.font = utwobyte(fontNumber);
    font.size = size;
    font.effects = utwobyte(effects);
    return SetFirstFontInfoTo(font, textFont);
}

// Searches the raw text, so the names and values of commands can match too. The search is
// case-sensitive, and 0 is returned if the conversion to UTF-8 fails.
tbool TaviText::SearchFor(const char* text) const {
    if (!rawText.DataBuffer() || !text) return 0;
    const auto utf8 = platform::text::Utf16ToUtf8(rawText.Text());
    return utf8 && utf8->find(text) != std::string::npos ? 1 : 0;
}

// Works on the raw text, commands included. An empty search text is refused, as it would match at
// every position; a null replacement deletes the matches.
tbool TaviText::SearchAndReplace(const char* search, const char* replacement) {
    if (!rawText.DataBuffer() || !search || !*search) return 0;
    auto utf8 = platform::text::Utf16ToUtf8(rawText.Text());
    if (!utf8) return 0;
    const std::string with = replacement ? replacement : "";
    const size_t length = std::strlen(search);
    bool replaced = false;
    // The search resumes behind the inserted text, so a replacement that contains the search text
    // is not replaced again: "a" to "aa" turns "aba" into "aabaa" and ends.
    for (size_t at = utf8->find(search); at != std::string::npos; at = utf8->find(search, at + with.size())) {
        utf8->replace(at, length, with);
        replaced = true;
    }
    SetText_UTF8(utf8->c_str());
    return replaced ? 1 : 0;
}

// A null text is stored as an empty one.
tbool TaviText::SetText_UTF8(const char* text) {
    const std::u16string wide = TaviUniStringUtil::CFString_encode(text ? text : "", 0);
    return rawText.SetRawText(Units(wide));
}
