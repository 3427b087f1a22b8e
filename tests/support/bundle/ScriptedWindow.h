// The scripted user's hands on a plug-in window in the bundle tests: what it does to the window's
// items (press, check, type, choose, a timer tick) and what the items show.
#pragma once

#include "platform/view.h"
#include "simhost/Dialogs.h"

#include <cstdint>
#include <string>
#include <utility>

namespace scripted_window {

// Does one user action on item of window; false when the host refused it.
inline bool Do(OpaqueCocoaWindow* window, simhost::UserAction::Kind kind, int16_t item, int32_t value = 0,
               std::u16string text = {}) {
    simhost::UserAction action;
    action.kind = kind;
    action.item = item;
    action.value = value;
    action.text = std::move(text);
    return simhost::Dialogs::Get().Perform(window, action);
}
inline bool Press(OpaqueCocoaWindow* window, int16_t item) {
    return Do(window, simhost::UserAction::Kind::Press, item);
}
inline bool SetCheck(OpaqueCocoaWindow* window, int16_t item, bool on) {
    return Do(window, simhost::UserAction::Kind::Check, item, on ? 1 : 0);
}
inline bool Type(OpaqueCocoaWindow* window, int16_t item, const std::u16string& text) {
    return Do(window, simhost::UserAction::Kind::Type, item, 0, text);
}
inline bool Choose(OpaqueCocoaWindow* window, int16_t item, int32_t entry) {
    return Do(window, simhost::UserAction::Kind::Choose, item, entry);
}
// One tick of the window's timer.
inline bool Tick(OpaqueCocoaWindow* window) {
    return Do(window, simhost::UserAction::Kind::Tick, 0, 1);
}

inline platform::ui::View* View(OpaqueCocoaWindow* window, int16_t item) {
    return simhost::Dialogs::Get().Item(window, item);
}
inline bool Enabled(OpaqueCocoaWindow* window, int16_t item) {
    return platform::ui::ViewEnabled(View(window, item));
}
inline int Value(OpaqueCocoaWindow* window, int16_t item) {
    return platform::ui::ControlIntValue(View(window, item));
}
inline std::u16string Title(OpaqueCocoaWindow* window, int16_t item) {
    return platform::ui::ViewTitle(View(window, item));
}

} // namespace scripted_window
