// Windows: a headless model of the application's windows with their titles, frames, visibility,
// order, key and main state, levels and class names, the window class's replaceable main-window
// test, and the application's active state. Each window owns a content view (view.h). The
// window list is process-wide, shared by every bundle; a Window* stays valid until CloseWindow.
// Every call checks its handle: one that is no live window (closed, or never one) changes nothing
// and reads as null, 0, false or empty.
#pragma once

#include "platform/geometry.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::runtime {
struct Class;
}

namespace platform::ui {

struct Window; // opaque
struct View;   // opaque

inline constexpr const char* kWindowClassName = "NSWindow";
inline constexpr const char* kCanBecomeMainSelector = "canBecomeMainWindow";

inline constexpr int kNormalWindowLevel = 0;
inline constexpr int kFloatingWindowLevel = 3;
inline constexpr int kModalPanelWindowLevel = 8;

// The title bar's height: a window's content area is its frame less this strip at the top.
inline constexpr double kTitleBarHeight = 22;

// Method types of the window class (runtime.h implementations are cast to these).
using WindowBoolMethod = bool (*)(Window* self, const char* selector);
using WindowSetBoolMethod = void (*)(Window* self, const char* selector, bool value);
// A class method that takes a window (a handler class's "addToHandlers:").
using WindowClassMethod = void (*)(runtime::Class* receiver, const char* selector, Window* window);

// Creates a hidden window of the class named className (defined as a subclass of the window class
// when no class of that name exists), with frame in screen coordinates (title bar included), the
// title, level normal, not hiding on deactivation, and an empty content view of the content size.
Window* NewWindow(std::string_view className, const Rect& frame, const std::u16string& title);
// Takes the window off the screen (it stops being key and main), drops its associated objects and
// frees it with its views. Null or a window that is gone: nothing.
void CloseWindow(Window* window);
// Whether handle is a live window; never looks through the pointer, so any handle may be asked.
bool WindowExists(const void* handle);
// Live windows, front to back (hidden windows after the visible ones, in the order they were hidden).
std::vector<Window*> Windows();

runtime::Class* WindowClass(const Window* window);
std::string WindowClassName(const Window* window);
std::u16string WindowTitle(const Window* window);
void SetWindowTitle(Window* window, const std::u16string& title);

// The frame in screen coordinates, title bar included; the content rectangle is the frame less
// the title bar (never below 0 high).
Rect WindowFrame(const Window* window);
void SetWindowFrame(Window* window, const Rect& frame); // the content view takes the new content size
Rect WindowContentRect(const Window* window);
View* WindowContentView(const Window* window);

bool WindowVisible(const Window* window);
// Shows the window and puts it in front of the others.
void OrderFront(Window* window);
// Hides the window; it stops being key and main.
void OrderOut(Window* window);
// Shows the window in front and makes it the key window; it becomes the main window too when its
// main-window test (WindowCanBecomeMain) says so. When it was not key before, posts
// notify::kWindowDidBecomeKey with the window as object.
void MakeKeyAndOrderFront(Window* window);
Window* KeyWindow();  // null when none
Window* MainWindow(); // null when none

int WindowLevel(const Window* window);
void SetWindowLevel(Window* window, int level);
bool WindowHidesOnDeactivate(const Window* window);
void SetWindowHidesOnDeactivate(Window* window, bool hides);
bool WindowIsModalPanel(const Window* window);
void SetWindowIsModalPanel(Window* window, bool modal);
// The class name of the window's delegate; empty when it has none.
std::string WindowDelegateClassName(const Window* window);
void SetWindowDelegateClassName(Window* window, const std::string& className);

// What the window class's own main-window test answers for this window (true by default; a
// panel or a window without a title bar would say false).
bool WindowAllowsMain(const Window* window);
void SetWindowAllowsMain(Window* window, bool allows);
// The main-window test as the run time dispatches it: the canBecomeMainWindow method of the
// window's class, so a replaced implementation is what answers.
bool WindowCanBecomeMain(Window* window);

// A boolean property of the window sent by name: the getter is name, the setter "set<name>:".
// Throws runtime::Exception when the window's class answers no such method.
bool WindowBoolProperty(Window* window, std::string_view name);
void SetWindowBoolProperty(Window* window, std::string_view name, bool value);

// Stand-ins for another component of the process that supplies run-time names the bundles use:
// a boolean property of every window (getter and setter on the window class, stored per window,
// false until set), and a class whose class method selector takes a window and records it.
void SupplyWindowBoolProperty(std::string_view name);
void SupplyWindowHandlerClass(std::string_view className, std::string_view selector);
// The windows handed to such a handler class, in order (windows closed since stay listed as they
// were handed, so only compare them).
std::vector<const Window*> WindowsHandedTo(std::string_view className);

// The application's active state. Deactivating hides the visible windows that hide on
// deactivation; activating shows them again. Active by default.
bool ApplicationActive();
void SetApplicationActive(bool active);

// Closes every window and forgets key, main, handed windows and the active state.
void WindowsResetForTesting();

} // namespace platform::ui
