// The Embersall bundle through its entry points and its window: blank pages appended (a count,
// or up to a multiple of four), orphan pages deleted first, range texts cut back to the old last
// page, every open document, the stored options, the undo text and the window's enabled states.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "ScoreRecords.h"
#include "ScriptedWindow.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/ScoreBuilder.h"

#include "host/layout.h"
#include "host/page_text.h"
#include "host/tags.h"
#include "platform/preferences.h"
#include "platform/text.h"
#include "platform/view.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;

using score_records::Get;
using score_records::Has;
using score_records::Key;
using score_records::Put;
using score_records::PutBlockText;
using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;
using simhost::UserAction;

constexpr uint16_t kBaseID = 21300;
constexpr int16_t kWindowID = 21300;
constexpr const char* kDomain = "org.tavi.plugins";
constexpr const char* kOptionsKey = "ZECF21300 Embersall";

// Window items.
constexpr int16_t kApply = 1;
constexpr int16_t kClose = 2;
constexpr int16_t kUpToFour = 3;
constexpr int16_t kCountLabel = 4;
constexpr int16_t kCount = 5;
constexpr int16_t kDeleteOrphans = 6;
constexpr int16_t kAllDocuments = 7;
constexpr int16_t kCloseAfterApply = 8;
constexpr int16_t kSaveSettings = 9;
constexpr int16_t kCountTrailer = 10;
// The framework's save-settings dialog and the question it asks before writing.
constexpr int16_t kSaveSettingsDialog = 20003;
constexpr int16_t kQuestionDialog = 20001;

// Size of the page format's pages in a new document, and the size given to the fixture's pages.
constexpr int32_t kFixtureWidth = 1000;
constexpr int32_t kFixtureHeight = 1400;

// The options record as stored: words at offsets 0, 2, ... 10.
std::vector<uint8_t> Words(const std::vector<int16_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

EDTPageSpec PageSpec(int16_t firstSystem) {
    EDTPageSpec page{};
    page.height = kFixtureHeight;
    page.width = kFixtureWidth;
    page.firstSystem = firstSystem;
    page.top = -100;
    page.left = 100;
    page.bottom = 100;
    page.right = -100;
    page.percent = 100;
    return page;
}

EDTPageText RangeText(uint16_t block, uint16_t first, uint16_t last) {
    EDTPageText text{};
    text.textBlock = block;
    text.firstPage = first;
    text.lastPage = last;
    return text;
}

struct PageState {
    uint16_t number;
    bool blank;
    bool operator==(const PageState&) const = default;
};

class EmbersallTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartEmbersall() { return StartProductBundle("Embersall"); }

    // A laid-out score of one staff and two measures (one system on page 1) followed by blank
    // pages up to page pages; made current.
    static int16_t PagedScore(const std::string& title, uint16_t pages) {
        const int16_t document = testsupport::ScoreBuilder(title).Staves(1).Measures(2).LaidOut().Open();
        for (uint16_t number = 2; number <= pages; ++number)
            Put(document, tag::Page, Key(number), PageSpec(kBlankPage));
        return document;
    }

    // The page records of the score, in order.
    static std::vector<PageState> Pages(int16_t document) {
        std::vector<PageState> pages;
        for (uint16_t number = 1; number <= 64; ++number) {
            if (!Has(document, tag::Page, Key(number))) continue;
            const auto page = Get<EDTPageSpec>(document, tag::Page, Key(number));
            pages.push_back({number, page.firstSystem == kBlankPage});
        }
        return pages;
    }
    static std::vector<PageState> Run(uint16_t first, uint16_t last, bool blank = true) {
        std::vector<PageState> pages;
        for (uint16_t number = first; number <= last; ++number)
            pages.push_back({number, blank});
        return pages;
    }
    static std::vector<PageState> Join(std::vector<PageState> a, const std::vector<PageState>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // Pages 1 (music) .. last (blank).
    static std::vector<PageState> MusicThenBlank(uint16_t last) { return Join({{1, false}}, Run(2, last)); }

    void PutOptionWords(const std::vector<int16_t>& words) {
        platform::prefs::SetValue(kOptionsKey, platform::prefs::DataValue(Words(words).data(), words.size() * 2),
                                  kDomain);
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    }
    std::vector<int16_t> StoredWords() {
        platform::prefs::ResetForTesting();
        const auto value = platform::prefs::CopyValue(kOptionsKey, kDomain);
        if (!value) return {};
        std::vector<int16_t> words(value->data.size() / 2);
        std::memcpy(words.data(), value->data.data(), words.size() * 2);
        return words;
    }

    // Opens the window through the plug-in's menu item.
    OpaqueCocoaWindow* OpenWindow(LoadedPlugin& plugin, int menuIndex = 0) {
        EXPECT_EQ(plugin.Invoke(menuIndex), 0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Sets the window's choices and applies them.
    struct Choices {
        std::u16string count = u"1";
        bool upToFour = false;
        bool deleteOrphans = true;
        bool allDocuments = false;
        bool closeAfter = false;
    };
    void Apply(OpaqueCocoaWindow* window, const Choices& choices) {
        ASSERT_TRUE(SetCheck(window, kUpToFour, choices.upToFour));
        ASSERT_TRUE(SetCheck(window, kDeleteOrphans, choices.deleteOrphans));
        ASSERT_TRUE(SetCheck(window, kCloseAfterApply, choices.closeAfter));
        if (Enabled(window, kAllDocuments)) {
            ASSERT_TRUE(SetCheck(window, kAllDocuments, choices.allDocuments));
        }
        if (!choices.upToFour) {
            ASSERT_TRUE(Type(window, kCount, choices.count));
        }
        ASSERT_TRUE(Press(window, kApply));
    }
};

TEST_F(EmbersallTest, ItsItemOpensItsWindow) {
    LoadedPlugin& plugin = StartEmbersall();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Embersall...");
    EXPECT_EQ(item.description, u"Appends blank pages to the end of the document, or enough to make the page count a "
                                u"multiple of four.");
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1);
}

TEST_F(EmbersallTest, ACountOfPagesIsAppendedAsBlankPagesOfThePageFormat) {
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", 5);
    ASSERT_EQ(Pages(document), MusicThenBlank(5));
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    Apply(window, {.count = u"3"});

    EXPECT_EQ(Pages(document), MusicThenBlank(8));
    // New pages take the page format's size, not that of the last page.
    const auto added = Get<EDTPageSpec>(document, tag::Page, Key(7));
    const auto last = Get<EDTPageSpec>(document, tag::Page, Key(5));
    EXPECT_EQ(last.width, kFixtureWidth);
    EXPECT_NE(added.width, kFixtureWidth);
    EXPECT_GT(added.width, 0);
    EXPECT_GT(added.height, 0);
    EXPECT_EQ(Host::Get().UndoSteps(document), std::vector<std::u16string>{u"Add 3 Blank Pages"});
    EXPECT_GT(Host::Get().CallCount("FX_RedrawMusic"), 0u) << "the changed document is redrawn";
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_TRUE(Dialogs::Get().IsOpen(window)) << "the window stays open without close-after-apply";
    EXPECT_EQ(StoredWords(), (std::vector<int16_t>{12, 3, 0, 0, 0, 1})) << "the apply stores the options";
    EXPECT_EQ(Host::Get().EditDepth(document), 0);
}

// Rows: pages before, the pages that follow a multiple-of-four run.
struct FourRow {
    uint16_t pagesBefore;
    uint16_t pagesAfter;
};

class EmbersallFour : public EmbersallTest, public ::testing::WithParamInterface<FourRow> {};

TEST_P(EmbersallFour, PagesAreAddedUpToTheNextMultipleOfFour) {
    const FourRow row = GetParam();
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", row.pagesBefore);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    Apply(window, {.count = u"9", .upToFour = true});

    EXPECT_EQ(Pages(document), MusicThenBlank(row.pagesAfter));
    EXPECT_EQ(Host::Get().UndoSteps(document), std::vector<std::u16string>{u"Embersall"})
        << "the run's name, not the count it did not use";
    EXPECT_TRUE(AlertTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, EmbersallFour,
                         ::testing::Values(FourRow{1, 4}, FourRow{5, 8}, FourRow{6, 8}, FourRow{7, 8}));

TEST_F(EmbersallTest, ADocumentOfAMultipleOfFourPagesIsLeftAsItWas) {
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", 8);
    const nlohmann::json before = simhost::DocumentJson(document);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    Apply(window, {.upToFour = true});

    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_EQ(Host::Get().EditDepth(document), 0);
}

TEST_F(EmbersallTest, ACountOfNoPagesAddsNothing) {
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", 3);
    // Range texts to the end, one of them starting after the last page: with no page added there
    // is nothing to keep them off.
    const std::vector<EDTPageText> texts = {RangeText(11, 2, 0), RangeText(12, 4, 0)};
    for (uint16_t inci = 0; inci < texts.size(); ++inci) {
        PutBlockText(document, texts[inci].textBlock, u"text");
        Put(document, tag::PageText, Key(0, inci), texts[inci]);
    }
    const nlohmann::json before = simhost::DocumentJson(document);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    Apply(window, {.count = u"0"});
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_TRUE(AlertTexts().empty());
}

// A count the box may not hold (no document holds more than 32767 pages; a negative count is
// none) is refused with the range message at apply, close and save settings: nothing is added and
// nothing stored, and the window stays open for another count.
TEST_F(EmbersallTest, ACountOutsideTheRangeIsRefusedAndNeverStored) {
    const std::vector<int16_t> stored{12, 2, 0, 0, 0, 1};
    PutOptionWords(stored);
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", 3);
    const nlohmann::json before = simhost::DocumentJson(document);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    const std::string message = "Enter a number from 0 to 32767.";

    for (const char16_t* count : {u"100000", u"32768", u"-4", u"-65535"}) {
        const std::string typed = platform::text::Utf16ToUtf8(count).value_or("");
        const size_t alertsBefore = AlertTexts().size();
        Apply(window, {.count = count});
        ASSERT_TRUE(Press(window, kClose));
        ASSERT_TRUE(Press(window, kSaveSettings));
        EXPECT_TRUE(Dialogs::Get().IsOpen(window)) << typed;
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(3, message))
            << typed;
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before) << typed;
        EXPECT_EQ(StoredWords(), stored) << typed;
    }
    // The most pages a box may hold is accepted (the document has room for what is left).
    ASSERT_TRUE(Type(window, kCount, u"32767"));
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(StoredWords()[1], 32767);
    EXPECT_EQ(AlertTexts().size(), 12u);
}

// A count box disabled by the multiple-of-four choice is not in use: its number neither stops the
// apply nor is stored.
TEST_F(EmbersallTest, ADisabledCountIsNeitherCheckedNorStored) {
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", 6);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_TRUE(Type(window, kCount, u"100000"));
    Apply(window, {.upToFour = true});
    EXPECT_EQ(Pages(document), MusicThenBlank(8));
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_EQ(StoredWords()[1], 1) << "the count stored before";
}

TEST_F(EmbersallTest, OrphanPagesAreDeletedFirstWhenChosen) {
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", 5);
    // Pages 7 and 9 lie beyond the gap at 6: orphans, not pages of the view.
    Put(document, tag::Page, Key(7), PageSpec(kBlankPage));
    Put(document, tag::Page, Key(9), PageSpec(kBlankPage));
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    Apply(window, {.count = u"1", .deleteOrphans = true});

    EXPECT_EQ(Pages(document), MusicThenBlank(6));
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(EmbersallTest, AnOrphanInTheWayFailsTheCreateAndCancelsTheWholeRun) {
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", 5);
    Put(document, tag::Page, Key(7), PageSpec(kBlankPage));
    const nlohmann::json before = simhost::DocumentJson(document);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    Apply(window, {.count = u"3", .deleteOrphans = false});

    const std::vector<std::string> alerts = AlertTexts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "tbool Embrik::AddThePages(const CMPER): The record 'SOPS' could not be created.");
    // Page 6 was added before page 7 was found occupied: the cancelled edit takes it back.
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_TRUE(Host::Get().UndoSteps(document).empty());
    EXPECT_EQ(Host::Get().EditDepth(document), 0);
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
}

TEST_F(EmbersallTest, RangeTextsEndOnTheOldLastPageAndNoneIsSkipped) {
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", 5);
    // In walk order: a text from 5 to the end (becomes a text of page 5), one from 6 to the end
    // (would end before it starts: deleted with its block), one from 3 to the end, one of pages
    // 2-4 (left alone) and one of pages 4-7 (cut to 4-5).
    const std::vector<EDTPageText> texts = {RangeText(11, 5, 0), RangeText(12, 6, 0), RangeText(13, 3, 0),
                                            RangeText(14, 2, 4), RangeText(15, 4, 7)};
    for (uint16_t inci = 0; inci < texts.size(); ++inci) {
        PutBlockText(document, texts[inci].textBlock, u"text");
        Put(document, tag::PageText, Key(0, inci), texts[inci]);
    }
    // A single-page text of page 5 already there.
    PutBlockText(document, 16, u"page five");
    Put(document, tag::PageText, Key(5, 0), RangeText(16, 5, 5));
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    Apply(window, {.count = u"3"});

    ASSERT_EQ(Pages(document), MusicThenBlank(8));
    const auto range = [&](uint16_t inci) { return Get<EDTPageText>(document, tag::PageText, Key(0, inci)); };
    ASSERT_TRUE(Has(document, tag::PageText, Key(0, 2)));
    EXPECT_FALSE(Has(document, tag::PageText, Key(0, 3)));
    EXPECT_EQ(range(0).textBlock, 13);
    EXPECT_EQ(range(0).firstPage, 3);
    EXPECT_EQ(range(0).lastPage, 5);
    EXPECT_EQ(range(1).textBlock, 14);
    EXPECT_EQ(range(1).lastPage, 4);
    EXPECT_EQ(range(2).textBlock, 15);
    EXPECT_EQ(range(2).lastPage, 5);
    // The text from page 5 now belongs to page 5, after the text that was there.
    ASSERT_TRUE(Has(document, tag::PageText, Key(5, 1)));
    EXPECT_EQ(Get<EDTPageText>(document, tag::PageText, Key(5, 0)).textBlock, 16);
    const auto moved = Get<EDTPageText>(document, tag::PageText, Key(5, 1));
    EXPECT_EQ(moved.textBlock, 11);
    EXPECT_EQ(moved.firstPage, 5);
    EXPECT_EQ(moved.lastPage, 5);
    EXPECT_TRUE(Has(document, tag::Text, Key(11)));
    // The deleted text took its block along.
    EXPECT_FALSE(Has(document, tag::Text, Key(12)));
    EXPECT_FALSE(Has(document, tag::BlockText, Key(12)));
    for (uint16_t page = 6; page <= 8; ++page)
        EXPECT_FALSE(Has(document, tag::PageText, Key(page, 0))) << "page " << page;
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(EmbersallTest, AFailedTextWriteIsReportedAndThePagesAddedBeforeItGo) {
    // Rows: the host call that fails, the first page of a text open to the end, where the
    // report says the failure happened.
    struct Row {
        const char* function;
        uint16_t firstPage;
        const char* where;
    };
    const Row rows[] = {
        {"FX_SaveEData", 3, "TaviEnigmaData::Save"},                     // cut back: the save itself reports
        {"FX_DeleteEData", 6, "tbool Embrik::AddThePages(const CMPER)"}, // starts after the old last page
    };
    LoadedPlugin& plugin = StartEmbersall();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        const int16_t document = PagedScore("Score", 5);
        PutBlockText(document, 21, u"footer");
        Put(document, tag::PageText, Key(0, 0), RangeText(21, row.firstPage, 0));
        const nlohmann::json before = simhost::DocumentJson(document);
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        Host::Get().FailCall(row.function, tag::PageText);
        const size_t alertsBefore = AlertTexts().size();

        Apply(window, {.count = u"2"});

        const std::vector<std::string> alerts = AlertTexts();
        ASSERT_EQ(alerts.size(), alertsBefore + 1);
        EXPECT_EQ(alerts.back().rfind(std::string(row.where) + ": The record 'O", 0), 0u) << alerts.back();
        EXPECT_NE(alerts.back().find("could not be saved"), std::string::npos) << alerts.back();
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before) << "pages 6 and 7 were added before the failure";
        EXPECT_EQ(Host::Get().EditDepth(document), 0);

        ASSERT_TRUE(Press(window, kClose));
        ASSERT_TRUE(Host::Get().CloseDocument(document));
        Host::Get().ClearFaults();
    }
}

TEST_F(EmbersallTest, EveryOpenDocumentGoesOnAfterOneThatNeedsNoPages) {
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t full = PagedScore("Full", 8);
    Put(full, tag::Page, Key(10), PageSpec(kBlankPage));
    const int16_t shorter = PagedScore("Shorter", 6);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(full));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_TRUE(Tick(window));
    ASSERT_TRUE(Enabled(window, kAllDocuments));

    Apply(window, {.upToFour = true, .deleteOrphans = true, .allDocuments = true});

    EXPECT_EQ(Pages(full), MusicThenBlank(8)) << "no page added, the orphan still deleted";
    EXPECT_EQ(Pages(shorter), MusicThenBlank(8));
    EXPECT_EQ(Host::Get().CurrentDocument(), full);
    // Only the document the command was applied in is laid out afresh.
    std::vector<int16_t> laidOut;
    for (const simhost::CallRecord& call : Host::Get().CallLog())
        if (call.function == "FX_UpdateLayout") laidOut.push_back(call.document);
    EXPECT_EQ(laidOut, std::vector<int16_t>{full});
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(EmbersallTest, TheDocumentCurrentAtTheApplyIsTheOneLaidOutAfresh) {
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t first = PagedScore("First", 2);
    const int16_t second = PagedScore("Second", 2);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(first));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    // The user turns to the other document with the window open, then applies.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(second));
    Host::Get().ClearCallLog();

    Apply(window, {.count = u"1"});

    EXPECT_EQ(Pages(first), MusicThenBlank(2));
    EXPECT_EQ(Pages(second), MusicThenBlank(3));
    std::vector<int16_t> laidOut;
    for (const simhost::CallRecord& call : Host::Get().CallLog())
        if (call.function == "FX_UpdateLayout") laidOut.push_back(call.document);
    EXPECT_EQ(laidOut, std::vector<int16_t>{second});
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(EmbersallTest, CloseAfterApplyingClosesTheWindow) {
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    Apply(window, {.count = u"1", .closeAfter = true});

    EXPECT_EQ(Pages(document), MusicThenBlank(3));
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    EXPECT_EQ(StoredWords(), (std::vector<int16_t>{12, 1, 0, 1, 0, 1}));
}

// Rows: the stored record (empty: none), what the window shows and what closing it stores.
struct StoredRow {
    const char* name;
    std::vector<int16_t> stored;
    int count, upToFour, deleteOrphans, allDocuments, closeAfter;
};

class EmbersallStored : public EmbersallTest, public ::testing::WithParamInterface<StoredRow> {};

TEST_P(EmbersallStored, TheWindowShowsTheStoredOptionsAndClosingStoresThem) {
    const StoredRow row = GetParam();
    if (!row.stored.empty()) PutOptionWords(row.stored);
    LoadedPlugin& plugin = StartEmbersall();
    PagedScore("Score", 1);
    PagedScore("Other", 1);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    EXPECT_EQ(Title(window, kCount), platform::text::Utf8ToUtf16(std::to_string(row.count)).value_or(u""));
    EXPECT_EQ(Value(window, kUpToFour), row.upToFour);
    EXPECT_EQ(Value(window, kDeleteOrphans), row.deleteOrphans);
    EXPECT_EQ(Value(window, kAllDocuments), row.allDocuments);
    EXPECT_EQ(Value(window, kCloseAfterApply), row.closeAfter);
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    EXPECT_EQ(StoredWords(),
              (std::vector<int16_t>{12, int16_t(row.count), int16_t(row.upToFour), int16_t(row.closeAfter),
                                    int16_t(row.allDocuments), int16_t(row.deleteOrphans)}));
}

INSTANTIATE_TEST_SUITE_P(Records, EmbersallStored,
                         ::testing::Values(StoredRow{"NothingStored", {}, 1, 0, 0 + 1, 0, 0},
                                           StoredRow{"EightBytesTurnOrphanDeletionOn", {8, 5, 1, 1}, 5, 1, 1, 0, 1},
                                           StoredRow{"TenBytesKeepAllDocuments", {10, 2, 0, 1, 1}, 2, 0, 1, 1, 1},
                                           StoredRow{
                                               "TwelveBytesKeepOrphanDeletionOff", {12, 7, 0, 0, 1, 0}, 7, 0, 0, 1, 0}),
                         [](const ::testing::TestParamInfo<StoredRow>& info) { return std::string(info.param.name); });

TEST_F(EmbersallTest, TheWindowFitsItsCaptionsAndPutsTheCountRightAfterItsLabel) {
    LoadedPlugin& plugin = StartEmbersall();
    PagedScore("Score", 1);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    // Rows: the item, the room beside its caption.
    const std::pair<int16_t, double> fitted[] = {{kUpToFour, 25}, {kDeleteOrphans, 25}, {kCountLabel, 5}};
    for (const auto& [item, room] : fitted) {
        SCOPED_TRACE(item);
        platform::ui::View* view = View(window, item);
        const double caption = platform::ui::TextWidth(view, Title(window, item));
        EXPECT_NEAR(platform::ui::ViewFrame(view).width, caption + room, 1.0);
    }
    const platform::ui::Rect label = platform::ui::ViewFrameInWindow(View(window, kCountLabel));
    const double gap = platform::ui::ViewFrameInWindow(View(window, kCount)).x - (label.x + label.width);
    EXPECT_GT(gap, 0.0);
    EXPECT_LE(gap, 10.0);
}

TEST_F(EmbersallTest, TheCountItemsFollowTheMultipleOfFourChoice) {
    LoadedPlugin& plugin = StartEmbersall();
    PagedScore("Score", 1);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    const auto countItems = [&] {
        return std::vector<bool>{Enabled(window, kCountLabel), Enabled(window, kCount), Enabled(window, kCountTrailer)};
    };
    EXPECT_EQ(countItems(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), kCount);

    ASSERT_TRUE(SetCheck(window, kUpToFour, true));
    EXPECT_EQ(countItems(), (std::vector<bool>{false, false, false}));
    ASSERT_TRUE(SetCheck(window, kUpToFour, false));
    EXPECT_EQ(countItems(), (std::vector<bool>{true, true, true}));
}

TEST_F(EmbersallTest, EveryOpenDocumentIsOfferedOnlyWhileTwoAreOpen) {
    LoadedPlugin& plugin = StartEmbersall();
    PagedScore("Score", 1);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    EXPECT_FALSE(Enabled(window, kAllDocuments));

    const int16_t other = PagedScore("Other", 1);
    ASSERT_TRUE(Tick(window));
    EXPECT_TRUE(Enabled(window, kAllDocuments));

    ASSERT_TRUE(Host::Get().CloseDocument(other));
    ASSERT_TRUE(Tick(window));
    EXPECT_FALSE(Enabled(window, kAllDocuments));
}

TEST_F(EmbersallTest, ARunFromASavedSettingIsNamedAfterIt) {
    PutSavedSetting(kBaseID, 1, {.name = "Two more", .serial = 1, .options = {}});
    LoadedPlugin& plugin = StartEmbersall();
    const int16_t document = PagedScore("Score", 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin, 1);

    Apply(window, {.count = u"2"});

    EXPECT_EQ(Pages(document), MusicThenBlank(4));
    EXPECT_EQ(Host::Get().UndoSteps(document), std::vector<std::u16string>{u"Two more"});
}

TEST_F(EmbersallTest, SaveSettingsStoresWhatTheWindowShows) {
    LoadedPlugin& plugin = StartEmbersall();
    PagedScore("Score", 1);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_TRUE(Type(window, kCount, u"4"));
    ASSERT_TRUE(SetCheck(window, kDeleteOrphans, false));
    Dialogs::Get().User().In(kSaveSettingsDialog).Type(7, u"Four").In(kSaveSettingsDialog).Press(1);
    Dialogs::Get().User().In(kQuestionDialog).Press(1);

    ASSERT_TRUE(Press(window, kSaveSettings));

    EXPECT_TRUE(Dialogs::Get().User().Empty());
    const auto saved = SavedSettingBytes(kBaseID, 1);
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->size(), 160u + 12u);
    std::vector<int16_t> words(6);
    std::memcpy(words.data(), saved->data() + 160, 12);
    EXPECT_EQ(words, (std::vector<int16_t>{12, 4, 0, 0, 0, 0}));
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
    EXPECT_TRUE(StoredWords().empty()) << "the plug-in's own options are written only by apply and close";
}

TEST_F(EmbersallTest, EachFailingHostCallLeavesNoOpenEditAndNoHalfChangedDocument) {
    // Two documents, every open document chosen: each has an orphan page to delete and range
    // texts to cut back (one from page 3 to the end, one that starts after the old last page
    // and goes with its block); two pages are appended to each.
    LoadedPlugin& plugin = StartEmbersall();
    OpaqueCocoaWindow* window = nullptr;
    const auto sample = [](const std::string& title) {
        const int16_t document = PagedScore(title, 5);
        Put(document, tag::Page, Key(8), PageSpec(kBlankPage));
        const std::vector<EDTPageText> texts = {RangeText(11, 3, 0), RangeText(12, 6, 0)};
        for (uint16_t inci = 0; inci < texts.size(); ++inci) {
            PutBlockText(document, texts[inci].textBlock, u"text");
            Put(document, tag::PageText, Key(0, inci), texts[inci]);
        }
        return document;
    };
    const bundle_fault_sweep::Command command{
        .prepare =
            [&] {
                const int16_t second = sample("Second");
                const int16_t first = sample("First");
                window = OpenWindow(plugin);
                EXPECT_TRUE(Tick(window));
                return std::vector<int16_t>{first, second};
            },
        .run = [&] { Apply(window, {.count = u"2", .deleteOrphans = true, .allDocuments = true}); },
        .finish =
            [&] {
                if (Dialogs::Get().IsOpen(window)) {
                    EXPECT_TRUE(Press(window, kClose));
                }
            },
    };
    EXPECT_GT(bundle_fault_sweep::Sweep(command), 0);
}

} // namespace
} // namespace bundletest
