// hostsim: the command-line host.
//
//   hostsim --bundles <folder> [--menu]
//           [--invoke "<menu text>" --score <file.json> [--answers <file>] [--out <file.json>]]
//
// Loads every bundle of the folder through the entry protocol as the host does, finishes
// launching (so that bundles build their submenus), prints the plug-in menu, and can run a menu
// command on a score file: the alerts the plug-ins showed and what the command changed in the score
// are printed, and the changed score is written when asked.
#include "Answers.h"
#include "Changes.h"
#include "Progress.h"

#include "platform/menu.h"
#include "platform/text.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/PluginLoader.h"
#include "simhost/ScoreFile.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string bundles;
    bool menu = false;
    std::string invoke;
    std::string score;
    std::string answers;
    std::string out;
};

constexpr const char* kUsage =
    "usage: hostsim --bundles <folder> [--menu]\n"
    "               [--invoke \"<menu text>\" --score <file.json> [--answers <file>] [--out <file.json>]]\n";

// The value after a flag; false when it is missing.
bool TakeValue(int argc, char** argv, int& i, std::string& value) {
    if (i + 1 >= argc) return false;
    value = argv[++i];
    return true;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        bool ok = true;
        if (flag == "--bundles")
            ok = TakeValue(argc, argv, i, options.bundles);
        else if (flag == "--menu")
            options.menu = true;
        else if (flag == "--invoke")
            ok = TakeValue(argc, argv, i, options.invoke);
        else if (flag == "--score")
            ok = TakeValue(argc, argv, i, options.score);
        else if (flag == "--answers")
            ok = TakeValue(argc, argv, i, options.answers);
        else if (flag == "--out")
            ok = TakeValue(argc, argv, i, options.out);
        else
            ok = false;
        if (!ok) return std::nullopt;
    }
    if (options.bundles.empty()) return std::nullopt;
    if (options.invoke.empty() != options.score.empty()) return std::nullopt;
    if (options.invoke.empty() && (!options.answers.empty() || !options.out.empty())) return std::nullopt;
    return options;
}

std::string Utf8(const std::u16string& text) {
    return platform::text::Utf16ToUtf8(text).value_or("?");
}

void PrintAlerts(size_t from) {
    const auto& alerts = simhost::Host::Get().Alerts();
    for (size_t i = from; i < alerts.size(); ++i)
        std::cout << "alert: " << Utf8(alerts[i].text) << "\n";
}

// Runs the menu command on the score; answers the process's exit status.
int InvokeOnScore(const Options& options) {
    std::optional<hostsim::Answers> answers = hostsim::Answers{};
    if (!options.answers.empty()) {
        std::string error;
        answers = hostsim::ReadAnswers(options.answers, error);
        if (!answers) {
            std::cerr << "hostsim: " << error << "\n";
            return 2;
        }
    }
    const simhost::ScoreLoadResult loaded = simhost::LoadScoreFile(options.score);
    if (!loaded) {
        std::cerr << "hostsim: " << options.score << ": " << loaded.error << "\n";
        return 2;
    }
    const std::optional<std::u16string> title = platform::text::Utf8ToUtf16(options.invoke);
    if (!title) {
        std::cerr << "hostsim: the menu text is not UTF-8\n";
        return 2;
    }

    // An open document is laid out, as in the host; what the command changes is told against that.
    simhost::UpdateLayout(loaded.document);
    const size_t alertsBefore = simhost::Host::Get().Alerts().size();
    const nlohmann::json before = simhost::SaveScore(loaded.document);
    std::optional<int16_t> result;
    {
        hostsim::ScopedAnswers scoped(*answers);
        const hostsim::ScopedProgressBar progress(std::cerr);
        result = simhost::PerformMenuItem(*title);
        if (const size_t unused = scoped.RunModelessActions())
            std::cerr << "hostsim: " << unused << " scripted actions left unused\n";
    }
    PrintAlerts(alertsBefore);
    if (!result) {
        std::cerr << "hostsim: no enabled menu item \"" << options.invoke << "\"\n";
        return 1;
    }
    std::cout << "result: " << *result << "\n";
    hostsim::PrintChanges(before, simhost::SaveScore(loaded.document), std::cout);
    if (!options.out.empty() && !simhost::SaveScoreFile(loaded.document, options.out)) {
        std::cerr << "hostsim: " << options.out << ": cannot be written\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }

    // Nobody reads the host's call log here: on a large score it would keep every call of the run.
    simhost::Host::Get().SetCallLogging(false);
    std::vector<std::string> errors;
    auto plugins = simhost::LoadAllBundles(options->bundles, &errors);
    for (const std::string& error : errors)
        std::cerr << "hostsim: " << error << "\n";
    simhost::FinishLaunching();

    if (options->menu) std::cout << platform::menu::Outline(simhost::PluginMenu());
    const int status = options->invoke.empty() ? 0 : InvokeOnScore(*options);

    for (auto& plugin : plugins)
        plugin->Terminate();
    plugins.clear();
    return status;
}
