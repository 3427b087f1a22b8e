// The common fixture of tests that run against the simulated host: every case starts with a
// temporary home folder, a fresh platform layer and a fresh host, and fails when the host saw
// misuse (an edit never ended, a record call with no document...).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace testsupport {

// A temporary HOME for the guard's lifetime: a new empty folder under /tmp, removed with
// everything in it afterwards; the previous HOME comes back.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::optional<std::string> previous_; // HOME before, nullopt when it was unset
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lets this case leave misuse behind (a test of misuse reporting itself).
    void AllowMisuse() { allowMisuse_ = true; }
    const std::string& Home() const { return home_->Path(); }

private:
    std::optional<ScopedHome> home_;
    bool allowMisuse_ = false;
};

} // namespace testsupport
