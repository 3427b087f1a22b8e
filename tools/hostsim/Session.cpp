/*
 * Reads a JSON session file into checked steps and plays them against the simulated host, telling
 * outcomes through a Trace. Session::Read checks the whole file first, so a mistake in a late step
 * is reported before an early one has run. Session::Run hands the steps to one Runner, which keeps
 * the document names, the pending faults and the held keys between steps. Steps that run plug-in
 * code go through PluginStep, which compares the open documents before and after; the others act
 * on the host directly or store something for a later step. The first nonzero status ends the
 * session.
 */
#include "Session.h"

#include "Changes.h"
#include "Describe.h"
#include "Trace.h"

#include "host/dialogs.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "simhost/Dialogs.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"
#include "simhost/Layout.h"
#include "simhost/PluginLoader.h"
#include "simhost/ScoreFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <utility>

namespace hostsim {

namespace {

using nlohmann::json;

constexpr int kCommandKeyCode = 55;

const std::map<std::string, int16_t>& Units() {
    static const std::map<std::string, int16_t> units = {
        {"evpu", hostdlg::kUnitEVPU},     {"inches", hostdlg::kUnitInches}, {"centimeters", hostdlg::kUnitCentimeters},
        {"points", hostdlg::kUnitPoints}, {"picas", hostdlg::kUnitPicas},   {"spaces", hostdlg::kUnitSpaces}};
    return units;
}

// The verbs, with the keys each takes beside its own; answers: it runs plug-in code and takes
// the user's answers.
struct Verb {
    const char* name;
    std::set<std::string> keys;
    bool answers = false;
};

// Each verb here also needs its branch in CheckValue and in Runner::Run: Run treats whatever it
// does not recognise as "close-window", and CheckValue lets the value of an unknown verb through.
const std::vector<Verb>& Verbs() {
    static const std::vector<Verb> verbs = {{"open", {"as"}},
                                            {"document", {}},
                                            {"part", {}},
                                            {"view", {"page"}},
                                            {"close", {}},
                                            {"save", {"to"}},
                                            {"select", {}},
                                            {"unit", {}},
                                            {"keys", {}},
                                            {"fail", {"call", "tag"}},
                                            {"menu", {}, true},
                                            {"act", {}, true},
                                            {"close-window", {}, true}};
    return verbs;
}

bool IsText(const json& value) {
    return value.is_string() && !value.get<std::string>().empty() && value.get<std::string>().size() < 4096;
}

bool InRange(const json& value, int64_t low, int64_t high) {
    return value.is_number_integer() && value.get<int64_t>() >= low && value.get<int64_t>() <= high;
}

bool IsPoint(const json& point) {
    if (!point.is_object()) return false;
    // Every key present has to be known and in range, so a misspelled "mesure" is refused rather
    // than dropped. Only "slot" and "measure" are required; Point fills in "list" and "pos".
    for (const auto& [key, value] : point.items()) {
        const bool ok = key == "slot" || key == "measure" ? InRange(value, 1, INT16_MAX)
                        : key == "list"                   ? InRange(value, 0, UINT16_MAX)
                        : key == "pos"                    ? InRange(value, 0, kEndOfMeasure) || value == "end"
                                                          : false;
        if (!ok) return false;
    }
    return point.contains("slot") && point.contains("measure");
}

// What is wrong with a verb's value and its other keys; empty when nothing is.
std::string CheckValue(const std::string& verb, const json& step) {
    // The caller has to make sure the key exists, since operator[] on a const json is undefined
    // for a missing key. The Runner methods rely on the checks below and convert the values
    // without testing their types again.
    const json& value = step[verb];
    if (verb == "open") {
        if (!IsText(value)) return "\"open\" is not a file name";
        if (step.contains("as") && !IsText(step["as"])) return "\"as\" is not a name";
    } else if (verb == "document" || verb == "close" || verb == "menu") {
        if (!IsText(value)) return "\"" + verb + "\" is not a text";
    } else if (verb == "part") {
        if (!InRange(value, 0, INT16_MAX) && !IsText(value)) return "\"part\" is not a part id, name or \"score\"";
    } else if (verb == "view") {
        if (value != "page" && value != "scroll") return "\"view\" is neither \"page\" nor \"scroll\"";
        if (step.contains("page") && !InRange(step["page"], 1, INT16_MAX)) return "\"page\" is not a page number";
    } else if (verb == "save") {
        if (!IsText(value) || !step.contains("to") || !IsText(step["to"]))
            return "\"save\" needs a document and \"to\"";
    } else if (verb == "select") {
        // A missing "start" or "end" reads as null, which IsPoint refuses, so with a size of 2 and
        // both points sound there is no room for an unknown key.
        if (!value.is_null() && value != "all" &&
            !(value.is_object() && value.size() == 2 && IsPoint(value.value("start", json())) &&
              IsPoint(value.value("end", json()))))
            return "\"select\" is not null, \"all\" or {\"start\": point, \"end\": point}";
    } else if (verb == "unit") {
        if (!value.is_string() || !Units().contains(value.get<std::string>())) return "\"unit\" names no unit";
    } else if (verb == "keys") {
        if (!value.is_array()) return "\"keys\" is not a list";
        for (const auto& key : value)
            if (key != "option" && key != "shift" && key != "command") return "\"keys\" holds an unknown key";
    } else if (verb == "fail") {
        if (!IsText(value) || !simhost::fx::Lookup(value.get<std::string>().c_str()))
            return "\"fail\" names no host function";
        if (step.contains("call") && !InRange(step["call"], 0, INT32_MAX)) return "\"call\" is not a call number";
        uint32_t tag = 0;
        if (step.contains("tag") && !(step["tag"].is_string() && simhost::ParseTagText(step["tag"], tag)))
            return "\"tag\" is not a record tag";
    } else if (verb == "act") {
        if (!value.is_array()) return "\"act\" is not a list of script lines";
    } else if (verb == "close-window") {
        if (!InRange(value, 1, INT16_MAX)) return "\"close-window\" is not a dialog id";
    }
    return {};
}

// Reads one step; empty error when it is sound.
Session::Step ReadStep(const json& step, const std::string& folder, std::string& error) {
    Session::Step read;
    if (!step.is_object()) {
        error = "not an object";
        return read;
    }
    const Verb* verb = nullptr;
    // The loop goes on after the first match so that a step with two verbs, such as "open" and
    // "close" together, is refused instead of half done.
    for (const Verb& each : Verbs()) {
        if (!step.contains(each.name)) continue;
        if (verb) {
            error = std::string("two verbs, \"") + verb->name + "\" and \"" + each.name + "\"";
            return read;
        }
        verb = &each;
    }
    if (!verb) {
        error = "no verb";
        return read;
    }
    // Each remaining key must belong to the verb, or be an answer key on a verb that takes
    // answers: {"view": "page", "pge": 2} fails on "pge" instead of leaving the page as it was.
    for (const auto& [key, value] : step.items()) {
        // An "act" step's lines are its user actions: a "user" list beside them would be lost.
        const bool answer =
            verb->answers && IsAnswerKey(key, "script") && !(key == "user" && verb->name == std::string("act"));
        if (key != verb->name && !verb->keys.contains(key) && !answer) {
            error = "\"" + key + "\" does not go with \"" + verb->name + "\"";
            return read;
        }
    }
    read.verb = verb->name;
    read.spec = step;
    error = CheckValue(read.verb, step);
    if (!error.empty() || !verb->answers) return read;
    // The user actions are passed to ParseAnswers under "user", so an "act" list is put there in a
    // working copy; the step's own spec stays as written for the trace.
    json answers = step;
    if (read.verb == "act") answers["user"] = step["act"];
    ParseAnswers(answers, folder, "script", "answers", read.answers, error);
    return read;
}

// error must be empty on entry, since its being set is what makes the function answer an empty
// text. The size is checked before reading, so an overlong file is not loaded.
std::string ReadFileBounded(const std::string& path, std::string& error) {
    std::error_code failure;
    const auto size = std::filesystem::file_size(path, failure);
    std::ifstream file(path, std::ios::binary);
    if (failure || !file)
        error = "cannot be read";
    else if (size > kMaxSessionBytes)
        error = "longer than " + std::to_string(kMaxSessionBytes) + " bytes";
    if (!error.empty()) return {};
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One run of a session: the documents by name and what the next steps are to see.
class Runner {
public:
    // The lambda keeps this and reads documents_, a member constructed after trace_. Trace may
    // therefore call it only once the Runner is built, and a Runner must not be copied or moved.
    Runner(const std::string& folder, std::ostream& out, std::ostream* json)
        : folder_(folder), trace_(out, json, [this](int16_t id) { return NameOf(id); }) {}

    // Runs a step; answers the exit status it ends the session with (0: go on).
    int Run(int number, const Session::Step& step);

private:
    std::string NameOf(int16_t id) const;
    std::string Path(const std::string& name) const;
    int Fail(const std::string& what);
    std::optional<int16_t> Named(const json& name);
    int16_t Current();

    int Open(const json& spec);
    int MakeCurrent(const json& spec);
    int Part(const json& spec);
    int View(const json& spec);
    int Close(const json& spec);
    int Save(const json& spec);
    int Select(const json& spec);
    int Unit(const json& spec);
    int Keys(const json& spec);
    int FailNext(const json& spec);
    int Menu(const Session::Step& step);
    int Act(const Session::Step& step);
    int CloseWindow(const Session::Step& step);

    // Runs plug-in code under the step's answers, injected faults and held keys, then tells what
    // was left unused and what changed in each open document (or why nothing did).
    int PluginStep(const Session::Step& step, const std::function<int()>& run);
    void HoldKeys(bool option, bool shift, bool command);
    void ReportUnused(const Session::Step& step, size_t alertsBefore, size_t pickersBefore, size_t fontsBefore,
                      size_t actionsLeft);
    void ReportChanges(const std::map<int16_t, json>& before);
    std::string WhyNothingChanged() const;

    std::string folder_;
    Trace trace_;
    std::map<std::string, int16_t> documents_;
    struct Fault {
        std::string function;
        uint32_t tag = 0;
        int call = 0;
    };
    std::vector<Fault> faults_; // for the next plug-in step
    json keys_ = json::array(); // held for the next menu step
};

// A closed document keeps its entry in documents_, so it can still be named here. A document that
// no step opened reads as its id, for example "document 3".
std::string Runner::NameOf(int16_t id) const {
    for (const auto& [name, document] : documents_)
        if (document == id) return name;
    return "document " + std::to_string(id);
}

// Relative names are taken from the session file's folder, not the working directory; an absolute
// name replaces the folder, as path joining does.
std::string Runner::Path(const std::string& name) const {
    return (std::filesystem::path(folder_) / name).string();
}

int Runner::Fail(const std::string& what) {
    trace_.Emit("error", "error: " + what, {{"what", what}});
    return kExitFailed;
}

// name must be a JSON string, as CheckValue ensures for the callers. The IsOpen test is needed
// because entries stay in the map after their documents are closed.
std::optional<int16_t> Runner::Named(const json& name) {
    const auto found = documents_.find(name.get<std::string>());
    if (found == documents_.end() || !simhost::Host::Get().IsOpen(found->second)) return std::nullopt;
    return found->second;
}

// 0 means that no document is open, which the callers test before they use the id.
int16_t Runner::Current() {
    return simhost::Host::Get().CurrentDocument();
}

int Runner::Run(int number, const Session::Step& step) {
    trace_.BeginStep(number, step.verb, step.spec[step.verb].dump());
    const std::string& verb = step.verb;
    if (verb == "open") return Open(step.spec);
    if (verb == "document") return MakeCurrent(step.spec);
    if (verb == "part") return Part(step.spec);
    if (verb == "view") return View(step.spec);
    if (verb == "close") return Close(step.spec);
    if (verb == "save") return Save(step.spec);
    if (verb == "select") return Select(step.spec);
    if (verb == "unit") return Unit(step.spec);
    if (verb == "keys") return Keys(step.spec);
    if (verb == "fail") return FailNext(step.spec);
    if (verb == "menu") return Menu(step);
    if (verb == "act") return Act(step);
    return CloseWindow(step);
}

int Runner::Open(const json& spec) {
    const std::string file = spec["open"];
    // Without "as" the name is the file name less its folder and last extension:
    // "scores/Waltz.json" becomes "Waltz". A name can be taken once per session, as Close leaves
    // the entry in documents_.
    const std::string name = spec.value("as", std::filesystem::path(file).stem().string());
    if (documents_.contains(name)) return Fail("a document is named " + Quoted(name) + " already");
    const simhost::ScoreLoadResult loaded = simhost::LoadScoreFile(Path(file));
    if (!loaded) return Fail(loaded.error);
    documents_[name] = loaded.document;
    // An open document is laid out, as in the host; what a command changes is told against that.
    simhost::UpdateLayout(loaded.document);
    trace_.Emit("opened", "opened " + name, {{"document", name}, {"file", file}});
    return 0;
}

int Runner::MakeCurrent(const json& spec) {
    const auto document = Named(spec["document"]);
    if (!document) return Fail("no open document " + Quoted(spec["document"]));
    simhost::Host::Get().SetCurrentDocument(*document);
    trace_.Emit("current", "current document: " + NameOf(*document), {{"document", NameOf(*document)}});
    return 0;
}

int Runner::Part(const json& spec) {
    simhost::Host& host = simhost::Host::Get();
    const int16_t document = Current();
    if (!document) return Fail("no document is open");
    const json& part = spec["part"];
    // -1 stands for no match. A number is used as it is; "score" means part 0 unless the loop
    // below finds a part of that very name, and of several parts with one name the last wins.
    int16_t id = -1;
    if (part.is_number())
        id = part.get<int16_t>();
    else if (part == "score")
        id = 0;
    for (int16_t each : host.Parts(document))
        if (part.is_string() && host.PartName(document, each) == part.get<std::string>()) id = each;
    if (id < 0 || !host.SetCurrentPart(document, id)) return Fail("no part " + part.dump());
    simhost::UpdateLayout(document, id);
    trace_.Emit("view",
                "current view: " + (id ? "part " + std::to_string(id) + " " + Quoted(host.PartName(document, id))
                                       : std::string("score")),
                {{"part", id}});
    return 0;
}

int Runner::View(const json& spec) {
    const int16_t document = Current();
    if (!document) return Fail("no document is open");
    // Starting from the present state keeps the page when the step names none, so {"view":
    // "scroll"} changes the mode alone.
    simhost::ViewState state = simhost::Host::Get().GetViewState(document);
    state.pageView = spec["view"] == "page";
    if (spec.contains("page")) state.currentPage = spec["page"].get<int16_t>();
    if (!simhost::Host::Get().SetViewState(document, state)) return Fail("the view cannot be set");
    const std::string view =
        std::string(state.pageView ? "page" : "scroll") + " view, page " + std::to_string(state.currentPage);
    trace_.Emit("view", "window: " + view, {{"page", state.pageView}, {"currentPage", state.currentPage}});
    return 0;
}

int Runner::Close(const json& spec) {
    const auto document = Named(spec["close"]);
    if (!document) return Fail("no open document " + Quoted(spec["close"]));
    simhost::Host::Get().CloseDocument(*document);
    return 0;
}

int Runner::Save(const json& spec) {
    const auto document = Named(spec["save"]);
    if (!document) return Fail("no open document " + Quoted(spec["save"]));
    const std::string to = spec["to"];
    if (!simhost::SaveScoreFile(*document, Path(to))) return Fail(to + ": cannot be written");
    trace_.Emit("saved", "saved " + NameOf(*document) + " to " + to, {{"document", NameOf(*document)}, {"file", to}});
    return 0;
}

// The caller supplies the position a point has without "pos": 0 for a start and kEndOfMeasure for
// an end. Measures 2 to 3 given without positions thus run from the beginning of 2 to the end of
// 3.
EMUSICPOINT Point(const json& point, int32_t defaultPos) {
    EMUSICPOINT at{};
    at.iuList = point.value("list", uint16_t(0));
    at.slot = point["slot"].get<int16_t>();
    at.meas = point["measure"].get<int16_t>();
    const json pos = point.value("pos", json(defaultPos));
    at.pos = pos == "end" ? kEndOfMeasure : pos.get<int32_t>();
    return at;
}

int Runner::Select(const json& spec) {
    simhost::Host& host = simhost::Host::Get();
    const int16_t document = Current();
    if (!document) return Fail("no document is open");
    const json& value = spec["select"];
    EREGION region = host.WholeDocumentRegion(document);
    if (value.is_object()) region = {Point(value["start"], 0), Point(value["end"], kEndOfMeasure)};
    if (!host.SetSelection(document, value.is_null() ? nullptr : &region)) return Fail("the selection cannot be set");
    const std::string selection = SelectionText(document);
    trace_.Emit("selection", "selection: " + selection, {{"selection", selection}});
    return 0;
}

int Runner::Unit(const json& spec) {
    const int16_t document = Current();
    if (!document) return Fail("no document is open");
    if (!simhost::Dialogs::Get().SetMeasurementUnit(document, Units().at(spec["unit"])))
        return Fail("the unit cannot be set");
    trace_.Emit("unit", "unit: " + spec["unit"].get<std::string>(), {{"unit", spec["unit"]}});
    return 0;
}

int Runner::Keys(const json& spec) {
    // The list replaces the earlier one, so the later of two "keys" steps before a menu choice
    // wins, and an empty list lets all keys go.
    keys_ = spec["keys"];
    std::string keys;
    for (const auto& key : keys_)
        keys += (keys.empty() ? "" : ", ") + key.get<std::string>();
    trace_.Emit("keys", "held for the next menu choice: " + (keys.empty() ? std::string("no key") : keys),
                {{"keys", keys_}});
    return 0;
}

int Runner::FailNext(const json& spec) {
    uint32_t tag = 0;
    // The result is not tested because CheckValue has already parsed the same text. tag stays 0
    // when the step names none, and a call of 0 means every call.
    if (spec.contains("tag")) simhost::ParseTagText(spec["tag"], tag);
    const Fault fault{spec["fail"], tag, spec.value("call", 0)};
    // Faults pile up until a step reaches PluginStep, so several "fail" steps in a row all apply
    // to the same plug-in step.
    faults_.push_back(fault);
    trace_.Emit("fail",
                "the next plug-in step sees " + fault.function + " fail" +
                    (fault.call ? " at call " + std::to_string(fault.call) : std::string(" at every call")) +
                    (tag ? " for " + simhost::TagText(tag) + " records" : std::string()),
                {{"function", fault.function}, {"call", fault.call}, {"tag", tag ? simhost::TagText(tag) : ""}});
    return 0;
}

// Sets both the event modifiers and the key-down states, so that shift and option read the same
// whichever of the two is asked; command is set as a key state only.
void Runner::HoldKeys(bool option, bool shift, bool command) {
    platform::keys::SetEventModifiers(shift, option);
    platform::keys::SetKeyDown(platform::keys::kShiftKeyCode, shift);
    platform::keys::SetKeyDown(platform::keys::kOptionKeyCode, option);
    platform::keys::SetKeyDown(kCommandKeyCode, command);
}

int Runner::Menu(const Session::Step& step) {
    const std::string text = step.spec["menu"];
    const std::u16string title = platform::text::Utf8ToUtf16(text).value_or(u"");
    const std::optional<simhost::MenuItemState> state = simhost::MenuItemStateOf(title);
    // An unknown item ends the session with its own status, while a disabled one further down is
    // told as an outcome and the session goes on.
    if (!state) {
        const std::string line = UnknownItemLine(text);
        trace_.Emit("unknown-item", line, {{"item", text}});
        return kExitUnknownItem;
    }
    // The keys are taken out of keys_ before the enabled test, so a disabled item uses them up
    // too. Faults are different: they stay pending, since only PluginStep takes them.
    const json keys = std::exchange(keys_, json::array());
    const auto held = [&keys](const char* key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    if (!state->enabled) {
        const std::string why = DisabledReason(*state);
        trace_.Emit("nothing-changed", "nothing changed: " + Quoted(text) + " is disabled: " + why,
                    {{"why", "disabled"}, {"item", text}, {"reason", why}});
        return 0;
    }
    return PluginStep(step, [&] {
        HoldKeys(held("option"), held("shift"), held("command"));
        const std::optional<int16_t> result = simhost::PerformMenuItem(title);
        // The keys are let go right after the choice, so the user actions that PluginStep runs
        // next do not see them held.
        HoldKeys(false, false, false);
        if (result) trace_.Emit("result", "result " + std::to_string(*result), {{"result", *result}});
        return 0;
    });
}

// There is nothing to run here: ReadStep made the "act" list the step's user actions, and
// PluginStep calls RunModelessActions for them once this empty function has returned.
int Runner::Act(const Session::Step& step) {
    return PluginStep(step, [] { return 0; });
}

int Runner::CloseWindow(const Session::Step& step) {
    const int16_t id = step.spec["close-window"].get<int16_t>();
    // The window is looked up inside the callback so that a failure passes through PluginStep too,
    // which clears the faults and the unused answers before the session ends.
    return PluginStep(step, [this, id] {
        simhost::Dialogs& dialogs = simhost::Dialogs::Get();
        OpaqueCocoaWindow* window = dialogs.FindWindow(id);
        if (!window) return Fail("no open window " + std::to_string(id));
        simhost::UserAction close;
        close.kind = simhost::UserAction::Kind::Close;
        dialogs.Perform(window, close);
        return 0;
    });
}

int Runner::PluginStep(const Session::Step& step, const std::function<int()>& run) {
    simhost::Host& host = simhost::Host::Get();
    // The snapshots must be taken before run, as ReportChanges tells differences against them. A
    // document that the step itself opens has no snapshot and is not reported.
    std::map<int16_t, json> before;
    for (int16_t document : host.Documents())
        before[document] = simhost::SaveScore(document);
    // The exchange empties faults_ at once, so a fault serves one plug-in step, and ClearFaults
    // after the run keeps one that was not hit from reaching later steps.
    for (const Fault& fault : std::exchange(faults_, {}))
        host.FailCall(fault.function, fault.tag, fault.call);
    // A question answered from these is never shown: the trace says which answers were in force.
    for (const auto& [question, answer] : step.answers.questions)
        trace_.Emit("remembered",
                    "remembered for this step: question " + std::to_string(question) + " answered " +
                        std::to_string(answer),
                    {{"question", question}, {"answer", answer}});
    // The host's lists may hold calls from earlier steps, so only the growth since these sizes
    // tells what this step used. With 3 alerts before, 5 after and 3 answers given, 2 were used
    // and 1 is left.
    const size_t alertsBefore = host.Alerts().size();
    const size_t pickersBefore = host.PickerCalls().size();
    const size_t fontsBefore = simhost::DocumentServices::Get().FontDialogCalls().size();
    int status = 0;
    size_t actionsLeft = 0;
    {
        // The answers stay in force for run and for the modeless actions after it, and the end of
        // the block drops them before the report. The modeless actions are run even when run has
        // failed.
        const ScopedAnswers scoped(step.answers);
        status = run();
        actionsLeft = scoped.RunModelessActions();
    }
    host.ClearFaults();
    ReportUnused(step, alertsBefore, pickersBefore, fontsBefore, actionsLeft);
    if (status == 0) ReportChanges(before);
    return status;
}

void Runner::ReportUnused(const Session::Step& step, size_t alertsBefore, size_t pickersBefore, size_t fontsBefore,
                          size_t actionsLeft) {
    simhost::Host& host = simhost::Host::Get();
    // A step may show more alerts than it has answers for; the unsigned difference would then wrap
    // to a huge count, so it stops at 0.
    const auto left = [](size_t given, size_t used) { return given > used ? given - used : 0; };
    const size_t counts[] = {
        actionsLeft,
        left(step.answers.alerts.size(), host.Alerts().size() - alertsBefore),
        left(step.answers.pickers.size(), host.PickerCalls().size() - pickersBefore),
        left(step.answers.fonts.size(), simhost::DocumentServices::Get().FontDialogCalls().size() - fontsBefore),
    };
    // The order is that of counts: the loop pairs the two by index, so an entry added to one needs
    // its partner in the other.
    const char* what[] = {"user actions", "alert answers", "picker answers", "font answers"};
    for (size_t i = 0; i < std::size(counts); ++i) {
        if (counts[i] == 0) continue;
        trace_.Emit("unused", "unused: " + std::to_string(counts[i]) + " " + what[i],
                    {{"what", what[i]}, {"count", counts[i]}});
    }
    // What this step did not use is not for the next one.
    simhost::Dialogs::Get().User().Clear();
    host.ScriptAlertAnswers({});
    host.ScriptPickerAnswers({});
    simhost::DocumentServices::Get().DropFontDialogAnswers();
}

void Runner::ReportChanges(const std::map<int16_t, json>& before) {
    bool changed = false;
    for (const auto& [document, was] : before) {
        if (!simhost::Host::Get().IsOpen(document)) continue;
        std::ostringstream lines;
        // The hostsim:: qualifier is needed: inside the class the plain name finds this member
        // function, which hides the free one. The free function writes its findings as text, which
        // the loop below splits and passes on line by line.
        const ChangeCounts counts = hostsim::ReportChanges(was, simhost::SaveScore(document), lines);
        if (counts == ChangeCounts{}) continue;
        changed = true;
        std::istringstream read(lines.str());
        const std::string name = NameOf(document);
        for (std::string line; std::getline(read, line);) {
            // The change list's last line counts what changed in this document (no time: a step
            // may run more than a command).
            if (line.rfind("summary: ", 0) == 0) {
                // Both prefixes, "summary: " and "changed: ", are 9 characters long, hence the
                // substr(9) here and below.
                trace_.Emit("summary", "summary " + name + ": " + line.substr(9),
                            {{"document", name},
                             {"added", counts.added},
                             {"removed", counts.removed},
                             {"changed", counts.changed}});
                continue;
            }
            const std::string change = line.rfind("changed: ", 0) == 0 ? line.substr(9) : line;
            trace_.Emit("changed", "changed " + name + ": " + change, {{"document", name}, {"change", change}});
        }
    }
    if (changed) return;
    const std::string why = WhyNothingChanged();
    trace_.Emit("nothing-changed", "nothing changed: " + why, {{"why", why}});
}

// The first reason that applies wins: a cancel, an alert, commands the host ran, an edit committed
// without change, and last the state of the document and its selection. A step that both showed an
// alert and was cancelled is told as cancelled, with the alert named after it.
std::string Runner::WhyNothingChanged() const {
    const Trace::Notes& notes = trace_.StepNotes();
    if (!notes.cancelled.empty())
        return "cancelled (" + notes.cancelled.front() + ")" + (notes.alert.empty() ? "" : " after " + notes.alert);
    if (!notes.alert.empty()) return notes.alert;
    if (!notes.commands.empty()) {
        std::string commands;
        for (const std::string& command : notes.commands)
            commands += (commands.empty() ? "" : ", ") + command;
        return "in the documents; the host ran " + commands;
    }
    if (notes.committed > 0) return "the command's edit was committed with no change";
    const int16_t document = simhost::Host::Get().CurrentDocument();
    if (!document) return "no document is open";
    if (!simhost::Host::Get().Selection(document)) return "the command changed nothing, with nothing selected";
    return "the command changed nothing";
}

} // namespace

std::optional<Session> Session::Read(const std::string& path, std::string& error) {
    std::string why;
    const std::string text = ReadFileBounded(path, why);
    // With exceptions off, bad JSON gives a discarded value instead of throwing. When the file
    // could not be read, a null value takes its place, and the tests below, guarded by why, do not
    // look inside it.
    const json file = why.empty() ? json::parse(text, nullptr, false) : json();
    if (why.empty() && (file.is_discarded() || !file.is_object() || !file.contains("steps") ||
                        !file["steps"].is_array() || file.size() != 1))
        why = "not a JSON object with a list of \"steps\"";
    if (why.empty() && file["steps"].size() > kMaxSessionSteps)
        why = "more than " + std::to_string(kMaxSessionSteps) + " steps";
    if (!why.empty()) {
        error = path + ": " + why;
        return std::nullopt;
    }
    Session session;
    // A bare file name has no parent path, so folder_ is then empty and names in the session
    // resolve against the working directory.
    session.folder_ = std::filesystem::path(path).parent_path().string();
    for (size_t i = 0; i < file["steps"].size(); ++i) {
        Step step = ReadStep(file["steps"][i], session.folder_, why);
        if (!why.empty()) {
            error = path + ": step " + std::to_string(i + 1) + ": " + why;
            return std::nullopt;
        }
        session.steps_.push_back(std::move(step));
    }
    return session;
}

int Session::Run(std::ostream& out, std::ostream* json) {
    Runner runner(folder_, out, json);
    for (size_t i = 0; i < steps_.size(); ++i)
        if (const int status = runner.Run(int(i + 1), steps_[i])) return status;
    return 0;
}

} // namespace hostsim
