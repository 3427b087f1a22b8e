// Runs a program as its own process, as a user would from a shell (but without one), and keeps
// what it printed.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProcessRun {
    int status = -1; // the exit status; -1 when the process did not exit (a signal killed it)
    std::string out;
    std::string err;
};

// Runs program with args (argv[0] is program itself); its standard output and error go to files
// in folder, read back into the answer.
ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder);

} // namespace testsupport
