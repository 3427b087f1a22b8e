// Times plug-in commands, run through their real bundles in the simulated host, on generated
// scores of four sizes, each twice the measures of the last. For each command it prints the time
// per size and the ratio of the largest size's time to the smallest's, and flags a command whose
// ratio exceeds the size ratio by more than half: work that grows faster than the score it is
// given. The figures are printed, never checked.
//
//   build/<preset>/bench/bench_scaling [menu text ...]   (no text: every command of the table)
#include "host/frames.h"
#include "host/types.h"
#include "platform/text.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/PluginLoader.h"
#include "simhost/ScoreFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kSizes = 4;
constexpr int kFirstMeasures = 8; // measures of the smallest score; each next size doubles them
constexpr int kStaves = 2;
// A size's time is the fastest of its runs (other work only slows a run down): at least kRuns of
// them, more while they took less than kBusySeconds together, at most kMaxRuns.
constexpr int kRuns = 3;
constexpr int kMaxRuns = 50;
constexpr double kBusySeconds = 0.2;
// A command is flagged when its time grows by more than the size does, times this.
constexpr double kAllowedGrowth = 1.5;

using Cell = std::vector<EXENTRY>;

EXENTRY Note(int16_t duration, int16_t pitch) {
    EXENTRY entry{};
    entry.duration = duration;
    entry.flags = kEntryNote;
    entry.noteCount = 1;
    entry.notes[0].displacement = pitch;
    return entry;
}

// Eight eighth notes stepping up and down: beams, ties and tuplets have something to work on.
Cell Eighths() {
    Cell cell;
    for (int16_t i = 0; i < 8; ++i)
        cell.push_back(Note(512, int16_t(i < 4 ? i : 8 - i)));
    return cell;
}

// One whole note: a measure with a lone entry.
Cell WholeNote() {
    return {Note(4096, 2)};
}

struct Command {
    const char* bundle; // the bundle that adds the menu item
    const char* menuText;
    Cell (*cell)(); // the layer-0 entries of every staff in every measure
};

// Commands that run on the selection without a dialog.
const Command kCommands[] = {
    {"Wickerlund", "Wickerlund", Eighths},        {"Kestrune", "Arpeggiated Ties", Eighths},
    {"Kestrune", "Laissez-Vibrer Ties", Eighths}, {"Kestrune", "Lone Entries as 7:5 Tuplets", WholeNote},
    {"Kestrune", "Save System Layout", Eighths},  {"Kestrune", "Rolled Chords", Eighths},
};

// Loads and starts the bundles of the table (each once), then lets the host finish launching.
std::vector<std::unique_ptr<simhost::LoadedPlugin>> StartBundles() {
    std::vector<std::unique_ptr<simhost::LoadedPlugin>> started;
    std::vector<std::string> names;
    for (const Command& command : kCommands) {
        if (std::find(names.begin(), names.end(), command.bundle) != names.end()) continue;
        names.push_back(command.bundle);
        const std::string path = std::string(TAVI_BUNDLE_DIR) + "/" + command.bundle + ".bundle";
        std::string error;
        auto plugin = simhost::LoadedPlugin::Load(path, &error);
        if (plugin && plugin->Start(kHostInterfaceVersion, &error)) {
            started.push_back(std::move(plugin));
            continue;
        }
        std::fprintf(stderr, "bench_scaling: %s: %s\n", path.c_str(), error.c_str());
    }
    simhost::FinishLaunching();
    return started;
}

// A laid-out score of kStaves staves and the measures in 4/4, every cell holding cell's entries,
// current and wholly selected; 0 when the host refuses it.
int16_t OpenScore(int measures, const Cell& cell) {
    nlohmann::json staves = nlohmann::json::array(), list = nlohmann::json::array();
    for (int i = 1; i <= kStaves; ++i)
        staves.push_back({{"id", i}});
    for (int i = 1; i <= measures; ++i)
        list.push_back({{"time", "4/4"}});
    const auto loaded = simhost::LoadScore({{"title", "Scaling"}, {"staves", staves}, {"measures", list}});
    if (!loaded) return 0;
    for (int16_t staff = 1; staff <= kStaves; ++staff)
        for (int16_t measure = 1; measure <= measures; ++measure)
            simhost::PutEntries(loaded.document, staff, measure, 0, cell);
    simhost::UpdateLayout(loaded.document);
    const EREGION whole = simhost::Host::Get().WholeDocumentRegion(loaded.document);
    simhost::Host::Get().SetSelection(loaded.document, &whole);
    return loaded.document;
}

struct Timing {
    double seconds = 0; // the fastest run
    size_t alerts = 0;  // alerts the command showed in its runs
    bool ran = true;    // the menu item was there and enabled
};

Timing TimeCommand(const Command& command, int measures) {
    Timing timing;
    simhost::Host& host = simhost::Host::Get();
    const std::u16string title = platform::text::Utf8ToUtf16(command.menuText).value_or(u"");
    double busy = 0;
    for (int run = 0; run < kRuns || (busy < kBusySeconds && run < kMaxRuns); ++run) {
        const int16_t document = OpenScore(measures, command.cell());
        if (!document) return {0, 0, false};
        const size_t alertsBefore = host.Alerts().size();
        const auto start = std::chrono::steady_clock::now();
        const std::optional<int16_t> result = simhost::PerformMenuItem(title);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        timing.alerts += host.Alerts().size() - alertsBefore;
        host.CloseDocument(document);
        if (!result) return {0, timing.alerts, false};
        timing.seconds = run == 0 ? took.count() : std::min(timing.seconds, took.count());
        busy += took.count();
    }
    return timing;
}

// Times one command at every size and prints its line.
void Measure(const Command& command) {
    std::printf("%-30s", command.menuText);
    std::vector<Timing> timings;
    for (int size = 0, measures = kFirstMeasures; size < kSizes; ++size, measures *= 2) {
        timings.push_back(TimeCommand(command, measures));
        if (!timings.back().ran) {
            std::printf(" not run: no enabled menu item at %d measures\n", measures);
            return;
        }
        std::printf(" %10.2f ms", timings.back().seconds * 1000);
        std::fflush(stdout);
    }
    const double sizeRatio = double(1 << (kSizes - 1));
    const double ratio = timings.front().seconds > 0 ? timings.back().seconds / timings.front().seconds : 0;
    size_t alerts = 0;
    for (const Timing& timing : timings)
        alerts += timing.alerts;
    std::printf("   ratio %6.2f%s", ratio, ratio > sizeRatio * kAllowedGrowth ? "   GROWS FASTER THAN THE SCORE" : "");
    if (alerts) std::printf("   (%zu alerts)", alerts);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    simhost::Host& host = simhost::Host::Get();
    // The log would hold every host call of every run: it is a test instrument, not host work.
    host.SetCallLogging(false);
    const auto plugins = StartBundles();

    std::printf("%d staves; measures", kStaves);
    for (int size = 0, measures = kFirstMeasures; size < kSizes; ++size, measures *= 2)
        std::printf(" %d", measures);
    std::printf("; fastest of %d or more runs per size; flagged when the ratio exceeds %.0f x %.1f\n", kRuns,
                double(1 << (kSizes - 1)), kAllowedGrowth);
    for (const Command& command : kCommands) {
        const bool chosen = argc < 2 || std::any_of(argv + 1, argv + argc, [&](const char* text) {
                                return std::string(text) == command.menuText;
                            });
        if (chosen) Measure(command);
    }
    return 0;
}
