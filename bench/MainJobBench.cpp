// Times the command-line host's main job on a large generated score (32 staves x 400 measures of
// eighth notes, about 5 MB): one-shot Wickerlund with the change list and --out, against the floor
// of reading the same score and writing it back unchanged (a session of an open and a save step).
// Each is run as its own hostsim process several times; the fastest run counts, and the largest
// peak memory of its runs. Prints both, their ratios and the targets (time 1.5, memory 2).
//
//   build/<preset>/bench/bench_hostsim
#include "BenchScore.h"

#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int16_t kStaves = 32;
constexpr int16_t kMeasures = 400;
constexpr int kRuns = 5;

struct Run {
    double seconds = 0;
    long peakKiB = 0; // the process's largest resident size
    bool ok = false;
};

// Runs hostsim with the arguments, its output thrown away.
Run RunHostsim(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = TAVI_HOSTSIM_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return {};
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The fastest of kRuns runs, with the largest peak memory among them.
Run Fastest(const std::vector<std::string>& arguments) {
    Run best;
    for (int i = 0; i < kRuns; ++i) {
        const Run run = RunHostsim(arguments);
        if (!run.ok) return run;
        best.seconds = i == 0 ? run.seconds : std::min(best.seconds, run.seconds);
        best.peakKiB = std::max(best.peakKiB, run.peakKiB);
        best.ok = true;
    }
    return best;
}

} // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavi-bench-hostsim";
    std::filesystem::create_directories(folder);
    const std::string score = (folder / "large.json").string();
    simhost::Host::Get().SetCallLogging(false);
    const int16_t document =
        bench::ScoreBuilder(kStaves, kMeasures).Layer(0, bench::Cell(8, bench::Note(512, 2))).SelectAll().Open();
    if (!document || !simhost::SaveScoreFile(document, score)) {
        std::fprintf(stderr, "bench_hostsim: the score could not be made in %s\n", folder.string().c_str());
        return 1;
    }
    const std::string session = (folder / "floor.json").string();
    std::ofstream(session) << nlohmann::json{
        {"steps", {{{"open", "large.json"}, {"as", "A"}}, {{"save", "A"}, {"to", "copy.json"}}}}};

    const std::string bundles = TAVI_BUNDLE_DIR;
    const Run floor = Fastest({"--bundles", bundles, "--fresh-prefs", "--session", session});
    const Run job = Fastest({"--bundles", bundles, "--fresh-prefs", "--invoke", "Wickerlund", "--score", score, "--out",
                             (folder / "out.json").string()});
    if (!floor.ok || !job.ok) {
        std::fprintf(stderr, "bench_hostsim: a hostsim run failed\n");
        return 1;
    }
    std::printf("score: %d staves x %d measures, %.1f MB; fastest of %d runs each\n", kStaves, kMeasures,
                double(std::filesystem::file_size(score)) / 1e6, kRuns);
    std::printf("load and write unchanged: %8.3f s  %7ld KiB\n", floor.seconds, floor.peakKiB);
    std::printf("main job (Wickerlund):    %8.3f s  %7ld KiB\n", job.seconds, job.peakKiB);
    std::printf("ratio time %.2f (target at most 1.50), memory %.2f (target at most 2.00)\n",
                job.seconds / floor.seconds, double(job.peakKiB) / double(floor.peakKiB));
    std::filesystem::remove_all(folder);
    return 0;
}
