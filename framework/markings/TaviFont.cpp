/*
 * Turns a font value into what text handling needs: its name, the commands that select it, its
 * measurements, a description and its stored forms. Widths and dimensions all end in Metrics,
 * which asks the host inside the font's own document; widths look at one line at a time,
 * dimensions at the whole string. A font number means something only within one document, so the
 * serialized form carries the name and reading it looks the number up again. Number 0 is never
 * translated on the way. The font dialog works on copies, which reach the object only after its
 * edit has been kept.
 */
#include "markings/TaviFont.h"

#include "host/functions.h"
#include "host/text.h"
#include "platform/text.h"
#include "runtime/TaviUniStringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// String id of the undo step of the font dialog.
constexpr fourbyte kFontDialogUndoStringID = 20019;

using FontEntries = TaviPrefTemplate<EDTFontPrefEntries, tag::FontPrefEntries>;

constexpr twobyte kFontNameDependent = 2;

// To the nearest integer, halves away from zero.
fourbyte Rounded(double value) {
    return fourbyte(value < 0 ? value - 0.5 : value + 0.5);
}

// Each byte becomes one UTF-16 unit without decoding, so this suits ASCII only: command names and
// decimal numbers.
std::u16string Wide(const char* text) {
    return std::u16string(text, text + std::strlen(text));
}
std::u16string TextOf(const eUniChar16* text) {
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}
// The pointer belongs to the string and lasts no longer than it does. A temporary passed in a
// call, as in CharWidth, lives until that call has returned.
const eUniChar16* Units(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

// text cut to capacity - 1 units and terminated into output.
void CopyOut(const std::u16string& text, eUniChar16* output, fourbyte capacity) {
    // The capacity must be at least 1, because the subtraction is unsigned and the terminator
    // always takes one unit. Capacity 4 and "Times" give "Tim".
    const size_t units = std::min<size_t>(text.size(), size_t(capacity) - 1);
    std::copy_n(text.begin(), units, output);
    output[units] = 0;
}

std::u16string Utf16Of(eUniChar32 character) {
    // Room for a surrogate pair and a terminator: U+1D15E becomes D834 DD5E 0. Character 0 gives
    // an empty text.
    eUniChar16 units[3] = {};
    TaviUniStringUtil::UniChar_Utf16encode(units, character);
    return TextOf(units);
}

// Whether path names a regular file that opens for reading. The open does not wait (a FIFO
// would block until a writer came), and only a regular file counts.
bool Opens(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status {};
    // The check asks the open descriptor, not the path again, so it concerns the very file that
    // was opened.
    const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    ::close(file);
    return regular;
}

// A font name comes from the document: it names one folder and one file, so a name that could
// lead elsewhere (a separator, a parent step, an embedded NUL) or is empty is refused.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

TaviFont::TaviFont(utwobyte number) : TaviPrefTemplate(number) {
    font = 0;
    size = 0;
    effects = 0;
}

twobyte TaviFont::Effect(utwobyte bit, tbool on) {
    // With effects 0x0003, Italic(0) leaves 0x0001; the other bits are untouched.
    effects = on ? utwobyte(effects | bit) : utwobyte(effects & ~bit);
    return on ? 1 : 0;
}

tbool TaviFont::Save() {
    // Two neighbouring preferences share one record: preference 5 is entry 1 of record 2. The
    // record is loaded first so that writing it back keeps the neighbour's entry.
    FontEntries entries(utwobyte(cmper1 / 2));
    if (!entries.Load()) return 0;
    entries.entry[cmper1 & 1] = EFontPrefEntry{font, size, effects};
    // Written through the host directly: a refused save is answered, never raised.
    EDataID id;
    entries.SetEDataID(id);
    return FX_SaveEData(entries.GetTag(), &id, entries.DataBuffer(), ufourbyte(entries.DataSize()),
                        entries.GetVersion())
               ? 1
               : 0;
}

eUniChar16* TaviFont::Name(eUniChar16 (&name)[TaviDoc::kFontNameUnits]) const {
    FontNumToName(font, name);
    return name;
}

// Font number 7 named "Times", size 12, bold, with the command "^fontTxt" gives
// "^fontTxt(Times)^size(12)^nfx(1)". A null command leaves only the part from the bracket on. The
// effects are printed as a signed 16-bit number.
void TaviFont::GetEnigmaFontString(const char* command, TaviVarStringUtf16& out) const {
    eUniChar16 name[TaviDoc::kFontNameUnits];
    std::u16string text = Wide(command ? command : "") + u"(";
    text += font == 0 ? u"Font0,0" : TextOf(Name(name));
    text += u")^size(" + Wide(std::to_string(size).c_str()) + u")^nfx(" +
            Wide(std::to_string(twobyte(effects)).c_str()) + u")";
    out.Cpy(Units(text));
}

void TaviFont::SetForNameInCurrentDocument(const eUniChar16 (&name)[TaviDoc::kFontNameUnits]) {
    // The document is set before the lookup below, so that the number found is the current
    // document's.
    SetDocumentID(TaviDoc::Current().GetDocumentID());
    if (name[0] == 0) {
        font = 0;
        size = 0;
        effects = 0;
        return;
    }
    if (font != 0) font = FontNameToNum(name);
}

tbool TaviFont::IsSameFontInfo(const TaviFont& other) const {
    return font == other.font && size == other.size && effects == other.effects ? 1 : 0;
}

// The metrics are zeroed before the host is asked, so a caller that ignores the answer, as
// StringDimensions does, does not read uninitialised values. The document switch lasts until the
// method returns.
bool TaviFont::Metrics(const eUniChar16* text, fourbyte length, ETextMetrics& metrics) const {
    const TaviDocSwitch here(*this);
    metrics = ETextMetrics{};
    return FX_GetTextMetrics_UTF16(font, size, effects, text, length, 100, &metrics, kHostInterfaceVersion) != 0;
}

fourbyte TaviFont::StringWidth(const eUniChar16* text) const {
    const std::u16string all = TextOf(text);
    fourbyte widest = 0;
    // "Ab\rCde" is measured as units 0 to 1 and then 3 to 5. Without a further return the search
    // yields npos, which is limited to the text's end. A trailing return adds no line, and a line
    // the host can't measure leaves the maximum as it was.
    for (size_t start = 0; start < all.size();) {
        const size_t end = std::min(all.find(u'\r', start), all.size());
        ETextMetrics metrics;
        if (Metrics(Units(all) + start, fourbyte(end - start), metrics))
            widest = std::max(widest, Rounded(metrics.advance));
        start = end + 1;
    }
    return widest;
}

fourbyte TaviFont::StringWidth(const TaviVarStringUtf16& text) const {
    return StringWidth(text.GetText());
}

fourbyte TaviFont::CharWidth(eUniChar32 character) const {
    return StringWidth(Units(Utf16Of(character)));
}

void TaviFont::StringDimensions(const eUniChar16* text, fourbyte (&dimensions)[4]) const {
    const std::u16string all = TextOf(text);
    ETextMetrics metrics;
    Metrics(Units(all), fourbyte(all.size()), metrics);
    dimensions[0] = Rounded(metrics.ascent);
    dimensions[1] = Rounded(metrics.descent);
    dimensions[2] = Rounded(metrics.leading);
    dimensions[3] = Rounded(metrics.height);
}

void TaviFont::StringDimensions(const TaviVarStringUtf16& text, fourbyte (&dimensions)[4]) const {
    StringDimensions(text.GetText(), dimensions);
}

void TaviFont::CharDimensions(eUniChar32 character, fourbyte (&dimensions)[4]) const {
    StringDimensions(Units(Utf16Of(character)), dimensions);
}

eUniChar16* TaviFont::GetFontDescription(const eUniChar16* name, eUniChar16* output, fourbyte capacity) const {
    if (!output || capacity <= 0) return output;
    const std::u16string fontName = TextOf(name);
    // Five units are kept for the blank, the size and the terminator: "Times" needs a capacity of
    // at least 11 to get its size. Longer style words can still be cut by CopyOut.
    if (fourbyte(fontName.size()) + 5 >= capacity) {
        CopyOut(fontName, output, capacity);
        return output;
    }
    std::u16string text = fontName + u" " + Wide(std::to_string(size).c_str());
    if (effects & kFixedSize) text += u" fixed";
    const struct {
        utwobyte bit;
        const char16_t* word;
    } styles[] = {{kBold, u" bold"}, {kItalic, u" italic"}, {kUnderline, u" underline"}, {kStrikeout, u" strikeout"}};
    // Only the first style in table order is spelled out, and any further one shortens to ",...":
    // effects 0x0003 give " bold,...", 0x0042 gives " fixed italic".
    const auto first =
        std::find_if(std::begin(styles), std::end(styles), [this](const auto& s) { return effects & s.bit; });
    if (first != std::end(styles)) {
        text += first->word;
        if (std::any_of(first + 1, std::end(styles), [this](const auto& s) { return effects & s.bit; }))
            text += u",...";
    }
    CopyOut(text, output, capacity);
    return output;
}

eUniChar16* TaviFont::GetFontDescription(eUniChar16* output, fourbyte capacity) const {
    if (!output || capacity <= 0) return output;
    if (size == 0) {
        output[0] = 0;
        return output;
    }
    eUniChar16 name[TaviDoc::kFontNameUnits];
    return GetFontDescription(Name(name), output, capacity);
}

twobyte TaviFont::QueryUserForFont(OpaqueCocoaWindow* window, const eUniChar16* title, twobyte options1,
                                   twobyte options2) {
    const TaviDoc document = TaviDoc::Current();
    document.StartFinaleEdit(kFontDialogUndoStringID);
    // The record is packed: the dialog changes copies.
    utwobyte chosenFont = font;
    twobyte chosenSize = size;
    utwobyte chosenEffects = effects;
    const twobyte result = FX_FontDialog_UTF16(window, &chosenFont, &chosenSize, &chosenEffects, title, options1,
                                               options2, kHostInterfaceVersion);
    // A chosen font is kept only when its edit is kept: a cancelled edit (a pending error) takes
    // back a font the dialog added to the document, so the font stays as it was.
    if (!document.EndFinaleEdit(result != 0)) return 0;
    font = chosenFont;
    size = chosenSize;
    effects = chosenEffects;
    return result;
}

twobyte TaviFont::QueryUserForFont(OpaqueCocoaWindow* window, const char* title, twobyte options1, twobyte options2) {
    // Held in a variable because the dialog reads the title through a pointer into it.
    const std::u16string wide = TaviUniStringUtil::CFString_encode(title ? title : "", 0);
    return QueryUserForFont(window, Units(wide), options1, options2);
}

tbool TaviFont::IsSMuFL() const {
    eUniChar16 name[TaviDoc::kFontNameUnits];
    Name(name);
    // The file system takes UTF-8 paths.
    const std::string utf8 = platform::text::Utf16ToUtf8(TextOf(name)).value_or(std::string());
    // A name that can't be converted to UTF-8 has become empty above and is refused here too.
    if (!IsPlainFileName(utf8)) return 0;
    const std::string relative = "/SMuFL/Fonts/" + utf8 + "/" + utf8 + ".json";
    // The user's folder is tried first; without HOME only the system's folder counts.
    if (const char* home = std::getenv("HOME");
        home && Opens(std::string(home) + "/Library/Application Support" + relative))
        return 1;
    return Opens("/Library/Application Support" + relative) ? 1 : 0;
}

fourbyte TaviFont::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte bytes) const {
    if (n != kFontNameDependent) return 0;
    return GetFontNameForSerialization(font, out, bytes);
}

tbool TaviFont::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte bytes) {
    if (n != kFontNameDependent) return 0;
    // The name is looked up only for a font that had a number. Number 0 stays 0, yet the record
    // counts as read and the answer is 1.
    if (font != 0) font = GetFontNumFromSerializedName(in, bytes, GetVersion());
    return 1;
}
