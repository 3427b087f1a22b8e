// The region and document walker: what each iteration kind visits, which frames are saved, progress
// and its cancel, passes over several documents, multimeasure rests, and the automatic layout
// update around a pass.
#include "../support/FrameworkTest.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/PrefRecords.h"
#include "testsupport/ScoreBuilder.h"

#include "host/frames.h"
#include "host/functions.h"
#include "host/mmrest.h"
#include "host/prefs.h"
#include "host/tags.h"
#include "records/TaviGfhold.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/MassEdit.h"
#include "simhost/ScoreFile.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using simhost::Host;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The largest 32-bit position. Used as the end of a region, it takes in the last measure to its
// end.
constexpr fourbyte kEnd = 0x7FFFFFFF;

using testsupport::Note;
using testsupport::Rest;

// Builds a region from slots, measures and positions. Both ends carry staff list 0.
EREGION Region(twobyte firstSlot, twobyte firstMeasure, fourbyte firstPos, twobyte lastSlot, twobyte lastMeasure,
               fourbyte lastPos) {
    return EREGION{{0, firstSlot, firstMeasure, firstPos}, {0, lastSlot, lastMeasure, lastPos}};
}

// A plug-in that writes down each hook call as a short text ("entry m1 s2 l0 #3"), answers false
// at the call named stopAt (in stopDocument), and marks the calls named in change as changes (an entry's duration
// becomes 512, a note's displacement 7).
class Walker : public Tavi {
public:
    Walker() : Tavi(nullptr, 21000, 1) {}
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return reinterpret_cast<const eUniChar16*>(u"Walker"); }

    // The work region: the selection, or the whole current document without one.
    void Select(const EREGION* selection, bool allDocuments = false) {
        // The return value of ZEPH_GetDocRegion can be ignored here: it tells whether there is a
        // selection, while the region is filled with the whole document either way.
        EREGION whole{};
        TaviUtil::ZEPH_GetDocRegion(whole);
        // GetWorkRegion gets a copy, so the caller's region stays as it was and can be used for
        // another walker.
        EREGION chosen = selection ? *selection : EREGION{};
        GetWorkRegion(selection ? &chosen : nullptr, &whole);
        m_allDocuments = allDocuments;
    }
    // The three ones ask for staff, measure and layer in the progress reports. A firstMeasure of 0
    // leaves the start to the region, and skipCovered leaves out measures hidden under a
    // multimeasure rest.
    twobyte Run(enumPROCESS_EVERY_TYPE kind, twobyte firstMeasure = 0, twobyte skipCovered = 0) {
        return ProcessEvery(kind, 1, 1, 1, firstMeasure, 0, skipCovered);
    }
    twobyte RunWithoutPlace(enumPROCESS_EVERY_TYPE kind) { return ProcessEvery(kind, 0, 0, 0, 0, 0, 0); }
    // Set when the user cancels the progress. A hook that answers false, a pending error or a
    // failed save stops the walk too but leaves this at 0.
    twobyte Cancelled() const { return m_cancel; }
    // Keeps its value after the walk, so a test can see how far the walk came.
    twobyte CurrentMeasure() const { return m_currentMeasure; }

    twobyte ProcessStartDocument() override {
        // The error is raised before the call is logged and the hook still answers true, so
        // "start" appears in calls even in a walk that goes no further.
        if (raiseAtStart) TaviLoadEDataFailed("Walker::ProcessStartDocument", tag::Meas).Raise();
        return Hook("start");
    }
    twobyte ProcessMeasStack(twobyte measure, utwobyte) override { return Hook("stack m" + std::to_string(measure)); }
    twobyte ProcessMeas(twobyte slot, twobyte staff, twobyte measure, utwobyte) override {
        return Hook("meas m" + std::to_string(measure) + " slot" + std::to_string(slot) + " s" + std::to_string(staff));
    }
    twobyte ProcessTGF(const EREGION&, EXTGF2005a* frame, twobyte* changed, utwobyte) override {
        const std::string call = "tgf " + Where(frame);
        // A frame without entries has no first entry to change, so it is left alone even if its
        // call is named.
        if (change.count(call) && frame->count > 0) {
            frame->entries[0].duration = 512;
            *changed = 1;
        }
        return Hook(call);
    }
    twobyte ProcessEntry(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed, twobyte* continueAfter,
                         utwobyte) override {
        // The number is the entry's distance from the start of the frame's array, so the walker
        // must pass a pointer into that array and not one to a copy.
        const std::string call = "entry " + Where(frame) + " #" + std::to_string(entry - frame->entries);
        if (change.count(call)) {
            // The change is made and reported before Hook gives its answer. One call can thus both
            // change an entry and stop the walk, which the test of a stop needs.
            entry->duration = 512;
            *changed = 1;
        }
        // Written at the named call alone; elsewhere the walker's own value stands. The walk goes
        // on after the index given: 5 means that entry 6 comes next.
        if (call == jumpAt) *continueAfter = jumpTo;
        return Hook(call);
    }
    twobyte ProcessNote(EXTGF2005a* frame, EXENTRY* entry, EXNOTE* note, twobyte* changed, utwobyte) override {
        const std::string call = "note " + Where(frame) + " #" + std::to_string(entry - frame->entries) + "." +
                                 std::to_string(note - entry->notes);
        if (change.count(call)) {
            note->displacement = 7;
            *changed = 1;
        }
        return Hook(call);
    }
    twobyte DoShowProgress() const override { return showProgress; }
    twobyte DoCheckAutoUpdateLayout() const override { return checkLayout; }

    // The hook calls in the order they came, the one that stopped the walk included.
    std::vector<std::string> calls;
    // The texts must match the logged calls letter for letter. A name that matches no call changes
    // nothing and gives no warning.
    std::set<std::string> change;
    std::string stopAt;
    std::string raiseAt;  // the call that leaves an error pending and still answers true
    std::string switchAt; // the call that makes switchTo current and leaves it so
    twobyte switchTo = 0;
    twobyte stopDocument = 0; // the document stopAt and raiseAt count in; 0: any
    std::string jumpAt;
    twobyte jumpTo = -1;
    twobyte showProgress = 1;
    twobyte checkLayout = 0;
    bool raiseAtStart = false; // ProcessStartDocument leaves a load failure pending and goes on

private:
    static std::string Where(const EXTGF2005a* frame) {
        return "m" + std::to_string(frame->measure) + " s" + std::to_string(frame->staff) + " l" +
               std::to_string(frame->layer);
    }
    twobyte Hook(const std::string& call) {
        // Logged before anything else, so a call that stops the walk or raises an error is still
        // the last one a test finds in the list.
        calls.push_back(call);
        // Read before switchAt can make another document current, so stopAt and raiseAt are judged
        // by the document the hook was called in. switchAt itself is not limited to one document.
        const bool here = stopDocument == 0 || stopDocument == FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
        if (here && call == raiseAt) TaviAppError("Walker::Hook", "raised").Raise();
        if (call == switchAt) FX_SetCurrentEnigmaDocument(switchTo, kHostInterfaceVersion);
        // False stops the walk. A raised error does not change the answer, so the walker has to
        // look for it on its own.
        return !(here && call == stopAt);
    }
};

class WalkerTest : public FrameworkTest {
protected:
    // A document of staves x measures in 4/4, current.
    static int16_t OpenScore(int staves, int measures, const std::string& title = "Walker") {
        return testsupport::ScoreBuilder(title).Staves(staves).Measures(measures).Open();
    }
    static void Put(int16_t document, int16_t staff, int16_t measure, int16_t layer,
                    const std::vector<EXENTRY>& entries) {
        // A failed ASSERT leaves only this helper, not the test that called it. The test then goes
        // on without the entries, though it is already marked as failed.
        ASSERT_TRUE(simhost::PutEntries(document, staff, measure, layer, entries));
    }
    // Reads what the host has stored, not a frame still in the walker's hands. A missing frame or
    // index gives -1, a duration no test puts in, so the comparison fails without reading past the
    // end.
    static int16_t StoredDuration(int16_t document, int16_t staff, int16_t measure, int16_t layer, size_t index) {
        const auto entries = simhost::StoredEntries(document, staff, measure, layer);
        return entries && index < entries->size() ? (*entries)[index].duration : int16_t(-1);
    }
    // Two staves, three measures: staff 1 has four quarters in layer 0 of every measure, staff 2 a
    // chord and a half rest in layer 1 of measure 2.
    int16_t OpenSmallScore() {
        const int16_t document = OpenScore(2, 3);
        for (int16_t measure = 1; measure <= 3; ++measure)
            Put(document, 1, measure, 0, {Rest(1024), Rest(1024), Rest(1024), Rest(1024)});
        // The chord's two notes give the note calls #0.0 and #0.1. Together with the rest they
        // fill the measure: 2048 + 2048 = 4096.
        Put(document, 2, 2, 1, {Note(2048, {0, 4}), Rest(2048)});
        return document;
    }
};

struct KindCase {
    const char* says;
    Tavi::enumPROCESS_EVERY_TYPE kind;
    EREGION region;
    std::vector<std::string> calls; // after "start"
};

TEST_F(WalkerTest, EachIterationKindVisitsWhatItStandsForInsideTheRegion) {
    // Quarters lie at 0, 1024, 2048 and 3072. A region from 2048 in measure 1 to 1024 in measure 2
    // therefore takes entries #2 and #3, then #0 and #1, with both ends included. The frames case
    // covers 2 measures x 2 staves x 4 layers = 16 places, but only the three that hold a frame
    // are called.
    const KindCase cases[] = {
        {"measure stacks: one call per measure",
         Tavi::PROCESS_EVERY_MEASSTACK,
         Region(1, 2, 0, 2, 3, kEnd),
         {"stack m2", "stack m3"}},
        {"measures: one call per measure and staff",
         Tavi::PROCESS_EVERY_MEASURE,
         Region(1, 2, 0, 2, 3, kEnd),
         {"meas m2 slot1 s1", "meas m2 slot2 s2", "meas m3 slot1 s1", "meas m3 slot2 s2"}},
        {"frames: only layers that hold a frame",
         Tavi::PROCESS_EVERY_TGF,
         Region(1, 1, 0, 2, 2, kEnd),
         {"tgf m1 s1 l0", "tgf m2 s1 l0", "tgf m2 s2 l1"}},
        {"entries: those at or after the start position and at or before the end position",
         Tavi::PROCESS_EVERY_ENTRY,
         Region(1, 1, 2048, 1, 2, 1024),
         {"entry m1 s1 l0 #2", "entry m1 s1 l0 #3", "entry m2 s1 l0 #0", "entry m2 s1 l0 #1"}},
        {"entries: every entry of a measure between the first and the last, whatever its position",
         Tavi::PROCESS_EVERY_ENTRY,
         Region(1, 1, 3072, 1, 3, 0),
         {"entry m1 s1 l0 #3", "entry m2 s1 l0 #0", "entry m2 s1 l0 #1", "entry m2 s1 l0 #2", "entry m2 s1 l0 #3",
          "entry m3 s1 l0 #0"}},
        {"notes: every note of every entry, none of a rest",
         Tavi::PROCESS_EVERY_NOTE,
         Region(2, 1, 0, 2, 3, kEnd),
         {"note m2 s2 l1 #0.0", "note m2 s2 l1 #0.1"}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.says);
        // A fresh score for each case, so the undo steps counted at the end belong to this one
        // walk.
        const int16_t document = OpenSmallScore();
        Walker walker;
        walker.Select(&c.region);
        EXPECT_EQ(walker.Run(c.kind), 1);
        std::vector<std::string> expected{"start"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(walker.calls, expected);
        // Whatever the kind, the walk must release the frames it loaded and close its mass edit. A
        // counter left above 0 would carry over into the next case.
        EXPECT_EQ(LoadedTGFCounter, 0);
        EXPECT_EQ(MassEditDepth, 0);
        EXPECT_EQ(simhost::LiveFrames(), 0u);
        // One walk makes one undo step, here even though no hook changed anything.
        EXPECT_EQ(Host::Get().UndoSteps(document).size(), 1u);
    }
}

TEST_F(WalkerTest, TheWalkStartsAtTheFirstMeasureAskedForAndSkipsHiddenLayers) {
    const int16_t document = OpenSmallScore();
    // A second frame in the same measure, in layer 2. It is missing from the expected calls
    // because hidden layers are passed over.
    Put(document, 1, 3, 2, {Rest(4096)});
    // Only the active layer (0) is shown.
    testsupport::EditViewOptions(document, [](EDTPrefFI10Record& options) { options.showActiveLayerOnly = 1; });
    Walker walker;
    walker.Select(nullptr);
    // The region is the whole document, so it is the 3 passed here that keeps measures 1 and 2
    // out.
    walker.Run(Tavi::PROCESS_EVERY_TGF, 3);
    EXPECT_THAT(walker.calls, ElementsAre("start", "tgf m3 s1 l0"));
    EXPECT_EQ(walker.CurrentMeasure(), 3);
}

TEST_F(WalkerTest, NoFrameOfACellFlaggedNotToBeWalkedIsLoaded) {
    const int16_t document = OpenScore(1, 2);
    Put(document, 1, 1, 0, {Rest(4096)});
    Put(document, 1, 2, 0, {Rest(4096)});
    // The cell of staff 1 in measure 2. Both measures hold the same rest, so the flag is what
    // makes the difference between them.
    TaviGfhold cell(1, 2, 1);
    ASSERT_TRUE(cell.IsLoaded());
    cell.SetFlag(0x40);
    // The flag is set in the loaded record, so it has to be saved before the walk for the host's
    // stored cell to carry it.
    ASSERT_TRUE(cell.Save());
    Walker walker;
    walker.Select(nullptr);
    walker.Run(Tavi::PROCESS_EVERY_TGF);
    EXPECT_THAT(walker.calls, ElementsAre("start", "tgf m1 s1 l0"));
}

TEST_F(WalkerTest, AStaffLeftOutOfItsSystemIsPassedOverOnlyInPageViewOverWholeStaves) {
    struct Case {
        const char* says;
        bool pageView;
        EREGION selection; // slot 0: no selection
        std::vector<std::string> calls;
    };
    // Staff 2 is missing from system 1, which matters only when the walk covers whole staves in
    // page view. Scroll view does not go by systems, and a selection of staff 2 names that staff
    // directly, so both still reach its frame.
    const Case cases[] = {
        {"page view over whole staves", true, {}, {"start", "tgf m1 s1 l0"}},
        {"scroll view", false, {}, {"start", "tgf m1 s1 l0", "tgf m1 s2 l0"}},
        {"page view, staff 2 selected", true, Region(2, 1, 0, 2, 1, kEnd), {"start", "tgf m1 s2 l0"}},
    };
    const int16_t document = OpenScore(2, 1);
    Put(document, 1, 1, 0, {Rest(4096)});
    Put(document, 2, 1, 0, {Rest(4096)});
    // The layout must be built first: it creates the staff list of system 1 that is edited next.
    ASSERT_TRUE(simhost::UpdateLayout(document));
    // System 1 shows staff 1 only: its list's slot 2 holds no staff.
    auto slot2 = Host::Get().GetRecord(document, tag::InstrumentUsed, EDataID{{1, 1, 0, 0}});
    // Checks the record's length as well, since its first two bytes are overwritten below.
    ASSERT_TRUE(slot2 && slot2->size() >= 2);
    (*slot2)[0] = (*slot2)[1] = 0;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::InstrumentUsed, EDataID{{1, 1, 0, 0}}, *slot2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Reads the state, changes one field and writes it back, so the other view settings stay
        // as they are.
        simhost::ViewState view = Host::Get().GetViewState(document);
        view.pageView = c.pageView;
        Host::Get().SetViewState(document, view);
        Walker walker;
        // Slot 0 marks the cases without a selection. They pass null, and Select then takes the
        // whole document.
        walker.Select(c.selection.start.slot ? &c.selection : nullptr);
        walker.Run(Tavi::PROCESS_EVERY_TGF);
        EXPECT_EQ(walker.calls, c.calls);
    }
}

TEST_F(WalkerTest, AScoreNotLaidOutIsLaidOutOnceButAHooksPendingErrorStaysAndStopsTheWalk) {
    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise);
        // Opened anew in each round, because the first round leaves its score laid out.
        OpenScore(1, 3); // no systems yet
        Host::Get().ClearCallLog();
        Walker walker;
        walker.Select(nullptr);
        walker.raiseAtStart = raise;
        walker.Run(Tavi::PROCESS_EVERY_MEASSTACK);
        // Without a hook's error the walk lays the score out itself, once, then visits all three
        // measures and leaves no error behind.
        if (!raise) {
            EXPECT_THAT(walker.calls, ElementsAre("start", "stack m1", "stack m2", "stack m3"));
            EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 1u);
            EXPECT_EQ(Tavi::pException, nullptr);
            continue;
        }
        EXPECT_THAT(walker.calls, ElementsAre("start"));
        // The pending load failure came from the hook and not from missing systems. A layout
        // update would not cure it and must not be tried.
        EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 0u);
        ASSERT_NE(Tavi::pException, nullptr);
        EXPECT_STREQ(Tavi::pException->GetWhere(), "Walker::ProcessStartDocument");
    }
}

TEST_F(WalkerTest, AJumpAfterALaterEntryGoesOnAfterIt) {
    const int16_t document = OpenScore(1, 1);
    Put(document, 1, 1, 0, std::vector<EXENTRY>(8, Rest(512)));
    Walker walker;
    walker.Select(nullptr);
    walker.jumpAt = "entry m1 s1 l0 #2";
    // Asked at entry 2 to go on after 5, the walk leaves out 3, 4 and 5. The eight eighths of 512
    // fill the measure, so 6 and 7 remain.
    walker.jumpTo = 5;
    walker.Run(Tavi::PROCESS_EVERY_ENTRY);
    EXPECT_THAT(walker.calls, ElementsAre("start", "entry m1 s1 l0 #0", "entry m1 s1 l0 #1", "entry m1 s1 l0 #2",
                                          "entry m1 s1 l0 #6", "entry m1 s1 l0 #7"));
}

TEST_F(WalkerTest, AJumpToTheLastIndexAHookCanNameEndsTheFrameAndTheWalkGoesOn) {
    const int16_t document = OpenScore(1, 2);
    Put(document, 1, 1, 0, std::vector<EXENTRY>(4, Rest(1024)));
    Put(document, 1, 2, 0, {Rest(4096)});
    Walker walker;
    walker.Select(nullptr);
    walker.jumpAt = "entry m1 s1 l0 #1";
    walker.jumpTo = 0x7FFF; // "nothing more of this frame": the index must not wrap round
    // In 16 bits 0x7FFF + 1 is -32768, an index before the start of the entries. The walk must
    // instead see that the frame is used up, go on to measure 2 and still count as finished.
    EXPECT_EQ(walker.Run(Tavi::PROCESS_EVERY_ENTRY), 1);
    EXPECT_THAT(walker.calls, ElementsAre("start", "entry m1 s1 l0 #0", "entry m1 s1 l0 #1", "entry m2 s1 l0 #0"));
    EXPECT_EQ(LoadedTGFCounter, 0);
}

TEST_F(WalkerTest, ARegionEndingAtTheLastSlotAListCanHoldIsWalkedOnce) {
    OpenScore(1, 1);
    Walker walker;
    // The region starts and ends at slot 32767, the largest twobyte. A loop that adds 1 before
    // comparing would never pass the end.
    const EREGION last = Region(0x7FFF, 1, 0, 0x7FFF, 1, kEnd);
    walker.Select(&last);
    walker.stopAt = "meas m1 slot-32768 s0"; // where a wrapped slot would go next; ends the test either way
    walker.Run(Tavi::PROCESS_EVERY_MEASURE);
    // No staff is listed in that slot, so the hook is called with staff 0. A walk over measures
    // does not skip such a slot here.
    EXPECT_THAT(walker.calls, ElementsAre("start", "meas m1 slot32767 s0"));
}

TEST_F(WalkerTest, ChangedFramesAreSavedAndTheFirstFrameWithEntriesIsSavedInAnyCase) {
    const int16_t document = OpenSmallScore();
    Walker walker;
    walker.Select(nullptr);
    // The note named here is never reached, because a walk over entries does not call the note
    // hook. Just the entry in measure 3 changes, which explains the count of two saves below.
    walker.change = {"entry m3 s1 l0 #1", "note m2 s2 l1 #0.1"};
    EXPECT_EQ(walker.Run(Tavi::PROCESS_EVERY_ENTRY), 1);
    EXPECT_EQ(StoredDuration(document, 1, 3, 0, 1), 512);
    // The first frame with entries, and the changed one.
    EXPECT_EQ(Host::Get().CallCount("FX_SaveTGF"), 2u);

    Walker unchanged;
    unchanged.Select(nullptr);
    // Clears the first walk's saves, so the count below covers the second walk alone.
    Host::Get().ClearCallLog();
    unchanged.Run(Tavi::PROCESS_EVERY_NOTE);
    EXPECT_EQ(Host::Get().CallCount("FX_SaveTGF"), 1u);
}

TEST_F(WalkerTest, AStopDropsTheFrameAtHandAndCancelsTheDocumentsEdit) {
    const int16_t document = OpenSmallScore();
    const nlohmann::json before = simhost::DocumentJson(document);
    Walker walker;
    walker.Select(nullptr);
    // The change in measure 1 has already been saved when the walk stops, while the one in measure
    // 2 is made in the very call that stops it. The first must be rolled back and the second must
    // not be saved at all.
    walker.change = {"entry m1 s1 l0 #0", "entry m2 s1 l0 #0"};
    walker.stopAt = "entry m2 s1 l0 #0";
    Host::Get().ClearCallLog();
    EXPECT_EQ(walker.Run(Tavi::PROCESS_EVERY_ENTRY), 0) << "a stopped walk answers false, frames loaded or not";
    EXPECT_EQ(Host::Get().CallCount("FX_SaveTGF"), 1u) << "the changed frame of measure 2 is not saved";
    EXPECT_EQ(walker.calls.back(), "entry m2 s1 l0 #0");
    // The one save did reach the host, so the document can match its old state only because the
    // whole edit was cancelled.
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_THAT(Host::Get().UndoSteps(document), IsEmpty());
    ASSERT_EQ(simhost::MassEdits().size(), 1u);
    EXPECT_TRUE(simhost::MassEdits()[0].stopped);
    EXPECT_EQ(LoadedTGFCounter, 0);
}

TEST_F(WalkerTest, AnErrorAHookLeavesPendingCancelsTheDocumentsEditThoughTheHookAnsweredTrue) {
    const int16_t document = OpenSmallScore();
    const nlohmann::json before = simhost::DocumentJson(document);
    Walker walker;
    walker.Select(nullptr);
    // Gives the walk a saved change to roll back. Without it, comparing the documents would prove
    // little.
    walker.change = {"entry m1 s1 l0 #0"};
    walker.raiseAt = "entry m2 s1 l0 #0";
    EXPECT_EQ(walker.Run(Tavi::PROCESS_EVERY_ENTRY), 0);
    EXPECT_THAT(walker.calls, Not(Contains("entry m3 s1 l0 #0"))) << "the walk stops at the error";
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_THAT(Host::Get().UndoSteps(document), IsEmpty());
    ASSERT_NE(Tavi::pException, nullptr) << "the error stays for the command to show";
    EXPECT_STREQ(Tavi::pException->GetWhere(), "Walker::Hook");
    EXPECT_EQ(LoadedTGFCounter, 0);
}

TEST_F(WalkerTest, FramesAreReadFromTheWalkedDocumentThoughAHookLeavesAnotherCurrent) {
    // Opened first, so the small score opened next is the current one when the walk begins. The
    // other has no entries: frames read from it would leave out the calls expected after the
    // switch.
    const int16_t other = OpenScore(2, 3, "Other"); // the same staves and measures, without entries
    const int16_t document = OpenSmallScore();
    Walker walker;
    walker.Select(nullptr);
    walker.switchAt = "entry m2 s1 l0 #0"; // after the first frame's save: no save is refused
    walker.switchTo = other;
    EXPECT_EQ(walker.Run(Tavi::PROCESS_EVERY_ENTRY), 1);
    EXPECT_THAT(walker.calls,
                ElementsAre("start", "entry m1 s1 l0 #0", "entry m1 s1 l0 #1", "entry m1 s1 l0 #2", "entry m1 s1 l0 #3",
                            "entry m2 s1 l0 #0", "entry m2 s1 l0 #1", "entry m2 s1 l0 #2", "entry m2 s1 l0 #3",
                            "entry m2 s2 l1 #0", "entry m2 s2 l1 #1", "entry m3 s1 l0 #0", "entry m3 s1 l0 #1",
                            "entry m3 s1 l0 #2", "entry m3 s1 l0 #3"));
    EXPECT_EQ(Host::Get().UndoSteps(document).size(), 1u) << "the walked document's edit is ended in it";
    EXPECT_THAT(Host::Get().UndoSteps(other), IsEmpty());
    EXPECT_EQ(LoadedTGFCounter, 0);
    EXPECT_EQ(simhost::LiveFrames(), 0u);
}

TEST_F(WalkerTest, AFailedSaveShowsTheErrorAtOnceAndStops) {
    const int16_t document = OpenSmallScore();
    const nlohmann::json before = simhost::DocumentJson(document);
    Host::Get().FailCall("FX_SaveTGF");
    Walker walker;
    walker.Select(nullptr);
    walker.Run(Tavi::PROCESS_EVERY_ENTRY);
    // The save comes after the frame's last entry, so all four entries of measure 1 are still
    // visited before it fails.
    EXPECT_EQ(walker.calls.back(), "entry m1 s1 l0 #3"); // nothing after the first frame
    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    // The walker itself shows a failed save and clears it. An error raised by a hook stays pending
    // instead, for the command to show.
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_EQ(LoadedTGFCounter, 0);
}

TEST_F(WalkerTest, AnEditTheHostRefusesLeavesTheDocumentUnwalkedWithTheErrorPending) {
    const int16_t document = OpenSmallScore();
    const nlohmann::json before = simhost::DocumentJson(document);
    Host::Get().FailCall("FX_StartFinaleEdit_UTF16");
    Walker walker;
    walker.Select(nullptr);
    walker.change = {"entry m1 s1 l0 #0"};
    EXPECT_EQ(walker.Run(Tavi::PROCESS_EVERY_ENTRY), 0);
    // Even "start" is missing: the edit is opened before the first hook, so without an edit no
    // hook gets a chance to change the document.
    EXPECT_THAT(walker.calls, IsEmpty());
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviAppError);
    EXPECT_EQ(Host::Get().CallCount("FX_CancelFinaleEdit"), 0u); // no edit was open to cancel
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

TEST_F(WalkerTest, ProgressIsReportedEveryIntervalAndTheUserCanCancelIt) {
    // 2 staves x 10 measures x 4 layers: 80 steps, one report per 11 layer steps.
    const int16_t document = OpenScore(2, 10);
    Put(document, 1, 1, 0, {Rest(4096)});
    Walker walker;
    walker.Select(nullptr);
    walker.Run(Tavi::PROCESS_EVERY_TGF);
    ASSERT_EQ(simhost::MassEdits().size(), 1u);
    const auto& edit = simhost::MassEdits()[0];
    // Empty layers count as steps too: a single frame exists, yet the total is 2 x 10 x 4.
    EXPECT_EQ(edit.total, 80);
    // Reports fall on steps 11, 22 and so on up to 77. The three steps left after that do not fill
    // another interval.
    ASSERT_EQ(edit.reports.size(), 7u);
    for (const auto& report : edit.reports)
        EXPECT_EQ(report.steps, 11);
    // Step 11 is layer 2 of staff 1 in measure 2 (measure 1 took 8 steps).
    EXPECT_EQ(edit.reports[0], (simhost::MassEditReport{11, 1, 2, 2}));
    EXPECT_FALSE(edit.stopped);
    EXPECT_EQ(walker.Cancelled(), 0);

    // Reports that are not to carry the place name no staff, no measure and layer -1.
    Walker placeless;
    placeless.Select(nullptr);
    EXPECT_EQ(placeless.RunWithoutPlace(Tavi::PROCESS_EVERY_TGF), 1);
    ASSERT_EQ(simhost::MassEdits().size(), 2u);
    ASSERT_FALSE(simhost::MassEdits()[1].reports.empty());
    EXPECT_EQ(simhost::MassEdits()[1].reports[0], (simhost::MassEditReport{11, 0, 0, -1}));

    const nlohmann::json before = simhost::DocumentJson(document);
    // The second report comes at step 22. Measure 3 covers steps 17 to 24, so that is where the
    // walk must stop.
    simhost::CancelMassEditAtReport(2);
    Walker cancelled;
    cancelled.Select(nullptr);
    // Changed at the very first step, long before the cancel, so there is something to roll back.
    cancelled.change = {"tgf m1 s1 l0"};
    cancelled.Run(Tavi::PROCESS_EVERY_TGF);
    // Index 2, because the two finished walks above have each left a mass edit in the list.
    const auto& second = simhost::MassEdits()[2];
    EXPECT_EQ(second.reports.size(), 2u);
    EXPECT_TRUE(second.cancelled);
    EXPECT_TRUE(second.stopped);
    EXPECT_EQ(cancelled.Cancelled(), 1);
    EXPECT_EQ(cancelled.CurrentMeasure(), 3); // stopped inside measure 3 (steps 17-24)
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

TEST_F(WalkerTest, WithoutShownProgressTheHostHearsNoReports) {
    OpenScore(2, 10);
    Walker walker;
    walker.Select(nullptr);
    walker.showProgress = 0;
    walker.Run(Tavi::PROCESS_EVERY_TGF);
    ASSERT_EQ(simhost::MassEdits().size(), 1u);
    EXPECT_THAT(simhost::MassEdits()[0].reports, IsEmpty());
    // Leaving out the reports does not leave out the mass edit: it is still begun and properly
    // ended.
    EXPECT_TRUE(simhost::MassEdits()[0].ended);
}

TEST_F(WalkerTest, AnEmptyRegionStartsTheDocumentOnlyAndEndsItsMassEditAsFinished) {
    OpenSmallScore();
    Walker walker;
    // The first measure, 3, lies after the last, 2, so there is nothing to visit. The walk still
    // answers 1, since having nothing to do is not a stop.
    const EREGION empty = Region(1, 3, 0, 2, 2, kEnd);
    walker.Select(&empty);
    EXPECT_EQ(walker.Run(Tavi::PROCESS_EVERY_ENTRY), 1);
    EXPECT_THAT(walker.calls, ElementsAre("start"));
    ASSERT_EQ(simhost::MassEdits().size(), 1u);
    EXPECT_TRUE(simhost::MassEdits()[0].ended);
    EXPECT_FALSE(simhost::MassEdits()[0].stopped);
}

TEST_F(WalkerTest, MeasuresCoveredByAMultimeasureRestAreSkippedWhenAsked) {
    const int16_t document = OpenScore(1, 10);
    EDTMultimeasureRest rest{};
    // The end is the first measure after the rest. Stored under measure 5 with end 9, the rest
    // covers 5 to 8.
    rest.endMeas = 9;
    rest.minLength = 2;
    // The host stores records as plain bytes, so the struct is copied into a buffer of its exact
    // size.
    std::vector<uint8_t> bytes(sizeof rest);
    std::memcpy(bytes.data(), &rest, sizeof rest);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::MultimeasureRest, EDataID{{5, 0, 0, 0}}, bytes));
    for (const twobyte skip : {0, 1}) {
        SCOPED_TRACE(skip);
        Walker walker;
        walker.Select(nullptr);
        walker.Run(Tavi::PROCESS_EVERY_MEASSTACK, 0, skip);
        std::vector<std::string> expected{"start"};
        // With skipping on, 6, 7 and 8 are left out. Measure 5, where the rest begins, is still
        // visited, and so is 9, the first one after it.
        for (int measure = 1; measure <= 10; ++measure)
            if (!skip || measure < 6 || measure > 8) expected.push_back("stack m" + std::to_string(measure));
        EXPECT_EQ(walker.calls, expected);
    }
}

// Three documents of 1 staff x 3 measures (12 progress steps: one report each), the second one
// current; the first entry of every document is changed.
class AllDocumentsTest : public WalkerTest {
protected:
    void SetUp() override {
        WalkerTest::SetUp();
        Open();
    }
    // Kept apart from SetUp so that a test with several cases can start each one from three
    // untouched documents.
    void Open() {
        for (const int16_t document : Host::Get().Documents())
            Host::Get().CloseDocument(document);
        documents.clear();
        before.clear();
        for (const char* title : {"One", "Two", "Three"}) {
            const int16_t document = OpenScore(1, 3, title);
            Put(document, 1, 1, 0, {Rest(4096)});
            Put(document, 1, 2, 0, {Rest(4096)});
            documents.push_back(document);
            // Taken before any walk, so a document that was rolled back or left alone can be
            // compared with its first state.
            before.push_back(simhost::DocumentJson(document));
        }
        // The current document is the middle one. The pass therefore has to start at another
        // document and come back at the end, and neither would show if the first were current.
        Host::Get().SetCurrentDocument(documents[1]);
        Host::Get().ClearCallLog();
    }
    std::vector<int16_t> documents;
    std::vector<nlohmann::json> before;
};

TEST_F(AllDocumentsTest, EveryDocumentIsWalkedInItsOwnEditAndTheStartingDocumentIsCurrentAgain) {
    Walker walker;
    walker.Select(nullptr, true);
    walker.change = {"entry m1 s1 l0 #0"};
    EXPECT_EQ(walker.Run(Tavi::PROCESS_EVERY_ENTRY), 1);
    for (const int16_t document : documents) {
        EXPECT_EQ(StoredDuration(document, 1, 1, 0, 0), 512) << document;
        EXPECT_EQ(Host::Get().UndoSteps(document).size(), 1u) << document;
    }
    EXPECT_EQ(Host::Get().CurrentDocument(), documents[1]);
    EXPECT_EQ(Host::Get().CallCount("FX_RedrawMusic"), 2u); // the documents that were not current
}

TEST_F(AllDocumentsTest, WithASelectionEveryDocumentIsWalkedOverTheSelectedRegionOnly) {
    Walker walker;
    const EREGION second = Region(1, 2, 0, 1, 2, kEnd);
    walker.Select(&second, true);
    // Both measures are named, but the selection covers only measure 2. Measure 1 keeping its 4096
    // shows that the region also holds in the documents that were not current.
    walker.change = {"entry m1 s1 l0 #0", "entry m2 s1 l0 #0"};
    walker.Run(Tavi::PROCESS_EVERY_ENTRY);
    for (const int16_t document : documents) {
        EXPECT_EQ(StoredDuration(document, 1, 1, 0, 0), 4096) << document;
        EXPECT_EQ(StoredDuration(document, 1, 2, 0, 0), 512) << document;
    }
}

TEST_F(AllDocumentsTest, AStopInTheSecondDocumentKeepsTheFirstRollsTheSecondBackAndLeavesTheThirdAlone) {
    struct Case {
        const char* says;
        bool hookStops;         // the hook answers false at the second document's second measure
        bool hookRaises;        // the hook there leaves an error pending and answers true
        int32_t cancelAtReport; // the user's Cancel at that report (one report per document), 0: none
        bool saveFails;         // the second frame save of the pass fails
        twobyte cancelled;      // the plug-in's cancel afterwards
        size_t alerts;
    };
    const Case cases[] = {
        {"a hook answers false", true, false, 0, false, 0, 0},
        {"a hook leaves an error pending", false, true, 0, false, 0, 0},
        {"the user cancels the progress", false, false, 2, false, 1, 0},
        {"a frame save fails", false, false, 0, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Each case changes the first document for good, so the three are opened again.
        Open();
        Host::Get().ClearFaults();
        // Each document gives one report, so the second report falls in the second document.
        if (c.cancelAtReport) simhost::CancelMassEditAtReport(c.cancelAtReport);
        // Only the first frame is saved in a document here: it is the changed one, and the frame
        // of measure 2 stays as it was. The second save of the pass is thus the first one in the
        // second document.
        if (c.saveFails) Host::Get().FailCall("FX_SaveTGF", 0, 2);
        // Alerts add up over the cases, so the count at the end is taken as a difference.
        const size_t alertsBefore = Host::Get().Alerts().size();
        Walker walker;
        walker.Select(nullptr, true);
        walker.change = {"entry m1 s1 l0 #0"};
        // Stops at measure 2, when the second document's changed measure 1 has already been saved.
        // Its rollback therefore has something to undo.
        if (c.hookStops) walker.stopAt = "entry m2 s1 l0 #0";
        if (c.hookRaises) walker.raiseAt = "entry m2 s1 l0 #0";
        // All three documents produce the same calls. Without this the walk would already stop in
        // the first one.
        walker.stopDocument = documents[1];
        EXPECT_EQ(walker.Run(Tavi::PROCESS_EVERY_ENTRY), 0) << "the document that was current was stopped";
        EXPECT_EQ(Tavi::pException != nullptr, c.hookRaises);
        // The pending error would otherwise carry over and stop the next case's walk. The pointer
        // is cleared as well, so nobody uses the deleted object.
        delete Tavi::pException;
        Tavi::pException = nullptr;

        EXPECT_EQ(StoredDuration(documents[0], 1, 1, 0, 0), 512);
        EXPECT_EQ(Host::Get().UndoSteps(documents[0]).size(), 1u);
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(documents[1]), before[1]);
        EXPECT_THAT(Host::Get().UndoSteps(documents[1]), IsEmpty());
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(documents[2]), before[2]);
        // Stricter than comparing the contents: no logged call may have been made for the third
        // document, not even one that changes nothing.
        for (const auto& call : Host::Get().CallLog())
            EXPECT_NE(call.document, documents[2]) << call.function;
        EXPECT_EQ(walker.Cancelled(), c.cancelled);
        EXPECT_EQ(Host::Get().Alerts().size() - alertsBefore, c.alerts);
        EXPECT_EQ(Host::Get().CurrentDocument(), documents[1]);
        EXPECT_EQ(LoadedTGFCounter, 0);
    }
}

TEST_F(WalkerTest, AutomaticLayoutUpdateIsSwitchedOffForThePassAndBackAfter) {
    struct Case {
        twobyte stored; // flag in the general preferences
        twobyte mode;
        twobyte answer;
        twobyte after;
        size_t layoutUpdates;
    };
    // The mode is -1 to ask, 0 to switch off and 1 to switch on. The answer is the setting as it
    // was before the call: switching on from 0 answers 0 although the flag is 1 afterwards.
    const Case cases[] = {
        {1, -1, 1, 1, 0}, // only asked
        {1, 0, 1, 0, 1},  // switched off: the layout is brought up to date once
        {0, 0, 0, 0, 0},  // already off: nothing written
        {0, 1, 0, 1, 0},  // switched on
    };
    const int16_t document = OpenScore(1, 1);
    const auto flag = [&] {
        const auto bytes = Host::Get().GetRecord(document, tag::GeneralPrefs, EDataID{});
        EDTGeneralPrefs2008 prefs{};
        // Copies the shorter of the two lengths, so a stored record smaller than the struct leaves
        // the remaining fields at zero.
        if (bytes) std::memcpy(&prefs, bytes->data(), std::min(bytes->size(), sizeof prefs));
        return prefs;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        testsupport::EditPrefRecord<EDTGeneralPrefs2008>(
            document, tag::GeneralPrefs, 0, [&](EDTGeneralPrefs2008& prefs) { prefs.autoUpdateLayout = c.stored; });
        // Comes after the preference has been set up, so only what ZEPH_DoAutoUpdateLayout does is
        // counted.
        Host::Get().ClearCallLog();
        EXPECT_EQ(TaviUtil::ZEPH_DoAutoUpdateLayout(c.mode), c.answer);
        EXPECT_EQ(flag().autoUpdateLayout, c.after);
        EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), c.layoutUpdates);
    }

    Walker walker;
    walker.Select(nullptr);
    // The last case left the flag at 1, so the pass finds automatic updates on. Switching them off
    // brings the layout up to date once and switching them back on adds nothing, hence one update
    // in all.
    walker.checkLayout = 1;
    Host::Get().ClearCallLog();
    walker.Run(Tavi::PROCESS_EVERY_MEASSTACK);
    EXPECT_EQ(flag().autoUpdateLayout, 1);
    EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 1u);
}

} // namespace
