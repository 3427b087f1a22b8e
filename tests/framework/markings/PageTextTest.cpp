// Page texts: records with their text blocks loaded, created and moved between a page's list and
// the range list; the pages they show on in views with different leading blank pages; placement;
// comparison; copies and deletions between views and documents; and pages resized or shifted
// with their systems and page texts.
#include "../score/ScoreRecords.h"
#include "FrameworkTest.h"
#include "testsupport/DocumentDiff.h"

#include "host/layout.h"
#include "host/page_text.h"
#include "markings/TaviPageText.h"
#include "markings/TaviShape.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviPage.h"
#include "score/TaviPartView.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// A page whose firstSystem has this value holds no music. It is typed int16_t so that it can stand
// beside system numbers in one array.
constexpr int16_t kBlank = kBlankPage;

// The answer 0 stands for no pending exception, which the tests also use to check that a call left
// none.
fourbyte PendingCode() {
    return Tavi::pException ? Tavi::pException->GetCode() : 0;
}

// The offsets for odd pages are set equal to the common ones, so the position doesn't depend on
// which kind of page the text shows on. A lastPage of 0 makes the range open to the end.
EDTPageText TextRecord(uint16_t block, uint16_t first, uint16_t last, uint16_t flags = 0, int16_t h = 0,
                       int16_t v = 0) {
    EDTPageText record{};
    record.textBlock = block;
    record.firstPage = first;
    record.lastPage = last;
    record.textFlags = flags;
    record.hOffset = h;
    record.vOffset = v;
    record.hOffsetOdd = h;
    record.vOffsetOdd = v;
    return record;
}

// Builds small scores with known pages and systems, and writes page texts either straight into the
// records or through TaviPageText. Texts of a single page are stored under that page's number and
// range texts under page 0; the incidence tells texts of one list apart.
class PageTexts : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // Four pages with one system each: page 2, for example, holds system 2 with measures 3 and
        // 4.
        document = MakeDocument("Score", {1, 2, 3, 4});
    }

    // A document of 8 measures whose pages 1, 2, ... hold these first systems (systems of two
    // measures each).
    static int16_t MakeDocument(const std::string& title, const std::vector<int16_t>& firstSystems) {
        const int16_t doc = NewScore(title, 1, 8);
        for (size_t i = 0; i < firstSystems.size(); ++i)
            PutPageIn(doc, int16_t(i + 1), firstSystems[i]);
        // There are four systems however many pages were asked for, so the last page takes all
        // that remain. With first systems {1, 2}, page 2 holds systems 2 to 4.
        for (uint16_t number = 1; number <= 4; ++number) {
            EDTStaffSystemSpec2005 system{};
            system.startMeas = int16_t(2 * number - 1);
            // The end measure is the one after the system's last: system 2 runs from 3 to 5 and
            // holds measures 3 and 4.
            system.endMeas = int16_t(2 * number + 1);
            system.percent = 100;
            system.staffHeight = kStandardStaffHeight;
            Put(doc, tag::StaffSystem, Key(number), system);
        }
        return doc;
    }
    static void PutPageIn(int16_t doc, int16_t number, int16_t firstSystem) {
        EDTPageSpec page{};
        page.height = 3168;
        page.width = 2448;
        page.firstSystem = firstSystem;
        // The top and right margins are negative and the left and bottom ones positive. The
        // printable area is 2448 - 200 = 2248 wide and 3168 - 200 = 2968 high, numbers the resize
        // tests build on.
        page.top = -100;
        page.left = 100;
        page.bottom = 100;
        page.right = -100;
        page.percent = 100;
        Put(doc, tag::Page, Key(uint16_t(number)), page);
    }

    // A page text with a text block of its own (block and raw text numbered block).
    void PutText(int16_t doc, uint16_t page, uint16_t inci, const EDTPageText& record, const std::u16string& text) {
        // The block number comes from the record, so each text put into one document needs a
        // number of its own; a repeated number would write over the other text's block.
        PutBlockText(doc, record.textBlock, text);
        Put(doc, tag::PageText, Key(page, inci), record);
    }
    void PutText(uint16_t page, uint16_t inci, const EDTPageText& record, const std::u16string& text) {
        PutText(document, page, inci, record, text);
    }
    // A document of 0 stands for the fixture's own, which keeps calls for the common case short.
    EDTPageText Stored(uint16_t page, uint16_t inci, int16_t doc = 0) const {
        return Get<EDTPageText>(doc ? doc : document, tag::PageText, Key(page, inci));
    }
    bool HasText(uint16_t page, uint16_t inci, int16_t doc = 0) const {
        return Has(doc ? doc : document, tag::PageText, Key(page, inci));
    }
    static std::u16string TextOf(const TaviPageText& text) { return text.Text().RawText().Text(); }

    // The score of document begins with 0 blank pages; a part with 2 (its pages 3-4 hold music).
    int16_t AddPartWithLeadingBlanks() {
        const int16_t part = Host::Get().AddPart(document, "Flute");
        // The new part is made current so that the pages below are committed in its view. It is
        // still current on return, and a test that wants the score must switch back itself.
        EXPECT_TRUE(Host::Get().SetCurrentPart(document, part));
        // Pages 1 and 2 are blank, page 3 starts with system 1 and page 4 with system 3, so the
        // part shows the same music on two pages.
        const int16_t pages[] = {kBlank, kBlank, 1, 3};
        for (int16_t number = 1; number <= 4; ++number) {
            // The wrapper starts without a page and gets its number afterwards, so nothing is
            // loaded and every field the page needs is set here.
            TaviPage page(TaviPage::kNoPage);
            page.SetCmper1(utwobyte(number));
            page.Init(0);
            page.firstSystem = pages[number - 1];
            page.percent = 100;
            page.width = 2448;
            page.height = 3168;
            EXPECT_TRUE(page.Commit());
        }
        return part;
    }

    int16_t document = 0;
};

// ---- Records and their text blocks ----

TEST_F(PageTexts, ATextIsCreatedWithItsBlockAndLoadsBackWithItsText) {
    TaviPageText created(2, -1);
    // A text on one page names that page as both first and last, in agreement with the page number
    // it is stored under.
    created.firstPage = created.lastPage = 2;
    created.hOffset = 36;
    ASSERT_TRUE(created.Text().SetText_UTF8("Allegro"));
    ASSERT_TRUE(created.Commit());
    ASSERT_TRUE(HasText(2, 0));
    const EDTPageText stored = Stored(2, 0);
    EXPECT_NE(stored.textBlock, 0);
    EXPECT_EQ(stored.hOffset, 36);

    TaviPageText loaded(2, 0);
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(TextOf(loaded), u"Allegro");
    // The wrapper's block must be the one the record names, since a later commit or delete works
    // through that number.
    EXPECT_EQ(loaded.Text().GetCmper1(), stored.textBlock);
}

TEST_F(PageTexts, LoadAnswersWhetherTheRecordAndTheBlockItNamesLoad) {
    PutText(1, 0, TextRecord(5, 1, 1), u"Title");
    Put(document, tag::PageText, Key(1, 1), TextRecord(0, 1, 1)); // no block: loads, without text
    Put(document, tag::PageText, Key(1, 2), TextRecord(9, 1, 1)); // block 9 does not exist

    TaviPageText text(1, 0);
    ASSERT_TRUE(text.Load());
    EXPECT_EQ(TextOf(text), u"Title");
    ASSERT_TRUE(text.LoadNextInci());
    // The wrapper still held the block of the title, so loading a record with block 0 has to clear
    // it.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(TextOf(text), u""); // nothing left over from the record before
    // The record at incidence 2 is there, but the block it names isn't. The answer covers both, so
    // a caller that loops on LoadNextInci stops here as it would at the end of the list.
    EXPECT_FALSE(text.LoadNextInci());
    EXPECT_FALSE(TaviPageText(3, 0).Load());
}

TEST_F(PageTexts, ARecordWithoutTextIsEmptyAndACommitMakesNoBlockForIt) {
    // The offset of 10 shows that a record counts as empty for want of a text, even when its other
    // fields are set.
    Put(document, tag::PageText, Key(1, 0), TextRecord(0, 1, 1, 0, 10));
    const size_t blocks = Host::Get().RecordCount(document, tag::Text);
    TaviPageText text(1, 0);
    ASSERT_TRUE(text.Load());
    EXPECT_TRUE(text.IsEmpty());
    // Committing an empty text that is already stored succeeds by removing its record, so the
    // caller must not expect to find it afterwards.
    ASSERT_TRUE(text.Commit());
    EXPECT_FALSE(HasText(1, 0)); // an empty record is not kept
    TaviPageText created(1, -1);
    created.firstPage = created.lastPage = 1;
    ASSERT_TRUE(created.Commit());
    EXPECT_FALSE(HasText(1, 0));
    EXPECT_EQ(Host::Get().RecordCount(document, tag::Text), blocks);
}

TEST_F(PageTexts, DeleteRemovesTheBlockAndTheRecord) {
    PutText(1, 0, TextRecord(5, 1, 1), u"Title");
    TaviPageText text(1, 0);
    ASSERT_TRUE(text.Load());
    ASSERT_TRUE(text.Delete());
    EXPECT_FALSE(HasText(1, 0));
    EXPECT_FALSE(Has(document, tag::Text, Key(5)));
    EXPECT_FALSE(Has(document, tag::BlockText, Key(5)));
}

TEST_F(PageTexts, ARefusedRecordDeleteKeepsTheBlockTheRecordNames) {
    PutText(1, 0, TextRecord(5, 1, 1), u"Title");
    TaviPageText text(1, 0);
    ASSERT_TRUE(text.Load());
    // Only the deletion of the page text record is refused. The block can survive this only if the
    // record goes first; in the other order the record would be left naming a block that is gone.
    Host::Get().FailCall("FX_DeleteEData", tag::PageText);
    EXPECT_FALSE(text.Delete());
    EXPECT_TRUE(HasText(1, 0));
    EXPECT_TRUE(Has(document, tag::Text, Key(5)));
    EXPECT_TRUE(Has(document, tag::BlockText, Key(5)));
}

TEST_F(PageTexts, ARangeThatShrinksToOnePageMovesToThatPagesList) {
    PutText(0, 0, TextRecord(5, 2, 4), u"Footer");
    PutText(0, 1, TextRecord(6, 1, 0), u"Copyright");
    TaviPageText text(0, 0);
    ASSERT_TRUE(text.Load());
    // Pages 2-4 become page 2 alone, so the text no longer belongs in the range list. Commit
    // stores it under page 2 and removes the record at (0, 0).
    text.SetLastPage(2);
    ASSERT_TRUE(text.Commit());
    EXPECT_EQ(Stored(2, 0).textBlock, 5);
    EXPECT_EQ(Stored(0, 0).textBlock, 6); // the old record is gone; the next moved down
    EXPECT_FALSE(HasText(0, 1));
    ASSERT_TRUE(text.LoadNextInci()); // the wrapper was left one incidence lower
    EXPECT_EQ(TextOf(text), u"Copyright");
}

TEST_F(PageTexts, ARangeThatCannotBeStoredOnItsNewPageStaysInTheRangeList) {
    PutText(0, 0, TextRecord(5, 2, 4), u"Footer");
    PutText(0, 1, TextRecord(6, 1, 0), u"Copyright");
    TaviPageText text(0, 0);
    ASSERT_TRUE(text.Load());
    text.SetLastPage(2);
    // Creating the record under page 2 fails. The old record must therefore be deleted only after
    // the new one is stored, or the text would be lost from both lists.
    Host::Get().FailCall("FX_CreateEData", tag::PageText);
    EXPECT_FALSE(text.Commit());
    Host::Get().ClearFaults();
    EXPECT_FALSE(HasText(2, 0));
    EXPECT_EQ(Stored(0, 0).textBlock, 5); // the record it was loaded from is kept
    EXPECT_EQ(Stored(0, 1).textBlock, 6);
    // The wrapper must also go back to page 0, incidence 0, since a later commit or delete would
    // otherwise address a record that was never made.
    EXPECT_EQ(text.GetCmper1(), 0);
    EXPECT_EQ(text.GetInci(), 0);
    EXPECT_TRUE(text.IsLoaded());
}

// ---- Pages in views ----

TEST_F(PageTexts, PagesReadInTheWrappersViewAndAreReStoredForTheCurrentView) {
    AddPartWithLeadingBlanks();                   // the part has 2 leading blank pages, the score none
    PutText(0, 0, TextRecord(5, 3, 0), u"Range"); // stored pages 3 .. end

    TaviPageText inPart(0, 0);
    ASSERT_TRUE(inPart.Load());
    EXPECT_EQ(inPart.FirstPage(), 3); // the part has the most leading blank pages: its pages are stored as they are
    EXPECT_EQ(inPart.LastPage(), 4);  // open to the end of the part

    // The switch alone doesn't change the wrapper, which keeps the view it was loaded in until
    // SetViewContextCurrent is called.
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, 0));
    inPart.SetViewContextCurrent();
    EXPECT_EQ(inPart.LeadingBlankPages(), 0);
    EXPECT_EQ(inPart.FirstPage(), 3); // carried to the score, the text keeps its view pages ...
    // Stored pages count from the view with the most leading blank pages, here 2. View page 3 is
    // stored as 3 + (2 - 2) = 3 in the part and as 3 + (2 - 0) = 5 in the score.
    EXPECT_EQ(inPart.firstPage, 5);   // ... stored as the score counts them
    EXPECT_EQ(inPart.lastPage, 0);    // still open to the end
    EXPECT_EQ(Host::Get().CurrentPart(document), 0);
}

TEST_F(PageTexts, ARangeOpenToTheEndStaysOpenInAViewWithFewerPages) {
    // This time the views differ in how many pages they have, not in their leading blank pages, so
    // page numbers stay the same and only the end of the range is at stake.
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    for (int16_t number = 1; number <= 3; ++number) { // the part has 3 pages, the score 4
        TaviPage page(TaviPage::kNoPage);
        page.SetCmper1(utwobyte(number));
        page.Init(0);
        page.firstSystem = number;
        page.percent = 100;
        page.width = 2448;
        page.height = 3168;
        ASSERT_TRUE(page.Commit());
    }
    ASSERT_EQ(TaviPage::LastPageInView(), 3);
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, 0));
    PutText(0, 0, TextRecord(5, 2, 0), u"Range"); // pages 2 .. end

    TaviPageText range(0, 0);
    ASSERT_TRUE(range.Load());
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    range.SetViewContextCurrent();
    EXPECT_EQ(range.lastPage, 0); // still open to the end, not closed at the part's last page
    // LastPage answers for the view, where an open range ends on page 3, while the stored 0 keeps
    // the range open for longer views.
    EXPECT_EQ(range.LastPage(), 3);
    ASSERT_TRUE(range.Commit());
    EXPECT_EQ(Stored(0, 0).lastPage, 0);
}

TEST_F(PageTexts, SetLastPageLeavesARangeOpenAtOrBeyondTheLargestLastPage) {
    // The score has four pages. Storing 0 from page 4 on lets the range grow when pages are added,
    // which a fixed 4 would prevent.
    struct {
        const char* sentence;
        twobyte page;
        uint16_t stored;
    } const cases[] = {
        {"a page before the last is stored", 3, 3},
        {"the last page leaves the range open", 4, 0},
        {"a page beyond it leaves it open too", 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        TaviPageText range(0, -1);
        range.firstPage = 1;
        range.SetLastPage(c.page);
        EXPECT_EQ(range.lastPage, c.stored);
    }
    // Under page 2 the text isn't in the range list, so the same page 4 that left the range open
    // above is now stored as a number.
    TaviPageText single(2, -1); // a single-page text always stores its page
    single.SetLastPage(4);
    EXPECT_EQ(single.lastPage, 4);
}

TEST_F(PageTexts, ARangeTextIsInAPageRangeByItsPagesAndOnOnePageByParity) {
    // The flags limit a range to odd or even pages, but this counts only when from and to are the
    // same page. Pages 2-3 hold a page of each kind, so the last case is in.
    struct {
        const char* sentence;
        uint16_t first, last, flags;
        twobyte from, to;
        bool in;
    } const cases[] = {
        {"a range overlapping the pages is in", 2, 3, 0, 3, 4, true},
        {"a range ending before them is not", 1, 2, 0, 3, 4, false},
        {"a range starting after them is not", 4, 4, 0, 1, 3, false},
        {"a range open to the end is in from its first page on", 3, 0, 0, 4, 4, true},
        {"an odd-pages text is not on an even page", 1, 0, kPageTextOddPagesOnly, 2, 2, false},
        {"an odd-pages text is on an odd page", 1, 0, kPageTextOddPagesOnly, 3, 3, true},
        {"an even-pages text is not on an odd page", 1, 0, kPageTextEvenPagesOnly, 3, 3, false},
        {"parity is not asked of a range of pages", 1, 0, kPageTextOddPagesOnly, 2, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        TaviPageText text(0, -1);
        text.firstPage = c.first;
        text.lastPage = c.last;
        text.textFlags = c.flags;
        EXPECT_EQ(bool(text.IsMultiInPageRange(c.from, c.to)), c.in);
        // The score has no leading blank pages and no part has any, so stored and view pages are
        // equal and both questions must get the same answer.
        EXPECT_EQ(bool(text.IsInPageRangeOnThisView(c.from, c.to)), c.in); // the score: view = stored
    }
}

TEST_F(PageTexts, TheSameStoredPageCanBeOddInOneViewAndEvenInAnother) {
    // Stored page 5 is page 3 of a view without leading blank pages and page 4 of a view with one,
    // when the document's most is 2.
    TaviPageText noBlanks(0, -1, 0, 2, 8), oneBlank(0, -1, 1, 2, 8);
    for (TaviPageText* text : {&noBlanks, &oneBlank}) {
        text->firstPage = 1;
        text->textFlags = kPageTextOddPagesOnly;
    }
    // The view page is the stored page less the blanks the view lacks: 5 - (2 - 0) = 3 is odd,
    // while 5 - (2 - 1) = 4 is even.
    EXPECT_TRUE(noBlanks.IsMultiInPageRange(5, 5));
    EXPECT_FALSE(oneBlank.IsMultiInPageRange(5, 5));
}

// ---- Placement and comparison ----

TEST_F(PageTexts, AlignmentAndTheClosestMeasureFollowThePageInTheTextsRange) {
    // The alignment is a small code shifted into the flag word. The odd pages' code has a place of
    // its own and is read only when the flag for their own alignment is set too, which is why the
    // second constant combines the two.
    constexpr uint16_t kRight = kPageTextAlignRight << kPageTextHorzAlignShift;
    constexpr uint16_t kOddRight = kPageTextOddOwnAlignment | (kPageTextAlignRight << kPageTextOddHorzAlignShift);
    struct {
        const char* sentence;
        uint16_t first, last, flags;
        twobyte page;
        bool right;
        twobyte measure;
    } const cases[] = {
        {"a left-aligned text is nearest its page's first measure", 2, 2, 0, 2, false, 3},
        {"a right-aligned text is nearest its page's last measure", 2, 2, kRight, 2, true, 4},
        {"a page beyond the range is brought back to its last page", 1, 3, kRight, 9, true, 6},
        {"a page before the range is brought up to its first page", 3, 4, 0, 1, false, 5},
        {"odd pages aligned on their own read their code on an odd page", 1, 4, kOddRight, 3, true, 6},
        {"and the common code on an even page", 1, 4, kOddRight, 2, false, 3},
    };
    // Each page has one system of two measures. Page 9 with the range 1-3 is read as page 3,
    // measures 5 and 6, and right alignment picks 6; page 1 with the range 3-4 is also read as
    // page 3, and left alignment picks 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        TaviPageText text(0, -1);
        text.firstPage = c.first;
        text.lastPage = c.last;
        text.textFlags = c.flags;
        EXPECT_EQ(bool(text.IsAlignRight(c.page)), c.right);
        EXPECT_EQ(text.ClosestMeasureNumber(c.page), c.measure);
    }
}

TEST_F(PageTexts, ATextPlacedFromTheBottomIsNearestThePagesLastSystem) {
    const int16_t two = MakeDocument("Two systems a page", {1, 3}); // page 1: systems 1-2 (measures 1-4)
    TaviPageText text(1, -1);
    text.firstPage = text.lastPage = 1;
    // Without flags the text is placed from the top left, so the first system's first measure is
    // nearest.
    EXPECT_EQ(text.ClosestMeasureNumber(1), 1);
    text.textFlags = kPageTextAlignBottom << kPageTextVertAlignShift;
    EXPECT_EQ(text.ClosestMeasureNumber(1), 3);
    // The second alignment is added to the first. Bottom picks system 2 with measures 3 and 4, and
    // right picks the 4 among them.
    text.textFlags |= kPageTextAlignRight << kPageTextHorzAlignShift;
    EXPECT_EQ(text.ClosestMeasureNumber(1), 4);
    (void)two;
}

TEST_F(PageTexts, TextsCompareByPagesFlagsAndTextAndExactlyAlsoByOffsetsAndVisibility) {
    struct {
        const char* sentence;
        EDTPageText other;
        std::u16string text;
        bool same, exact;
    } const cases[] = {
        {"an identical text", TextRecord(6, 2, 2, 0, 10), u"Fine", true, true},
        {"another position", TextRecord(6, 2, 2, 0, 11), u"Fine", true, false},
        {"hidden", TextRecord(6, 2, 2, kPageTextHidden, 10), u"Fine", true, false},
        {"another text", TextRecord(6, 2, 2, 0, 10), u"D.C.", false, false},
        {"other flags", TextRecord(6, 2, 2, kPageTextOddPagesOnly, 10), u"Fine", false, false},
    };
    PutText(2, 0, TextRecord(5, 2, 2, 0, 10), u"Fine");
    TaviPageText mine(2, 0);
    ASSERT_TRUE(mine.Load());
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // The text at incidence 1 is written over in each round, so the page never holds more than
        // the two texts being compared.
        PutText(2, 1, c.other, c.text);
        TaviPageText other(2, 1);
        ASSERT_TRUE(other.Load());
        EXPECT_EQ(bool(mine.IsSame(other, cache)), c.same);
        EXPECT_EQ(bool(mine.IsSameExact(other, cache)), c.exact);
        // Positioning covers the offsets and the flags for where and on which pages a text shows,
        // but neither its words nor whether it is hidden. The std::string makes this a comparison
        // of characters, since two plain literals would be compared by address.
        EXPECT_EQ(bool(mine.IsSamePositioning(other)),
                  c.sentence != std::string("another position") && c.sentence != std::string("other flags"));
    }
    // A measure isn't a page text, so the answer is false and an error is left pending besides.
    EXPECT_FALSE(mine.IsSame(TaviMeas(1, 1), cache));
    EXPECT_EQ(PendingCode(), kTaviAppError);
}

TEST_F(PageTexts, CopyAttributesTakesTheRecordAndTextButKeepsItsOwnBlock) {
    PutText(2, 0, TextRecord(5, 2, 2, kPageTextOddPagesOnly, 10, 20), u"Fine");
    PutText(3, 0, TextRecord(6, 3, 3), u"old");
    TaviPageText source(2, 0), target(3, 0);
    ASSERT_TRUE(source.Load());
    ASSERT_TRUE(target.Load());
    // The source has block 5 and the target block 6. Taking over the source's number as well would
    // make two records share one block, and deleting either text would then empty the other.
    ASSERT_TRUE(target.CopyAttributes(source));
    EXPECT_EQ(target.textBlock, 6);
    EXPECT_EQ(target.vOffset, 20);
    EXPECT_EQ(target.textFlags, kPageTextOddPagesOnly);
    EXPECT_EQ(TextOf(target), u"Fine");

    EXPECT_FALSE(target.CopyAttributes(TaviMeas(1, 1)));
    EXPECT_EQ(PendingCode(), kTaviAppError);
    const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetText(), "dynamic_cast failed.");
}

TEST_F(PageTexts, ScaleByPercentRoundsHalvesAwayFromZero) {
    TaviPageText text(1, -1);
    text.hOffset = 3;
    text.vOffset = -3;
    text.hOffsetOdd = 1;
    text.vOffsetOdd = 30000;
    // By 1.5 the offsets become 4.5, -4.5, 1.5 and 45000. The halves go to 5, -5 and 2, and the
    // last is held at 32767 because a plain conversion to 16 bits could turn it negative.
    text.ScaleByPercent(1.5);
    EXPECT_EQ(text.hOffset, 5);
    EXPECT_EQ(text.vOffset, -5);
    EXPECT_EQ(text.hOffsetOdd, 2);
    EXPECT_EQ(text.vOffsetOdd, 32767); // kept within 16 bits
}

TEST_F(PageTexts, LoadSamePageAttachedPrefersAnIdenticalTextThenTheFirstEqualOne) {
    // The target page holds A and two texts B that differ only in their offsets, 0 and 5. The
    // sources are B at 5, which has an identical partner at incidence 2, and B at 7, which is
    // merely equal to both.
    PutText(1, 0, TextRecord(5, 1, 1, 0, 10), u"A");
    PutText(1, 1, TextRecord(6, 1, 1, 0, 0), u"B");
    PutText(1, 2, TextRecord(7, 1, 1, 0, 5), u"B");
    const int16_t other = MakeDocument("Sources", {1, 2});
    PutText(other, 1, 0, TextRecord(8, 1, 1, 0, 5), u"B");
    PutText(other, 1, 1, TextRecord(9, 1, 1, 0, 7), u"B");
    struct {
        const char* sentence;
        twobyte sourceInci, exactOnly;
        bool found;
        twobyte inci;
    } const cases[] = {
        {"an identical text is taken", 0, 0, true, 2},
        {"else the first equal one", 1, 0, true, 1},
        {"unless only identical ones may be taken: then a new record", 1, 1, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // A wrapper loads from the current document, so the source is loaded in the other document
        // before the fixture's own is made current for the search.
        ASSERT_TRUE(Host::Get().SetCurrentDocument(other));
        TaviPageText source(1, c.sourceInci);
        ASSERT_TRUE(source.Load());
        ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
        TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
        TaviPageText target(1, -1);
        EXPECT_EQ(bool(target.LoadSamePageAttached(source, cache, c.exactOnly)), c.found);
        // When nothing fits, the wrapper must stand at -1, so that a following commit adds a new
        // text and doesn't overwrite the last one examined.
        EXPECT_EQ(target.GetInci(), c.inci);
        EXPECT_EQ(bool(target.IsLoaded()), c.found);
    }
}

TEST_F(PageTexts, APositionIsFoundInAnyViewThatShowsTheRecordSo) {
    PutText(2, 0, TextRecord(5, 2, 2, 0, 10), u"Fine");
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    TaviPageText inPart(2, 0);
    ASSERT_TRUE(inPart.Load());
    inPart.hOffset = 40; // the part's own copy
    // The commit is made in the part's view, so the part shows the text at 40 while the score
    // keeps it at 10.
    ASSERT_TRUE(inPart.Commit());
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, 0));

    // The score is current and shows the text at 10, so the offset of 40 can be found only by
    // looking into the part.
    EXPECT_TRUE(inPart.IsSamePositioningInAnyView(inPart));
    TaviPageText elsewhere = inPart;
    // No view shows the text at 41, so the search has to go through all of them and come back
    // empty.
    elsewhere.hOffset = 41;
    EXPECT_FALSE(elsewhere.IsSamePositioningInAnyView(inPart));
    // The search visits other views, but the one that was current must be current again
    // afterwards.
    EXPECT_EQ(Host::Get().CurrentPart(document), 0);
}

// ---- Copies and deletions between views and documents ----

class PageTextTransfer : public PageTexts {
protected:
    void SetUp() override {
        PageTexts::SetUp();
        // The source (document): texts on pages 1, 2 and 4, and two range texts.
        PutText(1, 0, TextRecord(11, 1, 1, 0, 1), u"one");
        PutText(2, 0, TextRecord(12, 2, 2, 0, 2), u"two");
        PutText(2, 1, TextRecord(13, 2, 2, kPageTextHidden, 3), u"two hidden");
        PutText(4, 0, TextRecord(14, 4, 4, 0, 4), u"four");
        PutText(0, 0, TextRecord(15, 1, 0), u"every page");
        PutText(0, 1, TextRecord(16, 4, 4), u"from four"); // a range text of one page
        // The destination has only two pages against the source's four, so that copies can land
        // beyond its last page.
        destination = MakeDocument("Destination", {1, 2});
    }

    // The source is the score of the fixture's document, whatever is current; the destination is
    // the current document and view. In the cases below 0x08 takes single-page texts, 0x04 range
    // texts, 0x02 leaves out hidden ones, and 0x01 deletes where the others copy. Adding 0x20
    // brings texts from beyond the last page back, 0x10 makes the last page the fallback, and 0x40
    // sends every text there.
    tbool Transfer(twobyte first, twobyte last, twobyte dest, utwobyte flags) {
        return TaviPageText::TransferPageText(TaviPartView(TaviDoc(document), 0), first, last, dest, flags);
    }
    // The texts of one page of the destination, in incidence order.
    std::vector<std::u16string> TextsOn(uint16_t page, int16_t doc) {
        std::vector<std::u16string> texts;
        // The switch object has a name so that it lives until the function ends; an unnamed
        // temporary would be gone before the walk starts.
        const TaviDocSwitch into{TaviDoc(doc)};
        // Incidence -1 makes the first LoadNextInci read incidence 0. The walk ends at the first
        // text that doesn't load, so a text whose block is missing would cut the list short.
        TaviPageText text(page, -1);
        while (text.LoadNextInci())
            texts.push_back(TextOf(text));
        return texts;
    }

    int16_t destination = 0;
};

TEST_F(PageTextTransfer, SingleAndRangeTextsAreCopiedToTheDestinationPages) {
    using Texts = std::vector<std::u16string>;
    // Page p of the source goes to p - first + dest. For pages 2-4 sent to page 1, the text of
    // page 4 belongs on 4 - 2 + 1 = 3, one page more than the destination has, and that is where
    // the cases with different fallback flags part.
    struct {
        const char* sentence;
        twobyte first, last, dest;
        utwobyte flags;
        Texts page1, page2, page3, range;
    } const cases[] = {
        {"pages 1-2 go to pages 1-2", 1, 2, 1, 0x08, {u"one"}, {u"two", u"two hidden"}, {}, {}},
        {"hidden texts can be left alone", 1, 2, 1, 0x0A, {u"one"}, {u"two"}, {}, {}},
        {"a page beyond the destination's last is written all the same",
         2,
         4,
         1,
         0x08,
         {u"two", u"two hidden"},
         {},
         {u"four"},
         {}},
        {"or brought back to the fallback page", 2, 4, 1, 0x28, {u"two", u"two hidden", u"four"}, {}, {}, {}},
        {"the fallback page can be the last page", 2, 4, 1, 0x38, {u"two", u"two hidden"}, {u"four"}, {}, {}},
        {"every text onto the fallback page", 1, 4, 2, 0x68, {}, {u"one", u"two", u"two hidden", u"four"}, {}, {}},
        {"every text onto the fallback page, also one whose own page exists",
         1,
         2,
         1,
         0x68,
         {u"one", u"two", u"two hidden"},
         {},
         {},
         {}},
        {"first page after last page: to the end", 4, 1, 1, 0x08, {u"four"}, {}, {}, {}},
        {"range texts starting beyond the last page are left out", 1, 1, 1, 0x04, {}, {}, {}, {u"every page"}},
        {"or kept, from the last page on", 1, 1, 1, 0x24, {}, {}, {}, {u"every page", u"from four"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // A new target for each case keeps one case's copies from being found, or counted, in the
        // next.
        const int16_t target = MakeDocument(c.sentence, {1, 2});
        ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
        EXPECT_TRUE(Transfer(c.first, c.last, c.dest, c.flags));
        // The transfer has to read another document on the way, so the current one is checked
        // after each case.
        EXPECT_EQ(Host::Get().CurrentDocument(), target);
        EXPECT_EQ(TextsOn(1, target), c.page1);
        EXPECT_EQ(TextsOn(2, target), c.page2);
        EXPECT_EQ(TextsOn(3, target), c.page3);
        EXPECT_EQ(TextsOn(0, target), c.range);
    }
}

TEST_F(PageTextTransfer, CopiedTextsGetBlocksOfTheirOwnAndTheSourceStaysAsItWas) {
    const nlohmann::json source = simhost::DocumentJson(document);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(destination));
    // The flag for leaving out hidden texts reduces page 2 to a single text, so incidence 0 is
    // sure to be the copy.
    ASSERT_TRUE(Transfer(2, 2, 2, 0x0A));
    const EDTPageText copy = Stored(2, 0, destination);
    EXPECT_EQ(copy.hOffset, 2);
    // The number in the copy must name a block of the destination; the source's number would mean
    // nothing there.
    ASSERT_TRUE(Has(destination, tag::Text, Key(copy.textBlock)));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), source);

    // The same copy again finds the identical text and makes no second one.
    const nlohmann::json once = simhost::DocumentJson(destination);
    ASSERT_TRUE(Transfer(2, 2, 2, 0x0A));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(destination), once);
}

TEST_F(PageTextTransfer, ACopyThatTakesNothingLeavesTheDestinationUntouched) {
    ASSERT_TRUE(Host::Get().SetCurrentDocument(destination));
    const nlohmann::json before = simhost::DocumentJson(destination);
    // Finding nothing to copy counts as success.
    EXPECT_TRUE(Transfer(3, 3, 1, 0x08)); // no text on page 3
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(destination), before);
}

TEST_F(PageTextTransfer, AFailedCommitStopsTheCopyWithTheErrorAndTheDestinationCurrent) {
    ASSERT_TRUE(Host::Get().SetCurrentDocument(destination));
    // The second creation of a page text fails: "one" is stored and "two" is refused. This puts
    // the failure in the middle of the copy, where the state left behind matters.
    Host::Get().FailCall("FX_CreateEData", tag::PageText, 2);
    EXPECT_FALSE(Transfer(1, 2, 1, 0x08));
    EXPECT_EQ(PendingCode(), kTaviCreateEDataFailed); // the record's own error comes first
    EXPECT_EQ(Host::Get().CurrentDocument(), destination);
    EXPECT_EQ(TextsOn(1, destination), std::vector<std::u16string>{u"one"}); // what went before stays
}

TEST_F(PageTextTransfer, ATextWhoseBlockIsMissingIsReportedAndNothingIsCopied) {
    // The broken text comes after "one", which is fine by itself. That even "one" isn't copied
    // shows that the texts are all loaded before the first is written, so a failed load can't
    // leave half a copy.
    Put(document, tag::PageText, Key(1, 1), TextRecord(99, 1, 1)); // block 99 does not exist
    ASSERT_TRUE(Host::Get().SetCurrentDocument(destination));
    const nlohmann::json before = simhost::DocumentJson(destination);
    EXPECT_FALSE(Transfer(1, 4, 1, 0x0C));
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_EQ(Host::Get().CurrentDocument(), destination);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(destination), before);
}

TEST_F(PageTextTransfer, AnEnclosedTextTakesACopyOfItsEnclosureIntoAnotherDocument) {
    ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
    TaviShape shape(0);
    ASSERT_TRUE(shape.SetNewSize(140));
    std::memset(shape.DataBuffer(), 0x5A, 140);
    ASSERT_TRUE(shape.Commit());
    TaviPageText boxed(3, -1);
    boxed.firstPage = boxed.lastPage = 3;
    ASSERT_TRUE(boxed.Text().SetText_UTF8("boxed"));
    boxed.Text().enclosureShape = shape.GetCmper1();
    ASSERT_TRUE(boxed.Commit());

    ASSERT_TRUE(Host::Get().SetCurrentDocument(destination));
    const EDataID taken{{shape.GetCmper1(), 0, 0, 0}}; // the number is another shape's there
    // A different shape occupies the source shape's number in the destination. Carrying the number
    // over unchanged would put the text in the wrong enclosure, so the copy must create a shape
    // and store its new number in the block.
    ASSERT_TRUE(Host::Get().PutRecord(destination, tag::Shape, taken, std::vector<uint8_t>(140, 1)));
    ASSERT_TRUE(Transfer(3, 3, 1, 0x08));
    const uint16_t block = Stored(1, 0, destination).textBlock;
    // The enclosure is reached as the program would reach it: from the page text to its block, and
    // from the block to the shape.
    const uint16_t enclosure = Get<EDTTextBlock25_4>(destination, tag::Text, Key(block)).enclosureShape;
    ASSERT_NE(enclosure, 0);
    EXPECT_NE(enclosure, shape.GetCmper1());
    EXPECT_EQ(Host::Get().GetRecord(destination, tag::Shape, Key(enclosure)), std::vector<uint8_t>(140, 0x5A));
}

TEST_F(PageTextTransfer, DeletingWorksOnTheCurrentViewWhateverTheSource) {
    struct {
        const char* sentence;
        utwobyte flags;
        std::vector<std::u16string> page2, range;
    } const cases[] = {
        {"single-page texts of the pages go", 0x09, {}, {u"every page", u"from four"}},
        {"hidden ones can stay", 0x0B, {u"two hidden"}, {u"every page", u"from four"}},
        {"range texts go with their flag", 0x05, {u"two", u"two hidden"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Each round builds its own document with texts like the source's, because the deletion
        // uses them up.
        const int16_t doc = MakeDocument(c.sentence, {1, 2, 3, 4});
        PutText(doc, 2, 0, TextRecord(12, 2, 2, 0, 2), u"two");
        PutText(doc, 2, 1, TextRecord(13, 2, 2, kPageTextHidden, 3), u"two hidden");
        PutText(doc, 0, 0, TextRecord(15, 1, 0), u"every page");
        PutText(doc, 0, 1, TextRecord(16, 4, 4), u"from four");
        ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
        // The page range is 2-3, yet with 0x05 both range texts go, also "from four", which shows
        // on page 4 only. Range texts are not spared for lying outside the given pages.
        EXPECT_TRUE(Transfer(2, 3, 0, c.flags)); // the source (another document) is not touched
        EXPECT_EQ(TextsOn(2, doc), c.page2);
        EXPECT_EQ(TextsOn(0, doc), c.range);
        EXPECT_TRUE(HasText(2, 0)); // the source's texts are all there
        EXPECT_TRUE(HasText(0, 1));
    }
}

TEST_F(PageTextTransfer, ACopyIntoAPartIsShownInThatPartOnly) {
    const int16_t part = Host::Get().AddPart(destination, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentDocument(destination));
    ASSERT_TRUE(Host::Get().SetCurrentPart(destination, part));
    ASSERT_TRUE(Transfer(1, 1, 1, 0x08));
    // The same record is read once as the score shows it and once as the part does, since the copy
    // exists in both and only its hidden flag differs.
    const auto inScore = Host::Get().GetRecordInView(destination, 0, tag::PageText, Key(1, 0));
    const auto inPart = Host::Get().GetRecordInView(destination, part, tag::PageText, Key(1, 0));
    ASSERT_TRUE(inScore && inPart);
    EXPECT_TRUE(reinterpret_cast<const EDTPageText*>(inScore->data())->textFlags & kPageTextHidden);
    EXPECT_FALSE(reinterpret_cast<const EDTPageText*>(inPart->data())->textFlags & kPageTextHidden);
    // Marking the text hidden elsewhere concerns another view, but the part must be current again
    // when the call returns.
    EXPECT_EQ(Host::Get().CurrentPart(destination), part);
}

TEST_F(PageTextTransfer, InAPartAnEqualTextOfTheTargetPageIsOverwrittenElsewhereOnlyAnIdenticalOne) {
    struct {
        const char* sentence;
        bool intoPart;
        std::vector<std::u16string> page1;
    } const cases[] = {
        {"into the score the copy goes beside the equal text", false, {u"one", u"one"}},
        {"into a part it takes the equal text's place", true, {u"one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t target = MakeDocument(c.sentence, {1, 2});
        // Pages, flags and words agree with the source's text but the offset is 7 and not 1, which
        // makes the two equal without being identical.
        PutText(target, 1, 0, TextRecord(21, 1, 1, 0, 7), u"one"); // equal to the source's, placed elsewhere
        ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
        if (c.intoPart) {
            ASSERT_TRUE(Host::Get().SetCurrentPart(target, Host::Get().AddPart(target, "Flute")));
        }
        ASSERT_TRUE(Transfer(1, 1, 1, 0x08));
        EXPECT_EQ(TextsOn(1, target), c.page1);
        // The last text is the copy in both cases: incidence 1 beside the older text in the score,
        // incidence 0 in its place in the part.
        TaviPageText last(1, twobyte(c.page1.size() - 1));
        ASSERT_TRUE(last.Load());
        EXPECT_EQ(last.hOffset, 1) << "placed as the source's text";
    }
}

// ---- Pages resized or shifted with their contents ----

class PageResize : public PageTexts {
protected:
    void SetUp() override {
        PageTexts::SetUp();
        // All four texts start at the same offsets, so after a resize an offset that differs shows
        // at once which texts were scaled.
        PutText(2, 0, TextRecord(12, 2, 2, 0, 10, -20), u"on two");
        PutText(3, 0, TextRecord(13, 3, 3, 0, 10, -20), u"on three");
        PutText(0, 0, TextRecord(15, 1, 3, 0, 10, -20), u"pages 1-3");
        PutText(0, 1, TextRecord(16, 4, 0, 0, 10, -20), u"pages 4-");
    }
    // Returns a copy of the record part of the wrapper, which stays as it was when the page is
    // changed later.
    static EDTPageSpec PageRecord(const TaviPage& page) { return static_cast<const EDTPageSpec&>(page); }
    int16_t SystemPercent(uint16_t system) const {
        return Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(system)).percent;
    }
};

TEST_F(PageResize, ScaleToSizeScalesMarginsAndTheContentsOfItsPageByTheWidth) {
    // Page 2: 2448 x 3168, margins top -100, left 100, bottom 100, right -100; printable height 2968.
    struct {
        const char* sentence;
        twobyte keepBottom, usePercent;
        int16_t top, bottom, percent;
        bool holds, contentsScaled;
    } const cases[] = {
        {"the bottom margin takes the rest of the height", 0, 0, -150, 398, 100, false, true},
        {"or the top margin does", 1, 0, -398, 150, 100, false, true},
        {"the page percentage can take the factor instead of the contents", 0, 1, -150, 398, 150, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t fresh = MakeDocument(c.sentence, {1, 2, 3, 4});
        PutText(fresh, 2, 0, TextRecord(12, 2, 2, 0, 10, -20), u"on two");
        PutText(fresh, 3, 0, TextRecord(13, 3, 3, 0, 10, -20), u"on three");
        PutText(fresh, 0, 0, TextRecord(15, 1, 3, 0, 10, -20), u"pages 1-3");
        ASSERT_TRUE(Host::Get().SetCurrentDocument(fresh));
        TaviPage page(utwobyte(2));
        page.ScaleToSize(3672, 5000, c.keepBottom, c.usePercent); // factor 1.5
        // The page's new values are read from the wrapper, which isn't committed here, whereas the
        // systems and texts below are read from the records. The contents are thus stored during
        // the call, and a caller must still commit the page to match them.
        const EDTPageSpec scaled = PageRecord(page);
        EXPECT_EQ(fourbyte(scaled.width), 3672);
        EXPECT_EQ(fourbyte(scaled.height), 5000);
        EXPECT_EQ(scaled.left, 150);
        EXPECT_EQ(scaled.right, -150);
        EXPECT_EQ(scaled.top, c.top);
        EXPECT_EQ(scaled.bottom, c.bottom);
        EXPECT_EQ(scaled.percent, c.percent);
        // When the percentage takes the factor the contents stay at 100 and 10, and the page is
        // marked to hold its margins.
        EXPECT_EQ((scaled.flags & kPageHoldMargins) != 0, c.holds);
        EXPECT_EQ(Get<EDTStaffSystemSpec2005>(fresh, tag::StaffSystem, Key(2)).percent, c.contentsScaled ? 150 : 100);
        EXPECT_EQ(Get<EDTStaffSystemSpec2005>(fresh, tag::StaffSystem, Key(3)).percent, 100); // another page's
        EXPECT_EQ(Stored(2, 0, fresh).hOffset, c.contentsScaled ? 15 : 10);
        EXPECT_EQ(Stored(2, 0, fresh).vOffset, c.contentsScaled ? -30 : -20);
        EXPECT_EQ(Stored(3, 0, fresh).hOffset, 10); // another page's text
        EXPECT_EQ(Stored(0, 0, fresh).hOffset, 10); // range texts are not the page's own
    }
}

TEST_F(PageResize, ScaleToSizeToTheSameWidthChangesNothingNotEvenTheHeight) {
    TaviPage page(utwobyte(2));
    const nlohmann::json before = simhost::DocumentJson(document);
    const EDTPageSpec unchanged = PageRecord(page);
    // The factor comes from the width alone. An equal width ends the work at once, so the 4000 for
    // the height is not taken over.
    page.ScaleToSize(2448, 4000, 0, 0);
    // The whole record is compared byte by byte, so a change in a field that has no check of its
    // own would show too.
    EXPECT_EQ(std::memcmp(&unchanged, static_cast<const EDTPageSpec*>(&page), sizeof unchanged), 0);
    ASSERT_TRUE(page.Commit());
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

TEST_F(PageResize, ShiftToSizePutsTheMarginOnTheOuterSideAndTheRestOfTheHeightBelow) {
    // Printable area 2248 x 2968; new page 2600 x 3300, margin 72, top 144.
    struct {
        const char* sentence;
        utwobyte page;
        twobyte marginIsLeft, useTop;
        int16_t left, right, top, bottom;
    } const cases[] = {
        {"an odd page has the margin on the left", 3, 0, 1, 72, -280, -144, 188},
        {"an even page has it on the right", 2, 0, 1, 280, -72, -144, 188},
        {"unless it goes left on every page", 2, 1, 1, 72, -280, -144, 188},
        {"the top margin can keep its size", 3, 0, 0, 72, -280, -100, 232},
    };
    const nlohmann::json before = simhost::DocumentJson(document);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        TaviPage page(c.page);
        page.ShiftToSize(2600, 3300, c.marginIsLeft, 72, c.useTop, 144, 1, 1);
        const EDTPageSpec shifted = PageRecord(page);
        EXPECT_EQ(fourbyte(shifted.width), 2600);
        EXPECT_EQ(fourbyte(shifted.height), 3300);
        EXPECT_EQ(shifted.left, c.left);
        EXPECT_EQ(shifted.right, c.right);
        EXPECT_EQ(shifted.top, c.top);
        EXPECT_EQ(shifted.bottom, c.bottom);
        EXPECT_EQ(shifted.percent, 100);
    }
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before); // factors of 1 leave the contents alone
}

TEST_F(PageResize, ShiftToSizeScalesTheContentsAndThePercentageByTheirFactors) {
    TaviPage page(utwobyte(2));
    // The contents factor 0.5 and the percentage factor 0.8 both shrink the printed area: 2248 x
    // 0.4 = 899.2 and 2968 x 0.4 = 1187.2, each rounded to a whole number.
    page.ShiftToSize(2600, 3300, 1, 72, 0, 0, 0.5, 0.8); // printable area x 0.4: 899 x 1187
    const EDTPageSpec shifted = PageRecord(page);
    EXPECT_EQ(shifted.right, -(2600 - 72 - 899));
    // The flag for a new top margin is 0, so the old 100 stays and the bottom takes the remaining
    // 2013.
    EXPECT_EQ(shifted.bottom, 3300 - 1187 - 100);
    EXPECT_EQ(shifted.percent, 80);
    EXPECT_TRUE(shifted.flags & kPageHoldMargins);
    // Systems and page texts get only the 0.5, as the 0.8 already reaches them through the page's
    // percentage; applying both here would shrink them twice.
    EXPECT_EQ(SystemPercent(2), 50);
    EXPECT_EQ(Stored(2, 0).hOffset, 5);
    EXPECT_EQ(Stored(3, 0).hOffset, 10);
}

TEST_F(PageResize, RangeTextsAreScaledWhenTheyShowOnTheGivenPages) {
    // The call is for pages 2-3 of the range list, with a factor of 2. The range 1-3 overlaps them
    // although it starts earlier, and the range from 4 on does not.
    TaviPage::ScalePageAttachedItemsForPage(2, 3, 0, 2);
    EXPECT_EQ(Stored(0, 0).hOffset, 20); // pages 1-3
    EXPECT_EQ(Stored(0, 1).hOffset, 10); // pages 4 to the end
    EXPECT_EQ(Stored(2, 0).hOffset, 10); // single-page texts are not in the range list
    EXPECT_EQ(PendingCode(), 0);

    // Only the first save is refused. Pages 1-9 take in both ranges, so the first text stays at 20
    // where it would have become 40, and the second goes from 10 to 20.
    Host::Get().FailCall("FX_SaveEData", tag::PageText, 1);
    TaviPage::ScalePageAttachedItemsForPage(1, 9, 0, 2);
    EXPECT_EQ(PendingCode(), kTaviSaveEDataFailed);
    EXPECT_EQ(Stored(0, 0).hOffset, 20); // refused
    EXPECT_EQ(Stored(0, 1).hOffset, 20); // the walk went on
}

TEST_F(PageResize, ALayoutAfterEveryPageWasScaledKeepsTheSameSystemsOnTheSamePages) {
    const int16_t doc = NewScore("Laid out", 2, 40);
    ASSERT_TRUE(simhost::UpdateLayout(doc, 0));
    // Lists the start and end measures of the systems, counting up until a number has no record.
    // The document is read again at each call, so the same lambda serves before and after the
    // change.
    const auto systems = [doc] {
        std::vector<std::pair<int16_t, int16_t>> measures;
        for (uint16_t n = 1; Has(doc, tag::StaffSystem, Key(n)); ++n) {
            const auto system = Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(n));
            measures.emplace_back(system.startMeas, system.endMeas);
        }
        return measures;
    };
    const auto firstSystems = [doc] {
        std::vector<int16_t> firsts;
        for (uint16_t n = 1; Has(doc, tag::Page, Key(n)); ++n)
            firsts.push_back(Get<EDTPageSpec>(doc, tag::Page, Key(n)).firstSystem);
        return firsts;
    };
    const auto measuresBefore = systems();
    const auto pagesBefore = firstSystems();
    // With only a system or two, the comparison after the second layout would prove little.
    ASSERT_GT(measuresBefore.size(), 2u);

    for (uint16_t n = 1; n <= pagesBefore.size(); ++n) {
        TaviPage page(n);
        // Both sizes are copied before the call changes the page, in 32 bits, so that multiplying
        // by 3 can't overflow.
        const fourbyte width = page.width, height = page.height;
        page.ScaleToSize(width * 3 / 2, height * 3 / 2, 0, 0);
        // ScaleToSize leaves the page itself to be committed, and the layout below must see the
        // new size together with the contents scaled by the same 1.5.
        ASSERT_TRUE(page.Commit());
    }
    ASSERT_TRUE(simhost::UpdateLayout(doc, 0));
    EXPECT_EQ(systems(), measuresBefore);
    EXPECT_EQ(firstSystems(), pagesBefore);
    // The layout was made anew but kept the scaled percentage. Had it gone back to 100, more music
    // would fit into each wider system and the breaks could move.
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(1)).percent, 150);
}

} // namespace
