// The dialog item helpers on the items of a dialog shown by the simulated host: values and their
// rounding, percentages, radio groups, captions, label and edit layout, button widths, popups and
// lists.
#include "DialogTestSupport.h"

#include "host/functions.h"
#include "host/rect.h"
#include "markings/TaviFont.h"
#include "platform/text.h"
#include "platform/view.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/TaviEditRange.h"
#include "runtime/TaviUtil.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace dialogtest;
namespace ui = platform::ui;

namespace {

// 1 OK, 2 Cancel, 3 group box at (20, 10)-(200, 100) holding 4 an edit at (15, 30)-(95, 50), 5 a
// label outside the box.
constexpr twobyte kGroupDialog = 21202;

// Opens one dialog before a test body runs and hands its window to the helpers below, which set
// and read items through TaviUtil or the host's own calls. Tests change texts, sizes and states
// freely, because the dialog and its window belong to a single test. Rectangles from Rect are in
// top, left, bottom, right order, unlike the host order used by DialogItemRectsTest.
class DialogItemsTest : public DialogTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, and the dialog is opened on top of it; TearDown undoes
        // the two steps in reverse.
        DialogTest::SetUp();
        open = std::make_unique<OpenDialog>(plugIn);
        window = open->Window();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs its helpers on
        // a null window. TearDown still runs.
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // Releases the dialog while the base fixture is still in place; leaving it to the member's
        // destructor would put that after the base TearDown.
        open.reset();
        DialogTest::TearDown();
    }

    void SetText(twobyte item, const std::u16string& text) {
        TaviUtil::ZEPH_SetCtrlCaption(window, item, U(text.c_str()));
    }
    // Returns a copy of the caption, so nothing points into the local buffer after the call.
    // Captions of 2048 units or more would not fit whole; the longest set in these tests has 1500.
    std::u16string Text(twobyte item) {
        eUniChar16 text[2048];
        return Read(TaviUtil::ZEPH_GetCtrlCaption(window, item, text, 2048));
    }
    // Starts from a zeroed rectangle, so a lookup that writes nothing would give zeros and not
    // leftover stack contents.
    CocoaGlue_Rect Rect(twobyte item) {
        CocoaGlue_Rect rect{};
        TaviUtil::GetDlgItemRect_MAC(window, item, rect);
        return rect;
    }
    static int Width(const CocoaGlue_Rect& rect) { return rect.right - rect.left; }
    static int Height(const CocoaGlue_Rect& rect) { return rect.bottom - rect.top; }
    // Reads the button straight from the host, so the radio tests do not rely on the TaviUtil
    // functions they check.
    twobyte Radio(twobyte item) {
        return static_cast<twobyte>(FX_GetDlgItemVal(window, item, hostdlg::kValueRadio, kHostInterfaceVersion));
    }
    void SetRadio(twobyte item, int value) {
        FX_SetDlgItemVal(window, item, hostdlg::kValueRadio, value, kHostInterfaceVersion);
    }
    // Counts over the whole call log. A test that wants the calls of one step has to clear the log
    // just before it.
    size_t CallsTo(const char* function) {
        const auto& log = simhost::Host::Get().CallLog();
        return size_t(
            std::count_if(log.begin(), log.end(), [&](const auto& call) { return call.function == function; }));
    }

    std::unique_ptr<OpenDialog> open;
    OpaqueCocoaWindow* window = nullptr;
};

// With no document open the typed number is taken as EVPU directly, and EFIX is 64 times as fine.
// Both are rounded from the typed number itself, not one from the other.
TEST_F(DialogItemsTest, LengthsAreRoundedHalfAwayFromZero) {
    struct Row {
        const char16_t* text;
        fourbyte evpu;
        fourbyte efix;
        double number;
    };
    // 2.4 gives 2 EVPU but 2.4 * 64 = 153.6, so 154 EFIX; 0.01 gives 0 EVPU yet 0.64 rounds to 1
    // EFIX. Halves move away from zero on both sides: 2.5 to 3, -2.5 to -3. The last row is too
    // big for 32 bits and stops at 0x7FFFFFFF in both, while the floating value keeps it in full.
    const Row rows[] = {
        {u"2.5", 3, 160, 2.5},    {u"-2.5", -3, -160, -2.5}, {u"2.4", 2, 154, 2.4},
        {u"-0.5", -1, -32, -0.5}, {u"0.01", 0, 1, 0.01},     {u"99999999999", 0x7FFFFFFF, 0x7FFFFFFF, 99999999999.0},
    };
    for (const Row& row : rows) {
        SetText(kEdit, row.text);
        EXPECT_EQ(TaviUtil::ZEPH_GetDlgItemEVPUVal(window, kEdit), row.evpu) << Text(kEdit).size();
        EXPECT_EQ(TaviUtil::ZEPH_GetDlgItemEFIXVal(window, kEdit), row.efix);
        EXPECT_DOUBLE_EQ(TaviUtil::ZEPH_GetDlgItemFloatVal(window, kEdit), row.number);
    }
}

TEST_F(DialogItemsTest, LengthsFollowTheDocumentsUnit) {
    // Has to come before the document is created, since from then on a document supplies the unit.
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentMeasUnits(), 0) << "no document";
    const int16_t document = simhost::Host::Get().NewDocument("Units");
    ASSERT_TRUE(Service().SetMeasurementUnit(document, hostdlg::kUnitInches));
    EXPECT_EQ(TaviUtil::ZEPH_GetCurrentMeasUnits(), hostdlg::kUnitInches);
    SetText(kEdit, u"1.5");
    // An inch is 288 EVPU, so 1.5 * 288 = 432. The same text without a document would have been
    // rounded to 2.
    EXPECT_EQ(TaviUtil::ZEPH_GetDlgItemEVPUVal(window, kEdit), 432) << "1.5 inches";
}

// Checks the typed number against limits given in EVPU or as plain whole numbers, and the message
// shown on refusal. For lengths, the limits in the message are converted into the document's unit.
TEST_F(DialogItemsTest, EditRangesRefuseNumbersOutsideThemWithTheRangeMessage) {
    const int16_t document = simhost::Host::Get().NewDocument("Units");
    // The flag length chooses how the text is read: as a measure in the current unit, or as a
    // plain whole number that ignores the unit.
    struct Row {
        const char16_t* text;
        int16_t unit;
        bool length;
        bool held;
        const char* message; // shown when refused
    };
    // Lengths are rounded to whole EVPU before they are compared. A point is 4 EVPU, so 8191.8
    // becomes 32767.2 and is held as 32767, while 8191.9 becomes 32767.6, rounds to 32768 and is
    // refused. In inches 113.77 * 288 = 32765.76 is held and 114 * 288 = 32832 is not. The message
    // limits come from the same factors: 32767 / 4 = 8191.75 and 32767 / 288 = 113.7743.
    const Row rows[] = {
        {u"32767", hostdlg::kUnitEVPU, false, true, ""},
        {u"32767.9", hostdlg::kUnitEVPU, false, true, ""}, // a whole number is cut toward zero
        {u"32768", hostdlg::kUnitEVPU, false, false, "Enter a number from -32768 to 32767."},
        {u"-99999999999", hostdlg::kUnitEVPU, false, false, "Enter a number from -32768 to 32767."},
        {u"abc", hostdlg::kUnitEVPU, false, true, ""},                                           // no number reads as 0
        {u"8191.8", hostdlg::kUnitPoints, true, true, ""},                                       // 32767.2 EVPU
        {u"8191.9", hostdlg::kUnitPoints, true, false, "Enter a number from -8192 to 8191.75."}, // 32767.6 EVPU
        {u"113.77", hostdlg::kUnitInches, true, true, ""},
        {u"114", hostdlg::kUnitInches, true, false, "Enter a number from -113.7778 to 113.7743."},
        {u"-8192.5", hostdlg::kUnitPoints, true, false, "Enter a number from -8192 to 8191.75."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(platform::text::Utf16ToUtf8(row.text).value_or("?"));
        // The unit is changed before the text is set and checked, so the number is both typed and
        // judged in the row's unit.
        ASSERT_TRUE(Service().SetMeasurementUnit(document, row.unit));
        SetText(kEdit, row.text);
        // Two ranges show that the whole list is checked: the first edit holds 5, within 0 to 10,
        // so a refusal can come from kEdit alone.
        const TaviEditRange ranges[] = {{kLabelEdit, 0, 10}, {kEdit, -32768, 32767, row.length}};
        SetText(kLabelEdit, u"5");
        // Alerts pile up over the rows of the loop, so the test compares with the count from just
        // before the check and not with a fixed number.
        const size_t alertsBefore = simhost::Host::Get().Alerts().size();
        EXPECT_EQ(TaviEditRange::AllHeld(window, ranges), row.held ? 1 : 0);
        const auto& alerts = simhost::Host::Get().Alerts();
        if (row.held) {
            EXPECT_EQ(alerts.size(), alertsBefore);
            continue;
        }
        // Stops the test when no alert came, because back() on an empty list is undefined.
        ASSERT_EQ(alerts.size(), alertsBefore + 1);
        EXPECT_EQ(platform::text::Utf16ToUtf8(alerts.back().text).value_or("?"), row.message);
        // A refusal also moves the focus to the edit at fault, ready for the user to correct it.
        EXPECT_EQ(Service().FocusedItem(window), kEdit);
    }
}

// A measure box holds the measure its text names: a text naming none (a number beyond any measure,
// letters, nothing) is refused like a number outside the range, not read as the measure shown before.
TEST_F(DialogItemsTest, MeasureRangesRefuseTextsNamingNoMeasureInRange) {
    simhost::Host::Get().NewDocument("Measures");
    struct Row {
        const char16_t* text;
        bool held;
    };
    // With or without the leading #, the number has to lie in 1 to 32767: #1 and #32767 are the
    // two ends that are still held, and #0 and 0 fall just below. Letters and an empty text are
    // refused here, whereas the plain range above reads letters as 0.
    const Row rows[] = {
        {u"12", true},   {u"#32767", true}, {u"#1", true},  {u"100000", false},
        {u"abc", false}, {u"", false},      {u"#0", false}, {u"0", false},
    };
    // Named initializers leave the length flag at its default, so the measure flag alone decides
    // how the text is read.
    const TaviEditRange ranges[] = {{.item = kEdit, .low = 1, .high = 32767, .measure = true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(platform::text::Utf16ToUtf8(row.text).value_or("?"));
        SetText(kEdit, row.text);
        const size_t alertsBefore = simhost::Host::Get().Alerts().size();
        EXPECT_EQ(TaviEditRange::AllHeld(window, ranges), row.held ? 1 : 0);
        const auto& alerts = simhost::Host::Get().Alerts();
        // Exactly one alert for a refused text and none for a held one; being fatal, it also
        // guards the back() below.
        ASSERT_EQ(alerts.size(), alertsBefore + (row.held ? 0 : 1));
        if (!row.held) {
            EXPECT_EQ(platform::text::Utf16ToUtf8(alerts.back().text).value_or("?"), "Enter a number from 1 to 32767.");
        }
    }
}

// The text is part / whole * 100, rounded to two decimals, with trailing zeros and a bare decimal
// point dropped.
TEST_F(DialogItemsTest, PercentagesAreWrittenWithoutTrailingZeros) {
    struct Row {
        double whole;
        twobyte part;
        std::u16string text;
    };
    // 1 of 3 gives 33.33 and 2 of 3 rounds up to 66.67, while 1 of 8 is 12.5 and not 12.50. A
    // whole of 0 writes 0 where a division would have no result, and a negative whole keeps its
    // sign: 1 of -4 is -25.
    const Row rows[] = {
        {200, 50, u"25"}, {3, 1, u"33.33"}, {8, 1, u"12.5"}, {0, 5, u"0"}, {-4, 1, u"-25"}, {3, 2, u"66.67"},
    };
    for (const Row& row : rows) {
        TaviUtil::ZEPH_SetDlgItemPct(window, kEdit, row.whole, row.part);
        EXPECT_EQ(Text(kEdit), row.text) << row.whole << " " << row.part;
    }
}

// The reverse direction: the typed percentage of the whole, rounded half away from zero to a whole
// number.
TEST_F(DialogItemsTest, PercentagesAreReadFromTheLeadingNumber) {
    struct Row {
        const char16_t* text;
        double whole;
        fourbyte part;
    };
    // -25 percent of 10 is -2.5 and becomes -3. Leading blanks, a missing zero before the point
    // and a percent sign after the number are accepted. Reading stops at the e of 1e2, which makes
    // it 1 percent of 100 and so 1; taken as an exponent it would give 100. Text without a number
    // counts as 0.
    const Row rows[] = {
        {u"12.5%", 200, 25}, {u"abc", 200, 0}, {u" 50", 10, 5}, {u"-25", 10, -3}, {u".5", 1000, 5}, {u"1e2", 100, 1},
    };
    for (const Row& row : rows) {
        SetText(kEdit, row.text);
        EXPECT_EQ(TaviUtil::ZEPH_GetDlgItemPct(window, kEdit, row.whole), row.part) << Read(U(row.text)).size();
    }
}

// Without force the call leaves the group as it was, even when no button is on; with force the new
// button goes on and the old one goes off.
TEST_F(DialogItemsTest, RadioButtonsAreSetOnlyWhenForcedOrAlreadyOn) {
    struct Row {
        twobyte on; // the button on before (0: none)
        twobyte item;
        twobyte force;
        twobyte after; // the button on afterwards (0: none)
    };
    for (const Row& row : {Row{0, 11, 0, 0}, Row{10, 11, 0, 10}, Row{10, 11, 1, 11}, Row{11, 11, 0, 11}}) {
        // Puts the whole group into a known state, since the previous row left its own selection
        // behind. An on value of 0 matches no item and turns all three off.
        for (twobyte item = 10; item <= 12; ++item)
            SetRadio(item, item == row.on);
        TaviUtil::ZEPH_SetRadioButton(window, row.item, 10, 12, row.force);
        // Looks at the whole group and not just the wanted button, so a second button left on
        // would be noticed.
        for (twobyte item = 10; item <= 12; ++item)
            EXPECT_EQ(Radio(item), item == row.after) << row.on << " " << row.item << " " << row.force;
    }
}

// The value is the distance from the first button of the group, or -1 when no button that counts
// is on.
TEST_F(DialogItemsTest, RadioValuePassesOverTheSkippedButton) {
    struct Row {
        twobyte on;
        twobyte skip;
        twobyte value;
    };
    // Skipping a button does not renumber the others: with 10 skipped, button 12 still gives 12 -
    // 10 = 2. The cast is needed because 0x8000 | 10 is beyond a signed 16-bit value, and braces
    // reject such a constant as narrowing.
    const Row rows[] = {
        {10, 10, -1},                               // the first is on but skipped
        {10, static_cast<twobyte>(0x8000 | 10), 0}, // bit 0x8000: nothing is skipped
        {12, 10, 2},
        {0, 0, -1},
    };
    for (const Row& row : rows) {
        for (twobyte item = 10; item <= 12; ++item)
            SetRadio(item, item == row.on);
        EXPECT_EQ(TaviUtil::ZEPH_GetRadioButtonVal(window, 10, 12, row.skip), row.value) << row.on << " " << row.skip;
    }
}

TEST_F(DialogItemsTest, CaptionsAreReadIntoTheirBuffers) {
    SetText(kLabelEdit, u"Grüße");
    // The x marks show whether a call wrote to the buffer at all, which an empty result could not
    // tell apart from no write.
    eUniChar16 text[4] = {'x', 'x', 'x', 'x'};
    TaviUtil::ZEPH_GetCtrlCaption(window, kLabelEdit, text, 0);
    EXPECT_EQ(text[0], 'x') << "a size of 0 writes nothing";
    TaviUtil::ZEPH_GetCtrlCaption(window, kLabelEdit, text, -5);
    EXPECT_EQ(text[0], 'x');
    // Four units hold three characters and the terminator, so the caption is cut after the third.
    EXPECT_EQ(Read(TaviUtil::ZEPH_GetCtrlCaption(window, kLabelEdit, text, 4)), u"Grü");
    EXPECT_EQ(Read(TaviUtil::ZEPH_GetCtrlCaption(window, 99, text, 4)), u"") << "a missing item reads empty";

    char utf8[5] = {'y', 0};
    TaviUtil::ZEPH_GetCtrlCaption_UTF8(window, kLabelEdit, utf8, 0);
    EXPECT_EQ(utf8[0], 'y');
    // Five bytes hold G, r, the two bytes of ü and the terminator. The size counts bytes here, not
    // characters.
    EXPECT_STREQ(TaviUtil::ZEPH_GetCtrlCaption_UTF8(window, kLabelEdit, utf8, 5), "Grü");
    TaviUtil::ZEPH_SetCtrlCaption_UTF8(window, kLabelEdit, "Straße");
    EXPECT_EQ(Text(kLabelEdit), u"Straße");

    // A caption longer than the length functions can count: they stop at 1023 and 1022 and do not
    // report 1500. The two limits differ by one, so the functions cannot be swapped for each other
    // on long texts.
    SetText(kLabelEdit, std::u16string(1500, u'n'));
    EXPECT_EQ(TaviUtil::ZEPH_GetDlgStringLength(window, kLabelEdit), 1023);
    EXPECT_EQ(TaviUtil::ZEPH_GetDlgItemStrlen(window, kLabelEdit), 1022);
}

TEST_F(DialogItemsTest, ItemAttributesShowHideAndRetitle) {
    // The last argument hides the item when it is 1 and shows it when it is 0; the string is
    // loaded in the same call, so an item can be given its text while hidden.
    TaviUtil::ZEPH_SetDlgItemAttributes(window, kLabel, 20001, 1);
    EXPECT_TRUE(ui::ViewHidden(Item(window, kLabel)));
    EXPECT_EQ(Text(kLabel), u"Yes");
    TaviUtil::ZEPH_SetDlgItemAttributes(window, kLabel, -1, 0);
    EXPECT_FALSE(ui::ViewHidden(Item(window, kLabel)));
    EXPECT_EQ(Text(kLabel), u"Yes") << "no string id: the text stays";
}

TEST_F(DialogItemsTest, LabelsFitTheirTextAndAnUnchangedTextIsLeftAlone) {
    TaviUtil::ZEPH_SetLabelStringID(window, kLabel, 20086);
    EXPECT_EQ(Text(kLabel), u"Spaces");
    // The 5 is the room added to the measured caption. The aligned pairs below give their labels
    // the same addition.
    EXPECT_EQ(Width(Rect(kLabel)), TaviUtil::ZEPH_GetCtrlCaptionWidth(window, kLabel) + 5);
    EXPECT_FALSE(ui::ViewHidden(Item(window, kLabel)));

    // Cleared so that the counts below cover just the two label changes and not the calls made
    // while the dialog was set up.
    simhost::Host::Get().ClearCallLog();
    TaviUtil::ZEPH_SetLabelString(window, kLabel, U(u"Spaces"));
    // An unchanged text leads to no hiding and showing at all, which spares the label a needless
    // redraw.
    EXPECT_EQ(CallsTo("FX_ShowHideDlgItem"), 0u);
    TaviUtil::ZEPH_SetLabelString(window, kLabel, U(u"Centimeters"));
    EXPECT_EQ(CallsTo("FX_ShowHideDlgItem"), 2u) << "hidden while it changes, then shown";
    EXPECT_EQ(Width(Rect(kLabel)), TaviUtil::ZEPH_GetDlgItemStringWidth(window, kLabel, U(u"Centimeters")) + 5);
}

TEST_F(DialogItemsTest, LabelEditPairsSitSideBySide) {
    // Puts the focus on another edit first; otherwise finding it on kLabelEdit afterwards would
    // prove nothing.
    FX_SetDlgFocus(window, kEdit, kHostInterfaceVersion);
    // Sets the label from its string id and the edit from the number, fits the label, then places
    // the edit 7 to the right of it. The edit's left edge therefore depends on the new label text.
    TaviUtil::ZEPH_SwitchLabelEditPair(window, kLabel, kLabelEdit, 20089, 42, 1);
    const CocoaGlue_Rect label = Rect(kLabel), edit = Rect(kLabelEdit);
    EXPECT_EQ(Text(kLabel), u"Centimeters");
    EXPECT_EQ(edit.left, label.right + 7);
    EXPECT_EQ(edit.top, 100) << "the top stays";
    EXPECT_EQ(Text(kLabelEdit), u"42");
    EXPECT_EQ(Service().FocusedItem(window), kLabelEdit);
    EXPECT_FALSE(ui::ViewHidden(Item(window, kLabel)));
    EXPECT_FALSE(ui::ViewHidden(Item(window, kLabelEdit)));
}

TEST_F(DialogItemsTest, SizesAndPositionsKeepWhatIsNegative) {
    const CocoaGlue_Rect before = Rect(kEdit); // {40, 10, 60, 100}
    // A negative height or width means keep the present one. The first call changes just the
    // width, from 90 to 80, and the one with two negatives changes nothing.
    TaviUtil::ZEPH_SetDlgItemSize(window, kEdit, -1, 80);
    EXPECT_EQ(Rect(kEdit).top, before.top);
    EXPECT_EQ(Height(Rect(kEdit)), Height(before));
    EXPECT_EQ(Width(Rect(kEdit)), 80);
    TaviUtil::ZEPH_SetDlgItemSize(window, kEdit, -1, -1);
    EXPECT_EQ(Width(Rect(kEdit)), 80);

    // Top is negative and stays at 40. The left edge moves to 30, and with the last argument 0 the
    // width of 80 goes along, which puts the right edge at 110.
    TaviUtil::ZEPH_SetDlgItemPos(window, kEdit, -1, 30, 0);
    EXPECT_EQ(Rect(kEdit).top, 40);
    EXPECT_EQ(Rect(kEdit).left, 30);
    // With the last argument 1 the right edge is held, so moving left from 30 to 40 narrows the
    // item from 80 to 70.
    TaviUtil::ZEPH_SetDlgItemPos(window, kEdit, 50, 40, 1);
    EXPECT_EQ(Rect(kEdit).top, 50);
    EXPECT_EQ(Rect(kEdit).left, 40);
    EXPECT_EQ(Rect(kEdit).right, 110) << "the right edge stays";

    // The two amounts move the top and the bottom edge separately: 50 - 10 = 40 and 70 + 5 = 75,
    // so the height grows from 20 to 35.
    TaviUtil::ZEPH_ShiftDlgItemVerticalBy(window, kEdit, -10, 5);
    EXPECT_EQ(Rect(kEdit).top, 40);
    EXPECT_EQ(Rect(kEdit).bottom, 75);
    TaviUtil::ZEPH_ShiftDlgEnclosingItemVerticalBy(window, kEdit, "NSBox", 100, 100);
    EXPECT_EQ(Rect(kEdit).top, 40) << "no enclosing box: nothing moves";
    // The right edge at 110 plus the usual gap of 7.
    EXPECT_EQ(TaviUtil::ZEPH_DlgItemNextLeftPos(window, kEdit), 117);

    // Places the label so that it ends 7 before the edit, keeping its width of 50. Its left edge
    // comes to 40 - 7 - 50 = -17, and it is not held back at 0.
    TaviUtil::ZEPH_DlgItemPlaceBefore(window, kLabel, kEdit, 0);
    EXPECT_EQ(Rect(kLabel).right, 40 - 7);
    EXPECT_EQ(Rect(kLabel).left, 40 - 7 - 50) << "left of the window's edge if need be";
}

// The wanted width is the caption's width plus 25, and it is applied when it is more than the
// present one. For OK that is 13 + 25 = 38, under the 60 it has, so nothing changes.
TEST_F(DialogItemsTest, ButtonsGrowToTheirCaptionsAndNeverShrink) {
    const CocoaGlue_Rect ok = Rect(kOK); // 60 wide, "OK" needs 13 + 25
    TaviUtil::ZEPH_SetCmdBtnWidth(window, kOK);
    EXPECT_EQ(Width(Rect(kOK)), Width(ok));

    SetText(kOK, u"A much longer caption");
    // The shifting call grows the button to the left, which keeps a row of right-aligned buttons
    // in line; the plain call grows it to the right.
    TaviUtil::ZEPH_SetCmdBtnWidthShiftLeft(window, kOK);
    const int wanted = TaviUtil::ZEPH_GetCtrlCaptionWidth(window, kOK) + 25;
    EXPECT_EQ(Width(Rect(kOK)), wanted);
    EXPECT_EQ(Rect(kOK).right, ok.right) << "the right edge stays";

    SetText(kLabel, u"Longest caption");
    TaviUtil::ZEPH_SetCmdBtnWidth(window, kLabel);
    EXPECT_EQ(Rect(kLabel).left, 10) << "without the shift the left edge stays";
}

TEST_F(DialogItemsTest, AlignedPairsShareOneColumn) {
    SetText(kLabel, u"Short");
    SetText(kBox, u"A longer label");
    // The 3 is the number of label and edit pairs that follow. The last pair has 0 as its label,
    // and its edit still joins the common column.
    TaviUtil::ZEPH_SetDlgItemAlignedPairs(window, 0, 0, 3, kLabel, kLabelEdit, kBox, kEdit, 0, 9);
    const int labelWidth = TaviUtil::ZEPH_GetCtrlCaptionWidth(window, kBox) + 5;
    EXPECT_EQ(Width(Rect(kBox)), labelWidth);
    // Left edge of the labels at 10, the widest label's width, then the gap of 7 before the edits.
    const int column = 10 + labelWidth + 7;
    // The cast gives the braced list a single element type, which the loop needs to deduce it.
    for (twobyte edit : {kLabelEdit, kEdit, twobyte(9)})
        EXPECT_EQ(Rect(edit).left, column) << edit;

    // With the second argument 1 the first items are measured like buttons, adding 25 to the
    // caption and not 5, so the column lies 20 further right for the same text.
    TaviUtil::ZEPH_SetDlgItemAlignedPairs(window, 1, 0, 1, kBox, kEdit);
    EXPECT_EQ(Rect(kEdit).left, 10 + TaviUtil::ZEPH_GetCtrlCaptionWidth(window, kBox) + 25 + 7);

    const CocoaGlue_Rect before = Rect(kEdit);
    // The count rules over the arguments after it: with 0 pairs, the items passed here are not
    // looked at.
    TaviUtil::ZEPH_SetDlgItemAlignedPairs(window, 0, 0, 0, kLabel, kEdit);
    EXPECT_EQ(Rect(kEdit).left, before.left) << "no pairs: nothing";
}

TEST_F(DialogItemsTest, TheColumnFollowsTheWidestLabelWhereverItStands) {
    SetText(kLabel, u"Short");
    SetText(kBox, u"A longer label");
    TaviUtil::ZEPH_SetDlgItemAlignedPairs(window, 0, 0, 2, kBox, kEdit, kLabel, kLabelEdit);
    const int column = 10 + TaviUtil::ZEPH_GetCtrlCaptionWidth(window, kBox) + 5 + 7;
    // Makes sure the case is a real one: if the label handled last were as wide as the first, a
    // column taken from the last label would pass too.
    ASSERT_GT(column, Rect(kLabel).right + 7) << "the wider label comes first";
    for (twobyte edit : {kEdit, kLabelEdit})
        EXPECT_EQ(Rect(edit).left, column) << edit;
}

TEST_F(DialogItemsTest, MixedStateCheckBoxes) {
    // Going from 2 down to 0 makes the box change in each round. The state is read back both
    // through TaviUtil and from the host, so a wrong value kept by one of them shows up.
    for (twobyte state : {2, 1, 0}) {
        TaviUtil::ZEPH_Set3StateCtrlVal(window, kBox, state);
        EXPECT_EQ(TaviUtil::ZEPH_Get3StateCtrlVal(window, kBox), state);
        EXPECT_EQ(FX_GetDlgItemVal(window, kBox, hostdlg::kValueCheckBox, kHostInterfaceVersion), state);
    }
}

TEST_F(DialogItemsTest, PopupEntriesAreNumberedFromOne) {
    // The position names the entry to insert after, and 0 puts the new one first. From three
    // entries this makes Zero, One, the separator from the text -, and the two others, five in
    // all.
    TaviUtil::ZEPH_InsertDlgMenuItem(window, kPopup, 1, U(u"-"));
    TaviUtil::ZEPH_InsertDlgMenuItem(window, kPopup, 0, U(u"Zero"));
    EXPECT_EQ(TaviUtil::ZEPH_GetDlgMenuItemCount(window, kPopup), 5);
    // The platform call counts from 0, so its index 2 is entry 3 in the numbering of TaviUtil. The
    // same shift applies to entry 5 and index 4 further down.
    EXPECT_TRUE(ui::PopupItemIsSeparator(Item(window, kPopup), 2));

    eUniChar16 text[16] = {'x', 0};
    EXPECT_EQ(Read(TaviUtil::ZEPH_GetDlgMenuItemText(window, kPopup, 1, text, std::size(text))), u"Zero");
    EXPECT_EQ(Read(TaviUtil::ZEPH_GetDlgMenuItemText(window, kPopup, 9, text, std::size(text))), u"")
        << "a missing entry reads empty";
    char utf8[4];
    // Four bytes hold three letters and the terminator.
    EXPECT_STREQ(TaviUtil::ZEPH_GetDlgMenuItemText_Utf8(window, kPopup, 5, utf8, sizeof utf8), "Thr");

    // The last argument 1 also selects the entry that was renamed, which is why both the popup's
    // value and its title follow.
    TaviUtil::ZEPH_SetDlgMenuItemText(window, kPopup, 4, U(u"Zwei"), 1);
    EXPECT_EQ(FX_GetDlgCntlVal(window, kPopup, 0, 0, kHostInterfaceVersion), 4);
    EXPECT_EQ(ui::ViewTitle(Item(window, kPopup)), u"Zwei");
    TaviUtil::ZEPH_SetDlgMenuItem(window, kPopup, 1);
    EXPECT_EQ(FX_GetDlgCntlVal(window, kPopup, 0, 0, kHostInterfaceVersion), 1);

    TaviUtil::ZEPH_EnableDlgMenuItem(window, kPopup, 5, 0);
    EXPECT_FALSE(ui::PopupItemEnabled(Item(window, kPopup), 4));
    // Deleting entry 1 moves the rest up by one, so One is found at 1 again.
    TaviUtil::ZEPH_DeleteDlgMenuItem(window, kPopup, 1);
    EXPECT_EQ(Read(TaviUtil::ZEPH_GetDlgMenuItemText(window, kPopup, 1, text, std::size(text))), u"One");
    TaviUtil::ZEPH_ClearDlgMenu(window, kPopup);
    EXPECT_EQ(TaviUtil::ZEPH_GetDlgMenuItemCount(window, kPopup), 0);
}

TEST_F(DialogItemsTest, ListRowsAndTheirSelection) {
    void* list = TaviUtil::ZEPH_CreateDlgItemList(window, kList, 0);
    // Needed before the rows are added, since the steps below keep two rows selected at once.
    ui::SetListAllowsMultipleSelection(Item(window, kList), true);
    EXPECT_EQ(TaviUtil::ZEPH_DlgListFirstSelected(list, 0, 0), -1);
    // The last two arguments are select and extend, and the result is the row's number from 0.
    // Rows b and c end up selected together because c extends; d does not, so it clears both and
    // remains alone.
    EXPECT_EQ(TaviUtil::ZEPH_AddDlgListItem(list, 0, U(u"a"), 0, 0), 0);
    EXPECT_EQ(TaviUtil::ZEPH_AddDlgListItem(list, 0, U(u"b"), 1, 0), 1);
    EXPECT_EQ(TaviUtil::ZEPH_AddDlgListItem(list, 0, U(u"c"), 1, 1), 2);
    EXPECT_EQ(TaviUtil::ZEPH_AddDlgListItem(list, 0, U(u"d"), 1, 0), 3);
    EXPECT_EQ(TaviUtil::ZEPH_DlgItemListCountSelected(list, 0), 1) << "without extend only the new row";
    // Extends the selection to row 1, so rows 1 and 3 are on and the first is 1. Turning row 1 off
    // again leaves 3.
    TaviUtil::ZEPH_SelectDlgListItem(list, 0, 1, 1, 1);
    EXPECT_EQ(TaviUtil::ZEPH_DlgListFirstSelected(list, 0, 0), 1);
    TaviUtil::ZEPH_SelectDlgListItem(list, 0, 1, 0, 0);
    EXPECT_FALSE(TaviUtil::ZEPH_DlgListItemSelected(list, 0, 1));
    EXPECT_EQ(TaviUtil::ZEPH_DlgListFirstSelected(list, 0, 0), 3);

    TaviUtil::ZEPH_SetDlgListItemText(list, 0, 0, U(u"A"));
    // Removing row 1 moves c up into its place, leaving A, c and d.
    TaviUtil::ZEPH_DeleteDlgListItem(list, 0, 1);
    eUniChar16 text[8];
    TaviUtil::ZEPH_GetDlgListItem(list, 0, 1, text, std::size(text));
    EXPECT_EQ(Read(text), u"c");
    TaviUtil::ZEPH_GetDlgListItem(list, 0, 0, text, std::size(text));
    EXPECT_EQ(Read(text), u"A");
    EXPECT_EQ(TaviUtil::ZEPH_DlgItemListCount(list, 0), 3);
    TaviUtil::ZEPH_ClearDlgList(list, 0);
    EXPECT_EQ(TaviUtil::ZEPH_DlgItemListCount(list, 0), 0);

    // An edit box is no list, and adding a row to it answers -1, a number no row can have.
    void* notAList = TaviUtil::ZEPH_CreateDlgItemList(window, kEdit, 0);
    EXPECT_EQ(TaviUtil::ZEPH_AddDlgListItem(notAList, 0, U(u"x"), 1, 0), -1);
}

TEST_F(DialogItemsTest, ItemFontsComeFromTheDocumentsFontTable) {
    const int16_t document = simhost::Host::Get().NewDocument("Fonts");
    TaviFont font(0);
    // The font is named by the number the document's table gives it, so it has to be added there
    // before it can be set on an item.
    font.font = simhost::DocumentServices::Get().AddFont(document, u"Garamond");
    font.size = 14;
    TaviUtil::ZEPH_SetCtrlFont(window, kLabel, font);
    EXPECT_EQ(ui::ViewFontName(Item(window, kLabel)), u"Garamond");
    EXPECT_EQ(ui::ViewFontSize(Item(window, kLabel)), 14);

    // An unknown font number drops the whole change: the size stays at 14 as well, though 20 was
    // asked for.
    font.font = 999; // no such font in the document
    font.size = 20;
    TaviUtil::ZEPH_SetCtrlFont(window, kLabel, font);
    EXPECT_EQ(ui::ViewFontName(Item(window, kLabel)), u"Garamond");
    EXPECT_EQ(ui::ViewFontSize(Item(window, kLabel)), 14);
}

TEST_F(DialogItemsTest, WindowTitleAndSize) {
    TaviUtil::ZEPH_SetWindowTitle(window, U(u"Renamed"));
    eUniChar16 title[16];
    TaviUtil::ZEPH_GetWindowTitle(window, title, std::size(title));
    EXPECT_EQ(Read(title), u"Renamed");
    CocoaGlue_Rect before{}, after{};
    // Taken before the resize, because the top edge must stay where it was while the height
    // changes.
    CocoaGlue_GetWindowRect(TaviUtil::ZEPH_ConvertFXDlgToWindowPtr(window), &before);
    TaviUtil::ZEPH_SetDlgSize(window, 400, 300);
    CocoaGlue_GetWindowRect(TaviUtil::ZEPH_ConvertFXDlgToWindowPtr(window), &after);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, 400);
    EXPECT_EQ(after.bottom - after.top, 300);
    EXPECT_EQ(TaviUtil::ZEPH_MacGetDlgItemControlHandle(window, kEdit), Item(window, kEdit));
}

// Rectangles in the host's order (left, top, right, bottom) in content coordinates, for an item
// inside a group box and for the box that encloses it.
using DialogItemRectsTest = DialogTest;

TEST_F(DialogItemRectsTest, ItemsAndTheirEnclosingViews) {
    struct Row {
        const char* what;
        twobyte item;
        const char* className; // null: the item's own rectangle
        ERECT expected;
        bool found;
    };
    // The edit lies at (15, 30) within a box at (20, 10), so its window position is (35, 40) to
    // (115, 60). The search for an enclosing view starts at the item itself: asked for a text
    // field, the edit finds itself, and asked for a box, it goes up to the group.
    const Row rows[] = {
        {"an item inside a group has its window position", 4, nullptr, {35, 40, 115, 60}, true},
        {"the group box encloses it", 4, ui::kBoxClassName, {20, 10, 200, 100}, true},
        {"an edit of the class asked for is its own enclosing view",
         4,
         ui::kTextFieldClassName,
         {35, 40, 115, 60},
         true},
        {"an item outside any box has no enclosing box", 5, ui::kBoxClassName, {0, 0, 0, 0}, false},
        {"a missing item has no rectangle", 99, ui::kBoxClassName, {0, 0, 0, 0}, false},
    };
    OpenDialog open(plugIn, kGroupDialog);
    ASSERT_NE(open.Window(), nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts at -1 so that the rows without a result prove that zeros are written, not that
        // the rectangle was left alone.
        ERECT rect{-1, -1, -1, -1};
        if (row.className) {
            // This lookup answers with the view it found, or null, besides filling the rectangle.
            // The plain one below is checked by its rectangle alone.
            const ui::View* view =
                TaviUtil::ZEPH_GetDlgEnclosingItemRect(open.Window(), row.item, row.className, &rect);
            EXPECT_EQ(view != nullptr, row.found);
        } else {
            TaviUtil::ZEPH_GetDlgItemRect(open.Window(), row.item, &rect);
        }
        EXPECT_EQ(rect.left, row.expected.left);
        EXPECT_EQ(rect.top, row.expected.top);
        EXPECT_EQ(rect.right, row.expected.right);
        EXPECT_EQ(rect.bottom, row.expected.bottom);
    }
}

} // namespace
