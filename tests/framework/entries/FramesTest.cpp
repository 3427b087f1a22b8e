// Frames of entries: load and free balance, saves, the simulated host's timing and the position
// lookup.
#include "EntryFixture.h"
#include "testsupport/DocumentDiff.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/functions.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "runtime/TaviException.h"

#include <cstring>

namespace {

using FramesTest = EntryTest;

// Every load raises LoadedTGFCounter and must be matched by a free. The test works with
// differences from the count at the start, so earlier tests cannot disturb it.
TEST_F(FramesTest, LoadsAndFreesBalanceUnderCopiesAndAssignments) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Rest(4096)});
    const int32_t before = LoadedTGFCounter;
    {
        // The inner block makes the destructors run before the closing checks, so the balance
        // covers every way a handle here came to own a frame.
        TaviTGFPtr owner(1, 1, 0, doc);
        ASSERT_NE(owner.GetTGF(), nullptr);
        TaviTGFPtr copy(owner);
        EXPECT_NE(copy.GetTGF(), owner.GetTGF()); // each owning handle has its own host copy
        // This handle starts with a frame of its own, from measure 2. The assignment must release
        // that one before or after it takes its copy, or the counter would stand at 4 instead of 3
        // below.
        TaviTGFPtr assigned(1, 2, 0, doc);
        assigned = owner;
        EXPECT_NE(assigned.GetTGF(), owner.GetTGF());
        // An assignment that freed its target first and then copied from the source would lose the
        // frame when both are the same handle. The unchanged pointer shows that this does not
        // happen.
        EXTGF2005a* kept = owner.GetTGF();
        const TaviTGFPtr& self = owner; // assignment to itself keeps the frame
        owner = self;
        EXPECT_EQ(owner.GetTGF(), kept);
        // The second argument 0 makes a handle that does not own the frame. Copying it copies the
        // pointer, so neither of the two handles adds a load or may free the frame.
        const TaviTGFPtr sharing(kept, 0);
        const TaviTGFPtr sharedCopy(sharing);
        EXPECT_EQ(sharedCopy.GetTGF(), kept);
        // Three handles own a frame: owner, copy and assigned. The two sharing ones are not
        // counted, and the simulated host sees the same number from its side.
        EXPECT_EQ(LoadedTGFCounter - before, 3);
        EXPECT_EQ(simhost::LiveFrames(), 3u);
    }
    EXPECT_EQ(LoadedTGFCounter, before);
    EXPECT_EQ(simhost::LiveFrames(), 0u);
}

// Entry handles on an owning frame share it: asking for them (as every walk over a frame and
// every position lookup does) costs no host load.
TEST_F(FramesTest, EntriesOfAnOwningFrameShareItWithoutAHostLoad) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {2}), Rest(2048)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    ASSERT_EQ(frame.GetOwns(), 1);
    auto& host = simhost::Host::Get();
    // The counts are taken after the frame's own load, so any rise from here on would come from
    // the entry handles or the lookup.
    const size_t loads = host.CallCount("FX_LoadTGF"), frees = host.CallCount("FX_FreeTGF");
    const TaviEntryPtr second = frame.Entry(1);
    EXPECT_EQ(second.GetTGFPtr().GetTGF(), frame.GetTGF());
    // Since the entry's handle does not own the frame, it must not outlive the handle it came
    // from.
    EXPECT_EQ(second.GetTGFPtr().GetOwns(), 0);
    EXPECT_EQ(second.GetTGFPtr().GetDoc(), frame.GetDoc());
    EXPECT_EQ(second.GetGlobalEllDur(), 1024);
    // The entries begin at 0, 1024 and 2048, so the position 2048 is the rest in slot 2.
    EXPECT_EQ(frame.EntrySlotForDuraPosV1V2Check(2048, TaviTGFPtr::kAnyGraceOffset, 0, 0, 0, 0), 2);
    EXPECT_EQ(host.CallCount("FX_LoadTGF"), loads);
    EXPECT_EQ(host.CallCount("FX_FreeTGF"), frees);
}

// With no frame there is nothing to own, and the measure duration falls back to 0 instead of
// failing. The count of 0 loads shows that the staff is turned down before the host is asked.
TEST_F(FramesTest, StaffOutsideTheScoreListGivesAnEmptyHandleWithoutALoad) {
    const int16_t doc = OpenScore();
    const TaviTGFPtr frame(9, 1, 0, doc);
    EXPECT_EQ(frame.GetTGF(), nullptr);
    EXPECT_EQ(frame.GetOwns(), 0);
    EXPECT_EQ(frame.GetNominalMeasureDuration(), 0);
    EXPECT_EQ(simhost::Host::Get().CallCount("FX_LoadTGF"), 0u);
}

TEST_F(FramesTest, AFrameNeverFreedIsReportedAsMisuse) {
    OpenScore();
    // The host function is called directly, so no handle's destructor will free this frame.
    EXTGF2005a* frame = FX_LoadTGF(0, 1, 1, 0, 1, kHostInterfaceVersion);
    ASSERT_NE(frame, nullptr);
    auto& host = simhost::Host::Get();
    host.ReportUnfinished();
    ASSERT_EQ(host.Misuse().size(), 1u);
    EXPECT_NE(host.Misuse()[0].find("FX_LoadTGF"), std::string::npos);
    // The first report has to go before the second free below, because the later count of 1 is
    // meant for that free alone.
    host.ClearMisuse();
    EXPECT_TRUE(FX_FreeTGF(frame, kHostInterfaceVersion));
    EXPECT_FALSE(FX_FreeTGF(frame, kHostInterfaceVersion)); // twice is misuse too
    EXPECT_EQ(host.Misuse().size(), 1u);
    host.ClearMisuse();
}

TEST_F(FramesTest, SaveForADocumentThatIsNotCurrentIsRefused) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Rest(4096)});
    TaviTGFPtr frame(1, 1, 0, doc);
    // This changes only the handle's own copy. The document keeps 4096 until a save succeeds,
    // which the last check relies on.
    frame.GetTGF()->entries[0].duration = 1024;
    OpenScore(); // another document becomes current
    EXPECT_EQ(frame.SaveTGF(), 0);
    EXPECT_EQ(PendingText(), "tbool TaviTGFPtr::SaveTGF() const | Attempted to update a non-current document");
    // The refusal comes before the host is called, so the edited frame cannot be written to the
    // document that is now current.
    EXPECT_EQ(simhost::Host::Get().CallCount("FX_SaveTGF"), 0u);
    EXPECT_EQ((*simhost::StoredEntries(doc, 1, 1, 0))[0].duration, 4096);
}

// A reload saves first when asked and takes a fresh copy of the document's frame; the deletion
// of entries by number passes over numbers the frame lacks.
TEST_F(FramesTest, ReloadAndReduceKeepTheFrameInStepWithTheDocument) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {1}), Note(2048, {2})});
    TaviTGFPtr frame(1, 1, 0, doc);
    frame.GetTGF()->entries[0].duration = 512;
    // With 0 the edit is not saved first. The fresh copy from the document replaces it, so 512
    // goes back to 1024.
    ASSERT_EQ(frame.ReloadTGF(0), 1);
    EXPECT_EQ(frame.GetTGF()->entries[0].duration, 1024) << "unsaved, the change is gone";
    frame.GetTGF()->entries[0].duration = 512;
    // With 1 the edit is written before the new copy is taken, so both the frame and the document
    // now hold 512.
    ASSERT_EQ(frame.ReloadTGF(1), 1);
    EXPECT_EQ(frame.GetTGF()->entries[0].duration, 512);
    EXPECT_EQ((*simhost::StoredEntries(doc, 1, 1, 0))[0].duration, 512);

    // The number is read after the reloads, from the frame that is about to be reduced.
    const ufourbyte second = frame.GetTGF()->entries[1].entryNumber;
    // No entry has the number 0 or 9999, so only the second entry goes. The result is still 1, and
    // unknown numbers leave no pending error.
    ASSERT_EQ(frame.ReduceEntries({0, int(second), 9999}, 1), 1);
    const auto stored = *simhost::StoredEntries(doc, 1, 1, 0);
    ASSERT_EQ(stored.size(), 2u);
    // The entry of displacement 2 was in slot 2 and has moved down to slot 1, so the entries after
    // a deleted one close the gap.
    EXPECT_EQ(int16_t{stored[1].notes[0].displacement}, 2);
    EXPECT_EQ(frame.EntryCount(), 2);
    EXPECT_EQ(Tavi::pException, nullptr);
}

// A frame the host does not reduce still holds the entries deleted from it: the reduce is an
// error and the frame is not saved.
TEST_F(FramesTest, AReduceTheHostRefusesLeavesItsErrorAndSavesNothing) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {1}), Note(2048, {2})});
    TaviTGFPtr frame(1, 1, 0, doc);
    const ufourbyte second = frame.GetTGF()->entries[1].entryNumber;
    // Only the host's reduce is made to fail; the steps before it run as usual, which leaves the
    // frame with a deletion that was never completed.
    simhost::Host::Get().FailCall("FX_ReduceEntries");
    EXPECT_EQ(frame.ReduceEntries({int(second)}, 1), 0);
    simhost::Host::Get().ClearFaults();
    // All three entries are still in the document, so the half-finished frame did not reach it.
    EXPECT_EQ(simhost::StoredEntries(doc, 1, 1, 0)->size(), 3u);
    EXPECT_EQ(PendingText(), "TaviTGFPtr::ReduceEntries | Unable to reduce.");
    // The pending error is a global pointer. It is deleted and also set to null, since a later
    // check for a pending error would otherwise find a dangling pointer.
    delete Tavi::pException;
    Tavi::pException = nullptr;
}

TEST_F(FramesTest, AReloadThatCannotBeDoneLeavesItsErrorAndTheFrame) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Rest(4096)});
    // One way for a reload to fail. The flags pick and prepare the handle, failing names the host
    // call to break, and code and text give the error expected afterwards.
    struct Row {
        const char* sentence;
        const char* failing; // host function made to fail, or null
        bool sharing, emptied;
        twobyte saveFirst;
        fourbyte code;
        const char* text; // the application error's where and message; null for a record error
    };
    // The first two rows fail because of the state of the handle, the last two because of the
    // host. The last is a record error, so only its code is compared.
    const Row rows[] = {
        {"a sharing handle", nullptr, true, false, 0, kTaviAppError,
         "TaviTGFPtr::ReloadTGF | TGFPtr is not self-destroy."},
        {"an owning handle whose frame was freed", nullptr, false, true, 0, kTaviAppError,
         "TaviTGFPtr::ReloadTGF | TGFPtr is NULL."},
        {"the host gives no new copy", "FX_LoadTGF", false, false, 0, kTaviAppError,
         "TaviTGFPtr::ReloadTGF | Unable to reload."},
        {"the save first fails", "FX_SaveTGF", false, false, 1, kTaviSaveEDataFailed, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        TaviTGFPtr owner(1, 1, 0, doc);
        // This handle must be made before the owner is emptied, as it takes its pointer from it.
        // It never frees anything, so in the emptied row its destruction does no harm to the freed
        // frame.
        TaviTGFPtr sharing(owner.GetTGF(), 0);
        TaviTGFPtr& handle = row.sharing ? sharing : owner;
        if (row.emptied) owner.DeleteTGFPtr();
        // The pointer is noted after the emptying, so for that row the check below compares with
        // the handle's state just before the reload.
        EXTGF2005a* const before = handle.GetTGF();
        if (row.failing) simhost::Host::Get().FailCall(row.failing);
        EXPECT_EQ(handle.ReloadTGF(row.saveFirst), 0);
        // The fault is lifted before the next row, whose owner needs a working FX_LoadTGF to get
        // its frame.
        simhost::Host::Get().ClearFaults();
        EXPECT_EQ(handle.GetTGF(), before) << "the frame held is kept";
        ASSERT_NE(Tavi::pException, nullptr);
        EXPECT_EQ(Tavi::pException->GetCode(), row.code);
        if (row.text) {
            EXPECT_EQ(PendingText(), row.text);
        }
        // Without this an error left by one row would satisfy the next row's check that an error
        // is pending.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

TEST_F(FramesTest, SaveNumbersNewEntriesAndOrdersAndNumbersNotes) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0})});
    TaviTGFPtr frame(1, 1, 0, doc);
    // One entry is inserted at slot 1, after the existing half note. It gets its contents from the
    // struct assigned below.
    ASSERT_TRUE(FX_InsertEXENTRY(frame.GetTGF(), 1, 1, kHostInterfaceVersion));
    EXENTRY added = Note(2048, {4, -2, 1});
    added.notes[2].noteID = 1; // keeps its id; the others get fresh ones
    // The assignment below overwrites the whole slot, so the number the inserted entry already has
    // is carried over first.
    added.entryNumber = frame.GetTGF()->entries[1].entryNumber;
    frame.GetTGF()->entries[1] = added;
    ASSERT_TRUE(frame.SaveTGF());
    const auto stored = *simhost::StoredEntries(doc, 1, 1, 0);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(uint32_t{stored[1].entryNumber}, 0u);
    EXPECT_NE(uint32_t{stored[1].entryNumber}, uint32_t{stored[0].entryNumber});
    // The notes went in as 4, -2, 1 and the save puts them in rising order: -2, 1, 4.
    const int16_t d0 = stored[1].notes[0].displacement, d1 = stored[1].notes[1].displacement,
                  d2 = stored[1].notes[2].displacement;
    EXPECT_EQ(d0, -2);
    EXPECT_EQ(d1, 1);
    EXPECT_EQ(d2, 4);
    const int16_t i0 = stored[1].notes[0].noteID, i1 = stored[1].notes[1].noteID, i2 = stored[1].notes[2].noteID;
    // The id travels with its note. The note of displacement 1 was last with id 1 and is now in
    // the middle, still with id 1, while the other two have nonzero ids that differ from it and
    // from each other.
    EXPECT_EQ(i1, 1);
    EXPECT_NE(i0, 0);
    EXPECT_NE(i2, 0);
    EXPECT_NE(i0, i2);
    EXPECT_NE(i0, i1);
    EXPECT_NE(i2, i1);
}

// Stores a tuplet record for the entry: number notes of length unit in the time of referenceNumber
// notes of length referenceUnit. The ASSERT inside ends only this helper when it fails, not the
// test that called it.
void PutTuplet(int16_t doc, uint32_t entryNumber, uint16_t incidence, int16_t number, int16_t unit,
               int16_t referenceNumber, int16_t referenceUnit) {
    EDTTuplet2005 tuplet{};
    tuplet.number = number;
    tuplet.unit = unit;
    tuplet.referenceNumber = referenceNumber;
    tuplet.referenceUnit = referenceUnit;
    EDataID id{};
    // The four-byte entry number fills the first two words of the id, which leaves word 2 for the
    // incidence. The incidence keeps several tuplets that start on one entry apart.
    std::memcpy(&id.word[0], &entryNumber, sizeof entryNumber);
    id.word[2] = incidence;
    std::vector<uint8_t> bytes(sizeof tuplet);
    std::memcpy(bytes.data(), &tuplet, sizeof tuplet);
    ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::Tuplet, id, bytes));
}

// Both expected lists have one value per slot and must be equally long. The length of elapsed is
// also the expected number of entries.
struct TimingRow {
    const char* sentence;
    std::vector<EXENTRY> entries;
    std::vector<uint32_t> elapsed; // expected +136 per slot
    std::vector<uint32_t> actual;  // expected +140 per slot
};

class FrameTiming : public EntryTest, public ::testing::WithParamInterface<TimingRow> {};

TEST_P(FrameTiming, PositionsAndPlayedDurationsFollowTheHostRules) {
    const TimingRow& row = GetParam();
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, row.entries);
    TaviTGFPtr frame(1, 1, 0, doc);
    // This has to be an ASSERT, because the loop runs to the frame's own count and would read past
    // the expected lists if the frame held more entries.
    ASSERT_EQ(frame.EntryCount(), int16_t(row.elapsed.size())) << row.sentence;
    for (int16_t slot = 0; slot < frame.EntryCount(); ++slot) {
        EXPECT_EQ(uint32_t{frame.GetTGF()->entries[slot].elapsed}, row.elapsed[size_t(slot)])
            << row.sentence << " slot " << slot;
        EXPECT_EQ(uint32_t{frame.GetTGF()->entries[slot].actual}, row.actual[size_t(slot)])
            << row.sentence << " slot " << slot;
    }
}

// In the first row the quarter ends at 1024, both grace notes stand there with duration 0, and the
// last quarter starts there too. In the second row voice 2 restarts at 0 and fills 0 to 2048 with
// two quarters, while the next voice 1 entry follows the launching half at 2048.
INSTANTIATE_TEST_SUITE_P(Rules, FrameTiming,
                         ::testing::Values(TimingRow{"grace notes take no time and stand at the next entry",
                                                     {Note(1024, {0}), Note(256, {1}, kEntryGrace),
                                                      Note(256, {2}, kEntryGrace), Note(1024, {3})},
                                                     {0, 1024, 1024, 1024},
                                                     {1024, 0, 0, 1024}},
                                           TimingRow{
                                               "voice 2 is timed from its launching entry; voice 1 goes on after it",
                                               {Note(2048, {0}, kEntryLaunchesVoice2), Note(1024, {-3}, kEntryVoice2),
                                                Note(1024, {-4}, kEntryVoice2), Note(2048, {1})},
                                               {0, 0, 1024, 2048},
                                               {2048, 1024, 1024, 2048}}));

TEST_F(FramesTest, TupletsScalePlayedDurationsAndNestedRatiosMultiply) {
    const int16_t doc = OpenScore();
    // A 3:2 of quarters whose first quarter holds a 3:2 of eighths, then a half.
    Put(doc, 1, 1, 0,
        {Note(512, {0}, kEntryTupletStart), Note(512, {1}), Note(512, {2}), Note(1024, {3}), Note(1024, {4}),
         Note(2048, {5})});
    const uint32_t first = (*simhost::StoredEntries(doc, 1, 1, 0))[0].entryNumber;
    // Incidence 0 is the outer tuplet and incidence 1 the inner one; the lookups by slot and index
    // below use the same order.
    PutTuplet(doc, first, 0, 3, 1024, 2, 1024);
    PutTuplet(doc, first, 1, 3, 512, 2, 512);
    TaviTGFPtr frame(1, 1, 0, doc);
    // An inner eighth lasts 512 x 2/3 x 2/3 = 227.56 and an outer quarter 682.67. The exact ends
    // 227.56, 455.11, 682.67, 1365.33 and 2048 round to 228, 455, 683, 1365 and 2048, and each
    // played duration is the difference of two rounded ends. That is why equal notes differ by 1
    // and the sum is still exactly 2048.
    const uint32_t actual[] = {228, 227, 228, 682, 683, 2048};
    const uint32_t elapsed[] = {0, 228, 455, 683, 1365, 2048};
    for (int16_t slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(uint32_t{frame.GetTGF()->entries[slot].actual}, actual[slot]) << slot;
        EXPECT_EQ(uint32_t{frame.GetTGF()->entries[slot].elapsed}, elapsed[slot]) << slot;
    }
    const EXTUPLETINFO* outer = frame.GetTupletInfo(0, 0);
    const EXTUPLETINFO* inner = frame.GetTupletInfo(0, 1);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    // The last slot is counted in: the outer tuplet covers slots 0 to 4 and the inner one slots 0
    // to 2.
    EXPECT_EQ(int16_t{outer->lastSlot}, 4);
    EXPECT_EQ(int16_t{inner->lastSlot}, 2);
    // Slot 1 lies inside both tuplets but starts neither, and the lookup finds a tuplet only at
    // its first slot.
    EXPECT_EQ(frame.GetTupletInfo(1, 0), nullptr);
    // The slot just past the last entry gives the end of the frame, and a slot before the first
    // gives 0. Callers can thus ask for the end with the entry count.
    EXPECT_EQ(frame.EllDurAtSlot(6), 4096);
    EXPECT_EQ(frame.EllDurAtSlot(-1), 0);
    EXPECT_EQ(frame.EllDurAtSlot(3), 683);
}

TEST_F(FramesTest, NeighbourFramesEndAtTheScoreEdges) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 2, 0, {Rest(4096)});
    const TaviTGFPtr first(1, 1, 0, doc);
    // Before the first measure and after the last one the neighbour is an empty handle, not an
    // error.
    EXPECT_EQ(first.PrevTGF().GetTGF(), nullptr);
    const TaviTGFPtr next = first.NextTGF();
    ASSERT_NE(next.GetTGF(), nullptr);
    EXPECT_EQ(next.GetOwns(), 1);
    EXPECT_EQ(next.EntryCount(), 1);
    EXPECT_EQ(next.NextTGF().GetTGF(), nullptr);
    // Going forward and back loads a new copy of the first frame, so the two are compared by
    // IsSame and not by pointer.
    EXPECT_TRUE(next.PrevTGF().IsSame(first));
}

TEST_F(FramesTest, PositionsInTheMeasuresTimeAreRoundedHalfUp) {
    // A 3/8 staff in a 4/4 measure: staff time 1024 is 2730.67 in the measure's time, 512 is 1365.33.
    const int16_t doc = OpenScore();
    // The staff's own time signature is 3 beats of 512, which makes its measure 1536 long against
    // the 4096 of the score.
    EDTMeasureFloat2014 own{};
    own.floatFlags = kFloatTime;
    own.beats = 3;
    own.divBeat = 512;
    std::vector<uint8_t> bytes(sizeof own);
    std::memcpy(bytes.data(), &own, sizeof own);
    // The id is staff 2, measure 1, the same cell the frame is loaded from.
    EDataID id{{2, 1, 0, 0}};
    ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::MeasFloat, id, bytes));
    Put(doc, 2, 1, 0, {Note(1024, {0}), Note(512, {1})});
    const TaviTGFPtr frame(2, 1, 0, doc);
    ASSERT_EQ(frame.GetNominalMeasureDuration(), 4096);
    ASSERT_EQ(frame.GetStaffMeasureDuration(), 1536);
    // The factor is 4096 / 1536. The first entry lasts 2730.67, rounded to 2731, and the second
    // starts there and lasts 1365.33, rounded to 1365. Together they fill the 4096 exactly.
    EXPECT_EQ(frame.Entry(0).GetGlobalActDur(), 2731);
    EXPECT_EQ(frame.Entry(1).GetGlobalEllDur(), 2731);
    EXPECT_EQ(frame.Entry(1).GetGlobalActDur(), 1365);
}

TEST_F(FramesTest, AFrameContainsThePositionsBeforeItsEnd) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1024, {0}), Note(1024, {1})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    // Two quarters end at 2048. That position already belongs to whatever follows, so the range
    // includes 0 and excludes the end.
    const int32_t end = frame.EllDurAtSlot(frame.EntryCount());
    ASSERT_GT(end, 0);
    EXPECT_TRUE(frame.ContainsEllDur(0));
    EXPECT_TRUE(frame.ContainsEllDur(end - 1));
    EXPECT_FALSE(frame.ContainsEllDur(end));
    EXPECT_FALSE(TaviTGFPtr(1, 2, 0, doc).ContainsEllDur(0)) << "a frame without entries contains nothing";
}

// Each handle owns a separate copy, so comparing pointers would call even equal frames different.
// IsSame goes by the frame's place, and the layer has to be part of that.
TEST_F(FramesTest, FramesOfOneCellInTwoLayersAreNotTheSame) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0})});
    Put(doc, 1, 1, 1, {Note(4096, {2})});
    const TaviTGFPtr layer1(1, 1, 0, doc), layer2(1, 1, 1, doc), again(1, 1, 0, doc);
    ASSERT_NE(layer1.GetTGF(), nullptr);
    ASSERT_NE(layer2.GetTGF(), nullptr);
    EXPECT_FALSE(layer1.IsSame(layer2));
    EXPECT_TRUE(layer1.IsSame(again)) << "two copies of one frame";
    EXPECT_FALSE(layer1.IsSame(TaviTGFPtr()));
    EXPECT_TRUE(TaviTGFPtr().IsSame(TaviTGFPtr())) << "two empty handles";
}

TEST_F(FramesTest, GlobalEDUValuesScaleAStaffOfItsOwnTimeAndAZeroDurationGivesZero) {
    // The score's measure is 3/4, or 3072, and the staff's own 3/8 is 1536, so staff values double
    // here.
    const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "3/4"}}}));
    EDTMeasureFloat2014 own{};
    own.floatFlags = kFloatTime;
    own.beats = 3;
    own.divBeat = 512; // 3/8
    std::vector<uint8_t> bytes(sizeof own);
    std::memcpy(bytes.data(), &own, sizeof own);
    EDataID id{{2, 1, 0, 0}};
    ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::MeasFloat, id, bytes));
    Put(doc, 2, 1, 0, {Note(512, {0}), Note(1024, {1})});
    const TaviTGFPtr frame(2, 1, 0, doc);
    EXPECT_EQ(frame.GetNominalMeasureDuration(), 3072);
    EXPECT_EQ(frame.GetStaffMeasureDuration(), 1536);
    // The second entry starts at 512 in staff time, which gives 1024, and its 1024 gives 2048. It
    // ends at 3072, the end of the measure.
    EXPECT_EQ(frame.Entry(1).GetGlobalEllDur(), 1024);
    EXPECT_EQ(frame.Entry(1).GetGlobalActDur(), 2048);

    // A document without measure records gives no durations: positions are 0, nothing divides by 0.
    const int16_t bare = simhost::Host::Get().NewDocument("bare");
    // The size lets the document take entries at staff 1, measure 1 although no measure record
    // says how long that measure is.
    simhost::Host::Get().SetScoreSize(bare, 1, 1);
    Put(bare, 1, 1, 0, {Note(1024, {0}), Note(1024, {0})});
    const TaviTGFPtr unsized(1, 1, 0, bare);
    EXPECT_EQ(unsized.GetStaffMeasureDuration(), 0);
    // In staff time this entry is not at the start, yet with a staff measure of 0 there is no
    // factor to scale by, so the result is 0.
    EXPECT_EQ(unsized.Entry(1).GetGlobalEllDur(), 0);
}

// One call of the lookup and the slot it should return, with -1 for no entry. The rows set
// wantVoice2 only where voiceCheck is on.
struct LookupRow {
    const char* sentence;
    int32_t position;
    int32_t graceOffset;
    int16_t voiceCheck, wantVoice2, fallBack, notesOnly;
    int16_t expected;
};

class EntrySlotLookup : public EntryTest, public ::testing::WithParamInterface<LookupRow> {};

// Slots: 0 quarter at 0 (launches voice 2), 1 voice-2 half at 0, 2 grace at 1024 (-256), 3 rest at
// 1024, 4 half at 2048.
TEST_P(EntrySlotLookup, FindsTheEntryAtAPosition) {
    const LookupRow& row = GetParam();
    const int16_t doc = OpenScore();
    // The voice 2 half covers 0 to 2048 but starts at 0, so no voice 2 entry begins at 1024 or at
    // 2048. The last half runs from 2048 to 4096 and so contains 3000.
    Put(doc, 1, 1, 0,
        {Note(1024, {0}, kEntryLaunchesVoice2), Note(2048, {-4}, kEntryVoice2), Note(256, {1}, kEntryGrace), Rest(1024),
         Note(2048, {2})});
    const TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_EQ(frame.EntrySlotForDuraPosV1V2Check(row.position, row.graceOffset, row.voiceCheck, row.wantVoice2,
                                                 row.fallBack, row.notesOnly),
              row.expected)
        << row.sentence;
}

constexpr int32_t kAny = TaviTGFPtr::kAnyGraceOffset;
// A lookup at 1024 shows how the filters add up: any grace offset gives the grace note in slot 2,
// offset 0 gives the rest in slot 3, and offset 0 with notes only leaves nothing, so -1. In the
// last row the voice check finds nothing and the grace offset still holds, which gives slot 3 and
// not 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntrySlotLookup,
    ::testing::Values(LookupRow{"exact position, any grace: the first entry there", 1024, kAny, 0, 0, 0, 0, 2},
                      LookupRow{"grace offset 0 passes over the grace note", 1024, 0, 0, 0, 0, 0, 3},
                      LookupRow{"the grace note by its offset", 1024, -256, 0, 0, 0, 0, 2},
                      LookupRow{"voice 2 wanted at 0", 0, kAny, 1, 1, 0, 0, 1},
                      LookupRow{"voice 1 wanted at 0", 0, kAny, 1, 0, 0, 0, 0},
                      LookupRow{"no voice-2 entry at 2048: retried without the voice check", 2048, kAny, 1, 1, 0, 0, 4},
                      LookupRow{"notes only passes over the rest", 1024, 0, 0, 0, 0, 1, -1},
                      LookupRow{"no entry at 3000: the fallback is the last one before", 3000, kAny, 0, 0, 1, 0, 4},
                      LookupRow{"no entry and no fallback", 3000, kAny, 0, 0, 0, 0, -1},
                      LookupRow{"one EDU past an entry: that entry is the fallback", 2049, kAny, 0, 0, 1, 0, 4},
                      LookupRow{"no voice-2 entry at 1024: the fallback is the entry there of the wanted grace offset",
                                1024, 0, 1, 1, 1, 0, 3}));

} // namespace

namespace {

using FramesScoreFile = EntryTest;

TEST_F(FramesScoreFile, EntriesAndNotesRoundTripThroughTheReadableForm) {
    // The entries mix named keys such as grace and tie with plain flags numbers, so both ways of
    // writing a property have to survive the trip.
    const nlohmann::json entries = nlohmann::json::parse(R"([
        {"staff": 1, "measure": 1, "layer": 0, "list": [
            {"number": 7, "duration": 1024, "launchesVoice2": true,
             "notes": [{"pitch": 0, "id": 1}, {"pitch": 2, "alteration": -1, "id": 2, "tie": "start"}]},
            {"number": 8, "duration": 1024, "voice2": true, "rest": true},
            {"number": 9, "duration": 256, "grace": true, "beamStart": true, "notes": [{"pitch": 4, "id": 1, "flags": 33554432}]},
            {"number": 10, "duration": 3072, "flags": 32768, "flags2": 64, "hOffset": -12,
             "notes": [{"pitch": 2, "id": 1, "tie": "end"}]}]},
        {"staff": 2, "measure": 2, "layer": 1, "list": [{"number": 11, "duration": 4096, "rest": true}]}])");
    const auto loaded = simhost::LoadScore({{"title", "Round trip"},
                                            {"staves", nlohmann::json::array({{{"id", 1}}, {{"id", 2}}})},
                                            {"measures", nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}})},
                                            {"entries", entries}});
    ASSERT_TRUE(loaded) << loaded.error;
    const nlohmann::json saved = simhost::SaveScore(loaded.document);
    EXPECT_SAME_DOCUMENT(saved["entries"], entries);
    // Loading the saved form again shows that the program can read what it writes, and the second
    // save shows that nothing drifts from one round to the next.
    const auto again = simhost::LoadScore(saved);
    ASSERT_TRUE(again) << again.error;
    EXPECT_SAME_DOCUMENT(simhost::SaveScore(again.document)["entries"], entries);

    // The frame shows what the file says.
    const TaviTGFPtr frame(1, 1, 0, loaded.document);
    ASSERT_EQ(frame.EntryCount(), 4);
    EXPECT_TRUE(frame.Entry(1).IsVoice2());
    EXPECT_TRUE(frame.Entry(2).IsGrace());
    // Comparing for equality, not testing one bit, also shows that the tie end brought no other
    // flag with it.
    EXPECT_EQ(uint32_t{frame.GetTGF()->entries[3].notes[0].flags}, kNoteTieEnd);
    const TaviTGFPtr other(2, 2, 1, loaded.document);
    EXPECT_EQ(other.EntryCount(), 1);
    // Only layer 1 has entries in this cell, so a layer other than the first does not by itself
    // make the frame multi-layer.
    EXPECT_FALSE(other.IsMultiLayer());
}

TEST_F(FramesScoreFile, MalformedEntriesAreRefused) {
    // In order: 13 notes in one entry, a layer of 9, a list without a measure, a duration beyond
    // 65535, and an unknown word for a tie.
    const char* const cases[] = {
        R"([{"staff": 1, "measure": 1, "list": [{"duration": 1024, "notes": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]}]}])",
        R"([{"staff": 1, "measure": 1, "layer": 9, "list": []}])",
        R"([{"staff": 1, "list": []}])",
        R"([{"staff": 1, "measure": 1, "list": [{"duration": 70000}]}])",
        R"([{"staff": 1, "measure": 1, "list": [{"notes": [{"tie": "sideways"}]}]}])",
    };
    for (const char* text : cases) {
        const auto loaded = simhost::LoadScore({{"entries", nlohmann::json::parse(text)}});
        EXPECT_FALSE(loaded) << text;
        // A refusal must also say why, so an empty message counts as a failure.
        EXPECT_FALSE(loaded.error.empty()) << text;
    }
}

TEST_F(FramesScoreFile, ACancelledEditRestoresTheEntries) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0})});
    const nlohmann::json before = simhost::DocumentJson(doc);
    // The name of the edit is passed as UTF-16 and needs its closing zero.
    const eUniChar16 name[] = {u'E', 0};
    ASSERT_TRUE(FX_StartFinaleEdit_UTF16(name, kHostInterfaceVersion));
    {
        // The frame lives in an inner block so that it is freed before the edit is cancelled and
        // the entries under it are put back.
        TaviTGFPtr frame(1, 1, 0, doc);
        ASSERT_TRUE(FX_InsertEXENTRY(frame.GetTGF(), 0, 2, kHostInterfaceVersion));
        ASSERT_TRUE(frame.SaveTGF());
    }
    // Without this check the test would also pass if the save had changed nothing and the cancel
    // had nothing to undo.
    EXPECT_NE(simhost::DocumentJson(doc), before);
    ASSERT_TRUE(FX_CancelFinaleEdit(kHostInterfaceVersion));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

} // namespace
