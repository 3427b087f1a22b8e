// Record serialization: the fields of a record's blob, reading older and refused layouts, settings
// values exported from one document and imported into another, and option pages carried between
// documents.
#include "RecordAccessTest.h"

#include "host/prefs.h"
#include "records/TaviEnigmaCache.h"
#include "records/TaviOther.h"
#include "records/TaviPseudoPref.h"
#include "score/TaviPartView.h"
#include "simhost/ScoreFile.h"

#include <gmock/gmock.h>

namespace {

using namespace record_access_test;
using ::testing::ElementsAre;

// Checks how records become field-wise blobs, how blobs are read back, and how imported values are
// committed to a document. Small is the payload that several record classes store under one tag,
// differing in how they export, which layout they refuse and what they count as the same record.
// Blob and FieldsOf build and split the format by hand, so the record code is compared with an
// independent reading of it. Import tests open a second document, which becomes current and
// receives the commit. The last tests carry whole option pages the same way.
struct Small {
    int16_t a;
    int16_t b;
    int16_t c;
};
constexpr uint32_t kSmallTag = tag::Bookmark; // 'SOBK' {cmper1, inci}

// A record exported as its raw structure.
class RawRecord : public TaviOtherTemplate<Small, kSmallTag> {
public:
    // Number 0 stands for no record, which suits an import target whose number is found or
    // assigned during the commit.
    explicit RawRecord(uint16_t cmper = 0) : TaviOtherTemplate(cmper, 0) {}
};

// A record exported as its full blob, with one dependent structure and a layout it refuses.
class BlobRecord : public TaviOtherTemplate<Small, kSmallTag> {
public:
    static constexpr ufourbyte kRefusedLayout = 0x30000000;

    explicit BlobRecord(uint16_t cmper = 0) : TaviOtherTemplate(cmper, 0) {}
    // Makes the exported value the whole blob, with layout word and dependent structure; a
    // RawRecord exports just the 6 bytes of Small.
    tbool IsSerializedValueASerialization() const override { return 1; }
    tbool CanChangeToStruct(ufourbyte layout) const override { return layout != kRefusedLayout; }
    // Only structure 2 exists, and 0 says there is none under another number. The size is returned
    // even when out is null, so a blob can be measured before it is written.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const override {
        if (n != 2) return 0;
        if (out && size >= 2) std::memcpy(out, &dependent, 2);
        return 2;
    }
    tbool PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) override {
        // Noted before the number and size are checked, so a test sees whatever was handed over,
        // including structures that are then ignored.
        dependents.push_back(n);
        if (n == 2 && size >= 2) std::memcpy(&dependent, in, 2);
        return 1;
    }
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache&) override {
        // Takes the same path as an uncached read and leaves the cache alone, so dependents lists
        // the structures in both cases.
        return PutSerializedDependentStruct(n, version, in, size);
    }
    int16_t dependent = 0;
    std::vector<twobyte> dependents; // dependent numbers read, in order
};

void SetSmall(TaviEnigmaData& record, Small value) {
    record.CopyEnigmaData(&value, sizeof value);
}

// A blob of the field-wise format: writer version, then the fields (number, bytes) in order.
Bytes Blob(uint16_t version, const std::vector<std::pair<int16_t, Bytes>>& fields) {
    // The 12 header bytes are reserved now and filled in last, because the total length is known
    // only after the fields are appended.
    Bytes blob(12, 0);
    for (const auto& [number, data] : fields) {
        const size_t at = blob.size();
        // A field is a 6-byte header, its data and a pad byte when the size is odd: 3 data bytes
        // take 6 + 3 + 1 = 10. The resize may move the buffer, so the position is kept as an index
        // and not as a pointer.
        blob.resize(at + 6 + data.size() + (data.size() % 2), 0);
        // The stored size leaves out the pad byte, so a reader has to work out the padding itself.
        const int32_t size = int32_t(data.size());
        std::memcpy(&blob[at], &number, 2);
        std::memcpy(&blob[at + 2], &size, 4);
        std::copy(data.begin(), data.end(), blob.begin() + ptrdiff_t(at + 6));
    }
    const uint32_t length = uint32_t(blob.size());
    const uint16_t header = 12, fieldHeader = 6, count = uint16_t(fields.size());
    // The header holds the version at offset 0, total length at 2, header size at 6, field header
    // size at 8 and field count at 10. A Small and a 2-byte field give a length of 12 + 12 + 8 =
    // 32.
    std::memcpy(&blob[0], &version, 2);
    std::memcpy(&blob[2], &length, 4);
    std::memcpy(&blob[6], &header, 2);
    std::memcpy(&blob[8], &fieldHeader, 2);
    std::memcpy(&blob[10], &count, 2);
    return blob;
}

// The fields of a blob: number and data.
std::vector<std::pair<int16_t, Bytes>> FieldsOf(const Bytes& blob) {
    std::vector<std::pair<int16_t, Bytes>> fields;
    // Walks by the field sizes and not by the count in the header, and stops when fewer than 6
    // bytes are left for a field header.
    for (size_t at = 12; at + 6 <= blob.size();) {
        int16_t number;
        int32_t size;
        std::memcpy(&number, &blob[at], 2);
        std::memcpy(&size, &blob[at + 2], 4);
        // The stored size is used as it stands, so the blob passed in has to be complete.
        fields.push_back({number, Bytes(blob.begin() + ptrdiff_t(at + 6), blob.begin() + ptrdiff_t(at + 6 + size))});
        // Steps over the pad byte of an odd-sized field; without it the next header would be read
        // one byte early.
        at += 6 + size_t(size) + size_t(size) % 2;
    }
    return fields;
}

template <class Record> Bytes Serialized(const Record& record) {
    // The buffer has exactly the size the record reports, so a size that disagrees with what is
    // written makes the call or the later field checks fail.
    Bytes blob(size_t(record.GetSerializedSize()));
    EXPECT_TRUE(record.GetSerialized(blob.data(), fourbyte(blob.size()), 0));
    return blob;
}

class RecordSerialization : public RecordAccessTest {
protected:
    // Writes straight to the host, so the stored bytes don't depend on the record classes under
    // test.
    void PutSmall(uint16_t cmper, Small value, int16_t in = 0) { Put(kSmallTag, Id(cmper, 0), BytesOf(value), in); }
};

TEST_F(RecordSerialization, ARecordWithoutDependentsIsItsStructureAndLayoutWord) {
    RawRecord record(3);
    SetSmall(record, {1, 2, 3});
    const auto fields = FieldsOf(Serialized(record));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].first, 1);
    EXPECT_EQ(fields[0].second, BytesOf(Small{1, 2, 3}));
    EXPECT_EQ(fields[1].first, 2);
    EXPECT_EQ(fields[1].second, BytesOf(kHostInterfaceVersion));
}

TEST_F(RecordSerialization, DependentStructuresFollowTheLayoutWord) {
    BlobRecord record(3);
    record.dependent = 77;
    const auto fields = FieldsOf(Serialized(record));
    ASSERT_EQ(fields.size(), 3u);
    // Dependent structure 2 travels as field 3, because the layout word takes field number 2.
    EXPECT_EQ(fields[2].first, 3);
    EXPECT_EQ(fields[2].second, BytesOf(int16_t(77)));

    BlobRecord back;
    // Two equal blobs are built, one for the bytes and one for the size; the temporary that owns
    // the bytes lives until the call is done.
    ASSERT_TRUE(back.PutSerialized(Serialized(record).data(), fourbyte(Serialized(record).size())));
    EXPECT_THAT(back.dependents, ElementsAre(2));
    EXPECT_EQ(back.dependent, 77);
}

TEST_F(RecordSerialization, AVersionOneBlobsSecondFieldIsDependentStructureTwo) {
    BlobRecord record;
    // Version 1 has no layout word, so field 2 goes directly to structure 2. From version 2 on the
    // numbers shift by one, and field 3 is structure 2.
    const Bytes blob = Blob(1, {{1, BytesOf(Small{4, 5, 6})}, {2, BytesOf(int16_t(9))}});
    ASSERT_TRUE(record.PutSerialized(blob.data(), fourbyte(blob.size())));
    EXPECT_THAT(record.dependents, ElementsAre(2));
    EXPECT_EQ(record.dependent, 9);
    EXPECT_EQ(record.b, 5);
    EXPECT_EQ(record.GetVersion(), kHostInterfaceVersion) << "no layout word in a version-1 blob";
}

TEST_F(RecordSerialization, TheLayoutWordIsTakenWholeOrRefused) {
    struct Case {
        const char* sentence;
        Bytes word;
        bool read;
        ufourbyte layout;
    };
    // The short word has 2 bytes, 0x0042, and must give 0x00000042: the upper half becomes zero
    // and does not keep bits of the layout the record had before.
    const Case cases[] = {
        {"a full word switches the layout", BytesOf(ufourbyte(0x12000000)), true, 0x12000000},
        {"a short word leaves nothing of the old one", BytesOf(uint16_t(0x0042)), true, 0x00000042},
        {"a refused layout stops the read", BytesOf(BlobRecord::kRefusedLayout), false, kHostInterfaceVersion},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.sentence);
        // A pending error outlives the record that raised it, so each row starts by clearing it.
        ClearPending();
        BlobRecord record;
        const Bytes blob = Blob(2, {{1, BytesOf(Small{1, 1, 1})}, {2, row.word}, {3, BytesOf(int16_t(5))}});
        EXPECT_EQ(bool(record.PutSerialized(blob.data(), fourbyte(blob.size()))), row.read);
        EXPECT_EQ(record.GetVersion(), row.layout);
        // The dependent comes after the layout word in the blob, so a refused layout means it is
        // never handed over.
        EXPECT_EQ(record.dependents.size(), row.read ? 1u : 0u);
        EXPECT_EQ(PendingCode(), row.read ? 0 : kTaviSerialVersionFinaleError);
    }
}

TEST_F(RecordSerialization, ARecordThatIsNoneExportsAsOneZeroByteAndImportsAsNothing) {
    // Both numbers mean no record: 0 and 0xFFFF.
    for (const uint16_t cmper : {uint16_t(0), uint16_t(0xFFFF)}) {
        RawRecord record(cmper);
        // Filled with 0xEE so that a zero in the first byte proves it was written.
        uint8_t out[8] = {0xEE, 0xEE};
        EXPECT_EQ(record.LoadAndGetValueForSerialization(out, sizeof out), 1);
        EXPECT_EQ(out[0], 0);
        RawRecord target, scratch;
        // A single zero byte is the placeholder for no record. The import answers 0 for it
        // whichever value the fourth argument has.
        EXPECT_EQ(target.PutAndCommitValueForSerialization(out, 1, scratch, 0, 0), 0);
        EXPECT_EQ(target.PutAndCommitValueForSerialization(out, 1, scratch, 1, 0), 0);
    }
    // 5 is a usable number, but the document holds no such record, and the export falls back to
    // the same placeholder.
    RawRecord missing(5);
    uint8_t out[8] = {0xEE};
    EXPECT_EQ(missing.LoadAndGetValueForSerialization(out, sizeof out), 1) << "a record that does not load";
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(Count(kSmallTag), 0u);
}

TEST_F(RecordSerialization, AValueIsExportedFromOneDocumentAndImportedIntoAnother) {
    PutSmall(4, {7, 8, 9});
    RawRecord source(4);
    // The call with a null buffer only measures; the second call writes into a buffer of that
    // size.
    Bytes value(size_t(source.LoadAndGetValueForSerialization(nullptr, 0)));
    ASSERT_EQ(value.size(), sizeof(Small));
    ASSERT_EQ(source.LoadAndGetValueForSerialization(value.data(), fourbyte(value.size())), fourbyte(sizeof(Small)));

    const int16_t target = Host::Get().NewDocument("Target");
    // Occupies number 1 in the target, so the imported record has to get number 2 and can't be
    // mistaken for one that was already there.
    PutSmall(1, {1, 1, 1}, target);
    RawRecord imported, scratch;
    const utwobyte number =
        imported.PutAndCommitValueForSerialization(value.data(), fourbyte(value.size()), scratch, 0, 0);
    EXPECT_EQ(number, 2) << "a new record, numbered by the host";
    EXPECT_EQ(Get(kSmallTag, Id(2, 0), target), BytesOf(Small{7, 8, 9}));

    // The same value again finds that record and writes nothing.
    RawRecord again, scratch2;
    EXPECT_EQ(again.PutAndCommitValueForSerialization(value.data(), fourbyte(value.size()), scratch2, 0, 0), 2);
    EXPECT_EQ(Count(kSmallTag, target), 2u);
    // findOnly with no identical record answers 0 and creates nothing.
    const Bytes unknown = BytesOf(Small{0, 0, 5});
    RawRecord find, scratch3;
    EXPECT_EQ(find.PutAndCommitValueForSerialization(unknown.data(), fourbyte(unknown.size()), scratch3, 0, 1), 0);
    EXPECT_EQ(Count(kSmallTag, target), 2u);
}

TEST_F(RecordSerialization, ABlobValueRoundTripsIntoASecondDocument) {
    PutSmall(6, {3, 2, 1});
    BlobRecord source(6);
    // The dependent lives in the object and not in the document: the export loads the structure of
    // record 6 and takes the 40 from here.
    source.dependent = 40;
    Bytes value(size_t(source.LoadAndGetValueForSerialization(nullptr, 0)));
    ASSERT_GT(value.size(), 12u);
    // The blob header alone fills 12 bytes, so no field would fit. The answer is 0 and not a
    // partial length.
    EXPECT_EQ(source.LoadAndGetValueForSerialization(value.data(), 12), 0)
        << "a value that does not fit is not written";
    ASSERT_EQ(source.LoadAndGetValueForSerialization(value.data(), fourbyte(value.size())), fourbyte(value.size()));

    const int16_t target = Host::Get().NewDocument("Target");
    BlobRecord imported, scratch;
    const utwobyte number =
        imported.PutAndCommitValueForSerialization(value.data(), fourbyte(value.size()), scratch, 0, 0);
    EXPECT_EQ(number, 1);
    // The target had no record under this tag, so the import is numbered 1; the source's number 6
    // is not carried over.
    EXPECT_EQ(Get(kSmallTag, Id(1, 0), target), BytesOf(Small{3, 2, 1}));
    EXPECT_EQ(imported.dependent, 40);
    EXPECT_TRUE(scratch.IsScratch());
}

TEST_F(RecordSerialization, AValueThatCannotBeReadCommitsNothing) {
    BlobRecord imported, scratch;
    Bytes refused = Blob(2, {{1, BytesOf(Small{1, 2, 3})}, {2, BytesOf(BlobRecord::kRefusedLayout)}});
    EXPECT_EQ(imported.PutAndCommitValueForSerialization(refused.data(), fourbyte(refused.size()), scratch, 1, 0), 0);
    EXPECT_EQ(imported.PutAndCommitValueForSerialization(refused.data(), fourbyte(refused.size()), scratch, 0, 0), 0);
    Bytes truncated = Serialized(BlobRecord(1));
    // Cuts the 2 data bytes of the last field, the dependent, and one byte of that field's header,
    // so the length stored in the blob no longer matches.
    truncated.resize(truncated.size() - 3);
    EXPECT_EQ(imported.PutAndCommitValueForSerialization(truncated.data(), fourbyte(truncated.size()), scratch, 1, 0),
              0);
    // Counts once for all the failed imports: none may leave a record behind, not even one created
    // before the read broke off.
    EXPECT_EQ(Count(kSmallTag), 0u);
}

TEST_F(RecordSerialization, PutAndCommitSerializedFindsAnIdenticalRecordOrWritesANewOne) {
    PutSmall(2, {5, 5, 5});
    // The model's number 9 is not among the blob's fields. The first import ends at 2 because
    // record 2 has equal data, the second at 3 as a new record.
    BlobRecord model(9);
    SetSmall(model, {5, 5, 5});
    const Bytes same = Serialized(model);
    BlobRecord target, scratch;
    ASSERT_TRUE(target.PutAndCommitSerialized(same.data(), fourbyte(same.size()), 0, 1, 0, &scratch, 0, 0xFFFF, 0));
    EXPECT_EQ(target.GetCmper1(), 2) << "the identical record, nothing written";
    EXPECT_EQ(Count(kSmallTag), 1u);

    SetSmall(model, {6, 6, 6});
    const Bytes other = Serialized(model);
    BlobRecord fresh, scratch2;
    ASSERT_TRUE(fresh.PutAndCommitSerialized(other.data(), fourbyte(other.size()), 0, 1, 0, &scratch2, 0, 0xFFFF, 0));
    EXPECT_EQ(fresh.GetCmper1(), 3);
    EXPECT_EQ(Get(kSmallTag, Id(3, 0)), BytesOf(Small{6, 6, 6}));
}

// Records alike in their first field count as the same record.
class LooseRecord : public RawRecord {
public:
    using RawRecord::RawRecord;
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const override {
        // Zeroed first, so a record with less data than Small is compared as zeros. {5, 9, 9} and
        // {5, 1, 1} count as the same here.
        Small mine{}, theirs{};
        GetEnigmaData(&mine, sizeof mine);
        other.GetEnigmaData(&theirs, sizeof theirs);
        return mine.a == theirs.a;
    }
};

TEST_F(RecordSerialization, PutAndCommitSerializedOverwritesAFoundRecordOnlyWhenAsked) {
    RawRecord model(9);
    SetSmall(model, {5, 9, 9});
    const Bytes blob = Serialized(model);
    for (const twobyte overwriteFound : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "overwriteFound " << overwriteFound);
        // Put back in each round, so that both start from {5, 1, 1} whatever the round before
        // wrote.
        PutSmall(2, {5, 1, 1});
        LooseRecord target, scratch;
        ASSERT_TRUE(target.PutAndCommitSerialized(blob.data(), fourbyte(blob.size()), 0, 1, 0, &scratch, 0, 0xFFFF,
                                                  overwriteFound));
        EXPECT_EQ(target.GetCmper1(), 2);
        EXPECT_EQ(Count(kSmallTag), 1u) << "no new record";
        // Record 2 is found through its first field in both rounds; only the overwriting round
        // replaces the other two values with 9.
        EXPECT_EQ(Get(kSmallTag, Id(2, 0)), BytesOf(overwriteFound ? Small{5, 9, 9} : Small{5, 1, 1}));
    }
}

TEST_F(RecordSerialization, PutAndCommitSerializedThatMustLoadWritesNothingForAMissingRecord) {
    RawRecord model(9);
    SetSmall(model, {3, 4, 5});
    const Bytes blob = Serialized(model);
    RawRecord missing(5);
    // The fifth argument is the demand that the record already exists. The call further down
    // differs only in passing 0 there, and then creates the record under its own number 5.
    EXPECT_FALSE(missing.PutAndCommitSerialized(blob.data(), fourbyte(blob.size()), 1, 1, 1, nullptr, 0, 0xFFFF, 0));
    EXPECT_EQ(Count(kSmallTag), 0u);
    RawRecord created(5);
    ASSERT_TRUE(created.PutAndCommitSerialized(blob.data(), fourbyte(blob.size()), 1, 1, 0, nullptr, 0, 0xFFFF, 0));
    EXPECT_EQ(Get(kSmallTag, Id(5, 0)), BytesOf(Small{3, 4, 5})) << "without mustLoad the record is created";
}

TEST_F(RecordSerialization, RecordNumberZeroIsNoneEvenWhenTheDocumentHasIt) {
    // The record does exist under number 0, so the placeholder below must come from the number
    // itself and not from a failed load.
    PutSmall(0, {4, 4, 4});
    RawRecord record(0);
    uint8_t out[8] = {0xEE, 0xEE};
    EXPECT_EQ(record.LoadAndGetValueForSerialization(out, sizeof out), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0xEE) << "only the one placeholder byte";
}

TEST_F(RecordSerialization, AFieldReadIntoACacheIsCachedOnlyForARealRecordNumber) {
    TaviEnigmaCache cache{TaviPartView(TaviDoc(-1), 0)};
    const Small value{7, 8, 9};
    for (const uint16_t number : {uint16_t(0), uint16_t(0xFFFF), uint16_t(4)}) {
        SCOPED_TRACE(number);
        RawRecord record(number);
        // Reports success for 0 and 0xFFFF as well, although nothing is cached for them; the
        // result alone doesn't tell whether the field was kept.
        EXPECT_TRUE(record.CacheField(&value, sizeof value, cache, 0));
        // The key has the record number in its upper half and 0xFFFF in the lower, so number 4
        // gives 0x0004FFFF. The cast to an unsigned 32-bit value comes before the shift, which
        // keeps 0xFFFF from overflowing a signed int.
        const uint64_t cached =
            cache.GetCachedEnigmaSize(document, kSmallTag, Id(number, 0), ufourbyte(number) << 16 | 0xFFFF, 4);
        EXPECT_EQ(cached, number == 4 ? sizeof value : 0u);
    }
}

TEST_F(RecordSerialization, ABlobReadIntoACacheRecordsItsOlderLayout) {
    // A cache that takes records of any document, as imports use.
    TaviEnigmaCache cache{TaviPartView(TaviDoc(-1), 0)};
    RawRecord record(4);
    const Bytes blob = Blob(2, {{1, BytesOf(Small{1, 2, 3})}, {2, BytesOf(ufourbyte(0x09000000))}});
    ASSERT_TRUE(record.PutSerializedToCache(blob.data(), fourbyte(blob.size()), cache));
    EDataID id{{4, 0, 0, 0}};
    ufourbyte layout = 0;
    Small cached{};
    ASSERT_TRUE(cache.LoadCachedEnigmaStruct(document, kSmallTag, id, 4u << 16 | 0xFFFF, 4, layout, &cached,
                                             sizeof cached, nullptr, nullptr));
    // The layout has to be kept next to the cached bytes: it comes from the blob's second field
    // and differs from the one a new record has.
    EXPECT_EQ(layout, 0x09000000u);
    EXPECT_EQ(cached.c, 3);
}

TEST_F(RecordSerialization, AnOptionPageCarriesItsFieldsIntoAnotherDocumentAndKeepsTheRest) {
    TaviBeamPrefs source;
    // Loaded first so that the fields not set below hold the document's own values when the page
    // is committed and exported.
    ASSERT_TRUE(source.Load());
    source.beamSeparation = 21;
    source.beamWidth = 900;
    source.beamSlope = 3;
    ASSERT_TRUE(source.Commit());
    Bytes blob(size_t(source.GetSerializedOrPlaceholder(nullptr, 0)));
    ASSERT_EQ(source.GetSerializedOrPlaceholder(blob.data(), fourbyte(blob.size())), fourbyte(blob.size()));

    const int16_t target = Host::Get().NewDocument("Target");
    // A field of 'pfMS' that no beam field touches, and the stems page's bit of the beam word.
    auto misc = ValueOf<EDTMiscDocPrefs>(*Get(tag::MiscDocPrefs, Id(0), target));
    misc.text1 = 555;
    // An assignment, so the bit for rests is off in the target. Finding it set after the import
    // shows that it came from the blob.
    misc.beamOptions = kBeamStemsPageFlag;
    Put(tag::MiscDocPrefs, Id(0), BytesOf(misc), target);
    TaviBeamPrefs page;
    ASSERT_TRUE(page.PutAndCommitSerialized(blob.data(), fourbyte(blob.size()), 1, 1, 1, nullptr, 0, 0xFFFF, 0));
    const auto after = ValueOf<EDTMiscDocPrefs>(*Get(tag::MiscDocPrefs, Id(0), target));
    EXPECT_EQ(after.beamSlope, 3);
    EXPECT_EQ(after.text1, 555);
    // The beam word is shared by two pages: the import sets the bits of its own page and leaves
    // the stems page's bit alone.
    EXPECT_EQ(after.beamOptions, kBeamIncludeRests | kBeamStemsPageFlag);
    // One page spreads over three records: the slope is in the misc options, the width in the
    // sizes and the separation in the distances.
    EXPECT_EQ(+ValueOf<EDTSizePrefs>(*Get(tag::SizePrefs, Id(0), target)).beamWidth, 900);
    EXPECT_EQ(ValueOf<EDTDistancePrefs>(*Get(tag::DistancePrefs, Id(0), target)).beamSeparation, 21);
}

TEST_F(RecordSerialization, TheTupletPageCarriesItsRecordAndClearsWhatAnOldLayoutLacks) {
    TaviTupletPrefs source;
    ASSERT_TRUE(source.Load());
    source.Record().bracketMode = 4;
    source.Record().maxSlope = 33;
    const Bytes blob = Serialized(source);
    // The page's plain fields are field 1, and the tuplet record is field 2.
    EXPECT_EQ(FieldsOf(blob).size(), 2u);
    EXPECT_EQ(blob[0], 1) << "written as version 1";

    TaviTupletPrefs back;
    ASSERT_TRUE(back.PutSerialized(blob.data(), fourbyte(blob.size())));
    EXPECT_EQ(back.Record().bracketMode, 4);
    EXPECT_EQ(back.Record().maxSlope, 33);

    // The same record written in an old layout has no bracket mode.
    TaviTupletPrefs::TaviTuplet2005Prefs old(0);
    // Set before the change of layout, so the old form has to lose a value that was really there.
    old.bracketMode = 4;
    old.ChangeToStruct(0x09000000);
    // Field 2 is itself a complete serialized blob nested in the page's blob. The cast picks the
    // base part of the page, which is what field 1 holds.
    const Bytes oldBlob =
        Blob(1, {{1, BytesOf(static_cast<const TaviPseudoTupletPrefs&>(source))}, {2, Serialized(old)}});
    TaviTupletPrefs fromOld;
    ASSERT_TRUE(fromOld.PutSerialized(oldBlob.data(), fourbyte(oldBlob.size())));
    EXPECT_EQ(fromOld.Record().bracketMode, 0);
    // Reading also brings the record up to the current layout, so later code doesn't meet the old
    // one.
    EXPECT_EQ(fromOld.Record().GetVersion(), kHostInterfaceVersion);
}

TEST_F(RecordSerialization, TheMusicCharactersPageCarriesItsRecordAndRefusesOlderBlobs) {
    TaviMusicCharsPrefs source;
    ASSERT_TRUE(source.Load());
    source.Record().symbols[0] = 0xE0A4;
    source.musicChars[2] = 9;
    const Bytes blob = Serialized(source);
    ASSERT_EQ(FieldsOf(blob).size(), 2u);

    const int16_t target = Host::Get().NewDocument("Target");
    TaviMusicCharsPrefs page;
    ASSERT_TRUE(page.PutAndCommitSerialized(blob.data(), fourbyte(blob.size()), 1, 1, 1, nullptr, 0, 0xFFFF, 0));
    // The page writes to two records: its symbols go to the music characters record, while
    // musicChars[2] ends up as musicChars2 in the distances.
    EXPECT_EQ(+ValueOf<EDTMusicCharsPrefs2012>(*Get(tag::MusicCharsPrefs, Id(0), target)).symbols[0], 0xE0A4u);
    EXPECT_EQ(ValueOf<EDTDistancePrefs>(*Get(tag::DistancePrefs, Id(0), target)).musicChars2, 9);

    Bytes older = blob;
    // Byte 0 is the low byte of the version. Everything else stays valid, so the refusal can only
    // be due to the version.
    older[0] = 1;
    TaviMusicCharsPrefs refused;
    EXPECT_FALSE(refused.PutSerialized(older.data(), fourbyte(older.size())));
}

} // namespace
