// The Palvorin window in the simulated host, worked by the scripted user: entries added from the
// fields, stored into the document at Go and spaced by their ranges; the entry of the selected
// measure shown again; the scaling held to its range; the question at closing with changes; the
// saved-setting items hidden when there are none.
#include "BundleTest.h"
#include "PalvorinWindowItems.h"
#include "ScriptedWindow.h"
#include "testsupport/DocumentDiff.h"

#include "host/dialogs.h"
#include "host/expressions.h"
#include "host/measure_numbers.h"
#include "host/music_spacing.h"
#include "host/tags.h"
#include "platform/preferences.h"
#include "platform/view.h"
#include "platform/window.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;
using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

// The tests push this before the press that raises the store question, so the alert finds its
// answer ready; the tests that decline push 7 instead.
constexpr int16_t kAnswerYes = 6;

// What the host's spacing command saw.
struct SpacingRun {
    // Both stay 0 when the command runs without a selection, so such a run reads as 0-0 and cannot
    // be taken for one on real measures, which count from 1.
    int16_t first = 0, last = 0;
    // The scaling is in ten-thousandths, as the spacing options hold it: a typed 1.2 is expected
    // here as 12000. The width is in EVPU, whatever unit the window shows.
    int32_t duration = 0, width = 0, scaling = 0;
    // The comparison takes in the range and the three options together, so a vector of expected
    // runs fails on a wrong measure, a wrong option or a wrong order.
    bool operator==(const SpacingRun&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and uses it when a comparison of
// runs fails; without it the message would show the raw bytes of the struct. The run {1, 4, 512,
// 100, 12000} prints as {1-4 d512 w100 s12000}.
std::ostream& operator<<(std::ostream& out, const SpacingRun& run) {
    return out << "{" << run.first << "-" << run.last << " d" << run.duration << " w" << run.width << " s"
               << run.scaling << "}";
}

// Fixture for the tests of the open window. A test starts the bundle, lays out a document with
// Score, opens the window and works it through the scripted user; the spacing command that Score
// installs writes into runs, which Go empties and hands back. Answers for dialogs and alerts must
// be queued before the press that raises them, because the dialog is worked through inside that
// press.
class PalvorinWindowTest : public BundleTest {
protected:
    // A laid-out score of 8 measures with measures 1-8 selected, the template category of the
    // plug-in's document data and known spacing options; the spacing command notes its runs.
    int16_t Score() {
        // Two staves matter here: Select marks staff 1 alone, so even measures 1-8 are less than
        // the whole document and the window offers a measure range instead of the whole piece.
        const int16_t doc = NewScore(2, 8);
        // Helpers that return a value check with EXPECT, since the ASSERT macros need a function
        // returning void. A failure here is reported, but the helper and the test go on.
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        PutTemplateCategory(doc);
        EDTMusicSpacingPrefs prefs{};
        // These three values mark the document's own options. They appear in the fields when no
        // entry applies, and as the run {.., 2048, 300, 15000} for selected measures that no entry
        // covers, so they must differ from the values the tests type for entries.
        prefs.referenceDuration = 2048;
        prefs.referenceWidth = 300;
        prefs.scaling = 15000;
        prefs.lineReference = 12;
        // The host keeps a record as plain bytes, so the struct is copied over as it lies in
        // memory; the spacing command below copies it back the same way.
        std::vector<uint8_t> bytes(sizeof prefs);
        std::memcpy(bytes.data(), &prefs, sizeof prefs);
        EXPECT_TRUE(Host::Get().PutRecord(doc, tag::MusicSpacingPrefs, EDataID{}, bytes));
        Select(doc, 1, 8);
        // The command captures the fixture and the document number. It reads the selection and
        // options of this document even when another one has become current, and it must not run
        // after the fixture is gone.
        Host::Get().AddMenuCommand(MakeTag("MSpN"), [this, doc] {
            // The selection and the options record are read at the moment the command runs. That
            // pairs a measure range with the options in force for it; reading the record after Go
            // could not tell which options an earlier range was spaced with.
            SpacingRun run;
            if (const auto selection = Host::Get().Selection(doc)) {
                run.first = selection->start.meas;
                run.last = selection->end.meas;
            }
            // Starting from zeros makes a missing record show as duration, width and scaling 0.
            // The smaller of the two sizes bounds the copy, so a short record fills the front
            // fields and a long one does not write past the struct.
            EDTMusicSpacingPrefs seen{};
            if (const auto record = Host::Get().GetRecord(doc, tag::MusicSpacingPrefs, EDataID{}))
                std::memcpy(&seen, record->data(), std::min(record->size(), sizeof seen));
            run.duration = seen.referenceDuration;
            run.width = seen.referenceWidth;
            run.scaling = seen.scaling;
            runs.push_back(run);
        });
        return doc;
    }
    static void Select(int16_t doc, int16_t first, int16_t last) {
        // The end position is the largest signed 32-bit number, which takes in the last measure to
        // its end whatever its length; the start position 0 is the beginning of the first measure.
        const EREGION region{{0, 1, first, 0}, {0, 1, last, 0x7FFFFFFF}}; // staff 1: not the whole piece
        ASSERT_TRUE(Host::Get().SetSelection(doc, &region));
    }
    // Writes the category under number 4 as two records, its data and its name. The plug-in needs
    // it when it is asked to make its own data category, which the tests allow by pressing 1 in
    // the question dialog.
    static void PutTemplateCategory(int16_t doc) {
        EDTMarkingCategoryRaw raw{};
        raw.type = 4;
        std::vector<uint8_t> bytes(sizeof raw);
        std::memcpy(bytes.data(), &raw, sizeof raw);
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::MarkingCategoryRaw, EDataID{{4, 0, 0, 0}}, bytes));
        // Four letters and two zero units make 6 units of 2 bytes, exactly the 12 bytes the buffer
        // is set to below. A longer array needs a larger buffer, or the copy would run past its
        // end.
        const char16_t name[6] = u"Text";
        bytes.assign(12, 0);
        std::memcpy(bytes.data(), name, sizeof name);
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::MarkingCategoryName, EDataID{{4, 0, 0, 0}}, bytes));
    }
    // Opens the window and lets its first tick fill it.
    OpaqueCocoaWindow* OpenWindow(LoadedPlugin& plugin) {
        // Item 0 is the plug-in's own menu item; saved settings follow from 1. The result is null
        // when no window opened, which is why the callers assert on it before using it.
        plugin.Invoke(0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        if (window) {
            EXPECT_TRUE(Tick(window));
        }
        return window;
    }
    // Fills the entry fields (the range unless first is null) and adds them as an entry.
    static void AddEntry(OpaqueCocoaWindow* window, const char16_t* duration, const char16_t* width,
                         const char16_t* scaling, const char16_t* first, const char16_t* last) {
        // The width is read in the measurement unit then in force, and the scaling as a plain
        // decimal number. Pressing add succeeds even when the window refuses the entry, so a test
        // that expects a refusal has to look at the row count and the alerts.
        ASSERT_TRUE(Type(window, kDuration, duration));
        ASSERT_TRUE(Type(window, kWidth, width));
        ASSERT_TRUE(Type(window, kScaling, scaling));
        // A null first leaves both measure fields alone. That is needed once the entry is linked
        // to a measure-number region, because the fields are then disabled and the region supplies
        // the range.
        if (first) {
            ASSERT_TRUE(Type(window, kFirst, first));
            ASSERT_TRUE(Type(window, kLast, last));
        }
        ASSERT_TRUE(Press(window, kAdd));
    }
    static int Rows(OpaqueCocoaWindow* window) { return platform::ui::ListRowCount(View(window, kList)); }
    // Row numbers count from 0, and an empty result means that no row is selected.
    static std::vector<int> SelectedRows(OpaqueCocoaWindow* window) {
        return platform::ui::ListSelectedRows(View(window, kList));
    }

    // The title begins with the name of the list shown, preceded by the saved setting's name if
    // the window was opened from one. The tests compare with rfind(name, 0), which can match at
    // position 0 alone: 0 means the title starts with the name, anything else that it does not.
    static std::u16string WindowTitle(OpaqueCocoaWindow* window) {
        return platform::ui::WindowTitle(Dialogs::PlatformWindow(window));
    }
    // Measure-number region 1 of doc, numbering measures first-last in decimal digits.
    static void PutNumberRegion(int16_t doc, int16_t first, int16_t last, uint16_t flags) {
        // The end measure is the one after the region: 3 and 7 cover measures 3-6, and 5 and 9
        // cover 5-8. The record number is fixed at 1, so a second call for the same document moves
        // the region instead of adding another.
        EDTMeasNumberRegion25_4 region{};
        region.startMeas = first;
        region.endMeas = last;
        region.baseChar = u'0';
        region.radix = 10;
        region.flags = flags;
        std::vector<uint8_t> bytes(sizeof region);
        std::memcpy(bytes.data(), &region, sizeof region);
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::MeasNumberRegion, EDataID{{1, 0, 0, 0}}, bytes));
    }
    // The window's title once the part is current in doc and the window has seen it.
    static std::u16string TitleIn(OpaqueCocoaWindow* window, int16_t doc, int16_t part) {
        // The window learns of the new part at its next tick, so a title read without one would
        // still be that of the old part. The part stays current afterwards, and later steps of a
        // test act on it.
        EXPECT_TRUE(Host::Get().SetCurrentPart(doc, part));
        EXPECT_TRUE(Tick(window));
        return WindowTitle(window);
    }
    // The number of the plug-in data expression text that begins with prefix ("21802:1: ").
    static std::optional<uint16_t> DataRecordNumber(int16_t doc, const std::u16string& prefix) {
        // Looks through text numbers 1 to 99 and answers the first match, or nothing. The texts
        // are UTF-16, two bytes to a unit, hence the doubled lengths; the size is tested first so
        // that a short text is not read past its end. The closing colon and space in the prefix
        // keep "21802:1: " from matching a text that begins "21802:10: ".
        for (uint16_t number = 1; number < 100; ++number) {
            const auto text = Host::Get().GetRecord(doc, tag::ExpressionText, EDataID{{number, 0, 0, 0}});
            if (text && text->size() >= 2 * prefix.size() &&
                std::memcmp(text->data(), prefix.data(), 2 * prefix.size()) == 0)
                return number;
        }
        return std::nullopt;
    }
    // The bytes that text holds after the prefix, decoded from its hexadecimal digits.
    static std::vector<uint8_t> DataRecordBytes(int16_t doc, const std::u16string& prefix) {
        const std::optional<uint16_t> number = DataRecordNumber(doc, prefix);
        // A document without the record gives an empty vector, so callers check the size before
        // they index into it.
        if (!number) return {};
        const auto text = Host::Get().GetRecord(doc, tag::ExpressionText, EDataID{{*number, 0, 0, 0}});
        std::u16string units(text->size() / 2, u'\0');
        std::memcpy(units.data(), text->data(), 2 * units.size());
        // Cuts out the digits between the prefix and the terminating zero. Without a terminator
        // find gives the largest size value, which stays far beyond the text after the
        // subtraction, and substr then takes all that is left.
        units = units.substr(prefix.size(), units.find(u'\0') - prefix.size());
        std::vector<uint8_t> bytes;
        // Two digits make one byte: "0100" gives 01 and 00. A single digit left at the end is
        // dropped, and a character that is no hexadecimal digit makes stoi throw and the test
        // fail.
        for (size_t i = 0; i + 1 < units.size(); i += 2)
            bytes.push_back(uint8_t(std::stoi(std::string{char(units[i]), char(units[i + 1])}, nullptr, 16)));
        return bytes;
    }
    // Presses Go and answers the runs it made.
    std::vector<SpacingRun> Go(OpaqueCocoaWindow* window) {
        // Emptying the record first makes the answer hold the runs of this press alone, so a test
        // can call Go several times and compare each result in full.
        runs.clear();
        EXPECT_TRUE(Press(window, kGo));
        return runs;
    }

    // Filled by the spacing command and emptied by Go. A test that presses the Go button directly
    // finds its runs added to whatever was here before.
    std::vector<SpacingRun> runs;
};

// The two entries cover measures 1-8 between them, so no run with the document's own options is
// expected. The scaling 1.2 typed in the field arrives as 12000 and 1.8 as 18000.
TEST_F(PalvorinWindowTest, AddedEntriesAreStoredAtGoAndSpaceTheirRanges) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window, kDuration), u"2048") << "no list yet: the document's spacing is shown";
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    AddEntry(window, u"1024", u"80", u"1.8", u"5", u"8");
    EXPECT_EQ(Rows(window), 2);
    EXPECT_EQ(platform::ui::ListRowText(View(window, kList), 0), u"1 - 4: 512 EDU, width 100, scaling 1.2");
    Dialogs::Get().User().In(kQuestionDialog).Press(1); // make the plug-in data category
    ASSERT_TRUE(Press(window, kGo));
    // An empty script shows that the queued press was used up, which proves that the question
    // came; the press on Go alone would succeed without it.
    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the category question was asked";
    EXPECT_EQ(runs, (std::vector<SpacingRun>{{1, 4, 512, 100, 12000}, {5, 8, 1024, 80, 18000}}));
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
}

// Shortening the first entry from 1-4 to 1-3 leaves measure 4 in no entry. Go then makes three
// runs instead of two, and the middle one, {4, 4, 2048, 300, 15000}, uses the document's own
// options.
TEST_F(PalvorinWindowTest, TheSelectedEntryIsReplacedByTheFields) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, kReplace)) << "no row selected";
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    AddEntry(window, u"1024", u"80", u"1.8", u"5", u"8");
    // Selecting the row loads its entry into the fields. The test then types the duration and last
    // measure alone; width 100 and scaling 1.2 in the replaced row come from that loading.
    ASSERT_TRUE(Do(window, simhost::UserAction::Kind::SelectRow, kList, 0));
    EXPECT_EQ(Title(window, kDuration), u"512") << "the row's entry is shown";
    ASSERT_TRUE(Type(window, kDuration, u"768"));
    ASSERT_TRUE(Type(window, kLast, u"3"));
    ASSERT_TRUE(Press(window, kReplace));
    EXPECT_EQ(Rows(window), 2);
    EXPECT_EQ(platform::ui::ListRowText(View(window, kList), 0), u"1 - 3: 768 EDU, width 100, scaling 1.2");
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    EXPECT_EQ(Go(window),
              (std::vector<SpacingRun>{{1, 3, 768, 100, 12000}, {4, 4, 2048, 300, 15000}, {5, 8, 1024, 80, 18000}}));
}

TEST_F(PalvorinWindowTest, TheEntryOfTheSelectedMeasureIsShown) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"2");
    AddEntry(window, u"1024", u"80", u"1.8", u"3", u"5");
    // The entries are stored before the selection moves, so the ticks below work on a list without
    // unsaved changes.
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kGo));

    struct Row {
        int16_t measure;
        std::vector<int> selected;
        std::u16string duration;
    };
    // Measure 4 lies in the entry 3-5, which is row 1; measure 1 lies in 1-2, row 0; measure 7 is
    // in neither, so no row may stay selected. The order makes the expected row change at every
    // step, so a window that kept its old state would fail.
    const Row rows[] = {
        {4, {1}, u"1024"}, {1, {0}, u"512"}, {7, {}, u"2048"}, // no entry: the document's spacing
    };
    for (const Row& row : rows) {
        Select(doc, row.measure, row.measure);
        ASSERT_TRUE(Tick(window));
        EXPECT_EQ(SelectedRows(window), row.selected) << row.measure;
        EXPECT_EQ(Title(window, kDuration), row.duration) << row.measure;
    }
}

// 2.5 is above the limit of 2.0. The add is refused with one alert, and the field is set to the
// nearest accepted value, so pressing add once more would take it.
TEST_F(PalvorinWindowTest, ScalingOutOfRangeIsHeldAndNothingIsAdded) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"2.5", u"1", u"4");
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"The scaling factor must lie between 1.0 and 2.0."});
    EXPECT_EQ(Title(window, kScaling), u"2");
    EXPECT_EQ(Rows(window), 0);
}

// Times 10000 the typed number is about 10 to the 15th, while 32 bits end near 2.1 times 10 to the
// 9th. The value must be compared with the limits before it is narrowed; cut to 32 bits first, it
// could land anywhere, even inside the range.
TEST_F(PalvorinWindowTest, AScalingBeyondEveryRangeIsHeldToTheNearerEnd) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    struct Row {
        const char16_t* typed;
        std::u16string held;
    };
    // x 10000 these lie beyond 32 bits.
    for (const Row& row : {Row{u"99999999999", u"2"}, Row{u"-99999999999", u"1"}}) {
        AddEntry(window, u"512", u"100", row.typed, u"1", u"4");
        EXPECT_EQ(Title(window, kScaling), row.held) << std::string(row.held.begin(), row.held.end());
    }
    // One alert for either typed number, so setting the field to its limit raises no second
    // message.
    EXPECT_EQ(AlertTexts().size(), 2u);
    EXPECT_EQ(Rows(window), 0);
}

// The deletion is part of the change to be stored: two entries are added and one removed, and the
// reopened window has to show the one that is left.
TEST_F(PalvorinWindowTest, ClosingWithChangesAsksAndStoresOnYes) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    AddEntry(window, u"256", u"90", u"1.1", u"5", u"6");
    ASSERT_TRUE(Do(window, simhost::UserAction::Kind::SelectRow, kList, 1)); // the second row
    ASSERT_TRUE(Press(window, kDelete));
    EXPECT_EQ(Rows(window), 1);
    // Two answers are queued for one press. Yes to the alert starts the storing, and the storing
    // then asks for the data category, because this document has none yet.
    Host::Get().PushAlertAnswer(kAnswerYes);
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"The spacing list has changed. Store it in the document?"});

    // The reopened window has nothing of the old one to go by, so the row it shows was read from
    // the document.
    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Rows(window), 1) << "the list was stored";
    EXPECT_EQ(Title(window, kDuration), u"512");
}

TEST_F(PalvorinWindowTest, ClosingWithChangesAndNoKeepsTheDocument) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    // The answer 7 declines to store. The window closes all the same, and no press is queued for
    // the category question, since nothing is written.
    Host::Get().PushAlertAnswer(7);
    ASSERT_TRUE(Press(window, kClose));
    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Rows(window), 0);
}

TEST_F(PalvorinWindowTest, SavedSettingItemsAreHiddenWithoutSavedSettings) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The label has to go together with its popup.
    // AnotherSavedSettingsListIsTakenOverAndStoredUnderTheWindowsOwn checks the other side, where
    // one saved setting makes the popup visible.
    EXPECT_TRUE(platform::ui::ViewHidden(View(window, kMenuItemsLabel)));
    EXPECT_TRUE(platform::ui::ViewHidden(View(window, kMenuItems)));
}

// OK in the lists dialog turns a typed name into a list even if the add button was not pressed.
// The test then follows the list through use: an entry goes into "Slow", and after a change back
// to the default list that entry no longer takes part in the spacing.
TEST_F(PalvorinWindowTest, ANameTypedInTheListsDialogBecomesTheCurrentPartsList) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // A new list named without the add button, for the current part (popup position 1).
    Dialogs::Get().User().In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 1);
    Dialogs::Get().User().In(kListsDialog).Press(1);
    Dialogs::Get().User().In(kQuestionDialog).Press(1); // make the plug-in data category
    ASSERT_TRUE(Press(window, kEditLists));
    EXPECT_TRUE(Dialogs::Get().User().Empty());
    EXPECT_EQ(WindowTitle(window).rfind(u"Slow", 0), 0u)
        << std::string(WindowTitle(window).begin(), WindowTitle(window).end());
    EXPECT_EQ(Rows(window), 0) << "the new list is empty";

    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    // Measures 5-8 are in no entry of the new list, so they form a run of their own with the
    // document's options.
    EXPECT_EQ(Go(window), (std::vector<SpacingRun>{{1, 4, 512, 100, 12000}, {5, 8, 2048, 300, 15000}}));

    // Back to the default list: its (empty) list spaces everything with the document's options.
    Dialogs::Get().User().In(kListsDialog).SelectRow(kListRows, 0).In(kListsDialog).Choose(kPartsPopup, 1);
    // No press is queued for the question dialog this time: the category was made by the first
    // edit, and a document is asked about it once.
    Dialogs::Get().User().In(kListsDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    EXPECT_EQ(Rows(window), 0);
    // One run over 1-8 instead of two shows that the entry stored in "Slow" is not applied while
    // the default list is in use.
    EXPECT_EQ(Go(window), (std::vector<SpacingRun>{{1, 8, 2048, 300, 15000}}));
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
}

// The window holds an unsaved entry when the lists dialog is opened, so the store question comes
// up. Answering no must drop the entry altogether; if it stayed in the window, it would be stored
// into the newly assigned list at Go.
TEST_F(PalvorinWindowTest, ChangesRefusedBeforeTheListsEditAreDroppedAndTheNewListIsShown) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    auto& user = Dialogs::Get().User();
    user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 1);
    user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
    Host::Get().PushAlertAnswer(7); // the unsaved entry is not to be stored
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_TRUE(user.Empty());
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"The spacing list has changed. Store it in the document?"});
    EXPECT_EQ(WindowTitle(window).rfind(u"Slow", 0), 0u);
    EXPECT_EQ(Rows(window), 0) << "the new list is empty";
    // The tick gives the window a chance to refill itself. The row count is checked again
    // afterwards, so a dropped entry that came back with the refill would be noticed.
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Rows(window), 0);
    EXPECT_EQ(Go(window), (std::vector<SpacingRun>{{1, 8, 2048, 300, 15000}})) << "the refused entry went nowhere";
}

TEST_F(PalvorinWindowTest, ListsDialogRefusesWhatTheDefaultRowAndAnEmptyPartChoiceCannotDo) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    auto& user = Dialogs::Get().User();
    // The default row is selected: it can be neither renamed nor deleted. With "selected parts"
    // and no part chosen, OK stays disabled; the user cancels.
    user.In(kListsDialog).Type(kListName, u"Other").In(kListsDialog).Press(kListRename);
    // Deleting is tried on the default row, and then "selected parts" is chosen at popup position
    // 2 with no part picked, which is the state that keeps OK disabled for the next press.
    user.In(kListsDialog).Press(kListDelete).In(kListsDialog).Choose(kPartsPopup, 2);
    user.In(kListsDialog).Press(1).In(kListsDialog).Press(2);
    // The log is emptied after the window has opened, so the lines examined below come from the
    // lists dialog's presses.
    Dialogs::Get().ClearLogs();
    ASSERT_TRUE(Press(window, kEditLists));
    EXPECT_TRUE(user.Empty());
    // The scripted user logs a press on a disabled item as refused instead of failing the test.
    // The text before " refused" is kept, which names the dialog and the item, and the list must
    // show rename, delete and OK in that order. The last press, cancel, is missing from it because
    // it was accepted.
    std::vector<std::string> refused;
    for (const std::string& line : Dialogs::Get().Log())
        if (line.find("refused") != std::string::npos) refused.push_back(line.substr(0, line.find(" refused")));
    const std::string press =
        "dialog " + std::to_string(kListsDialog) + ": @" + std::to_string(kListsDialog) + " press ";
    EXPECT_EQ(refused, (std::vector<std::string>{press + std::to_string(kListRename),
                                                 press + std::to_string(kListDelete), press + "1"}));
    EXPECT_TRUE(Host::Get().UndoSteps(doc).empty()) << "nothing was edited";
    EXPECT_EQ(WindowTitle(window).rfind(u"Default", 0), 0u);
}

// The rows start as Default in row 0. Adding gives Slow in row 1 and Medium in row 2; delete acts
// on the row just added, Medium; row 1 is then renamed from Slow to Fast. The part gets Fast
// because that row is still selected at OK.
TEST_F(PalvorinWindowTest, ListsDialogRowsAreAddedRenamedAndDeleted) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Two lists added; the first renamed; the second deleted again: only "Fast" is stored.
    auto& user = Dialogs::Get().User();
    user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Press(kListAdd);
    user.In(kListsDialog).Type(kListName, u"Medium").In(kListsDialog).Press(kListAdd);
    user.In(kListsDialog).Press(kListDelete);
    user.In(kListsDialog).SelectRow(kListRows, 1).In(kListsDialog).Type(kListName, u"Fast");
    user.In(kListsDialog).Press(kListRename).In(kListsDialog).Choose(kPartsPopup, 1).In(kListsDialog).Press(1);
    user.In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    EXPECT_TRUE(user.Empty());
    EXPECT_EQ(WindowTitle(window).rfind(u"Fast", 0), 0u);
}

// Going to another document raises no store question. The window saves the entry by itself at the
// next tick, and it has to write to the document the entry was made for, although another is
// current by then.
TEST_F(PalvorinWindowTest, ChangesAreStoredIntoTheDocumentTheyBelongToWhenTheUserMovesOn) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t first = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");

    const int16_t second = NewScore(1, 4);
    ASSERT_TRUE(simhost::UpdateLayout(second));
    // The question belongs to the first document's store, which runs inside the tick below; the
    // second document gets no data of its own.
    Dialogs::Get().User().In(kQuestionDialog).Press(1); // the first document's data category
    ASSERT_TRUE(Tick(window));
    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the list was stored into the first document";
    EXPECT_EQ(Rows(window), 0) << "the second document has no list";

    // Returning to the first document reads its list back, so the one row shows both that the save
    // happened and where it went.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(first));
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Rows(window), 1);
    EXPECT_EQ(Title(window, kDuration), u"512");
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
}

TEST_F(PalvorinWindowTest, AnEntryLinkedToARegionFollowsItsRange) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    PutNumberRegion(doc, 3, 7, kMeasNumPositional);
    // The selection 2-8 is wider than the region, so one measure before it shows what is spaced
    // outside the linked entry.
    Select(doc, 2, 8);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The box can be set because the document has a measure-number region. Once it is set the
    // range fields are disabled, and AddEntry is therefore called with null for both measures.
    ASSERT_TRUE(Enabled(window, kLinkRegion));
    ASSERT_TRUE(SetCheck(window, kLinkRegion, true));
    EXPECT_FALSE(Enabled(window, kFirst)) << "the region gives the range";
    AddEntry(window, u"512", u"100", u"1.2", nullptr, nullptr);
    // Measures 3-6 show the region's own numbers 1-4.
    EXPECT_EQ(platform::ui::ListRowText(View(window, kList), 0),
              u"1 - 4: 512 EDU (measure-number region), width 100, scaling 1.2");

    // The region moves before the list is stored: Go stores and spaces its new range.
    PutNumberRegion(doc, 5, 9, kMeasNumPositional);
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    // The region now covers 5-8, the measure before its end value 9. Measures 2-4 fall back to the
    // document's options, although the entry covered 3 and 4 when it was added; measure 1 is
    // outside the selection and gets no run.
    EXPECT_EQ(Go(window), (std::vector<SpacingRun>{{2, 4, 2048, 300, 15000}, {5, 8, 512, 100, 12000}}));
}

// The counterpart of the test before it, with the store started by a change of document instead of
// Go. The save finds a range that no longer agrees with the region, and it must correct the entry
// and go on without asking or reporting.
TEST_F(PalvorinWindowTest, AListWhoseLinkedRegionMovedIsStoredCorrectedWhenTheUserMovesOn) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t first = Score();
    PutNumberRegion(first, 3, 7, 0);
    Select(first, 2, 8);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetCheck(window, kLinkRegion, true));
    AddEntry(window, u"512", u"100", u"1.2", nullptr, nullptr);
    ASSERT_EQ(Rows(window), 1);

    // The region moves while the list is unsaved; then the user goes to another document: the
    // quiet save meets the moved range and stores the entry with it instead of losing the list.
    PutNumberRegion(first, 5, 9, 0);
    const int16_t second = NewScore(1, 4);
    ASSERT_TRUE(simhost::UpdateLayout(second));
    Dialogs::Get().User().In(kQuestionDialog).Press(1); // the first document's data category
    ASSERT_TRUE(Tick(window));
    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "nothing was stored into the first document";
    EXPECT_EQ(Rows(window), 0) << "the second document has no list";

    ASSERT_TRUE(Host::Get().SetCurrentDocument(first));
    ASSERT_TRUE(Tick(window));
    ASSERT_EQ(Rows(window), 1) << "the list came back from the first document";
    // The selection 2-8 made in the first document still holds, so the runs start at measure 2.
    // The second one shows that the stored entry carries the moved range 5-8.
    EXPECT_EQ(Go(window), (std::vector<SpacingRun>{{2, 4, 2048, 300, 15000}, {5, 8, 512, 100, 12000}}));
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{}) << "a quiet save shows no alert";
}

// Lists are kept per serial, so the plug-in's own item and the saved setting do not see each
// other's entries. Choosing the setting in the popup brings its list into this window as a change,
// and closing stores a copy under the own serial.
TEST_F(PalvorinWindowTest, AnotherSavedSettingsListIsTakenOverAndStoredUnderTheWindowsOwn) {
    // The setting must exist before the bundle starts, since the plug-in builds its menu items at
    // that point and Invoke(1) needs the second one.
    PutSavedSetting(kWindowID, 1, {.name = "Tight", .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    // The saved setting's own list: one entry, stored at closing.
    plugin.Invoke(1);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Tick(window));
    AddEntry(window, u"256", u"90", u"1.1", u"1", u"8");
    Host::Get().PushAlertAnswer(kAnswerYes);
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kClose));

    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(platform::ui::ViewHidden(View(window, kMenuItems)));
    EXPECT_EQ(Rows(window), 0) << "the plug-in's own item has no list yet";
    // Choose counts popup entries from 1: position 1 is the plug-in's own item and position 2 the
    // saved setting.
    ASSERT_TRUE(Choose(window, kMenuItems, 2)); // the saved setting
    EXPECT_EQ(Rows(window), 1);
    // No press is queued for the category question here, because the first closing made the
    // category in this same document.
    Host::Get().PushAlertAnswer(kAnswerYes); // taken over: stored under the window's own serial
    ASSERT_TRUE(Press(window, kClose));

    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Rows(window), 1);
    EXPECT_EQ(Title(window, kDuration), u"256");
}

// The same plug-in shows two kinds of window. Opened from a saved setting it puts that name before
// the list's name and locks the skip box; opened from its own item it shows the list's name first
// and leaves the box free.
TEST_F(PalvorinWindowTest, AWindowOfASavedSettingNamesItAndFixesItsSkipBox) {
    constexpr int16_t kSkipBox = 26;
    PutSavedSetting(kWindowID, 1, {.name = "Tight", .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    plugin.Invoke(1);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Tick(window));
    const std::u16string title = WindowTitle(window);
    EXPECT_EQ(title.rfind(u"Tight - Default", 0), 0u) << std::string(title.begin(), title.end());
    EXPECT_FALSE(Enabled(window, kSkipBox)) << "a saved setting's own skip choice";
    ASSERT_TRUE(Press(window, kClose));

    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowTitle(window).rfind(u"Default", 0), 0u);
    EXPECT_TRUE(Enabled(window, kSkipBox));
}

// The options travel apart from the spacing list: no entry is added, so no category question is
// queued, and Go with the close box set both spaces and ends the window. What is checked is the
// preference record written on the way out.
TEST_F(PalvorinWindowTest, TheOptionsShownAreTakenAtGoAndStoredAtClosing) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetCheck(window, kCloseAfterGoBox, true));
    ASSERT_TRUE(SetCheck(window, kIgnoreGraceBox, true));
    ASSERT_TRUE(Press(window, kGo));
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr) << "closed after Go";
    platform::prefs::ResetForTesting();
    const auto stored = platform::prefs::CopyValue("ZECF21800 Palvorin", "org.tavi.plugins");
    ASSERT_TRUE(stored);
    // The size is asserted first because the bytes below are indexed directly. The checks read the
    // low byte of a 16-bit word at an even offset, which is enough for values such as 1 and 12.
    ASSERT_EQ(stored->data.size(), 16u);
    EXPECT_EQ(stored->data[0], 16);
    EXPECT_EQ(stored->data[4], 1) << "close after Go";
    EXPECT_EQ(stored->data[6], 12) << "the line reference";
    EXPECT_EQ(stored->data[14], 1) << "ignore grace notes in parts";
}

TEST_F(PalvorinWindowTest, LengthsFollowTheMeasurementUnit) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The width is typed while the unit is EVPU. The change to inches alters the display and not
    // the entry: 144 EVPU at 288 to the inch is 0.5.
    AddEntry(window, u"512", u"144", u"1.2", u"1", u"4");
    ASSERT_TRUE(Dialogs::Get().SetMeasurementUnit(doc, hostdlg::kUnitInches));
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Title(window, kWidth), u"0.5");
    EXPECT_EQ(platform::ui::ListRowText(View(window, kList), 0), u"1 - 4: 512 EDU, width 0.5, scaling 1.2");
}

TEST_F(PalvorinWindowTest, EntryTextsShowTheWidthAsTheWidthFieldDoesInEveryUnit) {
    struct Row {
        int16_t unit;
        const char16_t* width; // 144 EVPU in that unit
    };
    // The entry stays at 144 EVPU throughout. With 288 EVPU to the inch, 4 to the point, 48 to the
    // pica and 24 to the space that gives 0.5, 36, 3 and 6. The row text and the field must agree,
    // so both are compared with the same string.
    const Row rows[] = {
        {hostdlg::kUnitEVPU, u"144"}, {hostdlg::kUnitInches, u"0.5"}, {hostdlg::kUnitPoints, u"36"},
        {hostdlg::kUnitPicas, u"3"},  {hostdlg::kUnitSpaces, u"6"},
    };
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"144", u"1.2", u"1", u"4");
    for (const Row& row : rows) {
        ASSERT_TRUE(Dialogs::Get().SetMeasurementUnit(doc, row.unit));
        ASSERT_TRUE(Tick(window));
        EXPECT_EQ(Title(window, kWidth), row.width) << "unit " << row.unit;
        EXPECT_EQ(platform::ui::ListRowText(View(window, kList), 0),
                  u"1 - 4: 512 EDU, width " + std::u16string(row.width) + u", scaling 1.2")
            << "unit " << row.unit;
    }
}

// Position 3 in the parts popup gives the list to the linked parts together. The score, part 0, is
// not among them and keeps the default list. The second half takes the assignment back in the same
// way, by choosing the default row for the same parts.
TEST_F(PalvorinWindowTest, AListGoesToEveryPartAndTheDefaultListComesBack) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    const int16_t flute = Host::Get().AddPart(doc, "Flute");
    const int16_t oboe = Host::Get().AddPart(doc, "Oboe");
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    auto& user = Dialogs::Get().User();
    user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 3);
    user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_TRUE(user.Empty());
    EXPECT_EQ(TitleIn(window, doc, 0).rfind(u"Default", 0), 0u) << "the score is no linked part";
    EXPECT_EQ(TitleIn(window, doc, flute).rfind(u"Slow", 0), 0u);
    EXPECT_EQ(TitleIn(window, doc, oboe).rfind(u"Slow", 0), 0u);

    // TitleIn has left the oboe current, so the dialog opens from a part whose list is "Slow". Row
    // 0 is selected explicitly, or OK would assign "Slow" again.
    user.In(kListsDialog).SelectRow(kListRows, 0).In(kListsDialog).Choose(kPartsPopup, 3).In(kListsDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    const std::u16string fluteTitle = TitleIn(window, doc, flute);
    EXPECT_EQ(fluteTitle.rfind(u"Default", 0), 0u) << std::string(fluteTitle.begin(), fluteTitle.end());
    EXPECT_EQ(TitleIn(window, doc, oboe).rfind(u"Default", 0), 0u);
}

TEST_F(PalvorinWindowTest, AListGoesToThePartsChosenInThePartDialog) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    const int16_t flute = Host::Get().AddPart(doc, "Flute");
    const int16_t oboe = Host::Get().AddPart(doc, "Oboe");
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // These items belong to the framework's part dialog and to the lists dialog's button that
    // opens it.
    constexpr int16_t kPartDialog = 20014, kChooseParts = 10, kPartRows = 6;
    auto& user = Dialogs::Get().User();
    // Selected parts: the part dialog offers the score, flute and oboe; the oboe is chosen.
    user.In(kListsDialog).Type(kListName, u"Fast").In(kListsDialog).Choose(kPartsPopup, 2);
    // The part dialog opens on top of the lists dialog, so the script goes into it, picks row 2
    // (score 0, flute 1, oboe 2), confirms, and then continues in the lists dialog. A part has
    // been picked by then, so OK is no longer disabled as it is in
    // ListsDialogRefusesWhatTheDefaultRowAndAnEmptyPartChoiceCannotDo.
    user.In(kListsDialog).Press(kChooseParts).In(kPartDialog).SelectRow(kPartRows, 2).In(kPartDialog).Press(1);
    user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_TRUE(user.Empty());
    for (const auto& [part, name] : {std::pair<int16_t, std::u16string>{flute, u"Default"}, {oboe, u"Fast"}})
        EXPECT_EQ(TitleIn(window, doc, part).rfind(name, 0), 0u) << part;
}

// The copy box keeps the entries in the window while the list under them changes. They reach the
// new list at the next Go, which is why a Go stands between the copying and the check of the two
// lists.
TEST_F(PalvorinWindowTest, TheShownEntriesCanBeCopiedIntoTheChosenList) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    // Two runs, 1-4 with the entry and 5-8 without. This also stores the entry, so the later lists
    // edit meets no unsaved change and raises no question.
    ASSERT_EQ(Go(window).size(), 2u); // stored into the default list

    constexpr int16_t kCopyFromMain = 11;
    auto& user = Dialogs::Get().User();
    user.In(kListsDialog).Type(kListName, u"Copy").In(kListsDialog).Choose(kPartsPopup, 1);
    user.In(kListsDialog).Check(kCopyFromMain, true).In(kListsDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    EXPECT_EQ(WindowTitle(window).rfind(u"Copy", 0), 0u);
    EXPECT_EQ(Rows(window), 1) << "the entries stay, to be stored into the new list";
    EXPECT_EQ(Go(window), (std::vector<SpacingRun>{{1, 4, 512, 100, 12000}, {5, 8, 2048, 300, 15000}}));

    // The default list and the copy each hold the entry: shown again after choosing each.
    for (const int row : {0, 1}) {
        // Row 0 is the default list and row 1 the copy. The box is cleared explicitly; if it
        // stayed set, the entries in the window would be carried along and the row count would say
        // nothing about what the chosen list holds.
        user.In(kListsDialog).SelectRow(kListRows, row).In(kListsDialog).Choose(kPartsPopup, 1);
        user.In(kListsDialog).Check(kCopyFromMain, false).In(kListsDialog).Press(1);
        ASSERT_TRUE(Press(window, kEditLists));
        EXPECT_EQ(Rows(window), 1) << row;
        EXPECT_EQ(Title(window, kDuration), u"512") << row;
    }
}

// A new list gets the id after the last one given out. The test sets that last id to 0x7FFF, the
// largest signed 16-bit number, so the next one would not fit. The plug-in has to refuse with an
// alert and leave both the table and the part's assignment alone.
TEST_F(PalvorinWindowTest, NoListIsAddedOnceTheStoredIdsAreUsedUp) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    auto& user = Dialogs::Get().User();
    user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 1);
    user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));

    // The stored table (the plug-in data expression "21802:1: <hex digits>") is edited to say that
    // list 0x7FFF was given out last.
    const std::u16string prefix = u"21802:1: ";
    std::optional<uint16_t> tableKey;
    for (uint16_t key = 1; key < 100 && !tableKey; ++key) {
        const auto text = Host::Get().GetRecord(doc, tag::ExpressionText, EDataID{{key, 0, 0, 0}});
        // Eight digits must follow the prefix, because bytes 2-3 of the table are its digits 4 to
        // 7 and are overwritten below.
        if (text && text->size() >= 2 * (prefix.size() + 8) &&
            std::memcmp(text->data(), prefix.data(), 2 * prefix.size()) == 0)
            tableKey = key;
    }
    ASSERT_TRUE(tableKey);
    auto table = *Host::Get().GetRecord(doc, tag::ExpressionText, EDataID{{*tableKey, 0, 0, 0}});
    const std::u16string lastID = u"FF7F"; // bytes 2-3 of the table, little-endian
    // The prefix has 9 units and bytes 0-1 take 4 more, so writing starts at unit 13, byte 26 of
    // the text. The low byte comes first: FF then 7F is 0x7FFF.
    std::memcpy(table.data() + 2 * (prefix.size() + 4), lastID.data(), 2 * lastID.size());
    ASSERT_TRUE(Host::Get().PutRecord(doc, tag::ExpressionText, EDataID{{*tableKey, 0, 0, 0}}, table));

    user.In(kListsDialog).Type(kListName, u"Fast").In(kListsDialog).Choose(kPartsPopup, 1).In(kListsDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    const auto alerts = AlertTexts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("No list id is left"), std::string::npos) << alerts[0];
    // The comparison takes in the full record, so a refused list may not even change the count or
    // the last id.
    EXPECT_EQ(Host::Get().GetRecord(doc, tag::ExpressionText, EDataID{{*tableKey, 0, 0, 0}}), table)
        << "the table is as it was";
    EXPECT_EQ(WindowTitle(window).rfind(u"Slow", 0), 0u) << "the part keeps its list";
}

// Moving the selection within one document updates the measure fields but must not reload the
// list, or the unsaved entry would be lost. Compare the test in which the user goes to another
// document, where the window does save and refill.
TEST_F(PalvorinWindowTest, UnsavedEntriesStayWhileTheSelectionMovesInTheSameView) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    Select(doc, 6, 7);
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Rows(window), 1) << "the unsaved entry is kept";
    EXPECT_EQ(Title(window, kFirst), u"6");
    EXPECT_EQ(Title(window, kLast), u"7");

    // The selection goes back to 1-8 because Go spaces the selected measures; with 6-7 still
    // selected, the runs could not show the entry for 1-4.
    Select(doc, 1, 8);
    ASSERT_TRUE(Tick(window));
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    EXPECT_EQ(Go(window), (std::vector<SpacingRun>{{1, 4, 512, 100, 12000}, {5, 8, 2048, 300, 15000}}));
}

TEST_F(PalvorinWindowTest, EntriesAreStoredInMeasureOrderWithTheScalingRounded) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Added out of order: same first measure, the longer range first. 1.23456 x 10000 rounds up.
    AddEntry(window, u"1024", u"80", u"1.23456", u"1", u"6");
    AddEntry(window, u"512", u"100", u"1.8", u"1", u"3");
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    // The entries overlap. Sorted by first and then last measure, 1-3 comes before 1-6, so the
    // shorter entry takes measures 1-3 and the longer one what is left of it, 4-6. Measures 7-8
    // have no entry. 1.23456 times 10000 is 12345.6, stored as 12346.
    EXPECT_EQ(Go(window),
              (std::vector<SpacingRun>{{1, 3, 512, 100, 18000}, {4, 6, 1024, 80, 12346}, {7, 8, 2048, 300, 15000}}));
    // The row order follows the stored order: the entry added second is now the first row.
    EXPECT_EQ(platform::ui::ListRowText(View(window, kList), 0), u"1 - 3: 512 EDU, width 100, scaling 1.8");
}

// The region over every staff sets the whole-piece box and disables the measure field. The same
// measures on one staff must clear it again, so the extent in staves decides and not just the
// measures.
TEST_F(PalvorinWindowTest, AWholeDocumentSelectionWithoutAnEntryShowsTheWholePiece) {
    constexpr int16_t kWholePiece = 32;
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    const EREGION whole = Host::Get().WholeDocumentRegion(doc);
    ASSERT_TRUE(Host::Get().SetSelection(doc, &whole));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Value(window, kWholePiece), 1);
    EXPECT_FALSE(Enabled(window, kFirst));
    Select(doc, 1, 8); // one staff only
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Value(window, kWholePiece), 0);
    EXPECT_TRUE(Enabled(window, kFirst));
}

TEST_F(PalvorinWindowTest, DeletingARowSelectsTheRowThatTookItsPlace) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"2");
    AddEntry(window, u"768", u"100", u"1.2", u"3", u"4");
    AddEntry(window, u"1024", u"100", u"1.2", u"5", u"6");
    // Deletion starts from rows 512, 768 and 1024. Deleting row 1 moves 1024 up into it, and that
    // row stays selected; deleting row 1 again removes the last row, so the selection falls back
    // to row 0 with 512. Delete stays enabled because a row is selected after both steps.
    struct Row {
        int selectedBefore;
        std::vector<int> selectedAfter;
        std::u16string duration;
    };
    // The middle row: the next one moves up into its place; the last row: the new last one.
    for (const Row& row : {Row{1, {1}, u"1024"}, Row{1, {0}, u"512"}}) {
        ASSERT_TRUE(Do(window, simhost::UserAction::Kind::SelectRow, kList, row.selectedBefore));
        ASSERT_TRUE(Press(window, kDelete));
        EXPECT_EQ(SelectedRows(window), row.selectedAfter);
        EXPECT_EQ(Title(window, kDuration), row.duration);
        EXPECT_TRUE(Enabled(window, kDelete));
    }
}

// Neither the document, the part nor the selection changes here, so none of them can tell the
// window to refresh. It has to compare the stored assignment with the list it shows at its tick.
TEST_F(PalvorinWindowTest, TheWindowFollowsAnAssignmentChangedUnderIt) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    auto& user = Dialogs::Get().User();
    user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 1);
    user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_TRUE(Tick(window));
    ASSERT_EQ(WindowTitle(window).rfind(u"Slow", 0), 0u);

    // The score's assignment (the plug-in data expression "21801:1: 0100") is set back to the
    // default list outside the window; the selection stays as it is.
    const std::u16string stored = u"21801:1: 0100";
    std::optional<uint16_t> key;
    for (uint16_t number = 1; number < 100 && !key; ++number) {
        const auto text = Host::Get().GetRecord(doc, tag::ExpressionText, EDataID{{number, 0, 0, 0}});
        if (text && text->size() >= 2 * stored.size() &&
            std::memcmp(text->data(), stored.data(), 2 * stored.size()) == 0)
            key = number;
    }
    ASSERT_TRUE(key);
    auto record = *Host::Get().GetRecord(doc, tag::ExpressionText, EDataID{{*key, 0, 0, 0}});
    const std::u16string defaultList = u"0000";
    // The last 4 of the 13 units are replaced, starting at byte 18. The rest of the record is
    // written back as it was read.
    std::memcpy(record.data() + 2 * (stored.size() - defaultList.size()), defaultList.data(), 2 * defaultList.size());
    ASSERT_TRUE(Host::Get().PutRecord(doc, tag::ExpressionText, EDataID{{*key, 0, 0, 0}}, record));
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(WindowTitle(window).rfind(u"Default", 0), 0u);
}

// A list can be shared by several parts. Giving the flute's list to the oboe through "current
// part" must add the oboe and not move the list away from the flute.
TEST_F(PalvorinWindowTest, ForTheCurrentPartOnlyOtherPartsKeepTheirList) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    const int16_t flute = Host::Get().AddPart(doc, "Flute");
    const int16_t oboe = Host::Get().AddPart(doc, "Oboe");
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, flute));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    auto& user = Dialogs::Get().User();
    user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 1);
    user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_TRUE(user.Empty());

    // The oboe takes the flute's list for itself alone.
    ASSERT_EQ(TitleIn(window, doc, oboe).rfind(u"Default", 0), 0u);
    user.In(kListsDialog).SelectRow(kListRows, 1).In(kListsDialog).Choose(kPartsPopup, 1).In(kListsDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    EXPECT_EQ(TitleIn(window, doc, oboe).rfind(u"Slow", 0), 0u);
    EXPECT_EQ(TitleIn(window, doc, flute).rfind(u"Slow", 0), 0u) << "the flute keeps the list";

    // The dialog opens on the current part's list: OK at once changes nothing.
    user.In(kListsDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    EXPECT_EQ(TitleIn(window, doc, flute).rfind(u"Slow", 0), 0u);
    EXPECT_EQ(TitleIn(window, doc, oboe).rfind(u"Slow", 0), 0u);
}

TEST_F(PalvorinWindowTest, EntryTextsNameTheirFlagsInOrder) {
    constexpr int16_t kShortestBeat = 10, kWholePiece = 32;
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    PutNumberRegion(doc, 3, 7, kMeasNumPositional);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The duration is typed before the shortest-beat box is set, since that box disables the
    // duration field. AddEntry types the duration each time, so the entries are made by hand here.
    ASSERT_TRUE(Type(window, kDuration, u"512"));
    ASSERT_TRUE(Type(window, kWidth, u"100"));
    ASSERT_TRUE(Type(window, kScaling, u"1.2"));
    ASSERT_TRUE(SetCheck(window, kShortestBeat, true));
    ASSERT_TRUE(SetCheck(window, kLinkRegion, true));
    ASSERT_TRUE(Press(window, kAdd));
    // The link box is cleared before the whole piece is chosen, because that choice disables it;
    // the second row then carries the whole-piece note without the region one.
    ASSERT_TRUE(SetCheck(window, kLinkRegion, false));
    ASSERT_TRUE(SetCheck(window, kWholePiece, true));
    ASSERT_TRUE(Press(window, kAdd));
    ASSERT_EQ(Rows(window), 2);
    // The region covers measures 3-6 but numbers them from 1, so the row reads 1 - 4. The range
    // note comes before the shortest-beat note in both rows.
    EXPECT_EQ(platform::ui::ListRowText(View(window, kList), 0),
              u"1 - 4: 512 EDU (measure-number region) (shortest beat), width 100, scaling 1.2");
    EXPECT_EQ(platform::ui::ListRowText(View(window, kList), 1),
              u"1 - 8: 512 EDU (whole piece) (shortest beat), width 100, scaling 1.2");
}

TEST_F(PalvorinWindowTest, FieldsGivenByAnotherChoiceAreDisabled) {
    constexpr int16_t kDurationPopup = 9, kShortestBeat = 10, kRegionPopup = 20, kWholePiece = 32;
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    // Without a region the link box would be disabled from the start, and the check for enabled
    // items below would fail before any box was set.
    PutNumberRegion(doc, 3, 7, 0);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    struct Row {
        int16_t box;
        std::vector<int16_t> disabled; // while the box is set; enabled again once it is cleared
    };
    const Row rows[] = {
        {kShortestBeat, {kDuration, kDurationPopup}},
        {kWholePiece, {kFirst, kLast, kLinkRegion, kRegionPopup}},
    };
    for (const Row& row : rows) {
        // The items are checked before, during and after. The first pass shows that they were
        // enabled to begin with, so the box is what disables them, and the last that clearing it
        // gives them back.
        for (const int16_t item : row.disabled)
            EXPECT_TRUE(Enabled(window, item)) << row.box << ": " << item;
        ASSERT_TRUE(SetCheck(window, row.box, true));
        for (const int16_t item : row.disabled)
            EXPECT_FALSE(Enabled(window, item)) << row.box << ": " << item;
        ASSERT_TRUE(SetCheck(window, row.box, false));
        for (const int16_t item : row.disabled)
            EXPECT_TRUE(Enabled(window, item)) << row.box << ": " << item;
    }
}

TEST_F(PalvorinWindowTest, TheDurationFieldAndItsPopupFollowEachOther) {
    constexpr int16_t kDurationPopup = 9;
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kDuration, u"768"));
    const int typed = Value(window, kDurationPopup);
    ASSERT_TRUE(Type(window, kDuration, u"1024"));
    EXPECT_NE(Value(window, kDurationPopup), typed) << "the popup follows the typed duration";
    // Value counts popup entries from 0 and Choose from 1, hence the added 1. Going back to the
    // entry noted for 768 tests the other direction, from the popup to the field.
    ASSERT_TRUE(Choose(window, kDurationPopup, typed + 1)); // the user counts entries from 1
    EXPECT_EQ(Title(window, kDuration), u"768");
}

TEST_F(PalvorinWindowTest, ASavedSettingsWindowShowsTheRuntimesSkipChoice) {
    constexpr int16_t kSkipBox = 26;
    // The saved setting's stored record says "skip the window" (offset 2), yet it was opened with
    // its window: the box shows what the runtime did.
    PutSavedSetting(kWindowID, 1, {.name = "Tight", .serial = 1, .options = TestOptions{.size = 16, .runs = 1}});
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    plugin.Invoke(1);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Value(window, kSkipBox), 0);
    EXPECT_FALSE(Enabled(window, kSkipBox));
}

TEST_F(PalvorinWindowTest, EveryOptionBoxIsStoredAtClosing) {
    constexpr int16_t kEmptyMeasuresBox = 25, kSkipBox = 26, kKeepClefsBox = 34;
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // These three boxes are set and the other two left clear, so the stored bytes have to show 1
    // at offsets 2, 10 and 12 and 0 at offsets 4 and 14. A box written to the wrong word is caught
    // either way.
    for (const int16_t box : {kEmptyMeasuresBox, kSkipBox, kKeepClefsBox})
        ASSERT_TRUE(SetCheck(window, box, true));
    ASSERT_TRUE(Press(window, kClose));
    platform::prefs::ResetForTesting();
    const auto stored = platform::prefs::CopyValue("ZECF21800 Palvorin", "org.tavi.plugins");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->data.size(), 16u);
    EXPECT_EQ(stored->data[2], 1) << "skip the window";
    EXPECT_EQ(stored->data[4], 0) << "close after Go";
    EXPECT_EQ(stored->data[10], 1) << "empty measures";
    EXPECT_EQ(stored->data[12], 1) << "keep clefs in parts";
    EXPECT_EQ(stored->data[14], 0) << "ignore grace notes in parts";
}

// The line reference (EVPU) and the reduction (EFIX) go into 16-bit words of the options: a
// number they cannot hold is refused at Go, close and save settings, and nothing is spaced or
// stored (40000 EVPU wrapped round to a negative line reference).
TEST_F(PalvorinWindowTest, OptionNumbersBeyondTheirWordsAreRefusedAndNeverStored) {
    constexpr int16_t kLineReference = 22, kReduction = 24, kSaveSettings = 28;
    struct Row {
        int16_t item;
        std::u16string typed;
        std::string message;
    };
    // 40000 in a signed 16-bit word would read as 40000 - 65536 = -25536. The reduction is held in
    // 64ths of an EVPU: 511 x 64 = 32704 and -512 x 64 = -32768 fit, while 600 x 64 = 38400 and
    // -513 x 64 = -32832 do not.
    const Row rows[] = {
        {kLineReference, u"40000", "Enter a number from -32768 to 32767."},
        {kReduction, u"600", "Enter a number from -512 to 511."},
        {kReduction, u"-513", "Enter a number from -512 to 511."},
    };
    const auto storedOptions = [] {
        platform::prefs::ResetForTesting();
        return platform::prefs::CopyValue("ZECF21800 Palvorin", "org.tavi.plugins");
    };
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        // The options and the document are noted for each row after the window has opened, so the
        // comparisons below cover just what the three presses did.
        const auto before = storedOptions();
        const nlohmann::json document = simhost::DocumentJson(doc);
        ASSERT_TRUE(Type(window, row.item, row.typed));
        // Alerts pile up over the rows, so the count before the presses marks where this row's own
        // messages begin. Three are expected, one for each button, which also means that the
        // window was still open for the second and third.
        const size_t alertsBefore = Host::Get().Alerts().size();
        runs.clear();
        for (const int16_t button : {kGo, kClose, kSaveSettings})
            ASSERT_TRUE(Press(window, button));
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(3, row.message));
        EXPECT_EQ(runs, std::vector<SpacingRun>{});
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), document);
        EXPECT_EQ(storedOptions(), before);
        ASSERT_TRUE(Dialogs::Get().IsOpen(window));
        // A number in range lets the window close, so the next row starts with a newly opened one
        // instead of the refused text.
        ASSERT_TRUE(Type(window, row.item, u"2"));
        ASSERT_TRUE(Press(window, kClose));
        ASSERT_FALSE(Dialogs::Get().IsOpen(window));
    }
}

// A first or last measure whose text names no measure (beyond any measure number, letters, none,
// measure 0) is refused with the range message at add and replace: no row is added or changed
// (it was read as the measure the box showed before). A measure box not in use (the whole piece)
// does not stop the add; a measure in range is taken.
TEST_F(PalvorinWindowTest, MeasureTextsNamingNoMeasureAreRefusedAndNoEntryIsTaken) {
    constexpr int16_t kWholePiece = 32;
    struct Row {
        int16_t item;
        std::u16string typed;
    };
    // 100000 and 99999 are above 32767, the highest measure number; letters and an empty text name
    // no measure, and #0 names measure 0. Both fields are covered, because either one can spoil
    // the range.
    const Row rows[] = {
        {kFirst, u"100000"}, {kFirst, u"abc"}, {kFirst, u""}, {kLast, u"#0"}, {kLast, u"99999"},
    };
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    ASSERT_EQ(Rows(window), 1);
    const std::u16string rowText = platform::ui::ListRowText(View(window, kList), 0);
    const nlohmann::json document = simhost::DocumentJson(doc);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        // Both fields get a range in order first, so the text typed next is the sole reason for a
        // refusal.
        ASSERT_TRUE(Type(window, kFirst, u"5"));
        ASSERT_TRUE(Type(window, kLast, u"8"));
        ASSERT_TRUE(Type(window, row.item, row.typed));
        const size_t alertsBefore = Host::Get().Alerts().size();
        ASSERT_TRUE(Press(window, kAdd));
        ASSERT_TRUE(Do(window, simhost::UserAction::Kind::SelectRow, kList, 0));
        // Selecting the row has loaded its range 1-4 into the fields, so the refused text must be
        // typed again before replace; otherwise replace would find a range in order.
        ASSERT_TRUE(Type(window, row.item, row.typed));
        ASSERT_TRUE(Press(window, kReplace));
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(2, "Enter a number from 1 to 32767."));
        EXPECT_EQ(Rows(window), 1);
        EXPECT_EQ(platform::ui::ListRowText(View(window, kList), 0), rowText);
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), document);
    }
    const size_t alertsBefore = Host::Get().Alerts().size();
    ASSERT_TRUE(Type(window, kFirst, u"abc"));
    // The first-measure field still holds "abc", but an entry for the whole piece does not use it,
    // so the add goes through without an alert.
    ASSERT_TRUE(SetCheck(window, kWholePiece, true));
    ASSERT_TRUE(Press(window, kAdd));
    EXPECT_EQ(Rows(window), 2) << "the whole piece takes no measure box";
    ASSERT_TRUE(SetCheck(window, kWholePiece, false));
    AddEntry(window, u"1024", u"80", u"1.8", u"5", u"8");
    EXPECT_EQ(Rows(window), 3);
    EXPECT_EQ(platform::ui::ListRowText(View(window, kList), 2), u"5 - 8: 1024 EDU, width 80, scaling 1.8");
    EXPECT_EQ(Host::Get().Alerts().size(), alertsBefore);
}

TEST_F(PalvorinWindowTest, TheEndsOfTheScalingRangeAreAccepted) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Both limits belong to the range: 1 and 2 are taken as typed, whereas 2.5 in
    // ScalingOutOfRangeIsHeldAndNothingIsAdded is refused.
    AddEntry(window, u"512", u"100", u"1", u"1", u"4");
    AddEntry(window, u"512", u"100", u"2", u"5", u"8");
    EXPECT_EQ(Rows(window), 2);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
}

TEST_F(PalvorinWindowTest, ClosingWhileTheListCannotBeStoredKeepsTheWindow) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    Host::Get().PushAlertAnswer(kAnswerYes);
    // Yes to storing and then no to the category leaves the list without a place to go. If the
    // window closed now, the entry the user asked to keep would be gone.
    Dialogs::Get().User().In(kQuestionDialog).Press(2); // the plug-in data category is refused
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_TRUE(Dialogs::Get().User().Empty());
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), window) << "the unsaved list stays in the window";
}

// A refused category stops Go before any spacing. The user gets one message, the document stays as
// it was, and the entries remain, so a second Go that allows the category stores and spaces them
// without new typing.
TEST_F(PalvorinWindowTest, GoWhoseListIsNotStoredSaysSoOnceAndKeepsTheEntries) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    AddEntry(window, u"512", u"100", u"1.2", u"1", u"4");
    AddEntry(window, u"1024", u"80", u"1.8", u"5", u"8");
    const nlohmann::json before = simhost::DocumentJson(doc);
    Dialogs::Get().User().In(kQuestionDialog).Press(2); // the plug-in data category is refused
    EXPECT_EQ(Go(window), std::vector<SpacingRun>{}) << "nothing is spaced with a list not stored";
    ASSERT_TRUE(Dialogs::Get().User().Empty());
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"tbool Trosk::CopyListDataToDoc(const FXDLG, const tbool): The "
                                                     "record 'txxp' could not be saved."});
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_EQ(Rows(window), 2) << "the entries stay to be stored";

    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    EXPECT_EQ(Go(window), (std::vector<SpacingRun>{{1, 4, 512, 100, 12000}, {5, 8, 1024, 80, 18000}}));
    // The alerts are counted from the start of the test, so 1 is still the message of the first
    // Go.
    EXPECT_EQ(AlertTexts().size(), 1u) << "the stored list says nothing";
}

TEST_F(PalvorinWindowTest, ListsWhoseTableIsNotStoredSaySoOnce) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    const std::u16string title = WindowTitle(window);
    const nlohmann::json before = simhost::DocumentJson(doc);
    auto& user = Dialogs::Get().User();
    user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 1);
    user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(2); // the category is refused
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_TRUE(user.Empty());
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"tbool Trosk::StoreListChanges(TroskListsDlg &): The record "
                                                     "'txxp' could not be saved."});
    // The comparison of the document covers the table and the assignment together: a part must not
    // be left pointing to a list that was not stored.
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_EQ(WindowTitle(window), title) << "the part keeps the default list";
}

TEST_F(PalvorinWindowTest, AListTableShorterThanItsHeaderReadsAsEmpty) {
    // The stored table (plug-in data text "21802:1: <hex digits>") cut to 1-3 bytes by a damaged
    // or foreign document; with its third byte 05 a read of the missing fourth would give an id
    // above 5.
    const std::u16string damagedTables[] = {u"00", u"0000", u"000005"};
    const std::u16string prefix = u"21802:1: ";
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    // Every damaged table gets its own document, which is closed at the end of the pass. The first
    // lists edit makes a sound table, and its record is then replaced by the cut one.
    for (const std::u16string& digits : damagedTables) {
        const int16_t doc = Score();
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        auto& user = Dialogs::Get().User();
        user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 1);
        user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
        ASSERT_TRUE(Press(window, kEditLists));
        const std::optional<uint16_t> number = DataRecordNumber(doc, prefix);
        ASSERT_TRUE(number);
        const std::u16string damaged = prefix + digits;
        // One more unit than the text leaves a terminating zero: for "00" that is 9 + 2 + 1 = 12
        // units, or 24 bytes.
        std::vector<uint8_t> text(2 * (damaged.size() + 1), 0);
        std::memcpy(text.data(), damaged.data(), 2 * damaged.size());
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::ExpressionText, EDataID{{*number, 0, 0, 0}}, text));

        user.In(kListsDialog)
            .Type(kListName, u"Fast")
            .In(kListsDialog)
            .Choose(kPartsPopup, 1)
            .In(kListsDialog)
            .Press(1);
        ASSERT_TRUE(Press(window, kEditLists));
        ASSERT_TRUE(user.Empty());
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{}) << "table " << std::string(digits.begin(), digits.end());
        EXPECT_EQ(WindowTitle(window).rfind(u"Fast", 0), 0u) << "table " << std::string(digits.begin(), digits.end());
        // The table written back: header, then the one entry "Fast" with id 1, given out last.
        const std::vector<uint8_t> table = DataRecordBytes(doc, prefix);
        // The header takes 10 bytes, with the last id at 2-3 and the count at 8-9, and the entry
        // begins at byte 10 with its id. 116 bytes therefore hold the header and a single entry of
        // 106, so "Slow" from the damaged table is gone.
        ASSERT_EQ(table.size(), 116u) << "table " << std::string(digits.begin(), digits.end());
        // An empty table gives out id 1 first. For the third table a last id taken from its byte
        // 05 would give 6 or more here.
        EXPECT_EQ(table[2] | table[3] << 8, 1) << "last id given out";
        EXPECT_EQ(table[8] | table[9] << 8, 1) << "entry count";
        EXPECT_EQ(table[10] | table[11] << 8, 1) << "the new list's id";
        Press(window, kClose);
        Host::Get().CloseDocument(doc);
    }
}

TEST_F(PalvorinWindowTest, WithoutADocumentNothingCanBeEdited) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Go is enabled while the document is open, so the disabled items below are due to closing it
    // and not to a window that was never filled.
    ASSERT_TRUE(Enabled(window, kGo));
    Host::Get().CloseDocument(doc);
    ASSERT_TRUE(Tick(window));
    for (const int16_t item : {kGo, kAdd, kList, kDuration, kWidth, kScaling, kFirst, kLast, kEditLists})
        EXPECT_FALSE(Enabled(window, item)) << item;
    EXPECT_EQ(Rows(window), 0);
}

TEST_F(PalvorinWindowTest, ListsDialogDeletionSelectsTheNextRowAndAnEmptyNameAddsNoList) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    auto& user = Dialogs::Get().User();
    // "Slow" is deleted again: "Fast" moves into its row, stays selected and goes to the part.
    user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Press(kListAdd);
    user.In(kListsDialog).Type(kListName, u"Fast").In(kListsDialog).Press(kListAdd);
    // The rows are Default 0, Slow 1 and Fast 2. Deleting row 1 moves Fast into it, and because it
    // stays selected, OK gives it to the part without another selection.
    user.In(kListsDialog).SelectRow(kListRows, 1).In(kListsDialog).Press(kListDelete);
    user.In(kListsDialog).Choose(kPartsPopup, 1).In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_TRUE(user.Empty());
    EXPECT_EQ(WindowTitle(window).rfind(u"Fast", 0), 0u);

    // The default row chosen and its name field emptied: OK makes no nameless list.
    user.In(kListsDialog).SelectRow(kListRows, 0).In(kListsDialog).Type(kListName, u"");
    // An emptied name field counts as no name typed, so OK assigns the selected default row
    // instead of making a new list.
    user.In(kListsDialog).Choose(kPartsPopup, 1).In(kListsDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_TRUE(user.Empty());
    EXPECT_EQ(WindowTitle(window).rfind(u"Default", 0), 0u);
}

TEST_F(PalvorinWindowTest, AListAddedWithTheButtonStartsWithoutParts) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    const int16_t flute = Host::Get().AddPart(doc, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, flute));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    auto& user = Dialogs::Get().User();
    user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 1);
    user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_EQ(WindowTitle(window).rfind(u"Slow", 0), 0u);

    // "Slow" (the flute's) is selected when the dialog opens; "Fast" is added with the button and
    // has no parts yet: with "selected parts" OK stays disabled and the user cancels.
    user.In(kListsDialog).Type(kListName, u"Fast").In(kListsDialog).Press(kListAdd);
    // Press 1 is refused because "Fast" has no parts, and press 2 cancels. Had the new row taken
    // over the parts of "Slow", OK would be enabled and the flute would end up with "Fast".
    user.In(kListsDialog).Choose(kPartsPopup, 2).In(kListsDialog).Press(1).In(kListsDialog).Press(2);
    ASSERT_TRUE(Press(window, kEditLists));
    EXPECT_TRUE(user.Empty());
    EXPECT_EQ(WindowTitle(window).rfind(u"Slow", 0), 0u);
}

// Deleting the one list and naming a new one reach the table in a single OK. The deletion has to
// be applied first: the table is then empty and numbering starts over, so "Fast" gets id 1 and not
// 2.
TEST_F(PalvorinWindowTest, ReplacingTheOnlyListInOneEditGivesOutIdOneAgain) {
    LoadedPlugin& plugin = StartProductBundle("Palvorin");
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The score's assignment as the plug-in data expression "21801:1: <list id, hex bytes>".
    const auto assignment = [doc]() -> std::u16string {
        const std::u16string prefix = u"21801:1: ";
        for (uint16_t number = 1; number < 100; ++number) {
            const auto text = Host::Get().GetRecord(doc, tag::ExpressionText, EDataID{{number, 0, 0, 0}});
            // A text too short for the prefix and four digits is passed over before anything is
            // compared, so the copy of the digits below stays inside the record.
            if (!text || text->size() < 2 * (prefix.size() + 4) ||
                std::memcmp(text->data(), prefix.data(), 2 * prefix.size()) != 0)
                continue;
            std::u16string value(4, u' ');
            std::memcpy(value.data(), text->data() + 2 * prefix.size(), 2 * value.size());
            return value;
        }
        // An empty answer means that no assignment is stored; it differs from 0000, which is a
        // stored assignment to the default list.
        return u"";
    };
    auto& user = Dialogs::Get().User();
    user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 1);
    user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_EQ(assignment(), u"0100");

    // "Slow" is deleted and "Fast" named in the same dialog: the emptied table starts again at 1.
    user.In(kListsDialog).SelectRow(kListRows, 1).In(kListsDialog).Press(kListDelete);
    user.In(kListsDialog).Type(kListName, u"Fast").In(kListsDialog).Choose(kPartsPopup, 1).In(kListsDialog).Press(1);
    ASSERT_TRUE(Press(window, kEditLists));
    ASSERT_TRUE(user.Empty());
    EXPECT_EQ(WindowTitle(window).rfind(u"Fast", 0), 0u);
    // The digits are the same as before the edit, so the title check above is what shows that id 1
    // now belongs to "Fast".
    EXPECT_EQ(assignment(), u"0100");
}

} // namespace
} // namespace bundletest
