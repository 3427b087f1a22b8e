/*
 * Checks the conversions between UTF-8, UTF-16 and Mac Roman, mostly with tables of cases that
 * drive parameterized tests; each row carries a phrase printed when it fails. The two UTF
 * converters answer with an optional, so malformed input can be told from empty text, while the
 * Mac Roman encoder substitutes a character for what it cannot express. Accepted UTF-16 cases are
 * also converted back, so that table exercises both directions.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

struct Utf8Case {
    const char* what;
    std::string utf8;
    std::optional<std::u16string> utf16; // nullopt: the bytes are rejected
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, DecodesWellFormedTextAndRejectsTheRest) {
    const auto& c = GetParam();
    // Two optionals are compared, so rejection and emptiness stay distinct: the empty input must
    // give an engaged u"", and nullopt would fail the case.
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.what;
}

// The accepted rows can be worked by hand: C3 A9 gives 3 * 64 + 0x29 = 0xE9, and F0 9F 98 80 gives
// U+1F600, whose offset 0xF600 splits into D83D and DE00. The missing-continuation row writes its
// bytes as two adjacent literals because a hex escape swallows every hex digit after it, so the A
// would otherwise become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Text, Utf8Decoding,
    ::testing::Values(Utf8Case{"empty text is empty", "", u""}, Utf8Case{"ASCII passes unchanged", "Abc 1", u"Abc 1"},
                      Utf8Case{"a two-byte sequence gives e-acute", "\xC3\xA9", u"\u00E9"},
                      Utf8Case{"a three-byte sequence gives the euro sign", "\xE2\x82\xAC", u"\u20AC"},
                      Utf8Case{"a four-byte sequence gives a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                      Utf8Case{"the last code point U+10FFFF is accepted", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                      Utf8Case{"a two-byte overlong slash is rejected", "\xC0\xAF", std::nullopt},
                      Utf8Case{"a three-byte overlong slash is rejected", "\xE0\x80\xAF", std::nullopt},
                      Utf8Case{"a four-byte overlong slash is rejected", "\xF0\x80\x80\xAF", std::nullopt},
                      Utf8Case{"an encoded high surrogate is rejected", "\xED\xA0\x80", std::nullopt},
                      Utf8Case{"an encoded low surrogate is rejected", "\xED\xBF\xBF", std::nullopt},
                      Utf8Case{"a code point above U+10FFFF is rejected", "\xF4\x90\x80\x80", std::nullopt},
                      Utf8Case{"a sequence cut short at the end is rejected", "ab\xE2\x82", std::nullopt},
                      Utf8Case{"a missing continuation byte is rejected",
                               "\xC3"
                               "A",
                               std::nullopt},
                      Utf8Case{"a lone continuation byte is rejected", "a\x80", std::nullopt},
                      Utf8Case{"a five-byte lead byte is rejected", "\xF8\x88\x80\x80\x80", std::nullopt},
                      Utf8Case{"the byte FF is rejected", "\xFF", std::nullopt}));

struct Utf16Case {
    const char* what;
    std::u16string utf16;
    std::optional<std::string> utf8; // nullopt: the text is rejected
};

class Utf16Encoding : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Encoding, EncodesPairsAndRejectsUnpairedSurrogates) {
    const auto& c = GetParam();
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.what;
    // A rejected case has no bytes to convert back, and dereferencing its empty optional would be
    // undefined.
    if (c.utf8) {
        EXPECT_EQ(Utf8ToUtf16(*c.utf8), c.utf16) << c.what << " (back)";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Text, Utf16Encoding,
    ::testing::Values(Utf16Case{"ASCII passes unchanged", u"Abc", "Abc"},
                      Utf16Case{"U+07FF takes two bytes", u"\u07FF", "\xDF\xBF"},
                      Utf16Case{"U+FFFD takes three bytes", u"\uFFFD", "\xEF\xBF\xBD"},
                      Utf16Case{"a surrogate pair takes four bytes", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                      Utf16Case{"a high surrogate at the end is rejected", u"a\xD83D", std::nullopt},
                      Utf16Case{"a low surrogate alone is rejected", u"\xDE00z", std::nullopt},
                      Utf16Case{"a high surrogate before a letter is rejected", u"\xD83Dz", std::nullopt},
                      Utf16Case{"two high surrogates are rejected", u"\xD83D\xD83D", std::nullopt}));

TEST(MacRoman, EveryByteMapsToADistinctCharacterAndBack) {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string text = MacRomanToUtf16(all);
    // One UTF-16 unit per byte is required before the way back is compared. The round trip then
    // proves the characters distinct: if two bytes shared a character, at least one of them could
    // not return to itself.
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(Utf16ToMacRoman(text), all);
}

struct MacRomanCase {
    const char* what;
    unsigned char byte;
    char16_t character;
};

class MacRomanTable : public ::testing::TestWithParam<MacRomanCase> {};

TEST_P(MacRomanTable, MapsTheByteToTheCharacter) {
    const auto& c = GetParam();
    EXPECT_EQ(MacRomanToUtf16(std::string(1, static_cast<char>(c.byte))), std::u16string(1, c.character)) << c.what;
}

// Single entries are pinned here because the round trip alone would also pass with a table whose
// characters were swapped among the bytes.
INSTANTIATE_TEST_SUITE_P(Text, MacRomanTable,
                         ::testing::Values(MacRomanCase{"ASCII letters are themselves", 'A', u'A'},
                                           MacRomanCase{"0x80 is A-diaeresis", 0x80, u'\u00C4'},
                                           MacRomanCase{"0xA0 is the dagger", 0xA0, u'\u2020'},
                                           MacRomanCase{"0xA5 is the bullet", 0xA5, u'\u2022'},
                                           MacRomanCase{"0xB9 is pi", 0xB9, u'\u03C0'},
                                           MacRomanCase{"0xC9 is the ellipsis", 0xC9, u'\u2026'},
                                           MacRomanCase{"0xCA is the no-break space", 0xCA, u'\u00A0'},
                                           MacRomanCase{"0xD5 is the right single quote", 0xD5, u'\u2019'},
                                           MacRomanCase{"0xDB is the euro sign", 0xDB, u'\u20AC'},
                                           MacRomanCase{"0xDE is the fi ligature", 0xDE, u'\uFB01'},
                                           MacRomanCase{"0xF0 is the Apple logo", 0xF0, u'\uF8FF'},
                                           MacRomanCase{"0xF5 is the dotless i", 0xF5, u'\u0131'},
                                           MacRomanCase{"0xFF is the caron", 0xFF, u'\u02C7'}));

TEST(MacRoman, CharactersOutsideTheTableBecomeTheReplacement) {
    // U+00C4 is in the table and becomes 0x80, the blank stays, and U+4E2D has no entry, so the
    // default question mark takes its place.
    EXPECT_EQ(Utf16ToMacRoman(u"\u00C4 \u4E2D"), "\x80 ?");
    // The optional second argument is used instead of the question mark.
    EXPECT_EQ(Utf16ToMacRoman(u"\u4E2D", '_'), "_");
    EXPECT_EQ(Utf16ToMacRoman(u"a\xD83D\xDE00z"), "a?z") << "a surrogate pair is one character";
    EXPECT_EQ(Utf16ToMacRoman(u"a\xDE00z"), "a?z") << "an unpaired surrogate";
}

} // namespace
} // namespace platform::text
