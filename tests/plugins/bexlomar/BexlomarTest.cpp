// The Bexlomar bundle through its entry points: its one menu item, always enabled.
#include "BundleTest.h"

#include "simhost/Host.h"

namespace bundletest {
namespace {

class BexlomarTest : public BundleTest {};

TEST_F(BexlomarTest, OneItemWithItsDescriptionEnabledWithoutADocument) {
    auto& plugin = Start(TAVI_BUNDLE_DIR "/Bexlomar.bundle");
    ASSERT_EQ(plugin.MenuItems().size(), 1u);
    EXPECT_EQ(plugin.MenuItems()[0].description,
              u"Lists the smart shapes of the selection and changes their anchors, positions and offsets by number.");
    EXPECT_EQ(plugin.MenuStatus(0), 1);
}

} // namespace
} // namespace bundletest
