// Copies of page layouts onto another document: the page's attributes, its systems' layouts and
// what the flags add (measure widths, baselines); ranges that name no page change nothing.
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "host/baselines.h"
#include "host/layout.h"
#include "host/mmrest.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviPage.h"
#include "score/TaviPartView.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace score_records;
using simhost::Host;

// Eight measures of the given width, laid out: at 700 EVPU three to a system (1-3, 4-6, 7-8).
int16_t LaidOut(const std::string& title, int16_t width) {
    // Both fixture documents come from here, so two scores made with the same width start with
    // equal layouts and differ just in what a test changes afterwards.
    const int16_t doc = NewScore(title, 2, 8);
    for (int16_t measure = 1; measure <= 8; ++measure) {
        EDTMeasureSpec2014 spec = Measure();
        spec.width = width;
        PutMeasure(doc, measure, spec);
    }
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns the document.
    EXPECT_TRUE(simhost::UpdateLayout(doc));
    return doc;
}

// Source and target start with the same eight measures and system breaks. SetUp then marks the
// source alone with values that are easy to recognise, so finding one of them in the target shows
// that the transfer brought it over.
class PageTransfer : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        source = LaidOut("Source", 700);
        target = LaidOut("Target", 700);
        // The source page and its first two systems have their own margins.
        EDTPageSpec page = Get<EDTPageSpec>(source, tag::Page, Key(1));
        page.left = 111;
        Put(source, tag::Page, Key(1), page);
        // System 3 is left out on purpose of this loop: it has no margin of its own, which is why
        // the lists of left margins in the tests end in 0.
        for (const auto& [system, left] : {std::pair{1, 41}, std::pair{2, 42}}) {
            auto spec = Get<EDTStaffSystemSpec2005>(source, tag::StaffSystem, Key(uint16_t(system)));
            spec.left = int16_t(left);
            Put(source, tag::StaffSystem, Key(uint16_t(system)), spec);
        }
        // Stored in the source alone. The tests look for the same key, 2, 1, 0, in the target to
        // tell whether baselines were copied.
        Put(source, tag::ExpressionAboveBaseline, Key(2, 1, 0), EDTBaseline{{66, 0}, 0, {0, 0}});
        // The source is made current last, after both documents exist, so that a test can check
        // that a transfer onto the target leaves the source current.
        ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    }

    // Walks the system numbers upward from 1 and stops at the first one without a record, so the
    // length of the result is also the number of systems. Comparing whole vectors therefore
    // catches a lost or added system as well as a wrong margin.
    std::vector<int16_t> SystemLefts(int16_t doc) const {
        std::vector<int16_t> lefts;
        for (uint16_t number = 1; Has(doc, tag::StaffSystem, Key(number)); ++number)
            lefts.push_back(Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(number)).left);
        return lefts;
    }

    int16_t source = 0, target = 0;
};

TEST_F(PageTransfer, APageTakesTheSourcePagesAttributesAndSystemLayouts) {
    const TaviScoreView from{TaviDoc(source)}, onto{TaviDoc(target)};
    // Pages 1 to 1 of the source go onto the target starting at its page 1. With the flags at 0
    // just the page attributes and system layouts may move.
    ASSERT_TRUE(TaviPage::TransferPageLayout(from, 1, 1, onto, 1, 0, INSTMATCH_SAMEID));
    EXPECT_EQ(Get<EDTPageSpec>(target, tag::Page, Key(1)).left, 111);
    EXPECT_EQ(Get<EDTPageSpec>(target, tag::Page, Key(1)).firstSystem, 1);
    EXPECT_EQ(SystemLefts(target), (std::vector<int16_t>{41, 42, 0}));
    EXPECT_FALSE(Has(target, tag::ExpressionAboveBaseline, Key(2, 1, 0))) << "baselines only with their flag";
    EXPECT_EQ(Host::Get().CurrentDocument(), source) << "the source view is current again";
    EXPECT_EQ(Tavi::pException, nullptr);
}

// Two flag bits are passed together in one transfer, and the test then looks for both results: the
// measure widths and the baseline set up by the fixture.
TEST_F(PageTransfer, TheFlagsBringMeasureWidthsAndBaselinesAlong) {
    for (int16_t measure = 1; measure <= 8; ++measure) {
        EDTMeasureSpec2014 spec = GetMeasure(source, measure);
        // A different width per measure, 601 to 608, against 700 throughout the target. A copied
        // width thus also tells which source measure it came from.
        spec.width = int16_t(600 + measure);
        PutMeasure(source, measure, spec);
    }
    // Changing measure records does not redo the systems, so the source is laid out again before
    // its page is transferred.
    ASSERT_TRUE(simhost::UpdateLayout(source));
    const TaviScoreView from{TaviDoc(source)}, onto{TaviDoc(target)};
    ASSERT_TRUE(TaviPage::TransferPageLayout(from, 1, 1, onto, 1, 0x04 | 0x02, INSTMATCH_SAMEID));
    EXPECT_EQ(GetMeasure(target, 1).width, 601);
    EXPECT_EQ(GetMeasure(target, 8).width, 608);
    EXPECT_EQ(Get<EDTBaseline>(target, tag::ExpressionAboveBaseline, Key(2, 1, 0)).values[0], 66);
}

TEST_F(PageTransfer, TheRestsFlagBringsTheMultimeasureRestsOfThePage) {
    // The braces zero the fields that are not set below, so the stored record holds no
    // indeterminate values.
    EDTMultimeasureRest rest{};
    rest.endMeas = 7;
    rest.minLength = 1;
    rest.measWidth = 333;
    Put(source, tag::MultimeasureRest, Key(4), rest);
    const TaviScoreView from{TaviDoc(source)}, onto{TaviDoc(target)};
    // The transfer without the flag has to come first. Once the second one has put the record into
    // the target, its absence could no longer be checked.
    ASSERT_TRUE(TaviPage::TransferPageLayout(from, 1, 1, onto, 1, 0, INSTMATCH_SAMEID));
    EXPECT_FALSE(Has(target, tag::MultimeasureRest, Key(4))) << "rests only with their flag";
    ASSERT_TRUE(TaviPage::TransferPageLayout(from, 1, 1, onto, 1, 0x08, INSTMATCH_SAMEID));
    ASSERT_TRUE(Has(target, tag::MultimeasureRest, Key(4)));
    EXPECT_EQ(Get<EDTMultimeasureRest>(target, tag::MultimeasureRest, Key(4)).endMeas, 7);
    EXPECT_EQ(Get<EDTMultimeasureRest>(target, tag::MultimeasureRest, Key(4)).measWidth, 333);
}

// Page 2 of the target gets a copy of page 1's record and so begins with system 1, while page 1 is
// then marked blank. After the transfer page 1 must begin with system 1 itself.
TEST_F(PageTransfer, ABlankTargetPageTakesTheNextSystemOfItsView) {
    // The target's music starts on page 2; page 1 is blank.
    EDTPageSpec music = Get<EDTPageSpec>(target, tag::Page, Key(1));
    Put(target, tag::Page, Key(2), music);
    EDTPageSpec blank = music;
    // A first system of -1 marks a page that has no systems.
    blank.firstSystem = -1;
    Put(target, tag::Page, Key(1), blank);
    const TaviScoreView from{TaviDoc(source)}, onto{TaviDoc(target)};
    ASSERT_TRUE(TaviPage::TransferPageLayout(from, 1, 1, onto, 1, 0, INSTMATCH_SAMEID));
    EXPECT_EQ(Get<EDTPageSpec>(target, tag::Page, Key(1)).firstSystem, 1);
    EXPECT_EQ(Get<EDTPageSpec>(target, tag::Page, Key(1)).left, 111);
    EXPECT_EQ(SystemLefts(target), (std::vector<int16_t>{41, 42, 0})) << "the page's systems take the layouts";
}

// The system that follows the copied page gets the smaller of the two spacings: with 100 in the
// target, 200 in the source leaves 100, and 40 in the source gives 40.
TEST_F(PageTransfer, TheSystemAfterThePageOnlyTakesATighterSpacing) {
    // The source's page 1 holds systems 1-2; system 3 begins its page 2.
    EDTPageSpec second = Get<EDTPageSpec>(source, tag::Page, Key(1));
    // Starting page 2 at system 3 is what ends page 1 after system 2, and so makes system 3 the
    // system after the page.
    second.firstSystem = 3;
    Put(source, tag::Page, Key(2), second);
    // Reads the whole record and changes just the spacing, so the margins that are compared at the
    // end stay untouched.
    auto SetSpacing = [](int16_t doc, int16_t spacing) {
        auto spec = Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(3));
        spec.spacing = spacing;
        Put(doc, tag::StaffSystem, Key(3), spec);
    };
    SetSpacing(target, 100);
    struct Case {
        int16_t sourceSpacing, targetAfter;
    };
    const TaviScoreView from{TaviDoc(source)}, onto{TaviDoc(target)};
    // The order of the cases matters because the target's spacing is set once, before the loop.
    // Had 40 gone first, the target would already be at 40 and the 200 case could not end at 100.
    for (const Case c : {Case{200, 100}, Case{40, 40}}) {
        SetSpacing(source, c.sourceSpacing);
        ASSERT_TRUE(TaviPage::TransferPageLayout(from, 1, 1, onto, 1, 0, INSTMATCH_SAMEID));
        EXPECT_EQ(Get<EDTStaffSystemSpec2005>(target, tag::StaffSystem, Key(3)).spacing, c.targetAfter)
            << c.sourceSpacing;
    }
    EXPECT_EQ(SystemLefts(target), (std::vector<int16_t>{41, 42, 0})) << "the system after the page keeps its layout";
}

// A transfer with nothing to do counts as success: the calls return true and the documents must
// stay the same, down to the whole of their JSON form.
TEST_F(PageTransfer, RangesThatNameNoPageAndTheSamePageChangeNothing) {
    const nlohmann::json before = simhost::DocumentJson(target);
    const TaviScoreView from{TaviDoc(source)}, onto{TaviDoc(target)};
    // One reversed range, 2 to 1, and two with a page 0 at either end. The flags 0x1F contain
    // every bit the other tests here use, so nothing is held back merely for want of a flag.
    for (const auto& [first, last] : {std::pair{2, 1}, std::pair{0, 1}, std::pair{1, 0}})
        EXPECT_TRUE(TaviPage::TransferPageLayout(from, twobyte(first), twobyte(last), onto, 1, 0x1F, INSTMATCH_SAMEID))
            << first << "-" << last;
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);
    const nlohmann::json own = simhost::DocumentJson(source);
    // Both ends are page 1 of the source, so its snapshot is taken just before this call.
    EXPECT_TRUE(TaviPage(1).TransferToDoc(from, 1, 0x1F, INSTMATCH_SAMEID));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(source), own);
}

TEST_F(PageTransfer, RebuiltSystemsTakeTheSourceSystemsMeasureCounts) {
    const int16_t narrow = LaidOut("Narrow", 400);
    const auto first = Get<EDTStaffSystemSpec2005>(narrow, tag::StaffSystem, Key(1));
    // The end measure is exclusive, so the difference is the number of measures in the system. The
    // test needs more than 3 here; otherwise the ranges expected below could be there without any
    // rebuilding.
    ASSERT_GT(first.endMeas - first.startMeas, 3) << "narrow measures fill a system further";
    // Measure 4 is the first of the source's second system. The mark is added with OR to keep the
    // other bits of the field.
    EDTMeasureSpec2014 marked = GetMeasure(source, 4);
    marked.measFlags2 = uint16_t(marked.measFlags2 | 0x0800);
    PutMeasure(source, 4, marked);
    const TaviScoreView from{TaviDoc(source)}, onto{TaviDoc(narrow)};
    ASSERT_TRUE(TaviPage::TransferPageLayout(from, 1, 1, onto, 1, 0x01, INSTMATCH_SAMEID));
    std::vector<std::pair<int16_t, int16_t>> ranges;
    for (uint16_t number = 1; number <= 3; ++number) {
        const auto system = Get<EDTStaffSystemSpec2005>(narrow, tag::StaffSystem, Key(number));
        // Turns the exclusive end into the last measure of the system: a start of 1 and an end of
        // 4 become the pair 1, 3.
        ranges.emplace_back(system.startMeas, int16_t(system.endMeas - 1));
    }
    EXPECT_EQ(ranges, (std::vector<std::pair<int16_t, int16_t>>{{1, 3}, {4, 6}, {7, 8}}));
    EXPECT_TRUE(Has(narrow, tag::FreezeSystem, Key(1))) << "the rebuilt systems are frozen";
    EXPECT_EQ(GetMeasure(narrow, 4).measFlags2 & 0x0800, 0x0800) << "the first measure's mark comes along";
    // Measure 5 lies inside the second system and was not marked in the source, so the bit must
    // not spread to it.
    EXPECT_EQ(GetMeasure(narrow, 5).measFlags2 & 0x0800, 0);
}

} // namespace
