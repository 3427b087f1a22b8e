/*
 * Turns the host's events into the lines of a session's trace, each as text and, when asked, as a
 * JSON object too. The constructor registers an observer with the host and the destructor takes it
 * away, so events reach OnEvent only while a Trace lives. OnEvent hands an event to the handler of
 * its kind, which builds the wording and passes it to Emit. The handlers also note what was
 * cancelled, shown or committed; BeginStep clears those notes, so it must be called before the
 * step's work starts.
 */
#include "Trace.h"

#include "host/music_spacing.h"
#include "host/tags.h"
#include "platform/text.h"
#include "platform/view.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace hostsim {

namespace {

using simhost::HostEvent;

std::string PickerKind(int16_t kind) {
    switch (kind) {
    case 1:
        return "articulation";
    case 3:
        return "shape";
    case 5:
        return "expression";
    default:
        return "kind " + std::to_string(kind);
    }
}

// The text of a dialog item ("" when the dialog lacks it).
std::string ItemText(OpaqueCocoaWindow* window, int16_t item) {
    const platform::ui::View* view = simhost::Dialogs::Get().Item(window, item);
    return view ? Utf8(platform::ui::ViewTitle(view)) : std::string();
}

// Sets caption only when an item closed the dialog: item 1 titled OK gives item 1 "OK". Each other
// way out leaves caption empty, and DialogClosed relies on that when it picks between the caption
// and these words.
std::string ClosedBy(const HostEvent& event, std::string& caption) {
    switch (event.how) {
    case HostEvent::Closed::CloseBox:
        return "close box";
    case HostEvent::Closed::Escape:
        return "escape";
    case HostEvent::Closed::WantOfAction:
        return "cancelled for want of an action";
    case HostEvent::Closed::Handler:
        break;
    }
    if (event.value == 0) return "by the plug-in";
    caption = ItemText(event.window, int16_t(event.value));
    return "item " + std::to_string(event.value) + " " + Quoted(caption);
}

// The match is exact and case-sensitive: "No" counts, "no" or "No thanks" does not. It tells a
// declined modal dialog from a confirmed one when both were closed by a button.
bool IsCancelCaption(const std::string& caption) {
    return caption == "Cancel" || caption == "No";
}

// Button sets of host alerts that ask the user (the others only tell).
constexpr int16_t kOkCancelAlert = 1;
constexpr int16_t kYesNoAlert = 4;

bool AlertAsks(int16_t buttons) {
    return buttons == kOkCancelAlert || buttons == kYesNoAlert;
}

// The button an answer of a host alert that asks stands for; empty for an alert with only OK and
// for an answer that is none of its buttons.
std::string AlertButton(int16_t buttons, int32_t answer) {
    // An answer number has a meaning only together with its button set: 1 is OK in set 1 but gives
    // an empty text in set 4, where 6 is Yes and 7 is No.
    if (buttons == kYesNoAlert) return answer == 6 ? "Yes" : answer == 7 ? "No" : "";
    if (buttons == kOkCancelAlert) return answer == 1 ? "OK" : answer == 2 ? "Cancel" : "";
    return {};
}

// The host's note-spacing command spaces the selected measures with the music-spacing options the
// current view sees as it runs; plug-ins set those options just before, so they belong to the line.
constexpr uint32_t kNoteSpacingCommand = MakeTag("MSpN");

// " (note spacing of measures F-L: ...)" for the note-spacing command run on a document with a
// selection; empty for any other command.
std::string NoteSpacingText(const HostEvent& event, nlohmann::json& fields) {
    // Each early return leaves fields untouched, so the JSON object gets a "spacing" entry exactly
    // when the text line gets its bracketed part.
    if (event.code != kNoteSpacingCommand || !event.document) return {};
    const simhost::Host& host = simhost::Host::Get();
    const auto selection = host.Selection(event.document);
    if (!selection) return {};
    const auto bytes = host.GetRecordInView(event.document, host.CurrentPart(event.document), tag::MusicSpacingPrefs,
                                            EDataID{{0, 0, 0, 0}});
    if (!bytes) return {};
    EDTMusicSpacingPrefs spacing{};
    // Copies the smaller of the two sizes: a longer record is cut at the struct's end, and a
    // shorter one leaves the remaining fields at the zeros set above.
    std::memcpy(&spacing, bytes->data(), std::min(bytes->size(), sizeof spacing));
    // The record is packed to 2 bytes: its 32-bit fields are read into values here, never bound
    // by reference (as the JSON initializer would), since they may sit at an odd address.
    const int32_t duration = spacing.referenceDuration, width = spacing.referenceWidth, factor = spacing.scaling;
    const int16_t mode = spacing.mode;
    const bool ignoreGrace = spacing.ignoreGraceNotes == 1;
    const int16_t first = selection->start.meas, last = selection->end.meas;
    char scaling[32];
    // The stored factor counts ten-thousandths, and %g drops trailing zeros: 16180 is printed as
    // 1.618 and 10000 as 1. The JSON field keeps the stored integer.
    std::snprintf(scaling, sizeof scaling, "%g", factor / 10000.0);
    fields["spacing"] = {{"firstMeasure", first},          {"lastMeasure", last}, {"referenceDuration", duration},
                         {"referenceWidth", width},        {"scaling", factor},   {"mode", mode},
                         {"ignoreGraceNotes", ignoreGrace}};
    return " (note spacing of measures " + std::to_string(first) + "-" + std::to_string(last) +
           ": reference duration " + std::to_string(duration) + " EDU, reference width " + std::to_string(width) +
           " EVPU, scaling " + scaling + ", mode " + std::to_string(mode) + ", grace notes " +
           (ignoreGrace ? "ignored" : "spaced") + ")";
}

} // namespace

std::string SelectionText(int16_t document) {
    const auto selection = simhost::Host::Get().Selection(document);
    if (!selection) return "no selection";
    const auto point = [](const EMUSICPOINT& at) {
        return "slot " + std::to_string(at.slot) + " measure " + std::to_string(at.meas);
    };
    return point(selection->start) + " .. " + point(selection->end);
}

std::string Utf8(const std::u16string& text) {
    return platform::text::Utf16ToUtf8(text).value_or("?");
}

// A quote or backslash gets a backslash in front, and a line break becomes a backslash and the
// letter n, so that an alert text of several lines stays on one trace line.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Both lambdas hold this, so a Trace must stay where it was built. Members are built in the order
// of the class: progress_, declared last, comes after the streams and notes_ its callback uses,
// and is destroyed before them.
Trace::Trace(std::ostream& out, std::ostream* json, std::function<std::string(int16_t)> documentName)
    : out_(out), json_(json), documentName_(std::move(documentName)), progress_([this](const std::string& line) {
          // The user stopped the long work: the step's edits are rolled back for that reason.
          if (line.ends_with(" cancelled")) notes_.cancelled.push_back("progress cancelled");
          // The JSON field drops the first nine characters, the length of "progress " with its
          // space. A line must have at least nine, since substr throws when its start lies past
          // the end.
          Emit("progress", line, {{"bar", line.substr(9)}});
      }) {
    simhost::SetHostEventObserver([this](const HostEvent& event) { OnEvent(event); });
}

// The observer is removed before any member is destroyed, so no later event can call into a dead
// Trace.
Trace::~Trace() {
    simhost::SetHostEventObserver(nullptr);
}

// The number is kept in step_ because Emit stamps it on the JSON lines that follow. questions_ is
// not cleared, so a question still open keeps its entry into the next step.
void Trace::BeginStep(int number, const std::string& verb, const std::string& what) {
    step_ = number;
    notes_ = {};
    out_ << "step " << number << ": " << verb << (what.empty() ? "" : " " + what) << "\n";
    if (json_)
        *json_ << nlohmann::json{{"step", number}, {"event", "step"}, {"verb", verb}, {"what", what}}.dump() << "\n";
    out_.flush();
}

// fields is passed by value, so the two keys can be added here; they replace a "step" or "event"
// entry given by the caller. Flushing after each event puts its line out even if the next plug-in
// call ends the process.
void Trace::Emit(const std::string& event, const std::string& line, nlohmann::json fields) {
    out_ << "  " << line << "\n";
    out_.flush();
    if (!json_) return;
    fields["step"] = step_;
    fields["event"] = event;
    *json_ << fields.dump() << "\n";
    json_->flush();
}

void Trace::OnEvent(const HostEvent& event) {
    switch (event.kind) {
    case HostEvent::Kind::DialogShown:
        return DialogShown(event);
    case HostEvent::Kind::DialogClosed:
        return DialogClosed(event);
    case HostEvent::Kind::Alert:
        return Alert(event);
    case HostEvent::Kind::Picker:
        return Picker(event);
    case HostEvent::Kind::FontDialog:
        return FontDialog(event);
    case HostEvent::Kind::SavePanel:
        return SavePanel(event);
    case HostEvent::Kind::MenuCommand:
        return MenuCommand(event);
    case HostEvent::Kind::UndoStep:
        return UndoStep(event);
    }
}

void Trace::DialogShown(const HostEvent& event) {
    // The question dialog is told by its text, not its title. Item 2 is the second button: when it
    // is missing or hidden the user can only confirm, so the trace calls the dialog a message.
    if (event.id == kQuestionDialog) {
        const platform::ui::View* second = simhost::Dialogs::Get().Item(event.window, 2);
        const Question question{second && !platform::ui::ViewHidden(second) ? "question" : "message",
                                ItemText(event.window, 3)};
        // Kept by window until the close event, so the answer is told with the kind and text the
        // dialog had when it opened.
        questions_[event.window] = question;
        notes_.alert = question.kind + " shown: " + Quoted(question.text);
        Emit(question.kind + "-shown", question.kind + " " + Quoted(question.text),
             {{"dialog", event.id}, {"text", question.text}});
        return;
    }
    const std::string title = Utf8(event.text);
    Emit("dialog-opened",
         "dialog " + std::to_string(event.id) + " " + Quoted(title) + " opened" +
             (event.modal ? " (modal)" : " (modeless)"),
         {{"dialog", event.id}, {"title", title}, {"modal", event.modal}});
}

// A window found in questions_ is told as an answered question, any other as a closed dialog. Both
// branches note a cancel, so a modal question answered No counts just like a modal dialog left
// with Escape.
void Trace::DialogClosed(const HostEvent& event) {
    std::string caption;
    const std::string how = ClosedBy(event, caption);
    // Closing a modeless window is no cancel: it stays open between commands and is closed when done.
    const bool cancelled = event.modal && (event.how != HostEvent::Closed::Handler || IsCancelCaption(caption));
    const auto question = questions_.find(event.window);
    if (question != questions_.end()) {
        // Copied before the erase, which destroys the map's entry and would leave a reference to
        // it dangling.
        const Question asked = question->second;
        questions_.erase(question);
        const platform::ui::View* box = simhost::Dialogs::Get().Item(event.window, 4);
        const bool remembered = box && platform::ui::ControlIntValue(box) == 1;
        // A button gives its caption, such as Yes; a close without one falls back to words such as
        // "escape".
        const std::string answer = caption.empty() ? how : caption;
        if (cancelled) notes_.cancelled.push_back(asked.kind + " answered " + answer);
        Emit(asked.kind + "-answered",
             asked.kind + " " + Quoted(asked.text) + " answered " + answer +
                 " (don't show again: " + (remembered ? "on" : "off") + ")",
             {{"dialog", event.id}, {"text", asked.text}, {"answer", answer}, {"dontShowAgain", remembered}});
        return;
    }
    const std::string title = Utf8(event.text);
    if (cancelled) notes_.cancelled.push_back("dialog " + std::to_string(event.id) + " closed: " + how);
    Emit("dialog-closed", "dialog " + std::to_string(event.id) + " " + Quoted(title) + " closed: " + how,
         {{"dialog", event.id}, {"title", title}, {"item", event.value}, {"caption", caption}, {"how", how}});
}

void Trace::Alert(const HostEvent& event) {
    const std::string text = Utf8(event.text);
    const std::vector<simhost::AlertRecord>& alerts = simhost::Host::Get().Alerts();
    // The button set comes from the newest entry of the host's alert list, so the host must record
    // an alert before it sends the event. With an empty list the set is 0, and the alert is told
    // as an error without a button name.
    const int16_t buttons = alerts.empty() ? 0 : alerts.back().type;
    const std::string button = AlertButton(buttons, event.value);
    nlohmann::json fields = {{"text", text}, {"answer", event.value}};
    notes_.alert = (AlertAsks(buttons) ? "question shown: " : "error shown: ") + Quoted(text);
    // No and Cancel decline what the alert offered.
    if (button == "No" || button == "Cancel") notes_.cancelled.push_back("alert answered " + button);
    if (!button.empty()) fields["button"] = button;
    Emit("alert",
         "alert " + Quoted(text) + " answered " + std::to_string(event.value) +
             (button.empty() ? "" : " (" + button + ")"),
         std::move(fields));
}

void Trace::Picker(const HostEvent& event) {
    const std::string kind = PickerKind(event.id);
    const std::string line = "picker " + kind + " (was " + std::to_string(event.code) + ") ";
    if (!event.ok) notes_.cancelled.push_back(kind + " picker cancelled");
    Emit("picker", line + (event.ok ? "answered " + std::to_string(event.value) : "cancelled"),
         {{"kind", kind}, {"was", event.code}, {"ok", event.ok}, {"id", event.value}});
}

void Trace::FontDialog(const HostEvent& event) {
    const std::string title = Utf8(event.text);
    const std::string name = Utf8(event.name);
    if (!event.ok) notes_.cancelled.push_back("font dialog cancelled");
    Emit("font-dialog",
         "font dialog " + Quoted(title) +
             (event.ok ? " answered " + (name.empty() ? std::string("(same font)") : name) + " " +
                             std::to_string(event.value) + " effects " + std::to_string(event.code)
                       : " cancelled"),
         {{"title", title}, {"ok", event.ok}, {"font", name}, {"size", event.value}, {"effects", event.code}});
}

void Trace::SavePanel(const HostEvent& event) {
    const std::string path = Utf8(event.text);
    if (!event.ok) notes_.cancelled.push_back("save panel cancelled");
    Emit("save-panel", event.ok ? "save panel answered " + Quoted(path) : "save panel cancelled",
         {{"ok", event.ok}, {"path", path}});
}

void Trace::MenuCommand(const HostEvent& event) {
    const std::string document = event.document ? documentName_(event.document) : "no document";
    const std::string selection = event.document ? SelectionText(event.document) : "";
    // Host commands are four-character codes; one that is not printable shows as its number.
    const std::string code = simhost::TagText(event.code);
    // A backslash in the tag text marks a character that cannot be printed, so the line and the
    // notes use the number instead. The JSON object gets both forms.
    const std::string name = code.find('\\') == std::string::npos ? Quoted(code) : std::to_string(event.code);
    notes_.commands.push_back(name);
    nlohmann::json fields = {{"command", event.code}, {"code", code}, {"document", document}, {"selection", selection}};
    // Must come before the Emit call, which moves fields away, as it may add the spacing entry to
    // them.
    const std::string spacing = NoteSpacingText(event, fields);
    Emit("host-command",
         "host command " + name + " on " + document + (selection.empty() ? "" : ": " + selection) + spacing,
         std::move(fields));
}

// Only a committed undo step is counted. A cancelled one is noted with its name and document, so
// one session step can have both a count and a cancel.
void Trace::UndoStep(const HostEvent& event) {
    const std::string document = documentName_(event.document);
    const std::string name = Utf8(event.text);
    if (event.ok)
        ++notes_.committed;
    else
        notes_.cancelled.push_back("undo " + Quoted(name) + " cancelled in " + document);
    Emit("undo", "undo " + document + " " + Quoted(name) + (event.ok ? " committed" : " cancelled"),
         {{"document", document}, {"name", name}, {"committed", event.ok}});
}

} // namespace hostsim
