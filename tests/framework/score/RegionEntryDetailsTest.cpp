// A region's cached frames put the details of the entries inside the region into a record cache.
#include "RegionFixture.h"
#include "testsupport/ScoreBuilder.h"

#include "entries/TaviEntryDetailKinds.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTuplet.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviPartView.h"
#include "simhost/Frames.h"

using namespace region_test;

namespace {

EXENTRY Quarter() {
    return testsupport::Note(1024, {2});
}

class RegionEntryDetailsTest : public RegionTest {
protected:
    // A tuplet told apart by its number on every entry of staff 1 and 2 in measure 1 (four quarters each).
    void SetUp() override {
        RegionTest::SetUp();
        for (int16_t staff = 1; staff <= 2; ++staff) {
            ASSERT_TRUE(simhost::PutEntries(document_, staff, 1, 0, {Quarter(), Quarter(), Quarter(), Quarter()}));
            TaviTGFPtr frame(staff, 1, 0, document_);
            for (twobyte slot = 0; slot < 4; ++slot) {
                TaviEntryPtr entry = frame.Entry(slot);
                TaviTuplet tuplet(entry, -1);
                tuplet.number = twobyte(10 * staff + slot);
                tuplet.unit = 256;
                tuplet.referenceNumber = tuplet.number; // 1:1, so that the entries keep their places
                tuplet.referenceUnit = 256;
                ASSERT_TRUE(tuplet.Commit(entry));
            }
            ASSERT_TRUE(frame.SaveTGF());
        }
    }
    // The tuplet number of the entry as its cached copy reads it; 0 when none was cached.
    static twobyte CachedTuplet(TaviEnigmaCache& cache, twobyte staff, twobyte slot) {
        TaviTGFPtr frame(staff, 1, 0, 0);
        TaviEntryPtr entry = frame.Entry(slot);
        entry.SetCache(&cache);
        TaviTuplet tuplet(entry, 0);
        return tuplet.Load() ? tuplet.number : twobyte(0);
    }
};

TEST_F(RegionEntryDetailsTest, OnlyEntriesInsideTheRegionAreCached) {
    // Staff 1 from the second beat to the third, all layers.
    TaviRegion region;
    const EREGION points = Points(0, 1, 1, 1024, 1, 1, 2048);
    region.Init(&points);
    ASSERT_TRUE(region.CacheCreate());
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document_), 0)};
    ASSERT_TRUE(region.TGFCacheEntryDetails(TaviEntryDetailKind::kTuplets, cache));

    const struct {
        twobyte staff, slot, cached;
    } rows[] = {
        {1, 0, 0},  // before the start position
        {1, 1, 11}, // at the start
        {1, 2, 12}, // at the end, which counts
        {1, 3, 0},  // after the end
        {2, 1, 0},  // another staff
    };
    for (const auto& row : rows)
        EXPECT_EQ(CachedTuplet(cache, row.staff, row.slot), row.cached)
            << "staff " << row.staff << " slot " << row.slot;
}

TEST_F(RegionEntryDetailsTest, NothingIsCachedWithoutCachedFramesOrWithoutKinds) {
    TaviRegion region = Span(1, 0, 1, kEnd);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document_), 0)};
    EXPECT_FALSE(region.TGFCacheEntryDetails(TaviEntryDetailKind::kTuplets, cache)) << "no frames cached yet";
    ASSERT_TRUE(region.CacheCreate());
    EXPECT_TRUE(region.TGFCacheEntryDetails(TaviEntryDetailKind::kArticulations, cache));
    EXPECT_EQ(CachedTuplet(cache, 1, 0), 0) << "a kind outside the mask";
    ASSERT_TRUE(region.TGFCacheEntryDetails(TaviEntryDetailKind::kTuplets, cache));
    EXPECT_EQ(CachedTuplet(cache, 2, 3), 23);
}

} // namespace
