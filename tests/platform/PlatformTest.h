// Fixture for platform tests: a temporary HOME per case and a platform layer reset before and
// after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace platform::testing {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes contents to path (relative paths are taken inside home_), creating folders.
    std::string WriteFile(const std::string& path, const std::string& contents) const;
    bool LogContains(const std::string& text) const;

    std::string home_; // the case's temporary HOME
private:
    std::string savedHome_;
    bool hadHome_ = false;
};

} // namespace platform::testing
