// Pages: standard paper sizes, the view's last page and its leading blank pages, the page holding
// a system, orphan pages, the systems and measures of a page, absolute positions, scaling and the
// page format preferences.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/functions.h"
#include "host/layout.h"
#include "host/page_text.h"
#include "host/prefs.h"
#include "records/TaviMiscDocPrefs.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviPage.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// A page whose first-system field holds this value is blank. It differs from the 0 used in the
// page lists below, which stands for no record at all.
constexpr int16_t kBlank = kBlankPage;

class PageTest : public FrameworkTest {
protected:
    // The base set-up runs first, then every test gets its own score. The tests below rely on its
    // measures 1 to 8 and slots 1 and 2.
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Pages", 2, 8);
    }

    // Returns 0 when no exception is pending, so comparing with 0 is how the tests check that a
    // call left no error behind.
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }

    // Builds a page at 100 % with all flags zero, so it does not hold its margins. Top and right
    // are negative because margins are offsets from their own edge: the right margin lies at 2448
    // - 100 = 2348 and the top margin at 3168 - 100 = 3068 from the bottom.
    static EDTPageSpec Page(int16_t firstSystem) {
        EDTPageSpec page{};
        page.height = 3168;
        page.width = 2448;
        page.firstSystem = firstSystem;
        page.top = -100;
        page.left = 100;
        page.bottom = 100;
        page.right = -100;
        page.percent = 100;
        return page;
    }
    // Writes the record straight to the document under the page number, without going through
    // TaviPage. A second call with the same number replaces the page, which the position test uses
    // to change one page case by case.
    void PutPage(int16_t number, const EDTPageSpec& page) { Put(document, tag::Page, Key(uint16_t(number)), page); }
    // Pages 1, 2, ... with these first systems (0: no record under that number).
    void PutPages(const std::vector<int16_t>& firstSystems) {
        // The list index plus one is the page number, so a 0 leaves a gap without renumbering what
        // follows: {1, 0, kBlank} stores pages 1 and 3.
        for (size_t i = 0; i < firstSystems.size(); ++i)
            if (firstSystems[i] != 0) PutPage(int16_t(i + 1), Page(firstSystems[i]));
    }
    // Systems 1, 2, ... of two measures each, with left and right margins.
    void PutSystems(int count, int16_t left = 0, int16_t right = 0) {
        for (int number = 1; number <= count; ++number) {
            EDTStaffSystemSpec2005 system{};
            system.startMeas = int16_t(2 * number - 1);
            // The end measure is exclusive, the first measure after the system. System 2 gets
            // start 3 and end 5 and so holds measures 3 and 4.
            system.endMeas = int16_t(2 * number + 1);
            system.left = left;
            system.right = right;
            system.percent = 100;
            system.staffHeight = kStandardStaffHeight;
            Put(document, tag::StaffSystem, Key(uint16_t(number)), system);
        }
    }
    bool HasPage(int16_t number) const { return Has(document, tag::Page, Key(uint16_t(number))); }

    int16_t document = 0;
};

// ---- Paper sizes ----

TEST_F(PageTest, StandardPaperSizesAreFoundUprightAndOnTheirSide) {
    // The first argument goes with the orientation: 1 with the narrow side as width, 0 with the
    // wide side. Both calls describe the same sheet and must give the same size number.
    EXPECT_EQ(TaviPageSize::WhatPageSize(1, 2448, 3168), 1);
    EXPECT_EQ(TaviPageSize::WhatPageSize(0, 3168, 2448), 1);
    // A square of a known width matches no size, because both dimensions have to fit.
    EXPECT_EQ(TaviPageSize::WhatPageSize(1, 2448, 2448), TaviPageSize::kCustom);
    EXPECT_EQ(TaviPageSize::WhatPageSize(1, 2592, 3456), 15);
    EXPECT_EQ(TaviPageSize::NarrowDimension(6), 2380);
    EXPECT_EQ(TaviPageSize::WideDimension(6), 3366);
    // Numbers outside the table, 0 below and 16 above, answer with dimension 0.
    EXPECT_EQ(TaviPageSize::NarrowDimension(0), 0);
    EXPECT_EQ(TaviPageSize::WideDimension(16), 0);
}

// ---- The view's last page ----

struct LastPageCase {
    const char* sentence;
    std::vector<int16_t> pages; // first system of pages 1, 2, ...; 0 = no record
    // 0 means that the view has no last page. LoadLast must then fail and leave the object's
    // number at kNoPage.
    utwobyte lastPage;
    // Counted from page 1 up to the first page that is not blank. A single blank page counts 1
    // here even though that document has no last page.
    twobyte leadingBlank;
};

// Blank pages belong to the view only while their numbers follow the music without a gap. For {1,
// kBlank, 0, kBlank, kBlank} the music ends on page 1, page 2 follows directly and counts, page 3
// is missing, and so pages 4 and 5 are left out and the last page is 2.
TEST_F(PageTest, TheLastPageIsThePageOfTheMusicOrABlankPageDirectlyAfterIt) {
    const LastPageCase cases[] = {
        {"a blank page after the music is the last page", {1, kBlank}, 2, 0},
        {"a blank page after a gap in the numbering is not", {1, 0, kBlank}, 1, 0},
        {"a document whose only page is blank has no last page", {kBlank}, 0, 1},
        {"a document without pages has no last page", {}, 0, 0},
        {"blank pages in a row after the music all belong", {1, 2, kBlank, kBlank}, 4, 0},
        {"a run of blank pages after a gap does not", {1, kBlank, 0, kBlank, kBlank}, 2, 0},
        {"leading blank pages come before the music", {kBlank, kBlank, 1}, 3, 2},
    };
    for (const LastPageCase& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Each case needs a score of its own, since pages stored by a longer list would still be
        // there for a shorter one.
        document = NewScore(c.sentence, 1, 2);
        PutPages(c.pages);
        EXPECT_EQ(TaviPage::LastPageInView(), c.lastPage);
        const TaviScoreView score;
        EXPECT_EQ(score.LastPageInView(), c.lastPage);
        EXPECT_EQ(score.CountLeadingBlankPages(), c.leadingBlank);
        TaviPage last(TaviPage::kNoPage);
        EXPECT_EQ(last.LoadLast() != 0, c.lastPage != 0);
        EXPECT_EQ(last.Number(), c.lastPage ? c.lastPage : TaviPage::kNoPage);
    }
    // Looking past the last stored page is part of the search, so no case may leave a load error
    // pending, not even those without pages.
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(PageTest, LastSystemInViewIsTheHighestSystemNumber) {
    const TaviScoreView score;
    // The same view object answers 0 before the systems are stored and 3 afterwards, so the count
    // is looked up at each call and not kept from construction.
    EXPECT_EQ(score.LastSystemInView(), 0);
    PutSystems(3);
    EXPECT_EQ(score.LastSystemInView(), 3);
}

// The score has 2 pages and no leading blank one, the part has 3 pages and 2 leading blank ones.
// The maxima are therefore 3 and 2 whichever view is current, while the middle result follows the
// current view: 2 in the part, 0 in the score.
TEST_F(PageTest, ThePageInfoOfAllViewsTakesTheLargestCountsAndTheCurrentViewsLeadingBlankPages) {
    PutPages({1, 2}); // the score: 2 pages, no leading blank page
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    // The part's pages are committed through TaviPage while the part is the current one, so that
    // they become pages of the part and leave the score's two pages as they are.
    for (const auto& [number, first] : std::vector<std::pair<utwobyte, int16_t>>{{1, kBlank}, {2, kBlank}, {3, 1}}) {
        TaviPage page(TaviPage::kNoPage);
        page.SetCmper1(number);
        page.Init(0);
        page.firstSystem = first;
        page.percent = 100;
        ASSERT_TRUE(page.Commit());
    }
    // The results start at -1, a value no count can have, so an output that is never written shows
    // up as a failure.
    twobyte maxPages = -1, leadingCurrent = -1, maxLeading = -1;
    TaviPage::GetPageInfoForViews(maxPages, leadingCurrent, maxLeading);
    EXPECT_EQ(maxPages, 3);
    EXPECT_EQ(leadingCurrent, 2);
    EXPECT_EQ(maxLeading, 2);
    // The counts cover several views, but the caller's current part must be the same after the
    // call as before it.
    EXPECT_EQ(Host::Get().CurrentPart(document), part);

    ASSERT_TRUE(Host::Get().SetCurrentPart(document, 0));
    TaviPage::GetPageInfoForViews(maxPages, leadingCurrent, maxLeading);
    EXPECT_EQ(leadingCurrent, 0);
    EXPECT_EQ(Host::Get().CurrentPart(document), 0);
}

// ---- Finding pages ----

TEST_F(PageTest, SearchForSystemFindsTheLastPageWithSystemsNotAfterIt) {
    // Page 1 starts with system 2, page 2 is blank and page 3 starts with system 4. System 3
    // belongs to page 1 because the blank page is passed over, system 1 comes before the first
    // page with music and has none, and system 9 falls to page 3 because the search compares first
    // systems only and needs no system records.
    PutPages({2, kBlank, 4});
    struct {
        utwobyte system, page;
    } const cases[] = {{1, TaviPage::kNoPage}, {2, 1}, {3, 1}, {4, 3}, {9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(TaviPage::SearchForSystem(c.system, 0), c.page);
        // The cast to twobyte picks the constructor that looks up a page by system. The one with a
        // single utwobyte takes a page number instead.
        const TaviPage page(c.system, twobyte(0));
        EXPECT_EQ(page.Number(), c.page);
        EXPECT_EQ(page.IsLoaded() != 0, c.page != TaviPage::kNoPage);
    }
    EXPECT_EQ(PendingCode(), 0); // the walk's end is no error
}

// The search must not wipe out an error that was raised before it. Page 1 is still found, and the
// earlier error's code is still pending afterwards.
TEST_F(PageTest, SearchForSystemLeavesAnErrorPendingBeforeItAlone) {
    PutPages({1});
    TaviAppError("before", "pending").Raise();
    EXPECT_EQ(TaviPage::SearchForSystem(1, 0), 1);
    EXPECT_EQ(PendingCode(), kTaviAppError);
}

// Constructing by page number loads at once, and a missing record leaves an error pending that
// names the constructor. This is unlike the search by system, where finding no page is an ordinary
// answer.
TEST_F(PageTest, APageThatDoesNotLoadLeavesTheLoadError) {
    const TaviPage missing(utwobyte(4));
    EXPECT_FALSE(missing.IsLoaded());
    ASSERT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_EQ(std::string(Tavi::pException->GetWhere()), "TaviPage::TaviPage");
}

TEST_F(PageTest, DeleteOrphansDeletesThePagesAfterTheLastPage) {
    // Page 2 directly follows the music and is the last page. Pages 4 and 5 come after the gap at
    // 3, so they are orphans.
    PutPages({1, kBlank, 0, kBlank, kBlank});
    EXPECT_TRUE(TaviPage::DeleteOrphans());
    EXPECT_TRUE(HasPage(1));
    EXPECT_TRUE(HasPage(2));
    EXPECT_FALSE(HasPage(4));
    EXPECT_FALSE(HasPage(5));
}

// Here the last page is 0, and deleting everything after it would remove every page of the
// document. Such a view is left alone, and the call still reports success.
TEST_F(PageTest, DeleteOrphansKeepsEveryPageOfAViewWithoutALastPage) {
    PutPages({kBlank, kBlank});
    EXPECT_TRUE(TaviPage::DeleteOrphans());
    EXPECT_TRUE(HasPage(1));
    EXPECT_TRUE(HasPage(2));
}

TEST_F(PageTest, DeleteOrphansStopsAtAFailedDelete) {
    PutPages({1, 0, kBlank});
    // Page 3 is an orphan behind the gap at page 2. With its delete refused, the call returns
    // false and the record stays.
    Host::Get().FailCall("FX_DeleteEData", tag::Page);
    EXPECT_FALSE(TaviPage::DeleteOrphans());
    EXPECT_TRUE(HasPage(3));
}

// ---- Systems and measures of a page ----

TEST_F(PageTest, APageKnowsItsSystemsAndMeasuresABlankPageThoseOfTheNextPage) {
    PutSystems(4); // systems n hold measures 2n - 1 and 2n
    // Page 1 holds systems 1 and 2, page 2 is blank, and page 3 holds systems 3 and 4. The blank
    // page sits between systems 2 and 3: its first measure on or after is 5, from system 3, and
    // its last on or before is 4, from system 2. For page 3 the next system is 5, one past the
    // last stored one.
    PutPages({1, kBlank, 3});
    struct {
        utwobyte page;
        twobyte next, prev, effectiveFirst, effectiveLast, firstMeas, lastMeas;
    } const cases[] = {
        {1, 3, 0, 1, 2, 1, 4},
        {2, 3, 2, 2, 2, 5, 4},
        {3, 5, 2, 3, 4, 5, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const TaviPage page(c.page);
        EXPECT_EQ(page.NextSystemNum(), c.next);
        EXPECT_EQ(page.PrevSystemNum(), c.prev);
        EXPECT_EQ(page.EffectiveFirstSystemNum(), c.effectiveFirst);
        EXPECT_EQ(page.EffectiveLastSystemNum(), c.effectiveLast);
        EXPECT_EQ(page.FirstMeasOnOrAfter(), c.firstMeas);
        EXPECT_EQ(page.LastMeasOnOrBefore(), c.lastMeas);
    }
    EMUSICPOINT point{};
    // The blank page takes its point from system 2, the one before it: list 2, slot 1 and measure
    // 3, which is that system's first measure, at the end position of the measure.
    ASSERT_TRUE(TaviPage(utwobyte(2)).EffectiveFirstMusicPoint(point));
    EXPECT_EQ(point.iuList, 2);
    EXPECT_EQ(point.slot, 1);
    EXPECT_EQ(point.meas, 3);
    EXPECT_EQ(fourbyte(point.pos), kEndOfMeasure);

    const TaviRegion span = TaviPage(utwobyte(3)).SpansRegion();
    EXPECT_EQ(span.start.meas, 5);
    EXPECT_EQ(span.end.meas, 8);
    EXPECT_EQ(span.end.slot, 2);
}

TEST_F(PageTest, APageOfAnotherDocumentAnswersFromItsOwnDocument) {
    PutSystems(4, 30, -30);
    PutPages({1, 3});
    // The page is loaded before the other score is made current. Its later answers need system and
    // page records that the other score lacks, so they can only be right if the object remembers
    // its own document and reads from there.
    const TaviPage first(utwobyte(1));
    const int16_t other = NewScore("Other", 1, 2); // no pages, no systems
    ASSERT_TRUE(Host::Get().SetCurrentDocument(other));

    EXPECT_EQ(first.NextSystemNum(), 3);
    EXPECT_EQ(first.FirstMeasOnOrAfter(), 1);
    EXPECT_EQ(first.LastMeasOnOrBefore(), 4);
    EMUSICPOINT point{};
    EXPECT_TRUE(first.EffectiveFirstMusicPoint(point));
    EXPECT_EQ(first.AbsSysLeft(1), 130) << "the page's left margin and the system's";
    EXPECT_EQ(Host::Get().CurrentDocument(), other) << "the current document stays current";
}

// With no system records the open ends show as extremes: 0x7FFF for the next system and the first
// measure after, 0 for the last measure before. Code that uses these as measure numbers has to
// expect both.
TEST_F(PageTest, WithoutSystemsTheNextSystemIsUnknown) {
    PutPages({1});
    const TaviPage page(utwobyte(1));
    EXPECT_EQ(page.NextSystemNum(), 0x7FFF);
    EXPECT_EQ(page.FirstMeasOnOrAfter(), 0x7FFF);
    EXPECT_EQ(page.LastMeasOnOrBefore(), 0);
    EMUSICPOINT point{};
    EXPECT_FALSE(page.EffectiveFirstMusicPoint(point));
}

TEST_F(PageTest, LoadForMeasFindsThePageOfTheMeasuresSystem) {
    PutSystems(4);
    PutPages({1, 3});
    TaviPage page(TaviPage::kNoPage);
    // The way goes from measure to system to page: measure 6 is in system 3, which starts page 2.
    // Measure 2 is in system 1 on page 1, and the same object can be loaded again for it.
    ASSERT_TRUE(page.LoadForMeas(6, 0));
    EXPECT_EQ(page.Number(), 2);
    ASSERT_TRUE(page.LoadForMeas(2, 0));
    EXPECT_EQ(page.Number(), 1);
}

// ---- Systems and pages of measures and regions ----

TEST_F(PageTest, MeasuresAndRegionsKnowTheirSystemsAndPages) {
    PutSystems(4);    // systems n hold measures 2n - 1 and 2n
    PutPages({1, 3}); // page 2 from system 3 (measures 5-8)
    EXPECT_EQ(TaviMeas(3, 1).StaffSystemNum(0), 2);
    EXPECT_EQ(TaviMeas(5, 1).PageNum(0), 2);

    TaviRegion region;
    // The values are list, slot, measure and position. Start measure 3 lies in system 2 and end
    // measure 6 in system 3, so the region runs from page 1 to page 2.
    region.start = {0, 1, 3, 0};
    region.end = {0, 2, 6, kEndOfMeasure};
    EXPECT_EQ(region.StartSystemNum(0), 2);
    EXPECT_EQ(region.EndSystemNum(0), 3);
    EXPECT_EQ(region.CurrSystemNum(0), 2); // the iterator stands on no measure
    // Two steps from the first measure, 3 to 4 to 5, bring the iterator into system 3. Before that
    // the current system was that of the region's start.
    ASSERT_TRUE(region.MoveFirstMeas(0));
    ASSERT_TRUE(region.MoveNextMeas());
    ASSERT_TRUE(region.MoveNextMeas());
    EXPECT_EQ(region.CurrSystemNum(0), 3);
    EXPECT_EQ(region.FirstPage(0), 1);
    EXPECT_EQ(region.LastPage(0), 2);
    EXPECT_TRUE(region.IsPageInRegion(2, 0));
    EXPECT_FALSE(region.IsPageInRegion(3, 0));

    // The start moves to measure 5 in system 3, the first system of page 2, so page 1 drops out of
    // the region.
    region.start = {0, 1, 5, 0};
    EXPECT_FALSE(region.IsPageInRegion(1, 0));

    TaviRegion whole;
    whole.start = {0, 1, 1, 0};
    whole.end = {0, 2, 8, kEndOfMeasure};
    EXPECT_EQ(whole.FirstPage(0), 1);
    EXPECT_EQ(whole.LastPage(0), 2);
    // A region that reaches the last measure also takes in page numbers after the last stored
    // page, such as 7. The region above ends at measure 6, and page 3 is not part of it.
    EXPECT_TRUE(whole.IsPageInRegion(7, 0));
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(PageTest, ARegionOfAStaffSystemCoversItsMeasuresAndSlots) {
    PutSystems(2);
    for (int16_t slot = 1; slot <= 2; ++slot) {
        EDTInstrumentUsed used{};
        // The staves are entered in reverse, staff 2 in slot 1 and staff 1 in slot 2. The later
        // lookup of slot 1 can then give 2 only if the region reads the system's own list.
        used.staff = int16_t(3 - slot);
        used.startMeas = 1;
        used.endMeas = 0x7FFF;
        used.endEdu = kEndOfMeasure;
        Put(document, tag::InstrumentUsed, Key(2, uint16_t(slot - 1)), used);
    }
    const TaviStaffSystem system(utwobyte(2));
    const TaviRegion region(system, 0);
    EXPECT_EQ(region.GetDocumentID(), document);
    EXPECT_EQ(region.start.iuList, 2);
    EXPECT_EQ(region.start.slot, 1);
    EXPECT_EQ(region.start.meas, 3);
    EXPECT_EQ(fourbyte(region.start.pos), 0);
    EXPECT_EQ(region.end.iuList, 2);
    EXPECT_EQ(region.end.slot, 2);
    // The record's end measure is 5 and exclusive, so the region ends with measure 4, at the end
    // of that measure.
    EXPECT_EQ(region.end.meas, 4);
    EXPECT_EQ(fourbyte(region.end.pos), kEndOfMeasure);
    EXPECT_EQ(region.Slot2Inst(1), 2); // the system's own order
    EXPECT_FALSE(region.IterValid());
}

TEST_F(PageTest, AMeasureOutsideEverySystemHasNoSystemAndNoPage) {
    // Two systems cover measures 1 to 4, so measure 7 lies after the last one, and 0 stands for no
    // system and no page.
    PutSystems(2);
    PutPages({1});
    EXPECT_EQ(TaviMeas(7, 1).StaffSystemNum(0), 0);
    EXPECT_EQ(TaviMeas(7, 1).PageNum(0), 0);
    // Asking is no failure: a command that then goes on (new systems after the last) must not find
    // an error pending that makes it cancel its edit.
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(PageTest, TheListInViewIsTheSystemsInPageViewAndTheWindowsInScrollView) {
    PutSystems(4);
    // The state is read first and written back with only the view flag changed, which keeps its
    // other settings.
    simhost::ViewState state = Host::Get().GetViewState(document);
    state.pageView = true;
    ASSERT_TRUE(Host::Get().SetViewState(document, state));
    const TaviMeas measure(6, 1);
    // In page view the list is the number of the system that holds the measure: measure 6 is in
    // system 3. In scroll view the same measure object answers with list 0.
    EXPECT_EQ(measure.GetIUListCurrentlyInView(), 3);
    TaviRegion inView;
    measure.GetRegionCurrentlyInView(inView, 2);
    EXPECT_EQ(inView.start.iuList, 3);
    EXPECT_EQ(inView.start.meas, 6);
    EXPECT_EQ(inView.end.meas, 6);
    EXPECT_EQ(fourbyte(inView.end.pos), kEndOfMeasure);

    state.pageView = false;
    ASSERT_TRUE(Host::Get().SetViewState(document, state));
    EXPECT_EQ(measure.GetIUListCurrentlyInView(), 0);
}

// ---- Absolute positions ----

struct PositionCase {
    const char* sentence;
    int16_t percent;
    bool holdMargins;
    utwobyte system;
    // The first three are the page's own positions, the last three those of the system on it. A
    // center is the middle between left and right with any half dropped: (138 + 2325) / 2 = 1231.5
    // gives 1231.
    fourbyte left, right, center, sysLeft, sysRight, sysCenter;
};

TEST_F(PageTest, AbsolutePositionsScaleWithThePageUnlessItHoldsItsMargins) {
    PutSystems(1, 50, -30);
    // Without held margins the sum is scaled: (100 + 50) * 0.75 = 112.5 gives 113, and 2318 * 0.75
    // = 1738.5 gives 1739. With held margins only the system's part is scaled, and the results
    // match margins rounded away from zero before they are added: 37.5 to 38 gives 138, and -22.5
    // to -23 gives 2325.
    const PositionCase cases[] = {
        // Page: width 2448, left 100, right -100 (edge at 2348); system margins 50 and -30.
        {"a page at 100 %", 100, false, 1, 100, 2348, 1224, 150, 2318, 1234},
        {"a page at 75 % scales every position", 75, false, 1, 75, 1761, 918, 113, 1739, 926},
        {"a page at 75 % holding its margins scales only the system's", 75, true, 1, 100, 2348, 1224, 138, 2325, 1231},
        {"a system not on the page gives the page's margins", 75, false, 3, 75, 1761, 918, 75, 1761, 918},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.sentence);
        EDTPageSpec spec = Page(1);
        spec.percent = c.percent;
        spec.flags = c.holdMargins ? kPageHoldMargins : 0;
        // Page 1 is overwritten for each case, and the page object is constructed after that so
        // that it loads the new percentage and flags.
        PutPage(1, spec);
        const TaviPage page(utwobyte(1));
        EXPECT_EQ(page.AbsLeft(), c.left);
        EXPECT_EQ(page.AbsRight(), c.right);
        EXPECT_EQ(page.AbsHorzCenter(), c.center);
        EXPECT_EQ(page.AbsSysLeft(c.system), c.sysLeft);
        EXPECT_EQ(page.AbsSysRight(c.system), c.sysRight);
        EXPECT_EQ(page.AbsSysHorzCenter(c.system), c.sysCenter);
    }
}

TEST_F(PageTest, TheTopMarginIsMeasuredFromTheBottomEdge) {
    EDTPageSpec spec = Page(1);
    spec.percent = 50;
    PutPage(1, spec);
    EXPECT_EQ(TaviPage(utwobyte(1)).AbsHeightOfMargTop(), 1534); // (3168 - 100) / 2
}

// ---- Scaling ----

TEST_F(PageTest, ConvertToHoldMarginPercentageScalesSizeAndMarginsOnce) {
    TaviPage page(TaviPage::kNoPage);
    // Assigning through the record base copies the page's fields only. The object keeps kNoPage as
    // its number, and the conversion works on it without any stored record.
    static_cast<EDTPageSpec&>(page) = Page(1);
    page.percent = 50;
    page.left = 101;
    page.ConvertToHoldMarginPercentage();
    EXPECT_EQ(fourbyte(page.height), 1584);
    EXPECT_EQ(fourbyte(page.width), 1224);
    EXPECT_EQ(page.left, 51); // 50.5 rounds away from zero
    EXPECT_EQ(page.top, -50);
    EXPECT_EQ(page.right, -50);
    EXPECT_EQ(page.flags & kPageHoldMargins, kPageHoldMargins);
    // The flag set by the first call stops the second one. Without that stop the width would be
    // halved again to 612.
    page.ConvertToHoldMarginPercentage(); // holding its margins already: nothing more
    EXPECT_EQ(fourbyte(page.width), 1224);
}

TEST_F(PageTest, SystemsAreScalableUnlessOneIsResizedWithFixedMargins) {
    PutSystems(2);
    PutPages({1});
    EXPECT_TRUE(TaviPage(utwobyte(1)).AreSystemsScalable());

    // A system resized to 80 % with fixed margins blocks scaling for the whole page. The same 80 %
    // is accepted once the flag lets its horizontal margins scale too. The page is constructed
    // anew for each check.
    auto system = Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(2));
    system.percent = 80;
    Put(document, tag::StaffSystem, Key(2), system);
    EXPECT_FALSE(TaviPage(utwobyte(1)).AreSystemsScalable());

    system.flags = kSystemScaleHorzMargins;
    Put(document, tag::StaffSystem, Key(2), system);
    EXPECT_TRUE(TaviPage(utwobyte(1)).AreSystemsScalable());
}

TEST_F(PageTest, ScaleSystemsScalesAndStoresEverySystemOfThePage) {
    PutSystems(3, 50, -30);
    PutPages({1, 3});
    // Page 2 starts with system 3, so page 1 covers systems 1 and 2. Their percentage and margins
    // are halved: 100 to 50, 50 to 25 and -30 to -15.
    TaviPage(utwobyte(1)).ScaleSystems(0.5);
    for (const uint16_t number : {uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(number);
        const auto system = Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(number));
        EXPECT_EQ(system.percent, 50);
        EXPECT_EQ(system.left, 25);
        EXPECT_EQ(system.right, -15);
    }
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(3)).percent, 100); // on page 2
    EXPECT_EQ(PendingCode(), 0);

    // Only one save is refused here, the one for system 1. It stays at 50 while system 2 still
    // goes from 50 to 25, so a failure can leave a page partly scaled, and the pending error is
    // what tells the caller.
    Host::Get().FailCall("FX_SaveEData", tag::StaffSystem, 1);
    TaviPage(utwobyte(1)).ScaleSystems(0.5);
    EXPECT_EQ(PendingCode(), kTaviSaveEDataFailed);
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(1)).percent, 50); // refused
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(2)).percent, 25); // the walk went on
}

TEST_F(PageTest, CopyAttributesKeepsTheFirstSystem) {
    PutPages({1, 4});
    TaviPage source(utwobyte(1)), target(utwobyte(2));
    source.width = 3000;
    // The first system ties a page to its place in the music, so it is left out of the copy.
    // Otherwise page 2 would start with system 1 like its source.
    ASSERT_TRUE(target.CopyAttributes(source));
    EXPECT_EQ(fourbyte(target.width), 3000);
    EXPECT_EQ(target.firstSystem, 4);

    const TaviMeas notAPage(1, 1);
    // The argument can be another kind of record, which is refused at run time with an application
    // error.
    EXPECT_FALSE(target.CopyAttributes(notAPage));
    EXPECT_EQ(PendingCode(), kTaviAppError);
}

// ---- Records attached to pages ----

// A page text with the range test of a text shown from its first to its last stored page.
class RangeText : public TaviPageAttached<EDTPageText, tag::PageText> {
public:
    using TaviPageAttached::TaviPageAttached;
    // Halves are rounded away from zero, and the result is stored back as a twobyte.
    void ScaleByPercent(long double factor) override { hOffset = twobyte(std::lround(hOffset * factor)); }
    tbool IsMultiInPageRange(twobyte first, twobyte last) const override {
        // Two ranges overlap when each starts no later than the other ends, and a last page of 0
        // means there is no end. For a text on 5 to 7 the range 7 to 9 fits because 7 >= 7, while
        // 8 to 9 does not.
        return firstPage <= last && (lastPage == 0 || lastPage >= first) ? 1 : 0;
    }
};

// Attached records share one page numbering across views, in which the first music pages coincide.
// Music starts on page 4 of the score and on page 3 of the part, so the part's music pages are
// stored one number higher.
class PageAttachedTest : public PageTest {
protected:
    // The score begins with 3 blank pages, the part with 2; the score has 5 pages.
    void SetUp() override {
        PageTest::SetUp();
        PutPages({kBlank, kBlank, kBlank, 1, 2});
        part = Host::Get().AddPart(document, "Flute");
        ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
        for (const auto& [number, first] :
             std::vector<std::pair<utwobyte, int16_t>>{{1, kBlank}, {2, kBlank}, {3, 1}}) {
            TaviPage page(TaviPage::kNoPage);
            page.SetCmper1(number);
            page.Init(0);
            page.firstSystem = first;
            page.percent = 100;
            ASSERT_TRUE(page.Commit());
        }
    }
    int16_t part = 0;
};

TEST_F(PageAttachedTest, PagesOfAViewWithFewerLeadingBlankPagesAreStoredAsTheViewWithTheMost) {
    // Only pages after the part's 2 leading blank ones are shifted, by 3 - 2 = 1: page 3 becomes 4
    // and page 5 becomes 6. Pages 1 and 2 keep their numbers, as does 0, and ViewPage has to undo
    // each step.
    struct {
        utwobyte viewPage, storedPage;
    } const cases[] = {{5, 6}, {3, 4}, {2, 2}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewPage);
        const RangeText text(c.viewPage, 0);
        EXPECT_EQ(text.GetCmper1(), c.storedPage);
        EXPECT_EQ(text.ViewPage(c.storedPage), twobyte(c.viewPage));
    }
    const RangeText text(5, 0);
    EXPECT_EQ(text.LeadingBlankPages(), 2);
    EXPECT_EQ(text.MaxLeadingBlankPages(), 3);
    EXPECT_EQ(text.MaxPages(), 5);
    EXPECT_EQ(Host::Get().CurrentPart(document), part);
}

TEST_F(PageAttachedTest, ARecordIsInAPageRangeOfTheViewByItsViewPages) {
    const RangeText single(4, 0); // stored 5
    EXPECT_TRUE(single.IsInPageRangeOnThisView(4, 4));
    EXPECT_TRUE(single.IsInPageRangeOnThisView(1, 9));
    EXPECT_FALSE(single.IsInPageRangeOnThisView(5, 9));

    // A record over several pages is kept under page 0, and its first and last page fields hold
    // stored numbers. The query range comes in view pages and is shifted before the comparison.
    RangeText range(0, 0);
    range.firstPage = 5; // view pages 4 .. 6
    range.lastPage = 7;
    EXPECT_TRUE(range.IsInPageRangeOnThisView(6, 8));  // stored 7 .. 9
    EXPECT_FALSE(range.IsInPageRangeOnThisView(7, 8)); // stored 8 .. 9
    EXPECT_TRUE(range.IsInPageRangeOnThisView(1, 4));  // stored 1 .. 5
    EXPECT_FALSE(range.IsInPageRangeOnThisView(1, 3)); // stored 1 .. 4
}

TEST_F(PageAttachedTest, CommitMovesARecordWhoseRangeChangesBetweenOnePageAndSeveral) {
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, 0));
    // The incidence -1 names no existing record. The commit stores the text as the first one of
    // page 4, incidence 0.
    RangeText text(4, -1); // the score: page 4 is stored as 4
    text.textBlock = 3;
    text.firstPage = text.lastPage = 4;
    ASSERT_TRUE(text.Commit());
    ASSERT_TRUE(Has(document, tag::PageText, Key(4, 0)));

    RangeText loaded(4, 0);
    ASSERT_TRUE(loaded.Load());
    // The text now runs from page 4 to 5, so its key has to change from page 4 to page 0. Commit
    // writes it there and deletes the old record.
    loaded.lastPage = 5;
    ASSERT_TRUE(loaded.Commit());
    EXPECT_FALSE(Has(document, tag::PageText, Key(4, 0)));
    EXPECT_EQ(Get<EDTPageText>(document, tag::PageText, Key(0, 0)).lastPage, 5);
    EXPECT_EQ(loaded.GetCmper1(), 4); // left on the old key, one incidence lower
    // With the object left at -1, a loop that steps to the next incidence arrives at 0 again, the
    // place the moved record has just left.
    EXPECT_EQ(loaded.GetInci(), -1);

    RangeText range(0, 0);
    ASSERT_TRUE(range.Load());
    range.lastPage = 4;
    // First and last page are both 4 again, so the text goes back under page 4. With the move
    // turned off, the record under page 0 stays as well and both exist until the caller deletes
    // one.
    range.SetMoveOnPageChange(0); // the caller deletes the old record itself
    ASSERT_TRUE(range.Commit());
    EXPECT_TRUE(Has(document, tag::PageText, Key(4, 0)));
    EXPECT_TRUE(Has(document, tag::PageText, Key(0, 0)));
}

// ---- Page format preferences ----

TEST_F(PageTest, PageFormatCarriesTheSystemValuesOfItsVariant) {
    // The three system values of a variant are spread over two other records: the first is in the
    // distance preferences, the other two in the miscellaneous ones. In the test numbers the tens
    // digit shows the variant, 1 for parts and 2 for score.
    auto distance = Get<EDTDistancePrefs>(document, tag::DistancePrefs, Key(0));
    distance.partsSystemDistance = 11;
    distance.scoreSystemDistance = 21;
    Put(document, tag::DistancePrefs, Key(0), distance);
    auto misc = Get<EDTMiscDocPrefs>(document, tag::MiscDocPrefs, Key(0));
    misc.partsSystem1 = 12;
    misc.partsSystem2 = 13;
    misc.scoreSystem1 = 22;
    misc.scoreSystem2 = 23;
    Put(document, tag::MiscDocPrefs, Key(0), misc);

    TaviPageFormatPrefs parts(TaviPageFormatPrefs::kParts), score(TaviPageFormatPrefs::kScore);
    ASSERT_TRUE(parts.Load());
    ASSERT_TRUE(score.Load());
    EXPECT_EQ(std::vector<twobyte>(parts.SystemValues(), parts.SystemValues() + 3), (std::vector<twobyte>{11, 12, 13}));
    EXPECT_EQ(std::vector<twobyte>(score.SystemValues(), score.SystemValues() + 3), (std::vector<twobyte>{21, 22, 23}));

    // Value 2 belongs to the miscellaneous record that both variants share. The commit must change
    // only the field for parts there, so the score's 23 has to survive.
    parts.SetSystemValue(2, 99);
    parts.pageWidth = 2000;
    ASSERT_TRUE(parts.Commit());
    EXPECT_EQ(Get<EDTMiscDocPrefs>(document, tag::MiscDocPrefs, Key(0)).partsSystem2, 99);
    EXPECT_EQ(Get<EDTMiscDocPrefs>(document, tag::MiscDocPrefs, Key(0)).scoreSystem2, 23);
    EXPECT_EQ(Get<EDTPageFormatPrefs>(document, tag::PageFormatPrefs, Key(1)).pageWidth, 2000);

    // A variant counts as loaded only if the records with its system values can be read too, so a
    // failing distance record makes the whole load fail.
    Host::Get().FailCall("FX_LoadEData", tag::DistancePrefs);
    EXPECT_FALSE(TaviPageFormatPrefs(TaviPageFormatPrefs::kScore).Load());
}

TEST_F(PageTest, APageFormatTravelsWithItsSystemValuesInASerialization) {
    TaviPageFormatPrefs source(TaviPageFormatPrefs::kParts);
    ASSERT_TRUE(source.Load());
    source.pageWidth = 2100;
    source.margins[2] = 44;
    source.SetSystemValue(0, 7);
    source.SetSystemValue(2, -9);
    std::vector<uint8_t> blob(size_t(source.GetSerializedSize()));
    ASSERT_TRUE(source.GetSerialized(blob.data(), fourbyte(blob.size()), 0));

    // The target is not loaded from the document, so what it holds afterwards comes from the blob,
    // including the middle value, which the source kept as loaded.
    TaviPageFormatPrefs target(TaviPageFormatPrefs::kParts);
    ASSERT_TRUE(target.PutSerialized(blob.data(), fourbyte(blob.size())));
    EXPECT_EQ(fourbyte(target.pageWidth), 2100);
    EXPECT_EQ(target.margins[2], 44);
    EXPECT_EQ(std::vector<twobyte>(target.SystemValues(), target.SystemValues() + 3),
              (std::vector<twobyte>{7, source.SystemValues()[1], -9}));
    EXPECT_EQ(target.GetFieldSize(3, target.GetSerializationVersion()), 0);
    EXPECT_FALSE(target.PutField(1, target.GetSerializationVersion(), blob.data(), 4)); // not 6 bytes
}

TEST_F(PageTest, ANewBlankPageTakesTheMarginsOfItsSide) {
    auto format = Get<EDTPageFormatPrefs>(document, tag::PageFormatPrefs, Key(0));
    format.pageHeight = 3000;
    format.pageWidth = 2000;
    format.pagePercent = 90;
    for (int i = 0; i < 4; ++i) {
        // The four entries run top, left, bottom, right. With facing pages on, odd page 3 takes 10
        // to 13 from the first set and even page 4 takes 20 to 23 from the facing set.
        format.margins[i] = int16_t(10 + i);
        format.facingMargins[i] = int16_t(20 + i);
    }
    format.facingPages = 1;
    Put(document, tag::PageFormatPrefs, Key(0), format);

    for (const utwobyte number : {utwobyte(3), utwobyte(4)}) {
        SCOPED_TRACE(number);
        TaviPage page(TaviPage::kNoPage);
        ASSERT_TRUE(page.InitForNewBlankPage(number));
        EXPECT_EQ(page.Number(), number);
        EXPECT_TRUE(page.IsBlank());
        EXPECT_EQ(fourbyte(page.height), 3000);
        EXPECT_EQ(fourbyte(page.width), 2000);
        EXPECT_EQ(page.percent, 90);
        EXPECT_EQ(page.flags & kPageHoldMargins, kPageHoldMargins);
        const int16_t base = number % 2 ? 10 : 20;
        EXPECT_EQ(page.top, base);
        EXPECT_EQ(page.left, base + 1);
        EXPECT_EQ(page.bottom, base + 2);
        EXPECT_EQ(page.right, base + 3);
        EXPECT_FALSE(HasPage(int16_t(number))); // not stored
    }

    TaviPageFormatPrefs prefs(TaviPageFormatPrefs::kScore);
    ASSERT_TRUE(prefs.Load());
    TaviPage even(TaviPage::kNoPage);
    ASSERT_TRUE(even.InitForNewBlankPage(2));
    even.left = 77;
    // With facing pages on, the even page's left margin goes to the facing set and the first set
    // keeps its 11. The last argument becomes the third system value, as the second call shows
    // with 5.
    prefs.UpdateFromPage(even, 1, 0);
    EXPECT_EQ(prefs.facingMargins[1], 77);
    EXPECT_EQ(prefs.margins[1], 11);
    prefs.UpdateFromPage(even, 0, 5); // without facing pages every page has the first set
    EXPECT_EQ(prefs.margins[1], 77);
    EXPECT_EQ(prefs.SystemValues()[2], 5);
}

} // namespace
