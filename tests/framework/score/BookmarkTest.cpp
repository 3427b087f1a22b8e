// Bookmarks: the record with its name (load, walk, create, commit, the plain record), where a
// measure or page bookmark leads in scroll and page view, moving a bookmark with its measure, the
// last bookmark before a measure, and the name in settings copies.
//
// The layout fixture: three staves, eight measures with music, four systems of two measures
// (frozen), page 1 holding systems 1-2 and page 2 systems 3-4. The metrics hook gives each staff a
// height in its system's first measure and each measure a horizontal position.
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/ScoreBuilder.h"

#include "host/bookmarks.h"
#include "host/layout.h"
#include "records/TaviEnigmaCache.h"
#include "records/TaviMetricsCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviBookmark.h"
#include "simhost/Frames.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"
#include "simhost/ScoreFile.h"
#include "simhost/StaffLists.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace score_records;

namespace {

// The default height in PutPage. Page bookmark targets are counted down from it: a vertical
// position of 168 means the height 3000.
constexpr int32_t kPageHeight = 3168;

// LayOut puts one of these in each staff and measure, because a staff without music in a measure
// is passed over when a page bookmark looks for its staff.
EXENTRY WholeNote() {
    return testsupport::Note(4096, {0});
}

// With isMeasure set, the two shared fields hold a staff and a staff list number. The flags come
// before the staff and the list in the arguments, unlike the order of the record's fields.
EDTBookmark2012 MeasureMark(int16_t measure, uint16_t flags = 0, int16_t staff = 0, int16_t list = 0) {
    EDTBookmark2012 mark{};
    mark.isMeasure = 1;
    mark.measureOrPage = measure;
    mark.staffOrHPos = staff;
    mark.listOrVPos = list;
    mark.flags = flags;
    return mark;
}

// Value initialisation leaves isMeasure at 0, which makes this a page bookmark: the same two
// shared fields now hold a horizontal and a vertical position.
EDTBookmark2012 PageMark(int16_t page, uint16_t flags = 0, int16_t hPos = 0, int16_t vPos = 0) {
    EDTBookmark2012 mark{};
    mark.measureOrPage = page;
    mark.staffOrHPos = hPos;
    mark.listOrVPos = vPos;
    mark.flags = flags;
    return mark;
}

std::vector<uint8_t> TextBytes(const std::u16string& text) {
    // One unit more than the text, filled with zeros, gives the terminator: "Coda" takes (4 + 1) *
    // 2 = 10 bytes.
    std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

// The reverse of TextBytes. It ends at the first zero unit or when fewer than two bytes are left,
// so data without a terminator is also read within its bounds.
std::u16string TextOf(const std::vector<uint8_t>& bytes) {
    std::u16string text;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        char16_t unit = 0;
        // Copied instead of cast, because a byte buffer promises no alignment for char16_t.
        std::memcpy(&unit, bytes.data() + at, 2);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

// Tests end with this to show that a lookup answering 0 or an empty name did so without leaving an
// exception pending.
fourbyte PendingCode() {
    return Tavi::pException ? Tavi::pException->GetCode() : 0;
}

// The fixture starts from a score of three staves and eight measures without pages; tests that
// need pages call LayOut themselves. The helpers all work on the document member, so a test that
// assigns a second score to it moves them to that score.
class BookmarkTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Bookmarks", 3, 8);
    }

    // Bookmark number with its name text (name 0: none).
    void PutMark(uint16_t number, EDTBookmark2012 mark, uint16_t nameNumber = 0, const std::u16string& text = u"") {
        // The mark is a copy, so the caller's record stays as it was. The argument replaces
        // whatever nameID the mark carried, and a nonzero number also writes a text; a bookmark
        // naming a missing text therefore has to be put directly.
        mark.nameID = nameNumber;
        Put(document, tag::Bookmark, Key(number), mark);
        if (nameNumber != 0) PutName(nameNumber, text);
    }
    void PutName(uint16_t number, const std::u16string& text) {
        // A failed ASSERT leaves only this helper. The failure is recorded, but the calling test
        // runs on.
        ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::BookmarkName, Key(number), TextBytes(text)));
    }
    EDTBookmark2012 StoredMark(uint16_t number) const {
        return Get<EDTBookmark2012>(document, tag::Bookmark, Key(number));
    }
    std::u16string StoredName(uint16_t number) const {
        const auto bytes = simhost::Host::Get().GetRecord(document, tag::BookmarkName, Key(number));
        // The marker keeps a missing text record apart from one that holds an empty text, a
        // difference the test of emptied names depends on.
        return bytes ? TextOf(*bytes) : u"<none>";
    }
    bool HasName(uint16_t number) const { return Has(document, tag::BookmarkName, Key(number)); }

    void ShowPageView(bool pageView) {
        // The state is read first and written back whole, so the other view settings keep their
        // values.
        simhost::ViewState state = simhost::Host::Get().GetViewState(document);
        state.pageView = pageView;
        ASSERT_TRUE(simhost::Host::Get().SetViewState(document, state));
    }

    // Four systems of two measures, page 1 with systems 1-2 and page 2 with systems 3-4, metrics
    // as the members below say.
    void LayOut() {
        for (int16_t measure = 1; measure <= 8; ++measure)
            for (int16_t staff = 1; staff <= 3; ++staff)
                ASSERT_TRUE(simhost::PutEntries(document, staff, measure, 0, {WholeNote()}));
        // The record's key is the system's first measure, and its first field is the measure after
        // the system's last: key 1 holds 3, and key 7 holds 9, one past the score's end.
        for (int16_t first = 1; first <= 7; first += 2)
            Put(document, tag::FreezeSystem, Key(uint16_t(first)), EDTFreezeMeasures{int16_t(first + 2), 1});
        // A tall first page takes every system; then the pages are cut to two of two systems each.
        PutPage(1, 1, 100, 0, 10 * kPageHeight);
        ASSERT_TRUE(simhost::UpdateLayout(document));
        // Proves that the tall page took all four systems, so the page 2 written below is a new
        // record and not a change to one the layout made.
        ASSERT_FALSE(Has(document, tag::Page, Key(2)));
        // Page 1 gets its normal height back, and page 2 begins at system 3, which leaves systems
        // 1 and 2 to page 1. Both are written after the layout update, so the split is exactly the
        // one given here.
        PutPage(1, 1);
        PutPage(2, 3);
        TaviMetricsCache::InitCache();
        // The hook captures the fixture, so it must not be called once the fixture is gone;
        // TearDown resets the metrics for that reason.
        simhost::SetMeasureMetricsHook([this](int16_t staff, int16_t measure, EMeasureMetrics& m) {
            // Integer division pairs the measures: 1 and 2 give system 1, 3 and 4 give system 2, 7
            // and 8 give system 4.
            const int16_t system = int16_t((measure + 1) / 2);
            // Read from the member at each call, so a test can change the scale between cases
            // without installing the hook again. 10000 leaves heights as they are and 20000
            // doubles them.
            m.scale14 = scale14;
            // Staves lower down the page have smaller heights; each system 1000 below the last.
            m.value34 = 3000 - 1000 * (system - 1) - 300 * (staff - 1);
            // The second measure of a system stands 100 right of its first.
            m.value68 = 50 + 100 * ((measure - 1) % 2);
        });
    }
    // Writes the whole record, so a second call for the same number replaces the page, and
    // arguments left out go back to their defaults.
    void PutPage(uint16_t number, int16_t firstSystem, int16_t percent = 100, uint16_t flags = 0,
                 int32_t height = kPageHeight) {
        EDTPageSpec page{};
        page.height = height;
        page.width = 2448;
        page.firstSystem = firstSystem;
        page.percent = percent;
        page.flags = flags;
        Put(document, tag::Page, Key(number), page);
    }
    void TearDown() override {
        // Counted before the reset, which could otherwise hide lists that a lookup failed to free.
        EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u) << "metrics never freed";
        simhost::ResetMetrics();
        FrameworkTest::TearDown();
    }

    int16_t document = 0;
    int32_t scale14 = 10000; // the metrics' system scale word
};

// ---- The record and its name ----

TEST_F(BookmarkTest, LoadAndLoadNextReadTheRecordWithItsName) {
    PutMark(2, MeasureMark(5), 7, u"Coda");
    // The font command belongs to the stored text, and Text() returns it unchanged. The copy made
    // for settings leaves it out, as the test of dependents shows.
    PutMark(4, MeasureMark(1), 3, u"^font(Times)Intro");
    // Bookmark 6 names text 9, which is missing.
    Put(document, tag::Bookmark, Key(6), [] {
        // Built by hand because PutMark would also write text 9, and the case needs that text to
        // be absent.
        EDTBookmark2012 mark = MeasureMark(8);
        mark.nameID = 9;
        return mark;
    }());

    TaviBookmark one(2);
    ASSERT_TRUE(one.Load());
    EXPECT_EQ(one.StoredMeasureOrPage(), 5);
    EXPECT_EQ(one.Name().Text(), u"Coda");

    std::vector<std::pair<utwobyte, std::u16string>> walked;
    // Starting from 0 puts the walk before the first bookmark. The numbers 2, 4 and 6 leave gaps
    // that LoadNext has to step over.
    TaviBookmark walk(0);
    while (walk.LoadNext())
        walked.emplace_back(walk.GetCmper1(), walk.Name().Text());
    const std::vector<std::pair<utwobyte, std::u16string>> expected = {
        {2, u"Coda"}, {4, u"^font(Times)Intro"}, {6, u""}};
    EXPECT_EQ(walked, expected) << "a bookmark whose name does not load still loads, without a name";
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(BookmarkTest, CommitWritesTheRecordAndItsName) {
    PutMark(1, MeasureMark(3), 4, u"Verse");
    TaviBookmark mark(1);
    ASSERT_TRUE(mark.Load());
    // Changes the object alone; the record in the document follows with Commit.
    mark.SetMeas(6);
    ASSERT_TRUE(mark.Name().SetRawText(reinterpret_cast<const eUniChar16*>(u"Chorus")));
    ASSERT_TRUE(mark.Commit());
    EXPECT_EQ(StoredMark(1).measureOrPage, 6);
    // The changed name goes back into text 4. A new text number here would leave the old text
    // behind with no bookmark naming it.
    EXPECT_EQ(StoredMark(1).nameID, 4);
    EXPECT_EQ(StoredName(4), u"Chorus");
}

TEST_F(BookmarkTest, ANewBookmarkIsCreatedWithANameOfItsOwn) {
    PutMark(1, MeasureMark(2), 1, u"Intro");
    // Made without a number: Commit has to create the record, and GetCmper1 tells afterwards which
    // number it got.
    TaviBookmark mark;
    mark.isMeasure = 1;
    mark.measureOrPage = 4;
    ASSERT_TRUE(mark.Name().SetRawText(reinterpret_cast<const eUniChar16*>(u"Coda")));
    ASSERT_TRUE(mark.Commit());
    const utwobyte number = mark.GetCmper1();
    ASSERT_NE(number, 1);
    const EDTBookmark2012 stored = StoredMark(number);
    EXPECT_EQ(stored.measureOrPage, 4);
    // Zero would mean no name, and 1 would make the new bookmark share text 1, so that writing
    // "Coda" replaced the first bookmark's "Intro".
    ASSERT_NE(stored.nameID, 0);
    EXPECT_NE(stored.nameID, 1);
    EXPECT_EQ(StoredName(stored.nameID), u"Coda");
    EXPECT_EQ(StoredName(1), u"Intro");

    // A second object reads the document again, so the name cannot come from what the first one
    // still holds in memory.
    TaviBookmark again(number);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Name().Text(), u"Coda");
}

TEST_F(BookmarkTest, TheRawRecordCommitsTheMeasureAndLeavesTheName) {
    PutMark(1, MeasureMark(3), 4, u"Verse");
    TaviBookmarkRaw raw(1);
    ASSERT_TRUE(raw.Load());
    // The object shows an empty name although its record names text 4. Its Commit must therefore
    // leave the text alone, or "Verse" would be overwritten with nothing.
    EXPECT_EQ(raw.Name().Text(), u"") << "the plain record is read alone";
    raw.SetMeas(5);
    ASSERT_TRUE(raw.Commit());
    EXPECT_EQ(StoredMark(1).measureOrPage, 5);
    EXPECT_EQ(StoredMark(1).nameID, 4);
    EXPECT_EQ(StoredName(4), u"Verse");
}

TEST_F(BookmarkTest, AnEmptiedNameIsKeptAsAnEmptyText) {
    // The record goes on naming text 4: deleting the text would leave it naming a missing one.
    const eUniChar16 empty[] = {0};
    // Both setters must treat an empty text alike. Lambdas without captures convert to plain
    // function pointers, which lets one loop run the two calls.
    const std::pair<const char*, tbool (*)(TaviRawText&, const eUniChar16*)> setters[] = {
        {"SetRawText", [](TaviRawText& text, const eUniChar16* units) { return text.SetRawText(units); }},
        {"SetRawTextAllowEmpty",
         [](TaviRawText& text, const eUniChar16* units) { return text.SetRawTextAllowEmpty(units); }},
    };
    for (const auto& [setter, set] : setters) {
        // Put again for each setter, because the round before has left text 4 empty.
        PutMark(1, MeasureMark(3), 4, u"Verse");
        TaviBookmark mark(1);
        ASSERT_TRUE(mark.Load()) << setter;
        ASSERT_TRUE(set(mark.Name(), empty)) << setter;
        ASSERT_TRUE(mark.Commit()) << setter;
        ASSERT_TRUE(HasName(4)) << setter;
        EXPECT_EQ(StoredName(4), u"") << setter;
    }
}

TEST_F(BookmarkTest, TheRawRecordRefusesCreateAndDeleteAndChangesNothing) {
    PutMark(1, MeasureMark(3), 4, u"Verse");
    // Taken before the refused calls and compared after both, so a change to any record in the
    // document's JSON shows, not just one to the bookmark.
    const auto before = simhost::DocumentJson(document);
    struct Case {
        const char* where;
        const char* text;
        tbool (*call)(TaviBookmarkRaw&);
        bool load;
    };
    // Delete is tried on a loaded record, Create on one that has not been loaded. Each must return
    // false and leave an exception with its own place and text.
    const Case cases[] = {
        {"virtual tbool TaviBookmarkRaw::Create()", "Create not supported with TaviBookmarkRaw. Use TaviBookmark.",
         [](TaviBookmarkRaw& raw) { return raw.Create(); }, false},
        {"virtual tbool TaviBookmarkRaw::Delete()", "Delete not supported with TaviBookmarkRaw. Use TaviBookmark.",
         [](TaviBookmarkRaw& raw) { return raw.Delete(); }, true},
    };
    for (const Case& c : cases) {
        TaviBookmarkRaw raw(1);
        if (c.load) {
            ASSERT_TRUE(raw.Load());
        }
        EXPECT_FALSE(c.call(raw)) << c.where;
        // The cast of a null pointer is null too, so this also fails when no exception was raised
        // at all.
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        ASSERT_NE(error, nullptr) << c.where;
        EXPECT_STREQ(error->GetWhere(), c.where);
        EXPECT_STREQ(error->GetText(), c.text);
        // The pending exception is released and cleared here, so that the next case is judged by
        // its own exception and not by this one.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

// ---- Where a bookmark leads ----

TEST_F(BookmarkTest, MeasureBookmarkStaffFollowsItsFlagsThenTheView) {
    // The staff lists are set after the layout, which explains the row for page 1: system 1 still
    // starts with staff 1, although list 0 now starts with staff 3.
    LayOut();
    ASSERT_TRUE(simhost::SetStaffList(document, 0, {3, 1, 2})); // the view's list: staff 3 first
    ASSERT_TRUE(simhost::SetStaffList(document, 77, {2, 3}));   // a stored list
    ASSERT_TRUE(simhost::SetStaffList(document, 3, {2, 1, 3})); // system 3 (measures 5-6) starts with staff 2
    struct Case {
        const char* sentence;
        EDTBookmark2012 mark;
        bool pageView;
        twobyte staff;
    };
    // For measure 6 the two views give different answers. Scroll view takes slot 1 of list 0,
    // staff 3. In page view the measure lies on page 2, whose first system is 3, and list 3 starts
    // with staff 2. List 78 is never set, so flag 0x2 finds nothing in it and falls through to the
    // scroll view's staff 3.
    const Case cases[] = {
        {"flag 0x1: the stored staff", MeasureMark(1, kBookmarkFirst, 2), true, 2},
        {"flag 0x1 wins over 0x2", MeasureMark(1, kBookmarkFirst | kBookmarkSecond, 1, 77), true, 1},
        {"flag 0x2: slot 1 of the stored list", MeasureMark(1, kBookmarkSecond, 0, 77), false, 2},
        {"flag 0x2 with an empty list: the view decides", MeasureMark(1, kBookmarkSecond, 0, 78), false, 3},
        {"no flags in scroll view: slot 1 of the current list", MeasureMark(6), false, 3},
        {"no flags in page view: the first staff of the measure's page", MeasureMark(6), true, 2},
        {"page view, on page 1 (system 1 keeps the list it was laid out with)", MeasureMark(2), true, 1},
        {"page view, a measure no page holds", MeasureMark(20), true, 0},
    };
    for (const Case& c : cases) {
        ShowPageView(c.pageView);
        PutMark(1, c.mark);
        TaviBookmark mark(1);
        ASSERT_TRUE(mark.Load()) << c.sentence;
        // The argument picks the half of the answer: 1 asks for the staff, 0 for the measure.
        EXPECT_EQ(mark.GetMeasOrInst(1), c.staff) << c.sentence;
        EXPECT_EQ(mark.GetMeasOrInst(0), c.mark.measureOrPage) << c.sentence << ": the measure is the stored one";
    }
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(BookmarkTest, PageBookmarkFindsTheStaffAtItsHeightAndTheMeasureAtItsPosition) {
    LayOut();
    ASSERT_TRUE(simhost::SetStaffList(document, 3, {2, 1, 3}));
    // Staff heights: system 1 3000, 2700, 2400; system 2 2000, 1700, 1400 (page 1); the target
    // is the page height 3168 less the bookmark's vertical position.
    constexpr uint16_t kBoth = kBookmarkFirst | kBookmarkSecond;
    struct Case {
        const char* sentence;
        EDTBookmark2012 mark;
        twobyte measure, staff;
    };
    // The first staff at or below the target is taken, system by system in list order. Position
    // 600 gives 3168 - 600 = 2568: 2700 is too high, 2400 fits, so staff 3. Position 1000 gives
    // 2168, below all of system 1, so system 2's staff at 2000. On page 2 staff 2 comes first in
    // its list and is taken at 700, although staff 1 stands higher at 1000. The horizontal
    // position counts only with both flags: measures stand at 50 and 150, so 100 finds the second
    // one.
    const Case cases[] = {
        {"just below the top staff", PageMark(1, kBookmarkSecond, 0, 168), 1, 1},
        {"a height between staves takes the next one down", PageMark(1, kBookmarkSecond, 0, 600), 1, 3},
        {"below the first system: the second system's first measure", PageMark(1, kBookmarkSecond, 0, 1000), 3, 1},
        {"below every staff: the page's first music point", PageMark(1, kBookmarkSecond, 0, 3000), 1, 1},
        {"page 2: its systems only", PageMark(2, kBookmarkSecond, 0, 168), 5, 2},
        {"both flags: the first measure at or right of the position", PageMark(1, kBoth, 100, 1000), 4, 1},
        {"both flags, a position at a measure", PageMark(1, kBoth, 50, 1000), 3, 1},
        {"both flags, right of every measure: the system's last", PageMark(1, kBoth, 900, 600), 2, 3},
        {"only flag 0x1: the page's first music point", PageMark(2, kBookmarkFirst, 900, 600), 5, 2},
        {"no flags", PageMark(2), 5, 2},
        {"a page that no longer exists: the last page", PageMark(9), 5, 2},
    };
    // Page view is set once here, since no case changes it.
    ShowPageView(true);
    for (const Case& c : cases) {
        PutMark(1, c.mark);
        TaviBookmark mark(1);
        ASSERT_TRUE(mark.Load()) << c.sentence;
        EXPECT_EQ(mark.GetMeasOrInst(0), c.measure) << c.sentence;
        EXPECT_EQ(mark.GetMeasOrInst(1), c.staff) << c.sentence;
    }
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(BookmarkTest, PageScaleAndSystemScaleEnterTheHeights) {
    LayOut();
    struct Case {
        // The expected staff comes before the measure here, the other way round from the table of
        // the test above.
        const char* sentence;
        int16_t percent;
        uint16_t pageFlags;
        int32_t scale14;
        int16_t vPos;
        twobyte staff, measure;
    };
    // In the second case the page keeps its full height in spite of the 50 %, so the target is
    // 3168 - 100 = 3068 and the first staff, at 3000, already fits.
    const Case cases[] = {
        // 50 %: the target is 1584 - 100 = 1484: system 2's third staff (1400).
        {"a reduced page halves its height", 50, 0, 10000, 100, 3, 3},
        {"a page holding its margins keeps its full height", 50, kPageHoldMargins, 10000, 100, 1, 1},
        // Heights doubled: 6000, 5400, 4800; 4000, 3400, 2800; the target 3068 finds 2800.
        {"the system scale word multiplies the heights", 100, 0, 20000, 100, 3, 3},
    };
    ShowPageView(true);
    for (const Case& c : cases) {
        // Only the page record changes. The layout is not run again, so page 1 goes on holding
        // systems 1 and 2 whatever its size.
        PutPage(1, 1, c.percent, c.pageFlags);
        scale14 = c.scale14;
        PutMark(1, PageMark(1, kBookmarkSecond, 0, c.vPos));
        TaviBookmark mark(1);
        ASSERT_TRUE(mark.Load()) << c.sentence;
        EXPECT_EQ(mark.GetMeasOrInst(1), c.staff) << c.sentence;
        EXPECT_EQ(mark.GetMeasOrInst(0), c.measure) << c.sentence;
    }
}

TEST_F(BookmarkTest, StavesWithoutMetricsArePassedOver) {
    LayOut();
    // Replaces the note that LayOut put there. The target is 3168 - 600 = 2568, where staff 3 at
    // 2400 would have been the answer; without it the next staff down is the one at 2000 in system
    // 2.
    ASSERT_TRUE(simhost::PutEntries(document, 3, 1, 0, {})); // staff 3 has no music in measure 1
    ShowPageView(true);
    PutMark(1, PageMark(1, kBookmarkSecond, 0, 600));
    TaviBookmark mark(1);
    ASSERT_TRUE(mark.Load());
    EXPECT_EQ(mark.GetMeasOrInst(1), 1) << "staff 3 of system 1 is passed over: system 2's first staff";
    EXPECT_EQ(mark.GetMeasOrInst(0), 3);
}

TEST_F(BookmarkTest, APageBookmarkWithoutPagesLeadsNowhere) {
    // LayOut is not called, so there is no last page to fall back on, as there is for a bookmark
    // on a page that no longer exists. Both halves of the answer are then 0, without an exception.
    PutMark(1, PageMark(1, kBookmarkSecond, 0, 100));
    TaviBookmark mark(1);
    ASSERT_TRUE(mark.Load());
    EXPECT_EQ(mark.GetMeasOrInst(0), 0);
    EXPECT_EQ(mark.GetMeasOrInst(1), 0);
    EXPECT_EQ(PendingCode(), 0);
}

// ---- Moving with measures ----

TEST_F(BookmarkTest, SetMeasStoresTheMeasureOrThePageThatHoldsIt) {
    // SetMeas on a page bookmark looks for the page of the measure, so the pages have to exist
    // first.
    LayOut();
    struct Case {
        const char* sentence;
        EDTBookmark2012 mark;
        twobyte measure, stored;
    };
    // Measure 6 is in system 3, and page 2 starts with that system, so the page bookmark goes from
    // 1 to 2. Measure 30 is on no page, and the stored page number stays as it was.
    const Case cases[] = {
        {"a measure bookmark takes the measure", MeasureMark(2), 7, 7},
        {"a page bookmark takes the page of the measure", PageMark(1), 6, 2},
        {"a page bookmark stays when no page holds the measure", PageMark(1), 30, 1},
    };
    for (const Case& c : cases) {
        PutMark(1, c.mark);
        TaviBookmark mark(1);
        ASSERT_TRUE(mark.Load()) << c.sentence;
        mark.SetMeas(c.measure);
        EXPECT_EQ(mark.StoredMeasureOrPage(), c.stored) << c.sentence;
        EXPECT_EQ(StoredMark(1).measureOrPage, c.mark.measureOrPage) << c.sentence << ": not committed";
    }
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(BookmarkTest, LastBookmarkForMeasure) {
    PutMark(2, MeasureMark(2));
    PutMark(3, MeasureMark(4));
    PutMark(5, PageMark(5)); // a page bookmark: its page number is no measure
    PutMark(7, MeasureMark(4));
    PutMark(8, MeasureMark(9));
    // Bookmarks 3 and 7 both stand at measure 4, and the lower number is the answer from 4 to 8. A
    // bookmark at the measure itself counts, as 2 shows. For 6 and 8 the answer would be 5 if the
    // page bookmark's page number were taken for a measure.
    const std::pair<twobyte, utwobyte> cases[] = {
        {1, TaviBookmark::kNoBookmark}, {2, 2}, {3, 2}, {4, 3}, {6, 3}, {8, 3}, {9, 8}, {100, 8},
    };
    for (const auto& [measure, expected] : cases)
        EXPECT_EQ(TaviBookmark::GetLastBookMarkForMeasure(measure), expected) << "measure " << measure;
}

TEST_F(BookmarkTest, LastBookmarkForMeasureWithoutBookmarksBeforeIt) {
    // The very first bookmark already lies after the measure asked for. The answer must be
    // kNoBookmark and not the number of that first one.
    PutMark(1, MeasureMark(5));
    PutMark(2, MeasureMark(9));
    EXPECT_EQ(TaviBookmark::GetLastBookMarkForMeasure(1), TaviBookmark::kNoBookmark);
}

// ---- Settings copies ----

TEST_F(BookmarkTest, DependentsAreThePlainNameAndAZeroBlock) {
    PutMark(1, MeasureMark(3), 4, u"^font(Times)^size(12)Coda");
    TaviBookmark mark(1);
    ASSERT_TRUE(mark.Load());

    // Without a buffer the call only tells the size needed. The font and size commands are left
    // out of the copy, which leaves four characters and the terminator, 10 bytes.
    const fourbyte nameBytes = mark.GetSerializedDependentStruct(2, 2, nullptr, 0);
    ASSERT_EQ(nameBytes, 10) << "\"Coda\" and its terminator";
    std::vector<uint8_t> name(size_t(nameBytes), 0xAA);
    EXPECT_EQ(mark.GetSerializedDependentStruct(2, 2, name.data(), nameBytes), nameBytes);
    EXPECT_EQ(TextOf(name), u"Coda");

    // Filled with 0xAA, so that the zeros written by the call can be told from bytes it did not
    // touch.
    std::vector<uint8_t> block(100, 0xAA);
    EXPECT_EQ(mark.GetSerializedDependentStruct(3, 2, block.data(), 100), 72);
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 72), std::vector<uint8_t>(72, 0));
    EXPECT_EQ(block[72], 0xAA) << "nothing written past the block";
    std::vector<uint8_t> small(10, 0xAA);
    // The return value is the full size even when fewer bytes fit, so a caller must not take it
    // for the number written. The buffer is longer than the 4 bytes announced, which lets the next
    // checks see a write beyond them.
    EXPECT_EQ(mark.GetSerializedDependentStruct(3, 2, small.data(), 4), 72);
    EXPECT_EQ(std::vector<uint8_t>(small.begin(), small.begin() + 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(small[4], 0xAA) << "at most size bytes";

    EXPECT_EQ(mark.GetSerializedDependentStruct(4, 2, nullptr, 0), 0) << "the list ends after 3";
}

TEST_F(BookmarkTest, ReadingDependentsSetsTheNameAndIgnoresTheBlock) {
    PutMark(1, MeasureMark(3), 4, u"Verse");
    TaviBookmark mark(1);
    ASSERT_TRUE(mark.Load());
    // The bytes are 0xEE and not zero, so the block would leave a visible trace if it were read
    // into the bookmark.
    const std::vector<uint8_t> zeros(72, 0xEE);
    EXPECT_TRUE(mark.PutSerializedDependentStruct(3, 2, zeros.data(), 72));
    EXPECT_EQ(mark.Name().Text(), u"Verse") << "the block changes nothing";
    EXPECT_EQ(StoredMark(1).measureOrPage, 3);
    EXPECT_FALSE(mark.PutSerializedDependentStruct(4, 2, zeros.data(), 72));

    // The text ends at its terminator, or at the data's end without one.
    std::vector<uint8_t> bytes = TextBytes(u"Outro");
    const std::vector<uint8_t> more = TextBytes(u"XY");
    // The data is now "Outro", a terminator and then "XY" with its own. Reading by size alone
    // would take all nine units; the name has to stop after five.
    bytes.insert(bytes.end(), more.begin(), more.end());
    EXPECT_TRUE(mark.PutSerializedDependentStruct(2, 2, bytes.data(), fourbyte(bytes.size())));
    EXPECT_EQ(mark.Name().Text(), u"Outro");
    bytes = TextBytes(u"Bridge");
    // Leaving off the last two bytes takes away the terminator, so the size must end the text: 14
    // - 2 = 12 bytes, the six units of "Bridge".
    EXPECT_TRUE(mark.PutSerializedDependentStruct(2, 2, bytes.data(), fourbyte(bytes.size() - 2)));
    EXPECT_EQ(mark.Name().Text(), u"Bridge");
    EXPECT_EQ(StoredName(4), u"Verse") << "not committed yet";
    ASSERT_TRUE(mark.Commit());
    EXPECT_EQ(StoredName(4), u"Bridge");
}

TEST_F(BookmarkTest, ABookmarkCopiedIntoAnotherDocumentGetsANameOfItsOwn) {
    PutMark(3, MeasureMark(6), 4, u"Coda");
    TaviBookmark source(3);
    ASSERT_TRUE(source.Load());
    // The size is asked for first because the caller provides the buffer.
    const fourbyte size = source.GetSerializedSize();
    std::vector<uint8_t> blob(size_t(size), 0);
    ASSERT_TRUE(source.GetSerialized(blob.data(), size, 0));

    document = NewScore("Other", 1, 8); // current from now on
    // Text 4 is taken here on purpose. If the copy kept the name number of the source document, it
    // would show "Intro" or overwrite it.
    PutMark(1, MeasureMark(1), 4, u"Intro");
    // Without a number of its own the copy is created by Commit and cannot replace bookmark 1.
    TaviBookmark copy;
    ASSERT_TRUE(copy.PutSerialized(blob.data(), size));
    ASSERT_TRUE(copy.Commit());
    const EDTBookmark2012 stored = StoredMark(copy.GetCmper1());
    EXPECT_EQ(stored.measureOrPage, 6);
    ASSERT_NE(stored.nameID, 4) << "text 4 of this document is another bookmark's name";
    EXPECT_EQ(StoredName(stored.nameID), u"Coda");
    EXPECT_EQ(StoredName(4), u"Intro");
}

TEST_F(BookmarkTest, ABookmarkReadThroughACacheKeepsItsNameAndWritesNothing) {
    PutMark(3, MeasureMark(6), 4, u"Coda");
    TaviBookmark source(3);
    ASSERT_TRUE(source.Load());
    const fourbyte size = source.GetSerializedSize();
    std::vector<uint8_t> blob(size_t(size), 0);
    ASSERT_TRUE(source.GetSerialized(blob.data(), size, 0));

    document = NewScore("Other", 1, 8); // current from now on
    PutMark(1, MeasureMark(1), 4, u"Intro");
    // Made after the second score has become current, so it belongs to that document and not to
    // the source.
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    TaviBookmark scratch;
    // Marks the object as a scratch one: it takes measure and name from the data, while the
    // document must get neither a bookmark nor a text.
    scratch.SetScratch(1);
    ASSERT_EQ(scratch.PutSerializedToCache(blob.data(), size, cache), 1);
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(scratch.StoredMeasureOrPage(), 6);
    EXPECT_EQ(scratch.Name().Text(), u"Coda");
    EXPECT_EQ(StoredName(4), u"Intro") << "the document's text 4 is untouched";
    EXPECT_FALSE(TaviBookmark(2).Load()) << "no bookmark was written";

    const std::vector<uint8_t> zeros(72, 0);
    // The form that goes through a cache has to agree with the plain one: 3 is accepted, and 4 is
    // past the end of the list.
    EXPECT_EQ(scratch.PutSerializedDependentStructToCache(3, 2, zeros.data(), 72, cache), 1);
    EXPECT_EQ(scratch.PutSerializedDependentStructToCache(4, 2, zeros.data(), 72, cache), 0);
}

TEST_F(BookmarkTest, APasteThatLooksForAnEqualBookmarkFindsItInsteadOfAddingAnother) {
    PutMark(3, MeasureMark(6), 4, u"Coda");
    TaviBookmark source(3);
    ASSERT_TRUE(source.Load());
    const fourbyte size = source.GetSerializedSize();
    std::vector<uint8_t> blob(size_t(size), 0);
    ASSERT_TRUE(source.GetSerialized(blob.data(), size, 0));

    document = NewScore("Other", 1, 8);
    // Its number differs from the source's, 1 instead of 3, so the match has to come from the
    // contents: the same measure and the same name.
    PutMark(1, MeasureMark(6), 4, u"Coda"); // the same bookmark is already there
    TaviBookmark target, scratch;
    target.InitNew(-1);
    scratch.SetScratch(1);
    EXPECT_EQ(target.PutAndCommitSerialized(blob.data(), size, 0, 1, 0, &scratch, 1, 0xFFFF, 0), 1);
    EXPECT_EQ(Tavi::pException, nullptr);
    // With bookmark 1 in place, 2 is the first free number, where an added copy would be expected.
    EXPECT_FALSE(TaviBookmark(2).Load()) << "no second bookmark";
}

} // namespace
