// Window marks and the main-window swizzle.
//
// Modeless plug-in windows float beside the host's document windows and must never become the
// application's main window. Every window may carry a mark (the boolean window property
// canBecomeMainWindow_6_10; YES = never main), a process-wide replacement of the window class's
// main-window test honours it, and a key-window monitor marks the host's dialog windows, the
// space-systems window and the windows of the outside Lua plug-in when they become key.
//
// The property and the handler class TaviModelessNotificationHandler_6_10 are supplied by another
// component of the process and reached by name; the "_6_10" suffix keeps bundles built from other
// versions of the framework apart. The only coordination between bundles is a marker associated
// with the application object while some bundle's replacement is installed: a second bundle
// installs nothing. Main thread only.
#pragma once

#include "host/types.h"
#include "runtime/Export.h"

extern "C" {
// Installs the replacement unless this bundle already did (or another bundle holds it: logged and
// nothing else happens); then starts (startMonitor set) or stops the key-window monitor.
TAVI_EXPORT void ModelessSwizzler_InstallSwizzle(twobyte startMonitor, twobyte keepLuaOpen);
// Puts back the window class's own test when this bundle installed the replacement, clears the
// marker; stops the monitor in any case.
TAVI_EXPORT void ModelessSwizzler_RemoveSwizzle();
TAVI_EXPORT tbool ModelessSwizzler_IsInstalled();
// Marks (neverMain) the dialog's window, sets whether it hides when the application is inactive,
// and hands a floating window that stays visible to the handler class. A window class without the
// mark property is logged; the other two steps still run.
TAVI_EXPORT void ModelessSwizzler_SetTaviModeless(OpaqueCocoaWindow* dialog, twobyte neverMain, bool hidesOnDeactivate);

// keepLuaOpen is taken also when the monitor runs already.
TAVI_EXPORT void ModalWindowMonitor_Install(twobyte keepLuaOpen);
TAVI_EXPORT void ModalWindowMonitor_Remove();
}
