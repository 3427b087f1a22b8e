// TaviRegion: taking a region from the host, staff lists and slots, the iterator, durations,
// layers and caches.
#include "RegionFixture.h"

#include "simhost/LayerDisplay.h"

#include <functional>

using namespace region_test;

namespace {

// The part and the page view are set before Init because the region takes both from the current
// document at that moment. The points arrive unchanged: list 0, slots 1 to 3, from EDU 480 of
// measure 2 to the end of measure 6.
TEST_F(RegionTest, InitTakesThePointsAndTheViewOfTheCurrentDocument) {
    const int16_t part = Host::Get().AddPart(document_, "Flute");
    Host::Get().SetCurrentPart(document_, part);
    simhost::ViewState view;
    view.pageView = true;
    Host::Get().SetViewState(document_, view);
    TaviRegion region;
    const EREGION points = Points(0, 1, 2, 480, 3, 6, kEnd);
    region.Init(&points);
    EXPECT_EQ(Slots(region), "0/1-0/3");
    EXPECT_EQ(Span(region), "2:480-6:end");
    EXPECT_EQ(region.PartID(), part);
    EXPECT_EQ(region.PageView(), 1);

    // A region of a document that is not current takes no view; null zeroes the points.
    Host::Get().NewDocument("Other");
    // The same object held a part, a page view and real points a moment ago, so the zeros below
    // show that Init overwrites earlier state and does not merge with it.
    region.Init(nullptr);
    EXPECT_EQ(Slots(region), "0/0-0/0");
    EXPECT_EQ(Span(region), "0:0-0:0");
    EXPECT_EQ(region.PartID(), 0);
    EXPECT_EQ(region.PageView(), 0);
}

// Both caches, the single-layer mode and the iterator are filled first, since each of them would
// give wrong answers if it outlived a second Init.
TEST_F(RegionTest, AReinitialisedRegionNeverAnswersFromItsOldExtent) {
    TaviRegion region = Span(1, 0, 2, kEnd);
    region.InstCacheCreate();
    region.DuraCacheCreate();
    region.SetSingleLayer(2);
    ASSERT_TRUE(region.MoveFirstMeas(1));
    // The sizes prove that there is something to lose: four staves in list 0 and the two measures
    // 1 and 2.
    ASSERT_EQ(region.InstCacheSize(), 4u);
    ASSERT_EQ(region.DuraCacheSize(), 2u);

    const EREGION points = Points(kSet1, 1, 3, 0, 2, 4, kEnd);
    region.Init(&points);
    EXPECT_EQ(region.InstCacheSize(), 0u);
    EXPECT_EQ(region.DuraCacheSize(), 0u);
    EXPECT_EQ(region.Slot2Inst(1), 4); // staff set 1, not list 0's slot 1
    // Staff set 1 holds staves 4 and 2, so staff 1 has no slot there and the answer is 0. A staff
    // cache left over from list 0 would answer 1.
    EXPECT_EQ(region.Inst2Slot(1), 0);
    EXPECT_FALSE(region.IterValid());
    EXPECT_FALSE(region.IsSingleLayer());
}

// A staff and a measure give the whole measure with a started iterator; a staff, a list, a measure
// and an EDU give a single point with no iterator. In both forms a staff that the list does not
// hold widens the region to all slots of the list instead of failing.
TEST_F(RegionTest, ConstructorsSpanAMeasureOrAPoint) {
    struct Row {
        const char* sentence;
        std::function<TaviRegion()> make;
        const char* slots;
        const char* span;
        bool iterating;
    };
    // In the staff set rows, staff 2 is second in a set of staves 4 and 2 and so gets slot 2
    // alone, while staff 1 is not in the set and gets slots 1 to 2.
    const Row rows[] = {
        {"staff 0: the whole measure on every staff of list 0", [] { return TaviRegion(0, 3); }, "0/1-0/4", "3:0-3:end",
         true},
        {"a staff of the list: its slot", [] { return TaviRegion(3, 3); }, "0/3-0/3", "3:0-3:end", true},
        {"a staff the list lacks: every slot", [] { return TaviRegion(9, 3); }, "0/1-0/4", "3:0-3:end", true},
        {"a point on a staff of a staff set", [] { return TaviRegion(2, kSet1, 4, 480); }, "65500/2-65500/2",
         "4:480-4:480", false},
        {"a point on every slot of a staff set", [] { return TaviRegion(1, kSet1, 4, 480); }, "65500/1-65500/2",
         "4:480-4:480", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const TaviRegion region = row.make();
        EXPECT_EQ(Slots(region), row.slots);
        EXPECT_EQ(Span(region), row.span);
        EXPECT_EQ(region.IterValid(), row.iterating);
        if (row.iterating) {
            // The iterator stands on the region's first slot. Its offset is 0 because the region
            // begins at EDU 0 of measure 3; a later start would make it negative.
            EXPECT_EQ(region.IterSlot(), region.start.slot);
            EXPECT_EQ(region.IterMeasure(), 3);
            EXPECT_EQ(region.IterOffset(), 0);
        }
    }

    TaviRegion region;
    EXMEASRANGE range{2, 100, 5, 2047};
    // This form of Init takes the measure range as one record and answers the range's end
    // position, here 2047, which lies inside measure 5 and is kept as given.
    EXPECT_EQ(region.Init(2, kSet2, range), 2047); // staff 2 is not in staff set 2: every slot
    EXPECT_EQ(Slots(region), "65501/1-65501/2");
    EXPECT_EQ(Span(region), "2:100-5:2047");
    EXMEASRANGE back{};
    region.GetMeasRange(back);
    // None of the fields in range is zero, so a field that GetMeasRange left untouched in the
    // zeroed record would show up in the byte comparison.
    EXPECT_EQ(std::memcmp(&back, &range, sizeof range), 0);
}

// The iterator and the layer mode travel with a copy, but a copy starts with empty caches and has
// to create its own. The copy constructor and the assignment are held to the same expectations.
TEST_F(RegionTest, CopiesTakeEverythingButTheCaches) {
    TaviRegion region = Span(2, 480, 4, kEnd);
    region.SetSingleLayer(1);
    region.MoveFirstMeas(2);
    region.MoveNextMeas();
    region.InstCacheCreate();
    region.DuraCacheCreate();
    const TaviRegion copy(region);
    TaviRegion assigned = Span(1, 0, 1, kEnd);
    // The target gets a filled cache before the assignment. It describes measure 1 alone, so the
    // assignment has to drop it along with the old extent.
    assigned.DuraCacheCreate();
    assigned = region;
    for (const TaviRegion* each : {&copy, static_cast<const TaviRegion*>(&assigned)}) {
        // The source still has both caches here and the copies have none, so equality does not
        // take the caches into account.
        EXPECT_TRUE(*each == region);
        EXPECT_EQ(each->IterSlot(), 2);
        EXPECT_EQ(each->IterMeasure(), 3);
        // Measure 2 lasts 3072 EDUs and the region starts 480 into it, so measure 3 begins 2592
        // EDUs after the start point.
        EXPECT_EQ(each->IterOffset(), 3072 - 480);
        EXPECT_TRUE(each->IsSingleLayer());
        EXPECT_EQ(each->SingleLayer(), 1);
        EXPECT_EQ(each->InstCacheSize(), 0u);
        EXPECT_EQ(each->DuraCacheSize(), 0u);
    }
    TaviRegion& self = assigned;
    assigned = self; // self-assignment keeps everything
    EXPECT_TRUE(assigned == region);
}

// ---- Staff lists and slots ----

TEST_F(RegionTest, ResolveIUListsMovesBothPointsToOneList) {
    struct Row {
        const char* sentence;
        EREGION points;
        const char* resolved;
    };
    auto two = [](uint16_t startList, int16_t startSlot, uint16_t endList, int16_t endSlot) {
        return EREGION{{startList, startSlot, 2, 480}, {endList, endSlot, 6, kEnd}};
    };
    // Staff set 1 holds staves 4 and 2, staff set 2 staves 3 and 1. In the second row slot 1 of
    // set 2 is staff 3, which is slot 3 of list 0. In the fourth row the staves are 4 and 1, hence
    // slots 4 and 1 of list 0.
    const Row rows[] = {
        {"one list: nothing changes", two(kSet1, 1, kSet1, 2), "65500/1-65500/2"},
        {"the end staff is in the start list: the start list", two(0, 2, kSet2, 1), "0/2-0/3"},
        {"the end staff is not in the start list: the score's list", two(kSet1, 1, 0, 3), "0/4-0/3"},
        {"between two staff sets, the end staff not in the first: the score's list", two(kSet1, 1, kSet2, 2),
         "0/4-0/1"},
        {"the end staff is in the start staff set: that set", two(kSet2, 1, 0, 1), "65501/1-65501/2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        TaviRegion region;
        region.Init(&row.points);
        region.ResolveIULists();
        EXPECT_EQ(Slots(region), row.resolved);
        // Falling back to the score's list is a normal result and leaves no error pending.
        EXPECT_EQ(Tavi::pException, nullptr);
    }
}

// Neither staff 1 nor staff 3 is in the new list, so the first slot becomes 1 and the last becomes
// the list's maximum, 2. The change is carried out even though an error is left pending, and with
// both staves missing the pending text is the one about the first slot.
TEST_F(RegionTest, ChangeToAListLackingTheStavesFallsBackAndReportsTheFirstSlot) {
    TaviRegion region;
    const EREGION points = Points(0, 1, 2, 480, 3, 6, kEnd); // staves 1 to 3; staff set 1 holds 4 and 2
    region.Init(&points);
    region.ChangeToIUList(kSet1);
    EXPECT_EQ(Slots(region), "65500/1-65500/2");
    EXPECT_EQ(PendingText(), "void TaviRegion::ChangeToIUList(const int): New first slot is zero.");
}

// Staff 2 is found at slot 2 of the set, but staff 3 is not, so the end falls back to the last
// slot, also 2. The region shrinks to one slot and the pending text names the last slot.
TEST_F(RegionTest, ChangeToAListLackingTheEndStaffEndsAtItsLastSlot) {
    TaviRegion region;
    const EREGION points = Points(0, 2, 2, 480, 3, 6, kEnd); // staves 2 to 3
    region.Init(&points);
    region.ChangeToIUList(kSet1);
    EXPECT_EQ(Slots(region), "65500/2-65500/2");
    EXPECT_EQ(PendingText(), "void TaviRegion::ChangeToIUList(const int): New last slot is zero.");
}

// The placeholder -1 matches the staff at the top of the start point's list and -2 the one at the
// bottom. Top and bottom go by list order, not by staff number: in staff set 1 the top is staff 4
// and the bottom staff 2.
TEST_F(RegionTest, SlotQueriesFollowTheStartList) {
    struct Row {
        const char* sentence;
        uint16_t list;
        int16_t maxSlot;
        int16_t top;
        int16_t bottom;
    };
    const Row rows[] = {
        {"the score's list", 0, 4, 1, 4},
        {"staff set 1", kSet1, 2, 4, 2},
        {"staff set 2", kSet2, 2, 3, 1},
        {"a staff set without staves", kSet2 + 1, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        TaviRegion region;
        const EREGION points = Points(row.list, 1, 1, 0, 1, 1, kEnd);
        region.Init(&points);
        EXPECT_EQ(region.MaxPossibleSlot(), row.maxSlot);
        EXPECT_EQ(region.BotListInst(), row.bottom);
        // A staff set without staves has no top or bottom to match, so its row checks the zero
        // answers and that staff 9 does not match.
        if (row.top != 0) {
            EXPECT_TRUE(region.DoesInstMatchTopBotPlaceHolder(row.top, -1));
            EXPECT_TRUE(region.DoesInstMatchTopBotPlaceHolder(row.bottom, -2));
            EXPECT_FALSE(region.DoesInstMatchTopBotPlaceHolder(row.top, -3));
        }
        EXPECT_FALSE(region.DoesInstMatchTopBotPlaceHolder(9, -1));
    }
}

// The start slot may be greater than the end slot. Membership then covers the slots between the
// two in either direction, here 1 to 3, so code that loops from start to end must not assume
// ascending order.
TEST_F(RegionTest, SlotRangesMayRunUpwards) {
    TaviRegion region;
    const EREGION points = Points(0, 3, 1, 0, 1, 1, kEnd);
    region.Init(&points);
    for (const auto& [slot, valid] : {std::pair{0, false}, {1, true}, {2, true}, {3, true}, {4, false}})
        EXPECT_EQ(bool(region.SlotIsValid(int16_t(slot))), valid) << "slot " << slot;
    EXPECT_TRUE(region.ContainsInstBeatLocation(2, 1, 10, 0));
    EXPECT_FALSE(region.ContainsInstBeatLocation(4, 1, 10, 0));
    // A slot outside the range is refused. Slot 0 asks for the region's own start slot, which is 3
    // in this upward range and not the lowest slot, 1.
    EXPECT_FALSE(region.MoveFirstMeas(4));
    EXPECT_TRUE(region.MoveFirstMeas(0)); // the start slot
    EXPECT_EQ(region.IterSlot(), 3);
}

TEST_F(RegionTest, SingleSlotsAndWholeLists) {
    TaviRegion region = Span(1, 0, 2, kEnd);
    EXPECT_TRUE(region.SetToSingleSlot(3));
    EXPECT_EQ(Slots(region), "0/3-0/3");
    // List 0 has four slots. The refused call leaves the region on slot 3, so a caller can go on
    // using the old extent after a false answer.
    EXPECT_FALSE(region.SetToSingleSlot(5)); // no staff there
    EXPECT_EQ(Slots(region), "0/3-0/3");

    // The cache is filled from list 0 just before the list changes. If it were kept, slot 1 would
    // still answer staff 1 below instead of staff 3, the first staff of set 2.
    region.InstCacheCreate();
    region.MaximizeVertical(kSet2);
    EXPECT_EQ(Slots(region), "65501/1-65501/2");
    EXPECT_EQ(region.InstCacheSize(), 0u);
    EXPECT_EQ(region.Slot2Inst(1), 3);
    region.SetToEntireIUList(0);
    EXPECT_EQ(Slots(region), "0/1-0/4");
    EXPECT_EQ(Span(region), "1:0-2:end"); // lists change slots, never measures
}

TEST_F(RegionTest, LastScrollViewSlotIsTheEndStaffsSlotInTheScoresList) {
    struct Row {
        uint16_t list;
        int16_t endSlot;
        int16_t scrollSlot;
    };
    // The end slot is first turned into a staff through the region's own list, then looked up in
    // list 0. Slot 1 of set 1 is staff 4, hence 4; slot 2 of set 2 is staff 1, hence 1; slot 3 of
    // set 2 holds no staff, hence 0.
    for (const Row& row : {Row{0, 3, 3}, Row{kSet1, 1, 4}, Row{kSet2, 2, 1}, Row{kSet2, 3, 0}}) {
        TaviRegion region;
        const EREGION points = Points(row.list, 1, 1, 0, row.endSlot, 1, kEnd);
        region.Init(&points);
        EXPECT_EQ(region.LastScrollViewSlot(), row.scrollSlot) << row.list << "/" << row.endSlot;
    }
}

// The part has its own list 0 with staves 3 and 4. The part must be current when the region is
// built, since that is when the region takes its view. Staff 3 is then slot 1, and staff 1, which
// the part's list lacks, has no slot.
TEST_F(RegionTest, ARegionOfAPartViewMapsTheSlotsOfThatView) {
    const int16_t part = Host::Get().AddPart(document_, "Low");
    ASSERT_TRUE(simhost::SetStaffList(document_, 0, {3, 4}, part));
    ASSERT_TRUE(Host::Get().SetCurrentPart(document_, part));
    TaviRegion region(0, 1);
    EXPECT_EQ(Slots(region), "0/1-0/2");
    EXPECT_EQ(region.Slot2Inst(1), 3);
    EXPECT_EQ(region.Inst2Slot(4), 2);
    EXPECT_EQ(region.Inst2Slot(1), 0);
    EXPECT_EQ(region.PartID(), part);
}

TEST_F(RegionTest, TheStaffCacheAnswersWithoutTheHost) {
    TaviRegion region = Span(1, 0, 1, kEnd);
    region.InstCacheCreate();
    ASSERT_EQ(region.InstCacheSize(), 4u);
    ASSERT_TRUE(simhost::SetStaffList(document_, 0, {4, 3})); // the host changes behind the cache
    // Clearing the log makes the count below cover just the lookups that follow, not the calls
    // that set up the test.
    Host::Get().ClearCallLog();
    EXPECT_EQ(region.Slot2Inst(4), 4);
    // A slot beyond the cached list is answered with 0 from the cache itself; a miss does not fall
    // through to the host.
    EXPECT_EQ(region.Slot2Inst(5), 0);
    EXPECT_EQ(region.Inst2Slot(2), 2);
    EXPECT_EQ(region.MaxPossibleSlot(), 4);
    EXPECT_EQ(Host::Get().CallCount("FX_SlotToInst") + Host::Get().CallCount("FX_InstToSlot"), 0u);
    region.InstCacheDispose();
    // Disposing of the cache brings the changed list into view: staff 4 now sits in slot 1 and
    // there are two slots.
    EXPECT_EQ(region.Slot2Inst(1), 4);
    EXPECT_EQ(region.MaxPossibleSlot(), 2);
}

// ---- Iterator ----

TEST_F(RegionTest, TheIteratorKeepsTheOffsetOfEachMeasureFromTheStartPoint) {
    TaviRegion region = Span(2, 480, 5, kEnd);
    ASSERT_TRUE(region.MoveFirstMeas(1));
    std::vector<std::pair<int, int>> walked; // measure, offset
    // MoveFirstMeas already stands on measure 2, so the body must run before the first
    // MoveNextMeas or that measure would be skipped.
    do
        walked.emplace_back(region.IterMeasure(), region.IterOffset());
    while (region.MoveNextMeas());
    const std::vector<std::pair<int, int>> expected = {{2, -480}, {3, 2592}, {4, 4640}, {5, 8736}};
    EXPECT_EQ(walked, expected);
    // Stepping past the last measure ends the iterator and zeroes its slot, measure and offset. A
    // further step answers false and does not start over.
    EXPECT_FALSE(region.IterValid());
    EXPECT_EQ(region.IterSlot(), 0);
    EXPECT_EQ(region.IterMeasure(), 0);
    EXPECT_EQ(region.IterOffset(), 0);
    EXPECT_FALSE(region.MoveNextMeas());
}

// Positions count from the start point, and a measure owns those from its offset up to the one
// before the next offset: 2591 is still measure 2, 2592 is measure 3. The region ends at 8736 +
// 3072 = 11808, which is the first position not found. Position -1 is refused even though measure
// 2 begins before the start point.
TEST_F(RegionTest, MoveToDuraPosFindsTheMeasureOfADurationPosition) {
    struct Row {
        fourbyte position;
        bool found;
        int16_t measure;
        fourbyte offset;
    };
    const Row rows[] = {
        {0, true, 2, -480},    {2591, true, 2, -480}, {2592, true, 3, 2592},  {4639, true, 3, 2592},
        {4640, true, 4, 4640}, {8736, true, 5, 8736}, {11807, true, 5, 8736}, {11808, false, 0, 0},
        {-1, false, 0, 0},     {100, true, 2, -480},
    };
    TaviRegion region = Span(2, 480, 5, kEnd);
    for (const Row& row : rows) {
        // A row that finds nothing leaves the iterator ended, so it has to be started again before
        // the next move.
        region.MoveFirstMeas(1);
        region.MoveToDuraPos(8736); // from a later measure: earlier positions restart the walk
        EXPECT_EQ(bool(region.MoveToDuraPos(row.position)), row.found) << row.position;
        EXPECT_EQ(region.IterMeasure(), row.measure) << row.position;
        EXPECT_EQ(region.IterOffset(), row.offset) << row.position;
    }
    region.InitNull();
    EXPECT_FALSE(region.MoveToDuraPos(0)); // needs a started iterator
}

// ---- Durations ----

TEST_F(RegionTest, SelectedDurationsCountInclusiveEndsAndMixedMeasureLengths) {
    struct Row {
        const char* sentence;
        TaviRegion region;
        std::vector<fourbyte> perMeasure; // measures 1 to 6
        fourbyte total;
    };
    const Row rows[] = {
        {"one whole measure", Span(1, 0, 1, kEnd), {4096, 0, 0, 0, 0, 0}, 4096},
        {"one measure, 256 to 511", Span(1, 256, 1, 511), {256, 0, 0, 0, 0, 0}, 256},
        {"one measure, from 1000 to its end", Span(4, 1000, 4, kEnd), {0, 0, 0, 3096, 0, 0}, 3096},
        {"from 480 of a 3/4 to 1023 of a 4/4", Span(2, 480, 4, 1023), {0, 2592, 2048, 1024, 0, 0}, 5664},
        {"whole measures 2 to 5", Span(2, 0, 5, kEnd), {0, 3072, 2048, 4096, 3072, 0}, 12288},
        {"an end before the start in one measure", Span(3, 500, 3, 100), {0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        std::vector<fourbyte> perMeasure;
        // Asking for all measures of the document also covers those outside the region, which must
        // count as 0.
        for (int16_t measure = 1; measure <= kMeasures; ++measure)
            perMeasure.push_back(row.region.SelectedDuraOfMeas(measure));
        EXPECT_EQ(perMeasure, row.perMeasure);
        EXPECT_EQ(row.region.SelectedDura(), row.total);
    }

    TaviRegion region = Span(2, 480, 4, 1023);
    // The current measure is the iterator's, so without a started iterator the answer is 0. One
    // step on from measure 2 it is measure 3, which is wholly selected.
    EXPECT_EQ(region.SelectedDuraOfCurrMeas(), 0); // no iterator
    region.MoveFirstMeas(1);
    region.MoveNextMeas();
    EXPECT_EQ(region.SelectedDuraOfCurrMeas(), 2048);
}

TEST_F(RegionTest, StartEndAndNextPositions) {
    const TaviRegion finite = Span(2, 480, 3, 479);
    const TaviRegion lastEdu = Span(2, 480, 3, 2047);
    const TaviRegion open = Span(2, 480, 3, kEnd);
    EXPECT_EQ(finite.StartDuraOfMeas(2), 480);
    EXPECT_EQ(finite.StartDuraOfMeas(3), 0);
    // Measure 2 is not the last one, so the selection runs to its end whatever the region's end
    // position is.
    EXPECT_EQ(finite.EndDuraOfMeas(2, 1), kEnd);
    EXPECT_EQ(finite.EndDuraOfMeas(3, 0), 479);
    // With 1 as the second argument the answer is the position after the last selected EDU, 480
    // instead of 479. The open end is a marker and not a position, so the line below expects it
    // back without the added EDU.
    EXPECT_EQ(finite.EndDuraOfMeas(3, 1), 480);
    EXPECT_EQ(open.EndDuraOfMeas(3, 1), kEnd);
    // The next position is the first one after the selection, counted in the end measure. For an
    // open end it is the measure's duration, so 2047 and the open end both give 2048 in measure 3.
    EXPECT_EQ(finite.NextDuraPos(), 480);
    EXPECT_EQ(lastEdu.NextDuraPos(), 2048);
    EXPECT_EQ(open.NextDuraPos(), 2048);
}

// A measure is full when the selection starts at 0 and reaches its last EDU, which is its duration
// less one. In measure 4 an end at 4095 is enough and 4094 is not.
TEST_F(RegionTest, FullMeasuresAreCoveredFromZeroToTheirDuration) {
    struct Row {
        const char* sentence;
        TaviRegion region;
        std::vector<bool> full; // measures 1 to 6
    };
    const Row rows[] = {
        {"starting inside measure 2", Span(2, 480, 4, 4095), {false, false, true, true, false, false}},
        {"ending one EDU short", Span(2, 0, 4, 4094), {false, true, true, false, false, false}},
        {"ending at the end of the measure", Span(2, 0, 4, kEnd), {false, true, true, true, false, false}},
        {"one measure to its last EDU", Span(5, 0, 5, 3071), {false, false, false, false, true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        std::vector<bool> full;
        for (int16_t measure = 1; measure <= kMeasures; ++measure)
            full.push_back(row.region.IsFullMeasureSelected(measure));
        EXPECT_EQ(full, row.full);
    }
}

// The point takes the region's start position in the start measure and 0 in a later one. The list
// comes from the region and the slot from the caller, so slot 2 is kept although the region starts
// at slot 1.
TEST_F(RegionTest, MusicPointsOfAMeasureAtASlot) {
    TaviRegion region;
    const EREGION points = Points(kSet1, 1, 2, 480, 2, 4, kEnd);
    region.Init(&points);
    const EMUSICPOINT first = region.MusicPointOfMeasAtSlot(2, 2);
    const EMUSICPOINT later = region.MusicPointOfMeasAtSlot(3, 2);
    EXPECT_EQ(first.iuList, kSet1);
    EXPECT_EQ(first.slot, 2);
    EXPECT_EQ(Text(first), "2:480");
    EXPECT_EQ(later.iuList, kSet1);
    EXPECT_EQ(later.slot, 2);
    EXPECT_EQ(Text(later), "3:0");
}

// An end at 479 simply becomes 480. An end at 2047 or an open end in measure 3 uses up the measure
// and moves to position 0 of measure 4. Measure 6 has no successor, so there 4095 becomes 4096 and
// an open end stays open.
TEST_F(RegionTest, AddingAnEduToTheEndMovesIntoTheNextMeasureWhenTheDocumentHasOne) {
    struct Row {
        TaviRegion region;
        const char* after;
    };
    const Row rows[] = {
        {Span(3, 0, 3, 479), "3:0-3:480"},   {Span(3, 0, 3, 2047), "3:0-4:0"},   {Span(3, 0, 3, kEnd), "3:0-4:0"},
        {Span(6, 0, 6, 4095), "6:0-6:4096"}, {Span(6, 0, 6, kEnd), "6:0-6:end"},
    };
    // Each row is copied because the call changes its region.
    for (Row row : rows) {
        const std::string before = Span(row.region);
        row.region.AddEDUToEndAndExtendIfNeeded();
        EXPECT_EQ(Span(row.region), row.after) << before;
    }
}

TEST_F(RegionTest, TheFirstPositionStaysInsideTheStartMeasureOnTheStaff) {
    struct Row {
        const char* sentence;
        TaviRegion region;
        fourbyte position;
        int16_t staff;
        fourbyte limit;
        const char* span;
    };
    const Row rows[] = {
        {"inside the 3/4", Span(2, 0, 4, kEnd), 1000, 1, 3072, "2:1000-4:end"},
        {"past the staff's own 3/8", Span(2, 0, 4, kEnd), 2000, 2, 1536, "2:0-4:end"},
        {"inside the staff's own 3/8", Span(2, 0, 4, kEnd), 1535, 2, 1536, "2:1535-4:end"},
        {"one measure: not past its end position", Span(3, 0, 3, 1000), 1500, 1, 1000, "3:0-3:1000"},
        {"one measure: before its end position", Span(3, 0, 3, 1000), 500, 1, 1000, "3:500-3:1000"},
        {"one measure: at its end position", Span(3, 0, 3, 1000), 1000, 1, 1000, "3:0-3:1000"},
        {"at the end of the staff's own 3/8", Span(2, 0, 4, kEnd), 1536, 2, 1536, "2:0-4:end"},
        {"a measure the document lacks", Span(9, 0, 9, kEnd), 10, 1, 0, "9:0-9:end"},
    };
    for (Row row : rows) {
        SCOPED_TRACE(row.sentence);
        // The answer is the limit that the position must stay below: the start measure's duration
        // on that staff, or the region's end position when the region is one measure with an
        // earlier end. At or past the limit the start does not move, but the limit is still
        // returned. Staff 2 lasts 1536 in measure 2, so 1535 is taken and 1536 is not. A measure
        // that does not load gives 0, which refuses the position.
        EXPECT_EQ(row.region.SetFirstDuraPos(row.position, row.staff), row.limit);
        EXPECT_EQ(Span(row.region), row.span);
    }
    EXPECT_EQ(Tavi::pException, nullptr); // a measure that does not load is no error
}

TEST_F(RegionTest, TheDurationCacheAnswersForTheMeasuresItHolds) {
    TaviRegion region = Span(2, 0, 3, kEnd);
    region.DuraCacheCreate();
    ASSERT_EQ(region.DuraCacheSize(), 2u);
    PutMeasure(document_, 2, 2, 1024); // the host changes behind the cache
    PutMeasure(document_, 4, 2, 1024);
    Host::Get().ClearCallLog();
    EXPECT_EQ(region.DuraOfMeas(2), 3072);
    EXPECT_EQ(region.DuraOfMeas(3), 2048);
    // The count is checked before measures 4 and 1 are asked for, because those are not in the
    // cache and do go to the host.
    EXPECT_EQ(Host::Get().CallCount("FX_GetMeasureDuration"), 0u);
    EXPECT_EQ(region.DuraOfMeas(4), 2048); // not cached: the host
    EXPECT_EQ(region.DuraOfMeas(1), 4096);
    region.DuraCacheDispose();
    // Without the cache the host's new value for measure 2 appears: two beats of 1024.
    EXPECT_EQ(region.DuraOfMeas(2), 2048);
}

// ---- Layers ----

TEST_F(RegionTest, SingleLayerModeTakesOnlyLayersTheHostHas) {
    TaviRegion region = Span(1, 0, 1, kEnd);
    region.SetSingleLayer(2);
    EXPECT_TRUE(region.IsSingleLayer());
    EXPECT_EQ(region.SingleLayer(), 2);
    region.SetSingleLayer(4); // one past the last layer
    region.SetSingleLayer(-1);
    EXPECT_EQ(region.SingleLayer(), 2);
    region.SetSingleLayer(0);
    EXPECT_EQ(region.SingleLayer(), 0);
    region.SetMultiLayer();
    EXPECT_FALSE(region.IsSingleLayer());
}

// ---- The current document ----

TEST_F(RegionTest, WorkInTheRegionsDocumentPutsTheCurrentOneBack) {
    TaviRegion region = Span(2, 480, 4, kEnd);              // of document_
    const int16_t other = Host::Get().NewDocument("Other"); // one staff, one short measure
    Host::Get().SetScoreSize(other, 1, 1);
    PutMeasure(other, 1, 1, 1024);
    struct Row {
        const char* sentence;
        std::function<void(TaviRegion&)> work;
    };
    const Row rows[] = {
        {"slots and staves",
         [](TaviRegion& r) {
             EXPECT_EQ(r.MaxPossibleSlot(), 4);
             EXPECT_EQ(r.Slot2Inst(3), 3);
             EXPECT_EQ(r.Inst2Slot(4), 4);
             EXPECT_EQ(r.BotListInst(), 4);
         }},
        {"durations",
         [](TaviRegion& r) {
             EXPECT_EQ(r.DuraOfMeas(3), 2048);
             // The three terms are the rest of measure 2 after 480, all of measure 3 and all of
             // measure 4.
             EXPECT_EQ(r.SelectedDura(), 2592 + 2048 + 4096);
             EXPECT_EQ(r.NextDuraPos(), 4096);
             EXPECT_TRUE(r.IsFullMeasureSelected(3));
         }},
        {"the iterator",
         [](TaviRegion& r) {
             r.MoveFirstMeas(1);
             EXPECT_TRUE(r.MoveToDuraPos(4640));
             EXPECT_EQ(r.IterMeasure(), 4);
         }},
        {"caches",
         [](TaviRegion& r) {
             r.InstCacheCreate();
             r.DuraCacheCreate();
             EXPECT_EQ(r.InstCacheSize(), 4u);
             EXPECT_EQ(r.DuraOfMeas(2), 3072);
             r.CacheDispose();
         }},
        {"lists",
         [](TaviRegion& r) {
             // The region is shared by all rows, so calls that change its list or its end work on
             // a copy; the last row still relies on the original extent.
             TaviRegion copy = r;
             copy.MaximizeVertical(kSet1);
             EXPECT_EQ(Slots(copy), "65500/1-65500/2");
             EXPECT_EQ(copy.LastScrollViewSlot(), 2);
             copy.ChangeToIUList(0);
             // Slots 1 to 2 of staff set 1 are staves 4 and 2, which become slots 4 and 2 of list
             // 0, a range that runs upwards.
             EXPECT_EQ(Slots(copy), "0/4-0/2");
         }},
        {"extending the end",
         [](TaviRegion& r) {
             TaviRegion copy = r;
             copy.AddEDUToEndAndExtendIfNeeded();
             // The move into measure 5 depends on the region's own document having that measure;
             // the current document ends after measure 1.
             EXPECT_EQ(Span(copy), "2:480-5:0");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        row.work(region);
        EXPECT_EQ(Host::Get().CurrentDocument(), other);
    }
}

} // namespace
