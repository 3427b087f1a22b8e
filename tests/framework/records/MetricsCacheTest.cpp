// The metrics cache and the special-part-extraction memo.
#include "RecordAccessTest.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/frames.h"
#include "host/prefs.h"
#include "records/TaviMetricsCache.h"
#include "runtime/Tavi.h"
#include "simhost/StaffLists.h"

namespace {

using namespace record_access_test;

// Puts metrics into the static caches of TaviMetricsCache and checks which later lookups find
// them, then does the same for the extraction list and staff membership remembered for a document.
// The builders here make blocks with recognizable values, and TestFrame supplies the handles that
// act as keys. The cached state outlives single calls, so the fixture empties it before and after
// each test. Several tests open a second document, which becomes the current one, to see that an
// answer stays with the document it was made for.
EMeasureMetrics MeasureMetrics(int32_t left) {
    EMeasureMetrics metrics{};
    metrics.scale6 = 10000;
    metrics.scale18 = 10000;
    metrics.left = left;
    metrics.value68 = 5;
    metrics.attachmentCount = 2;
    return metrics;
}

// Index 11 lies past the counts of 1 to 3 that the tests pass, so finding ID 12 after a get shows
// that the block is kept beyond its counted notes.
EEntryMetrics EntryMetrics(int16_t notes) {
    EEntryMetrics metrics{};
    metrics.head.noteCount = notes;
    metrics.notes[11].noteID = 12;
    return metrics;
}

class MetricsCache : public RecordAccessTest {
protected:
    void SetUp() override {
        RecordAccessTest::SetUp();
        // The caches are static, so whatever ran earlier in the process could otherwise answer a
        // lookup that a test expects to miss.
        TaviMetricsCache::InitCache();
    }
    void TearDown() override {
        TaviMetricsCache::InitCache();
        RecordAccessTest::TearDown();
    }
    // Gives document's part options the extraction list.
    void SetExtractionList(int16_t in, uint16_t list) {
        // The other part options are written as zero. An in of 0 would reach Put as the fixture's
        // own document.
        EDTPartPrefs part{};
        part.specialPartExtractionList = list;
        Put(tag::PartPrefs, Id(kPartPrefsNumber, 0), BytesOf(part), in);
    }
};

// A frame of the current document for staff and measure, holding entries of the given numbers.
struct TestFrame {
    TestFrame(int16_t staff, int16_t measure, std::vector<uint32_t> numbers) : entries(numbers.size()) {
        for (size_t i = 0; i < numbers.size(); ++i)
            entries[i].entryNumber = numbers[i];
        frame.staff = staff;
        frame.measure = measure;
        // Points into the vector's own buffer, so entries must not grow after this, and a copied
        // TestFrame would still refer to the entries of the first one.
        frame.entries = entries.data();
        frame.count = int16_t(entries.size());
    }
    // Handles are made from the address of frame, so the TestFrame has to stay alive while they
    // are in use.
    TaviTGFPtr Handle() { return TaviTGFPtr(&frame, 0); }
    TaviEntryPtr Entry(size_t slot) { return TaviEntryPtr(&entries[slot], &frame); }

    std::vector<EXENTRY> entries;
    EXTGF2005a frame{};
};

TEST_F(MetricsCache, EntryMetricsAreFiledByDocumentStaffMeasureAndEntry) {
    // The three frames share entry number 70000 and differ from the first in measure or staff
    // alone, so a key without either part would return the wrong block.
    TestFrame here(2, 3, {70000, 70001}), nextMeasure(2, 4, {70000}), otherStaff(3, 3, {70000});
    TaviMetricsCache::PutEntryMetInCache(here.Entry(0), EntryMetrics(1));
    TaviMetricsCache::PutEntryMetInCache(here.Entry(0), EntryMetrics(2));
    TaviMetricsCache::PutEntryMetInCache(nextMeasure.Entry(0), EntryMetrics(3));
    EEntryMetrics out{};
    ASSERT_TRUE(TaviMetricsCache::GetEntryMetFromCache(here.Entry(0), out));
    EXPECT_EQ(out.head.noteCount, 2) << "the second put wins";
    EXPECT_EQ(out.notes[11].noteID, 12);
    ASSERT_TRUE(TaviMetricsCache::GetEntryMetFromCache(nextMeasure.Entry(0), out));
    EXPECT_EQ(out.head.noteCount, 3) << "the same entry number in another measure is another entry";
    // Entry 70001 shares its frame with a cached entry but was never put itself, and nothing was
    // put for staff 3.
    EXPECT_FALSE(TaviMetricsCache::GetEntryMetFromCache(here.Entry(1), out));
    EXPECT_FALSE(TaviMetricsCache::GetEntryMetFromCache(otherStaff.Entry(0), out));
    // The new document becomes the current one. TestFrame sets no document in its frame, so the
    // same handle now stands for a place in Other and has to miss.
    Host::Get().NewDocument("Other");
    EXPECT_FALSE(TaviMetricsCache::GetEntryMetFromCache(here.Entry(0), out)) << "a frame of another document";
    EXPECT_FALSE(TaviMetricsCache::GetEntryMetFromCache(TaviEntryPtr(), out));
    TaviMetricsCache::InitCache();
    // Without switching back, the last lookup would miss because of the document and would say
    // nothing about InitCache. Emptying while Other is current also shows that entries of other
    // documents go too.
    Host::Get().SetCurrentDocument(document);
    EXPECT_FALSE(TaviMetricsCache::GetEntryMetFromCache(here.Entry(0), out));
}

TEST_F(MetricsCache, MeasureMetricsKeepTheBlockWithoutTheHostsAttachmentList) {
    TestFrame here(1, 2, {}), other(1, 3, {});
    EMeasureMetrics metrics = MeasureMetrics(300);
    EMetricsAttachment attachments{};
    // The list is a local of this test and the builder set a count of 2. Pointer and count have to
    // be dropped together, since a count without its list would lead a reader through a null
    // pointer.
    metrics.attachments = &attachments;
    TaviMetricsCache::PutMeasMetInCache(here.Handle(), metrics);
    // Starts with left 0 and an attachment count of 2, so the 300 and the 0 expected below can
    // only come from the get.
    EMeasureMetrics out = MeasureMetrics(0);
    ASSERT_TRUE(TaviMetricsCache::GetMeasMetFromCache(here.Handle(), out));
    EXPECT_EQ(+out.left, 300);
    EXPECT_EQ(+out.scale18, 10000);
    EXPECT_EQ(+out.attachments, nullptr) << "the host frees that list with its metrics";
    EXPECT_EQ(out.attachmentCount, 0);
    EXPECT_FALSE(TaviMetricsCache::GetMeasMetFromCache(other.Handle(), out));
    EXPECT_FALSE(TaviMetricsCache::GetMeasMetFromCache(TaviTGFPtr(), out)) << "an empty frame";
    TaviMetricsCache::InitCache();
    EXPECT_FALSE(TaviMetricsCache::GetMeasMetFromCache(here.Handle(), out));
}

// A command that looks, when its own work starts, for metrics an earlier command cached.
class CacheReadingCommand : public Tavi {
public:
    CacheReadingCommand(TestFrame& frame) : Tavi(nullptr, 21200, 0), frame_(frame) {}
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return kName; }
    twobyte DoPlugIn(EREGION*, EREGION*) override {
        EEntryMetrics entry{};
        EMeasureMetrics measure{};
        // Uses the very frame the test cached under, so both lookups would hit if the entries were
        // still there.
        foundEntry = TaviMetricsCache::GetEntryMetFromCache(frame_.Entry(0), entry);
        foundMeasure = TaviMetricsCache::GetMeasMetFromCache(frame_.Handle(), measure);
        return 1;
    }
    // Both start as found, so a command whose DoPlugIn never ran fails the test instead of passing
    // it.
    tbool foundEntry = 1, foundMeasure = 1;

private:
    static constexpr eUniChar16 kName[] = {'C', 'a', 'c', 'h', 'e', 0};
    TestFrame& frame_;
};

TEST_F(MetricsCache, EveryCommandStartsWithEmptyCaches) {
    TestFrame frame(1, 1, {70000});
    TaviMetricsCache::PutEntryMetInCache(frame.Entry(0), EntryMetrics(1));
    TaviMetricsCache::PutMeasMetInCache(frame.Handle(), MeasureMetrics(300));
    CacheReadingCommand command(frame);
    EREGION whole = Host::Get().WholeDocumentRegion(document);
    // Goes through Invoke because the caches are emptied on the way to DoPlugIn; calling DoPlugIn
    // directly would skip the step under test.
    ASSERT_EQ(command.Invoke(nullptr, &whole), 1);
    EXPECT_FALSE(command.foundEntry);
    EXPECT_FALSE(command.foundMeasure);
}

TEST_F(MetricsCache, TheExtractionListIsReadOncePerDocument) {
    SetExtractionList(document, 3);
    // Opening Other makes the asked document a non-current one, so the lookup has to reach it and
    // then restore the current document.
    const int16_t other = Host::Get().NewDocument("Other");
    EXPECT_EQ(TaviMetricsCache::SpecPartExtractionCmper(document), 3);
    EXPECT_EQ(Host::Get().CurrentDocument(), other) << "the current document comes back";
    // Taken after the first lookup, which may load; the second must leave the count as it is.
    const size_t loads = Host::Get().CallCount("FX_LoadEData");
    EXPECT_EQ(TaviMetricsCache::SpecPartExtractionCmper(document), 3);
    EXPECT_EQ(Host::Get().CallCount("FX_LoadEData"), loads) << "answered from the memo";
    // Other was given no list, so it answers 0 and not the 3 remembered for the first document.
    EXPECT_EQ(TaviMetricsCache::SpecPartExtractionCmper(other), 0);
}

TEST_F(MetricsCache, ADocumentWithoutMiscOptionsHasNoExtractionList) {
    Host::Get().FailCall("FX_LoadEData", tag::MiscDocPrefs);
    // 0xFFFF marks options that could not be loaded, as distinct from the 0 of a document that
    // names no list. The error stays pending, and the membership question below then answers no.
    EXPECT_EQ(TaviMetricsCache::SpecPartExtractionCmper(document), 0xFFFF);
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_FALSE(TaviMetricsCache::IsInstInSpecPartExtraction(document, 1));
}

TEST_F(MetricsCache, StaffMembershipIsRememberedForItsOwnDocument) {
    // Staff 4 is only in the first document's list and staff 1 only in the second's, so an answer
    // remembered for the wrong document shows up in either direction.
    SetExtractionList(document, 3);
    ASSERT_TRUE(simhost::SetStaffList(document, 3, {2, 4}));
    const int16_t other = Host::Get().NewDocument("Other");
    SetExtractionList(other, 5);
    ASSERT_TRUE(simhost::SetStaffList(other, 5, {1}));

    EXPECT_TRUE(TaviMetricsCache::IsInstInSpecPartExtraction(document, 2));
    EXPECT_FALSE(TaviMetricsCache::IsInstInSpecPartExtraction(document, 1));
    EXPECT_TRUE(TaviMetricsCache::IsInstInSpecPartExtraction(document, 4));
    // Another document's list asked for in between does not lend its answer to this staff.
    EXPECT_EQ(TaviMetricsCache::SpecPartExtractionCmper(other), 5);
    EXPECT_FALSE(TaviMetricsCache::IsInstInSpecPartExtraction(other, 4));
    EXPECT_TRUE(TaviMetricsCache::IsInstInSpecPartExtraction(other, 1));
    // Staff 4 has just been answered with no for Other; the first document must still get its own
    // yes.
    EXPECT_TRUE(TaviMetricsCache::IsInstInSpecPartExtraction(document, 4));
    EXPECT_EQ(Host::Get().CurrentDocument(), other);
}

} // namespace
