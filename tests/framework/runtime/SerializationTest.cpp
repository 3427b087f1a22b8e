// The field-wise serialization format: layout, round trips, version rules, and blobs from
// outside that are refused before anything is taken from them.
#include "FrameworkTest.h"

#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviSerializableObject.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// An object whose fields are byte strings, recording what it is asked to take.
class Fields final : public TaviSerializableObject {
public:
    // Written into blobs, and also the newest version this object accepts when reading.
    utwobyte version = 2;
    tbool readsOlder = 1;
    std::vector<Bytes> fields;
    // Fields are numbered from 1, so the default 0 lets every field succeed.
    twobyte failingField = 0; // GetField / PutField of this number fails
    int initCount = 0;
    struct Taken {
        twobyte number;
        utwobyte version;
        Bytes data;
        // Tells which of the two reading paths delivered the field.
        bool toCache;
        // Lets a test compare the whole list of taken fields, order included, in one expectation.
        bool operator==(const Taken&) const = default;
    };
    std::vector<Taken> taken;

    utwobyte GetSerializationVersion() const override { return version; }
    tbool SupportsEarlierSerializationVersion(utwobyte) const override { return readsOlder; }
    // Numbers start at 1 but the vector at 0. The lower bound is tested first, so neither 0 nor a
    // negative number reaches the index; a number out of range answers size 0.
    fourbyte GetFieldSize(twobyte number, utwobyte) const override {
        return number >= 1 && size_t(number) <= fields.size() ? fourbyte(fields[number - 1].size()) : 0;
    }
    // Relies on the caller for a valid number and for a size no larger than GetFieldSize reported,
    // since neither is checked before the copy.
    tbool GetField(twobyte number, utwobyte, void* out, fourbyte size) const override {
        if (number == failingField) return 0;
        std::memcpy(out, fields[number - 1].data(), size_t(size));
        return 1;
    }
    tbool PutField(twobyte number, utwobyte v, const void* in, fourbyte size) override {
        return Take(number, v, in, size, false);
    }
    tbool PutFieldToCache(twobyte number, utwobyte v, const void* in, fourbyte size, TaviEnigmaCache&) override {
        return Take(number, v, in, size, true);
    }
    // Counted so that tests can show a refused blob does not even start to reset the object.
    void InitForPutSerialized() override { ++initCount; }

    Bytes Serialize() const {
        // The non-zero fill exposes bytes the writer skips, such as a pad byte left unset.
        Bytes blob(size_t(GetSerializedSize()), 0xCC);
        // EXPECT rather than ASSERT, because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(GetSerialized(blob.data(), fourbyte(blob.size()), 0), 1);
        return blob;
    }

private:
    // A failing number is not recorded, so the taken list holds accepted fields only. The bytes
    // are copied and stay valid after the blob is gone.
    tbool Take(twobyte number, utwobyte v, const void* in, fourbyte size, bool toCache) {
        if (number == failingField) return 0;
        const auto* first = static_cast<const unsigned char*>(in);
        taken.push_back({number, v, Bytes(first, first + size), toCache});
        return 1;
    }
};

uint16_t U16(const Bytes& blob, size_t at) {
    return uint16_t(blob[at] | (blob[at + 1] << 8));
}
uint32_t U32(const Bytes& blob, size_t at) {
    // The high word is widened before the shift; left as a 16-bit value it would be promoted to
    // signed int, and a set top bit would be shifted into the sign.
    return U16(blob, at) | (uint32_t(U16(blob, at + 2)) << 16);
}
void PutU16(Bytes& blob, size_t at, uint16_t value) {
    blob[at] = uint8_t(value);
    blob[at + 1] = uint8_t(value >> 8);
}
void PutU32(Bytes& blob, size_t at, uint32_t value) {
    PutU16(blob, at, uint16_t(value));
    PutU16(blob, at + 2, uint16_t(value >> 16));
}

// The layout that later offsets rely on: a 12-byte header, field one's header at 12 and data at 18
// to 20, a pad at 21, field two's header at 22 and data at 28 to 31. The odd first length is what
// brings in the pad.
Fields TwoFields() {
    Fields object;
    object.fields = {{1, 2, 3}, {4, 5, 6, 7}};
    return object;
}

class Serialization : public FrameworkTest {};

TEST_F(Serialization, FieldsOfThreeAndFourBytesMakeA32ByteBlob) {
    const Bytes blob = TwoFields().Serialize();
    ASSERT_EQ(blob.size(), 32u);
    EXPECT_EQ(U16(blob, 0), 2) << "writer's version";
    EXPECT_EQ(U32(blob, 2), 32u) << "total length";
    EXPECT_EQ(U16(blob, 6), 12) << "header size";
    EXPECT_EQ(U16(blob, 8), 6) << "field header size";
    EXPECT_EQ(U16(blob, 10), 2) << "field count";
    EXPECT_EQ(U16(blob, 12), 1);
    EXPECT_EQ(U32(blob, 14), 3u);
    EXPECT_EQ(blob[21], 0) << "the pad byte after an odd field is written as 0";
    EXPECT_EQ(U16(blob, 22), 2) << "the second field starts at the next even offset";
    EXPECT_EQ(U32(blob, 24), 4u);
    EXPECT_EQ(Bytes(blob.begin() + 28, blob.end()), (Bytes{4, 5, 6, 7}));
}

TEST_F(Serialization, RoundTripGivesEveryFieldBackOnce) {
    const Bytes blob = TwoFields().Serialize();
    Fields reader;
    ASSERT_EQ(reader.PutSerialized(blob.data(), fourbyte(blob.size())), 1);
    EXPECT_EQ(reader.initCount, 1);
    // Both entries carry version 2 from the blob and the mark of the direct path, not the cache
    // path.
    EXPECT_EQ(reader.taken, (std::vector<Fields::Taken>{{1, 2, {1, 2, 3}, false}, {2, 2, {4, 5, 6, 7}, false}}));
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(Serialization, BufferOneByteTooSmallIsRefusedUntouched) {
    const Fields object = TwoFields();
    Bytes blob(31, 0xCC);
    EXPECT_EQ(object.GetSerialized(blob.data(), 31, 0), 0);
    // The size is checked before the header goes out, so a refused call leaves no partial blob
    // behind.
    EXPECT_EQ(blob, Bytes(31, 0xCC));
}

TEST_F(Serialization, NoSizeCheckWritesTheGivenLength) {
    const Fields object = TwoFields();
    // Eight bytes more than the fields need. With the last argument 1, the total in the header is
    // the length passed in, not the computed 32.
    Bytes blob(40, 0xCC);
    EXPECT_EQ(object.GetSerialized(blob.data(), 40, 1), 1);
    EXPECT_EQ(U32(blob, 2), 40u);
}

TEST_F(Serialization, FieldThatFailsToWriteEndsTheBlobConsistently) {
    Fields object = TwoFields();
    // A third field after the failing one shows that writing stops there and does not skip ahead:
    // the count below stays at 1.
    object.fields.push_back({8, 9});
    object.failingField = 2;
    Bytes blob(size_t(object.GetSerializedSize()), 0xCC);
    EXPECT_EQ(object.GetSerialized(blob.data(), fourbyte(blob.size()), 0), 0);
    EXPECT_EQ(U16(blob, 10), 1) << "only the first field is counted";
    // 12 for the header, 6 for the field header, 3 for the data and 1 for the pad.
    EXPECT_EQ(U32(blob, 2), 22u) << "the length ends after the first field";
    Fields reader;
    // Although the write answered 0, the part up to the recorded length is a complete blob that
    // reads normally.
    ASSERT_EQ(reader.PutSerialized(blob.data(), fourbyte(U32(blob, 2))), 1);
    EXPECT_EQ(reader.taken.size(), 1u);
}

struct VersionCase {
    const char* what;
    utwobyte blobVersion;
    tbool readsOlder;
    tbool expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Failures then print the description instead of raw bytes.
void PrintTo(const VersionCase& c, std::ostream* out) {
    *out << c.what;
}

class Versions : public Serialization, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(Versions, DecideWhetherABlobIsRead) {
    const VersionCase& c = GetParam();
    Fields writer = TwoFields();
    writer.version = c.blobVersion;
    const Bytes blob = writer.Serialize();
    // Keeps its default version, so a blob of version 3 is newer and one of version 1 is older.
    Fields reader; // version 2
    reader.readsOlder = c.readsOlder;
    EXPECT_EQ(reader.PutSerialized(blob.data(), fourbyte(blob.size())), c.expected) << c.what;
    if (c.expected) {
        ASSERT_EQ(reader.taken.size(), 2u) << c.what;
        EXPECT_EQ(reader.taken[0].version, c.blobVersion) << "fields are taken with the blob's version";
        EXPECT_EQ(Tavi::pException, nullptr) << c.what;
        // The checks below apply to refused blobs alone.
        return;
    }
    // The version is judged before InitForPutSerialized or any field call, so a refused blob
    // leaves the object as it was.
    EXPECT_TRUE(reader.taken.empty()) << c.what;
    EXPECT_EQ(reader.initCount, 0) << c.what;
    ASSERT_NE(Tavi::pException, nullptr) << c.what;
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviSerialVersionError);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "TaviSerializableObject::PutSerialized");
}

// The readsOlder flag matters only for older blobs: being willing does not help with version 3,
// and being unwilling does not hurt with version 2.
INSTANTIATE_TEST_SUITE_P(Serialization, Versions,
                         ::testing::Values(VersionCase{"a newer blob is refused", 3, 1, 0},
                                           VersionCase{"an older blob the object cannot read", 1, 0, 0},
                                           VersionCase{"an older blob the object reads", 1, 1, 1},
                                           VersionCase{"the same version", 2, 0, 1}));

// A valid blob of two fields, changed as a crafted or damaged one would be.
struct CraftedCase {
    const char* what;
    // Edits a valid blob in place, at offsets that hold only for the layout TwoFields produces.
    std::function<void(Bytes&)> damage;
    // The length told to the reader. A value below 32 imitates truncation while the buffer itself
    // keeps its full size.
    size_t length;
};
void PrintTo(const CraftedCase& c, std::ostream* out) {
    *out << c.what;
}

class CraftedBlobs : public Serialization, public ::testing::WithParamInterface<CraftedCase> {
protected:
    Bytes Blob() const {
        Bytes blob = TwoFields().Serialize();
        GetParam().damage(blob);
        return blob;
    }
    // All three signs of an untouched reader are checked along with the error. ASSERT_NE leaves
    // the helper on a null exception, before the lines below would dereference it.
    void ExpectRefused(const Fields& reader, tbool answer, const char* where) const {
        EXPECT_EQ(answer, 0) << GetParam().what;
        EXPECT_TRUE(reader.taken.empty()) << GetParam().what;
        EXPECT_EQ(reader.initCount, 0) << GetParam().what;
        ASSERT_NE(Tavi::pException, nullptr) << GetParam().what;
        EXPECT_EQ(Tavi::pException->GetCode(), kTaviSerialVersionError);
        EXPECT_STREQ(Tavi::pException->GetWhere(), where);
    }
};

TEST_P(CraftedBlobs, AreRefusedBeforeAnythingIsTaken) {
    const Bytes blob = Blob();
    Fields reader;
    const tbool answer = reader.PutSerialized(blob.data(), fourbyte(GetParam().length));
    ExpectRefused(reader, answer, "TaviSerializableObject::PutSerialized");
}

TEST_P(CraftedBlobs, AreRefusedByTheCacheReaderToo) {
    const Bytes blob = Blob();
    Fields reader;
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    const tbool answer = reader.PutSerializedToCache(blob.data(), fourbyte(GetParam().length), cache);
    // Among the lengths used, only 11 falls below the 12-byte header. The direct reader refuses
    // that case, whereas the cache reader accepts it as empty.
    if (GetParam().length >= TaviSerializableObject::kHeaderSize)
        return ExpectRefused(reader, answer, "TaviSerializableObject::PutSerializedToCache");
    // A blob shorter than a header holds nothing for the cache: nothing is taken, nothing raised.
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(reader.taken.empty());
    EXPECT_EQ(Tavi::pException, nullptr);
}

// Length 24 ends inside the second field header at 22 to 27, and 29 leaves one of the four data
// bytes at 28. Offsets 14 and 24 hold the field sizes, where 0xFFFFFFFF reads as -1 when signed. A
// count of 3 would put a third field header at 32, right at the end of the blob.
INSTANTIATE_TEST_SUITE_P(
    Serialization, CraftedBlobs,
    ::testing::Values(CraftedCase{"a header cut short", [](Bytes&) {}, 11},
                      CraftedCase{"a blob cut inside the second field", [](Bytes&) {}, 29},
                      CraftedCase{"a blob cut inside the second field header", [](Bytes&) {}, 24},
                      CraftedCase{"a field size running past the end", [](Bytes& b) { PutU32(b, 24, 1000); }, 32},
                      CraftedCase{"a negative field size", [](Bytes& b) { PutU32(b, 14, 0xFFFFFFFF); }, 32},
                      CraftedCase{"a field count one too large", [](Bytes& b) { PutU16(b, 10, 3); }, 32},
                      CraftedCase{"the largest field count", [](Bytes& b) { PutU16(b, 10, 0xFFFF); }, 32},
                      CraftedCase{"a header size below 12", [](Bytes& b) { PutU16(b, 6, 4); }, 32},
                      CraftedCase{"a header size past the end", [](Bytes& b) { PutU16(b, 6, 40); }, 32},
                      CraftedCase{"a field header size below 6", [](Bytes& b) { PutU16(b, 8, 2); }, 32}));

TEST_F(Serialization, LongerStoredHeadersPlaceTheFields) {
    // A later writer's 14-byte header and 8-byte field headers: fields at 14 and 14 + 12.
    Bytes blob(14 + 12 + 12, 0);
    PutU16(blob, 0, 2);
    PutU32(blob, 2, uint32_t(blob.size()));
    // The reader must step by the sizes stored in the blob, not by its own 12 and 6.
    PutU16(blob, 6, 14);
    PutU16(blob, 8, 8);
    PutU16(blob, 10, 2);
    PutU16(blob, 14, 1);
    PutU32(blob, 16, 3);
    // Data starts at 14 + 8 = 22. A reader assuming 6-byte field headers would start at 20 and
    // take 0, 0, 7 instead of 7, 0, 0.
    blob[22] = 7;
    // The first field ends at 25, and one pad byte brings the next header to 26, with its data at
    // 34.
    PutU16(blob, 26, 2);
    PutU32(blob, 28, 4);
    blob[34] = 9;
    Fields reader;
    ASSERT_EQ(reader.PutSerialized(blob.data(), fourbyte(blob.size())), 1);
    EXPECT_EQ(reader.taken, (std::vector<Fields::Taken>{{1, 2, {7, 0, 0}, false}, {2, 2, {9, 0, 0, 0}, false}}));
}

TEST_F(Serialization, FieldTheObjectRefusesStopsTheReading) {
    const Bytes blob = TwoFields().Serialize();
    Fields reader;
    reader.failingField = 1;
    EXPECT_EQ(reader.PutSerialized(blob.data(), fourbyte(blob.size())), 0);
    // Field 2 would have been accepted, so an empty list proves that it was never offered.
    EXPECT_TRUE(reader.taken.empty());
}

TEST_F(Serialization, CacheReaderTakesOlderVersionsWithoutAsking) {
    Fields writer = TwoFields();
    writer.version = 1;
    const Bytes blob = writer.Serialize();
    Fields reader;
    // The direct reader refuses a version 1 blob under this setting; the cache reader does not
    // consult it. The field calls still receive version 1, so the object can tell how to interpret
    // the data.
    reader.readsOlder = 0;
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    EXPECT_EQ(reader.PutSerializedToCache(blob.data(), fourbyte(blob.size()), cache), 1);
    ASSERT_EQ(reader.taken.size(), 2u);
    EXPECT_TRUE(reader.taken[0].toCache);
    EXPECT_EQ(reader.taken[0].version, 1);
}

TEST_F(Serialization, CacheReaderIgnoresBlobsShorterThanAHeaderAndRefusesNewerOnes) {
    Fields writer = TwoFields();
    writer.version = 3;
    const Bytes blob = writer.Serialize();
    Fields reader;
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // The blob is also too new, yet 10 bytes are accepted: the length is looked at before the
    // version. The same blob at full length is refused below.
    EXPECT_EQ(reader.PutSerializedToCache(blob.data(), 10, cache), 1);
    EXPECT_TRUE(reader.taken.empty());
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(reader.PutSerializedToCache(blob.data(), fourbyte(blob.size()), cache), 0);
    EXPECT_TRUE(reader.taken.empty());
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "TaviSerializableObject::PutSerializedToCache");
}

} // namespace
