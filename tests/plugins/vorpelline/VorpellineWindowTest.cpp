// The Vorpelline bundle's window in the simulated host, worked by the scripted user: the source
// taken from the current view, the destination kept or replaced, the pages shown for the source
// view, the enabled states, the edits that choose their radio button, every other document, the
// collapsed state, the options written back and a copy applied from the window.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "ScoreRecords.h"
#include "ScriptedWindow.h"
#include "testsupport/DocumentDiff.h"

#include "host/layout.h"
#include "host/page_text.h"
#include "host/tags.h"
#include "platform/preferences.h"
#include "platform/view.h"
#include "platform/window.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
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

// The bundle's window is looked up by this number after an invocation, and a wrong value would
// make OpenWindow report a missing window, not a wrong one.
constexpr int16_t kWindowID = 21500;
constexpr const char* kDomain = "org.tavi.plugins";
// The key and kDomain are shared by PutOptionWords and StoredWords, so planted options and options
// written by the window go through the same entry.
constexpr const char* kOptionsKey = "ZECF21500 Vorpelline";

// Window items.
constexpr int16_t kCopy = 1;
constexpr int16_t kClose = 2;
constexpr int16_t kDelete = 3;
constexpr int16_t kCollapse = 4;
constexpr int16_t kFromDoc = 5;
constexpr int16_t kFromPart = 6;
constexpr int16_t kRangeTexts = 7;
constexpr int16_t kSingleTexts = 8;
constexpr int16_t kAllPages = 9;
constexpr int16_t kOnePage = 10;
constexpr int16_t kFromTo = 11;
// A text item, read through its title in the form "1 - 3": first and last page of the source view,
// "1 - 0" where the view has no pages.
constexpr int16_t kPagesShown = 12;
constexpr int16_t kOnePageEdit = 13;
constexpr int16_t kFirstPageEdit = 14;
constexpr int16_t kLastPageEdit = 16;
constexpr int16_t kToDoc = 18;
constexpr int16_t kToPart = 19;
constexpr int16_t kDestPageEdit = 21;
constexpr int16_t kRepeat = 22;
constexpr int16_t kCopiesEdit = 23;
constexpr int16_t kCloseAfterApply = 25;
constexpr int16_t kAllDocuments = 26;
constexpr int16_t kSaveSettings = 27;
// The framework's save-settings dialog and the question it asks before writing.
constexpr int16_t kSaveSettingsDialog = 20003;
constexpr int16_t kQuestionDialog = 20001;
// Same number as kWindowID, but used to look up saved settings and not to find a window.
constexpr uint16_t kBaseID = 21500;

// Word offsets of the options record.
constexpr size_t kRangeTextsWord = 5;
// Offsets count 16-bit words, not bytes: kDestPageWord 10 starts at byte 20 of the record.
constexpr size_t kSingleTextsWord = 6;
constexpr size_t kFirstPageWord = 7;
constexpr size_t kLastPageWord = 8;
constexpr size_t kDestPageWord = 10;
constexpr size_t kCollapsedWord = 12;
constexpr size_t kRepeatWord = 15;
constexpr size_t kCopiesWord = 16;
// Holds which page radio button was chosen: 0 all pages, 1 one page, 2 from-to. In the one-page
// case the first and last page words both hold that page.
constexpr size_t kPageRangeWord = 17;

// The options of a first run, with words changed.
std::vector<int16_t> Options(std::initializer_list<std::pair<size_t, int16_t>> changes) {
    // Eighteen words, 36 bytes, the same number as the first word. By the offsets above,
    // single-page texts are on, the first page is 2, the last page 0 and the destination page 1;
    // range texts, collapsed, repeat, copies and page range are 0.
    std::vector<int16_t> words{36, 0, 0, 1, 0, 0, 1, 2, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
    // A change replaces a word by its offset without a bounds check, so an offset must stay below
    // 18. A word named twice keeps its later value.
    for (const auto& [word, value] : changes)
        words[word] = value;
    return words;
}

// Fixture for tests that work the window as a user would. Its helpers plant and read the options,
// build scores with real pages, open the window and read its controls. They return plain values,
// so the tests decide what counts as a failure; several use EXPECT inside, which records a failure
// but lets the test run on.
class VorpellineWindowTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartVorpelline() { return StartProductBundle("Vorpelline"); }

    // A score of pages pages (each with one system of two measures), made current.
    static int16_t PagedScore(const std::string& title, uint16_t pages) {
        // Two measures per page, with at least one page's worth, so a score of 0 pages still has
        // two measures: pages 0 gives 2, pages 3 gives 6.
        const int16_t doc = score_records::NewScore(title, 1, int16_t(2 * std::max<int>(pages, 1)));
        for (uint16_t number = 1; number <= pages; ++number) {
            EDTPageSpec page{};
            page.height = 3168;
            page.width = 2448;
            // Page and system numbers run in step: page 2 starts with system 2, which is written
            // under the same key number below.
            page.firstSystem = int16_t(number);
            page.percent = 100;
            Put(doc, tag::Page, Key(number), page);
            EDTStaffSystemSpec2005 system{};
            system.startMeas = int16_t(2 * number - 1);
            // The end measure is one past the system's last: system 2 runs from 3 to 5 and holds
            // measures 3 and 4, and system 3 starts at 5.
            system.endMeas = int16_t(2 * number + 1);
            system.percent = 100;
            system.staffHeight = kStandardStaffHeight;
            Put(doc, tag::StaffSystem, Key(number), system);
        }
        // Each new score becomes the current document, so with several scores the last one built
        // is the window's source unless the test sets another. EXPECT is used because ASSERT
        // cannot leave a function that returns a value.
        EXPECT_TRUE(Host::Get().SetCurrentDocument(doc));
        return doc;
    }

    // Stores the words as raw bytes in the machine's own byte order, the form StoredWords reads
    // back. A failed ASSERT here leaves only this helper; the calling test goes on with the
    // failure recorded.
    void PutOptionWords(const std::vector<int16_t>& words) {
        std::vector<uint8_t> bytes(words.size() * 2);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        platform::prefs::SetValue(kOptionsKey, platform::prefs::DataValue(bytes.data(), bytes.size()), kDomain);
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    }
    static std::vector<int16_t> StoredWords() {
        platform::prefs::ResetForTesting();
        const auto value = platform::prefs::CopyValue(kOptionsKey, kDomain);
        // Options that were not stored come back as an empty vector. Tests that read single words
        // therefore assert the size of 18 first, since indexing an empty vector would be
        // undefined.
        if (!value) return {};
        std::vector<int16_t> words(value->data.size() / 2);
        std::memcpy(words.data(), value->data.data(), words.size() * 2);
        return words;
    }

    // Invokes menu item 0 and finds the window by its number. The result may be null, and the
    // EXPECT does not stop the caller, so a test asserts the window before it uses it.
    static OpaqueCocoaWindow* OpenWindow(LoadedPlugin& plugin) {
        EXPECT_EQ(plugin.Invoke(0), 0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        return window;
    }
    // The chosen popup entry, from 1 (0 none).
    static int Chosen(OpaqueCocoaWindow* window, int16_t item) {
        // The platform index counts from 0 and is shifted by one to match the entry numbers that
        // Choose takes: index 1 is entry 2, and an index of -1, no selection, becomes 0.
        return platform::ui::PopupSelectedIndex(Dialogs::Get().Item(window, item)) + 1;
    }
    static int Entries(OpaqueCocoaWindow* window, int16_t item) {
        return platform::ui::PopupItemCount(Dialogs::Get().Item(window, item));
    }
    static std::vector<int> Radios(OpaqueCocoaWindow* window) {
        // The order is all pages, one page, from-to, so {0, 1, 0} means one page. Comparing all
        // three values also catches two buttons being on at once.
        return {Value(window, kAllPages), Value(window, kOnePage), Value(window, kFromTo)};
    }
    // Single-page texts with these words on pages 1, 2, ... (text blocks 11, 12, ...).
    static void PutSinglePageTexts(int16_t doc, const std::vector<std::u16string>& words) {
        // Pages count from 1 and the vector from 0: the second string goes to page 2 as text block
        // 12. Blocks 11 and up are taken in that document, so a test must not put other texts
        // there.
        for (uint16_t page = 1; page <= words.size(); ++page) {
            EDTPageText text{};
            text.textBlock = uint16_t(10 + page);
            text.firstPage = page;
            text.lastPage = page;
            PutBlockText(doc, text.textBlock, words[page - 1]);
            // A single-page text is keyed by its own page, incidence 0. A second call for the same
            // document would write to the same keys rather than add texts.
            Put(doc, tag::PageText, Key(page, 0), text);
        }
    }
    // The page texts kept for a page (hidden ones too).
    static int Incidences(int16_t doc, uint16_t page) {
        int count = 0;
        // Counts from incidence 0 up to the first missing one, so it relies on incidences being
        // numbered without gaps. The records are read without regard to a view; Shown is the
        // counterpart that looks through the score or a part.
        while (Has(doc, tag::PageText, Key(page, uint16_t(count))))
            ++count;
        return count;
    }
    // The page texts of a page that the view (0: the score) shows.
    static int Shown(int16_t doc, int16_t part, uint16_t page) {
        int shown = 0;
        // The loop ends at the first missing incidence; the limit of 100 bounds it should records
        // never run out.
        for (uint16_t inci = 0; inci < 100; ++inci) {
            const auto bytes = Host::Get().GetRecordInView(doc, part, tag::PageText, Key(page, inci));
            if (!bytes) break;
            EDTPageText text{};
            // Copies no more than both the record and the structure hold. With a shorter record
            // the remaining fields stay zero from the initialiser.
            std::memcpy(&text, bytes->data(), std::min(bytes->size(), sizeof text));
            // A record can exist in a view and still be hidden there, so the flag is read from the
            // view's own copy. This is what tells a copy into the parts from one that the score
            // shows as well.
            if (!(text.textFlags & kPageTextHidden)) ++shown;
        }
        return shown;
    }
    static double Height(OpaqueCocoaWindow* window) {
        return platform::ui::WindowFrame(Dialogs::PlatformWindow(window)).height;
    }
};

TEST_F(VorpellineWindowTest, OpensOnTheCurrentViewAndShowsItsPagesAndTheStoredOptions) {
    // Planted before the bundle starts, so the first opening shows these values. Single-page texts
    // are not listed and stay at the first-run value of 1, which is expected below.
    PutOptionWords(Options({{kRangeTextsWord, 1},
                            {kFirstPageWord, 2},
                            {kLastPageWord, 9},
                            {kDestPageWord, 3},
                            {kRepeatWord, 1},
                            {kCopiesWord, 4},
                            {kPageRangeWord, 2}}));
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("First", 2);
    // Built last and therefore current: the window opens on entry 2, whose three pages give "1 -
    // 3" and bring the stored last page 9 down to 3.
    PagedScore("Second", 3);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Entries(window, kFromDoc), 2);
    EXPECT_EQ(Chosen(window, kFromDoc), 2) << "the current document is the source";
    EXPECT_EQ(Chosen(window, kToDoc), 2) << "no destination yet: the current view";
    EXPECT_EQ(Title(window, kPagesShown), u"1 - 3");
    EXPECT_EQ(Value(window, kRangeTexts), 1);
    EXPECT_EQ(Value(window, kSingleTexts), 1);
    EXPECT_EQ(Radios(window), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(Value(window, kFirstPageEdit), 2);
    EXPECT_EQ(Value(window, kLastPageEdit), 3) << "held to the source's last page";
    // The stored destination page 3 fits the three pages of the destination, so it is shown
    // unchanged, unlike the last page above.
    EXPECT_EQ(Value(window, kDestPageEdit), 3);
    EXPECT_EQ(Value(window, kRepeat), 1);
    EXPECT_EQ(Value(window, kCopiesEdit), 4);
    // The starting focus follows the stored page range: from-to puts it on the first page box,
    // while the first-run options put it on the one-page box, as the next test expects.
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), kFirstPageEdit);
    // One timer with number 1 runs while the window is open. The tests about documents opened or
    // closed later rely on its ticks.
    EXPECT_EQ(Dialogs::Get().Timers(window), std::vector<int16_t>{1});
    EXPECT_TRUE(Enabled(window, kCopy));
    EXPECT_TRUE(Enabled(window, kDelete));
}

// With no pages the one-page and first-page boxes still show 1, because a page number there does
// not go below 1, while the last page follows the page count down to 0.
TEST_F(VorpellineWindowTest, ASourceViewWithoutPagesShowsOneToZero) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("Empty", 0);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window, kPagesShown), u"1 - 0");
    EXPECT_EQ(Value(window, kOnePageEdit), 1);
    EXPECT_EQ(Value(window, kFirstPageEdit), 1);
    EXPECT_EQ(Value(window, kLastPageEdit), 0);
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), kOnePageEdit);
}

TEST_F(VorpellineWindowTest, TheKindsOfTextsEnableTheButtonsAndThePageItems) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("Score", 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    struct Case {
        bool range, single;
        bool buttons, pageItems;
    };
    // All four combinations of the two kinds. Either kind is enough for Copy and Delete, but the
    // page items depend on single-page texts alone: range texts by themselves leave the page
    // boxes, the destination page and the repeat items disabled.
    for (const Case& c : {Case{false, false, false, false}, Case{true, false, true, false},
                          Case{false, true, true, true}, Case{true, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << ", single " << c.single);
        // Both boxes are set in every round because the same window serves all four cases and
        // would otherwise carry over the ticks of the round before.
        ASSERT_TRUE(SetCheck(window, kRangeTexts, c.range));
        ASSERT_TRUE(SetCheck(window, kSingleTexts, c.single));
        EXPECT_EQ(Enabled(window, kCopy), c.buttons);
        EXPECT_EQ(Enabled(window, kDelete), c.buttons);
        for (const int16_t item :
             {kAllPages, kFromTo, kPagesShown, kFirstPageEdit, kLastPageEdit, kDestPageEdit, kRepeat, kCopiesEdit})
            EXPECT_EQ(Enabled(window, item), c.pageItems) << "item " << item;
        // The destination document stays free in every case, even when neither kind is ticked and
        // both buttons are disabled.
        EXPECT_TRUE(Enabled(window, kToDoc));
    }
}

// The radio button follows a change of the number, not the typing itself. The first-run options
// show page 2 in the one-page box, so typing 2 leaves from-to chosen, and typing 3 switches to one
// page.
TEST_F(VorpellineWindowTest, TypingAPageChoosesItsRadioButtonAndACountAboveOneTicksRepeat) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("Score", 3);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Radios(window), (std::vector<int>{1, 0, 0}));
    ASSERT_TRUE(Type(window, kLastPageEdit, u"3"));
    EXPECT_EQ(Radios(window), (std::vector<int>{0, 0, 1}));
    ASSERT_TRUE(Type(window, kOnePageEdit, u"2"));
    EXPECT_EQ(Radios(window), (std::vector<int>{0, 0, 1})) << "the page it showed already";
    ASSERT_TRUE(Type(window, kOnePageEdit, u"3"));
    EXPECT_EQ(Radios(window), (std::vector<int>{0, 1, 0}));
    ASSERT_TRUE(Press(window, kAllPages));
    EXPECT_EQ(Radios(window), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(Value(window, kRepeat), 0);
    ASSERT_TRUE(Type(window, kCopiesEdit, u"1"));
    EXPECT_EQ(Value(window, kRepeat), 0) << "one copy is no repetition";
    // Raising the count from 1 to 3 ticks Repeat without touching its box; tests that need several
    // copies rely on this and type only the count.
    ASSERT_TRUE(Type(window, kCopiesEdit, u"3"));
    EXPECT_EQ(Value(window, kRepeat), 1);
}

TEST_F(VorpellineWindowTest, EveryOtherDocumentMovesTheDestinationOffTheSourceAndLocksIt) {
    LoadedPlugin& plugin = StartVorpelline();
    const int16_t first = PagedScore("First", 2);
    const int16_t part = Host::Get().AddPart(first, "Flute");
    PagedScore("Second", 2);
    // Building Second made it current, so the first score and its part are set again before the
    // window opens and takes its source from them.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(first));
    ASSERT_TRUE(Host::Get().SetCurrentPart(first, part));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Entries(window, kFromPart), 2) << "the score and the part";
    EXPECT_EQ(Chosen(window, kFromPart), 2) << "the current part is the source";
    EXPECT_EQ(Entries(window, kToPart), 5) << "the score, the part, a line, every part, score and every part";
    ASSERT_EQ(Chosen(window, kToDoc), 1);
    ASSERT_EQ(Chosen(window, kToPart), 2) << "the destination starts at the current part";
    // The destination was the source itself, entry 1 with the part. Ticking the box moves it to
    // the other document, entry 2, and to that document's score, as Second has no part.
    ASSERT_TRUE(SetCheck(window, kAllDocuments, true));
    EXPECT_EQ(Chosen(window, kToDoc), 2);
    EXPECT_EQ(Chosen(window, kToPart), 1) << "the score";
    EXPECT_FALSE(Enabled(window, kToDoc));
    EXPECT_FALSE(Enabled(window, kToPart));
    // Unticking frees the two popups but does not bring back the earlier choice of document 1 and
    // its part.
    ASSERT_TRUE(SetCheck(window, kAllDocuments, false));
    EXPECT_EQ(Chosen(window, kToDoc), 2);
    EXPECT_EQ(Chosen(window, kToPart), 1);
    EXPECT_TRUE(Enabled(window, kToDoc));
    EXPECT_TRUE(Enabled(window, kToPart));
}

TEST_F(VorpellineWindowTest, EveryOtherDocumentWithOneDocumentOpenLeavesTheDestinationFree) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("Only", 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // With a single document there is nowhere to move the destination, so the box has no effect on
    // it: the popup stays enabled and on entry 1.
    ASSERT_TRUE(SetCheck(window, kAllDocuments, true));
    EXPECT_TRUE(Enabled(window, kToDoc));
    EXPECT_EQ(Chosen(window, kToDoc), 1);
}

TEST_F(VorpellineWindowTest, AReopenedWindowTakesTheCurrentSourceAndKeepsAnOpenDestination) {
    struct Case {
        bool closeDestination;
        int wantedDestination; // popup entry of the destination at the second opening
    };
    // Both cases expect entry 2 for different reasons. With B open the destination chosen earlier
    // is kept and B is entry 2 of A, B, C. With B closed the destination falls back to the current
    // document, and C is entry 2 of A, C.
    for (const Case& c : {Case{false, 2}, Case{true, 2}}) {
        SCOPED_TRACE(c.closeDestination ? "destination closed" : "destination open");
        // Started anew in each round, so a destination remembered from the first round cannot
        // influence the second.
        LoadedPlugin& plugin = StartVorpelline();
        const int16_t a = PagedScore("A", 1);
        const int16_t b = PagedScore("B", 1);
        const int16_t d = PagedScore("C", 1);
        ASSERT_TRUE(Host::Get().SetCurrentDocument(a));
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Choose(window, kToDoc, 2)); // B
        // The destination has to outlive this close: the second opening is expected to take it up
        // again while its document is still open.
        ASSERT_TRUE(Press(window, kClose));
        EXPECT_FALSE(Dialogs::Get().IsOpen(window));
        if (c.closeDestination) {
            ASSERT_TRUE(Host::Get().CloseDocument(b));
        }
        ASSERT_TRUE(Host::Get().SetCurrentDocument(d));
        window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        // With B closed the documents are A and C; C (the current one) is the second entry.
        EXPECT_EQ(Chosen(window, kFromDoc), c.closeDestination ? 2 : 3) << "the current document";
        EXPECT_EQ(Chosen(window, kToDoc), c.wantedDestination);
        ASSERT_TRUE(Press(window, kClose));
        // In the second round B is closed already, so the results are not checked. The clean-up
        // matters because the popup entries expected in a round count just that round's three
        // documents.
        for (const int16_t doc : {a, b, d})
            Host::Get().CloseDocument(doc);
    }
}

TEST_F(VorpellineWindowTest, TheSourceDocumentChosenShowsItsPagesAndHoldsTheEdits) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("Short", 1);
    PagedScore("Long", 4);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kFirstPageEdit, u"3"));
    ASSERT_TRUE(Type(window, kLastPageEdit, u"4"));
    EXPECT_EQ(Title(window, kPagesShown), u"1 - 4");
    // Short has one page, so the typed range 3 to 4 becomes 1 to 1 as soon as the source changes;
    // the boxes are corrected without further typing.
    ASSERT_TRUE(Choose(window, kFromDoc, 1));
    EXPECT_EQ(Title(window, kPagesShown), u"1 - 1");
    EXPECT_EQ(Value(window, kFirstPageEdit), 1);
    EXPECT_EQ(Value(window, kLastPageEdit), 1);
}

TEST_F(VorpellineWindowTest, ASourceDocumentChosenStartsAtItsCurrentPart) {
    LoadedPlugin& plugin = StartVorpelline();
    const int16_t first = PagedScore("First", 2);
    const int16_t part = Host::Get().AddPart(first, "Flute");
    // Set before Second is built: the first document keeps its own current part while another
    // document is current, and choosing it as source must pick that part up.
    ASSERT_TRUE(Host::Get().SetCurrentPart(first, part));
    PagedScore("Second", 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Chosen(window, kFromDoc), 2);
    ASSERT_TRUE(Choose(window, kFromDoc, 1));
    EXPECT_EQ(Entries(window, kFromPart), 2);
    EXPECT_EQ(Chosen(window, kFromPart), 2) << "the first document's current part";
    EXPECT_EQ(Title(window, kPagesShown), u"1 - 0") << "the part has no pages";
}

TEST_F(VorpellineWindowTest, EveryPartAsDestinationHoldsTheDestinationPageToTheScoresPages) {
    LoadedPlugin& plugin = StartVorpelline();
    const int16_t doc = PagedScore("Long", 4);
    // AddPart gives a view without pages, as PagedScore writes its pages for the score. The
    // destination opens on this part, so the limit of 4 expected below cannot come from it.
    const int16_t part = Host::Get().AddPart(doc, "Flute"); // no pages of its own
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, part));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kDestPageEdit, u"9"));
    // With one part the entries are 1 the score, 2 Flute, 3 a line, 4 every part, 5 the score and
    // every part. A choice of every part uses the score's page count, so the typed 9 becomes 4.
    ASSERT_TRUE(Choose(window, kToPart, 4)); // every part
    EXPECT_EQ(Value(window, kDestPageEdit), 4);
}

TEST_F(VorpellineWindowTest, ChoosingAViewFollowsItsPages) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("Short", 1);
    const int16_t longer = PagedScore("Long", 4);
    Host::Get().AddPart(longer, "Flute");
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kDestPageEdit, u"4"));
    // The source part changes the pages shown and the last page box. Going back to the score
    // restores the text "1 - 4".
    ASSERT_TRUE(Choose(window, kFromPart, 2));
    EXPECT_EQ(Title(window, kPagesShown), u"1 - 0") << "the part has no pages";
    EXPECT_EQ(Value(window, kLastPageEdit), 0);
    ASSERT_TRUE(Choose(window, kFromPart, 1));
    EXPECT_EQ(Title(window, kPagesShown), u"1 - 4");
    ASSERT_TRUE(Type(window, kDestPageEdit, u"9"));
    ASSERT_TRUE(Choose(window, kToPart, 4)); // every part: counts as the score
    EXPECT_EQ(Value(window, kDestPageEdit), 4) << "held to the score's last page";
    // Short has one page and no part. The destination page falls from 4 to 1, and the part popup
    // shrinks from five entries to four: the score, the line and the two entries for every part.
    ASSERT_TRUE(Choose(window, kToDoc, 1));
    EXPECT_EQ(Value(window, kDestPageEdit), 1) << "held to the destination's last page";
    EXPECT_EQ(Entries(window, kToPart), 4) << "refilled for the destination document: no part, the score";
}

TEST_F(VorpellineWindowTest, ADocumentOpenedLaterJoinsThePopupsAtTheNextTick) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("First", 1);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Entries(window, kToDoc), 1);
    PagedScore("Second", 1);
    // The popups are refilled by the timer, not by the opening of a document. The new score is
    // also the current one, yet the source stays on entry 1 because a refill keeps the user's
    // choice.
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Entries(window, kFromDoc), 2);
    EXPECT_EQ(Entries(window, kToDoc), 2);
    EXPECT_EQ(Chosen(window, kFromDoc), 1) << "the choice is kept";
}

TEST_F(VorpellineWindowTest, ClosingTheLastDocumentEmptiesThePopupsAndDisablesTheButtons) {
    LoadedPlugin& plugin = StartVorpelline();
    const int16_t doc = PagedScore("Only", 1);
    Host::Get().AddPart(doc, "Flute");
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Entries(window, kFromPart), 2);
    ASSERT_TRUE(Enabled(window, kCopy));
    // The keep-alive learns the open documents at its first tick.
    ASSERT_TRUE(Tick(window));
    ASSERT_TRUE(Host::Get().CloseDocument(doc));
    // The second tick notices that the list of open documents differs from the one learned at the
    // first. The destination part popup loses its fixed entries too, so it counts 0 and not 3 or
    // 4.
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Entries(window, kFromDoc), 0);
    EXPECT_EQ(Entries(window, kFromPart), 0);
    EXPECT_EQ(Entries(window, kToPart), 0);
    EXPECT_FALSE(Enabled(window, kCopy));
    EXPECT_FALSE(Enabled(window, kDelete));
}

TEST_F(VorpellineWindowTest, TheCollapseButtonShrinksTheWindowAndTheStateIsStored) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("Score", 1);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    const double full = Height(window);
    EXPECT_EQ(Title(window, kCollapse), u"Less");
    ASSERT_TRUE(Press(window, kCollapse));
    EXPECT_LT(Height(window), full);
    EXPECT_EQ(Title(window, kCollapse), u"More");
    ASSERT_TRUE(Press(window, kCollapse));
    // An exact comparison of heights: expanding has to restore the full height, without drift from
    // one press to the next.
    EXPECT_EQ(Height(window), full);
    // Collapsed a third time so that the window closes in that state. Closing is what writes the
    // collapsed word, and the next opening reads it.
    ASSERT_TRUE(Press(window, kCollapse));
    ASSERT_TRUE(Press(window, kClose));
    const std::vector<int16_t> words = StoredWords();
    ASSERT_EQ(words.size(), 18u);
    EXPECT_EQ(words[kCollapsedWord], 1);
    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_LT(Height(window), full) << "reopened collapsed";
    EXPECT_EQ(Title(window, kCollapse), u"More");
}

TEST_F(VorpellineWindowTest, CloseWritesTheWindowIntoTheOptions) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("Score", 3);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    struct Case {
        int16_t radio;
        int16_t first, last; // pages stored
        int16_t range;
    };
    // The numbers are typed before any radio button is pressed, since typing into a page box
    // switches the button. The loop presses the button under test last, just before Close.
    ASSERT_TRUE(Type(window, kOnePageEdit, u"2"));
    ASSERT_TRUE(Type(window, kFirstPageEdit, u"1"));
    ASSERT_TRUE(Type(window, kLastPageEdit, u"32767"));
    ASSERT_TRUE(Type(window, kDestPageEdit, u"-4"));
    ASSERT_TRUE(SetCheck(window, kRangeTexts, true));
    // The same boxes give different stored pages by button: all pages stores the source's 1 to 3,
    // one page stores 2 twice, and from-to stores 1 to 32767 as typed, although the source has
    // just three pages.
    for (const Case& c : {Case{kAllPages, 1, 3, 0}, Case{kOnePage, 2, 2, 1}, Case{kFromTo, 1, 0x7FFF, 2}}) {
        SCOPED_TRACE(c.radio);
        ASSERT_TRUE(Press(window, c.radio));
        ASSERT_TRUE(Press(window, kClose));
        const std::vector<int16_t> words = StoredWords();
        ASSERT_EQ(words.size(), 18u);
        EXPECT_EQ(words[kPageRangeWord], c.range);
        EXPECT_EQ(words[kFirstPageWord], c.first);
        EXPECT_EQ(words[kLastPageWord], c.last) << "the highest page number a box may hold is kept";
        // The typed -4 fits a 16-bit word and is raised to 1 when stored, unlike the numbers in
        // the next test, which do not fit and are refused.
        EXPECT_EQ(words[kDestPageWord], 1) << "the destination page is at least 1";
        EXPECT_EQ(words[kRangeTextsWord], 1);
        EXPECT_EQ(words[kSingleTextsWord], 1);
        window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        // The window shows the stored pages again (held to the source's last page).
        ASSERT_TRUE(Type(window, kOnePageEdit, u"2"));
        ASSERT_TRUE(Type(window, kFirstPageEdit, u"1"));
        ASSERT_TRUE(Type(window, kLastPageEdit, u"32767"));
        ASSERT_TRUE(Type(window, kDestPageEdit, u"-4"));
    }
}

// A page number beyond what the options' words hold is refused with the range message at copy,
// delete, close and save settings: nothing is copied or deleted and nothing stored.
TEST_F(VorpellineWindowTest, PageNumbersBeyondTheOptionsWordsAreRefusedAndNeverStored) {
    struct Row {
        int16_t item;
        std::u16string typed;
    };
    // One value per number box, each outside -32768 to 32767. Cut to 16 bits they would turn into
    // other numbers unnoticed: 65536 would become 0 and 70000 would become 4464. 32768 is the
    // first value past the upper limit.
    const Row rows[] = {
        {kOnePageEdit, u"70000"},  {kFirstPageEdit, u"-40000"}, {kLastPageEdit, u"32768"},
        {kDestPageEdit, u"99999"}, {kCopiesEdit, u"65536"},
    };
    // Kept as the reference for the whole loop: the stored words must equal it after the four
    // refused buttons.
    const std::vector<int16_t> stored = Options({{kRepeatWord, 1}});
    PutOptionWords(stored);
    LoadedPlugin& plugin = StartVorpelline();
    const int16_t doc = PagedScore("Score", 3);
    PutSinglePageTexts(doc, {u"title"});
    const nlohmann::json before = simhost::DocumentJson(doc);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Type(window, row.item, row.typed)); // a page edit chooses its radio button
        // Alerts add up over all rows, so only those after this count belong to the current one.
        const size_t alertsBefore = Host::Get().Alerts().size();
        // Each of the four buttons must refuse by itself, giving four equal messages. Close must
        // leave the window open, since Save settings is pressed after it. No answers are scripted
        // for the save-settings dialog, so the refusal has to come before it.
        for (const int16_t button : {kCopy, kDelete, kClose, kSaveSettings})
            ASSERT_TRUE(Press(window, button));
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(4, "Enter a number from -32768 to 32767."));
        EXPECT_TRUE(Dialogs::Get().IsOpen(window));
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
        EXPECT_EQ(StoredWords(), stored);
        // A number that fits lets the window close, so the next row starts with a fresh one.
        ASSERT_TRUE(Type(window, row.item, u"1"));
        ASSERT_TRUE(Press(window, kClose));
        ASSERT_FALSE(Dialogs::Get().IsOpen(window));
        // The close just made wrote the window's values into the options. They are put back so
        // that the next row compares with the same reference.
        PutOptionWords(stored);
    }
}

TEST_F(VorpellineWindowTest, TheCopyButtonCopiesThePagesChosenInTheWindow) {
    LoadedPlugin& plugin = StartVorpelline();
    const int16_t doc = PagedScore("Score", 3);
    EDTPageText text{};
    text.textBlock = 11;
    text.firstPage = 1;
    text.lastPage = 1;
    PutBlockText(doc, 11, u"title");
    Put(doc, tag::PageText, Key(1, 0), text);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The box shows 2 from the first-run options, so typing 1 is a change and also chooses the
    // one-page button; no button press is needed.
    ASSERT_TRUE(Type(window, kOnePageEdit, u"1"));
    ASSERT_TRUE(Type(window, kDestPageEdit, u"3"));
    ASSERT_FALSE(Has(doc, tag::PageText, Key(3, 0)));
    ASSERT_TRUE(Press(window, kCopy));
    ASSERT_TRUE(Has(doc, tag::PageText, Key(3, 0)));
    // The copy is keyed by the target page and its page field is rewritten from 1 to 3, not
    // carried over from the source.
    EXPECT_EQ(Get<EDTPageText>(doc, tag::PageText, Key(3, 0)).firstPage, 3);
    EXPECT_FALSE(Has(doc, tag::PageText, Key(2, 0))) << "only the one page chosen";
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
    // The whole copy has to be a single undo step for the user.
    EXPECT_EQ(Host::Get().UndoSteps(doc).size(), 1u);
}

// A text already on the target page with the same content, pages and placement is the one the
// copy writes over: a copy made again changes nothing.
TEST_F(VorpellineWindowTest, ACopyMadeAgainFindsItsTextsOnTheTargetPagesAndWritesNoSecond) {
    LoadedPlugin& plugin = StartVorpelline();
    // Ten pages are just enough: two source pages copied three times from page 5 fill pages 5 to
    // 10.
    const int16_t doc = PagedScore("Score", 10);
    PutSinglePageTexts(doc, {u"title", u"composer"});
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kFirstPageEdit, u"1"));
    ASSERT_TRUE(Type(window, kLastPageEdit, u"2"));
    ASSERT_TRUE(Type(window, kDestPageEdit, u"5"));
    ASSERT_TRUE(Type(window, kCopiesEdit, u"3")); // pages 5-6, 7-8 and 9-10
    ASSERT_TRUE(Press(window, kCopy));
    const nlohmann::json once = simhost::DocumentJson(doc);
    for (uint16_t page = 5; page <= 10; ++page)
        EXPECT_EQ(Incidences(doc, page), 1) << "page " << page;

    // Pressed with unchanged settings. Comparing the whole document, not just the counts, also
    // catches a text block added without a page text.
    ASSERT_TRUE(Press(window, kCopy));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), once);
    // The alerts cover both copies, so this also shows that the repeated copy ran without a
    // message.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
}

// Into every part: one record, hidden in the score, shown once in each part; into the score and
// every part: one record shown once everywhere. So again after a second copy.
TEST_F(VorpellineWindowTest, ACopyIntoEveryPartWritesOneRecordThatEachPartShowsOnce) {
    struct Row {
        const char* sentence;
        std::u16string destination; // the entry of the destination part popup
        int shownInScore;
    };
    const Row rows[] = {
        {"every part", u"All Parts", 0},
        {"the score and every part", u"Score and All Parts", 1},
    };
    LoadedPlugin& plugin = StartVorpelline();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = PagedScore(row.sentence, 4);
        PutSinglePageTexts(doc, {u"title"});
        const int16_t oboe = Host::Get().AddPart(doc, "Oboe");
        const int16_t horn = Host::Get().AddPart(doc, "Horn");
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Type(window, kOnePageEdit, u"1"));
        ASSERT_TRUE(Type(window, kDestPageEdit, u"3"));
        int entry = 0;
        // The entry is found by its title because its number depends on the parts: with Oboe and
        // Horn "All Parts" is entry 5, with one part it is 4. If no title matches, entry stays 0
        // and the assertion below stops the test.
        for (int index = 0; index < Entries(window, kToPart) && entry == 0; ++index)
            if (platform::ui::PopupItemTitle(Dialogs::Get().Item(window, kToPart), index) == row.destination)
                entry = index + 1;
        ASSERT_NE(entry, 0);
        ASSERT_TRUE(Choose(window, kToPart, entry));
        // The second run must find the record of the first even where it is hidden in the score;
        // otherwise the count on page 3 would rise to 2 and each part would show the text twice.
        for (int run = 1; run <= 2; ++run) {
            ASSERT_TRUE(Press(window, kCopy));
            EXPECT_EQ(Incidences(doc, 3), 1) << "run " << run;
            EXPECT_EQ(Shown(doc, 0, 3), row.shownInScore) << "run " << run;
            EXPECT_EQ(Shown(doc, oboe, 3), 1) << "run " << run;
            EXPECT_EQ(Shown(doc, horn, 3), 1) << "run " << run;
        }
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
        ASSERT_TRUE(Press(window, kClose));
        // Closed so that the next row opens with its own score as the single document.
        Host::Get().CloseDocument(doc);
    }
}

// The first-run options have single-page texts ticked, which would enable both buttons in a
// document; here the lack of a document keeps them disabled. The window must still close normally.
TEST_F(VorpellineWindowTest, WithoutADocumentTheWindowOpensWithCopyAndDeleteDisabled) {
    LoadedPlugin& plugin = StartVorpelline();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Entries(window, kFromDoc), 0);
    EXPECT_EQ(Entries(window, kToDoc), 0);
    EXPECT_FALSE(Enabled(window, kCopy));
    EXPECT_FALSE(Enabled(window, kDelete));
    EXPECT_EQ(Entries(window, kFromPart), 0);
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_FALSE(Dialogs::Get().IsOpen(window));
}

TEST_F(VorpellineWindowTest, CopyWaitsForASourceDocumentInItsPopup) {
    LoadedPlugin& plugin = StartVorpelline();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // A document opens; until the next tick the source popup lists none.
    PagedScore("Later", 1);
    // Ticking a box makes the window work out its enabled states again before any tick. Delete is
    // free as soon as a document is open, while Copy also needs a source listed in its popup.
    ASSERT_TRUE(SetCheck(window, kRangeTexts, true));
    ASSERT_EQ(Entries(window, kFromDoc), 0);
    EXPECT_FALSE(Enabled(window, kCopy)) << "no source document to copy from";
    EXPECT_TRUE(Enabled(window, kDelete));
    ASSERT_TRUE(Tick(window));
    ASSERT_EQ(Entries(window, kFromDoc), 1);
    EXPECT_TRUE(Enabled(window, kCopy));
}

TEST_F(VorpellineWindowTest, TheDeleteButtonDeletesTheChosenPageAndClosesAfterApplying) {
    LoadedPlugin& plugin = StartVorpelline();
    const int16_t doc = PagedScore("Score", 3);
    // Two texts on neighbouring pages: page 2 is the control that shows the deletion kept to the
    // chosen page.
    for (uint16_t page = 1; page <= 2; ++page) {
        EDTPageText text{};
        text.textBlock = uint16_t(10 + page);
        text.firstPage = page;
        text.lastPage = page;
        PutBlockText(doc, text.textBlock, u"text");
        Put(doc, tag::PageText, Key(page, 0), text);
    }
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kOnePageEdit, u"1"));
    // With this box ticked the window closes once the deletion has been applied, and this close
    // writes the options as the Close button does; the stored words below prove it.
    ASSERT_TRUE(SetCheck(window, kCloseAfterApply, true));
    ASSERT_TRUE(Press(window, kDelete));
    EXPECT_FALSE(Has(doc, tag::PageText, Key(1, 0)));
    EXPECT_TRUE(Has(doc, tag::PageText, Key(2, 0))) << "only the page chosen";
    EXPECT_FALSE(Dialogs::Get().IsOpen(window));
    const std::vector<int16_t> words = StoredWords();
    ASSERT_EQ(words.size(), 18u);
    EXPECT_EQ(words[1], 1) << "close after applying";
    EXPECT_EQ(words[kPageRangeWord], 1);
    // One-page mode stores the page in both words, so first and last are 1 even though the from-to
    // boxes were not touched.
    EXPECT_EQ(words[kFirstPageWord], 1);
    EXPECT_EQ(words[kLastPageWord], 1);
}

TEST_F(VorpellineWindowTest, CheckingRepeatTakesTheCountAndFocusesIt) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("Score", 3);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Makes sure the focus starts elsewhere; otherwise the check after ticking Repeat would prove
    // nothing.
    ASSERT_NE(Dialogs::Get().FocusedItem(window), kCopiesEdit);
    ASSERT_TRUE(SetCheck(window, kRepeat, true));
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), kCopiesEdit);
    ASSERT_TRUE(SetCheck(window, kRepeat, false));
    EXPECT_EQ(Value(window, kRepeat), 0);
}

TEST_F(VorpellineWindowTest, SaveSettingsStoresTheWindowsOptionsAndKeepsTheWindowOpen) {
    LoadedPlugin& plugin = StartVorpelline();
    PagedScore("Score", 3);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kDestPageEdit, u"3"));
    // The answers to both dialogs are queued before the button is pressed. The check for an empty
    // queue afterwards shows that both dialogs came up and used them all.
    Dialogs::Get().User().In(kSaveSettingsDialog).Type(7, u"Third").In(kSaveSettingsDialog).Press(1);
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kSaveSettings));
    EXPECT_TRUE(Dialogs::Get().User().Empty());
    const auto saved = SavedSettingBytes(kBaseID, 1);
    ASSERT_TRUE(saved.has_value());
    // The 36 bytes are the 18 option words, which start after the first 160 bytes. The destination
    // page is therefore read at byte 160 + 2 * 10 = 180.
    ASSERT_EQ(saved->size(), 160u + 36u);
    int16_t destPage = 0;
    std::memcpy(&destPage, saved->data() + 160 + 2 * kDestPageWord, 2);
    EXPECT_EQ(destPage, 3);
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
}

// Page texts of doc: a single-page text on page 1 and a range text from page 1 to the end.
void PutTwoTexts(int16_t doc) {
    EDTPageText single{};
    single.textBlock = 11;
    single.firstPage = 1;
    single.lastPage = 1;
    PutBlockText(doc, 11, u"title");
    Put(doc, tag::PageText, Key(1, 0), single);
    EDTPageText range{};
    range.textBlock = 12;
    range.firstPage = 1;
    range.lastPage = 0;
    PutBlockText(doc, 12, u"footer");
    // Range texts are kept under page 0, whatever page they start on, while the single-page text
    // above is keyed by its page. The two kinds thus lie under different keys, and commands that
    // handle both must visit both.
    Put(doc, tag::PageText, Key(0, 0), range);
}

TEST_F(VorpellineWindowTest, EachFailingHostCallOfACopyLeavesNoOpenEditAndNoHalfChangedDocument) {
    // Both kinds of texts of the source's page, copied onto page 2 of the score and of the part
    // of another document: several views and text blocks in one edit.
    LoadedPlugin& plugin = StartVorpelline();
    // Declared outside the command because its three steps share it: prepare assigns it, run and
    // finish capture it by reference. It has to outlive the sweep.
    OpaqueCocoaWindow* window = nullptr;
    const bundle_fault_sweep::Command command{
        .prepare =
            [&] {
                const int16_t source = PagedScore("Source", 1);
                PutTwoTexts(source);
                const int16_t target = PagedScore("Target", 2);
                Host::Get().AddPart(target, "Flute");
                // Target was built last and is current, so the source is made current again before
                // the window opens. Otherwise the copy would run from Target.
                EXPECT_TRUE(Host::Get().SetCurrentDocument(source));
                window = OpenWindow(plugin);
                // The document is chosen before the part because a change of document refills the
                // part popup; entry 5 exists only once Target with its one part is the
                // destination.
                EXPECT_TRUE(Choose(window, kToDoc, 2));
                EXPECT_TRUE(Choose(window, kToPart, 5)); // the score and every part
                EXPECT_TRUE(SetCheck(window, kRangeTexts, true));
                EXPECT_TRUE(SetCheck(window, kSingleTexts, true));
                EXPECT_TRUE(Press(window, kAllPages));
                // Typed after the destination is chosen, as that choice reduces the page to the
                // destination's last one. Page 2 is valid in Target but would be cut to 1 for the
                // one-page source. Setting every control here also avoids depending on options
                // stored by an earlier close.
                EXPECT_TRUE(Type(window, kDestPageEdit, u"2"));
                return std::vector<int16_t>{target, source};
            },
        .run = [&] { EXPECT_TRUE(Press(window, kCopy)); },
        .finish =
            [&] {
                // The window may or may not be open when this step runs, so it is closed only if
                // needed and leaves nothing open for what follows.
                if (Dialogs::Get().IsOpen(window)) {
                    EXPECT_TRUE(Press(window, kClose));
                }
            },
    };
    // A result of 0 fails the test, so a sweep that covered nothing cannot pass unnoticed.
    EXPECT_GT(bundle_fault_sweep::Sweep(command), 0);
}

TEST_F(VorpellineWindowTest, EachFailingHostCallOfADeleteLeavesNoOpenEditAndNoHalfChangedDocument) {
    LoadedPlugin& plugin = StartVorpelline();
    OpaqueCocoaWindow* window = nullptr;
    const bundle_fault_sweep::Command command{
        .prepare =
            [&] {
                // One document with one page is enough: a deletion works on the source view and
                // needs no destination. Both kinds of texts make it remove a record under page 0
                // and one under page 1 in the same command.
                const int16_t doc = PagedScore("Score", 1);
                PutTwoTexts(doc);
                window = OpenWindow(plugin);
                EXPECT_TRUE(SetCheck(window, kRangeTexts, true));
                EXPECT_TRUE(SetCheck(window, kSingleTexts, true));
                EXPECT_TRUE(Press(window, kAllPages));
                // The returned list names the documents this command works on; for the copy above
                // it holds the target as well as the source.
                return std::vector<int16_t>{doc};
            },
        .run = [&] { EXPECT_TRUE(Press(window, kDelete)); },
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
