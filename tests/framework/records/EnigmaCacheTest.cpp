// The record cache: lookups by significant key length, updates, copy targets, stem directions,
// and which document (and view) a cache belongs to.
#include "FrameworkTest.h"

#include "host/functions.h"
#include "host/tags.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using simhost::Host;
using Bytes = std::vector<unsigned char>;

EDataID Key(uint16_t a, uint16_t b = 0, uint16_t c = 0, uint16_t d = 0) {
    return EDataID{{a, b, c, d}};
}

constexpr uint32_t kOther = tag::Meas;                       // {cmper1, inci}
constexpr uint32_t kDetail = MakeTag('D', '\x01', 'x', 'y'); // {cmper1, cmper2, inci}
// A 4-byte key is compared by its first two words and a 6-byte one by its first three; the tests
// on key length build on this.
static_assert(SignificantLength(kOther) == 4 && SignificantLength(kDetail) == 6);
constexpr ufourbyte kVersion = kHostInterfaceVersion;

class EnigmaCache : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        source = Host::Get().NewDocument("Source");
        target = Host::Get().NewDocument("Target");
        // A cache made from TaviPartView(0) takes the document that is current at that moment, so
        // source has to be current before a test builds one.
        Host::Get().SetCurrentDocument(source);
    }
    // Stores bytes under tag and id in cache, as a record of the source document.
    static void Put(TaviEnigmaCache& cache, twobyte document, uint32_t tag, const EDataID& id, const Bytes& bytes,
                    twobyte noUpdate = 0) {
        // The ordering key has cmper1 in its upper 16 bits and, for 6-byte keys only, cmper2 in
        // the lower. Key(3, 4, 1) under kDetail gives 0x00030004 and Key(5, 1) under kOther gives
        // 0x00050000. The incidence is not in it, so several records can share one ordering key.
        const uint32_t ordering = uint32_t(id.word[0]) << 16 | (SignificantLength(tag) == 6 ? id.word[1] : 0);
        // The cache must answer 1 even when noUpdate keeps the bytes it already has; a refused
        // document answers 0, which is why that test calls the cache directly.
        ASSERT_EQ(cache.CacheEnigmaStruct(document, tag, id, ordering, twobyte(SignificantLength(tag)), kVersion,
                                          bytes.data(), fourbyte(bytes.size()), noUpdate),
                  1);
    }
    // The bytes stored under tag and id (read with a buffer of size bytes); empty when absent.
    static Bytes Get(const TaviEnigmaCache& cache, twobyte document, uint32_t tag, const EDataID& id,
                     size_t size = 16) {
        // Must be worked out exactly as in Put, or a stored record would be looked up under
        // another ordering key.
        const uint32_t ordering = uint32_t(id.word[0]) << 16 | (SignificantLength(tag) == 6 ? id.word[1] : 0);
        Bytes out(size, 0xEE);
        ufourbyte version = 0;
        // Absent and refused records both come back empty. A stored record of no bytes would look
        // the same, so the tests store at least one byte.
        if (!cache.LoadCachedEnigmaStruct(document, tag, id, ordering, twobyte(SignificantLength(tag)), version,
                                          out.data(), fourbyte(size), nullptr, nullptr))
            return {};
        // Cuts the buffer to the smaller of the room given and the stored size: 4 stored bytes
        // read with room for 2 give 2, and 1 byte read with room for 16 gives 1.
        out.resize(std::min<size_t>(
            size, cache.GetCachedEnigmaSize(document, tag, id, ordering, twobyte(SignificantLength(tag)))));
        return out;
    }
    twobyte source = 0;
    twobyte target = 0;
};

TEST_F(EnigmaCache, DetailsSharingTagAndOrderingKeyAreToldApartByTheirFullIds) {
    TaviEnigmaCache cache{TaviPartView(0)};
    // Both records have the ordering key 0x00030004 and differ only in the third word. The last
    // lookup has the same ordering key and no record, so a match on the ordering key alone would
    // wrongly find something.
    Put(cache, source, kDetail, Key(3, 4, 0), {1});
    Put(cache, source, kDetail, Key(3, 4, 1), {2});
    EXPECT_EQ(Get(cache, source, kDetail, Key(3, 4, 0)), Bytes{1});
    EXPECT_EQ(Get(cache, source, kDetail, Key(3, 4, 1)), Bytes{2});
    EXPECT_EQ(Get(cache, source, kDetail, Key(3, 4, 2)), Bytes{});
}

TEST_F(EnigmaCache, LookupComparesOnlyTheSignificantLength) {
    TaviEnigmaCache cache{TaviPartView(0)};
    // Only 5 and 1 fall within the 4 significant bytes. The other two words are noise that neither
    // storing nor finding may take into account.
    Put(cache, source, kOther, Key(5, 1, 0xAAAA, 0xBBBB), {9});
    EXPECT_EQ(Get(cache, source, kOther, Key(5, 1, 0, 0)), Bytes{9}) << "words beyond the 4-byte key differ";
    EXPECT_EQ(Get(cache, source, kOther, Key(5, 2, 0xAAAA, 0xBBBB)), Bytes{}) << "the incidence differs";
}

TEST_F(EnigmaCache, UpdateReplacesBytesAndSizeUnlessAskedNotTo) {
    TaviEnigmaCache cache{TaviPartView(0)};
    Put(cache, source, kOther, Key(1), {1, 2});
    // The record grows from 2 bytes to 4 and then shrinks to 1, so the stored size has to change
    // with the bytes: a stale size would cut the first or leave old bytes behind the second.
    Put(cache, source, kOther, Key(1), {3, 4, 5, 6});
    EXPECT_EQ(Get(cache, source, kOther, Key(1)), (Bytes{3, 4, 5, 6})) << "a record that grew is kept whole";
    Put(cache, source, kOther, Key(1), {7});
    EXPECT_EQ(Get(cache, source, kOther, Key(1)), Bytes{7}) << "and one that shrank";
    Put(cache, source, kOther, Key(1), {8, 8}, 1);
    EXPECT_EQ(Get(cache, source, kOther, Key(1)), Bytes{7}) << "no update";
}

TEST_F(EnigmaCache, LoadCopiesAtMostTheAskedSize) {
    TaviEnigmaCache cache{TaviPartView(0)};
    Put(cache, source, kOther, Key(1), {1, 2, 3, 4});
    EXPECT_EQ(Get(cache, source, kOther, Key(1), 2), (Bytes{1, 2}));
    Bytes big(6, 0xEE);
    ufourbyte version = 0;
    ASSERT_TRUE(
        cache.LoadCachedEnigmaStruct(source, kOther, Key(1), 1u << 16, 4, version, big.data(), 6, nullptr, nullptr));
    // The load writes the 4 stored bytes and leaves the rest of the buffer as the caller had it,
    // so a caller with more room must ask for the size.
    EXPECT_EQ(big, (Bytes{1, 2, 3, 4, 0xEE, 0xEE}));
    EXPECT_EQ(version, kVersion);
    // Replaces the version of a record already stored. Loading with a null buffer and size 0 then
    // reads the version without any bytes, and a key with no record makes the update answer false.
    EXPECT_TRUE(cache.CacheFxtVersion(kOther, Key(1), 1u << 16, 4, 0x19000000));
    ASSERT_TRUE(
        cache.LoadCachedEnigmaStruct(source, kOther, Key(1), 1u << 16, 4, version, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(version, 0x19000000u);
    EXPECT_FALSE(cache.CacheFxtVersion(kOther, Key(2), 2u << 16, 4, 0x19000000));
}

TEST_F(EnigmaCache, RecordsOfAnotherDocumentAreRefused) {
    TaviEnigmaCache cache{TaviPartView(0)};
    const Bytes bytes{1};
    EXPECT_EQ(cache.CacheEnigmaStruct(target, kOther, Key(1), 1u << 16, 4, kVersion, bytes.data(), 1, 0), 0);
    // Asks as the source, which the cache does accept, so a size of 0 shows that the refused call
    // stored nothing at all.
    EXPECT_EQ(cache.GetCachedEnigmaSize(source, kOther, Key(1), 1u << 16, 4), 0u);
    Put(cache, source, kOther, Key(1), bytes);
    EXPECT_EQ(Get(cache, target, kOther, Key(1)), Bytes{}) << "asked as a record of the other document";
}

TEST_F(EnigmaCache, CacheOfAnyDocumentTakesAndAnswersEveryDocument) {
    // With no document open the new cache belongs to none and reports -1. From then on the
    // document number is not compared: a record stored as document 5 is found when asked for as
    // document 7.
    Host::Get().CloseDocument(source);
    Host::Get().CloseDocument(target);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    EXPECT_EQ(cache.GetSourceDocument(), -1);
    Put(cache, 5, kOther, Key(1), {4});
    EXPECT_EQ(Get(cache, 7, kOther, Key(1)), Bytes{4});
}

TEST_F(EnigmaCache, TargetIsReportedOnlyAfterItWasRecorded) {
    TaviEnigmaCache cache{TaviPartView(0)};
    Put(cache, source, kOther, Key(1, 0), {1});
    ufourbyte version = 0;
    EDataID copyID = Key(0xDEAD);
    // Starts at -1, so the 0 read afterwards must have been written by the load. The copy id is
    // the opposite case: without a target it has to keep the 0xDEAD it came with.
    twobyte copied = -1;
    ASSERT_TRUE(
        cache.LoadCachedEnigmaStruct(source, kOther, Key(1, 0), 1u << 16, 4, version, nullptr, 0, &copyID, &copied));
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(copyID.word[0], 0xDEAD) << "no target to report";

    EXPECT_TRUE(cache.CacheTargetID(target, Key(40, 0), kOther, Key(1, 0), 1u << 16, 4));
    // Recording a second target for the same record is allowed and replaces the first, so one
    // record reports a single copy.
    EXPECT_TRUE(cache.CacheTargetID(target, Key(41, 0), kOther, Key(1, 0), 1u << 16, 4));
    ASSERT_TRUE(
        cache.LoadCachedEnigmaStruct(source, kOther, Key(1, 0), 1u << 16, 4, version, nullptr, 0, &copyID, &copied));
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(copyID.word[0], 41) << "the last call wins";
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(EnigmaCache, TargetWithoutDocumentRaisesAndRecordsNothing) {
    TaviEnigmaCache cache{TaviPartView(0)};
    Put(cache, source, kOther, Key(1, 0), {1});
    // Document 0 is refused although the record itself exists. The error is not thrown but left
    // pending in Tavi::pException, with false as the answer, so a caller has to check one or the
    // other.
    EXPECT_FALSE(cache.CacheTargetID(0, Key(40, 0), kOther, Key(1, 0), 1u << 16, 4));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviAppError);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "TaviEnigmaCache::CacheTargetID");
    EXPECT_STREQ(static_cast<TaviAppError*>(Tavi::pException)->GetText(), "No target document id.");
    ufourbyte version = 0;
    twobyte copied = -1;
    // A load without room for a target id still reports through copied, which shows that the
    // refused call left no target on the record.
    cache.LoadCachedEnigmaStruct(source, kOther, Key(1, 0), 1u << 16, 4, version, nullptr, 0, nullptr, &copied);
    EXPECT_EQ(copied, 0);
}

TEST_F(EnigmaCache, StemDirectionsOfEntriesNeverCachedAreUndetermined) {
    TaviEnigmaCache cache{TaviPartView(0)};
    // The entry number is above 65535, so it has to be kept in more than 16 bits; cut to 16 it
    // would become 4464.
    EXPECT_EQ(cache.LoadCachedStemDirection(70000), TaviUtil::STEMDIR_UNDETERMINED);
    cache.CacheStemDirection(70000, TaviUtil::STEMDIR_DOWN);
    EXPECT_EQ(cache.LoadCachedStemDirection(70000), TaviUtil::STEMDIR_DOWN);
    EXPECT_EQ(cache.LoadCachedStemDirection(70001), TaviUtil::STEMDIR_UNDETERMINED);
}

TEST_F(EnigmaCache, WhetherTheSourceIsCurrentDependsOnDocumentAndBoundView) {
    const twobyte part = Host::Get().AddPart(source, "Flute");
    const TaviEnigmaCache partCache{TaviPartView(TaviDoc(source), part)};
    const TaviEnigmaCache scoreCache{TaviPartView(TaviDoc(source), 0)};
    // Made while source is current, so it belongs to that document but to no view. In the table it
    // therefore answers the same for the score and for the part.
    TaviEnigmaCache loose = TaviEnigmaCache::ForCurrentDocument();
    struct Row {
        const char* what;
        twobyte document, part;
        tbool partCurrent, scoreCurrent, looseCurrent;
    };
    const Row rows[] = {
        {"the score of the source is shown", source, 0, 0, 1, 1},
        {"the part of the source is shown", source, part, 1, 0, 1},
        {"another document is current", target, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        Host::Get().SetCurrentDocument(row.document);
        // The part is set after the document, for each row anew, so no row depends on the view the
        // row before it left behind.
        Host::Get().SetCurrentPart(row.document, row.part);
        EXPECT_EQ(partCache.IsFromCurrentDocument(), row.partCurrent) << row.what;
        EXPECT_EQ(scoreCache.IsFromCurrentDocument(), row.scoreCurrent) << row.what;
        EXPECT_EQ(loose.IsFromCurrentDocument(), row.looseCurrent) << row.what;
    }
}

TEST_F(EnigmaCache, SwitchingToTheSourceMakesItsViewCurrent) {
    const twobyte part = Host::Get().AddPart(source, "Flute");
    const TaviEnigmaCache partCache{TaviPartView(TaviDoc(source), part)};
    Host::Get().SetCurrentDocument(target);
    // The answer is the document that was current before the switch, which lets a caller go back
    // to it afterwards.
    EXPECT_EQ(partCache.SetFinaleToMatchCachedPartView(), target);
    EXPECT_EQ(Host::Get().CurrentDocument(), source);
    EXPECT_EQ(Host::Get().CurrentPart(source), part);

    // Puts the score back in view first. Otherwise the part left by the first switch would still
    // be current, and the last check could not tell whether the loose cache had touched it.
    Host::Get().SetCurrentPart(source, 0);
    TaviEnigmaCache loose = TaviEnigmaCache::ForCurrentDocument();
    Host::Get().SetCurrentDocument(target);
    EXPECT_EQ(loose.SetFinaleToMatchCachedPartView(), target);
    EXPECT_EQ(Host::Get().CurrentDocument(), source);
    EXPECT_EQ(Host::Get().CurrentPart(source), 0) << "a cache bound to no view leaves the part alone";
}

TEST_F(EnigmaCache, ACacheOfAnyDocumentStaysInTheCurrentDocument) {
    // Bound to a view but not to a document: the view's part is made current where the caller is.
    const twobyte part = Host::Get().AddPart(target, "Oboe");
    const TaviEnigmaCache anyDocument{TaviPartView(TaviDoc(-1), part)};
    Host::Get().SetCurrentDocument(target);
    // Drops the calls made while setting up, among them the test's own change of document, so that
    // the loop below sees only what the cache asked of the host.
    Host::Get().ClearCallLog();
    EXPECT_EQ(anyDocument.SetFinaleToMatchCachedPartView(), target);
    EXPECT_EQ(Host::Get().CurrentDocument(), target);
    EXPECT_EQ(Host::Get().CurrentPart(target), part);
    // The current document would be target in either case, so its number alone proves little; the
    // call log shows that no switch was even requested.
    for (const simhost::CallRecord& call : Host::Get().CallLog())
        EXPECT_NE(call.function, "FX_SetCurrentEnigmaDocument") << "no document is asked for";
}

} // namespace
