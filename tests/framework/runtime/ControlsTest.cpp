// Dialog controls on the items of a dialog shown by the simulated host: values in the three
// channels (whole number, text, plain number), number edits tied to check boxes, check boxes,
// radio groups, popups with data values and the popup of the bundle's own menu items.
#include "DialogTestSupport.h"

#include "../score/ScoreRecords.h"
#include "host/dialogs.h"
#include "host/entry_protocol.h"
#include "host/functions.h"
#include "host/measure_numbers.h"
#include "platform/view.h"
#include "runtime/TaviEditEVPUUnits.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviPopupList.h"
#include "runtime/TaviVarString.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasNumberRegion.h"
#include "score/TaviPartView.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dialogtest;
using Kind = simhost::UserAction::Kind;

// This program stands in for a bundle: its enumeration lists these menu texts.
static std::vector<std::u16string> gMenuTexts;

// Index counts from 0, and the first index answered with 0 ends the list. Only the characters are
// copied, without a terminating zero, so the item has to arrive zeroed and each text in gMenuTexts
// has to fit menuText.
extern "C" twobyte FinaleExtensionEnumerate_UTF16(void*, int index, FINALEMENUITEM_UTF16* item) {
    if (index < 0 || size_t(index) >= gMenuTexts.size()) return 0;
    const std::u16string& text = gMenuTexts[size_t(index)];
    std::copy(text.begin(), text.end(), item->menuText);
    return 1;
}

namespace {

class ControlsTest : public DialogTest {
protected:
    // Reads at most 63 characters plus the terminator, which is ample for the texts used here.
    std::u16string Text(const TaviGenericControl& control) {
        eUniChar16 text[64];
        return Read(control.Value_UTF16(text, std::size(text)));
    }
    // Asks the host for the item's value directly, past the control object, so a test can compare
    // what the dialog shows with what the object reports. Radio buttons need their own kind; the
    // default suits check boxes.
    twobyte Shown(OpaqueCocoaWindow* window, twobyte item, twobyte kind = hostdlg::kValueCheckBox) {
        return static_cast<twobyte>(FX_GetDlgItemVal(window, item, kind, kHostInterfaceVersion));
    }
};

TEST_F(ControlsTest, ValuesInTheThreeChannels) {
    OpenDialog open(plugIn);
    TaviEditNumber edit(kEdit);
    edit.InitializeDisplay(open.Window(), 12, 1);
    // Each row writes through one channel and then reads all three. The whole number drops the
    // fraction towards zero, so 2.75 gives 2 and -3.9 gives -3, and text is read up to the first
    // character that is no part of a number: "17 pt" gives 17.
    struct Row {
        const char* what;
        // The setters differ in type, so each row wraps its own call. The lambdas hold the edit by
        // reference and run only in the loop below, where every row overwrites the value the
        // previous one left.
        std::function<void()> write;
        int value;
        std::u16string text;
        double number;
    };
    const Row rows[] = {
        {"whole", [&] { edit.SetValue(-40); }, -40, u"-40", -40},
        {"plain number", [&] { edit.SetValueFloat(2.75); }, 2, u"2.75", 2.75},
        {"negative plain number", [&] { edit.SetValueFloat(-3.9); }, -3, u"-3.9", -3.9},
        {"text", [&] { edit.SetValue_UTF16(U(u"17 pt")); }, 17, u"17 pt", 17},
        {"UTF-8 text", [&] { edit.SetValue_UTF8("8.5"); }, 8, u"8.5", 8.5},
    };
    EXPECT_EQ(edit.Value(), 12);
    for (const Row& row : rows) {
        row.write();
        EXPECT_EQ(edit.Value(), row.value) << row.what;
        EXPECT_EQ(Text(edit), row.text) << row.what;
        EXPECT_DOUBLE_EQ(edit.ValueFloat(), row.number) << row.what;
    }
}

TEST_F(ControlsTest, LengthEditsShowTheDocumentsUnitAndKeepEVPUOrEFIX) {
    const int16_t document = simhost::Host::Get().NewDocument("Units");
    // The unit is set before the dialog opens, so the edits find inches from their first display
    // on.
    ASSERT_TRUE(simhost::Dialogs::Get().SetMeasurementUnit(document, hostdlg::kUnitInches));
    OpenDialog open(plugIn);
    TaviEditEVPUUnits evpu(kEdit);
    // One inch is 288 EVPU, so 0.5 typed reads as 144. Values are whole EVPU with the fraction
    // dropped, which is why 0.001 inch ends as 0.
    evpu.InitializeDisplay(open.Window(), 288, 1); // one inch
    EXPECT_EQ(Text(evpu), u"1");
    EXPECT_EQ(evpu.Value(), 288);
    evpu.SetValue_UTF16(U(u"0.5"));
    EXPECT_EQ(evpu.Value(), 144);
    evpu.SetValue_UTF16(U(u"0.001")); // 0.288 EVPU
    EXPECT_EQ(evpu.Value(), 0);

    TaviEditEFIXUnits efix(kEdit);
    // EFIX is 64 times finer than EVPU: one inch is 288 * 64 = 18432, and a quarter inch 72 * 64 =
    // 4608. The edit uses the same dialog item as the one above, so initialising it replaces the
    // text shown there.
    efix.InitializeDisplay(open.Window(), 288 * 64, 1);
    EXPECT_EQ(Text(efix), u"1");
    efix.SetValue_UTF16(U(u"0.25"));
    EXPECT_EQ(efix.Value(), 72 * 64);

    // Before its window is bound an edit leaves the host alone and reads 0.
    TaviEditEVPUUnits unbound(kEdit);
    // The write is dropped, not kept for later: reading afterwards gives 0, not 500.
    unbound.SetValue(500);
    EXPECT_EQ(unbound.GetValueFromControl(), 0);
}

TEST_F(ControlsTest, TextReadsAreCutToTheirBuffers) {
    OpenDialog open(plugIn);
    TaviEditUnicodeText edit(7);
    edit.InitializeDisplay_UTF16(open.Window(), U(u"Grüße"), 1);
    // In UTF-8 the word takes 7 bytes, two of them for each of ü and ß. Six bytes leave room for 5
    // and the terminator: G, r and ü use 4, and half of ß must not be written into the fifth.
    char utf8[6];
    EXPECT_STREQ(edit.Value_UTF8(utf8, sizeof utf8), "Grü") << "cut before the split character";
    eUniChar16 utf16[3];
    EXPECT_EQ(Read(edit.Value_UTF16(utf16, std::size(utf16))), u"Gr");
    // The buffer starts with a letter, so an empty result proves that the terminator was written
    // even when there is room for nothing else.
    eUniChar16 one[1] = {'x'};
    EXPECT_EQ(Read(edit.Value_UTF16(one, 1)), u"");
}

TEST_F(ControlsTest, AControlWithoutItemNeverTouchesTheHost) {
    OpenDialog open(plugIn);
    // Opening the dialog makes host calls of its own, so the log is emptied here and whatever it
    // holds at the end comes from the four controls.
    simhost::Host::Get().ClearCallLog();
    TaviEditNumber edit(0);
    TaviCheckBox box(0);
    TaviRadioButton radio(0, 0);
    TaviPopupListInt<short> popup(0, 0, 0, nullptr, 0, 0);
    edit.InitializeDisplay(open.Window(), 5, 1);
    box.InitializeDisplay(open.Window(), 1, 1);
    radio.InitializeDisplay(open.Window(), 0, 1);
    popup.InitializeDisplay(open.Window(), 1, 1);
    edit.SetValueFloat(3);
    edit.OnSetFocus();
    // With item 0 every read has a fixed answer: 0 for numbers, boxes and popups, but -1 for the
    // radio group, where 0 would mean its first button. AddItem answers 0 because positions start
    // at 1.
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_EQ(box.Value(), 0);
    EXPECT_EQ(radio.Value(), -1);
    EXPECT_EQ(popup.Value(), 0);
    EXPECT_EQ(popup.AddItem(20001, 7), 0);
    EXPECT_TRUE(simhost::Host::Get().CallLog().empty());
    EXPECT_EQ(edit.Window(), open.Window()) << "the window is bound all the same";
}

struct LinkRow {
    const char* what;
    int kind; // 0 number edit, 1 repeat count
    // Handed to LinkCheckBox: whether a change to 0 ticks the box as well. Without it such a
    // change is still reported, but the box is left as it was.
    twobyte zeroCounts;
    int from;
    const char16_t* typed;
    twobyte box; // the box afterwards (it starts at 7, a value no trigger writes)
    // The answer of OnEditEvent, which depends on the number alone and not on whether the box was
    // written.
    tbool changed;
};

class LinkedBoxTest : public ControlsTest, public ::testing::WithParamInterface<LinkRow> {};

TEST_P(LinkedBoxTest, AChangedNumberTicksTheLinkedBox) {
    const LinkRow& row = GetParam();
    OpenDialog open(plugIn);
    TaviCheckBox box(kBox);
    box.InitializeDisplay(open.Window(), 0, 1);
    TaviEditNumber number(kEdit);
    TaviEditReplicateNumber repeat(kEdit);
    // The calls go through the base type, so the repeat rows pass only if the repeat count's own
    // rule for the box is reached from there.
    TaviEditNumber& edit = row.kind == 0 ? number : repeat;
    edit.LinkCheckBox(&box, row.zeroCounts);
    edit.InitializeDisplay(open.Window(), row.from, 1);
    // Set after both controls are initialised, so a box that no longer holds 7 was changed by
    // OnEditEvent.
    box.SetValue(7);

    // Typing only changes the item's text. The linked box and the last value move when the test
    // calls OnEditEvent, which compares the new number with LastValue and then stores it; that is
    // why the second call below answers 0.
    ASSERT_TRUE(open.Do(Action(Kind::Type, kEdit, 0, row.typed)));
    EXPECT_EQ(edit.OnEditEvent(), row.changed) << row.what;
    EXPECT_EQ(box.UserSelectedValue(), row.box) << row.what;
    EXPECT_EQ(edit.LastValue(), edit.Value());
    EXPECT_EQ(edit.OnEditEvent(), 0) << "the same number again is no change";
}

// Going from 5 to 0 without zeroCounts reports a change yet leaves the box at 7. For a repeat
// count, 3 ticks the box and 1 unticks it, where a plain number edit would tick it for both. The
// first field also becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LinkedBoxTest,
                         ::testing::Values(LinkRow{"changed", 0, 0, 5, u"6", 1, 1},
                                           LinkRow{"unchanged", 0, 0, 5, u"5", 7, 0},
                                           LinkRow{"to_zero", 0, 0, 5, u"0", 7, 1},
                                           LinkRow{"to_zero_counting_zero", 0, 1, 5, u"0", 1, 1},
                                           LinkRow{"repeat_count_of_3", 1, 0, 1, u"3", 1, 1},
                                           LinkRow{"repeat_count_of_1", 1, 0, 3, u"1", 0, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ControlsTest, ClickingTheLinkedBoxTakesTheNumberAndFocusesTheEdit) {
    OpenDialog open(plugIn);
    TaviCheckBox box(kBox);
    TaviEditNumber edit(kEdit);
    edit.LinkCheckBox(&box, 0);
    box.InitializeDisplay(open.Window(), 0, 1);
    edit.InitializeDisplay(open.Window(), 2, 1);
    // The text is changed behind the edit's back, so its last value is still 2 and can become 9
    // only by being read from the item during the click.
    TaviUtil::ZEPH_SetCtrlCaption(open.Window(), kEdit, U(u"9"));

    ASSERT_TRUE(open.Do(Action(Kind::Press, kBox)));
    // A press alone alters only what the box shows. OnCheckboxClick then carries that state into
    // the box's remembered value, takes over the number and, if the box is now ticked, moves the
    // focus to the edit.
    edit.OnCheckboxClick();
    EXPECT_EQ(box.UserSelectedValue(), 1);
    EXPECT_EQ(edit.LastValue(), 9);
    EXPECT_EQ(Service().FocusedItem(open.Window()), kEdit);

    // The focus is moved away first; otherwise it would still be on the edit from the first click
    // and the check below could not tell whether it had been moved.
    FX_SetDlgFocus(open.Window(), 7, kHostInterfaceVersion);
    ASSERT_TRUE(open.Do(Action(Kind::Press, kBox)));
    edit.OnCheckboxClick();
    EXPECT_EQ(box.UserSelectedValue(), 0);
    EXPECT_EQ(Service().FocusedItem(open.Window()), 7) << "an unticked box leaves the focus";
}

TEST_F(ControlsTest, SpaceZeroShowsZeroAsAnEmptyEdit) {
    OpenDialog open(plugIn);
    TaviEditTextSpaceZero edit(kEdit);
    // Zero has no digit on screen but stays a real value: the empty text reads back as 0.
    edit.InitializeDisplay(open.Window(), 0, 1);
    EXPECT_EQ(Text(edit), u"");
    EXPECT_EQ(edit.Value(), 0);
    edit.SetValue(4);
    EXPECT_EQ(Text(edit), u"4");
}

TEST_F(ControlsTest, CheckBoxRemembersWhatTheProgramGaveIt) {
    OpenDialog open(plugIn);
    TaviCheckBox box(kBox);
    // The last two arguments are the value and the enabled state, so the box starts ticked but
    // greyed. It is enabled before the user's press further down.
    box.InitializeDisplay(open.Window(), 1, 0);
    EXPECT_EQ(Shown(open.Window(), kBox), 1);
    EXPECT_FALSE(platform::ui::ViewEnabled(Item(open.Window(), kBox)));
    EXPECT_EQ(box.Enabled(), 0);
    box.Enable(1);
    // The press unticks the box on screen without going through the object. Value asks the item
    // and gives 0, while UserSelectedValue keeps the 1 from InitializeDisplay.
    ASSERT_TRUE(open.Do(Action(Kind::Press, kBox)));
    EXPECT_EQ(box.Value(), 0) << "what the box shows";
    EXPECT_EQ(box.UserSelectedValue(), 1) << "what the program last set";
}

TEST_F(ControlsTest, RadioGroupsAreAddressedByPosition) {
    OpenDialog open(plugIn);
    // The group covers the whole range of items from first to last, and its value is the position
    // in that range from 0. Item 11 is therefore position 1.
    TaviRadioButton radio(kFirstRadio, kLastRadio);
    radio.InitializeDisplay(open.Window(), 1, 1);
    EXPECT_EQ(Shown(open.Window(), 11, hostdlg::kValueRadio), 1);
    struct Row {
        int set;
        int value;
    };
    // Positions outside the group are clamped: -3 selects the first button and 99 the third. The
    // inner loop checks every button, as setting one must also turn the others off.
    for (const Row& row : {Row{-3, 0}, Row{2, 2}, Row{99, 2}, Row{1, 1}}) {
        radio.SetValue(row.set);
        EXPECT_EQ(radio.Value(), row.value) << row.set;
        for (twobyte item = kFirstRadio; item <= kLastRadio; ++item)
            EXPECT_EQ(Shown(open.Window(), item, hostdlg::kValueRadio), item == kFirstRadio + row.value ? 1 : 0);
    }
    // Switched off through the host, a state SetValue cannot produce because it clamps to a
    // button. The group has to report -1 for it, since 0 is its first button.
    for (twobyte item = kFirstRadio; item <= kLastRadio; ++item)
        FX_SetDlgItemVal(open.Window(), item, hostdlg::kValueRadio, 0, kHostInterfaceVersion);
    EXPECT_EQ(radio.Value(), -1) << "no button on";

    radio.Enable(0);
    for (twobyte item = kFirstRadio; item <= kLastRadio; ++item)
        EXPECT_FALSE(platform::ui::ViewEnabled(Item(open.Window(), item)));
}

TEST_F(ControlsTest, PopupReportsOnlyRealChangesOfSelection) {
    OpenDialog open(plugIn);
    const short values[] = {10, -1, 30};
    // Three entries with one value each, the ignore rule switched on and -1 as the value it
    // ignores. Positions count from 1, so the entry to be ignored is position 2.
    TaviPopupListInt<short> popup(kPopup, 3, 0, values, 1, -1);
    popup.InitializeDisplay(open.Window(), 1, 1);
    struct Row {
        int choose;  // entry chosen by the user (from 1)
        tbool event; // what OnEvent answers
        int last;    // last selected position afterwards
    };
    // The rows build on each other. Position 2 is chosen while the last selected position is 3, so
    // the event answers 0 and 3 is kept; the final row then counts as a change from 3 to 1.
    const Row rows[] = {
        {1, 1, 1}, // the same entry again counts
        {3, 1, 3},
        {2, 0, 3}, // the ignore value is no choice and leaves the last position
        {1, 1, 1},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(open.Do(Action(Kind::Choose, kPopup, row.choose)));
        EXPECT_EQ(popup.OnEvent(hostdlg::kNotifySelect), row.event) << row.choose;
        EXPECT_EQ(popup.LastSelected(), row.last) << row.choose;
    }
    EXPECT_EQ(popup.OnEvent(hostdlg::kNotifyClick), 0) << "no selection notification";
    EXPECT_EQ(popup.DataValue(3), 30);
    // Position 0, the one past the last entry and a negative one all give 0 instead of reading
    // outside the array.
    for (int position : {0, 4, -2})
        EXPECT_EQ(popup.DataValue(position), 0) << position;
}

TEST_F(ControlsTest, ChoosingAgainTheEntryLastSelectedCountsEvenWithTheIgnoreValue) {
    OpenDialog open(plugIn);
    const short values[] = {10, -1, 30};
    TaviPopupListInt<short> popup(kPopup, 3, 0, values, 1, -1);
    // Here position 2 is already the last selected one, unlike in the test above. Choosing it
    // again answers 1, so the comparison with the last position takes precedence over the ignore
    // rule.
    popup.InitializeDisplay(open.Window(), 2, 1); // the program selects the entry of no choice
    ASSERT_TRUE(open.Do(Action(Kind::Choose, kPopup, 2)));
    EXPECT_EQ(popup.OnEvent(hostdlg::kNotifySelect), 1);
    EXPECT_EQ(popup.LastSelected(), 2);
}

TEST_F(ControlsTest, PopupEntriesAreAddedClearedAndReadBack) {
    OpenDialog open(plugIn);
    TaviPopupListInt<unsigned short> popup(kPopup, 0, 0, nullptr, 0, 0);
    // The list has no entries of its own yet, but the dialog item already holds some, so position
    // 2 can be selected until ClearControl empties it.
    popup.InitializeDisplay(open.Window(), 2, 1);
    EXPECT_EQ(popup.Value(), 2);
    popup.ClearControl();
    EXPECT_EQ(popup.Value(), 0) << "an empty popup";
    // AddItem answers the new entry's position, counted from 1. The first argument picks the text,
    // 20001 reading back as "Yes", and the second is the entry's data value.
    EXPECT_EQ(popup.AddItem(20001, 100), 1);
    EXPECT_EQ(popup.AddItem(20002, 200), 2);
    // Replaces the text at one position; entry 1 is read back as well, to show that its neighbour
    // is untouched.
    popup.ReplaceItemInControl(U(u"Maybe"), 2);
    eUniChar16 text[16];
    popup.GetItemFromControl(1, text, std::size(text));
    EXPECT_EQ(Read(text), u"Yes");
    popup.GetItemFromControl(2, text, std::size(text));
    EXPECT_EQ(Read(text), u"Maybe");
    popup.DeleteItemFromControl(1);
    EXPECT_EQ(popup.NumItemsInControl(), 1);
}

TEST_F(ControlsTest, SequenceDataValuesAreBoundsChecked) {
    const short values[] = {4, 5};
    // No dialog is opened: data values come from the array given to the constructor, so they can
    // be read without a window. The array is indexed from 0 and positions from 1, hence position 1
    // gives 4.
    TaviPopupListTemplate<short> popup(kPopup, 2, 0, values, 0, 0);
    EXPECT_EQ(popup.DataValue(1), 4);
    EXPECT_EQ(popup.DataValue(2), 5);
    for (int position : {0, 3, -1, 100000})
        EXPECT_EQ(popup.DataValue(position), 0) << position;

    TaviPopupListTemplate<short> ignored(kPopup, 2, 0, nullptr, 1, -9);
    EXPECT_EQ(ignored.DataValue(2), -9) << "without values every entry carries the ignore value";
}

TEST_F(ControlsTest, PartListShowsTheViewsOfTheDocument) {
    const int16_t document = simhost::Host::Get().NewDocument("Suite");
    const twobyte flute = simhost::Host::Get().AddPart(document, "Flute");
    const twobyte oboe = simhost::Host::Get().AddPart(document, "Oboe");
    OpenDialog open(plugIn);
    TaviPopupPartList popup(kPopup);
    // The last argument holds the options: 0 lists the parts alone. The view picks the selected
    // entry by its part, not by a position.
    popup.InitializeDisplay(open.Window(), TaviPartView(TaviDoc(document), oboe), 1, 0);
    EXPECT_EQ(popup.NumItemsInControl(), 2) << "the parts only";
    EXPECT_EQ(popup.DataValue(popup.Value()), oboe) << "the view's entry is selected";
    EXPECT_EQ(popup.PartID(), oboe);

    // The score first, and the all-parts entry after a separator.
    popup.InitializeDisplay(open.Window(), TaviPartView(TaviDoc(document), flute), 1, 1 | 2);
    // Five entries: the score, Flute, Oboe, the separator and all parts. The separator takes up a
    // position like any other entry, so the data values have to stay in step with it.
    const int count = popup.NumItemsInControl();
    ASSERT_EQ(count, 5);
    EXPECT_EQ(popup.DataValue(popup.Value()), flute);
    // The platform call counts from 0 while DataValue counts from 1, so index 3 is the fourth
    // entry and the all-parts entry is position 5.
    EXPECT_TRUE(platform::ui::PopupItemIsSeparator(Item(open.Window(), kPopup), 3));
    EXPECT_EQ(popup.DataValue(count), kPartIDAllParts);
    EXPECT_EQ(popup.PartID(), flute);
}

TEST_F(ControlsTest, TimeEditsShowBeatsOrEDUInTheirMeasure) {
    // The last argument is the number of measures, so measure 2 exists and measure 9 does not.
    score_records::NewScore("Time", 1, 4); // 4/4
    OpenDialog open(plugIn);
    TaviEditTimeEDU edit(kEdit);
    edit.InitializeDisplay(open.Window(), 0, 1);
    struct Row {
        int mode;
        twobyte measure;
        int written;
        std::u16string text; // what the edit shows afterwards
        int read;
    };
    // Beats count from 1 and a quarter note is 1024 EDU: 768 / 1024 = 0.75, shown as 1.75, and 0
    // is shown as 1. The order matters, because the last two rows write nothing and find the 1536
    // left by the third.
    const Row rows[] = {
        {TaviEditTimeEDU::kBeats, 2, 768, u"1.75", 768},
        {TaviEditTimeEDU::kBeats, 2, 0, u"1", 0},
        {TaviEditTimeEDU::kEDU, 2, 1536, u"1536", 1536},
        {TaviEditTimeEDU::kBeats, 9, 512, u"1536", 0}, // no such measure: nothing shown, 0 read
        {3, 2, 512, u"1536", 0},                       // no such mode
    };
    for (const Row& row : rows) {
        // The context is set before the value, since it decides how SetValue turns EDU into text
        // and how Value reads that text back.
        edit.SetDisplayContext(row.mode, row.measure, 1);
        edit.SetValue(row.written);
        EXPECT_EQ(Text(edit), row.text) << row.mode << " " << row.written;
        EXPECT_EQ(edit.Value(), row.read) << row.mode << " " << row.written;
    }
    EXPECT_EQ(Tavi::pException, nullptr) << "a missing measure is no error here";
}

TEST_F(ControlsTest, MeasureEditsShowAndReadTheMeasuresText) {
    score_records::NewScore("Measures", 1, 4);
    OpenDialog open(plugIn);
    TaviEditMeasText edit(kEdit);
    edit.InitializeDisplay(open.Window(), 3, 1);
    // The expected text comes from the measure itself, so the test does not depend on how measures
    // are numbered in this score.
    eUniChar16 expected[64];
    TaviMeas::Description(3, expected, std::size(expected));
    EXPECT_EQ(Text(edit), Read(expected));
    EXPECT_EQ(edit.Value(), 3);
    struct Row {
        const char16_t* typed;
        int value;
    };
    // "#2" and "4" are two ways of naming a measure. Text that names none gives 3, the measure
    // from InitializeDisplay, and not the 4 read from the row just before.
    for (const Row& row : {Row{u"#2", 2}, Row{u"4", 4}, Row{u"abc", 3}, Row{u"", 3}}) {
        ASSERT_TRUE(open.Do(Action(Kind::Type, kEdit, 0, row.typed)));
        EXPECT_EQ(edit.Value(), row.value) << Read(U(row.typed)).size();
    }
}

TEST_F(ControlsTest, DocumentListFollowsTheOpenDocuments) {
    auto& host = simhost::Host::Get();
    const twobyte first = host.NewDocument("First"), second = host.NewDocument("Second"),
                  third = host.NewDocument("Third");
    OpenDialog open(plugIn);
    TaviPopupDocList popup(kPopup);
    popup.InitializeDisplay(open.Window(), second, 1);
    ASSERT_EQ(popup.NumItemsInControl(), 3);
    EXPECT_EQ(popup.DataValue(popup.Value()), second);
    // Each entry must show the description of the very document its data value names, so the two
    // lists cannot drift apart unnoticed.
    for (int position = 1; position <= 3; ++position) {
        TaviVarStringUtf16 description;
        TaviDoc(popup.DataValue(position)).DocumentDescription(description);
        eUniChar16 text[64];
        popup.GetItemFromControl(position, text, std::size(text));
        EXPECT_EQ(Read(text), Read(description.GetText())) << position;
    }

    popup.PopulateDocumentList(999);
    EXPECT_EQ(popup.Value(), 1) << "an unknown document selects the first entry";
    // The third document is selected and the first closed, which moves the selected entry from
    // position 3 to 2. Repopulating has to find it again by its document number; keeping the
    // position would go wrong here.
    popup.PopulateDocumentList(third);
    host.CloseDocument(first);
    popup.RepopulateDocumentList();
    EXPECT_EQ(popup.NumItemsInControl(), 2);
    EXPECT_EQ(popup.DataValue(popup.Value()), third) << "the selected document stays selected";
}

TEST_F(ControlsTest, MeasureNumberRegionsListAndSelectTheRegionOfAMeasure) {
    using namespace score_records;
    const int16_t document = NewScore("Numbers", 1, 20);
    // In record order: 1 holds measures 12-20, 2 holds 1-5, 3 holds 6-10, 4 overlaps 2 and 3;
    // measure 11 lies in no region.
    const struct { int16_t first, end; } regions[] = {{12, 21}, {1, 6}, {6, 11}, {3, 9}};
    // Records get the numbers 1 to 4 in the order of the array, and these numbers are later
    // expected as data values.
    uint16_t number = 0;
    for (const auto& range : regions) {
        // Fields not set below stay zero. A radix of 10 starting from the character 0 gives the
        // numbers ordinary decimal digits.
        EDTMeasNumberRegion25_4 record{};
        record.startMeas = range.first;
        record.endMeas = range.end;
        record.baseChar = u'0';
        record.radix = 10;
        Put(document, tag::MeasNumberRegion, Key(++number), record);
    }
    OpenDialog open(plugIn);
    TaviPopupMeasNumRegionsList popup(kPopup);
    popup.InitializeDisplay(open.Window(), 0, 1);

    struct Row {
        const char* what;
        twobyte measure;
        utwobyte fallback;
        int position;
    };
    // Measure 4 lies in 1 to 5 and 3 to 8, so record 2 wins over record 4. Measure 6 is the end
    // value of record 2 and thus outside it, but lies in records 3 and 4, so 3 wins. Measure 20 is
    // still inside record 1, whose end value is 21. For measure 11 the fallback decides, brought
    // into the range 1 to 4.
    const Row rows[] = {
        {"a measure inside the second region by record order", 1, 0, 2},
        {"overlapping regions: the first in record order wins", 4, 0, 2},
        {"a region's end value is past its last measure", 6, 0, 3},
        {"the last measure of the score", 20, 0, 1},
        {"no region: fallback 0 counts as 1", 11, 0, 1},
        {"no region: the fallback entry", 11, 3, 3},
        {"no region: a fallback past the entries takes the last", 11, 9, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The list is rebuilt for each row, so the count of 4 also shows that old entries are
        // removed first.
        popup.ShowMeasNumRegions(row.measure, row.fallback);
        ASSERT_EQ(popup.NumItemsInControl(), 4);
        EXPECT_EQ(popup.Value(), row.position);
    }
    for (int position = 1; position <= 4; ++position) {
        EXPECT_EQ(popup.DataValue(position), position) << "data value: the region's number";
        TaviMeasNumberRegion region(static_cast<utwobyte>(position));
        ASSERT_TRUE(region.Load());
        eUniChar16 expected[1024], shown[1024];
        region.Description(expected, std::size(expected));
        popup.GetItemFromControl(position, shown, std::size(shown));
        EXPECT_EQ(Read(shown), Read(expected)) << position;
    }

    // The new document becomes the current one and has no regions. Fallback 1 has no entry to
    // select, and the data values of the previous list must go along with its entries.
    simhost::Host::Get().NewDocument("No regions");
    popup.ShowMeasNumRegions(1, 1);
    EXPECT_EQ(popup.NumItemsInControl(), 0);
    EXPECT_EQ(popup.Value(), 0) << "an empty popup selects nothing";
    EXPECT_EQ(popup.DataValueCount(), 0u);
}

TEST_F(ControlsTest, PluginMenuItemsListTheBundlesItems) {
    // The texts must be in place before the popup is filled, as it gets them by calling the
    // enumeration function above with rising indexes.
    gMenuTexts = {u"Alpha...", u"...", u"Beta", u"Gamma Delta..."};
    OpenDialog open(plugIn);
    TaviPopupPluginMenuItems popup(kPopup);
    popup.InitializeDisplay(open.Window(), 1, 1);
    struct Row {
        twobyte select;
        int position;
    };
    // The argument is the menu item's index from 0, so 2 selects position 3. Index 9 has no item
    // and falls back to the first entry.
    for (const Row& row : {Row{2, 3}, Row{9, 1}, Row{0, 1}, Row{3, 4}}) {
        popup.PopulatePluginMenuItems(row.select);
        EXPECT_EQ(popup.Value(), row.position) << row.select;
    }
    std::vector<std::u16string> entries;
    for (int i = 0; i < platform::ui::PopupItemCount(Item(open.Window(), kPopup)); ++i)
        entries.push_back(platform::ui::PopupItemTitle(Item(open.Window(), kPopup), i));
    // The trailing dots of a menu text are dropped in the list, but a text made of dots alone
    // stays whole. It keeps its place too, so position 4 still carries index 3.
    EXPECT_EQ(entries, (std::vector<std::u16string>{u"Alpha", u"...", u"Beta", u"Gamma Delta"}));
    EXPECT_EQ(popup.DataValue(4), 3);

    // The enumeration now answers 0 at once, so refilling leaves an empty popup with no selection.
    // It also leaves the shared texts empty for whatever test runs next.
    gMenuTexts.clear();
    popup.PopulatePluginMenuItems(0);
    EXPECT_EQ(popup.NumItemsInControl(), 0);
    EXPECT_EQ(popup.Value(), 0);
}

} // namespace
