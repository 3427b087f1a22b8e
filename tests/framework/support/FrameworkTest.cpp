/*
 * Builds the host from the base fixture up and takes it down in reverse, so the bundle pointer and
 * any pending error are cleared while the base fixture is still set up.
 */
#include "FrameworkTest.h"

#include "host/functions.h"
#include "host/identifiers.h"
#include "platform/bundle.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"

std::string FrameworkTest::TestBundlePath() {
    return FRAMEWORK_TEST_BUNDLE_PATH;
}

void FrameworkTest::SetUp() {
    HostTest::SetUp();
    gFinaleBundle = platform::BundleWithIdentifier(HOST_BUNDLE_IDENTIFIER);
    ASSERT_NE(gFinaleBundle, nullptr) << "the simulated host did not register its bundle";
    platform::SetMainBundlePath(TestBundlePath());
}

void FrameworkTest::TearDown() {
    // Deleting null does nothing, so a case without an error needs no check; the reset keeps the
    // next teardown from deleting the same object twice.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    gFinaleBundle = nullptr;
    HostTest::TearDown();
}
