// Kestrune's copy and move windows shown in the test process and used by the scripted user: what
// each shows when it opens (the stored choices, the proposed previous system, the hidden margins
// box of the baselines window, chord baselines on older hosts), which items follow which, and an
// apply through the window's button.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "ButtonUser.h"
#include "KestruneScores.h"
#include "Ombric.h"
#include "OmbricCopyLyrNumDlg.h"
#include "OmbricCopyPageLayoutDlg.h"
#include "OmbricCopySysLayout.h"
#include "OmbricMoveExpsDlg.h"
#include "ScriptedWindow.h"

#include "host/layout.h"
#include "host/prefs.h"
#include "host/tags.h"
#include "platform/bundle.h"
#include "platform/view.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviModeless.h"
#include "score/TaviPage.h"
#include "simhost/Dialogs.h"
#include "simhost/Layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace score_records;
using namespace scripted_window;
using simhost::Host;

// A laid-out score of two staves and measures of 700 EVPU (three to a system) whose systems' left
// margins are their numbers.
int16_t Systems(const std::string& title, int16_t measures) {
    return kestrune_scores::NumberedSystems(title, 2, measures);
}

// An untouched system reads back its own number here, so any other value names the system its
// margins were copied from.
int SystemLeft(int16_t doc, uint16_t number) {
    return Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(number)).left;
}

// Fixture that routes alerts to a scripted user and pins the interface version. A test may leave
// its window open, because TearDown closes whatever is still there. The windows' choices are
// static members that this fixture does not reset, so each test sets those it depends on before it
// opens a window.
class KestruneWindows : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        platform::SetMainBundlePath(TAVI_PLUGIN_TEST_BUNDLE);
        // The presenter is a raw pointer to a member of this fixture, so TearDown has to clear it
        // before the fixture goes.
        TaviAlert::SetPresenter(&user);
        // The version is a global that a test may lower; the saved value keeps that from reaching
        // later tests.
        savedVersion = Tavi::FinaleVersion;
        Tavi::FinaleVersion = kHostInterfaceVersion;
    }
    void TearDown() override {
        // Closing a window deletes its object.
        for (OpaqueCocoaWindow* window : simhost::Dialogs::Get().OpenWindows())
            Press(window, OmbricLayoutCopyControls::kCloseItem);
        // The windows are closed while the scripted user is still the presenter. A window object
        // still registered here was not deleted by its close and would be carried into the next
        // test.
        EXPECT_EQ(TaviModeless::g_currentWindow, nullptr);
        Tavi::FinaleVersion = savedVersion;
        TaviAlert::SetPresenter(nullptr);
        FrameworkTest::TearDown();
    }

    // Starts command's window with the launcher over selection (none: nothing selected); answers
    // the window shown for resourceID.
    static OpaqueCocoaWindow* Open(Ombric::Command command, twobyte resourceID, const EREGION* selection,
                                   const std::function<void(Ombric&)>& launch) {
        // owner lives only until Open returns, while the window stays up; from then on the tests
        // drive the window alone.
        Ombric owner(Host::Get().MainWindow(), Ombric::kBaseID, command, nullptr);
        EREGION whole{}, chosen{};
        TaviUtil::ZEPH_GetDocRegion(whole);
        if (selection) chosen = *selection;
        // A null region, not the zeroed chosen, stands for nothing selected.
        owner.CheckInitialConditions(selection ? &chosen : nullptr, &whole);
        launch(owner);
        return simhost::Dialogs::Get().FindWindow(resourceID);
    }
    static OpaqueCocoaWindow* OpenSystems(twobyte baselines) {
        // Both commands share one window resource, so baselines chooses the command and is also
        // handed to CopySystemLayout.
        return Open(baselines ? Ombric::kCopyBaselines : Ombric::kCopySystemLayout, OmbricCopySysLayout::kResourceID,
                    nullptr, [baselines](Ombric& owner) {
                        owner.CopySystemLayout(reinterpret_cast<const eUniChar16*>(u"Copy"), baselines);
                    });
    }
    static bool Hidden(OpaqueCocoaWindow* window, int16_t item) { return platform::ui::ViewHidden(View(window, item)); }
    // The entry a popup shows, counted from 1.
    static int Entry(OpaqueCocoaWindow* window, int16_t item) {
        // The view counts from 0 and Choose takes entries counted from 1; the first entry, index
        // 0, is answered as 1.
        return platform::ui::PopupSelectedIndex(View(window, item)) + 1;
    }

    ButtonUser user;
    ufourbyte savedVersion = 0;
};

// ---- System layout ----

TEST_F(KestruneWindows, SystemWindowProposesThePreviousSystemOntoTheCurrentPagesFirstAndApplies) {
    // At three measures to a system, 150 measures make 50 systems, meant to be enough to reach a
    // third page.
    const int16_t doc = Systems("Pages", 150);
    const TaviPage page3(3);
    ASSERT_TRUE(page3.IsLoaded()) << "the score needs three pages";
    const twobyte first = page3.EffectiveFirstSystemNum();
    // With system 1 first on the page there would be no previous system to propose.
    ASSERT_GT(first, 1);
    simhost::ViewState view = Host::Get().GetViewState(doc);
    view.pageView = true;
    view.currentPage = 3;
    // The page shown decides the proposal, so the view has to be stored before the window opens.
    Host::Get().SetViewState(doc, view);
    OmbricCopySysLayout::g_fromDoc = OmbricCopySysLayout::g_toDoc = 0;
    // These stored choices differ from what the window must show: it has to open at the page's
    // first system instead of 1, and with the single copy chosen instead of four replications.
    OmbricCopySysLayout::g_startingAt = 1;
    OmbricCopySysLayout::g_replicate = 1;
    OmbricCopySysLayout::g_numReplications = 4;

    OpaqueCocoaWindow* window = OpenSystems(0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Value(window, OmbricLayoutCopyControls::kStartingAtItem), first);
    EXPECT_EQ(Value(window, OmbricLayoutCopyControls::kOneNumberItem), first - 1);
    EXPECT_EQ(Value(window, OmbricLayoutCopyControls::kOneItem), 1);
    EXPECT_EQ(Value(window, OmbricLayoutCopyControls::kReplicateItem), 0);
    EXPECT_FALSE(Hidden(window, OmbricCopySysLayout::kMarginsItem));
    // One document: the staves need no matching.
    EXPECT_FALSE(Enabled(window, OmbricCopySysLayout::kMatchFirstItem));
    EXPECT_FALSE(Enabled(window, OmbricCopySysLayout::kMatchLabelItem));

    // SystemLeft reads a margin, so the copy can be seen only if margins are included.
    ASSERT_TRUE(SetCheck(window, OmbricCopySysLayout::kMarginsItem, true));
    ASSERT_TRUE(Press(window, OmbricLayoutCopyControls::kApplyItem));
    // If page 3 began with system 33, that system would now read 32, its source's number, while
    // system 34 would still read 34.
    EXPECT_EQ(SystemLeft(doc, utwobyte(first)), first - 1);
    EXPECT_EQ(SystemLeft(doc, utwobyte(first + 1)), first + 1) << "once only";
    // Applying also writes the window's values back to the static choices.
    EXPECT_EQ(OmbricCopySysLayout::g_from, first - 1);
    EXPECT_EQ(OmbricCopySysLayout::g_doIncludeMargins, 1);
}

TEST_F(KestruneWindows, BaselinesWindowHidesTheMarginsAndOlderHostsCopyNoChordBaselines) {
    Systems("Systems", 24);
    // Chords are stored as wanted, so the empty box below comes from the host version and not from
    // the stored choice.
    OmbricCopySysLayout::g_doChords = 1;
    // The version has to be lowered before the window opens, because the boxes are checked as they
    // stand on opening.
    Tavi::FinaleVersion = 0x11000000;
    OpaqueCocoaWindow* window = OpenSystems(1);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Hidden(window, OmbricCopySysLayout::kMarginsItem));
    EXPECT_FALSE(Enabled(window, OmbricCopySysLayout::kChordsItem));
    EXPECT_EQ(Value(window, OmbricCopySysLayout::kChordsItem), 0);
    EXPECT_EQ(Value(window, OmbricCopySysLayout::kLyricsItem), 1);
}

TEST_F(KestruneWindows, ChoosingAnotherTargetDocumentEnablesStaffMatching) {
    const int16_t first = Systems("First", 24);
    Systems("Second", 24);
    // Two documents are open; First is made current, and with both document choices at 0 the
    // window starts with one document as source and target.
    Host::Get().SetCurrentDocument(first);
    OmbricCopySysLayout::g_fromDoc = OmbricCopySysLayout::g_toDoc = 0;
    OpaqueCocoaWindow* window = OpenSystems(0);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, OmbricCopySysLayout::kMatchFirstItem));
    ASSERT_GE(platform::ui::PopupItemCount(View(window, OmbricLayoutCopyControls::kToDocItem)), 2);
    // The order of the documents in the popup is not assumed: whichever of the first two entries
    // is showing, the other one is chosen.
    const int other = Entry(window, OmbricLayoutCopyControls::kToDocItem) == 1 ? 2 : 1;
    ASSERT_TRUE(Choose(window, OmbricLayoutCopyControls::kToDocItem, other));
    EXPECT_TRUE(Enabled(window, OmbricCopySysLayout::kMatchFirstItem));
    EXPECT_TRUE(Enabled(window, OmbricCopySysLayout::kMatchLabelItem));
}

TEST_F(KestruneWindows, DocumentPopupsFollowTheOpenDocuments) {
    Systems("First", 24);
    OmbricCopySysLayout::g_fromDoc = OmbricCopySysLayout::g_toDoc = 0;
    OpaqueCocoaWindow* window = OpenSystems(0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Tick(window)); // the window learns the open documents
    EXPECT_EQ(platform::ui::PopupItemCount(View(window, OmbricLayoutCopyControls::kFromDocItem)), 1);
    // This document is opened while the window is up; the popups are expected to list it after the
    // next tick.
    const int16_t second = Systems("Second", 24);
    ASSERT_TRUE(Tick(window));
    for (const int16_t item : {OmbricLayoutCopyControls::kFromDocItem, OmbricLayoutCopyControls::kToDocItem})
        EXPECT_EQ(platform::ui::PopupItemCount(View(window, item)), 2) << "item " << item;
    Host::Get().CloseDocument(second);
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(platform::ui::PopupItemCount(View(window, OmbricLayoutCopyControls::kToDocItem)), 1);
}

// ---- Page layout ----

TEST_F(KestruneWindows, PageWindowOpensOnceTheAutomaticUpdateIsOffAndItsDetailBoxesFollowMeasureLayout) {
    const int16_t doc = Systems("Pages", 24);
    auto prefs = Get<EDTGeneralPrefs2008>(doc, tag::GeneralPrefs, Key(0));
    // The update is switched on first, so that the 0 read back below can only come from the
    // command.
    prefs.autoUpdateLayout = 1;
    Put(doc, tag::GeneralPrefs, Key(0), prefs);
    // The answer must be queued before the launch: by the time Open returns, the preference has
    // changed and the notice has been counted.
    Host::Get().ScriptAlertAnswers({TaviAlert::kYes});
    OmbricCopyPageLayoutDlg::g_includeMeasureLayout = 1;
    OpaqueCocoaWindow* window =
        Open(Ombric::kCopyPageLayout, OmbricCopyPageLayoutDlg::kResourceID, nullptr,
             [](Ombric& owner) { owner.CopyPageLayout(reinterpret_cast<const eUniChar16*>(u"Copy")); });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Get<EDTGeneralPrefs2008>(doc, tag::GeneralPrefs, Key(0)).autoUpdateLayout, 0);
    EXPECT_EQ(user.asked, 1) << "told that the update is off now";
    const int16_t details[] = {OmbricCopyPageLayoutDlg::kNoteSpacingItem,
                               OmbricCopyPageLayoutDlg::kMultimeasureRestsItem,
                               OmbricCopyPageLayoutDlg::kStaffStylesItem};
    // The window opens with measure layout stored as ticked, so going to false and then to true
    // changes the box both times.
    for (const bool on : {false, true}) {
        ASSERT_TRUE(SetCheck(window, OmbricCopyPageLayoutDlg::kMeasureLayoutItem, on));
        for (const int16_t item : details)
            EXPECT_EQ(Enabled(window, item), on) << "item " << item;
        // The baselines box does not depend on measure layout and stays enabled in both rounds.
        EXPECT_TRUE(Enabled(window, OmbricCopyPageLayoutDlg::kBaselinesItem));
    }
}

// ---- Lyrics ----

TEST_F(KestruneWindows, LyricWindowShowsTheStoredChoicesAndAppliesWhatItShows) {
    const int16_t doc = Systems("Lyrics", 6);
    const std::u16string text = u"one two";
    // Room for the text and a closing zero: 7 characters give (7 + 1) * 2 = 16 bytes, of which 14
    // are copied and the last two stay zero.
    std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    ASSERT_TRUE(Host::Get().PutRecord(doc, tag::LyricChorusText, Key(2), bytes));
    // The kinds are stored as the tags of the lyric assignments, while the words themselves lie
    // under separate text tags.
    OmbricCopyLyrNumDlg::m_fromLyricType = fourbyte(tag::LyricChorusAssign);
    OmbricCopyLyrNumDlg::m_from = 2;
    OmbricCopyLyrNumDlg::m_toLyricType = fourbyte(tag::LyricVerseAssign);
    OmbricCopyLyrNumDlg::m_to = 1;
    OmbricCopyLyrNumDlg::m_doBaselines = 0;
    OpaqueCocoaWindow* window =
        Open(Ombric::kMoveLyrics, OmbricCopyLyrNumDlg::kResourceID, nullptr, [](Ombric& owner) { owner.MoveLyrics(); });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Entry(window, OmbricCopyLyrNumDlg::kFromKindItem), 2); // chorus
    EXPECT_EQ(Entry(window, OmbricCopyLyrNumDlg::kToKindItem), 1);   // verse
    EXPECT_EQ(Value(window, OmbricCopyLyrNumDlg::kFromNumberItem), 2);
    EXPECT_EQ(Value(window, OmbricCopyLyrNumDlg::kToNumberItem), 1);
    EXPECT_EQ(Value(window, OmbricCopyLyrNumDlg::kBaselinesItem), 0);

    // The user makes the target verse 3 and applies.
    ASSERT_TRUE(Type(window, OmbricCopyLyrNumDlg::kToNumberItem, u"3"));
    ASSERT_TRUE(Press(window, OmbricCopyLyrNumDlg::kApplyItem));
    // The stored target was 1, so 3 shows that the apply took the number typed in the window.
    EXPECT_EQ(OmbricCopyLyrNumDlg::m_to, 3);
    const auto moved = Host::Get().GetRecord(doc, tag::LyricVerseText, Key(3));
    ASSERT_TRUE(moved.has_value());
    // The string is built from a bare pointer and ends at the first zero character, so the moved
    // record must still hold its closing zero.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(moved->data())), text);
}

// ---- Expressions ----

TEST_F(KestruneWindows, ExpressionWindowStartsAtTheSelectionAndEnablesWhatApplies) {
    Systems("Expressions", 6);
    OmbricMoveExpsDlg::g_doExpressions = OmbricMoveExpsDlg::g_doSmartShapes = OmbricMoveExpsDlg::g_doAllInRange = 1;
    // Staves 1 to 2 within measure 3, from 1024 up to and including 2047, which is the second
    // quarter. Start and end share a measure, so both measure fields open at 3.
    const EREGION selection{{0, 1, 3, 1024}, {0, 2, 3, 2047}};
    OpaqueCocoaWindow* window = Open(Ombric::kMoveExpressions, OmbricMoveExpsDlg::kResourceID, &selection,
                                     [](Ombric& owner) { owner.MoveExpressions(); });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Value(window, OmbricMoveExpsDlg::kFromMeasureItem), 3);
    EXPECT_EQ(Value(window, OmbricMoveExpsDlg::kToMeasureItem), 3);
    EXPECT_TRUE(Enabled(window, OmbricMoveExpsDlg::kApplyItem));
    EXPECT_TRUE(Enabled(window, OmbricMoveExpsDlg::kAllInRangeItem)) << "one measure holding the from point";
    EXPECT_TRUE(Hidden(window, OmbricMoveExpsDlg::kPartNoteItem)) << "the score is shown";

    // With neither box ticked there is nothing to apply.
    ASSERT_TRUE(SetCheck(window, OmbricMoveExpsDlg::kExpressionsItem, false));
    ASSERT_TRUE(SetCheck(window, OmbricMoveExpsDlg::kSmartShapesItem, false));
    EXPECT_FALSE(Enabled(window, OmbricMoveExpsDlg::kApplyItem));
    // One box is ticked again so that Apply is enabled and the press below reaches the check of
    // the measure number.
    ASSERT_TRUE(SetCheck(window, OmbricMoveExpsDlg::kExpressionsItem, true));

    // A to measure the document lacks is refused before anything moves.
    ASSERT_TRUE(Type(window, OmbricMoveExpsDlg::kToMeasureItem, u"99"));
    // The count is taken just before the press, so only an alert raised by the apply is measured;
    // the score has 6 measures, and 99 must raise exactly one.
    const int asked = user.asked;
    ASSERT_TRUE(Press(window, OmbricMoveExpsDlg::kApplyItem));
    EXPECT_EQ(user.asked, asked + 1);
}

} // namespace
