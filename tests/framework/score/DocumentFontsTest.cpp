// Fonts across documents: names found by number and numbers by name (also where the host's own
// lookup misses), fonts compared and mapped between documents, and font names in stored settings.
#include "FrameworkTest.h"
#include "HostCurrentState.h"

#include "score/TaviDoc.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using simhost::DocumentServices;
using simhost::Host;

using FontName = eUniChar16[TaviDoc::kFontNameUnits];

void SetName(FontName& name, const std::u16string& text) {
    // Zeroing the whole buffer first is what terminates the name, as the copy adds no zero. The
    // text has to leave at least one unit free.
    std::memset(name, 0, sizeof name);
    std::copy(text.begin(), text.end(), name);
}

std::u16string Text(const eUniChar16* text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// New documents already have fonts under the low numbers, so the first one added gets 5. Number 5
// thus means Garamond in the source but Baskerville in the target, and a lookup made in the wrong
// document shows at once. Because the target is current, work on the source has to switch
// documents and switch back.
class Fonts : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        source = Host::Get().NewDocument("Source");
        target = Host::Get().NewDocument("Target"); // current
        // The same font under different numbers: 5 in the source, 6 in the target.
        DocumentServices::Get().AddFont(source, u"Garamond");
        DocumentServices::Get().AddFont(target, u"Baskerville");
        DocumentServices::Get().AddFont(target, u"Garamond");
    }
    utwobyte Number(twobyte document, const std::u16string& name) {
        FontName wanted;
        SetName(wanted, name);
        return TaviDoc(document).FontNameToNum(wanted);
    }
    twobyte source = 0;
    twobyte target = 0;
};

TEST_F(Fonts, NameOfANumberIsAskedInItsOwnDocument) {
    FontName name;
    EXPECT_TRUE(LeavesCurrentStateAlone([&] { EXPECT_EQ(TaviDoc(source).FontNumToName(5, name), 1); }));
    EXPECT_EQ(Text(name), u"Garamond");
    // Number 6 is unknown in the source but is Garamond in the current document, so a lookup there
    // would wrongly succeed.
    EXPECT_EQ(TaviDoc(source).FontNumToName(6, name), 0);
    EXPECT_EQ(Text(name), u"") << "an unknown number gives an empty name";
}

TEST_F(Fonts, NumberOfANameComesFromTheHostOrFromTheNumberedFonts) {
    EXPECT_EQ(Number(source, u"Garamond"), 5);
    EXPECT_EQ(Number(target, u"Garamond"), 6);

    // The host's lookup misses: each numbered font is asked until the name is found.
    Host::Get().FailCall("FX_FontNameToNum_UTF16");
    // The log is emptied so that the count covers just the lookup that follows.
    Host::Get().ClearCallLog();
    EXPECT_EQ(Number(target, u"Garamond"), 6);
    // The scan starts at 1 and stops at the match, so number 6 takes six questions.
    EXPECT_EQ(Host::Get().CallCount("FX_FontNumToName_UTF16"), 6u);

    // No font carries the name: the scan ends at the first number the document does not know.
    Host::Get().ClearCallLog();
    EXPECT_EQ(Number(target, u"Bodoni"), 0);
    // Six known fonts and then number 7, whose failure ends the scan. Numbers therefore have to
    // run without gaps for a font to be found this way.
    EXPECT_EQ(Host::Get().CallCount("FX_FontNumToName_UTF16"), 7u);
    EXPECT_EQ(Number(target, u"garamond"), 0) << "names compare exactly";
}

TEST_F(Fonts, SameFontAcrossDocumentsIsTheSameName) {
    struct Row {
        const char* what;
        twobyte thisDoc;
        utwobyte font;
        utwobyte otherFont;
        twobyte otherDoc;
        tbool same;
    };
    // Inside one document, or with -1 on either side, the numbers decide, even for number 9 that
    // has no font. Between two documents the names decide: 6 and 5 are both Garamond, while 5 and
    // 5 are Baskerville and Garamond.
    const Row rows[] = {
        {"one document: equal numbers", target, 6, 6, target, 1},
        {"one document: different numbers", target, 5, 6, target, 0},
        {"any document (-1): equal numbers", target, 3, 3, -1, 1},
        {"any document (-1): equal numbers compare as numbers, names unread", target, 9, 9, -1, 1},
        {"any document (-1) on this side: equal numbers", -1, 9, 9, source, 1},
        {"two documents: the same name under different numbers", target, 6, 5, source, 1},
        {"two documents: different names", target, 5, 5, source, 0},
        {"two documents: font 0 matches 0", target, 0, 0, source, 1},
        {"two documents: font 0 matches no named font", target, 0, 5, source, 0},
        {"two documents: a number the other does not know", target, 6, 9, source, 0},
    };
    for (const Row& row : rows) {
        tbool same = 0;
        EXPECT_TRUE(LeavesCurrentStateAlone([&] {
            same = TaviDoc(row.thisDoc).IsSameFont(row.font, row.otherFont, row.otherDoc);
        })) << row.what;
        EXPECT_EQ(same, row.same) << row.what;
    }
}

TEST_F(Fonts, TargetFontIsTheSourceFontsNameInThisDocument) {
    struct Row {
        const char* what;
        utwobyte font;
        twobyte sourceDoc;
        utwobyte expected;
    };
    // Font 9 comes back unchanged without being looked up, since the target has no such font.
    // Otherwise the number is turned into a name in the source and back into a number here: 5
    // becomes Garamond and then 6. A step that finds nothing gives 0.
    const Row rows[] = {
        {"same document: unchanged", 9, target, 9},
        {"font 0 stays 0", 0, source, 0},
        {"a number the source does not know", 40, source, 0},
        {"mapped by name", 5, source, 6},
        {"a name both documents carry under one number", 1, source, 1}, // Times
    };
    for (const Row& row : rows)
        EXPECT_EQ(TaviDoc(target).GetTargetFontID(row.font, row.sourceDoc), row.expected) << row.what;
}

TEST_F(Fonts, SerializedNameIsTerminatedUtf16OrOneZeroByte) {
    // A null buffer asks for the size: eight letters of two bytes and a two-byte terminator make
    // 18.
    EXPECT_EQ(TaviDoc(target).GetFontNameForSerialization(6, nullptr, 0), 2 * 8 + 2) << "the size needed";
    // The filler 0xEE makes a write past the reported length visible.
    std::vector<uint8_t> bytes(40, 0xEE);
    EXPECT_EQ(TaviDoc(target).GetFontNameForSerialization(6, bytes.data(), 40), 18);
    EXPECT_EQ(Text(reinterpret_cast<const eUniChar16*>(bytes.data())), u"Garamond");
    EXPECT_EQ(bytes[18], 0xEE) << "nothing beyond the name";
    EXPECT_EQ(TaviDoc(target).GetFontNameForSerialization(6, bytes.data(), 4), 4) << "cut to the size given";

    // An unknown font is stored as a single zero byte, not as a two-byte empty string, so its
    // length is 1.
    EXPECT_EQ(TaviDoc(target).GetFontNameForSerialization(99, nullptr, 0), 1) << "an unknown number";
    bytes.assign(4, 0xEE);
    EXPECT_EQ(TaviDoc(target).GetFontNameForSerialization(99, bytes.data(), 4), 1);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0xEE);
}

TEST_F(Fonts, SerializedNameIsReadBackAsThisDocumentsNumber) {
    // The rows hold plain pointers into these strings, which therefore have to outlive the loop.
    const std::u16string wide = u"Garamond";
    const std::string narrow = "Garamond";
    const auto* wideBytes = reinterpret_cast<const uint8_t*>(wide.c_str());
    struct Row {
        const char* what;
        const void* data;
        fourbyte length;
        ufourbyte version;
        utwobyte expected;
    };
    // The version alone chooses how the bytes are read. In the third row every second byte of the
    // wide text is zero, so read as 8-bit text it does not spell Garamond and the answer is 0. The
    // second row's length leaves out the terminator, so the end of the name has to come from the
    // length.
    const Row rows[] = {
        {"UTF-16 from version 0x19000000 on", wideBytes, fourbyte(2 * wide.size() + 2), 0x19000000, 6},
        {"8-bit text just below 0x19000000", narrow.c_str(), fourbyte(narrow.size()), 0x18FFFFFF, 6},
        {"UTF-16 read as 8-bit text below 0x19000000 is another name", wideBytes, 18, 0x18FFFFFF, 0},
        {"an empty name", u"", 2, 0x1A100000, 0},
        {"no data", nullptr, 10, 0x1A100000, 0},
        {"a negative length", wideBytes, -4, 0x1A100000, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TaviDoc(target).GetFontNumFromSerializedName(row.data, row.length, row.version), row.expected)
            << row.what;
}

TEST_F(Fonts, SerializedNameFromStoredSettingsIsBoundedAndTerminated) {
    // A stored name with no terminator and far longer than a name may be: only 512 bytes are taken.
    const std::u16string longName(700, u'A');
    // 512 bytes hold 256 units, so a font with exactly that many letters is found only if the 700
    // are cut at the right place; one unit more or less would be another name.
    DocumentServices::Get().AddFont(target, std::u16string(256, u'A'));
    const utwobyte expected = Number(target, std::u16string(256, u'A'));
    // A failed read also answers 0, so with an expected value of 0 the comparisons below would
    // pass without testing the cut.
    ASSERT_NE(expected, 0);
    EXPECT_EQ(TaviDoc(target).GetFontNumFromSerializedName(longName.data(), fourbyte(2 * longName.size()), 0x1A100000),
              expected);
    const std::string longNarrow(700, 'A');
    EXPECT_EQ(TaviDoc(target).GetFontNumFromSerializedName(longNarrow.data(), fourbyte(longNarrow.size()), 0x10000000),
              expected)
        << "8-bit text: 256 characters are 512 bytes";
    // An odd byte count never reads half a unit.
    const std::u16string garamond = u"Garamond";
    // 15 bytes hold seven whole units, which spell "Garamon". The target has no such font, so both
    // sides are 0; rounding up to eight units would give 6.
    EXPECT_EQ(TaviDoc(target).GetFontNumFromSerializedName(garamond.data(), 15, 0x1A100000),
              Number(target, u"Garamon"));
}

} // namespace
