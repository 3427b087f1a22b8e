// Modifier keys: the state recorded with the current event, and the real-time state of keys by
// key code (56 Shift, 58 Option). Tests and tools set both.
#pragma once

namespace platform::keys {

constexpr int kShiftKeyCode = 56;
constexpr int kOptionKeyCode = 58;

void SetEventModifiers(bool shift, bool option);
bool EventShift();
bool EventOption();

void SetKeyDown(int keyCode, bool down);
bool KeyDownRealtime(int keyCode);

void ResetForTesting();

} // namespace platform::keys
