// Walks every entry of a generated score (32 staves x 400 measures, 2 layers of 8 entries each)
// twice: through the framework's region walker (Tavi::ProcessEvery, entry by entry; benchmark
// "Walker") and straight through the simulated host's frame calls (load, read each entry, free;
// benchmark "DirectThroughHost"). Both walks must read the same entries and leave no frame
// loaded; the run ends with the ratio of their fastest runs (target: the walker within 1.2 times
// the direct walk).
#include "BenchScore.h"

#include "host/functions.h"
#include "host/identifiers.h"
#include "platform/bundle.h"
#include "runtime/Tavi.h"
#include "runtime/TaviUtil.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int16_t kStaves = 32;
constexpr int16_t kMeasures = 400;
constexpr int16_t kLayers = 2;
constexpr int kEntriesPerFrame = 8;
constexpr int64_t kEntries = int64_t(kStaves) * kMeasures * kLayers * kEntriesPerFrame;

// What a walk read: entries and the sum of their durations.
struct Tally {
    int64_t entries = 0;
    int64_t duration = 0;
};

// The generated score, made once per process and current.
int16_t Score() {
    static const int16_t document = [] {
        simhost::Host::Get();
        gFinaleBundle = platform::BundleWithIdentifier(HOST_BUNDLE_IDENTIFIER);
        const bench::Cell eighths(kEntriesPerFrame, bench::Rest(512));
        bench::ScoreBuilder score(kStaves, kMeasures);
        for (int16_t layer = 0; layer < kLayers; ++layer)
            score.Layer(layer, eighths);
        return score.Open();
    }();
    return document;
}

// A plug-in whose entry hook only reads the entry.
class Reader : public Tavi {
public:
    Reader() : Tavi(nullptr, 21000, 1) {
        EREGION whole{};
        TaviUtil::ZEPH_GetDocRegion(whole);
        GetWorkRegion(nullptr, &whole);
    }
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return reinterpret_cast<const eUniChar16*>(u"Reader"); }
    twobyte ProcessEntry(EXTGF2005a*, EXENTRY* entry, twobyte*, twobyte*, utwobyte) override {
        ++tally.entries;
        tally.duration += entry->duration;
        return 1;
    }
    Tally tally;
};

Tally WalkThroughWalker() {
    Reader reader;
    reader.ProcessEvery(Tavi::PROCESS_EVERY_ENTRY, 1, 1, 1, 0, 0, 0);
    return reader.tally;
}

// Frames in the order the walker takes them (measure by measure, then slot and layer), so that
// both walks meet the host's data alike.
Tally WalkDirect() {
    Tally tally;
    for (int16_t measure = 1; measure <= kMeasures; ++measure)
        for (int16_t slot = 1; slot <= kStaves; ++slot)
            for (int16_t layer = 0; layer < kLayers; ++layer) {
                EXTGF2005a* frame = simhost::fx::FX_LoadTGF(0, slot, measure, layer, 1, kHostInterfaceVersion);
                if (!frame) continue;
                for (int16_t i = 0; i < frame->count; ++i) {
                    ++tally.entries;
                    tally.duration += frame->entries[i].duration;
                }
                simhost::fx::FX_FreeTGF(frame, kHostInterfaceVersion);
            }
    return tally;
}

template <Tally (*Walk)()> void BM_Walk(benchmark::State& state) {
    Score();
    // Both walks run without the host's call log: it is a test instrument, not host work.
    simhost::Host::Get().SetCallLogging(false);
    Tally tally;
    for (auto _ : state) {
        tally = Walk();
    }
    if (tally.entries != kEntries || tally.duration != kEntries * 512)
        state.SkipWithError("the walk did not read every entry of the score");
    if (LoadedTGFCounter != 0 || simhost::LiveFrames() != 0) state.SkipWithError("a frame was left loaded");
    state.counters["entries"] = double(tally.entries);
}

// Other work on the machine only ever slows a run down: the fastest of several runs is the
// steadiest measure of a walk, and the ratio compares the fastest runs.
constexpr int kRuns = 7;
constexpr const char* kFastest = "fastest";

double Fastest(const std::vector<double>& times) {
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_Walk<WalkThroughWalker>)
    ->Name("Walker")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRuns)
    ->ComputeStatistics(kFastest, Fastest)
    ->DisplayAggregatesOnly();
BENCHMARK(BM_Walk<WalkDirect>)
    ->Name("DirectThroughHost")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRuns)
    ->ComputeStatistics(kFastest, Fastest)
    ->DisplayAggregatesOnly();

// The console report, keeping each benchmark's fastest time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == kFastest)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    // The runs of the two walks take turns in random order unless told otherwise, so that both
    // meet the machine in the same states.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    const bool told = std::any_of(arguments.begin(), arguments.end(), [](const char* argument) {
        return std::string_view(argument).starts_with("--benchmark_enable_random_interleaving");
    });
    if (!told) arguments.push_back(interleave.data());
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto walker = reporter.times.find("Walker");
    const auto direct = reporter.times.find("DirectThroughHost");
    if (walker == reporter.times.end() || direct == reporter.times.end() || direct->second <= 0) return 0;
    std::printf("ratio walker / direct (fastest of %d runs each): %.2f (target at most 1.20)\n", kRuns,
                walker->second / direct->second);
    return 0;
}
