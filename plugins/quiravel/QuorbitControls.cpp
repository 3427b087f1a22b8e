// The window controls of the trill-to parentheses tool (see QuorbitControls.h).
#include "QuorbitControls.h"

#include "entries/TaviArticulation.h"
#include "host/articulations.h"
#include "host/functions.h"
#include "runtime/CocoaGlue.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Translates between code points and the UTF-16 text of the character edits, and keeps each
// stateful button's caption and value text in step with its value. Setting a link button first
// loads the definition's characters, then runs the base class setter, which calls back into the
// derived class for the text to show.
constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Units of an edit's text read for its character.
constexpr unsigned long kCharTextUnits = 128;
constexpr unsigned long kCaptionBytes = 256;

void AppendCodePoint(std::u16string& text, eUniChar32 codePoint) {
    if (codePoint <= 0xFFFF) {
        text.push_back(char16_t(codePoint));
        return;
    }
    // For 0x1D11E the offset is 0xD11E: its upper ten bits, 0x34, give 0xD834 and its lower ten,
    // 0x11E, give 0xDD1E.
    const eUniChar32 offset = codePoint - 0x10000;
    text.push_back(char16_t(0xD800 + ((offset >> 10) & 0x3FF)));
    text.push_back(char16_t(0xDC00 + (offset & 0x3FF)));
}

int HexDigit(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return -1;
}

// Most hexadecimal digits of a code point typed as a number.
constexpr size_t kMaxHexDigits = 6;

// "#" followed by one or more hexadecimal digits.
bool IsHexNumber(const std::u16string& text) {
    // A lone "#" fails here, so it is read as the character itself.
    if (text.size() < 2 || text[0] != u'#') return false;
    return std::all_of(text.begin() + 1, text.end(), [](char16_t unit) { return HexDigit(unit) >= 0; });
}

bool IsScalarValue(eUniChar32 codePoint) {
    return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

// The number of a hexadecimal text (IsHexNumber); previous when it has too many digits or is no
// scalar value.
eUniChar32 HexValue(const std::u16string& text, eUniChar32 previous) {
    // Leading zeros count as digits, so "#0000041" answers previous. Six digits fill at most 24
    // bits, so the shifts below cannot overflow.
    if (text.size() - 1 > kMaxHexDigits) return previous;
    eUniChar32 value = 0;
    for (size_t i = 1; i < text.size(); ++i)
        value = (value << 4) | eUniChar32(HexDigit(text[i]));
    return IsScalarValue(value) ? value : previous;
}

} // namespace

std::u16string QuorbitCharText(eUniChar32 codePoint, bool hexMode) {
    std::u16string text;
    // In this mode 0xE0A4 becomes "#e0a4", while 0x28 stays "(".
    if (hexMode && codePoint > 255) {
        std::array<char, 16> digits{};
        std::snprintf(digits.data(), digits.size(), "#%x", unsigned(codePoint));
        for (const char* c = digits.data(); *c; ++c)
            text.push_back(char16_t(*c));
        return text;
    }
    // Zero leaves the text empty, which QuorbitCharFromText turns back into 0.
    if (codePoint != 0) AppendCodePoint(text, codePoint);
    return text;
}

eUniChar32 QuorbitCharFromText(const std::u16string& text, bool hexMode, eUniChar32 previous) {
    // A well-formed but unusable number ends here with previous; it never falls through to be read
    // as the character "#".
    if (hexMode && IsHexNumber(text)) return HexValue(text, previous);
    if (text.empty()) return 0;
    const char16_t first = text[0];
    const bool pair = first >= 0xD800 && first <= 0xDBFF && text.size() >= 2 && text[1] >= 0xDC00 && text[1] <= 0xDFFF;
    // Reverses AppendCodePoint: 0xD834 and 0xDD1E give 0x10000 + 0xD000 + 0x11E = 0x1D11E.
    if (pair) return 0x10000 + ((eUniChar32(first) - 0xD800) << 10) + (eUniChar32(text[1]) - 0xDC00);
    // Half of a surrogate pair standing alone keeps previous.
    return IsScalarValue(first) ? eUniChar32(first) : previous;
}

void TaviEditUnicodeChar::SetValue_UTF32(eUniChar32 codePoint) {
    const std::u16string text = QuorbitCharText(codePoint, m_hexMode);
    SetValue_UTF16(reinterpret_cast<const eUniChar16*>(text.c_str()));
}

eUniChar32 TaviEditUnicodeChar::Value_UTF32(eUniChar32 previous) const {
    std::array<eUniChar16, kCharTextUnits + 1> units{};
    Value_UTF16(units.data(), units.size());
    std::u16string text;
    for (size_t i = 0; i < kCharTextUnits && units[i] != 0; ++i)
        text.push_back(char16_t(units[i]));
    return QuorbitCharFromText(text, m_hexMode, previous);
}

void TaviStatefulCommandButton::SetValue(int value) {
    m_value = value;
    // The value is already stored at this point, so it holds even when there is no item or window
    // to update.
    if (!HasItem() || !m_window) return;
    std::array<char, kCaptionBytes> caption{};
    CocoaGlue_GetLocalizedUtf8StringFromID(caption.data(), caption.size(),
                                           ValidValue() ? m_validCaptionID : m_invalidCaptionID);
    TaviUtil::ZEPH_SetCtrlCaption_UTF8(m_window, m_itemID, caption.data());
    if (m_valueTextItem == 0) return;
    // Zero writes an empty text, which clears what an earlier value had shown.
    const std::u16string text = m_value != 0 ? ShowValueInValueTextBox() : std::u16string();
    FX_SetDlgString_UTF16(m_window, m_valueTextItem, reinterpret_cast<const eUniChar16*>(text.c_str()), kVersion);
}

std::u16string TaviStatefulCommandButton::ShowValueInValueTextBox() const {
    const std::string number = "[" + std::to_string(m_value) + "]";
    return std::u16string(number.begin(), number.end());
}

void QuorbitLinkUnlinkButton::SetValue(int number) {
    // Cleared first, so that number 0 or a definition that does not load leaves no characters from
    // the previous link.
    m_mainChar = 0;
    m_altChar = 0;
    if (number != 0) {
        TaviArticulationDefinition definition{utwobyte(number)};
        if (definition.Load()) {
            const uint16_t flags = definition.flags;
            if (!(flags & kArticMainIsShape)) m_mainChar = definition.mainChar;
            if (!(flags & kArticFlipIsShape)) m_altChar = definition.flipChar;
        }
    }
    // Must come last, because the base setter asks ShowValueInValueTextBox for the text, and that
    // reads both characters.
    TaviStatefulCommandButton::SetValue(number);
}

std::u16string QuorbitLinkUnlinkButton::ShowValueInValueTextBox() const {
    std::u16string text;
    if (m_mainChar != 0 || m_altChar != 0) {
        text.push_back(u'\'');
        if (m_mainChar != 0) {
            AppendCodePoint(text, m_mainChar);
            // With definition 12, "(" for both symbols shows '(' [12], and "(" with ")" shows '(
            // )' [12]. A main character without a flipped one keeps the space before the closing
            // quote.
            if (m_altChar != m_mainChar) {
                text.push_back(u' ');
                if (m_altChar != 0) AppendCodePoint(text, m_altChar);
            }
        } else {
            AppendCodePoint(text, m_altChar);
        }
        text += u"' ";
    }
    return text + TaviStatefulCommandButton::ShowValueInValueTextBox();
}
