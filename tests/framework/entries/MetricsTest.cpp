// Entry and measure metrics: what the host is asked and what is cached, staves the page view does
// not show, metrics forced for empty measures and taken over from multimeasure rests, and the
// geometry derived from given metrics.
#include "EntryFixture.h"
#include "testsupport/DocumentDiff.h"

#include "entries/TaviEntryMetrics.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/tags.h"
#include "records/TaviMetricsCache.h"
#include "records/TaviPseudoPref.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"
#include "simhost/StaffLists.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Metrics pass through two places with shared state: the simulated host, whose answers the tests
// bend with hooks and whose calls they count, and TaviMetricsCache, which may answer without
// asking the host. A test that changes a hook or the document therefore has to empty the cache
// before it asks again.
class MetricsTest : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        simhost::ResetMetrics();
        // The cache is static and outlives a test. Without this, an entry of an earlier score
        // could answer for one of the new score.
        TaviMetricsCache::InitCache();
    }
    void TearDown() override {
        // Checked before ResetMetrics, so that it sees the state the test itself left. Metrics
        // blocks own lists that have to be given back to the host, and a forgotten one fails the
        // test here.
        EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u) << "attachment lists never freed";
        simhost::ResetMetrics();
        EntryTest::TearDown();
    }

    // Two staves, measures 1-2 laid out; staff 1 measure 1 holds a quarter rest and a C (low
    // enough for an up stem) and a half rest.
    int16_t LaidOutScore() {
        const int16_t doc = OpenScore();
        // The three fill measure 1 with 1024 + 1024 + 2048 = 4096. The note is entry 1, and
        // measure 2 stays empty for the tests that need a measure without metrics.
        Put(doc, 1, 1, 0, {Rest(1024), Note(1024, {0}), Rest(2048)});
        // Metrics depend on the layout, so it is brought up to date after the entries are in.
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        return doc;
    }
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    // The error has to be deleted and the pointer set to null after an expected failure, otherwise
    // the next check would read the old code.
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
    // The number of calls tells an answer from the cache from a fresh one, which the values alone
    // would not show.
    static size_t Calls(const char* function) { return simhost::Host::Get().CallCount(function); }
    // Staff 1 becomes voiced in the views of doc.
    static void VoiceStaff1(int16_t doc) {
        __XEDTVoicingDef voicing{};
        voicing.flags = kPartVoicedStaff;
        std::vector<uint8_t> bytes(sizeof voicing);
        std::memcpy(bytes.data(), &voicing, sizeof voicing);
        EDataID id{};
        // The staff number is the first word of the key. The other words stay zero.
        id.word[0] = 1;
        ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::PartVoicing, id, bytes));
    }
};

TEST_F(MetricsTest, AStaffLeftOutOfItsSystemFailsWith29986AndCachesNothing) {
    const int16_t doc = OpenScore();
    Put(doc, 2, 1, 0, {Note(4096, {0})});
    ASSERT_TRUE(simhost::SetStaffList(doc, 1, {1})); // system 1 shows staff 1 only
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const TaviTGFPtr frame(2, 1, 0, doc);
    EMeasureMetrics measure{};
    EEntryMetrics entry{};
    // The second round shows that the failure is repeated as it was, and that the first round left
    // nothing behind that would answer in its place.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(frame.GetMeasureMetrics(&measure, 0), 0);
        EXPECT_EQ(PendingCode(), kTaviNotPageViewVisibleError);
        // Cleared between the two requests so that the second has to raise the error itself.
        ClearPending();
        EXPECT_EQ(frame.Entry(0).GetEntryMetrics(&entry, 0, &measure), 0);
        EXPECT_EQ(PendingCode(), kTaviNotPageViewVisibleError);
        ClearPending();
    }
    // Nothing was asked of the host, so nothing could be cached.
    EXPECT_EQ(Calls("FX_GetTGFEntryMetrics"), 0u);
    EXPECT_EQ(Calls("FX_GetEntryMetrics"), 0u);
    // The cache is asked directly here, without the methods that would fill it.
    EXPECT_EQ(TaviMetricsCache::GetMeasMetFromCache(frame, measure), 0);
    EXPECT_EQ(TaviMetricsCache::GetEntryMetFromCache(frame.Entry(0), entry), 0);
    // The host itself has none for that staff either.
    EXPECT_FALSE(FX_GetMeasureMetrics(2, 1, &measure, 0, kHostInterfaceVersion));
}

// Usable measure metrics carry both scale words S6 and S18; the host's block without either is
// no metrics, for the measure and for an entry asking for its measure's metrics along.
TEST_F(MetricsTest, MetricsWithoutBothScaleWordsAreNotTaken) {
    struct Row {
        const char* sentence;
        int32_t s6, s18;
        bool taken;
    };
    const Row rows[] = {
        {"both scale words", 10000, 10000, true},
        {"S6 missing", 0, 10000, false},
        {"S18 missing", 10000, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = LaidOutScore();
        // The hook changes the blocks the host hands out for a measure as well as those that come
        // along with an entry's metrics, so one setting serves both requests below.
        simhost::SetMeasureMetricsHook([&row](int16_t, int16_t, EMeasureMetrics& m) {
            m.scale6 = row.s6;
            m.scale18 = row.s18;
        });
        // Emptied after the hook is in place, so that this row is not answered with the metrics of
        // the row before.
        TaviMetricsCache::InitCache();
        const TaviTGFPtr frame(1, 1, 0, doc);
        EMeasureMetrics measure{};
        EXPECT_EQ(bool(frame.GetMeasureMetrics(&measure, 0)), row.taken);
        EEntryMetrics entry{};
        EMeasureMetrics along{};
        // Passing a measure block makes the entry's request depend on the measure's metrics too:
        // without both scale words the whole request fails.
        EXPECT_EQ(bool(frame.Entry(1).GetEntryMetrics(&entry, 0, &along)), row.taken);
        if (row.taken) {
            EXPECT_EQ(fourbyte(along.scale18), row.s18);
        }
        // The rows that are refused may leave an error, which must not reach the next row.
        ClearPending();
        simhost::SetMeasureMetricsHook(nullptr);
    }
}

// When the measure block that comes with an entry's metrics lacks a scale word, the frame's own
// measure metrics stand in.
TEST_F(MetricsTest, EntryMetricsTakeTheFramesMeasureMetricsWhenTheirOwnLackAScaleWord) {
    const int16_t doc = LaidOutScore();
    int calls = 0;
    simhost::SetMeasureMetricsHook([&calls](int16_t, int16_t, EMeasureMetrics& m) {
        // The first block loses its scale word and the second keeps it, so the request can succeed
        // just by asking again for the frame's own metrics.
        if (calls++ == 0) m.scale6 = 0; // only the block handed out with the entry's metrics
    });
    const TaviTGFPtr frame(1, 1, 0, doc);
    EEntryMetrics entry{};
    EMeasureMetrics measure{};
    ASSERT_EQ(frame.Entry(1).GetEntryMetrics(&entry, 0, &measure), 1);
    // One call for the block that came with the entry and one for the frame's measure metrics that
    // replaced it.
    EXPECT_EQ(calls, 2);
    EXPECT_NE(fourbyte(measure.scale6), 0);
    EXPECT_EQ(Calls("FX_GetTGFEntryMetrics"), 1u);
    simhost::SetMeasureMetricsHook(nullptr);
}

TEST_F(MetricsTest, AHiddenEntryFailsWith29985) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0}, kEntryHidden)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const TaviTGFPtr frame(1, 1, 0, doc);
    EEntryMetrics entry{};
    // The measure block is optional: null asks for the entry's metrics alone.
    EXPECT_EQ(frame.Entry(0).GetEntryMetrics(&entry, 0, nullptr), 0);
    // This code differs from the one for a staff the page view leaves out, so a caller can tell a
    // hidden entry from a hidden staff.
    EXPECT_EQ(PendingCode(), kTaviEntryNotVisibleError);
    ClearPending();
}

TEST_F(MetricsTest, MetricsComeFromTheCacheUntilItIsEmptied) {
    const int16_t doc = LaidOutScore();
    const TaviTGFPtr frame(1, 1, 0, doc);
    EMeasureMetrics first{}, again{};
    ASSERT_EQ(frame.GetMeasureMetrics(&first, 0), 1);
    ASSERT_EQ(frame.GetMeasureMetrics(&again, 0), 1);
    // Two requests but one call: the second was answered from the cache.
    EXPECT_EQ(Calls("FX_GetTGFEntryMetrics"), 1u);
    EXPECT_EQ(fourbyte(again.scale18), fourbyte(first.scale18));
    EXPECT_EQ(fourbyte(again.left), fourbyte(first.left));

    const TaviEntryPtr note = frame.Entry(1);
    EEntryMetrics entry{}, cached{};
    EMeasureMetrics measure{};
    ASSERT_EQ(note.GetEntryMetrics(&entry, 0, &measure), 1);
    ASSERT_EQ(note.GetEntryMetrics(&cached, 0, &measure), 1);
    EXPECT_EQ(Calls("FX_GetEntryMetrics"), 1u);
    EXPECT_EQ(fourbyte(cached.head.noteRect.left), fourbyte(entry.head.noteRect.left));
    // The measure block filled along with the entry agrees with the one asked for directly.
    EXPECT_EQ(fourbyte(measure.scale6), fourbyte(first.scale6));

    TaviMetricsCache::InitCache();
    ASSERT_EQ(note.GetEntryMetrics(&cached, 0, nullptr), 1);
    // With the cache emptied, the same request goes to the host a second time.
    EXPECT_EQ(Calls("FX_GetEntryMetrics"), 2u);
    EXPECT_EQ(note.RebuildEntryMetrics(), 1);
    // The rebuild makes a call of its own, the third.
    EXPECT_EQ(Calls("FX_GetEntryMetrics"), 3u);
    ASSERT_EQ(note.GetEntryMetrics(&cached, 0, nullptr), 1); // the rebuild emptied the cache
    EXPECT_EQ(Calls("FX_GetEntryMetrics"), 4u);
}

// Tests give measures further attachments (an expression placed in the measure) through the host's
// hook; the list handed out is the hook's, and is freed as one.
TEST_F(MetricsTest, TheMeasureAttachmentsHookShapesTheListTheHostHandsOut) {
    LaidOutScore();
    // The hook receives the list with the host's own two entries already in it and appends a
    // third, so the new one is found at index 2.
    simhost::SetMeasureAttachmentsHook([](int16_t, int16_t, std::vector<EMetricsAttachment>& list) {
        EMetricsAttachment placed{};
        placed.type = 5;
        placed.x = 300;
        placed.y = -40;
        list.push_back(placed);
    });
    EMeasureMetrics metrics{};
    ASSERT_EQ(FX_GetMeasureMetrics(1, 1, &metrics, 0, kHostInterfaceVersion), 1);
    const int16_t count = metrics.attachmentCount;
    // ASSERT, because index 2 is read next.
    ASSERT_EQ(count, 3);
    const EMetricsAttachment left = metrics.attachments[0], placed = metrics.attachments[2];
    EXPECT_EQ(left.type, 1); // the host's own measure edges come first
    EXPECT_EQ(placed.type, 5);
    EXPECT_EQ(placed.x, 300);
    EXPECT_EQ(placed.y, -40);
    // The block was fetched from the host directly, without an object that would free it, so the
    // test has to give the list back itself.
    EXPECT_EQ(FX_FreeMeasureMetrics(&metrics, kHostInterfaceVersion), 1);
}

TEST_F(MetricsTest, AnEmptyLayerTakesTheMeasureMetricsOfAnotherLayer) {
    const int16_t doc = OpenScore();
    // The note is in layer 2 while the frame below is that of layer 0, which has no entries to
    // take metrics from.
    Put(doc, 1, 1, 2, {Note(4096, {0})});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    // Looking through the other layers loads their frames. The count is kept so that it can be
    // compared once the test's own frame is gone.
    const int32_t loaded = LoadedTGFCounter;
    {
        const TaviTGFPtr frame(1, 1, 0, doc);
        EMeasureMetrics measure{};
        ASSERT_EQ(frame.GetMeasureMetrics(&measure, 0), 1);
        EXPECT_EQ(fourbyte(measure.scale18), 10000);
        EXPECT_EQ(Calls("FX_GetTGFEntryMetrics"), 3u); // layer 0 and 1 have none, layer 2 has
    }
    // The inner block has ended and released its frame, so a higher count would mean that a frame
    // loaded during the search was left behind.
    EXPECT_EQ(LoadedTGFCounter, loaded);
    EXPECT_EQ(simhost::LiveFrames(), 0u);
}

TEST_F(MetricsTest, AnEmptyMeasureGetsMetricsThroughATemporaryEighthAndStaysEmpty) {
    const int16_t doc = LaidOutScore();
    // Taken before anything is forced, to compare the entries of the whole document afterwards.
    const nlohmann::json before = simhost::SaveScore(doc)["entries"];
    TaviTGFPtr frame(1, 2, 0, doc);
    EMeasureMetrics measure{};
    EXPECT_EQ(frame.GetMeasureMetrics(&measure, 0), 0);
    // An empty measure is no error: the plain request answers 0 and leaves nothing pending, unlike
    // a staff that is not shown.
    EXPECT_EQ(Tavi::pException, nullptr);
    // The host has metrics for a frame with entries, so an eighth is put in, the metrics are read
    // and the eighth is taken out again.
    ASSERT_EQ(frame.ForceGetMetricsWithInsertDelete(&measure), 1);
    EXPECT_EQ(fourbyte(measure.scale6), 10000);
    EXPECT_EQ(fourbyte(measure.left), 240); // right after measure 1's room
    // The frame is empty again, in the handle and in the document (the host keeps the cell's
    // record, with no frame in it).
    EXPECT_EQ(frame.EntryCount(), 0);
    EXPECT_SAME_DOCUMENT(simhost::SaveScore(doc)["entries"], before);
    EXPECT_TRUE(simhost::StoredEntries(doc, 1, 2, 0)->empty());
    // A frame with entries is not forced.
    TaviTGFPtr full(1, 1, 0, doc);
    // The method answers 0 here instead of inserting, which keeps existing entries out of the
    // insert and delete.
    EXPECT_EQ(full.ForceGetMetricsWithInsertDelete(&measure), 0);
}

TEST_F(MetricsTest, AMeasureInsideAMultimeasureRestGetsTheRestsFirstMeasure) {
    const nlohmann::json measures = nlohmann::json::array(
        {{{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}});
    // Measures 2 to 4 are joined into one rest that is 300 wide. Measure 1 stands before it and
    // measure 5 after it, so both sides of the range can be checked.
    const auto loaded = simhost::LoadScore({{"title", "Rests"},
                                            {"staves", nlohmann::json::array({{{"id", 1}}, {{"id", 2}}})},
                                            {"measures", measures},
                                            {"multimeasureRests", {{{"first", 2}, {"last", 4}, {"width", 300}}}}});
    ASSERT_TRUE(loaded) << loaded.error;
    const int16_t doc = loaded.document;
    // Only measure 1 gets an entry. The measures in the rest have none, and their metrics have to
    // be forced.
    Put(doc, 1, 1, 0, {Rest(4096)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const nlohmann::json before = simhost::SaveScore(doc)["entries"];
    TaviTGFPtr inside(1, 3, 0, doc);
    const TaviStaffSystem system(3, 0, 1);
    EMeasureMetrics measure{};
    // Measure 3 has no place of its own on the page. It gets the metrics of measure 2, where the
    // rest begins.
    ASSERT_EQ(inside.GetMeasureMetricsInclMultiRests(&measure, system), 1);
    EXPECT_EQ(fourbyte(measure.left), 240); // the rest's place, after measure 1
    // The width is held in two words, and their sum is the width of the whole rest, not a third of
    // it.
    EXPECT_EQ(fourbyte(measure.width10) + fourbyte(measure.width46), 300);
    EXPECT_SAME_DOCUMENT(simhost::SaveScore(doc)["entries"], before); // the temporary eighths are gone
    // The rest's last measure is inside it too.
    TaviTGFPtr last(1, 4, 0, doc);
    ASSERT_EQ(last.GetMeasureMetricsInclMultiRests(&measure, system), 1);
    EXPECT_EQ(fourbyte(measure.left), 240);
    // A measure after the rest is not inside it: it is forced on its own.
    TaviTGFPtr after(1, 5, 0, doc);
    ASSERT_EQ(after.GetMeasureMetricsInclMultiRests(&measure, system), 1);
    // The rest starts at 240 and is 300 wide, so measure 5 starts at 540.
    EXPECT_EQ(fourbyte(measure.left), 540);
}

// Entry metrics set exactly through the host's hooks.
struct GivenEntry {
    // The sides are given as left, top, right, bottom. Verticals grow upwards: a top of 10 lies
    // above a bottom of -10.
    ERECT note;
    ERECT stem;
    // HorizDistanceTo takes this off when the start has a down stem or the end has an up stem.
    int16_t stemOffset;
};

class GivenMetricsTest : public MetricsTest {
protected:
    void TearDown() override {
        // The frame is released before the base class ends the test, because it belongs to a score
        // that the base class's teardown follows up on.
        frame_ = TaviTGFPtr();
        MetricsTest::TearDown();
    }
    // Staff 1 measure 1: entries A and B (quarter notes); their metrics come from given.
    void Give(int32_t s6, int32_t s14, int32_t s18, const GivenEntry& a, const GivenEntry& b) {
        // A new score for every call, so a test can give metrics row after row. The caller empties
        // the cache and drops the frame in between.
        doc_ = OpenScore();
        Put(doc_, 1, 1, 0, {Note(1024, {0}), Note(1024, {0})});
        ASSERT_TRUE(simhost::UpdateLayout(doc_));
        // The values are captured by copy because the hook is called long after this function has
        // returned. The scale words count in ten-thousandths: 10000 is scale 1 and 200000 is 20.
        simhost::SetMeasureMetricsHook([=](int16_t, int16_t, EMeasureMetrics& m) {
            m.scale6 = s6;
            m.scale14 = s14;
            m.scale18 = s18;
        });
        frame_ = TaviTGFPtr(1, 1, 0, doc_);
        // The hook is told the entry's number and not its position, so the number of the first
        // entry is what tells a from b.
        const uint32_t first = frame_.GetTGF()->entries[0].entryNumber;
        simhost::SetEntryMetricsHook([=](int16_t, int16_t, uint32_t number, EEntryMetrics2014& m) {
            const GivenEntry& given = number == first ? a : b;
            m.head.noteRect = given.note;
            m.head.stemRect = given.stem;
            m.head.stemOffset = given.stemOffset;
        });
    }
    int16_t doc_ = 0;
    TaviTGFPtr frame_;
};

// No stem: the stem rectangle is the note rectangle.
GivenEntry Plain(int32_t left, int32_t right) {
    // As the stem is no higher or lower than the notes, it counts as neither up nor down. No stem
    // offset is taken off, and distances follow from the given sides alone.
    return {{left, 10, right, -10}, {left, 10, right, -10}, 0};
}

TEST_F(GivenMetricsTest, HorizDistanceToRoundsAtSixTenths) {
    struct Row {
        const char* sentence;
        int32_t s6, s18;
        GivenEntry a, b;
        twobyte fromStems, unscaled;
        fourbyte expected;
    };
    // The distance runs from the left of the start to the right of the end. From this entry to a
    // right side of 106 it is 106 - 0 - 6 = 100, the 6 being the stem offset.
    const GivenEntry downStem{{0, 10, 30, -10}, {0, 10, 2, -90}, 6};
    // As the end of a distance from 0 this gives 2022 - 10 = 2012, which S18 2 halves to 1006.
    // Measured between stems, the offset is left out and 2022 - 0 remains.
    const GivenEntry upStem{{0, 10, 2022, -10}, {2020, 90, 2022, 0}, 10};
    // A fraction has to reach 0.6 to round up, so 2010 / 20 = 100.5 stays at 100 and 2012 / 20 =
    // 100.6 becomes 101. Dividing by S6 2 as well gives 50.3, thus 50.
    const Row rows[] = {
        {"2010 scaled EVPU at S18 20 are 100.5: 100", 10000, 200000, Plain(0, 0), Plain(0, 2010), 0, 1, 100},
        {"2012 scaled EVPU at S18 20 are 100.6: 101", 10000, 200000, Plain(0, 0), Plain(0, 2012), 0, 1, 101},
        {"scaled by S6 2 as well unless unscaled", 20000, 200000, Plain(0, 0), Plain(0, 2012), 0, 0, 50},
        {"a down-stemmed start loses its stem offset", 10000, 10000, downStem, Plain(0, 106), 0, 1, 100},
        {"an up-stemmed end loses its stem offset", 10000, 20000, Plain(0, 0), upStem, 0, 1, 1006},
        {"from stems: stem right minus stem left", 10000, 10000, downStem, upStem, 1, 1, 2022},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        Give(row.s6, 10000, row.s18, row.a, row.b);
        EXPECT_EQ(frame_.Entry(0).HorizDistanceTo(frame_.Entry(1), row.fromStems, row.unscaled), row.expected);
        EXPECT_EQ(Tavi::pException, nullptr);
        // The next row opens a new score, and metrics cached for this one must not answer for it.
        TaviMetricsCache::InitCache();
        frame_ = TaviTGFPtr();
    }
}

// The stem counts as up when it reaches at least the notes' top and ends above their bottom, as
// down when it reaches at least their bottom and ends below their top.
TEST_F(GivenMetricsTest, TheDrawnStemDirectionTakesTheEdgesLevelWithTheNotesIn) {
    struct Row {
        const char* sentence;
        ERECT stem;
        twobyte direction;
    };
    const ERECT notes{0, 10, 20, -10};
    // In the last row the stem's bottom of -10 is not above the notes' bottom and its top of 10 is
    // not below their top. Neither direction holds, and the answer is 99.
    const Row rows[] = {
        {"level with the top, ending above the bottom: up", {18, 10, 20, 0}, 1},
        {"above the top: up", {18, 90, 20, -5}, 1},
        {"level with the bottom, ending below the top: down", {0, 0, 2, -10}, 2},
        {"below the bottom: down", {0, 5, 2, -90}, 2},
        {"as high as the notes: undetermined", {0, 10, 2, -10}, 99},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const GivenEntry given{notes, row.stem, 0};
        Give(10000, 10000, 10000, given, given);
        EXPECT_EQ(frame_.Entry(0).StemDirFromMetrics(), row.direction);
        const TaviEntryMetrics metrics(frame_.Entry(0), 0);
        ASSERT_EQ(metrics.IsHeld(), 1);
        // IsStemUp has just two answers, so the undetermined stem reads as not up.
        EXPECT_EQ(bool(metrics.IsStemUp()), row.direction == 1);
        TaviMetricsCache::InitCache();
        frame_ = TaviTGFPtr();
    }
}

TEST_F(GivenMetricsTest, AnEntryWithoutMetricsNamesItselfInTheError) {
    Give(10000, 10000, 10000, Plain(0, 0), Plain(0, 10));
    // The last argument picks the second call: the first entry still gets its metrics, and the
    // failure belongs to the entry measured to.
    simhost::Host::Get().FailCall("FX_GetEntryMetrics", 0, 2); // the host has none for the second entry
    // 0 is also a possible distance between two entries. What tells a failure apart is the pending
    // error.
    EXPECT_EQ(frame_.Entry(0).HorizDistanceTo(frame_.Entry(1), 0, 1), 0);
    const auto* error = dynamic_cast<const TaviNoEntryMetrics*>(Tavi::pException);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetWhere(), "TaviEntryPtr::HorizDistanceTo");
    ClearPending();
}

TEST_F(GivenMetricsTest, GeometryOfGivenMetrics) {
    // Stem down; notes at verticals 100 and 40 (scaled centres at S14 1: 100 and 40).
    const GivenEntry down{{10, 112, 34, 28}, {8, 100, 10, -44}, 24};
    Give(10000, 10000, 20000, down, down);
    // Replaces the entry hook that Give has set. The rectangles are the same, and the block now
    // lists two notes as well, which the heights and the note rectangles need.
    simhost::SetEntryMetricsHook([](int16_t, int16_t, uint32_t, EEntryMetrics2014& m) {
        m.head.noteRect = ERECT{10, 112, 34, 28};
        m.head.stemRect = ERECT{8, 100, 10, -44};
        m.head.noteCount = 2;
        m.notes[0].vertical = 40;
        m.notes[0].horizontal = 10;
        m.notes[0].width = 24;
        m.notes[1].vertical = 100;
        m.notes[1].horizontal = 16;
        m.notes[1].width = 24;
    });
    const TaviEntryMetrics metrics(frame_.Entry(0), 0);
    ASSERT_EQ(metrics.IsHeld(), 1);
    EXPECT_FALSE(metrics.IsStemUp());
    // Stem down: NoteHeight = 2 x |top 112 - round(2 x 100)| = 176; TotalNoteHeight = |112 - 80| + 88.
    EXPECT_EQ(metrics.NoteHeight(0), 176);
    EXPECT_EQ(metrics.TotalNoteHeight(), 120);
    // The sum is 28, the bottom of the note rectangle given above.
    EXPECT_EQ(metrics.AbsBottomOfNotes(), 100 + 40 - 112);

    struct Row {
        const char* sentence;
        std::function<void(ERECT&)> get;
        ERECT expected;
    };
    // Methods whose name starts with Abs divide by S18, here 2: the extent joins left 8, top 112,
    // right 34 and bottom -44 into 4, 56, 17, -22. NoteRect does not divide: 100 plus and minus
    // half of 176 gives 188 and 12, and left 16 plus width 24 gives 40. The actual noteheads end
    // at 112 - 120 = -8.
    const Row rows[] = {
        {"the extent is both rectangles at S18 2", [&](ERECT& r) { metrics.AbsExtentRect(r); }, {4, 56, 17, -22}},
        {"the stem at S18 2", [&](ERECT& r) { metrics.AbsStemRect(r); }, {4, 50, 5, -22}},
        {"the left notehead rect keeps its right side with the stem down",
         [&](ERECT& r) { metrics.AbsLeftNoteheadRect(r); },
         {5, 56, 17, 14}},
        {"the right notehead rect takes the stem's left with the stem down",
         [&](ERECT& r) { metrics.AbsRightNoteheadRect(r); },
         {4, 56, 17, 14}},
        {"the upper note's rectangle is centred on its vertical",
         [&](ERECT& r) { metrics.NoteRect(1, r); },
         {16, 188, 40, 12}},
        {"an index past the listed notes gives a zero rectangle",
         [&](ERECT& r) { metrics.NoteRect(2, r); },
         {0, 0, 0, 0}},
        {"the actual noteheads hang below the top by the total height",
         [&](ERECT& r) { metrics.ActualNoteheadRect(r); },
         {10, 112, 34, -8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        ERECT got{};
        row.get(got);
        EXPECT_EQ(fourbyte(got.left), fourbyte(row.expected.left));
        EXPECT_EQ(fourbyte(got.top), fourbyte(row.expected.top));
        EXPECT_EQ(fourbyte(got.right), fourbyte(row.expected.right));
        EXPECT_EQ(fourbyte(got.bottom), fourbyte(row.expected.bottom));
    }
}

TEST_F(MetricsTest, EntryGeometryFromTheLayout) {
    const int16_t doc = LaidOutScore();
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviEntryPtr note = frame.Entry(1); // a quarter in: at 24 + 1024 x 216 / 4096 = 78
    struct Row {
        const char* sentence;
        twobyte fromLeft, fromStem;
        fourbyte expected;
    };
    // A distance from the left edge is negative and one from the right edge positive. The notehead
    // reaches from 78 to 102 in a measure 240 wide, so 240 - 102 = 138 remain on the right.
    const Row rows[] = {
        {"from the left edge to the notehead's left", 1, 0, -78},
        {"from the left edge to the stem's left", 1, 1, -100},
        {"from the right edge to the notehead's right", 0, 0, 138},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(note.HorizDistToEdge(row.fromLeft, row.fromStem, 0), fourbyte(row.expected));
    }
    ERECT extent{};
    EEntryMetrics entry{};
    EMeasureMetrics measure{};
    // The two blocks are optional outputs: the metrics the extent was worked out from are handed
    // back and need not be asked for again.
    ASSERT_EQ(note.AbsExtentRect(extent, &entry, &measure), 1);
    EXPECT_EQ(fourbyte(extent.left), 78);
    EXPECT_EQ(fourbyte(extent.right), 102);
    EXPECT_EQ(fourbyte(entry.head.noteRect.left), 78);
    EXPECT_EQ(fourbyte(measure.scale14), 10000);
    // One more than the difference of the sides, 102 - 78 = 24.
    EXPECT_EQ(note.AbsEntryWidth(nullptr, nullptr), 25);
    // Middle C on a treble staff: the stem reaches up into the staff, the notehead lies below it;
    // the system extent is kept within the lines above and relative to the system's top line.
    ASSERT_EQ(note.SystemExtentRect(extent, 0), 1);
    EXPECT_EQ(fourbyte(extent.top), 0);
    EXPECT_EQ(fourbyte(extent.bottom), -132);
    EXPECT_EQ(fourbyte(extent.left), 78);
}

TEST_F(MetricsTest, ExtentOfANullEntryIsAnApplicationError) {
    LaidOutScore();
    ERECT extent{};
    // The null entry is noticed before anything is asked for. The message names the method by its
    // full signature, followed by the reason.
    EXPECT_EQ(TaviEntryPtr().AbsExtentRect(extent, nullptr, nullptr), 0);
    EXPECT_EQ(PendingText(),
              "tbool TaviEntryPtr::AbsExtentRect(ERECT &, EEntryMetrics *, EMeasureMetrics *) const | Entry is NULL.");
    ClearPending();
    // The width is worked out for an entry too, so the null entry gives 0 here as well.
    EXPECT_EQ(TaviEntryPtr().AbsEntryWidth(nullptr, nullptr), 0);
    ClearPending();
}

TEST_F(MetricsTest, AttachmentsOfNotesTheEntryAndTheMeasureAreFoundAndFreed) {
    const int16_t doc = LaidOutScore();
    const TaviTGFPtr frame(1, 1, 0, doc);
    {
        // The object holds the lists the host has handed out and frees them at the end of this
        // block, which the counts after it check.
        const TaviEntryMetrics metrics(frame.Entry(1), 0);
        ASSERT_EQ(metrics.IsHeld(), 1);
        ASSERT_EQ(metrics.NoteCount(), 1);
        struct Row {
            const char* sentence;
            ufourbyte type;
            fourbyte subtype;
            twobyte note;
            twobyte expected;
        };
        // Notes and the entry have separate lists, and the note index chooses between them. Index
        // 0 is the one listed note, while 5 and -1 name no listed note and lead to the entry's
        // list. The result is the position in that list, or -1.
        const Row rows[] = {
            {"the notehead centre is in the note's list", 3, 0, 0, 0},
            {"the stem end is not in the note's list", 2, 0, 0, -1},
            {"a note index past the listed notes searches the entry's list", 2, 0, 5, 0},
            {"a negative note index searches the entry's list", 2, 0, -1, 0},
            {"the note's own attachment is not in the entry's list", 3, 0, 5, -1},
            {"a subtype the entry lacks", 2, 1, 5, -1},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.sentence);
            EXPECT_EQ(metrics.FindAttachment(row.type, row.subtype, row.note), fourbyte(row.expected));
        }
        // The notehead starts at 78 and is 24 wide, so its centre is at 90.
        EXPECT_EQ(metrics.AttachmentX(0, 0), 78 + 12);
        EXPECT_EQ(metrics.AttachmentX(1, 0), 0); // out of range
        // Note index 5 is past the listed notes, so this is the entry's own list, whose first
        // attachment is the stem end.
        EXPECT_EQ(metrics.AttachmentY(0, 5), fourbyte(metrics.Block().head.stemRect.top));
        EXPECT_EQ(metrics.Measure().AttachmentXInMMCoordinates(1, 1), 240);
        // A subtype that is not in the list gives 0 and not an error, so 0 does not prove that an
        // attachment was found.
        EXPECT_EQ(metrics.Measure().AttachmentXInMMCoordinates(1, 7), 0);
        // One list for the note, one for the entry and one for the measure.
        EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 3u);
    }
    EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u);
    // This counts the lists handed out so far, freed or not. It equals the number alive before, so
    // the lookups above fetched no further list.
    EXPECT_EQ(simhost::MetricsAttachmentListsHandedOut(), 3u);
}

TEST_F(MetricsTest, MeasureMetricsAreHeldOnlyWhenTheHostHasThem) {
    LaidOutScore();
    TaviMeasureMetrics filled(1, 1);
    ASSERT_EQ(filled.GetTryNoRebuild(0), 1);
    EXPECT_EQ(filled.IsHeld(), 1);
    // The first attempt had metrics, so no second one with a rebuild was made.
    EXPECT_EQ(Calls("FX_GetMeasureMetrics"), 1u);
    TaviMeasureMetrics empty(1, 2);
    EXPECT_EQ(empty.GetTryNoRebuild(0), 0);
    EXPECT_EQ(empty.IsHeld(), 0);
    // One call for the filled measure and two for the empty one.
    EXPECT_EQ(Calls("FX_GetMeasureMetrics"), 3u); // tried again with rebuild
    // The failed attempts for measure 2 hold no list. The one alive belongs to measure 1.
    EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 1u);
    // The metrics may be given back before the object ends. TearDown would report a list that is
    // still alive.
    filled.Free();
    EXPECT_EQ(filled.IsHeld(), 0);
    EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u);

    // A block the host answers with but leaves all zero is no metrics either.
    simhost::SetMeasureMetricsHook([](int16_t, int16_t, EMeasureMetrics& m) { m = EMeasureMetrics{}; });
    // The list is emptied too, so that neither the block nor its attachments carry anything.
    simhost::SetMeasureAttachmentsHook([](int16_t, int16_t, std::vector<EMetricsAttachment>& list) { list.clear(); });
    EMeasureMetrics raw{};
    ASSERT_EQ(FX_GetMeasureMetrics(1, 1, &raw, 0, kHostInterfaceVersion), 1) << "the host answers";
    // The direct call above succeeded, so its block has to be freed whatever it contains.
    FX_FreeMeasureMetrics(&raw, kHostInterfaceVersion);
    TaviMeasureMetrics zero(1, 1);
    // The host's success is not enough: the block itself is looked at, and one without content is
    // not kept.
    EXPECT_EQ(zero.Get(0), 0);
    EXPECT_EQ(zero.IsHeld(), 0);
}

// A measure attachment's x is in the measure's own scale: times S18 / S14, rounded half away.
TEST_F(MetricsTest, MeasureAttachmentXFollowsTheScaleWords) {
    LaidOutScore();
    struct Row {
        const char* sentence;
        int32_t s14, s18;
        int32_t x;       // as the host gives it
        twobyte scaledX; // in the measure's scale
    };
    // 240 x 10000 / 20000 = 120, 240 x 30000 / 10000 = 720, and 241 / 2 = 120.5 becomes 121.
    const Row rows[] = {
        {"S14 twice S18: half", 20000, 10000, 240, 120},
        {"S18 three times S14: three times", 10000, 30000, 240, 720},
        {"241 halved rounds up", 20000, 10000, 241, 121},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        simhost::SetMeasureMetricsHook([&row](int16_t, int16_t, EMeasureMetrics& m) {
            m.scale14 = row.s14;
            m.scale18 = row.s18;
        });
        // The row's attachment goes after the host's own and is looked up below by its type 9 and
        // subtype 4.
        simhost::SetMeasureAttachmentsHook([&row](int16_t, int16_t, std::vector<EMetricsAttachment>& list) {
            EMetricsAttachment edge{};
            edge.type = 9;
            edge.subtype = 4;
            edge.x = row.x;
            list.push_back(edge);
        });
        TaviMeasureMetrics metrics(1, 1);
        ASSERT_EQ(metrics.Get(0), 1);
        EXPECT_EQ(metrics.AttachmentXInMMCoordinates(9, 4), row.scaledX);
    }
}

TEST_F(MetricsTest, VoicedStaffShowsOnlyTheNotesItsMetricsList) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0, 2, 4})});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviEntryPtr chord = frame.Entry(0);
    // Note 0 is the lowest of the chord and note 2 the highest.
    const TaviNotePtr low(0, chord), middle(1, chord), high(2, chord);
    EXPECT_EQ(chord.NumVisibleNotesInPart(), 3);
    EXPECT_TRUE(low.IsVisibleInPart());
    EXPECT_TRUE(low.IsBottomNote());
    EXPECT_TRUE(high.IsTopNote());

    VoiceStaff1(doc);
    // Which notes show is read from the metrics. Those cached before the staff was voiced still
    // list all three notes, so they have to go.
    TaviMetricsCache::InitCache();
    EXPECT_EQ(chord.NumVisibleNotesInPart(), 1); // the host shows the highest note alone
    EXPECT_FALSE(low.IsVisibleInPart());
    // Top and bottom are decided among the notes that show. With the highest alone, that note is
    // both, and the other two are neither.
    EXPECT_FALSE(middle.IsTopNote());
    EXPECT_TRUE(high.IsTopNote());
    EXPECT_TRUE(high.IsBottomNote());
    EXPECT_FALSE(low.IsBottomNote());
    EXPECT_FALSE(chord.IsVisibleRest());

    simhost::SetEntryMetricsHook([](int16_t, int16_t, uint32_t, EEntryMetrics2014& m) { m.head.noteCount = 0; });
    TaviMetricsCache::InitCache();
    // An entry whose metrics list no note looks like a rest on the voiced staff, although the
    // chord still has its three notes in the document.
    EXPECT_TRUE(chord.IsVisibleRest());
    EXPECT_FALSE(high.IsVisibleInPart());
    EXPECT_FALSE(high.IsTopNote());
}

TEST_F(MetricsTest, OnAVoicedStaffOnlyEntriesWithMetricsMakeAnotherLayerVisible) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0})});
    Put(doc, 1, 1, 1, {Note(4096, {4})});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const TaviTGFPtr frame(1, 1, 0, doc);
    // The fault stays on until ClearFaults, so it covers the voiced and the unvoiced case below.
    simhost::Host::Get().FailCall("FX_GetEntryMetrics"); // the host has metrics for no entry
    // Without voicing, an entry in the other layer is enough.
    EXPECT_EQ(frame.Entry(0).AreOtherLayersVisible(), 1);
    EXPECT_EQ(Calls("FX_GetEntryMetrics"), 0u); // not asked on a staff without voicing

    VoiceStaff1(doc);
    EXPECT_EQ(frame.Entry(0).AreOtherLayersVisible(), 0);
    simhost::Host::Get().ClearFaults();
    // The cache is not emptied here, and the answer still changes: a failed request leaves nothing
    // cached.
    EXPECT_EQ(frame.Entry(0).AreOtherLayersVisible(), 1);
}

TEST_F(MetricsTest, NoteMetricsAndOffsetsFromTheEntry) {
    const int16_t doc = LaidOutScore();
    const TaviTGFPtr frame(1, 1, 0, doc);
    simhost::SetMeasureMetricsHook([](int16_t, int16_t, EMeasureMetrics& m) { m.scale18 = 20000; });
    simhost::SetEntryMetricsHook([](int16_t, int16_t, uint32_t, EEntryMetrics2014& m) {
        // The note lies 25 to the right of the entry's left side, 100, and S18 is 2. That makes 25
        // unscaled by S18 and 12.5 when divided by it.
        m.head.noteRect.left = 100;
        m.notes[0].horizontal = 125;
    });
    const TaviNotePtr note(0, frame.Entry(1));
    ENoteMetrics record{};
    EMeasureMetrics measure{};
    ASSERT_EQ(note.GetNoteMetrics(&record, 0, &measure), 1);
    EXPECT_EQ(fourbyte(record.horizontal), 125);
    // With null for the entry's metrics, the method fetches them itself.
    EXPECT_EQ(note.OffsetFromEntry(nullptr, 0), 25);
    EEntryMetrics entry{};
    ASSERT_EQ(frame.Entry(1).GetEntryMetrics(&entry, 0, nullptr), 1);
    EXPECT_EQ(note.AbsOffsetFromEntry(entry, measure), 13); // 12.5 rounded away from zero
    // A null note gives -1 instead of a distance.
    EXPECT_EQ(TaviNotePtr().OffsetFromEntry(nullptr, 0), -1);
}

TEST_F(GivenMetricsTest, VerticalAlignToMovesByTheDistanceOfTheLeftEdges) {
    struct Row {
        const char* sentence;
        int32_t s18;
        int32_t otherLeft; // the second entry's note-rectangle left; the first one's is 0
        bool unscaledOffsets;
        int16_t offsetBefore, offsetAfter;
    };
    // The distance of the left sides, divided by S18, is added to the offset the entry has: 2010 /
    // 2 = 1005 and 7 make 1012. Halves round away from zero here, unlike in HorizDistanceTo. In
    // the last row 32000 + 2000 = 34000 does not fit into 16 bits and is held at 32767.
    const Row rows[] = {
        {"2010 scaled EVPU at S18 2 are 1005", 20000, 2010, false, 7, 1012},
        {"1005.5 rounds away from zero", 20000, 2011, false, 0, 1006},
        {"-1005.5 as well", 20000, -2011, false, 0, -1006},
        {"offsets kept unscaled take the drawn distance", 20000, 2010, true, 0, 2010},
        {"the offset stays within 16 bits", 10000, 2000, false, 32000, SHRT_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        Give(10000, 10000, row.s18, Plain(0, 30), Plain(row.otherLeft, row.otherLeft + 30));
        TaviNotesRestsPrefs prefs;
        ASSERT_TRUE(prefs.Load());
        prefs.notesRestsMisc[TaviPseudoNotesRestsPrefs::kUnscaledOffsets] = row.unscaledOffsets ? 1 : 0;
        // The setting is committed to the document because VerticalAlignTo reads it from there and
        // takes no argument for it.
        ASSERT_TRUE(prefs.Commit());
        TaviEntryPtr entry = frame_.Entry(0);
        // Set in the loaded frame, without saving: the method works on the entry in memory, and
        // the result is read from the same place.
        entry.GetEntry()->hOffset = row.offsetBefore;
        EXPECT_EQ(entry.VerticalAlignTo(frame_.Entry(1)), 1);
        EXPECT_EQ(int16_t{entry.GetEntry()->hOffset}, row.offsetAfter);
        EXPECT_EQ(Tavi::pException, nullptr);
        // The rows after this one use other scales and sides for a new score, so the cached
        // metrics must not survive.
        TaviMetricsCache::InitCache();
        frame_ = TaviTGFPtr();
    }
}

TEST_F(GivenMetricsTest, VerticalAlignToWithoutMetricsNamesTheEntryAndMovesNothing) {
    // The left sides are 50 apart, so an alignment that went on regardless would leave an offset
    // other than 0.
    Give(10000, 10000, 10000, Plain(0, 10), Plain(50, 60));
    // The first call, for the entry to be moved, succeeds. The second one fails, after one half of
    // the distance is already known.
    simhost::Host::Get().FailCall("FX_GetEntryMetrics", 0, 2); // none for the other entry
    TaviEntryPtr entry = frame_.Entry(0);
    EXPECT_EQ(entry.VerticalAlignTo(frame_.Entry(1)), 0);
    EXPECT_EQ(int16_t{entry.GetEntry()->hOffset}, 0);
    const auto* error = dynamic_cast<const TaviNoEntryMetrics*>(Tavi::pException);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetWhere(), "TaviEntryPtr::VerticalAlignTo");
    ClearPending();
}

// Staff 1 measure 1: the chord C4 D4 E4 A5 (C4 and A5 stand on ledger lines) whose metrics list
// its notes at 10, 20, 30 and 40, each 24 wide; the ledger lines reach 8 to the left and 6 to the
// right unless a row says otherwise.
class LedgerExtentsTest : public MetricsTest {
protected:
    // The defaults are the ordinary case. A row lists its values in the order of these members and
    // leaves out the ones at the end that it does not change.
    struct Setup {
        int32_t s18 = 20000;
        twobyte reachLeft = 8, reachRight = 6;
        int16_t listedNotes = 4;
        uint16_t flags2 = 0;
    };
    void Open(const Setup& setup) {
        doc_ = OpenScore();
        // The numbers are steps from middle C, so 12 is the A in the octave above. The notes in
        // between, D4 and E4, need no ledger line.
        EXENTRY chord = Note(4096, {0, 1, 2, 12});
        chord.flags2 = setup.flags2;
        Put(doc_, 1, 1, 0, {chord});
        ASSERT_TRUE(simhost::UpdateLayout(doc_));
        TaviLinesPrefs lines;
        ASSERT_TRUE(lines.Load());
        lines.lines[TaviPseudoLinesPrefs::kLedgerLeft] = setup.reachLeft;
        lines.lines[TaviPseudoLinesPrefs::kLedgerRight] = setup.reachRight;
        ASSERT_TRUE(lines.Commit());
        // Copied into locals because the hooks are called after this function has returned, when
        // the setup it refers to may be gone.
        const int32_t s18 = setup.s18;
        simhost::SetMeasureMetricsHook([s18](int16_t, int16_t, EMeasureMetrics& m) { m.scale18 = s18; });
        const int16_t listed = setup.listedNotes;
        simhost::SetEntryMetricsHook([listed](int16_t, int16_t, uint32_t, EEntryMetrics2014& m) {
            // The count decides how many of the four notes filled in below are taken as listed.
            m.head.noteCount = listed;
            for (int i = 0; i < 4; ++i) {
                m.notes[i].horizontal = 10 * (i + 1);
                m.notes[i].width = 24;
            }
        });
    }
    int16_t doc_ = 0;
};

TEST_F(LedgerExtentsTest, TheNotesOnLedgerLinesWidenTheirSidesByTheLedgerLinesReach) {
    struct Row {
        const char* sentence;
        Setup setup;
        twobyte firstNote, lastNote;
        bool found;
        fourbyte left, right;
    };
    // The reach is multiplied by S18: C4 starts at 10 and gives 10 - 8 x 2 = -6, A5 ends at 40 +
    // 24 = 64 and gives 64 + 6 x 2 = 76. In the 1.5 row, 5 x 1.5 = 7.5 becomes 8, which makes 10 -
    // 8 = 2 and 34 + 8 = 42.
    const Row rows[] = {
        {"both ledger notes: C4's left - 16, A5's right + 12", {}, 0, 3, true, -6, 76},
        {"the range is bounded by the notes", {}, 3, 0x7FFF, true, 24, 76},
        {"no note in the range has a ledger line", {}, 1, 2, false, INT32_MAX, INT32_MIN},
        {"a negative reach counts as none", {20000, -5, 6}, 0, 0, true, 10, 46},
        {"the reach is scaled and rounded half away: 5 x 1.5", {15000, 5, 5}, 0, 0, true, 2, 42},
        {"notes the metrics do not list are passed over", {20000, 8, 6, 1}, 0, 3, true, -6, 46},
        {"an entry without ledger lines", {20000, 8, 6, 4, kEntry2NoLedgerLines}, 0, 3, false, INT32_MAX, INT32_MIN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        Open(row.setup);
        const TaviTGFPtr frame(1, 1, 0, doc_);
        const TaviEntryPtr chord = frame.Entry(0);
        const TaviEntryMetrics metrics(chord, 0);
        ASSERT_EQ(metrics.IsHeld(), 1);
        // Both start at 0 so that the rows without a result show that the method sets them itself.
        // It leaves the largest value on the left and the smallest on the right, the neutral
        // starting values for a minimum and a maximum.
        fourbyte left = 0, right = 0;
        EXPECT_EQ(chord.GetExtentsForNoteheadsWithLedgerLines(metrics, left, right, row.firstNote, row.lastNote),
                  row.found ? 1 : 0);
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(right, row.right);
        EXPECT_EQ(Tavi::pException, nullptr);
    }
}

TEST_F(LedgerExtentsTest, LinesOptionsThatDoNotLoadLeaveALoadError) {
    Open({});
    const TaviTGFPtr frame(1, 1, 0, doc_);
    const TaviEntryPtr chord = frame.Entry(0);
    // The metrics are taken before the fault is set, so the failure below comes from the options
    // and not from the entry.
    const TaviEntryMetrics metrics(chord, 0);
    // The tag limits the fault to this kind of record.
    simhost::Host::Get().FailCall("FX_LoadEData", tag::SizePrefs);
    fourbyte left = 0, right = 0;
    EXPECT_EQ(chord.GetExtentsForNoteheadsWithLedgerLines(metrics, left, right, 0, 3), 0);
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
    ClearPending();
}

} // namespace
