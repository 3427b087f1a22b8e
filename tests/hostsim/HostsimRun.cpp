/*
 * Starts hostsim as a child process on files prepared in the temporary home, and matches its
 * output line by line. Session builds on Hostsim, Bundles and Fixtures. Both folders are filled on
 * first use and then kept, so a file that a session saves among the fixtures can still be read
 * after the run.
 */
#include "HostsimRun.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace hostsimtest {

namespace fs = std::filesystem;

std::string HostsimRun::Bundles(std::initializer_list<const char*> names, const std::string& folder) {
    const fs::path target = fs::path(Home()) / folder;
    fs::create_directories(target);
    for (const char* name : names) {
        const std::string bundle = std::string(name) + ".bundle";
        // A second call with the same name keeps the first copy; copying onto files that exist,
        // with no overwrite option, would be an error.
        if (!fs::exists(target / bundle))
            fs::copy(fs::path(TAVI_BUNDLE_DIR) / bundle, target / bundle, fs::copy_options::recursive);
    }
    return target.string();
}

std::string HostsimRun::Fixtures() {
    const fs::path target = fs::path(Home()) / "sessions";
    if (!fs::exists(target)) fs::copy(TAVI_SESSION_FIXTURES, target, fs::copy_options::recursive);
    return target.string();
}

std::string HostsimRun::WriteFile(const std::string& name, const std::string& text) {
    const std::string path = Home() + "/" + name;
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is handed to a process.
    std::ofstream(path) << text;
    return path;
}

std::string HostsimRun::ReadFile(const std::string& path) const {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

ProcessRun HostsimRun::Hostsim(std::vector<std::string> args) {
    return testsupport::RunProcess(TAVI_HOSTSIM, args, Home());
}

ProcessRun HostsimRun::Session(const std::string& session, std::initializer_list<const char*> bundles) {
    return Hostsim({"--bundles", Bundles(bundles), "--fresh-prefs", "--session", Fixtures() + "/" + session});
}

namespace {

// A pattern ending in '*' matches the lines that start with what comes before it.
bool Matches(const std::string& line, const std::string& pattern) {
    // With "changed A: *" the line must begin with "changed A: "; searching backwards from
    // position 0 can only match at the start.
    if (!pattern.empty() && pattern.back() == '*') return line.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return line == pattern;
}

} // namespace

// Counts lines, not occurrences: a line that holds part twice adds one.
int CountLines(const std::string& text, const std::string& part) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(part) != std::string::npos;
    return count;
}

::testing::AssertionResult LinesInOrder(const std::string& trace, const std::vector<std::string>& expected) {
    std::istringstream lines(trace);
    size_t next = 0;
    // The bound is tested first, so expected[next] is not read past the end, and an empty list
    // succeeds at once.
    for (std::string line; next < expected.size() && std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        // A blank line has no first character to cut from and is skipped. One trace line satisfies
        // at most one expected line.
        if (start != std::string::npos && Matches(line.substr(start), expected[next])) ++next;
    }
    if (next == expected.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "missing (in order) from the trace: \"" << expected[next] << "\"\n"
                                         << trace;
}

} // namespace hostsimtest
