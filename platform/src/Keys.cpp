// Modifier keys: the modifiers of the current event and the keys held down right now.
#include "platform/keys.h"

#include <set>

namespace platform::keys {
namespace {

struct KeyState {
    bool shift = false;
    bool option = false;
    std::set<int> down; // key codes held down
};

KeyState& State() {
    static KeyState state;
    return state;
}

} // namespace

void SetEventModifiers(bool shift, bool option) {
    State().shift = shift;
    State().option = option;
}

bool EventShift() {
    return State().shift;
}
bool EventOption() {
    return State().option;
}

void SetKeyDown(int keyCode, bool down) {
    if (down) {
        State().down.insert(keyCode);
    } else {
        State().down.erase(keyCode);
    }
}

bool KeyDownRealtime(int keyCode) {
    return State().down.count(keyCode) != 0;
}

void ResetForTesting() {
    State() = KeyState{};
}

} // namespace platform::keys
