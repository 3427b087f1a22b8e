// The modal command road through the real test bundle: initial conditions, the no-selection
// questions (answered through remembered answers), options read, dialog, options written, work.
//
// The test plug-in reports the steps it saw as "trail: ..." in a host alert when its command
// object goes away; DoPlugIn reports the command's state as the road left it.
#include "BundleTest.h"

#include "platform/keys.h"
#include "simhost/Host.h"
#include "simhost/StaffLists.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using simhost::Host;
using testing::HasSubstr;
using testing::StartsWith;

// Each test starts a bundle, invokes menu items by index and reads the outcome from the trail
// alert, the stored preferences and the host's alerts. Index 0 is the plug-in's own command;
// higher indexes are its saved settings.
class CommandRoadTest : public BundleTest {
protected:
    // Slots count from 1 within the given list, and list 0 is the score's own. The region starts
    // at position 0 of the first measure and ends at 0x7FFFFFFF, the end of the last one, so both
    // end measures are selected in full.
    void Select(int16_t document, uint16_t startList, int16_t startSlot, int16_t startMeasure, uint16_t endList,
                int16_t endSlot, int16_t endMeasure) {
        const EREGION region{{startList, startSlot, startMeasure, 0}, {endList, endSlot, endMeasure, 0x7FFFFFFF}};
        ASSERT_TRUE(Host::Get().SetSelection(document, &region));
    }

    // A copy of the test bundle whose localized strings name the plug-in name.
    std::string CopyBundleNamed(const std::string& name) {
        const std::string bundle = CopyBundle("TestBundle");
        const std::filesystem::path strings =
            std::filesystem::path(bundle) / "Contents/Resources/en.lproj/PlugIn.Localizable.strings";
        // The whole file is read into memory first, because opening the same path for writing
        // below empties it.
        std::stringstream text;
        text << std::ifstream(strings).rdbuf();
        std::string contents = text.str();
        const std::string line = "\"STR 29800\" = \"Test Bundle\";";
        // The line must match to the character. If it is not found the test is marked failed and
        // the strings are written back unchanged, so the copy keeps its old name.
        const size_t at = contents.find(line);
        EXPECT_NE(at, std::string::npos) << "the test bundle's name";
        if (at != std::string::npos) contents.replace(at, line.size(), "\"STR 29800\" = \"" + name + "\";");
        std::ofstream(strings) << contents;
        return bundle;
    }
};

// This holds only for a first run with nothing stored, hence the zeros. It stops at the open
// parenthesis so that a test can append the DoPlugIn report it expects, and it starts with a space
// because the trail puts one before each step.
const std::string kFullRoad = " ReadConfig(stored=0 runs=0) DoDialog WriteConfig DoPlugIn(";

// The selection covers slots 1 to 3 of five staves and measures 2 to 8 of eight. Measure 1 and two
// staves are left out, so neither wholeMeasures nor wholeStaves is set. The region reads
// list/slot/measure for each end: 0/1/2-0/3/8.
TEST_F(CommandRoadTest, ASelectionRunsTheWholeRoadInOrder) {
    simhost::LoadedPlugin& plugin = Start();
    const int16_t document = NewScore(5, 8);
    Select(document, 0, 1, 2, 0, 3, 8);
    EXPECT_EQ(plugin.Invoke(0), 1);
    EXPECT_EQ(LastTrail(), kFullRoad + "command=0 saved=0 skip=0 wholeMeasures=0 wholeStaves=0 noSelection=0 "
                                       "allDocuments=0 name=Test Bundle region=0/1/2-0/3/8)");
}

// The documents field counts all open documents, including the one that gets the selection.
// Answers are remembered beforehand so that no question has to be answered during the run.
struct QuestionCase {
    const char* sentence;
    int documents;
    bool selection;
    std::vector<std::pair<uint16_t, int16_t>> remembered;
    const char* expectedFlags; // the DoPlugIn report from "wholeMeasures", or null: nothing runs
};

// The rows fix the order of the questions. With two documents the all-documents answer decides
// first, and a Yes there runs even though whole-document No is remembered; only after a No does
// the whole-document answer count. With a selection, the partial question replaces both and a No
// still processes the current document.
const QuestionCase kQuestionCases[] = {
    {"no selection, one document, whole-document question answered Yes: the document is processed",
     1,
     false,
     {{kWholeDocQuestion, kYes}},
     "wholeMeasures=1 wholeStaves=1 noSelection=1 allDocuments=0"},
    {"no selection, one document, whole-document question answered No: nothing runs",
     1,
     false,
     {{kWholeDocQuestion, kNo}},
     nullptr},
    {"no selection, two documents, all-documents Yes: every document",
     2,
     false,
     {{kAllDocsQuestion, kYes}, {kWholeDocQuestion, kNo}},
     "wholeMeasures=1 wholeStaves=1 noSelection=1 allDocuments=1"},
    {"no selection, two documents, all-documents No and whole-document Yes: only the current document",
     2,
     false,
     {{kAllDocsQuestion, kNo}, {kWholeDocQuestion, kYes}},
     "wholeMeasures=1 wholeStaves=1 noSelection=1 allDocuments=0"},
    {"no selection, two documents, both questions answered No: nothing runs",
     2,
     false,
     {{kAllDocsQuestion, kNo}, {kWholeDocQuestion, kNo}},
     nullptr},
    {"a selection, two documents, partial-documents Yes: every document",
     2,
     true,
     {{kAllDocsPartialQuestion, kYes}},
     "wholeMeasures=1 wholeStaves=0 noSelection=0 allDocuments=1"},
    {"a selection, two documents, partial-documents No: the current document",
     2,
     true,
     {{kAllDocsPartialQuestion, kNo}},
     "wholeMeasures=1 wholeStaves=0 noSelection=0 allDocuments=0"},
    {"a selection, one document: the partial question is not asked",
     1,
     true,
     {{kAllDocsPartialQuestion, kYes}},
     "wholeMeasures=1 wholeStaves=0 noSelection=0 allDocuments=0"},
};

TEST_F(CommandRoadTest, NoSelectionQuestions) {
    for (const QuestionCase& row : kQuestionCases) {
        SCOPED_TRACE(row.sentence);
        // Host and preferences are both cleared for each row, since an answer remembered by an
        // earlier row would otherwise decide a later one.
        Host::Get().Reset();
        ClearPreferences();
        simhost::LoadedPlugin& plugin = Start();
        // Counting starts at 1 because the last document is made separately below: two documents
        // mean one here and one there, and the selection goes to the later one.
        for (int i = 1; i < row.documents; ++i)
            NewScore(5, 8);
        const int16_t document = NewScore(5, 8);
        // Staves 1-3 of five over every measure: whole measures, not whole staves.
        if (row.selection) Select(document, 0, 1, 1, 0, 3, 8);
        for (const auto& [question, answer] : row.remembered)
            RememberAnswer(question, answer);
        // Taken after the answers are stored and before the command runs, so a refused run can be
        // compared with the exact state it started from.
        const std::optional<TestOptions> before = StoredOptions();

        const int16_t result = plugin.Invoke(0);
        if (!row.expectedFlags) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(LastTrail(), "");
            EXPECT_EQ(StoredOptions(), before) << "nothing is written";
            continue;
        }
        EXPECT_EQ(result, 1);
        // Only the flags are searched for, as a row says nothing about the name and region that
        // follow them in the report.
        EXPECT_NE(LastTrail().find(row.expectedFlags), std::string::npos) << LastTrail();
    }
}

// A region whose ends lie in different lists must end up in one. In the first row, slot 1 of list
// 65500 is staff 4 and the end is staff 5, which {4, 2} lacks, so the result is 0/4 to 0/5 in the
// score's list. In the second, slot 1 of list 65501 is staff 3, which the score's list has at slot
// 3, giving 0/2 to 0/3.
TEST_F(CommandRoadTest, SelectionAcrossTwoStaffListsIsResolvedToOneList) {
    struct Row {
        const char* sentence;
        uint16_t startList;
        int16_t startSlot;
        uint16_t endList;
        int16_t endSlot;
        const char* region;
    };
    // Staff set 1 (list 65500) shows staves 4 and 2; staff set 2 (list 65501) staves 3 and 1.
    const Row rows[] = {
        {"the end staff is not in the start list: both points move to the score's list", 65500, 1, 0, 5,
         "region=0/4/1-0/5/8"},
        {"the end staff is in the start list: both points move to the start list", 0, 2, 65501, 1,
         "region=0/2/1-0/3/8"},
        {"both points in one staff set stay as they are", 65500, 1, 65500, 2, "region=65500/1/1-65500/2/8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        Host::Get().Reset();
        simhost::LoadedPlugin& plugin = Start();
        const int16_t document = NewScore(5, 8);
        // The order of the staves matters, because a slot is a position in this list: slot 1 is
        // staff 4 and slot 2 is staff 2.
        ASSERT_TRUE(simhost::SetStaffList(document, simhost::kFirstStaffSetList, {4, 2}));
        ASSERT_TRUE(simhost::SetStaffList(document, simhost::kFirstStaffSetList + 1, {3, 1}));
        Select(document, row.startList, row.startSlot, 1, row.endList, row.endSlot, 8);
        EXPECT_EQ(plugin.Invoke(0), 1);
        EXPECT_NE(LastTrail().find(row.region), std::string::npos) << LastTrail();
    }
}

// The runs counter shows whether options really travel through the file. The first run finds
// nothing and stores 1; the second must read that 1 back and store 2.
TEST_F(CommandRoadTest, OptionsRoundTripThroughThePreferenceFile) {
    simhost::LoadedPlugin& plugin = Start();
    const int16_t document = NewScore();
    Select(document, 0, 1, 1, 0, 1, 1);
    ASSERT_EQ(plugin.Invoke(0), 1);
    // The first field is the record's size in bytes, 10 for five 16-bit fields, and the second is
    // the number of runs.
    EXPECT_EQ(StoredOptions(), (TestOptions{10, 1, 0, 0, 0}));
    // StoredOptions dropped the preferences held in memory: the second run reads the file.
    ASSERT_EQ(plugin.Invoke(0), 1);
    EXPECT_THAT(LastTrail(), StartsWith(" ReadConfig(stored=10 runs=1) DoDialog WriteConfig"));
    EXPECT_EQ(StoredOptions(), (TestOptions{10, 2, 0, 0, 0}));
}

// A cancel has to stop the road before WriteConfig, so the runs counter stays at 4 instead of
// going to 5.
TEST_F(CommandRoadTest, ACancelledDialogWritesNothingAndDoesNotRun) {
    simhost::LoadedPlugin& plugin = Start();
    const int16_t document = NewScore();
    Select(document, 0, 1, 1, 0, 1, 1);
    // The third field, set to 1, makes the test plug-in's dialog cancel itself.
    PutOptions({10, 4, 1, 0, 0});
    EXPECT_EQ(plugin.Invoke(0), 0);
    EXPECT_EQ(LastTrail(), " ReadConfig(stored=10 runs=4) DoDialog(cancel)");
    EXPECT_EQ(StoredOptions(), (TestOptions{10, 4, 1, 0, 0}));
}

// Option inverts the skip setting rather than forcing it on. The plain command goes from skip=0 to
// skip=1, while a saved setting stored with skip 1 goes to 0 and shows its dialog again.
TEST_F(CommandRoadTest, TheOptionKeyTogglesSkipOptions) {
    simhost::LoadedPlugin& plugin = Start();
    const int16_t document = NewScore();
    Select(document, 0, 1, 1, 0, 1, 1);
    // The second argument is the Option key. The state lasts across calls to Invoke, so it has to
    // be cleared before the last run, which checks the saved setting without the key.
    platform::keys::SetEventModifiers(false, true);
    ASSERT_EQ(plugin.Invoke(0), 1);
    EXPECT_EQ(LastTrail().find("WriteConfig"), std::string::npos) << LastTrail();
    EXPECT_NE(LastTrail().find("skip=1"), std::string::npos) << LastTrail();
    // Skipping the options also skips WriteConfig, so even a successful run leaves nothing stored.
    EXPECT_EQ(StoredOptions(), std::nullopt);

    // A saved setting that skips its options runs with them when Option is held.
    PutSavedSetting(kTestBaseID, 1, {.name = "Quick", .skipOptions = 1, .options = TestOptions{10, 7, 0, 0, 0}});
    ASSERT_EQ(plugin.Invoke(1), 1);
    EXPECT_NE(LastTrail().find("WriteConfig"), std::string::npos) << LastTrail();
    EXPECT_NE(LastTrail().find("saved=1 skip=0"), std::string::npos) << LastTrail();
    platform::keys::SetEventModifiers(false, false);
    ASSERT_EQ(plugin.Invoke(1), 1);
    EXPECT_EQ(LastTrail().find("WriteConfig"), std::string::npos) << LastTrail();
}

// Running a saved setting must update that setting's record and leave the plug-in's own options
// alone. It starts with runs=5 and must hold 6 afterwards.
TEST_F(CommandRoadTest, ASavedSettingRunsWithItsOwnOptionsAndStoresThemBack) {
    simhost::LoadedPlugin& plugin = Start();
    const int16_t document = NewScore();
    Select(document, 0, 1, 1, 0, 1, 1);
    PutSavedSetting(kTestBaseID, 1,
                    {.name = "Five", .commandIndex = 0, .serial = 9, .options = TestOptions{10, 5, 0, 0, 0}});
    ASSERT_EQ(plugin.Invoke(1), 1);
    EXPECT_THAT(LastTrail(), StartsWith(" ReadConfig(stored=10 runs=5) DoDialog WriteConfig"));
    EXPECT_THAT(LastTrail(), HasSubstr("command=0 saved=1 skip=0"));
    EXPECT_THAT(LastTrail(), HasSubstr("name=Five "));
    const auto saved = SavedSettingBytes(kTestBaseID, 1);
    ASSERT_TRUE(saved);
    // The record is 160 bytes of setting data followed by the 10 option bytes, 170 in all. The two
    // checks below rely on this layout: options from offset 160, and the name as a zero-terminated
    // string from offset 8.
    ASSERT_EQ(saved->size(), 170u);
    EXPECT_EQ(std::vector<uint8_t>(saved->begin() + 160, saved->end()), OptionBytes({10, 6, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved->data() + 8)), "Five");
    EXPECT_EQ(StoredOptions(), std::nullopt) << "the plug-in's own options are not touched";
}

// The first run succeeds and changes the saved settings; from then on a saved setting must refuse
// to run until the program restarts, even though its record is still there.
TEST_F(CommandRoadTest, ASavedSettingRefusesToRunOnceSavedSettingsChanged) {
    simhost::LoadedPlugin& plugin = Start();
    const int16_t document = NewScore();
    Select(document, 0, 1, 1, 0, 1, 1);
    PutSavedSetting(kTestBaseID, 1, {.name = "Five", .options = TestOptions{10, 5, 0, 0, 0}});
    PutOptions({10, 0, 0, 1, 0}); // the plug-in's dialog stores saved settings this time
    ASSERT_EQ(plugin.Invoke(0), 1);
    // Counted after the first run, whose own trail alert would otherwise be mixed up with the two
    // alerts the refused run adds: the message, then an empty trail.
    const size_t before = Host::Get().Alerts().size();

    EXPECT_EQ(plugin.Invoke(1), 0);
    const std::vector<std::string> alerts = AlertTexts();
    ASSERT_EQ(alerts.size(), before + 2);
    EXPECT_EQ(alerts[before],
              "The saved settings were changed. Quit and restart the program before using a saved setting.");
    // An empty trail shows that the command was refused before it read its options or opened its
    // dialog.
    EXPECT_EQ(alerts[before + 1], "trail:");
    EXPECT_EQ(Host::Get().Alerts()[before].window, Host::Get().MainWindow());
}

TEST_F(CommandRoadTest, AMissingSavedSettingIsReportedOnceAsALocalizedAlert) {
    simhost::LoadedPlugin& plugin = Start();
    const int16_t document = NewScore();
    Select(document, 0, 1, 1, 0, 1, 1);
    // No saved setting is stored in this test, so index 2 has nothing behind it.
    EXPECT_EQ(plugin.Invoke(2), 0);
    EXPECT_EQ(AlertTexts(),
              (std::vector<std::string>{"Tavi::Invoke: Saved settings for menu item not found.", "trail:"}));
    // The error was shown and is gone: the next command runs clean.
    ASSERT_EQ(plugin.Invoke(0), 1);
    // Two alerts came from the failed run and one trail from this one. A fourth would mean that
    // the old error had been shown again.
    EXPECT_EQ(AlertTexts().size(), 3u);
}

// Options are stored as raw bytes, so records of another length have to be read without losing the
// known fields. Whatever the stored length was, the record is written back in the current 10-byte
// form with runs one higher.
TEST_F(CommandRoadTest, StoredOptionsOfAnotherSizeAreReadAsFarAsTheyGo) {
    struct Row {
        const char* sentence;
        std::vector<uint8_t> stored;
        const char* readConfig;
        TestOptions written;
    };
    // The bytes are little-endian 16-bit values. The record {4, 0, 3, 0} means size 4 and runs 3,
    // and comes back as {10, 4, 0, 0, 0}. In the 14-byte record the first ten bytes fill the five
    // fields, and the trailing nines must not show up in what is written.
    const Row rows[] = {
        {"an older, shorter record keeps its fields and the rest start at 0",
         {4, 0, 3, 0},
         " ReadConfig(stored=4 runs=3)",
         {10, 4, 0, 0, 0}},
        {"a longer record is read as far as the record goes",
         {14, 0, 5, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9},
         " ReadConfig(stored=14 runs=5)",
         {10, 6, 0, 0, 0}},
        {"an empty record counts as nothing stored", {}, " ReadConfig(stored=0 runs=0)", {10, 1, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        Host::Get().Reset();
        simhost::LoadedPlugin& plugin = Start();
        const int16_t document = NewScore();
        Select(document, 0, 1, 1, 0, 1, 1);
        // Raw bytes are stored here instead of a TestOptions value, which could not express a
        // short, long or empty record.
        PutOptionBytes(row.stored);
        ASSERT_EQ(plugin.Invoke(0), 1);
        EXPECT_THAT(LastTrail(), StartsWith(row.readConfig));
        EXPECT_EQ(StoredOptions(), row.written);
    }
}

// The plug-in's name is part of the preference key, so writing and reading must encode it alike.
// If they differed, the second run would report stored=0 instead of finding the runs=1 that the
// first one stored.
TEST_F(CommandRoadTest, OptionsOfAPlugInWhoseNameIsNotAsciiAreKeptBetweenRuns) {
    // The two escapes are the UTF-8 bytes of an accented e. The hex escape ends at the s, which is
    // not a hex digit; a following letter from a to f would be taken into it.
    simhost::LoadedPlugin& plugin = Start(CopyBundleNamed("T\xC3\xA9st Bundle"));
    const int16_t document = NewScore();
    Select(document, 0, 1, 1, 0, 1, 1);
    ASSERT_EQ(plugin.Invoke(0), 1);
    ASSERT_EQ(plugin.Invoke(0), 1);
    EXPECT_THAT(LastTrail(), StartsWith(" ReadConfig(stored=10 runs=1) DoDialog WriteConfig"));
    // Exactly one key is expected, made of the tag, the number 29800 and the name in UTF-8. A
    // second key would mean that the two runs had stored under different spellings.
    EXPECT_EQ(StoredKeys("ZECF"), std::vector<std::string>{"ZECF29800 T\xC3\xA9st Bundle"});
}

TEST_F(CommandRoadTest, OptionsThatCannotBeStoredAreReported) {
    simhost::LoadedPlugin& plugin = Start();
    const int16_t document = NewScore();
    Select(document, 0, 1, 1, 0, 1, 1);
    // A file stands where the preferences folder belongs: nothing can be stored.
    std::filesystem::remove_all(Home() + "/Library/Preferences");
    std::filesystem::create_directories(Home() + "/Library");
    std::ofstream(Home() + "/Library/Preferences") << "not a folder";
    // The command still succeeds: failing to store the options is reported but does not stop the
    // work itself.
    EXPECT_EQ(plugin.Invoke(0), 1);
    // Contains is used because the trail alert is in the list as well.
    EXPECT_THAT(AlertTexts(), testing::Contains("Tavi::PutSettings: The settings could not be saved."));
}

// The reset must remove the answers to the plug-in's questions and keep the one stored under
// 29813.
TEST_F(CommandRoadTest, ResetAlertsForgetsThePluginsQuestionsOnly) {
    simhost::LoadedPlugin& plugin = Start();
    const int16_t document = NewScore();
    // The selection keeps the run going: with none, the remembered whole-document No would end it
    // before the dialog.
    Select(document, 0, 1, 1, 0, 1, 1);
    for (uint16_t question :
         {uint16_t(20003), kWholeDocQuestion, kAllDocsQuestion, kAllDocsPartialQuestion, uint16_t(29813)})
        RememberAnswer(question, kNo);
    // The fifth field, set to 1, makes the test plug-in reset its alerts during the run.
    PutOptions({10, 0, 0, 0, 1});
    ASSERT_EQ(plugin.Invoke(0), 1);
    EXPECT_EQ(StoredKeys("CKAT"), std::vector<std::string>{"CKAT29813 Dont Show Again Alert"});
}

// An item is greyed only if the remembered answers alone already lead to no run. If a question
// that could still be answered Yes has yet to be asked, the item stays enabled. No row makes a
// selection, so the questions always apply.
TEST_F(CommandRoadTest, MenuStatusGreysAnItemWhoseQuestionWouldBeRefusedUnseen) {
    struct Row {
        const char* sentence;
        int documents;
        std::vector<std::pair<uint16_t, int16_t>> remembered;
        int16_t status;
    };
    const Row rows[] = {
        {"nothing remembered: enabled", 1, {}, 1},
        {"one document, whole-document No: greyed", 1, {{kWholeDocQuestion, kNo}}, 0},
        {"one document, whole-document Yes: enabled", 1, {{kWholeDocQuestion, kYes}}, 1},
        {"two documents, both No: greyed", 2, {{kAllDocsQuestion, kNo}, {kWholeDocQuestion, kNo}}, 0},
        {"two documents, all No and whole Yes: enabled", 2, {{kAllDocsQuestion, kNo}, {kWholeDocQuestion, kYes}}, 1},
        {"two documents, all No and whole not remembered: enabled", 2, {{kAllDocsQuestion, kNo}}, 1},
        {"two documents, all Yes and whole No: enabled, the command runs on every document",
         2,
         {{kAllDocsQuestion, kYes}, {kWholeDocQuestion, kNo}},
         1},
        {"two documents, only the whole-document No: the all-documents question is asked, enabled",
         2,
         {{kWholeDocQuestion, kNo}},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        Host::Get().Reset();
        ClearPreferences();
        simhost::LoadedPlugin& plugin = Start();
        for (int i = 0; i < row.documents; ++i)
            NewScore();
        std::vector<std::string> keys;
        for (const auto& [question, answer] : row.remembered) {
            RememberAnswer(question, answer);
            // Builds the key under which an answer is stored, so that the list can be compared
            // with the stored keys below.
            keys.push_back("CKAT" + std::to_string(question) + " Dont Show Again Alert");
        }
        EXPECT_EQ(plugin.MenuStatus(0), row.status);
        // A check only looks the answers up: the preferences gain no record of a question not asked.
        std::sort(keys.begin(), keys.end());
        // This would fail if the status check stored a default for a question it merely looked up.
        // The expected keys are sorted first, so the order in which a row lists its answers does
        // not matter.
        EXPECT_EQ(StoredKeys("CKAT"), keys);
    }
}

// Shows that the harness itself notices an edit left open, which the other tests depend on.
// AllowMisuse comes first because here the misuse is the expected result.
TEST_F(CommandRoadTest, AFaultyBundleThatLeavesItsEditOpenIsCaught) {
    AllowMisuse();
    simhost::LoadedPlugin& plugin = Start(CopyBundle("FaultyBundle"));
    const int16_t document = NewScore();
    Select(document, 0, 1, 1, 0, 1, 1);
    // The command reports success in spite of the open edit, so the return value alone would not
    // reveal it.
    EXPECT_EQ(plugin.Invoke(0), 1);
    // An edit left open shows only once the command is over, so the host is asked for unfinished
    // work before its misuse list is read.
    Host::Get().ReportUnfinished();
    // An ASSERT rather than an EXPECT, because the next line indexes the first entry and needs it
    // to exist.
    ASSERT_EQ(Host::Get().Misuse().size(), 1u);
    EXPECT_NE(Host::Get().Misuse()[0].find("edit"), std::string::npos) << Host::Get().Misuse()[0];
}

} // namespace
} // namespace bundletest
