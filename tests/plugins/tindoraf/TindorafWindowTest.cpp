// Tindoraf's window through the bundle: the stored options shown and stored back on closing, the
// items shown for each action, the preview of what the action will do to the selection, the
// forced-number pair and the apply button.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "ScoreRecords.h"
#include "ScriptedWindow.h"
#include "TindleConfig.h"
#include "testsupport/ScoreBuilder.h"

#include "host/expressions.h"
#include "host/frames.h"
#include "host/measure_numbers.h"
#include "host/prefs.h"
#include "host/tags.h"
#include "platform/preferences.h"
#include "simhost/Dialogs.h"
#include "simhost/Documents.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "testsupport/DocumentDiff.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;

using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

// OpenWindow looks the window up by this id after the invocation. The same lookup gives null once
// the window has closed, which is how the tests tell an open window from a closed one.
constexpr int16_t kWindowID = 20100;
// PutOptions and StoredOptions go through this domain and key, so the tests seed and read the same
// value that the window loads and stores. If either string differed from the bundle's, the window
// would not see the seeded options.
constexpr const char* kDomain = "org.tavi.plugins";
constexpr const char* kOptionsKey = "ZECF20100 Tindoraf";

// Window items.
constexpr int16_t kApply = 1, kClose = 2, kAction = 3, kPreview = 7, kCommandEdit = 8, kFirstNumber = 12;
// Only some items have a name here. Tests also use bare numbers, and two of them name 17, 20 and
// 22 locally as the horizontal offset, the placement and the incidence.
constexpr int16_t kOnTop = 14, kNumbering = 25, kText1 = 28, kForcedCheck = 31, kForcedCount = 32;
constexpr int16_t kFontButton = 9, kFontText = 10;
// Item 38 is one box that serves several actions: under action 4 it is stored as separateStaves,
// under action 7 as shiftStartValues.
constexpr int16_t kCheck38 = 38, kCloseAfter = 39, kRangeButton = 4, kRangeText = 5, kFilterText = 6;
// The range dialog and its items.
constexpr int16_t kRangeDialog = 20102;
// Item numbers are counted per dialog and overlap with the window's: 1 is apply in the window but
// OK in the range dialog, and 9 is the font button there but the last region here. Scripted steps
// therefore name kRangeDialog before each item.
constexpr int16_t kOK = 1, kCancel = 2, kLastRegion = 9, kFirstPopup = 10;
constexpr int16_t kFromCheck = 12, kFromEdit = 13, kUpToEdit = 15;

// Shared helpers for tests that drive the real window. Whatever the window should find (options,
// regions, selection) must be put in place before OpenWindow, and edits reach the stored options
// only when the window is closed, so StoredOptions is read after a press of kClose unless a test
// wants the untouched state.
class TindorafWindow : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartTindoraf() { return StartProductBundle("Tindoraf"); }
    // The window outlives the invocation: Invoke returns 0 with the window still up, and it is
    // then found by its id. The function returns a value, so it can only use EXPECT. A missing
    // window comes back as null, and loops that go on to use it assert on that themselves.
    OpaqueCocoaWindow* OpenWindow(LoadedPlugin& plugin) {
        EXPECT_EQ(plugin.Invoke(0), 0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        return window;
    }
    // An ASSERT that fails in here leaves only this helper; the calling test records the failure
    // and runs on.
    static void PutOptions(const TindleConfig& config) {
        // The options are stored as the raw bytes of the struct, so a change to the layout of
        // TindleConfig changes what the tests store and read.
        platform::prefs::SetValue(kOptionsKey, platform::prefs::DataValue(&config, sizeof config), kDomain);
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    }
    static TindleConfig StoredOptions() {
        platform::prefs::ResetForTesting();
        TindleConfig config{};
        const auto value = platform::prefs::CopyValue(kOptionsKey, kDomain);
        EXPECT_TRUE(value.has_value());
        // The smaller of the two sizes keeps the copy inside both buffers: a shorter stored value
        // leaves the remaining fields at zero, a longer one is cut. With no value at all the check
        // above fails and the zeroed options are returned.
        if (value) std::memcpy(&config, value->data.data(), std::min(value->data.size(), sizeof config));
        return config;
    }
    // Options of today's layout with action.
    static TindleConfig Options(int16_t action) {
        TindleConfig config{};
        // Gives the defaults that the tests build on. Fields are set after this call so that the
        // conversion cannot replace them.
        config.ConvertFromStored(0, 0);
        config.action = action;
        return config;
    }
    // Selects whole measures of staff 1, from first to last inclusive.
    static void Select(int16_t document, int16_t first, int16_t last) {
        EREGION region{};
        region.start = {0, 1, first, 0};
        // The end position is the greatest signed 32-bit number, past anything in the measure, so
        // the last measure is selected to its end whatever its length.
        region.end = {0, 1, last, 0x7FFFFFFF};
        ASSERT_TRUE(Host::Get().SetSelection(document, &region));
    }
    // Regions over the measures first .. last of each span, numbered from 1; scoreIncidence sets
    // the score view apart from the parts view.
    static void PutRegions(int16_t document, const std::vector<std::pair<int16_t, int16_t>>& spans,
                           int16_t scoreIncidence = 0) {
        // Keys and region ids run together from 1 in the order of the spans. An empty list writes
        // nothing, which gives a document without regions.
        uint16_t number = 0;
        for (const auto& [first, last] : spans) {
            EDTMeasNumberRegion25_4 region{};
            // The parts view keeps its zero, so any other value here makes the two views differ.
            region.scoreView.incidence = scoreIncidence;
            region.startMeas = first;
            // The stored end is the measure after the last one: the span 1 to 3 is written as
            // start 1 and end 4. Tests that read records back compare against this end mark, not
            // against the last measure.
            region.endMeas = int16_t(last + 1);
            region.regionID = int16_t(++number);
            std::vector<uint8_t> bytes(sizeof region);
            std::memcpy(bytes.data(), &region, sizeof region);
            EDataID key{};
            // The number was already raised for regionID above, so key and id agree, and the first
            // record has key 1.
            key.word[0] = number;
            ASSERT_TRUE(Host::Get().PutRecord(document, tag::MeasNumberRegion, key, bytes));
        }
    }
    static bool Hidden(OpaqueCocoaWindow* window, int16_t item) { return platform::ui::ViewHidden(View(window, item)); }
};

// A round trip through every kind of control: popup, number, box and text. Two fields are edited
// before closing and the others left alone, so the final checks cover both a replaced value and
// one carried through unchanged.
TEST_F(TindorafWindow, TheStoredOptionsAreShownAndClosingStoresThem) {
    TindleConfig stored = Options(2);
    stored.firstNumber = 9;
    stored.showOnTop = 1;
    stored.numberingValue = 3;
    stored.closeAfter = 1;
    // One field stands behind two items: a count other than 0 checks the box, and the count itself
    // goes into the edit.
    stored.forcedLast = 2;
    stored.text1[0] = u'a';
    stored.text1[1] = u'b';
    PutOptions(stored);
    LoadedPlugin& plugin = StartTindoraf();
    NewScore(1, 8);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    // The selected index counts from 0 while actions and the entries given to Choose count from 1,
    // so action 2 is index 1.
    EXPECT_EQ(platform::ui::PopupSelectedIndex(View(window, kAction)), 1) << "the second action";
    EXPECT_EQ(Title(window, kFirstNumber), u"9");
    EXPECT_EQ(Value(window, kOnTop), 1);
    EXPECT_EQ(Title(window, kNumbering), u"3");
    EXPECT_EQ(Title(window, kText1), u"ab");
    EXPECT_EQ(Value(window, kForcedCheck), 1);
    EXPECT_EQ(Title(window, kForcedCount), u"2");
    EXPECT_EQ(Value(window, kCloseAfter), 1);

    ASSERT_TRUE(Type(window, kFirstNumber, u"12"));
    ASSERT_TRUE(Type(window, kText1, u"No. "));
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    const TindleConfig now = StoredOptions();
    EXPECT_EQ(now.action, 2);
    EXPECT_EQ(now.firstNumber, 12);
    EXPECT_EQ(now.showOnTop, 1);
    EXPECT_EQ(now.numberingValue, 3);
    EXPECT_EQ(now.forcedLast, 2);
    // The array is read up to its terminating zero. The blank at the end of the typed text has to
    // survive as well.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(now.text1)), u"No. ");
}

// The action is changed while the window is open, first to a range action and then back, so both
// directions of the switch are checked and not just the state on opening.
TEST_F(TindorafWindow, ARangeActionHidesTheRegionSettingsAndSaysWhenThereAreNoRegions) {
    PutOptions(Options(1));
    LoadedPlugin& plugin = StartTindoraf();
    NewScore(1, 8);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    EXPECT_FALSE(Hidden(window, kFirstNumber));
    EXPECT_TRUE(Hidden(window, 4));

    ASSERT_TRUE(Choose(window, kAction, 5));

    // These items hold the settings of a region, which a delete has no use for. The loop runs over
    // int because the list mixes plain numbers with a named item.
    for (const int item : {9, 10, 12, 14, 17, 19, 20, 22, 25, 28, 30, int(kForcedCheck)})
        EXPECT_TRUE(Hidden(window, int16_t(item))) << "item " << item;
    for (const int item : {4, 5, 6, int(kPreview)})
        EXPECT_FALSE(Hidden(window, int16_t(item))) << "item " << item;
    EXPECT_EQ(Title(window, kPreview), u"The document has no regions");
    // Under action 5 box 38 has no option to show, so it is disabled, whereas actions 4 and 7 use
    // it.
    EXPECT_FALSE(Enabled(window, kCheck38));

    ASSERT_TRUE(Choose(window, kAction, 1));
    EXPECT_FALSE(Hidden(window, kFirstNumber));
    EXPECT_TRUE(Hidden(window, 4));
}

// Rows: the stored range mode and filters, and what items 5 and 6 say of them.
struct RangeRow {
    // Becomes the last part of the test's name, so it has to be unique among the rows and made of
    // letters and digits only.
    const char* name;
    // A mode of 0 means all regions, 1 the last region and 2 the regions first to last. Each
    // filter is a flag followed by its measure; the measure stays stored while the flag is 0, but
    // the texts must not use it.
    int16_t mode, first, last, fromFilter, fromMeasure, upToFilter, upToMeasure;
    std::u16string range, filters;
};

class TindorafRange : public TindorafWindow, public ::testing::WithParamInterface<RangeRow> {};

// The score has no regions, so the texts come from the stored options alone. Measures are written
// plainly here, as in measure 4, while scores with regions give measure #4.
TEST_P(TindorafRange, TheRangeTextsSayWhichRegionsAndMeasures) {
    const RangeRow row = GetParam();
    TindleConfig stored = Options(6);
    stored.rangeMode = row.mode;
    stored.rangeFirst = row.first;
    stored.rangeLast = row.last;
    stored.fromFilter = row.fromFilter;
    stored.fromMeasure = row.fromMeasure;
    stored.upToFilter = row.upToFilter;
    stored.upToMeasure = row.upToMeasure;
    PutOptions(stored);
    LoadedPlugin& plugin = StartTindoraf();
    NewScore(1, 8);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    EXPECT_EQ(Title(window, 5), row.range);
    EXPECT_EQ(Title(window, 6), row.filters);
}

// Rows carry values that must be ignored. In the first, mode 0 hides the range 2 to 3, and both
// flags at 0 hide measures 4 and 6. In the third only the upper filter is on, so the text starts
// at measure 1 and not at the stored 4.
INSTANTIATE_TEST_SUITE_P(Modes, TindorafRange,
                         ::testing::Values(RangeRow{"AllWithoutFilters", 0, 2, 3, 0, 4, 0, 6, u"all regions", u""},
                                           RangeRow{"LastFromAMeasure", 1, 0, 0, 1, 4, 0, 6, u"last region",
                                                    u"from measure 4"},
                                           RangeRow{"ChosenUpToAMeasureStartsAtOne", 2, 2, 3, 0, 4, 1, 6,
                                                    u"regions 2 to 3", u"from measure 1 up to measure 6"},
                                           RangeRow{"BothFilters", 2, 1, 4, 1, 3, 1, 5, u"regions 1 to 4",
                                                    u"from measure 3 up to measure 5"}),
                         [](const ::testing::TestParamInfo<RangeRow>& info) { return std::string(info.param.name); });

// The range dialog runs inside the press of its button: Press returns only after the dialog has
// been dealt with. The user's steps are therefore queued beforehand, and an empty queue afterwards
// shows that each of them was carried out.
class TindorafRangeDialog : public TindorafWindow {
protected:
    // The window of a range action over a score of three regions.
    OpaqueCocoaWindow* OpenOnThreeRegions(LoadedPlugin& plugin) {
        PutOptions(Options(5));
        const int16_t document = NewScore(1, 8);
        // Regions 1, 2 and 3 cover measures 1-3, 4-6 and 7-8, so a range that runs to the last
        // region ends at 3.
        PutRegions(document, {{1, 3}, {4, 6}, {7, 8}});
        return OpenWindow(plugin);
    }
};

TEST_F(TindorafRangeDialog, ANumberTypedForTheLastRegionChoosesTheRange) {
    LoadedPlugin& plugin = StartTindoraf();
    OpaqueCocoaWindow* window = OpenOnThreeRegions(plugin);
    ASSERT_EQ(Title(window, kRangeText), u"all regions");
    // Only the last region is typed. That alone has to move the choice from all regions to a
    // range, with the first region taken as 1.
    Dialogs::Get().User().In(kRangeDialog).Type(kLastRegion, u"2").In(kRangeDialog).Press(kOK);

    ASSERT_TRUE(Press(window, kRangeButton));

    EXPECT_TRUE(Dialogs::Get().User().Empty());
    EXPECT_EQ(Title(window, kRangeText), u"regions 1 to 2");
    ASSERT_TRUE(Press(window, kClose));
    const TindleConfig now = StoredOptions();
    // The dialog's OK changes the window's options; they are read from the store only after the
    // window has closed.
    EXPECT_EQ(now.rangeMode, 2);
    EXPECT_EQ(now.rangeFirst, 1);
    EXPECT_EQ(now.rangeLast, 2);
}

TEST_F(TindorafRangeDialog, RegionNumbersBeyondTheOptionsWordsAreRefused) {
    LoadedPlugin& plugin = StartTindoraf();
    OpaqueCocoaWindow* window = OpenOnThreeRegions(plugin);
    auto& user = Dialogs::Get().User();
    // OK is refused and the dialog stays; the user cancels it.
    user.In(kRangeDialog).Type(7, u"-70000").In(kRangeDialog).Type(kLastRegion, u"70000");
    user.In(kRangeDialog).Press(kOK).In(kRangeDialog).Press(kCancel);
    const TindleConfig before = StoredOptions();

    ASSERT_TRUE(Press(window, kRangeButton));

    EXPECT_TRUE(user.Empty());
    // Both edits are out of range, yet one press of OK gives a single message.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Enter a number from -32768 to 32767."});
    ASSERT_TRUE(Press(window, kClose));
    const TindleConfig now = StoredOptions();
    // The copy in before was read while the window was open, so it holds what PutOptions wrote.
    // The refused numbers must not alter it even though the window has since been closed and has
    // stored its options.
    EXPECT_EQ(now.rangeMode, before.rangeMode);
    EXPECT_EQ(now.rangeFirst, before.rangeFirst);
    EXPECT_EQ(now.rangeLast, before.rangeLast);
}

TEST_F(TindorafRangeDialog, ARegionChosenInThePopupBecomesTheFirstOfTheRange) {
    LoadedPlugin& plugin = StartTindoraf();
    OpaqueCocoaWindow* window = OpenOnThreeRegions(plugin);
    // Entry 2 is the second region. The last region is left untouched, so the range ends at the 3
    // regions of the document and reads 2 to 3.
    Dialogs::Get().User().In(kRangeDialog).Choose(kFirstPopup, 2).In(kRangeDialog).Press(kOK);

    ASSERT_TRUE(Press(window, kRangeButton));

    EXPECT_TRUE(Dialogs::Get().User().Empty());
    EXPECT_EQ(Title(window, kRangeText), u"regions 2 to 3") << "the last shown is the region count";
}

TEST_F(TindorafRangeDialog, MeasuresTypedCheckTheirFiltersAndCancelKeepsTheOptions) {
    LoadedPlugin& plugin = StartTindoraf();
    OpaqueCocoaWindow* window = OpenOnThreeRegions(plugin);
    // The same typing is done twice, first cancelled and then confirmed, so the only difference
    // between the empty text and the filled one is the button. The filter boxes are never clicked:
    // typing a measure has to check them.
    Dialogs::Get().User().In(kRangeDialog).Type(kFromEdit, u"3").In(kRangeDialog).Type(kUpToEdit, u"5");
    Dialogs::Get().User().In(kRangeDialog).Press(kCancel);
    ASSERT_TRUE(Press(window, kRangeButton));
    EXPECT_EQ(Title(window, kFilterText), u"");

    Dialogs::Get().User().In(kRangeDialog).Type(kFromEdit, u"3").In(kRangeDialog).Type(kUpToEdit, u"5");
    Dialogs::Get().User().In(kRangeDialog).Press(kOK);
    ASSERT_TRUE(Press(window, kRangeButton));

    EXPECT_TRUE(Dialogs::Get().User().Empty());
    EXPECT_EQ(Title(window, kFilterText), u"from measure #3 up to measure #5")
        << "measures described as the regions number them";
    // Setting filters leaves the range mode alone.
    EXPECT_EQ(Title(window, kRangeText), u"all regions");
}

// A filter's measure whose text names no measure (beyond any measure number, letters, none, measure
// 0) is refused at OK with the range message and the dialog stays: neither the filters nor anything
// else is stored (the measure shown before was kept unseen). A filter that is off does not check its
// measure; a measure in range is taken.
TEST_F(TindorafRangeDialog, FilterMeasuresNamingNoMeasureAreRefusedAndNeverStored) {
    constexpr int16_t kUpToCheck = 14;
    struct Row {
        int16_t item;
        std::u16string typed;
    };
    // Each row spoils one measure while the other filter keeps its valid stored one, so the
    // message can only come from the item typed. The third row also shows that a number sign
    // before the number is accepted as far as the value, which is then refused for being 0.
    const Row rows[] = {{kFromEdit, u"100000"}, {kFromEdit, u"abc"}, {kUpToEdit, u"#0"}, {kUpToEdit, u""}};
    TindleConfig stored = Options(5);
    stored.fromFilter = 1;
    stored.fromMeasure = 2;
    stored.upToFilter = 1;
    stored.upToMeasure = 6;
    PutOptions(stored);
    LoadedPlugin& plugin = StartTindoraf();
    const int16_t document = NewScore(1, 8);
    PutRegions(document, {{1, 8}});
    const nlohmann::json before = simhost::DocumentJson(document);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    auto& user = Dialogs::Get().User();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        // The host's alerts pile up over the rows, so each row compares only those added after
        // this count.
        const size_t alertsBefore = Host::Get().Alerts().size();
        // The cancel is queued behind OK because a refused OK leaves the dialog open, and the
        // press of the range button could not finish without it.
        user.In(kRangeDialog).Type(row.item, row.typed).In(kRangeDialog).Press(kOK).In(kRangeDialog).Press(kCancel);
        ASSERT_TRUE(Press(window, kRangeButton));
        EXPECT_TRUE(user.Empty());
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>{"Enter a number from 1 to 32767."});
        // The window still shows 2 and 6, which also makes every row start from the same valid
        // filters.
        EXPECT_EQ(Title(window, kFilterText), u"from measure #2 up to measure #6");
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    }
    ASSERT_TRUE(Press(window, kClose));
    const TindleConfig now = StoredOptions();
    // Comparing all bytes catches a change in any field, not only in the filters.
    EXPECT_EQ(std::memcmp(&now, &stored, sizeof now), 0) << "the options stored before";

    window = OpenWindow(plugin);
    const size_t alertsBefore = Host::Get().Alerts().size();
    // The box is cleared before the letters are typed, and the filter is expected to stay off. The
    // first measure is changed to 4 in the same visit, which shows that OK really took effect.
    user.In(kRangeDialog).Check(kUpToCheck, false).In(kRangeDialog).Type(kUpToEdit, u"abc");
    user.In(kRangeDialog).Type(kFromEdit, u"4").In(kRangeDialog).Press(kOK);
    ASSERT_TRUE(Press(window, kRangeButton));
    EXPECT_TRUE(user.Empty());
    EXPECT_EQ(Host::Get().Alerts().size(), alertsBefore) << "the filter that is off takes no measure";
    EXPECT_EQ(Title(window, kFilterText), u"from measure #4");
}

TEST_F(TindorafRangeDialog, ClearedFiltersAreStoredOff) {
    TindleConfig stored = Options(5);
    stored.fromFilter = 1;
    stored.fromMeasure = 2;
    PutOptions(stored);
    LoadedPlugin& plugin = StartTindoraf();
    PutRegions(NewScore(1, 8), {{1, 8}});
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    // Makes sure that there is a filter text to begin with; otherwise the empty text expected
    // below would prove nothing.
    ASSERT_EQ(Title(window, kFilterText), u"from measure #2");
    Dialogs::Get().User().In(kRangeDialog).Check(kFromCheck, false).In(kRangeDialog).Press(kOK);

    ASSERT_TRUE(Press(window, kRangeButton));

    EXPECT_EQ(Title(window, kFilterText), u"");
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(StoredOptions().fromFilter, 0);
    // This filter was off from the start, and clearing the other one must not switch it on.
    EXPECT_EQ(StoredOptions().upToFilter, 0);
}

TEST_F(TindorafWindow, TheNumberFontIsDescribedAndAChosenFontIsStored) {
    TindleConfig stored = Options(2);
    stored.fontID = 1;
    stored.fontSize = 12;
    stored.fontEffects = 0;
    PutOptions(stored);
    LoadedPlugin& plugin = StartTindoraf();
    const int16_t document = NewScore(1, 8);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    const std::u16string font = Title(window, kFontText);
    // A search from the back limited to position 0 succeeds only when the text starts with the
    // given words. The rest of the description is left open.
    EXPECT_EQ(font.rfind(u"Times 12", 0), 0u) << std::string(font.begin(), font.end());

    auto& services = simhost::DocumentServices::Get();
    // The answer is queued before the button is pressed, since the font dialog is called and
    // answered during the press.
    services.PushFontDialogAnswer({.ok = true, .name = u"Courier", .size = 14, .effects = 0});
    ASSERT_TRUE(Press(window, kFontButton));

    ASSERT_EQ(services.FontDialogCalls().size(), 1u);
    EXPECT_EQ(services.FontDialogCalls()[0].title, u"1 2 3 4 5 6 7 8 9 10");
    EXPECT_EQ(Title(window, kFontText).rfind(u"Courier 14", 0), 0u);
    ASSERT_TRUE(Press(window, kClose));
    const TindleConfig now = StoredOptions();
    // The options hold a font id and no name, and an id has meaning only within a document, so the
    // name is looked up in the document that was open.
    EXPECT_EQ(services.FontName(document, uint16_t(now.fontID)), u"Courier");
    EXPECT_EQ(now.fontSize, 14);
}

// The font put in place of the stored one is not only displayed: closing writes it to the options,
// so the zeros for id and size are replaced by 3 and 10.
TEST_F(TindorafWindow, AFontTheDocumentCannotDescribeGivesWayToTheDocumentsFont) {
    TindleConfig stored = Options(2);
    stored.fontID = 0;
    stored.fontSize = 0;
    PutOptions(stored);
    LoadedPlugin& plugin = StartTindoraf();
    const int16_t document = NewScore(1, 8);
    // The document's font preference 0: Courier (3) 10 points.
    const EDataID key{};
    const EEnigmaFont preference{3, 10, 0, 0};
    std::vector<uint8_t> bytes(sizeof preference);
    std::memcpy(bytes.data(), &preference, sizeof preference);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::Font, key, bytes));
    // The window is opened after the preference record is in place because the font is settled on
    // opening.
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    const std::u16string font = Title(window, kFontText);
    EXPECT_EQ(font.rfind(u"Courier 10", 0), 0u) << std::string(font.begin(), font.end());
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(StoredOptions().fontID, 3);
    EXPECT_EQ(StoredOptions().fontSize, 10);
}

// Checked or not is never stored by itself: it follows from forcedLast. Typing 3 checks the box,
// and the reopened window finds it checked because the stored count is not 0. Clearing the box
// stores 0.
TEST_F(TindorafWindow, TypingACountChecksForcedNumbersAndClearingTheBoxStoresNone) {
    PutOptions(Options(2));
    LoadedPlugin& plugin = StartTindoraf();
    NewScore(1, 8);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_EQ(Value(window, kForcedCheck), 0);

    ASSERT_TRUE(Type(window, kForcedCount, u"3"));
    EXPECT_EQ(Value(window, kForcedCheck), 1);
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(StoredOptions().forcedLast, 3);

    window = OpenWindow(plugin);
    ASSERT_EQ(Value(window, kForcedCheck), 1);
    ASSERT_TRUE(SetCheck(window, kForcedCheck, false));
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(StoredOptions().forcedLast, 0);
}

// One edit and one box stand for different fields depending on the action. The edit shows
// leastRepeats under action 4 and shift under action 7. The switch to 7 and back must keep the
// typed 4 and the checked box for action 4 while 7 shows its own 5 and an unchecked box.
TEST_F(TindorafWindow, TheCommandEditAndBox38KeepAValuePerAction) {
    TindleConfig stored = Options(4);
    stored.leastRepeats = 2;
    stored.shift = 5;
    PutOptions(stored);
    LoadedPlugin& plugin = StartTindoraf();
    NewScore(1, 8);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    EXPECT_EQ(Title(window, kPreview), u"Least number of repeats:");
    EXPECT_EQ(Title(window, kCommandEdit), u"2");
    ASSERT_TRUE(Type(window, kCommandEdit, u"4"));
    ASSERT_TRUE(SetCheck(window, kCheck38, true));

    ASSERT_TRUE(Choose(window, kAction, 7));
    EXPECT_EQ(Title(window, kPreview), u"Shift regions by measures:");
    EXPECT_EQ(Title(window, kCommandEdit), u"5");
    EXPECT_EQ(Value(window, kCheck38), 0);
    ASSERT_TRUE(Type(window, kCommandEdit, u"-1"));

    ASSERT_TRUE(Choose(window, kAction, 4));
    EXPECT_EQ(Title(window, kCommandEdit), u"4");
    EXPECT_EQ(Value(window, kCheck38), 1);

    ASSERT_TRUE(Press(window, kClose));
    const TindleConfig now = StoredOptions();
    EXPECT_EQ(now.leastRepeats, 4);
    EXPECT_EQ(now.shift, -1);
    EXPECT_EQ(now.separateStaves, 1);
    EXPECT_EQ(now.shiftStartValues, 0);
    // Belongs to neither of the two actions used here, so neither may write it.
    EXPECT_EQ(now.extendDifferent, stored.extendDifferent);
}

TEST_F(TindorafWindow, ApplyingMakesTheRegionAndRefreshesThePreview) {
    PutOptions(Options(1));
    LoadedPlugin& plugin = StartTindoraf();
    const int16_t document = NewScore(1, 8);
    Select(document, 3, 5);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    // Nothing covers measures 3-5 yet, so the action would make a region. Once applied, the same
    // selection lies on that region, and the preview has to turn to changing it without the window
    // being opened again.
    EXPECT_EQ(Title(window, kPreview), u"Makes a new region");

    ASSERT_TRUE(Press(window, kApply));

    EXPECT_NE(Dialogs::Get().FindWindow(kWindowID), nullptr) << "stays open without close-after";
    EDataID first{};
    // The first region of a document without regions is expected under key 1.
    first.word[0] = 1;
    EXPECT_TRUE(Host::Get().GetRecord(document, tag::MeasNumberRegion, first).has_value());
    EXPECT_EQ(Title(window, kPreview).rfind(u"Changes the region ", 0), 0u) << "preview of the new state";
}

// Letters count from 1: a lettered region whose first measure is numbered 0 shows no letter for
// it (the character before "a" was shown).
TEST_F(TindorafWindow, ThePreviewOfALetteredRegionShowsNoLetterBelowOne) {
    // The record is built by hand because PutRegions sets neither letters nor an offset.
    PutOptions(Options(1));
    LoadedPlugin& plugin = StartTindoraf();
    const int16_t document = NewScore(1, 8);
    EDTMeasNumberRegion25_4 lettered{};
    lettered.startMeas = 1;
    lettered.endMeas = 5;
    lettered.baseChar = u'a';
    lettered.radix = 26;
    lettered.startOffset = -1;         // measure 1 shows 0, measure 4 shows 3
    lettered.flags = kMeasNumInserted; // bijective letters, as an insertion makes them
    lettered.regionID = 1;
    std::vector<uint8_t> bytes(sizeof lettered);
    std::memcpy(bytes.data(), &lettered, sizeof lettered);
    EDataID key{};
    key.word[0] = 1;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::MeasNumberRegion, key, bytes));
    Select(document, 1, 4);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    // The end mark 5 gives measures 1-4. With the offset of -1 measure 1 counts as 0, which has no
    // letter, and measure 4 counts as 3, which is c. The range therefore has nothing before its
    // dash.
    EXPECT_EQ(Title(window, kPreview), u"Changes the region Region 1: measures 1-4 (-c)");
}

TEST_F(TindorafWindow, ContinuingFillsTheNumberThatFollowsThePreviousRegion) {
    PutOptions(Options(1));
    LoadedPlugin& plugin = StartTindoraf();
    const int16_t document = NewScore(1, 12);
    PutRegions(document, {{1, 4}});
    Select(document, 7, 9);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    // The window was opened with action 1, so the number is filled in by the change of action and
    // not by loading the options.
    ASSERT_TRUE(Choose(window, kAction, 3));

    // The gap of measures 5 and 6 does not count: the next number follows the last one shown, 4,
    // and not the selection's first measure, 7.
    EXPECT_EQ(Title(window, kFirstNumber), u"5") << "region 1 shows 1-4";
    EXPECT_EQ(Title(window, kPreview).rfind(u"Continues the region ", 0), 0u);
}

TEST_F(TindorafWindow, ContinuingWithoutARegionBeforeSaysSo) {
    PutOptions(Options(1));
    LoadedPlugin& plugin = StartTindoraf();
    const int16_t document = NewScore(1, 12);
    // The document does have a region, but it lies after the selection of measures 2-3. Only
    // regions in front of the selection can be continued.
    PutRegions(document, {{9, 12}});
    Select(document, 2, 3);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    ASSERT_TRUE(Choose(window, kAction, 3));

    EXPECT_EQ(Title(window, kPreview), u"There is no region before the selection");
}

// Applying the settings to regions 5-6 of a document that has two: the preview finds no first
// region to show, and the options the user set stay as they were.
TEST_F(TindorafWindow, ARangeWhoseFirstRegionIsMissingLeavesTheOptionsAlone) {
    TindleConfig stored = Options(6);
    // The range asks for regions 5 to 6 while the score below has only 1 and 2. The other fields
    // get distinct values, so settings filled in from elsewhere would show up either in the window
    // or after closing.
    stored.rangeMode = 2;
    stored.rangeFirst = 5;
    stored.rangeLast = 6;
    stored.fontSize = 14;
    stored.incidence = 3;
    stored.horizOffset = 20;
    stored.placement = 4;
    stored.text1[0] = u'a';
    PutOptions(stored);
    LoadedPlugin& plugin = StartTindoraf();
    PutRegions(NewScore(1, 8), {{1, 4}, {5, 8}});
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    // Item 22 shows the incidence.
    EXPECT_EQ(Title(window, 22), u"3");
    EXPECT_EQ(Title(window, kText1), u"a");
    ASSERT_TRUE(Press(window, kClose));
    const TindleConfig now = StoredOptions();
    EXPECT_EQ(now.fontSize, 14);
    EXPECT_EQ(now.incidence, 3);
    EXPECT_EQ(now.horizOffset, 20);
    EXPECT_EQ(now.placement, 4);
    EXPECT_EQ(now.text1[0], u'a');
}

// Numbers typed beyond the options' 16-bit words are refused with the range message at apply,
// close and save settings, and never stored; the window stays for another number.
TEST_F(TindorafWindow, TypedNumbersBeyondTheOptionsWordsAreRefusedAndNeverStored) {
    struct Row {
        int16_t action, item;
        std::u16string typed;
    };
    // The action in each row is one that shows the item. 65537 and 65538 would turn into 1 and 2
    // if they were simply cut to 16 bits, harmless-looking numbers that only a check made before
    // the conversion can tell apart.
    const Row rows[] = {
        {2, kFirstNumber, u"70000"}, {2, 17, u"-70000"},           {2, 19, u"40000"},
        {2, 22, u"99999"},           {2, kNumbering, u"-99999"},   {2, kForcedCount, u"65537"},
        {4, kCommandEdit, u"65538"}, {7, kCommandEdit, u"-40000"},
    };
    const std::string message = "Enter a number from -32768 to 32767.";
    LoadedPlugin& plugin = StartTindoraf();
    NewScore(1, 8);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "item " << row.item << " of action " << row.action);
        const TindleConfig stored = Options(row.action);
        // All rows share one running bundle, so each stores its own options before opening the
        // window, and the close at the end of the row leaves no window for the next.
        PutOptions(stored);
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Type(window, row.item, row.typed));
        const size_t alertsBefore = Host::Get().Alerts().size();
        // Items 1 and 2 are apply and close, and 40 is save settings. Each press has to bring the
        // message once, which makes three, and none may close the window.
        for (const int16_t button : {kApply, kClose, int16_t(40)})
            ASSERT_TRUE(Press(window, button));
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(3, message));
        ASSERT_TRUE(Dialogs::Get().IsOpen(window));
        const TindleConfig now = StoredOptions();
        EXPECT_EQ(std::memcmp(&now, &stored, sizeof now), 0) << "the options stored before";
        // A number that fits every one of the edits in the rows. With it the close goes through,
        // so the refusal does not leave the window stuck.
        ASSERT_TRUE(Type(window, row.item, u"3"));
        ASSERT_TRUE(Press(window, kClose));
        EXPECT_FALSE(Dialogs::Get().IsOpen(window));
    }
}

// A box the window does not use (disabled by the placement that counts no incidence, or hidden by
// another action) neither stops closing nor has its number stored: a number its options word
// cannot hold, typed before the box went out of use, leaves the word as it was (it was held to
// the word and stored, or the disabled box refused the close).
TEST_F(TindorafWindow, NumbersInBoxesNotInUseNeitherStopClosingNorAreStored) {
    constexpr int16_t kPlacement = 20, kIncidence = 22, kHoriz = 17;
    // The pointer to member names the options field behind the item, so a single loop can check a
    // different field in each row.
    struct Row {
        int16_t action, item;
        std::u16string typed;
        int16_t popup, entry; // the choice that takes the box out of use
        int16_t TindleConfig::*field;
    };
    // Choosing placement 1 disables the incidence and numbering boxes. The other rows change the
    // action, which hides the box or, for the last one, gives the shared edit to another field.
    const Row rows[] = {
        {2, kIncidence, u"99999", kPlacement, 1, &TindleConfig::incidence},
        {2, kNumbering, u"-99999", kPlacement, 1, &TindleConfig::numberingValue},
        {2, kFirstNumber, u"70000", kAction, 5, &TindleConfig::firstNumber},
        {2, kHoriz, u"-70000", kAction, 8, &TindleConfig::horizOffset},
        {2, kForcedCount, u"65537", kAction, 4, &TindleConfig::forcedLast},
        {7, kCommandEdit, u"-40000", kAction, 4, &TindleConfig::shift},
    };
    LoadedPlugin& plugin = StartTindoraf();
    NewScore(1, 8);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "item " << row.item << " of action " << row.action);
        TindleConfig stored = Options(row.action);
        // The placement starts at 2 so that choosing entry 1 later is a real change. The other
        // values differ from 0 and from the limits of a 16-bit word, so a cleared or clamped
        // number could not pass for the stored one.
        stored.placement = 2;
        stored.incidence = 3;
        stored.numberingValue = 4;
        stored.firstNumber = 5;
        stored.horizOffset = 6;
        stored.forcedLast = 2;
        stored.shift = 7;
        PutOptions(stored);
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        // The order matters: the number goes in while the box is still in use, and only then does
        // the choice take the box out of use.
        ASSERT_TRUE(Type(window, row.item, row.typed));
        ASSERT_TRUE(Choose(window, row.popup, row.entry));
        ASSERT_TRUE(Press(window, kClose));
        EXPECT_FALSE(Dialogs::Get().IsOpen(window));
        // No alerts at all over the rows so far, so the complete list can be compared without a
        // starting count.
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
        EXPECT_EQ(StoredOptions().*row.field, stored.*row.field);
    }
}

// A shift moves a region whole or leaves it where it was; the regions left are counted in one
// message after the others moved.
TEST_F(TindorafWindow, RegionsAShiftWouldEmptyOrMoveOutOfRangeStayAndTheUserIsToldOnce) {
    struct Row {
        const char* sentence;
        std::u16string shift;
        std::vector<std::pair<int16_t, int16_t>> spans; // (first measure, end mark) afterwards
        std::vector<std::string> alerts;
    };
    // The full sentence is compared, so a change to the wording or to the limits in the bundle's
    // message has to be made here too.
    const auto told = [](int count) {
        return std::vector<std::string>{"Regions left where they were: " + std::to_string(count) +
                                        ". Shifted, they would have ended before they start or run outside the "
                                        "measures 1-32756."};
    };
    // The regions start as the marks (2,4), (5,10) and (12,21). Back by 5 puts the first two
    // starts at -3 and 0, so they stay, while the third becomes (7,16). Forward by 32740 brings
    // the third to 32752 and 32761, past measure 32756, so only that one stays. Forward by 32767
    // already puts the first start at 32769.
    const Row rows[] = {
        {"back by 5: the first two would start before measure 1", u"-5", {{2, 4}, {5, 10}, {7, 16}}, told(2)},
        {"forward by 32767: none fits", u"32767", {{2, 4}, {5, 10}, {12, 21}}, told(3)},
        {"forward by 32740: the last would reach the open end",
         u"32740",
         {{32742, 32744}, {32745, 32750}, {12, 21}},
         told(1)},
        {"forward by 2: all move, nothing to tell", u"2", {{4, 6}, {7, 12}, {14, 23}}, {}},
    };
    LoadedPlugin& plugin = StartTindoraf();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // A fresh score for each row, since the row before may have moved the regions. The options
        // are put back as well, because closing the window stored the shift typed last.
        const int16_t document = NewScore(1, 24);
        PutRegions(document, {{2, 3}, {5, 9}, {12, 20}});
        PutOptions(Options(7));
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Type(window, kCommandEdit, row.shift));
        const size_t alertsBefore = Host::Get().Alerts().size();
        ASSERT_TRUE(Press(window, kApply));
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()), row.alerts);
        std::vector<std::pair<int16_t, int16_t>> spans;
        // A shift must neither drop nor renumber a region, so each of the three keys has to be
        // found whether its region moved or stayed.
        for (uint16_t number = 1; number <= 3; ++number) {
            EDataID key{};
            key.word[0] = number;
            const auto bytes = Host::Get().GetRecord(document, tag::MeasNumberRegion, key);
            ASSERT_TRUE(bytes);
            EDTMeasNumberRegion25_4 region{};
            std::memcpy(&region, bytes->data(), std::min(bytes->size(), sizeof region));
            spans.emplace_back(region.startMeas, region.endMeas);
        }
        EXPECT_EQ(spans, row.spans);
        ASSERT_TRUE(Press(window, kClose));
        Host::Get().CloseDocument(document);
    }
}

TEST_F(TindorafWindow, IncidenceAndNumberingFollowThePlacement) {
    PutOptions(Options(2));
    LoadedPlugin& plugin = StartTindoraf();
    NewScore(1, 8);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    // Reads both boxes anew on every call, so the same lambda serves before and after a change of
    // placement.
    const auto enabled = [&] { return std::vector<bool>{Enabled(window, 22), Enabled(window, kNumbering)}; };

    ASSERT_TRUE(Choose(window, 20, 1));
    // The inner parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false}));
    ASSERT_TRUE(Choose(window, 20, 3));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true}));
    ASSERT_TRUE(Press(window, kClose));
    // The placement is stored as its popup entry, counted from 1.
    EXPECT_EQ(StoredOptions().placement, 3);
}

// The counterpart of applying without the option, where the same press leaves the window open.
TEST_F(TindorafWindow, CloseAfterApplyingClosesTheWindow) {
    TindleConfig stored = Options(2);
    stored.closeAfter = 1;
    PutOptions(stored);
    LoadedPlugin& plugin = StartTindoraf();
    const int16_t document = NewScore(1, 8);
    Select(document, 2, 4);
    OpaqueCocoaWindow* window = OpenWindow(plugin);

    ASSERT_TRUE(Press(window, kApply));

    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
}

// ---- Each writing action with its host calls failing in turn ----

// A score of two staves and eight measures whose regions cover the spans, with measures first ..
// last of staff 1 selected; with repeats, both staves hold a whole note of the same pitch in
// measures 1-3 and another in 4, and the marking category the numbers' category copies is there.
// The regions' score view shows every scoreIncidence-th number (0: like the parts view).
struct SweptScore {
    // Spans are pairs of first and last measure, both included, as PutRegions takes them. A row
    // that names no selection gets measure 1 alone.
    std::vector<std::pair<int16_t, int16_t>> spans;
    int16_t first = 1, last = 1;
    bool repeats = false;
    int16_t scoreIncidence = 0;
};

// One writing action: its options over the defaults and its score.
struct SweptAction {
    const char* name;
    int16_t action;
    // A plain function pointer: the rows pass lambdas without captures, which convert to it, or
    // NoChange when the defaults will do.
    void (*options)(TindleConfig&);
    SweptScore score;
};

void NoChange(TindleConfig&) {}
// Has to stay above the table. The rows copy this list while the table is initialised, and objects
// of one source file are initialised in the order they are defined.
const std::vector<std::pair<int16_t, int16_t>> kTwoRegions = {{1, 4}, {5, 8}};

// Action 1 appears twice because it writes differently: with no region it makes one, and with a
// region ending right before the selection it extends that one. Action 2 runs on the same score as
// the second row but makes a region of its own. The last row gives the score view an incidence of
// 3 against 0 in the parts view, so that the copy has something to change.
const SweptAction kSweptActions[] = {
    {"NewRegionWithForcedNumbers", 1, [](TindleConfig& c) { c.forcedLast = 2; }, {{}, 3, 5}},
    {"ExtendTheRegionBefore", 1, NoChange, {{{1, 2}}, 3, 5}},
    {"AlwaysNew", 2, NoChange, {{{1, 2}}, 3, 5}},
    {"ContinueTheRegionBefore", 3, NoChange, {{{1, 4}}, 6, 7}},
    {"NumberRepeatedMeasures", 4, NoChange, {{}, 1, 4, true}},
    {"NumberRepeatedMeasuresStaffByStaff", 4, [](TindleConfig& c) { c.separateStaves = 1; }, {{}, 1, 4, true}},
    {"DeleteRegions", 5, NoChange, {kTwoRegions}},
    {"ApplyTheOptionsToRegions",
     6,
     [](TindleConfig& c) {
         // The regions are made with incidence 0, so with the three keep flags cleared an
         // incidence of 3 gives the action a real change to write.
         c.keepFont = c.keepNumberSettings = c.keepEnclosures = 0;
         c.incidence = 3;
     },
     {kTwoRegions}},
    {"ShiftRegions", 7, [](TindleConfig& c) { c.shift = 1; }, {kTwoRegions}},
    {"CopyScoreSettingsToParts", 8, NoChange, {kTwoRegions, 1, 1, false, 3}},
};

class TindorafFaultSweep : public TindorafWindow, public testing::WithParamInterface<SweptAction> {
protected:
    // Builds the whole score before the window is opened, so its first preview already sees the
    // regions and the selection. A score is made for every run, because an action that succeeds
    // changes it.
    int16_t MakeScore(const SweptScore& score) {
        // Two staves, so that treating the staves separately can take a different path from
        // treating them together.
        const int16_t document = testsupport::ScoreBuilder("Regions").Staves(2).Measures(8).Open();
        PutRegions(document, score.spans, score.scoreIncidence);
        if (score.repeats) PutRepeats(document);
        Select(document, score.first, score.last);
        return document;
    }
    static void PutRepeats(int16_t document) {
        // Indexed by measure less one: measures 1 to 3 share displacement 0 and measure 4 has 3,
        // so the repetition ends there.
        const int16_t pitches[] = {0, 0, 0, 3};
        for (int16_t staff = 1; staff <= 2; ++staff) {
            for (int16_t measure = 1; measure <= 4; ++measure) {
                EXENTRY entry{};
                // Gives each entry a number of its own: staff 1 has 11 to 14 and staff 2 has 21 to
                // 24. This holds as long as there are fewer than ten measures.
                entry.entryNumber = uint32_t(staff * 10 + measure);
                // A whole note, at 1024 units to the quarter.
                entry.duration = 4096;
                entry.flags = kEntryNote;
                entry.noteCount = 1;
                entry.notes[0].displacement = pitches[measure - 1];
                EXPECT_TRUE(simhost::PutEntries(document, staff, measure, 0, {entry}));
            }
        }
        EDTMarkingCategoryRaw raw{};
        raw.type = 4;
        score_records::Put(document, tag::MarkingCategoryRaw, score_records::Key(4), raw);
        // Five letters and the terminating zero, stored under the same category number as the
        // record above.
        const uint16_t name[6] = {u'T', u'e', u'm', u'p', u'o', 0};
        score_records::Put(document, tag::MarkingCategoryName, score_records::Key(4, 0), name);
    }
};

// The action applied from the window on a fresh score with each host call of a clean run failing
// in turn: no crash, every frame freed, no edit left open, and after a reported error the
// document exactly as before (a range action that stopped at one region keeps the regions it
// changed before unchanged).
TEST_P(TindorafFaultSweep, EachFailingHostCallLeavesNoHalfChangedDocument) {
    const SweptAction& swept = GetParam();
    // Built once and stored again before each run, because closing the window at the end of a run
    // writes the window's values over it.
    TindleConfig config = Options(swept.action);
    swept.options(config);
    LoadedPlugin& plugin = StartTindoraf();
    // Each run opens the window afresh with the same options: a failing read of a control would
    // otherwise leave its wrong value in the window for the runs after it.
    OpaqueCocoaWindow* window = nullptr;
    // Each run goes through prepare, run and finish. The lambdas capture by reference, so run and
    // finish press the buttons of the window that prepare has just opened. Prepare hands back the
    // id of the document it made, which the sweep needs to compare its state.
    const bundle_fault_sweep::Command apply{
        .prepare =
            [&] {
                const int16_t document = MakeScore(swept.score);
                PutOptions(config);
                window = OpenWindow(plugin);
                return std::vector<int16_t>{document};
            },
        .run = [&] { Press(window, kApply); },
        .finish = [&] { Press(window, kClose); },
        // The preview and the walks read the same region and staff records many times over: a
        // narrower spread of those keeps each sweep quick under the sanitizers.
        .triedPerCall = 8,
    };
    EXPECT_GT(bundle_fault_sweep::Sweep(apply), 0);
}

// The names of the rows become the test names, so a failing sweep says which action it belongs to.
INSTANTIATE_TEST_SUITE_P(WritingActions, TindorafFaultSweep, testing::ValuesIn(kSweptActions),
                         [](const testing::TestParamInfo<SweptAction>& info) { return std::string(info.param.name); });

} // namespace
} // namespace bundletest
