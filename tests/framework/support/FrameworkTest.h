// The fixture of framework tests: HostTest's fresh home, platform and simulated host, plus what a
// bundle has when the host starts it: gFinaleBundle is the host's bundle, and the main bundle (the
// bundle the framework's string lookups fall back to outside a loaded bundle) is a test bundle
// folder holding the framework's string table and a small plug-in table. A pending error left by
// a case is deleted after it.
#pragma once

#include "testsupport/HostTest.h"

#include <string>

class FrameworkTest : public testsupport::HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test bundle folder (FrameworkTests.bundle), made at build time.
    static std::string TestBundlePath();
};
