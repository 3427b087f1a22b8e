// The save panel as the scripted user answers it: a "save" action at the front of the queue
// chooses its path; an "escape" or "close" not meant for a particular dialog cancels it; anything
// else (or nothing) leaves the queue alone and the panel is cancelled, as a person who walked
// away would.
#include "DialogService.h"

#include "platform/savepanel.h"
#include "platform/text.h"
#include "simhost/Events.h"

namespace simhost {

namespace {

using Kind = UserAction::Kind;

std::string Utf8(const std::u16string& text) {
    return platform::text::Utf16ToUtf8(text).value_or("?");
}

bool Cancels(const UserAction& action) {
    return action.dialog == 0 && (action.kind == Kind::Escape || action.kind == Kind::Close);
}

std::optional<std::u16string> Answer(const platform::savepanel::Request& request) {
    Dialogs& service = Dialogs::Get();
    ScriptedUser& user = service.User();
    const UserAction* front = user.Front();
    const std::string name = "save panel for \"" + Utf8(request.name) + "\"";
    if (front && front->kind == Kind::Save) {
        std::u16string path = user.Take()->text;
        service.Internal().Note(name + ": saved as \"" + Utf8(path) + "\"");
        HostEvent event(HostEvent::Kind::SavePanel);
        event.text = path;
        NotifyHostEvent(event);
        return path;
    }
    if (front && Cancels(*front)) {
        user.Take();
        service.Internal().Note(name + ": cancelled");
    } else {
        service.Internal().Note(name + ": no scripted answer; cancelled");
    }
    HostEvent event(HostEvent::Kind::SavePanel);
    event.ok = false;
    NotifyHostEvent(event);
    return std::nullopt;
}

} // namespace

namespace dialogs {

void InstallSavePanel() {
    platform::savepanel::SetAnswerer(Answer);
}

} // namespace dialogs

} // namespace simhost
