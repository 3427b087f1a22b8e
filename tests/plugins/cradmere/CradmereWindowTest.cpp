// The page resizer's window in the simulated host, driven as a person would: the options it shows
// and stores, the page size menu and the width and height edits, the enabled states, the captions
// that follow the shown page, the document's parts and the view, a change of the measurement unit,
// and the apply button running the resizer.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "CradloConfig.h"
#include "CradmerePages.h"
#include "ScriptedWindow.h"

#include "host/dialogs.h"
#include "host/layout.h"
#include "host/tags.h"
#include "platform/preferences.h"
#include "platform/view.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/DocumentDiff.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bundletest {
namespace {

using cradmere_pages::PageKey;

using namespace scripted_window;

using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;
using simhost::UserAction;

constexpr int16_t kWindowID = 21000;
// StoredConfig and PutConfig both use this domain together with kOptionsKey, so the two strings
// have to match the ones the plug-in uses. With a different key, PutConfig would seed nothing the
// window reads, and StoredConfig would find nothing.
constexpr const char* kDomain = "org.tavi.plugins";
constexpr const char* kOptionsKey = "ZECF21000 Cradmere";

// Window items.
constexpr int16_t kApply = 1;
// These are item numbers in the window, not a running count, so the gaps matter. Tests also
// address items 31, 37 to 40 and 53 by bare number, and a renumbered window has to be followed
// there too.
constexpr int16_t kClose = 2;
constexpr int16_t kPageSize = 3;
constexpr int16_t kFormatter = 4;
constexpr int16_t kWidth = 6;
constexpr int16_t kHeight = 8;
constexpr int16_t kPortrait = 9;
constexpr int16_t kLandscape = 10;
constexpr int16_t kChangeSize = 11;
constexpr int16_t kShift = 12;
constexpr int16_t kScale = 13;
constexpr int16_t kMarginIsLeft = 15;
constexpr int16_t kMarginLabel = 16;
constexpr int16_t kMargin = 17;
// The three boxes that tick themselves when their edit changes sit directly before that edit: 18
// and 19 for the top margin, 20 and 21 for the content percentage, 23 and 24 for the page
// percentage.
constexpr int16_t kSetTop = 18;
constexpr int16_t kTop = 19;
constexpr int16_t kScaleContent = 20;
constexpr int16_t kContentPercent = 21;
constexpr int16_t kScalePercent = 23;
constexpr int16_t kPagePercent = 24;
constexpr int16_t kKeepBottom = 28;
constexpr int16_t kCreepFirst = 35;
constexpr int16_t kCreep = 41;
constexpr int16_t kCurrentPage = 42;
constexpr int16_t kAllPages = 43;
constexpr int16_t kAllParts = 44;
constexpr int16_t kFromTo = 46;
constexpr int16_t kFromPage = 47;
constexpr int16_t kToPage = 49;
constexpr int16_t kUpdatePageFormat = 51;
constexpr int16_t kCloseAfter = 52;

// Entries count from 1, while the platform's pop-up functions count from 0. Entries 1 to 15 are
// the standard sizes, 16 is Custom, 17 the separator and 18 the current page, so a direct pop-up
// call needs the entry minus 1.
constexpr int kCustomEntry = 16;
constexpr int kCurrentPageEntry = 18;

// Widening char by char is enough because std::to_string of a long yields only digits and a
// possible minus sign, which have the same codes in UTF-16.
std::u16string Number(long value) {
    const std::string text = std::to_string(value);
    return {text.begin(), text.end()};
}

// The tests share an order of calls: start the plug-in, make the document, seed stored options
// with PutConfig if needed, then open the window. What they change in the host afterwards is
// checked after a Tick, and StoredConfig is read back after a close or an apply.
class CradmereWindowTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartCradmere() { return StartProductBundle("Cradmere"); }

    // Page number of document: width x height, left margin 100, top margin 150.
    static void PutPage(int16_t document, uint16_t number, int32_t width, int32_t height) {
        // Only the top margin is passed here, as the 150. The tests that expect margins of 100 and
        // 150 in the window depend on each page being made through this helper.
        cradmere_pages::PutPage(document, number, width, height, 150);
    }
    // Copies at most the size of the struct, so a longer record cannot overrun it and a shorter
    // one leaves the remaining fields zero. A missing record fails the expectation but still
    // returns a zeroed page, because a function with a return value cannot use ASSERT.
    static EDTPageSpec GetPage(int16_t document, uint16_t number) {
        EDTPageSpec page{};
        const auto bytes = Host::Get().GetRecord(document, tag::Page, PageKey(number));
        EXPECT_TRUE(bytes.has_value());
        if (bytes) std::memcpy(&page, bytes->data(), std::min(bytes->size(), sizeof page));
        return page;
    }

    // A score of three pages, the first two letter-sized, current.
    int16_t ThreePages() {
        // Page 3 differs from the other two on purpose: 2000 x 3000 is none of the standard sizes,
        // so a test that shows page 3 can tell its size from the letter size the window starts
        // with.
        const int16_t document = NewScore(1, 2);
        PutPage(document, 1, 2448, 3168);
        PutPage(document, 2, 2448, 3168);
        PutPage(document, 3, 2000, 3000);
        return document;
    }

    // Writes the record byte for byte, so the caller has to fill in recordSize and the page range
    // itself. The ASSERT leaves only this helper, and the calling test runs on after a failure.
    void PutConfig(const CradloConfig& config) {
        platform::prefs::SetValue(kOptionsKey, platform::prefs::DataValue(&config, sizeof config), kDomain);
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    }
    // Returns nullopt both when the key is absent and when the stored bytes are not exactly as
    // long as CradloConfig. The length check comes before the memcpy, so a returned record is
    // always filled completely from the stored bytes.
    static std::optional<CradloConfig> StoredConfig() {
        platform::prefs::ResetForTesting();
        const auto value = platform::prefs::CopyValue(kOptionsKey, kDomain);
        if (!value || value->data.size() != sizeof(CradloConfig)) return std::nullopt;
        CradloConfig config{};
        std::memcpy(&config, value->data.data(), sizeof config);
        return config;
    }

    // Uses EXPECT because it has to return a value, so a window that failed to open comes back as
    // null. Callers therefore check the pointer with ASSERT_NE before touching any item.
    OpaqueCocoaWindow* OpenWindow(LoadedPlugin& plugin) {
        EXPECT_EQ(plugin.Invoke(0), 0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        return window;
    }
    // The selected entry of the page size menu, from 1.
    static int SizeEntry(OpaqueCocoaWindow* window) {
        return platform::ui::PopupSelectedIndex(View(window, kPageSize)) + 1;
    }
    static std::u16string SizeEntryText(OpaqueCocoaWindow* window, int entry) {
        return platform::ui::PopupItemTitle(View(window, kPageSize), entry - 1);
    }
    static std::pair<std::u16string, std::u16string> Size(OpaqueCocoaWindow* window) {
        return {Title(window, kWidth), Title(window, kHeight)};
    }
};

// No options are seeded, so the checks pin the defaults together with what is taken from the
// document. The first page is 2448 x 3168, which matches the first menu entry, and the last page
// number 3 appears in both the caption and the to-page edit.
TEST_F(CradmereWindowTest, WithNothingStoredTheWindowShowsThePagesOfTheDocument) {
    LoadedPlugin& plugin = StartCradmere();
    ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(Size(window), std::make_pair(std::u16string(u"2448"), std::u16string(u"3168")));
    EXPECT_EQ(Title(window, kMargin), u"100");
    EXPECT_EQ(Title(window, kTop), u"150");
    EXPECT_EQ(SizeEntry(window), 1) << "letter";
    EXPECT_EQ(Title(window, kCurrentPage), u"Current page (1)");
    EXPECT_EQ(Title(window, kAllPages), u"All pages (1-3)");
    EXPECT_EQ(Value(window, kAllPages), 1);
    EXPECT_FALSE(Enabled(window, kAllParts)) << "a document without parts";
    EXPECT_EQ(Title(window, kUpdatePageFormat), u"Update the score's page format");
    EXPECT_EQ(Title(window, kMarginLabel), u"Inside margin:");
    // Creeps are stored in EFIX, 64 to the EVPU, while the edit shows the measurement unit: 384 /
    // 64 = 6.
    EXPECT_EQ(Title(window, kCreepFirst), u"6") << "384 EFIX";
    EXPECT_EQ(Title(window, kFromPage), u"1");
    EXPECT_EQ(Title(window, kToPage), u"3");
    EXPECT_EQ(Title(window, kContentPercent), u"100");
    EXPECT_FALSE(Enabled(window, kFormatter));
    EXPECT_TRUE(platform::ui::ViewHidden(View(window, kFormatter)));
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), kFromPage);
    EXPECT_EQ(Dialogs::Get().Timers(window), std::vector<int16_t>{1});
    EXPECT_TRUE(Enabled(window, kApply));
}

TEST_F(CradmereWindowTest, ThePageSizeMenuListsTheStandardSizesCustomAndTheCurrentPage) {
    LoadedPlugin& plugin = StartCradmere();
    ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    // The 18 items are 15 standard sizes, Custom, the separator and the current page. The
    // separator is counted as an item, which is why the last entry is 18 and not 17.
    EXPECT_EQ(platform::ui::PopupItemCount(View(window, kPageSize)), 18);
    EXPECT_EQ(SizeEntryText(window, 1), u"Letter (2448 x 3168)");
    EXPECT_EQ(SizeEntryText(window, 6), u"A4 (2380 x 3366)");
    EXPECT_EQ(SizeEntryText(window, 15), u"Concert (2592 x 3456)");
    EXPECT_EQ(SizeEntryText(window, kCustomEntry), u"Custom");
    // This call takes the platform's index from 0, so 16 here is entry 17, the one after Custom,
    // although kCustomEntry has the same value.
    EXPECT_TRUE(platform::ui::PopupItemIsSeparator(View(window, kPageSize), 16));
    EXPECT_EQ(SizeEntryText(window, kCurrentPageEntry), u"Size of the Current Page");
}

// Rows: orientation, the entry chosen, the width and height that follow.
struct ChooseRow {
    // The name becomes part of the test's name, so it has to be unique among the rows and consist
    // of letters, digits and underscores only.
    const char* name;
    int16_t orientation;
    int entry;
    const char16_t* width;
    const char16_t* height;
};

class CradmereSizeChoice : public CradmereWindowTest, public ::testing::WithParamInterface<ChooseRow> {};

TEST_P(CradmereSizeChoice, AStandardSizeFillsWidthAndHeightByTheOrientation) {
    const ChooseRow row = GetParam();
    LoadedPlugin& plugin = StartCradmere();
    ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Moves the window off the letter size first. Without it the portrait letter row would find
    // 2448 x 3168 already shown and would pass even if choosing the entry did nothing.
    ASSERT_TRUE(Type(window, kWidth, u"1000"));
    if (row.orientation == kLandscape) {
        // Portrait is the starting state and needs no click. A landscape click swaps the edits
        // from 1000 x 3168 to 3168 x 1000, and choosing Letter then has to replace both with 3168
        // x 2448.
        ASSERT_TRUE(Press(window, kLandscape));
    }

    ASSERT_TRUE(Choose(window, kPageSize, row.entry));

    EXPECT_EQ(Size(window), std::make_pair(std::u16string(row.width), std::u16string(row.height)));
    EXPECT_EQ(SizeEntry(window), row.entry);
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), kWidth);
    ASSERT_TRUE(Press(window, kClose));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    const int32_t width = stored->newWidth, height = stored->newHeight;
    // The stored integers are turned into text so that the same two strings of the row serve for
    // the edits and for the record. The record holds the sides as shown, already turned for
    // landscape, beside the landscape flag.
    EXPECT_EQ(Number(width), row.width);
    EXPECT_EQ(Number(height), row.height);
    EXPECT_EQ(stored->landscape, row.orientation == kLandscape ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, CradmereSizeChoice,
                         ::testing::Values(ChooseRow{"LetterPortrait", kPortrait, 1, u"2448", u"3168"},
                                           ChooseRow{"LetterLandscape", kLandscape, 1, u"3168", u"2448"},
                                           ChooseRow{"A3Landscape", kLandscape, 8, u"4761", u"3366"}),
                         [](const ::testing::TestParamInfo<ChooseRow>& info) { return std::string(info.param.name); });

TEST_F(CradmereWindowTest, TypedSizesSelectTheirStandardSizeOrCustom) {
    // Rows: width, height, whether landscape is checked, the entry selected.
    struct Row {
        const char16_t* width;
        const char16_t* height;
        bool landscape;
        int entry;
    };
    // The rows run in one window, so each starts from the state the row before left. A match needs
    // both sides exactly and in the order of the checked orientation: 2449 x 3168 is one unit off
    // Letter and already counts as Custom.
    const Row rows[] = {
        {u"2448", u"3168", false, 1},
        {u"3168", u"2448", true, 1},
        {u"3168", u"2448", false, kCustomEntry}, // letter on its side, but portrait checked
        {u"2380", u"3366", false, 6},
        {u"2449", u"3168", false, kCustomEntry},
    };
    LoadedPlugin& plugin = StartCradmere();
    ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    for (const Row& row : rows) {
        // The traced landscape value is read before the press below, so it shows the orientation
        // left by the previous row, not the one this row sets.
        SCOPED_TRACE(testing::Message() << Value(window, kLandscape) << " " << row.entry);
        // The orientation radios swap the edits: set them first, then type the size.
        ASSERT_TRUE(Press(window, row.landscape ? kLandscape : kPortrait));
        ASSERT_TRUE(Type(window, kWidth, row.width));
        ASSERT_TRUE(Type(window, kHeight, row.height));
        EXPECT_EQ(SizeEntry(window), row.entry);
    }
}

// Both directions are checked because the swap acts on the numbers in the edits: the second click
// has to undo the first and bring back 2448 x 3168, with exactly one of the two radios on each
// time.
TEST_F(CradmereWindowTest, AnOrientationClickSwapsWidthAndHeight) {
    LoadedPlugin& plugin = StartCradmere();
    ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Value(window, kPortrait), 1);

    ASSERT_TRUE(Press(window, kLandscape));
    EXPECT_EQ(Size(window), std::make_pair(std::u16string(u"3168"), std::u16string(u"2448")));
    EXPECT_EQ(Value(window, kPortrait), 0);
    EXPECT_EQ(Value(window, kLandscape), 1);

    ASSERT_TRUE(Press(window, kPortrait));
    EXPECT_EQ(Size(window), std::make_pair(std::u16string(u"2448"), std::u16string(u"3168")));
    EXPECT_EQ(Value(window, kLandscape), 0);
}

TEST_F(CradmereWindowTest, TheCurrentPageEntryTakesTheShownPagesSizeAndMargins) {
    LoadedPlugin& plugin = StartCradmere();
    const int16_t document = ThreePages();
    simhost::ViewState view;
    view.currentPage = 3;
    // The view is set before the window opens, so no Tick is needed for the window to know that
    // page 3 is shown.
    ASSERT_TRUE(Host::Get().SetViewState(document, view));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // 7 and 9 differ from the page's own margins, so the later 100 and 150 can only come from
    // choosing the entry and not from what the window showed at its opening.
    ASSERT_TRUE(Type(window, kMargin, u"7"));
    ASSERT_TRUE(Type(window, kTop, u"9"));

    ASSERT_TRUE(Choose(window, kPageSize, kCurrentPageEntry));

    EXPECT_EQ(Size(window), std::make_pair(std::u16string(u"2000"), std::u16string(u"3000")));
    EXPECT_EQ(Title(window, kMargin), u"100");
    EXPECT_EQ(Title(window, kTop), u"150");
    // The entry works as a command and does not stay selected. Once it has filled the edits, the
    // selection follows the size like a typed one, and 2000 x 3000 matches no standard size.
    EXPECT_EQ(SizeEntry(window), kCustomEntry);
    ASSERT_TRUE(Press(window, kClose));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    const int16_t margin = stored->margin, top = stored->top;
    EXPECT_EQ(margin, 100);
    EXPECT_EQ(top, 150);
}

TEST_F(CradmereWindowTest, OutsidePageViewTheCurrentPageChoiceIsOff) {
    LoadedPlugin& plugin = StartCradmere();
    const int16_t document = ThreePages();
    simhost::ViewState scroll;
    scroll.pageView = false;
    ASSERT_TRUE(Host::Get().SetViewState(document, scroll));
    // The record is seeded because the current page choice is greyed outside page view and could
    // not be clicked in the window. CradloConfig::kCurrentPage is the stored choice, while the
    // plain kCurrentPage below is the radio's item number.
    CradloConfig config{};
    config.recordSize = sizeof config;
    config.newWidth = 2448;
    config.newHeight = 3168;
    config.pages = CradloConfig::kCurrentPage;
    config.fromPage = 1;
    config.toPage = 1;
    PutConfig(config);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(Title(window, kCurrentPage), u"Current page");
    EXPECT_FALSE(Enabled(window, kCurrentPage));
    EXPECT_FALSE(platform::ui::PopupItemEnabled(View(window, kPageSize), kCurrentPageEntry - 1));
    EXPECT_FALSE(Enabled(window, kApply)) << "the current page is chosen and none is shown";

    // Another range makes apply usable again; back on the current page it is not.
    ASSERT_TRUE(Press(window, kFromTo));
    // Apply depends on the chosen range and the view together: the view is still in scroll mode
    // here, and only the switch to a from-to range enables the button.
    EXPECT_TRUE(Enabled(window, kApply));
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), kFromPage);

    // The view goes to page 2 in page view: the next tick follows it.
    simhost::ViewState page;
    // A new ViewState is in page view unless told otherwise, so setting the page is enough to
    // bring the current page choice back.
    page.currentPage = 2;
    ASSERT_TRUE(Host::Get().SetViewState(document, page));
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Title(window, kCurrentPage), u"Current page (2)");
    EXPECT_TRUE(Enabled(window, kCurrentPage));
    EXPECT_TRUE(platform::ui::PopupItemEnabled(View(window, kPageSize), kCurrentPageEntry - 1));
    ASSERT_TRUE(Press(window, kCurrentPage));
    EXPECT_TRUE(Enabled(window, kApply));

    // Back in scroll view with the current page chosen, apply is off again.
    ASSERT_TRUE(Host::Get().SetViewState(document, scroll));
    // The document's view changes without any event in the window, so the tick is what brings the
    // button and the caption up to date. The choice itself stays on the current page, and that is
    // why apply goes off.
    ASSERT_TRUE(Tick(window));
    EXPECT_FALSE(Enabled(window, kApply));
    EXPECT_EQ(Title(window, kCurrentPage), u"Current page");
}

TEST_F(CradmereWindowTest, TheAllPartsChoiceAndTheFormatCaptionFollowTheDocumentsParts) {
    LoadedPlugin& plugin = StartCradmere();
    const int16_t document = ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, kAllParts));

    // Adding a part does not make it the current one. The tick therefore enables the all-parts
    // choice while the caption still speaks of the score, and the caption changes only after
    // SetCurrentPart and another tick.
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(Tick(window));
    EXPECT_TRUE(Enabled(window, kAllParts));
    EXPECT_EQ(Title(window, kUpdatePageFormat), u"Update the score's page format");

    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Title(window, kUpdatePageFormat), u"Update the parts' page format");
}

TEST_F(CradmereWindowTest, WithAllPartsChosenApplyWaitsForTheDocumentToHaveParts) {
    LoadedPlugin& plugin = StartCradmere();
    const int16_t document = ThreePages();
    CradloConfig config{};
    config.recordSize = sizeof config;
    config.newWidth = 2448;
    config.newHeight = 3168;
    // Seeded through the options because the all-parts radio is disabled while the document has no
    // parts, so this state cannot be reached by clicking.
    config.pages = CradloConfig::kAllParts;
    config.fromPage = 1;
    config.toPage = 1;
    PutConfig(config);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, kApply)) << "there are no parts to resize";

    Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(Tick(window));
    EXPECT_TRUE(Enabled(window, kApply));
}

TEST_F(CradmereWindowTest, TheLastPageCaptionFollowsTheDocument) {
    LoadedPlugin& plugin = StartCradmere();
    const int16_t document = ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Title(window, kAllPages), u"All pages (1-3)");

    PutPage(document, 4, 2448, 3168);
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Title(window, kAllPages), u"All pages (1-4)");
}

TEST_F(CradmereWindowTest, CheckBoxesAndMethodsEnableTheirItems) {
    LoadedPlugin& plugin = StartCradmere();
    ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Gathers the states into one vector, so a failed comparison prints the whole group in the
    // order of the items given and shows which one differs.
    const auto enabled = [&](std::initializer_list<int16_t> items) {
        std::vector<bool> states;
        for (const int16_t item : items)
            states.push_back(Enabled(window, item));
        return states;
    };
    // Stored defaults: size changes, shift, no creep.
    EXPECT_EQ(enabled({kPageSize, kWidth, kHeight, kLandscape}), std::vector<bool>(4, true));
    EXPECT_EQ(enabled({kMargin, kTop, kContentPercent}), std::vector<bool>(3, true));
    EXPECT_EQ(enabled({kKeepBottom}), std::vector<bool>{false});
    EXPECT_EQ(enabled({kCreepFirst}), std::vector<bool>{false});

    ASSERT_TRUE(SetCheck(window, kChangeSize, false));
    EXPECT_EQ(enabled({kPageSize, kWidth, kHeight, kLandscape}), std::vector<bool>(4, false));
    EXPECT_FALSE(Enabled(window, kFormatter));
    ASSERT_TRUE(SetCheck(window, kChangeSize, true));
    EXPECT_EQ(enabled({kPageSize, kWidth, kHeight, kLandscape}), std::vector<bool>(4, true));
    EXPECT_FALSE(Enabled(window, kFormatter)) << "the formatting edit is never enabled";

    ASSERT_TRUE(SetCheck(window, kMarginIsLeft, true));
    EXPECT_EQ(Title(window, kMarginLabel), u"Left margin:");
    ASSERT_TRUE(SetCheck(window, kMarginIsLeft, false));
    EXPECT_EQ(Title(window, kMarginLabel), u"Inside margin:");

    ASSERT_TRUE(Press(window, kScale));
    EXPECT_EQ(Value(window, kShift), 0);
    // With scaling chosen, the margin, top and content edits are greyed and only the keep-bottom
    // box becomes usable, the reverse of the state under shift checked at the start of the test.
    EXPECT_EQ(enabled({kMargin, kTop, kContentPercent, kKeepBottom}), (std::vector<bool>{false, false, false, true}));

    ASSERT_TRUE(SetCheck(window, kCreep, true));
    EXPECT_TRUE(Enabled(window, kCreepFirst));
}

TEST_F(CradmereWindowTest, ATypedChangeTicksTheBoxBeforeItsEdit) {
    // Rows: the edit, its check box.
    const std::pair<int16_t, int16_t> rows[] = {
        {kTop, kSetTop}, {kContentPercent, kScaleContent}, {kPagePercent, kScalePercent}};
    LoadedPlugin& plugin = StartCradmere();
    ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    for (const auto& [edit, box] : rows) {
        SCOPED_TRACE(edit);
        ASSERT_EQ(Value(window, box), 0);
        // Types back the text already shown. This separates an edit that merely received input
        // from one whose value changed, and only the latter may tick the box.
        ASSERT_TRUE(Type(window, edit, Title(window, edit)));
        EXPECT_EQ(Value(window, box), 0) << "the same value is no change";
        // 0 is a telling value because a test for non-zero input would miss it. The box is ticked
        // while typing, whereas the range of a number is only judged at apply, close or save
        // settings.
        ASSERT_TRUE(Type(window, edit, u"0"));
        EXPECT_EQ(Value(window, box), 1) << "a change, even to 0";
        // Checking the box by hand puts the focus on its edit.
        ASSERT_TRUE(SetCheck(window, box, false));
        ASSERT_TRUE(SetCheck(window, box, true));
        EXPECT_EQ(Dialogs::Get().FocusedItem(window), edit);
    }
}

TEST_F(CradmereWindowTest, ClosingStoresEveryOptionTheWindowShows) {
    LoadedPlugin& plugin = StartCradmere();
    const int16_t document = ThreePages();
    Host::Get().AddPart(document, "Flute");
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Typed before the scale method is pressed, since that method greys the content edit. The
    // value entered while the edit was usable is still stored as 87.5 at the close.
    ASSERT_TRUE(Type(window, kContentPercent, u"87.5"));
    ASSERT_TRUE(Type(window, kPagePercent, u"62.5"));
    // The order follows the enabled states: keep-bottom can be used only under the scale method,
    // and the creep edits below only once the creep box is on. The part added before opening makes
    // the all-parts radio usable.
    ASSERT_TRUE(Press(window, kScale));
    ASSERT_TRUE(Press(window, kKeepBottom));
    ASSERT_TRUE(Press(window, 31));
    ASSERT_TRUE(SetCheck(window, kCreep, true));
    ASSERT_TRUE(Type(window, kCreepFirst, u"2.5"));
    ASSERT_TRUE(Type(window, 37, u"1"));
    ASSERT_TRUE(SetCheck(window, 38, true));
    ASSERT_TRUE(SetCheck(window, 39, true));
    ASSERT_TRUE(SetCheck(window, 40, true));
    ASSERT_TRUE(Press(window, kAllParts));
    ASSERT_TRUE(Type(window, kFromPage, u"2"));
    ASSERT_TRUE(Type(window, kToPage, u"32767"));
    ASSERT_TRUE(SetCheck(window, kUpdatePageFormat, true));
    ASSERT_TRUE(SetCheck(window, kCloseAfter, true));

    ASSERT_TRUE(Press(window, kClose));

    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    const CradloConfig c = *stored;
    const float content = c.contentPercent, page = c.pagePercent;
    EXPECT_EQ(content, 87.5f);
    EXPECT_EQ(page, 62.5f);
    // 62.5 is the case that decides the rounding rule: half away from zero gives 63, half to even
    // would give 62. For 87.5 both rules give 88.
    EXPECT_EQ((std::vector<int>{c.contentPercentRounded, c.pagePercentRounded}), (std::vector<int>{88, 63}))
        << "rounded half away from zero";
    // The creeps are stored in EFIX, so the typed 2.5 becomes 2.5 x 64 = 160 and the typed 1
    // becomes 64.
    EXPECT_EQ((std::vector<int>{c.method, c.keepBottom, c.reduceThroughPercent, c.creep, c.creepFirst, c.creepPerSheet,
                                c.noOuterCreep, c.signaturesFromRange, c.creepOneMargin}),
              (std::vector<int>{CradloConfig::kScale, 1, 1, 1, 160, 64, 1, 1, 1}));
    EXPECT_EQ((std::vector<int>{c.pages, c.fromPage, c.toPage, c.updatePageFormat, c.closeAfter}),
              (std::vector<int>{CradloConfig::kAllParts, 2, 32767, 1, 1}))
        << "the highest page number the record holds is kept";
    // StoredConfig has already compared the byte count with the struct. This pins the length that
    // the record states about itself, so a changed layout of CradloConfig shows up here.
    EXPECT_EQ(c.recordSize, 66);
}

// A number an edit in use may not hold is refused with the range message at apply, close and save
// settings: no page changes, nothing is stored and the window stays open. Page sides take 1 up to
// what 16-bit margins measure, margins and page numbers their words, percentages above 0, creeps
// their words of EFIX. A greyed edit neither stops a close nor is stored.
TEST_F(CradmereWindowTest, NumbersOutsideTheirRangesAreRefusedAndNeverStored) {
    struct Row {
        int16_t item;
        std::u16string typed;
        std::string message;
    };
    const std::string word = "Enter a number from -32768 to 32767.";
    const std::string fromOne = "Enter a number from 1 to 32767.";
    // The limits come from a 16-bit word of EFIX at 64 to the EVPU: -512 x 64 = -32768 still fits
    // and 511 x 64 = 32704 fits, but 512 x 64 = 32768 does not.
    const std::string creep = "Enter a number from -512 to 511.";
    const Row rows[] = {
        {kWidth, u"0", fromOne},
        {kHeight, u"40000", fromOne},
        {kMargin, u"-40000", word},
        {kTop, u"-32768", "Enter a number from -32767 to 32767."},
        {kContentPercent, u"0.5", fromOne},
        {kPagePercent, u"-62.5", fromOne},
        {kCreepFirst, u"600", creep},
        {37, u"-513", creep},
        {kFromPage, u"40000", word},
        {kToPage, u"-32769", word},
    };
    constexpr int16_t kSaveSettings = 53;
    LoadedPlugin& plugin = StartCradmere();
    const int16_t document = ThreePages();
    const nlohmann::json before = simhost::DocumentJson(document);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Puts the two creep edits in use, since an edit that is greyed is not checked and the rows
    // for items 35 and 37 would raise no message.
    ASSERT_TRUE(SetCheck(window, kCreep, true));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        const std::u16string shown = Title(window, row.item);
        ASSERT_TRUE(Type(window, row.item, row.typed));
        const size_t alertsBefore = AlertTexts().size();
        for (const int16_t button : {kApply, kClose, kSaveSettings})
            ASSERT_TRUE(Press(window, button));
        const std::vector<std::string> alerts = AlertTexts();
        // Only the alerts added by this row are compared. Exactly three are expected, one for each
        // button, so typing the number must not raise one of its own.
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(3, row.message));
        EXPECT_TRUE(Dialogs::Get().IsOpen(window));
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
        EXPECT_FALSE(StoredConfig().has_value());
        // Restores the shown text so that each row has a single bad number. A leftover one could
        // be reported in place of the next row's and give the wrong message.
        ASSERT_TRUE(Type(window, row.item, shown));
    }
    const size_t alertsBefore = AlertTexts().size();
    // The bad width is typed while the edit is in use, and clearing the change-size box then greys
    // it. The close has to pass without an alert and keep the earlier width of 2448.
    ASSERT_TRUE(Type(window, kWidth, u"0"));
    ASSERT_TRUE(SetCheck(window, kChangeSize, false));
    // The lowest value of a 16-bit word is accepted for this margin, whereas the same number was
    // refused for the top margin, whose range starts at -32767.
    ASSERT_TRUE(Type(window, kMargin, u"-32768"));
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(AlertTexts().size(), alertsBefore);
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->newWidth, 2448) << "the greyed width is not taken";
    EXPECT_EQ(stored->margin, -32768);
}

TEST_F(CradmereWindowTest, AnotherUnitRewritesTheMenuAndTheEditsButNotTheValues) {
    LoadedPlugin& plugin = StartCradmere();
    const int16_t document = ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Choose(window, kPageSize, 6));
    ASSERT_TRUE(SetCheck(window, kCreep, true));
    ASSERT_TRUE(Type(window, kCreepFirst, u"3"));

    // The unit changes in the host only; the window picks it up at the next tick and rewrites its
    // texts. An inch is 288 EVPU, so Letter becomes 2448 / 288 = 8.5 by 3168 / 288 = 11.
    ASSERT_TRUE(Dialogs::Get().SetMeasurementUnit(document, hostdlg::kUnitInches));
    ASSERT_TRUE(Tick(window));

    EXPECT_EQ(SizeEntryText(window, 1), u"Letter (8.5 x 11)");
    EXPECT_EQ(SizeEntryText(window, kCustomEntry), u"Custom");
    EXPECT_EQ(SizeEntry(window), 6) << "the selected entry stays";
    EXPECT_EQ(Title(window, kMargin), u"0.3472") << "100 EVPU in inches";
    EXPECT_EQ(Title(window, kCreepFirst), u"0.0104") << "3 EVPU in inches";
    ASSERT_TRUE(Press(window, kClose));
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    const int32_t width = stored->newWidth, height = stored->newHeight;
    const int16_t margin = stored->margin, creep = stored->creepFirst;
    // The shown texts are rounded, and the stored values must not suffer from it. Read back,
    // 0.0104 inches is 2.9952 EVPU or about 191.7 EFIX, so cutting off the fraction would store
    // 191 and not 192.
    EXPECT_EQ((std::vector<long>{width, height, margin, creep}), (std::vector<long>{2380, 3366, 100, 192}));
}

TEST_F(CradmereWindowTest, ApplyResizesThePagesAndStoresTheOptions) {
    LoadedPlugin& plugin = StartCradmere();
    const int16_t document = ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Choose(window, kPageSize, 6));
    ASSERT_TRUE(Press(window, kFromTo));
    ASSERT_TRUE(Type(window, kFromPage, u"2"));
    ASSERT_TRUE(Type(window, kToPage, u"3"));

    ASSERT_TRUE(Press(window, kApply));

    EXPECT_EQ(GetPage(document, 1).width, 2448) << "outside the range";
    // Page 2 was letter-sized and page 3 was 2000 x 3000, so both ends of the range are shown to
    // be included and both starting sizes end up as A4.
    for (const uint16_t number : {2, 3}) {
        const EDTPageSpec page = GetPage(document, number);
        const int32_t width = page.width, height = page.height;
        EXPECT_EQ(width, 2380) << number;
        EXPECT_EQ(height, 3366) << number;
    }
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
    // The window is still open at this point, so the record found here was written by apply itself
    // and not by a close.
    const auto stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->pages, CradloConfig::kFromTo);
}

TEST_F(CradmereWindowTest, WithoutADocumentTheWindowOpensAndFollowsTheDocumentsComingAndGoing) {
    LoadedPlugin& plugin = StartCradmere();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window, kCurrentPage), u"Current page");
    EXPECT_EQ(Title(window, kAllPages), u"All pages") << "no last page to show";
    EXPECT_FALSE(Enabled(window, kAllParts));
    EXPECT_EQ(Size(window), std::make_pair(std::u16string(u"2448"), std::u16string(u"3168"))) << "letter";

    const int16_t document = ThreePages();
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Title(window, kCurrentPage), u"Current page (1)");
    EXPECT_EQ(Title(window, kAllPages), u"All pages (1-3)");

    // After the close the two captions behave differently: the current page loses its number at
    // the tick, while the all-pages caption keeps the last range it knew. Apply stays clickable
    // and answers with an alert.
    ASSERT_TRUE(Host::Get().CloseDocument(document));
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Title(window, kCurrentPage), u"Current page");
    EXPECT_EQ(Title(window, kAllPages), u"All pages (1-3)") << "kept while no document is open";
    ASSERT_TRUE(Press(window, kApply));
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
    const std::vector<std::string> alerts = AlertTexts();
    EXPECT_EQ(alerts, std::vector<std::string>{"No document is open."});
}

TEST_F(CradmereWindowTest, SaveSettingsStoresWhatTheWindowShows) {
    constexpr int16_t kSaveSettingsDialog = 20003;
    constexpr int16_t kQuestionDialog = 20001;
    LoadedPlugin& plugin = StartCradmere();
    ThreePages();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Choose(window, kPageSize, 2));
    ASSERT_TRUE(Type(window, kContentPercent, u"90"));
    // The answers are queued before the button is pressed, because the dialogs run inside that
    // press and the test gets no turn between them.
    Dialogs::Get().User().In(kSaveSettingsDialog).Type(7, u"Legal").In(kSaveSettingsDialog).Press(1);
    Dialogs::Get().User().In(kQuestionDialog).Press(1);

    ASSERT_TRUE(Press(window, 53));

    // An empty queue shows that both dialogs really came up and used their scripted answers.
    EXPECT_TRUE(Dialogs::Get().User().Empty());
    const auto saved = SavedSettingBytes(21000, 1);
    ASSERT_TRUE(saved.has_value());
    // The saved setting has 160 bytes in front of the options record, so the copy below starts at
    // that offset. The exact total length is asserted first, which keeps the memcpy within the
    // data.
    ASSERT_EQ(saved->size(), 160u + sizeof(CradloConfig));
    CradloConfig config{};
    std::memcpy(&config, saved->data() + 160, sizeof config);
    const int32_t width = config.newWidth, height = config.newHeight;
    const float content = config.contentPercent;
    // Entry 2 gives 2448 x 4032. The scaleContent flag is 1 although the test never touches that
    // box, because typing 90 over the shown 100 ticked it.
    EXPECT_EQ((std::vector<long>{width, height, config.scaleContent, config.contentPercentRounded}),
              (std::vector<long>{2448, 4032, 1, 90}));
    EXPECT_EQ(content, 90.0f);
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
    EXPECT_FALSE(StoredConfig().has_value()) << "the plug-in's own options are written only by apply and close";
}

TEST_F(CradmereWindowTest, EachFailingHostCallOfAnApplyLeavesNoOpenEditAndNoHalfChangedDocument) {
    // Every page scaled to another size, with booklet creep and the page format updated: each
    // page and the page format are written in one edit.
    LoadedPlugin& plugin = StartCradmere();
    // Declared outside the command because prepare assigns it and run and finish use it through
    // their reference captures. It is set anew each time prepare runs and has to outlive the
    // sweep.
    OpaqueCocoaWindow* window = nullptr;
    const bundle_fault_sweep::Command command{
        .prepare =
            [&] {
                const int16_t document = ThreePages();
                window = OpenWindow(plugin);
                EXPECT_TRUE(Choose(window, kPageSize, 6));
                EXPECT_TRUE(Press(window, kScale));
                EXPECT_TRUE(Press(window, kAllPages));
                EXPECT_TRUE(SetCheck(window, kCreep, true));
                EXPECT_TRUE(SetCheck(window, kUpdatePageFormat, true));
                return std::vector<int16_t>{document};
            },
        .run = [&] { EXPECT_TRUE(Press(window, kApply)); },
        .finish =
            [&] {
                // An apply may leave the window open or closed, and pressing a button needs an
                // open one. Closing it here gives the next prepare a fresh window for its new
                // document.
                if (Dialogs::Get().IsOpen(window)) {
                    EXPECT_TRUE(Press(window, kClose));
                }
            },
    };
    EXPECT_GT(bundle_fault_sweep::Sweep(command), 0);
}

} // namespace
} // namespace bundletest
