/*
 * Spawns a program with standard output and error redirected to two files, waits for it to end and
 * reads both files back. With files instead of pipes, a child that prints a lot cannot block on a
 * full pipe while the parent waits.
 */
#include "testsupport/ProcessRun.h"

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace testsupport {

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
    const std::string outPath = folder + "/process.out";
    const std::string errPath = folder + "/process.err";
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of words, so words must be complete before this loop and
    // stay alive until the spawn.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ProcessRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // An exit code of 3 gives 3; a child ended by a signal gives -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadWhole(outPath);
    run.err = ReadWhole(errPath);
    return run;
}

} // namespace testsupport
