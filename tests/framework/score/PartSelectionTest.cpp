// Sets of views and the dialog that picks them: the choice a set stands for, its description, the
// standard fillings, and the part dialog's rows, buttons, confirmation and cancellation.
#include "FrameworkTest.h"

#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviListBox.h"
#include "score/TaviPartSelectDlg.h"
#include "score/TaviSelectedPartsList.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "testsupport/HostText.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using testsupport::U16;

namespace {

using simhost::Dialogs;
using simhost::Host;

// Parts are added in the order given, which lets a test hand them over unsorted and then check the
// order the set gives back.
TaviSelectedPartsList SetOf(std::initializer_list<twobyte> parts) {
    TaviSelectedPartsList set;
    for (const twobyte part : parts)
        set.Add(part);
    return set;
}

// Parts() is called twice, and both iterators must belong to the same container, so this relies on
// it returning a reference and not a fresh copy.
std::vector<twobyte> Ids(const TaviSelectedPartsList& set) {
    return {set.Parts().begin(), set.Parts().end()};
}

// The least an owner needs to be for a dialog to be built on it: it has no configuration data, so
// the size is 0 and the pointer null.
class Owner : public Tavi {
public:
    Owner() : Tavi(nullptr, 21200, 0) {}
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return reinterpret_cast<const eUniChar16*>(u"Parts Test"); }
};

// A document with three linked parts; the flute part is current.
class PartSelection : public FrameworkTest {
protected:
    // The parts are created in this order to get the IDs 1, 2 and 3; the tests use these numbers
    // and the named members interchangeably. Making flute current is what lets a set holding just
    // 1 count as the current part.
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Suite");
        flute = Host::Get().AddPart(document, "Flute");
        oboe = Host::Get().AddPart(document, "Oboe");
        horn = Host::Get().AddPart(document, "Horn");
        Host::Get().SetCurrentPart(document, flute);
    }

    // Shows the dialog modally; the scripted user acts on it as queued before.
    TaviSelectedPartsList RunDialog(twobyte includeScore, const TaviSelectedPartsList& initial, bool* confirmed) {
        TaviPartSelectDlg dialog(owner, nullptr, includeScore, initial);
        // The modal call returns once the scripted user has closed the dialog, so the key presses
        // have to be queued before RunDialog is called.
        dialog.Display(nullptr, TaviDialog::kDisplayModal);
        *confirmed = dialog.Confirmed() != 0;
        // The dialog is local to this function, so its set is returned by value.
        return dialog.Parts();
    }

    Owner owner;
    twobyte document = 0, flute = 0, oboe = 0, horn = 0;
};

TEST_F(PartSelection, ChoiceAndDescriptionFollowTheSet) {
    struct Row {
        // An initializer_list does not own its elements. These stay valid because the rows are
        // initialised directly in the declaration of the array, which keeps the backing arrays
        // alive as long as the array itself.
        std::initializer_list<twobyte> parts;
        TaviScorePartSelectionType type;
        std::u16string description;
    };
    // The choice depends on the document as well as on the set: 1, 2, 3 are all of its parts, and
    // adding 0 brings in the score. A single part counts as the current one just when it is
    // current, so 1 and 2 give different types. The empty set also reports the current part, but
    // with no text.
    const Row rows[] = {
        {{1, 2, 3}, kTaviAllParts, u"All Parts"},
        {{0, 1, 2, 3}, kTaviScoreAndAllParts, u"Score and All Parts"},
        {{1}, kTaviCurrentPart, u"Flute"},            // the current part alone
        {{2}, kTaviSelectedParts, u"Oboe"},           // another part alone
        {{3, 1}, kTaviSelectedParts, u"Flute, Horn"}, // names in ascending id order
        {{0, 2}, kTaviSelectedParts, u"Score, Oboe"},
        {{}, kTaviCurrentPart, u""},
    };
    for (const Row& row : rows) {
        const TaviSelectedPartsList set = SetOf(row.parts);
        EXPECT_EQ(set.SelectionType(), row.type) << Ids(set).size();
        EXPECT_EQ(U16(set.Description().GetText()), row.description);
    }
}

TEST_F(PartSelection, StandardChoicesFillTheSet) {
    struct Row {
        TaviScorePartSelectionType type;
        std::vector<twobyte> expected;
    };
    const Row rows[] = {
        {kTaviCurrentPart, {1}},
        {kTaviAllParts, {1, 2, 3}},
        {kTaviScoreAndAllParts, {0, 1, 2, 3}},
        {kTaviSelectedParts, {2, 7}}, // left as it was
    };
    for (const Row& row : rows) {
        // Each row starts from a set holding 2 and 7, where 7 is no part of this document. A
        // standard choice must replace both, while "selected parts" must leave them alone.
        TaviSelectedPartsList set = SetOf({2, 7});
        TaviSelectedPartsList::InitializeForType(set, row.type);
        EXPECT_EQ(Ids(set), row.expected) << int(row.type);
    }
}

TEST_F(PartSelection, PartsAreHandedOutInAscendingOrder) {
    TaviVarArray<twobyte> parts;
    parts.Append(99); // replaced, not appended to
    // The set is a temporary that is gone after this statement, so the array must hold its own
    // copies of the IDs.
    SetOf({3, 0, 2}).GetParts(parts);
    ASSERT_EQ(parts.Count(), 3u);
    EXPECT_EQ(parts[0], 0);
    EXPECT_EQ(parts[1], 2);
    EXPECT_EQ(parts[2], 3);
}

TEST_F(PartSelection, OkTakesTheSelectedRows) {
    // Without the score offered the rows are flute, oboe, horn: the set's oboe row is selected
    // and the user adds the horn row (row 2).
    Dialogs::Get().User().SelectRow(TaviPartSelectDlg::kPartsList, 2, true).Press(1);
    bool confirmed = false;
    // The starting set also holds the score, 0, but without a score row there is nothing to select
    // for it. The result is built from the selected rows, so 0 drops out and oboe and horn remain.
    const TaviSelectedPartsList result = RunDialog(0, SetOf({0, oboe}), &confirmed);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(Ids(result), (std::vector<twobyte>{oboe, horn}));
}

TEST_F(PartSelection, ScoreRowIsOfferedOnlyWhenAsked) {
    // The first row is the score when offered, else the flute part.
    struct Row {
        twobyte includeScore;
        std::vector<twobyte> expected;
    };
    // Row 0 is picked without the extra argument that keeps earlier selections, so horn, selected
    // at the start, must be gone from the result.
    for (const Row& row : {Row{1, {0}}, Row{0, {flute}}}) {
        Dialogs::Get().User().SelectRow(TaviPartSelectDlg::kPartsList, 0).Press(1);
        bool confirmed = false;
        EXPECT_EQ(Ids(RunDialog(row.includeScore, SetOf({horn}), &confirmed)), row.expected);
    }
}

TEST_F(PartSelection, ButtonsSelectRows) {
    struct Row {
        long button;
        twobyte includeScore;
        std::vector<twobyte> expected;
    };
    // The starting set below holds score, oboe and horn but not flute. None of the expected
    // results equals it, so a button that did nothing would fail its row.
    const Row rows[] = {
        {TaviPartSelectDlg::kSelectAll, 1, {0, 1, 2, 3}},
        {TaviPartSelectDlg::kSelectAll, 0, {1, 2, 3}},
        {TaviPartSelectDlg::kSelectNone, 1, {}},
        {TaviPartSelectDlg::kSelectCurrent, 1, {1}},
    };
    for (const Row& row : rows) {
        // Item 1 is OK. The row button is pressed first, because OK ends the modal display.
        Dialogs::Get().User().Press(int16_t(row.button)).Press(1);
        bool confirmed = false;
        EXPECT_EQ(Ids(RunDialog(row.includeScore, SetOf({0, oboe, horn}), &confirmed)), row.expected) << row.button;
        // OK confirms even when no row is selected, as after the button that selects none.
        EXPECT_TRUE(confirmed);
    }
}

TEST_F(PartSelection, CancelKeepsTheCallersSet) {
    // Every row is selected before item 2 cancels, so the result would differ from the starting
    // set if the dialog took over its rows.
    Dialogs::Get().User().Press(TaviPartSelectDlg::kSelectAll).Press(2);
    // Starts as true, the opposite of what is expected, so the check proves that the value was
    // written.
    bool confirmed = true;
    const TaviSelectedPartsList result = RunDialog(1, SetOf({oboe}), &confirmed);
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(Ids(result), std::vector<twobyte>{oboe});
}

TEST_F(PartSelection, ListRowsWithoutTextNameTheirValue) {
    TaviPartSelectDlg dialog(owner, nullptr, 0, {});
    // Not shown modally: the call returns while the window is still open, so the test can find it
    // and must dismiss it itself at the end.
    dialog.Display(nullptr, 0);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(TaviPartSelectDlg::kResourceID);
    ASSERT_NE(window, nullptr);
    // A second list object is attached to the dialog's own list item. InitializeDisplay connects
    // it to the host's list, and the handle is null until then.
    TaviListBoxInt<int> list(TaviPartSelectDlg::kPartsList, 1);
    EXPECT_EQ(list.ListHandle(), nullptr) << "no host list before display";
    list.InitializeDisplay(window, 0, 1);
    EXPECT_NE(list.ListHandle(), nullptr);
    // The dialog has already filled this list with parts. They are removed so that the two rows
    // added next are rows 1 and 2.
    list.ClearRows();
    list.AddRow(nullptr, 7);
    list.AddRow(reinterpret_cast<const eUniChar16*>(u"Named"), 9);
    eUniChar16 text[32];
    list.GetItemFromControl(1, text, 32);
    // A row added without text is shown by its data value, here 7.
    EXPECT_EQ(U16(text), u"Item 7");
    list.GetItemFromControl(2, text, 32);
    EXPECT_EQ(U16(text), u"Named");
    // Selecting a value no row has selects nothing; the first row of a value is selected.
    list.SelectDataValue(8, 1);
    EXPECT_EQ(list.Value(), 0);
    // The second argument switches the row on or off: 1 selects the row whose value is 9, which is
    // row 2, and 0 further down deselects it again.
    list.SelectDataValue(9, 1);
    EXPECT_EQ(list.SelectedDataValues(), std::vector<int>{9});
    EXPECT_EQ(list.CountSelected(), 1);
    EXPECT_TRUE(list.IsRowSelected(2));
    list.SelectDataValue(9, 0);
    EXPECT_TRUE(list.SelectedDataValues().empty());
    dialog.Dismiss(window);
}

TEST_F(PartSelection, AnItemThatIsNoListLeavesAnError) {
    TaviPartSelectDlg dialog(owner, nullptr, 0, {});
    dialog.Display(nullptr, 0);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(TaviPartSelectDlg::kResourceID);
    ASSERT_NE(window, nullptr);
    // The list is attached to an item of another kind on purpose, so that the host has no list
    // handle to give.
    TaviListBoxInt<twobyte> button(1, 0); // item 1 is the OK button
    button.InitializeDisplay(window, 1, 1);
    ASSERT_NE(Tavi::pException, nullptr);
    // The where-text, cut as every where-text is to 99 characters.
    const std::string where =
        "virtual void TaviListBoxTemplate<short>::InitializeDisplay(const FXDLG, const ELONG, const "
        "tbool) [DATATYPE = short]";
    // The expected text is cut in the same way before comparing. The part up to the last "const "
    // is 91 characters long, so the 99 end just after the opening bracket that follows "tbool)",
    // and the data type is no longer part of the comparison.
    EXPECT_EQ(std::string(Tavi::pException->GetWhere()), where.substr(0, 99));
    // The message belongs to the derived error class, so the cast is checked for null before the
    // text is read.
    const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetText(), "Unable to creat List Handle");
    // The list stays inert.
    EXPECT_EQ(button.ListHandle(), nullptr);
    // Without a handle, adding a row must be harmless and leave the count at 0.
    button.AddRow(nullptr, 3);
    EXPECT_EQ(button.NumItemsInControl(), 0);
    dialog.Dismiss(window);
}

} // namespace
