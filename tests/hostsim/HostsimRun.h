// Runs the command-line host as its own process, as a user would, on copies of the product's
// bundles and of the session fixtures in a temporary home, and checks its trace line by line.
#pragma once

#include "testsupport/HostTest.h"
#include "testsupport/ProcessRun.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace hostsimtest {

using testsupport::ProcessRun;

class HostsimRun : public ::testing::Test {
protected:
    const std::string& Home() const { return home_.Path(); }
    // A folder under the home holding copies of the named product bundles.
    std::string Bundles(std::initializer_list<const char*> names, const std::string& folder = "bundles");
    // The session fixtures copied into the home; answers the folder.
    std::string Fixtures();
    std::string WriteFile(const std::string& name, const std::string& text);
    std::string ReadFile(const std::string& path) const;
    // Runs hostsim with args (no shell); the preferences live in the home.
    ProcessRun Hostsim(std::vector<std::string> args);
    // Runs a session fixture over the named bundles with fresh preferences.
    ProcessRun Session(const std::string& session, std::initializer_list<const char*> bundles);

private:
    testsupport::ScopedHome home_;
};

// Every expected line is a whole line of the trace (leading spaces aside), in this order; other
// lines may come between them. An expected line ending in '*' matches any line starting with the
// rest (what a change line says in detail belongs to the change list, checked in saved files).
::testing::AssertionResult LinesInOrder(const std::string& trace, const std::vector<std::string>& expected);

// How many lines of text hold part.
int CountLines(const std::string& text, const std::string& part);

} // namespace hostsimtest
