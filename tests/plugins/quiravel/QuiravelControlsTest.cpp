// The controls of the trill-to parentheses window: the character edit's text in and out (plain and
// hexadecimal), and the link button's value and the value text it shows for a definition.
#include "EntryFixture.h"

#include "QuorbitControls.h"

#include "entries/TaviArticulation.h"
#include "host/articulations.h"
#include "markings/TaviFont.h"

#include <string>

namespace {

TEST(QuorbitCharText, ShowsCharactersOrHexadecimalNumbers) {
    struct Case {
        eUniChar32 codePoint;
        bool hex;
        std::u16string text;
    };
    const Case cases[] = {
        {'(', true, u"("},               // at most 255: the character even in hexadecimal mode
        {0xFF, true, u"\u00FF"},         // the last one shown as itself
        {0x100, true, u"#100"},          // the first one shown as a number
        {0xE0F5, true, u"#e0f5"},        // lower-case digits
        {0xE0F5, false, u"\uE0F5"},      // plain mode shows the character
        {0x1D11E, false, u"\U0001D11E"}, // a surrogate pair above 0xFFFF
        {0x1D11E, true, u"#1d11e"},
        {0, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        EXPECT_EQ(QuorbitCharText(c.codePoint, c.hex), c.text);
    }
}

TEST(QuorbitCharFromText, ReadsNumberSignsAsHexadecimalOnlyInHexadecimalMode) {
    constexpr eUniChar32 kPrevious = '(';
    struct Case {
        std::u16string text;
        bool hex;
        eUniChar32 codePoint;
    };
    const Case cases[] = {
        {u"#e0f5", true, 0xE0F5},
        {u"#E0F5", true, 0xE0F5},
        {u"#e0f5", false, '#'}, // plain mode: the first character
        {u"#xyz", true, '#'},   // not all digits: the number sign itself
        {u"#", true, '#'},      // no digits
        {u"#12g", true, '#'},
        {u"#10ffff", true, 0x10FFFF},   // the last code point
        {u"#000041", true, 'A'},        // six digits
        {u"#0000041", true, kPrevious}, // seven digits: no character
        {u"#123456789", true, kPrevious},
        {u"#110000", true, kPrevious}, // above the last code point
        {u"#d800", true, kPrevious},   // surrogates are no characters
        {u"#dfff", true, kPrevious},
        {u"#e000", true, 0xE000},
        {u"(", true, '('},
        {u"ab", true, 'a'},             // the first character only
        {u"\U0001D11E", true, 0x1D11E}, // a surrogate pair combined
        {u"\xD834", true, kPrevious},   // a lone high surrogate is no character
        {u"\xDC00", false, kPrevious},  // nor a lone low one
        {u"", true, 0},
        {u"#\uFF10", true, '#'}, // a full-width digit is no hexadecimal digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(QuorbitCharFromText(c.text, c.hex, kPrevious), c.codePoint);
    }
}

TEST(QuorbitCharText, RoundTripsThroughTheEdit) {
    for (const eUniChar32 codePoint : {eUniChar32('('), eUniChar32(0xE0F5), eUniChar32(0x1D11E)})
        for (const bool hex : {false, true})
            EXPECT_EQ(QuorbitCharFromText(QuorbitCharText(codePoint, hex), hex, 0), codePoint);
}

class QuorbitLinkButton : public EntryTest {
protected:
    // A committed definition of main and flipped characters with the given symbol flags.
    static int Definition(eUniChar32 main, eUniChar32 flip, uint16_t flags) {
        TaviFont font(0);
        font.size = 24;
        TaviArticulationDefinition definition(main, font);
        definition.flipChar = flip;
        definition.flags = flags;
        EXPECT_TRUE(definition.Commit());
        return int(definition.GetCmper1());
    }
};

TEST_F(QuorbitLinkButton, ShowsTheDefinitionsCharactersAndNumber) {
    OpenScore();
    struct Case {
        const char* sentence;
        eUniChar32 main;
        eUniChar32 flip;
        uint16_t flags;
        std::u16string prefix;
    };
    const Case cases[] = {
        {"same character", '(', '(', 0, u"'(' "},
        {"two characters", '(', ')', 0, u"'( )' "},
        {"main is a shape", '(', ')', kArticMainIsShape, u"')' "},
        {"flipped is a shape", '(', ')', kArticFlipIsShape, u"'( ' "},
        {"both shapes", '(', ')', kArticMainIsShape | kArticFlipIsShape, u""},
        {"above the basic plane", 0x1D11E, 0x1D11E, 0, u"'\U0001D11E' "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int number = Definition(c.main, c.flip, c.flags);
        ASSERT_NE(number, 0);
        QuorbitLinkUnlinkButton button(6, 7);
        button.SetValue(number);
        EXPECT_TRUE(button.ValidValue());
        EXPECT_EQ(button.Value(), number);
        const std::string digits = "[" + std::to_string(number) + "]";
        EXPECT_EQ(button.ShowValueInValueTextBox(), c.prefix + std::u16string(digits.begin(), digits.end()));
    }
}

TEST_F(QuorbitLinkButton, UnlinkingOrAMissingDefinitionDropsTheCharacters) {
    OpenScore();
    const int number = Definition('(', ')', 0);
    QuorbitLinkUnlinkButton button(6, 7);
    button.SetValue(number);
    ASSERT_EQ(button.MainChar(), eUniChar32('('));
    button.SetValue(0);
    EXPECT_FALSE(button.ValidValue());
    EXPECT_EQ(button.MainChar(), 0u);
    EXPECT_EQ(button.AltChar(), 0u);
    button.SetValue(number + 50); // no such definition: linked by number, no characters
    EXPECT_TRUE(button.ValidValue());
    const std::string digits = "[" + std::to_string(number + 50) + "]";
    EXPECT_EQ(button.ShowValueInValueTextBox(), std::u16string(digits.begin(), digits.end()));
}

} // namespace
