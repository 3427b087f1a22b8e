// The trace of a hostsim session: what happened, printed as it happens, one line per event under
// the step it belongs to, and the same events as JSON lines when asked. It watches the host's
// events (dialogs and windows, questions, alerts, pickers, the font dialog, save panels, host menu
// commands, undo steps) and the progress of long edits.
#pragma once

#include "Progress.h"

#include "simhost/Events.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace hostsim {

// The dialog the plug-ins ask their Yes/No and OK/Cancel questions in: the text is item 3, the
// "don't show again" box item 4.
inline constexpr int16_t kQuestionDialog = 20001;

class Trace {
public:
    // documentName names a document by id in the lines (the session's names).
    Trace(std::ostream& out, std::ostream* json, std::function<std::string(int16_t)> documentName);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Opens a step: "step <n>: <verb> <what>"; forgets what the previous step noted.
    void BeginStep(int number, const std::string& verb, const std::string& what);
    // One event of the current step: line is printed indented; fields (with "step" and "event"
    // added) go to the JSON lines.
    void Emit(const std::string& event, const std::string& line, nlohmann::json fields = nlohmann::json::object());

    // What the current step showed, for telling why it changed nothing.
    struct Notes {
        std::vector<std::string> cancelled; // dialogs and edits cancelled, as told
        std::string alert;                  // the last alert, message or question shown: "<kind> shown: <text>"
        int committed = 0;                  // undo steps committed
        std::vector<std::string> commands;  // host commands run
    };
    const Notes& StepNotes() const { return notes_; }
    std::string DocumentName(int16_t document) const { return documentName_(document); }

private:
    void OnEvent(const simhost::HostEvent& event);
    void DialogShown(const simhost::HostEvent& event);
    void DialogClosed(const simhost::HostEvent& event);
    void Alert(const simhost::HostEvent& event);
    void Picker(const simhost::HostEvent& event);
    void FontDialog(const simhost::HostEvent& event);
    void SavePanel(const simhost::HostEvent& event);
    void MenuCommand(const simhost::HostEvent& event);
    void UndoStep(const simhost::HostEvent& event);

    std::ostream& out_;
    std::ostream* json_;
    std::function<std::string(int16_t)> documentName_;
    int step_ = 0;
    Notes notes_;
    struct Question {
        std::string kind; // "question", or "message" when it has no second button
        std::string text;
    };
    std::map<const void*, Question> questions_; // open question dialogs
    ScopedProgressBar progress_;
};

// The document's selection: "slot S measure M .. slot S measure M", or "no selection".
std::string SelectionText(int16_t document);
// UTF-16 text as UTF-8 ("?" when it is not valid).
std::string Utf8(const std::u16string& text);
// A text in double quotes, with quotes and backslashes escaped.
std::string Quoted(const std::string& text);

} // namespace hostsim
