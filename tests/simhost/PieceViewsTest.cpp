// Records the host answers whole but keeps as 12-byte pieces of another tag ('SOFN' of 'otFN',
// 'O\x02oc' of 'otoc'): whichever form is written, both read the same.
#include "RecordCalls.h"

#include "simhost/Host.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

#include <numeric>

using namespace simhost_test;
using simhost::Host;
using ::testing::Each;
using ::testing::ElementsAreArray;

namespace {

// Writes records under one tag and reads them under another, to show that a whole record and its
// run of 12-byte pieces are two views of the same data. The pieces share the number of the whole
// record and are told apart by the incidence, counted from 0. JoinedPieces rebuilds the run by
// hand, so that the host's own joining can be checked against it.
const uint32_t kWhole = MakeTag("SOFN");
const uint32_t kPieces = MakeTag("otFN");
// The hex escape ends before the 'o', which is no hex digit, so the tag has four characters.
const uint32_t kSmallWhole = MakeTag("O\x02oc");
const uint32_t kSmallPieces = MakeTag("otoc");
constexpr size_t kWholeBytes = 1036;
// 1036 bytes fill 86 pieces (1032 bytes) and 4 bytes of another, which leaves 8 bytes of padding
// at the end.
constexpr uint16_t kPieceCount = 87;

class PieceViews : public testsupport::HostTest {
protected:
    void SetUp() override {
        testsupport::HostTest::SetUp();
        Host::Get().NewDocument("Pieces");
    }
};

// The values wrap from 255 to 0, so long records repeat their pattern every 256 bytes.
Bytes Counting(size_t size, uint8_t from) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), from);
    return bytes;
}

// The pieces of number as a bundle reading them one by one would join them.
Bytes JoinedPieces(uint32_t tag, uint16_t number) {
    Bytes joined, piece;
    // The run ends at the first missing incidence, so a number without pieces gives an empty
    // result.
    for (uint16_t incidence = 0; Load(tag, Id(number, incidence), piece); ++incidence)
        joined.insert(joined.end(), piece.begin(), piece.end());
    return joined;
}

TEST_F(PieceViews, AWholeRecordIsReadFromItsPiecesAndWrittenAsThem) {
    const Bytes first = Counting(12, 1), second = Counting(12, 100);
    EDataID id = Id(3, 0);
    ASSERT_TRUE(Create(kSmallPieces, id, first));
    id = Id(3, 1);
    ASSERT_TRUE(Create(kSmallPieces, id, second));
    Bytes whole;
    ASSERT_TRUE(Load(kSmallWhole, Id(3, 0), whole));
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_THAT(whole, ElementsAreArray(expected));
    EXPECT_FALSE(Load(kSmallWhole, Id(3, 1), whole)) << "the whole record has incidence 0 only";
    EXPECT_FALSE(Load(kSmallWhole, Id(4, 0), whole));

    const Bytes written = Counting(kWholeBytes, 7);
    id = Id(0xFFFF, 0); // the host picks the number
    ASSERT_TRUE(Create(kWhole, id, written));
    EXPECT_EQ(id.word[0], 1) << "the first number of a tag without runs";
    Bytes pieces = JoinedPieces(kPieces, 1);
    ASSERT_EQ(pieces.size(), size_t(kPieceCount) * 12);
    // This form of std::equal takes its length from the first range, so the size check above has
    // to come first.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), pieces.begin()));
    EXPECT_THAT(Bytes(pieces.begin() + kWholeBytes, pieces.end()), Each(0)) << "the last piece is zero-filled";
    ASSERT_TRUE(Load(kWhole, Id(1, 0), whole));
    EXPECT_THAT(whole, ElementsAreArray(written));
}

TEST_F(PieceViews, ASaveReplacesTheRunAndADeleteRemovesIt) {
    EDataID id = Id(5, 0);
    EXPECT_FALSE(Save(kWhole, id, Counting(24, 0))) << "a save needs the record";
    ASSERT_TRUE(Create(kWhole, id, Counting(kWholeBytes, 0)));
    EXPECT_FALSE(Create(kWhole, id, Counting(24, 0))) << "a create of an existing record fails";

    ASSERT_TRUE(Save(kWhole, id, Counting(24, 50)));
    // 24 bytes need incidences 0 and 1 only. A piece left over from the longer run would show up
    // here behind them.
    EXPECT_THAT(JoinedPieces(kPieces, 5), ElementsAreArray(Counting(24, 50))) << "two pieces left of 87";
    Bytes whole;
    ASSERT_TRUE(Load(kWhole, id, whole));
    EXPECT_EQ(whole.size(), kWholeBytes) << "read back at its whole size, zero-filled";
    EXPECT_THAT(Bytes(whole.begin() + 24, whole.end()), Each(0));

    ASSERT_TRUE(Delete(kWhole, id));
    EXPECT_TRUE(JoinedPieces(kPieces, 5).empty());
    EXPECT_FALSE(Delete(kWhole, id));
}

TEST_F(PieceViews, AWalkStepsOverTheNumbersThatHavePieces) {
    for (const uint16_t number : {2, 9}) {
        EDataID id = Id(number, 0);
        ASSERT_TRUE(Create(kWhole, id, Counting(kWholeBytes, uint8_t(number))));
    }
    // A key of all 0xFFFF words starts the walk ahead of the first record.
    EDataID id = Id(0xFFFF, 0xFFFF);
    ASSERT_TRUE(Next(kWhole, id));
    EXPECT_EQ(id.word[0], 2);
    EXPECT_EQ(id.word[1], 0);
    ASSERT_TRUE(Next(kWhole, id));
    EXPECT_EQ(id.word[0], 9);
    EXPECT_FALSE(Next(kWhole, id));
    // The failed step forward left the key at 9, so the walk back goes on from there and reaches
    // 2.
    ASSERT_TRUE(Previous(kWhole, id));
    EXPECT_EQ(id.word[0], 2);
    EXPECT_FALSE(Previous(kWhole, id));
}

} // namespace
