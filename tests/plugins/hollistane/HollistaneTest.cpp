// The Hollistane bundle through its entry points: the menu status of its items and the staff-set
// dialog, run by the scripted user, whose definition goes into the host's staff set, the
// preferences and the document.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/ScoreBuilder.h"

#include "host/expressions.h"
#include "host/layout.h"
#include "host/tags.h"
#include "platform/menu.h"
#include "platform/preferences.h"
#include "simhost/Dialogs.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "simhost/StaffLists.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kSettingsID = 21600;
constexpr int16_t kDialog = 20700;
constexpr int16_t kOK = 1, kCancel = 2, kName = 4, kSelectedStaves = 6, kPickedStaves = 7, kPickAll = 10;
constexpr int16_t kPickNone = 11, kList = 12, kSlot = 14, kPctgPopup = 16, kShowNames = 17;
constexpr size_t kHeader = 1062;
constexpr size_t kSavedHeader = 160;
constexpr uint16_t kCreateCategoryQuestion = 20054;

uint16_t SetList(int slot) {
    return uint16_t(simhost::kFirstStaffSetList + slot - 1);
}

int16_t I16(const Bytes& bytes, size_t offset) {
    int16_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 2);
    return value;
}

void PutI16(Bytes& bytes, size_t offset, int16_t value) {
    std::memcpy(bytes.data() + offset, &value, 2);
}

// The name at the record's offset 8, as ASCII.
std::string NameOf(const Bytes& record) {
    std::string name;
    for (size_t i = 8; i + 1 < 8 + 1024 && i + 1 < record.size() && I16(record, i) != 0; i += 2)
        name.push_back(char(I16(record, i)));
    return name;
}

using Entries = std::vector<std::pair<int16_t, int16_t>>;

Entries EntriesOf(const Bytes& record) {
    Entries entries;
    const int16_t count = I16(record, 1058);
    for (int16_t k = 0; k < count && kHeader + 12 * size_t(k + 1) <= record.size(); ++k)
        entries.emplace_back(I16(record, kHeader + 12 * size_t(k)), I16(record, kHeader + 12 * size_t(k) + 2));
    return entries;
}

// A current-layout record of the given staves (staff, distance) with staves choice 3 (the list).
Bytes Record(const std::string& name, int16_t slot, const Entries& entries) {
    Bytes bytes(kHeader + 12 * entries.size(), 0);
    PutI16(bytes, 0, int16_t(bytes.size()));
    PutI16(bytes, 2, int16_t(kHeader));
    for (size_t i = 0; i < name.size(); ++i)
        PutI16(bytes, 8 + 2 * i, int16_t(name[i]));
    PutI16(bytes, 1032, slot);
    PutI16(bytes, 1036, 18);
    PutI16(bytes, 1038, 3);
    PutI16(bytes, 1058, int16_t(entries.size()));
    PutI16(bytes, 1060, 12);
    for (size_t k = 0; k < entries.size(); ++k) {
        PutI16(bytes, kHeader + 12 * k, entries[k].first);
        PutI16(bytes, kHeader + 12 * k + 2, entries[k].second);
    }
    return bytes;
}

constexpr const char* kDomain = "org.tavi.plugins";

class HollistaneTest : public BundleTest {
protected:
    LoadedPlugin& StartHollistane() { return StartProductBundle("Hollistane"); }

    // Three staves whose top lines lie at -50, -300 and -600 EVPU in the score's list (each
    // 50, 250 and 300 below the one above), all of it selected, shown in scroll view.
    int16_t Score() {
        const int16_t doc = testsupport::ScoreBuilder("Sets").Staves(3).Measures(2).Open();
        const int32_t offsets[] = {-50, -300, -600};
        for (int16_t slot = 1; slot <= 3; ++slot)
            PutListEntry(doc, 0, slot, slot, offsets[slot - 1]);
        PutTempoCategory(doc);
        // The document's plug-in data category is made without asking.
        RememberAnswer(kCreateCategoryQuestion, 1);
        const EREGION all{{0, 1, 1, 0}, {0, 3, 2, 0x7FFFFFFF}};
        EXPECT_TRUE(Host::Get().SetSelection(doc, &all));
        simhost::ViewState view = Host::Get().GetViewState(doc);
        view.pageView = false;
        EXPECT_TRUE(Host::Get().SetViewState(doc, view));
        return doc;
    }
    // The category the document's plug-in data category is made from.
    static void PutTempoCategory(int16_t doc) {
        EDTMarkingCategoryRaw raw{};
        raw.type = 4;
        raw.textFont = {1, 12, 0};
        Bytes bytes(sizeof raw);
        std::memcpy(bytes.data(), &raw, sizeof raw);
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::MarkingCategoryRaw, EDataID{{4, 0, 0, 0}}, bytes));
        std::u16string name = u"Tempo Alterations";
        name.resize((name.size() + 1 + 5) / 6 * 6, u'\0');
        for (size_t chunk = 0; chunk * 6 < name.size(); ++chunk) {
            Bytes units(12);
            std::memcpy(units.data(), name.data() + chunk * 6, 12);
            const EDataID id{{4, uint16_t(chunk), 0, 0}};
            ASSERT_TRUE(Host::Get().PutRecord(doc, tag::MarkingCategoryName, id, units));
        }
    }
    static void PutListEntry(int16_t doc, uint16_t list, int16_t slot, int16_t staff, int32_t offset) {
        EDTInstrumentUsed used{};
        used.staff = staff;
        used.offset = offset;
        used.startMeas = 1;
        used.endMeas = 0x7FFF;
        used.endEdu = 0x7FFFFFFF;
        Bytes bytes(sizeof used);
        std::memcpy(bytes.data(), &used, sizeof used);
        const EDataID id{{list, uint16_t(slot - 1), 0, 0}};
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::InstrumentUsed, id, bytes));
    }
    // The offsets of slots 1..n of a list.
    static std::vector<int32_t> Offsets(int16_t doc, uint16_t list, size_t n) {
        std::vector<int32_t> offsets;
        for (size_t slot = 1; slot <= n; ++slot) {
            const auto bytes =
                Host::Get().GetRecord(doc, tag::InstrumentUsed, EDataID{{list, uint16_t(slot - 1), 0, 0}});
            EDTInstrumentUsed used{};
            if (bytes && bytes->size() >= sizeof used) std::memcpy(&used, bytes->data(), sizeof used);
            offsets.push_back(bytes ? used.offset : 1);
        }
        return offsets;
    }
    static simhost::ScriptedUser& User() { return Dialogs::Get().User().In(kDialog); }
    // The plug-in's own options record as stored.
    static std::optional<Bytes> StoredOptions() {
        platform::prefs::ResetForTesting();
        const auto value = platform::prefs::CopyValue("ZECF21600 Hollistane", kDomain);
        if (!value) return std::nullopt;
        return value->data;
    }
    static std::vector<uint32_t> Commands() { return Host::Get().MenuCommands(); }
    static bool LogMentions(const std::string& text) {
        const auto& log = Dialogs::Get().Log();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

TEST_F(HollistaneTest, ItemsAreEnabledWithADocumentAndSlotItemsOnlyWhileTheirStaffSetShowsAStaff) {
    LoadedPlugin& plugin = StartHollistane();
    for (const int item : {0, 1, 4, 9})
        EXPECT_EQ(plugin.MenuStatus(item), 0) << "no document: item " << item;
    const int16_t doc = Score();
    ASSERT_TRUE(simhost::SetStaffList(doc, SetList(3), {2}));
    struct Case {
        int item;
        int16_t status;
    };
    const Case cases[] = {{0, 1}, {3, 1}, {4, 0}, {8, 0}, {9, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(plugin.MenuStatus(c.item), c.status) << "item " << c.item;
}

TEST_F(HollistaneTest, OwnItemDefinesASetOfPickedStavesForTheChosenSlot) {
    LoadedPlugin& plugin = StartHollistane();
    const int16_t doc = Score();
    User().Type(kName, u"Brass");
    User().Press(kPickedStaves);
    User().Press(kPickNone);
    User().SelectRow(kList, 0);
    User().SelectRow(kList, 2, true);
    User().Choose(kSlot, 3);
    User().Press(kOK);

    EXPECT_EQ(plugin.Invoke(0), 0) << "set 3 was not shown before";

    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
    EXPECT_EQ(simhost::StaffList(doc, SetList(3)), (std::vector<int16_t>{1, 3}));
    // The first staff at its own offset, the next one its distance in the score's list below it.
    EXPECT_EQ(Offsets(doc, SetList(3), 2), (std::vector<int32_t>{-50, -350}));
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{MakeTag("StS3")}));
    EXPECT_EQ(Host::Get().UndoSteps(doc).size(), 1u);
    EXPECT_EQ(Host::Get().EditDepth(doc), 0);
    const auto stored = StoredOptions();
    ASSERT_TRUE(stored);
    EXPECT_EQ(NameOf(*stored), "Brass");
    EXPECT_EQ(I16(*stored, 1032), 3);
    EXPECT_EQ(I16(*stored, 1038), 3);
    EXPECT_EQ(EntriesOf(*stored), (Entries{{1, -50}, {3, -300}}));
}

TEST_F(HollistaneTest, PickButtonsAndTheListWorkOnlyWhileTheListIsTheChoice) {
    struct Case {
        int16_t choice;
        bool picks;
    };
    const Case cases[] = {{kSelectedStaves, false}, {kPickedStaves, true}};
    LoadedPlugin& plugin = StartHollistane();
    Score();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        Dialogs::Get().ClearLogs();
        User().Press(c.choice);
        User().Press(kPickAll);
        User().Press(kOK);
        plugin.Invoke(0);
        EXPECT_EQ(LogMentions("disabled"), !c.picks);
        const auto stored = StoredOptions();
        ASSERT_TRUE(stored);
        EXPECT_EQ(EntriesOf(*stored).size(), c.picks ? 3u : 0u);
    }
}

TEST_F(HollistaneTest, NoPickedStaffStoresNoEntriesAndShowsEveryStaff) {
    LoadedPlugin& plugin = StartHollistane();
    const int16_t doc = Score();
    ASSERT_TRUE(simhost::SetStaffList(doc, SetList(8), {1, 2}));
    User().Press(kPickedStaves);
    User().Press(kPickNone);
    User().Choose(kSlot, 8);
    User().Press(kOK);
    plugin.Invoke(0);
    const auto stored = StoredOptions();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(EntriesOf(*stored).empty());
    EXPECT_EQ(stored->size(), kHeader);
    EXPECT_TRUE(simhost::StaffList(doc, SetList(8)).empty());
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{MakeTag("StS0")}));
}

TEST_F(HollistaneTest, CancelChangesNothing) {
    LoadedPlugin& plugin = StartHollistane();
    const int16_t doc = Score();
    const nlohmann::json before = simhost::DocumentJson(doc);
    User().Type(kName, u"Strings");
    User().Press(kCancel);
    EXPECT_EQ(plugin.Invoke(0), 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(StoredOptions()) << "nothing stored";
}

// The custom zoom box is hidden below the host version with custom zooms, which this host
// stays below: a stored zoom its range refuses (a negative one here) neither stops OK nor
// changes, and the set is defined as chosen.
TEST_F(HollistaneTest, AHiddenCustomZoomNeitherStopsOkNorChanges) {
    constexpr size_t kCustomZoomOffset = 1046;
    Bytes record = Record("Winds", 2, {});
    PutI16(record, kCustomZoomOffset, -5);
    platform::prefs::SetValue("ZECF21600 Hollistane", platform::prefs::DataValue(record.data(), record.size()),
                              kDomain);
    ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    LoadedPlugin& plugin = StartHollistane();
    Score();
    User().Press(kPickAll);
    User().Press(kOK);
    EXPECT_EQ(plugin.Invoke(0), 0);
    EXPECT_TRUE(Dialogs::Get().User().Empty());
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
    const auto stored = StoredOptions();
    ASSERT_TRUE(stored);
    EXPECT_EQ(I16(*stored, kCustomZoomOffset), -5);
    EXPECT_EQ(EntriesOf(*stored).size(), 3u) << "OK took the staves picked";
}

// The view percentage popup shows a stored choice past the three as the first entry; choosing
// an entry ticks "apply the view percentage".
TEST_F(HollistaneTest, ThePercentageChoiceShowsAsAnEntryAndChoosingOneTicksApply) {
    LoadedPlugin& plugin = StartHollistane();
    Score();
    User().Press(kOK);
    plugin.Invoke(0);
    auto stored = StoredOptions();
    ASSERT_TRUE(stored);
    EXPECT_EQ(I16(*stored, 1036), 1) << "no choice stored: the first entry";
    EXPECT_EQ(I16(*stored, 1034), 0);

    User().Choose(kPctgPopup, 3);
    User().Press(kOK);
    plugin.Invoke(0);
    stored = StoredOptions();
    ASSERT_TRUE(stored);
    EXPECT_EQ(I16(*stored, 1036), 3);
    EXPECT_EQ(I16(*stored, 1034), 1) << "choosing a percentage applies it";
    EXPECT_EQ(Commands().back(), MakeTag("VZm3"));
}

// The pick button for the staves with entries selects the rows of the staves with music in the
// selected measures; the record's staves show picked when the dialog opens.
TEST_F(HollistaneTest, PickingTheStavesWithMusicAndReopeningShowsThemPicked) {
    constexpr int16_t kPickActive = 8;
    LoadedPlugin& plugin = StartHollistane();
    const int16_t doc = Score();
    for (const int16_t staff : {1, 3})
        ASSERT_TRUE(simhost::PutEntries(doc, staff, 1, 0, {testsupport::Rest(4096)}));
    User().Press(kPickedStaves);
    User().Press(kPickAll);
    User().Press(kPickActive);
    User().Press(kOK);
    plugin.Invoke(0);
    auto stored = StoredOptions();
    ASSERT_TRUE(stored);
    EXPECT_EQ(EntriesOf(*stored), (Entries{{1, -50}, {3, -300}}));

    // Opened again, the record's staves (read from the selection: all three) show picked.
    User().Press(kOK);
    plugin.Invoke(0);
    stored = StoredOptions();
    ASSERT_TRUE(stored);
    EXPECT_EQ(EntriesOf(*stored), (Entries{{1, -50}, {2, -250}, {3, -300}}));
}

// Choosing a slot whose set the document keeps puts that set's name into the name edit; a slot
// without one leaves the name as typed.
TEST_F(HollistaneTest, ChoosingASlotWithAStoredSetTakesItsName) {
    struct Case {
        std::vector<int32_t> slots; // chosen in this order
        std::string stored;         // the name stored on OK
    };
    const Case cases[] = {
        {{1, 5}, "Winds"},
        {{5, 6}, "Typed"},
    };
    LoadedPlugin& plugin = StartHollistane();
    Score();
    User().Type(kName, u"Winds");
    User().Choose(kSlot, 5);
    User().Press(kSelectedStaves);
    User().Press(kOK);
    plugin.Invoke(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        User().Type(kName, u"Typed");
        for (const int32_t slot : c.slots)
            User().Choose(kSlot, slot);
        User().Press(kOK);
        plugin.Invoke(0);
        const auto stored = StoredOptions();
        ASSERT_TRUE(stored);
        EXPECT_EQ(NameOf(*stored), c.stored);
        EXPECT_EQ(I16(*stored, 1032), c.slots.back());
    }
}

// Saving settings from the dialog stores what the dialog shows; the command's own record and the
// document stay as they were when the dialog is then cancelled.
TEST_F(HollistaneTest, SavedSettingsFromTheDialogHoldTheStavesShown) {
    constexpr int16_t kSaveDialog = 20003, kQuestion = 20001, kSaveName = 7, kSaveSettings = 18;
    LoadedPlugin& plugin = StartHollistane();
    const int16_t doc = Score();
    const nlohmann::json before = simhost::DocumentJson(doc);
    User().Type(kName, u"Strings");
    User().Press(kPickedStaves);
    User().Press(kPickNone);
    User().SelectRow(kList, 1);
    User().Press(kSaveSettings);
    Dialogs::Get().User().In(kSaveDialog).Type(kSaveName, u"Strings");
    Dialogs::Get().User().In(kSaveDialog).Press(kOK);
    Dialogs::Get().User().In(kQuestion).Press(kOK);
    User().Press(kCancel);
    EXPECT_EQ(plugin.Invoke(0), 0);
    EXPECT_TRUE(Dialogs::Get().User().Empty());

    const auto saved = SavedSettingBytes(kSettingsID, 1);
    ASSERT_TRUE(saved);
    ASSERT_GT(saved->size(), kSavedHeader);
    const Bytes record(saved->begin() + kSavedHeader, saved->end());
    EXPECT_EQ(NameOf(record), "Strings");
    EXPECT_EQ(I16(record, 1038), 3);
    EXPECT_EQ(EntriesOf(record), (Entries{{2, -50}})) << "the first entry at the first stored distance";
    EXPECT_FALSE(StoredOptions());
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

// A slot item's dialog may put the set into another slot: the set goes where the dialog says.
TEST_F(HollistaneTest, ASlotItemsDialogWritesTheSlotChosenInIt) {
    LoadedPlugin& plugin = StartHollistane();
    const int16_t doc = Score();
    // Staff set 3 is empty and its staves are the stored list: its item opens the dialog.
    User().Type(kName, u"Low");
    User().Press(kPickedStaves);
    User().Press(kPickNone);
    User().SelectRow(kList, 2);
    User().Choose(kSlot, 5);
    User().Press(kOK);
    plugin.Invoke(3);
    EXPECT_TRUE(Dialogs::Get().User().Empty());
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
    EXPECT_EQ(simhost::StaffList(doc, SetList(5)), (std::vector<int16_t>{3}));
    EXPECT_TRUE(simhost::StaffList(doc, SetList(3)).empty());
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{MakeTag("StS5")}));
}

// Slot items neither save settings nor switch the names in the menu off: those items are hidden.
TEST_F(HollistaneTest, SlotItemsHideTheSaveAndMenuNameItems) {
    constexpr int16_t kSaveSettings = 18;
    struct Case {
        int menuIndex;
        int16_t item;
        bool shown;
    };
    const Case cases[] = {{0, kShowNames, true}, {3, kShowNames, false}, {3, kSaveSettings, false}};
    LoadedPlugin& plugin = StartHollistane();
    Score();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.menuIndex << " " << c.item);
        Dialogs::Get().ClearLogs();
        // An empty staff set with a stored list opens the dialog for a slot item too.
        User().Press(kPickedStaves);
        User().Press(c.item);
        User().Press(kCancel);
        plugin.Invoke(c.menuIndex);
        EXPECT_TRUE(LogMentions("dialog 20700 shown")) << "the dialog opened";
        EXPECT_EQ(LogMentions("hidden"), !c.shown);
    }
}

// A saved setting keeps its stored staves; redefined in the dialog, a staff that was past the
// first entry keeps its stored distance, another staff takes its distance in the score's list.
TEST_F(HollistaneTest, RedefinedStavesKeepTheirStoredDistancesPastTheFirstEntry) {
    struct Case {
        std::vector<int32_t> rows;
        Entries entries;
    };
    const Case cases[] = {
        {{0, 1}, {{1, -40}, {2, -77}}},  // staff 2 was the second entry
        {{0, 2}, {{1, -40}, {3, -300}}}, // staff 3 was the first entry: the score's distance
        {{1, 2}, {{2, -40}, {3, -300}}}, // the first entry takes the stored first distance
    };
    LoadedPlugin& plugin = StartHollistane();
    Score();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows[0] * 10 + c.rows[1]);
        PutSavedSetting(kSettingsID, 1, {.name = "Low", .serial = 1, .options = std::nullopt});
        Bytes saved = *SavedSettingBytes(kSettingsID, 1);
        const Bytes record = Record("Low", 2, {{3, -40}, {2, -77}});
        saved.insert(saved.end(), record.begin(), record.end());
        PutI16(saved, 0, int16_t(saved.size()));
        platform::prefs::SetValue("ZESC21601 Save Settings", platform::prefs::DataValue(saved.data(), saved.size()),
                                  kDomain);
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
        User().Press(kPickNone);
        User().SelectRow(kList, c.rows[0]);
        User().SelectRow(kList, c.rows[1], true);
        User().Press(kOK);
        plugin.Invoke(9);
        EXPECT_TRUE(AlertTexts().empty());
        const auto after = SavedSettingBytes(kSettingsID, 1);
        ASSERT_TRUE(after);
        ASSERT_GT(after->size(), kSavedHeader);
        EXPECT_EQ(EntriesOf(Bytes(after->begin() + kSavedHeader, after->end())), c.entries);
    }
}

// A saved setting whose stored bytes hold more entries than its count says is read by its count.
TEST_F(HollistaneTest, ASavedSettingIsReadByItsCountWhateverItsBytesHold) {
    PutSavedSetting(kSettingsID, 1, {.name = "Low", .serial = 1, .options = std::nullopt});
    Bytes saved = *SavedSettingBytes(kSettingsID, 1);
    Bytes record = Record("Low", 2, {{3, -40}, {2, -77}});
    PutI16(record, 1058, 1);
    saved.insert(saved.end(), record.begin(), record.end());
    PutI16(saved, 0, int16_t(saved.size()));
    platform::prefs::SetValue("ZESC21601 Save Settings", platform::prefs::DataValue(saved.data(), saved.size()),
                              kDomain);
    ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    LoadedPlugin& plugin = StartHollistane();
    const int16_t doc = Score();
    User().Press(kOK);
    plugin.Invoke(9);
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_EQ(simhost::StaffList(doc, SetList(2)), (std::vector<int16_t>{3}));
    const auto after = SavedSettingBytes(kSettingsID, 1);
    ASSERT_TRUE(after);
    ASSERT_GT(after->size(), kSavedHeader);
    EXPECT_EQ(EntriesOf(Bytes(after->begin() + kSavedHeader, after->end())), (Entries{{3, -40}}));
}

// A saved setting in the older layout is read with every staff it holds, also past the entries
// that a header-sized read would reach.
TEST_F(HollistaneTest, AnOlderSavedSettingKeepsEveryStaffItHolds) {
    constexpr size_t kOldHeader = 166;
    constexpr int16_t kStaves = 160;
    PutSavedSetting(kSettingsID, 1, {.name = "Old", .skipOptions = 1, .serial = 1, .options = std::nullopt});
    Bytes saved = *SavedSettingBytes(kSettingsID, 1);
    Bytes record(kOldHeader + 12 * size_t(kStaves), 0);
    PutI16(record, 0, int16_t(record.size()));
    PutI16(record, 2, int16_t(kOldHeader));
    PutI16(record, 136, 2);  // slot
    PutI16(record, 140, 18); // no view percentage
    PutI16(record, 142, 3);  // the stored list
    PutI16(record, 162, kStaves);
    PutI16(record, 164, 12);
    // Staff 1 throughout, staff 2 last; each 10 below the one before.
    for (int16_t k = 0; k < kStaves; ++k) {
        PutI16(record, kOldHeader + 12 * size_t(k), k + 1 == kStaves ? 2 : 1);
        PutI16(record, kOldHeader + 12 * size_t(k) + 2, -10);
    }
    saved.insert(saved.end(), record.begin(), record.end());
    PutI16(saved, 0, int16_t(saved.size()));
    platform::prefs::SetValue("ZESC21601 Save Settings", platform::prefs::DataValue(saved.data(), saved.size()),
                              kDomain);
    ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    LoadedPlugin& plugin = StartHollistane();
    const int16_t doc = Score();
    plugin.Invoke(9);
    EXPECT_TRUE(AlertTexts().empty());
    const std::vector<int16_t> list = simhost::StaffList(doc, SetList(2));
    ASSERT_EQ(list.size(), size_t(kStaves));
    EXPECT_EQ(list.back(), 2);
}

TEST_F(HollistaneTest, ItemsAreTheOwnItemTheEightSlotsThenTheSavedSettings) {
    PutSavedSetting(kSettingsID, 1, {.name = "Wide", .serial = 1, .options = std::nullopt});
    PutSavedSetting(kSettingsID, 2, {.name = "Quick", .skipOptions = 1, .serial = 2, .options = std::nullopt});
    LoadedPlugin& plugin = StartHollistane();
    const std::vector<simhost::PluginMenuItem>& items = plugin.MenuItems();
    ASSERT_EQ(items.size(), 11u);
    std::vector<std::u16string> texts;
    for (const simhost::PluginMenuItem& item : items)
        texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{
                         u"Hollistane 6.10...", u"Hollistane 6.10 Staff Set 1", u"Hollistane 6.10 Staff Set 2",
                         u"Hollistane 6.10 Staff Set 3", u"Hollistane 6.10 Staff Set 4", u"Hollistane 6.10 Staff Set 5",
                         u"Hollistane 6.10 Staff Set 6", u"Hollistane 6.10 Staff Set 7", u"Hollistane 6.10 Staff Set 8",
                         u"Hollistane 6.10 Wide...", u"Hollistane 6.10 Quick"}));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const bool fixed = i < 9;
        EXPECT_EQ(items[i].text2, items[i].text);
        EXPECT_EQ(items[i].value768, 0);
        EXPECT_EQ(items[i].value770, fixed ? 1 : 0);
        EXPECT_FALSE(items[i].opensDialog) << "the dialog bit is left as the host set it";
        EXPECT_EQ(items[i].description,
                  fixed ? u"Keeps named sets of visible staves for the eight staff sets and shows them."
                        : u"Runs a saved setting of Hollistane.");
    }
}

TEST_F(HollistaneTest, ItemsAreGatheredInASubmenuWithTheSavedSettingsLast) {
    PutSavedSetting(kSettingsID, 1, {.name = "Wide", .serial = 1, .options = std::nullopt});
    StartHollistane();
    simhost::FinishLaunching();
    EXPECT_EQ(platform::menu::Outline(simhost::PluginMenu()), "Hollistane\n"
                                                              "  Staff Set...\n"
                                                              "  -----\n"
                                                              "  Staff Set 1\n"
                                                              "  Staff Set 2\n"
                                                              "  Staff Set 3\n"
                                                              "  Staff Set 4\n"
                                                              "  Staff Set 5\n"
                                                              "  Staff Set 6\n"
                                                              "  Staff Set 7\n"
                                                              "  Staff Set 8\n"
                                                              "  -----\n"
                                                              "  Wide...\n");
}

// The slot items are titled with the sets the current document and part keep: at once after a
// dialog, and when the menu status of the plug-in's own item is asked after the document changed.
TEST_F(HollistaneTest, SlotItemsAreTitledWithTheSetsOfTheCurrentDocument) {
    LoadedPlugin& plugin = StartHollistane();
    simhost::FinishLaunching();
    const int16_t doc = Score();
    for (const auto& [slot, name] : std::vector<std::pair<int32_t, std::u16string>>{{4, u"Brass"}, {5, u""}}) {
        User().Type(kName, name);
        User().Choose(kSlot, slot);
        User().Press(kSelectedStaves);
        User().Press(kOK);
        plugin.Invoke(0);
    }
    const auto titles = [] {
        std::vector<std::u16string> out;
        const platform::menu::Menu* submenu =
            platform::menu::ItemSubmenu(platform::menu::MenuItemAt(simhost::PluginMenu(), 0));
        for (int i = 2; i < 10 && submenu; ++i)
            out.push_back(platform::menu::ItemTitle(platform::menu::MenuItemAt(submenu, i)));
        return out;
    };
    std::vector<std::u16string> named = {u"Staff Set 1",  u"Staff Set 2", u"Staff Set 3", u"Staff Set 4 - Brass",
                                         u"Staff Set 5*", u"Staff Set 6", u"Staff Set 7", u"Staff Set 8"};
    EXPECT_EQ(titles(), named);
    const int16_t other = NewScore(2, 2);
    EXPECT_EQ(plugin.MenuStatus(0), 1);
    EXPECT_EQ(titles()[3], u"Staff Set 4") << "the other document keeps no sets";
    ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
    plugin.MenuStatus(0);
    EXPECT_EQ(titles(), named);

    // Without names in the menu the slot items keep their plain titles.
    User().Choose(kSlot, 4);
    User().Check(kShowNames, false);
    User().Press(kOK);
    plugin.Invoke(0);
    EXPECT_EQ(titles()[3], u"Staff Set 4");
    EXPECT_EQ(titles()[4], u"Staff Set 5");

    // A change of document retitles the items (and marks the stored record as titled by this
    // version) only while the stored record shows names.
    for (const int16_t hideNames : {1, 0}) {
        SCOPED_TRACE(hideNames);
        auto stored = StoredOptions();
        ASSERT_TRUE(stored);
        PutI16(*stored, 1040, 0);
        PutI16(*stored, 1042, 0);
        PutI16(*stored, 1044, hideNames);
        platform::prefs::SetValue("ZECF21600 Hollistane", platform::prefs::DataValue(stored->data(), stored->size()),
                                  kDomain);
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
        // The items were last titled for doc.
        ASSERT_TRUE(Host::Get().SetCurrentDocument(other));
        plugin.MenuStatus(0);
        stored = StoredOptions();
        ASSERT_TRUE(stored);
        EXPECT_EQ(I16(*stored, 1040), hideNames ? 0 : 6);
        EXPECT_EQ(I16(*stored, 1042), hideNames ? 0 : 10);
    }
    ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
    plugin.MenuStatus(0);
    EXPECT_EQ(titles(), named) << "names shown again";
}

// With the submenu built, the slot items are retitled after the dialog and when the document
// changes; the options record that retitling marks keeps the staves the dialog picked.
TEST_F(HollistaneTest, RetitlingTheSlotItemsKeepsThePickedStavesStored) {
    LoadedPlugin& plugin = StartHollistane();
    simhost::FinishLaunching();
    const int16_t doc = Score();
    ASSERT_TRUE(Host::Get().SetSelection(doc, nullptr));
    User().Press(kPickedStaves);
    User().Press(kPickNone);
    User().SelectRow(kList, 0);
    User().SelectRow(kList, 2, true);
    User().Choose(kSlot, 3);
    User().Press(kOK);
    plugin.Invoke(0);

    const Entries picked{{1, -50}, {3, -300}};
    auto stored = StoredOptions();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), kHeader + 2 * 12);
    EXPECT_EQ(EntriesOf(*stored), picked);
    EXPECT_EQ(I16(*stored, 1040), 6) << "marked as titled by this version";
    const std::string name = NameOf(*stored);

    // Another document, marked untitled: the menu status retitles and stores the record again.
    PutI16(*stored, 1040, 0);
    PutI16(*stored, 1042, 0);
    platform::prefs::SetValue("ZECF21600 Hollistane", platform::prefs::DataValue(stored->data(), stored->size()),
                              kDomain);
    ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    NewScore(2, 2);
    plugin.MenuStatus(0);
    stored = StoredOptions();
    ASSERT_TRUE(stored);
    EXPECT_EQ(I16(*stored, 1040), 6);
    EXPECT_EQ(EntriesOf(*stored), picked);
    EXPECT_EQ(NameOf(*stored), name);
}

// Reading the selected staves at the start of a recall fails: the command ends there, so the
// slot's stored definition is not overwritten with a half-read one.
TEST_F(HollistaneTest, ARecallWhoseReadOfTheStavesFailsKeepsTheStoredDefinition) {
    LoadedPlugin& plugin = StartHollistane();
    const int16_t doc = Score();
    const EREGION upper{{0, 1, 1, 0}, {0, 2, 2, 0x7FFFFFFF}};
    ASSERT_TRUE(Host::Get().SetSelection(doc, &upper));
    User().Type(kName, u"Upper");
    User().Press(kSelectedStaves);
    User().Choose(kSlot, 2);
    User().Press(kOK);
    plugin.Invoke(0);
    ASSERT_TRUE(Dialogs::Get().User().Empty());
    const EREGION lower{{0, 2, 1, 0}, {0, 3, 2, 0x7FFFFFFF}};
    ASSERT_TRUE(Host::Get().SetSelection(doc, &lower));
    const nlohmann::json before = simhost::DocumentJson(doc);
    const size_t alerts = Host::Get().Alerts().size();

    // The fifth staff-list read of the run is the first of the staves read for the definition.
    Host::Get().FailCall("FX_LoadEData", tag::InstrumentUsed, 5);
    plugin.Invoke(2);
    Host::Get().ClearFaults();

    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_EQ(Host::Get().Alerts().size(), alerts + 1) << "the failed read is shown";
    EXPECT_EQ(Host::Get().EditDepth(doc), 0);
}

// The two runs that write to the document, with each of their host calls failing in turn (the
// sweep's own comment says what every run must keep): the own item's dialog defining a set of
// picked staves, and a slot item recalling a set of the selected staves without its dialog.
class HollistaneSweep : public HollistaneTest, public testing::WithParamInterface<int> {};

TEST_P(HollistaneSweep, EachFailingHostCallLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    const int menuIndex = GetParam();
    LoadedPlugin& plugin = StartHollistane();
    const auto fixture = [&] {
        const int16_t doc = Score();
        if (menuIndex == 0) {
            User().Type(kName, u"Brass");
            User().Press(kPickedStaves);
            User().Press(kPickNone);
            User().SelectRow(kList, 0);
            User().SelectRow(kList, 2, true);
            User().Choose(kSlot, 3);
            User().Press(kOK);
            return doc;
        }
        // Slot 2 keeps a set of the selected staves, defined on staves 1-2 ...
        const EREGION upper{{0, 1, 1, 0}, {0, 2, 2, 0x7FFFFFFF}};
        EXPECT_TRUE(Host::Get().SetSelection(doc, &upper));
        User().Press(kSelectedStaves);
        User().Choose(kSlot, 2);
        User().Press(kOK);
        plugin.Invoke(0);
        EXPECT_TRUE(Dialogs::Get().User().Empty());
        // ... and is recalled on staves 2-3.
        const EREGION lower{{0, 2, 1, 0}, {0, 3, 2, 0x7FFFFFFF}};
        EXPECT_TRUE(Host::Get().SetSelection(doc, &lower));
        return doc;
    };
    const auto command = [&] {
        plugin.Invoke(menuIndex); // its answer tells the view, not success
        Dialogs::Get().User().Clear();
        return true;
    };
    EXPECT_GT(bundle_fault_sweep::Sweep(fixture, command), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, HollistaneSweep, testing::Values(0, 2), [](const testing::TestParamInfo<int>& info) {
    return std::string(info.param == 0 ? "Dialog" : "Recall");
});

} // namespace
} // namespace bundletest
