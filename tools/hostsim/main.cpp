// hostsim: the command-line host.
//
// Loads every bundle of a folder through the entry protocol as the host does (a bundle that fails
// its check is reported and left out), finishes launching (so that bundles build their submenus),
// and then prints the plug-in menu, describes an item, runs one menu command on a score file (the
// one-shot flags) or runs a whole session of steps with its trace (docs/sessions.md). --help
// explains every option.
#include "Answers.h"
#include "Changes.h"
#include "Describe.h"
#include "Prefs.h"
#include "Progress.h"
#include "Session.h"
#include "Trace.h"

#include "platform/menu.h"
#include "platform/preferences.h"
#include "platform/text.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/PluginLoader.h"
#include "simhost/ScoreFile.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Filled by ParseFlag and checked as a whole by ParseOptions. In the string fields, empty means
// that the flag was not given, so a flag with an empty value counts as left out; prefs is optional
// because there an empty string has a meaning of its own.
struct Options {
    std::string bundles;
    bool menu = false;
    bool details = false;
    std::string invoke;
    std::string score;
    std::string answers;
    std::string out;
    bool summary = false; // the change list's summary line only
    std::string session;
    std::string traceJson;
    std::string describe;
    std::optional<std::string> prefs; // the preferences folder; "" with --fresh-prefs
    bool dumpPrefs = false;
    bool help = false;
};

constexpr const char* kUsage =
    "usage: hostsim --bundles <folder> [--menu [--details]]\n"
    "               [--invoke \"<menu text>\" --score <file.json> [--answers <file>] [--out <file.json>]\n"
    "                [--summary]]\n"
    "               [--session <file.json> [--trace-json <file>]] [--describe \"<menu text>\" [--score <file.json>]]\n"
    "               [--prefs <folder> | --fresh-prefs] [--dump-prefs]\n"
    "       hostsim --help\n";

// A raw string: it is printed as it stands, indentation included, and a closing bracket followed
// directly by a double quote would end it early. The exit statuses told here must match the
// constants in Session.h.
constexpr const char* kHelp =
    R"(hostsim: the command-line host. Loads the plug-in bundles of a folder as the host does and lets
you use them as a user of the host would: choose menu items on score files, answer their dialogs,
questions, alerts and pickers, and see what happened.

Options
  --bundles <folder>    the folder whose *.bundle folders are loaded (required). Every bundle is
                        checked first (its binary, Info.plist, string tables and dialog resources);
                        a bad one is reported in one line and left out. A folder with no loadable
                        bundle ends the run with status 1.
  --menu                print the plug-in menu; with --details, each item's state (enabled, or
                        disabled and why) and its description.
  --describe "<text>"   the item's description, whether it can be chosen now and why not, and the
                        dialog it opens with every item (number, kind, caption, value, enabled); the
                        dialog is cancelled. On --score's document when given, else on an empty one.
  --invoke "<text>" --score <file.json> [--answers <file>] [--out <file.json>]
                        one-shot: choose the item on the score, print the alerts, the result and the
                        changes (docs/change-list.md), and write the changed score to --out. --out
                        is checked before the command runs and written whole or not at all; it may
                        be the --score file itself.
  --summary             with --invoke: print only the change list's summary line.
  --session <file.json> run the steps of a session file, printing the trace as it happens.
  --trace-json <file>   also write the trace as JSON lines to that file ("-": standard output
                        instead of the text lines).
  --prefs <folder>      keep the preference files in that folder (default $HOME/Library/Preferences).
  --fresh-prefs         read no preferences and write none.
  --dump-prefs          print what the plug-ins stored, after everything else ran.
  --help                this text.

Exit status: 0 done; 1 a step or the command failed (in a one-shot run also: the item is unknown
or disabled); 2 bad arguments, or a malformed session or answers file; 3 a menu text that names no
item (sessions and --describe; a near miss gets a suggestion); 4 --describe of a disabled item.

Session files (docs/sessions.md has all of it): a JSON object {"steps": [...]}; each step has one
verb. Paths are relative to the session file.
  {"open": "score.json", "as": "A"}      open a score file as document A and make it current
  {"document": "A"}                      make A current
  {"part": 1} / {"part": "Flute"} / {"part": "score"}   the current view of the current document
  {"view": "page" | "scroll", "page": 2} page or scroll view, and the page shown
  {"select": {"start": {"slot": 1, "measure": 1, "pos": 0}, "end": {"slot": 2, "measure": 3, "pos": "end"}}}
  {"select": "all"} / {"select": null}   select everything / nothing
  {"unit": "inches"}                     evpu, inches, centimeters, points, picas, spaces
  {"keys": ["option", "shift", "command"]}   held for the next menu step only
  {"fail": "FX_SaveEData", "call": 2, "tag": "pfmc"}   the next plug-in step sees that host call fail
  {"menu": "<menu text>", answers...}    choose an item (again: brings back its window)
  {"act": ["<script line>", ...], answers...}   act now in the open windows (the lines are the
                                         step's user actions: no "user" beside them)
  {"close-window": 20100, answers...}    click the close box of an open window
  {"close": "A"}                         close document A
  {"save": "A", "to": "out.json"}        write document A as a score file

Answers (in an answers file, and in the menu, act and close-window steps of a session):
  "alerts": [1, 6]                       buttons pressed in host alerts, in order (1 OK, 2 Cancel,
                                         6 Yes, 7 No; 1 when none left)
  "questions": {"20701": 6}              remembered "don't show again" answers (6 Yes, 7 No), for
                                         that run or step only
  "user": ["@20001 press 1", "type 5 \"2.5\""]   the scripted user's actions, in order
  "dialogs": "<file>" (answers file) / "script": "<file>" (session step)   the same from a file
  "pickers": [{"id": 12}, {"id": 3, "category": 2}, "cancel"]   articulation, shape, expression pickers
  "fonts": [{"name": "Times", "size": 12, "effects": 0}, "cancel"]   the font dialog
Script lines: press <item>, type <item> "<text>", check <item> on|off, choose <item> <entry from 1>,
row <item> <row from 0> [extend], tab <item> <index>, tick [<count>], close, escape,
save "<path>" (a save panel). "@<dialog id>" in front says which dialog a line is for; a modal
dialog with no action left for it is cancelled. Questions of the plug-ins are dialog 20001 (item 1
Yes/OK, item 2 No/Cancel, item 4 "don't show again"). The progress window of long work is dialog
1: "@1 tick 40" lets 40 reports go by, then "@1 press 2" stops the work.

The trace: one line per event under its step: dialogs opened and closed (with the button),
questions and alerts with their answers, pickers, the font dialog, save panels, host commands the
plug-ins run (the note-spacing command with its measures and the spacing options in force), undo
steps per document (committed or cancelled), progress of long work, what changed in each document,
and for a step that changed nothing, why.

Example
  session.json:
    {"steps": [
      {"open": "etude.json", "as": "A"},
      {"select": {"start": {"slot": 1, "measure": 1}, "end": {"slot": 2, "measure": 2}}},
      {"keys": ["option"]},
      {"menu": "Options...", "user": ["check 4 on", "press 1"]},
      {"save": "A", "to": "etude-after.json"}]}
  hostsim --bundles build/default/bundles --session session.json
    step 1: open "etude.json"
      opened A
    ...
    step 4: menu "Options..."
      dialog 20100 "Options" opened (modal)
      dialog 20100 "Options" closed: item 1 "OK"
      undo A "Options" committed
      result 1
      changed A: <where>: <old> -> <new>
)";

// The value after a flag; false when it is missing.
bool TakeValue(int argc, char** argv, int& i, std::string& value) {
    // i is moved on to the value, so the loop in ParseOptions does not read it as a flag. With
    // --score at 1, the value is taken from 2 and the loop goes on at 3. The value is taken
    // whatever it looks like; a flag at the very end fails.
    if (i + 1 >= argc) return false;
    value = argv[++i];
    return true;
}

// Returns true when the flag is known and complete. A line such as return options.menu = true is
// an assignment that sets the option and gives back true in one go. A value flag given twice keeps
// the last value, except --prefs.
bool ParseFlag(const std::string& flag, int argc, char** argv, int& i, Options& options) {
    if (flag == "--bundles") return TakeValue(argc, argv, i, options.bundles);
    if (flag == "--menu") return options.menu = true;
    if (flag == "--details") return options.details = true;
    if (flag == "--invoke") return TakeValue(argc, argv, i, options.invoke);
    if (flag == "--score") return TakeValue(argc, argv, i, options.score);
    if (flag == "--answers") return TakeValue(argc, argv, i, options.answers);
    if (flag == "--out") return TakeValue(argc, argv, i, options.out);
    if (flag == "--summary") return options.summary = true;
    if (flag == "--session") return TakeValue(argc, argv, i, options.session);
    if (flag == "--trace-json") return TakeValue(argc, argv, i, options.traceJson);
    if (flag == "--describe") return TakeValue(argc, argv, i, options.describe);
    if (flag == "--dump-prefs") return options.dumpPrefs = true;
    if (flag == "--help") return options.help = true;
    if (flag == "--fresh-prefs") {
        // A set prefs means that --prefs or --fresh-prefs came earlier, so the two exclude each
        // other in either order and neither can be given twice.
        if (options.prefs) return false;
        options.prefs = "";
        return true;
    }
    if (flag == "--prefs") {
        std::string folder;
        // Checked from left to right: a second preferences flag fails before its value is taken.
        // An empty folder is refused because an empty prefs is how --fresh-prefs is stored.
        if (options.prefs || !TakeValue(argc, argv, i, folder) || folder.empty()) return false;
        options.prefs = folder;
        return true;
    }
    return false;
}

// Reads all the flags first and checks their combinations afterwards, so their order on the
// command line does not matter for these rules. A failure gives nullopt, which main answers with
// the usage text and status 2.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i)
        if (!ParseFlag(argv[i], argc, argv, i, options)) return std::nullopt;
    // --help needs no bundles and skips the rules below, but an unknown flag beside it has already
    // failed in the loop.
    if (options.help) return options;
    if (options.bundles.empty()) return std::nullopt;
    // The rules below let at most one of --invoke, --describe and --session through, which Run
    // relies on when it picks the task.
    const bool oneShot = !options.invoke.empty();
    if (oneShot && options.score.empty()) return std::nullopt;
    if (!oneShot && !options.score.empty() && options.describe.empty()) return std::nullopt;
    if (!oneShot && (!options.answers.empty() || !options.out.empty() || options.summary)) return std::nullopt;
    if (!options.session.empty() && (oneShot || !options.describe.empty())) return std::nullopt;
    if (oneShot && !options.describe.empty()) return std::nullopt;
    if (!options.traceJson.empty() && options.session.empty()) return std::nullopt;
    if (options.details && !options.menu) return std::nullopt;
    return options;
}

using hostsim::Utf8;

// The host's list may hold alerts from before the command, so the caller takes its size first:
// with 2 alerts before and 3 after, only index 2 is printed.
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
    std::string unwritable;
    // Checked before the score is loaded, so that a bad path is told at once and not after a
    // command whose result could not be kept.
    if (!options.out.empty() && !simhost::CheckScoreFileWritable(options.out, unwritable)) {
        std::cerr << "hostsim: " << unwritable << "\n";
        return 2;
    }
    // The load error names the file already.
    const simhost::ScoreLoadResult loaded = simhost::LoadScoreFile(options.score);
    if (!loaded) {
        std::cerr << "hostsim: " << loaded.error << "\n";
        return 2;
    }
    const std::optional<std::u16string> title = platform::text::Utf8ToUtf16(options.invoke);
    if (!title) {
        std::cerr << "hostsim: the menu text is not UTF-8\n";
        return 2;
    }

    // An open document is laid out, as in the host; what the command changes is told against that.
    simhost::UpdateLayout(loaded.document);
    // Taken before the command, so that alerts shown while the bundles loaded or launched are not
    // printed as its own.
    const size_t alertsBefore = simhost::Host::Get().Alerts().size();
    // Built after the layout, so that changes made by laying out the score do not show up as
    // changes of the command.
    const nlohmann::json before = simhost::SaveScore(loaded.document);
    std::optional<int16_t> result;
    const auto started = std::chrono::steady_clock::now();
    {
        // The answers must be in place before the item runs and stay until the modeless actions
        // are done. The inner block ends their life, and before it that of the progress bar, ahead
        // of the printing of results.
        hostsim::ScopedAnswers scoped(*answers);
        const hostsim::ScopedProgressBar progress(std::cerr);
        result = simhost::PerformMenuItem(*title);
        // Actions for windows that stay open after the command run here, while the answers are
        // still in force. Actions left over are reported on standard error but do not change the
        // exit status.
        if (const size_t unused = scoped.RunModelessActions())
            std::cerr << "hostsim: " << unused << " scripted actions left unused\n";
    }
    PrintAlerts(alertsBefore);
    if (!result) {
        // Unknown and disabled both end a one-shot run with status 1, as they always did.
        const auto state = simhost::MenuItemStateOf(*title);
        std::cerr << "hostsim: "
                  << (state
                          ? "disabled item " + hostsim::Quoted(options.invoke) + ": " + hostsim::DisabledReason(*state)
                          : hostsim::UnknownItemLine(options.invoke))
                  << "\n";
        return hostsim::kExitFailed;
    }
    const std::chrono::duration<double> commandTime = std::chrono::steady_clock::now() - started;
    std::cout << "result: " << *result << "\n";
    // The score after the command is built once, for the change list and for --out.
    const nlohmann::json after = simhost::SaveScore(loaded.document);
    hostsim::ReportChanges(before, after, std::cout, {options.summary, commandTime});
    std::string error;
    // The changes are already printed when the file is written, so a failed write ends with status
    // 1 after a full report. Without --out the changed score is not written to a file.
    if (!options.out.empty() && !simhost::WriteScoreFile(after, options.out, &error)) {
        std::cerr << "hostsim: " << error << "\n";
        return 1;
    }
    return 0;
}

// Describes an item on the score given, else on an empty document.
int DescribeItem(const Options& options) {
    if (!options.score.empty()) {
        const simhost::ScoreLoadResult loaded = simhost::LoadScoreFile(options.score);
        if (!loaded) {
            std::cerr << "hostsim: " << loaded.error << "\n";
            return hostsim::kExitUsage;
        }
        simhost::UpdateLayout(loaded.document);
    } else {
        // Without --score a new document is made and laid out just as a loaded one is, so Describe
        // has an open document to work on in both cases.
        const int16_t document = simhost::Host::Get().NewDocument("Untitled");
        simhost::Host::Get().SetScoreSize(document, 1, 1);
        simhost::UpdateLayout(document);
    }
    return hostsim::Describe(options.describe, std::cout);
}

int RunSession(const Options& options) {
    std::string error;
    // The session is read and checked as a whole before the trace file is opened, so a malformed
    // one runs no step and leaves an existing trace file untouched.
    std::optional<hostsim::Session> session = hostsim::Session::Read(options.session, error);
    if (!session) {
        std::cerr << "hostsim: " << error << "\n";
        return hostsim::kExitUsage;
    }
    if (options.traceJson == "-") {
        // With its bad bit set the stream ignores what is written to it, so the session can print
        // its text lines as usual while the JSON lines go to standard output.
        std::ofstream none;
        none.setstate(std::ios::badbit); // the text lines go nowhere
        return session->Run(none, &std::cout);
    }
    std::ofstream json;
    if (!options.traceJson.empty()) {
        json.open(options.traceJson);
        if (!json) {
            std::cerr << "hostsim: " << options.traceJson << ": cannot be written\n";
            return hostsim::kExitUsage;
        }
    }
    // Without --trace-json the file was never opened, and the null pointer turns the JSON lines
    // off. Otherwise json stays alive through the whole run and is closed when this function
    // returns.
    return session->Run(std::cout, json.is_open() ? &json : nullptr);
}

// The menu is printed first and can go with any of the three tasks below, of which at most one is
// set. With no task at all the run is a success with status 0.
int Run(const Options& options) {
    if (options.menu)
        options.details ? hostsim::PrintMenuDetails(std::cout)
                        : void(std::cout << platform::menu::Outline(simhost::PluginMenu()));
    if (!options.describe.empty()) return DescribeItem(options);
    if (!options.session.empty()) return RunSession(options);
    return options.invoke.empty() ? 0 : InvokeOnScore(options);
}

} // namespace

// The order of steps matters: arguments, preferences folder, loading, end of launching, the task,
// the preferences dump, and last the end of the plug-ins. Bad arguments return before any bundle
// is loaded.
int main(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return hostsim::kExitUsage;
    }
    if (options->help) {
        std::cout << kUsage << "\n" << kHelp;
        return 0;
    }
    // Set before the bundles load, so that the folder is already in force for whatever they do
    // with preferences while loading or launching.
    if (options->prefs) platform::prefs::SetFolder(*options->prefs);

    // Nobody reads the host's call log here: on a large score it would keep every call of the run.
    simhost::Host::Get().SetCallLogging(false);
    std::vector<std::string> errors;
    auto plugins = simhost::LoadAllBundles(options->bundles, &errors);
    for (const std::string& error : errors)
        std::cerr << "hostsim: " << error << "\n";
    if (plugins.empty()) {
        std::cerr << "hostsim: no loadable bundle in " << options->bundles << "\n";
        return hostsim::kExitFailed;
    }
    simhost::FinishLaunching();

    // The status is kept and returned at the end, so that the dump and the end of the plug-ins
    // also happen after a task that failed.
    const int status = Run(*options);
    if (options->dumpPrefs) hostsim::DumpPreferences(std::cout);

    // Each plug-in is told to end while all of them are still held in the list; only then does
    // clear let go of them.
    for (auto& plugin : plugins)
        plugin->Terminate();
    plugins.clear();
    return status;
}
