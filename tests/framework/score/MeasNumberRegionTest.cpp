// Measure-number regions: number texts in every style, the numbers measures show, reading a
// displayed text back, lookups across regions, split and insertion, sequences, the view's
// settings, serialization of the fonts; separate numbers and the measure flag they keep.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/measure_numbers.h"
#include "host/mmrest.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviVarString.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasNumberRegion.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviStaff.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// Measures run from first up to but not including end. Measure n shows n - first + 1 + startOffset
// while no measure is left out of the count: Decimal(14, 16, 30) covers measures 14 and 15 and
// shows 31 and 32. Everything not set here stays zero, so there is no prefix, suffix or view
// setting.
EDTMeasNumberRegion25_4 Decimal(int16_t first, int16_t end, int16_t startOffset = 0) {
    EDTMeasNumberRegion25_4 region{};
    region.startMeas = first;
    region.endMeas = end;
    region.startOffset = startOffset;
    region.baseChar = u'0';
    region.radix = 10;
    region.flags = kMeasNumPositional;
    return region;
}

EDTMeasNumberRegion25_4 Letters(int16_t first, int16_t end, uint16_t style = 0) {
    EDTMeasNumberRegion25_4 region = Decimal(first, end);
    region.baseChar = u'a';
    region.radix = 26;
    // The style replaces the positional flag that Decimal sets. With 0 the letters count without a
    // zero digit, so z is 26 and aa is 27; with kMeasNumRepeatChars one letter is repeated, so 28
    // is bb.
    region.flags = style;
    return region;
}

// The array comes by reference, so sizeof clears the whole field and a shorter text leaves no rest
// of a longer one. The caller keeps text shorter than kMeasNumTextUnits, which leaves an ending
// zero.
void SetText(uint16_t (&field)[kMeasNumTextUnits], const std::u16string& text) {
    std::memset(field, 0, sizeof field);
    std::copy(text.begin(), text.end(), field);
}

class MeasNumberRegionTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Numbers", 2, 20);
    }

    void PutRegion(uint16_t number, const EDTMeasNumberRegion25_4& region) {
        Put(document, tag::MeasNumberRegion, Key(number), region);
    }
    EDTMeasNumberRegion25_4 GetRegion(uint16_t number) {
        return Get<EDTMeasNumberRegion25_4>(document, tag::MeasNumberRegion, Key(number));
    }
    bool HasRegion(uint16_t number) { return Has(document, tag::MeasNumberRegion, Key(number)); }
    void NotCounted(int16_t measure) {
        EDTMeasureSpec2014 record = GetMeasure(document, measure);
        record.measFlags0 |= kMeas0NotCounted;
        PutMeasure(document, measure, record);
    }
    // The record goes into the document without the framework's Commit. The inci tells several
    // numbers of one staff and measure apart, and regionID ties the number to a region by its ID,
    // not by the region's record number.
    void PutSeparate(int16_t staff, int16_t measure, uint16_t inci, int16_t regionID) {
        EDTMeasNumberSeparate25_4 separate{};
        separate.regionID = regionID;
        separate.flags = kMeasNumSeparateShown;
        Put(document, tag::MeasNumberSeparate, Key(uint16_t(staff), uint16_t(measure), inci), separate);
    }
    bool HasSeparate(int16_t staff, int16_t measure, uint16_t inci = 0) {
        return Has(document, tag::MeasNumberSeparate, Key(uint16_t(staff), uint16_t(measure), inci));
    }
    bool MeasureFlag(int16_t measure) { return GetMeasure(document, measure).measFlags1 & kMeas1SeparateNumbers; }

    // The assignment goes through the base type, so only the record's fields are replaced and the
    // region keeps number 1. This helper stores nothing in the document.
    static TaviMeasNumberRegion Over(const EDTMeasNumberRegion25_4& record) {
        TaviMeasNumberRegion region(1);
        static_cast<EDTMeasNumberRegion25_4&>(region) = record;
        return region;
    }
    static TaviMeasNumberRegion Loaded(uint16_t number) {
        TaviMeasNumberRegion region(number);
        EXPECT_TRUE(region.Load()) << "region " << number;
        return region;
    }
    // The buffer starts full of question marks, with one unit more than the size passed on, so a
    // text without its ending zero shows up as extra marks in the result.
    static std::u16string Shown(const TaviMeasNumberRegion& region, twobyte number, uint64_t size = 64) {
        std::vector<eUniChar16> out(size + 1, u'?');
        region.DisplayNumString(out.data(), size, number);
        return Text(out.data());
    }
    static std::u16string ShownOfMeasure(const TaviMeasNumberRegion& region, twobyte measure) {
        return Shown(region, region.EffectiveMeasNum(measure));
    }

    int16_t document = 0;
};

// Three ways of writing lie behind most rows. Positional digits have a zero. Plain letters have
// none: 52 is 1 x 26 + 26, so az, and 703 is 676 + 26 + 1, so aaa. Repeated letters take letter (n
// - 1) % 26, counted from a, and write it (n - 1) / 26 + 1 times: 53 gives a, three times.
TEST_F(MeasNumberRegionTest, NumberTextsInEveryStyle) {
    struct Row {
        const char* sentence;
        EDTMeasNumberRegion25_4 record;
        std::u16string prefix, suffix;
        twobyte number;
        uint64_t size;
        std::u16string expected;
    };
    const EDTMeasNumberRegion25_4 decimal = Decimal(1, 21);
    const EDTMeasNumberRegion25_4 letters = Letters(1, 21);
    const EDTMeasNumberRegion25_4 repeated = Letters(1, 21, kMeasNumRepeatChars);
    EDTMeasNumberRegion25_4 single = Decimal(1, 21);
    single.radix = 1;
    single.baseChar = u'*';
    EDTMeasNumberRegion25_4 wide = Decimal(1, 21);
    wide.baseChar = 0x1D7CE; // a digit zero outside the basic plane
    // The size counts the ending zero. With size 2 there is room for one unit, too little for m12,
    // so # stands for the whole text; with size 4 the number 12 leaves room for one unit of the
    // suffix. Digits outside the basic plane take two units each, so 12 needs five with the zero
    // and does not fit into 4.
    const Row rows[] = {
        {"decimal 12 is 12", decimal, u"", u"", 12, 64, u"12"},
        {"decimal 0 is 0", decimal, u"", u"", 0, 64, u"0"},
        {"decimal 100 keeps its zeros", decimal, u"", u"", 100, 64, u"100"},
        {"prefix m and number 1 give m1", decimal, u"m", u"", 1, 64, u"m1"},
        {"prefix and suffix surround the number", decimal, u"(", u")", 7, 64, u"(7)"},
        {"a number that does not fit shows #", decimal, u"m", u"", 12, 2, u"#"},
        {"size 1 leaves the text empty", decimal, u"m", u"", 12, 1, u""},
        {"a suffix is cut to the buffer", decimal, u"", u"abc", 12, 4, u"12a"},
        {"a negative number has its minus after the prefix", decimal, u"m", u"", -3, 64, u"m-3"},
        {"letters: 1 is a", letters, u"", u"", 1, 64, u"a"},
        {"letters: 26 is z", letters, u"", u"", 26, 64, u"z"},
        {"letters: 27 is aa", letters, u"", u"", 27, 64, u"aa"},
        {"letters: 52 is az", letters, u"", u"", 52, 64, u"az"},
        {"letters: 703 is aaa", letters, u"", u"", 703, 64, u"aaa"},
        {"repeated letters: 27 is aa", repeated, u"", u"", 27, 64, u"aa"},
        {"repeated letters: 28 is bb", repeated, u"", u"", 28, 64, u"bb"},
        {"repeated letters: 52 is zz", repeated, u"", u"", 52, 64, u"zz"},
        {"repeated letters: 53 is aaa", repeated, u"", u"", 53, 64, u"aaa"},
        {"letters: 0 shows no text", letters, u"m", u".", 0, 64, u""},
        {"letters: -1 shows no text", letters, u"", u"", -1, 64, u""},
        {"letters: -27 shows no text", letters, u"", u"", -27, 64, u""},
        {"repeated letters: 0 shows no text", repeated, u"(", u")", 0, 64, u""},
        {"radix 1 shows the base character alone", single, u"<", u">", 9, 64, u"<*>"},
        {"a prefix as long as the buffer is left out", single, u"measure", u"", 9, 4, u"*"},
        {"a base character outside the basic plane takes surrogate pairs", wide, u"", u"", 12, 64,
         u"\U0001D7CF\U0001D7D0"},
        {"surrogate pairs count in the fit", wide, u"", u"", 12, 4, u"#"},
    };
    for (const Row& row : rows) {
        EDTMeasNumberRegion25_4 record = row.record;
        SetText(record.prefix, row.prefix);
        SetText(record.suffix, row.suffix);
        EXPECT_EQ(Shown(Over(record), row.number, row.size), row.expected) << row.sentence;
    }
}

// The numbers include the points where a letter text grows: 26 is the last with one letter, 27 the
// first with two, and 53 the first with three in the repeated style. The region holds 20 measures
// and so shows 1 to 20; 26, 27 and 53 still read back, with inRegion 0.
TEST_F(MeasNumberRegionTest, DisplayedTextsReadBackToTheirNumbers) {
    struct Row {
        const char* sentence;
        EDTMeasNumberRegion25_4 record;
        std::u16string prefix, suffix;
    };
    const Row rows[] = {
        {"decimal with prefix and suffix", Decimal(1, 21), u"m", u"."},
        {"bijective letters", Letters(1, 21), u"", u""},
        {"repeated letters", Letters(1, 21, kMeasNumRepeatChars), u"(", u")"},
    };
    for (const Row& row : rows) {
        EDTMeasNumberRegion25_4 record = row.record;
        SetText(record.prefix, row.prefix);
        SetText(record.suffix, row.suffix);
        PutRegion(1, record);
        const TaviMeasNumberRegion region = Loaded(1);
        for (twobyte number : {1, 9, 20, 26, 27, 53}) {
            const std::u16string text = Shown(region, number);
            twobyte inRegion = -1;
            EXPECT_EQ(region.GetDisplayNumValue(W(text.c_str()), text.size(), &inRegion), number)
                << row.sentence << ": " << number;
            EXPECT_EQ(inRegion, number <= 20) << row.sentence << ": " << number;
        }
    }
}

// A text must have the prefix, at least one digit and the suffix. Of these texts, m65539. is the
// one in correct form: cut to 16 bits its number would be 65539 - 65536 = 3, a number the region
// shows, so it has to be refused and not wrapped.
TEST_F(MeasNumberRegionTest, TextsThatAreNoDisplayedNumberReadAsZero) {
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    SetText(record.prefix, u"m");
    SetText(record.suffix, u".");
    PutRegion(1, record);
    const TaviMeasNumberRegion region = Loaded(1);
    for (const char16_t* text : {u"m.", u"5.", u"m5", u"mx.", u"", u"m", u"m65539."}) {
        twobyte inRegion = -1;
        EXPECT_EQ(region.GetDisplayNumValue(W(text), std::char_traits<char16_t>::length(text), &inRegion), 0);
        EXPECT_EQ(inRegion, 0);
    }
}

// The offset 10 makes measure 3 show 13. Measures 4 and 5 are not counted and repeat 13, and the
// later measures of the region are two lower: 6 shows 6 + 10 - 2 = 14 and 20 shows 28.
TEST_F(MeasNumberRegionTest, MeasuresLeftOutOfNumberingShareTheNumberBefore) {
    PutRegion(1, Decimal(1, 21, 10));
    NotCounted(4);
    NotCounted(5);
    const TaviMeasNumberRegion region = Loaded(1);
    struct Row {
        twobyte measure, shown;
    };
    for (const Row row : {Row{1, 11}, Row{3, 13}, Row{4, 13}, Row{5, 13}, Row{6, 14}, Row{20, 28}})
        EXPECT_EQ(region.EffectiveMeasNum(row.measure), row.shown) << "measure " << row.measure;
    struct Back {
        twobyte number, measure;
    };
    // Several measures can show one number. RawNum gives the first of them, so 13 leads to measure
    // 3 and not to 4 or 5.
    for (const Back row : {Back{11, 1}, Back{13, 3}, Back{14, 6}, Back{28, 20}})
        EXPECT_EQ(region.RawNum(row.number), row.measure) << "number " << row.number;
    EXPECT_EQ(region.EffectiveMeasNum(25), 35) << "beyond the region nothing is left out";
}

// The last argument of GetRawNumFromDescription is the region to search, 0 for all regions. Region
// 3 starts at measure 11, so the third letter in Bc leads to 11 + 3 - 1 = 13. A text that is not
// found sets the measure to 0.
TEST_F(MeasNumberRegionTest, LookupsAcrossRegions) {
    PutRegion(1, Decimal(1, 11));
    EDTMeasNumberRegion25_4 second = Letters(11, 21);
    SetText(second.prefix, u"B");
    PutRegion(3, second); // region 2 was deleted: the walk steps over the gap
    twobyte measure = -1;
    EXPECT_TRUE(TaviMeasNumberRegion::GetRawNumFromDescription(measure, W(u"Bc"), 2, 0));
    EXPECT_EQ(measure, 13);
    EXPECT_TRUE(TaviMeasNumberRegion::GetRawNumFromDescription(measure, W(u"Bc"), 2, 3));
    EXPECT_EQ(measure, 13);
    EXPECT_FALSE(TaviMeasNumberRegion::GetRawNumFromDescription(measure, W(u"Bc"), 2, 1)) << "only region 1";
    EXPECT_EQ(measure, 0);
    EXPECT_FALSE(TaviMeasNumberRegion::GetRawNumFromDescription(measure, W(u"15"), 2, 0)) << "region 1 ends at 10";

    eUniChar16 out[16];
    twobyte region = -1;
    EXPECT_TRUE(TaviMeasNumberRegion::GetDisplayNum(12, out, 16, &region));
    EXPECT_EQ(Text(out), u"Bb");
    EXPECT_EQ(region, 3);
    // No region holds measure 25. The answer is false, yet the buffer still gets the plain measure
    // number, and the region is set to 0.
    EXPECT_FALSE(TaviMeasNumberRegion::GetDisplayNum(25, out, 16, &region));
    EXPECT_EQ(Text(out), u"25");
    EXPECT_EQ(region, 0);
}

// The numbers regions show are tried before the plain measure number: 103 is measure 3, while 7,
// which no region shows, is measure 7. The # skips the regions. A text that names nothing answers
// false and sets the measure to 1, unlike the 0 of GetRawNumFromDescription.
TEST_F(MeasNumberRegionTest, MeasuresAreReadFromTheNumbersTheyShow) {
    PutRegion(1, Decimal(1, 11, 100)); // measures 1-10 show 101-110
    EDTMeasNumberRegion25_4 second = Letters(11, 21);
    SetText(second.prefix, u"B");
    PutRegion(2, second);
    struct Row {
        const char* sentence;
        const char16_t* text;
        bool names;
        twobyte measure;
    };
    // Bz would be letter 26, measure 11 + 26 - 1 = 36, past the end mark 21. In the last row 65639
    // - 65536 = 103, which would lead to measure 3 if the number were cut to 16 bits.
    const Row rows[] = {
        {"a number region 1 shows", u"103", true, 3},
        {"a text region 2 shows", u"Bc", true, 13},
        {"a text shown in the region named before the colon", u"2:Bc", true, 13},
        {"a text not shown in the region named", u"1:Bc", false, 1},
        {"a text before a colon that names no region", u"Bc:x", true, 13},
        {"a plain number that no region shows", u"7", true, 7},
        {"# asks for the plain measure number", u"#103", true, 103},
        {"a text nothing shows", u"Bz", false, 1},
        {"a number past 16 bits that would wrap onto 103", u"65639", false, 1},
    };
    for (const Row& row : rows) {
        twobyte measure = -1;
        const std::u16string text(row.text);
        EXPECT_EQ(TaviMeas::GetMeasFromDescription(measure, W(row.text), text.size()) != 0, row.names) << row.sentence;
        EXPECT_EQ(measure, row.measure) << row.sentence;
    }
}

TEST_F(MeasNumberRegionTest, AColonThatBeginsTheTextIsPartOfTheNumberShown) {
    EDTMeasNumberRegion25_4 colon = Decimal(1, 21);
    SetText(colon.prefix, u":");
    PutRegion(1, colon);
    twobyte measure = -1;
    EXPECT_TRUE(TaviMeas::GetMeasFromDescription(measure, W(u":5"), 2));
    EXPECT_EQ(measure, 5);
}

TEST_F(MeasNumberRegionTest, TheHostShowsTheNumbersRegionsGive) {
    PutRegion(1, Decimal(1, 11, 100));
    EDTMeasNumberRegion25_4 second = Letters(11, 16);
    SetText(second.prefix, u"B");
    PutRegion(2, second);
    NotCounted(4);
    struct Row {
        twobyte measure;
        std::u16string shown;
    };
    // Measure 4 is not counted and shows # with its plain number, and measure 5 then shows 104,
    // not 105. Measure 17 lies past the end mark 16 of the second region, and there too the
    // uncounted measure is taken off: 17 - 1 = 16.
    for (const Row& row : {Row{3, u"103"}, Row{4, u"#4"}, Row{5, u"104"}, Row{13, u"Bc"}, Row{17, u"16"}}) {
        eUniChar16 out[32];
        TaviMeas::Description(row.measure, out, 32);
        EXPECT_EQ(Text(out), row.shown) << "measure " << row.measure;
    }
}

// Each number is written in two ways and compared: the host's text comes through
// TaviMeas::Description, the framework's from EffectiveMeasNum and DisplayNumString. Numbers above
// 27 set the two letter styles apart: 28 is ab in one and bb in the other.
TEST_F(MeasNumberRegionTest, HostAndFrameworkWriteNumbersAlike) {
    struct Row {
        const char* sentence;
        EDTMeasNumberRegion25_4 record;
    };
    const Row rows[] = {
        {"decimal", Decimal(1, 21, 25)},
        {"letters", Letters(1, 21)},
        {"repeated letters", Letters(1, 21, kMeasNumRepeatChars)},
    };
    for (const Row& row : rows) {
        EDTMeasNumberRegion25_4 record = row.record;
        record.startOffset = 20; // numbers 21 to 40 pass the radix of letters
        SetText(record.suffix, u".");
        PutRegion(1, record);
        const TaviMeasNumberRegion region = Loaded(1);
        for (twobyte measure = 1; measure <= 20; ++measure) {
            eUniChar16 host[32];
            TaviMeas::Description(measure, host, 32);
            EXPECT_EQ(Text(host), ShownOfMeasure(region, measure)) << row.sentence << ", measure " << measure;
        }
    }
}

// A text is ambiguous for a region if another region shows it or if it also reads as a plain
// measure number outside the region. The 5 of region 1 is measure 5 either way, so it stays clear;
// 31 of region 3 belongs to measure 14 and also names measure 31.
TEST_F(MeasNumberRegionTest, AmbiguousTexts) {
    PutRegion(1, Decimal(1, 11));
    PutRegion(2, Decimal(11, 14));     // measures 11-13 show 1-3 again
    PutRegion(3, Decimal(14, 16, 30)); // measures 14-15 show 31-32
    struct Row {
        const char* sentence;
        const char16_t* text;
        twobyte region;
        bool multi;
    };
    const Row rows[] = {
        {"1 of region 1 is shown by region 2 as well", u"1", 1, true},
        {"1 of region 2 is shown by region 1 as well", u"1", 2, true},
        {"5 of region 1 is shown by no other region and names measure 5 of region 1", u"5", 1, false},
        {"without a region any region's text counts", u"5", 0, true},
        {"a text no region shows is unambiguous", u"x", 0, false},
        {"31 of region 3 also reads as measure 31, which no region holds", u"31", 3, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TaviMeasNumberRegion::IsNumMultiDisplay(W(row.text), row.region) != 0, row.multi) << row.sentence;
}

// The description shows the last measure, not the end mark: the region ends at 9 and reads 3-8.
// The numbers in parentheses are those the measures show, 1 for measure 3 and 6 for measure 8.
TEST_F(MeasNumberRegionTest, DescriptionsOfRegionsAndRestSpans) {
    EDTMeasNumberRegion25_4 record = Decimal(3, 9);
    record.scoreView.leftMMBracket = u'[';
    record.scoreView.rightMMBracket = u']';
    PutRegion(2, record);
    const TaviMeasNumberRegion region = Loaded(2);
    eUniChar16 out[64];
    region.Description(out, 64);
    EXPECT_EQ(Text(out), u"Region 2: measures 3-8 (1-6)");
    region.Description(out, 7);
    EXPECT_EQ(Text(out), u"Region");

    TaviMeasNumberRegion unnumbered(0xFFFF);
    static_cast<EDTMeasNumberRegion25_4&>(unnumbered) = record;
    unnumbered.Description(out, 64);
    EXPECT_EQ(Text(out), u"Region new: measures 3-8 (1-6)");

    // Both ends are measures and both count: 4 shows 4 - 3 + 1 = 2 and 7 shows 5. The argument 1
    // or 0 decides whether the view's brackets go round the span.
    region.MultimeasRestDesc(out, 64, 4, 7, 1, MNVIEW_SCORE);
    EXPECT_EQ(Text(out), u"[2-5]");
    region.MultimeasRestDesc(out, 64, 4, 7, 0, MNVIEW_SCORE);
    EXPECT_EQ(Text(out), u"2-5");
    eUniChar16 bracket[3];
    EXPECT_EQ(region.RightMultimeasBracket(MNVIEW_SCORE, bracket), ufourbyte(u']'));
    EXPECT_EQ(Text(bracket), u"]");
}

// MNVIEW_CURRENT is worked out at each call from the part that is current in the host, so one
// region object answers differently after SetCurrentPart. The comparisons are of addresses: View
// has to return the region's own settings and not a copy. Both group bits give group 0 here, bit 7
// alone gives group 1.
TEST_F(MeasNumberRegionTest, TheCurrentViewsSettings) {
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.scoreView.settings = kMeasNumGroupBit7;
    record.partsView.settings = kMeasNumGroupBit7 | kMeasNumGroupBit6;
    PutRegion(1, record);
    const int16_t part = Host::Get().AddPart(document, "Flute");
    TaviMeasNumberRegion region = Loaded(1);
    EXPECT_EQ(&region.View(MNVIEW_CURRENT), &region.scoreView) << "the score is current";
    EXPECT_EQ(region.GetPrimarySettingsGroup(MNVIEW_CURRENT), 1);
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    EXPECT_EQ(&region.View(MNVIEW_CURRENT), &region.partsView) << "a part is current";
    EXPECT_EQ(region.GetPrimarySettingsGroup(MNVIEW_CURRENT), 0);
    EXPECT_EQ(&region.View(MNVIEW_SCORE), &region.scoreView);
    // The flag turns only the current view to the score's settings. A call that names MNVIEW_PARTS
    // still gets the parts' own.
    region.flags |= kMeasNumPartsUseScore;
    EXPECT_EQ(&region.View(MNVIEW_CURRENT), &region.scoreView) << "the parts use the score's settings";
    EXPECT_EQ(&region.View(MNVIEW_PARTS), &region.partsView);
}

TEST_F(MeasNumberRegionTest, PositionsAndVisibilityInASystem) {
    for (int16_t measure = 1; measure <= 20; ++measure) {
        EDTMeasureSpec2014 spec = Measure();
        spec.width = 700; // three measures to a system
        PutMeasure(document, measure, spec);
    }
    ASSERT_TRUE(simhost::UpdateLayout(document));
    const TaviStaffSystem system(utwobyte(2)); // measures 4-6
    ASSERT_EQ(system.FirstMeas(), 4);
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.scoreView.startXdisp = 10;
    record.scoreView.startYdisp = 20;
    record.scoreView.multipleXdisp = 30;
    record.scoreView.multipleYdisp = 40;
    const TaviMeasNumberRegion region = Over(record);
    // Group 0 is for the first measure of the system and group 1 for the others. Group 0 reads the
    // start displacements 10 and 20, group 1 the multiple ones 30 and 40.
    EXPECT_EQ(TaviMeasNumberRegion::EffectiveSettingsGroupNonMM(4, system), 0);
    EXPECT_EQ(TaviMeasNumberRegion::EffectiveSettingsGroupNonMM(5, system), 1);
    EXPECT_EQ(region.EffectiveNonMMXDisp(4, system, MNVIEW_SCORE), 10);
    EXPECT_EQ(region.EffectiveNonMMYDisp(4, system, MNVIEW_SCORE), 20);
    EXPECT_EQ(region.EffectiveNonMMXDisp(6, system, MNVIEW_SCORE), 30);
    EXPECT_EQ(region.EffectiveNonMMYDisp(6, system, MNVIEW_SCORE), 40);

    struct Row {
        const char* sentence;
        uint16_t settings;
        twobyte staff;
        bool staffHidesNumbers, visible;
    };
    // Being asked for on the top or bottom staff wins over hiding: on the top staff it beats both
    // the region's default and the staff's own flag. The score has two staves, so staff 1 is the
    // top and staff 2 the bottom one.
    const Row rows[] = {
        {"numbers show by default", 0, 2, false, true},
        {"hidden by default", kMeasNumHideByDefault, 2, false, false},
        {"hidden by default but asked for on the top staff", kMeasNumHideByDefault | kMeasNumShowOnTop, 1, false, true},
        {"asked for on the top staff, on another staff", kMeasNumHideByDefault | kMeasNumShowOnTop, 2, false, false},
        {"asked for on the bottom staff", kMeasNumHideByDefault | kMeasNumShowOnBottom, 2, false, true},
        {"a staff that hides measure numbers", 0, 1, true, false},
        {"a staff that hides them, asked for on the top staff", kMeasNumShowOnTop, 1, true, true},
    };
    for (const Row& row : rows) {
        EDTMeasNumberRegion25_4 shown = record;
        shown.scoreView.settings = row.settings;
        // The staff is loaded anew for each row, as the hiding flag is set only on the object and
        // would otherwise carry over to the next row.
        TaviStaff staff(utwobyte(row.staff), 0);
        ASSERT_TRUE(staff.Load());
        if (row.staffHidesNumbers) staff.displayFlags |= kStaffDisplayHideMeasureNumbers;
        EXPECT_EQ(Over(shown).IsDefaultNumVisibleOnThisStaff(staff, system, MNVIEW_SCORE) != 0, row.visible)
            << row.sentence;
    }
}

TEST_F(MeasNumberRegionTest, NumbersOverMultimeasureRests) {
    for (int16_t measure = 1; measure <= 20; ++measure) {
        EDTMeasureSpec2014 spec = Measure();
        spec.width = 700; // three measures to a system
        PutMeasure(document, measure, spec);
    }
    // The record's key is the first measure of the rest and endMeas is one past its last, so this
    // rest covers measures 5 to 7.
    EDTMultimeasureRest rest{};
    rest.endMeas = 8;
    Put(document, tag::MultimeasureRest, Key(5), rest);
    ASSERT_TRUE(simhost::UpdateLayout(document));
    const TaviStaffSystem system(utwobyte(2)); // measures 4-6
    ASSERT_EQ(system.FirstMeas(), 4);
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.scoreView.startXdisp = 10;
    record.scoreView.multipleXdisp = 30;
    record.scoreView.multipleYdisp = 40;
    record.scoreView.mmRestXdisp = 50;
    record.scoreView.mmRestYdisp = 60;
    const TaviMeasNumberRegion region = Over(record);
    // Measure 4 begins the system and takes the start group, 5 begins a rest and takes the rest
    // group, and 6 takes the multiple group although the rest still covers it.
    EXPECT_EQ(region.EffectiveXDisp(4, system, MNVIEW_SCORE), 10) << "the system's first measure";
    EXPECT_EQ(region.EffectiveXDisp(5, system, MNVIEW_SCORE), 50) << "a rest starts here";
    EXPECT_EQ(region.EffectiveYDisp(5, system, MNVIEW_SCORE), 60);
    EXPECT_EQ(region.EffectiveYDisp(6, system, MNVIEW_SCORE), 40) << "inside the rest, not at its start";

    TaviMeasNumberSeparate separate(1, 5, -1);
    // A separate number stores only its distance from the place the region gives. Measure 5 stands
    // at 50 and 60, so moving it to 70 and 55 leaves 20 and -5.
    separate.MoveTo(70, 55, region, system);
    EXPECT_EQ(separate.xdisp, 20);
    EXPECT_EQ(separate.ydisp, -5);

    TaviMeasNumberSeparateBoxed atRest(1, 5, -1), besideRest(1, 6, -1);
    EXPECT_EQ(atRest.FlagMaskForBoxed(region), 0) << "rest spans without brackets";
    record.scoreView.settings = kMeasNumMMBrackets;
    const TaviMeasNumberRegion bracketed = Over(record);
    EXPECT_EQ(atRest.FlagMaskForBoxed(bracketed), kMeasNumSeparateBoxed);
    EXPECT_EQ(besideRest.FlagMaskForBoxed(bracketed), 0);
}

// Alignments are two-bit fields, one for each of the three groups: in settings from bit 0, in
// justification from bit 2. Right writes 1 into each, 0x0015 and 0x0054; centre writes 2, 0x002A
// and 0x00A8; left writes 0. With the outer bits 0x0103 kept, right gives 0x0157 and centre
// 0x01AB.
TEST_F(MeasNumberRegionTest, SettingsOfAView) {
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.scoreView.settings = kMeasNumHideFirst | 0x0015; // other bits and an alignment of every group
    record.scoreView.justification = 0x0103;                // bits outside the three fields
    TaviMeasNumberRegion region = Over(record);
    EXPECT_EQ(region.Incidence(MNVIEW_SCORE), 1) << "0 reads as 1";
    region.scoreView.incidence = 4;
    EXPECT_EQ(region.Incidence(MNVIEW_SCORE), 4);

    struct Row {
        const char* sentence;
        void (TaviMeasNumberRegion::*set)(MeasNumberViewSelection);
        utwobyte settings, justification;
    };
    const Row rows[] = {
        {"left", &TaviMeasNumberRegion::SetAllLeftJustify, kMeasNumHideFirst, 0x0103},
        {"right", &TaviMeasNumberRegion::SetAllRightJustify, kMeasNumHideFirst | 0x0015, 0x0157},
        {"centre", &TaviMeasNumberRegion::SetAllCenterJustify, kMeasNumHideFirst | 0x002A, 0x01AB},
    };
    // The rows share one region, so each setter meets the bits of the one before. If centre did
    // not clear them first, 0x0015 and 0x002A would add up to 0x003F.
    for (const Row& row : rows) {
        (region.*row.set)(MNVIEW_SCORE);
        EXPECT_EQ(region.scoreView.settings, row.settings) << row.sentence;
        EXPECT_EQ(region.scoreView.justification, row.justification) << row.sentence;
        EXPECT_EQ(region.partsView.settings, 0) << row.sentence << ": the other view stays";
    }
    region.SetResetViewFlagMask(1, kMeasNumShowOnTop, MNVIEW_PARTS);
    EXPECT_EQ(region.partsView.settings, kMeasNumShowOnTop);
    region.SetResetViewFlagMask(0, kMeasNumShowOnTop, MNVIEW_PARTS);
    EXPECT_EQ(region.partsView.settings, 0);
    region.SetFontNumAll(6, MNVIEW_PARTS);
    EXPECT_EQ(region.partsView.startFont.fontID, 6);
    EXPECT_EQ(region.partsView.multipleFont.fontID, 6);
    EXPECT_EQ(region.partsView.mmRestFont.fontID, 6);
    EXPECT_EQ(region.scoreView.startFont.fontID, 0);
}

TEST_F(MeasNumberRegionTest, RangesAndInsertionPoints) {
    const TaviMeasNumberRegion region = Over(Decimal(5, 10));
    struct Row {
        twobyte measure;
        bool insertable;
    };
    // Inserting is allowed at the end mark 10, one past the last measure 9, which puts new
    // measures right behind the region. One measure further, or before the start, it is refused.
    for (const Row row : {Row{4, false}, Row{5, true}, Row{7, true}, Row{10, true}, Row{11, false}})
        EXPECT_EQ(region.CanInsertAt(row.measure) != 0, row.insertable) << "measure " << row.measure;
    TaviRegion inside, across;
    inside.start.meas = 5;
    inside.end.meas = 9;
    across.start.meas = 6;
    across.end.meas = 10;
    // A TaviRegion includes its end measure, a number region does not. Overlaps asks for the whole
    // range to lie inside: 6 to 10 shares four measures with the region and still fails because of
    // 10.
    EXPECT_TRUE(region.Overlaps(inside));
    EXPECT_FALSE(region.Overlaps(across)) << "the end mark is not in the region";
}

// Measure 11 shows 10 before the split, since measure 4 is not counted. The new region starts at
// 11 and does not cover measure 4, so its numbering must take in the 9 numbers already used;
// starting again at 1, or at 11, would change what the measures show.
TEST_F(MeasNumberRegionTest, SplitKeepsTheNumbersShown) {
    PutRegion(1, Decimal(1, 21));
    NotCounted(4);
    TaviMeasNumberRegion region = Loaded(1);
    EXPECT_TRUE(region.SplitAt(1));
    EXPECT_FALSE(HasRegion(2)) << "a split at the first measure does nothing";

    EXPECT_TRUE(region.SplitAt(11));
    EXPECT_EQ(GetRegion(1).endMeas, 11);
    ASSERT_TRUE(HasRegion(2));
    const TaviMeasNumberRegion split = Loaded(2);
    EXPECT_EQ(split.startMeas, 11);
    EXPECT_EQ(split.endMeas, 21);
    EXPECT_EQ(ShownOfMeasure(split, 11), u"10") << "measure 4 is not counted";
    EXPECT_EQ(ShownOfMeasure(split, 20), u"19");
}

// The new region copies the settings of both views apart from kMeasNumHideFirst, which is taken
// out, and splitCleared, which goes back to 0. The starting value 7 makes that reset visible.
TEST_F(MeasNumberRegionTest, SplitMarksTheNewRegion) {
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.scoreView.settings = kMeasNumHideFirst | kMeasNumShowOnTop;
    record.partsView.settings = kMeasNumHideFirst;
    record.scoreView.splitCleared = 7;
    record.partsView.splitCleared = 7;
    PutRegion(1, record);
    TaviMeasNumberRegion region = Loaded(1);
    ASSERT_TRUE(region.SplitAt(6));
    const EDTMeasNumberRegion25_4 split = GetRegion(2);
    EXPECT_EQ(split.scoreView.settings, kMeasNumShowOnTop);
    EXPECT_EQ(split.partsView.settings, 0);
    EXPECT_EQ(split.scoreView.splitCleared, 0);
    EXPECT_EQ(split.partsView.splitCleared, 0);
    EXPECT_EQ(GetRegion(1).scoreView.settings, kMeasNumHideFirst | kMeasNumShowOnTop) << "the first part keeps its own";
}

// Separate numbers refer to their region by regionID, and the new region has an ID of its own.
// Numbers from measure 11 on that carry ID 4 must change to it, or they would stay tied to a
// region that no longer covers their measure. Staff 1, measure 15 holds three, so the search must
// go past a foreign number and past the first match.
TEST_F(MeasNumberRegionTest, SplitRebindsTheSeparateNumbersOfTheNewRegionsMeasures) {
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.regionID = 4;
    PutRegion(1, record);
    PutSeparate(1, 3, 0, 4);
    PutSeparate(2, 15, 0, 4);
    PutSeparate(1, 15, 0, 9);
    PutSeparate(1, 15, 1, 4);
    PutSeparate(1, 15, 2, 4); // a second number of the region in the same cell
    TaviMeasNumberRegion region = Loaded(1);
    ASSERT_TRUE(region.SplitAt(11));
    const int16_t newID = GetRegion(2).regionID;
    // If the two IDs were equal, the checks below could not tell a changed number from one left
    // alone.
    ASSERT_NE(newID, 4);
    const auto idOf = [&](uint16_t staff, uint16_t measure, uint16_t inci) {
        return Get<EDTMeasNumberSeparate25_4>(document, tag::MeasNumberSeparate, Key(staff, measure, inci)).regionID;
    };
    EXPECT_EQ(idOf(1, 3, 0), 4) << "a measure before the split stays with the region";
    EXPECT_EQ(idOf(2, 15, 0), newID);
    EXPECT_EQ(idOf(1, 15, 0), 9) << "another region's number";
    EXPECT_EQ(idOf(1, 15, 1), newID);
    EXPECT_EQ(idOf(1, 15, 2), newID);
}

// The inserted region takes the number shown by the measure before it as its prefix: measure 4
// shows 4, so the three new measures show 4a, 4b and 4c.
TEST_F(MeasNumberRegionTest, InsertingMeasuresMakesALetteredRegion) {
    PutRegion(1, Decimal(1, 21));
    TaviMeasNumberRegion region = Loaded(1);
    const twobyte inserted = region.InsertRegionAt(5, 3, u'a');
    ASSERT_EQ(inserted, 2);
    const TaviMeasNumberRegion letters = Loaded(2);
    EXPECT_EQ(letters.startMeas, 5);
    EXPECT_EQ(letters.endMeas, 8);
    EXPECT_EQ(letters.flags & kMeasNumStyleMask, kMeasNumInserted);
    EXPECT_EQ(ShownOfMeasure(letters, 5), u"4a");
    EXPECT_EQ(ShownOfMeasure(letters, 6), u"4b");
    EXPECT_EQ(ShownOfMeasure(letters, 7), u"4c");
    EXPECT_EQ(GetRegion(1).endMeas, 5) << "the region is split at the insertion";

    // Region 1 is loaded again because the insertion cut it to measures 1 to 4, with end mark 5.
    // Measure 12 was in it before and is now out of reach.
    TaviMeasNumberRegion noPlace = Loaded(1);
    EXPECT_EQ(noPlace.InsertRegionAt(12, 2, u'a'), 1) << "12 is beyond the region's end mark";
    EXPECT_FALSE(HasRegion(4));
}

// In a lettered region the inserted measures change over to digits. Measure 2 shows b, which
// becomes the prefix, and the new measures count from 1. The letter passed in does not appear in
// the result.
TEST_F(MeasNumberRegionTest, InsertingIntoALetteredRegionNumbersInDecimals) {
    PutRegion(1, Letters(1, 21, kMeasNumInserted));
    TaviMeasNumberRegion region = Loaded(1);
    ASSERT_EQ(region.InsertRegionAt(3, 2, u'a'), 2);
    const TaviMeasNumberRegion inserted = Loaded(2);
    EXPECT_EQ(inserted.flags & kMeasNumStyleMask, kMeasNumPositional);
    EXPECT_EQ(ShownOfMeasure(inserted, 3), u"b1");
    EXPECT_EQ(ShownOfMeasure(inserted, 4), u"b2");
}

// The next region of a sequence is the one with the nearest later first measure among those with
// the same settings, whatever its number. Region 3 starts at 5 but has font size 14 and is passed
// over, so the walk goes from 1 to 4 (measure 9) and then to 2 (measure 15). When none is left the
// object is new again.
TEST_F(MeasNumberRegionTest, NextRegionOfASequence) {
    EDTMeasNumberRegion25_4 first = Decimal(1, 5);
    first.scoreView.startFont = {3, 12, 0};
    EDTMeasNumberRegion25_4 sameLater = first, sameNearer = first, otherFont = first;
    sameLater.startMeas = 15;
    sameNearer.startMeas = 9;
    otherFont.startMeas = 5;
    otherFont.scoreView.startFont.size = 14;
    PutRegion(1, first);
    PutRegion(2, sameLater);
    PutRegion(3, otherFont);
    PutRegion(4, sameNearer);
    TaviMeasNumberRegion region = Loaded(1);
    EXPECT_TRUE(region.LoadNextInSequence());
    EXPECT_EQ(region.RegionNumber(), 4);
    EXPECT_TRUE(region.LoadNextInSequence());
    EXPECT_EQ(region.RegionNumber(), 2);
    EXPECT_FALSE(region.LoadNextInSequence());
    EXPECT_TRUE(region.IsNew());
}

// The font, displacement, bracket and static bit changes count even with all three arguments 0.
// Enclosure, texts and numbering count only if their argument is not 0, so a change of prefix or
// enclosure appears twice, asked for and not. Justification, the first measure and the second
// group's font do not count.
TEST_F(MeasNumberRegionTest, PrimaryStaticColumns) {
    EDTMeasNumberRegion25_4 base = Decimal(1, 5);
    base.scoreView.settings = kMeasNumMMBrackets;
    base.scoreView.leftMMBracket = u'[';
    struct Row {
        const char* sentence;
        void (*change)(EDTMeasNumberRegion25_4&);
        twobyte withEnclosure, withTexts, withNumbering;
        bool same;
    };
    const Row rows[] = {
        {"identical regions", [](EDTMeasNumberRegion25_4&) {}, 1, 1, 1, true},
        {"another first measure does not count", [](EDTMeasNumberRegion25_4& r) { r.startMeas = 9; }, 1, 1, 1, true},
        {"another font size", [](EDTMeasNumberRegion25_4& r) { r.scoreView.startFont.size = 9; }, 0, 0, 0, false},
        {"the second group's font is not primary",
         [](EDTMeasNumberRegion25_4& r) { r.scoreView.multipleFont.size = 9; }, 1, 1, 1, true},
        {"another enclosure", [](EDTMeasNumberRegion25_4& r) { r.scoreView.startEnclosure[3] = 1; }, 1, 0, 0, false},
        {"another enclosure, not asked", [](EDTMeasNumberRegion25_4& r) { r.scoreView.startEnclosure[3] = 1; }, 0, 0, 0,
         true},
        {"another prefix", [](EDTMeasNumberRegion25_4& r) { r.prefix[0] = u'm'; }, 0, 1, 0, false},
        {"another prefix, not asked", [](EDTMeasNumberRegion25_4& r) { r.prefix[0] = u'm'; }, 1, 0, 1, true},
        {"another radix", [](EDTMeasNumberRegion25_4& r) { r.radix = 26; }, 0, 0, 1, false},
        {"another displacement", [](EDTMeasNumberRegion25_4& r) { r.scoreView.startYdisp = 4; }, 0, 0, 0, false},
        {"another bracket", [](EDTMeasNumberRegion25_4& r) { r.scoreView.leftMMBracket = u'('; }, 0, 0, 0, false},
        {"another static bit", [](EDTMeasNumberRegion25_4& r) { r.scoreView.settings |= kMeasNumStatic1000; }, 0, 0, 0,
         false},
        {"another justification", [](EDTMeasNumberRegion25_4& r) { r.scoreView.settings |= kMeasNumJustifyRight; }, 1,
         1, 1, true},
    };
    for (const Row& row : rows) {
        EDTMeasNumberRegion25_4 other = base;
        row.change(other);
        EXPECT_EQ(Over(base).ArePrimaryStaticColumnsTheSame(Over(other), row.withEnclosure, row.withTexts,
                                                            row.withNumbering) != 0,
                  row.same)
            << row.sentence;
    }
}

TEST_F(MeasNumberRegionTest, CopyKeepsTheRegionIDAndScoreSettingsGoToTheParts) {
    EDTMeasNumberRegion25_4 source = Decimal(3, 9);
    source.regionID = 7;
    source.scoreView.startFont = {4, 11, 2};
    TaviMeasNumberRegion region(1);
    region.regionID = 5;
    // The ID stays because separate numbers refer to a region by it; a copied 7 would tie the
    // target to the numbers of the source.
    EXPECT_TRUE(region.CopyAttributes(Over(source)));
    EXPECT_EQ(region.regionID, 5);
    EXPECT_EQ(region.startMeas, 3);
    region.CopyScoreSettingsToPart();
    EXPECT_EQ(std::memcmp(&region.partsView, &region.scoreView, sizeof(EMeasNumberDisplay)), 0);
}

// Index 3 is the score view's multiple font and index 5 the parts view's start font. Called
// without a buffer the method returns the size needed, and called again with one it fills it.
TEST_F(MeasNumberRegionTest, SerializedFontsGoByName) {
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.scoreView.multipleFont.fontID = 0;
    record.partsView.startFont.fontID = 1;
    PutRegion(1, record);
    const TaviMeasNumberRegion region = Loaded(1);
    EXPECT_EQ(region.GetSerializedDependentStruct(3, 2, nullptr, 0), 1) << "font 0 is one zero byte";
    const fourbyte size = region.GetSerializedDependentStruct(5, 2, nullptr, 0);
    ASSERT_GT(size, 2);
    std::vector<uint8_t> name(size_t(size), 0);
    ASSERT_EQ(region.GetSerializedDependentStruct(5, 2, name.data(), size), size);
    EXPECT_EQ(region.GetSerializedDependentStruct(8, 2, nullptr, 0), 0) << "the list ends after 7";

    // The target starts with font 99, so getting 1 shows that the ID was found from the name and
    // not kept. Index 3 is given the same name, but its font is 0 and stays 0.
    TaviMeasNumberRegion target(1);
    target.partsView.startFont.fontID = 99;
    EXPECT_TRUE(target.PutSerializedDependentStruct(5, 2, name.data(), size));
    EXPECT_EQ(target.partsView.startFont.fontID, 1);
    EXPECT_TRUE(target.PutSerializedDependentStruct(3, 2, name.data(), size));
    EXPECT_EQ(target.scoreView.multipleFont.fontID, 0) << "font 0 stays 0";

    target.ChangeToStruct(0x10FFFFFF);
    EXPECT_FALSE(target.PutSerializedDependentStruct(5, 2, name.data(), size));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviSerialVersionFinaleError);
    // Searching backwards from position 0 finds the text only at the very start, so this checks
    // how the place begins and leaves the parameter list open.
    EXPECT_EQ(std::string(Tavi::pException->GetWhere())
                  .rfind("virtual tbool TaviMeasNumberRegion::PutSerializedDependentStruct(", 0),
              0u);
}

// ---- Separate numbers ----

TEST_F(MeasNumberRegionTest, SeparateNumbersKeepTheMeasureFlag) {
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.regionID = 4;
    PutRegion(1, record);
    const TaviMeasNumberRegion region = Loaded(1);

    // The flag belongs to the measure and serves both staves. Commit sets it, and Delete may clear
    // it only when no staff has a number left there. The number on staff 2 is hidden, made with
    // the argument 0, and still counts.
    TaviMeasNumberSeparate first(1, 3, -1), second(2, 3, -1);
    first.SetForRegion(region, 1);
    second.SetForRegion(region, 0);
    EXPECT_TRUE(first.Commit());
    EXPECT_TRUE(second.Commit());
    EXPECT_TRUE(MeasureFlag(3));
    EXPECT_EQ(second.flags & kMeasNumSeparateShowMask, kMeasNumSeparateHidden);

    EXPECT_TRUE(first.Delete());
    EXPECT_TRUE(MeasureFlag(3)) << "staff 2 still has its number";
    EXPECT_TRUE(second.Delete());
    EXPECT_FALSE(MeasureFlag(3)) << "the last one is gone";
}

// The rest has to be looked up in the document the region was loaded from, although another one is
// current. That other document has no rest, and there measure 3 would not get the rest group's 40
// and 50. The system is left unloaded, so no measure counts as its first.
TEST_F(MeasNumberRegionTest, ARegionOfAnotherDocumentPlacesNumbersByItsOwnRests) {
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.scoreView.mmRestXdisp = 40;
    record.scoreView.mmRestYdisp = 50;
    PutRegion(1, record);
    EDTMultimeasureRest rest{};
    rest.endMeas = 5;
    Put(document, tag::MultimeasureRest, Key(3), rest);
    const TaviMeasNumberRegion region = Loaded(1);
    const int16_t other = NewScore("Other", 2, 20); // no rests
    ASSERT_TRUE(Host::Get().SetCurrentDocument(other));

    const TaviStaffSystem none;
    EXPECT_EQ(region.EffectiveXDisp(3, none, MNVIEW_SCORE), 40) << "the rest at measure 3 of the region's document";
    EXPECT_EQ(region.EffectiveYDisp(3, none, MNVIEW_SCORE), 50);
    EXPECT_EQ(Host::Get().CurrentDocument(), other) << "the current document stays current";
}

// Inci 0 in this cell belongs to region 9, so the search by ID 4 passes it and stops at 1. Only
// inci 2 has the bit 8, which sends the search with a flag past 1 as well. After a search that
// finds nothing the object is not loaded.
TEST_F(MeasNumberRegionTest, SeparateNumbersAreFoundByRegionAndFlags) {
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.regionID = 4;
    PutRegion(1, record);
    const TaviMeasNumberRegion region = Loaded(1);
    PutSeparate(1, 2, 0, 9);
    PutSeparate(1, 2, 1, 4);
    PutSeparate(1, 2, 2, 4);
    EDTMeasNumberSeparate25_4 boxed = Get<EDTMeasNumberSeparate25_4>(document, tag::MeasNumberSeparate, Key(1, 2, 2));
    boxed.flags |= 8;
    Put(document, tag::MeasNumberSeparate, Key(1, 2, 2), boxed);

    TaviMeasNumberSeparate separate(1, 2, 0);
    EXPECT_TRUE(separate.LoadFor(region));
    EXPECT_EQ(separate.GetInci(), 1);
    EXPECT_TRUE(separate.LoadForRegionWithFlag(region, 8, 8));
    EXPECT_EQ(separate.GetInci(), 2);
    TaviMeasNumberSeparate none(2, 2, 0);
    EXPECT_FALSE(none.LoadFor(region));
    EXPECT_FALSE(none.IsLoaded());
}

// The numbers go by regionID across staves and measures: two in different cells carry ID 4 and are
// deleted. In staff 2, measure 7 the number at inci 1 goes while the one before it, of region 9,
// keeps its place at 0.
TEST_F(MeasNumberRegionTest, DeletingARegionDeletesItsSeparateNumbers) {
    EDTMeasNumberRegion25_4 record = Decimal(1, 21);
    record.regionID = 4;
    PutRegion(1, record);
    PutSeparate(1, 2, 0, 4);
    PutSeparate(2, 7, 0, 9);
    PutSeparate(2, 7, 1, 4);
    TaviMeasNumberRegion region = Loaded(1);
    EXPECT_TRUE(region.Delete());
    EXPECT_FALSE(HasRegion(1));
    EXPECT_FALSE(HasSeparate(1, 2));
    ASSERT_TRUE(HasSeparate(2, 7, 0));
    EXPECT_FALSE(HasSeparate(2, 7, 1));
    EXPECT_EQ(Get<EDTMeasNumberSeparate25_4>(document, tag::MeasNumberSeparate, Key(2, 7, 0)).regionID, 9)
        << "another region's number stays";
}

// A part reads the score's record until it commits a change of its own, and from then on has its
// own copy. The comparison has to read the record as the part sees it and then leave the score
// current, which the last check confirms.
TEST_F(MeasNumberRegionTest, SeparateNumberComparedInAnotherView) {
    PutSeparate(1, 2, 0, 4);
    const int16_t part = Host::Get().AddPart(document, "Oboe");
    TaviMeasNumberSeparate separate(1, 2, 0);
    ASSERT_TRUE(separate.Load());
    EXPECT_TRUE(separate.IsSameInThisView(TaviPartView(part))) << "the part reads the score's record";

    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    TaviMeasNumberSeparate inPart(1, 2, 0);
    ASSERT_TRUE(inPart.Load());
    inPart.xdisp = 30;
    ASSERT_TRUE(inPart.Commit());
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, 0));
    EXPECT_FALSE(separate.IsSameInThisView(TaviPartView(part))) << "the part has its own copy";
    EXPECT_EQ(Host::Get().CurrentPart(document), 0) << "the view current before is current again";
}

} // namespace
