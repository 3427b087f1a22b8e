// TaviInstrumentUsed: offsets between the slots of a staff list, shifting the slots below one,
// and the entry's field-wise serialization.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/layout.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviInstrumentUsed.h"

#include <gtest/gtest.h>

#include <vector>

using namespace score_records;

namespace {

// Writes the staff list of system 1 as raw host records and checks the distances and shifts that
// TaviInstrumentUsed works out from them. PutList stores one record per slot, and StoredOffset
// reads a record back, which separates an offset changed in the object from one saved to the host.
// Offsets share one origin and grow more negative downwards, so the distance between neighbours is
// a difference of two offsets. Errors show through Tavi::pException: some calls answer false and
// others give a usable number while an error stays pending.
constexpr uint16_t kSystem = 1;

class InstrumentUsedTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Lists", 3, 2);
    }

    // Slot i + 1 of system 1 shows staff i + 1 at offsets[i].
    void PutList(const std::vector<int32_t>& offsets) {
        for (size_t i = 0; i < offsets.size(); ++i) {
            EDTInstrumentUsed entry{};
            entry.staff = int16_t(i + 1);
            entry.offset = offsets[i];
            Put(document, tag::InstrumentUsed, Key(kSystem, uint16_t(i)), entry);
        }
    }
    int32_t StoredOffset(uint16_t slot) const {
        // Slots count from 1 and records from 0, so slot 3 is record 2. Slot 0 is not allowed: the
        // cast would turn it into record 65535.
        const auto entry = Get<EDTInstrumentUsed>(document, tag::InstrumentUsed, Key(kSystem, uint16_t(slot - 1)));
        return entry.offset;
    }
    // Answers 0 when nothing is pending, so an error whose own code is 0 would look the same.
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }

    int16_t document = 0;
};

TEST_F(InstrumentUsedTest, OffsetsBetweenSlots) {
    PutList({0, -300, -750});
    struct Row {
        twobyte slot;
        fourbyte spanToNext;
        fourbyte relative;
    };
    // For slot 2 the span is -750 - (-300) = -450 and the relative offset is -300 - 0 = -300.
    const Row rows[] = {
        {1, -300, 0},    // the first slot's relative offset is its own offset
        {2, -450, -300}, // below slot 1 by 300
        {3, 0, -450},    // the last slot has no next: span 0
    };
    for (const Row& row : rows) {
        // With 1 as the last argument the entry starts out with its stored values; tests that pass
        // 0 fill it through SetToValues.
        const TaviInstrumentUsed entry(kSystem, row.slot, 1);
        EXPECT_EQ(entry.VerticalSpanToNext(), row.spanToNext) << "slot " << row.slot;
        EXPECT_EQ(entry.RelativeOffset(), row.relative) << "slot " << row.slot;
    }
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(InstrumentUsedTest, AnEntryOfAnotherDocumentReadsItsNeighboursThere) {
    PutList({0, -300, -750});
    // Made while the first list's document is current, and it has to remember that document.
    // Measured against the other list's slot 1 at -90, its relative offset would come out as -210.
    const TaviInstrumentUsed second(kSystem, 2, 1);
    const int16_t other = NewScore("Other", 1, 2); // a list of its own: one slot at -90
    EDTInstrumentUsed only{};
    only.staff = 1;
    only.offset = -90;
    Put(other, tag::InstrumentUsed, Key(kSystem, 0), only);
    ASSERT_TRUE(simhost::Host::Get().SetCurrentDocument(other));

    EXPECT_EQ(second.VerticalSpanToNext(), -450);
    EXPECT_EQ(second.RelativeOffset(), -300);
    EXPECT_EQ(simhost::Host::Get().CurrentDocument(), other) << "the current document stays current";
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(InstrumentUsedTest, SetRelativeOffsetCountsFromTheSlotAbove) {
    PutList({-100, -300, -750});
    TaviInstrumentUsed first(kSystem, 1, 1);
    first.SetRelativeOffset(-40);
    EXPECT_EQ(first.Offset(), -40);
    TaviInstrumentUsed third(kSystem, 3, 1);
    // Slot 2 lies at -300, so the new offset is -300 - 200 = -500. Slot 1 has nothing above it,
    // which is why its -40 was taken as it stands.
    third.SetRelativeOffset(-200);
    EXPECT_EQ(third.Offset(), -500);
    EXPECT_EQ(StoredOffset(3), -750); // not stored
}

TEST_F(InstrumentUsedTest, MissingSlotAboveCountsAsZeroAndLeavesItsLoadError) {
    PutList({-100});
    // Neither slot 2 nor slot 3 has a record. The missing slot 2 counts as 0, giving -600; going
    // on up to slot 1 at -100 would give -500. The failed load stays pending although the answer
    // is usable.
    TaviInstrumentUsed orphan(kSystem, 3, 0);
    orphan.SetToValues(3, -600);
    EXPECT_EQ(orphan.RelativeOffset(), -600);
    EXPECT_EQ(PendingCode(), 29998);
}

TEST_F(InstrumentUsedTest, ShiftByMovesEveryLaterSlotOnly) {
    PutList({0, -300, -750, -1000});
    const TaviInstrumentUsed second(kSystem, 2, 1);
    // Slots 3 and 4 each move by -60, from -750 to -810 and from -1000 to -1060, so the gap
    // between them stays -250.
    EXPECT_TRUE(second.ShiftBy(-60));
    EXPECT_EQ(StoredOffset(1), 0);
    EXPECT_EQ(StoredOffset(2), -300);
    EXPECT_EQ(StoredOffset(3), -810);
    EXPECT_EQ(StoredOffset(4), -1060);

    const TaviInstrumentUsed last(kSystem, 4, 1);
    // Nothing lies below the last slot: the shift succeeds without changing a record, the slot's
    // own included.
    EXPECT_TRUE(last.ShiftBy(500));
    EXPECT_EQ(StoredOffset(4), -1060);
}

TEST_F(InstrumentUsedTest, ShiftByAnswersFalseWhenASaveFails) {
    PutList({0, -300, -750});
    simhost::Host::Get().FailCall("FX_SaveEData", tag::InstrumentUsed);
    const TaviInstrumentUsed first(kSystem, 1, 1);
    EXPECT_FALSE(first.ShiftBy(-10));
    EXPECT_EQ(StoredOffset(2), -300);
}

TEST_F(InstrumentUsedTest, SerializationKeepsTheStaffAndEveryOffsetThatFits16Bits) {
    for (const fourbyte offset : {-750, 32767, -32768, 0}) {
        TaviInstrumentUsed source(kSystem, 1, 0);
        source.SetToValues(3, offset);
        std::vector<uint8_t> blob(size_t(source.GetSerializedSize()));
        ASSERT_TRUE(source.GetSerialized(blob.data(), fourbyte(blob.size()), 0));
        TaviInstrumentUsed target(kSystem, 2, 0);
        ASSERT_TRUE(target.PutSerialized(blob.data(), fourbyte(blob.size())));
        EXPECT_EQ(target.Staff(), 3);
        EXPECT_EQ(target.Offset(), offset);
        EXPECT_EQ(Tavi::pException, nullptr) << "offset " << offset;
    }
}

TEST_F(InstrumentUsedTest, SerializationRefusesAnOffsetOutside16BitsWithAnError) {
    // 32768 and -32769 lie one step outside the range. Cut to 16 bits, 70000 would become 4464, a
    // believable offset, which is why the call must refuse instead of shortening.
    for (const fourbyte offset : {-70000, 32768, -32769, 70000}) {
        TaviInstrumentUsed source(kSystem, 1, 0);
        source.SetToValues(3, offset);
        std::vector<uint8_t> blob(size_t(source.GetSerializedSize()));
        EXPECT_FALSE(source.GetSerialized(blob.data(), fourbyte(blob.size()), 0)) << "offset " << offset;
        ASSERT_NE(Tavi::pException, nullptr) << "offset " << offset;
        EXPECT_EQ(Tavi::pException->GetCode(), kTaviAppError);
        // The pending error is freed and the pointer reset, so that the next round's check sees an
        // error of its own and not this one.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

TEST_F(InstrumentUsedTest, FieldsWithoutDataAreKeptAndUnknownFieldsRefused) {
    TaviInstrumentUsed entry(kSystem, 1, 0);
    entry.SetToValues(2, -400);
    EXPECT_EQ(entry.GetFieldSize(3, 2), 0);
    EXPECT_FALSE(entry.PutField(3, 2, "\1\0", 2));
    // A known field with size 0 succeeds and keeps the -400 set above, while the unknown field 3
    // is refused even though it brings data.
    EXPECT_TRUE(entry.PutField(2, 2, "\1\0", 0));
    EXPECT_EQ(entry.Offset(), -400);
    const uint8_t one = 7;
    // A single byte is enough for the staff: the 7 replaces the 2 set above.
    EXPECT_TRUE(entry.PutField(1, 2, &one, 1));
    EXPECT_EQ(entry.Staff(), 7);
}

} // namespace
