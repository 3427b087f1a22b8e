/*
 * Gives a test its own empty home folder and a freshly reset platform and host, then fails it at
 * teardown if the host recorded misuse. The temporary HOME goes in before the resets and comes out
 * last, so code that looks up HOME during setup, test or teardown finds the temporary folder.
 */
#include "testsupport/HostTest.h"

#include "platform/platform.h"
#include "simhost/Host.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

ScopedHome::ScopedHome() {
    // Copied because setenv may invalidate the pointer; an unset HOME leaves previous_ empty, and
    // the destructor then unsets it again.
    if (const char* home = std::getenv("HOME")) previous_ = home;
    char pattern[] = "/tmp/tavi-home-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary home folder");
    path_ = pattern;
    setenv("HOME", path_.c_str(), 1);
}

ScopedHome::~ScopedHome() {
    if (previous_)
        setenv("HOME", previous_->c_str(), 1);
    else
        unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void HostTest::SetUp() {
    home_.emplace();
    platform::ResetAllForTesting();
    simhost::Host::Get().Reset();
}

void HostTest::TearDown() {
    auto& host = simhost::Host::Get();
    // Called before the misuse list is read, so anything it adds there still counts against this
    // test.
    host.ReportUnfinished();
    if (!allowMisuse_) {
        for (const auto& report : host.Misuse())
            ADD_FAILURE() << "host misuse: " << report;
    }
    host.ClearMisuse();
    home_.reset();
}

} // namespace testsupport
