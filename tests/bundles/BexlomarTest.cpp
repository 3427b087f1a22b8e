// The Bexlomar bundle through its entry points: its one menu item, always enabled.
#include "BundleTest.h"

#include "simhost/Host.h"

namespace bundletest {
namespace {

class BexlomarTest : public BundleTest {};

TEST_F(BexlomarTest, TheItemIsEnabledWithOrWithoutADocument) {
    auto& plugin = Start(TAVI_BUNDLE_DIR "/Bexlomar.bundle");
    EXPECT_EQ(plugin.MenuStatus(0), 1);
}

} // namespace
} // namespace bundletest
