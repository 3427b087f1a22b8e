// The window controls of the trill-to parentheses tool: a character edit that can show and read
// code points as "#" and hexadecimal digits, a command button that remembers a value and shows it
// by its caption, and the link button of one parenthesis definition.
#pragma once

#include "host/types.h"
#include "runtime/TaviGenericControl.h"

#include <string>

// The text of a code point in a character edit: in hexadecimal mode a code point above 255 is "#"
// and lower-case hexadecimal digits; otherwise the character itself (a surrogate pair above 0xFFFF).
std::u16string QuorbitCharText(eUniChar32 codePoint, bool hexMode);
// The code point a character edit's text stands for: in hexadecimal mode "#" followed by one to
// six hexadecimal digits is that number; any other text is the code point of its first character
// (a surrogate pair combined); an empty text is 0. A text that stands for no Unicode scalar value
// (more digits, above 0x10FFFF, a surrogate) answers previous.
eUniChar32 QuorbitCharFromText(const std::u16string& text, bool hexMode, eUniChar32 previous);

// An edit of one character.
class TaviEditUnicodeChar : public TaviEditText {
public:
    TaviEditUnicodeChar(twobyte itemID, bool hexMode) : TaviEditText(itemID), m_hexMode(hexMode) {}
    void SetValue_UTF32(eUniChar32 codePoint);
    // Reads at most the first 128 units of the item's text; previous when they name no character.
    eUniChar32 Value_UTF32(eUniChar32 previous) const;
    bool HexMode() const { return m_hexMode; }

private:
    bool m_hexMode; // code points above 255 are shown and read as "#" and hexadecimal digits
};

// A command button with a value: its caption tells whether the value is valid (not 0), and an
// optional value-text item shows the value.
class TaviStatefulCommandButton : public TaviGenericControl {
public:
    TaviStatefulCommandButton(twobyte itemID, fourbyte invalidCaptionID, fourbyte validCaptionID, twobyte valueTextItem)
        : TaviGenericControl(itemID), m_invalidCaptionID(invalidCaptionID), m_validCaptionID(validCaptionID),
          m_valueTextItem(valueTextItem) {}
    int Value() const override { return m_value; }
    tbool ValidValue() const { return m_value != 0; }
    void SetValue(int value) override;
    // The text the value-text item shows for a non-zero value.
    virtual std::u16string ShowValueInValueTextBox() const;

private:
    fourbyte m_invalidCaptionID;
    fourbyte m_validCaptionID;
    twobyte m_valueTextItem; // 0: none
    int m_value = 0;
};

// The link button of a parenthesis: its value is the linked articulation definition (0 unlinked);
// the value text shows the definition's characters and number.
class QuorbitLinkUnlinkButton : public TaviStatefulCommandButton {
public:
    static constexpr fourbyte kUnlinkedCaptionID = 22107;
    static constexpr fourbyte kLinkedCaptionID = 22108;

    QuorbitLinkUnlinkButton(twobyte itemID, twobyte valueTextItem)
        : TaviStatefulCommandButton(itemID, kUnlinkedCaptionID, kLinkedCaptionID, valueTextItem) {}
    // Takes the characters of the definition of number (when it loads), then shows it.
    void SetValue(int number) override;
    std::u16string ShowValueInValueTextBox() const override;

    eUniChar32 MainChar() const { return m_mainChar; }
    eUniChar32 AltChar() const { return m_altChar; }

private:
    eUniChar32 m_mainChar = 0; // the normal symbol's character; 0 for a shape
    eUniChar32 m_altChar = 0;  // the flipped symbol's character; 0 for a shape
};
