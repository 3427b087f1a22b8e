// Kestrune's bundle functions and dispatch run in the test process: the menu-status rules, which
// commands open an undoable edit and which keep it, a window command that brings its open window
// back, the no-selection questions, and saving and restoring the layout of the staff systems.
#include "KestruneBundle.h"
#include "Ombric.h"
#include "OmbricModelessDialog.h"
#include "testsupport/DocumentDiff.h"

#include "ButtonUser.h"
#include "FrameworkTest.h"
#include "KestruneMenu.h"
#include "KestruneScores.h"
#include "ScoreRecords.h"

#include "host/functions.h"
#include "host/layout.h"
#include "host/tags.h"
#include "platform/keys.h"
#include "platform/menu.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviUtil.h"
#include "simhost/Dialogs.h"
#include "simhost/Layout.h"
#include "simhost/PluginLoader.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace score_records;
using bundletest::kEnd;
using kestrune_scores::WidenMeasures;
using simhost::Host;

// Runs the plug-in's exported functions and its command object directly in the test process, with
// a simulated host behind them and a scripted user answering alerts and dialogs. The fixture
// builds one laid-out document per case, and its Run helper plays the host's part: it sets the
// selection, constructs a command object, invokes it and shows any pending error. Cases then
// compare records, undo steps, edit depth and alerts. Saved layouts and some framework settings
// outlive a single command object, so the fixture gives each case unused document ids and resets
// what a case may have changed.
constexpr twobyte kTestDialog = 21200; // a dialog of the test bundle: 1 OK, 2 Cancel ...
constexpr long kNoButton = 2;          // the question's second button: No

// Covers staves 1 and 2, the whole height of the fixture's score, from the start of the first
// measure to the end of the last, both inclusive.
EREGION Measures(int16_t first, int16_t last) {
    return EREGION{{0, 1, first, 0}, {0, 2, last, kEnd}};
}

// Expected texts are looked up by the same string ids that the plug-in uses, so the cases do not
// depend on the wording. The buffer starts zeroed, so an id without text can be compared as an
// empty string if nothing is written.
std::u16string Localized(int stringID) {
    eUniChar16 text[512] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(text, 512, stringID);
    return reinterpret_cast<const char16_t*>(text);
}

// A window of a Kestrune command: the test bundle's dialog, closed by its item 2.
class TestWindow : public OmbricModelessDialog {
public:
    explicit TestWindow(Ombric& owner)
        : OmbricModelessDialog(owner, kTestDialog, reinterpret_cast<const eUniChar16*>(u"Window"), 0, 0) {}
    // Items other than 2 are reported as not handled. For item 2 the window is dismissed and the
    // caller is told so through the flag, so that it does not go on using a closed window.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override {
        if (item != 2) return 0;
        Dismiss(window);
        dismissed = true;
        return 1;
    }
};

// Twelve measures of 700 EVPU on two staves, laid out three to a system: systems 1-3, 4-6, 7-9
// and 10-12.
class KestruneDispatch : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // Alerts go to the scripted user from here on; it counts the questions and presses the
        // button a case has chosen.
        TaviAlert::SetPresenter(&user);
        // Saved layouts live for the process, by document id, and the host gives ids from 1 again
        // in every case: this case's documents take ids no earlier case used.
        while (Host::Get().NewDocument("Placeholder") < s_nextFreshID) {
        }
        // The placeholders have served their purpose once their ids are taken; closing them leaves
        // the case with its own score as the open document.
        for (const int16_t placeholder : Host::Get().Documents())
            Host::Get().CloseDocument(placeholder);
        doc = NewScore("Kestrune", 2, 12);
        WidenMeasures(doc, 1, 12);
        ASSERT_TRUE(simhost::UpdateLayout(doc));
        ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
    }
    void TearDown() override {
        simhost::UserAction close;
        close.item = 2;
        // Windows left open by a case are closed through their item 2, the one TestWindow answers,
        // while the presenter is still in place.
        for (OpaqueCocoaWindow* window : simhost::Dialogs::Get().OpenWindows())
            simhost::Dialogs::Get().Perform(window, close);
        TaviAlert::SetPresenter(nullptr);
        platform::keys::SetEventModifiers(false, false);
        // The probe document takes an id beyond those of this case, and the next SetUp skips ahead
        // to it. It has to be created before the base class tears down.
        s_nextFreshID = Host::Get().NewDocument("Probe");
        FrameworkTest::TearDown();
    }

    // Chooses the menu item as the host does: the current selection (none when null) and the
    // whole document; a pending error is shown afterwards.
    twobyte Run(int command, std::optional<EREGION> selection = std::nullopt) {
        EXPECT_TRUE(Host::Get().SetSelection(doc, selection ? &*selection : nullptr));
        EREGION whole = Host::Get().WholeDocumentRegion(doc);
        // A new object for each choice, so whatever one command passes on to a later one, such as
        // a saved layout, cannot be held in the object.
        Ombric plugIn(Host::Get().MainWindow(), Ombric::kBaseID, twobyte(command), nullptr);
        const twobyte result = plugIn.Invoke(selection ? &*selection : nullptr, &whole);
        // Called before the result is returned, so a case can look for the alert in the host and
        // find the error already cleared.
        Tavi::HandleException();
        return result;
    }

    EDTStaffSystemSpec2005 System(uint16_t number) const {
        return Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(number));
    }
    void SetLeftMargin(uint16_t number, int16_t left) {
        // Reads the whole record, changes one field and writes it back, so the system's measures
        // and other distances stay as the layout made them.
        EDTStaffSystemSpec2005 system = System(number);
        system.left = left;
        Put(doc, tag::StaffSystem, Key(number), system);
    }
    // The left margins of systems 1-4.
    std::vector<int16_t> Margins() const {
        // Index 0 is system 1, so a case finds system n at position n - 1.
        std::vector<int16_t> margins;
        for (uint16_t number = 1; number <= 4; ++number)
            margins.push_back(System(number).left);
        return margins;
    }
    size_t MeasureCount() const { return Host::Get().RecordCount(doc, tag::Meas); }

    ButtonUser user;
    int16_t doc = 0;
    // Static because the test framework builds a new fixture object for each case; an ordinary
    // member would start again at 1.
    static inline int16_t s_nextFreshID = 1;
};

// ---- Menu status ----

TEST_F(KestruneDispatch, WithoutADocumentEveryItemIsGreyed) {
    ASSERT_TRUE(Host::Get().CloseDocument(doc));
    // The bound is inclusive: the last index is 21, which makes 22 items.
    for (int index = 0; index <= Ombric::kLastMenuIndex; ++index)
        EXPECT_EQ(Ombric_MenuStatus(index), 0) << index;
}

TEST_F(KestruneDispatch, ItemsThatActOnTheSelectionAreGreyedWithoutOne) {
    // Menu indexes of the commands that have no use without a selected region. The later test of
    // the item records uses the same set for the selection word, and the two lists have to change
    // together.
    const std::vector<int> needSelection = {0, 11, 14, 15, 17, 18, 19, 20, 21};
    for (const bool selected : {false, true}) {
        const EREGION region = Measures(2, 3);
        ASSERT_TRUE(Host::Get().SetSelection(doc, selected ? &region : nullptr));
        for (int index = 0; index <= Ombric::kLastMenuIndex; ++index) {
            if (index == Ombric::kRestoreSystemLayout) continue; // needs a saved layout
            const bool needs = std::find(needSelection.begin(), needSelection.end(), index) != needSelection.end();
            // An item is greyed just when it needs a selection and there is none. The pass with a
            // selection shows that nothing else greys an item in this setup.
            EXPECT_EQ(Ombric_MenuStatus(index), needs && !selected ? 0 : 1) << index << " selected " << selected;
        }
    }
}

TEST_F(KestruneDispatch, TheItemsOwnRulesFollowTheViewTheHostAndTheSavedLayout) {
    const EREGION region = Measures(2, 3);
    ASSERT_TRUE(Host::Get().SetSelection(doc, &region));
    struct Case {
        const char* what;
        int index;
        twobyte expected;
    };
    // Page view, score, a recent host, no saved layout.
    for (const Case& c :
         {Case{"copy system layout", 2, 1}, Case{"insert systems", 19, 1}, Case{"delete systems", 20, 1},
          Case{"copy page layout", 9, 1}, Case{"move expressions", 10, 1}, Case{"restore layout", 4, 0}})
        EXPECT_EQ(Ombric_MenuStatus(c.index), c.expected) << c.what;

    // The selection stays in place, so the change to scroll view is the sole reason the three
    // system commands go grey; splitting groups does not depend on the view.
    simhost::ViewState scroll;
    scroll.pageView = false;
    ASSERT_TRUE(Host::Get().SetViewState(doc, scroll));
    for (const int index : {2, 19, 20})
        EXPECT_EQ(Ombric_MenuStatus(index), 0) << "scroll view: " << index;
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kSplitGroups), 1);

    // The version is a global of the framework, so it is kept here and put back below; left
    // changed, it would affect later cases. The two values are the last one below the limit and
    // the limit itself.
    const ufourbyte version = Tavi::FinaleVersion;
    Tavi::FinaleVersion = 0x11FFFFFF;
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kCopyPageLayout), 0);
    Tavi::FinaleVersion = 0x12000000;
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kCopyPageLayout), 1);
    Tavi::FinaleVersion = version;

    const int16_t part = Host::Get().AddPart(doc, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, part));
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kMoveExpressions), 0) << "a linked part is shown";
    // A second command that stays available in the part shows that the part greys single items and
    // not the whole menu.
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kMoveLyrics), 1);
}

TEST_F(KestruneDispatch, AQuestionAnsweredNoForGoodGreysItsItemWithoutASelection) {
    // Stores a remembered No under 21417, the id of the question that the seven-in-five command
    // asks without a selection. With that answer fixed the command could do nothing, so its item
    // is greyed.
    const TaviAlertRecord no{1, TaviAlert::kNo};
    ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(TaviAlert::kRecordTag, 21417, &no, sizeof no, TaviAlert::kRecordName, 0));
    ASSERT_TRUE(Host::Get().SetSelection(doc, nullptr));
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kCrumbFill), 0);
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kPageExpressions), 1) << "its own question was not answered";
    const EREGION region = Measures(1, 1);
    ASSERT_TRUE(Host::Get().SetSelection(doc, &region));
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kCrumbFill), 1) << "with a selection nothing is asked";
}

// ---- Menu items and their submenu ----

// The menu texts of items 0-21 as the bundle fills the host's records.
std::vector<std::u16string> MenuTexts() {
    std::vector<std::u16string> texts;
    for (int index = 0; index <= Ombric::kLastMenuIndex; ++index) {
        FINALEMENUITEM_UTF16 record{};
        EXPECT_EQ(Ombric_Enumerate(index, &record), 1) << index;
        texts.push_back(simhost::ReadMenuItemRecord(record).text);
    }
    return texts;
}

TEST_F(KestruneDispatch, EachItemCarriesItsTextDotsAndSelectionWord) {
    // Indexes of the items whose text ends in three dots.
    const std::vector<int> dots = {2, 5, 6, 9, 10, 11, 12, 13, 16, 17, 19};
    const std::vector<int> selectionOnly = {0, 11, 14, 15, 17, 18, 19, 20, 21};
    const std::u16string bare = Localized(Ombric::kMenuPrefixID) + u" 6.10";
    const auto has = [](const std::vector<int>& list, int index) {
        return std::find(list.begin(), list.end(), index) != list.end();
    };
    for (int index = 0; index <= Ombric::kLastMenuIndex; ++index) {
        SCOPED_TRACE(index);
        // Two starting values, one empty and one with mixed bits, show that the flags are neither
        // set nor cleared by the call.
        for (const uint8_t callerFlags : {uint8_t(0x00), uint8_t(0xA5)}) {
            FINALEMENUITEM_UTF16 record{};
            record.flags = callerFlags;
            ASSERT_EQ(Ombric_Enumerate(index, &record), 1);
            const simhost::PluginMenuItem item = simhost::ReadMenuItemRecord(record);
            // Item 14 has no command name after the prefix and version, so its text is the bare
            // string; the others follow it after a space.
            const std::u16string name = index == 14 ? u"" : u" " + Localized(Ombric::kCommandNameBase + index);
            EXPECT_EQ(item.text, bare + name + (has(dots, index) ? u"..." : u""));
            EXPECT_EQ(item.text2, item.text);
            EXPECT_FALSE(item.description.empty());
            EXPECT_EQ(item.value768, has(selectionOnly, index) ? 1 : 0);
            EXPECT_EQ(item.value770, 1);
            EXPECT_EQ(record.flags, callerFlags) << "the dialog byte is the caller's";
        }
    }
    FINALEMENUITEM_UTF16 record{};
    // One past the last index, a negative index and a null record are each refused with 0.
    EXPECT_EQ(Ombric_Enumerate(22, &record), 0);
    EXPECT_EQ(Ombric_Enumerate(-1, &record), 0);
    EXPECT_EQ(Ombric_Enumerate(0, nullptr), 0);
}

TEST_F(KestruneDispatch, TheItemsGatherInOneSubmenuWhateverOrderTheHostListsThemIn) {
    namespace pm = platform::menu;
    const std::vector<std::u16string> texts = MenuTexts();
    // The submenu from top to bottom, as menu indexes, with -1 for a separator. Each of the 22
    // items appears once; a new command needs a place here as well.
    const std::vector<int> expected = {14, 15, 21, -1, 12, 13, -1, 17, 18, -1, 19, 20, -1, 7,  8,
                                       -1, 0,  1,  -1, 3,  4,  -1, 5,  9,  6,  2,  10, 11, -1, 16};
    // The host lists the items in their order, or sorted by text.
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "in item order");
        pm::Menu* plugIns = simhost::PluginMenu();
        // Clears what an earlier pass left, so the count checked after the call concerns this pass
        // alone.
        while (pm::MenuItemCount(plugIns) > 0)
            pm::MenuRemoveItem(plugIns, pm::MenuItemAt(plugIns, 0));
        std::vector<std::u16string> listed = texts;
        // Sorting breaks the link between position and index, so the submenu can come out right
        // only if items are recognised by their text.
        if (sorted) std::sort(listed.begin(), listed.end());
        for (const std::u16string& text : listed)
            pm::MenuAppendItem(plugIns, pm::NewItem(text));
        // Reset before each pass, because it is a global that the previous pass may have changed.
        g_needSubMenus = 0;
        Ombric_CreateSubMenu();

        ASSERT_EQ(pm::MenuItemCount(plugIns), 2) << "a separator and the submenu's holder are left";
        pm::MenuItem* holder = pm::MenuItemAt(plugIns, 1);
        EXPECT_EQ(pm::ItemTitle(holder), Localized(Ombric::kMenuPrefixID));
        const pm::Menu* submenu = pm::ItemSubmenu(holder);
        ASSERT_NE(submenu, nullptr);
        std::vector<std::u16string> shown, wanted;
        for (int i = 0; i < pm::MenuItemCount(submenu); ++i) {
            const pm::MenuItem* item = pm::MenuItemAt(submenu, i);
            shown.push_back(pm::ItemIsSeparator(item) ? u"-" : pm::ItemTitle(item));
        }
        for (const int index : expected) {
            if (index < 0) {
                wanted.push_back(u"-");
                continue;
            }
            // The first entry is named 21484; the others lose the prefix and keep their dots.
            const std::u16string prefix = Localized(Ombric::kMenuPrefixID) + u" 6.10 ";
            // The prefix here ends with a space that item 14's bare text lacks, so that text is
            // one character shorter than the prefix and substr would throw; the choice by index
            // keeps it away from there.
            wanted.push_back(index == 14 ? Localized(21484) : texts[size_t(index)].substr(prefix.size()));
        }
        EXPECT_EQ(shown, wanted);
        pm::MenuRemoveItem(plugIns, holder);
    }
}

// ---- The no-selection questions ----

TEST_F(KestruneDispatch, TheWholeDocumentQuestionOfEachCommand) {
    struct Case {
        Ombric::Command command;
        bool option, selected;
        twobyte question;
    };
    // A question id of 0 means that nothing is asked. For page expressions the Option key reverses
    // the rule in the cases listed: without a selection it drops the question, with one it brings
    // the question up. For the seven-in-five command it makes no difference when nothing is
    // selected.
    const Case cases[] = {
        {Ombric::kCrumbFill, false, false, 21417},       {Ombric::kCrumbFill, true, false, 21417},
        {Ombric::kPageExpressions, false, false, 21418}, {Ombric::kPageExpressions, true, true, 21418},
        {Ombric::kPageExpressions, true, false, 0},      {Ombric::kSplitGroups, false, false, 0},
        {Ombric::kDeleteMeasures, false, true, 0},
    };
    for (const Case& c : cases) {
        Ombric plugIn(Host::Get().MainWindow(), Ombric::kBaseID, c.command, nullptr);
        EREGION selection = Measures(2, 2);
        EREGION whole = Host::Get().WholeDocumentRegion(doc);
        platform::keys::SetEventModifiers(false, c.option);
        // Only the opening checks run here, not the command, so the question that would be asked
        // can be read without touching the document.
        plugIn.CheckInitialConditions(c.selected ? &selection : nullptr, &whole);
        platform::keys::SetEventModifiers(false, false);
        EXPECT_EQ(plugIn.GetWholeDocAlertID(), c.question)
            << "command " << c.command << " option " << c.option << " selected " << c.selected;
    }
}

// ---- Edits ----

TEST_F(KestruneDispatch, DeletingMeasuresIsOneEditNamedAfterTheCommand) {
    EXPECT_EQ(Run(Ombric::kDeleteMeasures, Measures(3, 4)), 1);
    // Measures 3 and 4 go, both ends included: 12 - 2 = 10.
    EXPECT_EQ(MeasureCount(), 10u);
    EXPECT_EQ(Host::Get().UndoSteps(doc), std::vector<std::u16string>{Localized(21488)});
    // Depth 0 means the edit was closed and not merely named; an edit left open would swallow
    // later changes.
    EXPECT_EQ(Host::Get().EditDepth(doc), 0);
}

TEST_F(KestruneDispatch, ACommandThatFailsCancelsItsEdit) {
    const EREGION selection = Measures(3, 4);
    // Run sets this same selection again. Setting it before the snapshot keeps the selection from
    // being a difference between the two states.
    ASSERT_TRUE(Host::Get().SetSelection(doc, &selection));
    const nlohmann::json before = simhost::DocumentJson(doc);
    Host::Get().FailCall("FX_DeleteMeasures");
    EXPECT_EQ(Run(Ombric::kDeleteMeasures, Measures(3, 4)), 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_TRUE(Host::Get().UndoSteps(doc).empty());
    EXPECT_EQ(Host::Get().EditDepth(doc), 0);
    // The user is told that the host refused.
    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    EXPECT_NE(Host::Get().Alerts()[0].text.find(u"The host did not delete the measures."), std::u16string::npos);
}

TEST_F(KestruneDispatch, InsertingMeasuresAsksAndInsertsInOneEdit) {
    // The typed 2 is the number of measures to insert, so the count goes from 12 to 14. The script
    // is queued first because the dialog runs inside the command.
    simhost::Dialogs::Get().User().Type(4, u"2").Check(5, true).Press(1);
    EXPECT_EQ(Run(Ombric::kInsertMeasures, Measures(3, 4)), 1);
    EXPECT_EQ(MeasureCount(), 14u);
    EXPECT_EQ(Host::Get().UndoSteps(doc), std::vector<std::u16string>{Localized(21487)});

    simhost::Dialogs::Get().User().Press(2);
    EXPECT_EQ(Run(Ombric::kInsertMeasures, Measures(3, 4)), 0) << "cancelled";
    EXPECT_EQ(MeasureCount(), 14u);
    EXPECT_EQ(Host::Get().UndoSteps(doc).size(), 1u) << "the cancelled edit leaves no undo step";
}

TEST_F(KestruneDispatch, SavingTheSystemLayoutOpensNoEdit) {
    EXPECT_EQ(Run(Ombric::kSaveSystemLayout), 1);
    EXPECT_TRUE(Host::Get().UndoSteps(doc).empty());
    EXPECT_EQ(Host::Get().EditDepth(doc), 0);
    EXPECT_EQ(user.asked, 1) << "the saved alert";
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kRestoreSystemLayout), 1);
}

TEST_F(KestruneDispatch, PlacingPageOrientedExpressionsLeavesTheAutomaticLayoutAsItWas) {
    for (const twobyte automatic : {1, 0}) {
        ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
        TaviUtil::ZEPH_DoAutoUpdateLayout(automatic);
        // An argument of -1 reads the setting without changing it; this confirms the starting
        // value before the command runs.
        ASSERT_EQ(TaviUtil::ZEPH_DoAutoUpdateLayout(-1), automatic);
        // The return value does not matter here, as the case is about the setting. Both starting
        // values are tried, since a command that simply switched the layout on or off at its end
        // would pass with one of them.
        Run(Ombric::kPageExpressions, Measures(1, 12));
        EXPECT_EQ(TaviUtil::ZEPH_DoAutoUpdateLayout(-1), automatic);
        EXPECT_EQ(Host::Get().EditDepth(doc), 0);
    }
}

TEST_F(KestruneDispatch, ChoosingAWindowCommandAgainBringsItsWindowBack) {
    Ombric owner(Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kCopySystemLayout, nullptr);
    // Left open on purpose: the command chosen next must find it. TearDown closes it through item
    // 2.
    auto* window = new TestWindow(owner);
    window->InvokeStandalone();
    ASSERT_EQ(simhost::Dialogs::Get().OpenWindows().size(), 1u);

    // The result is 0 and there is no undo step, since bringing a window forward does no work on
    // the document.
    EXPECT_EQ(Run(Ombric::kCopySystemLayout, Measures(1, 1)), 0);
    EXPECT_EQ(simhost::Dialogs::Get().OpenWindows().size(), 1u) << "no second window";
    EXPECT_TRUE(Host::Get().UndoSteps(doc).empty());
    EXPECT_EQ(Host::Get().EditDepth(doc), 0);
    EXPECT_TRUE(Host::Get().Alerts().empty());
    EXPECT_EQ(TaviModeless::g_currentWindow, window);
}

TEST_F(KestruneDispatch, TheWindowBaseAnswersForAPlugInWithoutOptions) {
    Ombric owner(Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kMoveLyrics, nullptr);
    auto* window = new TestWindow(owner);
    eUniChar16 undo[64] = {};
    // The region of measures 1-3 is passed in, yet the base class is expected to give the
    // command's name alone.
    window->GetUndoString(undo, 64, Measures(1, 3), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(undo)), Localized(21475)) << "no measures named";
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(window->PlugInName())), u"Window");
    EXPECT_EQ(window->MaxMenuIndex(), 21);
    EXPECT_EQ(window->MenuIndex(), Ombric::kMoveLyrics);
    // The window was never shown, so no close event will come for it and the test deletes it
    // itself.
    delete window;
}

// ---- System layout save and restore ----

TEST_F(KestruneDispatch, RestoringPutsTheSavedLayoutBackOnEverySystemOrTheSelectedOnes) {
    ASSERT_EQ(Run(Ombric::kSaveSystemLayout), 1);
    const std::vector<int16_t> saved = Margins();
    // Gives each system its own margin, 41 to 44, so the result shows which systems were written
    // and which were left.
    for (uint16_t number = 1; number <= 4; ++number)
        SetLeftMargin(number, int16_t(40 + number));

    // Measures 5-8: systems 2 and 3.
    EXPECT_EQ(Run(Ombric::kRestoreSystemLayout, Measures(5, 8)), 1);
    // The selection starts in the middle of system 2 (measures 4-6) and ends in the middle of
    // system 3 (7-9). A partly selected system is restored as a whole, while 1 and 4 keep 41 and
    // 44.
    EXPECT_EQ(Margins(), (std::vector<int16_t>{41, saved[1], saved[2], 44}));
    EXPECT_EQ(Host::Get().UndoSteps(doc).size(), 1u);

    EXPECT_EQ(Run(Ombric::kRestoreSystemLayout), 1);
    EXPECT_EQ(Margins(), saved);
    EXPECT_EQ(Host::Get().UndoSteps(doc).back(), Localized(21474)) << "without a selection: the name alone";
}

TEST_F(KestruneDispatch, ASelectionBeyondTheSavedSystemsChangesNothing) {
    // The snapshot holds systems 1-2 of six measures; then the score grows to four systems.
    doc = NewScore("Short", 2, 6);
    WidenMeasures(doc, 1, 6);
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
    ASSERT_EQ(Run(Ombric::kSaveSystemLayout), 1);
    WidenMeasures(doc, 7, 12);
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    // Measures 10-11 lie in system 4, which the snapshot does not have. Distinct margins on
    // systems 1 and 4 would expose a restore that wrote to the selected system or fell back to the
    // first one.
    SetLeftMargin(1, 51);
    SetLeftMargin(4, 54);
    const EREGION selection = Measures(10, 11);
    ASSERT_TRUE(Host::Get().SetSelection(doc, &selection));
    const nlohmann::json before = simhost::DocumentJson(doc);

    // Finding nothing to restore counts as success: the result is 1 and the document is the same.
    EXPECT_EQ(Run(Ombric::kRestoreSystemLayout, Measures(10, 11)), 1);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

TEST_F(KestruneDispatch, SavingAgainAsksAndNoKeepsTheFirstSnapshot) {
    ASSERT_EQ(Run(Ombric::kSaveSystemLayout), 1);
    const std::vector<int16_t> first = Margins();
    SetLeftMargin(2, 62);
    // The first save has already raised an alert, so the count starts again here. One question
    // then means that No also kept the saved alert from appearing.
    user.asked = 0;
    user.button = kNoButton;
    EXPECT_EQ(Run(Ombric::kSaveSystemLayout), 0);
    EXPECT_EQ(user.asked, 1) << "the replace question only";
    user.button = 1;
    ASSERT_EQ(Run(Ombric::kRestoreSystemLayout), 1);
    EXPECT_EQ(Margins(), first);

    SetLeftMargin(2, 62);
    ASSERT_EQ(Run(Ombric::kSaveSystemLayout), 1) << "Yes replaces it";
    // Moves the margin away from the saved 62, so finding 62 again can come only from the second
    // snapshot.
    SetLeftMargin(2, 0);
    ASSERT_EQ(Run(Ombric::kRestoreSystemLayout), 1);
    EXPECT_EQ(System(2).left, 62);
}

TEST_F(KestruneDispatch, ACaptureThatFailsKeepsTheSnapshotTakenBefore) {
    // The user agrees to replace the snapshot, but the new capture fails: the old one stays.
    ASSERT_EQ(Run(Ombric::kSaveSystemLayout), 1);
    user.button = 1;
    // The fault hits the reading of the system records, after the user has agreed. It must be
    // cleared before the menu status is asked.
    Host::Get().FailCall("FX_LoadEData", tag::StaffSystem);
    EXPECT_EQ(Run(Ombric::kSaveSystemLayout), 0);
    Host::Get().ClearFaults();
    EXPECT_TRUE(Ombric::HasCachedSystems(doc, 0));
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kRestoreSystemLayout), 1);
}

TEST_F(KestruneDispatch, ASnapshotBelongsToItsDocumentAndView) {
    const int16_t part = Host::Get().AddPart(doc, "Flute");
    // The part is laid out on its own before it is saved, because the snapshot is taken from the
    // staff systems of the view being shown.
    ASSERT_TRUE(simhost::UpdateLayout(doc, part));
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, part));
    ASSERT_EQ(Run(Ombric::kSaveSystemLayout), 1);
    EXPECT_TRUE(Ombric::HasCachedSystems(doc, part));
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kRestoreSystemLayout), 1);

    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, 0));
    // The same document in score view has no snapshot: the part's id belongs to the lookup, so a
    // layout saved for the flute is not offered for the score.
    EXPECT_FALSE(Ombric::HasCachedSystems(doc, 0));
    EXPECT_EQ(Ombric_MenuStatus(Ombric::kRestoreSystemLayout), 0);
    EXPECT_EQ(Run(Ombric::kRestoreSystemLayout), 0);
    EXPECT_TRUE(Host::Get().UndoSteps(doc).empty()) << "nothing restored in the score";
}

TEST_F(KestruneDispatch, AFailedRestoreIsReportedAndItsEditCancelled) {
    ASSERT_EQ(Run(Ombric::kSaveSystemLayout), 1);
    // Makes the saved and the current layout differ, so the restore has something to write when
    // the fault strikes.
    SetLeftMargin(2, 62);
    const nlohmann::json before = simhost::DocumentJson(doc);
    Host::Get().FailCall("FX_SaveEData", tag::StaffSystem);
    EXPECT_EQ(Run(Ombric::kRestoreSystemLayout), 0);
    Host::Get().ClearFaults();
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_TRUE(Host::Get().UndoSteps(doc).empty());
    EXPECT_EQ(Host::Get().Alerts().size(), 1u);
    // Run has already shown the error and cleared it, which together with the single alert means
    // it is not reported again.
    EXPECT_EQ(Tavi::pException, nullptr) << "shown once";
}

} // namespace
