// Windows: the process's window list with its order, key and main windows, per-window state,
// properties and handler classes supplied by name, and the application's active state.
#include "platform/window.h"

#include "UiModel.h"
#include "platform/notifications.h"
#include "platform/runtime.h"

#include <algorithm>
#include <map>
#include <set>

namespace platform::ui {

namespace {

// Only windows owns its windows; the other members hold plain pointers to them. NewWindow enters a
// window in windows, order and live together, and CloseWindow takes it out of all three. Hidden
// windows stay in order, and key and main are null when no window holds the role.
struct State {
    std::vector<std::unique_ptr<Window>> windows;
    std::set<const void*> live; // the windows above, for checks of handles that may be stale
    std::vector<Window*> order; // most recently ordered front first
    Window* key = nullptr;
    Window* main = nullptr;
    bool active = true;
    // Windows passed to each handler class, keyed by class name, in call order and with repeats.
    // CloseWindow leaves these pointers in place, so treat them as handles to compare, not to look
    // through. The transparent std::less<> lets WindowsHandedTo look up a string_view without
    // building a string.
    std::map<std::string, std::vector<const Window*>, std::less<>> handed;
};

// The state is built on the first call, so static initialisers in other sources can use it
// whatever order they run in.
State& TheState() {
    static State state;
    return state;
}

// Every accessor checks its handle first: a handle that outlived its window (or one that never
// was a window) reads as null and changes nothing, rather than being looked through.
bool Live(const Window* window) {
    return WindowExists(window);
}

void MoveToFront(Window* window) {
    auto& order = TheState().order;
    // Erasing first keeps each window in the order once; a window that is not there yet is simply
    // inserted.
    std::erase(order, window);
    order.insert(order.begin(), window);
}

void LoseKeyAndMain(const Window* window) {
    State& state = TheState();
    if (state.key == window) state.key = nullptr;
    if (state.main == window) state.main = nullptr;
}

void ResizeContent(Window* window) {
    const Rect content = WindowContentRect(window);
    // The content view's frame is relative to the window, so only the size is taken from the
    // content rectangle and the origin is zero.
    window->content->frame = {0, 0, content.width, content.height};
}

// The getter and setter installed by SupplyWindowBoolProperty; the selector names the property.
bool PropertyGetter(Window* self, const char* selector) {
    const auto found = self->boolProperties.find(selector);
    // A property that was never set on this window reads as false, and the lookup adds no entry.
    return found != self->boolProperties.end() && found->second;
}

void PropertySetter(Window* self, const char* selector, bool value) {
    std::string name(selector); // "set<name>:"
    // Drops the three letters of "set" and the final colon: "setFoo:" has 7 characters, so
    // substr(3, 3) leaves "Foo". The letter case is untouched, so the key equals the selector
    // PropertyGetter looks up.
    name = name.substr(3, name.size() - 4);
    self->boolProperties[name] = value;
}

// Installed by SupplyWindowHandlerClass. The receiver is the class itself, so the windows are
// filed under its name rather than under an instance.
void HandlerRecorder(runtime::Class* receiver, const char*, Window* window) {
    TheState().handed[runtime::ClassName(receiver)].push_back(window);
}

} // namespace

bool DefaultCanBecomeMain(Window* self, const char*) {
    return Live(self) && self->allowsMain;
}

Window* NewWindow(std::string_view className, const Rect& frame, const std::u16string& title) {
    runtime::Class* cls = runtime::ClassNamed(className);
    // An unknown class name is defined on the spot as a subclass of the base window class, so a
    // later window of that name finds the same class.
    if (!cls) cls = runtime::DefineClass(className, runtime::ClassNamed(kWindowClassName));
    auto window = std::make_unique<Window>();
    window->cls = cls;
    window->title = title;
    window->frame = frame;
    window->content = MakeView(kViewClassName, {});
    window->content->window = window.get();
    RegisterView(window->content.get());
    Window* result = window.get();
    TheState().windows.push_back(std::move(window));
    // A new window starts at the back of the order; it takes OrderFront or MakeKeyAndOrderFront to
    // bring it forward.
    TheState().order.push_back(result);
    TheState().live.insert(result);
    // Must follow the insertion into live: WindowContentRect answers an empty rectangle for a
    // window not listed there, and the content view would get no size.
    ResizeContent(result);
    return result;
}

void CloseWindow(Window* window) {
    if (!WindowExists(window)) return;
    State& state = TheState();
    LoseKeyAndMain(window);
    std::erase(state.order, window);
    // From here on the accessors treat the handle as dead, while the object itself lasts until the
    // erase from windows below. The associated objects and the view tree must be released before
    // that erase, since both steps still need the window.
    state.live.erase(window);
    runtime::RemoveAssociatedObjects(window);
    UnregisterViewTree(window->content.get());
    std::erase_if(state.windows, [window](const auto& each) { return each.get() == window; });
}

// Compares the address only and never reads through it, which is why any pointer, even to a
// destroyed window, may be passed.
bool WindowExists(const void* handle) {
    return handle && TheState().live.contains(handle);
}

// Two passes put the visible windows before the hidden ones and keep front-to-back order within
// each group. With order A, B, C, D and A and C hidden, the result is B, D, A, C.
std::vector<Window*> Windows() {
    std::vector<Window*> result;
    for (Window* window : TheState().order)
        if (window->visible) result.push_back(window);
    for (Window* window : TheState().order)
        if (!window->visible) result.push_back(window);
    return result;
}

runtime::Class* WindowClass(const Window* window) {
    return Live(window) ? window->cls : nullptr;
}
std::string WindowClassName(const Window* window) {
    return runtime::ClassName(WindowClass(window));
}
std::u16string WindowTitle(const Window* window) {
    return Live(window) ? window->title : std::u16string();
}

void SetWindowTitle(Window* window, const std::u16string& title) {
    if (Live(window)) window->title = title;
}

Rect WindowFrame(const Window* window) {
    return Live(window) ? window->frame : Rect{};
}

void SetWindowFrame(Window* window, const Rect& frame) {
    if (!Live(window)) return;
    window->frame = frame;
    ResizeContent(window);
}

Rect WindowContentRect(const Window* window) {
    if (!Live(window)) return {};
    const Rect& frame = window->frame;
    // A frame lower than the title bar gives a content height of 0 instead of a negative one.
    return {frame.x, frame.y, frame.width, std::max(frame.height - kTitleBarHeight, 0.0)};
}

View* WindowContentView(const Window* window) {
    return Live(window) ? window->content.get() : nullptr;
}
bool WindowVisible(const Window* window) {
    return Live(window) && window->visible;
}

void OrderFront(Window* window) {
    if (!Live(window)) return;
    window->visible = true;
    // A window shown explicitly while the application is inactive is no longer owed a return, so
    // the next activation leaves its place in the order alone.
    window->hiddenByDeactivation = false;
    MoveToFront(window);
}

void OrderOut(Window* window) {
    if (!Live(window)) return;
    window->visible = false;
    // A hidden window cannot stay key or main. No other window is promoted, so either role may be
    // left empty.
    LoseKeyAndMain(window);
}

void MakeKeyAndOrderFront(Window* window) {
    if (!Live(window)) return;
    OrderFront(window);
    State& state = TheState();
    const bool wasKey = state.key == window;
    state.key = window;
    // A window that refuses the main role still becomes key, and the previous main window keeps
    // its role.
    if (WindowCanBecomeMain(window)) state.main = window;
    // Posted last, so observers already see the new key and main windows, and only on a real
    // change: repeating the call on the key window reorders it silently.
    if (!wasKey) notify::Post({notify::kWindowDidBecomeKey, window, {}});
}

Window* KeyWindow() {
    return TheState().key;
}
Window* MainWindow() {
    return TheState().main;
}

int WindowLevel(const Window* window) {
    return Live(window) ? window->level : kNormalWindowLevel;
}
void SetWindowLevel(Window* window, int level) {
    if (Live(window)) window->level = level;
}
bool WindowHidesOnDeactivate(const Window* window) {
    return Live(window) && window->hidesOnDeactivate;
}
void SetWindowHidesOnDeactivate(Window* window, bool hides) {
    if (Live(window)) window->hidesOnDeactivate = hides;
}
bool WindowIsModalPanel(const Window* window) {
    return Live(window) && window->modalPanel;
}
void SetWindowIsModalPanel(Window* window, bool modal) {
    if (Live(window)) window->modalPanel = modal;
}
std::string WindowDelegateClassName(const Window* window) {
    return Live(window) ? window->delegateClass : std::string();
}
void SetWindowDelegateClassName(Window* window, const std::string& className) {
    if (Live(window)) window->delegateClass = className;
}
bool WindowAllowsMain(const Window* window) {
    return Live(window) && window->allowsMain;
}
void SetWindowAllowsMain(Window* window, bool allows) {
    if (Live(window)) window->allowsMain = allows;
}

// Asks the window's class through the runtime instead of reading allowsMain, so a class with its
// own method for this selector decides for itself.
bool WindowCanBecomeMain(Window* window) {
    if (!Live(window)) return false;
    const auto method = runtime::RequireMethod(window->cls, kCanBecomeMainSelector);
    return runtime::ImplementationAs<WindowBoolMethod>(method)(window, kCanBecomeMainSelector);
}

bool WindowBoolProperty(Window* window, std::string_view name) {
    if (!Live(window)) return false;
    // The method takes a C string, and a string_view need not end in a null character, so the name
    // is copied first.
    const std::string selector(name);
    const auto method = runtime::RequireMethod(WindowClass(window), selector);
    return runtime::ImplementationAs<WindowBoolMethod>(method)(window, selector.c_str());
}

void SetWindowBoolProperty(Window* window, std::string_view name, bool value) {
    if (!Live(window)) return;
    const std::string selector = "set" + std::string(name) + ":";
    const auto method = runtime::RequireMethod(WindowClass(window), selector);
    runtime::ImplementationAs<WindowSetBoolMethod>(method)(window, selector.c_str(), value);
}

// The pair goes on the base window class, where the classes NewWindow defines inherit it. The
// values stay separate, in each window's boolProperties.
void SupplyWindowBoolProperty(std::string_view name) {
    runtime::Class* cls = runtime::ClassNamed(kWindowClassName);
    runtime::AddMethod(cls, name, runtime::AsImplementation(&PropertyGetter));
    runtime::AddMethod(cls, "set" + std::string(name) + ":", runtime::AsImplementation(&PropertySetter));
}

void SupplyWindowHandlerClass(std::string_view className, std::string_view selector) {
    runtime::Class* cls = runtime::DefineClass(className, runtime::ClassNamed("NSObject"));
    runtime::AddMethod(cls, selector, runtime::AsImplementation(&HandlerRecorder));
}

std::vector<const Window*> WindowsHandedTo(std::string_view className) {
    const auto& handed = TheState().handed;
    const auto found = handed.find(className);
    return found == handed.end() ? std::vector<const Window*>() : found->second;
}

bool ApplicationActive() {
    return TheState().active;
}

void SetApplicationActive(bool active) {
    State& state = TheState();
    if (state.active == active) return;
    state.active = active;
    // Walks the owning list, not the order: OrderFront rearranges the order, which would
    // invalidate an iteration over it.
    for (const auto& window : state.windows) {
        if (!active && window->visible && window->hidesOnDeactivate) {
            OrderOut(window.get());
            // Marks only the windows hidden here, so that activation does not bring back one that
            // was already hidden.
            window->hiddenByDeactivation = true;
        } else if (active && window->hiddenByDeactivation) {
            OrderFront(window.get());
        }
    }
}

void WindowsResetForTesting() {
    State& state = TheState();
    // Associated objects and view registrations live outside State, so they are released while the
    // windows still exist; the assignment below then destroys the windows and restores the
    // defaults, with the application active.
    for (const auto& window : state.windows) {
        runtime::RemoveAssociatedObjects(window.get());
        UnregisterViewTree(window->content.get());
    }
    state = State();
}

} // namespace platform::ui
