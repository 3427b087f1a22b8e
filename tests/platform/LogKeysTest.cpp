/*
 * Checks that log messages are captured in order and echoed to stderr only when echo is on, and
 * that event modifiers and real-time key states are stored apart.
 */
#include "PlatformTest.h"

#include "platform/keys.h"
#include "platform/log.h"

namespace platform::testing {
namespace {

class LogAndKeys : public PlatformTest {};

TEST_F(LogAndKeys, LogCapturesInOrderAndEchoesTextVerbatim) {
    SetLogEcho(true);
    ::testing::internal::CaptureStderr();
    // Given to printf as a format, %s and %n would read arguments that do not exist; the text has
    // to come out unchanged, with a newline added per message.
    Log("100% done %s %n");
    Log("second");
    const std::string echoed = ::testing::internal::GetCapturedStderr();
    SetLogEcho(false);
    EXPECT_EQ(echoed, "100% done %s %n\nsecond\n") << "a message is never a format";
    EXPECT_EQ(CapturedLog(), (std::vector<std::string>{"100% done %s %n", "second"}));
    ClearCapturedLog();
    EXPECT_TRUE(CapturedLog().empty());
}

TEST_F(LogAndKeys, EchoCanBeSwitchedOff) {
    ::testing::internal::CaptureStderr();
    // Echo is already off here, since PlatformTest::SetUp switches it off; capturing goes on
    // regardless.
    Log("quiet");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(CapturedLog(), (std::vector<std::string>{"quiet"}));
}

TEST_F(LogAndKeys, EventModifiersAndRealTimeKeysAreSeparate) {
    keys::SetEventModifiers(true, false);
    // Option goes down in the real-time state only, so EventOption below must stay false.
    keys::SetKeyDown(keys::kOptionKeyCode, true);
    EXPECT_TRUE(keys::EventShift());
    EXPECT_FALSE(keys::EventOption());
    EXPECT_TRUE(keys::KeyDownRealtime(keys::kOptionKeyCode));
    EXPECT_FALSE(keys::KeyDownRealtime(keys::kShiftKeyCode));
    keys::SetKeyDown(keys::kOptionKeyCode, false);
    EXPECT_FALSE(keys::KeyDownRealtime(keys::kOptionKeyCode));
}

} // namespace
} // namespace platform::testing
