// The entry protocol through the real test bundle: main, version, Init, enumeration, submenus,
// menu status, terminate.
#include "BundleTest.h"

#include "platform/menu.h"
#include "platform/text.h"
#include "simhost/Host.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

// Plays the host towards a loaded test bundle and checks its answers, flags, menu texts and stored
// setting bytes. Tests of single entry calls use Load and then call Main, Version and Init in that
// order themselves, while the menu tests mostly leave this to Start. Saved settings are put in
// place before Start where they should appear in the menu, because the grouping is settled from
// the items counted at the start. The plug-in menu itself is compared as an outline after
// FinishLaunching, which is when the submenu appears. The bundle keeps its recorded version to
// itself, so RecordedVersion reads it back through a command that saves it.
class EntryProtocolTest : public BundleTest {
protected:
    // The host version the bundle recorded, as the saved-settings code writes it into a saved
    // setting's header when a command run from that setting stores its options.
    uint32_t RecordedVersion(LoadedPlugin& plugin) {
        // The header starts with version 0, so a nonzero result has to come from the command run
        // below.
        PutSavedSetting(kTestBaseID, 1, {.name = "Probe", .hostVersion = 0});
        // Nothing is selected: the whole-document question is answered without being shown.
        RememberAnswer(kWholeDocQuestion, kYes);
        // Menu index 0 is the plug-in's own command and index 1 the first saved setting, so this
        // runs the setting just put there.
        EXPECT_EQ(plugin.Invoke(1), 1) << LastTrail();
        const auto bytes = SavedSettingBytes(kTestBaseID, 1);
        // A missing or short setting gives 0, which no row expects as its recorded version, so the
        // comparison fails without reading past the end.
        if (!bytes || bytes->size() < 8) return 0;
        // Bytes 4 to 7 hold the version, lowest byte first: 00 00 10 1A gives 0x1A100000. Each
        // byte is widened to unsigned before the shift so that a high top byte does not reach a
        // sign bit.
        return uint32_t((*bytes)[4]) | uint32_t((*bytes)[5]) << 8 | uint32_t((*bytes)[6]) << 16 |
               uint32_t((*bytes)[7]) << 24;
    }

    std::string PluginMenuOutline() { return platform::menu::Outline(simhost::PluginMenu()); }
};

// Converts expected texts that are put together at run time, for which a u"" literal cannot be
// used.
std::u16string U16(const std::string& text) {
    return platform::text::Utf8ToUtf16(text).value();
}

// Main needs both a nonzero count and an argument array; either one missing gives 0. The refused
// calls come first on the same plug-in, so they also show that a refusal does not block a later
// proper call.
TEST_F(EntryProtocolTest, MainFindsTheHostBundleAndAnswersOnlyWithArguments) {
    LoadedPlugin& plugin = Load();
    char program[] = "host";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(plugin.Main(0, argv), 0);
    EXPECT_EQ(plugin.Main(1, nullptr), 0);
    EXPECT_EQ(plugin.Main(1, argv), 1);
    // Host calls now reach the simulated host: a command's alert is logged there.
    plugin.Version(0x1A100000);
    uint8_t flags = 0;
    ASSERT_EQ(plugin.Init(&flags), 1);
    // The command's result is left unchecked, since the alert log alone shows whether its host
    // calls arrived.
    plugin.Invoke(0);
    EXPECT_FALSE(simhost::Host::Get().Alerts().empty());
}

// One host start: the earlier calls are made in order, then hostVersion is passed, whose return
// value must be answer. The field recorded is what a saved setting holds afterwards, which can
// differ from both.
struct VersionCase {
    const char* sentence;
    std::vector<uint32_t> earlierCalls; // versions the host passed before
    uint32_t hostVersion;
    uint32_t answer;
    uint32_t recorded;
};

// The rows lie on both sides of two limits. Above 0x1A100000 the answer is one more than the
// host's version and the record keeps its former value; below 0x19400000 the answer is raised to
// 0x19400000 but the host's own version is recorded.
const VersionCase kVersionCases[] = {
    {"the interface version is recorded and answered unchanged", {}, 0x1A100000, 0x1A100000, 0x1A100000},
    {"a later host is answered its version + 1 and nothing is recorded",
     {0x19000000},
     0x1A100001,
     0x1A100002,
     0x19000000},
    {"a later host leaves the initial version", {}, 0x1A100001, 0x1A100002, 0x1A100000},
    {"an older host is recorded and answered 0x19400000", {}, 0x19000000, 0x19400000, 0x19000000},
    {"0x19400000 is recorded and answered unchanged", {}, 0x19400000, 0x19400000, 0x19400000},
};

TEST_F(EntryProtocolTest, VersionAnswersAndRecords) {
    for (const VersionCase& row : kVersionCases) {
        SCOPED_TRACE(row.sentence);
        // Rows must not inherit from each other: the third expects the initial 0x1A100000 although
        // the second ended with 0x19000000 recorded.
        simhost::Host::Get().Reset();
        LoadedPlugin& plugin = Load();
        char program[] = "host";
        char* argv[] = {program, nullptr};
        ASSERT_EQ(plugin.Main(1, argv), 1);
        for (uint32_t earlier : row.earlierCalls)
            plugin.Version(earlier);
        EXPECT_EQ(plugin.Version(row.hostVersion), row.answer);
        uint8_t flags = 0;
        ASSERT_EQ(plugin.Init(&flags), 1);
        EXPECT_EQ(RecordedVersion(plugin), row.recorded);
    }
}

// The flag byte is changed by setting one bit, not overwritten: 0xF0 becomes 0xF1 at 0x0C010000
// and stays 0xF0 one version below. Init succeeds on both sides of the limit.
TEST_F(EntryProtocolTest, InitSetsFlagBitZeroFromVersion0x0C010000) {
    struct Row {
        uint32_t version;
        uint8_t flagsIn;
        uint8_t flagsOut;
    };
    for (const Row row : {Row{0x0C010000, 0x00, 0x01}, Row{0x0C010000, 0xF0, 0xF1}, Row{0x0C00FFFF, 0xF0, 0xF0},
                          Row{0x0C00FFFF, 0x00, 0x00}}) {
        SCOPED_TRACE(row.version);
        LoadedPlugin& plugin = Load();
        char program[] = "host";
        char* argv[] = {program, nullptr};
        ASSERT_EQ(plugin.Main(1, argv), 1);
        plugin.Version(row.version);
        uint8_t flags = row.flagsIn;
        EXPECT_EQ(plugin.Init(&flags), 1);
        EXPECT_EQ(flags, row.flagsOut);
    }
}

// What counts is a folder of one of four exact names beside the bundle. A declined load must make
// Start fail and also leave the plug-in menu empty.
TEST_F(EntryProtocolTest, LegacySubfolderNextToTheBundleDeclinesTheLoad) {
    struct Row {
        const char* sentence;
        const char* entry;
        bool isFolder;
        bool loads;
    };
    const Row rows[] = {
        {"a legacy folder declines", "Kestrune", true, false},
        {"another legacy folder declines", "Tavi Support Files", true, false},
        {"the third legacy folder declines", "Tavi Plug-Ins", true, false},
        {"the fourth legacy folder declines", "Yarrowen", true, false},
        {"a file with a legacy name is no folder", "Yarrowen", false, true},
        {"a folder of another name is ignored", "Kestrune Old", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // The suffix keeps the two Yarrowen rows apart. In a shared directory the file row would
        // find the folder made by the earlier row.
        const std::string folder = Home() + "/install-" + row.entry + (row.isFolder ? "-dir" : "-file");
        std::filesystem::create_directories(folder);
        if (row.isFolder) {
            std::filesystem::create_directory(folder + "/" + row.entry);
        } else {
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the bundle loads.
            std::ofstream(folder + "/" + row.entry) << "x";
        }
        // The last two rows both load, so without a fresh menu the item of one would be counted in
        // the other.
        platform::menu::ResetForTesting();
        // The bundle is copied into the prepared directory because the entry has to be its
        // neighbour.
        LoadedPlugin& plugin = Load(CopyBundle("TestBundle", folder));
        std::string error;
        EXPECT_EQ(plugin.Start(0x1A100000, &error), row.loads) << error;
        EXPECT_EQ(platform::menu::MenuItemCount(simhost::PluginMenu()), row.loads ? 1 : 0);
    }
}

TEST_F(EntryProtocolTest, WithoutSavedSettingsOneItemAndNoSubmenu) {
    LoadedPlugin& plugin = Start();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Test Bundle...");
    EXPECT_EQ(item.text2, u"Test Bundle...");
    EXPECT_EQ(item.description, u"Runs the test plug-in and reports the steps of its command.");
    EXPECT_EQ(item.value768, 0);
    EXPECT_EQ(item.value770, 1);
    EXPECT_TRUE(item.opensDialog);

    simhost::FinishLaunching();
    EXPECT_EQ(PluginMenuOutline(), "Test Bundle...\n");
}

// Only Alpha carries the flag, yet the items around it are grouped too. Enumeration gives each
// text the prefix "Test Bundle 6.10", and the submenu drops it again: "Test Bundle 6.10 Alpha..."
// is shown as "Alpha...".
TEST_F(EntryProtocolTest, SavedSettingsWithTheSubmenuFlagAreGroupedAfterLaunch) {
    PutSavedSetting(kTestBaseID, 1, {.name = "Alpha", .serial = 1, .flags = 1});
    PutSavedSetting(kTestBaseID, 2, {.name = "Beta", .skipOptions = 1, .serial = 2});
    LoadedPlugin& plugin = Start();

    ASSERT_EQ(plugin.MenuItems().size(), 3u);
    EXPECT_EQ(plugin.MenuItems()[0].text, u"Test Bundle 6.10...");
    EXPECT_EQ(plugin.MenuItems()[1].text, u"Test Bundle 6.10 Alpha...");
    // With skipOptions set the command opens no dialog, so its text has no ellipsis and
    // opensDialog is false.
    EXPECT_EQ(plugin.MenuItems()[2].text, u"Test Bundle 6.10 Beta");
    EXPECT_EQ(plugin.MenuItems()[1].description, u"Runs a saved setting of Test Bundle.");
    EXPECT_TRUE(plugin.MenuItems()[1].opensDialog);
    EXPECT_FALSE(plugin.MenuItems()[2].opensDialog);
    EXPECT_EQ(plugin.MenuItems()[2].text2, u"Test Bundle 6.10 Beta");

    simhost::FinishLaunching();
    EXPECT_EQ(PluginMenuOutline(), "Test Bundle\n"
                                   "  Test Bundle...\n"
                                   "  -----\n"
                                   "  Alpha...\n"
                                   "  Beta\n");
    // The grouped items still run their own menu index.
    RememberAnswer(kWholeDocQuestion, kYes);
    // The item is found by its shortened submenu text, which shows that regrouping kept the link
    // to menu index 2.
    EXPECT_EQ(simhost::PerformMenuItem(u"Beta"), 1);
    EXPECT_NE(LastTrail().find("saved=2"), std::string::npos) << LastTrail();
}

TEST_F(EntryProtocolTest, SavedSettingsWithoutTheSubmenuFlagStayInThePluginMenu) {
    PutSavedSetting(kTestBaseID, 1, {.name = "Alpha", .serial = 1});
    LoadedPlugin& plugin = Start();
    ASSERT_EQ(plugin.MenuItems().size(), 2u);
    EXPECT_EQ(plugin.MenuItems()[0].text, u"Test Bundle...");
    EXPECT_EQ(plugin.MenuItems()[1].text, u"Alpha...");
    simhost::FinishLaunching();
    EXPECT_EQ(PluginMenuOutline(), "Test Bundle...\nAlpha...\n");
}

TEST_F(EntryProtocolTest, ASavedSettingAddedAfterTheStartKeepsTheItemsUngrouped) {
    LoadedPlugin& plugin = Start();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    // The start counted one item, so no submenu is built: a later enumeration must not give the
    // items the grouped texts that only a submenu gathers.
    PutSavedSetting(kTestBaseID, 1, {.name = "Alpha", .serial = 1, .flags = 1});
    // This asks for the items again without adding them to the menu, which is why the outline
    // below still has one line although two items are returned.
    const auto items = plugin.Enumerate();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, u"Test Bundle...");
    EXPECT_EQ(items[1].text, u"Alpha...");
    simhost::FinishLaunching();
    EXPECT_EQ(PluginMenuOutline(), "Test Bundle...\n");
}

TEST_F(EntryProtocolTest, TheOtherNamesOfTheEntryPointsForwardUnchanged) {
    PutSavedSetting(kTestBaseID, 1, {.name = "Alpha", .serial = 1});
    LoadedPlugin& plugin = Load();
    char program[] = "host";
    char* argv[] = {program, nullptr};
    ASSERT_EQ(plugin.Main(1, argv), 1);
    // The functions are looked up by name and cast by hand, so the compiler cannot check these
    // signatures; each must match the exported function exactly.
    const auto version = reinterpret_cast<uint32_t (*)(uint32_t)>(plugin.Function("Ext_getversion"));
    const auto init = reinterpret_cast<int16_t (*)(OpaqueCocoaWindow*, uint8_t*)>(plugin.Function("Ext_init"));
    const auto enumerate =
        reinterpret_cast<int16_t (*)(void*, int, FINALEMENUITEM_UTF16*)>(plugin.Function("Ext_enumerate_UTF16"));
    const auto status = reinterpret_cast<int16_t (*)(int)>(plugin.Function("Ext_getmenustatus"));
    const auto invoke =
        reinterpret_cast<int16_t (*)(OpaqueCocoaWindow*, int, EREGION*, EREGION*)>(plugin.Function("Ext_invoke"));
    const auto terminate = reinterpret_cast<void (*)()>(plugin.Function("Ext_terminate"));
    ASSERT_TRUE(version && init && enumerate && status && invoke && terminate);

    EXPECT_EQ(version(0x1A100001), 0x1A100002u);
    // The call before this one records nothing, being later than the interface version. This one
    // records 0x0C010000, the lowest version for which Init sets the flag bit.
    EXPECT_EQ(version(0x0C010000), 0x19400000u);
    uint8_t flags = 0;
    EXPECT_EQ(init(simhost::Host::Get().MainWindow(), &flags), 1);
    EXPECT_EQ(flags, 0x01) << "the version recorded through the other name sets the flag";

    FINALEMENUITEM_UTF16 record;
    std::memset(&record, 0, sizeof record);
    EXPECT_EQ(enumerate(nullptr, 1, &record), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record.menuText)), u"Alpha...");
    // Index 2 lies past the only saved setting, and the 0 returned is how the host learns that the
    // list has ended.
    EXPECT_EQ(enumerate(nullptr, 2, &record), 0);

    const int16_t document = NewScore();
    // The menu status follows the remembered whole-document answer: 1 while none is remembered, 0
    // after No. Yes is then remembered so that the command below can run.
    EXPECT_EQ(status(0), 1);
    RememberAnswer(kWholeDocQuestion, kNo);
    EXPECT_EQ(status(0), 0);
    RememberAnswer(kWholeDocQuestion, kYes);
    EREGION whole = simhost::Host::Get().WholeDocumentRegion(document);
    EXPECT_EQ(invoke(simhost::Host::Get().MainWindow(), 1, nullptr, &whole), 1) << LastTrail();
    EXPECT_NE(LastTrail().find("saved=1"), std::string::npos) << LastTrail();
    terminate();
}

// Slot 2 is empty, so the setting in slot 3 gets no menu item even though it exists.
TEST_F(EntryProtocolTest, EnumerationStopsAtTheFirstMissingSavedSetting) {
    PutSavedSetting(kTestBaseID, 1, {.name = "One", .serial = 1});
    PutSavedSetting(kTestBaseID, 3, {.name = "Three", .serial = 3});
    LoadedPlugin& plugin = Start();
    ASSERT_EQ(plugin.MenuItems().size(), 2u);
    EXPECT_EQ(plugin.MenuItems()[1].text, u"One...");
}

TEST_F(EntryProtocolTest, LongMenuTextIsCutTo127UnitsWithoutSplittingACharacter) {
    // "Test Bundle 6.10 " is 17 units; 109 letters bring the text to 126 units, so the emoji's
    // surrogate pair would straddle the 127-unit limit: it is left out whole.
    const std::string letters(109, 'a');
    PutSavedSetting(kTestBaseID, 1, {.name = letters + "\xF0\x9F\x98\x80", .serial = 1, .flags = 1});
    LoadedPlugin& plugin = Start();
    ASSERT_EQ(plugin.MenuItems().size(), 2u);
    // The text ends at 126 units: the one unit left over takes neither half of the pair nor a
    // first dot of the ellipsis.
    EXPECT_EQ(plugin.MenuItems()[1].text, u"Test Bundle 6.10 " + U16(letters));
    // One letter fewer and the whole pair fits.
    simhost::Host::Get().Reset();
    // Now 17 + 108 is 125 units and the pair brings the text to exactly 127, leaving no room for
    // the ellipsis.
    PutSavedSetting(kTestBaseID, 1, {.name = letters.substr(1) + "\xF0\x9F\x98\x80", .serial = 1, .flags = 1});
    LoadedPlugin& again = Start();
    ASSERT_EQ(again.MenuItems().size(), 2u);
    EXPECT_EQ(again.MenuItems()[1].text, u"Test Bundle 6.10 " + U16(letters.substr(1)) + u"\U0001F600");
}

TEST_F(EntryProtocolTest, AfterTerminateAndUnloadItsMenuItemsRunNothing) {
    simhost::LoadedPlugin& plugin = Start();
    simhost::FinishLaunching();
    plugin.Terminate();
    plugin.Unload();
    EXPECT_EQ(plugin.Bundle(), nullptr);
    // Counted after the unload, so that alerts from starting or terminating do not blur the
    // comparison.
    const size_t alerts = simhost::Host::Get().Alerts().size();
    // An empty result means that no command ran at all, which is different from a command that ran
    // and returned 0.
    EXPECT_EQ(simhost::PerformMenuItem(u"Test Bundle..."), std::nullopt);
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), alerts);
}

TEST_F(EntryProtocolTest, AForgottenBundleStaysLoadedButItsMenuItemsRunNothing) {
    Start();
    // Drops the fixture's hold on the plug-in without calling Terminate or Unload, so the menu
    // item outlives the object it was made for.
    plugins_.clear();
    const size_t alerts = simhost::Host::Get().Alerts().size();
    EXPECT_EQ(simhost::PerformMenuItem(u"Test Bundle..."), std::nullopt);
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), alerts);
}

} // namespace
} // namespace bundletest
