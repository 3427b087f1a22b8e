// The search for an identical record and copies between documents through a record cache.
#include "WrapperTestSupport.h"

#include "records/TaviEnigmaCache.h"
#include "score/TaviPartView.h"

#include <map>
#include <optional>

using namespace wrapper_test;

namespace {

// ---- Search ----

// A plain match compares the first word only; an exact match every byte.
class Loose : public OtherRecord {
public:
    explicit Loose(utwobyte cmper) : OtherRecord(cmper, 0) {}
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const override {
        return ValueOf(*this).a == ValueOf(other).a;
    }
    // The qualified call goes to the base comparison. A plain IsSame here would dispatch to the
    // override above, and {5, 1, 0} would count as an exact match for {5, 9, 0}.
    tbool IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override {
        return TaviEnigmaData::IsSame(other, cache);
    }
};

struct SearchCase {
    const char* name;
    std::map<uint16_t, Triple> records; // by number, incidence 0
    // The source itself is not stored under this number unless records holds it too, as in the
    // skipSameID row, where number 2 appears in both.
    uint16_t sourceNumber;
    Triple source;
    twobyte exactOnly, skipSameID;
    utwobyte maxID;
    // The number the candidate must end up with; an empty value means that the search has to fail.
    std::optional<uint16_t> found;
};

const SearchCase kSearchCases[] = {
    {"an exact match after a plain one wins", {{1, {5, 1, 0}}, {2, {5, 9, 0}}}, 7, {5, 9, 0}, 0, 0, 0xFFFF, 2},
    {"the first plain match wins over later ones", {{1, {5, 1, 0}}, {2, {5, 2, 0}}}, 7, {5, 9, 0}, 0, 0, 0xFFFF, 1},
    {"exactOnly passes plain matches over", {{1, {5, 1, 0}}, {2, {5, 2, 0}}}, 7, {5, 9, 0}, 1, 0, 0xFFFF, std::nullopt},
    {"skipSameID never answers the source's own number",
     {{2, {5, 9, 0}}, {3, {5, 9, 0}}},
     2,
     {5, 9, 0},
     0,
     1,
     0xFFFF,
     3},
    {"records above maxID end the search", {{1, {6, 0, 0}}, {5, {5, 9, 0}}}, 7, {5, 9, 0}, 0, 0, 4, std::nullopt},
    {"record 0 is tried first, by a plain comparison", {{0, {5, 1, 0}}, {1, {5, 9, 0}}}, 7, {5, 9, 0}, 0, 0, 0xFFFF, 0},
    {"nothing alike", {{1, {6, 0, 0}}, {2, {7, 0, 0}}}, 7, {5, 9, 0}, 0, 0, 0xFFFF, std::nullopt},
};

// Each row stores its records, searches with a source that exists in memory only, and checks both
// the number found and the state the candidate is left in.
TEST_F(WrapperTest, SearchForAnIdenticalRecord) {
    for (const SearchCase& row : kSearchCases) {
        SCOPED_TRACE(row.name);
        // A new document per row keeps the records of earlier rows out of the search.
        Host::Get().CloseDocument(document);
        document = Host::Get().NewDocument("Search");
        for (const auto& [number, value] : row.records)
            Put(kOtherTag, Id(number, 0), BytesOf(value.a, value.b, value.c));
        Loose source(row.sourceNumber);
        SetBytes(source, row.source.a, row.source.b, row.source.c);
        Loose candidate(0);
        // Built inside the loop because the cache is made for the current document, which the row
        // has just replaced.
        TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();

        const tbool answer = candidate.LoadSameEnigmaData(source, cache, row.exactOnly, row.skipSameID, row.maxID);
        EXPECT_EQ(answer != 0, row.found.has_value());
        if (row.found) {
            EXPECT_EQ(candidate.GetCmper1(), *row.found);
            EXPECT_TRUE(candidate.IsLoaded());
            const Triple& expected = row.records.at(*row.found);
            // A plain match already agrees in the first word, so the second word tells whose bytes
            // were loaded: in the first row 9 from record 2, not 1 from record 1.
            EXPECT_EQ(ValueOf(candidate).b, expected.b);
        } else {
            // A failed search must not leave the candidate looking like a record that was read.
            EXPECT_FALSE(candidate.IsLoaded());
            EXPECT_TRUE(candidate.IsNew());
        }
    }
}

// Record 2 is at first the only one with these bytes, and it is the source, so the search fails.
// Once record 6 holds the same bytes, the same call finds it.
TEST_F(WrapperTest, DuplicateSearchSkipsTheSourceItself) {
    Put(kOtherTag, Id(2, 0), BytesOf(1, 2, 3));
    OtherRecord source(2, 0);
    ASSERT_TRUE(source.Load());
    OtherRecord duplicate(0, 0);
    EXPECT_FALSE(duplicate.LoadDuplicateEnigmaData(source, 0));
    Put(kOtherTag, Id(6, 0), BytesOf(1, 2, 3));
    EXPECT_TRUE(duplicate.LoadDuplicateEnigmaData(source, 0));
    EXPECT_EQ(duplicate.GetCmper1(), 6);
}

// ---- Copies through a cache ----

constexpr uint32_t kShapeTag = tag::PercussionNoteDef; // 'SODi'
using Shape = TaviOtherTemplate<Triple, kShapeTag>;

// A record that refers to a Shape by number in its second word.
class Holder : public OtherRecord {
public:
    Holder(utwobyte cmper, twobyte inci) : OtherRecord(cmper, inci) {}

    // The final 0 is failIfMissing: if the Shape does not exist, LoadAndCacheThis still answers
    // true, so a number without a record does not make this method fail.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override {
        Shape shape(ValueOf(*this).b, 0);
        return shape.LoadAndCacheThis(cache, 1, 0, 0);
    }
    // Copies the Shape the source refers to, then writes the number of the copy into this record's
    // second word. In the fixture below, source bytes (100, 3, 0) become (100, 2, 0), because
    // shape 3 is copied to number 2.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override {
        // Counted before the forced failure, so a call that fails is counted as well.
        ++dependentCopies;
        if (failDependents) return 0;
        Shape from(ValueOf(source).b, 0);
        Shape to(0, 0);
        // Starts as the source's own number because CopyThis leaves it alone for 0 and 0xFFFF;
        // such a value is then written back unchanged.
        utwobyte number = ValueOf(source).b;
        if (!to.CopyThis(from, cache, forceCopy, number, 1)) return 0;
        // The whole value is read, changed in one word and written back, so the first and third
        // words survive.
        Triple value = ValueOf(*this);
        value.b = number;
        return CopyEnigmaData(&value, sizeof value);
    }

    // Static, so the values outlast each Holder and each test; a test that relies on them has to
    // reset them first.
    static inline int dependentCopies = 0;
    static inline bool failDependents = false;
};

// Sets up a source document with two holders that share one shape, caches them, and leaves an
// almost empty target document current for the copies.
class CacheCopy : public WrapperTest {
protected:
    void SetUp() override {
        WrapperTest::SetUp();
        Holder::dependentCopies = 0;
        Holder::failDependents = false;
        source = document;
        // The cache needs the source document, which is known only once the base SetUp has run;
        // hence the optional member.
        cache.emplace(TaviPartView(TaviDoc(source), 0));
        Put(kShapeTag, Id(3, 0), BytesOf(7, 8, 0));
        Put(kOtherTag, Id(1, 0), BytesOf(100, 3, 0));
        Put(kOtherTag, Id(2, 0), BytesOf(200, 3, 0));
        target = Host::Get().NewDocument("Target");
        // Takes number 1 in the target, so a copied shape lands on 2. That differs from its source
        // number 3 and makes a rewritten reference visible.
        Put(kShapeTag, Id(1, 0), BytesOf(1, 1, 1), target);
        // Loading reads from the current document, so the source has to be current while its
        // holders go into the cache.
        Host::Get().SetCurrentDocument(source);
        for (utwobyte number : {1, 2}) {
            Holder holder(number, 0);
            ASSERT_TRUE(holder.LoadAndCacheThis(*cache, 1, 0, 1));
        }
        // Copies are written to the current document, so the tests start with the target current.
        Host::Get().SetCurrentDocument(target);
    }

    // Copies the source document's holder number into the target as a new record.
    tbool CopyHolder(utwobyte number, twobyte forceCopy, Holder& copy) {
        // Carries just the key. It is not loaded; CopyWithDependents takes the bytes for this key
        // from the cache.
        Holder from(number, 0);
        // The first 1 asks for a new number instead of the key copy already has, nullptr has the
        // copy committed at once, and the last 1 turns an uncached source into an error.
        return copy.CopyWithDependents(from, *cache, forceCopy, 1, nullptr, 1);
    }

    twobyte source = 0, target = 0;
    std::optional<TaviEnigmaCache> cache; // of the source document's score
};

// Copies both holders, repeats the first copy, then forces it. The repeat must reuse what the
// cache recorded, while the forced one must create both records again.
TEST_F(CacheCopy, RecordsAndTheirDependentsAreCopiedOnce) {
    Holder first(0, 0), second(0, 0);
    ASSERT_TRUE(CopyHolder(1, 0, first));
    ASSERT_TRUE(CopyHolder(2, 0, second));

    EXPECT_EQ(Host::Get().RecordCount(target, kShapeTag), 2u) << "the shape both refer to is copied once";
    EXPECT_EQ(Get(kShapeTag, Id(2, 0), target), BytesOf(7, 8, 0));
    EXPECT_EQ(Get(kOtherTag, Id(1, 0), target), BytesOf(100, 2, 0)) << "the reference is rewritten";
    EXPECT_EQ(Get(kOtherTag, Id(2, 0), target), BytesOf(200, 2, 0));
    EXPECT_EQ(first.GetCmper1(), 1);
    EXPECT_EQ(second.GetCmper1(), 2);
    EXPECT_EQ(Host::Get().RecordCount(source, kShapeTag), 1u) << "the source document is untouched";
    EXPECT_EQ(Host::Get().RecordCount(source, kOtherTag), 2u);

    // Drops the calls of the first two copies, so that the checks below see the repeated copy
    // alone.
    Host::Get().ClearCallLog();
    Holder again(0, 0);
    ASSERT_TRUE(CopyHolder(1, 0, again));
    for (const std::string& call : RecordCalls())
        EXPECT_NE(call, "FX_CreateEData");
    for (const std::string& call : RecordCalls())
        EXPECT_NE(call, "FX_SaveEData");
    EXPECT_EQ(again.GetCmper1(), 1) << "the earlier copy is loaded";
    EXPECT_TRUE(again.IsLoaded());
    EXPECT_EQ(ValueOf(again).a, 100);

    Holder forced(0, 0);
    // With forceCopy 1 the recorded copy is not reused: the holder becomes number 3, after 1 and
    // 2, and its shape is the third in the target.
    ASSERT_TRUE(CopyHolder(1, 1, forced));
    EXPECT_EQ(forced.GetCmper1(), 3);
    EXPECT_EQ(Host::Get().RecordCount(target, kShapeTag), 3u) << "forced copies copy the dependent anew";
}

// Shape 5 in the target already has the bytes of source shape 3, so no shape is created: the count
// stays at shapes 1 and 5, and the holder's reference becomes 5.
TEST_F(CacheCopy, AnIdenticalRecordInTheTargetIsTakenAsTheCopy) {
    Put(kShapeTag, Id(5, 0), BytesOf(7, 8, 0), target);
    Holder copy(0, 0);
    ASSERT_TRUE(CopyHolder(1, 0, copy));
    EXPECT_EQ(Host::Get().RecordCount(target, kShapeTag), 2u);
    EXPECT_EQ(Get(kOtherTag, Id(1, 0), target), BytesOf(100, 5, 0));

    Shape copiedShape(5, 0);
    Shape sourceShape(3, 0);
    EXPECT_TRUE(copiedShape.CheckIsSame(sourceShape, *cache)) << "recorded as the source's copy";
    Shape otherShape(1, 0);
    EXPECT_FALSE(otherShape.CheckIsSame(sourceShape, *cache));
    EXPECT_TRUE(copiedShape.IsSameItem(sourceShape, *cache));
}

// Once the cache knows a copy, equal bytes are not enough. Shapes 2 and 5 both hold (7, 8, 0), but
// shape 2 alone is recorded as the copy of shape 3.
TEST_F(CacheCopy, ASourceAlreadyCopiedIsTheSameOnlyAsItsCopy) {
    Holder copy(0, 0);
    ASSERT_TRUE(CopyHolder(1, 0, copy));                // shape 3 of the source becomes shape 2 of the target
    Put(kShapeTag, Id(5, 0), BytesOf(7, 8, 0), target); // the same bytes, but not the copy
    struct Row {
        utwobyte candidate;
        bool same;
    };
    for (const Row row : {Row{2, true}, Row{5, false}, Row{1, false}}) {
        SCOPED_TRACE(row.candidate);
        Shape candidate(row.candidate, 0);
        Shape sourceShape(3, 0); // read afresh, so that the cache reports the copy
        EXPECT_EQ(bool(candidate.CheckIsSame(sourceShape, *cache)), row.same);
    }
}

// With 0 as the fourth argument the copy keeps its own key, 8, instead of taking a new number. The
// reference to the shape is still rewritten from 3 to 2.
TEST_F(CacheCopy, CopyKeepsTheTargetKeyTheCallerChose) {
    Holder copy(8, 0);
    Holder from(1, 0);
    ASSERT_TRUE(copy.CopyWithDependents(from, *cache, 0, 0, nullptr, 1));
    EXPECT_EQ(copy.GetCmper1(), 8);
    EXPECT_EQ(Get(kOtherTag, Id(8, 0), target), BytesOf(100, 2, 0));
    EXPECT_EQ(Host::Get().RecordCount(target, kOtherTag), 1u);
}

TEST_F(CacheCopy, CommitLeftToTheCallerWritesNothing) {
    Holder copy(0, 0);
    Holder from(1, 0);
    // Starts as neither 0 nor 1, so the 1 expected afterwards must have been written by the call.
    twobyte leftToCaller = 5;
    ASSERT_TRUE(copy.CopyWithDependents(from, *cache, 0, 1, &leftToCaller, 1));
    EXPECT_EQ(leftToCaller, 1);
    EXPECT_EQ(Host::Get().RecordCount(target, kOtherTag), 0u);
    EXPECT_EQ(ValueOf(copy).b, 2) << "dependents are copied and the reference rewritten";
}

// The last argument decides what an uncached source means: with 0 it is skipped and counts as
// success, with 1 it fails and leaves an error.
TEST_F(CacheCopy, MissingSourcesAndFailedDependents) {
    Holder copy(0, 0);
    Holder uncached(9, 0);
    EXPECT_TRUE(copy.CopyWithDependents(uncached, *cache, 0, 1, nullptr, 0)) << "passed over silently";
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_FALSE(copy.CopyWithDependents(uncached, *cache, 0, 1, nullptr, 1));
    EXPECT_EQ(PendingError().text, "Source data not cached.");
    EXPECT_EQ(PendingError().where, "TaviEnigmaData::CopyWithDependents");
    ClearPendingError();

    Holder::failDependents = true;
    Holder from(1, 0);
    // Dependents are copied before the holder is committed, so their failure leaves no holder in
    // the target.
    EXPECT_FALSE(copy.CopyWithDependents(from, *cache, 1, 1, nullptr, 1));
    EXPECT_EQ(PendingError().text, "CopyDependentStructs() failed.");
    EXPECT_EQ(Host::Get().RecordCount(target, kOtherTag), 0u);
}

// 0 and 0xFFFF stand for no reference: CopyThis succeeds, leaves the caller's number alone and
// makes no record call. A real reference, shape 3, then sets it to 2.
TEST_F(CacheCopy, CopyThisOfNoReferenceChangesNothing) {
    for (const utwobyte none : {utwobyte(0), utwobyte(0xFFFF)}) {
        Shape from(none, 0), to(0, 0);
        utwobyte id = 42;
        Host::Get().ClearCallLog();
        EXPECT_TRUE(to.CopyThis(from, *cache, 0, id, 1));
        EXPECT_EQ(id, 42);
        EXPECT_TRUE(RecordCalls().empty());
    }
    Shape from(3, 0), to(0, 0);
    // The number can be handed over in a signed variable too; -7 cannot be mistaken for a result.
    twobyte signedId = -7;
    ASSERT_TRUE(to.CopyThis(from, *cache, 0, signedId, 1));
    EXPECT_EQ(signedId, 2);
}

TEST_F(WrapperTest, WithinOneDocumentDependentsAreNotCopied) {
    // This test does not use the CacheCopy fixture, so it resets the statics itself; an earlier
    // test may have left failDependents set.
    Holder::dependentCopies = 0;
    Holder::failDependents = false;
    Put(kShapeTag, Id(3, 0), BytesOf(7, 8, 0));
    Put(kOtherTag, Id(1, 0), BytesOf(100, 3, 0));
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    Holder from(1, 0), copy(0, 0);
    ASSERT_TRUE(copy.CopyWithDependents(from, cache, 1, 1, nullptr, 1));
    EXPECT_EQ(Holder::dependentCopies, 0);
    EXPECT_EQ(Get(kOtherTag, Id(2, 0)), BytesOf(100, 3, 0));
    EXPECT_EQ(Host::Get().RecordCount(document, kShapeTag), 1u);

    // Here a missing source is reported as a failed load with its tag, not as data missing from
    // the cache.
    Holder missing(9, 0);
    EXPECT_FALSE(copy.CopyWithDependents(missing, cache, 1, 1, nullptr, 1));
    EXPECT_EQ(PendingError().code, kTaviLoadEDataFailed);
    EXPECT_EQ(PendingError().tag, kOtherTag);
}

TEST_F(WrapperTest, EveryIncidenceGoesIntoTheCacheAndComesBackWithItsVersion) {
    for (uint16_t inci = 0; inci < 3; ++inci)
        Put(kOtherTag, Id(4, inci), BytesOf(inci, 0, 0));
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    OtherRecord walker(4, 0);
    EXPECT_TRUE(walker.CacheEveryInci(cache));
    EXPECT_TRUE(walker.IsNew());

    // Makes an empty document current, so the records read below can come from nowhere but the
    // cache.
    Host::Get().NewDocument("Reader");
    for (twobyte inci = 0; inci < 3; ++inci) {
        OtherRecord cached(4, inci);
        EXPECT_TRUE(cached.LoadCheckCache(cache));
        EXPECT_EQ(ValueOf(cached).a, inci);
        EXPECT_EQ(cached.GetDocumentID(), document) << "the cache's source document";
    }
    OtherRecord beyond(4, 3);
    EXPECT_FALSE(beyond.LoadCheckCache(cache));

    // A cached record shorter than the structure leaves nothing of what the buffer held before.
    const uint8_t shortRecord[2] = {5, 0};
    // Two bytes are cached for a six-byte structure. They fill the first word with 5, low byte
    // first, and the other two words must read 0 instead of the 9 set beforehand.
    ASSERT_TRUE(cache.CacheEnigmaStruct(document, kOtherTag, Id(6, 0), 6u << 16 | 0xFFFF, 4, kHostInterfaceVersion,
                                        shortRecord, 2, 0));
    OtherRecord shorter(6, 0);
    SetBytes(shorter, 9, 9, 9);
    ASSERT_TRUE(shorter.LoadCheckCache(cache));
    EXPECT_EQ(ValueOf(shorter).a, 5);
    EXPECT_EQ(ValueOf(shorter).b, 0);
    EXPECT_EQ(ValueOf(shorter).c, 0);

    const EDataID key = Id(4, 0);
    // Records a version for a key that is already cached; the next wrapper loaded from the cache
    // must report it.
    ASSERT_TRUE(cache.CacheFxtVersion(kOtherTag, key, 4u << 16 | 0xFFFF, 4, 0x09000000));
    OtherRecord older(4, 0);
    ASSERT_TRUE(older.LoadCheckCache(cache));
    EXPECT_EQ(older.GetVersion(), 0x09000000u);
}

TEST_F(WrapperTest, OnlyALoadedRecordGoesIntoADocumentsCache) {
    Put(kOtherTag, Id(4, 0), BytesOf(1, 2, 3));
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    // Number 4 in the high half and 0xFFFF in the low half give 0x0004FFFF, the form used for the
    // other cache entries in these tests.
    const ufourbyte orderingKey = 4u << 16 | 0xFFFF;
    OtherRecord record(4, 0);
    // Filling the buffer does not mark the record as loaded, so CacheThis refuses it, without an
    // error, and the cached size stays 0.
    SetBytes(record, 9, 9, 9);
    EXPECT_FALSE(record.CacheThis(cache, 0, 0)) << "bytes never read from the document";
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(cache.GetCachedEnigmaSize(document, kOtherTag, Id(4, 0), orderingKey, 4), 0u);

    ASSERT_TRUE(record.Load());
    EXPECT_TRUE(record.CacheThis(cache, 0, 0));
    Host::Get().NewDocument("Reader");
    OtherRecord cached(4, 0);
    ASSERT_TRUE(cached.LoadCheckCache(cache));
    EXPECT_EQ(ValueOf(cached).a, 1);
    EXPECT_EQ(ValueOf(cached).c, 3);
}

// Record 9 does not exist, so failIfMissing decides the answer. For 0 and 0xFFFF the answer is
// true even with failIfMissing 1. No row leaves an error or a cache entry.
TEST_F(WrapperTest, LoadAndCacheThisOfAMissingRecordFailsOnlyWhenAsked) {
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    struct Row {
        utwobyte number;
        twobyte failIfMissing;
        bool answer;
    };
    for (const Row row : {Row{9, 1, false}, Row{9, 0, true}, Row{0, 1, true}, Row{0xFFFF, 1, true}}) {
        SCOPED_TRACE(testing::Message() << row.number << " failIfMissing " << row.failIfMissing);
        OtherRecord missing(row.number, 0);
        EXPECT_EQ(bool(missing.LoadAndCacheThis(cache, 1, 0, row.failIfMissing)), row.answer);
        EXPECT_EQ(Tavi::pException, nullptr);
        EXPECT_EQ(
            cache.GetCachedEnigmaSize(document, kOtherTag, Id(row.number, 0), ufourbyte(row.number) << 16 | 0xFFFF, 4),
            0u);
    }
}

} // namespace
