// TaviRegion: the frames of a region, its frame cache, the entry at a position and the walk over
// its entries.
#include "RegionFixture.h"
#include "testsupport/ScoreBuilder.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "simhost/Frames.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"

#include <climits>
#include <map>

using namespace region_test;

namespace {

// Checks how a region reaches the music inside it: by walking entries, by looking one up at a
// duration position, through its frame cache, and by measuring noteheads. The fixture stores a few
// frames in different layers, and the tests compare entries by a short text of measure, staff,
// layer and global position. Frames are either shared from the region's cache or loaded and owned
// by the pointer that receives them, and the teardown checks that none stays alive. Several tests
// make a second document current, to show that a region works on its own document and leaves the
// current one alone.
EXENTRY Entry(int16_t duration, uint32_t flags = kEntryNote) {
    return (flags & kEntryNote) ? testsupport::Note(duration, {2}, flags) : testsupport::Rest(duration, flags);
}

// Music of the fixture score:
//   staff 1, measure 2 (3/4), layer 0: three quarters, then a grace eighth before measure 3
//   staff 2, measure 2 (its own 3/8), layer 0: three eighths (global 0, 1024, 2048)
//   staff 1, measure 3 (2/4), layer 1: a half note
//   staff 3, measure 2, layer 0: a whole-measure rest
class RegionEntriesTest : public RegionTest {
protected:
    // The base class has to run first, because it creates the document that the entries are stored
    // in.
    void SetUp() override {
        RegionTest::SetUp();
        const EXENTRY quarter = Entry(1024), eighth = Entry(512);
        ASSERT_TRUE(
            simhost::PutEntries(document_, 1, 2, 0, {quarter, quarter, quarter, Entry(512, kEntryNote | kEntryGrace)}));
        // Three eighths fill the staff's own 3/8 of 1536 EDU. Global positions are stretched to
        // the 3072 EDU of the 3/4 measure, so an eighth of 512 counts as 1024.
        ASSERT_TRUE(simhost::PutEntries(document_, 2, 2, 0, {eighth, eighth, eighth}));
        ASSERT_TRUE(simhost::PutEntries(document_, 1, 3, 1, {Entry(2048)}));
        // Without kEntryNote in the flags, Entry builds a rest; 3072 EDU fill the 3/4 measure.
        ASSERT_TRUE(simhost::PutEntries(document_, 3, 2, 0, {Entry(3072, 0)}));
    }

    // The regions and frame pointers local to a test body are already destroyed here, so a frame
    // still counted has lost its owner.
    void TearDown() override {
        EXPECT_EQ(simhost::LiveFrames(), 0u) << "a frame was never freed";
        RegionTest::TearDown();
    }

    // "measure/staff/layer/global position" of an entry.
    static std::string Where(const TaviEntryPtr& entry) {
        const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
        if (!entry.IsValid() || !frame) return "null";
        const int16_t measure = frame->measure, staff = frame->staff, layer = frame->layer;
        return std::to_string(measure) + "/" + std::to_string(staff) + "/" + std::to_string(layer) + "/" +
               std::to_string(entry.GetGlobalEllDur());
    }

    // Collects the entries in the order of the walk. The callback returns true to go on, and each
    // entry must point to the very region object that the callback receives.
    static std::vector<std::string> Walk(TaviRegion& region) {
        std::vector<std::string> visited;
        region.IterateEntries([&](TaviEntryPtr& entry, twobyte&, TaviRegion& walked) {
            EXPECT_EQ(entry.GetRegion(), &walked);
            visited.push_back(Where(entry));
            return true;
        });
        return visited;
    }
};

TEST_F(RegionEntriesTest, TheWalkVisitsMeasuresThenSlotsThenLayersInsideTheRegion) {
    TaviRegion region;
    // The start position counts only in measure 2 and the end position only in measure 3, so the
    // half note at position 0 of measure 3 is inside.
    const EREGION points = Points(0, 1, 2, 1024, 3, 3, kEnd);
    region.Init(&points);
    // The new score becomes current, so the walk has to switch to the region's document for its
    // work and switch back afterwards.
    const int16_t other = NewScore("Other");
    // Staff 3's rest at position 0 lies before the start.
    EXPECT_EQ(Walk(region), std::vector<std::string>(
                                {"2/1/0/1024", "2/1/0/2048", "2/1/0/3072", "2/2/0/1024", "2/2/0/2048", "3/1/1/0"}));
    EXPECT_EQ(Host::Get().CurrentDocument(), other);

    region.SetSingleLayer(1);
    EXPECT_EQ(Walk(region), std::vector<std::string>({"3/1/1/0"}));

    // Slots 2-3 in staff set 2 (staves 3, 1) from measure 2 position 0 up to 1023.
    const EREGION set2 = Points(kSet2, 1, 2, 0, 2, 2, 1023);
    // Slot 1 of this set is staff 3 and slot 2 is staff 1, so the rest comes before the quarter.
    // The end at 1023 shuts out the quarter at 1024.
    region.Init(&set2);
    EXPECT_EQ(Walk(region), std::vector<std::string>({"2/3/0/0", "2/1/0/0"}));
}

TEST_F(RegionEntriesTest, ACallbackThatStopsEndsTheWalkAndItsChangedFrameIsSaved) {
    for (const bool markChanged : {false, true}) {
        SCOPED_TRACE(markChanged ? "changed" : "not marked changed");
        TaviRegion region = Span(2, 0, 3, kEnd);
        int calls = 0;
        // The offset is written in both rounds, but only the round that sets the changed flag may
        // find it in the stored entries. Returning false stops the walk after this entry, and the
        // frame must still be saved on the way out.
        region.IterateEntries([&](TaviEntryPtr& entry, twobyte& changed, TaviRegion&) {
            ++calls;
            entry.GetEntry()->hOffset = 77;
            changed = markChanged ? 1 : 0;
            return false;
        });
        EXPECT_EQ(calls, 1);
        const auto stored = simhost::StoredEntries(document_, 1, 2, 0);
        ASSERT_TRUE(stored.has_value());
        ASSERT_EQ(stored->size(), 4u);
        EXPECT_EQ((*stored)[0].hOffset, markChanged ? 77 : 0);
        EXPECT_EQ((*stored)[1].hOffset, 0);
    }
}

TEST_F(RegionEntriesTest, OnlyFramesWithAChangeAreSaved) {
    TaviRegion region = Span(2, 0, 2, kEnd);
    // The fixture has already made calls to the host, so the log is emptied to count only those of
    // the walk.
    Host::Get().ClearCallLog();
    region.IterateEntries([](TaviEntryPtr& entry, twobyte& changed, TaviRegion&) {
        if (entry.GetTGFPtr().GetTGF()->staff == 2) {
            entry.GetEntry()->hOffset = 5;
            changed = 1;
        }
        return true;
    });
    // Staff 2 has three changed entries in one frame, which makes one save; the frame of staff 1
    // is visited without a change and is not saved.
    EXPECT_EQ(Host::Get().CallCount("FX_SaveTGF"), 1u);
    EXPECT_EQ((*simhost::StoredEntries(document_, 2, 2, 0))[2].hOffset, 5);
}

TEST_F(RegionEntriesTest, TheFrameCacheHoldsOneOwnedFramePerCellLayer) {
    TaviRegion region = Span(2, 0, 3, kEnd); // 2 measures x 2 slots x 4 layers
    ASSERT_TRUE(region.CacheCreate());
    // The count includes the cell layers without music. They keep their place in the cache, so
    // that an index can be computed, but hold no frame.
    EXPECT_EQ(region.TGFCacheCount(), 16u);
    EXPECT_EQ(region.TGFCacheSize(), 16);
    EXPECT_EQ(region.InstCacheSize(), 4u);
    EXPECT_EQ(region.DuraCacheSize(), 2u);
    EXPECT_EQ(simhost::LiveFrames(), 3u); // cells with music: (2, 1, 0), (2, 2, 0), (3, 1, 1)

    // Frames handed out share the cached ones: no load, no ownership.
    Host::Get().ClearCallLog();
    ASSERT_TRUE(region.MoveFirstMeas(1));
    const TaviTGFPtr frame = region.CurrTGF(0, 0);
    ASSERT_NE(frame.GetTGF(), nullptr);
    EXPECT_EQ(frame.GetOwns(), 0);
    EXPECT_EQ(region.TGFIndex(frame), 0);
    EXPECT_EQ(region.CurrTGF(2, 0).GetTGF(), nullptr); // no frame in layer 2
    region.MoveNextMeas();
    const TaviTGFPtr later = region.CurrTGF(1, 0);
    ASSERT_NE(later.GetTGF(), nullptr);
    // Measure comes first, then slot, then layer. Measure 3 is the second measure and skips 2
    // slots x 4 layers = 8 places, slot 1 adds 0 and layer 1 adds 1, which gives 9.
    EXPECT_EQ(region.TGFIndex(later), 2 * 4 + 0 * 4 + 1);
    EXPECT_EQ(Host::Get().CallCount("FX_LoadTGF"), 0u);

    // A new extent drops every cache (and frees the frames).
    const EREGION points = Points(0, 1, 4, 0, 1, 4, kEnd);
    // The two frame pointers above do not own their frames, so they must not be read after this
    // call.
    region.Init(&points);
    EXPECT_EQ(region.TGFCacheCount(), 0u);
    EXPECT_EQ(simhost::LiveFrames(), 0u);
}

TEST_F(RegionEntriesTest, TheCacheIndexCountsSlotsFromTheLowerSlot) {
    TaviRegion region;
    // The start slot is greater than the end slot, so an index counted from the start slot would
    // go below 0 for slot 1.
    const EREGION points = Points(0, 2, 2, 0, 1, 3, kEnd); // slots run upwards: 2 to 1
    region.Init(&points);
    ASSERT_TRUE(region.TGFCacheCreate());
    EXPECT_EQ(region.TGFCacheSize(), 16);
    EXPECT_EQ(region.TGFCacheIndex(2, 1, 0), 0);
    EXPECT_EQ(region.TGFCacheIndex(2, 2, 0), 4);
    // One measure on is 8, one slot above the lower one is 4, and layer 3 adds 3: 15, the last of
    // the 16 places.
    EXPECT_EQ(region.TGFCacheIndex(3, 2, 3), 15);
    for (int16_t slot : {int16_t(1), int16_t(2)}) {
        ASSERT_TRUE(region.MoveFirstMeas(slot));
        const TaviTGFPtr frame = region.CurrTGF(0, 0);
        ASSERT_NE(frame.GetTGF(), nullptr) << "slot " << slot;
        // The index found from a frame must agree with the one computed from measure, slot and
        // layer.
        EXPECT_EQ(region.TGFIndex(frame), region.TGFCacheIndex(2, slot, 0));
    }
}

TEST_F(RegionEntriesTest, InSingleLayerModeTheCacheHoldsOneFramePerCell) {
    TaviRegion region = Span(2, 0, 3, kEnd);
    region.SetSingleLayer(1);
    ASSERT_TRUE(region.TGFCacheCreate());
    EXPECT_EQ(region.TGFCacheCount(), 4u);
    EXPECT_EQ(simhost::LiveFrames(), 1u); // only (3, 1, 1)
    // With a single layer the layer adds nothing to the index: one measure on is 2 places and one
    // slot on is 1, so 3.
    EXPECT_EQ(region.TGFCacheIndex(3, 2, 1), 3);

    // A frame of another layer, list or document has no place in it.
    const TaviTGFPtr layer0(1, 2, 0, 0);
    EXPECT_EQ(region.TGFIndex(layer0), -1);
    const TaviTGFPtr layer1(1, 3, 1, 0);
    // Measure 3 on slot 1 is 1 x 2 + 0 = 2. The frame was loaded separately, so the place is found
    // from its measure, staff and layer and not from its address.
    EXPECT_EQ(region.TGFIndex(layer1), 2);
    const TaviTGFPtr outside(1, 4, 1, 0);
    EXPECT_EQ(region.TGFIndex(outside), -1);

    // Another layer, or all layers, drop the frames cached for this one.
    region.SetSingleLayer(1);
    // Choosing the layer that is already set keeps the cache; only a real change drops it.
    EXPECT_EQ(region.TGFCacheCount(), 4u);
    region.SetSingleLayer(0);
    EXPECT_EQ(region.TGFCacheCount(), 0u);
    region.TGFCacheCreate();
    region.SetMultiLayer();
    EXPECT_EQ(region.TGFCacheCount(), 0u);
}

TEST_F(RegionEntriesTest, AFrameTheHostRefusesLeavesNoCacheAtAll) {
    TaviRegion region = Span(2, 0, 3, kEnd);
    Host::Get().FailCall("FX_LoadTGF", 0, 2);
    // Creation is all or nothing: after one refused load there is neither a partly filled cache
    // nor a live frame.
    EXPECT_FALSE(region.TGFCacheCreate());
    EXPECT_EQ(region.TGFCacheCount(), 0u);
    EXPECT_EQ(simhost::LiveFrames(), 0u);
}

TEST_F(RegionEntriesTest, WithoutACacheFramesAreLoadedAndOwned) {
    TaviRegion region = Span(2, 0, 3, kEnd);
    // The current frame depends on the iterator's slot and measure, so there is none before the
    // first MoveFirstMeas.
    EXPECT_EQ(region.CurrTGF(0, 0).GetTGF(), nullptr); // no iterator
    ASSERT_TRUE(region.MoveFirstMeas(1));
    {
        const TaviTGFPtr frame = region.CurrTGF(0, 0);
        ASSERT_NE(frame.GetTGF(), nullptr);
        EXPECT_EQ(frame.GetOwns(), 1);
        // The grace note counts as an entry: three quarters and one grace make 4.
        EXPECT_EQ(frame.EntryCount(), 4);
    }
    // The cell has no frame in layer 1: nothing is asked of the host.
    Host::Get().ClearCallLog();
    EXPECT_EQ(region.CurrTGF(1, 0).GetTGF(), nullptr);
    EXPECT_EQ(Host::Get().CallCount("FX_LoadTGF"), 0u);
    region.SetSingleLayer(0);
    EXPECT_NE(region.CurrTGF(3, 0).GetTGF(), nullptr); // the region's layer wins
}

TEST_F(RegionEntriesTest, EntryAtFindsTheEntryAtADurationPosition) {
    TaviRegion region = Span(2, 480, 3, kEnd);
    struct Row {
        const char* sentence;
        fourbyte offset;
        fourbyte graceOffset;
        twobyte layer;
        const char* found;
    };
    // Offsets count from the region's start, at 480 in measure 2. Offset 1024 - 480 = 544 is the
    // second quarter, and 3072 - 480 = 2592 uses up measure 2 and lands on position 0 of measure
    // 3. With a grace offset of -512 the same place gives the grace eighth stored at the end of
    // measure 2. Another 2048 reaches the end of measure 3, where the region stops.
    const Row rows[] = {
        {"a quarter in the first measure", 1024 - 480, TaviTGFPtr::kAnyGraceOffset, 0, "2/1/0/1024"},
        {"no entry starts there", 1000 - 480, TaviTGFPtr::kAnyGraceOffset, 0, "null"},
        {"the half note of layer 1 in the second measure", 3072 - 480, TaviTGFPtr::kAnyGraceOffset, 1, "3/1/1/0"},
        {"a grace note before the second measure's first beat", 3072 - 480, -512, 0, "2/1/0/3072"},
        {"past the region", 3072 - 480 + 2048, TaviTGFPtr::kAnyGraceOffset, 0, "null"},
    };
    const int16_t other = NewScore("Other");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // Puts the iterator back on slot 1 of the first measure, so that no row depends on the
        // lookup before it.
        ASSERT_TRUE(region.MoveFirstMeas(1));
        const TaviEntryPtr entry = region.EntryAt(row.offset, row.graceOffset, row.layer, 0, 0);
        EXPECT_EQ(Where(entry), row.found);
        if (entry.IsValid()) {
            // The entry refers to this region object itself, not to a copy.
            EXPECT_EQ(entry.GetRegion(), &region);
        }
        EXPECT_EQ(Host::Get().CurrentDocument(), other);
    }
}

TEST_F(RegionEntriesTest, EntryAtOnlyInTheRegionRefusesEntriesPastItsEnd) {
    TaviRegion region = Span(2, 0, 2, 1023);
    ASSERT_TRUE(region.MoveFirstMeas(1));
    // With the last argument at 0, the region's start only anchors the offset, and an entry beyond
    // its end at 1023 is still found. With 1 the same lookup gives a null entry.
    EXPECT_EQ(Where(region.EntryAt(2048, TaviTGFPtr::kAnyGraceOffset, 0, 0, 0)), "2/1/0/2048");
    ASSERT_TRUE(region.MoveFirstMeas(1));
    EXPECT_EQ(Where(region.EntryAt(2048, TaviTGFPtr::kAnyGraceOffset, 0, 0, 1)), "null");
    ASSERT_TRUE(region.MoveFirstMeas(1));
    EXPECT_EQ(Where(region.EntryAt(0, TaviTGFPtr::kAnyGraceOffset, 0, 0, 1)), "2/1/0/0");
}

TEST_F(RegionEntriesTest, ContainsEntryChecksDocumentSlotsMeasuresAndPositions) {
    const TaviTGFPtr staff1(1, 2, 0, 0);
    const TaviTGFPtr staff3(3, 2, 0, 0);
    struct Row {
        const char* sentence;
        TaviRegion region;
        twobyte slot; // entry slot in staff 1's frame of measure 2
        bool contained;
        bool ignoringSlots;
    };
    // Entry slot 1 is the quarter at 1024. Both ends of the region count, so an end at 1024 keeps
    // it, while an end at 1023 or a start at 1025 does not. Slot 3 is the grace note at 3072,
    // which an end of kEnd still covers.
    const Row rows[] = {
        {"inside", Span(2, 0, 2, kEnd), 1, true, true},
        {"before the start position", Span(2, 1025, 2, kEnd), 1, false, false},
        {"at the end position", Span(2, 0, 2, 1024), 1, true, true},
        {"after the end position", Span(2, 0, 2, 1023), 1, false, false},
        {"a later measure", Span(3, 0, 3, kEnd), 0, false, false},
        {"the grace note at the measure's end", Span(2, 0, 2, kEnd), 3, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(bool(row.region.ContainsEntry(staff1.Entry(row.slot), 0)), row.contained);
        // The second argument lifts only the check of the slots; measure and positions still
        // decide.
        EXPECT_EQ(bool(row.region.ContainsEntry(staff1.Entry(row.slot), 1)), row.ignoringSlots);
    }
    const TaviRegion slots12 = Span(2, 0, 2, kEnd);
    EXPECT_FALSE(slots12.ContainsEntry(staff3.Entry(0), 0)); // slot 3
    EXPECT_TRUE(slots12.ContainsEntry(staff3.Entry(0), 1));
    EXPECT_FALSE(slots12.ContainsEntry(TaviEntryPtr(), 1));

    NewScore("Other");
    // This region is made while the other score is current and so belongs to it. The same measures
    // in another document do not contain the entry, even with slots ignored.
    const TaviRegion elsewhere = Span(2, 0, 2, kEnd);
    EXPECT_FALSE(elsewhere.ContainsEntry(staff1.Entry(1), 1));
}

TEST_F(RegionEntriesTest, ARegionAtAnEntryAndShiftingToAnEntry) {
    const TaviTGFPtr staff2(2, 2, 0, 0);
    const TaviEntryPtr entry = staff2.Entry(1); // global 1024 in measure 2
    NewScore("Other");
    // Staff 2 is the second staff of this set, so the region lies on slot 2, with both ends at the
    // entry. It takes the document from the entry, not the current one.
    const TaviRegion at(entry, kSet1);
    EXPECT_EQ(at.GetDocumentID(), document_);
    EXPECT_EQ(Slots(at), "65500/2-65500/2");
    EXPECT_EQ(Span(at), "2:1024-2:1024");

    TaviRegion moved = Span(1, 0, 1, kEnd); // of Other, slots 1-2, 4096 EDU
    // The shift keeps the number of slots and the length. Slots 1-2 become 2-3, as the entry is on
    // slot 2 of list 0. Of the 4096 EDU, 3072 - 1024 = 2048 fit into measure 2 and the other 2048
    // fill measure 3, whose last position is 2047.
    EXPECT_TRUE(moved.ShiftRegionToStartAt(entry, 0, 0));
    EXPECT_EQ(moved.GetDocumentID(), document_);
    EXPECT_EQ(Slots(moved), "0/2-0/3");
    EXPECT_EQ(Span(moved), "2:1024-3:2047"); // 2048 EDU left of the 3/4 and the whole 2/4
    TaviRegion notThere = Span(1, 0, 1, kEnd);
    EXPECT_FALSE(notThere.ShiftRegionToStartAt(staff2.Entry(0), kSet2, 0)); // staff 2 is not in set 2
}

// ---- The rectangle of the noteheads ----

// Each entry of measure 2 (slots 1-4) is given a note rectangle and, through two listed notes, an
// actual notehead rectangle that reaches up only to its own top (the third quarter's note
// rectangle reaches far higher than its noteheads). Staff 4 holds a hidden note: no metrics.
class RegionNoteheadRectangle : public RegionEntriesTest {
protected:
    struct Placed {
        ERECT note;       // the note rectangle
        int32_t headsTop; // the top of the actual notehead rectangle
    };
    // The entries must be stored before Place runs, because it looks up their entry numbers.
    void SetUp() override {
        RegionEntriesTest::SetUp();
        ASSERT_TRUE(simhost::PutEntries(document_, 4, 2, 0, {Entry(3072, kEntryNote | kEntryHidden)}));
        ASSERT_TRUE(simhost::UpdateLayout(document_));
        const std::vector<Placed> staff1 = {
            {{100, 50, 130, 20}, 40}, {{200, 60, 230, 30}, 55}, {{300, 500, 330, 40}, 60}, {{380, 45, 395, 25}, 45}};
        const std::vector<Placed> staff2 = {
            {{90, -100, 120, -130}, -110}, {{190, -90, 220, -120}, -95}, {{290, -80, 320, -140}, -85}};
        Place(1, staff1);
        Place(2, staff2);
        Place(3, {{{50, -200, 400, -260}, -200}});
        simhost::SetMeasureMetricsHook([](int16_t, int16_t, EMeasureMetrics& metrics) { metrics.scale18 = 10000; });
        simhost::SetEntryMetricsHook([this](int16_t, int16_t, uint32_t number, EEntryMetrics2014& metrics) {
            const auto found = placed_.find(number);
            // The hidden note on staff 4 is not in the map, so its metrics stay untouched.
            if (found == placed_.end()) return;
            const Placed& at = found->second;
            // Stem up (its rectangle rises above the noteheads); the lowest listed note's centre
            // half a notehead (12) above the bottom, the highest one's 12 below the heads' top.
            metrics.head.noteRect = at.note;
            metrics.head.stemRect = {at.note.right, at.note.top + 100, at.note.right + 2, at.note.bottom + 10};
            metrics.head.noteCount = 2;
            metrics.notes[0].vertical = at.note.bottom + 12;
            // For the third quarter of staff 1 this is 60 - 12 = 48. Half a notehead added back
            // gives the top of 60 that the tests expect, not the 500 of its note rectangle.
            metrics.notes[1].vertical = at.headsTop - 12;
        });
    }
    // The entry hook holds a pointer to this fixture, so it must be removed before the fixture
    // goes away.
    void TearDown() override {
        simhost::ResetMetrics();
        RegionEntriesTest::TearDown();
    }
    // Pairs the rectangles with the stored entries in order, so there must be exactly one for each
    // entry of layer 0 in measure 2.
    void Place(int16_t staff, const std::vector<Placed>& rects) {
        const auto stored = simhost::StoredEntries(document_, staff, 2, 0);
        ASSERT_TRUE(stored.has_value());
        ASSERT_EQ(stored->size(), rects.size());
        for (size_t i = 0; i < rects.size(); ++i) {
            const uint32_t number = (*stored)[i].entryNumber; // packed: copied before use as a key
            placed_[number] = rects[i];
        }
    }
    // Inside this class the name hides the Text for music points in region_test.
    static std::string Text(const ERECT& rect) {
        const int32_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
        return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
               std::to_string(bottom);
    }

    std::map<uint32_t, Placed> placed_;
};

TEST_F(RegionNoteheadRectangle, TheRectangleHoldsTheNoteheadsOfTheEntriesTheFilterKeeps) {
    // Left and bottom start at the greatest value, top and right at the smallest, so that the
    // first rectangle replaces all four. Vertical values grow upwards, hence top is a maximum.
    // This start value is what the caller gets when no entry counts.
    const std::string insideOut = std::to_string(INT32_MAX) + " " + std::to_string(INT32_MIN) + " " +
                                  std::to_string(INT32_MIN) + " " + std::to_string(INT32_MAX);
    struct Row {
        const char* sentence;
        int16_t firstSlot, lastSlot;
        TaviRegion::EntryFilter filter;
        bool found;
        std::string rect; // left top right bottom
    };
    // A filter returns true to pass over an entry. For staff 2 the top is -85, from the noteheads,
    // although a note rectangle reaches -80. In the first row the rest supplies left 50, right 400
    // and bottom -260.
    const Row rows[] = {
        {"every entry, the rest's rectangle included", 1, 4, nullptr, true, "50 60 400 -260"},
        {"rests passed over", 1, 4, [](const TaviEntryPtr& entry) { return entry.IsRest(); }, true, "90 60 395 -140"},
        {"only staff 2", 1, 4, [](const TaviEntryPtr& entry) { return entry.GetTGFPtr().GetTGF()->staff != 2; }, true,
         "90 -85 320 -140"},
        {"the filter passes over everything", 1, 4, [](const TaviEntryPtr&) { return true; }, false, insideOut},
        {"only an entry without metrics", 4, 4, nullptr, false, insideOut},
    };
    for (const Row& row : rows) {
        TaviRegion region;
        const EREGION points = Points(0, row.firstSlot, 2, 0, row.lastSlot, 2, kEnd);
        region.Init(&points);
        // Starts with other values, to show that the rectangle is overwritten even when nothing is
        // found.
        ERECT rect{1, 2, 3, 4};
        EXPECT_EQ(region.CalcMaxNoteEntryRectangle(row.filter, rect), row.found ? 1 : 0) << row.sentence;
        EXPECT_EQ(Text(rect), row.rect) << row.sentence;
    }
}

TEST_F(RegionNoteheadRectangle, TheQueryLeavesTheRegionAndTheCurrentDocumentAsTheyWere) {
    TaviRegion region = Span(2, 0, 2, kEnd);
    // Puts the iterator on the second slot, so that a query that moved it without restoring it
    // would show.
    ASSERT_TRUE(region.MoveFirstMeas(2));
    const int16_t other = NewScore("Other");
    ERECT rect{};
    EXPECT_TRUE(region.CalcMaxNoteEntryRectangle(nullptr, rect));
    EXPECT_EQ(Host::Get().CurrentDocument(), other);
    EXPECT_EQ(region.IterSlot(), 2);
    EXPECT_EQ(region.IterMeasure(), 2);
    EXPECT_EQ(Text(rect), "90 60 395 -140");
}

} // namespace
