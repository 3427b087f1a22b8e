// The page resizer's command, run in the test process on small documents: its options record, the
// page range, shifting and scaling pages, booklet creep, the questions it asks, the texts that span
// several pages, the page format preferences and its errors.
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "Cradlo.h"

#include "host/layout.h"
#include "host/page_text.h"
#include "host/prefs.h"
#include "runtime/Tavi.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/MassEdit.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// The options record is addressed by this tag, Cradlo::kBaseID and kName together. StoreBytes and
// StoredBytes use the same three, so that they write and read the record the plug-in itself uses.
constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
constexpr const char* kName = "Cradmere";
// Each question of the plug-in comes up in this one dialog, whatever it asks, so a scripted answer
// is tied to the dialog and not to a particular question.
constexpr int16_t kQuestionDialog = TaviAlert::kDialogID;
constexpr int16_t kYesButton = 1;
constexpr int16_t kNoButton = 2;

using Bytes = std::vector<uint8_t>;

// The margins and size of a page as stored.
struct Geometry {
    int32_t width, height;
    // Signed as in the page record: left and bottom margins are positive, right and top ones
    // negative. A page with margins of 100 all round reads {100, -100, -100, 100}. The order here
    // differs from the one in which MakeDocument fills the record.
    int16_t left, right, top, bottom;
    bool operator==(const Geometry&) const = default;
};

// Lets a failed EXPECT_EQ on two geometries print their values by name.
std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << " left " << g.left << " right " << g.right << " top " << g.top
               << " bottom " << g.bottom;
}

// Sets the same offset for both horizontal fields, hOffset and hOffsetOdd, so that the text starts
// at the same place on odd and even pages. A text for one page passes that page as first and last.
EDTPageText RangeText(uint16_t first, uint16_t last, int16_t h) {
    EDTPageText record{};
    record.firstPage = first;
    record.lastPage = last;
    record.hOffset = h;
    record.hOffsetOdd = h;
    return record;
}

// Runs the plug-in object directly, without its window. A test usually makes a document, adjusts
// the config that Options or ShiftOptions returns, queues answers to expected questions, calls
// Apply, and then reads the records back. Answers still pending afterwards show how many questions
// were not asked.
class CradmereCommand : public FrameworkTest {
protected:
    // The plug-in was built on the host's main window, so it is destroyed before the base fixture
    // tears down.
    void TearDown() override {
        plugIn.reset();
        FrameworkTest::TearDown();
    }

    // Created on first use and then kept, so several Apply calls in one test work on the same
    // object and its state. A test that needs a fresh plug-in resets the pointer first.
    Cradlo& PlugIn() {
        if (!plugIn) plugIn = std::make_unique<Cradlo>(Host::Get().MainWindow(), Cradlo::kBaseID, 0, kName);
        return *plugIn;
    }

    // A current document of one staff whose pages 1..count hold one system of one measure each,
    // every page 2448 x 3168 with margins of 100.
    int16_t MakeDocument(int16_t count, const std::string& title = "Pages") {
        const int16_t doc = NewScore(title, 1, count);
        for (int16_t number = 1; number <= count; ++number) {
            EDTStaffSystemSpec2005 system{};
            system.startMeas = number;
            // The end measure is exclusive: system 1 runs from measure 1 to 2 and so holds measure
            // 1 alone.
            system.endMeas = int16_t(number + 1);
            system.percent = 100;
            system.staffHeight = kStandardStaffHeight;
            Put(doc, tag::StaffSystem, Key(uint16_t(number)), system);
            EDTPageSpec page{};
            page.height = 3168;
            page.width = 2448;
            // Page n starts with system n, and system n holds measure n. Tests rely on this when
            // they change system 2 to affect page 2.
            page.firstSystem = number;
            page.top = -100;
            page.left = 100;
            page.bottom = 100;
            page.right = -100;
            page.percent = 100;
            Put(doc, tag::Page, Key(uint16_t(number)), page);
        }
        EXPECT_TRUE(Host::Get().SetCurrentDocument(doc));
        // The helpers below read and write this document unless told otherwise. A second call
        // moves them to the new document, while the earlier one stays open and can still be read
        // by its number.
        document = doc;
        return doc;
    }

    // A document number of 0 stands for the one made last.
    EDTPageSpec PageRecord(int16_t page, int16_t doc = 0) const {
        return Get<EDTPageSpec>(doc ? doc : document, tag::Page, Key(uint16_t(page)));
    }
    // Reads the record, lets the callback change it and writes it back whole. The callback is a
    // plain function pointer, so a lambda passed here cannot capture anything.
    void ChangePage(int16_t page, void (*change)(EDTPageSpec&)) {
        EDTPageSpec record = PageRecord(page);
        change(record);
        Put(document, tag::Page, Key(uint16_t(page)), record);
    }
    Geometry GeometryOf(int16_t page, int16_t doc = 0) const {
        const EDTPageSpec p = PageRecord(page, doc);
        return {int32_t(p.width), int32_t(p.height), p.left, p.right, p.top, p.bottom};
    }
    std::vector<int32_t> Widths(int16_t count) const {
        std::vector<int32_t> widths;
        for (int16_t page = 1; page <= count; ++page)
            widths.push_back(int32_t(PageRecord(page).width));
        return widths;
    }
    // A page text with a text block of its own (numbered after the key).
    void PutText(uint16_t page, uint16_t inci, EDTPageText record) {
        // Gives each text its own block: page 4, inci 0 gets block 41, and page 0, inci 1 gets
        // block 2. The numbers stay distinct as long as a page has no more than ten texts.
        record.textBlock = uint16_t(10 * page + inci + 1);
        PutBlockText(document, record.textBlock, u"text");
        Put(document, tag::PageText, Key(page, inci), record);
    }
    int16_t TextOffset(uint16_t page, uint16_t inci) const {
        return Get<EDTPageText>(document, tag::PageText, Key(page, inci)).hOffset;
    }

    // A record of the document as a view sees it (zero when absent).
    template <class T> T InView(int16_t view, uint32_t tag, uint16_t number) const {
        T record{};
        // Copies no more than the record type holds; a shorter stored record leaves the remaining
        // fields at zero.
        if (const auto bytes = Host::Get().GetRecordInView(document, view, tag, Key(number)))
            std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof(T)));
        return record;
    }

    // The options a user without stored options gets, read in the current document.
    CradloConfig& Options() {
        // Returns a reference to the plug-in's own config, not a copy, so what a test writes into
        // it is what the next Apply works with. A document should be current first, since the
        // defaults are taken from its pages.
        PlugIn().ReadConfig();
        return PlugIn().Config();
    }
    // Options that shift every page onto 2600 x 3300 with a margin of 72 and a top margin of 144.
    CradloConfig& ShiftOptions() {
        // Leaves the method and the pages at their defaults, which are shifting and all pages. On
        // MakeDocument's pages the content is 2448 - 200 = 2248 wide and 3168 - 200 = 2968 high.
        // Shifting keeps that size, so the opposite margins become 2600 - 72 - 2248 = 280 and 3300
        // - 144 - 2968 = 188.
        CradloConfig& config = Options();
        config.newWidth = 2600;
        config.newHeight = 3300;
        config.margin = 72;
        config.setTop = 1;
        config.top = 144;
        return config;
    }
    // The apply action of the window.
    void Apply() {
        bool dismissed = false;
        PlugIn().OnGo(nullptr, dismissed);
    }

    static simhost::ScriptedUser& User() { return simhost::Dialogs::Get().User(); }
    // Queues one button press for the next question. Queueing more than are needed is a way to
    // count: what is left in Pending was not asked for.
    static void Answer(int16_t button) { User().In(kQuestionDialog).Press(button); }
    // Whether the question was asked (asking stores its remembered answer).
    static bool Asked(twobyte question) {
        // With no buffer and a size of 0 the call reports the size of the stored record; a result
        // above 0 means that the record exists.
        return TaviUtil::ZEPH_GetSettings(TaviAlert::kRecordTag, question, nullptr, 0, TaviAlert::kRecordName,
                                          nullptr) > 0;
    }
    static void StoreBytes(const Bytes& bytes) {
        ASSERT_TRUE(
            TaviUtil::ZEPH_PutSettings(kOptionsTag, Cradlo::kBaseID, bytes.data(), fourbyte(bytes.size()), kName, 0));
    }
    static Bytes StoredBytes() {
        // Asks for the size first and then reads that many bytes. A missing record gives an empty
        // vector.
        const fourbyte size = TaviUtil::ZEPH_GetSettings(kOptionsTag, Cradlo::kBaseID, nullptr, 0, kName, nullptr);
        Bytes bytes(size_t(size > 0 ? size : 0));
        if (size > 0) TaviUtil::ZEPH_GetSettings(kOptionsTag, Cradlo::kBaseID, bytes.data(), size, kName, nullptr);
        return bytes;
    }

    std::unique_ptr<Cradlo> plugIn;
    int16_t document = 0;
};

// ---- Options ----

TEST_F(CradmereCommand, WithoutStoredOptionsTheDefaultsComeFromPageOneAndTheLastPage) {
    MakeDocument(4);
    // Page 1 is made different from the others in size, left margin and top margin, so the checks
    // below show that the defaults come from it and not from a page further on.
    ChangePage(1, [](EDTPageSpec& p) {
        p.width = 2000;
        p.height = 3000;
        p.left = 50;
        p.top = -60;
    });
    const CradloConfig& config = Options();
    EXPECT_EQ(config.recordSize, 66);
    EXPECT_EQ(config.changeSize, 1);
    EXPECT_EQ(int32_t(config.newWidth), 2000);
    EXPECT_EQ(int32_t(config.newHeight), 3000);
    EXPECT_EQ(config.margin, 50);
    EXPECT_EQ(config.top, 60) << "a positive distance";
    EXPECT_EQ(config.contentPercentRounded, 100);
    EXPECT_EQ(config.pagePercentRounded, 100);
    EXPECT_EQ(float(config.contentPercent), 100.0f);
    EXPECT_EQ(float(config.pagePercent), 100.0f);
    EXPECT_EQ(config.creepFirst, 384);
    EXPECT_EQ(config.creepPerSheet, 192);
    EXPECT_EQ(config.pages, CradloConfig::kAllPages);
    EXPECT_EQ(config.fromPage, 1);
    EXPECT_EQ(config.toPage, 4);
    EXPECT_EQ(config.method, CradloConfig::kShift);
    EXPECT_EQ(config.updatePageFormat, 0);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(CradmereCommand, WithoutPagesTheDefaultsAreLetterWithThreeQuarterInchMargins) {
    // Built without MakeDocument, so there are no page records to take defaults from. The fallback
    // is 2448 x 3168 EVPU; at 288 EVPU to the inch that is 8.5 x 11 inches, and 216 is three
    // quarters of an inch.
    document = NewScore("No pages", 1, 2);
    const CradloConfig& config = Options();
    EXPECT_EQ(int32_t(config.newWidth), 2448);
    EXPECT_EQ(int32_t(config.newHeight), 3168);
    EXPECT_EQ(config.margin, 216);
    EXPECT_EQ(config.top, 216);
    EXPECT_EQ(config.toPage, 1);
    EXPECT_EQ(Tavi::pException, nullptr) << "a page that does not load is no error here";
}

TEST_F(CradmereCommand, StoredRecordsAreReadOverZerosAndShortOnesGetTheirFloatPercentages) {
    MakeDocument(2);
    struct {
        const char* sentence;
        size_t size;
        float content, page;
        int16_t creepFirst;
    } const cases[] = {
        {"a 58-byte record makes its floats from the rounded percentages", 58, 90.0f, 80.0f, 500},
        {"a shorter record reads its missing bytes as 0", 40, 90.0f, 80.0f, 500},
        {"a 66-byte record keeps its floats", 66, 90.5f, 79.25f, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        CradloConfig stored{};
        stored.recordSize = 12; // a wrong size word is not trusted
        stored.contentPercentRounded = 90;
        stored.pagePercentRounded = 80;
        stored.creepFirst = 500;
        stored.updatePageFormat = 1;
        stored.contentPercent = 90.5f;
        stored.pagePercent = 79.25f;
        Bytes bytes(sizeof stored);
        std::memcpy(bytes.data(), &stored, sizeof stored);
        // Cutting the record to 58 bytes drops the two floats at its end, so 90.5 and 79.25 are
        // lost and the rounded 90 and 80 have to stand in. Cutting it to 40 also drops
        // updatePageFormat, which then reads as 0, while creepFirst lies early enough to survive.
        bytes.resize(c.size);
        StoreBytes(bytes);

        const CradloConfig& config = Options();
        EXPECT_EQ(config.recordSize, 66);
        EXPECT_EQ(float(config.contentPercent), c.content);
        EXPECT_EQ(float(config.pagePercent), c.page);
        EXPECT_EQ(config.creepFirst, c.creepFirst);
        EXPECT_EQ(config.updatePageFormat, c.size > 56 ? 1 : 0);
        // The default for changeSize is 1 and the stored record holds 0, so a default showing
        // through would be noticed here.
        EXPECT_EQ(config.changeSize, 0) << "stored options are not mixed with the defaults";
    }
}

TEST_F(CradmereCommand, WrittenOptionsAreTheWhole66ByteRecord) {
    MakeDocument(2);
    CradloConfig& config = Options();
    // The percentage is a float at the end of the record and the creep switch lies before it, so a
    // record written too short or from stale values would not match the config.
    config.pagePercent = 55.5f;
    config.creep = 1;
    PlugIn().WriteConfig();
    const Bytes stored = StoredBytes();
    ASSERT_EQ(stored.size(), 66u);
    EXPECT_EQ(std::memcmp(stored.data(), &config, 66), 0);
}

// ---- Booklet creep ----

TEST_F(CradmereCommand, CreepGrowsFromTheOuterToTheInnerSheetsOfASignature) {
    // Creep is set in EFIX and returned in EVPU, 64 to one: 384 gives 6 for the first sheet and
    // 192 adds 3 for each sheet further in. In twelve pages the sheets hold pages 1, 2, 11, 12,
    // then 3, 4, 9, 10, then 5 to 8, which gives 6, 9 and 12. Without outer creep the outermost
    // sheet gets 0 and the next one starts at 6.
    MakeDocument(1);
    struct {
        const char* sentence;
        twobyte lastPage, noOuterCreep, fromRange, from, to;
        std::vector<twobyte> creep; // pages 1, 2, ...
    } const cases[] = {
        {"twelve pages make one signature of three sheets", 12, 0, 0, 0, 0, {6, 6, 9, 9, 12, 12, 12, 12, 9, 9, 6, 6}},
        {"the outermost sheet can go without creep", 12, 1, 0, 0, 0, {0, 0, 6, 6, 9, 9, 9, 9, 6, 6, 0, 0}},
        {"ten pages are folded as twelve", 10, 0, 0, 0, 0, {6, 6, 9, 9, 12, 12, 12, 12, 9, 9}},
        {"a from-to range of six pages makes signatures of eight from its first page",
         20,
         0,
         1,
         3,
         8,
         {6, 6, 6, 6, 9, 9, 9, 9, 6, 6, 6, 6}},
        {"a from-to range of five pages is rounded up to eight as well",
         20,
         0,
         1,
         3,
         7,
         {6, 6, 6, 6, 9, 9, 9, 9, 6, 6, 6, 6}},
        {"a from-to range that ends before it starts has no signature", 12, 0, 1, 8, 2, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // The options are not read from a document here. Each field that differs between cases is
        // set again, so no case inherits a value from the one before.
        CradloConfig& config = PlugIn().Config();
        config.creepFirst = 384;
        config.creepPerSheet = 192;
        config.noOuterCreep = c.noOuterCreep;
        config.signaturesFromRange = c.fromRange;
        config.fromPage = c.from;
        config.toPage = c.to;
        std::vector<twobyte> creep;
        // The vector may run past the range. For pages 3 to 8 the signature covers 3 to 10: 3, 4,
        // 9 and 10 are its outer sheet with 6, and 5 to 8 its inner one with 9. Pages 1 and 2
        // count as the end of a signature before it, and 11 and 12 as the start of the next, so
        // they get 6 too.
        for (twobyte page = 1; page <= twobyte(c.creep.size()); ++page) {
            // Starts at a value that counts as right-hand, so a left-hand page passes only if the
            // call sets it to 0.
            twobyte rightHand = -1;
            creep.push_back(PlugIn().GetSignatureOffset(page, c.lastPage, rightHand));
            // In a from-to range the first page is a right-hand one, whatever its number. With a
            // range from 3, page 3 gives 8 % 2 = 0 and is right-hand, and page 4 gives 9 % 2 = 1
            // and is left-hand. Otherwise odd pages are right-hand.
            const bool right = c.fromRange ? (page - c.from + 8) % 2 == 0 : page % 2 == 1;
            // A range that ends before it starts has no signature, so there is no side to check;
            // only the creep of 0 counts.
            if (c.to >= c.from) {
                EXPECT_EQ(rightHand != 0, right) << page;
            }
        }
        EXPECT_EQ(creep, c.creep);
    }
}

TEST_F(CradmereCommand, CreepIsRoundedToTheNearestEvpu) {
    MakeDocument(1);
    // The outer sheet of four pages gets the first sheet's creep: 64 EFIX make one EVPU.
    struct {
        const char* sentence;
        twobyte efix, evpu;
    } const cases[] = {
        {"just under half an EVPU", 31, 0},
        {"half an EVPU rounds up", 32, 1},
        {"just under one and a half", 95, 1},
        {"one and a half rounds up", 96, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        PlugIn().Config().creepFirst = c.efix;
        twobyte rightHand = 0;
        // Page 1 of four lies on the outer sheet, so creepFirst alone decides the result. 95 / 64
        // is about 1.48 and gives 1; 96 / 64 is exactly 1.5 and gives 2.
        EXPECT_EQ(PlugIn().GetSignatureOffset(1, 4, rightHand), c.evpu);
    }
}

TEST_F(CradmereCommand, CreepWidensTheInnerMarginAndNarrowsTheOuterOneUnlessOnlyOneMarginMoves) {
    struct {
        const char* sentence;
        twobyte oneMargin;
        Geometry page1, page2;
    } const cases[] = {
        {"the content moves away from the growing margin",
         0,
         {2448, 3168, 94, -106, -100, 100},
         {2448, 3168, 106, -94, -100, 100}},
        {"or only the growing margin changes",
         1,
         {2448, 3168, 100, -106, -100, 100},
         {2448, 3168, 106, -100, -100, 100}},
    };
    // Four pages fold into a single sheet, so each gets 384 / 64 = 6. With both margins moving,
    // page 1 has 94 and 106, and its content keeps its width of 2248. With one margin moving it
    // has 100 and 106, and the content shrinks to 2242. Even pages mirror this.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        MakeDocument(4, c.sentence);
        CradloConfig& config = Options();
        config.method = CradloConfig::kScale;
        config.changeSize = 0; // nothing but the creep
        config.creep = 1;
        config.creepOneMargin = c.oneMargin;
        Apply();
        EXPECT_EQ(GeometryOf(1), c.page1);
        EXPECT_EQ(GeometryOf(2), c.page2);
        EXPECT_EQ(GeometryOf(3), c.page1) << "four pages: one sheet inside the other, 6 EVPU each";
        EXPECT_EQ(GeometryOf(4), c.page2);
    }
}

// ---- Shift and scale ----

TEST_F(CradmereCommand, ShiftPutsTheMarginOnTheOuterSideOfFacingPagesOrOnTheLeftOfEvery) {
    struct {
        const char* sentence;
        twobyte marginIsLeft, changeSize;
        Geometry odd, even;
    } const cases[] = {
        {"facing pages: the margin is left on odd pages and right on even ones",
         0,
         1,
         {2600, 3300, 72, -280, -144, 188},
         {2600, 3300, 280, -72, -144, 188}},
        {"the margin can go left on every page",
         1,
         1,
         {2600, 3300, 72, -280, -144, 188},
         {2600, 3300, 72, -280, -144, 188}},
        {"without a new size the pages keep theirs",
         0,
         0,
         {2448, 3168, 72, -128, -144, 56},
         {2448, 3168, 128, -72, -144, 56}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Each case gets a new document, because the previous run has already changed the pages of
        // the old one.
        MakeDocument(2, c.sentence);
        CradloConfig& config = ShiftOptions();
        config.marginIsLeft = c.marginIsLeft;
        config.changeSize = c.changeSize;
        // Without a new size the same content of 2248 x 2968 stays on 2448 x 3168, so the
        // remaining margins are 2448 - 72 - 2248 = 128 and 3168 - 144 - 2968 = 56.
        Apply();
        EXPECT_EQ(GeometryOf(1), c.odd);
        EXPECT_EQ(GeometryOf(2), c.even);
        // Both pages are changed in one undo step, named with the range that was run.
        EXPECT_EQ(Host::Get().UndoSteps(document), std::vector<std::u16string>{u"Cradmere 1-2"});
    }
}

TEST_F(CradmereCommand, TheRunKeepsToThePagesItsOptionsAskFor) {
    const std::vector<int32_t> none{2448, 2448, 2448, 2448};
    struct {
        const char* sentence;
        twobyte pages, from, to, shownPage;
        std::vector<int32_t> widths;
    } const cases[] = {
        {"the current page of the page view", CradloConfig::kCurrentPage, 0, 0, 3, {2448, 2448, 2600, 2448}},
        {"a page shown past the last page is passed over", CradloConfig::kCurrentPage, 0, 0, 6, none},
        {"all pages", CradloConfig::kAllPages, 0, 0, 3, {2600, 2600, 2600, 2600}},
        {"a from-to range", CradloConfig::kFromTo, 2, 3, 3, {2448, 2600, 2600, 2448}},
        {"a from-to range is cut to the document's pages", CradloConfig::kFromTo, -5, 99, 3, {2600, 2600, 2600, 2600}},
        {"a from-to range that ends before it starts", CradloConfig::kFromTo, 3, 2, 3, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        MakeDocument(4, c.sentence);
        // The shown page matters for the current-page rows alone. The others show page 3 as well,
        // to prove that their own range decides.
        ASSERT_TRUE(Host::Get().SetViewState(document, {.pageView = true, .currentPage = c.shownPage, .path = {}}));
        CradloConfig& config = ShiftOptions();
        config.pages = c.pages;
        config.fromPage = c.from;
        config.toPage = c.to;
        Apply();
        EXPECT_EQ(Widths(4), c.widths);
        // A run that finds no page to work on is not an error: the backward range and the page
        // past the end leave the document as it was and show nothing.
        EXPECT_TRUE(Host::Get().Alerts().empty());
    }
}

TEST_F(CradmereCommand, TheUndoStepNamesThePagesRun) {
    struct {
        twobyte pages, from, to;
        std::u16string undo;
        int64_t steps; // of the mass edit: one per page
    } const cases[] = {
        {CradloConfig::kCurrentPage, 0, 0, u"Cradmere 3", 1},
        {CradloConfig::kAllPages, 0, 0, u"Cradmere 1-4", 4},
        {CradloConfig::kFromTo, 2, 3, u"Cradmere 2-3", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        MakeDocument(4);
        ASSERT_TRUE(Host::Get().SetViewState(document, {.pageView = true, .currentPage = 3, .path = {}}));
        CradloConfig& config = ShiftOptions();
        config.pages = c.pages;
        config.fromPage = c.from;
        config.toPage = c.to;
        Apply();
        EXPECT_EQ(Host::Get().UndoSteps(document), std::vector<std::u16string>{c.undo});
        ASSERT_FALSE(simhost::MassEdits().empty());
        // The last mass edit is the one of this case's run. Its total follows the number of pages
        // run, not the number in the document: pages 2 to 3 of four give 2.
        EXPECT_EQ(simhost::MassEdits().back().total, c.steps);
        EXPECT_TRUE(simhost::MassEdits().back().ended);
        EXPECT_FALSE(simhost::MassEdits().back().stopped);
    }
}

TEST_F(CradmereCommand, TheCurrentPageOutsideThePageViewIsNoPageAtAll) {
    MakeDocument(3);
    ASSERT_TRUE(Host::Get().SetViewState(document, {.pageView = false, .currentPage = 2, .path = {}}));
    const nlohmann::json before = simhost::DocumentJson(document);
    ShiftOptions().pages = CradloConfig::kCurrentPage;
    // Called directly instead of through Apply, so that the return value can be checked: having no
    // page to run counts as success.
    EXPECT_TRUE(PlugIn().ProcessDocumentPages());
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_TRUE(simhost::MassEdits().empty()) << "no page: no mass edit either";
}

TEST_F(CradmereCommand, TheUndoTextTakesThePageRangeAsFarAsItFits) {
    MakeDocument(4);
    CradloConfig& config = Options();
    config.pages = CradloConfig::kFromTo;
    config.fromPage = 2;
    config.toPage = 3;
    struct {
        size_t size;
        std::u16string text;
    } const cases[] = {
        {64, u"Cradmere 2-3"}, {12, u"Cradmere 2-"}, {11, u"Cradmere 2"}, {10, u"Cradmere"}, {5, u"Crad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The buffer is filled with a non-zero value, so a missing terminator would show as extra
        // characters in the string read back.
        std::vector<eUniChar16> buffer(c.size, 0x7777);
        // The size counts the terminating zero. Twelve units leave room for the eleven characters
        // of "Cradmere 2-", and eleven for "Cradmere 2". Ten would have room for the space after
        // the name as well, but the text then ends at the name, without a trailing space.
        PlugIn().GetUndoString(buffer.data(), c.size, EREGION{}, 0);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())), c.text);
    }
}

// ---- Texts over several pages ----

TEST_F(CradmereCommand, ContentScaledPagesScaleTheTextsSpanningThemWithoutAsking) {
    MakeDocument(6);
    // Texts that cover a range of pages are stored under page 0 and told apart by their inci; a
    // page's own text is stored under its page number.
    PutText(0, 0, RangeText(3, 5, 10)); // shows on the pages run
    PutText(0, 1, RangeText(1, 2, 10)); // does not
    PutText(4, 0, RangeText(4, 4, 10)); // a page's own text
    PutText(1, 0, RangeText(1, 1, 10)); // on a page not run
    CradloConfig& config = ShiftOptions();
    config.pages = CradloConfig::kFromTo;
    config.fromPage = 3;
    config.toPage = 5;
    config.scaleContent = 1;
    config.contentPercent = 90.0f;
    Apply();
    // 10 x 0.9 = 9 for the text that spans pages 3 to 5 and for page 4's own text. The other two
    // lie wholly on pages that were not run and keep 10.
    EXPECT_EQ(TextOffset(0, 0), 9);
    EXPECT_EQ(TextOffset(0, 1), 10);
    EXPECT_EQ(TextOffset(4, 0), 9);
    EXPECT_EQ(TextOffset(1, 0), 10);
    // Each page run was scaled by the same 90 percent, so there is one factor for the spanning
    // text and nothing to ask.
    EXPECT_FALSE(Asked(Cradlo::kMixedFactorsAlertID));
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(4)).percent, 90);
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(2)).percent, 100);
}

TEST_F(CradmereCommand, PagesScaledByDifferentFactorsAskBeforeTheSpanningTextsAreScaledByTheFirst) {
    struct {
        const char* sentence;
        int16_t answer;
        int16_t offset;
    } const cases[] = {
        {"yes scales them by the first page's factor", kYesButton, 8},
        {"no leaves them", kNoButton, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        MakeDocument(2, c.sentence);
        ChangePage(1, [](EDTPageSpec& p) { p.width = 2500; }); // factor 0.8
        ChangePage(2, [](EDTPageSpec& p) { p.width = 4000; }); // factor 0.5
        PutText(0, 0, RangeText(1, 2, 10));
        CradloConfig& config = Options();
        config.method = CradloConfig::kScale;
        config.newWidth = 2000;
        config.newHeight = 3000;
        // Both cases use the same plug-in, so the second also shows that the yes given in the
        // first was not kept for the next apply.
        Answer(c.answer);
        Apply();
        EXPECT_EQ(User().Pending(), 0u) << "asked once";
        // The first page's factor is 2000 / 2500 = 0.8, which takes the offset from 10 to 8. Page
        // 2's factor of 0.5 would have given 5.
        EXPECT_EQ(TextOffset(0, 0), c.offset);
        // The question concerns the spanning texts alone; both pages are resized whatever the
        // answer.
        EXPECT_EQ(Widths(2), (std::vector<int32_t>{2000, 2000}));
    }
}

TEST_F(CradmereCommand, APageWithoutWidthGivesNoFactor) {
    MakeDocument(3);
    // A width of 0 cannot be divided into the new width. Pages 2 and 3 give 1224 / 2448 = 0.5
    // each, so the page without a factor must not count as a different one and raise the question.
    ChangePage(1, [](EDTPageSpec& p) { p.width = 0; });
    PutText(0, 0, RangeText(1, 3, 10));
    CradloConfig& config = Options();
    config.method = CradloConfig::kScale;
    config.newWidth = 1224; // half the other pages' width
    config.newHeight = 1584;
    Apply();
    EXPECT_EQ(TextOffset(0, 0), 5) << "the factor the other pages share";
    EXPECT_FALSE(Asked(Cradlo::kMixedFactorsAlertID));
    EXPECT_EQ(int32_t(PageRecord(1).width), 0);
    EXPECT_EQ(int32_t(PageRecord(2).width), 1224);
}

// ---- Questions ----

TEST_F(CradmereCommand, ReducedPagesAreAskedAboutOnceAndLeftAloneOnNo) {
    struct {
        const char* sentence;
        int16_t answer;
        std::vector<int32_t> widths;
        bool holds;
    } const cases[] = {
        {"no leaves the reduced pages as they were", kNoButton, {2600, 2448, 2448, 2600}, false},
        {"yes makes them hold their margins and resizes them", kYesButton, {2600, 2600, 2600, 2600}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        MakeDocument(4, c.sentence);
        for (const int16_t page : {2, 3})
            ChangePage(page, [](EDTPageSpec& p) { p.percent = 80; });
        ShiftOptions();
        // Two answers are queued although one is expected. The one left over proves that page 3
        // was handled by the answer given for page 2.
        Answer(c.answer);
        Answer(c.answer);
        Apply();
        EXPECT_EQ(User().Pending(), 1u) << "one question for both pages";
        // Removes the leftover answer, which the next case would otherwise use up first.
        User().Clear();
        EXPECT_EQ(Widths(4), c.widths);
        // Page 3 is the second of the reduced pages, so this flag shows that the single yes was
        // applied beyond the page that was asked about.
        EXPECT_EQ((PageRecord(3).flags & kPageHoldMargins) != 0, c.holds);
    }
}

TEST_F(CradmereCommand, NoToScalingSystemsThatCannotBeScaledEndsTheRun) {
    MakeDocument(4);
    auto system = Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(2));
    // A system at 80 percent instead of 100 is what makes the plug-in ask; the system on page 2 is
    // the only such one here.
    system.percent = 80;
    Put(document, tag::StaffSystem, Key(2), system);
    CradloConfig& config = ShiftOptions();
    config.scaleContent = 1;
    config.contentPercent = 90.0f;
    Answer(kNoButton);
    Apply();
    EXPECT_EQ(User().Pending(), 0u);
    // Page 1 was finished before the question came and keeps its new size; pages 2 to 4 are
    // untouched. Unlike a failed save, a No does not take back what was done, and no alert is
    // shown.
    EXPECT_EQ(Widths(4), (std::vector<int32_t>{2600, 2448, 2448, 2448}));
    ASSERT_FALSE(simhost::MassEdits().empty());
    EXPECT_TRUE(simhost::MassEdits().back().stopped);
    EXPECT_TRUE(Host::Get().Alerts().empty());
}

TEST_F(CradmereCommand, YesToScalingSystemsThatCannotBeScaledHoldsForTheRestOfTheApply) {
    MakeDocument(4);
    for (const uint16_t number : {2, 3}) {
        auto system = Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(number));
        system.percent = 80;
        Put(document, tag::StaffSystem, Key(number), system);
    }
    CradloConfig& config = ShiftOptions();
    config.scaleContent = 1;
    config.contentPercent = 90.0f;
    Answer(kYesButton);
    Answer(kYesButton);
    Apply();
    // Page 3 has a system at 80 percent too, and the second answer is still queued, so the first
    // yes covered it.
    EXPECT_EQ(User().Pending(), 1u) << "asked for page 2 only";
    EXPECT_EQ(Widths(4), (std::vector<int32_t>{2600, 2600, 2600, 2600}));
    // After the yes the system is scaled from the percentage it had: 80 x 0.9 = 72.
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(3)).percent, 72);

    // The next apply asks again.
    Apply();
    // The systems are still not at 100 percent, so the new run has to ask. It takes the answer
    // left over from the first apply, which shows that a yes lasts for one apply.
    EXPECT_EQ(User().Pending(), 0u);
}

TEST_F(CradmereCommand, SystemsThatCannotBeScaledAreAskedAboutOnlyWhenTheyWouldBeScaled) {
    // Page 2's systems cannot be scaled; a No would end the run at page 2. Only shifting with
    // scaled content or scaling through the systems asks.
    struct {
        const char* sentence;
        twobyte method, scaleContent, reduceThroughPercent;
        bool asked;
    } const cases[] = {
        {"shift without scaling the content", CradloConfig::kShift, 0, 0, false},
        {"shift scaling the content", CradloConfig::kShift, 1, 0, true},
        {"scale through the page percentage", CradloConfig::kScale, 0, 1, false},
        {"scale through the systems", CradloConfig::kScale, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Starts each case with a new plug-in, so that nothing it kept from an earlier run can
        // decide whether the question comes up.
        plugIn.reset();
        MakeDocument(4, c.sentence);
        auto system = Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(2));
        system.percent = 80;
        Put(document, tag::StaffSystem, Key(2), system);
        CradloConfig& config = ShiftOptions();
        config.method = c.method;
        config.scaleContent = c.scaleContent;
        config.contentPercent = 90.0f;
        config.reduceThroughPercent = c.reduceThroughPercent;
        // The same No is queued in each case. Where the question is not asked it stays pending and
        // the run reaches page 4; where it is asked, the run ends at page 2.
        Answer(kNoButton);
        Apply();
        EXPECT_EQ(User().Pending(), c.asked ? 0u : 1u);
        EXPECT_EQ(Widths(4)[3], c.asked ? 2448 : 2600) << "a No ends the run before the last page";
        User().Clear();
    }
}

TEST_F(CradmereCommand, ScalingWithoutAChangeOfSizeLeavesThePagesAlone) {
    MakeDocument(2);
    CradloConfig& config = ShiftOptions();
    config.method = CradloConfig::kScale;
    // The config still holds the new size of 2600 x 3300 and the margin of 72. Scaling uses
    // neither while the size change is off.
    config.changeSize = 0;
    Apply();
    EXPECT_EQ(GeometryOf(1), (Geometry{2448, 3168, 100, -100, -100, 100}));
    EXPECT_EQ(GeometryOf(2), (Geometry{2448, 3168, 100, -100, -100, 100}));
    EXPECT_TRUE(Host::Get().Alerts().empty());
}

TEST_F(CradmereCommand, ResetAlertsForgetsTheAnswersOfItsOwnQuestions) {
    MakeDocument(1);
    // Stored in place of real answers, so no run and no dialog is needed before the reset.
    const TaviAlertRecord remembered{1, TaviAlert::kYes};
    for (const twobyte question :
         {Cradlo::kReducedPageAlertID, Cradlo::kUnscalableAlertID, Cradlo::kMixedFactorsAlertID, twobyte(21003)})
        ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(TaviAlert::kRecordTag, question, &remembered, sizeof remembered,
                                               TaviAlert::kRecordName, 0));
    PlugIn().ResetAlerts();
    EXPECT_FALSE(Asked(Cradlo::kReducedPageAlertID));
    EXPECT_FALSE(Asked(Cradlo::kUnscalableAlertID));
    EXPECT_FALSE(Asked(Cradlo::kMixedFactorsAlertID));
    EXPECT_TRUE(Asked(21003)) << "another question's answer stays";
}

// ---- Page format preferences ----

TEST_F(CradmereCommand, ThePageFormatOfTheViewTheRunIsInTakesTheNewGeometry) {
    // Record 0 of the page format preferences belongs to the score and record 1 to the parts. The
    // first run works in the score, so record 1 is compared byte for byte to show that it stays as
    // it was.
    MakeDocument(2);
    auto misc = Get<EDTMiscDocPrefs>(document, tag::MiscDocPrefs, Key(0));
    // The two values are chosen so that rounding shows: 101 x 0.9 = 90.9 and 201 x 0.9 = 180.9
    // would become 90 and 180 if they were cut off.
    misc.scoreSystem2 = 101;
    misc.partsSystem2 = 201;
    Put(document, tag::MiscDocPrefs, Key(0), misc);
    const auto partsBefore = Get<EDTPageFormatPrefs>(document, tag::PageFormatPrefs, Key(1));
    CradloConfig& config = ShiftOptions();
    config.updatePageFormat = 1;
    config.scaleContent = 1;
    config.contentPercent = 90.0f;
    Apply();

    const auto score = Get<EDTPageFormatPrefs>(document, tag::PageFormatPrefs, Key(0));
    EXPECT_EQ(int32_t(score.pageWidth), 2600);
    EXPECT_EQ(int32_t(score.pageHeight), 3300);
    EXPECT_EQ(score.facingPages, 1);
    // The preferences take the geometry of facing pages: the margin of 72 on the left, and on the
    // right, as -72, for the facing page.
    EXPECT_EQ(score.margins[1], 72);
    EXPECT_EQ(score.facingMargins[3], -72);
    EXPECT_EQ(Get<EDTMiscDocPrefs>(document, tag::MiscDocPrefs, Key(0)).scoreSystem2, 91) << "101 x 0.9, rounded";
    const auto partsAfter = Get<EDTPageFormatPrefs>(document, tag::PageFormatPrefs, Key(1));
    EXPECT_EQ(std::memcmp(&partsBefore, &partsAfter, sizeof partsBefore), 0);

    // In a part the parts' format changes and the score's stays.
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    // The new part gets page records of its own, committed while it is the current part, so that
    // the second run has pages to work on.
    for (uint16_t number = 1; number <= 2; ++number) {
        TaviPage page(TaviPage::kNoPage);
        page.SetCmper1(number);
        page.Init(0);
        // Assigns the record's fields alone, so the key set above stays. The copied record is that
        // of page 1 and names system 1, which is why the first system is set after the copy.
        static_cast<EDTPageSpec&>(page) = PageRecord(1);
        page.firstSystem = int16_t(number);
        ASSERT_TRUE(page.Commit());
    }
    config.newWidth = 2000;
    // With the margin on the left of every page there are no facing pages, so facingPages must
    // come out as 0 for the parts.
    config.marginIsLeft = 1;
    Apply();
    // Read in the part's view, as the run wrote them.
    const auto parts = InView<EDTPageFormatPrefs>(part, tag::PageFormatPrefs, 1);
    EXPECT_EQ(int32_t(parts.pageWidth), 2000);
    EXPECT_EQ(parts.facingPages, 0);
    EXPECT_EQ(InView<EDTMiscDocPrefs>(part, tag::MiscDocPrefs, 0).partsSystem2, 181) << "201 x 0.9, rounded";
    EXPECT_EQ(int32_t(InView<EDTPageFormatPrefs>(part, tag::PageFormatPrefs, 0).pageWidth), 2600);
}

// ---- Errors ----

TEST_F(CradmereCommand, AFailedPageCommitIsShownAndEndsTheRunWithItsEditCancelled) {
    MakeDocument(3);
    const nlohmann::json before = simhost::DocumentJson(document);
    ShiftOptions();
    // The second save of a page record fails, so page 1 is already written by then and the run has
    // something to take back.
    Host::Get().FailCall("FX_SaveEData", tag::Page, 2);
    Apply();
    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    // The record's own save reports first (the first error wins).
    const std::u16string text = Host::Get().Alerts()[0].text;
    EXPECT_NE(text.find(u": The record 'SOPS' could not be saved."), std::u16string::npos) << "page records";
    // Page 1 was resized before page 2 failed: the cancelled edit takes it back.
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    // A cancelled edit must leave no undo step behind, or the user could undo a change that is not
    // there.
    EXPECT_TRUE(Host::Get().UndoSteps(document).empty());
    ASSERT_FALSE(simhost::MassEdits().empty());
    EXPECT_TRUE(simhost::MassEdits().back().stopped);
    EXPECT_EQ(Tavi::pException, nullptr) << "shown once and gone";
}

TEST_F(CradmereCommand, APageFailingInAPartCancelsTheRunOverEveryPart) {
    MakeDocument(2);
    for (const char* name : {"Flute", "Oboe"}) {
        ASSERT_TRUE(Host::Get().SetCurrentPart(document, Host::Get().AddPart(document, name)));
        for (uint16_t number = 1; number <= 2; ++number) {
            TaviPage page(TaviPage::kNoPage);
            page.SetCmper1(number);
            page.Init(0);
            static_cast<EDTPageSpec&>(page) = PageRecord(1);
            page.firstSystem = int16_t(number);
            ASSERT_TRUE(page.Commit());
        }
    }
    // Goes back to the score before the snapshot is taken, so the run starts there and has to
    // reach the parts by itself.
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, 0));
    const nlohmann::json before = simhost::DocumentJson(document);
    CradloConfig& config = ShiftOptions();
    config.pages = CradloConfig::kAllParts;
    // The third page written: one of the second part, after both pages of the first.
    Host::Get().FailCall("FX_SaveEData", tag::Page, 3);

    Apply();

    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before)
        << "the part done before the failure is taken back too";
    EXPECT_TRUE(Host::Get().UndoSteps(document).empty());
    // The edit is closed after the failure; one left open would take in whatever is changed next.
    EXPECT_EQ(Host::Get().EditDepth(document), 0);
}

TEST_F(CradmereCommand, APageThatDoesNotLoadIsShownAndChangesNothing) {
    MakeDocument(2);
    const nlohmann::json before = simhost::DocumentJson(document);
    ShiftOptions();
    Host::Get().FailCall("FX_LoadEData", tag::Page);
    Apply();
    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    EXPECT_NE(Host::Get().Alerts()[0].text.find(u"'SOPS'"), std::u16string::npos);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    // The mass edit had already begun when the page failed to load, and it is marked as stopped.
    EXPECT_TRUE(simhost::MassEdits().back().stopped);
}

TEST_F(CradmereCommand, AFailedPageFormatLoadChangesNoPage) {
    MakeDocument(2);
    const nlohmann::json before = simhost::DocumentJson(document);
    ShiftOptions().updatePageFormat = 1;
    Host::Get().FailCall("FX_LoadEData", tag::PageFormatPrefs);
    Apply();
    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    // Searching backwards from position 0 tests for a prefix: the message starts with the method
    // that reports the failed load.
    EXPECT_EQ(Host::Get().Alerts()[0].text.rfind(u"Cradlo::ProcessDocumentPages: ", 0), 0u);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

TEST_F(CradmereCommand, ApplyWithoutAnOpenDocumentSaysSo) {
    // No document was made in this test. The error is shown once by the apply and then cleared, so
    // it cannot turn up in a later call.
    Apply();
    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(CradmereCommand, AllOpenDocumentsAreRunWhenTheOptionsSaySo) {
    // The first document stays open while the second becomes current, and the fixture's helpers
    // now refer to the second.
    const int16_t first = MakeDocument(2, "First");
    const int16_t second = MakeDocument(2, "Second");
    struct {
        const char* sentence;
        twobyte pages;
        int32_t firstWidth;
    } const cases[] = {
        {"all pages: the current document only", CradloConfig::kAllPages, 2448},
        {"all open documents", CradloConfig::kAllDocuments, 2600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        ASSERT_TRUE(Host::Get().SetCurrentDocument(second));
        ShiftOptions().pages = c.pages;
        Apply();
        EXPECT_EQ(int32_t(PageRecord(2, second).width), 2600);
        EXPECT_EQ(int32_t(PageRecord(2, first).width), c.firstWidth);
    }
}

TEST_F(CradmereCommand, OnlyTheWindowsEditsHaveValueHolders) {
    Cradlo& plugIn = PlugIn();
    std::vector<int*> holders;
    for (const long item :
         {Cradlo::kWidth, Cradlo::kHeight, Cradlo::kMargin, Cradlo::kTop, Cradlo::kContentPercent, Cradlo::kPagePercent,
          Cradlo::kCreepFirst, Cradlo::kCreepPerSheet, Cradlo::kFromPage, Cradlo::kToPage}) {
        int* holder = plugIn.EditBoxValueHolder(nullptr, item);
        EXPECT_NE(holder, nullptr) << item;
        // Two edits sharing a holder would overwrite each other's value, so each pointer must be
        // new to the list.
        EXPECT_EQ(std::count(holders.begin(), holders.end(), holder), 0) << "one holder per edit: " << item;
        holders.push_back(holder);
    }
    EXPECT_EQ(Tavi::pException, nullptr);

    // Rows: a button, the size menu, a label, a check box.
    for (const long item : {Cradlo::kApply, Cradlo::kPageSize, Cradlo::kMarginLabel, Cradlo::kCreep}) {
        SCOPED_TRACE(item);
        // For an item that is not an edit box the call returns null and leaves the error in
        // Tavi::pException instead of throwing it.
        EXPECT_EQ(plugIn.EditBoxValueHolder(nullptr, item), nullptr);
        ASSERT_NE(Tavi::pException, nullptr);
        EXPECT_STREQ(Tavi::pException->GetWhere(), "Cradlo::EditBoxValueHolder");
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error->GetText(), "The input cmdID is not an edit box.");
        // The test has to take the error away itself: the object is deleted and the pointer
        // cleared, so that the next item starts without an error and its own is the one checked.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

} // namespace
