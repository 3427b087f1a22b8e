// Repeat records: which ones jump to a target measure, and shifting those targets when measures
// are inserted or deleted.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "score/TaviRepeat.h"

#include <gtest/gtest.h>

using namespace score_records;

namespace {

// The wrappers under test take no document number, so each test relies on the score made here
// being the current one, while Put and Get name it through the document field.
class RepeatTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Repeats", 1, 12);
    }
    int16_t document = 0;
};

EDTBackwardRepeat2005 Backward(int16_t target, uint16_t action) {
    EDTBackwardRepeat2005 repeat{};
    repeat.targetMeas = target;
    repeat.repeatFlags = action;
    return repeat;
}

TEST_F(RepeatTest, TargetsAfterTheInsertionPointMove) {
    // Target 8 lies after measure 5, so the shift by 2 makes it 10.
    Put(document, tag::BackwardRepeat, Key(3), Backward(8, kRepeatJumpsToTarget));
    Put(document, tag::BackwardRepeat, Key(4), Backward(5, kRepeatJumpsToTarget));
    Put(document, tag::BackwardRepeat, Key(6), Backward(8, 0x0020)); // another action: no target
    EDTEndingRepeat2005 ending{};
    ending.targetMeas = 9;
    ending.repeatFlags = kRepeatJumpsToTarget;
    Put(document, tag::EndingRepeat, Key(7), ending);

    // No record has key (0, 0): the call goes through the records of its own tag, so one wrapper
    // moves the targets under keys 3 and 4 alike.
    TaviBackwardRepeat(0, 0).ShiftAllTargetMeasuresAfter(5, 2, 0);
    EXPECT_EQ(Get<EDTBackwardRepeat2005>(document, tag::BackwardRepeat, Key(3)).targetMeas, 10);
    EXPECT_EQ(Get<EDTBackwardRepeat2005>(document, tag::BackwardRepeat, Key(4)).targetMeas, 5)
        << "a target equal to the measure is not shifted";
    EXPECT_EQ(Get<EDTBackwardRepeat2005>(document, tag::BackwardRepeat, Key(6)).targetMeas, 8);
    EXPECT_EQ(Get<EDTEndingRepeat2005>(document, tag::EndingRepeat, Key(7)).targetMeas, 9) << "another tag";

    // A negative shift stands for deleted measures: 9 is after 2, so it becomes 8.
    TaviEndingRepeat(0, 0).ShiftAllTargetMeasuresAfter(2, -1, 0);
    EXPECT_EQ(Get<EDTEndingRepeat2005>(document, tag::EndingRepeat, Key(7)).targetMeas, 8);
}

TEST_F(RepeatTest, TextRepeatsThatFollowByThemselvesMayBeSkipped) {
    EDTTextRepeat2005 automatic{}, fixed{};
    automatic.targetMeas = 6;
    automatic.repeatFlags = kTextRepeatAutoUpdate;
    fixed.targetMeas = 6;
    Put(document, tag::TextRepeat, Key(2, 0), automatic);
    Put(document, tag::TextRepeat, Key(2, 1), fixed);
    // With 1 as the last argument, repeats flagged kTextRepeatAutoUpdate are passed over: the
    // automatic one stays at 6, the fixed one goes to 6 + 3 = 9.
    TaviTextRepeat(0, 0).ShiftAllTargetMeasuresAfter(4, 3, 1);
    EXPECT_EQ(Get<EDTTextRepeat2005>(document, tag::TextRepeat, Key(2, 0)).targetMeas, 6);
    EXPECT_EQ(Get<EDTTextRepeat2005>(document, tag::TextRepeat, Key(2, 1)).targetMeas, 9);
    // With 0 the flag no longer matters, and the automatic repeat moves from 6 to 9 as well.
    TaviTextRepeat(0, 0).ShiftAllTargetMeasuresAfter(4, 3, 0);
    EXPECT_EQ(Get<EDTTextRepeat2005>(document, tag::TextRepeat, Key(2, 0)).targetMeas, 9);

    EDTTextRepeatStyle2005 style{};
    style.styleFlags = 0x0005;
    Put(document, tag::TextRepeatDef, Key(1), style);
    TaviTextRepeatDef jump(1, 0);
    ASSERT_TRUE(jump.Load());
    EXPECT_TRUE(jump.IsJump());
    // Only the loaded member is changed, not the stored record, so IsJump has to answer from the
    // wrapper's current styleFlags.
    jump.styleFlags = 0x0002;
    EXPECT_FALSE(jump.IsJump());
}

} // namespace
