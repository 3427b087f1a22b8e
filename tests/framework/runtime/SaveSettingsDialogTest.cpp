// The question dialog and the saved-settings dialog driven as a person would through the simulated
// host: questions answered and remembered, saved settings listed in order, added, renamed, deleted
// and written back renumbered.
#include "DialogTestSupport.h"

#include "host/functions.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "runtime/TaviUtil.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// A setting is stored under this number plus its index, counted from 1: setting 2 is record 21202.
constexpr twobyte kSettingsID = 21200; // TestPlugIn's
constexpr twobyte kQuestionDialog = 20001;
constexpr twobyte kSaveDialog = 20003;
// The same number as the dialog above but another thing: it names the question, and the remembered
// answer is stored under it.
constexpr fourbyte kQuestion = 20003;

// A stored setting in plain values, used both to write records and to compare what is read back.
// The defaults let a test name only the fields it cares about.
struct Stored {
    std::u16string name;
    twobyte skip = 0;
    utwobyte serial = 0;
    int32_t count = 0; // the options' first field
    twobyte flags = 0;
    twobyte commandIndex = 0;
};

// Tests queue the user's actions first, run a dialog to its end, and then look at the records, the
// plug-in's reports and the dialog object.
class SaveSettingsDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // A static value that outlives a test, so it is cleared on both sides; a 1 left behind
        // would carry the state after a write into the next test.
        TaviSaveSettingsDlg::RestartNeededStorage = 0;
    }
    void TearDown() override {
        TaviSaveSettingsDlg::RestartNeededStorage = 0;
        DialogTest::TearDown();
    }

    // Writes a record without the dialog, so a test can begin with any order, serial or flag. The
    // index counts from 1, and an earlier record at that index is replaced.
    static void Store(twobyte index, const Stored& setting) {
        SavedSettingPtr record(sizeof(TestPlugIn::Options));
        record.SetName(U(setting.name.c_str()));
        record.SetSkipOptions(setting.skip);
        record.SetSerial(setting.serial);
        record.SetFlags(setting.flags);
        record.SetCommandIndex(setting.commandIndex);
        TestPlugIn::Options options;
        options.count = setting.count;
        // The record was created with room for exactly these options.
        std::memcpy(record.Options(), &options, sizeof options);
        ASSERT_TRUE(record.PutToFile(static_cast<twobyte>(kSettingsID + index), 1));
    }

    // Every stored setting, in record order.
    static std::vector<Stored> Settings() {
        std::vector<Stored> settings;
        // Ends at the first index that gives no item. A gap therefore hides whatever is stored
        // after it, and tests that care about leftovers ask for the index itself.
        for (twobyte index = 1;; ++index) {
            // One unit more than the longest name, for the closing zero.
            eUniChar16 name[TaviSaveSettingsDlg::kSavedNameUnits + 1];
            Stored setting;
            twobyte submenu = 0;
            if (!TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kSettingsID, index, name, &setting.commandIndex,
                                                               &setting.skip, &setting.serial, &submenu))
                break;
            setting.name = Read(name);
            setting.flags = submenu;
            TestPlugIn::Options options;
            TaviSaveSettingsDlg::GetSavedSettings(kSettingsID, index, &options, sizeof options);
            setting.count = options.count;
            settings.push_back(setting);
        }
        return settings;
    }

    static std::vector<std::u16string> Names() {
        std::vector<std::u16string> names;
        for (const Stored& setting : Settings())
            names.push_back(setting.name);
        return names;
    }

    // Alpha, Beta and Gamma stored as settings 1 to 3 (serials 11 to 13, options 100 to 300).
    static void StoreThree() {
        Store(1, {u"Alpha", 0, 11, 100});
        Store(2, {u"Beta", 1, 12, 200});
        Store(3, {u"Gamma", 0, 13, 300});
    }

    // Runs the dialog modally with the owner's saved setting as it is.
    void RunDialog(twobyte hideSkip = 0, twobyte hideSubmenu = 0) {
        dialog = std::make_unique<TaviSaveSettingsDlg>(plugIn, U(u"Dialog Test"), plugIn.SavedSettingIndex(), hideSkip,
                                                       hideSubmenu);
        dialog->Display(nullptr, 1);
    }

    // How often the question dialog was shown.
    static size_t QuestionsShown() {
        const auto messages = MessagesOf(kQuestionDialog);
        return size_t(std::count(messages.begin(), messages.end(), hostdlg::kInitialize));
    }

    // The length alone decides: 0 means no record, and the contents do not matter.
    static bool Remembered(fourbyte question) {
        TaviAlertRecord record{};
        return TaviUtil::ZEPH_GetSettings(TaviAlert::kRecordTag, static_cast<twobyte>(question), &record, sizeof record,
                                          TaviAlert::kRecordName, nullptr) > 0;
    }

    std::unique_ptr<TaviSaveSettingsDlg> dialog;
};

// The question dialog.

TEST_F(SaveSettingsDialogTest, QuestionAnsweredNoIsAskedAgainAndYesWithTheBoxIsNot) {
    User().In(kQuestionDialog).Press(2);
    EXPECT_EQ(TaviAlert::AlertStrIDCheckAgain(&plugIn, nullptr, TaviAlert::kYesNo, kQuestion), TaviAlert::kNo);
    EXPECT_EQ(QuestionsShown(), 1u);

    // The box is item 4 and must be ticked before the button closes the dialog. In names the
    // dialog for the next action only, so it is repeated.
    User().In(kQuestionDialog).Check(4, true).In(kQuestionDialog).Press(1);
    EXPECT_EQ(TaviAlert::AlertStrIDCheckAgain(&plugIn, nullptr, TaviAlert::kYesNo, kQuestion), TaviAlert::kYes);
    EXPECT_EQ(QuestionsShown(), 2u);

    // Nothing is scripted for this call; the Yes comes from the record made by the call above.
    EXPECT_EQ(TaviAlert::AlertStrIDCheckAgain(&plugIn, nullptr, TaviAlert::kYesNo, kQuestion), TaviAlert::kYes);
    EXPECT_EQ(QuestionsShown(), 2u) << "remembered: not shown again";
    EXPECT_TRUE(User().Empty());
}

TEST_F(SaveSettingsDialogTest, QuestionAnswersByButtonSet) {
    struct Row {
        utwobyte buttonSet;
        const char* script;
        twobyte answer;
    };
    const Row rows[] = {
        {TaviAlert::kYesNo, "escape", TaviAlert::kNo}, // Escape presses the second button
        {TaviAlert::kOkCancel, "press 2", TaviAlert::kCancel},
        {TaviAlert::kOkCancel, "press 1", TaviAlert::kOk},
        {TaviAlert::kOkOnly, "press 2\npress 1", TaviAlert::kOk}, // the hidden button cannot be pressed
    };
    fourbyte question = 20004;
    for (const Row& row : rows) {
        ASSERT_TRUE(User().LoadScript(row.script));
        EXPECT_EQ(TaviAlert::AlertStrIDCheckAgain(nullptr, nullptr, row.buttonSet, question), row.answer) << row.script;
        // An empty queue shows that each action was taken, including the press on the hidden
        // button, which has no effect but is used up.
        EXPECT_TRUE(User().Empty()) << row.script;
        ++question; // each row its own remembered answer
    }
}

// The position is two 16-bit numbers, hence 4 bytes. It is stored by dialog number under the
// position tag, apart from the answer, which is stored by question number.
TEST_F(SaveSettingsDialogTest, QuestionPositionIsKeptUnderItsOwnKey) {
    User().In(kQuestionDialog).Press(1);
    TaviAlert::AlertStrIDCheckAgain(&plugIn, nullptr, TaviAlert::kOkCancel, kQuestion);
    int16_t position[2] = {};
    EXPECT_EQ(TaviUtil::ZEPH_GetSettings(TaviDialog::kPositionTag, kQuestionDialog, position, sizeof position,
                                         TaviAlert::kRecordName, nullptr),
              4);
}

// The saved-settings dialog.

TEST_F(SaveSettingsDialogTest, SettingsAreListedByNameAndWrittenBackInThatOrder) {
    Store(1, {u"Beta", 1, 12, 200});
    Store(2, {u"Alpha", 0, 11, 100});
    Store(3, {u"Gamma", 0, 13, 300});
    // Takes the index and the serial. Alpha is record 2 at this point, and the write moves it to
    // 1.
    plugIn.SetSavedSetting(2, 11); // running from Alpha: no new row
    // The first press confirms the saved-settings dialog, which then asks its question; the second
    // press answers Yes there.
    User().Press(1).In(kQuestionDialog).Press(1);
    RunDialog();

    ASSERT_TRUE(dialog->Confirmed());
    const auto settings = Settings();
    ASSERT_EQ(Names(), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma"}));
    // Options, skip value and serial must travel with their name: Alpha's 100 was in record 2 and
    // is now in record 1.
    EXPECT_EQ(settings[0].count, 100);
    EXPECT_EQ(settings[1].count, 200);
    EXPECT_EQ(settings[1].skip, 1);
    EXPECT_EQ(settings[2].serial, 13);
    EXPECT_EQ(dialog->SelectedIndex(), 1) << "Alpha is setting 1 now";
    EXPECT_EQ(dialog->SelectedSerial(), 11);
    EXPECT_EQ(TaviSaveSettingsDlg::RestartNeededStorage, 1);
    EXPECT_TRUE(plugIn.deletedSerials.empty());
}

// Names must stay unique, so Alpha renamed to Beta becomes "Beta 1" and sorts as setting 2. Item 7
// is the name field and item 11 the skip box.
TEST_F(SaveSettingsDialogTest, RenamingToAnExistingNameAppendsANumber) {
    StoreThree();
    plugIn.SetSavedSetting(1, 11); // Alpha shown
    User().Type(7, u"Beta").Check(11, true).Press(1).In(kQuestionDialog).Press(1);
    RunDialog();

    const auto settings = Settings();
    ASSERT_EQ(Names(), (std::vector<std::u16string>{u"Beta", u"Beta 1", u"Gamma"}));
    EXPECT_EQ(settings[1].count, 100) << "the renamed Alpha keeps its options";
    EXPECT_EQ(settings[1].skip, 1) << "and takes the box";
    EXPECT_EQ(dialog->SelectedIndex(), 2);
}

TEST_F(SaveSettingsDialogTest, NamesStayUniqueAsTheRecordHoldsThem) {
    struct Case {
        const char* says;
        std::vector<std::u16string> others; // stored before "Beta", the setting shown and renamed
        std::u16string typed;
        std::vector<std::u16string> names;
    };
    // A name takes at most 127 bytes of UTF-8. The suffix " 1" needs two of them, so 125 letters
    // remain in the numbered form.
    const std::u16string longest(127, u'A'); // as much as the name field holds
    const std::u16string numbered = std::u16string(125, u'A') + u" 1";
    // One more é would make 128 bytes and is dropped, which turns the typed name into this same
    // one. Adding " 1" to 126 bytes is again one too many, so another é goes: 62 times 2 plus 2 is
    // 126.
    const std::u16string e63(63, u'\u00E9'); // 126 bytes of UTF-8
    const Case cases[] = {
        {"the number takes the place of the name's last letters", {longest}, longest, {numbered, longest}},
        {"a number already taken is passed over, wherever it sorts",
         {longest, numbered},
         longest,
         {numbered, std::u16string(125, u'A') + u" 2", longest}},
        {"a typed name longer than the record holds is compared as it is kept",
         {e63},
         e63 + u"\u00E9",
         {std::u16string(62, u'\u00E9') + u" 1", e63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // The cases share one store. Without this the three records of the second case would leave
        // one behind the two of the third.
        TaviUtil::ZEPH_DeleteSettings(MakeTag("ZESC"), twobyte(0x8000), "");
        // The write of the case before set this to 1. Cleared, the dialog asks its question again,
        // as each script expects.
        TaviSaveSettingsDlg::RestartNeededStorage = 0;
        twobyte index = 1;
        for (const std::u16string& other : c.others) {
            Store(index, {other, 0, utwobyte(10 + index), 100});
            ++index;
        }
        // Stored last, with a serial apart from the others' 11 and 12, so that the shown setting
        // cannot be taken for one of them.
        Store(index, {u"Beta", 0, 99, 200});
        plugIn.SetSavedSetting(index, 99); // Beta shown
        User().Type(7, c.typed).Press(1).In(kQuestionDialog).Press(1);
        RunDialog();
        EXPECT_EQ(Names(), c.names);
    }
}

TEST_F(SaveSettingsDialogTest, ChangesOfAShownRowAreKeptWhenAnotherIsChosen) {
    StoreThree();
    plugIn.SetSavedSetting(1, 11);
    // Alpha renamed to Zulu, then Beta chosen (still row 1 after Zulu moved to the end).
    User().Type(7, u"Zulu").SelectRow(5, 1).Check(11, false).Press(1).In(kQuestionDialog).Press(1);
    RunDialog();

    const auto settings = Settings();
    ASSERT_EQ(Names(), (std::vector<std::u16string>{u"Beta", u"Gamma", u"Zulu"}));
    // Beta was stored with 1, so the 0 shows that the box went to the row chosen second.
    EXPECT_EQ(settings[0].skip, 0) << "Beta was shown when the box was cleared";
    EXPECT_EQ(settings[2].count, 100);
    // Settings count from 1 and list rows from 0. Beta was row 1 behind Alpha and is setting 1
    // once Zulu sorts last.
    EXPECT_EQ(dialog->SelectedIndex(), 1);
    EXPECT_EQ(dialog->SelectedSerial(), 12);
}

// Alpha is the running setting, so Beta, in row 1, may be deleted. Item 9 is Delete; nothing is
// reported or written until the dialog is confirmed and the question answered.
TEST_F(SaveSettingsDialogTest, DeletingTheSecondOfThreeRenumbersAndReportsIt) {
    StoreThree();
    plugIn.SetSavedSetting(1, 11);
    User().SelectRow(5, 1).Press(9).Press(1).In(kQuestionDialog).Press(1);
    RunDialog();

    const auto settings = Settings();
    ASSERT_EQ(Names(), (std::vector<std::u16string>{u"Alpha", u"Gamma"}));
    EXPECT_EQ(settings[1].count, 300);
    EXPECT_EQ(plugIn.deletedSerials, std::vector<utwobyte>{12});
    // Two rows are written over three records, so the old third one must be removed or Gamma would
    // be listed twice. With null outputs the call just tells whether the setting exists.
    EXPECT_EQ(
        TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kSettingsID, 3, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(dialog->SelectedIndex(), 2) << "Gamma was shown after the delete";
}

TEST_F(SaveSettingsDialogTest, TheSettingRunningNowCannotBeDeleted) {
    StoreThree();
    plugIn.SetSavedSetting(2, 12);
    // Item 9 is Delete and item 10 Delete All. Both presses are refused and logged, and the last
    // one cancels, so no question needs an answer.
    User().Press(9).Press(10).Press(2);
    RunDialog();
    const auto& log = Service().Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("refused") != std::string::npos; }),
              2)
        << "Delete is disabled and Delete All hidden";
    EXPECT_EQ(Names().size(), 3u);
}

TEST_F(SaveSettingsDialogTest, AddedSettingTakesTheOwnersOptions) {
    Store(1, {u"Alpha", 0, 7, 100});
    plugIn.options.count = 555;
    // A new row takes the owner's command index along with its options.
    plugIn.SetCommandIndex(3);
    // A new row is shown at opening; a second one is added with the skip box cleared.
    User().Check(11, false).Press(8).Press(1).In(kQuestionDialog).Press(1);
    RunDialog();

    const auto settings = Settings();
    // The number counts the default names and not the rows: Alpha is already there, yet the first
    // new row is Setting 1.
    ASSERT_EQ(Names(), (std::vector<std::u16string>{u"Alpha", u"Dialog Test/Setting 1", u"Dialog Test/Setting 2"}));
    EXPECT_EQ(settings[1].count, 555);
    EXPECT_EQ(settings[1].commandIndex, 3);
    EXPECT_EQ(settings[1].skip, 0) << "the box as it was when the row was left";
    EXPECT_EQ(settings[2].skip, 0);
    // New serials go on from the highest one stored: after 7 come 8 and 9.
    EXPECT_EQ(settings[1].serial, 8);
    EXPECT_EQ(settings[2].serial, 9);
    // The owner is told the serial of each new setting, in the order they were added.
    EXPECT_EQ(plugIn.copiedSerials, (std::vector<utwobyte>{8, 9}));
    EXPECT_EQ(settings[0].flags, 0) << "the submenu box shows setting 1's flag";
    EXPECT_EQ(dialog->SelectedIndex(), 3);
}

TEST_F(SaveSettingsDialogTest, FirstSettingTakesTheSubmenuBox) {
    // No setting exists and none is running, so the dialog opens with a new row, and confirming it
    // is enough to store it.
    User().Press(1).In(kQuestionDialog).Press(1);
    RunDialog();
    const auto settings = Settings();
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].name, u"Dialog Test/Setting 1");
    EXPECT_EQ(settings[0].flags, 1) << "checked when no setting exists";
    EXPECT_EQ(settings[0].skip, 1);
    EXPECT_EQ(settings[0].serial, 1);
}

// The script is the same as in the test above, where both values come out as 1. Hiding the boxes
// alone turns them to 0.
TEST_F(SaveSettingsDialogTest, HiddenBoxesAreWrittenOff) {
    User().Press(1).In(kQuestionDialog).Press(1);
    RunDialog(1, 1);
    const auto settings = Settings();
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].skip, 0);
    EXPECT_EQ(settings[0].flags, 0);
}

TEST_F(SaveSettingsDialogTest, DecliningTheQuestionWritesNothingAndAsksAgain) {
    StoreThree();
    plugIn.SetSavedSetting(1, 11);
    // The first press meets the running Alpha, whose Delete is disabled. Then Beta is deleted from
    // the list and the dialog confirmed.
    User().Press(9).SelectRow(5, 1).Press(9).Press(1);
    // The box is ticked but the answer is No. The last press has no In, and goes to the
    // saved-settings dialog, still open after the refusal, and cancels it.
    User().In(kQuestionDialog).Check(4, true).In(kQuestionDialog).Press(2).Press(2);
    RunDialog();

    EXPECT_FALSE(dialog->Confirmed());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma"}));
    // A remembered No would block each later save without a word, so it must not be kept even with
    // the box ticked.
    EXPECT_FALSE(Remembered(kQuestion)) << "the declined answer is forgotten";
    EXPECT_EQ(TaviSaveSettingsDlg::RestartNeededStorage, 0);
}

TEST_F(SaveSettingsDialogTest, AfterAWriteTheQuestionIsNotAskedAgain) {
    StoreThree();
    plugIn.SetSavedSetting(1, 11);
    User().Press(1).In(kQuestionDialog).Press(1);
    RunDialog();
    // One press only: a second question would find no answer in the script, and the count below
    // would be 2.
    User().Press(1);
    RunDialog();
    EXPECT_TRUE(dialog->Confirmed());
    EXPECT_EQ(QuestionsShown(), 1u);
}

TEST_F(SaveSettingsDialogTest, AFailedWriteIsShownAfterTheStaleRecordsAreGone) {
    StoreThree();
    plugIn.SetSavedSetting(1, 11);
    // The preferences file cannot be written any more: a folder stands in its place.
    const std::filesystem::path file = Home() + "/Library/Preferences/org.tavi.plugins.plist";
    // The file written by StoreThree has to go first, since a folder cannot be created over it.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    // After the failed write the dialog is still open, so a last press is needed to cancel it.
    User().SelectRow(5, 1).Press(9).Press(1).In(kQuestionDialog).Press(1).Press(2);
    RunDialog();

    EXPECT_FALSE(dialog->Confirmed()) << "the dialog stayed open";
    EXPECT_EQ(TaviSaveSettingsDlg::RestartNeededStorage, 1) << "the menus no longer match the records";
    EXPECT_EQ(plugIn.deletedSerials, std::vector<utwobyte>{12}) << "the deleted setting is reported all the same";
    // Three records were stored and two rows remain. The third is removed even though the write to
    // disk failed.
    EXPECT_EQ(
        TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kSettingsID, 3, nullptr, nullptr, nullptr, nullptr, nullptr), 0)
        << "no record is left beyond the rows";
    ASSERT_FALSE(simhost::Host::Get().Alerts().empty());
    EXPECT_NE(simhost::Host::Get().Alerts().back().text.find(u"could not be saved"), std::u16string::npos);
}

TEST_F(SaveSettingsDialogTest, DeleteAllRemovesEveryRecordAndCloses) {
    StoreThree();
    // With no setting running, Delete All can be pressed. It asks its question at once and needs
    // no confirming press afterwards.
    User().Press(10).In(kQuestionDialog).Press(1);
    RunDialog();
    EXPECT_TRUE(dialog->Confirmed());
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(plugIn.deletedSerials, (std::vector<utwobyte>{11, 12, 13}));
    // Index 0 means that no setting is selected.
    EXPECT_EQ(dialog->SelectedIndex(), 0);
}

TEST_F(SaveSettingsDialogTest, WithNinetyNineSettingsAddIsDisabled) {
    for (twobyte index = 1; index <= 99; ++index) {
        // Adding 100 gives each name three digits, from 101 to 199, so the order of the names is
        // also the order of the numbers.
        const std::string name = "Setting " + std::to_string(100 + index);
        Store(index, {std::u16string(name.begin(), name.end()), 0, utwobyte(index), index});
    }
    // Add, item 8, is refused at 99 settings. The second press cancels the dialog.
    User().Press(8).Press(2);
    RunDialog();
    const auto& log = Service().Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("refused") != std::string::npos; }),
              1);
}

// The number is what tells default names apart, so the base is shortened and never the number.
// "/Setting 1" takes 10 of 127 bytes and leaves 117, room for 58 é of two bytes but not for 59.
TEST_F(SaveSettingsDialogTest, DefaultNamesFitTheRecordOnACharacterBoundary) {
    const std::u16string base(100, u'é'); // 200 bytes of UTF-8
    // Built here and not by RunDialog, which has a fixed base name. The 0 after the name stands
    // for no saved setting.
    dialog = std::make_unique<TaviSaveSettingsDlg>(plugIn, U(base.c_str()), 0, 0, 0);
    User().Press(8).Press(1).In(kQuestionDialog).Press(1);
    dialog->Display(nullptr, 1);
    const std::u16string kept(58, u'é'); // 116 bytes, and "/Setting n" makes 126
    EXPECT_EQ(Names(), (std::vector<std::u16string>{kept + u"/Setting 1", kept + u"/Setting 2"}));
}

TEST_F(SaveSettingsDialogTest, IncompatibleStoredSettingIsShownAndListedNoMore) {
    StoreThree();
    uint8_t bytes[164] = {};
    // Reads the raw record of setting 2 so that one byte of its header can be changed and
    // everything else written back as it was.
    TaviUtil::ZEPH_GetSettings(MakeTag("ZESC"), kSettingsID + 2, bytes, sizeof bytes, "Save Settings", nullptr);
    bytes[2] = 150; // header size
    TaviUtil::ZEPH_PutSettings(MakeTag("ZESC"), kSettingsID + 2, bytes, sizeof bytes, "Save Settings", 0);
    User().Press(1).In(kQuestionDialog).Press(1);
    RunDialog();

    ASSERT_EQ(simhost::Host::Get().Alerts().size(), 1u);
    EXPECT_NE(simhost::Host::Get().Alerts()[0].text.find(u"not compatible"), std::u16string::npos);
    // The list ends before the incompatible record, which the new setting then replaces.
    EXPECT_TRUE(dialog->Confirmed());
    // The list held only Alpha, so the new row became setting 2, in the place of the incompatible
    // record.
    EXPECT_EQ(
        TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kSettingsID, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    // Uses at, which throws when the list is too short instead of reading past its end.
    EXPECT_EQ(Settings().at(1).name, u"Dialog Test/Setting 1");
}

TEST_F(SaveSettingsDialogTest, SavingFromAPlugInDialogKeepsItsOptions) {
    class OptionsDialog : public TaviDialog {
    public:
        explicit OptionsDialog(TestPlugIn& owner)
            : TaviDialog(owner, kMainDialog, U(u"Dialog Test"), nullptr, nullptr), owner_(owner) {}
        // Item 9 runs the saved-settings dialog inside this one, which stays open below it. Items
        // 1 and 2 close the window, and the flag reports that to the caller.
        tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override {
            if (item == 9) DoSaveSettingsDialog(window, 0, 0);
            if (item == 1 || item == 2) {
                Dismiss(window);
                dismissed = true;
            }
            return 1;
        }
        // Stands for a dialog that writes its fields into the plug-in. Saving has to call it to
        // get the shown options, and must then put the plug-in's own ones back: 77 is stored, 5
        // remains.
        void CopyDialogToConfigData(OpaqueCocoaWindow*) override { owner_.options.count = 77; }

    private:
        TestPlugIn& owner_;
    };
    plugIn.options.count = 5;
    OptionsDialog options(plugIn);
    // Opens the inner dialog, confirms it, answers its question, and then cancels the outer one,
    // so the outer dialog does not apply its options itself.
    User().Press(9).In(kSaveDialog).Press(1).In(kQuestionDialog).Press(1).Press(2);
    options.Display(nullptr, 1);

    const auto settings = Settings();
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].count, 77) << "the options the dialog showed";
    EXPECT_EQ(plugIn.options.count, 5) << "the plug-in's own options are unchanged";
    // After the save the plug-in runs from the new setting, so its index and serial have to match
    // the stored record.
    EXPECT_EQ(plugIn.SavedSettingIndex(), 1);
    EXPECT_EQ(plugIn.SavedSettingSerial(), settings[0].serial);
}

TEST_F(SaveSettingsDialogTest, OptionsThatShrinkWhileSavingAreLeftToTheirOwner) {
    // Options of variable length, reallocated when the dialog copies into them.
    class ShrinkingPlugIn : public TestPlugIn {
    public:
        // Answers the length of the moment. It is 64 before the dialog copies its fields and 8
        // afterwards, so a size asked for earlier no longer holds.
        twobyte ConfigDataSize() override { return twobyte(bytes.size()); }
        void* ConfigData() override { return bytes.data(); }
        std::vector<uint8_t> bytes = std::vector<uint8_t>(64, 0xAB);
    };
    class OptionsDialog : public TaviDialog {
    public:
        explicit OptionsDialog(ShrinkingPlugIn& owner)
            : TaviDialog(owner, kMainDialog, U(u"Dialog Test"), nullptr, nullptr), owner_(owner) {}
        tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override {
            if (item == 9) DoSaveSettingsDialog(window, 0, 0);
            if (item == 1 || item == 2) {
                Dismiss(window);
                dismissed = true;
            }
            return 1;
        }
        // The assignment replaces the vector's storage, so a pointer from an earlier ConfigData
        // call no longer points to the options.
        void CopyDialogToConfigData(OpaqueCocoaWindow*) override { owner_.bytes = std::vector<uint8_t>(8, 0x11); }

    private:
        ShrinkingPlugIn& owner_;
    };
    ShrinkingPlugIn shrinking;
    OptionsDialog options(shrinking);
    // The inner dialog is cancelled, so nothing is stored; the test is about what happens to the
    // owner's options when it returns.
    User().Press(9).In(kSaveDialog).Press(2).Press(2);
    options.Display(nullptr, 1);
    // The 64 kept bytes are not written into the 8-byte options (a heap overflow before).
    EXPECT_EQ(shrinking.bytes, std::vector<uint8_t>(8, 0x11));
}

} // namespace
