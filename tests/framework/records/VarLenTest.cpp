// Variable-length records, arrays kept as runs of records, and texts in records.
#include "RecordAccessTest.h"

#include "records/TaviEnigmaCache.h"
#include "records/TaviEnigmaString.h"
#include "records/TaviEnigmaVarLen.h"
#include "runtime/TaviUtil.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using namespace record_access_test;

// Checks the wrappers for records of varying size against a simulated host. A test puts bytes
// straight into the host's record store, lets a wrapper load, change, save or delete them, and
// then compares the wrapper's buffer as well as the store. Arrays longer than one record are kept
// as a run of 12-byte chunks that the wrapper joins on loading and splits on saving. For the 'dt'
// tag used here each full chunk also carries its own cmper2, so one run can spread over several
// keys. Texts are compared by content up to their terminator, not by buffer size.
constexpr uint32_t kArrayTag = tag::ScoreExprStaffListScore; // 'otSs' {cmper1, inci}
constexpr uint32_t kTextTag = tag::BlockText;                // 'txbl' {cmper1, inci}

// Four bytes, so three pairs fill one 12-byte record exactly and no pair is split between two
// records.
struct Pair {
    int16_t a;
    int16_t b;
};

// An array of pairs whose valid elements are those with a non-zero first word.
class PairArray : public TaviEnigmaVarArrayTemplate<Pair> {
public:
    explicit PairArray(uint16_t cmper) : TaviEnigmaVarArrayTemplate(kArrayTag, cmper, 0, 0) {}
    // Only the first word decides: {0, 7} is as invalid as {0, 0}, which the element-checking test
    // relies on.
    tbool ElementIsValid(uint64_t index) const override { return Element(index).a != 0; }
};

using Array = TaviEnigmaVarArrayTemplate<uint8_t>;

class VarLen : public RecordAccessTest {
protected:
    // A run of the given record sizes under cmper, bytes counting up from 1.
    void PutRun(uint16_t cmper, const std::vector<size_t>& sizes) {
        // The count goes on from record to record, so sizes {12, 12, 6} store 1-12, 13-24 and
        // 25-30, and the loaded run must equal Counting(30). It is a byte and wraps after 255.
        uint8_t next = 1;
        for (size_t inci = 0; inci < sizes.size(); ++inci) {
            Put(kArrayTag, Id(cmper, uint16_t(inci)), Counting(sizes[inci], next));
            next = uint8_t(next + sizes[inci]);
        }
    }
    // Copies the wrapper's bytes for comparison. A null buffer gives an empty vector, so a record
    // without a buffer and one of size 0 look alike here.
    static Bytes BufferOf(const TaviEnigmaData& record) {
        const auto* first = static_cast<const uint8_t*>(record.DataBuffer());
        return first ? Bytes(first, first + record.DataSize()) : Bytes{};
    }
};

TEST_F(VarLen, ARecordIsReadIntoABufferOfItsSizeButNotBelowTheMinimum) {
    Put(tag::TextExpression, Id(3, 0), Counting(20));
    // The second template argument is the smallest buffer in bytes: 20 stored bytes are padded to
    // 34, while the 50 bytes below are neither padded nor cut.
    TaviEnigmaVarLenTemplate<uint8_t, 34> record(tag::TextExpression, 3, 0, 0);
    ASSERT_TRUE(record.Load());
    EXPECT_EQ(record.DataSize(), 34);
    EXPECT_EQ(BufferOf(record), [] {
        Bytes expected = Counting(20);
        // The 14 bytes past the stored 20 must read as zero, not as leftovers of the allocation.
        expected.resize(34, 0);
        return expected;
    }());

    Put(tag::TextExpression, Id(4, 0), Counting(50));
    TaviEnigmaVarLenTemplate<uint8_t, 34> longer(tag::TextExpression, 4, 0, 0);
    ASSERT_TRUE(longer.Load());
    EXPECT_EQ(BufferOf(longer), Counting(50));
    TaviEnigmaVarLen missing(tag::TextExpression, 5, 0, 0);
    EXPECT_FALSE(missing.Load());
}

TEST_F(VarLen, ARecordWithoutBytesIsTheSameOnlyAsAnotherWithout) {
    Put(tag::TextExpression, Id(3, 0), Counting(4));
    TaviEnigmaVarLen loaded(tag::TextExpression, 3, 0, 0);
    ASSERT_TRUE(loaded.Load());
    TaviEnigmaVarLen empty(tag::TextExpression, 4, 0, 0), alsoEmpty(tag::TextExpression, 5, 0, 0);
    // Makes sure the wrapper really has no buffer before its first load; otherwise the comparisons
    // below would not test the case without bytes.
    ASSERT_EQ(empty.GetPtr(), nullptr);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // Both directions are checked because either side may be the one with the null buffer.
    EXPECT_FALSE(loaded.IsSame(empty, cache));
    EXPECT_FALSE(empty.IsSame(loaded, cache));
    EXPECT_TRUE(empty.IsSame(alsoEmpty, cache));
}

TEST_F(VarLen, LoadNextWalksRecordsOfAnySize) {
    Put(kTextTag, Id(1, 0), Counting(3));
    Put(kTextTag, Id(2, 0), Counting(40));
    // Starts at cmper 0, below the stored 1 and 2, and without a Load first, so the first LoadNext
    // finds the first record. The buffer must then follow the size from 3 to 40 bytes.
    TaviEnigmaVarLen record(kTextTag, 0, 0, 0);
    std::vector<size_t> sizes;
    while (record.LoadNext())
        sizes.push_back(size_t(record.DataSize()));
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 40}));
    EXPECT_TRUE(record.IsNewCmper()) << "a finished walk leaves a new record";
}

TEST_F(VarLen, AnArrayLoadsTheWholeRunAndSavesShorterOverIt) {
    PutRun(7, {12, 12, 6});
    Array array(kArrayTag, 7, 0, 0);
    // Asked before Load, so the 30 bytes are the size of the stored run and not of a buffer
    // already filled.
    EXPECT_EQ(array.GetSize(), 30u);
    ASSERT_TRUE(array.Load());
    EXPECT_EQ(BufferOf(array), Counting(30));
    // The highest inci in the run, not the number of records: three records give 2.
    EXPECT_EQ(array.MaxActualInci(), 2);

    // Saved as 20 bytes: two records, the third removed.
    array.SetNewSize(20);
    ASSERT_TRUE(array.Save());
    EXPECT_EQ(Count(kArrayTag), 2u);
    // 20 bytes split into 12 and 8, so the second record holds 13 to 20 and its former last four
    // bytes are gone.
    EXPECT_EQ(Get(kArrayTag, Id(7, 1)), Counting(8, 13));
}

TEST_F(VarLen, AnArraySaveCutShortKeepsTheOldRunAndReportsIt) {
    PutRun(7, {12, 12, 6});
    Array array(kArrayTag, 7, 0, 0);
    ASSERT_TRUE(array.Load());
    // Every byte changes, so a record that was written can be told from one that still holds its
    // old count.
    std::fill_n(static_cast<uint8_t*>(array.DataBuffer()), 30, uint8_t(0x55));
    Host::Get().FailCall("FX_SaveEData", kArrayTag, 2);
    EXPECT_FALSE(array.Save());
    EXPECT_EQ(PendingCode(), kTaviSaveEDataFailed);
    EXPECT_EQ(Count(kArrayTag), 3u) << "nothing beyond the cut was removed";
    // The third record still reads 25 to 30 instead of 0x55, so the save did not carry on after
    // the refused call.
    EXPECT_EQ(Get(kArrayTag, Id(7, 2)), Counting(6, 25));
}

TEST_F(VarLen, AMaximumByteCountLimitsWhatIsWritten) {
    // With cmper 0xFFFF the host picks a free number on Create; in this empty store that is 1.
    Array array(kArrayTag, 0xFFFF, 0, 0);
    const Bytes data = Counting(30);
    array.CopyEnigmaData(data.data(), data.size());
    // Of the 30 bytes in the buffer 13 may be written: one full chunk of 12 and one record of a
    // single byte. The buffer itself is cut to 13 as well.
    array.SetMaxByteCount(13);
    ASSERT_TRUE(array.Create());
    EXPECT_EQ(array.GetCmper1(), 1) << "the host chose the number";
    EXPECT_EQ(array.GetInci(), 0) << "the wrapper stands on the run's first record";
    EXPECT_EQ(BufferOf(array), Counting(13));
    EXPECT_EQ(Count(kArrayTag), 2u);
}

TEST_F(VarLen, ANewDtArrayWhoseChunksCarryOtherCmper2sStandsOnItsFirstRecord) {
    // Full 'dt' chunks carry their cmper2 in bytes 10-11: here 5, 5 and 7.
    constexpr uint32_t kDtArrayTag = MakeTag("dtzz");
    Bytes data = Counting(36);
    for (const auto& [chunk, cmper2] : {std::pair{0, 5}, {1, 5}, {2, 7}}) {
        const uint16_t word = uint16_t(cmper2);
        // The word goes to chunk * 12 + 10, for the last chunk bytes 34 and 35 of the 36.
        std::memcpy(&data[size_t(chunk) * 12 + 10], &word, 2);
    }
    Array array(kDtArrayTag, 0, 0, 0);
    array.InitNew(0);
    array.CopyEnigmaData(data.data(), data.size());
    EXPECT_TRUE(array.Create());
    EXPECT_EQ(PendingCode(), 0);
    EXPECT_EQ(Count(kDtArrayTag), 3u);
    // Taken from the first chunk, although the array was made with cmper2 0 and its last chunk
    // carries 7. A wrapper left on the last record would not find the start of its run again.
    EXPECT_EQ(array.GetCmper2(), 5);
    EXPECT_EQ(array.GetInci(), 0);
    EXPECT_EQ(BufferOf(array), data);
}

TEST_F(VarLen, ADtArraySavedWithOtherCmper2sLeavesNoRecordOfItsOldLayout) {
    // A run under cmper2 5 (three chunks) and one record of another cmper1 after it.
    constexpr uint32_t kDtArrayTag = MakeTag("dtzz");
    // Builds one full 12-byte chunk for each given cmper2 and overwrites the chunk's last two
    // bytes with it.
    const auto chunks = [](std::initializer_list<uint16_t> cmper2s) {
        Bytes data = Counting(12 * cmper2s.size());
        size_t at = 0;
        for (const uint16_t cmper2 : cmper2s) {
            std::memcpy(&data[at + 10], &cmper2, 2);
            at += 12;
        }
        return data;
    };
    // Shares cmper1 6 with the run but sorts before it, so a removal that went by cmper1 alone
    // would take this record too.
    Put(kDtArrayTag, Id(6, 0, 0), Counting(12, 200));
    const Bytes before = chunks({5, 5, 5});
    EDataID id = Id(6, 5, 0);
    // The answer is the number of bytes written, here three chunks of 12. The test stops if the
    // old layout is incomplete, since the later checks depend on it.
    ASSERT_EQ(TaviUtil::ZEPH_MiscOtherDataIO(TaviUtil::IO_CREATE, kDtArrayTag, id, before.data(), before.size(), 12),
              36u);
    Put(kDtArrayTag, Id(7, 0, 0), Counting(12, 100));

    // Saved again as 5, 7, 7: the records (6, 5, 1) and (6, 5, 2) of the old layout go, the
    // record before the run and the other cmper1 stay.
    Array array(kDtArrayTag, 6, 5, 0);
    ASSERT_TRUE(array.Load());
    const Bytes after = chunks({5, 7, 7});
    ASSERT_TRUE(array.CopyEnigmaData(after.data(), after.size()));
    ASSERT_TRUE(array.Save());
    // Three chunks of the new layout, (6, 5, 0), (6, 7, 0) and (6, 7, 1), plus the two neighbours.
    // The inci starts again at 0 when the cmper2 changes.
    EXPECT_EQ(Count(kDtArrayTag), 5u);
    EXPECT_TRUE(Get(kDtArrayTag, Id(6, 5, 0)));
    EXPECT_FALSE(Get(kDtArrayTag, Id(6, 5, 1)));
    EXPECT_TRUE(Get(kDtArrayTag, Id(6, 7, 1)));
    EXPECT_EQ(Get(kDtArrayTag, Id(6, 0, 0)), Counting(12, 200));
    EXPECT_EQ(Get(kDtArrayTag, Id(7, 0, 0)), Counting(12, 100));

    // Loading from the first key must follow the run from cmper2 5 into 7 to return all 36 bytes.
    Array back(kDtArrayTag, 6, 5, 0);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(BufferOf(back), after);
}

TEST_F(VarLen, LoadNextMovesFromRunToRun) {
    PutRun(2, {12, 5});
    PutRun(4, {3});
    Array array(kArrayTag, 2, 0, 0);
    ASSERT_TRUE(array.Load());
    // The run of cmper 2 has a second record at inci 1. LoadNext must pass over it, because its
    // bytes are already part of the loaded array, and land on cmper 4.
    ASSERT_TRUE(array.LoadNext());
    EXPECT_EQ(array.GetCmper1(), 4);
    EXPECT_EQ(BufferOf(array), Counting(3));
    EXPECT_FALSE(array.LoadNext());
}

TEST_F(VarLen, LoadNextStepsPastADtRunThatGoesOnUnderAnotherCmper2) {
    constexpr uint32_t kDtArrayTag = MakeTag("dtzz");
    // Run (6, 5, 0), (6, 7, 0): the second chunk carries cmper2 7. Then a run of cmper1 8.
    Bytes first = Counting(24);
    const uint16_t five = 5, seven = 7;
    // Offsets 10 and 22 are the last two bytes of the first and the second chunk.
    std::memcpy(&first[10], &five, 2);
    std::memcpy(&first[22], &seven, 2);
    EDataID id = Id(6, 5, 0);
    ASSERT_EQ(TaviUtil::ZEPH_MiscOtherDataIO(TaviUtil::IO_CREATE, kDtArrayTag, id, first.data(), first.size(), 12),
              24u);
    Put(kDtArrayTag, Id(8, 0, 0), Counting(6, 100));

    Array array(kDtArrayTag, 6, 5, 0);
    ASSERT_TRUE(array.Load());
    EXPECT_EQ(BufferOf(array), first);
    // Record (6, 7, 0) is next in the store but belongs to the array just loaded. Stopping there
    // would return the second chunk twice, so the step must reach cmper1 8.
    ASSERT_TRUE(array.LoadNext());
    EXPECT_EQ(array.GetCmper1(), 8);
    EXPECT_EQ(BufferOf(array), Counting(6, 100));
    EXPECT_FALSE(array.LoadNext());
}

TEST_F(VarLen, DeleteAnswersTheHostsResultOrTrueWhenNothingWasThere) {
    struct Case {
        const char* sentence;
        std::vector<size_t> run;
        bool refuse;
        bool answer;
        size_t left;
    };
    const Case cases[] = {
        {"a run is removed", {12, 12, 6}, false, true, 0},
        {"no run counts as removed", {}, false, true, 0},
        {"a run the host keeps is a failure", {12}, true, false, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.sentence);
        // A new document for each row keeps records of the row before out of the count; Put and
        // Count work on this member.
        document = Host::Get().NewDocument(row.sentence);
        PutRun(7, row.run);
        // Drops a refusal set by an earlier row, so each row's result depends on its own flag and
        // not on the order of the table.
        Host::Get().ClearFaults();
        if (row.refuse) Host::Get().FailCall("FX_DeleteEData");
        Array array(kArrayTag, 7, 0, 0);
        EXPECT_EQ(bool(array.Delete()), row.answer);
        EXPECT_EQ(Count(kArrayTag), row.left);
        // A refused delete leaves the wrapper on its number, because the record is still there
        // under it.
        EXPECT_EQ(bool(array.IsNewCmper()), row.answer) << "a deleted array is new";
    }
}

TEST_F(VarLen, ElementCheckingKeepsTheLeadingValidElements) {
    // Two runs whose first invalid element is at index 2; what follows it differs.
    const Pair first[] = {{1, 1}, {2, 2}, {0, 0}, {4, 4}};
    const Pair second[] = {{1, 1}, {2, 2}, {0, 7}, {9, 9}, {5, 5}};
    // Each run is stored as a full chunk of three pairs and a rest: one pair here, two for cmper
    // 2.
    Put(kArrayTag, Id(1, 0),
        Bytes(reinterpret_cast<const uint8_t*>(first), reinterpret_cast<const uint8_t*>(first + 3)));
    Put(kArrayTag, Id(1, 1), BytesOf(first[3]));
    Put(kArrayTag, Id(2, 0),
        Bytes(reinterpret_cast<const uint8_t*>(second), reinterpret_cast<const uint8_t*>(second + 3)));
    Put(kArrayTag, Id(2, 1),
        Bytes(reinterpret_cast<const uint8_t*>(second + 3), reinterpret_cast<const uint8_t*>(second + 5)));
    PairArray a(1), b(2);
    // Switched on before Load, since the array is cut to its valid elements while it loads.
    a.SetElementCheck(true);
    b.SetElementCheck(true);
    ASSERT_TRUE(a.Load());
    ASSERT_TRUE(b.Load());
    EXPECT_EQ(a.Count(), 2u);
    // Two valid pairs take 8 bytes, rounded up to one chunk of 12. The invalid third pair
    // therefore stays in the buffer, and Count, not DataSize, tells where the valid elements end.
    EXPECT_EQ(a.DataSize(), 12) << "cut to whole chunks";
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // The buffers still differ in the third pair, {0, 0} against {0, 7}, so the comparison has to
    // stop after the valid elements.
    EXPECT_TRUE(a.IsSame(b, cache));

    // Without checking the arrays differ.
    PairArray c(1), d(2);
    ASSERT_TRUE(c.Load());
    ASSERT_TRUE(d.Load());
    EXPECT_FALSE(c.IsSame(d, cache));
    Array other(kArrayTag, 1, 0, 0);
    // Both wrappers name the same stored run; only the element type, Pair against uint8_t, sets
    // them apart.
    EXPECT_FALSE(c.IsSame(other, cache)) << "another element type is another record";
}

TEST_F(VarLen, TextsCompareUpToTheirTerminatorWithinTheirBuffers) {
    struct Case {
        const char* sentence;
        std::string a;
        std::string b;
        bool same;
    };
    // The lengths are given explicitly because a std::string made from a plain literal would stop
    // at the first zero and lose the terminator and what follows it.
    const Case cases[] = {
        {"equal texts", std::string("abc\0", 4), std::string("abc\0", 4), true},
        {"bytes after the terminator do not count", std::string("abc\0xy", 6), std::string("abc\0", 4), true},
        {"a text without terminator ends with its buffer", "abc", std::string("abc\0", 4), true},
        {"a longer text differs", "abcd", "abc", false},
        {"an empty text equals no buffer", std::string("\0", 1), "", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.sentence);
        TaviEnigmaString a(kTextTag, 1, 0, 0), b(kTextTag, 2, 0, 0);
        // An empty string copies nothing, so the wrapper stays without a buffer. That is how the
        // last row compares a lone terminator with no buffer.
        if (!row.a.empty()) a.CopyEnigmaData(row.a.data(), row.a.size());
        if (!row.b.empty()) b.CopyEnigmaData(row.b.data(), row.b.size());
        EXPECT_EQ(bool(a.IsSame(b)), row.same);
        EXPECT_EQ(bool(b.IsSame(a)), row.same);
    }
    TaviEnigmaString text(kTextTag, 1, 0, 0);
    TaviEnigmaVarLen plain(kTextTag, 1, 0, 0);
    // A text compared with a plain record of the same key is a misuse by the caller: the answer is
    // false and an application error is left pending.
    EXPECT_FALSE(text.IsSame(plain));
    EXPECT_EQ(PendingCode(), kTaviAppError);
}

TEST_F(VarLen, Utf16TextsAreCopiedWithTheirTerminatorAndCompareUnitForUnit) {
    TaviEnigmaStringUtf16 a(kTextTag, 1, 0, 0), b(kTextTag, 2, 0, 0);
    const utwobyte hello[] = {'H', 'i', 0x00E9, 0};
    const utwobyte* copied = a.Cpy(hello);
    // Three units and the terminator at two bytes each make 8.
    EXPECT_EQ(a.DataSize(), 8);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(copied)), u"Hi\u00e9");
    b.Cpy(hello);
    EXPECT_TRUE(a.IsSame(b));
    const utwobyte other[] = {'H', 'i', 0};
    // "Hi" is the start of "Hié", so a comparison limited to the shorter text would wrongly call
    // them the same.
    b.Cpy(other);
    EXPECT_FALSE(a.IsSame(b));

    const utwobyte empty[] = {0};
    // The returned pointer can be read even when the record ends up empty: it leads to a
    // terminator, not to null. The call with nullptr below behaves the same way.
    EXPECT_EQ(a.Cpy(empty)[0], 0);
    EXPECT_EQ(a.DataSize(), 0) << "an empty text leaves an empty record";
    EXPECT_EQ(a.Cpy(nullptr)[0], 0);
    TaviEnigmaStringUtf16 none(kTextTag, 3, 0, 0);
    // A text that was emptied equals one that was never filled.
    EXPECT_TRUE(a.IsSame(none));
}

TEST_F(VarLen, AUtf16TextRoundTripsThroughTheHost) {
    TaviEnigmaStringUtf16 text(kTextTag, 0xFFFF, 0, 0);
    // 19 letters and the terminator are 40 bytes, stored as 12, 12, 12 and 4.
    std::vector<utwobyte> units(20, 'x');
    units.back() = 0;
    text.Cpy(units.data());
    ASSERT_TRUE(text.Commit());
    EXPECT_EQ(Count(kTextTag), 4u) << "40 bytes in 12-byte records";
    // Commit has replaced the 0xFFFF with the number the host chose, so the second wrapper must
    // ask for that one.
    TaviEnigmaStringUtf16 back(kTextTag, text.GetCmper1(), 0, 0);
    ASSERT_TRUE(back.Load());
    EXPECT_TRUE(back.IsSame(text));
}

} // namespace
