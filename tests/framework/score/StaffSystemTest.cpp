// TaviStaffSystem: finding the system of a measure (with layout updates), the system's staves.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/functions.h"
#include "host/layout.h"
#include "host/prefs.h"
#include "records/TaviMetricsCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviInstrumentUsed.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Layout.h"
#include "simhost/StaffLists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace score_records;
using simhost::Host;

namespace {

// The fixture gives a test a score of three staves and eight measures that has no systems yet.
// Tests that need systems call LayOut first, and some start without it on purpose. Errors are read
// from the global Tavi::pException, so a test that provokes one and later expects none has to call
// ClearPending in between.
class StaffSystemTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewLaidOutScore("Systems", 3);
    }

    // Eight measures of 700 EVPU: three to a system, so systems 1-3, 4-6, 7-8 once laid out.
    static int16_t NewLaidOutScore(const std::string& title, int16_t staves) {
        const int16_t created = NewScore(title, staves, 8);
        for (int16_t measure = 1; measure <= 8; ++measure) {
            EDTMeasureSpec2014 spec = Measure();
            spec.width = 700;
            PutMeasure(created, measure, spec);
        }
        return created;
    }

    // Builds the systems through the simulated host directly, so it doesn't show up in the
    // FX_UpdateLayout count; the tests rely on that count for layouts requested by the code under
    // test. The return type must stay void for ASSERT_TRUE to compile.
    void LayOut() { ASSERT_TRUE(simhost::UpdateLayout(document)); }

    // Zero stands for no pending exception, so comparing with 0 checks that nothing was raised.
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    static std::string PendingWhere() { return Tavi::pException ? Tavi::pException->GetWhere() : ""; }
    // Only a TaviAppError has a text here. The cast gives null both when nothing is pending and
    // when the exception is of another type, and both cases return an empty string.
    static std::string PendingText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }
    // The pointer must be reset after the delete, because the Pending helpers dereference whatever
    // is not null.
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }

    // Reads the record from the document, not from a TaviStaffSystem object, which lets a test
    // tell a committed change from one that exists only in memory.
    EDTStaffSystemSpec2005 StoredSystem(uint16_t number) const {
        return Get<EDTStaffSystemSpec2005>(document, tag::StaffSystem, Key(number));
    }
    // The percent is a whole number, so 50 means half size. The system's kSystemHasReductions flag
    // is not touched; a test that wants the record to count sets the flag itself.
    void PutReduction(uint16_t system, uint16_t staff, int16_t percent) {
        Put(document, tag::StaffEnduction, Key(system, staff), EDTStaffEnduction{percent});
    }
    // Replaces the whole flags word, dropping flags set before, and writes the other fields back
    // as they were read.
    void SetSystemFlags(uint16_t number, uint16_t flags) {
        EDTStaffSystemSpec2005 spec = StoredSystem(number);
        spec.flags = flags;
        Put(document, tag::StaffSystem, Key(number), spec);
    }
    // The staves and offsets of a system's list as stored.
    std::vector<std::pair<int, int>> StoredList(uint16_t system) const {
        // Slots count from 1 but their keys from 0, hence slot - 1. The walk stops at the first
        // missing key, so the order of the pairs is the slot order from the top of the list.
        std::vector<std::pair<int, int>> slots;
        for (uint16_t slot = 1; Has(document, tag::InstrumentUsed, Key(system, slot - 1)); ++slot) {
            const auto entry = Get<EDTInstrumentUsed>(document, tag::InstrumentUsed, Key(system, slot - 1));
            slots.emplace_back(entry.staff, entry.offset);
        }
        return slots;
    }

    int16_t document = 0;
};

// The arguments are the measure, a switch for laying out a document without systems, and the
// system to start from. Measure 2 searched from system 2 shows that the end mark alone doesn't
// decide: 2 lies below that system's end mark 7, yet the search passes systems 2 and 3 and answers
// 4, the first number that does not load.
TEST_F(StaffSystemTest, FindsTheSystemOfAMeasureSearchingUpward) {
    LayOut();
    struct Row {
        const char* sentence;
        twobyte measure;
        twobyte start;
        twobyte expected;
    };
    const Row rows[] = {
        {"the first measure is in system 1", 1, 1, 1},
        {"a system's last measure is in it", 6, 1, 2},
        {"a search from the system that holds the measure finds it at once", 8, 3, 3},
        {"a measure beyond the last system gives one past the last", 9, 1, 4},
        {"a measure before the start system is not found behind it", 2, 2, 4},
        {"a start system that does not load is the answer", 5, 7, 7},
    };
    // The trace adds the row's sentence to a failure message, which would otherwise not say which
    // row failed.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(TaviStaffSystem::FindStaffSystemNum(row.measure, 0, row.start), row.expected);
    }
    EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 0u);
}

// A zeroed record loads but covers no measures, which counts as not laid out. That triggers one
// layout update even though the second argument is 0, and the search then finds measure 5 in
// system 2 (measures 4-6).
TEST_F(StaffSystemTest, SystemNotLaidOutIsLaidOutAndReadAgain) {
    Put(document, tag::StaffSystem, Key(1), EDTStaffSystemSpec2005{});
    EXPECT_EQ(TaviStaffSystem::FindStaffSystemNum(5, 0, 1), 2);
    EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 1u);
}

// Here system 1 does not load at all. With the switch at 0 the start number comes back unchanged
// and nothing is laid out, which leaves the document in the same state for the second call. With 1
// the layout is made and measure 5 is found in system 2.
TEST_F(StaffSystemTest, DocumentWithoutSystemsIsLaidOutOnlyWhenAsked) {
    EXPECT_EQ(TaviStaffSystem::FindStaffSystemNum(5, 0, 1), 1);
    EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 0u);
    EXPECT_EQ(TaviStaffSystem::FindStaffSystemNum(5, 1, 1), 2);
    EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 1u);
}

TEST_F(StaffSystemTest, ConstructorLoadsTheSystemOfAMeasureOrLeavesALoadError) {
    LayOut();
    // Taken as a baseline, since loads made during setup would otherwise count too. A difference
    // of 3 means the search itself fills the record and system 3 is not loaded a second time.
    const size_t readsBefore = Host::Get().CallCount("FX_LoadEData");
    const TaviStaffSystem found(7, 0, 1);
    EXPECT_TRUE(found.IsLoaded());
    EXPECT_EQ(found.Number(), 3);
    EXPECT_EQ(found.FirstMeas(), 7);
    // The end mark is exclusive: the system holds measures 7 and 8 and ends at 9.
    EXPECT_EQ(found.EndMeas(), 9);
    EXPECT_EQ(PendingCode(), 0);
    EXPECT_EQ(Host::Get().CallCount("FX_LoadEData") - readsBefore, 3u) << "systems 1 to 3, each read once";

    // The search read systems 1 to 3 on its way: none of their values stays in the record.
    const TaviStaffSystem beyond(9, 0, 1);
    // The number still tells where the search stopped, 4, while the measures stay zero. Callers
    // have to check IsLoaded, as a valid-looking number doesn't prove that a record was read.
    EXPECT_FALSE(beyond.IsLoaded());
    EXPECT_EQ(beyond.Number(), 4);
    EXPECT_EQ(beyond.FirstMeas(), 0);
    EXPECT_EQ(beyond.EndMeas(), 0);
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_EQ(PendingWhere(), "TaviStaffSystem::TaviStaffSystem");
    // Without this the next check would see the error of the failed search. Building a system from
    // kNoSystem is not a failure: it stays unloaded and raises nothing.
    ClearPending();

    const TaviStaffSystem none(TaviStaffSystem::kNoSystem);
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_EQ(PendingCode(), 0);
    EXPECT_EQ(TaviStaffSystem().Number(), TaviStaffSystem::kNoSystem);
}

// Slots and the bottom staff come from the system's own list, not from the score's staves. With
// {1, 3}, system 2 has two slots and staff 3 at the bottom; with an empty list, no staff is the
// bottom one.
TEST_F(StaffSystemTest, StavesOfTheSystemsOwnList) {
    LayOut();
    ASSERT_TRUE(simhost::SetStaffList(document, 2, {1, 3})); // system 2 leaves staff 2 out
    ASSERT_TRUE(simhost::SetStaffList(document, 3, {}));     // system 3 shows nothing
    const TaviStaffSystem first(1), second(2), third(3);
    struct Row {
        const char* sentence;
        const TaviStaffSystem& system;
        twobyte slots;
        tbool staff3IsBottom;
        tbool staff1IsBottom;
    };
    const Row rows[] = {
        {"a full system lists every staff, the last at the bottom", first, 3, 1, 0},
        {"an optimized system lists only its own staves", second, 2, 1, 0},
        {"a system with an empty list has no slots and no bottom staff", third, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(row.system.NumSlots(), row.slots);
        EXPECT_EQ(row.system.IsBottomStaff(3), row.staff3IsBottom);
        EXPECT_EQ(row.system.IsBottomStaff(1), row.staff1IsBottom);
    }
    EXPECT_FALSE(second.IsBottomStaff(2));
    // System 2 runs from 4 to the exclusive end mark 7, so its last measure is 6, and 7 already
    // belongs to system 3.
    EXPECT_TRUE(second.IsFirst(4));
    EXPECT_FALSE(second.IsFirst(5));
    EXPECT_TRUE(second.IsLast(6));
    EXPECT_FALSE(second.IsLast(7));
}

// The search begins after the given slot, so 0 asks for the first visible staff. It returns a
// staff number, with 0 for none left: from slot 1 it passes hidden staff 2 and gives 3.
TEST_F(StaffSystemTest, VisibleStavesSkipHiddenOnes) {
    LayOut();
    EDTStaffSpec2014 hidden = Staff();
    hidden.hideFlags = kStaffHiddenEverywhere;
    PutStaff(document, 2, hidden);
    const TaviStaffSystem system(1);
    EXPECT_EQ(system.Slot2NextVisibleInst(1, 1, 0), 3);
    EXPECT_EQ(system.Slot2NextVisibleInst(0, 1, 0), 1);
    EXPECT_EQ(system.Slot2NextVisibleInst(3, 1, 0), 0);
    EXPECT_TRUE(system.HasMultipleVisibleStaves(1, 0));
    // The system object was built before this change and still answers by it, so staff visibility
    // is looked up at the time of the call. Only staff 1 is left visible now.
    PutStaff(document, 3, hidden);
    EXPECT_FALSE(system.HasMultipleVisibleStaves(1, 0));
    EXPECT_EQ(system.Slot2NextVisibleInst(1, 1, 0), 0);
}

TEST_F(StaffSystemTest, MeasureRangeText) {
    LayOut();
    eUniChar16 text[64] = {};
    TaviStaffSystem(2).MeasRangeDescription(text, 64);
    EXPECT_EQ(Text(text), u"4 - 6");
    // The length includes the terminator: 3 leaves room for two characters, so "4 - 6" is cut to
    // "4 " and still ends properly.
    TaviStaffSystem(2).MeasRangeDescription(text, 3);
    EXPECT_EQ(Text(text), u"4 ");
}

// Offsets fall below zero going down the page, and one step at full size is 12 EVPU. Staff 3 sits
// at -576: step -4 gives -576 - 48 = -624 in system 1, whose missing flag makes its 50 % record
// count for nothing, and -576 - 24 = -600 in system 2, where the flag is set.
TEST_F(StaffSystemTest, StaffStepsInTheSystem) {
    LayOut(); // slot k at -(k - 1) x 288 EVPU
    PutReduction(1, 3, 50);
    PutReduction(2, 3, 50);
    SetSystemFlags(2, kSystemHasReductions);
    struct Row {
        const char* sentence;
        uint16_t system;
        twobyte step;
        twobyte staff;
        fourbyte evpu;
    };
    const Row rows[] = {
        {"step -4 of a staff without reduction: 48 EVPU below its top line", 1, -4, 2, -288 - 48},
        {"a reduction record counts only when the system has reductions", 1, -4, 3, -576 - 48},
        {"a staff at 50 % has half the step size", 2, -4, 3, -576 - 24},
        {"an odd scaled step rounds half away from zero", 2, -1, 3, -576 - 6},
        {"step 0 is the staff's offset", 2, 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(TaviStaffSystem(row.system).StaffStep2EVPU(row.step, row.staff), row.evpu);
    }
    EXPECT_EQ(TaviStaffSystem(1).TopStaffLineOffset(2), -288);
    // The bottom line lies 96 EVPU under the top line, which is eight steps of 12.
    EXPECT_EQ(TaviStaffSystem(1).BotStaffLineOffset(2), -288 - 96);
    EXPECT_EQ(PendingCode(), 0);
}

// The returned 0 is also a valid offset, the one staff 1 has at step 0 in the test above. Only the
// pending TaviAppError tells the two apart, so callers must check for it.
TEST_F(StaffSystemTest, StaffStepOfAStaffNotInTheSystemIsAnError) {
    LayOut();
    ASSERT_TRUE(simhost::SetStaffList(document, 2, {1, 3}));
    EXPECT_EQ(TaviStaffSystem(2).StaffStep2EVPU(-4, 2), 0);
    EXPECT_EQ(PendingCode(), kTaviAppError);
    EXPECT_EQ(PendingWhere(), "TaviStaffSystem::StaffStep2EVPU");
    EXPECT_EQ(PendingText(), "Inst is not in staff system.");
}

// The system flag says whether any staff of the system has a reduction record. The last argument
// decides whether the flag is recomputed and the system written, so a change made with 0 leaves
// the flag as it was until a later call with 1.
TEST_F(StaffSystemTest, StaffSizeReductionsKeepTheSystemFlagInStep) {
    LayOut();
    TaviStaffSystem system(1);
    EXPECT_EQ(system.StaffPercent(2), 1.0);
    ASSERT_TRUE(system.SetStaffPercent(2, 1.0, 1)); // nothing to do on a system without reductions
    EXPECT_FALSE(Has(document, tag::StaffEnduction, Key(1, 2)));

    // Percentages are stored as whole numbers: 0.755 becomes 75.5 and is rounded to 76, so 0.76 is
    // read back and not the value that was set.
    ASSERT_TRUE(system.SetStaffPercent(2, 0.755, 1));
    EXPECT_EQ(Get<EDTStaffEnduction>(document, tag::StaffEnduction, Key(1, 2)).percent, 76);
    EXPECT_EQ(StoredSystem(1).flags & kSystemHasReductions, kSystemHasReductions);
    EXPECT_DOUBLE_EQ(system.StaffPercent(2), 0.76);

    ASSERT_TRUE(system.SetStaffPercent(3, 0.5, 0)); // without recalc the system is not written
    // Full size is stored as no record at all, so staff 2's record goes. Recomputing the flag
    // still finds the one of staff 3, written just before without recalc, and keeps the flag until
    // that goes too.
    ASSERT_TRUE(system.SetStaffPercent(2, 1.0, 1));
    EXPECT_FALSE(Has(document, tag::StaffEnduction, Key(1, 2)));
    EXPECT_EQ(StoredSystem(1).flags & kSystemHasReductions, kSystemHasReductions); // staff 3 still reduced
    ASSERT_TRUE(system.SetStaffPercent(3, 1.0, 1));
    EXPECT_EQ(StoredSystem(1).flags & kSystemHasReductions, 0);
}

// Standard size is judged by percentage and staff height together, so 200 % of half the standard
// height equals 100 % of the full one. At that size left and right are halved and bottom stays
// 101. At 80 % left and right stay and bottom becomes 50.5, rounded to 51. Top, percentage and
// spacing are scaled in both cases, spacing from 65 to 32.5 and so 33.
TEST_F(StaffSystemTest, ScalingToThePage) {
    struct Row {
        const char* sentence;
        int16_t percent;
        int16_t staffHeight;
        EDTStaffSystemSpec2005 expected; // top, left, right, bottom, ..., flags, ..., percent, spacing
    };
    const auto spec = [](int16_t top, int16_t left, int16_t right, int16_t bottom, uint16_t flags, int16_t percent,
                         int16_t spacing) {
        EDTStaffSystemSpec2005 result{};
        result.top = top;
        result.left = left;
        result.right = right;
        result.bottom = bottom;
        result.flags = flags;
        result.percent = percent;
        result.spacing = spacing;
        return result;
    };
    const Row rows[] = {
        {"a system at the standard size ties its margins to the page and keeps its bottom margin", 100,
         kStandardStaffHeight, spec(-50, 50, -25, 101, kSystemScaleHorzMargins | kSystemHoldBottomMargin, 50, 33)},
        {"a smaller staff at a larger percentage is the standard size too", 200, kStandardStaffHeight / 2,
         spec(-50, 50, -25, 101, kSystemScaleHorzMargins | kSystemHoldBottomMargin, 100, 33)},
        {"a reduced system scales its vertical margins only", 80, kStandardStaffHeight,
         spec(-50, 100, -50, 51, 0, 40, 33)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // Default-built and filled by hand, so the calculation is tested on the object's fields
        // without a laid out document. The flags start clear, and ScaleToPage sets those that are
        // expected.
        TaviStaffSystem system;
        system.top = -100;
        system.left = 100;
        system.right = -50;
        system.bottom = 101;
        system.spacing = 65;
        system.percent = row.percent;
        system.staffHeight = row.staffHeight;
        system.ScaleToPage(0.5);
        EXPECT_EQ(system.top, row.expected.top);
        EXPECT_EQ(system.left, row.expected.left);
        EXPECT_EQ(system.right, row.expected.right);
        EXPECT_EQ(system.bottom, row.expected.bottom);
        EXPECT_EQ(system.flags, row.expected.flags);
        EXPECT_EQ(system.percent, row.expected.percent);
        EXPECT_EQ(system.spacing, row.expected.spacing);
    }
}

// A freeze record is keyed by the first measure of its system and holds the exclusive end mark.
// Freezing system 2 writes key 4 with end mark 7 and removes key 5, which starts inside that
// range; key 7 lies outside and stays.
TEST_F(StaffSystemTest, FreezingAndUnfreezing) {
    LayOut(); // systems 1-3, 4-6, 7-8
    Put(document, tag::FreezeSystem, Key(5), EDTFreezeMeasures{9, 1});
    Put(document, tag::FreezeSystem, Key(7), EDTFreezeMeasures{9, 1});
    TaviStaffSystem second(2);
    ASSERT_TRUE(second.Freeze());
    const auto frozen = Get<EDTFreezeMeasures>(document, tag::FreezeSystem, Key(4));
    EXPECT_EQ(frozen.endMeas, 7);
    EXPECT_EQ(frozen.flag, 1);
    EXPECT_FALSE(Has(document, tag::FreezeSystem, Key(5))) << "a freeze inside the frozen system goes";
    EXPECT_TRUE(Has(document, tag::FreezeSystem, Key(7)));

    TaviStaffSystem first(1);
    first.SetMeasCount(4); // ends before measure 5: system 2, beginning at 4, is unfrozen; system 3 is not
    EXPECT_EQ(first.EndMeas(), 5);
    // Changing the measure count alters only the object until it is committed, but the freeze
    // record of the following system is deleted from the document at once.
    EXPECT_EQ(StoredSystem(1).endMeas, 4) << "not committed";
    EXPECT_FALSE(Has(document, tag::FreezeSystem, Key(4)));
    EXPECT_TRUE(Has(document, tag::FreezeSystem, Key(7)));

    EXPECT_TRUE(TaviStaffSystem(3).UnFreeze());
    EXPECT_FALSE(Has(document, tag::FreezeSystem, Key(7)));

    // A system that was never loaded has no first measure to key a record by, so both calls answer
    // false.
    TaviStaffSystem unlaid;
    EXPECT_FALSE(unlaid.Freeze());
    EXPECT_FALSE(unlaid.UnFreeze());
}

TEST_F(StaffSystemTest, AFollowingSystemThatBeginsAtTheNewEndMarkIsUnfrozen) {
    LayOut(); // systems 1-3, 4-6, 7-8
    Put(document, tag::FreezeSystem, Key(4), EDTFreezeMeasures{7, 1});
    Put(document, tag::FreezeSystem, Key(7), EDTFreezeMeasures{9, 1});
    TaviStaffSystem first(1);
    // The comparison includes the end mark itself: 1 + 6 = 7 unfreezes the system starting at 7.
    // In the test above the mark was 5, and the same system kept its freeze.
    first.SetMeasCount(6); // the new end mark 7 is system 3's first measure
    EXPECT_EQ(first.EndMeas(), 7);
    EXPECT_FALSE(Has(document, tag::FreezeSystem, Key(4)));
    EXPECT_FALSE(Has(document, tag::FreezeSystem, Key(7)));
}

TEST_F(StaffSystemTest, CachedLayoutsAreAppliedByPosition) {
    LayOut();
    ASSERT_TRUE(simhost::SetStaffList(document, 1, {3, 1}));
    SetSystemFlags(1, kSystemHasReductions);
    PutReduction(1, 3, 70);
    // Read after SetSystemFlags, so that writing the copy back keeps the reduction flag.
    EDTStaffSystemSpec2005 changed = StoredSystem(1);
    changed.left = 33;
    changed.spacing = -7;
    Put(document, tag::StaffSystem, Key(1), changed);
    TaviStaffSystemCachedDocInfo cache;
    // A last system of 0 means through the end of the score, which sets cache.last to 3.
    // Reductions are cached by slot, so slots[0] holds the 70 of staff 3, the first in the list.
    ASSERT_TRUE(TaviStaffSystem::CacheSystems(1, 0, cache));
    ASSERT_EQ(cache.last, 3);
    ASSERT_EQ(cache.systems.size(), 3u);
    EXPECT_EQ(cache.systems[0].slots[0].reduction, 70);

    // System 1's layout onto system 2 only (count 1); system 2 keeps its measures.
    ASSERT_TRUE(TaviStaffSystem::ApplyCachedSystems(cache, 2, 1));
    EXPECT_EQ(StoredSystem(2).left, 33);
    EXPECT_EQ(StoredSystem(2).spacing, -7);
    EXPECT_EQ(StoredSystem(2).startMeas, 4);
    EXPECT_EQ(StoredSystem(2).flags & kSystemHasReductions, kSystemHasReductions);
    EXPECT_EQ((StoredList(2)), (std::vector<std::pair<int, int>>{{3, 0}, {1, 0}}));
    EXPECT_EQ(Get<EDTStaffEnduction>(document, tag::StaffEnduction, Key(2, 3)).percent, 70);
    EXPECT_EQ(StoredSystem(3).left, 0) << "only one system applied";

    // Every cached system back to its own number: system 2's reduction goes with its old layout.
    ASSERT_TRUE(TaviStaffSystem::ApplyCachedSystems(cache, 0, 0));
    // With 0 as start and count, each cached layout returns to the system it came from. The cache
    // was filled before system 2 was changed, so this restores its old margins and staff list.
    EXPECT_EQ(StoredSystem(2).left, 0);
    EXPECT_EQ((StoredList(2)), (std::vector<std::pair<int, int>>{{1, 0}, {2, -288}, {3, -576}}));
    EXPECT_FALSE(Has(document, tag::StaffEnduction, Key(2, 3)));
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(StaffSystemTest, FailedReductionIsSkippedAndTheOtherSlotsAreStillMade) {
    LayOut();
    SetSystemFlags(1, kSystemHasReductions);
    PutReduction(1, 1, 80);
    PutReduction(1, 2, 90);
    TaviStaffSystemCachedDocInfo cache;
    ASSERT_TRUE(TaviStaffSystem::CacheSystems(1, 1, cache));
    // Makes creating staff 1's reduction record fail while the one for staff 2 succeeds. The false
    // result therefore doesn't mean that nothing was written: the three slots and staff 2's 90 are
    // in the document.
    Host::Get().FailCall("FX_CreateEData", tag::StaffEnduction, 1);
    EXPECT_FALSE(TaviStaffSystem::ApplyCachedSystems(cache, 2, 1));
    EXPECT_EQ(PendingCode(), kTaviCreateEDataFailed) << "the commit's own error comes first";
    EXPECT_EQ(StoredList(2).size(), 3u);
    EXPECT_FALSE(Has(document, tag::StaffEnduction, Key(2, 1)));
    EXPECT_EQ(Get<EDTStaffEnduction>(document, tag::StaffEnduction, Key(2, 2)).percent, 90);
}

// A false result has two forms. A score without systems also leaves an error with a text, whereas
// a reversed range (3 to 2) or one past the last system (2 to 5) leaves none, so callers can't
// rely on a pending exception.
TEST_F(StaffSystemTest, CachingNeedsSystems) {
    TaviStaffSystemCachedDocInfo cache;
    EXPECT_FALSE(TaviStaffSystem::CacheSystems(1, 0, cache));
    EXPECT_EQ(PendingText(), "Unable to load last system.");
    ClearPending();
    LayOut();
    EXPECT_FALSE(TaviStaffSystem::CacheSystems(3, 2, cache));
    EXPECT_FALSE(TaviStaffSystem::CacheSystems(2, 5, cache)) << "systems 4 and 5 do not exist";
    EXPECT_EQ(PendingCode(), 0);
}

// A clef is hidden if the staff hides it, or if the document shows clefs on the first system only
// and this is a later one. The preference is checked on staff 1 because staff 2 already hides its
// clef by itself.
TEST_F(StaffSystemTest, ClefAtTheStartOfASystem) {
    LayOut();
    EXPECT_TRUE(TaviStaffSystem(2).IsSystemClefVisible(1));
    EDTStaffSpec2014 hidesClef = Staff();
    hidesClef.displayFlags = kStaffDisplayHideClef;
    PutStaff(document, 2, hidesClef);
    EXPECT_FALSE(TaviStaffSystem(1).IsSystemClefVisible(2));
    EDTMiscDocPrefs misc = Get<EDTMiscDocPrefs>(document, tag::MiscDocPrefs, Key(0));
    misc.clefOnlyOnFirstSystem = 1;
    Put(document, tag::MiscDocPrefs, Key(0), misc);
    EXPECT_TRUE(TaviStaffSystem(1).IsSystemClefVisible(1));
    EXPECT_FALSE(TaviStaffSystem(2).IsSystemClefVisible(1));
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(StaffSystemTest, SystemLayoutCopiedWithinAView) {
    LayOut();
    ASSERT_TRUE(simhost::SetStaffList(document, 1, {3, 1}));
    Put(document, tag::InstrumentUsed, Key(1, 0), EDTInstrumentUsed{3, {}, -20, 1, 0, 0x7FFF, 0x7FFFFFFF});
    Put(document, tag::InstrumentUsed, Key(1, 1), EDTInstrumentUsed{1, {}, -310, 1, 0, 0x7FFF, 0x7FFFFFFF});
    PutReduction(1, 3, 70);
    PutReduction(2, 1, 60); // system 2's own reduction of a staff the copy keeps
    EDTStaffSystemSpec2005 source = StoredSystem(1);
    source.left = 55;
    source.flags = kSystemHasReductions;
    Put(document, tag::StaffSystem, Key(1), source);

    // Emptied so that the counts below cover the copy alone and not the records the test has just
    // stored.
    Host::Get().ClearCallLog();
    TaviStaffSystem first(1);
    ASSERT_TRUE(first.CopySystemLayout(TaviStaffSystem(1), 0, INSTMATCH_SAMEID));
    EXPECT_EQ(Host::Get().CallCount("FX_SaveEData") + Host::Get().CallCount("FX_CreateEData"), 0u)
        << "a system copied onto itself is left alone";

    // The second argument 1 keeps the target's margins, so left stays 0 and not 55. The staff
    // list, its offsets and the reductions still come from the source, and the target keeps its
    // own measures.
    TaviStaffSystem second(2);
    ASSERT_TRUE(second.CopySystemLayout(TaviStaffSystem(1), 1, INSTMATCH_SAMEID));
    EXPECT_EQ(StoredSystem(2).left, 0) << "margins kept";
    EXPECT_EQ(StoredSystem(2).flags, kSystemHasReductions);
    EXPECT_EQ(StoredSystem(2).startMeas, 4);
    EXPECT_EQ((StoredList(2)), (std::vector<std::pair<int, int>>{{3, -20}, {1, -310}}));
    EXPECT_EQ(Get<EDTStaffEnduction>(document, tag::StaffEnduction, Key(2, 3)).percent, 70);
    EXPECT_FALSE(Has(document, tag::StaffEnduction, Key(2, 1))) << "a staff without reduction in the source";
    // The second key part is a slot index here, so this is the second slot, staff 1. In the
    // StaffEnduction key just above, the same 1 is a staff number.
    const auto entry = Get<EDTInstrumentUsed>(document, tag::InstrumentUsed, Key(2, 1));
    EXPECT_EQ(entry.startMeas, 1);
    EXPECT_EQ(entry.endMeas, 0x7FFF);
    EXPECT_EQ(entry.endEdu, 0x7FFFFFFF);
    EXPECT_EQ(PendingCode(), 0);
}

// Source systems 1 to 2 go onto the target's systems from 2 on, so 1 lands on 2 and 2 on 3. With 0
// for keeping margins, left becomes 55 too, while the target's start measure stays 4.
TEST_F(StaffSystemTest, SystemLayoutsTransferredToAnotherDocument) {
    LayOut();
    ASSERT_TRUE(simhost::SetStaffList(document, 1, {3, 1}));
    ASSERT_TRUE(simhost::SetStaffList(document, 2, {2}));
    EDTStaffSystemSpec2005 source = StoredSystem(1);
    source.left = 55;
    Put(document, tag::StaffSystem, Key(1), source);
    const int16_t target = NewLaidOutScore("Target", 3);
    ASSERT_TRUE(simhost::UpdateLayout(target));
    const int16_t narrow = NewLaidOutScore("Two staves", 2);
    ASSERT_TRUE(simhost::UpdateLayout(narrow));
    // Two more scores were created since the source, so the current document is set explicitly.
    // The transfer works on another document and must leave this one current, also when it fails
    // on the staff mapping.
    Host::Get().SetCurrentDocument(document);
    const TaviScoreView from{TaviDoc(document)};

    ASSERT_TRUE(
        TaviStaffSystem::TransferSystemLayout(from, 1, 2, TaviScoreView(TaviDoc(target)), 2, 0, INSTMATCH_SAMEID));
    EXPECT_EQ(Host::Get().CurrentDocument(), document);
    EXPECT_THAT(simhost::StaffList(target, 1), ::testing::ElementsAre(1, 2, 3)) << "system 1 untouched";
    EXPECT_THAT(simhost::StaffList(target, 2), ::testing::ElementsAre(3, 1));
    EXPECT_THAT(simhost::StaffList(target, 3), ::testing::ElementsAre(2));
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(target, tag::StaffSystem, Key(2)).left, 55);
    EXPECT_EQ(Get<EDTStaffSystemSpec2005>(target, tag::StaffSystem, Key(2)).startMeas, 4);

    // The walk ends, answering true, at the first target system that does not load.
    ASSERT_TRUE(
        TaviStaffSystem::TransferSystemLayout(from, 1, 3, TaviScoreView(TaviDoc(target)), 3, 0, INSTMATCH_SAMEID));
    EXPECT_THAT(simhost::StaffList(target, 3), ::testing::ElementsAre(3, 1));

    // A staff the target document lacks cannot be mapped.
    EXPECT_FALSE(
        TaviStaffSystem::TransferSystemLayout(from, 1, 1, TaviScoreView(TaviDoc(narrow)), 1, 0, INSTMATCH_SAMEID));
    EXPECT_EQ(PendingCode(), kTaviStaffMappingError);
    EXPECT_EQ(Host::Get().CurrentDocument(), document);
}

// Whether a staff is left out of the system of a measure, with the memo and the onward search.
class OptimizedOutTest : public StaffSystemTest {
protected:
    void SetUp() override {
        StaffSystemTest::SetUp();
        LayOut();
        ASSERT_TRUE(simhost::SetStaffList(document, 2, {1, 3})); // system 2 (measures 4-6) leaves staff 2 out
        // The memo is static and outlives a single test, so it is cleared after the layout is
        // final. Otherwise an answer left by an earlier test could be used and the load counts
        // below would be off.
        TaviMetricsCache::InitCache();
    }
    // Counts only loads of system records since the log was last cleared; loads of other records
    // through the same host function are left out by the tag.
    static size_t SystemLoads() {
        const auto& log = Host::Get().CallLog();
        return size_t(std::count_if(log.begin(), log.end(), [](const simhost::CallRecord& call) {
            return call.function == "FX_LoadEData" && call.tag == tag::StaffSystem;
        }));
    }
};

// The order of the rows matters, as each one starts from the memo left by those before. The counts
// are the systems searched plus one load of the result: measure 5 reads systems 1 and 2 and loads
// 2, which makes 3. Measure 9 searches 2, 3 and 4 and tries 4 again, which makes 4.
TEST_F(OptimizedOutTest, AnswersFromTheSystemOfTheMeasureSearchingOnward) {
    struct Row {
        const char* sentence;
        utwobyte staff;
        utwobyte measure;
        tbool optimized;
        size_t systemLoads; // systems read for this question
    };
    const Row rows[] = {
        {"measure 1: search from system 1", 2, 1, 0, 2},
        {"the same question again: the memo, no host call", 2, 1, 0, 0},
        {"another staff of the same measure: the system found before", 3, 1, 0, 1},
        {"measure 5, later: the search starts at system 1, found last", 2, 5, 1, 3},
        {"measure 8, later: the search starts at system 2", 2, 8, 0, 3},
        {"back to measure 4: the search starts at system 1 again", 2, 4, 1, 3},
        {"a staff that system 2 shows", 3, 4, 0, 1},
        {"a measure no system holds answers false", 2, 9, 0, 4},
        {"the memo of the last system that loaded stays", 3, 4, 0, 0},
    };
    const twobyte current = Host::Get().CurrentDocument();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        Host::Get().ClearCallLog();
        EXPECT_EQ(TaviMetricsCache::IsInstOptimizedOut(document, row.staff, row.measure), row.optimized);
        EXPECT_EQ(SystemLoads(), row.systemLoads);
    }
    EXPECT_EQ(Host::Get().CurrentDocument(), current);
    // Measure 9 ends at a system that does not load, yet no error is left pending, unlike with the
    // TaviStaffSystem constructor.
    EXPECT_EQ(PendingCode(), 0);
}

// Both scores are asked about staff 2 in measure 5, and only the first leaves that staff out. A
// memo matched by staff and measure alone would answer true for the second score as well.
TEST_F(OptimizedOutTest, MemoBelongsToItsDocument) {
    EXPECT_TRUE(TaviMetricsCache::IsInstOptimizedOut(document, 2, 5));
    const int16_t other = NewLaidOutScore("Other", 3);
    ASSERT_TRUE(simhost::UpdateLayout(other));
    Host::Get().SetCurrentDocument(document);
    EXPECT_FALSE(TaviMetricsCache::IsInstOptimizedOut(other, 2, 5));
    EXPECT_EQ(Host::Get().CurrentDocument(), document);
    EXPECT_TRUE(TaviMetricsCache::IsInstOptimizedOut(document, 2, 5));
    TaviMetricsCache::InitCache();
    Host::Get().ClearCallLog();
    EXPECT_TRUE(TaviMetricsCache::IsInstOptimizedOut(document, 2, 5));
    EXPECT_GT(SystemLoads(), 0u) << "InitCache forgets the memo";
}

} // namespace
