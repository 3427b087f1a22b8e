// The Glemmoth window through the simulated host: the stored options shown and stored back, the
// enabled states, the note and stem-and-beam sub-dialogs behind their group boxes, check all and
// clear all, collapsing, the options dialog, and the copy run from the window.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "ScoreRecords.h"
#include "ScriptedWindow.h"
#include "testsupport/DocumentDiff.h"

#include "host/tags.h"
#include "platform/keys.h"
#include "platform/preferences.h"
#include "platform/view.h"
#include "platform/window.h"
#include "simhost/Dialogs.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;

using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;
using simhost::UserAction;

// These ids and the item numbers below must match the bundle's own dialogs. FindWindow and the
// scripted actions address a dialog by nothing else, so a changed id surfaces here as a missing
// window or a leftover scripted action.
constexpr int16_t kWindowID = 20500;
constexpr int16_t kOptionsDialog = 20501;
constexpr int16_t kStemBeamDialog = 20502;
constexpr int16_t kNoteDialog = 20503;
// The framework's save-settings dialog and the question it asks before writing.
constexpr int16_t kSaveSettingsDialog = 20003;
constexpr int16_t kQuestionDialog = 20001;
constexpr const char* kDomain = "org.tavi.plugins";
// Both the fixture that writes a record and the one that reads it back use this key in the domain
// above, so a test sees exactly the record the window loads and stores.
constexpr const char* kOptionsKey = "ZECF20500 Glemmoth";
// Counted in 16-bit words, so a record is 112 bytes. The highest offset used below, 110, is word
// 55, the last one.
constexpr size_t kRecordWords = 56;

// Window items.
constexpr int16_t kCopy = 1;
constexpr int16_t kClose = 2;
constexpr int16_t kClearButton = 3;
constexpr int16_t kCollapse = 4;
constexpr int16_t kTakeSource = 5;
constexpr int16_t kSourceText = 6;
constexpr int16_t kBeatChart = 7;
constexpr int16_t kStaffStylesSet = 11;
constexpr int16_t kStaffStylesClear = 12;
constexpr int16_t kMeasureWidths = 14;
constexpr int16_t kChords = 18;
constexpr int16_t kNoteGroup = 22;
constexpr int16_t kStemBeamGroup = 24;
constexpr int16_t kTuplets = 25;
constexpr int16_t kTupletDuration = 26;
constexpr int16_t kCheckAll = 28;
constexpr int16_t kClearAll = 29;
constexpr int16_t kOptions = 30;
constexpr int16_t kOnlyUpdateExisting = 34;
constexpr int16_t kExtraSpace = 35;
constexpr int16_t kStaffStylePopup = 36;

// Byte offsets of options words.
constexpr size_t kCloseAfterCopyWord = 2;
constexpr size_t kReinvokeWord = 4;
constexpr size_t kOnlyUpdateWord = 6;
constexpr size_t kTupletsWord = 8;
constexpr size_t kShiftTakesSourceWord = 22;
constexpr size_t kUseToleranceWord = 24;
constexpr size_t kToleranceWord = 26;
constexpr size_t kStemBeamGroupWord = 28;
constexpr size_t kStemAltsWord = 34;
constexpr size_t kCollapsedWord = 42;
constexpr size_t kStaffStylesSetWord = 78;
constexpr size_t kNoteGroupWord = 56;
constexpr size_t kTiesWord = 68;
constexpr size_t kTieModifierWord = 70;
constexpr size_t kBeatChartWord = 86;
constexpr size_t kMeasureWidthsWord = 90;
constexpr size_t kClearFirstWord = 92;
// Stored inverted: 1 means the relink box is off and 0 means it is on, so an all-zero record shows
// that box checked.
constexpr size_t kRelinkNegatedWord = 96;
// Belongs to the stem-and-beam dialog but is left alone by its check all and clear all, and does
// not count when the dialog decides whether anything was chosen.
constexpr size_t kLastEngineOptionWord = 106;
constexpr size_t kStaffStylesAllViewsWord = 110;
// The words of the two groups behind boxes 22 and 24, without their last options (70, 106).
constexpr size_t kNoteWords[] = {58, 44, 72, 60, 68};
// Tests loop over these arrays, so a new option in a group has to be added here or its check all
// and clear all behaviour goes untested.
constexpr size_t kStemBeamWords[] = {30, 84, 32, 54, 50, 34, 36, 38, 40, 48, 46, 104};
// Words of the window's plain boxes.
constexpr size_t kPlainWords[] = {86, 64, 66, 20, 78, 80, 74, 90, 94, 10, 18, 12, 16, 52, 14, 8, 88, 98, 102, 6, 108};

// Each test follows the same path: write a record to the preferences, start the bundle, open its
// window, act on it through scripted clicks, then close it and inspect the stored record or the
// score. The record must be written before the window opens, because that is where the shown
// values come from.
class GlemmothWindowTest : public BundleTest {
protected:
    LoadedPlugin& StartGlemmoth() { return StartProductBundle("Glemmoth"); }

    // A full record with the given words (byte offset -> value) set, every other word 0.
    void PutOptionWords(const std::map<size_t, int16_t>& set) {
        // Starting from zeros makes every option a test does not name explicitly off, instead of
        // leaving it to the bundle's defaults.
        std::vector<int16_t> words(kRecordWords, 0);
        // The first word holds the record's own length in bytes, 112 here, so offset 0 is not
        // available for an option.
        words[0] = int16_t(kRecordWords * 2);
        // Offsets are bytes and the index is words, so offset 110 lands in word 55. There is no
        // bounds check: offsets must be even and below 112.
        for (const auto& [offset, value] : set)
            words[offset / 2] = value;
        platform::prefs::SetValue(kOptionsKey, platform::prefs::DataValue(words.data(), words.size() * 2), kDomain);
        // A failure here ends only this helper, not the calling test, which then carries on with
        // whatever was stored before.
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    }
    static std::vector<int16_t> StoredWords() {
        platform::prefs::ResetForTesting();
        const auto value = platform::prefs::CopyValue(kOptionsKey, kDomain);
        // No stored value gives an empty vector, for which Word answers -1, so a record that was
        // never written cannot pass for one full of zeros.
        if (!value) return {};
        // The division drops an odd last byte, and the copy below takes only whole words, so it
        // cannot read past the stored data.
        std::vector<int16_t> words(value->data.size() / 2);
        std::memcpy(words.data(), value->data.data(), words.size() * 2);
        return words;
    }
    // Answers -1 for an offset past the end. Options under test are expected to be 0 or greater,
    // so a short record fails the comparison instead of reading beyond the vector.
    static int16_t Word(const std::vector<int16_t>& words, size_t offset) {
        return offset / 2 < words.size() ? words[offset / 2] : int16_t(-1);
    }

    static OpaqueCocoaWindow* OpenWindow(LoadedPlugin& plugin) {
        // Choosing the first menu item is what opens the window. The checks are EXPECT, not
        // ASSERT, because a function that returns a value cannot use the fatal form; a null window
        // therefore reaches the caller.
        EXPECT_EQ(plugin.Invoke(0), 0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Closes the window with its close button and answers the stored record.
    static std::vector<int16_t> CloseAndRead(OpaqueCocoaWindow* window) {
        EXPECT_TRUE(Press(window, kClose));
        // The window must be gone before the record is read, since closing is what writes the
        // options.
        EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
        return StoredWords();
    }

    static platform::ui::Rect Frame(OpaqueCocoaWindow* window) {
        return platform::ui::WindowFrame(Dialogs::PlatformWindow(window));
    }
    static simhost::ScriptedUser& User() { return Dialogs::Get().User(); }

    // Measures 1 .. count of one staff, measure m with width 100 m; made current.
    static int16_t WidthScore(int16_t count) {
        // One staff. The distinct widths act as fingerprints: after a copy, a measure of width 100
        // got it from measure 1, one of width 200 from measure 2.
        const int16_t document = score_records::NewScore("Score", 1, count);
        for (int16_t measure = 1; measure <= count; ++measure) {
            EDTMeasureSpec2014 spec = score_records::Measure();
            // The product has to fit 16 bits, which limits count to 327.
            spec.width = int16_t(100 * measure);
            score_records::PutMeasure(document, measure, spec);
        }
        // Callers rely on this side effect: creating a second score also takes the first one out
        // of the current position.
        EXPECT_TRUE(Host::Get().SetCurrentDocument(document));
        return document;
    }
    static void SelectMeasure(int16_t document, int16_t measure) {
        EREGION region{};
        region.start = {0, 1, measure, 0};
        // The end position is the largest 32-bit value, so the region reaches to the end of the
        // measure whatever its length.
        region.end = {0, 1, measure, 0x7FFFFFFF};
        ASSERT_TRUE(Host::Get().SetSelection(document, &region));
    }
    // Three measures of quarters whose entries and extra space differ from measure to measure;
    // measure 1 taken as the source in window, measures 2-3 selected.
    static int16_t OffsetScoreWithSource(OpaqueCocoaWindow* window) {
        // The window must already be open, because the source is taken by pressing its button. The
        // score becomes the current document and is left with measures 2-3 selected, ready for a
        // copy or a clear.
        const int16_t document = WidthScore(3);
        for (int16_t measure = 1; measure <= 3; ++measure) {
            // The record is read, changed and put back, so the widths set by WidthScore survive
            // beside the new extra space.
            EDTMeasureSpec2014 spec = score_records::GetMeasure(document, measure);
            spec.frontSpaceExtra = int16_t(10 * measure);
            score_records::PutMeasure(document, measure, spec);
            std::vector<EXENTRY> quarters(4);
            for (size_t slot = 0; slot < quarters.size(); ++slot) {
                quarters[slot].duration = 1024;
                quarters[slot].flags = kEntryNote;
                quarters[slot].noteCount = 1;
                // Gives every entry its own offset: measure 1 has 10 to 13, measure 2 has 20 to 23
                // and measure 3 has 30 to 33, so a copied, cleared or half-changed entry differs
                // visibly from the original.
                quarters[slot].hOffset = int16_t(measure * 10 + int16_t(slot));
            }
            EXPECT_TRUE(simhost::PutEntries(document, 1, measure, 0, quarters));
        }
        // The order matters: the button takes whatever is selected at that moment, so measure 1 is
        // selected first and the target region only after the press.
        SelectMeasure(document, 1);
        EXPECT_TRUE(Press(window, kTakeSource));
        EREGION target{};
        target.start = {0, 1, 2, 0};
        target.end = {0, 1, 3, 0x7FFFFFFF};
        EXPECT_TRUE(Host::Get().SetSelection(document, &target));
        return document;
    }
    static int16_t Width(int16_t document, int16_t measure) {
        return score_records::GetMeasure(document, measure).width;
    }
};

// ---- Stored options ----

TEST_F(GlemmothWindowTest, TheBoxesAndThePopupShowTheStoredOptionsAndClosingStoresThem) {
    struct Row {
        int16_t allViews;
        int popupEntry;
    };
    // The stored word and the popup entry run in opposite directions: 1 shows the first entry, 0
    // the second. Both rows also have to come back unchanged from an open and close without any
    // click.
    for (const Row row : {Row{1, 1}, Row{0, 2}}) {
        SCOPED_TRACE(row.allViews);
        PutOptionWords({{kTupletsWord, 1}, {kBeatChartWord, 1}, {kStaffStylesAllViewsWord, row.allViews}});
        LoadedPlugin& plugin = StartGlemmoth();
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        EXPECT_EQ(Value(window, kBeatChart), 1);
        EXPECT_EQ(Value(window, kTuplets), 1);
        // The dependent box stays off although its parent is on; showing tuplets must not switch
        // on their durations.
        EXPECT_EQ(Value(window, kTupletDuration), 0);
        EXPECT_EQ(Title(window, kStaffStylePopup),
                  row.popupEntry == 1 ? u"Staff styles in every view" : u"Staff styles of this view only");
        const std::vector<int16_t> words = CloseAndRead(window);
        ASSERT_EQ(words.size(), kRecordWords);
        EXPECT_EQ(Word(words, kTupletsWord), 1);
        EXPECT_EQ(Word(words, kBeatChartWord), 1);
        EXPECT_EQ(Word(words, kStaffStylesAllViewsWord), row.allViews);
    }
}

TEST_F(GlemmothWindowTest, ChoosingThePopupsOtherEntryIsStored) {
    // One staff style box has to be on, because the popup is disabled otherwise. The all-views
    // word is left at 0, so the window starts on the second entry and choosing the first one is a
    // real change.
    PutOptionWords({{kStaffStylesSetWord, 1}});
    LoadedPlugin& plugin = StartGlemmoth();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_EQ(Title(window, kStaffStylePopup), u"Staff styles of this view only");
    ASSERT_TRUE(Choose(window, kStaffStylePopup, 1));
    EXPECT_EQ(Word(CloseAndRead(window), kStaffStylesAllViewsWord), 1);
}

// ---- Enabled states ----

TEST_F(GlemmothWindowTest, TupletDurationsFollowTupletsAndThePopupFollowsTheStaffStyleBoxes) {
    // A record of zeros rather than no record, so both dependent controls start disabled whatever
    // the bundle's defaults are.
    PutOptionWords({});
    LoadedPlugin& plugin = StartGlemmoth();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    EXPECT_FALSE(Enabled(window, kTupletDuration));
    EXPECT_FALSE(Enabled(window, kStaffStylePopup));
    ASSERT_TRUE(SetCheck(window, kTuplets, true));
    EXPECT_TRUE(Enabled(window, kTupletDuration));
    ASSERT_TRUE(SetCheck(window, kTuplets, false));
    EXPECT_FALSE(Enabled(window, kTupletDuration));
    // Either box alone is enough to enable the popup, so each is tried with the other one off.
    for (const int16_t box : {kStaffStylesSet, kStaffStylesClear}) {
        SCOPED_TRACE(box);
        ASSERT_TRUE(SetCheck(window, box, true));
        EXPECT_TRUE(Enabled(window, kStaffStylePopup));
        ASSERT_TRUE(SetCheck(window, box, false));
        EXPECT_FALSE(Enabled(window, kStaffStylePopup));
    }
}

TEST_F(GlemmothWindowTest, CopyIsOfferedOnlyWithASourceAndTheSourceIsDescribed) {
    LoadedPlugin& plugin = StartGlemmoth();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    EXPECT_FALSE(Enabled(window, kCopy)) << "no document, no source";
    EXPECT_EQ(Title(window, kSourceText), u"");
    // The window is closed so that the next opening happens with a selection present; opening is
    // what takes the first source here.
    ASSERT_TRUE(Press(window, kClose));

    const int16_t document = WidthScore(2);
    SelectMeasure(document, 1);
    window = OpenWindow(plugin);
    // The take-source button has not been pressed yet: opening the window with measure 1 selected
    // was enough to provide a source.
    EXPECT_TRUE(Enabled(window, kCopy));
    // The wording is not pinned down. The test needs only that the text is not empty and that it
    // changes when the source moves from measure 1 to measure 2.
    const std::u16string first = Title(window, kSourceText);
    EXPECT_NE(first, u"");
    SelectMeasure(document, 2);
    ASSERT_TRUE(Press(window, kTakeSource));
    EXPECT_NE(Title(window, kSourceText), u"");
    EXPECT_NE(Title(window, kSourceText), first) << "the new source is shown";
}

TEST_F(GlemmothWindowTest, ChordsAreOfferedOnlyWhileTheSourcesDocumentIsCurrent) {
    LoadedPlugin& plugin = StartGlemmoth();
    const int16_t source = WidthScore(1);
    SelectMeasure(source, 1);
    // Opening with a selection takes the source from that score, which is also the current
    // document, so chords start enabled.
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    EXPECT_TRUE(Enabled(window, kChords));
    // WidthScore makes the new score current, which leaves the source pointing into a document
    // that is no longer the current one.
    const int16_t other = WidthScore(1);
    // The window learns of the switch on its periodic tick, so the enabled state can be checked
    // only after one has been delivered.
    ASSERT_TRUE(Do(window, UserAction::Kind::Tick, 0, 1));
    EXPECT_FALSE(Enabled(window, kChords)) << "the window's tick follows the current document";
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    ASSERT_TRUE(Do(window, UserAction::Kind::Tick, 0, 1));
    EXPECT_TRUE(Enabled(window, kChords));
    // Guards the test itself: if both scores shared an id, the document would not have changed at
    // all.
    EXPECT_NE(other, source);
}

TEST_F(GlemmothWindowTest, ChoosingTheItemAgainWithShiftShowsTheNewSourceInTheWindow) {
    PutOptionWords({{kShiftTakesSourceWord, 1}});
    LoadedPlugin& plugin = StartGlemmoth();
    const int16_t document = WidthScore(2);
    SelectMeasure(document, 1);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    const std::u16string first = Title(window, kSourceText);
    SelectMeasure(document, 2);
    // The key is down only around the call, as the bundle looks at it while the item is chosen.
    // Leaving it down would affect whatever runs afterwards.
    platform::keys::SetKeyDown(platform::keys::kShiftKeyCode, true);
    EXPECT_EQ(plugin.Invoke(0), 0);
    platform::keys::SetKeyDown(platform::keys::kShiftKeyCode, false);
    // The same window pointer shows that the open window was updated and not replaced by a second
    // one.
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), window);
    EXPECT_NE(Title(window, kSourceText), u"");
    EXPECT_NE(Title(window, kSourceText), first);
}

// ---- Copy from the window ----

TEST_F(GlemmothWindowTest, ABoxCheckedInTheWindowIsCopiedAtOnceWithoutClosing) {
    LoadedPlugin& plugin = StartGlemmoth();
    const int16_t document = WidthScore(3);
    SelectMeasure(document, 1);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_TRUE(SetCheck(window, kMeasureWidths, true));
    // The source stays measure 1, taken on opening; a new selection changes only the target.
    // Measure 3 starts at width 300, so ending at 100 proves the copy.
    SelectMeasure(document, 3);
    ASSERT_TRUE(Press(window, kCopy));
    EXPECT_EQ(Width(document, 3), 100);
    EXPECT_EQ(Width(document, 2), 200) << "outside the target";
    EXPECT_TRUE(Dialogs::Get().IsOpen(window)) << "close after copying is off";

    // A new source taken from the window is what the next copy uses.
    SelectMeasure(document, 2);
    ASSERT_TRUE(Press(window, kTakeSource));
    SelectMeasure(document, 1);
    // Measure 1 is at its original 100 and the new source, measure 2, still has 200, so a stale
    // source would leave the width at 100.
    ASSERT_TRUE(Press(window, kCopy));
    EXPECT_EQ(Width(document, 1), 200);
}

TEST_F(GlemmothWindowTest, CloseAfterCopyingClosesTheWindowAfterASuccessfulCopy) {
    PutOptionWords({{kCloseAfterCopyWord, 1}, {kMeasureWidthsWord, 1}});
    LoadedPlugin& plugin = StartGlemmoth();
    const int16_t document = WidthScore(2);
    SelectMeasure(document, 1);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    SelectMeasure(document, 2);
    ASSERT_TRUE(Press(window, kCopy));
    EXPECT_EQ(Width(document, 2), 100);
    // The width is checked as well as the closing, because a window that closed without copying
    // would also be gone.
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
}

// A copy that closes the window stores the options as they are: every change went into them at once.
TEST_F(GlemmothWindowTest, AWindowClosedByItsCopyKeepsTheChangesMadeInIt) {
    // Each row makes one change in the open window and names the word it must reach. The changes
    // are void lambdas, so a failed ASSERT inside one ends only the lambda.
    struct Row {
        const char* name;
        std::function<void(OpaqueCocoaWindow*)> change;
        size_t word;
    };
    const Row rows[] = {
        {"collapsed", [](OpaqueCocoaWindow* window) { ASSERT_TRUE(Press(window, kCollapse)); }, kCollapsedWord},
        {"note group chosen in its dialog",
         [](OpaqueCocoaWindow* window) {
             // The actions are queued before the box is ticked, because ticking it opens the note
             // dialog at once and the dialog works through the queue. Item 7 is the ties box and
             // item 1 is OK.
             User().In(kNoteDialog).Check(7, true).In(kNoteDialog).Press(1);
             ASSERT_TRUE(SetCheck(window, kNoteGroup, true));
         },
         kNoteGroupWord},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutOptionWords({{kCloseAfterCopyWord, 1}, {kMeasureWidthsWord, 1}});
        LoadedPlugin& plugin = StartGlemmoth();
        const int16_t document = WidthScore(2);
        SelectMeasure(document, 1);
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        row.change(window);
        SelectMeasure(document, 2);
        ASSERT_TRUE(Press(window, kCopy));
        ASSERT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
        // Read directly and not through CloseAndRead, whose close button is gone: the copy has
        // already closed the window and must have stored the record itself.
        EXPECT_EQ(Word(StoredWords(), row.word), 1);
    }
}

TEST_F(GlemmothWindowTest, ChoosingTheItemAgainCopiesAndClosesTheWindowWhenBothAreChosen) {
    // The copy has to happen in both rounds; only the fate of the window depends on the close
    // option.
    for (const int16_t close : {0, 1}) {
        SCOPED_TRACE(close);
        PutOptionWords({{kReinvokeWord, 1}, {kCloseAfterCopyWord, close}, {kMeasureWidthsWord, 1}});
        LoadedPlugin& plugin = StartGlemmoth();
        const int16_t document = WidthScore(2);
        SelectMeasure(document, 1);
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        SelectMeasure(document, 2);
        // The window is already open, so with the re-choosing option on this second call copies to
        // the selection instead of just bringing the window up.
        EXPECT_EQ(plugin.Invoke(0), 0);
        EXPECT_EQ(Width(document, 2), 100);
        EXPECT_EQ(Dialogs::Get().IsOpen(window), close == 0);
        // In the round without closing, the window is still there and has to go before the next
        // round starts a bundle of its own.
        if (close == 0) {
            ASSERT_TRUE(Press(window, kClose));
        }
    }
}

TEST_F(GlemmothWindowTest, ClearRemovesTheCheckedKindFromTheSelectionOnly) {
    PutOptionWords({});
    LoadedPlugin& plugin = StartGlemmoth();
    const int16_t document = WidthScore(2);
    // Both measures get the same extra space, so the untouched first measure shows what the second
    // would have kept.
    for (const int16_t measure : {1, 2}) {
        EDTMeasureSpec2014 spec = score_records::GetMeasure(document, measure);
        spec.frontSpaceExtra = 30;
        spec.backSpaceExtra = 40;
        score_records::PutMeasure(document, measure, spec);
    }
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    SelectMeasure(document, 2);
    // The press itself succeeds, meaning the button is usable with no box checked, but it must
    // leave the document as it is.
    ASSERT_TRUE(Press(window, kClearButton)) << "nothing chosen yet";
    EXPECT_EQ(score_records::GetMeasure(document, 2).frontSpaceExtra, 30);
    ASSERT_TRUE(SetCheck(window, kExtraSpace, true));
    ASSERT_TRUE(Press(window, kClearButton));
    EXPECT_EQ(score_records::GetMeasure(document, 2).frontSpaceExtra, 0);
    // One box covers the space on both sides, so front and back drop to 0 together, while the
    // width of 200 is a different kind and stays.
    EXPECT_EQ(score_records::GetMeasure(document, 2).backSpaceExtra, 0);
    EXPECT_EQ(score_records::GetMeasure(document, 1).frontSpaceExtra, 30) << "outside the selection";
    EXPECT_EQ(Width(document, 2), 200);
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
}

// ---- Group boxes and their sub-dialogs ----

TEST_F(GlemmothWindowTest, TheNoteBoxStaysCheckedOnlyWhenItsDialogChoseSomething) {
    struct Row {
        const char* name;
        bool checkTies;
        int16_t button;
        int expectedBox;
        int16_t expectedTies;
    };
    // Pressing OK with no option chosen unticks the box again, and Cancel both unticks it and
    // drops the tie option chosen in the dialog.
    const Row rows[] = {
        {"OkWithNothingChosen", false, 1, 0, 0},
        {"OkWithTies", true, 1, 1, 1},
        {"CancelWithTies", true, 2, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutOptionWords({});
        LoadedPlugin& plugin = StartGlemmoth();
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        if (row.checkTies) User().In(kNoteDialog).Check(7, true);
        User().In(kNoteDialog).Press(row.button);
        ASSERT_TRUE(SetCheck(window, kNoteGroup, true));
        // Actions for a dialog that never opened would still be queued, so an empty queue proves
        // that ticking the box brought it up.
        EXPECT_TRUE(User().Empty()) << "the note dialog took the actions";
        EXPECT_EQ(Value(window, kNoteGroup), row.expectedBox);
        const std::vector<int16_t> words = CloseAndRead(window);
        EXPECT_EQ(Word(words, kNoteGroupWord), row.expectedBox);
        EXPECT_EQ(Word(words, kTiesWord), row.expectedTies);
    }
}

TEST_F(GlemmothWindowTest, UncheckingAGroupBoxOpensNothingAndKeepsItsOptions) {
    PutOptionWords({{kStemBeamGroupWord, 1}, {kStemAltsWord, 1}});
    LoadedPlugin& plugin = StartGlemmoth();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_EQ(Value(window, kStemBeamGroup), 1);
    ASSERT_TRUE(SetCheck(window, kStemBeamGroup, false));
    // No actions were queued for the sub-dialog, since unticking must not open it. The group's own
    // word goes to 0 while the options behind it are kept for the next time.
    EXPECT_EQ(Dialogs::Get().FindWindow(kStemBeamDialog), nullptr);
    const std::vector<int16_t> words = CloseAndRead(window);
    EXPECT_EQ(Word(words, kStemBeamGroupWord), 0);
    EXPECT_EQ(Word(words, kStemAltsWord), 1);
}

TEST_F(GlemmothWindowTest, TheTieModifierCanBeChosenOnlyWhileTiesAreOn) {
    PutOptionWords({});
    LoadedPlugin& plugin = StartGlemmoth();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    // The first click on the modifier is refused (ties are off), the second one counts.
    User().In(kNoteDialog).Check(8, true).In(kNoteDialog).Check(7, true).In(kNoteDialog).Check(8, true);
    // Ties off again: the modifier cannot be cleared any more.
    User().In(kNoteDialog).Check(7, false).In(kNoteDialog).Check(8, false).In(kNoteDialog).Check(7, true);
    User().In(kNoteDialog).Press(1);
    // Emptied just before the dialog runs, so the count below covers only the clicks queued above.
    Dialogs::Get().ClearLogs();
    ASSERT_TRUE(SetCheck(window, kNoteGroup, true));
    ASSERT_TRUE(User().Empty());
    size_t refused = 0;
    for (const std::string& line : Dialogs::Get().Log())
        if (line.find("refused") != std::string::npos) ++refused;
    // Two of the six box clicks are refused, both on item 8 while ties are off: the first attempt
    // to check it and the later attempt to clear it.
    EXPECT_EQ(refused, 2u);
    const std::vector<int16_t> words = CloseAndRead(window);
    EXPECT_EQ(Word(words, kTiesWord), 1);
    // The modifier keeps its value while ties are off: it was set during the first spell of ties,
    // could not be cleared without them, and is still 1 when they return.
    EXPECT_EQ(Word(words, kTieModifierWord), 1);
}

TEST_F(GlemmothWindowTest, TheStemAndBeamDialogsCheckAllAndClearAllLeaveTheLastOptionAlone) {
    struct Row {
        const char* name;
        bool lastOption;   // box 15 checked first
        int16_t allButton; // 16 check all, 17 clear all
        int16_t expectedGroup;
        int expectedBox;
    };
    // Check all sets every word of the group and leaves box 15 off. Clear all with box 15 on
    // zeroes the group and leaves that box on, yet the group box ends unchecked.
    const Row rows[] = {
        {"CheckAll", false, 16, 1, 1},
        {"ClearAllWithTheLastOptionOn", true, 17, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutOptionWords({});
        LoadedPlugin& plugin = StartGlemmoth();
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        if (row.lastOption) User().In(kStemBeamDialog).Check(15, true);
        // The all-button works inside the open dialog and does not close it, so a separate press
        // of OK has to follow.
        User().In(kStemBeamDialog).Press(row.allButton).In(kStemBeamDialog).Press(1);
        ASSERT_TRUE(SetCheck(window, kStemBeamGroup, true));
        ASSERT_TRUE(User().Empty());
        EXPECT_EQ(Value(window, kStemBeamGroup), row.expectedBox) << "the last option alone does not count";
        const std::vector<int16_t> words = CloseAndRead(window);
        for (const size_t word : kStemBeamWords)
            EXPECT_EQ(Word(words, word), row.expectedGroup) << "word " << word;
        // Compared with what the test clicked, not with the group's result, because neither
        // all-button may touch this option.
        EXPECT_EQ(Word(words, kLastEngineOptionWord), row.lastOption ? 1 : 0);
    }
}

TEST_F(GlemmothWindowTest, CheckAllFillsOnlyGroupsThatHadNothingChosen) {
    struct Row {
        const char* name;
        std::map<size_t, int16_t> stored;
        // True when check all is expected to switch on the whole group; false when one stored
        // option must be respected as the user's choice.
        bool stemBeamFilled;
        bool noteFilled;
    };
    const std::vector<Row> rows = {
        {"BothGroupsEmpty", {}, true, true},
        {"OneStemOptionKept", {{kStemAltsWord, 1}}, false, true},
        {"OneNoteOptionKept", {{kTiesWord, 1}}, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutOptionWords(row.stored);
        LoadedPlugin& plugin = StartGlemmoth();
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_TRUE(Press(window, kCheckAll));
        // Both group boxes end checked in every row, including the group that was not filled,
        // because an option chosen earlier is enough to justify the tick.
        EXPECT_EQ(Value(window, kNoteGroup), 1);
        EXPECT_EQ(Value(window, kStemBeamGroup), 1);
        EXPECT_EQ(Value(window, kOnlyUpdateExisting), 1);
        const std::vector<int16_t> words = CloseAndRead(window);
        for (const size_t word : kPlainWords)
            EXPECT_EQ(Word(words, word), 1) << "word " << word;
        for (const size_t word : kStemBeamWords) {
            // An unfilled group keeps just what was stored. In the row with word 34 set, that word
            // stays 1 and the other stem-and-beam words stay 0.
            const int16_t expected = row.stemBeamFilled || row.stored.contains(word) ? 1 : 0;
            EXPECT_EQ(Word(words, word), expected) << "word " << word;
        }
        for (const size_t word : kNoteWords) {
            const int16_t expected = row.noteFilled || row.stored.contains(word) ? 1 : 0;
            EXPECT_EQ(Word(words, word), expected) << "word " << word;
        }
        // These two sit outside the groups' lists: filling a group must not switch on the tie
        // modifier or the last stem-and-beam option.
        EXPECT_EQ(Word(words, kTieModifierWord), 0);
        EXPECT_EQ(Word(words, kLastEngineOptionWord), 0);
    }
}

TEST_F(GlemmothWindowTest, ClearAllClearsTheBoxesButKeepsTheGroupsChoices) {
    PutOptionWords({{kTupletsWord, 1}, {kOnlyUpdateWord, 1}, {kNoteGroupWord, 1}, {kTiesWord, 1}});
    LoadedPlugin& plugin = StartGlemmoth();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_TRUE(Press(window, kClearAll));
    EXPECT_EQ(Value(window, kNoteGroup), 0);
    // Clearing the tuplets box from the button has to update its dependent control just as a click
    // on the box would.
    EXPECT_FALSE(Enabled(window, kTupletDuration));
    const std::vector<int16_t> words = CloseAndRead(window);
    for (const size_t word : kPlainWords)
        EXPECT_EQ(Word(words, word), 0) << "word " << word;
    EXPECT_EQ(Word(words, kNoteGroupWord), 0);
    // Only the group's tick is cleared. The tie option behind it stays, so ticking the box later
    // finds the earlier choice.
    EXPECT_EQ(Word(words, kTiesWord), 1);
}

// ---- Collapsing ----

TEST_F(GlemmothWindowTest, CollapsingKeepsTheWidthAndSurvivesTheNextStart) {
    LoadedPlugin& plugin = StartGlemmoth();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    const platform::ui::Rect expanded = Frame(window);
    EXPECT_EQ(Title(window, kCollapse), u"Less");
    ASSERT_TRUE(Press(window, kCollapse));
    const platform::ui::Rect collapsed = Frame(window);
    EXPECT_EQ(collapsed.width, expanded.width);
    EXPECT_LT(collapsed.height, expanded.height);
    EXPECT_GT(collapsed.height, platform::ui::kTitleBarHeight) << "the upper part stays";
    // The top edge stays where it was, so the window shrinks from the bottom and does not jump on
    // the screen.
    EXPECT_EQ(collapsed.Top(), expanded.Top());
    EXPECT_EQ(Title(window, kCollapse), u"More");
    EXPECT_EQ(Word(CloseAndRead(window), kCollapsedWord), 1);

    // Opened again from the stored option, the window has to come up collapsed at the same height
    // as after the click.
    window = OpenWindow(plugin);
    EXPECT_EQ(Frame(window).height, collapsed.height);
    EXPECT_EQ(Title(window, kCollapse), u"More");
    ASSERT_TRUE(Press(window, kCollapse));
    // This window was created collapsed, so getting back the exact first size shows that the full
    // size does not depend on having been shown expanded before.
    EXPECT_EQ(Frame(window).height, expanded.height);
    EXPECT_EQ(Frame(window).width, expanded.width);
    EXPECT_EQ(Title(window, kCollapse), u"Less");
    EXPECT_EQ(Word(CloseAndRead(window), kCollapsedWord), 0);
}

// ---- Options dialog ----

TEST_F(GlemmothWindowTest, TheOptionsDialogStoresItsBoxesOnOkOnly) {
    struct Row {
        const char* name;
        int16_t button;
        int16_t expected; // close after copying, re-choosing copies, clear first
        int16_t expectedRelinkNegated;
    };
    // Items 3, 4 and 13 are switched on and item 15 off. OK stores all four changes; Cancel leaves
    // the zeros, and for the relink option that zero means its box is still on.
    const Row rows[] = {{"Ok", 1, 1, 1}, {"Cancel", 2, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutOptionWords({});
        LoadedPlugin& plugin = StartGlemmoth();
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        User().In(kOptionsDialog).Check(3, true).In(kOptionsDialog).Check(4, true);
        User().In(kOptionsDialog).Check(13, true).In(kOptionsDialog).Check(15, false);
        User().In(kOptionsDialog).Press(row.button);
        ASSERT_TRUE(Press(window, kOptions));
        ASSERT_TRUE(User().Empty());
        const std::vector<int16_t> words = CloseAndRead(window);
        EXPECT_EQ(Word(words, kCloseAfterCopyWord), row.expected);
        EXPECT_EQ(Word(words, kReinvokeWord), row.expected);
        EXPECT_EQ(Word(words, kClearFirstWord), row.expected);
        EXPECT_EQ(Word(words, kRelinkNegatedWord), row.expectedRelinkNegated) << "the box on stores 0";
    }
}

TEST_F(GlemmothWindowTest, TheOptionsDialogShowsTheStoredOptionsSoThatOkKeepsThem) {
    constexpr size_t kCellsWithMusicWord = 76, kRebeamWord = 100;
    // Every record must contain the tolerance, because the trace line below reads it with at(),
    // which throws on a missing key.
    const std::map<size_t, int16_t> records[] = {
        {{kRelinkNegatedWord, 1}, {kToleranceWord, 300}, {kUseToleranceWord, 1}, {kClearFirstWord, 1}},
        {{kRelinkNegatedWord, 0}, {kToleranceWord, 17}, {kCellsWithMusicWord, 1}, {kRebeamWord, 1}},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.at(kToleranceWord));
        PutOptionWords(record);
        LoadedPlugin& plugin = StartGlemmoth();
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        // OK without any other click writes back whatever the dialog displays, so an option loaded
        // wrongly would come back changed.
        User().In(kOptionsDialog).Press(1);
        ASSERT_TRUE(Press(window, kOptions));
        ASSERT_TRUE(User().Empty());
        const std::vector<int16_t> words = CloseAndRead(window);
        for (const size_t word : {kRelinkNegatedWord, kToleranceWord, kUseToleranceWord, kClearFirstWord,
                                  kCellsWithMusicWord, kRebeamWord}) {
            const auto stored = record.find(word);
            // Words absent from a record were stored as 0 and must return as 0. In the second
            // record the tolerance of 17 comes back without ticking the use-tolerance box, since
            // nobody edited it.
            EXPECT_EQ(Word(words, word), stored == record.end() ? 0 : stored->second) << "word " << word;
        }
    }
}

TEST_F(GlemmothWindowTest, SaveSettingsInTheOptionsDialogKeepsItsChoicesAndSavesASetting) {
    PutOptionWords({});
    LoadedPlugin& plugin = StartGlemmoth();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    // The whole chain is queued up front: options dialog, save-settings dialog, then the question.
    // All of them run inside the single press of the options button below, which returns only when
    // they are finished.
    User().In(kOptionsDialog).Check(13, true).In(kOptionsDialog).Press(14);
    User().In(kSaveSettingsDialog).Type(7, u"Clear first").In(kSaveSettingsDialog).Press(1);
    User().In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kOptions));
    EXPECT_TRUE(User().Empty()) << "the save-settings dialog followed the options dialog";
    const auto saved = SavedSettingBytes(kWindowID, 1);
    ASSERT_TRUE(saved.has_value());
    // Needed before the arithmetic below, which would step in front of the buffer if fewer than
    // 112 bytes had been saved.
    ASSERT_GE(saved->size(), kRecordWords * 2);
    int16_t clearFirst = 0;
    // The options record is read as the last 112 bytes of the saved setting. With 200 bytes saved,
    // for example, the word would be at 200 - 112 + 92 = 180.
    std::memcpy(&clearFirst, saved->data() + saved->size() - kRecordWords * 2 + kClearFirstWord, 2);
    // The options dialog's choice reached the options only through its OK path.
    EXPECT_EQ(clearFirst, 1) << "the save button acted as OK";
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
}

TEST_F(GlemmothWindowTest, AChangedToleranceIsStoredEvenWhenTheOptionsDialogIsCancelled) {
    struct Row {
        const char* name;
        std::u16string typed;
        int16_t expectedTolerance;
        int16_t expectedUse;
    };
    // The stored tolerance is 5 and its box is off in every row. Typing acts immediately, before
    // Cancel: 12 is taken and ticks the box, 0 does neither, and an out-of-range number ticks the
    // box but leaves the 5.
    const std::vector<Row> rows = {
        {"ChangedValueChecksTheBox", u"12", 12, 1},
        {"ZeroDoesNotCheckTheBox", u"0", 5, 0},
        // A tolerance the word cannot hold is never taken; the box it ticked is.
        {"BeyondTheWordIsNeverTaken", u"70000", 5, 1},
        {"BelowZeroIsNeverTaken", u"-3", 5, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutOptionWords({{kToleranceWord, 5}});
        LoadedPlugin& plugin = StartGlemmoth();
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        User().In(kOptionsDialog).Type(8, row.typed).In(kOptionsDialog).Press(2);
        ASSERT_TRUE(Press(window, kOptions));
        ASSERT_TRUE(User().Empty());
        const std::vector<int16_t> words = CloseAndRead(window);
        EXPECT_EQ(Word(words, kToleranceWord), row.expectedTolerance);
        EXPECT_EQ(Word(words, kUseToleranceWord), row.expectedUse);
    }
}

// OK and save settings of the options dialog refuse a tolerance its word cannot hold with the
// range message: the dialog stays open, nothing is stored or saved and the document is untouched;
// the tolerance typed next is taken.
TEST_F(GlemmothWindowTest, TheOptionsDialogRefusesAToleranceOutsideItsWord) {
    constexpr int16_t kTolerance = 8, kSaveSettings = 14;
    // The first number is one above the largest signed 16-bit value and the second one below the
    // smallest allowed, so both edges of the range are tried.
    const std::u16string refused[] = {u"32768", u"-1"};
    PutOptionWords({{kToleranceWord, 5}});
    // Taken before the window opens, as the reference for the check that nothing is written while
    // it is still up.
    const std::vector<int16_t> stored = StoredWords();
    LoadedPlugin& plugin = StartGlemmoth();
    const int16_t document = score_records::NewScore("Score", 1, 2);
    const nlohmann::json before = simhost::DocumentJson(document);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    for (const std::u16string& typed : refused) {
        User().In(kOptionsDialog).Type(kTolerance, typed);
        // The second press can be delivered only if the refused OK left the dialog open, so both
        // buttons are tested on the same typed value.
        User().In(kOptionsDialog).Press(1).In(kOptionsDialog).Press(kSaveSettings);
    }
    User().In(kOptionsDialog).Type(kTolerance, u"32767").In(kOptionsDialog).Press(1);
    ASSERT_TRUE(Press(window, kOptions));
    ASSERT_TRUE(User().Empty());
    // Two refused numbers, each tried with OK and with save settings, give four messages; the
    // final 32767 adds none.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>(4, "Enter a number from 0 to 32767."));
    EXPECT_FALSE(SavedSettingBytes(kWindowID, 1).has_value());
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_EQ(StoredWords(), stored) << "nothing stored while the window is open";
    // The accepted value lives in the open window's options until closing writes it, which is why
    // the stored record still matched just above.
    EXPECT_EQ(Word(CloseAndRead(window), kToleranceWord), 32767);
}

// ---- Failing host calls ----

// Entries changed under beams the host would not renew are no result: the clear, alone or before a
// copy, is undone and the user told.
TEST_F(GlemmothWindowTest, AClearWhoseRebeamTheHostRefusesIsUndoneAndReported) {
    constexpr size_t kEntryOffsetsWord = 52, kRebeamWord = 100;
    PutOptionWords({{kEntryOffsetsWord, 1}, {kRebeamWord, 1}, {kClearFirstWord, 1}});
    LoadedPlugin& plugin = StartGlemmoth();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    // Copy is set to clear the target first, so both buttons run into the refused rebeam, one with
    // a copy still to come and one without.
    for (const int16_t button : {kCopy, kClearButton}) {
        SCOPED_TRACE(button);
        // Each round builds its own score, so the second button does not start from anything the
        // first one left behind.
        const int16_t document = OffsetScoreWithSource(window);
        const nlohmann::json before = simhost::DocumentJson(document);
        // Alerts pile up over the rounds, so the check below compares with this count and not with
        // a fixed number.
        const size_t alerts = Host::Get().Alerts().size();
        Host::Get().FailCall("FX_RebeamRegion");
        ASSERT_TRUE(Press(window, button));
        // The fault is lifted before the document is inspected, so the checks see the host working
        // normally again.
        Host::Get().ClearFaults();
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
        // An undone change must leave no undo step either, or the user would find an entry that
        // does nothing.
        EXPECT_TRUE(Host::Get().UndoSteps(document).empty());
        ASSERT_EQ(Host::Get().Alerts().size(), alerts + 1);
        EXPECT_NE(AlertTexts().back().find("could not be rebeamed"), std::string::npos) << AlertTexts().back();
    }
    EXPECT_TRUE(Press(window, kClose));
}

// Copy and clear from the window, with each of their host calls failing in turn (the sweep's own
// comment says what every run must keep): entry offsets, measure widths and extra space, from
// measure 1 onto measures 2-3 (cleared there first), and cleared from measures 2-3; the changed
// measures are rebeamed.
TEST_F(GlemmothWindowTest, EachFailingHostCallOfCopyAndClearLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    constexpr size_t kEntryOffsetsWord = 52, kExtraSpaceWord = 108;
    struct Case {
        const char* name;
        int16_t button;
    };
    const Case cases[] = {{"copy", kCopy}, {"clear", kClearButton}};
    constexpr size_t kRebeamWord = 100;
    // The close-after-copying word stays 0, because one window serves all runs of the sweep; a
    // copy that closed it would leave the next run without its buttons.
    PutOptionWords({{kTupletsWord, 1},
                    {kEntryOffsetsWord, 1},
                    {kMeasureWidthsWord, 1},
                    {kExtraSpaceWord, 1},
                    {kClearFirstWord, 1},
                    {kRebeamWord, 1}});
    LoadedPlugin& plugin = StartGlemmoth();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the score, source and selection on request, so a run need not start from a
        // document changed by an earlier one.
        const auto fixture = [&] { return OffsetScoreWithSource(window); };
        const auto command = [&] {
            EXPECT_TRUE(Press(window, c.button));
            return true; // the window answers nothing: a failure shows an alert
        };
        // The result must be above 0, so a sweep that reports nothing fails the test instead of
        // passing quietly.
        EXPECT_GT(bundle_fault_sweep::Sweep(fixture, command), 0);
    }
    // After all the failures the window must still be open and its close button must still work.
    EXPECT_TRUE(Dialogs::Get().IsOpen(window));
    EXPECT_TRUE(Press(window, kClose));
}

} // namespace
} // namespace bundletest
