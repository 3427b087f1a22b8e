// The Wickerlund bundle through its entry points: its menu item, its menu status and the beam
// selection command on small scores.
#include "WickerlundFixture.h"
#include "testsupport/DocumentDiff.h"

#include "Changes.h"
#include "platform/menu.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <sstream>

namespace bundletest {
namespace {

using simhost::LoadedPlugin;

// The largest 32-bit position, so a selection's inclusive end lies behind whatever entry the
// measure holds.
constexpr int32_t kEndOfMeasure = 0x7FFFFFFF;

class WickerlundTest : public WickerlundFixture {};

TEST_F(WickerlundTest, ItsItemOpensNoDialogAndActsOnTheSelection) {
    LoadedPlugin& plugin = StartWickerlund();
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    const simhost::PluginMenuItem& item = plugin.MenuItems()[0];
    EXPECT_EQ(item.text, u"Wickerlund");
    EXPECT_EQ(item.text2, u"Wickerlund");
    EXPECT_EQ(item.description,
              u"Beams the selected notes shorter than a quarter together and ends the beam where the selection ends.");
    EXPECT_EQ(item.value768, 1);
    EXPECT_EQ(item.value770, 1);
    EXPECT_FALSE(item.opensDialog);
    // The outline is read after launching has finished; the item list above is already there once
    // the bundle has started.
    simhost::FinishLaunching();
    EXPECT_EQ(platform::menu::Outline(simhost::PluginMenu()), "Wickerlund\n");
}

// The settings are stored before the bundle starts, because the item list is read straight after
// the start and must already hold them. The items carry the full texts, while the finished menu
// shows only the short names beneath a submenu.
TEST_F(WickerlundTest, SavedSettingsAreListedWithoutDotsAndGroupedInASubmenu) {
    PutSavedSetting(kWickerlundBaseID, 1, {.name = "Apart", .skipOptions = 1, .serial = 1, .flags = 1, .options = {}});
    PutSavedSetting(kWickerlundBaseID, 2, {.name = "Together", .serial = 2, .options = {}});
    LoadedPlugin& plugin = StartWickerlund();

    // The plug-in's own item comes first, followed by one item for each saved setting, in the
    // order of their numbers.
    ASSERT_EQ(plugin.MenuItems().size(), 3u);
    const char16_t* texts[] = {u"Wickerlund 6.10", u"Wickerlund 6.10 Apart", u"Wickerlund 6.10 Together"};
    const char16_t* savedDescription = u"Runs a saved setting of Wickerlund.";
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plugin.MenuItems()[i].text, texts[i]);
        EXPECT_EQ(plugin.MenuItems()[i].text2, texts[i]);
        // Item 0 is the plug-in's own and has a different description, so only the saved settings
        // are compared with this one.
        if (i > 0) {
            EXPECT_EQ(plugin.MenuItems()[i].description, savedDescription);
        }
        EXPECT_EQ(plugin.MenuItems()[i].value768, 1);
        EXPECT_EQ(plugin.MenuItems()[i].value770, 1);
        EXPECT_FALSE(plugin.MenuItems()[i].opensDialog);
    }
    simhost::FinishLaunching();
    EXPECT_EQ(platform::menu::Outline(simhost::PluginMenu()), "Wickerlund\n"
                                                              "  Wickerlund\n"
                                                              "  -----\n"
                                                              "  Apart\n"
                                                              "  Together\n");
}

// Checks the missing selection at three levels: the menu status is 0, choosing the item by its
// text yields no result, and invoking the command directly returns 0. The cell starts with two
// beam starts in a row, which the command would have altered had it run on them.
TEST_F(WickerlundTest, WithoutASelectionTheItemIsGreyedAndTheCommandChangesNothing) {
    LoadedPlugin& plugin = StartWickerlund();
    const int16_t document = NewScoreWith({{.entries = {{512, true}, {512, true}, {512}, {512}}}});
    const nlohmann::json before = simhost::DocumentJson(document);

    EXPECT_EQ(plugin.MenuStatus(0), 0);
    simhost::FinishLaunching();
    EXPECT_FALSE(simhost::PerformMenuItem(u"Wickerlund").has_value());
    // Called all the same, the command does nothing.
    EXPECT_EQ(plugin.Invoke(0), 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(document).empty());
    // Unchanged contents and an empty undo list could also follow from an edit that was opened and
    // dropped; the call count shows that none was opened.
    EXPECT_EQ(simhost::Host::Get().CallCount("FX_StartFinaleEdit_UTF16"), 0u);

    // Positions 0 to 1023 take in the eighths at 0 and 512 but not the one at 1024. With that
    // selection the same item becomes available.
    Select(document, 1, 1, 1, 0, 1, 1023);
    EXPECT_EQ(plugin.MenuStatus(0), 1);
}

// One case of the command: the cells of the score, the selection, the menu item chosen and the
// beam-start flags expected afterwards in each cell.
struct BeamCase {
    // Names the case in the trace of a failed check.
    const char* sentence;
    std::vector<CellSpec> cells;
    int16_t staves;
    EREGION selection;
    int menuIndex;                           // 0: the plug-in's item; 1: saved setting 1
    // Runs parallel to cells: expected[c][e] belongs to entry e of cells[c], so both levels need
    // the same lengths.
    std::vector<std::vector<bool>> expected; // per cell, per entry
};

// The selection starts at staff slot 1, measure 1, position 0 in each case; only its end varies.
EREGION Region(int16_t lastSlot, int16_t endMeasure, int32_t endPos) {
    return {{0, 1, 1, 0}, {0, lastSlot, endMeasure, endPos}};
}

// Positions follow from adding up durations, and the selection's end is inclusive. In the first
// case the eighths lie at 0, 512, 1024 and so on, so an end of 1536 selects four: the first starts
// the beam and the next three lose their flags. The eighth at 2048 gains one to close the beam
// off, and the three after it keep what they had. In the voice-2 case, the voice-1 eighths at
// entries 0, 3 and 5 share one beam although voice-2 entries stand between them.
const BeamCase kBeamCases[] = {
    {"four selected eighths form one beam and the eighth after the selection starts a new one",
     {{.entries = {{512}, {512, true}, {512, true}, {512, true}, {512}, {512}, {512, true}, {512}}}},
     1,
     Region(1, 1, 1536),
     0,
     {{true, false, false, false, true, false, true, false}}},
    {"a selected quarter is left alone and the eighths after it go on with the beam",
     {{.entries = {{512}, {1024, true}, {512, true}, {512, true}, {512}, {1024}}}},
     1,
     Region(1, 1, 2048),
     0,
     {{true, true, false, false, true, false}}},
    {"a quarter right after the selection is not made to start a beam",
     {{.entries = {{512, true}, {512}, {1024}, {1024}, {1024}}}},
     1,
     Region(1, 1, 512),
     0,
     {{true, false, false, false, false}}},
    {"voice-2 eighths form their own beams, each voice-1 entry making the next one start anew",
     {{.entries = {{512, false, false, true},
                   {256, false, true},
                   {256, true, true},
                   {512, true, false, true},
                   {256, false, true},
                   {512, true}}}},
     1,
     Region(1, 1, kEndOfMeasure),
     0,
     {{true, true, false, false, true, false}}},
    {"each staff starts its own beam",
     {{.staff = 1, .entries = {{512, true}, {512, true}}}, {.staff = 2, .entries = {{512}, {512, true}}}},
     2,
     Region(2, 1, kEndOfMeasure),
     0,
     {{true, false}, {true, false}}},
    {"a staff's beam goes on into the next selected measure",
     {{.measure = 1, .entries = {{512}, {512}}}, {.measure = 2, .entries = {{512, true}, {512, true}}}},
     1,
     Region(1, 2, kEndOfMeasure),
     0,
     {{true, false}, {false, false}}},
    {"a saved setting that skips its options makes every selected eighth start its own beam",
     {{.entries = {{512}, {512}, {512}, {512}, {512}, {512}}}},
     1,
     Region(1, 1, 1536),
     1,
     {{true, true, true, true, true, false}}},
};

TEST_F(WickerlundTest, BeamsTheSelectedShortEntries) {
    for (const BeamCase& row : kBeamCases) {
        SCOPED_TRACE(row.sentence);
        // The rows share one test, so the host and the preferences are cleared for each; otherwise
        // a setting or an alert from an earlier row could reach the next. The setting, if any,
        // must then be stored before the bundle starts, since that is when its menu item is made.
        simhost::Host::Get().Reset();
        ClearPreferences();
        if (row.menuIndex == 1)
            PutSavedSetting(kWickerlundBaseID, 1, {.name = "Apart", .skipOptions = 1, .options = {}});
        LoadedPlugin& plugin = StartWickerlund();
        const int16_t document = NewScoreWith(row.cells, row.staves, 2);
        ASSERT_TRUE(simhost::Host::Get().SetSelection(document, &row.selection));
        // The entries are copied before the command runs, as the comparison below needs their old
        // flags and fields.
        std::vector<std::vector<EXENTRY>> before;
        for (const CellSpec& cell : row.cells)
            before.push_back(*simhost::StoredEntries(document, cell.staff, cell.measure, cell.layer));

        EXPECT_EQ(plugin.MenuStatus(row.menuIndex), 1);
        EXPECT_EQ(plugin.Invoke(row.menuIndex), 1);

        EXPECT_TRUE(simhost::Host::Get().Alerts().empty());
        // However many staves or measures the selection spans, the command leaves a single undo
        // step.
        EXPECT_EQ(simhost::Host::Get().UndoSteps(document).size(), 1u);
        EXPECT_EQ(simhost::LiveFrames(), 0u);
        for (size_t c = 0; c < row.cells.size(); ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(BeamStarts(document, row.cells[c]), row.expected[c]);
            // Nothing but the beam-start flag changed.
            const auto after =
                *simhost::StoredEntries(document, row.cells[c].staff, row.cells[c].measure, row.cells[c].layer);
            // Stops here on a different count, because the loop indexes the old entries and the
            // expected flags by the new entries' positions.
            ASSERT_EQ(after.size(), before[c].size());
            for (size_t e = 0; e < after.size(); ++e) {
                // The expected entry is the old one with only its beam-start bit set or cleared.
                // Comparing the bytes then catches a change in any other field too, such as a
                // duration or a note, which the flag check above would miss.
                EXENTRY expected = before[c][e];
                const uint32_t flags = expected.flags;
                expected.flags = row.expected[c][e] ? (flags | kEntryBeamStart) : (flags & ~kEntryBeamStart);
                EXPECT_EQ(std::memcmp(&after[e], &expected, sizeof expected), 0) << "entry " << e;
            }
        }
    }
}

// The first and last entries carry beam starts although they are a quarter and a half; both must
// keep them. The command still returns 1, since there was a selection to act on, unlike the 0 it
// returns without one.
TEST_F(WickerlundTest, ASelectionOfQuartersLeavesTheDocumentAsItWas) {
    LoadedPlugin& plugin = StartWickerlund();
    const int16_t document = NewScoreWith({{.entries = {{1024, true}, {1024}, {2048, true}}}});
    Select(document, 1, 1, 1, 0, 1, kEndOfMeasure);
    const nlohmann::json before = simhost::DocumentJson(document);
    EXPECT_EQ(plugin.Invoke(0), 1);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

// The demo's score: the command-line host tells what the command changed, entry by entry.
TEST_F(WickerlundTest, TheSampleScoresSelectionIsBeamedAndTheChangesAreTold) {
    LoadedPlugin& plugin = StartWickerlund();
    const simhost::ScoreLoadResult loaded = simhost::LoadScoreFile(TAVI_SOURCE_DIR "/examples/beams.json");
    // The document number is used from here on, so a failed load ends the test at once.
    ASSERT_TRUE(loaded) << loaded.error;
    ASSERT_TRUE(simhost::UpdateLayout(loaded.document));
    const nlohmann::json before = simhost::SaveScore(loaded.document);
    // No selection is made in this test; the command acts on the one that comes with the loaded
    // score.
    EXPECT_EQ(plugin.Invoke(0), 1);
    std::ostringstream changes;
    // Only entries whose flag differs are printed. A selected entry that already started its beam
    // and still does is therefore absent, which is why ten lines report a lost start and just one
    // a gained start.
    hostsim::PrintChanges(before, simhost::SaveScore(loaded.document), changes);
    // Each staff's selected eighths (and sixteenths) form one beam; the quarters and the eighths
    // before the selection stay; staff 2's eighth after the selection starts a new beam.
    EXPECT_EQ(changes.str(), "changed: staff 1 measure 1 layer 0 entry 3: beamStart: true -> none\n"
                             "changed: staff 1 measure 1 layer 0 entry 4: beamStart: true -> none\n"
                             "changed: staff 1 measure 1 layer 0 entry 5: beamStart: true -> none\n"
                             "changed: staff 1 measure 2 layer 0 entry 3: beamStart: true -> none\n"
                             "changed: staff 1 measure 2 layer 0 entry 5: beamStart: true -> none\n"
                             "changed: staff 2 measure 1 layer 0 entry 3: beamStart: true -> none\n"
                             "changed: staff 2 measure 1 layer 0 entry 4: beamStart: true -> none\n"
                             "changed: staff 2 measure 1 layer 0 entry 5: beamStart: true -> none\n"
                             "changed: staff 2 measure 2 layer 0 entry 2: beamStart: true -> none\n"
                             "changed: staff 2 measure 2 layer 0 entry 4: beamStart: true -> none\n"
                             "changed: staff 2 measure 2 layer 0 entry 5: beamStart: none -> true\n");
}

} // namespace
} // namespace bundletest
