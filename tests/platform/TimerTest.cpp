// Timers on the simulated clock.
#include "platform/timer.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace timer = platform::timer;

// The clock and its timers are shared by the whole process, so each test starts and ends with a
// reset. The one in TearDown also stops timers whose callbacks hold this test object, before
// fired_ is destroyed.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ResetAllForTesting(); }
    void TearDown() override { platform::ResetAllForTesting(); }
    std::string fired_;
};

TEST_F(TimerTest, NothingFiresWithoutThePump) {
    timer::Schedule(10, [this] { fired_ += "a"; });
    EXPECT_EQ(fired_, "");
    // Advance returns the number of firings. Both steps are exact in binary, so they add up to 10
    // without rounding.
    EXPECT_EQ(timer::Advance(9.5), 0);
    EXPECT_EQ(timer::Advance(0.5), 1);
    EXPECT_EQ(fired_, "a");
    EXPECT_EQ(timer::Now(), 10);
}

TEST_F(TimerTest, FiringsComeInTimeOrderTiesInScheduleOrder) {
    timer::Schedule(100, [this] { fired_ += "A"; });
    timer::Schedule(50, [this] { fired_ += "b"; });
    timer::Schedule(
        1000, [this] { fired_ += "x"; }, false);
    // Five firings of b and two of A make 7; the one-shot at 1000 lies beyond the 250 reached.
    EXPECT_EQ(timer::Advance(250), 7);
    EXPECT_EQ(fired_, "bAbbAbb"); // 50 b, 100 A b, 150 b, 200 A b, 250 b
}

TEST_F(TimerTest, CallbacksMayStopTheirOwnTimerAndScheduleOthers) {
    // Declared before the callback so that it can be captured by reference; it holds the real id
    // by the first firing, because nothing runs before Advance.
    timer::TimerId self = 0;
    int count = 0;
    self = timer::Schedule(10, [&] {
        if (++count == 2) {
            timer::Invalidate(self);
            timer::Schedule(
                5, [this] { fired_ += "late"; }, false);
        }
    });
    // The timer fires at 10 and 20, then stops itself. The one-shot scheduled at 20 is due at 25,
    // within the same Advance, and is the third firing.
    EXPECT_EQ(timer::Advance(100), 3);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(timer::IsValid(self));
    EXPECT_EQ(fired_, "late");
}

TEST_F(TimerTest, OneShotTimersAndFireNext) {
    const auto once = timer::Schedule(
        30, [this] { fired_ += "o"; }, false);
    EXPECT_EQ(timer::FireDate(once), 30);
    EXPECT_EQ(timer::FireNext(), 1);
    EXPECT_EQ(timer::Now(), 30);
    EXPECT_FALSE(timer::IsValid(once));
    // With no timer left FireNext reports 0, and a finished timer has the fire date 0.
    EXPECT_EQ(timer::FireNext(), 0);
    EXPECT_EQ(timer::FireDate(once), 0);
}

TEST_F(TimerTest, ResetStopsTimersAndRewindsTheClock) {
    timer::Schedule(10, [this] { fired_ += "a"; });
    timer::Advance(5);
    platform::ResetAllForTesting();
    EXPECT_EQ(timer::Now(), 0);
    EXPECT_EQ(timer::Advance(100), 0);
}

} // namespace
