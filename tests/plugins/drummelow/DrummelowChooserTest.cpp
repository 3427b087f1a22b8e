// The scrapbook's options record, the pop-up of groups and the group chooser with its list.
#include "DrummelowTest.h"

#include "DrevinMenuDlg.h"
#include "ScriptedWindow.h"

#include "host/functions.h"
#include "runtime/TaviUtil.h"
#include "simhost/Dialogs.h"

#include <algorithm>
#include <set>

namespace drummelow_test {
namespace {

// Tests which scrapbook groups are shown, how the chooser edits that choice and how the pop-up
// lists it. A group has two numbers: the constants here are menu numbers, counted from 1, while
// the shown mask and currentGroup use the index that Drevin::MenuItemToPrefGroup returns, counted
// from 0. Chooser tests set the mask, queue the user's actions and then run the modal dialog,
// which plays them. Pop-up tests open the scrapbook window and rebuild its menu from the same
// mask. ListBox tests drive the list control alone, in a dialog of its own.
constexpr twobyte kAccidentals = 1;
constexpr twobyte kBeams = 6;
constexpr twobyte kFonts = 13;
constexpr twobyte kTies = 53;
constexpr twobyte kTimeSignatures = 55;
constexpr twobyte kPieces = 32; // not valid on the running host

// The text must end in a zero character, since the string's length is found by searching for it.
// The callers here pass zero-filled buffers.
std::u16string Text(const eUniChar16* text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// The chooser, recording its rows when OK or Cancel is pressed.
class RecordingMenuDlg final : public DrevinMenuDlg {
public:
    using DrevinMenuDlg::DrevinMenuDlg;
    // A copy of one list row, so that the tests can still examine it after the dialog has closed.
    struct Row {
        std::u16string text;
        int menuNumber;
        bool selected;
    };
    // Item 1 is OK and item 2 is Cancel. A refused OK followed by Cancel records twice, and the
    // rows of the last press are the ones kept.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override {
        if (item == 1 || item == 2) {
            // The rows and the focus are read before the base class handles the item, because that
            // call may dismiss the dialog and its list with it.
            rows = Rows();
            focused = simhost::Dialogs::Get().FocusedItem(window);
        }
        return DrevinMenuDlg::OnCommandExecute(window, item, dismissed);
    }
    std::vector<Row> Rows() const {
        std::vector<Row> out;
        // The control counts its rows from 1, up to and including the number of items. The vector
        // built here counts from 0, so control row 1 becomes out[0].
        for (int row = 1; row <= List().NumItemsInControl(); ++row) {
            eUniChar16 text[256] = {};
            List().GetItemFromControl(row, text, 256);
            out.push_back(Row{Text(text), List().DataValue(row), List().IsRowSelected(row) != 0});
        }
        return out;
    }
    std::vector<Row> rows;
    int16_t focused = 0; // the item with the focus when OK or Cancel was pressed
};

class Chooser : public ScrapbookTest {
protected:
    // The options as the plug-in reads them before its window opens (nothing stored: every group
    // shown).
    void SetUp() override {
        // The base fixture has to run first, because the next line already uses the plug-in.
        ScrapbookTest::SetUp();
        plugIn->ReadConfig();
    }
    static simhost::ScriptedUser& User() { return simhost::Dialogs::Get().User(); }

    // Shows only the groups of these menu numbers.
    void ShowOnly(std::initializer_list<twobyte> menuNumbers) {
        // The mask is cleared for every group first, so nothing from the defaults or from an
        // earlier case stays shown. A group that the running host does not support can be marked
        // as shown too.
        for (twobyte group = 0; group < Drevin::kGroupCount; ++group)
            plugIn->SetGroupShown(group, false);
        for (const twobyte menuNumber : menuNumbers)
            plugIn->SetGroupShown(Drevin::MenuItemToPrefGroup(menuNumber), true);
    }
    std::set<int> ShownMenuNumbers() const {
        std::set<int> shown;
        // Walks the menu numbers from 1 to kGroupCount and asks the mask for each one. It reads
        // the plug-in's options in memory, not the stored ones, and so also reports groups the
        // chooser does not list.
        for (twobyte menuNumber = 1; menuNumber <= Drevin::kGroupCount; ++menuNumber) {
            if (plugIn->IsGroupShown(Drevin::MenuItemToPrefGroup(menuNumber))) shown.insert(menuNumber);
        }
        return shown;
    }
    // Runs the chooser with the actions queued; answers it for its rows and confirmation.
    std::unique_ptr<RecordingMenuDlg> RunChooser() {
        // The user's actions must be queued before this call, because the modal Display returns
        // only when the dialog has closed. The dialog object outlives its window, so its recorded
        // rows and confirmation can be read afterwards.
        auto dialog = std::make_unique<RecordingMenuDlg>(plugIn.get(), Drevin::kChooserDialogID, plugIn->PlugInName());
        dialog->Display(simhost::Host::Get().MainWindow(), TaviDialog::kDisplayModal);
        return dialog;
    }
    // The rows as the chooser shows them (it is cancelled at once).
    std::vector<RecordingMenuDlg::Row> CurrentRows() {
        // Cancel is the queued action, so looking up the rows leaves the options as they were.
        // Call this before queuing the actions meant for the real run, or those would be played
        // here.
        User().Press(2);
        return RunChooser()->rows;
    }
    // Returns an index counted from 0, the form SelectRow is given here, or -1 when the group has
    // no row. Callers check for -1 before they use it.
    static int RowOf(const std::vector<RecordingMenuDlg::Row>& rows, int menuNumber) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].menuNumber == menuNumber) return int(i);
        }
        return -1;
    }
    // Shows the scrapbook window (its own commands are not part of these tests).
    OpaqueCocoaWindow* ShowWindow() {
        plugIn->Display(simhost::Host::Get().MainWindow(), 0);
        return plugIn->ShownWindow();
    }
    static std::vector<std::u16string> PopupEntries(OpaqueCocoaWindow* window) {
        std::vector<std::u16string> entries;
        // The count includes the chooser entry and the separator, which come before the groups.
        // The first group is therefore menu item 3, but entries[2] in the returned vector.
        const twobyte count = TaviUtil::ZEPH_GetDlgMenuItemCount(window, Drevin::kGroupPopup);
        for (twobyte index = 1; index <= count; ++index) {
            eUniChar16 text[256] = {};
            TaviUtil::ZEPH_GetDlgMenuItemText(window, Drevin::kGroupPopup, index, text, 256);
            entries.push_back(Text(text));
        }
        return entries;
    }
};

// ---- Options ----

TEST_F(Chooser, WithoutStoredOptionsEveryGroupIsShown) {
    // A value other than the default is set first, so the test can tell that reading really
    // replaces the record when nothing is stored.
    plugIn->Config().currentGroup = 12;
    plugIn->ReadConfig();
    const DrevinConfig& config = plugIn->Config();
    EXPECT_EQ(config.recordSize, 42);
    EXPECT_EQ(config.currentGroup, 0);
    EXPECT_EQ(config.flags, DrevinConfig::kMaskInitialised);
    EXPECT_EQ(std::count(std::begin(config.visibility), std::end(config.visibility), 0xFFFF), 8);
}

// A stored record of one word holds no mask: every group is shown, the word is taken.
TEST_F(Chooser, AnOptionsRecordTooShortForTheMaskShowsEveryGroup) {
    // The mask is narrowed beforehand, so a mask merely left over from memory would fail the check
    // below. The stored record is only the two bytes of currentGroup.
    ShowOnly({kBeams});
    const int16_t currentGroup = 30;
    ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(MakeTag("ZECF"), Drevin::kBaseID, &currentGroup, sizeof currentGroup,
                                           "Drummelow", 0));
    plugIn->ReadConfig();
    const DrevinConfig& config = plugIn->Config();
    EXPECT_EQ(config.currentGroup, 30);
    EXPECT_EQ(std::count(std::begin(config.visibility), std::end(config.visibility), 0xFFFF), 8);
    EXPECT_EQ(config.recordSize, 42);
}

// With nothing stored under serial 4, the defaults of a saved setting differ from those of the
// plain command: groups 0 to 44 are shown and 45 to 56 are hidden.
TEST_F(Chooser, TheFirstReadInASavedSettingHidesTheLaterGroups) {
    plugIn->UseSavedSetting(1, 4);
    plugIn->ReadConfig();
    for (twobyte group = 0; group < Drevin::kGroupCount; ++group)
        EXPECT_EQ(plugIn->IsGroupShown(group), group < 45) << group;
}

TEST_F(Chooser, StoredOptionsAreReadBackAndAnOutOfRangeGroupFallsBack) {
    struct Case {
        int16_t currentGroup;
        int16_t expected;
    };
    // Valid groups run from 0 to 56. The value 56 is the last one and is kept, while 57, one past
    // the end, and -3, below the start, both fall back to group 0.
    const Case cases[] = {{30, 30}, {56, 56}, {57, 0}, {-3, 0}};
    for (const Case& c : cases) {
        plugIn->ReadConfig();
        ShowOnly({kBeams});
        plugIn->Config().currentGroup = c.currentGroup;
        plugIn->WriteConfig();
        // A second plug-in object has no options in memory from the first, so what it reports must
        // come from the stored record.
        TestDrevin again(simhost::Host::Get().MainWindow(), Drevin::kBaseID, 0, "Drummelow");
        again.ReadConfig();
        EXPECT_EQ(again.Config().currentGroup, c.expected) << c.currentGroup;
        EXPECT_TRUE(again.IsGroupShown(Drevin::MenuItemToPrefGroup(kBeams)));
        EXPECT_FALSE(again.IsGroupShown(Drevin::MenuItemToPrefGroup(kFonts))) << "the stored mask is kept";
    }
}

// ---- The chooser ----

TEST_F(Chooser, ListsTheValidGroupsInNameOrderSelectingTheShownOnes) {
    // The pieces group is marked as shown although this host does not support it. It must get no
    // row, so it is missing from the selected rows, yet its mark must survive the chooser.
    ShowOnly({kBeams, kTimeSignatures, kPieces});
    User().Press(2);
    const auto dialog = RunChooser();
    EXPECT_EQ(dialog->focused, DrevinMenuDlg::kList) << "the list has the focus";
    const auto& rows = dialog->rows;
    ASSERT_EQ(rows.size(), 50u) << "57 groups, 7 of them not for this host";
    EXPECT_EQ(rows.front().text, u"Accidentals");
    EXPECT_EQ(rows.back().text, u"Tuplets");
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.text < b.text; }));
    std::set<int> selected;
    for (const auto& row : rows) {
        EXPECT_TRUE(Drevin::IsMenuItemValidForFinaleVersion(twobyte(row.menuNumber))) << row.menuNumber;
        if (row.selected) selected.insert(row.menuNumber);
    }
    EXPECT_EQ(selected, (std::set<int>{kBeams, kTimeSignatures}));
    EXPECT_EQ(ShownMenuNumbers(), (std::set<int>{kBeams, kTimeSignatures, kPieces})) << "Cancel changes nothing";
}

TEST_F(Chooser, OkShowsTheSelectedRowsAndLeavesGroupsOutsideTheListAlone) {
    ShowOnly({kBeams, kTimeSignatures, kPieces});
    const int ties = RowOf(CurrentRows(), kTies);
    ASSERT_GE(ties, 0);
    // Without a third argument SelectRow replaces the selection, so beams and time signatures lose
    // theirs. The pieces group stays shown because it has no row through which OK could turn it
    // off.
    User().SelectRow(DrevinMenuDlg::kList, ties).Press(1);
    const auto dialog = RunChooser();
    EXPECT_TRUE(dialog->Confirmed());
    EXPECT_EQ(ShownMenuNumbers(), (std::set<int>{kTies, kPieces}));
}

TEST_F(Chooser, OkWithNothingSelectedWarnsAndKeepsTheDialogOpen) {
    ShowOnly({kBeams});
    const size_t alerts = simhost::Host::Get().Alerts().size();
    // The first press clears the selection, OK is then refused with the alert, and Cancel closes
    // the dialog. Without the final Cancel the script would have no action left that ends the
    // modal run.
    User().Press(DrevinMenuDlg::kSelectNoneButton).Press(1).Press(2);
    const auto dialog = RunChooser();
    EXPECT_EQ(AlertsSince(alerts), std::vector<std::u16string>{u"Choose at least one group to show."});
    EXPECT_FALSE(dialog->Confirmed());
    EXPECT_EQ(dialog->rows.size(), 50u) << "the dialog was still open for Cancel";
    EXPECT_EQ(ShownMenuNumbers(), (std::set<int>{kBeams}));
}

TEST_F(Chooser, SelectAllAndTheResetButton) {
    struct Case {
        const char* what;
        std::vector<long> buttons;
        std::set<int> shownAfter;
    };
    std::set<int> allValid;
    // Gathers the menu numbers that have a row. Select All is expected to show exactly these,
    // because ShowOnly has cleared the other groups and OK does not touch groups without a row.
    for (twobyte menuNumber = 1; menuNumber <= Drevin::kGroupCount; ++menuNumber) {
        if (Drevin::IsMenuItemValidForFinaleVersion(menuNumber)) allValid.insert(menuNumber);
    }
    const Case cases[] = {
        {"all", {DrevinMenuDlg::kSelectAllButton}, allValid},
        // The reset takes every row back to the mask, the last one (Tuplets) too.
        {"all, then reset", {DrevinMenuDlg::kSelectAllButton, DrevinMenuDlg::kResetButton}, {kAccidentals}},
        {"none, then reset", {DrevinMenuDlg::kSelectNoneButton, DrevinMenuDlg::kResetButton}, {kAccidentals}},
    };
    for (const Case& c : cases) {
        // Each case starts again from accidentals alone, because the OK of the case before it has
        // changed the mask.
        ShowOnly({kAccidentals});
        for (const long button : c.buttons)
            User().Press(int16_t(button));
        User().Press(1);
        EXPECT_TRUE(RunChooser()->Confirmed()) << c.what;
        EXPECT_EQ(ShownMenuNumbers(), c.shownAfter) << c.what;
    }
}

// ---- The list control ----

// A dialog with a host list (item 6 of the framework's part chooser), shown modelessly.
class HostListDialog final : public TaviDialog {
public:
    explicit HostListDialog(Tavi& owner) : TaviDialog(owner, 20014, nullptr, nullptr, nullptr) {}
    // Does nothing with any item, so the tests alone change the list.
    tbool OnCommandExecute(OpaqueCocoaWindow*, long, bool&) override { return 0; }
};

class ListBox : public ScrapbookTest {
protected:
    void SetUp() override {
        ScrapbookTest::SetUp();
        dialog = std::make_unique<HostListDialog>(*plugIn);
        dialog->Display(simhost::Host::Get().MainWindow(), 0);
        window = dialog->ShownWindow();
        ASSERT_NE(window, nullptr);
        // The host list belongs to the open window, so the dialog is displayed before the list
        // control is attached to it.
        list.InitializeDisplay(window, 0, 1);
        ASSERT_NE(list.ListHandle(), nullptr);
    }
    void TearDown() override {
        // The window may be null here, because TearDown runs even when an assertion in SetUp has
        // failed. The dialog refers to the plug-in as its owner, so it is dismissed and destroyed
        // before the base fixture is torn down.
        if (window) dialog->Dismiss(window);
        dialog.reset();
        ScrapbookTest::TearDown();
    }
    std::vector<std::pair<std::u16string, int>> Rows() const {
        std::vector<std::pair<std::u16string, int>> rows;
        for (const std::u16string& text : RowTexts())
            rows.emplace_back(text, list.DataValue(int(rows.size()) + 1));
        return rows;
    }
    std::vector<std::u16string> RowTexts() const {
        std::vector<std::u16string> texts;
        for (int row = 1; row <= list.NumItemsInControl(); ++row) {
            eUniChar16 text[64] = {};
            list.GetItemFromControl(row, text, 64);
            texts.push_back(Text(text));
        }
        return texts;
    }

    std::unique_ptr<HostListDialog> dialog;
    OpaqueCocoaWindow* window = nullptr;
    TaviListBoxInt<int> list{6, 1};
};

TEST_F(ListBox, RowsKeepTheirDataValuesAndSelectionsThroughChanges) {
    list.AddRow(reinterpret_cast<const eUniChar16*>(u"A"), 10);
    list.AddRow(reinterpret_cast<const eUniChar16*>(u"B"), 20);
    list.AddRow(reinterpret_cast<const eUniChar16*>(u"C"), 30);
    // The control's value is the number of its first selected row, and 0 means that none is
    // selected.
    EXPECT_EQ(list.GetValueFromControl(), 0) << "rows are added unselected";
    list.SelectItemOnControl(2, 1);
    list.SelectItemOnControl(3, 1);
    EXPECT_EQ(list.CountSelected(), 2) << "several rows may be selected";

    list.ReplaceItemInControl(reinterpret_cast<const eUniChar16*>(u"Bee"), 2);
    EXPECT_TRUE(list.IsRowSelected(2)) << "a replaced row keeps its selection";
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::u16string, int>>{{u"A", 10}, {u"Bee", 20}, {u"C", 30}}));
    // Deleting row 1 moves the rest up: Bee becomes row 1 and C row 2, and both stay selected. The
    // value is then 1, the lower of the two.
    list.DeleteItemFromControl(1);
    EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"Bee", u"C"}));
    EXPECT_EQ(list.GetValueFromControl(), 1) << "the first selected row";

    // Setting the value replaces the whole selection, unlike SelectItemOnControl, which changed
    // one row at a time above.
    list.PutValueToControl(2);
    EXPECT_FALSE(list.IsRowSelected(1));
    EXPECT_TRUE(list.IsRowSelected(2));
    list.DeleteItemFromControl(5); // no such row
    EXPECT_EQ(RowTexts().size(), 2u);
    list.ClearRows();
    EXPECT_EQ(list.NumItemsInControl(), 0);
    // The data values are kept beside the host's rows, so clearing has to empty both. Values left
    // behind would be paired with rows added later.
    EXPECT_EQ(list.DataValueCount(), 0u);
}

TEST_F(ListBox, TheDefaultRowTextNamesTheDataValue) {
    eUniChar16 text[16] = {};
    list.GetItemString(42, text, 16);
    EXPECT_EQ(Text(text), u"Item 42");
    // The size counts the closing zero: room for 5 leaves four characters, which is just "Item".
    list.GetItemString(42, text, 5);
    EXPECT_EQ(Text(text), u"Item") << "cut to the room given";
}

TEST_F(ListBox, AnItemWithoutAHostListIsAnError) {
    TaviListBoxInt<int> missing(99, 1);
    missing.InitializeDisplay(window, 0, 1);
    EXPECT_EQ(missing.ListHandle(), nullptr);
    EXPECT_EQ(PendingText(), "Unable to creat List Handle");
    // Only the first 99 characters of the place are expected, so the long signature is cut to that
    // length before it is compared.
    EXPECT_EQ(PendingWhere(), std::string("virtual void TaviListBoxTemplate<int>::InitializeDisplay(const FXDLG, const "
                                          "ELONG, const tbool) [DATATYPE = int]")
                                  .substr(0, 99));
    // After the failed start the control has no list handle, and these calls must still answer 0
    // for no rows and no selection.
    EXPECT_EQ(missing.NumItemsInControl(), 0);
    EXPECT_EQ(missing.GetValueFromControl(), 0);
}

// ---- The pop-up of groups ----

TEST_F(Chooser, ThePopupListsTheVisibleGroupsInNameOrderWithABulletWhenPastable) {
    ShowOnly({kTies, kBeams, kFonts, kPieces});
    plugIn->Config().currentGroup = Drevin::MenuItemToPrefGroup(kBeams);
    // Beams (item 38) has a stored slot with a block; fonts (item 3) one without blocks.
    std::vector<uint8_t> slot(66 + 4 + 2, 0);
    // The word at offset 2 gives the header size of 66 bytes. The version at 56, the total size at
    // 60 and the block count at 64 complete the header. One block follows, with 4 bytes in front
    // of its 2 bytes of data, so the total is 66 + 4 + 2 = 72.
    const int16_t header[] = {0, 66};
    std::memcpy(slot.data(), header, sizeof header);
    const int16_t version = 4;
    std::memcpy(slot.data() + 56, &version, 2);
    const int32_t total = int32_t(slot.size());
    std::memcpy(slot.data() + 60, &total, 4);
    const int16_t count = 1;
    std::memcpy(slot.data() + 64, &count, 2);
    slot[68] = 2; // block length 2
    ASSERT_TRUE(plugIn->PutPrefItemToCfg(38, DrevinSlot(slot), 0));
    // This slot is a header alone: its total is 66 and its block count stays 0 from the fill. It
    // shows that a stored slot without blocks earns no bullet.
    std::vector<uint8_t> empty(66, 0);
    std::memcpy(empty.data(), header, sizeof header);
    std::memcpy(empty.data() + 56, &version, 2);
    const int32_t emptyTotal = 66;
    std::memcpy(empty.data() + 60, &emptyTotal, 4);
    ASSERT_TRUE(plugIn->PutPrefItemToCfg(3, DrevinSlot(empty), 0));

    OpaqueCocoaWindow* window = ShowWindow();
    ASSERT_NE(window, nullptr);
    plugIn->BuildIDWhich(window);
    const auto entries = PopupEntries(window);
    // The five entries are the chooser entry, the separator and three groups. The pieces group is
    // marked as shown but gets no entry, and ties has no bullet because nothing is stored for it.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0], u"Choose Groups...");
    EXPECT_EQ(std::vector<std::u16string>(entries.begin() + 2, entries.end()),
              (std::vector<std::u16string>{u"\u2022Beams", u"Document Fonts", u"Ties"}));
    EXPECT_EQ(plugIn->PopupPosition(kBeams), 3);
    EXPECT_EQ(plugIn->PopupPosition(kTies), 5);
    EXPECT_EQ(plugIn->PopupPosition(kPieces), 0) << "not valid on this host";
    EXPECT_EQ(plugIn->Config().currentGroup, Drevin::MenuItemToPrefGroup(kBeams));
}

TEST_F(Chooser, AGroupIsPastableWhenEveryItemHasBlocksUnderTheCurrentSerial) {
    // The smart-shape group (menu number 45) copies items 30 to 34.
    constexpr twobyte kSmartShapes = 45;
    std::vector<uint8_t> withBlock(66 + 4 + 1, 0);
    const int16_t headerSize = 66, version = 4, count = 1;
    const int32_t total = int32_t(withBlock.size());
    std::memcpy(withBlock.data() + 2, &headerSize, 2);
    std::memcpy(withBlock.data() + 56, &version, 2);
    std::memcpy(withBlock.data() + 60, &total, 4);
    std::memcpy(withBlock.data() + 64, &count, 2);
    withBlock[68] = 1;
    // The copied header still states 71 bytes and one block, so both the total and the count are
    // rewritten below to match the 66 bytes that remain.
    std::vector<uint8_t> withoutBlocks(withBlock.begin(), withBlock.begin() + 66);
    const int32_t emptyTotal = 66;
    std::memcpy(withoutBlocks.data() + 60, &emptyTotal, 4);
    const int16_t none = 0;
    std::memcpy(withoutBlocks.data() + 64, &none, 2);

    struct Case {
        const char* what;
        utwobyte storedSerial;
        twobyte lastItemBlocks; // -1: item 34 has no slot
        utwobyte usedSerial;
        tbool pastable;
    };
    const Case cases[] = {
        {"every item stored", 0, 1, 0, 1},
        {"the last item missing", 0, -1, 0, 0},
        {"the last item without blocks", 0, 0, 0, 0},
        {"stored under the saved setting in use", 3, 1, 3, 1},
        {"stored under another serial", 3, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // Slots are removed under both serials used by the table, so that none from an earlier
        // case can make the group look pastable.
        for (twobyte item = 30; item <= 34; ++item) {
            plugIn->DelPrefItemFromCfg(item, 0);
            plugIn->DelPrefItemFromCfg(item, 3);
        }
        for (twobyte item = 30; item <= 33; ++item) {
            ASSERT_TRUE(plugIn->PutPrefItemToCfg(item, DrevinSlot(withBlock), c.storedSerial));
        }
        // Items 30 to 33 always have a block, so item 34 alone decides the first three cases. With
        // -1 nothing is written, and the deletion above leaves it without a slot.
        if (c.lastItemBlocks >= 0) {
            ASSERT_TRUE(
                plugIn->PutPrefItemToCfg(34, DrevinSlot(c.lastItemBlocks ? withBlock : withoutBlocks), c.storedSerial));
        }
        // The setting in use is chosen last, after the slots are stored. In the final case the
        // slots lie under serial 3 while serial 0 is in use, so they do not count.
        plugIn->UseSavedSetting(c.usedSerial ? 1 : 0, c.usedSerial);
        EXPECT_EQ(plugIn->IsItemPastable(kSmartShapes), c.pastable) << c.what;
    }
}

// Hosts up to 0x07FFFFFF cannot paste into every open document: the window hides that choice.
class AllDocumentsChoice : public Chooser, public testing::WithParamInterface<std::pair<ufourbyte, bool>> {};

TEST_P(AllDocumentsChoice, IsHiddenOnHostsWithoutIt) {
    constexpr twobyte kAllDocumentsBox = 11;
    const auto [host, hidden] = GetParam();
    // The version is set before the window opens, so that the window is set up for that host.
    Tavi::FinaleVersion = host;
    OpaqueCocoaWindow* window = ShowWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(platform::ui::ViewHidden(scripted_window::View(window, kAllDocumentsBox)), hidden);
}

// The two values are neighbours: the last version on which the choice is hidden and the first on
// which it is shown.
INSTANTIATE_TEST_SUITE_P(Hosts, AllDocumentsChoice,
                         testing::Values(std::make_pair(ufourbyte(0x07FFFFFF), true),
                                         std::make_pair(ufourbyte(0x08000000), false)));

TEST_F(Chooser, AHiddenCurrentGroupGivesWayToTheFirstVisibleOne) {
    OpaqueCocoaWindow* window = ShowWindow();
    ASSERT_NE(window, nullptr);
    ShowOnly({kTies, kFonts});
    plugIn->Config().currentGroup = Drevin::MenuItemToPrefGroup(kBeams);
    plugIn->BuildIDWhich(window);
    // Fonts comes first because its entry reads "Document Fonts", which sorts before "Ties".
    EXPECT_EQ(plugIn->Config().currentGroup, Drevin::MenuItemToPrefGroup(kFonts));
    EXPECT_EQ(Tavi::pException, nullptr);

    ShowOnly({kPieces}); // shown, but not valid on this host
    plugIn->BuildIDWhich(window);
    EXPECT_EQ(PendingText(), "No PrefItems are visible in this Finale version.");
    EXPECT_EQ(PendingWhere(), "Drevin::BuildIDWhich");
    EXPECT_EQ(PopupEntries(window).size(), 2u) << "the chooser entry and the separator";
}

TEST_F(Chooser, ConfirmingTheChooserRebuildsThePopupAndStoresTheOptions) {
    plugIn->ReadConfig();
    ShowOnly({kBeams, kFonts});
    plugIn->Config().currentGroup = Drevin::MenuItemToPrefGroup(kFonts);
    OpaqueCocoaWindow* window = ShowWindow();
    ASSERT_NE(window, nullptr);
    plugIn->BuildIDWhich(window);
    // This lookup opens and cancels a chooser of its own. The window's pop-up and the mask are
    // unchanged when the real run is queued.
    const int ties = RowOf(CurrentRows(), kTies);
    ASSERT_GE(ties, 0);

    // The third argument adds the row to the selection, so beams and fonts stay selected next to
    // ties. Compare the plain call in the OK test, which replaces them.
    User().SelectRow(DrevinMenuDlg::kList, ties, true).Press(1);
    plugIn->OnItemsInMenu(window);
    const auto entries = PopupEntries(window);
    EXPECT_EQ(std::vector<std::u16string>(entries.begin() + 2, entries.end()),
              (std::vector<std::u16string>{u"Beams", u"Document Fonts", u"Ties"}));
    // Position 4 follows from the order: the chooser entry, the separator, Beams, then Document
    // Fonts. The chooser entry that started the command must not stay selected.
    EXPECT_EQ(FX_GetDlgCntlVal(window, twobyte(Drevin::kGroupPopup), 0, 0, kHostInterfaceVersion), 4)
        << "the current group's entry is selected";

    TestDrevin again(simhost::Host::Get().MainWindow(), Drevin::kBaseID, 0, "Drummelow");
    again.ReadConfig();
    EXPECT_TRUE(again.IsGroupShown(Drevin::MenuItemToPrefGroup(kTies))) << "the options were written";
}

TEST_F(Chooser, CancellingTheChooserChangesNeitherThePopupNorTheOptions) {
    plugIn->ReadConfig();
    ShowOnly({kBeams});
    plugIn->WriteConfig();
    OpaqueCocoaWindow* window = ShowWindow();
    ASSERT_NE(window, nullptr);
    plugIn->BuildIDWhich(window);
    const auto before = PopupEntries(window);

    // Select All marks the rows in the dialog only. The mask would change on OK, so Cancel leaves
    // beams as the one group shown.
    User().Press(DrevinMenuDlg::kSelectAllButton).Press(2);
    plugIn->OnItemsInMenu(window);
    EXPECT_EQ(PopupEntries(window), before);
    EXPECT_EQ(ShownMenuNumbers(), (std::set<int>{kBeams}));
}

} // namespace
} // namespace drummelow_test
