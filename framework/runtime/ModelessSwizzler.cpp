#include "runtime/ModelessSwizzler.h"

#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/runtime.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/CocoaGlue.h"
#include "runtime/CocoaGlueWindows.h"

#include <any>
#include <string>

namespace ui = platform::ui;
namespace rt = platform::runtime;
namespace notify = platform::notify;

namespace {

constexpr const char* kMarkProperty = "canBecomeMainWindow_6_10";
constexpr const char* kHandlerClass = "TaviModelessNotificationHandler_6_10";
constexpr const char* kHandlerSelector = "addToHandlers:";
constexpr const char* kHostDialogWindowClass = "EDLGWindow";
constexpr const char* kLuaDelegatePrefix = "_NSWindowDelegate_zk";
constexpr std::u16string_view kLuaTitlePrefix = u"ZK Lua";
constexpr uint32_t kSpaceSystemsTitleID = 20055;
constexpr const char* kMarkerValue = "Yes";

// This bundle's state; each bundle has its own copy of the framework and so its own.
ui::WindowBoolMethod g_org_canBecomeMainWindow = nullptr; // the class's own test while ours is installed
notify::ObserverId g_eventObserver = 0;                   // the key-window monitor; 0 when none
twobyte g_keepZKLuaOpen = 0;                              // Lua windows stay visible when inactive

// The marker is associated with the application object under the main-window selector.
const std::string& MarkerKey() {
    static const std::string key = ui::kCanBecomeMainSelector;
    return key;
}

bool MarkerPresent() {
    return rt::AssociatedObject(rt::Application(), MarkerKey()).has_value();
}

// The localized title of the space-systems window, read once.
const std::u16string& SpaceSystemsTitle() {
    static const std::u16string title = CocoaGlue_GetLocalizedStringFromID(kSpaceSystemsTitleID);
    return title;
}

std::string Utf8(const std::u16string& text) {
    return platform::text::Utf16ToUtf8(text).value_or(std::string());
}

// Whether the window carries the mark. A window class that lacks the property answers no mark;
// asking never raises, since the main-window test asks it.
bool IsMarked(ui::Window* window) {
    if (!rt::MethodImplementation(ui::WindowClass(window), kMarkProperty)) return false;
    return ui::WindowBoolProperty(window, kMarkProperty);
}

// Sets the mark; false, with the system's exception logged under context, when the window class
// lacks the property.
bool SetMark(ui::Window* window, bool neverMain, const std::string& context) {
    try {
        ui::SetWindowBoolProperty(window, kMarkProperty, neverMain);
        return true;
    } catch (const rt::Exception& exception) {
        platform::Log(context + exception.Name() + " " + exception.Reason());
        return false;
    }
}

// Floating windows that stay visible while the application is inactive go to the handler class;
// without that class (or its method) nothing happens.
void HandToHandlerClass(ui::Window* window) {
    if (ui::WindowLevel(window) != ui::kFloatingWindowLevel || ui::WindowHidesOnDeactivate(window)) return;
    rt::Class* handler = rt::ClassNamed(kHandlerClass);
    const rt::Implementation method = handler ? rt::MethodImplementation(handler, kHandlerSelector) : nullptr;
    if (method) rt::ImplementationAs<ui::WindowClassMethod>(method)(handler, kHandlerSelector, window);
}

bool _replacement_canBecomeMainWindow(ui::Window* self, const char* selector) {
    if (!g_org_canBecomeMainWindow || !g_org_canBecomeMainWindow(self, selector)) return false;
    return !IsMarked(self);
}

void LogTitled(const char* before, const std::u16string& title, const char* after) {
    platform::Log(std::string(before) + Utf8(title) + after);
}

// Whether the monitor looks after the window at all.
bool IsCandidate(ui::Window* window) {
    if (ui::WindowIsModalPanel(window)) return false;
    const int level = ui::WindowLevel(window);
    if (level != ui::kNormalWindowLevel && level != ui::kFloatingWindowLevel) return false;
    if (ui::WindowTitle(window).empty()) return false;
    // A window already marked answers NO here and is not handled again.
    return ui::WindowCanBecomeMain(window);
}

bool IsFamilyWindow(ui::Window* window) {
    const rt::Class* hostDialog = rt::ClassNamed(kHostDialogWindowClass);
    if (hostDialog && rt::IsKindOf(ui::WindowClass(window), hostDialog)) return true;
    if (ui::WindowTitle(window) == SpaceSystemsTitle()) return true;
    return ui::WindowDelegateClassName(window).starts_with(kLuaDelegatePrefix);
}

void SetHidesOnDeactivate(ui::Window* window, const std::u16string& title) {
    if (g_keepZKLuaOpen && title.starts_with(kLuaTitlePrefix)) {
        LogTitled("Ostrelan Plugins marked ZK Lua window '", title,
                  "' as not hidesOnDeactivate in NSWindowDidBecomeKeyNotification.");
        ui::SetWindowHidesOnDeactivate(window, false);
    } else if (ui::WindowHidesOnDeactivate(window)) {
        LogTitled("Ostrelan Plugins found window '", title,
                  "' already marked as hidesOnDeactivate in NSWindowDidBecomeKeyNotification.");
    } else {
        LogTitled("Ostrelan Plugins marked window '", title,
                  "' as hidesOnDeactivate in NSWindowDidBecomeKeyNotification.");
        ui::SetWindowHidesOnDeactivate(window, true);
    }
}

void OnWindowDidBecomeKey(const notify::Notification& notification) {
    // Delivered later from the main queue: the window may be gone by then.
    if (!ui::WindowExists(notification.object)) return;
    auto* window = static_cast<ui::Window*>(notification.object);
    if (!IsCandidate(window) || !IsFamilyWindow(window)) return;
    const std::u16string title = ui::WindowTitle(window);
    if (!IsMarked(window)) SetHidesOnDeactivate(window, title);
    if (!SetMark(window, true, "Exception in NSWindowDidBecomeKeyNotification: ")) return;
    HandToHandlerClass(window);
    LogTitled("Ostrelan Plugins marked window '", title,
              "' as ovk_isTaviModeless in NSWindowDidBecomeKeyNotification.");
}

} // namespace

void ModelessSwizzler_InstallSwizzle(twobyte startMonitor, twobyte keepLuaOpen) {
    if (!g_org_canBecomeMainWindow) {
        if (MarkerPresent()) {
            platform::Log("Skipping ModelessSwizzler_InstallSwizzle because another version already did it.");
            return;
        }
        rt::Class* windowClass = rt::ClassNamed(ui::kWindowClassName);
        const rt::Implementation previous = rt::SetMethodImplementation(
            windowClass, ui::kCanBecomeMainSelector, rt::AsImplementation(&_replacement_canBecomeMainWindow));
        // A window class without the test has nothing to replace, and no marker is set for it.
        if (!previous) return;
        g_org_canBecomeMainWindow = rt::ImplementationAs<ui::WindowBoolMethod>(previous);
        rt::SetAssociatedObject(rt::Application(), MarkerKey(), std::string(kMarkerValue));
    }
    if (startMonitor)
        ModalWindowMonitor_Install(keepLuaOpen);
    else
        ModalWindowMonitor_Remove();
}

void ModelessSwizzler_RemoveSwizzle() {
    if (g_org_canBecomeMainWindow) {
        rt::SetMethodImplementation(rt::ClassNamed(ui::kWindowClassName), ui::kCanBecomeMainSelector,
                                    rt::AsImplementation(g_org_canBecomeMainWindow));
        g_org_canBecomeMainWindow = nullptr;
        rt::SetAssociatedObject(rt::Application(), MarkerKey(), std::any());
    }
    ModalWindowMonitor_Remove();
}

tbool ModelessSwizzler_IsInstalled() {
    return g_org_canBecomeMainWindow ? 1 : 0;
}

void ModelessSwizzler_SetTaviModeless(OpaqueCocoaWindow* dialog, twobyte neverMain, bool hidesOnDeactivate) {
    ui::Window* window = CocoaGlue_GetNSWindowFromDlg(dialog);
    if (!ui::WindowExists(window)) return;
    SetMark(window, neverMain != 0, "Exception In ModelessSwizzler_SetTaviModeless: ");
    ui::SetWindowHidesOnDeactivate(window, hidesOnDeactivate);
    HandToHandlerClass(window);
}

void ModalWindowMonitor_Install(twobyte keepLuaOpen) {
    g_keepZKLuaOpen = keepLuaOpen;
    if (!g_eventObserver) g_eventObserver = notify::AddObserver(notify::kWindowDidBecomeKey, &OnWindowDidBecomeKey);
}

void ModalWindowMonitor_Remove() {
    g_keepZKLuaOpen = 0;
    if (g_eventObserver) notify::RemoveObserver(g_eventObserver);
    g_eventObserver = 0;
}
