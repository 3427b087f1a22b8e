// TaviRegion: comparisons, adjacency, trimming, normalizing and moving regions, scrolling.
#include "RegionFixture.h"

#include "simhost/Scrolling.h"

using namespace region_test;

namespace {

// Checks the region arithmetic against a small score whose measures have different lengths: 4096
// EDU in measure 1, 3072 in measure 2 and 2048 in measure 3. Most tests walk a table of rows: a
// region is built with Span or Points, one operation runs on it, and the result is read back as
// text such as "2:480-4:end". A region belongs to the document that was current when it was built,
// so tests with two scores depend on the order of NewScore, Span and SetCurrentDocument. A refused
// operation must leave the region as it was, which the tests check beside the answer.
TEST_F(RegionTest, RegionsOfDifferentDocumentsNeverCompare) {
    const TaviRegion here = Span(1, 0, 6, kEnd);
    NewScore("Other");
    const TaviRegion there = Span(1, 0, 6, kEnd);
    TaviRegion trimmed = here;
    EXPECT_FALSE(here.ValidRegionForComparison(there));
    EXPECT_FALSE(here == there);
    EXPECT_FALSE(here.ContainsRegion(there, 1));
    EXPECT_FALSE(here.OverlapsRegion(there));
    EXPECT_FALSE(here.LeftAdjacentRegion(there, 1));
    EXPECT_FALSE(here.RightAdjacentRegion(there, 1));
    EXPECT_FALSE(trimmed.TrimToRegion(there));
    EXPECT_TRUE(trimmed == here);
}

TEST_F(RegionTest, EqualityComparesEveryFieldOfBothPoints) {
    const TaviRegion region = Span(2, 480, 4, kEnd);
    EXPECT_TRUE(region == Span(2, 480, 4, kEnd));
    // The comparison takes the stored numbers, so an end marked kEnd never equals a finite
    // position, however close to the barline that lies.
    EXPECT_FALSE(region == Span(2, 480, 4, 4095));
    TaviRegion otherSlots = region;
    otherSlots.end.slot = 3;
    EXPECT_FALSE(region == otherSlots);
    TaviRegion otherList = region;
    otherList.start.iuList = kSet1;
    EXPECT_FALSE(region == otherList);
}

TEST_F(RegionTest, ContainmentAndOverlapUseInclusiveEnds) {
    // The flag passed to ContainsRegion decides whether an inner end one EDU past the outer end
    // still counts, so each row states both answers.
    struct Row {
        const char* sentence;
        TaviRegion outer;
        TaviRegion inner;
        bool containsInclusive;
        bool containsExclusive;
        bool overlaps;
    };
    // A finite end of 2047 is the last EDU of the 2/4 measure 3, yet it does not hold an inner
    // kEnd: no measure length is looked up here. Overlap needs a shared EDU, so 479 followed by
    // 480 only touches, while 480 on both sides overlaps.
    const Row rows[] = {
        {"ending at 479 holds an end of 480 only inclusively", Span(2, 0, 3, 479), Span(2, 100, 3, 480), true, false,
         true},
        {"equal regions", Span(2, 0, 3, 479), Span(2, 0, 3, 479), true, true, true},
        {"an end of the measure holds any end in it", Span(2, 0, 3, kEnd), Span(3, 0, 3, kEnd), true, true, true},
        {"a finite end does not hold the end of the measure", Span(2, 0, 3, 2047), Span(3, 0, 3, kEnd), false, false,
         true},
        {"starting earlier is not held", Span(2, 480, 3, kEnd), Span(2, 479, 3, 0), false, false, true},
        {"ending in a later measure is not held", Span(2, 0, 3, kEnd), Span(2, 0, 4, 0), false, false, true},
        {"touching: the EDU after an inclusive end", Span(2, 0, 3, 479), Span(3, 480, 4, 0), false, false, false},
        {"sharing one EDU", Span(2, 0, 3, 480), Span(3, 480, 4, 0), false, false, true},
        {"the next measure after an end of the measure", Span(2, 0, 3, kEnd), Span(4, 0, 4, 10), false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(bool(row.outer.ContainsRegion(row.inner, 1)), row.containsInclusive);
        EXPECT_EQ(bool(row.outer.ContainsRegion(row.inner, 0)), row.containsExclusive);
        EXPECT_EQ(bool(row.outer.OverlapsRegion(row.inner)), row.overlaps);
        // Overlap has to give the same answer from either side, unlike containment, so it is asked
        // again with the roles swapped.
        EXPECT_EQ(bool(row.inner.OverlapsRegion(row.outer)), row.overlaps);
    }
}

TEST_F(RegionTest, BeatLocationsInsideTheRegion) {
    const TaviRegion region = Span(2, 480, 4, 1023);
    struct Row {
        int16_t measure;
        fourbyte position;
        bool inclusive;
        bool exclusive;
    };
    // With the inclusive flag one EDU past the end is accepted, so 4:1024 is inside and 4:1025 is
    // not. Position 5000 in measure 3 counts as inside although that measure has only 2048 EDU:
    // positions are compared only in the first and last measure of the region.
    const Row rows[] = {
        {2, 479, false, false}, {2, 480, true, true},    {3, 5000, true, true}, {4, 1023, true, true},
        {4, 1024, true, false}, {4, 1025, false, false}, {5, 0, false, false},  {1, 4000, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(bool(region.ContainsBeatLocation(row.measure, row.position, 1)), row.inclusive)
            << row.measure << ":" << row.position;
        EXPECT_EQ(bool(region.ContainsBeatLocation(row.measure, row.position, 0)), row.exclusive)
            << row.measure << ":" << row.position;
    }
    // Slot 2 is the last slot of the region and measure 3 lies between its ends, so both the slot
    // test and the beat test pass.
    EXPECT_TRUE(region.ContainsInstBeatLocation(2, 3, 0, 0));
    EXPECT_FALSE(region.ContainsInstBeatLocation(3, 3, 0, 0)); // slot 3 is outside slots 1-2
}

// Staff 2 has its own 3/8 (1536 EDU) in the 3/4 measure 2: its last EDU there is 1535, not 3071.
TEST_F(RegionTest, AdjacencyTakesTheMeasureLengthOnTheStaff) {
    // The staff is part of each row because the same two regions can touch on one staff and leave
    // a gap on another.
    struct Row {
        const char* sentence;
        TaviRegion self;
        TaviRegion other;
        int16_t staff;
        bool left;
    };
    // Left adjacency asks for another region that starts earlier and leaves no gap before this
    // start. Before 3:0 that means ending at 2:3071 on staff 1 but at 2:1535 on staff 2. Overlap
    // is accepted as well, while a region with the same start is not, since it adds nothing on the
    // left.
    const Row rows[] = {
        {"ending at the last EDU of the measure before", Span(3, 0, 4, 0), Span(1, 0, 2, 3071), 1, true},
        {"on the staff with its own time", Span(3, 0, 4, 0), Span(1, 0, 2, 1535), 2, true},
        {"short of the last EDU on the score's time", Span(3, 0, 4, 0), Span(1, 0, 2, 1535), 1, false},
        {"ending at the end of the measure before", Span(3, 0, 4, 0), Span(1, 0, 2, kEnd), 1, true},
        {"ending at the EDU before the start", Span(3, 480, 4, 0), Span(1, 0, 3, 479), 1, true},
        {"ending two EDU before the start", Span(3, 480, 4, 0), Span(1, 0, 3, 478), 1, false},
        {"overlapping from the left", Span(3, 480, 4, 0), Span(1, 0, 3, 1000), 1, true},
        {"starting at the same point", Span(3, 480, 4, 0), Span(3, 480, 4, 0), 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(bool(row.self.LeftAdjacentRegion(row.other, row.staff)), row.left);
    }

    struct RightRow {
        const char* sentence;
        TaviRegion self;
        TaviRegion other;
        int16_t staff;
        bool right;
    };
    // This mirrors the left side: the other region must reach past this end and start no later
    // than the EDU after it. After 2:1535 that is 2:1536 on staff 1, but already 3:0 on staff 2,
    // where measure 2 is over. A region that ends together with this one adds nothing on the
    // right.
    const RightRow rightRows[] = {
        {"starting at the next measure after the last EDU", Span(1, 0, 2, 3071), Span(3, 0, 4, 0), 1, true},
        {"after the staff's own last EDU", Span(1, 0, 2, 1535), Span(3, 0, 4, 0), 2, true},
        {"a gap on the score's time", Span(1, 0, 2, 1535), Span(3, 0, 4, 0), 1, false},
        {"at the EDU after a finite end", Span(1, 0, 2, 1535), Span(2, 1536, 4, 0), 1, true},
        {"after an end of the measure", Span(1, 0, 2, kEnd), Span(3, 0, 4, 0), 1, true},
        {"ending with this region", Span(1, 0, 2, kEnd), Span(2, 0, 2, kEnd), 1, false},
    };
    for (const RightRow& row : rightRows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(bool(row.self.RightAdjacentRegion(row.other, row.staff)), row.right);
    }
}

TEST_F(RegionTest, TrimmingToARegionKeepsTheSharedSpanAndTheSlots) {
    TaviRegion region;
    // Slots 3-4 differ from the slots 1-2 that Span gives the other regions, so a trim that copied
    // slots along with the times would show.
    const EREGION points = Points(0, 3, 2, 480, 4, 5, 1000);
    region.Init(&points);
    EXPECT_TRUE(region.TrimToRegion(Span(1, 0, 4, kEnd)));
    EXPECT_EQ(Span(region), "2:480-4:end");
    EXPECT_EQ(Slots(region), "0/3-0/4");
    // Trimming takes the later start and the earlier end: 2:480-4:end against 3:100-6:end leaves
    // 3:100-4:end.
    EXPECT_TRUE(region.TrimToRegion(Span(3, 100, 6, kEnd)));
    EXPECT_EQ(Span(region), "3:100-4:end");

    // Regions that do not overlap: nothing to keep, the region stays as it was.
    EXPECT_FALSE(region.TrimToRegion(Span(5, 0, 6, kEnd)));
    // This region ends at 3:99, one EDU before the start at 3:100, the closest it can come without
    // sharing anything.
    EXPECT_FALSE(region.TrimToRegion(Span(1, 0, 3, 99)));
    EXPECT_EQ(Span(region), "3:100-4:end");
}

TEST_F(RegionTest, TrimmingToTheRemaindersOutsideAnotherRegion) {
    struct Row {
        const char* sentence;
        TaviRegion other;
        bool left;
        const char* leftSpan;
        bool right;
        const char* rightSpan;
    };
    // The left remainder ends just before the other start: 4:0 gives 3:end and 4:512 gives 4:511.
    // The right remainder starts just after the other end: 3:1000 gives 3:1001, but 3:2047 is the
    // last EDU of the 2/4 and gives 4:0. Where the other region covers that side there is no
    // remainder, and the span stays whole.
    const Row rows[] = {
        {"another region from the start of measure 4", Span(4, 0, 6, kEnd), true, "1:0-3:end", false, "1:0-6:end"},
        {"another region from inside measure 4", Span(4, 512, 6, kEnd), true, "1:0-4:511", false, "1:0-6:end"},
        {"another region up to the end of measure 3", Span(1, 0, 3, kEnd), false, "1:0-6:end", true, "4:0-6:end"},
        {"another region up to inside measure 3", Span(1, 0, 3, 1000), false, "1:0-6:end", true, "3:1001-6:end"},
        {"another region up to the last EDU of measure 3", Span(1, 0, 3, 2047), false, "1:0-6:end", true, "4:0-6:end"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        TaviRegion left = Span(1, 0, 6, kEnd);
        TaviRegion right = left;
        EXPECT_EQ(bool(left.TrimToLeftRemainder(row.other, 1)), row.left);
        EXPECT_EQ(Span(left), row.leftSpan);
        EXPECT_EQ(bool(right.TrimToRightRemainder(row.other, 1)), row.right);
        EXPECT_EQ(Span(right), row.rightSpan);
    }
    // Without an overlap there is nothing to cut off, so both calls refuse even though the whole
    // region lies to the left of the other.
    TaviRegion apart = Span(1, 0, 2, kEnd);
    EXPECT_FALSE(apart.TrimToLeftRemainder(Span(4, 0, 6, kEnd), 1));
    EXPECT_FALSE(apart.TrimToRightRemainder(Span(4, 0, 6, kEnd), 1));
    EXPECT_EQ(Span(apart), "1:0-2:end");
}

TEST_F(RegionTest, NormalizingMovesAPointIntoTheMeasureWhereItFalls) {
    struct Row {
        const char* sentence;
        int16_t measure;
        fourbyte position;
        bool allowAtEnd;
        bool stepBack;
        bool ok;
        const char* normalized;
    };
    // Going forward, the length of each measure left is taken off: 7268 from measure 1 is 7268 -
    // 4096 - 3072 = 100 in measure 3. Going back, the length of each measure entered is added:
    // -3072 from measure 4 gives -1024 in measure 3 and then 2048 in measure 2. A refused point
    // keeps its values, and stepping back cannot help a measure that does not exist.
    const Row rows[] = {
        {"inside its measure", 2, 100, false, false, true, "2:100"},
        {"the end of the measure", 2, kEnd, false, false, true, "2:end"},
        {"one and a half 4/4 measures: half of the next, a 3/4", 1, 6144, false, false, true, "2:2048"},
        {"across two measures of different lengths", 1, 4096 + 3072 + 100, false, false, true, "3:100"},
        {"at the duration, not allowed", 1, 4096, false, false, true, "2:0"},
        {"at the duration, allowed", 1, 4096, true, false, true, "1:4096"},
        {"negative: into the 4/4 before", 2, -1024, false, false, true, "1:3072"},
        {"negative: takes the length of the 3/4 it enters, not of the 2/4 it leaves", 3, -1024, false, false, true,
         "2:2048"},
        {"negative across two measures", 4, -2048 - 1024, false, false, true, "2:2048"},
        {"past the last measure", 6, 4096 + 100, false, false, false, "6:4196"},
        {"past the last measure, stepping back", 6, 4096 + 100, false, true, true, "6:4095"},
        {"before measure 1", 1, -5, false, false, false, "1:-5"},
        {"before measure 1, stepping back", 1, -5, false, true, true, "1:0"},
        {"a measure the document lacks", 9, 0, false, true, false, "9:0"},
    };
    // The points under test are passed in separately, and this region's own start and end play no
    // part in the expected results. Being const, it also shows that NormalizeEndpoint leaves the
    // region alone.
    const TaviRegion region = Span(1, 0, 1, kEnd);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // NormalizeEndpoint rewrites its argument, so a fresh point is built for each row.
        EMUSICPOINT point{0, 1, row.measure, row.position};
        EXPECT_EQ(bool(region.NormalizeEndpoint(point, row.allowAtEnd, row.stepBack)), row.ok);
        EXPECT_EQ(Text(point), row.normalized);
    }
}

TEST_F(RegionTest, NormalizeStoresBothPointsOnlyWhenBothFallInTheDocument) {
    TaviRegion region = Span(1, 5000, 2, 4000);
    EXPECT_TRUE(region.Normalize(0, 0, 0));
    // The start is 5000 - 4096 = 904 in measure 2 and the end is 4000 - 3072 = 928 in measure 3.
    EXPECT_EQ(Span(region), "2:904-3:928");
    TaviRegion overflowing = Span(1, 5000, 6, 5000);
    EXPECT_FALSE(overflowing.Normalize(0, 0, 0));
    // The start alone could have moved to 2:904. It must not be stored when the end fails, or the
    // region would be left half normalized.
    EXPECT_EQ(Span(overflowing), "1:5000-6:5000");
    // The last argument lets a point beyond the document step back to its last EDU, here 6:4095.
    EXPECT_TRUE(overflowing.Normalize(0, 0, 1));
    EXPECT_EQ(Span(overflowing), "2:904-6:4095");
}

TEST_F(RegionTest, ShiftingByADurationKeepsTheLengthAcrossMeasuresOfDifferentLengths) {
    struct Row {
        const char* sentence;
        TaviRegion region;
        fourbyte d;
        bool ok;
        const char* shifted;
    };
    // Both ends move by the same number of EDU, and an end at kEnd is first read as the last EDU
    // of its measure. For 1:0-1:end moved by 4096 the end is 4095 + 4096 = 8191, and 8191 - 4096 -
    // 3072 = 1023 in measure 3. A shift of zero leaves kEnd in place. In the last row the sum
    // would exceed a 32-bit position, so it has to be refused before it wraps.
    const Row rows[] = {
        {"a quarter later", Span(1, 0, 1, 2047), 1024, true, "1:1024-1:3071"},
        {"into the next measure", Span(1, 3072, 2, 1023), 1024, true, "2:0-2:2047"},
        {"a whole measure counts its end as its last EDU", Span(1, 0, 1, kEnd), 4096, true, "2:0-3:1023"},
        {"backwards", Span(3, 0, 3, 1023), -1024, true, "2:2048-2:3071"},
        {"nothing", Span(1, 0, 1, kEnd), 0, true, "1:0-1:end"},
        {"past the document's end", Span(6, 0, 6, kEnd), 100, false, "6:0-6:end"},
        {"before the document's start", Span(1, 100, 1, 200), -200, false, "1:100-1:200"},
        {"beyond what a position holds", Span(1, 100, 1, 200), 0x7FFFFFF0, false, "1:100-1:200"},
    };
    // Each row is copied because ShiftByDura changes the region in place and the table is const.
    for (Row row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(bool(row.region.ShiftByDura(row.d, 0)), row.ok);
        EXPECT_EQ(Span(row.region), row.shifted);
    }
}

TEST_F(RegionTest, ShiftingToAnotherRegionsIteratorMovesDocumentSlotsAndStart) {
    TaviRegion moved = Span(1, 0, 1, kEnd); // slots 1-2 of this document, 4096 EDU
    // Both caches are filled from the old document and slots. The shift has to empty them, or
    // later lookups would answer for music the region no longer covers.
    moved.InstCacheCreate();
    moved.DuraCacheCreate();

    const int16_t other = NewScore("Other");
    TaviRegion target;
    // The iterator starts at slot 1, measure 2, and one step takes it to measure 3. That place,
    // and not the target's own start, decides where the moved region goes.
    const EREGION points = Points(kSet2, 1, 2, 0, 2, 6, kEnd);
    target.Init(&points);
    ASSERT_TRUE(target.MoveFirstMeas(1));
    ASSERT_TRUE(target.MoveNextMeas()); // slot 1, measure 3
    // Making the first document current again lets the last check show that the shift puts back
    // whichever document was current.
    Host::Get().SetCurrentDocument(document_);

    // From 3:512 there are 2048 - 512 = 1536 EDU left in measure 3, so 4096 - 1536 = 2560 fall
    // into measure 4, whose last covered EDU is 2559.
    EXPECT_TRUE(moved.ShiftRegionToStartAt(target, 512, 0));
    EXPECT_EQ(moved.GetDocumentID(), other);
    EXPECT_EQ(Slots(moved), "65501/1-65501/2");
    EXPECT_EQ(Span(moved), "3:512-4:2559"); // 4096 EDU from 512 of a 2/4
    EXPECT_EQ(moved.InstCacheSize(), 0u);
    EXPECT_EQ(moved.DuraCacheSize(), 0u);
    EXPECT_EQ(Host::Get().CurrentDocument(), document_);
}

TEST_F(RegionTest, AShiftedStartStaysAtTheEndOfItsMeasureOnlyWhenTheOldStartWasThere) {
    TaviRegion target = Span(3, 0, 6, kEnd);
    ASSERT_TRUE(target.MoveFirstMeas(1)); // slot 1, measure 3 (2048 EDU)
    struct Row {
        const char* sentence;
        TaviRegion region; // 1024 EDU either way
        std::string shifted;
    };
    // Position 2048 in measure 3 is both its end and the start of measure 4. The old start settles
    // which is meant: 4096 equals the length of measure 1, so that start stays at a barline end,
    // while a start at 0 is carried on to 4:0.
    const Row rows[] = {
        {"a start at the end of its measure stays at the end", Span(1, 4096, 2, 1023), "3:2048-4:1023"},
        {"a start inside its measure moves on to the next", Span(1, 0, 1, 1023), "4:0-4:1023"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        TaviRegion region = row.region;
        EXPECT_TRUE(region.ShiftRegionToStartAt(target, 2048, 0));
        EXPECT_EQ(Span(region), row.shifted);
    }
}

TEST_F(RegionTest, AFailedShiftLeavesTheRegionAsItWas) {
    const TaviRegion original = Span(1, 0, 2, kEnd); // 7168 EDU on slots 1-2
    TaviRegion target = Span(1, 0, 6, kEnd);
    target.end.slot = 4;
    struct Row {
        const char* sentence;
        int16_t iteratorSlot; // 0: no iterator
        int16_t iteratorSteps;
    };
    // The region needs two slots, so starting at slot 4 would need a fifth, which the target does
    // not have. Five steps lead from measure 1 to measure 6, where 7168 EDU do not fit into the
    // 4096 that are left.
    const Row rows[] = {
        {"the other region's iterator is not started", 0, 0},
        {"the slots run past the other region's list", 4, 0},
        {"the end falls past the document", 1, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // The iterator is cleared first, so that a row does not inherit the place where the row
        // before it stopped.
        target.InitNull();
        if (row.iteratorSlot != 0) {
            ASSERT_TRUE(target.MoveFirstMeas(row.iteratorSlot));
        }
        for (int step = 0; step < row.iteratorSteps; ++step)
            ASSERT_TRUE(target.MoveNextMeas());
        TaviRegion region = original;
        EXPECT_FALSE(region.ShiftRegionToStartAt(target, 0, 0));
        EXPECT_TRUE(region == original);
    }
    // With stepBack the end that runs past the document stops at its last EDU.
    TaviRegion region = original;
    // This relies on the last row of the table having left the iterator at slot 1, measure 6.
    // Reordering the rows would change the expected span.
    EXPECT_TRUE(region.ShiftRegionToStartAt(target, 0, 1));
    EXPECT_EQ(Span(region), "6:0-6:4095");
}

TEST_F(RegionTest, AFailedShiftOntoAnotherDocumentKeepsTheRegionsOwnDocument) {
    const TaviRegion original = Span(1, 0, 2, kEnd); // 7168 EDU
    const int16_t other = NewScore("Other");
    TaviRegion target = Span(6, 0, 6, kEnd); // the other document's last measure
    ASSERT_EQ(target.GetDocumentID(), other);
    ASSERT_TRUE(target.MoveFirstMeas(1));
    Host::Get().SetCurrentDocument(document_);
    TaviRegion region = original;
    // Taking over the target's document and then failing on the length would leave a region with
    // old points in the wrong score, so the document is checked on its own as well.
    EXPECT_FALSE(region.ShiftRegionToStartAt(target, 0, 0)) << "the end would fall past the document";
    EXPECT_EQ(region.GetDocumentID(), document_);
    EXPECT_TRUE(region == original);
}

TEST_F(RegionTest, TheWholeDocumentRunsFromTheFirstToTheLastMeasureAndStaff) {
    struct Row {
        const char* sentence;
        EREGION points;
        bool whole;
    };
    // The positions are compared as stored: ending at 4095 covers the same music as kEnd in
    // measure 6, but does not count as the whole document.
    const Row rows[] = {
        {"every staff and measure", Points(0, 1, 1, 0, 4, 6, kEnd), true},
        {"a staff left below", Points(0, 1, 1, 0, 3, 6, kEnd), false},
        {"a measure left after", Points(0, 1, 1, 0, 4, 5, kEnd), false},
        {"ending at the last EDU, not the end", Points(0, 1, 1, 0, 4, 6, 4095), false},
        {"starting after position 0", Points(0, 1, 1, 1, 4, 6, kEnd), false},
        {"starting at slot 2", Points(0, 2, 1, 0, 4, 6, kEnd), false},
        {"a staff set holding every staff", Points(kSet1, 1, 1, 0, 4, 6, kEnd), false},
    };
    // The set holds all four staves, so its row can fail only because the region uses a staff set
    // instead of the score's own list.
    ASSERT_TRUE(simhost::SetStaffList(document_, kSet1, {1, 2, 3, 4}));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        TaviRegion region;
        region.Init(&row.points);
        EXPECT_EQ(bool(region.IsWholeDocument()), row.whole);
    }
}

TEST_F(RegionTest, ScrollingShowsTheStartAndCanSelectTheRegion) {
    TaviRegion region;
    const EREGION points = Points(kSet1, 2, 3, 0, 2, 4, kEnd); // staff 2
    region.Init(&points);
    // The new score becomes current, so ScrollInView has to reach the region's document by itself
    // and then return to this one.
    const int16_t other = NewScore("Other");
    struct Row {
        bool pageView;
        bool select;
        size_t scrolls;
    };
    // The first case is page view without selecting and takes one scroll call. The second is the
    // other view with selecting and takes two. Both must end at staff 2, measure 3.
    for (const Row& row : {Row{true, false, 1}, Row{false, true, 2}}) {
        simhost::ViewState view;
        view.pageView = row.pageView;
        Host::Get().SetViewState(document_, view);
        // The selection and the call log are cleared for each case, so that what is found
        // afterwards comes from this one call.
        Host::Get().SetSelection(document_, nullptr);
        Host::Get().ClearCallLog();
        region.ScrollInView(row.select);
        EXPECT_EQ(Host::Get().CallCount("FX_ScrollTo"), row.scrolls);
        EXPECT_EQ(simhost::ScrolledTo(document_), (simhost::ScrollTarget{2, 3}));
        EXPECT_EQ(Host::Get().Selection(document_).has_value(), row.select);
        EXPECT_EQ(Host::Get().CurrentDocument(), other);
    }
    const std::optional<EREGION> selected = Host::Get().Selection(document_);
    ASSERT_TRUE(selected.has_value());
    // The cast picks out the plain EREGION part of the region, because the class holds more than
    // the host's selection does. The bytes must match exactly, staff list included.
    EXPECT_EQ(std::memcmp(&*selected, static_cast<const EREGION*>(&region), sizeof(EREGION)), 0);
}

} // namespace
