// What the simulated host tells an observer as it happens: dialogs and windows shown and closed,
// alerts and their answers, pickers, the font dialog, save panels, host menu commands a plug-in
// runs and the undo steps of documents, committed or cancelled. The command-line host prints them
// as its trace; tests may watch them. One observer at a time; the host's reset keeps it.
#pragma once

#include "host/types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace simhost {

struct HostEvent {
    enum class Kind {
        DialogShown,  // id, text = title, modal, window (its handler has initialized it)
        DialogClosed, // id, text = title, value = the last button pressed (0: none), how, window
        Alert,        // text, value = the answer
        Picker,       // id = the picker's kind, code = the id it started from, ok, value = the chosen id
        FontDialog,   // text = title, ok, name = the font chosen, value = size, code = effects
        SavePanel,    // ok, text = the path chosen
        MenuCommand,  // code
        UndoStep,     // document, text = the edit's name, ok = committed (false: cancelled)
    };
    // How a dialog was closed.
    enum class Closed { Handler, CloseBox, Escape, WantOfAction };

    explicit HostEvent(Kind what) : kind(what) {}

    Kind kind;
    int16_t document = 0; // the current document when it happened (UndoStep: the edit's document)
    int16_t id = 0;
    uint32_t code = 0;
    int32_t value = 0;
    bool ok = true;
    bool modal = false;
    Closed how = Closed::Handler;
    std::u16string text;
    std::u16string name;
    OpaqueCocoaWindow* window = nullptr;
};

using HostEventObserver = std::function<void(const HostEvent&)>;
// Replaces the observer (an empty function removes it).
void SetHostEventObserver(HostEventObserver observer);
// For the host's own sources: tells the observer, when there is one.
void NotifyHostEvent(const HostEvent& event);

} // namespace simhost
