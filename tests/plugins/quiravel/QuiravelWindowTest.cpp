// The Quiravel window in the simulated host, worked by the scripted user: the duration edit and its
// popup, the character edits, reposition only and the boxes it turns off, the link buttons of a
// document without links, closing without storing a record, an apply from the window, and the
// links kept in the document shown again when the window reopens.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "QuiravelScores.h"
#include "ScoreRecords.h"
#include "ScriptedWindow.h"
#include "testsupport/DocumentDiff.h"

#include "host/articulations.h"
#include "host/dialogs.h"
#include "host/expressions.h"
#include "host/records_score.h"
#include "host/score_expressions.h"
#include "host/tags.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/view.h"
#include "platform/window.h"
#include "simhost/Dialogs.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;
using simhost::Dialogs;
using simhost::LoadedPlugin;

// The number the window is found by in Dialogs. The same number keys what the plug-in keeps:
// RecordField looks for it as the record's setting, and it is part of the preference name
// StoredField reads.
constexpr int16_t kWindowID = 22100;
// From here on the constants are item numbers inside the window. Item 1 is also the button the
// scripts press in the question dialog to agree, which is why kGo appears there too.
constexpr int16_t kGo = 1;
constexpr int16_t kClose = 2;
constexpr int16_t kDuration = 4;
constexpr int16_t kDurationPopup = 5;
// The left link button and its value text, 6 and 7, are a pair: the button's title says whether
// the parenthesis is linked, and the text beside it shows the linked definition, or nothing while
// unlinked.
constexpr int16_t kLeftLink = 6;
constexpr int16_t kLeftValue = 7;
constexpr int16_t kLeftChar = 9;
constexpr int16_t kRightLink = 14;
constexpr int16_t kRightChar = 17;
// The four offsets and the two gaps are lengths. They are shown in the current measurement unit
// but stored as 16-bit EVPU, so a test that types into them has to know which unit is set.
constexpr int16_t kLeftH = 11;
constexpr int16_t kLeftV = 13;
constexpr int16_t kRightH = 19;
constexpr int16_t kRightV = 21;
constexpr int16_t kGap = 25;
constexpr int16_t kExtraGap = 27;
constexpr int16_t kSaveSettings = 31;
constexpr int16_t kFontButton = 22;
constexpr int16_t kClearNoteheads = 28;
constexpr int16_t kClearNoteFlag = 29;
constexpr int16_t kRepositionOnly = 30;
constexpr int16_t kPlaceMarker = 32;
constexpr int16_t kQuestionDialog = 20001; // the framework's question dialog

// Drives the window the way a user would, by typing, ticking boxes and pressing buttons, then
// compares the result in three places: the window's items, the stored options (StoredField) and
// the document (RecordField, SpacingMarkers, GraceOffset). The Put helpers write raw records
// straight into the host, so they have to run before the step that reads them.
class QuiravelWindowTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartQuiravel() { return StartProductBundle("Quiravel"); }
    static int16_t GraceScore() { return quiravel_scores::GraceScore(); }
    static int16_t GraceOffset(int16_t document) { return quiravel_scores::GraceOffset(document); }
    // Item 0 opens the window and returns while it is still open, so the tests can go on to work
    // it. The checks here do not stop the caller, so a test has to assert the returned pointer
    // before using it. It may be called again after a close to see what was kept.
    static OpaqueCocoaWindow* OpenWindow(LoadedPlugin& plugin) {
        EXPECT_EQ(plugin.Invoke(0), 0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Category 4 of a new document, which the plug-in's document records are made from.
    static void PutTemplateCategory(int16_t document) {
        simhost::Host& host = simhost::Host::Get();
        EDTMarkingCategoryRaw raw{};
        // The type matches the record's key, 4; all other fields stay zero.
        raw.type = 4;
        std::vector<uint8_t> bytes(sizeof raw);
        std::memcpy(bytes.data(), &raw, sizeof raw);
        // A fatal assertion in a helper ends the helper, not the test that called it: after a
        // failed put the test runs on without the category.
        ASSERT_TRUE(host.PutRecord(document, tag::MarkingCategoryRaw, EDataID{{4, 0, 0, 0}}, bytes));
        // Six units, the four letters and two zeros, make 12 bytes. The buffer below is sized to
        // that by hand, so a longer name needs both numbers changed or the copy runs past the end.
        const char16_t name[6] = u"Text";
        bytes.assign(12, 0);
        std::memcpy(bytes.data(), name, sizeof name);
        ASSERT_TRUE(host.PutRecord(document, tag::MarkingCategoryName, EDataID{{4, 0, 0, 0}}, bytes));
    }
    // The marker definition the apply places, as text definition 1 of the category.
    static void PutSpacingMarker(int16_t document, uint16_t category = 4) {
        // The record is the fixed part followed directly by the description as UTF-16 with a
        // closing zero.
        EDTTextExpression2012 fixed{};
        fixed.hAlign = 3;
        fixed.category = category;
        const std::u16string description = u"Palvorin: ignore grace notes";
        // One extra unit leaves room for the closing zero, which comes from the zero fill. The 28
        // characters here take 29 * 2 = 58 bytes after the fixed part.
        std::vector<uint8_t> bytes(sizeof fixed + (description.size() + 1) * 2, 0);
        std::memcpy(bytes.data(), &fixed, sizeof fixed);
        std::memcpy(bytes.data() + sizeof fixed, description.data(), description.size() * 2);
        // Stored as number 1, the number AssignSpacingMarker assigns and SpacingMarkers counts;
        // the three have to stay in step.
        ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::TextExpression, EDataID{{1, 0, 0, 0}}, bytes));
    }
    // The user's own assignment of the marker definition on staff 1, measure 1 at an EDU position.
    static void AssignSpacingMarker(int16_t document, uint16_t position) {
        MyExpressionAssign assignment{};
        assignment.expressionID = 1;
        assignment.eduPosLow = position;
        assignment.staff = 1;
        // The first assignment of measure 1, at index 0. It overwrites whatever assignment is
        // already there, so call this before the plug-in places one.
        score_records::Put(document, tag::ScoreExpr, score_records::Key(1, 0), assignment);
        // The measure is read, changed and written back so that its other fields and flags
        // survive; just the expressions flag is added.
        EDTMeasureSpec2014 measure = score_records::GetMeasure(document, 1);
        measure.measFlags0 = uint16_t(measure.measFlags0 | kMeas0Expressions);
        score_records::PutMeasure(document, 1, measure);
    }
    // The expression assignments of measure 1 that name text definition 1.
    static size_t SpacingMarkers(int16_t document) {
        // Walks the assignments of measure 1 from index 0 and stops at the first index without a
        // record, so an assignment behind a gap would not be counted.
        size_t count = 0;
        for (uint16_t inci = 0;; ++inci) {
            const auto bytes = simhost::Host::Get().GetRecord(document, tag::ScoreExpr, EDataID{{1, inci, 0, 0}});
            if (!bytes) return count;
            uint16_t definition = 0;
            // The definition number is the first 16-bit word of the record. The smaller of the two
            // sizes keeps the copy inside a record shorter than that.
            std::memcpy(&definition, bytes->data(), std::min(bytes->size(), sizeof definition));
            if (definition == 1) ++count;
        }
    }
    // A 16-bit field of the options as the last apply stored them; none when nothing is stored.
    static std::optional<int16_t> StoredField(size_t offset) {
        platform::prefs::ResetForTesting();
        const auto value = platform::prefs::CopyValue("ZECF22100 Quiravel", "org.tavi.plugins");
        // Offsets the tests use: 2 left character (32 bits), 6 left horizontal, 16 right vertical,
        // 18 gap, 32 duration. A value too short for the field gives none rather than 0, so a
        // comparison cannot mistake a missing field for a stored zero.
        if (!value || value->data.size() < offset + 2) return std::nullopt;
        int16_t field = 0;
        std::memcpy(&field, value->data.data() + offset, sizeof field);
        return field;
    }
    // A 16-bit field of the document's record of links under key 0; none when there is none.
    static std::optional<int16_t> RecordField(int16_t document, size_t offset) {
        const nlohmann::json whole = simhost::DocumentJson(document);
        // The defaults, setting 0 and key -1, make a record that lacks either entry fail the
        // match, and a document without plug-in data gives an empty loop.
        for (const nlohmann::json& record : whole.value("pluginData", nlohmann::json::array())) {
            if (record.value("setting", 0) != 22100 || record.value("key", -1) != 0) continue;
            const std::string hex = record.value("data", "");
            // Two hexadecimal digits stand for one byte, so the field at offset 4 needs at least
            // 12 digits.
            if (hex.size() < 2 * (offset + 2)) return std::nullopt;
            const auto byte = [&](size_t at) { return std::stoi(hex.substr(2 * at, 2), nullptr, 16); };
            // The low byte comes first. An offset of -15 is 0xFFF1, held as "f1ff": 0xF1 | 0xFF <<
            // 8 gives 0xFFF1, which the cast turns back into -15.
            return int16_t(byte(offset) | (byte(offset + 1) << 8));
        }
        return std::nullopt;
    }
    // The platform counts popup entries from 0, while the item numbers the tests pass to Choose
    // count from 1; the added 1 lets both be compared directly.
    static int Chosen(OpaqueCocoaWindow* window, int16_t item) {
        return platform::ui::PopupSelectedIndex(View(window, item)) + 1;
    }
};

// The values shown before anything has been typed or applied. The later tests build on them, for
// example on the duration 1024, which is that of the grace note in GraceScore.
TEST_F(QuiravelWindowTest, OpensWithTheOptionsAndNoLinks) {
    LoadedPlugin& plugin = StartQuiravel();
    GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window, kDuration), u"1024");
    EXPECT_EQ(Chosen(window, kDurationPopup), 4) << "the quarter";
    EXPECT_EQ(Title(window, kLeftLink), u"Link...");
    EXPECT_EQ(Title(window, kLeftValue), u"");
    // The character edits are open because nothing is linked; a linked definition supplies its own
    // character and locks the edit.
    EXPECT_TRUE(Enabled(window, kLeftChar));
    EXPECT_TRUE(Enabled(window, kRightChar));
    EXPECT_TRUE(Enabled(window, kFontButton));
    EXPECT_TRUE(Enabled(window, kGo));
    EXPECT_EQ(Value(window, kClearNoteheads), 1);
}

TEST_F(QuiravelWindowTest, TheWindowIsMarkedNeverMainWithoutAnException) {
    LoadedPlugin& plugin = StartQuiravel();
    GraceScore();
    // Cleared just before the window opens, so that the loop below looks at lines logged by the
    // opening and not at those of the plug-in's start.
    platform::ClearCapturedLog();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    for (const std::string& line : platform::CapturedLog())
        EXPECT_EQ(line.find("Exception"), std::string::npos) << line;
    EXPECT_TRUE(platform::ui::WindowBoolProperty(Dialogs::PlatformWindow(window), "canBecomeMainWindow_6_10"));
}

// The button's state follows the open document when the window is ticked, so each change of
// document is followed by a Tick before the button is looked at.
TEST_F(QuiravelWindowTest, TheFontButtonNeedsADocument) {
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t first = GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Enabled(window, kFontButton));
    simhost::Host::Get().CloseDocument(first);
    ASSERT_TRUE(Tick(window));
    EXPECT_FALSE(Enabled(window, kFontButton)) << "no document is open";
    // A new score, not the closed one, is enough to bring the button back: it depends on there
    // being a document, not on a particular one.
    GraceScore();
    ASSERT_TRUE(Tick(window));
    EXPECT_TRUE(Enabled(window, kFontButton));
}

TEST_F(QuiravelWindowTest, TheDurationEditAndItsPopupFollowEachOther) {
    LoadedPlugin& plugin = StartQuiravel();
    GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The popup runs from longer to shorter values, each half of the one before: entry 3 is 2048,
    // entry 4 is 1024 and entry 5 is 512.
    ASSERT_TRUE(Type(window, kDuration, u"2048"));
    EXPECT_EQ(Chosen(window, kDurationPopup), 3);
    ASSERT_TRUE(Type(window, kDuration, u"1000"));
    EXPECT_EQ(Chosen(window, kDurationPopup), 3) << "a duration not listed leaves the popup as it was";
    // Choosing an entry has to replace the edit's text even when that text, 1000 here, matches no
    // entry.
    ASSERT_TRUE(Choose(window, kDurationPopup, 5));
    EXPECT_EQ(Title(window, kDuration), u"512");
}

TEST_F(QuiravelWindowTest, RepositionOnlyTurnsTheDressingBoxesOffAndBack) {
    LoadedPlugin& plugin = StartQuiravel();
    GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Noteheads are already ticked on opening. Ticking the flag box as well makes both values 1
    // before they are turned off, so the last checks prove that the earlier state returns and not
    // just that the boxes are enabled.
    ASSERT_TRUE(SetCheck(window, kClearNoteFlag, true));
    ASSERT_TRUE(SetCheck(window, kRepositionOnly, true));
    EXPECT_FALSE(Enabled(window, kClearNoteheads));
    EXPECT_FALSE(Enabled(window, kClearNoteFlag));
    EXPECT_EQ(Value(window, kClearNoteheads), 0);
    EXPECT_EQ(Value(window, kClearNoteFlag), 0);
    ASSERT_TRUE(SetCheck(window, kRepositionOnly, false));
    EXPECT_TRUE(Enabled(window, kClearNoteheads));
    EXPECT_EQ(Value(window, kClearNoteheads), 1);
    EXPECT_EQ(Value(window, kClearNoteFlag), 1);
}

TEST_F(QuiravelWindowTest, AnotherUnitShowsTheSameLengths) {
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Typed but not yet applied: the change of unit has to carry this text over as well, not just
    // the stored lengths.
    ASSERT_TRUE(Type(window, kGap, u"24"));

    // The unit changes behind the window's back, and the next Tick is what makes the window
    // convert its lengths. An inch is 288 EVPU, so -15 / 288 shows as -0.0521 and 24 / 288 as
    // 0.0833.
    ASSERT_TRUE(Dialogs::Get().SetMeasurementUnit(document, hostdlg::kUnitInches));
    ASSERT_TRUE(Tick(window));

    EXPECT_EQ(Title(window, kLeftH), u"-0.0521") << "-15 EVPU in inches";
    EXPECT_EQ(Title(window, kGap), u"0.0833") << "the typed 24 EVPU in inches";
    // The shown text is rounded: 0.0833 * 288 is 23.99 and -0.0521 * 288 is -15.005. The stored
    // fields must still be 24 and -15, so cutting off the fraction would lose one EVPU of the gap.
    ASSERT_TRUE(Press(window, kGo));
    EXPECT_EQ(StoredField(6), std::optional<int16_t>(-15)) << "left horizontal offset";
    EXPECT_EQ(StoredField(18), std::optional<int16_t>(24)) << "gap";
}

// The duration and the lengths go into 16-bit words of the options: a number they cannot hold is
// refused with the range message at Go, close and save settings; nothing is applied or stored and
// the window stays (66560 was held to 32767, or would wrap round to 1024, the grace notes'
// duration). Numbers in range are taken.
TEST_F(QuiravelWindowTest, TypedNumbersBeyondTheirFieldsAreRefusedAndNeverStored) {
    struct Row {
        int16_t item;
        std::u16string typed;
    };
    // One row for each of the seven number edits. The range is -32768 to 32767, so -32769 and
    // 32768 are the nearest numbers outside it, and the others lie well beyond. 66560 is 65536 +
    // 1024.
    const Row rows[] = {
        {kDuration, u"66560"}, {kLeftH, u"40000"}, {kLeftV, u"-32769"},   {kRightH, u"99999"},
        {kRightV, u"-99999"},  {kGap, u"-40000"},  {kExtraGap, u"32768"},
    };
    // Returns the whole stored value or none, so the comparison further down also holds when
    // nothing had been stored before the first row.
    const auto storedOptions = [] {
        platform::prefs::ResetForTesting();
        return platform::prefs::CopyValue("ZECF22100 Quiravel", "org.tavi.plugins");
    };
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    const nlohmann::json before = simhost::DocumentJson(document);
    const auto options = storedOptions();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        // The text is put back at the end of the row. Otherwise the bad number of one row would
        // still be there in the next, and its refusal would hide whether the next edit is checked
        // at all.
        const std::u16string shown = Title(window, row.item);
        ASSERT_TRUE(Type(window, row.item, row.typed));
        // Alerts add up over the whole test, so each row compares just those raised after this
        // count.
        const size_t alertsBefore = simhost::Host::Get().Alerts().size();
        // Each of the three buttons has to refuse by itself, which gives three equal alerts in a
        // row. Close is among them, so the window has to be still open for the next button and the
        // next row.
        for (const int16_t button : {kGo, kClose, kSaveSettings})
            ASSERT_TRUE(Press(window, button));
        const std::vector<std::string> alerts = AlertTexts();
        EXPECT_EQ(std::vector<std::string>(alerts.begin() + long(alertsBefore), alerts.end()),
                  std::vector<std::string>(3, "Enter a number from -32768 to 32767."));
        ASSERT_TRUE(Dialogs::Get().IsOpen(window));
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
        EXPECT_EQ(storedOptions(), options);
        ASSERT_TRUE(Type(window, row.item, shown));
    }
    const size_t alertsBefore = simhost::Host::Get().Alerts().size();
    ASSERT_TRUE(Type(window, kDuration, u"1024"));
    // The lowest number the field can hold, taken together with the usual duration to show that
    // the limit itself is accepted.
    ASSERT_TRUE(Type(window, kGap, u"-32768"));
    ASSERT_TRUE(Press(window, kGo));
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), alertsBefore);
    EXPECT_EQ(StoredField(32), std::optional<int16_t>(1024)) << "duration";
    EXPECT_EQ(StoredField(18), std::optional<int16_t>(-32768)) << "gap";
    EXPECT_NE(GraceOffset(document), 0) << "the grace note was moved";
}

TEST_F(QuiravelWindowTest, GoAppliesTheTypedCharacters) {
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The window reads this as hexadecimal and takes the one character U+E0F5; in plain mode it
    // would be the number sign.
    ASSERT_TRUE(Type(window, kLeftChar, u"#e0f5"));
    ASSERT_TRUE(Press(window, kGo));
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
    EXPECT_NE(GraceOffset(document), 0) << "moved right of its main note";
    // The apply linked the definitions it made: the buttons show them.
    EXPECT_EQ(Title(window, kLeftLink), u"Unlink");
    // With the same main and flipped character the text is a quote, the character, a quote and a
    // space, four units, followed by the definition's number in brackets. The number depends on
    // the document, so it is left out of the comparison.
    const std::u16string shown = Title(window, kLeftValue);
    EXPECT_EQ(shown.substr(0, 4), u"'\uE0F5' ") << std::string(shown.begin(), shown.end());
}

TEST_F(QuiravelWindowTest, ATypedNumberThatIsNoCharacterKeepsThePreviousOne) {
    LoadedPlugin& plugin = StartQuiravel();
    GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Each text fails for its own reason: above the last code point 0x10FFFF, a surrogate, and
    // twice more than six digits, once with a value that would be a valid character without its
    // leading zeros.
    for (const std::u16string text : {u"#110000", u"#d800", u"#0000e0f5", u"#ffffffff"}) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // The go before linked the definition it made: unlinked, the character is read again.
        if (Title(window, kLeftLink) == u"Unlink") {
            // While the parenthesis is linked its character edit is disabled, so the typing below
            // would have no edit to go to.
            ASSERT_TRUE(Press(window, kLeftLink));
        }
        ASSERT_TRUE(Type(window, kLeftChar, text));
        ASSERT_TRUE(Press(window, kGo));
        // The left character is the 32-bit field at offset 2: '(' still.
        EXPECT_EQ(StoredField(2), std::optional<int16_t>('('));
        // The upper half of the same 32-bit field. '(' is 0x28 and leaves it 0, whereas a stored
        // 0x110000 would show 0x11 here.
        EXPECT_EQ(StoredField(4), std::optional<int16_t>(0));
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
    }
}

TEST_F(QuiravelWindowTest, ALinkButtonUnlinksAndLinksAPickedDefinition) {
    LoadedPlugin& plugin = StartQuiravel();
    GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kLeftChar, u"#e0f5"));
    ASSERT_TRUE(Press(window, kGo)); // makes and links the definitions
    ASSERT_EQ(Title(window, kLeftLink), u"Unlink");
    // Kept for the end of the test: it contains the definition's number, so equal text after
    // relinking means the same definition.
    const std::u16string linkedText = Title(window, kLeftValue);
    EXPECT_FALSE(Enabled(window, kLeftChar));

    // Unlinking empties the value text and opens the character edit again, but the button
    // remembers the number, as the picker shows next.
    ASSERT_TRUE(Press(window, kLeftLink));
    EXPECT_EQ(Title(window, kLeftLink), u"Link...");
    EXPECT_EQ(Title(window, kLeftValue), u"");
    EXPECT_TRUE(Enabled(window, kLeftChar));

    simhost::Host& host = simhost::Host::Get();
    ASSERT_TRUE(Press(window, kLeftLink)); // nothing scripted: the picker is cancelled
    ASSERT_EQ(host.PickerCalls().size(), 1u);
    // The picker's starting number is the definition just unlinked. The test has no other way to
    // know it and answers with it further down.
    const uint16_t number = host.PickerCalls()[0].idIn;
    EXPECT_NE(number, 0) << "the picker starts on the number last shown";
    EXPECT_EQ(Title(window, kLeftLink), u"Link...");

    // No articulation has the number 999. The failed read must leave the button unlinked instead
    // of linking a number without a definition.
    host.PushPickerAnswer({.ok = true, .id = 999, .category = 0});
    ASSERT_TRUE(Press(window, kLeftLink));
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"The chosen articulation could not be read."});
    EXPECT_EQ(Title(window, kLeftLink), u"Link...");

    // Answers are queued before the press because the picker takes its answer while the button is
    // being pressed.
    host.PushPickerAnswer({.ok = true, .id = number, .category = 0});
    ASSERT_TRUE(Press(window, kLeftLink));
    EXPECT_EQ(Title(window, kLeftLink), u"Unlink");
    EXPECT_EQ(Title(window, kLeftValue), linkedText);
    // The edit shows the character of the linked definition, written as a number since it lies
    // above 255.
    EXPECT_EQ(Title(window, kLeftChar), u"#e0f5");
    EXPECT_FALSE(Enabled(window, kLeftChar));
}

TEST_F(QuiravelWindowTest, ClosingWithoutLinksInADocumentWithoutARecordStoresNothing) {
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // Taken after the window has opened, so that the comparison covers what closing does and
    // nothing earlier.
    const nlohmann::json before = simhost::DocumentJson(document);
    ASSERT_TRUE(Press(window, kClose));
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

TEST_F(QuiravelWindowTest, ClosingWithOnlyOneParenthesisLinkedKeepsThatLink) {
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();
    PutTemplateCategory(document);
    // A manual definition of ')' the user links to the right parenthesis; the document holds no
    // record of links yet.
    EDTArticulationDefinition25_6 definition{};
    // Just the main character is set, and the record is stored as number 1, the number the picker
    // answers with.
    definition.mainChar = ')';
    std::vector<uint8_t> bytes(sizeof definition);
    std::memcpy(bytes.data(), &definition, sizeof definition);
    ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::ArticulationDefinition, EDataID{{1, 0, 0, 0}}, bytes));
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    simhost::Host::Get().PushPickerAnswer({.ok = true, .id = 1, .category = 0});
    ASSERT_TRUE(Press(window, kRightLink));
    ASSERT_EQ(Title(window, kRightLink), u"Unlink");
    ASSERT_EQ(Title(window, kLeftLink), u"Link...");
    // The first record kept in the document asks to make its marking category.
    Dialogs::Get().User().In(kQuestionDialog).Press(kGo);

    ASSERT_TRUE(Press(window, kClose));

    // The scripted answer is used up only when the question is really asked, so an empty script
    // shows that closing went on to make the record.
    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the record was stored";
    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The reopened window reads both links from the document's record: the right one with its
    // number, the left one still unlinked.
    EXPECT_EQ(Title(window, kRightLink), u"Unlink");
    EXPECT_EQ(Title(window, kLeftLink), u"Link...");
}

TEST_F(QuiravelWindowTest, ClosingShowsALinkRecordThatCannotBeStored) {
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();
    PutTemplateCategory(document);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The first record kept in the document asks to make its marking category.
    Dialogs::Get().User().In(kQuestionDialog).Press(kGo);
    // This go must succeed completely. It leaves a stored record and its category behind, so the
    // close below has a record to rewrite and asks no question.
    ASSERT_TRUE(Press(window, kGo)); // makes, links and stores the definitions
    ASSERT_TRUE(Dialogs::Get().User().Empty()) << "the category question was asked";
    ASSERT_EQ(Title(window, kLeftLink), u"Unlink");
    ASSERT_TRUE(AlertTexts().empty());
    ASSERT_TRUE(Press(window, kLeftLink)); // unlinked: closing stores 0 for it
    // Unlinking changes the window and not yet the document; the record in this picture still
    // names the left definition, and the failed store has to leave it that way.
    const nlohmann::json before = simhost::DocumentJson(document);
    simhost::Host::Get().FailCall("FX_SaveEData");

    ASSERT_TRUE(Press(window, kClose));

    // The fault is lifted before the results are read, so that the checks themselves do not run
    // into it.
    simhost::Host::Get().ClearFaults();
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    EXPECT_EQ(AlertTexts().size(), 1u) << "the failed store is shown before the window goes";
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

// The spacing marker goes only where its definition is not assigned yet on that staff and
// measure, whether an earlier run or the user put it there; Go again changes nothing at all.
TEST_F(QuiravelWindowTest, TheSpacingMarkerIsPlacedOnlyWhereNoneIsAssignedAndGoAgainChangesNothing) {
    struct Row {
        const char* sentence;
        bool userAssigned;
    };
    const Row rows[] = {{"none assigned before", false}, {"one the user assigned on beat 2", true}};
    LoadedPlugin& plugin = StartQuiravel();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t document = GraceScore();
        PutTemplateCategory(document);
        PutSpacingMarker(document);
        // 1024 EDU is one quarter note, so this is beat 2, away from the grace note on beat 1.
        if (row.userAssigned) AssignSpacingMarker(document, 1024);
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(SetCheck(window, kPlaceMarker, true));
        // The first record kept in the document asks to make its marking category.
        Dialogs::Get().User().In(kQuestionDialog).Press(kGo);

        ASSERT_TRUE(Press(window, kGo));

        EXPECT_NE(GraceOffset(document), 0) << "the run went through";
        EXPECT_EQ(SpacingMarkers(document), 1u);
        if (row.userAssigned) {
            // The user's assignment is still at index 0 with its own position. Together with the
            // count of one this shows that it was neither moved nor replaced nor joined by a
            // second.
            const auto kept =
                score_records::Get<MyExpressionAssign>(document, tag::ScoreExpr, score_records::Key(1, 0));
            EXPECT_EQ(kept.eduPosLow, 1024) << "the user's marker is the one";
        }
        // The picture is taken after the first go, which does change the document: it makes the
        // definitions, the category and the record and moves the note. From then on nothing may
        // differ.
        const nlohmann::json once = simhost::DocumentJson(document);

        ASSERT_TRUE(Press(window, kGo));

        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), once);
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
        ASSERT_TRUE(Press(window, kClose));
        simhost::Host::Get().CloseDocument(document);
    }
}

TEST_F(QuiravelWindowTest, ASpacingMarkerWithoutACategoryIsPlacedWithoutAnAlert) {
    struct Row {
        const char* sentence;
        uint16_t category;
    };
    // The document is given category 4 as its template, so neither 0 nor 9 leads to the marker's
    // category. The marker must be placed all the same and without a message.
    const Row rows[] = {{"category 0", 0}, {"a category the document lacks", 9}};
    LoadedPlugin& plugin = StartQuiravel();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t document = GraceScore();
        PutTemplateCategory(document);
        PutSpacingMarker(document, row.category);
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(SetCheck(window, kPlaceMarker, true));
        // The first record kept in the document asks to make its marking category.
        Dialogs::Get().User().In(kQuestionDialog).Press(kGo);

        ASSERT_TRUE(Press(window, kGo));

        EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
        EXPECT_NE(GraceOffset(document), 0) << "the run went through";
        EXPECT_EQ(SpacingMarkers(document), 1u);
        ASSERT_TRUE(Press(window, kClose));
        // Closed at the end of the row, so that the next row works on its own new score.
        simhost::Host::Get().CloseDocument(document);
    }
}

TEST_F(QuiravelWindowTest, ClosingKeepsTheOffsetsTypedSinceTheLastGo) {
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();
    PutTemplateCategory(document);
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    // The first record kept in the document asks to make its marking category.
    Dialogs::Get().User().In(kQuestionDialog).Press(kGo);
    ASSERT_TRUE(Press(window, kGo)); // links the definitions and keeps them in the document
    // The left horizontal offset is at 4 in the document's record but at 6 in the options; the two
    // layouts differ and their offsets cannot be exchanged.
    ASSERT_EQ(RecordField(document, 4), std::optional<int16_t>(-15)) << "the left offset Go kept";
    // Typed after the last go, so at this point neither the options nor the record know the -30;
    // closing has to write it to both.
    ASSERT_TRUE(Type(window, kLeftH, u"-30"));

    ASSERT_TRUE(Press(window, kClose));

    ASSERT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    EXPECT_EQ(StoredField(6), std::optional<int16_t>(-30)) << "the options keep the typed offset";
    EXPECT_EQ(RecordField(document, 4), std::optional<int16_t>(-30)) << "and so does the document's record";
    // Shown again when the window opens.
    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window, kLeftH), u"-30");
}

TEST_F(QuiravelWindowTest, ClosingWithoutADocumentKeepsTheTypedOffsetsAndOpensNoEdit) {
    LoadedPlugin& plugin = StartQuiravel();
    const int16_t document = GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kGo));
    ASSERT_EQ(Title(window, kLeftLink), u"Unlink");
    // The document goes away while the window still shows its links, so at closing there are links
    // but no document to keep them in.
    simhost::Host::Get().CloseDocument(document);
    ASSERT_TRUE(Type(window, kRightV, u"-12"));
    // Counted just before the close, since the go above opened edits of its own. An unchanged
    // count means that closing did not start one.
    const size_t edits = simhost::Host::Get().CallCount("FX_StartFinaleEdit_UTF16");

    ASSERT_TRUE(Press(window, kClose));

    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
    EXPECT_EQ(simhost::Host::Get().CallCount("FX_StartFinaleEdit_UTF16"), edits);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
    EXPECT_EQ(StoredField(16), std::optional<int16_t>(-12)) << "the options keep the typed offset";
}

TEST_F(QuiravelWindowTest, ADocumentWithoutARecordShowsNoLinksOfTheDocumentSeenBefore) {
    LoadedPlugin& plugin = StartQuiravel();
    GraceScore();
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kGo));
    ASSERT_EQ(Title(window, kLeftLink), u"Unlink");
    const int16_t other = GraceScore();
    // Definition numbers mean something in their own document only. Links carried over would name
    // other articulations here, or none, so the Tick after the switch has to drop them.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentDocument(other));
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Title(window, kLeftLink), u"Link...");
    EXPECT_EQ(Title(window, kRightLink), u"Link...");
}

TEST_F(QuiravelWindowTest, LinksKeptInTheDocumentComeBackWhenTheWindowOpensAgain) {
    LoadedPlugin& plugin = StartQuiravel();
    PutTemplateCategory(GraceScore());
    OpaqueCocoaWindow* window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Type(window, kLeftChar, u"#e0f5"));
    // The first record kept in the document asks to make its marking category.
    Dialogs::Get().User().In(kQuestionDialog).Press(kGo);
    ASSERT_TRUE(Press(window, kGo)); // makes and links the definitions
    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the category question was asked";
    ASSERT_EQ(Title(window, kLeftLink), u"Unlink");
    const std::u16string linkedText = Title(window, kLeftValue);
    ASSERT_TRUE(Press(window, kClose));
    ASSERT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);

    window = OpenWindow(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window, kLeftLink), u"Unlink");
    EXPECT_EQ(Title(window, kRightLink), u"Unlink");
    // The text holds both the character and the number in brackets, so the link returned to the
    // same definition and not to a new one with the same character.
    EXPECT_EQ(Title(window, kLeftValue), linkedText);
}

TEST_F(QuiravelWindowTest, EachFailingHostCallOfGoLeavesNoOpenEditAndNoHalfChangedDocument) {
    // Go makes both parenthesis definitions, dresses and moves the grace note, places the
    // spacing marker and keeps the definitions in the document (whose category it is asked to
    // make).
    LoadedPlugin& plugin = StartQuiravel();
    // Declared outside the command because prepare sets it anew for each run, and run and finish
    // then read it through their captures.
    OpaqueCocoaWindow* window = nullptr;
    const bundle_fault_sweep::Command command{
        .prepare =
            [&] {
                const int16_t document = GraceScore();
                PutTemplateCategory(document);
                window = OpenWindow(plugin);
                // Ticking the box brings the placing of the marker into the run, so that the host
                // calls it makes can be failed too.
                EXPECT_TRUE(SetCheck(window, kPlaceMarker, true));
                Dialogs::Get().User().In(kQuestionDialog).Press(kGo);
                return std::vector<int16_t>{document};
            },
        .run = [&] { EXPECT_TRUE(Press(window, kGo)); },
        .finish =
            [&] {
                // A run that failed before the question leaves its answer unused.
                Dialogs::Get().User().Clear();
                // Depending on which call failed, the window may or may not still be there, so it
                // is closed only if it is open; left behind, it would be in the way of the next
                // prepare.
                if (Dialogs::Get().IsOpen(window)) {
                    EXPECT_TRUE(Press(window, kClose));
                }
            },
    };
    EXPECT_GT(bundle_fault_sweep::Sweep(command), 0);
}

TEST_F(QuiravelWindowTest, EachFailingHostCallOfCloseLeavesNoOpenEditAndNoHalfChangedDocument) {
    // After a go that kept the links in the document, the left one is unlinked: closing stores
    // the changed record.
    LoadedPlugin& plugin = StartQuiravel();
    OpaqueCocoaWindow* window = nullptr;
    const bundle_fault_sweep::Command command{
        .prepare =
            [&] {
                const int16_t document = GraceScore();
                PutTemplateCategory(document);
                window = OpenWindow(plugin);
                // The go belongs to the preparation: it makes the links and the record and uses up
                // the answer to the category question, so run consists of the close alone.
                Dialogs::Get().User().In(kQuestionDialog).Press(kGo);
                EXPECT_TRUE(Press(window, kGo));
                // Without this change the window's links would equal the stored ones, and closing
                // would have no changed record to write.
                EXPECT_TRUE(Press(window, kLeftLink));
                return std::vector<int16_t>{document};
            },
        .run = [&] { EXPECT_TRUE(Press(window, kClose)); },
        .finish =
            [&] {
                // A close that was stopped by the failure leaves the window open; this second one
                // clears it away before the next run.
                if (Dialogs::Get().IsOpen(window)) {
                    EXPECT_TRUE(Press(window, kClose));
                }
            },
    };
    EXPECT_GT(bundle_fault_sweep::Sweep(command), 0);
}

} // namespace
} // namespace bundletest
