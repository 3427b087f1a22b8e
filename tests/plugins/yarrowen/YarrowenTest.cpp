// The Yarrowen bundle through the simulated host: the options dialog (what it writes, what it
// greys, its document buttons), a command run from the host's menu and the menu status.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "ScriptedWindow.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/ScoreBuilder.h"

#include "host/expressions.h"
#include "host/mmrest.h"
#include "host/tags.h"
#include "platform/menu.h"
#include "platform/preferences.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

// Passed to the saved-setting helpers as the owner of a setting. It has the same value as kDialog,
// but only kDialog addresses the scripted dialog.
constexpr uint16_t kYarrowenBaseID = 21700;
constexpr int16_t kDialog = 21700;
// Dialog item numbers. Some expected log lines spell them out as text, such as "check 40 off" for
// kLoneIsRest and "press 42" for kSaveSettings, so renumbering an item means changing those
// strings too.
constexpr int16_t kOK = 1, kCancel = 2, kRestWidth = 22, kNumberVertical = 18, kThreshold = 20;
constexpr int16_t kUseSymbols = 25, kSymbolThreshold = 26, kNoSymbolsAtClef = 11, kWidthAtClef = 34;
constexpr int16_t kSymbolSpacing = 28, kWritePrefs = 41, kRevert = 43, kShape = 48, kNoNumbers = 51;
constexpr int16_t kLoneIsRest = 40, kSaveSettings = 42;

// Fills only the first word and leaves the others zero. Records that also need a second word, such
// as the later chunks of a category name, are addressed with a literal EDataID instead.
EDataID Key(uint16_t first) {
    EDataID id{};
    id.word[0] = first;
    return id;
}

// The baseline the tests measure against: 200 must survive a cancel, 60 must come back after a
// revert and 9 must stay when the symbol threshold is greyed. Changing a value here means changing
// those expectations. Fields not named are zero.
CurrMultiMeasRestPrefs Prefs() {
    CurrMultiMeasRestPrefs prefs{};
    prefs.measWidth = 200;
    prefs.look4 = 28;
    prefs.shapeID = 1;
    prefs.minLength = 2;
    prefs.symbolLimit = 9;
    prefs.look12 = 60;
    prefs.mmPrefFlags = kMMRestUseSymbols;
    return prefs;
}

// Tests follow one pattern: start the bundle, build the document, queue the user's steps, then
// call Invoke, which opens the dialog and plays them. Steps must therefore be queued before the
// Invoke that uses them.
class YarrowenTest : public BundleTest {
protected:
    // A laid-out score of one staff and eight measures with rest preferences, current.
    int16_t Score() {
        // The member is set first because PutPrefs writes to it, and the preferences go in before
        // the layout is updated. Each call opens another document, so loops that call this start
        // every round from fresh data. The checks are EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        document = testsupport::ScoreBuilder("Rests").Staves(1).Measures(8).Open();
        PutPrefs(Prefs());
        EXPECT_TRUE(simhost::UpdateLayout(document));
        EXPECT_TRUE(Host::Get().SetCurrentDocument(document));
        return document;
    }
    // The category the count-number category is made from (number 4, unnamed).
    void PutTemplateCategory() {
        // Both records go under number 4, the raw part and a name of twelve zero bytes. A failing
        // ASSERT here leaves only this helper, not the test that called it.
        EDTMarkingCategoryRaw raw{};
        raw.type = 4;
        raw.textFont = {1, 12, 0};
        std::vector<uint8_t> bytes(sizeof raw);
        std::memcpy(bytes.data(), &raw, sizeof raw);
        ASSERT_TRUE(Host::Get().PutRecord(document, tag::MarkingCategoryRaw, Key(4), bytes));
        ASSERT_TRUE(Host::Get().PutRecord(document, tag::MarkingCategoryName, Key(4), std::vector<uint8_t>(12, 0)));
    }
    void PutPrefs(const CurrMultiMeasRestPrefs& prefs) {
        // The record is the plain bytes of the struct, stored under key 0, where StoredPrefs reads
        // it back.
        std::vector<uint8_t> bytes(sizeof prefs);
        std::memcpy(bytes.data(), &prefs, sizeof prefs);
        ASSERT_TRUE(Host::Get().PutRecord(document, tag::MultiMeasRestPrefs, Key(0), bytes));
    }
    CurrMultiMeasRestPrefs StoredPrefs() const {
        // A missing record gives an all-zero struct, so a comparison with a nonzero value fails
        // instead of the test crashing. The copy takes the smaller of the two sizes, so a short
        // record leaves the remaining fields zero and a long one cannot overrun the struct.
        CurrMultiMeasRestPrefs prefs{};
        const auto bytes = Host::Get().GetRecord(document, tag::MultiMeasRestPrefs, Key(0));
        if (bytes) std::memcpy(&prefs, bytes->data(), std::min(bytes->size(), sizeof prefs));
        return prefs;
    }
    void Select(int first, int last) {
        // Selects staff 1 from the start of the first measure to the end of the last, both
        // included; the largest 32-bit value stands for the end of the measure. The casts are
        // needed because braces do not allow narrowing from int.
        const EREGION region{{0, 1, int16_t(first), 0}, {0, 1, int16_t(last), 0x7FFFFFFF}};
        ASSERT_TRUE(Host::Get().SetSelection(document, &region));
    }
    // In directs the steps that follow to this dialog. Steps for another dialog, such as 20003,
    // must name it themselves, and the next call of User turns back to this one.
    simhost::ScriptedUser& User() { return Dialogs::Get().User().In(kDialog); }
    // The actions the dialog refused because their item was greyed, as script lines.
    static std::vector<std::string> RefusedActions() {
        // The log keeps growing, so a test that compares the whole list clears the logs first.
        std::vector<std::string> refused;
        for (const std::string& line : Dialogs::Get().Log()) {
            const size_t at = line.find(" refused: the item is disabled");
            if (at == std::string::npos) continue;
            // The action lies between the last colon and space before the marker and the marker
            // itself: a line ending in ": @21700 press 42 refused: the item is disabled" gives
            // "@21700 press 42". Searching backwards from the marker's start keeps the colon
            // inside the marker from matching. Each refused line must have such a prefix.
            const size_t from = line.rfind(": ", at);
            refused.push_back(line.substr(from + 2, at - from - 2));
        }
        return refused;
    }

    // Zero until a test opens a score. The helpers above read and write this document, so it must
    // be set before they are called.
    int16_t document = 0;
};

TEST_F(YarrowenTest, TheOptionsDialogWritesWhatItShowsIntoTheDocumentWhenAsked) {
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    User().Type(kRestWidth, u"300");
    User().Type(kNumberVertical, u"10"); // shown negated: the options hold -10
    // Without this box ticked, OK would confirm the options without the document showing them.
    User().Check(kWritePrefs, true);
    User().Press(kOK);

    // Menu index 0 is the options command. It returns 1 when the dialog is confirmed and 0 when it
    // is cancelled.
    EXPECT_EQ(plugin.Invoke(0), 1);

    const CurrMultiMeasRestPrefs prefs = StoredPrefs();
    EXPECT_EQ(prefs.measWidth, 300);
    EXPECT_EQ(prefs.look4, -10);
    EXPECT_EQ(prefs.shapeID, 1) << "the shape is not an option";
    // Both changed fields must land in a single step, so that one undo takes the whole write-back
    // away.
    EXPECT_EQ(Host::Get().UndoSteps(document).size(), 1u);
}

// A number an options field cannot hold (the vertical offset is shown negated) is refused with the
// range message at OK and at save settings; the dialog stays, and after cancel neither the options,
// the saved settings nor the document changed (the number was held to the field and stored). A
// greyed edit neither stops OK nor has its number taken; the ends of a range are taken.
TEST_F(YarrowenTest, TypedNumbersBeyondTheOptionsFieldsAreRefusedAndNeverStored) {
    constexpr int16_t kStartAdjust = 6, kEndAdjust = 8, kEndAdjustAtClef = 10, kNumberHorizontal = 16;
    constexpr int16_t kSymbolSpacingMany = 30, kWidthPerSymbol = 32, kWidthAtClefAbove = 36;
    const std::string word = "Enter a number from -32768 to 32767.";
    // The range is mirrored because the field stores the typed number with its sign changed.
    // Typing 32768 stores -32768, which fits in 16 bits, while typing -32768 would need 32768,
    // which does not.
    const std::string negated = "Enter a number from -32767 to 32768.";
    struct Row {
        int16_t item;
        std::u16string typed;
        // Refers to one of the two strings above, which must outlive the rows.
        const std::string& message;
    };
    // The rows mix numbers one past the limit with ones that would look harmless if cut to 16
    // bits: 40000 would become -25536 and 65536 would become 0. 3000000000 does not even fit in a
    // signed 32-bit number.
    const Row rows[] = {
        {kStartAdjust, u"40000", word},        {kEndAdjust, u"-32769", word},
        {kEndAdjustAtClef, u"99999", word},    {kNumberHorizontal, u"-99999", word},
        {kNumberVertical, u"-32768", negated}, {kNumberVertical, u"3000000000", negated},
        {kThreshold, u"-70000", word},         {kRestWidth, u"32768", word},
        {kSymbolThreshold, u"65536", word},    {kSymbolSpacing, u"40000", word},
        {kSymbolSpacingMany, u"40000", word},  {kWidthPerSymbol, u"40000", word},
        {kWidthAtClef, u"40000", word},        {kWidthAtClefAbove, u"40000", word},
    };
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    // A first cancelled run stores the dialog's position, which every run stores again.
    User().Press(kCancel);
    EXPECT_EQ(plugin.Invoke(0), 0);
    const nlohmann::json before = simhost::DocumentJson(document);
    // The same reset comes before each later read of the preferences, so the snapshot and the
    // comparisons are taken in the same way.
    platform::prefs::ResetForTesting();
    const auto preferences = platform::prefs::CopyMultiple("org.tavi.plugins");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        const size_t alertsBefore = Host::Get().Alerts().size();
        User().Check(kNoSymbolsAtClef, false); // the clef widths in use
        User().Type(row.item, row.typed);
        User().Check(kWritePrefs, true);
        // OK and save settings must each raise the range message and leave the dialog open, which
        // gives the two alerts expected below. Only the cancel ends the run.
        User().Press(kOK);
        User().Press(kSaveSettings);
        User().Press(kCancel);
        EXPECT_EQ(plugin.Invoke(0), 0);
        // Had OK closed the dialog, the two presses after it would still be waiting in the script.
        EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the dialog stayed for every press";
        // Alerts pile up over the rows, so only those after alertsBefore belong to this one. The
        // list is kept in a local because both iterators must come from the same vector.
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(2, row.message));
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
        platform::prefs::ResetForTesting();
        EXPECT_EQ(platform::prefs::CopyMultiple("org.tavi.plugins"), preferences);
    }
    const size_t alertsBefore = Host::Get().Alerts().size();
    User().Type(kRestWidth, u"32767");
    User().Type(kNumberVertical, u"32768"); // the options hold -32768
    User().Type(kThreshold, u"-32768");
    // Typed while the edit is still enabled, since a greyed edit would refuse the typing. The next
    // step greys it with the bad number inside, which is the state OK has to tolerate.
    User().Type(kSymbolThreshold, u"99999");
    User().Check(kUseSymbols, false); // greys the symbol threshold
    User().Check(kWritePrefs, true);
    User().Press(kOK);

    EXPECT_EQ(plugin.Invoke(0), 1);

    EXPECT_EQ(Host::Get().Alerts().size(), alertsBefore);
    const CurrMultiMeasRestPrefs prefs = StoredPrefs();
    EXPECT_EQ(prefs.measWidth, 32767);
    EXPECT_EQ(prefs.look4, -32768);
    EXPECT_EQ(prefs.minLength, -32768);
    EXPECT_EQ(prefs.symbolLimit, 9) << "the greyed threshold was not taken";
}

TEST_F(YarrowenTest, CancellingTheDialogKeepsTheOptionsAndTheDocument) {
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    const nlohmann::json before = simhost::DocumentJson(document);
    User().Type(kRestWidth, u"300");
    // With the write-back asked for, only the cancel can be what keeps the document unchanged.
    User().Check(kWritePrefs, true);
    User().Press(kCancel);
    EXPECT_EQ(plugin.Invoke(0), 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);

    // The next run shows the options as they were: the width written back is the document's.
    User().Check(kWritePrefs, true);
    User().Press(kOK);
    EXPECT_EQ(plugin.Invoke(0), 1);
    EXPECT_EQ(StoredPrefs().measWidth, 200);
}

TEST_F(YarrowenTest, TheDialogGreysTheItemsItsChoicesMakeMeaningless) {
    struct Case {
        const char* name;
        int16_t box;
        bool on;
        int16_t greyed;  // an edit that is greyed then
        int16_t stillOn; // an edit that stays enabled
    };
    // Each row pairs an edit that the choice must grey with a neighbour that must stay usable, so
    // greying too much fails as well as greying too little.
    const std::vector<Case> cases = {
        {"symbols off", kUseSymbols, false, kSymbolThreshold, kRestWidth},
        {"no symbols at a clef", kNoSymbolsAtClef, true, kWidthAtClef, kSymbolSpacing},
        {"no numbers", kNoNumbers, true, kThreshold, kRestWidth},
    };
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs::Get().ClearLogs();
        User().Check(c.box, c.on);
        User().Type(c.stillOn, u"44");
        User().Type(c.greyed, u"7");
        // Cancelling drops the ticked box, so each case starts from the same options.
        User().Press(kCancel);
        plugin.Invoke(0);
        // Exactly one refusal is allowed. For the first row it is "@21700 type 26 "7"", and the
        // neighbour's typing must not appear.
        EXPECT_EQ(RefusedActions(), std::vector<std::string>{"@21700 type " + std::to_string(c.greyed) + " \"7\""});
    }
}

TEST_F(YarrowenTest, NoNumbersGreysTheLoneMeasureBoxUntilSwitchedOffAgain) {
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    Dialogs::Get().ClearLogs();
    User().Check(kNoNumbers, true);
    User().Check(kLoneIsRest, false); // greyed: refused
    User().Check(kNoNumbers, false);
    User().Check(kLoneIsRest, false); // enabled again: taken
    User().Check(kWritePrefs, true);
    User().Press(kOK);
    EXPECT_EQ(plugin.Invoke(0), 1);
    // The same action was scripted twice. One entry means that the first was refused and the
    // second accepted; a box that stayed grey would give two.
    EXPECT_EQ(RefusedActions(), std::vector<std::string>{"@21700 check 40 off"});
}

TEST_F(YarrowenTest, ConfirmingWithNoNumbersKeepsTheChoicesOfTheBoxesItGreys) {
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    PutTemplateCategory();
    // If OK read a greyed box as switched off, this first run would lose the lone-measure choice,
    // and the second run, which only enables the box again, would confirm the loss.
    User().Check(kNoNumbers, true); // greys the lone-measure box, which is on
    User().Press(kOK);
    ASSERT_EQ(plugin.Invoke(0), 1);
    User().Check(kNoNumbers, false);
    User().Press(kOK);
    ASSERT_EQ(plugin.Invoke(0), 1);

    // A lone measure still counts as a rest: forced, it gets the rest width and no rest record.
    Select(3, 3);
    EXPECT_EQ(plugin.Invoke(2), 1);
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::MultimeasureRest, Key(3)));
    const auto measure = Host::Get().GetRecord(document, tag::Meas, Key(3));
    ASSERT_TRUE(measure);
    int16_t width = 0;
    // The width is read from the first two bytes of the measure record. It must equal the 200 that
    // Prefs puts into the document.
    std::memcpy(&width, measure->data(), 2);
    EXPECT_EQ(width, 200);
}

TEST_F(YarrowenTest, RevertTakesTheAppearanceBackFromTheDocument) {
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    User().Type(kRestWidth, u"300");
    User().Type(kSymbolSpacing, u"80");
    User().Press(kRevert);
    // Writing back after the revert is what makes the test tell: without it the document would
    // hold 200 and 60 even if the revert did nothing.
    User().Check(kWritePrefs, true);
    User().Press(kOK);
    EXPECT_EQ(plugin.Invoke(0), 1);
    EXPECT_EQ(StoredPrefs().measWidth, 200);
    EXPECT_EQ(StoredPrefs().look12, 60);
}

TEST_F(YarrowenTest, TheShapeButtonChangesThePreferencesAndOnYesEveryRest) {
    struct Case {
        int16_t answer;
        int16_t restShape;
    };
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    // The picked shape reaches the preferences with either answer. Answer 7 leaves the existing
    // rest at shape 1, and answer 6 gives it shape 5.
    for (const Case& c : {Case{7, 1}, Case{6, 5}}) {
        SCOPED_TRACE(c.answer);
        Score();
        EDTMultimeasureRest rest{};
        // The end is the first measure after the rest, so a rest stored under key 2 with end 5
        // covers measures 2 to 4.
        rest.endMeas = 5;
        rest.shapeID = 1;
        rest.minLength = 2;
        std::vector<uint8_t> bytes(sizeof rest);
        std::memcpy(bytes.data(), &rest, sizeof rest);
        ASSERT_TRUE(Host::Get().PutRecord(document, tag::MultimeasureRest, Key(2), bytes));
        Host::Get().ScriptPickerAnswers({{true, 5, 0}});
        Host::Get().ScriptAlertAnswers({c.answer});
        User().Press(kShape);
        // The shape button acts at once, so cancelling afterwards must not take its change back.
        User().Press(kCancel);

        plugin.Invoke(0);

        EXPECT_EQ(StoredPrefs().shapeID, 5) << "the picked shape, although the dialog was cancelled";
        const auto stored = Host::Get().GetRecord(document, tag::MultimeasureRest, Key(2));
        ASSERT_TRUE(stored);
        EDTMultimeasureRest after{};
        std::memcpy(&after, stored->data(), std::min(stored->size(), sizeof after));
        EXPECT_EQ(after.shapeID, c.restShape);
        EXPECT_EQ(after.endMeas, 5);
    }
}

TEST_F(YarrowenTest, CreateFromTheMenuMakesOneUndoStepNamedAfterTheCommand) {
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    Select(2, 6);

    EXPECT_EQ(plugin.Invoke(1), 1);

    const auto rest = Host::Get().GetRecord(document, tag::MultimeasureRest, Key(2));
    ASSERT_TRUE(rest);
    EDTMultimeasureRest stored{};
    std::memcpy(&stored, rest->data(), std::min(rest->size(), sizeof stored));
    // Measures 2 to 6 were selected, and the stored end is one past the last of them.
    EXPECT_EQ(stored.endMeas, 7);
    const std::vector<std::u16string> steps = Host::Get().UndoSteps(document);
    ASSERT_EQ(steps.size(), 1u);
    // A reverse search limited to position 0 tests for a prefix, so the step's name may go on
    // after the command's name.
    EXPECT_EQ(steps[0].rfind(u"Create Multimeasure Rests Yarrowen", 0), 0u)
        << std::string(steps[0].begin(), steps[0].end());
}

TEST_F(YarrowenTest, TheCommandsAndSavedSettingsAreGatheredInOneSubmenu) {
    // Stored before the bundle starts, so that its item is among those the plugin registers.
    PutSavedSetting(kYarrowenBaseID, 1, {.name = "Alpha", .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");

    // The order here gives the indices used by Invoke and MenuStatus: 0 options, 1 create, 2
    // force, 3 delete, 4 update, and 5 for the first saved setting.
    const std::vector<std::u16string> texts = {
        u"Yarrowen 6.10...",
        u"Yarrowen 6.10 Create Multimeasure Rests",
        u"Yarrowen 6.10 Force Multimeasure Rest",
        u"Yarrowen 6.10 Delete Multimeasure Rests",
        u"Yarrowen 6.10 Update Multimeasure Rests",
        u"Yarrowen 6.10 Alpha",
    };
    ASSERT_EQ(plugin.MenuItems().size(), texts.size());
    for (size_t index = 0; index < texts.size(); ++index) {
        SCOPED_TRACE(index);
        const simhost::PluginMenuItem& item = plugin.MenuItems()[index];
        EXPECT_EQ(item.text, texts[index]);
        EXPECT_FALSE(item.opensDialog);
        EXPECT_EQ(item.value768, index == 2 ? 1 : 0);
    }

    simhost::FinishLaunching();
    // The submenu has its own order, with force after update, and drops the common prefix. A
    // position in this menu is therefore not an index for Invoke.
    EXPECT_EQ(platform::menu::Outline(simhost::PluginMenu()), "Yarrowen\n"
                                                              "  Multimeasure Rest Options...\n"
                                                              "  -----\n"
                                                              "  Create Multimeasure Rests\n"
                                                              "  Delete Multimeasure Rests\n"
                                                              "  Update Multimeasure Rests\n"
                                                              "  Force Multimeasure Rest\n"
                                                              "  -----\n"
                                                              "  Alpha\n");
}

TEST_F(YarrowenTest, TheSaveSettingsButtonIsGreyedWhenTheDialogComesFromASavedSetting) {
    struct Case {
        int menuIndex;
        std::vector<std::string> refused;
    };
    PutSavedSetting(kYarrowenBaseID, 1, {.name = "Wide", .serial = 1, .options = std::nullopt});
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    Select(1, 4);
    // Index 0 opens the dialog from the options command, where the button works. Index 5 is the
    // saved setting stored above, where the press must be refused.
    for (const Case& c : {Case{0, {}}, Case{5, {"@21700 press 42"}}}) {
        SCOPED_TRACE(c.menuIndex);
        Dialogs::Get().ClearLogs();
        User().Press(kSaveSettings);
        Dialogs::Get().User().In(20003).Escape(); // the save-settings dialog, when it opens
        User().Press(kCancel);
        EXPECT_EQ(plugin.Invoke(c.menuIndex), 0);
        EXPECT_EQ(RefusedActions(), c.refused);
        // When the button is refused, the save-settings dialog does not open and its Escape stays
        // in the script. It must not leak into the next round.
        Dialogs::Get().User().Clear();
    }
}

// The options command saves a setting from its dialog and is then confirmed: it writes the
// options back and builds no rest, though the run now names the saved setting.
TEST_F(YarrowenTest, TheOptionsCommandBuildsNoRestAfterSavingASetting) {
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    // The same selection makes a rest when the create command runs, so finding none below shows
    // that the options command did not build.
    Select(2, 6);
    User().Type(kRestWidth, u"300");
    User().Press(kSaveSettings);
    Dialogs::Get().User().In(20003).Type(7, u"Wide").In(20003).Press(1);
    Dialogs::Get().User().In(20001).Press(1); // the save-settings dialog's question
    User().Press(kOK);

    plugin.Invoke(0);

    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "both dialogs were shown";
    EXPECT_EQ(Host::Get().RecordCount(document, tag::MultimeasureRest), 0u);
    EXPECT_TRUE(SavedSettingBytes(kYarrowenBaseID, 1).has_value()) << "the setting was saved";
}

TEST_F(YarrowenTest, OnTwoStavesTheCountIsPlacedInACategoryOfItsOwn) {
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    // Score builds a single staff, so the document is set up by hand here, with the category also
    // in place before the layout is updated.
    document = testsupport::ScoreBuilder("Duo").Staves(2).Measures(4).Open();
    ASSERT_NE(document, 0);
    PutPrefs(Prefs());
    PutTemplateCategory();
    ASSERT_TRUE(simhost::UpdateLayout(document));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
    const EREGION region{{0, 1, 1, 0}, {0, 2, 4, 0x7FFFFFFF}};
    ASSERT_TRUE(Host::Get().SetSelection(document, &region));

    EXPECT_EQ(plugin.Invoke(1), 1);

    const auto placement = Host::Get().GetRecord(document, tag::ScoreExpr, Key(1));
    ASSERT_TRUE(placement) << "the count of the rest";
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::ScoreExpr, EDataID{{1, 1, 0, 0}})) << "one staff: the upper";
    // The new category takes the number after the document's last one (the default categories 1-7).
    uint16_t last = 0;
    // Counts up through numbers without a gap. The template category replaces number 4 and adds
    // none, so without a new category the walk would stop at 7.
    while (Host::Get().GetRecord(document, tag::MarkingCategoryRaw, Key(uint16_t(last + 1))))
        ++last;
    ASSERT_GT(last, 7);
    std::u16string name;
    // The name is spread over records numbered by the second word of the key, and the first
    // missing one ends it. At most sixteen are read, which bounds the loop.
    for (uint16_t chunk = 0; chunk < 16; ++chunk) {
        const auto bytes = Host::Get().GetRecord(document, tag::MarkingCategoryName, EDataID{{last, chunk, 0, 0}});
        if (!bytes) break;
        // Each unit is two bytes with the low one first: 0x4D, 0x00 gives "M". Zero units are
        // padding and are skipped, and an odd last byte is ignored.
        for (size_t at = 0; at + 1 < bytes->size(); at += 2)
            if (const char16_t unit = char16_t((*bytes)[at] | ((*bytes)[at + 1] << 8))) name.push_back(unit);
    }
    EXPECT_EQ(name, u"Multimeasure Rest Counts") << "the new category after the last one";
}

TEST_F(YarrowenTest, WithoutASelectionOnlyForceCreateIsGreyed) {
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    Score();
    ASSERT_TRUE(Host::Get().SetSelection(document, nullptr));
    // Only index 2, the force command, needs a selection; the others stay enabled without one.
    for (int index = 0; index <= 4; ++index)
        EXPECT_EQ(plugin.MenuStatus(index), index == 2 ? 0 : 1) << index;
    Select(1, 2);
    for (int index = 0; index <= 4; ++index)
        EXPECT_EQ(plugin.MenuStatus(index), 1) << index;
}

// An edit the host refuses to open leaves the document alone (nothing could be undone) and tells
// the user, for the commands that open their own edit.
TEST_F(YarrowenTest, ACommandWhoseEditTheHostRefusesChangesNothingAndSaysSo) {
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    for (const int menuIndex : {2, 3}) {
        SCOPED_TRACE(menuIndex);
        Score();
        EDTMultimeasureRest rest{};
        rest.endMeas = 5;
        rest.minLength = 2;
        std::vector<uint8_t> bytes(sizeof rest);
        std::memcpy(bytes.data(), &rest, sizeof rest);
        ASSERT_TRUE(Host::Get().PutRecord(document, tag::MultimeasureRest, Key(2), bytes));
        Select(2, 6);
        // Taken after the rest and the selection are in place, so that any difference later comes
        // from the command.
        const nlohmann::json before = simhost::DocumentJson(document);
        Host::Get().FailCall("FX_StartFinaleEdit_UTF16");

        EXPECT_EQ(plugin.Invoke(menuIndex), 0);

        // The fault is lifted before the document is read for the comparison and before the next
        // round builds its score.
        Host::Get().ClearFaults();
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
        ASSERT_FALSE(AlertTexts().empty());
        EXPECT_NE(AlertTexts().back().find("The edit could not be started."), std::string::npos) << AlertTexts().back();
        EXPECT_TRUE(Host::Get().Misuse().empty());
    }
}

// Each command that writes to the document, with each of its host calls failing in turn (the
// sweep's own comment says what every run must keep): create and force over two staves with the
// count placed as expressions, delete and refresh of a stored rest, the dialog's write-back of
// the options into the preferences and its shape button.
struct SweepCase {
    // Also becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    int menuIndex;
    bool restStored; // a rest over measures 2-3 before the command
    bool shape;      // the dialog's shape button, given to every rest, instead of the write-back
};

class YarrowenSweep : public YarrowenTest, public testing::WithParamInterface<SweepCase> {};

TEST_P(YarrowenSweep, EachFailingHostCallLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    const SweepCase& c = GetParam();
    LoadedPlugin& plugin = StartProductBundle("Yarrowen");
    // Builds the whole starting state anew, including the scripted answers and presses, because a
    // run of the command uses those up and may change the document.
    const auto fixture = [&] {
        document = testsupport::ScoreBuilder("Duo").Staves(2).Measures(4).Open();
        PutPrefs(Prefs());
        PutTemplateCategory();
        if (c.restStored) {
            EDTMultimeasureRest rest{};
            // Differs from the 200 in the preferences, which gives a refresh a width to change.
            rest.measWidth = 150;
            rest.endMeas = 4;
            rest.minLength = 2;
            rest.symbolLimit = 9;
            std::vector<uint8_t> bytes(sizeof rest);
            std::memcpy(bytes.data(), &rest, sizeof rest);
            EXPECT_TRUE(Host::Get().PutRecord(document, tag::MultimeasureRest, Key(2), bytes));
        }
        EXPECT_TRUE(simhost::UpdateLayout(document));
        EXPECT_TRUE(Host::Get().SetCurrentDocument(document));
        const EREGION region{{0, 1, 1, 0}, {0, 2, 4, 0x7FFFFFFF}};
        EXPECT_TRUE(Host::Get().SetSelection(document, &region));
        // Tested before the menu index because the shape case also runs command 0 and would
        // otherwise be given the write-back script.
        if (c.shape) {
            Host::Get().ScriptPickerAnswers({{true, 5, 0}});
            Host::Get().ScriptAlertAnswers({kYes}); // the shape goes to every rest
            User().Press(kShape);
            User().Press(kOK);
        } else if (c.menuIndex == 0) {
            User().Type(kRestWidth, u"300");
            User().Check(kWritePrefs, true);
            User().Press(kOK);
        }
        return document;
    };
    // Success means the plugin returned 1; any other result counts as a failed command.
    const auto command = [&] {
        const bool succeeded = plugin.Invoke(c.menuIndex) == 1;
        Dialogs::Get().User().Clear(); // a dialog that did not open leaves its script
        return succeeded;
    };
    EXPECT_GT(bundle_fault_sweep::Sweep(fixture, command, c.shape ? 1 : 0), 0);
}

// The menu indices follow the plugin's registration order. Delete, refresh and shape need a stored
// rest to work on, while create and force start without one.
INSTANTIATE_TEST_SUITE_P(Commands, YarrowenSweep,
                         testing::Values(SweepCase{"Create", 1, false, false}, SweepCase{"Force", 2, false, false},
                                         SweepCase{"Delete", 3, true, false}, SweepCase{"Refresh", 4, true, false},
                                         SweepCase{"WriteBack", 0, false, false}, SweepCase{"Shape", 0, true, true}),
                         [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace bundletest
