// The Fennicrow bundle through its entry points: its menu item and its menu status, an invocation
// without its window, and its window and automatic-position sub-dialog driven by the scripted
// user: options shown and written back, the items that follow other items, the sub-dialog's OK
// and cancel, the measurement unit of the distance boxes, and the apply with each host call
// failing in turn.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "ScoreRecords.h"
#include "ScriptedWindow.h"
#include "testsupport/DocumentDiff.h"

#include "host/frames.h"
#include "host/tags.h"

#include "host/dialogs.h"
#include "platform/menu.h"
#include "platform/preferences.h"
#include "platform/view.h"
#include "simhost/Dialogs.h"
#include "simhost/Frames.h"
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

using simhost::Dialogs;
using simhost::LoadedPlugin;
using simhost::UserAction;

// FindWindow looks the main window up by this number, while User().In(kAutoPosID) aims scripted
// actions at the sub-dialog, so the two numbers must stay apart.
constexpr int16_t kWindowID = 20400;
constexpr int16_t kAutoPosID = 20401;
constexpr const char* kDomain = "org.tavi.plugins";
constexpr const char* kOptionsKey = "ZECF20400 Fennicrow";
// The record is 45 words or 90 bytes, and its first word holds that byte size. The last word
// therefore sits at offset 88, the one the check box 39 is stored in.
constexpr size_t kConfigWords = 45;

// Window items.
constexpr int16_t kApply = 1;
constexpr int16_t kClose = 2;
// The popup for the start and end values. Its choices count from 1 both in Choose and in the
// stored word at offset 46.
constexpr int16_t kStartEndMode = 10;
constexpr int16_t kVertical = 24;
// Items 25 and 26 form one radio pair, stored at offset 50 as 0 for automatic and 1 for common.
// Pressing the automatic radio is also what opens the sub-dialog.
constexpr int16_t kAutomatic = 25;
constexpr int16_t kCommon = 26;
// Items 27 to 30 are one radio group, stored at offset 20 as 0 to 3. The tests scan it as a range
// from kInnermost to kFixedRadio, so the numbers have to stay consecutive.
constexpr int16_t kInnermost = 27;
constexpr int16_t kOutermost = 28;
constexpr int16_t kFixedRadio = 30;
constexpr int16_t kFixedBox = 31;
constexpr int16_t kUnderApart = 32;
constexpr int16_t kCloseAfter = 39;

// A window check box and the record offset of the word it shows.
struct CheckWord {
    int16_t item;
    // Counted in bytes, so offset 22 is the word at index 11. Word() does the halving.
    int offset;
};
// The radio groups and the popup are not in this table, because their words (offsets 20, 42, 50
// and 46) hold a position or an entry and not just 0 or 1.
constexpr CheckWord kWindowChecks[] = {{4, 2},   {5, 4},   {6, 44},  {7, 76},  {8, 6},   {12, 10},
                                       {14, 14}, {16, 48}, {18, 30}, {20, 34}, {22, 38}, {23, 80},
                                       {24, 18}, {32, 24}, {33, 26}, {35, 40}, {38, 62}, {39, 88}};
// A distance box has the number right after the check box that switches it on, such as 8 and 9 or
// 33 and 34. Box 31 is the exception: it follows the radio 30.
constexpr CheckWord kWindowDistances[] = {{9, 8}, {13, 12}, {15, 16}, {19, 32}, {21, 36}, {31, 22}, {34, 28}};

// Copying char by char into char16_t is enough here, since std::to_string of an int yields only
// digits and a minus sign.
std::u16string U16(int value) {
    const std::string text = std::to_string(value);
    return {text.begin(), text.end()};
}

// The usual round of a test is StartFennicrow, a score, OpenWindow, scripted changes, a press of
// the close button and then StoredWords. The press comes before the read because closing is what
// writes the options, and a second OpenWindow on the same plugin shows what was kept.
class FennicrowTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartFennicrow() { return StartProductBundle("Fennicrow"); }

    // The options record as stored (words at offsets 0, 2, ...); empty when none is stored.
    std::vector<int16_t> StoredWords() {
        platform::prefs::ResetForTesting();
        const auto value = platform::prefs::CopyValue(kOptionsKey, kDomain);
        // An absent record gives an empty vector, so a comparison of two reads also works when
        // nothing was stored before or after.
        if (!value) return {};
        // An odd last byte would be dropped by the division. The copy goes through memcpy because
        // the stored data is a run of bytes, not an array of int16_t.
        std::vector<int16_t> words(value->data.size() / 2);
        std::memcpy(words.data(), value->data.data(), words.size() * 2);
        return words;
    }
    static int16_t Word(const std::vector<int16_t>& words, int offset) {
        // An offset past the end gives -1 and does not read outside the vector. No test names -1
        // as the word it expects, so a short record shows up as a failed comparison.
        const size_t index = size_t(offset / 2);
        return index < words.size() ? words[index] : int16_t(-1);
    }
    OpaqueCocoaWindow* OpenWindow(LoadedPlugin& plugin) {
        // EXPECT is used because the ASSERT macros can only return from a void function. Callers
        // must therefore check the result with ASSERT_NE before they touch the window.
        EXPECT_EQ(plugin.Invoke(0), 0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        return window;
    }
    static std::u16string Text(OpaqueCocoaWindow* window, int16_t item) {
        return platform::ui::ViewTitle(Dialogs::Get().Item(window, item));
    }
    // The radios of first..last that are on.
    static std::vector<int16_t> RadiosOn(OpaqueCocoaWindow* window, int16_t first, int16_t last) {
        // The result is a list, so comparing it with a single item proves both that this radio is
        // on and that its neighbours are off.
        std::vector<int16_t> on;
        for (int16_t item = first; item <= last; ++item)
            if (Value(window, item) == 1) on.push_back(item);
        return on;
    }
    static std::vector<int16_t> ItemsEnabled(OpaqueCocoaWindow* window, int16_t first, int16_t last) {
        // Both ends of the range are included. An empty result means that the whole range is
        // greyed.
        std::vector<int16_t> enabled;
        for (int16_t item = first; item <= last; ++item)
            if (Enabled(window, item)) enabled.push_back(item);
        return enabled;
    }
};

TEST_F(FennicrowTest, ItsItemOpensItsWindowAndIsAlwaysEnabled) {
    LoadedPlugin& plugin = StartFennicrow();
    // This has to be an ASSERT, since the next line takes element 0 of the list.
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Fennicrow...");
    EXPECT_EQ(item.description, u"Gives the tuplets of the selection a common height, or places them automatically "
                                u"beside their notes or stems.");
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "enabled without a document";
    NewScore(1, 2);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "enabled with a document";
    simhost::FinishLaunching();
    EXPECT_EQ(platform::menu::Outline(simhost::PluginMenu()), "Fennicrow...\n");
}

TEST_F(FennicrowTest, AnInvocationWithoutItsWindowChangesAndWritesNothing) {
    LoadedPlugin& plugin = StartFennicrow();
    const int16_t document = NewScore(1, 2);
    const nlohmann::json before = simhost::DocumentJson(document);

    // The same call OpenWindow makes, but no item is pressed or typed into afterwards. The empty
    // undo list checked below also rules out an edit that was made and then put back, which the
    // document comparison alone would not show.
    EXPECT_EQ(plugin.Invoke(0), 0);

    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(document).empty());
    EXPECT_TRUE(StoredKeys("ZECF").empty()) << "nothing written without the window";
}

TEST_F(FennicrowTest, EveryCheckBoxAndDistanceBoxIsWrittenToItsWordAndShownAgain) {
    LoadedPlugin& plugin = StartFennicrow();
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The distances first: a changed non-zero distance checks the box before it.
    int16_t distance = 100;
    for (const CheckWord& box : kWindowDistances)
        ASSERT_TRUE(Type(window, box.item, U16(distance++))) << box.item;
    // Unchecking comes after the typing, as typing has just switched some of these boxes on. Here
    // they are all stored as 0, and further down as 1, so a word stuck at either value fails one
    // of the two rounds.
    for (const CheckWord& box : kWindowChecks)
        ASSERT_TRUE(SetCheck(window, box.item, false)) << box.item;
    ASSERT_TRUE(Press(window, kClose));

    std::vector<int16_t> words = StoredWords();
    ASSERT_EQ(words.size(), kConfigWords);
    // The leading word is the byte size of the record, 45 words of 2 bytes.
    EXPECT_EQ(words[0], 90);
    distance = 100;
    for (const CheckWord& box : kWindowDistances)
        EXPECT_EQ(Word(words, box.offset), distance++) << "box " << box.item;
    for (const CheckWord& box : kWindowChecks)
        EXPECT_EQ(Word(words, box.offset), 0) << "check box " << box.item;

    // Opened again, the window has to fill its boxes from the kept options, not from what was
    // typed into the earlier one.
    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    distance = 100;
    for (const CheckWord& box : kWindowDistances)
        EXPECT_EQ(Text(window, box.item), U16(distance++)) << "box " << box.item;
    // Reading and checking share one loop on purpose: a box is read after those before it in the
    // table have been checked, so the loop also shows that checking one leaves the later ones off.
    for (const CheckWord& box : kWindowChecks) {
        EXPECT_EQ(Value(window, box.item), 0) << "check box " << box.item;
        ASSERT_TRUE(SetCheck(window, box.item, true)) << box.item;
    }
    ASSERT_TRUE(Press(window, kClose));
    words = StoredWords();
    for (const CheckWord& box : kWindowChecks)
        EXPECT_EQ(Word(words, box.offset), 1) << "check box " << box.item;
}

// A distance its word cannot hold is refused with the range message at apply, close and save
// settings: no tuplet is changed, nothing is stored and the window stays open for another number.
TEST_F(FennicrowTest, DistancesBeyondTheirWordsAreRefusedAndNeverStored) {
    // Two values lie one step outside an int16_t, and 40000 lies far outside, where plain
    // narrowing would turn it into -25536. The row counter deals them out in turn, so the boxes 9,
    // 13, 15 and 19 get 40000, -32769, 32768 and 40000 again.
    const std::u16string typed[] = {u"40000", u"-32769", u"32768"};
    constexpr int16_t kSaveSettings = 40;
    LoadedPlugin& plugin = StartFennicrow();
    const int16_t document = NewScore(1, 2);
    const nlohmann::json before = simhost::DocumentJson(document);
    // Read before the window opens, so that anything a refused press might write would differ from
    // it.
    const std::vector<int16_t> stored = StoredWords();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    size_t row = 0;
    for (const CheckWord& box : kWindowDistances) {
        SCOPED_TRACE(box.item);
        // The text is kept and typed back at the end of the round. Otherwise the bad number would
        // still stand in this box while the next one is tried, and the messages could not be tied
        // to a single box.
        const std::u16string shown = Text(window, box.item);
        ASSERT_TRUE(Type(window, box.item, typed[row++ % std::size(typed)]));
        const size_t alertsBefore = AlertTexts().size();
        for (const int16_t button : {kApply, kClose, kSaveSettings})
            ASSERT_TRUE(Press(window, button));
        const std::vector<std::string> alerts = AlertTexts();
        // AlertTexts grows over the whole test, so only the part after alertsBefore belongs to
        // this round: three presses, three messages.
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(3, "Enter a number from -32768 to 32767."));
        EXPECT_TRUE(Dialogs::Get().IsOpen(window));
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
        EXPECT_EQ(StoredWords(), stored);
        ASSERT_TRUE(Type(window, box.item, shown));
    }
    // The ends of the word are taken.
    ASSERT_TRUE(Type(window, kFixedBox, u"-32768"));
    ASSERT_TRUE(Type(window, 34, u"32767"));
    ASSERT_TRUE(Press(window, kClose));
    const std::vector<int16_t> words = StoredWords();
    EXPECT_EQ(Word(words, 22), -32768);
    EXPECT_EQ(Word(words, 28), 32767);
}

// OK of the automatic-position sub-dialog refuses a clearance its word cannot hold, or a slope
// angle outside 0-89 degrees, with the range message and keeps the dialog open; cancelled
// afterwards it leaves the options as they were. A greyed angle (the slope turned off after it
// was typed) neither stops OK nor is taken.
TEST_F(FennicrowTest, TheSubDialogRefusesNumbersOutsideTheirRanges) {
    struct Row {
        int16_t item;
        std::u16string typed;
        std::string message;
    };
    const std::string word = "Enter a number from -32768 to 32767.";
    // Six clearance and offset boxes share the word range, while the angle box 17 has its own
    // range. Its two rows, 90 and -1, are the first numbers outside 0 to 89.
    const Row rows[] = {
        {6, u"40000", word},
        {8, u"-40000", word},
        {11, u"32768", word},
        {13, u"99999", word},
        {15, u"-32769", word},
        {20, u"32768", word},
        {17, u"90", "Enter a number from 0 to 89."},
        {17, u"-1", "Enter a number from 0 to 89."},
    };
    constexpr int16_t kSlopeOn = 23, kMaxAngle = 17;
    LoadedPlugin& plugin = StartFennicrow();
    const int16_t document = NewScore(1, 2);
    const nlohmann::json before = simhost::DocumentJson(document);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // What the window stores after a cancelled sub-dialog.
    Dialogs::Get().User().In(kAutoPosID).Press(2);
    ASSERT_TRUE(Press(window, kAutomatic));
    ASSERT_TRUE(Press(window, kClose));
    // Cancelling changes the main window too, as it goes back to common position. The record to
    // compare with is therefore taken after a cancel, so that the rounds below can differ from it
    // only through options of the sub-dialog.
    const std::vector<int16_t> stored = StoredWords();
    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        // The slope is switched on first because the angle box is greyed without it, and a greyed
        // box would not put the typed number to the test.
        Dialogs::Get().User().In(kAutoPosID).Check(kSlopeOn, true).In(kAutoPosID).Type(row.item, row.typed);
        // OK is pressed with the bad number in place, and then cancel. The cancel can only be used
        // up if the refused OK left the dialog open, which the check for an empty script relies
        // on.
        Dialogs::Get().User().In(kAutoPosID).Press(1).In(kAutoPosID).Press(2);
        const size_t alertsBefore = AlertTexts().size();
        ASSERT_TRUE(Press(window, kAutomatic));
        EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the dialog stayed open after the refused OK";
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>{row.message});
    }
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(StoredWords(), stored);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);

    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    const size_t alertsBefore = AlertTexts().size();
    // The angle 90 is typed while its box is enabled, and the slope is then switched off, so the
    // bad number stands in a greyed box when OK is pressed. The clearance of -32768 goes in with
    // it to show that this OK does take the other options.
    Dialogs::Get().User().In(kAutoPosID).Check(kSlopeOn, true).In(kAutoPosID).Type(kMaxAngle, u"90");
    Dialogs::Get().User().In(kAutoPosID).Check(kSlopeOn, false).In(kAutoPosID).Type(6, u"-32768");
    Dialogs::Get().User().In(kAutoPosID).Press(1);
    ASSERT_TRUE(Press(window, kAutomatic));
    EXPECT_TRUE(Dialogs::Get().User().Empty());
    EXPECT_EQ(AlertTexts().size(), alertsBefore);
    ASSERT_TRUE(Press(window, kClose));
    const std::vector<int16_t> words = StoredWords();
    EXPECT_EQ(Word(words, 66), Word(stored, 66)) << "the greyed angle is not taken";
    EXPECT_EQ(Word(words, 54), -32768) << "the clearance is";
}

TEST_F(FennicrowTest, RadioGroupsAreStoredAsPositionsAndThePopupAsItsEntry) {
    LoadedPlugin& plugin = StartFennicrow();
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Item 29 is the third of 27 to 30 and item 37 the second of 36 and 37, so the words below
    // must be 2 and 1: positions count from 0.
    ASSERT_TRUE(Press(window, 29));
    ASSERT_TRUE(Press(window, 37));
    ASSERT_TRUE(Choose(window, kStartEndMode, 4));
    EXPECT_EQ(RadiosOn(window, kInnermost, kFixedRadio), std::vector<int16_t>{29});
    EXPECT_EQ(RadiosOn(window, 36, 37), std::vector<int16_t>{37});
    EXPECT_EQ(Value(window, 35), 1) << "choosing its mode turns the format option on";
    ASSERT_TRUE(Press(window, kClose));

    const std::vector<int16_t> words = StoredWords();
    EXPECT_EQ(Word(words, 20), 2);
    EXPECT_EQ(Word(words, 42), 1);
    // The popup word counts from 1, unlike the radio words. The same fourth entry is index 3 when
    // the popup view is asked for its selection further down.
    EXPECT_EQ(Word(words, 46), 4);
    EXPECT_EQ(Word(words, 50), 1);

    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(RadiosOn(window, kInnermost, kFixedRadio), std::vector<int16_t>{29});
    EXPECT_EQ(RadiosOn(window, 36, 37), std::vector<int16_t>{37});
    EXPECT_EQ(RadiosOn(window, kAutomatic, kCommon), std::vector<int16_t>{kCommon});
    EXPECT_EQ(platform::ui::PopupSelectedIndex(Dialogs::Get().Item(window, kStartEndMode)), 3) << "the fourth entry";
}

TEST_F(FennicrowTest, TheResetModeZeroesAndGreysTheStartAndEndValues) {
    LoadedPlugin& plugin = StartFennicrow();
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Values first, then the check boxes off: typing a new non-zero distance checks the box before
    // it and would undo the unchecking. The reset mode then finds the opposite of all it has to
    // set.
    ASSERT_TRUE(Type(window, 13, u"40"));
    ASSERT_TRUE(Type(window, 15, u"50"));
    ASSERT_TRUE(SetCheck(window, 12, false));
    ASSERT_TRUE(SetCheck(window, 14, false));
    ASSERT_TRUE(SetCheck(window, 16, false));

    ASSERT_TRUE(Choose(window, kStartEndMode, 3));
    EXPECT_EQ(Text(window, 13), u"0");
    EXPECT_EQ(Text(window, 15), u"0");
    EXPECT_EQ(Value(window, 12), 1);
    EXPECT_EQ(Value(window, 14), 1);
    EXPECT_EQ(Value(window, 16), 1);
    EXPECT_TRUE(ItemsEnabled(window, 12, 16).empty());

    // Leaving the reset mode enables the five items again but does not bring back 40 and 50. The
    // zeros are what gets stored.
    ASSERT_TRUE(Choose(window, kStartEndMode, 2));
    EXPECT_EQ(ItemsEnabled(window, 12, 16), (std::vector<int16_t>{12, 13, 14, 15, 16}));
    ASSERT_TRUE(Press(window, kClose));
    const std::vector<int16_t> words = StoredWords();
    EXPECT_EQ(Word(words, 12), 0);
    EXPECT_EQ(Word(words, 16), 0);
    EXPECT_EQ(Word(words, 48), 1);
    EXPECT_EQ(Word(words, 46), 2);
}

TEST_F(FennicrowTest, CancellingTheSubDialogReselectsCommonPositionAndKeepsItsOptions) {
    LoadedPlugin& plugin = StartFennicrow();
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The state is set so that the cancel has something to do: the vertical box is off here and
    // has to be on afterwards.
    ASSERT_TRUE(Press(window, kCommon));
    ASSERT_TRUE(SetCheck(window, kVertical, false));
    Dialogs::Get().User().In(kAutoPosID).Type(6, u"77").In(kAutoPosID).Press(2);

    ASSERT_TRUE(Press(window, kAutomatic));
    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the sub-dialog took the actions";
    EXPECT_EQ(RadiosOn(window, kAutomatic, kCommon), std::vector<int16_t>{kCommon});
    EXPECT_EQ(Value(window, kVertical), 1);
    ASSERT_TRUE(Press(window, kClose));
    const std::vector<int16_t> words = StoredWords();
    EXPECT_EQ(Word(words, 50), 1);
    // The clearance box of the sub-dialog is item 6, and its word is at offset 54. The stored 24
    // is the value from before the 77 was typed.
    EXPECT_EQ(Word(words, 54), 24) << "the cancelled clearance is not taken";
}

TEST_F(FennicrowTest, ConfirmingTheSubDialogKeepsAutomaticPositionAndTakesItsOptions) {
    LoadedPlugin& plugin = StartFennicrow();
    const int16_t document = NewScore(1, 2);
    // With spaces as the unit, one typed space is stored as 24 EVPU, so 2 becomes 48 and 0.5
    // becomes 12 in the checks below.
    ASSERT_TRUE(Dialogs::Get().SetMeasurementUnit(document, hostdlg::kUnitSpaces));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    Dialogs::Get().User().In(kAutoPosID).Choose(4, 3);
    // Slope on with its limits off, then the typed angle and a per-degree option check theirs.
    for (const auto& [item, on] : std::vector<std::pair<int16_t, bool>>{
             {23, true}, {16, false}, {18, false}, {19, false}, {21, false}, {9, false}, {22, false}})
        Dialogs::Get().User().In(kAutoPosID).Check(item, on);
    Dialogs::Get().User().In(kAutoPosID).Type(6, u"2").In(kAutoPosID).Type(17, u"8");
    Dialogs::Get().User().In(kAutoPosID).Type(20, u"0.5").In(kAutoPosID).Check(21, true);
    Dialogs::Get().User().In(kAutoPosID).Press(1);

    ASSERT_TRUE(Press(window, kAutomatic));
    EXPECT_TRUE(Dialogs::Get().User().Empty());
    EXPECT_EQ(RadiosOn(window, kAutomatic, kCommon), std::vector<int16_t>{kAutomatic});
    ASSERT_TRUE(Press(window, kClose));

    const std::vector<int16_t> words = StoredWords();
    // Position 0 of the pair 25 and 26, so automatic position survives an OK, whereas a cancel
    // leaves 1 here.
    EXPECT_EQ(Word(words, 50), 0);
    EXPECT_EQ(Word(words, 52), 3);
    EXPECT_EQ(Word(words, 54), 48) << "two spaces";
    EXPECT_EQ(Word(words, 60), 1);
    EXPECT_EQ(Word(words, 64), 1) << "typing the angle limits the slope";
    EXPECT_EQ(Word(words, 66), 8) << "the angle is a plain number, not a length";
    EXPECT_EQ(Word(words, 68), 0);
    EXPECT_EQ(Word(words, 70), 1) << "per-degree offset checked by typing and by its jagged option";
    EXPECT_EQ(Word(words, 72), 12) << "half a space";
    EXPECT_EQ(Word(words, 74), 1);
    EXPECT_EQ(Word(words, 78), 0);
    EXPECT_EQ(Word(words, 82), 0);
}

// The side choice offers every placement the options know: besides the four stem-side rules the
// note side, which every other stored value means too. Confirming the sub-dialog without touching
// the choice keeps the placement it stood for.
TEST_F(FennicrowTest, TheSideChoiceKeepsANoteSidePlacementAndCanChooseIt) {
    struct Case {
        int16_t stored;
        int16_t kept; // word 52 after OK
    };
    // Placements 4 and 5 come back unchanged. 0 and 9 stand for values outside the offered
    // entries, and both are written back as 5, the note side.
    const Case cases[] = {{4, 4}, {5, 5}, {0, 5}, {9, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        LoadedPlugin& plugin = StartFennicrow();
        NewScore(1, 2);
        // A record built by hand, all zero but for its size and two options. Index 25 is offset 50
        // and index 26 is offset 52, and the first word has to hold the size of 90 bytes as in a
        // record the plugin writes.
        std::vector<int16_t> words(kConfigWords, 0);
        words[0] = int16_t(2 * kConfigWords);
        words[25] = 1; // common position, so that the automatic radio opens the sub-dialog
        words[26] = c.stored;
        platform::prefs::SetValue(kOptionsKey, platform::prefs::DataValue(words.data(), 2 * kConfigWords), kDomain);
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        // Only OK is queued, with no choice made, so the word read afterwards is what the popup
        // showed for the stored value.
        Dialogs::Get().User().In(kAutoPosID).Press(1);
        ASSERT_TRUE(Press(window, kAutomatic));
        ASSERT_TRUE(Press(window, kClose));
        EXPECT_EQ(Word(StoredWords(), 52), c.kept);
    }

    // Chosen from the popup.
    LoadedPlugin& plugin = StartFennicrow();
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The fifth entry is stored as 5, with no shift between popup entry and word.
    Dialogs::Get().User().In(kAutoPosID).Choose(4, 5).In(kAutoPosID).Press(1);
    ASSERT_TRUE(Press(window, kAutomatic));
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(Word(StoredWords(), 52), 5);
}

TEST_F(FennicrowTest, TheSlopeOptionsCannotBeSetWhileTheSlopeIsOff) {
    LoadedPlugin& plugin = StartFennicrow();
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The slope goes on for a moment so that box 16 can be unchecked. It is then switched off, and
    // the attempt to check the box again meets a greyed item.
    Dialogs::Get().User().In(kAutoPosID).Check(23, true).In(kAutoPosID).Check(16, false);
    Dialogs::Get().User().In(kAutoPosID).Check(23, false).In(kAutoPosID).Check(16, true);
    Dialogs::Get().User().In(kAutoPosID).Press(1);
    // The log is emptied after the script is queued and before it is played, so a line with
    // "disabled" found later comes from this run of the sub-dialog or the close after it.
    Dialogs::Get().ClearLogs();

    ASSERT_TRUE(Press(window, kAutomatic));
    ASSERT_TRUE(Press(window, kClose));
    const std::vector<int16_t> words = StoredWords();
    EXPECT_EQ(Word(words, 60), 0);
    EXPECT_EQ(Word(words, 64), 0) << "the greyed box stayed off";
    bool refused = false;
    for (const std::string& line : Dialogs::Get().Log())
        refused = refused || line.find("disabled") != std::string::npos;
    EXPECT_TRUE(refused);
}

TEST_F(FennicrowTest, TypingAFixedDistanceSelectsItWithCommonAndVerticalPositioning) {
    LoadedPlugin& plugin = StartFennicrow();
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Innermost, automatic position and no vertical positioning are each the opposite of what
    // typing a fixed distance must bring about, so none of the checks below can pass on a state
    // that was already there.
    ASSERT_TRUE(Press(window, kInnermost));
    Dialogs::Get().User().In(kAutoPosID).Press(1);
    ASSERT_TRUE(Press(window, kAutomatic));
    ASSERT_TRUE(SetCheck(window, kVertical, false));

    ASSERT_TRUE(Type(window, kFixedBox, u"60"));
    EXPECT_EQ(RadiosOn(window, kInnermost, kFixedRadio), std::vector<int16_t>{kFixedRadio});
    EXPECT_EQ(RadiosOn(window, kAutomatic, kCommon), std::vector<int16_t>{kCommon});
    EXPECT_EQ(Value(window, kVertical), 1);
    ASSERT_TRUE(Press(window, kClose));
    const std::vector<int16_t> words = StoredWords();
    // Item 30 is the fourth radio of its group and is stored as position 3.
    EXPECT_EQ(Word(words, 20), 3);
    EXPECT_EQ(Word(words, 22), 60);
    EXPECT_EQ(Word(words, 50), 1);
    EXPECT_EQ(Word(words, 18), 1);
}

TEST_F(FennicrowTest, ASeparatePositionBelowRenamesTheInnermostAndOutermostChoices) {
    LoadedPlugin& plugin = StartFennicrow();
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The automatic position is confirmed and the vertical box switched off, so that the move to
    // common position seen at the end can only come from checking the box 32.
    Dialogs::Get().User().In(kAutoPosID).Press(1);
    ASSERT_TRUE(Press(window, kAutomatic));
    ASSERT_TRUE(SetCheck(window, kVertical, false));

    // Unchecking is tried first because it must change the two titles only. Checking the box
    // afterwards changes the titles and the position as well.
    ASSERT_TRUE(SetCheck(window, kUnderApart, false));
    EXPECT_EQ(Text(window, kInnermost), u"Innermost");
    EXPECT_EQ(Text(window, kOutermost), u"Outermost");
    EXPECT_EQ(RadiosOn(window, kAutomatic, kCommon), std::vector<int16_t>{kAutomatic}) << "unchecking moves nothing";

    ASSERT_TRUE(SetCheck(window, kUnderApart, true));
    EXPECT_EQ(Text(window, kInnermost), u"Innermost (above and below apart)");
    EXPECT_EQ(Text(window, kOutermost), u"Outermost (above and below apart)");
    EXPECT_EQ(RadiosOn(window, kAutomatic, kCommon), std::vector<int16_t>{kCommon});
    EXPECT_EQ(Value(window, kVertical), 1);
}

TEST_F(FennicrowTest, DistanceBoxesShowTheCurrentUnitAndFollowItsChange) {
    LoadedPlugin& plugin = StartFennicrow();
    const int16_t document = NewScore(1, 2);
    ASSERT_TRUE(Dialogs::Get().SetMeasurementUnit(document, hostdlg::kUnitSpaces));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, 9, u"2"));
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(Word(StoredWords(), 8), 48);

    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Text(window, 9), u"2");
    ASSERT_TRUE(Dialogs::Get().SetMeasurementUnit(document, hostdlg::kUnitEVPU));
    // The unit is changed behind the open window, and the tick gives the window its turn to
    // notice. The length stays 48 EVPU throughout; only its text goes from 2 to 48.
    ASSERT_TRUE(Do(window, UserAction::Kind::Tick, 0, 1));
    EXPECT_EQ(Text(window, 9), u"48");
    EXPECT_EQ(Text(window, kFixedBox), u"48") << "the first-run fixed distance";
}

TEST_F(FennicrowTest, ApplyClosesTheWindowOnlyWhenAskedTo) {
    LoadedPlugin& plugin = StartFennicrow();
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The first apply runs with the option off and the second with it on, in the same window and
    // with the same queued answer, so the check box is the only difference between staying open
    // and closing.
    ASSERT_TRUE(SetCheck(window, kCloseAfter, false));
    Dialogs::Get().User().Press(1);
    ASSERT_TRUE(Press(window, kApply));
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));

    ASSERT_TRUE(SetCheck(window, kCloseAfter, true));
    Dialogs::Get().User().Press(1);
    ASSERT_TRUE(Press(window, kApply));
    EXPECT_FALSE(Dialogs::Get().IsOpen(window));
    // The last press was apply, not close, so the word also shows that a window closed by apply
    // stores its options.
    EXPECT_EQ(Word(StoredWords(), 88), 1);
}

TEST_F(FennicrowTest, CheckingAnOptionWithAValueMovesTheFocusToItsBox) {
    LoadedPlugin& plugin = StartFennicrow();
    NewScore(1, 2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), 9) << "the pair value has the focus first";
    for (int16_t box : {8, 12, 14, 18, 20, 33}) {
        // The box is switched off first, so that the later SetCheck is a real change from off to
        // on even where it was on already.
        ASSERT_TRUE(SetCheck(window, box, false));
        ASSERT_TRUE(SetCheck(window, 4, true));
        ASSERT_TRUE(SetCheck(window, box, true));
        EXPECT_EQ(Dialogs::Get().FocusedItem(window), box + 1) << box;
    }
    ASSERT_TRUE(Press(window, kFixedRadio));
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), kFixedBox);
    // Unchecking leaves the focus where it is.
    ASSERT_TRUE(SetCheck(window, 8, false));
    EXPECT_EQ(Dialogs::Get().FocusedItem(window), kFixedBox);
}

// A score of one staff whose first measure (or each of the first measures) starts with an eighth
// triplet (its record on the measure's first entry, entries 1, 5 ...), laid out, with those
// measures selected.
int16_t TripletScore(int16_t measures = 1) {
    const int16_t document = score_records::NewScore("Triplet", 1, 2);
    simhost::Host::Get().SetScoreSize(document, 1, 2);
    for (int16_t measure = 1; measure <= measures; ++measure) {
        const uint32_t first = uint32_t(measure - 1) * 4 + 1;
        std::vector<EXENTRY> entries;
        for (uint32_t number = first; number < first + 3; ++number) {
            EXENTRY entry{};
            entry.entryNumber = number;
            entry.duration = 512;
            // The tuplet flag goes on the first entry alone, the same one the tuplet record below
            // is keyed to. The stem direction is frozen upwards, so the side of the stems is fixed
            // for the placement.
            entry.flags = kEntryNote | kEntryFreezeStem | kEntryStemUp | (number == first ? kEntryTupletStart : 0);
            entry.noteCount = 1;
            entries.push_back(entry);
        }
        EXENTRY rest{};
        rest.entryNumber = first + 3;
        // The three notes sound as two eighths, 1024, and the rest adds 3072. Together that is
        // 4096, the length of eight eighths.
        rest.duration = 3072;
        entries.push_back(rest);
        EXPECT_TRUE(simhost::PutEntries(document, 1, measure, 0, entries));
        EDTTuplet2005 tuplet{};
        tuplet.number = 3;
        tuplet.unit = 512;
        tuplet.referenceNumber = 2;
        tuplet.referenceUnit = 512;
        tuplet.options = 0x0001; // the number shows
        // A starting offset the tests compare with: if it still reads 200 after an apply, the
        // tuplet was not moved.
        tuplet.vOffset = 200;
        score_records::Put(document, tag::Tuplet, score_records::Key(uint16_t(first), 0), tuplet);
    }
    // The layout is updated once the entries and tuplets are stored, so that it takes them in.
    EXPECT_TRUE(simhost::UpdateLayout(document));
    EREGION region{};
    region.start = {0, 1, 1, 0};
    // The selection runs to the end of the last filled measure. Without it the tuplets would not
    // be in the region the plugin works on.
    region.end = {0, 1, measures, kEndOfMeasure};
    EXPECT_TRUE(simhost::Host::Get().SetSelection(document, &region));
    return document;
}

int16_t TupletVOffset(int16_t document) {
    // Key 1 is the triplet of the first measure. One in the second measure, on entry 5, is not
    // looked at.
    return score_records::Get<EDTTuplet2005>(document, tag::Tuplet, score_records::Key(1, 0)).vOffset;
}

TEST_F(FennicrowTest, ApplyPositionsTheSelectedTupletsWithTheWindowsChoices) {
    LoadedPlugin& plugin = StartFennicrow();
    const int16_t document = TripletScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kFixedRadio));
    ASSERT_TRUE(Type(window, kFixedBox, u"48"));
    // The window has to survive three applies in a row, so closing after apply is switched off.
    ASSERT_TRUE(SetCheck(window, kCloseAfter, false));
    // Neither side chosen: the tuplet stays where it was.
    ASSERT_TRUE(SetCheck(window, 4, false));
    ASSERT_TRUE(SetCheck(window, 5, false));
    ASSERT_TRUE(Press(window, kApply));
    EXPECT_EQ(TupletVOffset(document), 200);

    ASSERT_TRUE(SetCheck(window, 4, true));
    ASSERT_TRUE(SetCheck(window, 5, true));
    ASSERT_TRUE(Press(window, kApply));
    // The absolute offset depends on the layout, so the test pins only the change: going from 48
    // to 72 must move the tuplet by exactly 24.
    const int16_t atFortyEight = TupletVOffset(document);
    EXPECT_NE(atFortyEight, 200);
    ASSERT_TRUE(Type(window, kFixedBox, u"72"));
    ASSERT_TRUE(Press(window, kApply));
    EXPECT_EQ(TupletVOffset(document), atFortyEight + 24) << "24 EVPU further from the staff";
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
}

// The window's apply with each of its host calls failing in turn: no crash, every frame freed,
// no edit left open, and after a reported error the document exactly as before.
TEST_F(FennicrowTest, EachFailingHostCallOfApplyLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    LoadedPlugin& plugin = StartFennicrow();
    // This score is there only while the window is opened and set up. It is closed again before
    // the sweep, whose prepare step builds a score of its own.
    const int16_t first = TripletScore(2);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kFixedRadio));
    ASSERT_TRUE(Type(window, kFixedBox, u"48"));
    // The run step presses apply in this one captured window again and again, so the window must
    // not close after an apply.
    ASSERT_TRUE(SetCheck(window, kCloseAfter, false));
    simhost::Host::Get().CloseDocument(first);

    const bundle_fault_sweep::Command apply{
        // Two measures: a failure at the second tuplet finds the first placed within the same edit.
        .prepare = [] { return std::vector<int16_t>{TripletScore(2)}; },
        .run = [window] { Press(window, kApply); },
        // The apply reads the same option and staff records a hundred times each (per entry and
        // tuplet): a narrower spread of those keeps the sweep quick under the sanitizers.
        .triedPerCall = 8,
    };
    EXPECT_GT(bundle_fault_sweep::Sweep(apply), 0);
}

} // namespace
} // namespace bundletest
