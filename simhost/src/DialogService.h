// The dialog service's state behind simhost::Dialogs, shared by the service's sources.
#pragma once

#include "host/dialogs.h"
#include "platform/timer.h"
#include "simhost/Dialogs.h"
#include "simhost/Events.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

// One dialog from FX_Dialog until its kDestroy message.
struct OpenDialog {
    OpaqueCocoaWindow* handle = nullptr; // the platform window, as bundles hold it
    platform::ui::Window* window = nullptr;
    int16_t id = 0; // resource id
    FF_DialogHandlerProc handler = nullptr;
    void* data = nullptr;
    bool modal = false;
    std::map<int16_t, platform::ui::View*> items; // by item number
    std::map<int16_t, ItemKind> kinds;
    std::map<int32_t, platform::timer::TimerId> timers; // host timer id -> platform timer
    int16_t focus = 0;
    bool ended = false;     // FX_EndDialog was called (or the host ended it)
    bool destroyed = false; // kDestroy has been sent
    bool loopRunning = false;
    int dispatching = 0;                                // handler calls running for this dialog
    int16_t pressed = 0;                                // the last button the user pressed; 0: none
    HostEvent::Closed how = HostEvent::Closed::Handler; // what closed it, as the trace tells
};

struct Dialogs::State {
    std::vector<std::unique_ptr<OpenDialog>> open; // oldest first
    std::vector<OpenDialog*> modalLoops;           // running modal loops, innermost last
    std::vector<DialogMessage> messages;
    std::vector<std::string> log;

    OpenDialog* Find(const OpaqueCocoaWindow* window);
    void Note(std::string line) { log.push_back(std::move(line)); }
};

// The service's operations for the host functions (DialogService.cpp).
namespace dialogs {

// Shows a dialog (FX_Dialog).
bool Show(int16_t resourceID, FF_DialogHandlerProc handler, OpaqueCocoaWindow* parent, twobyte flags, void* data);
// Sends a message to the dialog's handler, logged in Messages().
tbool Send(OpenDialog& dialog, unsigned message, long wParam, long lParam);
// Ends a dialog (FX_EndDialog); the window goes when no handler call of it is running.
void End(OpenDialog& dialog);
// Destroys an ended dialog unless a handler call or its modal loop still runs.
void Settle(OpenDialog& dialog);
// The open dialog of a handle for a host call; reports misuse for a handle that is not one.
OpenDialog* Require(std::string_view function, OpaqueCocoaWindow* window);
// The item's view of an open dialog; null when the dialog lacks the item.
platform::ui::View* ItemView(OpenDialog& dialog, int16_t item);
// The current document's measurement unit.
int16_t CurrentUnit();
// Lets the scripted user answer the platform's save panel (SavePanel.cpp).
void InstallSavePanel();

} // namespace dialogs

} // namespace simhost
