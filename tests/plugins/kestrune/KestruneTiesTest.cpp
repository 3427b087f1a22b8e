// Kestrune's tie commands and rolled chords run in the test process on small scores: arpeggiated
// ties (shapes from note to note, real ties for grace notes, the target just after the selection,
// no doubling on a second run), laissez-vibrer ties (one open tie per note; open ties through a
// selection without notes) and rolled chords (the top sign stretched, the lower ones suppressed).
#include "EntryFixture.h"
#include "testsupport/DocumentDiff.h"

#include "Ombric.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTie.h"
#include "host/articulations.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "markings/TaviSmartShape.h"
#include "platform/keys.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"
#include "simhost/ScoreFile.h"

#include <memory>
#include <tuple>
#include <vector>

namespace {

using simhost::Host;

constexpr uint32_t kUp = kEntryFreezeStem | kEntryStemUp;
constexpr int16_t kQuarter = 1024;
// The slur type of a tie-shaped shape under the notes (stem-up notes tie under).
constexpr int kSlurUnder = 0;

// A shape as the tests compare it: type, left staff / measure / EDU, right measure / EDU.
struct Ends {
    int type;
    int staff;
    int leftMeasure;
    int leftPos;
    int rightMeasure;
    int rightPos;
    bool operator==(const Ends&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Ends& ends) {
    return out << "{type " << ends.type << ", staff " << ends.staff << ", " << ends.leftMeasure << ":" << ends.leftPos
               << " - " << ends.rightMeasure << ":" << ends.rightPos << "}";
}

class KestruneTies : public EntryTest {
protected:
    void TearDown() override {
        simhost::ResetMetrics();
        EntryTest::TearDown();
    }

    // A score of four 4/4 measures whose staff 1, measure 1 holds entries, laid out.
    int16_t ScoreWith(const std::vector<EXENTRY>& entries, int measures = 4) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < measures; ++i)
            list.push_back({{"time", "4/4"}});
        const int16_t doc = OpenScore(list);
        Put(doc, 1, 1, 0, entries);
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        return doc;
    }

    static EREGION Region(int16_t firstMeasure, int32_t firstPos, int16_t lastMeasure, int32_t lastPos,
                          int16_t lastSlot = 1) {
        EREGION region{};
        region.start = {0, 1, firstMeasure, firstPos};
        region.end = {0, lastSlot, lastMeasure, lastPos};
        return region;
    }

    // Runs the entry walk of command over region (the Option key held when option); answers the
    // code of the error the walk left pending (the command object deletes it when it goes), 0 when none.
    static fourbyte RunEntryWalk(Ombric::Command command, EREGION region, twobyte option = 0) {
        Ombric plugIn(Host::Get().MainWindow(), Ombric::kBaseID, command, nullptr);
        Select(plugIn, region, option);
        plugIn.ProcessEvery(Tavi::PROCESS_EVERY_ENTRY, 1, 1, 1, -1, 0, 0);
        return Tavi::pException ? Tavi::pException->GetCode() : 0;
    }
    // The laissez-vibrer command as the plug-in runs it (its entry pass, then, when that placed no
    // tie, its measure pass); answers the command's result, and no error may be left.
    static twobyte RunLaissezVibrer(EREGION region, twobyte option = 0) {
        Ombric plugIn(Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kLaissezVibrer, nullptr);
        Select(plugIn, region, option);
        EREGION whole = region;
        const twobyte result = plugIn.DoPlugIn(&region, &whole);
        EXPECT_EQ(Tavi::pException, nullptr);
        EXPECT_TRUE(Host::Get().Alerts().empty()) << "no error shown";
        return result;
    }
    // The command's start as the framework makes it: the work region and the Option key.
    static void Select(Ombric& plugIn, EREGION region, twobyte option) {
        EREGION whole = region;
        platform::keys::SetEventModifiers(false, option != 0);
        plugIn.CheckInitialConditions(&region, &whole);
        platform::keys::SetEventModifiers(false, false);
    }

    // Every smart shape of the current document, by number.
    static std::vector<Ends> Shapes() {
        std::vector<Ends> found;
        for (utwobyte number = 1; number < 64; ++number) {
            const TaviSmartShape shape(number);
            if (!shape.IsLoaded()) continue;
            found.push_back({shape.shapeType, shape.left.staff, shape.LeftMeasure(), int(shape.LeftGlobalEDU()),
                             shape.RightMeasure(), int(shape.RightGlobalEDU())});
        }
        return found;
    }
    // The flags of note slot of the entry at slot in staff 1, measure, layer 0.
    static uint32_t NoteFlags(int16_t measure, int16_t entrySlot, int16_t noteSlot) {
        const TaviTGFPtr frame(1, measure, 0, 0);
        const EXENTRY* entry = frame.Entry(entrySlot).GetEntry();
        return entry ? entry->notes[noteSlot].flags : 0;
    }
};

// ---- Arpeggiated ties ----

// C, E and G of an arpeggio ring on into the chord C-E-G on beat 4.
std::vector<EXENTRY> Arpeggio() {
    return {Note(kQuarter, {0}, kUp), Note(kQuarter, {2}, kUp), Note(kQuarter, {4}, kUp),
            Note(kQuarter, {0, 2, 4}, kUp)};
}

TEST_F(KestruneTies, ArpeggioNotesGetOneShapeEachToTheChordEvenWhenRunTwice) {
    ScoreWith(Arpeggio());
    const std::vector<Ends> expected = {
        {kSlurUnder, 1, 1, 0, 1, 3072},
        {kSlurUnder, 1, 1, 1024, 1, 3072},
        {kSlurUnder, 1, 1, 2048, 1, 3072},
    };
    for (int run = 1; run <= 2; ++run) {
        EXPECT_EQ(0, RunEntryWalk(Ombric::kArpeggiatedTies, Region(1, 0, 1, 0x7FFFFFFF))) << "run " << run;
        EXPECT_EQ(Shapes(), expected) << "run " << run;
        EXPECT_EQ(Tavi::pException, nullptr) << PendingText();
    }
}

TEST_F(KestruneTies, ArpeggiatedTiesBreakAtSystemsWhereTheTieOptionsPutABrokenTiesEnds) {
    ScoreWith(Arpeggio());
    TaviTiePrefs prefs;
    ASSERT_TRUE(prefs.Load());
    prefs.Options().systemStartHoriz = 20;
    prefs.Options().systemEndHoriz = -7;
    ASSERT_TRUE(prefs.Commit());
    ASSERT_TRUE(prefs.Load());
    ASSERT_EQ(RunEntryWalk(Ombric::kArpeggiatedTies, Region(1, 0, 1, 0x7FFFFFFF)), 0);
    const TaviSmartShape shape(1);
    ASSERT_TRUE(shape.IsLoaded());
    // The first piece ends where a broken tie ends at its system's end; the last piece starts
    // where a broken tie starts, less the generic item 41.
    EXPECT_EQ(shape.left.contX, -7);
    EXPECT_EQ(shape.right.contX, 20 - int(prefs.GetItem41Value()));
    EXPECT_NE(shape.left.contFlags, 0);
    EXPECT_NE(shape.right.contFlags, 0);
}

TEST_F(KestruneTies, ShapesOfOtherNotesWithTheSameSpanSurviveTheCleanUp) {
    // Two arpeggios on other pitches a measure apart: the second's shapes span as long as the first's.
    const int16_t doc = ScoreWith(Arpeggio());
    Put(doc, 1, 2, 0,
        {Note(kQuarter, {7}, kUp), Note(kQuarter, {9}, kUp), Note(kQuarter, {11}, kUp),
         Note(kQuarter, {7, 9, 11}, kUp)});
    ASSERT_EQ(0, RunEntryWalk(Ombric::kArpeggiatedTies, Region(1, 0, 2, 0x7FFFFFFF)));
    EXPECT_EQ(Shapes().size(), 6u);
}

TEST_F(KestruneTies, TargetJustAfterTheSelectionCountsOnlyWithinOneEdu) {
    // C on beat 1, D on beat 2, C on beat 3: the C's tie reaches over the D.
    struct Case {
        int32_t selectionEnd;
        size_t shapes;
    };
    for (const Case& c : {Case{2047, 1u}, Case{2046, 0u}}) {
        SCOPED_TRACE(c.selectionEnd);
        const int16_t doc =
            ScoreWith({Note(kQuarter, {0}, kUp), Note(kQuarter, {1}, kUp), Note(kQuarter, {0}, kUp), Rest(kQuarter)});
        EXPECT_EQ(0, RunEntryWalk(Ombric::kArpeggiatedTies, Region(1, 0, 1, c.selectionEnd)));
        EXPECT_EQ(Shapes().size(), c.shapes);
        Host::Get().CloseDocument(doc);
    }
}

TEST_F(KestruneTies, GraceNoteGetsARealTieToTheChordNote) {
    ScoreWith({Note(256, {2}, kUp | kEntryGrace), Note(kQuarter, {0, 2}, kUp), Rest(kQuarter), Rest(2 * kQuarter)});
    ASSERT_EQ(0, RunEntryWalk(Ombric::kArpeggiatedTies, Region(1, 0, 1, 0x7FFFFFFF)));
    EXPECT_TRUE(Shapes().empty());
    EXPECT_NE(NoteFlags(1, 0, 0) & kNoteTieStart, 0u);
    EXPECT_NE(NoteFlags(1, 1, 1) & kNoteTieEnd, 0u);
    EXPECT_EQ(NoteFlags(1, 1, 0) & kNoteTieEnd, 0u);
}

TEST_F(KestruneTies, AGraceNoteTiedIntoAFrameThatCannotBeSavedStopsTheWalkWithASaveError) {
    // A grace note after the last beat of measure 1 ties into the note of the same pitch that
    // opens measure 2: that frame is saved by the command itself, and it fails.
    const int16_t doc = ScoreWith({Note(4 * kQuarter, {0}, kUp), Note(256, {2}, kUp | kEntryGrace)});
    Put(doc, 1, 2, 0, {Note(4 * kQuarter, {2}, kUp)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const nlohmann::json before = simhost::DocumentJson(doc);
    Host::Get().FailCall("FX_SaveTGF", 0, 1);
    EXPECT_EQ(RunEntryWalk(Ombric::kArpeggiatedTies, Region(1, 0, 2, 0x7FFFFFFF)), kTaviSaveEDataFailed);
    Host::Get().ClearFaults();
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "the grace note's own frame is not saved either";

    ASSERT_EQ(RunEntryWalk(Ombric::kArpeggiatedTies, Region(1, 0, 2, 0x7FFFFFFF)), 0);
    EXPECT_NE(NoteFlags(1, 1, 0) & kNoteTieStart, 0u);
    EXPECT_NE(NoteFlags(2, 0, 0) & kNoteTieEnd, 0u) << "the tie reaches into measure 2";
}

TEST_F(KestruneTies, NotesAlreadyTiedAndRestsGetNoShape) {
    ScoreWith({Note(kQuarter, {0}, kUp, kNoteTieStart), Note(kQuarter, {0}, kUp, kNoteTieEnd), Rest(kQuarter),
               Rest(kQuarter)});
    ASSERT_EQ(0, RunEntryWalk(Ombric::kArpeggiatedTies, Region(1, 0, 1, 0x7FFFFFFF)));
    EXPECT_TRUE(Shapes().empty());
}

TEST_F(KestruneTies, AShapeThatCannotBeCreatedStopsTheWalkWithACreateError) {
    for (const Ombric::Command command : {Ombric::kArpeggiatedTies, Ombric::kLaissezVibrer}) {
        SCOPED_TRACE(command);
        const int16_t doc = ScoreWith(Arpeggio());
        Host::Get().FailCall("FX_CreateEData", tag::SmartShape);
        EXPECT_EQ(RunEntryWalk(command, Region(1, 0, 1, 0x7FFFFFFF)), kTaviCreateEDataFailed);
        Host::Get().ClearFaults();
        EXPECT_TRUE(Shapes().empty());
        Host::Get().CloseDocument(doc);
    }
}

// ---- Laissez-vibrer ties ----

TEST_F(KestruneTies, LaissezVibrerGivesEachNoteOneZeroLengthTieAndNoMeasurePass) {
    ScoreWith({Note(kQuarter, {0, 4}, kUp), Rest(kQuarter), Note(2 * kQuarter, {2}, kUp)});
    for (int run = 1; run <= 2; ++run) {
        ASSERT_TRUE(RunLaissezVibrer(Region(1, 0, 1, 0x7FFFFFFF))) << PendingText();
        const std::vector<Ends> shapes = Shapes();
        ASSERT_EQ(shapes.size(), 3u) << "run " << run;
        for (const Ends& ends : shapes) {
            EXPECT_EQ(ends.leftMeasure, 1);
            EXPECT_EQ(ends.rightMeasure, 1);
            EXPECT_EQ(ends.leftPos, ends.rightPos) << ends;
        }
        // Each open tie ends to the right of where it starts.
        for (utwobyte number = 1; number < 64; ++number) {
            const TaviSmartShape shape(number);
            if (!shape.IsLoaded()) continue;
            EXPECT_GT(shape.right.x, shape.left.x) << "shape " << number;
        }
    }
}

TEST_F(KestruneTies, ASecondRunInAPartReplacesTheShapesOfTheFirst) {
    const int16_t doc = ScoreWith({Note(kQuarter, {0, 4}), Rest(kQuarter), Note(2 * kQuarter, {2}, kUp)});
    const int16_t part = simhost::Host::Get().AddPart(doc, "Flute");
    ASSERT_TRUE(simhost::UpdateLayout(doc, part));
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(doc, part));
    ASSERT_TRUE(RunLaissezVibrer(Region(1, 0, 1, 0x7FFFFFFF))) << PendingText();
    const std::vector<Ends> once = Shapes();
    ASSERT_EQ(once.size(), 3u);
    ASSERT_TRUE(RunLaissezVibrer(Region(1, 0, 1, 0x7FFFFFFF))) << PendingText();
    EXPECT_EQ(Shapes(), once);
}

TEST_F(KestruneTies, LaissezVibrerOnASelectedNoteLeavesTheNoteBeforeTheSelectionAlone) {
    // The half note on beat 1 lies before the selection; only the selected one gets a tie.
    ScoreWith({Note(2 * kQuarter, {0}, kUp), Note(2 * kQuarter, {2}, kUp)});
    ASSERT_TRUE(RunLaissezVibrer(Region(1, 2048, 1, 0x7FFFFFFF))) << PendingText();
    EXPECT_EQ(Shapes(), (std::vector<Ends>{{kSlurUnder, 1, 1, 2048, 1, 2048}}));
}

TEST_F(KestruneTies, LaissezVibrerTieEndsBeyondTheEntryMeasuredFromItsStemOrNoteheads) {
    // Scaled metrics at scale 2: the noteheads from 10 to 40 (absolute 5 to 20); the open tie ends
    // 48 beyond the entry's right edge, measured from the stem's left (stem down) or the noteheads'.
    struct Case {
        const char* name;
        ERECT stem;
        int16_t endX;
    };
    const Case cases[] = {
        {"stem up", {38, 200, 40, 60}, 20 + 48 - 5},
        {"stem down", {6, 50, 8, -40}, 20 + 48 - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t doc = ScoreWith({Note(4 * kQuarter, {0}, kUp)});
        simhost::SetMeasureMetricsHook([](int16_t, int16_t, EMeasureMetrics& metrics) { metrics.scale18 = 20000; });
        simhost::SetEntryMetricsHook([&c](int16_t, int16_t, uint32_t, EEntryMetrics2014& metrics) {
            metrics.head.noteRect = {10, 100, 40, 50};
            metrics.head.stemRect = c.stem;
        });
        ASSERT_TRUE(RunLaissezVibrer(Region(1, 0, 1, 0x7FFFFFFF))) << PendingText();
        const TaviSmartShape shape(1);
        ASSERT_TRUE(shape.IsLoaded());
        EXPECT_EQ(shape.right.x, c.endX);
        simhost::ResetMetrics();
        Host::Get().CloseDocument(doc);
    }
}

TEST_F(KestruneTies, LaissezVibrerThroughEmptyMeasuresAfterANote) {
    // A half note in measure 1; the selection holds measures 2-3 without notes.
    struct Case {
        const char* name;
        int16_t last;
        twobyte option;
        std::vector<Ends> expected;
    };
    const std::vector<Case> cases = {
        {"one measure", 2, 0, {{kSlurUnder, 1, 2, 0, 2, 4096}}},
        {"two measures", 3, 0, {{kSlurUnder, 1, 2, 4096, 3, 0}}},
        {"two measures, Option key", 3, 1, {{kSlurUnder, 1, 2, 0, 3, 4096}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t doc = ScoreWith({Note(2 * kQuarter, {0}, kUp), Rest(2 * kQuarter)});
        ASSERT_TRUE(RunLaissezVibrer(Region(2, 0, c.last, 0x7FFFFFFF), c.option)) << PendingText();
        // A stem-up note's tie curves under it.
        EXPECT_EQ(Shapes(), c.expected);
        Host::Get().CloseDocument(doc);
    }
}

TEST_F(KestruneTies, LaissezVibrerWithTheOptionKeyStartsEachMeasuresTieAsFarFromItsEnd) {
    // A half note in measure 1; measures 2-4 selected from their start with the Option key, measure
    // 3 a 5/4 measure: its tie starts as far before its end as the selection's start lies before
    // the end of measure 2.
    const int16_t doc = OpenScore({{{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "5/4"}}, {{"time", "4/4"}}});
    Put(doc, 1, 1, 0, {Note(2 * kQuarter, {0}, kUp), Rest(2 * kQuarter)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    ASSERT_TRUE(RunLaissezVibrer(Region(2, 0, 4, 0x7FFFFFFF), 1)) << PendingText();
    EXPECT_EQ(Shapes(), (std::vector<Ends>{{kSlurUnder, 1, 2, 0, 3, 4096}, {kSlurUnder, 1, 3, 1024, 4, 4096}}));
}

TEST_F(KestruneTies, LaissezVibrerWithoutANoteBeforeTheSelectionChangesNothing) {
    const int16_t doc = ScoreWith({Rest(4 * kQuarter)});
    const size_t before = Host::Get().RecordCount(doc, 0);
    ASSERT_TRUE(RunLaissezVibrer(Region(2, 0, 3, 0x7FFFFFFF)));
    EXPECT_TRUE(Shapes().empty());
    EXPECT_EQ(Host::Get().RecordCount(doc, 0), before);
}

} // namespace
