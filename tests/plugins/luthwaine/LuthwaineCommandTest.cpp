// The layer merge run in the test process on small scores: its options record, the refusal of
// equal layers, chords from notes of the same rhythm, runs of rests filled by the source, and the
// merge of every other layer.
#include "EntryFixture.h"
#include "ExpressionFixture.h"
#include "testsupport/DocumentDiff.h"

#include "Luthen.h"

#include "entries/TaviTGFPtr.h"
#include "entries/TaviTuplet.h"
#include "host/frames.h"
#include "runtime/FinMenus.h"
#include "runtime/TaviUtil.h"
#include "simhost/ScoreFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
constexpr const char* kName = "Luthwaine";

// What a test reads back of one entry.
struct Seen {
    int16_t duration;
    bool note;
    bool hidden;
    std::vector<int16_t> displacements;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    out << (seen.note ? "note " : "rest ") << seen.duration << (seen.hidden ? " hidden" : "") << " {";
    for (const int16_t d : seen.displacements)
        out << d << ' ';
    return out << '}';
}

Seen NoteOf(int16_t duration, std::vector<int16_t> displacements) {
    return {duration, true, false, std::move(displacements)};
}
Seen RestOf(int16_t duration, bool hidden = false) {
    return {duration, false, hidden, {}};
}

class LuthwaineCommand : public EntryTest {
protected:
    void TearDown() override {
        plugIn.reset();
        EntryTest::TearDown();
    }

    Luthen& PlugIn() {
        if (!plugIn) {
            plugIn = std::make_unique<Luthen>(simhost::Host::Get().MainWindow(), Luthen::kBaseID, 0, kName);
            plugIn->Config() = LuthenConfig::Defaults();
            plugIn->Config().rebeam = 0;
        }
        return *plugIn;
    }

    // Selects staff 1 of measure 1 from position start on, and runs the apply action.
    void Apply(int16_t doc, fourbyte start = 0) {
        Select(doc, start);
        Run();
    }
    static void Select(int16_t doc, fourbyte start = 0) {
        const EREGION region{{0, 1, 1, start}, {0, 1, 1, 0x7FFFFFFF}};
        ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, &region));
    }
    void Run() {
        bool closed = false;
        PlugIn().OnDoPlugIn(nullptr, closed, 0, 0);
    }

    // The entries of staff 1, measure 1 in layer, freshly read.
    static std::vector<Seen> Layer(int16_t doc, twobyte layer) {
        std::vector<Seen> seen;
        const TaviTGFPtr frame(1, 1, layer, doc);
        for (twobyte slot = 0; slot < frame.EntryCount(); ++slot) {
            const EXENTRY& entry = frame.GetTGF()->entries[slot];
            Seen one{entry.duration, (entry.flags & kEntryNote) != 0, (entry.flags & kEntryHidden) != 0, {}};
            for (int16_t n = 0; n < entry.noteCount; ++n)
                one.displacements.push_back(entry.notes[n].displacement);
            seen.push_back(one);
        }
        return seen;
    }

    // Stores a triplet of quarters (three in the time of two) on the entry at slot of staff 1,
    // measure 1 in layer.
    static void AddTriplet(int16_t doc, twobyte layer, twobyte slot) {
        TaviTGFPtr frame(1, 1, layer, doc);
        TaviEntryPtr entry = frame.Entry(slot);
        TaviTuplet tuplet(entry, -1);
        tuplet.number = 3;
        tuplet.unit = 1024;
        tuplet.referenceNumber = 2;
        tuplet.referenceUnit = 1024;
        ASSERT_TRUE(tuplet.Commit(entry));
        ASSERT_TRUE(frame.SaveTGF());
    }
    static bool HasTuplet(int16_t doc, twobyte layer, twobyte slot) {
        const TaviTGFPtr frame(1, 1, layer, doc);
        TaviTuplet tuplet(frame.Entry(slot), 0);
        return tuplet.Load() != 0;
    }

    std::unique_ptr<Luthen> plugIn;
};

TEST_F(LuthwaineCommand, NothingStoredGivesTheDefaultsAndAStoredRecordIsUsedAsStored) {
    PlugIn().ReadConfig();
    const LuthenConfig defaults = PlugIn().Config();
    EXPECT_EQ(defaults.recordSize, 12);
    EXPECT_EQ(defaults.sourceLayer, -1);
    EXPECT_EQ(defaults.destinationLayer, 0);
    EXPECT_EQ(defaults.prepareDocument, 0);
    EXPECT_EQ(defaults.rebeam, 1);
    EXPECT_EQ(defaults.hideSourceRests, 0);

    // A record of an older, shorter size: what it holds is taken, the rest is zero.
    const int16_t stored[3] = {6, 2, 3};
    ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(kOptionsTag, Luthen::kBaseID, stored, sizeof stored, kName, 0));
    PlugIn().ReadConfig();
    const LuthenConfig read = PlugIn().Config();
    EXPECT_EQ(read.recordSize, 12);
    EXPECT_EQ(read.sourceLayer, 2);
    EXPECT_EQ(read.destinationLayer, 3);
    EXPECT_EQ(read.rebeam, 0);
}

TEST_F(LuthwaineCommand, EqualLayersAreRefusedWithAnAlertAndNothingChanges) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Rest(3072)});
    Put(doc, 1, 1, 1, {Note(1024, {4}), Rest(3072)});
    PlugIn().Config().sourceLayer = 0;
    Select(doc);
    const nlohmann::json before = simhost::DocumentJson(doc);
    const size_t alerts = simhost::Host::Get().Alerts().size();

    Run();

    ASSERT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1);
    EXPECT_NE(simhost::Host::Get().Alerts().back().text.find(u"22002"), std::u16string::npos);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

TEST_F(LuthwaineCommand, WithoutASelectionTheUserIsToldAndNothingChanges) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Rest(3072)});
    Put(doc, 1, 1, 1, {Note(1024, {4}), Rest(3072)});
    PlugIn().Config().sourceLayer = 1;
    ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, nullptr));
    const nlohmann::json before = simhost::DocumentJson(doc);
    const size_t alerts = simhost::Host::Get().Alerts().size();

    Run();

    ASSERT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1);
    // The test process has no bundle strings: the alert names its string id.
    EXPECT_NE(simhost::Host::Get().Alerts().back().text.find(u"22003"), std::u16string::npos);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

TEST_F(LuthwaineCommand, NotesOfTheSameRhythmBecomeOneChordOthersStay) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {2}), Note(2048, {4})});
    Put(doc, 1, 1, 1, {Note(1024, {7}), Note(1536, {9}), Note(1536, {11})});
    PlugIn().Config().sourceLayer = 1;

    Apply(doc);

    EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{NoteOf(1024, {0, 7}), NoteOf(1024, {2}), NoteOf(2048, {4})}));
    EXPECT_EQ(Layer(doc, 1), (std::vector<Seen>{RestOf(1024), NoteOf(1536, {9}), NoteOf(1536, {11})}))
        << "the dotted quarter against a quarter is left alone";
}

TEST_F(LuthwaineCommand, ARunOfRestsFilledExactlyTakesTheSourceEntries) {
    for (const int16_t hide : {0, 1}) {
        SCOPED_TRACE(hide);
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(2048, {0}), Rest(2048)});
        Put(doc, 1, 1, 1, {Rest(2048), Note(1024, {5}), Note(1024, {6})});
        PlugIn().Config().sourceLayer = 1;
        PlugIn().Config().hideSourceRests = hide;

        Apply(doc);

        EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{NoteOf(2048, {0}), NoteOf(1024, {5}), NoteOf(1024, {6})}));
        const std::vector<Seen> source = Layer(doc, 1);
        fourbyte total = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            EXPECT_FALSE(source[i].note) << i;
            if (i > 0) {
                EXPECT_EQ(source[i].hidden, hide != 0) << i;
            }
            total += source[i].duration;
        }
        EXPECT_EQ(total, 4096) << "the taken entries keep their time as rests";
        plugIn.reset();
    }
}

TEST_F(LuthwaineCommand, AGraceNoteTakenWithARunLeavesTheSource) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0}), Rest(2048)});
    Put(doc, 1, 1, 1, {Rest(2048), Note(256, {3}, kEntryGrace), Note(2048, {5})});
    PlugIn().Config().sourceLayer = 1;

    Apply(doc);

    EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{NoteOf(2048, {0}), NoteOf(256, {3}), NoteOf(2048, {5})}));
    const TaviTGFPtr source(1, 1, 1, doc);
    fourbyte total = 0;
    for (twobyte slot = 0; slot < source.EntryCount(); ++slot) {
        const EXENTRY& entry = source.GetTGF()->entries[slot];
        EXPECT_EQ(entry.flags & (kEntryGrace | kEntryNote), 0u) << slot;
        total += entry.duration;
    }
    EXPECT_EQ(total, 4096);
}

TEST_F(LuthwaineCommand, ARunTheSourceDoesNotFillExactlyStays) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Rest(1024), Note(2048, {4})});
    Put(doc, 1, 1, 1, {Note(512, {1}), Note(1024, {5}), Note(2560, {6})});
    PlugIn().Config().sourceLayer = 1;
    const std::vector<Seen> before = Layer(doc, 1);

    Apply(doc);

    EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{NoteOf(1024, {0}), RestOf(1024), NoteOf(2048, {4})}));
    EXPECT_EQ(Layer(doc, 1), before);
}

TEST_F(LuthwaineCommand, EveryOtherLayerMergesInTurnLayerOneFirst) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Rest(3072)});
    Put(doc, 1, 1, 1, {Note(1024, {3}), Rest(3072)});
    Put(doc, 1, 1, 2, {Note(1024, {5}), Rest(3072)});
    PlugIn().Config().sourceLayer = LuthenConfig::kEveryOtherLayer;

    Apply(doc);

    const std::vector<Seen> merged = Layer(doc, 0);
    ASSERT_FALSE(merged.empty());
    EXPECT_EQ(merged[0], NoteOf(1024, {0, 3, 5}));
    for (const twobyte layer : {1, 2})
        for (const Seen& seen : Layer(doc, layer))
            EXPECT_FALSE(seen.note) << "layer " << layer;
}

TEST_F(LuthwaineCommand, AnEmptyDestinationInAPartlySelectedMeasureFirstTakesTheSourceRhythm) {
    for (const int16_t hide : {0, 1}) {
        SCOPED_TRACE(hide);
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 1, {Note(1024, {1}), Note(1024, {2}), Note(2048, {3})});
        PlugIn().Config().sourceLayer = 1;
        PlugIn().Config().hideSourceRests = hide;

        Apply(doc, 1024);

        // The rest before the selection stays a rest; the selected part takes the source's notes.
        EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{RestOf(1024, hide != 0), NoteOf(1024, {2}), NoteOf(2048, {3})}));
        const std::vector<Seen> source = Layer(doc, 1);
        ASSERT_FALSE(source.empty());
        EXPECT_EQ(source[0], NoteOf(1024, {1})) << "outside the selection";
        for (size_t i = 1; i < source.size(); ++i)
            EXPECT_FALSE(source[i].note) << i;
        plugIn.reset();
    }
}

TEST_F(LuthwaineCommand, AnExpressionOfTheSourceLayerFollowsTheEntryItTracked) {
    namespace X = expression_fixture;
    // The source layer named, and every other layer in turn.
    for (const int16_t sourceOption : {int16_t(1), LuthenConfig::kEveryOtherLayer}) {
        SCOPED_TRACE(sourceOption);
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(2048, {0}), Rest(2048)});
        Put(doc, 1, 1, 1, {Rest(2048), Note(1024, {5}), Note(1024, {6})});
        X::PutTextDef(doc, 1, {.description = u"dolce", .hAlign = 9});
        // Layer bits: layer + 1 (0 = every layer).
        X::PutAssigns(doc, 1,
                      {{.definition = 1, .flags = 2, .position = 2048}, // source layer, tracks the taken note
                       {.definition = 1, .flags = 0, .position = 3072}, // every layer: left alone
                       {.definition = 1, .flags = 2, .position = 0},    // source layer, at a rest not taken
                       // source layer, tracking the taken note, but shown on a staff list: left alone
                       {.definition = 1, .flags = 2, .staffList = 1, .position = 2048}});
        PlugIn().Config().sourceLayer = sourceOption;

        Apply(doc);

        ASSERT_EQ(X::AssignCount(doc, 1), 4u);
        EXPECT_EQ(X::StoredAssign(doc, 1, 0).assignFlags & 7, 1) << "now on the destination layer";
        EXPECT_EQ(X::StoredAssign(doc, 1, 1).assignFlags & 7, 0);
        EXPECT_EQ(X::StoredAssign(doc, 1, 2).assignFlags & 7, 2);
        EXPECT_EQ(X::StoredAssign(doc, 1, 3).assignFlags & 7, 2) << "a staff-list expression stays";
        plugIn.reset();
    }
}

TEST_F(LuthwaineCommand, AChordThatWouldPassTwelveNotesIsLeftAlone) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), Note(1024, {0}), Rest(2048)});
    Put(doc, 1, 1, 1, {Note(1024, {20, 21, 22}), Note(1024, {20, 21}), Rest(2048)});
    PlugIn().Config().sourceLayer = 1;

    Apply(doc);

    const std::vector<Seen> destination = Layer(doc, 0);
    const std::vector<Seen> source = Layer(doc, 1);
    ASSERT_GE(destination.size(), 2u);
    ASSERT_GE(source.size(), 2u);
    EXPECT_EQ(destination[0], NoteOf(1024, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "13 notes would not fit";
    EXPECT_EQ(source[0], NoteOf(1024, {20, 21, 22})) << "no source note is lost";
    EXPECT_EQ(destination[1], NoteOf(1024, {0, 20, 21}));
    EXPECT_FALSE(source[1].note);
}

TEST_F(LuthwaineCommand, TheRestAfterTheLastEntryCountsFromWhereTheEntriesEnd) {
    // The destination's entries end at beat 3 and the selection starts at beat 2: the gap from
    // beat 3 to the end is a rest the source's half note fills.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {1})});
    Put(doc, 1, 1, 1, {Note(1024, {4}), Note(1024, {5}), Note(2048, {6})});
    PlugIn().Config().sourceLayer = 1;

    Apply(doc, 1024);

    EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{NoteOf(1024, {0}), NoteOf(1024, {1, 5}), NoteOf(2048, {6})}));
    const std::vector<Seen> source = Layer(doc, 1);
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(source[0], NoteOf(1024, {4})) << "outside the selection";
}

TEST_F(LuthwaineCommand, TheSelectionIsRebeamedWhenAsked) {
    EXENTRY eighth = Note(512, {0});
    eighth.flags |= kEntryBeamStart;
    const std::vector<bool> allStart(8, true);
    const std::vector<bool> byBeat = {true, false, true, false, true, false, true, false};
    for (const int16_t rebeam : {0, 1}) {
        SCOPED_TRACE(rebeam);
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, std::vector<EXENTRY>(8, eighth));
        Put(doc, 1, 1, 1, {Note(1024, {4}), Rest(3072)});
        PlugIn().Config().sourceLayer = 1;
        PlugIn().Config().rebeam = rebeam;

        Apply(doc);

        std::vector<bool> starts;
        const TaviTGFPtr frame(1, 1, 0, doc);
        for (twobyte slot = 0; slot < frame.EntryCount(); ++slot)
            starts.push_back((frame.GetTGF()->entries[slot].flags & kEntryBeamStart) != 0);
        EXPECT_EQ(starts, rebeam ? byBeat : allStart);
        plugIn.reset();
    }
}

TEST_F(LuthwaineCommand, PreparingTheDocumentRunsTheLayerCommandsInTurn) {
    const int16_t doc = OpenScore();
    ASSERT_NE(doc, 0);
    const auto code = [](FinMenus::enumFinaleMenuItem item, twobyte offset) {
        return uint32_t(FinMenus::ZEPH_GetMenuCommandID(item, offset));
    };
    PlugIn().Config().sourceLayer = 1;
    PlugIn().Config().destinationLayer = 2;
    const std::vector<uint32_t> before = simhost::Host::Get().MenuCommands();

    // A stored word other than 1 (only 0 and 1 are offered) prepares nothing either.
    for (const int16_t word : {0, 2}) {
        PlugIn().Config().prepareDocument = word;
        EXPECT_TRUE(PlugIn().ProcessStartDocument());
        EXPECT_EQ(simhost::Host::Get().MenuCommands(), before) << "nothing without the option: " << word;
    }

    PlugIn().Config().prepareDocument = 1;
    EXPECT_TRUE(PlugIn().ProcessStartDocument());
    std::vector<uint32_t> expected = before;
    for (const uint32_t command :
         {code(FinMenus::kMenuActL, 0), code(FinMenus::kMenuLyr1, 2), code(FinMenus::kMenuMECl, 0),
          code(FinMenus::kMenuLyr1, 0), code(FinMenus::kMenuActL, 0)})
        expected.push_back(command);
    EXPECT_EQ(simhost::Host::Get().MenuCommands(), expected);
}

// A host step that fails in the second measure, after the first was merged within the same edit,
// without an error of its own (a frame not saved or reduced, entries not inserted): the merge is
// reported and the edit cancelled, so neither measure is left merged, nor a source emptied whose
// notes never reached the destination.
TEST_F(LuthwaineCommand, AHostStepFailingInTheSecondMeasureIsShownAndUndoesTheWholeMerge) {
    const auto twoMeasures = [this] {
        const int16_t doc = OpenScore();
        for (const int16_t measure : {1, 2}) {
            Put(doc, 1, measure, 0, {Note(1024, {0}), Rest(3072)});
            Put(doc, 1, measure, 1, {Note(1024, {4}), Note(1024, {5}), Note(2048, {6})});
        }
        const EREGION region{{0, 1, 1, 0}, {0, 1, 2, 0x7FFFFFFF}};
        EXPECT_TRUE(simhost::Host::Get().SetSelection(doc, &region));
        return doc;
    };
    PlugIn().Config().sourceLayer = 1;
    simhost::Host& host = simhost::Host::Get();
    // A clean run tells how often each step is taken: the last time is in the second measure.
    const int16_t clean = twoMeasures();
    host.ClearCallLog();
    Run();
    const std::vector<simhost::CallRecord> calls = host.CallLog();
    ASSERT_EQ(Layer(clean, 0)[1], NoteOf(1024, {5})) << "the clean run merges";

    for (const char* function : {"FX_SaveTGF", "FX_ReduceEntries", "FX_InsertEXENTRY"}) {
        SCOPED_TRACE(function);
        const int last = int(std::count_if(calls.begin(), calls.end(),
                                           [&](const simhost::CallRecord& call) { return call.function == function; }));
        ASSERT_GT(last, 1);
        const int16_t doc = twoMeasures();
        const nlohmann::json before = simhost::DocumentJson(doc);
        const size_t alerts = host.Alerts().size();
        host.FailCall(function, 0, last);
        Run();
        host.ClearFaults();
        EXPECT_EQ(host.Alerts().size(), alerts + 1) << "the failure is shown";
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
        EXPECT_EQ(host.EditDepth(doc), 0);
        EXPECT_EQ(LoadedTGFCounter, 0);
    }
}

TEST_F(LuthwaineCommand, EveryOtherLayerReachesTheFirstAndTheLastLayerInTheirOrder) {
    // The destination is layer 2: layer 1 comes before it, layers 3 and 4 after it.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {9}), Rest(3072)});
    Put(doc, 1, 1, 1, {Note(1024, {0}), Rest(3072)});
    Put(doc, 1, 1, 2, {Note(1024, {3}), Rest(3072)});
    Put(doc, 1, 1, 3, {Note(1024, {6}), Rest(3072)});
    PlugIn().Config().sourceLayer = LuthenConfig::kEveryOtherLayer;
    PlugIn().Config().destinationLayer = 1;

    Apply(doc);

    const std::vector<Seen> merged = Layer(doc, 1);
    ASSERT_FALSE(merged.empty());
    EXPECT_EQ(merged[0], NoteOf(1024, {0, 3, 6, 9})) << "layers 1, 3 and 4 each gave their note";
    for (const twobyte layer : {0, 2, 3})
        for (const Seen& seen : Layer(doc, layer))
            EXPECT_FALSE(seen.note) << "layer " << layer;
}

TEST_F(LuthwaineCommand, TheSourceEntriesOfAChordBecomeRestsHiddenWhenAsked) {
    for (const int16_t hide : {0, 1}) {
        SCOPED_TRACE(hide);
        const int16_t doc = OpenScore();
        // Only the first notes match: the source's rest keeps an entry of its own.
        Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {2}), Note(2048, {4})});
        Put(doc, 1, 1, 1, {Note(1024, {7}), Note(1536, {9}), Note(1536, {11})});
        PlugIn().Config().sourceLayer = 1;
        PlugIn().Config().hideSourceRests = hide;

        Apply(doc);

        EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{NoteOf(1024, {0, 7}), NoteOf(1024, {2}), NoteOf(2048, {4})}));
        EXPECT_EQ(Layer(doc, 1), (std::vector<Seen>{RestOf(1024, hide != 0), NoteOf(1536, {9}), NoteOf(1536, {11})}));
        plugIn.reset();
    }
}

TEST_F(LuthwaineCommand, ASourceNoteInATupletMakesNoChordWithAPlainNoteOfTheSameValue) {
    // Both first entries are notated quarters at the downbeat, but the source's lasts two thirds
    // of a beat; the half notes at beat 3 match in every way.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {1}), Note(2048, {2})});
    Put(doc, 1, 1, 1, {Note(1024, {5}), Note(1024, {6}), Note(1024, {7}), Note(2048, {8})});
    AddTriplet(doc, 1, 0);

    PlugIn().Config().sourceLayer = 1;
    Apply(doc);

    EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{NoteOf(1024, {0}), NoteOf(1024, {1}), NoteOf(2048, {2, 8})}));
    const std::vector<Seen> source = Layer(doc, 1);
    ASSERT_EQ(source.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(source[i].note) << i;
    EXPECT_FALSE(source[3].note);
}

TEST_F(LuthwaineCommand, ARunOfRestsTheSourceOverrunsStays) {
    // Rows: the source's entries; each starts an entry at the run's start (beat 2) but its last
    // entry ends after the run (beat 3).
    const std::vector<std::vector<EXENTRY>> sources = {
        {Note(1024, {1}), Note(1536, {5}), Note(1536, {6})},
        {Note(1024, {1}), Note(512, {5}), Note(1024, {6}), Note(1536, {7})},
    };
    for (const std::vector<EXENTRY>& entries : sources) {
        SCOPED_TRACE(entries.size());
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(1024, {0}), Rest(1024), Note(2048, {4})});
        Put(doc, 1, 1, 1, entries);
        PlugIn().Config().sourceLayer = 1;
        const std::vector<Seen> before = Layer(doc, 1);

        Apply(doc);

        EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{NoteOf(1024, {0, 1}), RestOf(1024), NoteOf(2048, {4})}));
        std::vector<Seen> expected = before;
        expected[0] = RestOf(1024);
        EXPECT_EQ(Layer(doc, 1), expected);
        plugIn.reset();
    }
}

TEST_F(LuthwaineCommand, AnEmptyDestinationTakesNoRestForASourceGraceNote) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 1, {Note(1024, {1}), Note(256, {3}, kEntryGrace), Note(1024, {2}), Note(2048, {4})});
    PlugIn().Config().sourceLayer = 1;

    Apply(doc, 1024);

    // The rest before the selection stays; the grace note and the notes after it come over.
    const std::vector<Seen> destination = Layer(doc, 0);
    EXPECT_EQ(destination, (std::vector<Seen>{RestOf(1024), NoteOf(256, {3}), NoteOf(1024, {2}), NoteOf(2048, {4})}));
}

TEST_F(LuthwaineCommand, AnEmptyDestinationsRestsOutsideTheSelectionKeepTheSourcesTuplets) {
    // A triplet of quarters on beats 1-2 (outside the selection), a half note on beats 3-4.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 1, {Note(1024, {1}), Note(1024, {2}), Note(1024, {3}), Note(2048, {4})});
    AddTriplet(doc, 1, 0);
    PlugIn().Config().sourceLayer = 1;

    Apply(doc, 2048);

    EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{RestOf(1024), RestOf(1024), RestOf(1024), NoteOf(2048, {4})}));
    EXPECT_TRUE(HasTuplet(doc, 0, 0)) << "the rests keep the triplet's time";
    EXPECT_FALSE(HasTuplet(doc, 0, 3));
}

TEST_F(LuthwaineCommand, ARestThatLaunchesVoiceTwoEndsARunAndStays) {
    // Beat 2 is a rest under which voice 2 has two eighths; beats 3-4 are a plain half rest.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(1024, {0}), Rest(1024, kEntryLaunchesVoice2), Note(512, {-3}, kEntryVoice2),
         Note(512, {-4}, kEntryVoice2), Rest(2048)});
    Put(doc, 1, 1, 1, {Note(1024, {1}), Note(1024, {5}), Note(2048, {6})});
    PlugIn().Config().sourceLayer = 1;

    Apply(doc);

    EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{NoteOf(1024, {0, 1}), RestOf(1024), NoteOf(512, {-3}),
                                                NoteOf(512, {-4}), NoteOf(2048, {6})}));
    EXPECT_EQ(Layer(doc, 1), (std::vector<Seen>{RestOf(1024), NoteOf(1024, {5}), RestOf(2048)}))
        << "the quarter under the launching rest stays in the source";
}

TEST_F(LuthwaineCommand, TheRestsAnEmptyDestinationTookAreReducedByTheHost) {
    // Two eighths and a quarter before the selection (beat 3 on) leave rests that the host joins.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 1, {Note(512, {1}), Note(512, {2}), Note(1024, {3}), Note(2048, {4})});
    PlugIn().Config().sourceLayer = 1;

    Apply(doc, 2048);

    EXPECT_EQ(Layer(doc, 0), (std::vector<Seen>{RestOf(2048), NoteOf(2048, {4})}));
}

TEST_F(LuthwaineCommand, EqualLayersAreRefusedBeforeTheSelectionIsLookedAt) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Rest(3072)});
    PlugIn().Config().sourceLayer = 0;
    ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, nullptr));
    const size_t alerts = simhost::Host::Get().Alerts().size();

    Run();

    ASSERT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1);
    EXPECT_NE(simhost::Host::Get().Alerts().back().text.find(u"22002"), std::u16string::npos);
}

} // namespace
