// The headless save panel: every request is recorded, and without anyone to answer it is cancelled.
#include "platform/savepanel.h"

#include <gtest/gtest.h>

namespace platform::testing {
namespace {

TEST(SavePanelTest, RequestsAreRecordedAndAnsweredByTheAnswerer) {
    savepanel::ResetForTesting();
    savepanel::Request request;
    request.name = u"Score";
    EXPECT_EQ(savepanel::RunModal(request), std::nullopt) << "no answerer: cancelled";

    savepanel::SetAnswerer([](const savepanel::Request& asked) { return u"/chosen/" + asked.name; });
    EXPECT_EQ(savepanel::RunModal(request), u"/chosen/Score");
    ASSERT_EQ(savepanel::Requests().size(), 2u);
    EXPECT_EQ(savepanel::Requests().back(), request);

    savepanel::ResetForTesting();
    EXPECT_TRUE(savepanel::Requests().empty());
    EXPECT_EQ(savepanel::RunModal(request), std::nullopt) << "the reset forgets the answerer";
}

} // namespace
} // namespace platform::testing
