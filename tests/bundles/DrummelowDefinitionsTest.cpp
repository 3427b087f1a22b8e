// The copy and paste engines on records that travel through their wrappers.
#include "DrummelowEngineTest.h"

namespace drummelow_test {
namespace {

TEST_F(EngineTest, MaxCmperIsAskedOnlyOfReusedDefinitions) {
    Use(target);
    EXPECT_EQ(Drevin::MaxCmperInDoc(18), 0xFFFF);
    EXPECT_EQ(Drevin::MaxCmperInDoc(50), 0);
}

} // namespace
} // namespace drummelow_test
