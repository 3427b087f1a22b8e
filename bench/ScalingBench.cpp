// Times every command of the plug-in menu, run through its real bundle in the simulated host, on
// generated scores of four sizes, each twice the measures of the last. Each command gets a score
// with what its work needs (ties, tuplets, grace notes, layers, staff groups ...), the whole score
// selected, and the answers a user would give its dialogs and windows so that its main job runs.
// For each command it prints the time per size and the ratio of the largest size's time to the
// smallest's, and flags a command whose ratio exceeds the size ratio by more than half: work that
// grows faster than the score it is given. It also says when a command changed nothing on the
// smallest score (its main job did not run there). The figures are printed, never checked.
//
//   build/<preset>/bench/bench_scaling [menu text ...]   (no text: every command of the table)
#include "BenchScore.h"

#include "host/frames.h"
#include "host/types.h"
#include "platform/text.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/PluginLoader.h"
#include "simhost/ScoreFile.h"
#include "simhost/StaffLists.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using bench::Cell;
using bench::EntryPlace;
using bench::Note;
using bench::ScoreBuilder;

constexpr int kSizes = 4;
constexpr int16_t kFirstMeasures = 8; // measures of the smallest score; each next size doubles them
constexpr int16_t kStaves = 2;
// A size's time is the fastest of its runs (other work only slows a run down): at least kRuns of
// them, more while they took less than kBusySeconds together, at most kMaxRuns.
constexpr int kRuns = 3;
constexpr int kMaxRuns = 50;
constexpr double kBusySeconds = 0.2;
// A command is flagged when its time grows by more than the size does, times this.
constexpr double kAllowedGrowth = 1.5;

// Eight eighth notes stepping up and down: beams, ties and tuplets have something to work on.
Cell Eighths() {
    Cell cell;
    for (int16_t i = 0; i < 8; ++i)
        cell.push_back(Note(512, int16_t(i < 4 ? i : 8 - i)));
    return cell;
}

Cell Quarters() {
    return Cell(4, Note(1024, -2));
}

// Two half notes, the first ending the tie from the measure before, the second starting the tie
// into the next: ties across every barline.
Cell TiedHalves() {
    Cell cell(2, Note(2048, 4));
    cell[0].notes[0].flags = kNoteTieEnd;
    cell[1].notes[0].flags = kNoteTieStart;
    return cell;
}

// A two-note chord and a rest.
Cell Chord() {
    EXENTRY chord = Note(1024, 0);
    chord.noteCount = 2;
    chord.notes[1].displacement = 2;
    return {chord, bench::Rest(3072)};
}

// Four eighth-note triplets; their tuplet records come from Triplets().
Cell TripletEighths() {
    Cell cell(12, Note(512, 3));
    for (size_t i = 0; i < cell.size(); i += 3)
        cell[i].flags |= kEntryTupletStart;
    return cell;
}

// Quarter notes with a grace note before the last.
Cell GraceBeforeLast() {
    Cell cell(3, Note(1024, 0));
    EXENTRY grace = Note(1024, 4);
    grace.flags |= kEntryGrace;
    cell.push_back(grace);
    cell.push_back(Note(1024, 0));
    return cell;
}

// One whole note: a measure with a lone entry.
Cell WholeNote() {
    return {Note(4096, 2)};
}

ScoreBuilder Score(int16_t measures, Cell cell) {
    return std::move(ScoreBuilder(kStaves, measures).Layer(0, std::move(cell)).SelectAll().LaidOut());
}

ScoreBuilder EighthsScore(int16_t measures) {
    return Score(measures, Eighths());
}
// Measures of 5/4 holding one whole note each.
ScoreBuilder LoneEntryScore(int16_t measures) {
    ScoreBuilder score = Score(measures, WholeNote());
    score.Time("5/4");
    return score;
}
ScoreBuilder TiesScore(int16_t measures) {
    return Score(measures, TiedHalves());
}
ScoreBuilder GraceScore(int16_t measures) {
    return Score(measures, GraceBeforeLast());
}
// Measures without music: multimeasure rests can be made over all of them.
ScoreBuilder EmptyScore(int16_t measures) {
    return std::move(ScoreBuilder(kStaves, measures).SelectAll().LaidOut());
}
ScoreBuilder TwoLayerScore(int16_t measures) {
    ScoreBuilder score = EighthsScore(measures);
    score.Layer(1, Quarters());
    return score;
}

ScoreBuilder TripletsScore(int16_t measures) {
    ScoreBuilder score = Score(measures, TripletEighths());
    score.EntryMarking("tuplets", [](const EntryPlace& place) -> std::optional<nlohmann::json> {
        if (place.index % 3) return std::nullopt;
        // Shown, at heights that differ from tuplet to tuplet.
        return nlohmann::json{{"entry", place.number}, {"inci", 0},
                              {"number", 3},           {"unit", 512},
                              {"referenceNumber", 2},  {"referenceUnit", 512},
                              {"options", 1},          {"vOffset", place.index * 7}};
    });
    return score;
}

// An articulation (definition 1) on the first entry of every cell of the first measure, or of
// every measure.
ScoreBuilder Articulations(ScoreBuilder score, bool firstMeasureOnly) {
    score.EntryMarking("articulations", [firstMeasureOnly](const EntryPlace& place) -> std::optional<nlohmann::json> {
        if (place.index || (firstMeasureOnly && place.measure > 1)) return std::nullopt;
        return nlohmann::json{{"entry", place.number}, {"inci", 0}, {"definition", 1}};
    });
    return score;
}
ScoreBuilder ArticulationsScore(int16_t measures) {
    return Articulations(EighthsScore(measures), false);
}
ScoreBuilder FirstMeasureArticulationsScore(int16_t measures) {
    return Articulations(EighthsScore(measures), true);
}

// Chords whose articulation (definition 1) is a sign that rolls them.
ScoreBuilder RolledChordsScore(int16_t measures) {
    ScoreBuilder score = Articulations(Score(measures, Chord()), false);
    score.Field("articulationDefinitions", nlohmann::json::array({{{"id", 1},
                                                                   {"inci", 0},
                                                                   {"mainChar", 65},
                                                                   {"flipChar", 65},
                                                                   {"mainSize", 24},
                                                                   {"flipSize", 24},
                                                                   {"options", 0x0040}}}));
    return score;
}

// A brace over both staves from the first measure to the last.
ScoreBuilder StaffGroupScore(int16_t measures) {
    ScoreBuilder score = EighthsScore(measures);
    score.Field("staffGroups", nlohmann::json::array({{{"list", 0},
                                                       {"group", 1},
                                                       {"inci", 0},
                                                       {"firstStaff", 1},
                                                       {"lastStaff", kStaves},
                                                       {"startMeas", 1},
                                                       {"endMeas", 32767}}}));
    return score;
}

// Staff set 1 holds both staves, as the staff set window leaves it.
ScoreBuilder StaffSetScore(int16_t measures) {
    ScoreBuilder score = EighthsScore(measures);
    score.StaffList(simhost::kFirstStaffSetList, {1, 2});
    return score;
}

// A category named as the page-oriented expressions' category.
ScoreBuilder PageOrientedScore(int16_t measures) {
    ScoreBuilder score = EighthsScore(measures);
    score.Field("markingCategories",
                nlohmann::json::array({{{"id", 8}, {"name", "Page-Oriented"}, {"type", 4}, {"flags", 143}}}));
    return score;
}

// A slur over each measure of the first staff, attached to the measure.
ScoreBuilder SlursScore(int16_t measures) {
    ScoreBuilder score = EighthsScore(measures);
    nlohmann::json shapes = nlohmann::json::array(), lists = nlohmann::json::array();
    for (int16_t measure = 1; measure <= measures; ++measure) {
        shapes.push_back({{"id", measure},
                          {"inci", 0},
                          {"shapeType", 1},
                          {"left.staff", 1},
                          {"left.measure", measure},
                          {"left.value", 0},
                          {"right.staff", 1},
                          {"right.measure", measure},
                          {"right.value", 3072}});
        lists.push_back({{"measure", measure}, {"inci", 0}, {"shapeID", measure}});
    }
    score.Field("smartShapes", shapes);
    score.Field("smartShapeMeasures", lists);
    return score;
}

struct Command {
    const char* bundle; // the bundle that adds the menu item
    const char* menuText;
    ScoreBuilder (*score)(int16_t measures);
    // The user's actions in the command's dialogs and windows, as a script of the scripted user;
    // a window still open afterwards is closed with its close box.
    const char* script = "";
    std::vector<int16_t> alerts = {};                // buttons pressed in host alerts
    std::vector<simhost::PickerAnswer> pickers = {}; // answers of the host's pickers
    // A menu item chosen (with its script) on the score before the timed command, untimed.
    const char* before = nullptr;
    const char* beforeScript = "";
    // What is selected when the command is chosen (the whole score unless told otherwise).
    enum class Selection {
        All,
        SecondHalf,   // the second half of the measures
        FirstMeasure, // the first measure, and the whole score once kSelectAll is reached in the script
    } selection = Selection::All;
};

using Selection = Command::Selection;

// A modeless window: the timers run once, its button 1 (Apply, Go, Copy, Move) is pressed and the
// window is closed.
constexpr const char* kApplyAndClose = "tick\npress 1\npress 2\n";
// A script line after which the whole score is selected before the rest of the script runs.
constexpr std::string_view kSelectAll = "# select all\n";
// The Yes or OK button of the plug-ins' questions and messages.
constexpr const char* kYes = "@20001 press 1\n";

const Command kCommands[] = {
    {"Bexlomar", "Bexlomar...", SlursScore, "tick\ntype 13 \"12\"\ncheck 28 on\npress 1\npress 2\n"},
    {"Cradmere", "Cradmere...", EighthsScore, "tick\ncheck 20 on\ntype 21 \"90\"\npress 1\npress 2\n"},
    {"Drummelow", "Drummelow...", EighthsScore, "press 12\npress 13\npress 1\n"},
    {"Embersall", "Embersall...", EighthsScore, "type 5 \"4\"\npress 1\npress 2\n"},
    {"Fennicrow", "Fennicrow...", TripletsScore, kApplyAndClose},
    {"Glemmoth",
     "Glemmoth...",
     FirstMeasureArticulationsScore,
     "press 5\n# select all\ncheck 17 on\npress 1\npress 2\n",
     {},
     {},
     nullptr,
     "",
     Selection::FirstMeasure},
    {"Hollistane", "Staff Set...", EighthsScore, "type 4 \"Both\"\nchoose 14 1\npress 6\npress 1\n@20001 press 1\n"},
    {"Hollistane", "Staff Set 1", StaffSetScore},
    {"Luthwaine", "Luthwaine...", TwoLayerScore, "choose 5 3\nchoose 7 1\npress 1\npress 2\n"},
    {"Palvorin", "Palvorin...", EighthsScore, kApplyAndClose},
    {"Quiravel", "Quiravel...", GraceScore, kApplyAndClose},
    {"Sorrendel", "Sorrendel...", TiesScore, "tick\nchoose 12 1\ncheck 34 on\nchoose 35 3\npress 1\npress 2\n"},
    {"Tindoraf", "Tindoraf...", EighthsScore, "tick\nchoose 3 2\ntype 12 \"5\"\npress 1\npress 2\n"},
    {"Vorpelline", "Vorpelline...", EighthsScore, kApplyAndClose},
    {"Wickerlund", "Wickerlund", EighthsScore},
    {"Yarrowen", "Multimeasure Rest Options...", EmptyScore, "press 1\n"},
    {"Yarrowen", "Create Multimeasure Rests", EmptyScore},
    {"Yarrowen", "Delete Multimeasure Rests", EmptyScore, "", {}, {}, "Create Multimeasure Rests"},
    {"Yarrowen", "Update Multimeasure Rests", EmptyScore, "", {}, {}, "Create Multimeasure Rests"},
    {"Yarrowen", "Force Multimeasure Rest", EmptyScore},
    {"Kestrune", "Arpeggiated Ties", EighthsScore},
    {"Kestrune", "Laissez-Vibrer Ties", EighthsScore},
    {"Kestrune", "Rolled Chords", RolledChordsScore},
    {"Kestrune", "Find Articulation...", ArticulationsScore, "", {}, {{true, 1, 0}}},
    {"Kestrune", "Find Expression...", EighthsScore, "", {}, {{true, 1, 1}}},
    {"Kestrune", "Insert Measures...", EighthsScore, "type 4 \"2\"\npress 1\n"},
    {"Kestrune", "Delete Measures", EighthsScore, "", {}, {}, nullptr, "", Selection::SecondHalf},
    {"Kestrune", "Insert Systems...", EighthsScore, "press 1\n"},
    {"Kestrune", "Delete Systems", EighthsScore, "", {}, {}, nullptr, "", Selection::SecondHalf},
    {"Kestrune", "Lone Entries as 7:5 Tuplets", LoneEntryScore},
    {"Kestrune", "Place Page-Oriented Expressions", PageOrientedScore, kYes},
    {"Kestrune", "Split Staff Groups", StaffGroupScore, kYes, {}, {}, nullptr, "", Selection::SecondHalf},
    {"Kestrune", "Join Staff Groups", StaffGroupScore, kYes, {}, {}, "Split Staff Groups", kYes, Selection::SecondHalf},
    {"Kestrune", "Save System Layout", EighthsScore, kYes},
    {"Kestrune", "Restore System Layout", EighthsScore, kYes, {}, {}, "Save System Layout", kYes},
    {"Kestrune", "Move Lyrics...", EighthsScore, kApplyAndClose},
    {"Kestrune", "Copy Page Layout...", EighthsScore, "@20001 press 1\ntick\npress 1\npress 2\n", {6}},
    {"Kestrune", "Copy Baselines...", EighthsScore, kApplyAndClose},
    {"Kestrune", "Copy System Layout...", EighthsScore, kApplyAndClose},
    {"Kestrune", "Move Expressions...", EighthsScore, kApplyAndClose},
    {"Kestrune", "Resize Staves...", EighthsScore, "tick\ntype 4 \"80\"\npress 1\npress 2\n"},
    {"Kestrune", "Bookmarks...", EighthsScore, kApplyAndClose},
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

// Selects measures first to last of every staff.
void SelectMeasures(int16_t document, int16_t first, int16_t last) {
    EREGION region = simhost::Host::Get().WholeDocumentRegion(document);
    region.start.meas = first;
    region.end.meas = last;
    simhost::Host::Get().SetSelection(document, &region);
}

// Lets the open windows take the script's actions queued for them.
void RunWindows(std::string_view script) {
    simhost::Dialogs& dialogs = simhost::Dialogs::Get();
    dialogs.User().LoadScript(script);
    dialogs.RunQueuedActions();
}

// Chooses a menu item as the user would with the script's answers ready, lets the windows it
// left open take the rest of the script (selecting the whole score where the script says so) and
// closes them; nullopt when the item was not there or not enabled.
std::optional<int16_t> Choose(int16_t document, const char* menuText, std::string_view script, const Command& command) {
    simhost::Host& host = simhost::Host::Get();
    simhost::Dialogs& dialogs = simhost::Dialogs::Get();
    const size_t split = script.find(kSelectAll);
    dialogs.User().Clear();
    dialogs.User().LoadScript(script.substr(0, split));
    host.ScriptAlertAnswers(command.alerts);
    host.ScriptPickerAnswers(command.pickers);
    const std::optional<int16_t> result = simhost::PerformMenuItem(platform::text::Utf8ToUtf16(menuText).value_or(u""));
    RunWindows("");
    if (split != std::string_view::npos) {
        const EREGION whole = host.WholeDocumentRegion(document);
        host.SetSelection(document, &whole);
        RunWindows(script.substr(split + kSelectAll.size()));
    }
    simhost::UserAction close;
    close.kind = simhost::UserAction::Kind::Close;
    for (OpaqueCocoaWindow* window : dialogs.OpenWindows())
        dialogs.Perform(window, close);
    dialogs.User().Clear();
    dialogs.ClearLogs();
    return result;
}

// The command's score of that size, current and selected, with the untimed menu item chosen.
int16_t Prepare(const Command& command, int16_t measures) {
    std::string error;
    const int16_t document = command.score(measures).Open(&error);
    if (!document) {
        std::fprintf(stderr, "bench_scaling: %s: the score was refused: %s\n", command.menuText, error.c_str());
        return 0;
    }
    if (command.selection == Selection::SecondHalf) SelectMeasures(document, int16_t(measures / 2 + 1), measures);
    if (command.selection == Selection::FirstMeasure) SelectMeasures(document, 1, 1);
    if (command.before) Choose(document, command.before, command.beforeScript, command);
    return document;
}

struct Timing {
    double seconds = 0;   // the fastest run
    size_t alerts = 0;    // alerts the command showed in its runs
    bool ran = true;      // the menu item was there and enabled
    bool changed = false; // the first run changed the document
};

Timing TimeCommand(const Command& command, int16_t measures) {
    Timing timing;
    simhost::Host& host = simhost::Host::Get();
    double busy = 0;
    for (int run = 0; run < kRuns || (busy < kBusySeconds && run < kMaxRuns); ++run) {
        const int16_t document = Prepare(command, measures);
        if (!document) return {0, 0, false};
        const nlohmann::json before = run == 0 ? simhost::DocumentJson(document) : nlohmann::json();
        const size_t alertsBefore = host.Alerts().size();
        const auto start = std::chrono::steady_clock::now();
        const std::optional<int16_t> result = Choose(document, command.menuText, command.script, command);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        timing.alerts += host.Alerts().size() - alertsBefore;
        if (run == 0) timing.changed = simhost::DocumentJson(document) != before;
        host.CloseDocument(document);
        if (!result) return {0, timing.alerts, false};
        timing.seconds = run == 0 ? took.count() : std::min(timing.seconds, took.count());
        busy += took.count();
    }
    return timing;
}

// Times one command at every size and prints its line.
void Measure(const Command& command) {
    std::printf("%-34s", command.menuText);
    std::vector<Timing> timings;
    for (int size = 0, measures = kFirstMeasures; size < kSizes; ++size, measures *= 2) {
        timings.push_back(TimeCommand(command, int16_t(measures)));
        if (!timings.back().ran) {
            std::printf(" not run: no enabled menu item at %d measures\n", measures);
            return;
        }
        std::printf(" %9.2f ms", timings.back().seconds * 1000);
        std::fflush(stdout);
    }
    const double sizeRatio = double(1 << (kSizes - 1));
    const double ratio = timings.front().seconds > 0 ? timings.back().seconds / timings.front().seconds : 0;
    size_t alerts = 0;
    for (const Timing& timing : timings)
        alerts += timing.alerts;
    std::printf("   ratio %6.2f%s", ratio, ratio > sizeRatio * kAllowedGrowth ? "   GROWS FASTER THAN THE SCORE" : "");
    if (!timings.front().changed) std::printf("   (changed nothing)");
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
