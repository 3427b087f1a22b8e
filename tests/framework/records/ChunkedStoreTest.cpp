// The chunked store (TaviUtil::ZEPH_MiscOtherDataIO, ZEPH_DeleteEDataID): how a byte array lies in
// a run of host records, how it is read back, and where a run ends.
#include "RecordAccessTest.h"

#include "records/TaviEnigmaVarLen.h"
#include "runtime/TaviUtil.h"

#include <gmock/gmock.h>

namespace {

using namespace record_access_test;
using ::testing::ElementsAre;

constexpr uint32_t kOtherTag = tag::ScoreExprStaffListScore; // 'otSs' {cmper1, inci}
constexpr uint32_t kDtTag = MakeTag("dtzz");                 // {cmper1, cmper2, inci}
// Both tests and helpers build keys on these lengths: 4 significant bytes are two 16-bit words, so
// the incidence is word 1, while 6 bytes are three words and the incidence moves to word 2.
static_assert(SignificantLength(kOtherTag) == 4 && SignificantLength(kDtTag) == 6);

class ChunkedStore : public RecordAccessTest {
protected:
    // The key goes in by reference because the store moves it as it works. A test that wants to
    // read a run from its start builds a fresh key rather than reusing the one it wrote with.
    static uint64_t Io(TaviUtil::enumIO_TYPE io, uint32_t tag, EDataID& id, const void* data, uint64_t length,
                       uint64_t chunk = 12) {
        return TaviUtil::ZEPH_MiscOtherDataIO(io, tag, id, data, length, chunk);
    }
    // The sizes of the records of tag under cmper1, in the host's order.
    std::vector<size_t> RunSizes(uint32_t tag, uint16_t cmper1, uint16_t cmper2 = 0) const {
        std::vector<size_t> sizes;
        // Walks up from incidence 0 and stops at the first key without a record, so a gap would
        // end the list and records behind it would not show. An absent run gives an empty list.
        for (uint16_t inci = 0;; ++inci) {
            const auto bytes = tag == kDtTag ? Get(tag, Id(cmper1, cmper2, inci)) : Get(tag, Id(cmper1, inci));
            if (!bytes) return sizes;
            sizes.push_back(bytes->size());
        }
    }
};

struct LayoutCase {
    const char* sentence;
    size_t length;
    uint64_t chunk;
    std::vector<size_t> records; // sizes of the records written, incidence 0 first
};

const LayoutCase kLayouts[] = {
    {"30 bytes in 12-byte chunks take three records, the last of 6", 30, 12, {12, 12, 6}},
    {"24 bytes fill two records exactly", 24, 12, {12, 12}},
    {"12 bytes in 5-byte chunks take 5, 5 and 2", 12, 5, {5, 5, 2}},
    {"a single byte takes one record", 1, 12, {1}},
};

TEST_F(ChunkedStore, AnArrayIsWrittenAsConsecutiveIncidencesOfOneKey) {
    for (const auto& row : kLayouts) {
        SCOPED_TRACE(row.sentence);
        // Each row writes under its own cmper (10, 11, 12, 13), because the rows share one
        // document and the records of an earlier row are still there.
        const uint16_t cmper = uint16_t(10 + (&row - kLayouts));
        const Bytes data = Counting(row.length);
        EDataID id = Id(cmper, 0);
        EXPECT_EQ(Io(TaviUtil::IO_CREATE, kOtherTag, id, data.data(), data.size(), row.chunk), row.length);
        EXPECT_EQ(RunSizes(kOtherTag, cmper), row.records);
        // The key follows the records written: it stands after the last one.
        EXPECT_THAT(id.word, ElementsAre(cmper, uint16_t(row.records.size()), 0, 0));
        // Four bytes more than the array, prefilled with 0xEE, so that zeroing by the load can be
        // told from bytes it never touched. For the 5-byte row the buffer is 16 bytes: 12 of data,
        // then 4 that must turn to 0.
        Bytes back(row.length + 4, 0xEE);
        EDataID from = Id(cmper, 0);
        EXPECT_EQ(Io(TaviUtil::IO_LOAD, kOtherTag, from, back.data(), back.size(), row.chunk), row.length);
        EXPECT_EQ(Bytes(back.begin(), back.begin() + ptrdiff_t(row.length)), data);
        EXPECT_EQ(Bytes(back.begin() + ptrdiff_t(row.length), back.end()), Bytes(4, 0)) << "the unread rest is zeroed";
    }
}

TEST_F(ChunkedStore, AChunkSizeOutsideOneToTwelveMovesNothing) {
    const Bytes data = Counting(24);
    // 0 and 13 lie just outside the accepted range on either side; 24 is the whole array in one
    // chunk, which must not be taken as a single large record.
    for (const uint64_t chunk : {0, 13, 24}) {
        EDataID id = Id(3, 0);
        EXPECT_EQ(Io(TaviUtil::IO_CREATE, kOtherTag, id, data.data(), data.size(), chunk), 0u) << chunk;
        Bytes back(8, 0xEE);
        EXPECT_EQ(Io(TaviUtil::IO_LOAD, kOtherTag, id, back.data(), back.size(), chunk), 0u) << chunk;
    }
    // Counts over the whole tag and not only cmper 3, so a record left under some other key would
    // also show.
    EXPECT_EQ(Count(kOtherTag), 0u);
}

TEST_F(ChunkedStore, ASizeQueryCountsEachRecordByItsRealSize) {
    const Bytes data = Counting(30);
    EDataID id = Id(4, 0);
    ASSERT_EQ(Io(TaviUtil::IO_CREATE, kOtherTag, id, data.data(), data.size()), 30u);
    EDataID from = Id(4, 0);
    // A null buffer with a huge length asks for the size alone. The answer is 12 + 12 + 6 = 30,
    // not three full chunks of 12, which would be 36.
    EXPECT_EQ(Io(TaviUtil::IO_LOAD, kOtherTag, from, nullptr, 0x7FFFFFFF), 30u);
    // Asking for more than the run holds answers what it holds.
    Bytes back(100, 0xEE);
    from = Id(4, 0);
    EXPECT_EQ(Io(TaviUtil::IO_LOAD, kOtherTag, from, back.data(), back.size()), 30u);
    EXPECT_EQ(Bytes(back.begin() + 30, back.end()), Bytes(70, 0));
}

TEST_F(ChunkedStore, ReadingStopsAtAnotherCmperAndLeavesTheKeyOnTheRunsLastRecord) {
    Put(kOtherTag, Id(5, 0), Counting(12, 1));
    // This record carries on the byte sequence of the one before it (1 to 12, then 13 to 24), so
    // the two joined equal Counting(24). The record of cmper 6 starts at 99 and would stand out if
    // it were read.
    Put(kOtherTag, Id(5, 1), Counting(12, 13));
    Put(kOtherTag, Id(6, 0), Counting(12, 99));
    // Room for three chunks, so the buffer is not what ends the read: after 24 bytes there is
    // space for one more record, and only the change of cmper stops it.
    Bytes back(36, 0xEE);
    EDataID id = Id(5, 0);
    EXPECT_EQ(Io(TaviUtil::IO_LOAD, kOtherTag, id, back.data(), back.size()), 24u);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 24), Counting(24));
    // A load leaves the key on the last record it read, incidence 1 here. A create leaves it one
    // past the last record written, so the key cannot be used the same way after both.
    EXPECT_THAT(id.word, ElementsAre(5, 1, 0, 0));
}

TEST_F(ChunkedStore, ASmallChunkDtRunEndsAtAnotherCmper2) {
    Put(kDtTag, Id(5, 2, 0), Counting(6, 1));
    Put(kDtTag, Id(5, 2, 1), Counting(6, 7));
    Put(kDtTag, Id(5, 3, 0), Counting(6, 99));
    Bytes back(18, 0xEE);
    EDataID id = Id(5, 2, 0);
    // Chunks of 6 bytes have no bytes 10 and 11, so no cmper2 can travel in the data and a run has
    // to stay within the key's cmper2. The 18-byte buffer has room for the third record, yet 12
    // bytes are the answer.
    EXPECT_EQ(Io(TaviUtil::IO_LOAD, kDtTag, id, back.data(), back.size(), 6), 12u);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 12), Counting(12));
    EXPECT_EQ(Bytes(back.begin() + 12, back.end()), Bytes(6, 0)) << "the next cmper2's record is not read";
    EXPECT_THAT(id.word, ElementsAre(5, 2, 1, 0));
}

TEST_F(ChunkedStore, NextReadsTheRunAfterTheKey) {
    Put(kOtherTag, Id(5, 0), Counting(12, 1));
    Put(kOtherTag, Id(7, 0), Counting(12, 50));
    Put(kOtherTag, Id(7, 1), Counting(4, 62));
    Put(kOtherTag, Id(8, 0), Counting(12, 99));
    Bytes back(40, 0xEE);
    EDataID id = Id(5, 0);
    // The key names cmper 5, which exists, but the read starts at the next cmper that has records.
    // There is none under 6, so it is 7, whose run is 12 + 4 = 16 bytes; cmper 8 stays unread
    // although 24 bytes of room are left.
    EXPECT_EQ(Io(TaviUtil::IO_NEXT, kOtherTag, id, back.data(), back.size()), 16u);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 16), Counting(16, 50));
    EXPECT_THAT(id.word, ElementsAre(7, 1, 0, 0));
}

TEST_F(ChunkedStore, FullDtChunksCarryTheirCmper2InBytesTenAndEleven) {
    // Three chunks whose bytes 10-11 say 5, 5, 7.
    Bytes data = Counting(36);
    for (const auto& [chunk, cmper2] : {std::pair{0, 5}, {1, 5}, {2, 7}}) {
        const uint16_t word = uint16_t(cmper2);
        // Chunk n starts at byte 12n, so the three words land at offsets 10, 22 and 34 of the
        // array.
        std::memcpy(&data[size_t(chunk) * 12 + 10], &word, 2);
    }
    EDataID id = Id(9, 5, 0);
    ASSERT_EQ(Io(TaviUtil::IO_CREATE, kDtTag, id, data.data(), data.size()), 36u);
    // The cmper2 in each chunk decides the key it is stored under. The incidence counts within one
    // cmper2, so it goes 0, 1 for the two chunks of 5 and starts again at 0 when the third chunk
    // says 7.
    for (const auto& key : {Id(9, 5, 0), Id(9, 5, 1), Id(9, 7, 0)}) {
        const auto stored = Get(kDtTag, key);
        ASSERT_TRUE(stored) << key.word[1] << "/" << key.word[2];
        // The key already holds the cmper2, so the stored record has zeros in its place.
        EXPECT_EQ((*stored)[10], 0);
        EXPECT_EQ((*stored)[11], 0);
    }
    EXPECT_EQ(Count(kDtTag), 3u);
    Bytes back(36, 0xEE);
    EDataID from = Id(9, 5, 0);
    EXPECT_EQ(Io(TaviUtil::IO_LOAD, kDtTag, from, back.data(), back.size()), 36u);
    // The load has to put each record's cmper2 back into bytes 10 and 11, and go on from cmper2 5
    // to 7, for the whole array to compare equal.
    EXPECT_EQ(back, data);
}

TEST_F(ChunkedStore, AWriteThatFailsPartWayLeavesTheCallersSourceAlone) {
    // The first create succeeds and the second fails, so the write breaks off with one record
    // stored.
    Host::Get().FailCall("FX_CreateEData", kOtherTag, 2);
    const Bytes data = Counting(30);
    Bytes source = data;
    EDataID id = Id(11, 0);
    // The result counts only the bytes that reached a record, 12 of 30. A caller sees a partial
    // write by comparing it with the length it asked for.
    EXPECT_EQ(Io(TaviUtil::IO_CREATE, kOtherTag, id, source.data(), source.size()), 12u);
    EXPECT_EQ(source, data);
    EXPECT_EQ(RunSizes(kOtherTag, 11), std::vector<size_t>{12});
}

TEST_F(ChunkedStore, ASaveOverAShorterRunWritesTheWholeArray) {
    // One record exists where the array needs three, so the save has to overwrite incidence 0 and
    // create incidences 1 and 2. The old bytes start at 100 and the new ones at 1, which shows
    // that the first record was replaced.
    Put(kOtherTag, Id(12, 0), Counting(12, 100));
    const Bytes data = Counting(30);
    EDataID id = Id(12, 0);
    EXPECT_EQ(Io(TaviUtil::IO_SAVE, kOtherTag, id, data.data(), data.size()), 30u);
    EXPECT_EQ(RunSizes(kOtherTag, 12), (std::vector<size_t>{12, 12, 6}));
    EXPECT_EQ(Get(kOtherTag, Id(12, 0)), Counting(12, 1));
}

TEST_F(ChunkedStore, DeleteRemovesTheRunFromAnIncidenceOn) {
    for (uint16_t inci = 0; inci < 3; ++inci)
        Put(kOtherTag, Id(13, inci), {uint8_t(inci)});
    Put(kOtherTag, Id(14, 0), {9});
    // The starting incidence is the third argument, 1, and not the 7 in the key. Records 1 and 2
    // go and record 0 stays.
    EXPECT_TRUE(TaviUtil::ZEPH_DeleteEDataID(kOtherTag, Id(13, 7), 1, 0));
    EXPECT_EQ(RunSizes(kOtherTag, 13), std::vector<size_t>{1});
    EXPECT_TRUE(Get(kOtherTag, Id(14, 0)));
    EXPECT_FALSE(TaviUtil::ZEPH_DeleteEDataID(kOtherTag, Id(15, 0), 0, 0)) << "nothing to delete";
}

TEST_F(ChunkedStore, DeleteOfADtRunAcrossCmper2KeepsOtherCmpers) {
    Put(kDtTag, Id(20, 5, 0), {1});
    Put(kDtTag, Id(20, 5, 1), {2});
    Put(kDtTag, Id(20, 7, 0), {3});
    Put(kDtTag, Id(21, 0, 0), {4});
    // With the last argument set, the delete goes on from cmper2 5 to 7 and takes all three
    // records of cmper1 20. It must still stop at cmper1 21, whose record is the one left.
    EXPECT_TRUE(TaviUtil::ZEPH_DeleteEDataID(kDtTag, Id(20, 5, 0), 0, 1));
    EXPECT_EQ(Count(kDtTag), 1u);
    EXPECT_TRUE(Get(kDtTag, Id(21, 0, 0)));

    // Without allCmper2 only the key's own cmper2 goes.
    Put(kDtTag, Id(22, 5, 0), {1});
    Put(kDtTag, Id(22, 7, 0), {3});
    EXPECT_TRUE(TaviUtil::ZEPH_DeleteEDataID(kDtTag, Id(22, 5, 0), 0, 0));
    EXPECT_TRUE(Get(kDtTag, Id(22, 7, 0)));
}

// A full 'dt' chunk carries its cmper2 in bytes 10-11; a shorter last chunk carries none, so a run
// read back (or measured) keeps the length it was written with, whatever room the reader offers.
struct DtTailCase {
    const char* sentence;
    size_t length;
    std::vector<size_t> records;
};

// In the 11-byte case the tail's byte 10 is plain data. If the store took it for the first half of
// a cmper2, the byte would be lost and the run would read back changed.
const DtTailCase kDtTails[] = {
    {"a 6-byte tail", 30, {12, 12, 6}},
    {"an 11-byte tail keeps its byte 10", 23, {12, 11}},
    {"a 1-byte tail", 13, {12, 1}},
    {"a run of one short record", 7, {7}},
};

TEST_F(ChunkedStore, ADtRunWithAShortLastChunkReadsBackAtItsOwnLength) {
    constexpr uint16_t kCmper2 = 3;
    uint16_t cmper1 = 30;
    for (const DtTailCase& row : kDtTails) {
        SCOPED_TRACE(row.sentence);
        ++cmper1;
        Bytes data = Counting(row.length);
        // Stamps the cmper2 into full chunks only, as the store expects it. Of 23 bytes only the
        // first chunk qualifies, since 12 + 12 is more than 23; the 7-byte array gets no stamp.
        for (size_t chunk = 0; chunk + 12 <= data.size(); chunk += 12)
            std::memcpy(&data[chunk + 10], &kCmper2, 2);
        EDataID id = Id(cmper1, kCmper2, 0);
        ASSERT_EQ(Io(TaviUtil::IO_CREATE, kDtTag, id, data.data(), data.size()), row.length);
        EXPECT_EQ(RunSizes(kDtTag, cmper1, kCmper2), row.records);

        EDataID from = Id(cmper1, kCmper2, 0);
        EXPECT_EQ(Io(TaviUtil::IO_LOAD, kDtTag, from, nullptr, 0x7FFFFFFF), row.length) << "size query";
        // Far more room than any row needs, so the length has to come from the stored records. A
        // tail padded to a full chunk would give 36 instead of 30 in the first row.
        Bytes back(100, 0xEE);
        from = Id(cmper1, kCmper2, 0);
        EXPECT_EQ(Io(TaviUtil::IO_LOAD, kDtTag, from, back.data(), back.size()), row.length);
        EXPECT_EQ(Bytes(back.begin(), back.begin() + ptrdiff_t(row.length)), data);
        EXPECT_EQ(Bytes(back.begin() + ptrdiff_t(row.length), back.end()), Bytes(100 - row.length, 0));

        // Loading and saving the array twice leaves the run as it was.
        for (int round = 0; round < 2; ++round) {
            // A new object each round, so the second load reads what the first save wrote. Any
            // growth or loss in a round trip would show in the size or in the records checked
            // afterwards.
            TaviEnigmaVarArray array(kDtTag, cmper1, kCmper2, 0);
            ASSERT_TRUE(array.Load());
            EXPECT_EQ(size_t(array.DataSize()), row.length);
            ASSERT_TRUE(array.Save());
        }
        EXPECT_EQ(RunSizes(kDtTag, cmper1, kCmper2), row.records);
    }
}

} // namespace
