// The Luthwaine bundle through its entry points: its menu item and its menu status, and its
// window driven as a person would, and the window's apply with each host call failing in turn.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "LuthenConfig.h"
#include "ScriptedWindow.h"
#include "testsupport/ScoreBuilder.h"

#include "host/frames.h"
#include "host/tags.h"
#include "platform/preferences.h"
#include "platform/view.h"
#include "simhost/Dialogs.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;

using simhost::Dialogs;
using simhost::LoadedPlugin;
using simhost::UserAction;

constexpr int16_t kWindowID = 22000;
constexpr const char* kDomain = "org.tavi.plugins";
constexpr const char* kOptionsKey = "ZECF22000 Luthwaine";
// Window items.
constexpr int16_t kApply = 1;
constexpr int16_t kClose = 2;
constexpr int16_t kSelectionText = 3;
constexpr int16_t kSourcePopup = 5;
constexpr int16_t kDestinationPopup = 7;
constexpr int16_t kPrepare = 9;
constexpr int16_t kRebeam = 11;
constexpr int16_t kHide = 12;

class LuthwaineTest : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder (fresh statics) and starts it.
    LoadedPlugin& StartLuthwaine() { return StartProductBundle("Luthwaine"); }

    static std::optional<LuthenConfig> StoredConfig() {
        platform::prefs::ResetForTesting();
        const auto value = platform::prefs::CopyValue(kOptionsKey, kDomain);
        if (!value || value->data.size() != sizeof(LuthenConfig)) return std::nullopt;
        LuthenConfig config{};
        std::memcpy(&config, value->data.data(), sizeof config);
        return config;
    }
    static bool Enabled(OpaqueCocoaWindow* window, int16_t item) {
        return platform::ui::ViewEnabled(View(window, item));
    }
    static int Entry(OpaqueCocoaWindow* window, int16_t item) {
        return platform::ui::PopupSelectedIndex(View(window, item)) + 1;
    }
    // Entries of the given durations (note or rest), numbered from first; the notes step up.
    static std::vector<EXENTRY> Entries(const std::vector<std::pair<int16_t, bool>>& specs, uint32_t first) {
        std::vector<EXENTRY> made;
        for (const auto& [duration, note] : specs) {
            EXENTRY entry{};
            entry.entryNumber = first++;
            entry.duration = duration;
            if (note) {
                entry.flags = kEntryNote;
                entry.noteCount = 1;
                entry.notes[0].displacement = int16_t(made.size() + 2);
            }
            made.push_back(entry);
        }
        return made;
    }
    // The host-call fault sweep of the window's apply on fresh scores; answers how many failing
    // runs reported an error.
    int SweepApply(int16_t (*score)()) {
        LoadedPlugin& plugin = StartLuthwaine();
        const int16_t first = score();
        EXPECT_EQ(plugin.Invoke(0), 0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        simhost::Host::Get().CloseDocument(first);
        if (!window) return 0;
        const bundle_fault_sweep::Command apply{
            .prepare = [score] { return std::vector<int16_t>{score()}; },
            // The window takes the new document's selection on its timer.
            .run =
                [window] {
                    Do(window, UserAction::Kind::Tick, 0, 1);
                    Do(window, UserAction::Kind::Press, kApply);
                },
            // Each cell reads the same staff and option records many times over: a narrower
            // spread of those keeps the sweep quick under the sanitizers.
            .triedPerCall = 16,
        };
        return bundle_fault_sweep::Sweep(apply);
    }
    // A score of one staff and two measures with selection from the start of measure 1 to
    // endPosition of measure last.
    static int16_t LayerScore(int16_t last, int32_t endPosition) {
        const int16_t document = testsupport::ScoreBuilder("Layers").Staves(1).Measures(2).Open();
        const EREGION region{{0, 1, 1, 0}, {0, 1, last, endPosition}};
        EXPECT_TRUE(simhost::Host::Get().SetSelection(document, &region));
        return document;
    }
    // Two measures whose two layers merge: layer 1 holds a quarter and a half rest, layer 2 a
    // quarter at the same place (a chord) and two quarters that fill the rest; both are selected,
    // so that a failure in the second finds the first merged within the same edit.
    static int16_t TwoLayerScore() {
        const int16_t document = LayerScore(2, 0x7FFFFFFF);
        for (int16_t measure = 1; measure <= 2; ++measure) {
            const uint32_t first = uint32_t(measure * 100);
            EXPECT_TRUE(simhost::PutEntries(document, 1, measure, 0,
                                            Entries({{1024, true}, {2048, false}, {1024, false}}, first)));
            EXPECT_TRUE(
                simhost::PutEntries(document, 1, measure, 1,
                                    Entries({{1024, true}, {1024, true}, {1024, true}, {1024, false}}, first + 10)));
        }
        return document;
    }
    // One measure, selected up to its third beat, whose layer 1 is empty and whose layer 2 holds
    // a quarter, a quarter and a half: layer 1 is first filled with rests, then takes the notes.
    static int16_t EmptyDestinationScore() {
        const int16_t document = LayerScore(1, 2048);
        EXPECT_TRUE(simhost::PutEntries(document, 1, 1, 1, Entries({{1024, true}, {1024, true}, {2048, true}}, 1)));
        return document;
    }
};

TEST_F(LuthwaineTest, TheWindowShowsTheOptionsKeepsApplyForTwoLayersAndASelectionAndStoresOnClose) {
    LoadedPlugin& plugin = StartLuthwaine();
    const int16_t document = NewScore(1, 2);
    EXPECT_EQ(plugin.Invoke(0), 0);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(Entry(window, kSourcePopup), 1) << "every other layer leads the source popup";
    EXPECT_EQ(Entry(window, kDestinationPopup), 1) << "layer 1";
    EXPECT_EQ(platform::ui::ViewTitle(View(window, kSelectionText)), u"Nothing selected");
    EXPECT_FALSE(Enabled(window, kApply)) << "nothing selected";

    const EREGION region{{0, 1, 1, 0}, {0, 1, 2, 0x7FFFFFFF}};
    ASSERT_TRUE(simhost::Host::Get().SetSelection(document, &region));
    ASSERT_TRUE(Do(window, UserAction::Kind::Tick, 0, 1));
    EXPECT_NE(platform::ui::ViewTitle(View(window, kSelectionText)), u"Nothing selected");
    EXPECT_TRUE(Enabled(window, kApply));

    // Layer 1 into layer 1: no merge to make.
    ASSERT_TRUE(Do(window, UserAction::Kind::Choose, kSourcePopup, 2));
    EXPECT_FALSE(Enabled(window, kApply));
    ASSERT_TRUE(Do(window, UserAction::Kind::Choose, kDestinationPopup, 3));
    EXPECT_TRUE(Enabled(window, kApply));

    ASSERT_TRUE(Do(window, UserAction::Kind::Press, kPrepare));
    ASSERT_TRUE(Do(window, UserAction::Kind::Check, kRebeam, 0));
    ASSERT_TRUE(Do(window, UserAction::Kind::Check, kHide, 1));
    ASSERT_TRUE(Do(window, UserAction::Kind::Press, kClose));

    const std::optional<LuthenConfig> stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->recordSize, 12);
    EXPECT_EQ(stored->sourceLayer, 0);
    EXPECT_EQ(stored->destinationLayer, 2);
    EXPECT_EQ(stored->prepareDocument, 1);
    EXPECT_EQ(stored->rebeam, 0);
    EXPECT_EQ(stored->hideSourceRests, 1);
}

TEST_F(LuthwaineTest, ItsOwnItemOpensItsWindowAndStaysEnabledWithoutASelection) {
    LoadedPlugin& plugin = StartLuthwaine();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Luthwaine...");
    EXPECT_EQ(item.description, u"Merges the music of one layer, or of every other layer, into a destination layer.");
    EXPECT_TRUE(item.opensDialog);
    EXPECT_EQ(plugin.MenuStatus(0), 1) << "the own item opens the window, selection or not";
}

TEST_F(LuthwaineTest, ASavedSettingThatSkipsItsWindowNeedsASelection) {
    PutSavedSetting(22000, 1, {.name = "Quick", .skipOptions = 1, .serial = 1, .options = {}});
    PutSavedSetting(22000, 2, {.name = "Asking", .serial = 2, .options = {}});
    LoadedPlugin& plugin = StartLuthwaine();
    ASSERT_EQ(plugin.MenuItems().size(), 3u);
    EXPECT_EQ(plugin.MenuItems()[1].text, u"Quick");
    EXPECT_EQ(plugin.MenuItems()[1].value768, 1) << "acts on the selection only";
    EXPECT_EQ(plugin.MenuItems()[2].text, u"Asking...");
    EXPECT_EQ(plugin.MenuItems()[2].value768, 0);

    const int16_t document = NewScore(1, 2);
    ASSERT_NE(document, 0);
    EXPECT_EQ(plugin.MenuStatus(1), 0) << "nothing selected";
    EXPECT_EQ(plugin.MenuStatus(2), 1) << "it opens the window";
    EXPECT_EQ(plugin.MenuStatus(0), 1);

    const EREGION region{{0, 1, 1, 0}, {0, 1, 1, 0x7FFFFFFF}};
    ASSERT_TRUE(simhost::Host::Get().SetSelection(document, &region));
    EXPECT_EQ(plugin.MenuStatus(1), 1);
}

// The window's apply with each of its host calls failing in turn: no crash, every frame freed,
// no edit left open, and after a reported error the document exactly as before.
TEST_F(LuthwaineTest, EachFailingHostCallOfAMergeOfChordsAndRestRunsLeavesNoHalfChangedDocument) {
    EXPECT_GT(SweepApply(TwoLayerScore), 0);
}

TEST_F(LuthwaineTest, EachFailingHostCallOfAMergeIntoAnEmptyLayerLeavesNoHalfChangedDocument) {
    EXPECT_GT(SweepApply(EmptyDestinationScore), 0);
}

// A layer chosen in a popup that the host no longer has (its layer count went down while the
// window was open) is kept as the host's last layer, 0-based.
TEST_F(LuthwaineTest, ALayerBeyondTheHostsLayersIsKeptAsTheLastOne) {
    LoadedPlugin& plugin = StartLuthwaine();
    NewScore(1, 1);
    EXPECT_EQ(plugin.Invoke(0), 0);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Do(window, UserAction::Kind::Choose, kSourcePopup, 5));      // layer 4
    ASSERT_TRUE(Do(window, UserAction::Kind::Choose, kDestinationPopup, 4)); // layer 4
    ASSERT_TRUE(simhost::Host::Get().SetMaxLayers(2));

    ASSERT_TRUE(Do(window, UserAction::Kind::Press, kClose));

    const std::optional<LuthenConfig> stored = StoredConfig();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->sourceLayer, 1);
    EXPECT_EQ(stored->destinationLayer, 1);
}

// A measure selected from beat 2 whose layer 1 is empty and whose layer 2 holds a quarter, a
// triplet of quarters and a quarter: layer 1 first takes rests of that rhythm, the triplet's record
// on its first rest, then the run of those rests is replaced by the notes. The replaced rests are
// deleted with their records: every tuplet record left belongs to an entry of the score.
TEST_F(LuthwaineTest, RestsAFillReplacesTakeTheirTupletsAlong) {
    const LuthenConfig options{int16_t(sizeof(LuthenConfig)), 1, 0, 0, 0, 0};
    platform::prefs::SetValue(kOptionsKey, platform::prefs::DataValue(&options, sizeof options), kDomain);
    ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    LoadedPlugin& plugin = StartLuthwaine();
    simhost::Host& host = simhost::Host::Get();
    const int16_t document = testsupport::ScoreBuilder("Layers").Staves(1).Measures(1).Open();
    const EREGION region{{0, 1, 1, 1024}, {0, 1, 1, 0x7FFFFFFF}};
    ASSERT_TRUE(host.SetSelection(document, &region));
    std::vector<EXENTRY> source = Entries({{1024, true}, {1024, true}, {1024, true}, {1024, true}, {1024, true}}, 1);
    source[1].flags |= kEntryTupletStart;
    ASSERT_TRUE(simhost::PutEntries(document, 1, 1, 1, source));
    EDTTuplet2005 triplet{};
    triplet.number = 3;
    triplet.unit = 1024;
    triplet.referenceNumber = 2;
    triplet.referenceUnit = 1024;
    const auto tupletKey = [](uint32_t entry) {
        EDataID key{};
        std::memcpy(&key.word[0], &entry, sizeof entry);
        return key;
    };
    std::vector<uint8_t> bytes(sizeof triplet);
    std::memcpy(bytes.data(), &triplet, sizeof triplet);
    ASSERT_TRUE(host.PutRecord(document, tag::Tuplet, tupletKey(source[1].entryNumber), bytes));
    EXPECT_EQ(plugin.Invoke(0), 0);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(Do(window, UserAction::Kind::Press, kApply));

    const std::optional<std::vector<EXENTRY>> merged = simhost::StoredEntries(document, 1, 1, 0);
    ASSERT_TRUE(merged.has_value());
    ASSERT_EQ(merged->size(), 5u);
    EXPECT_NE((*merged)[1].flags & kEntryNote, 0u) << "the run took the triplet's first note";
    size_t owned = 0;
    for (const int16_t layer : {0, 1})
        for (const EXENTRY& entry : simhost::StoredEntries(document, 1, 1, layer).value_or(std::vector<EXENTRY>{}))
            owned += host.GetRecord(document, tag::Tuplet, tupletKey(entry.entryNumber)).has_value() ? 1 : 0;
    EXPECT_EQ(owned, 2u) << "the source keeps its triplet, the destination took one";
    EXPECT_EQ(host.RecordCount(document, tag::Tuplet), owned) << "no tuplet record of a deleted entry";
}

} // namespace
} // namespace bundletest
