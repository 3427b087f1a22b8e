// The framework side of the host's entry protocol.
//
// Every bundle exports the same entry points (BundleMain.cpp); each forwards to the function of
// the same step here, handing over the bundle's descriptor: the data that makes one bundle differ
// from another (its ids, how a command object is made and run, its own menu-status rule and
// submenu builder). Tests call these functions directly with descriptors of their own.
#pragma once

#include "host/entry_protocol.h"
#include "host/types.h"

#include "runtime/Tavi.h"
#include "runtime/TaviMenuForm.h"

#include <array>
#include <cstddef>

struct TaviBundleDescriptor;

// Runs one invocation of a menu item: creates the plug-in object, calls its Invoke and answers
// its result. The modal form is TaviInvokeModal below; the modeless form (the object owns itself
// until its window closes) plugs in here with its own invoker.
using TaviInvokeFn = twobyte (*)(const TaviBundleDescriptor& bundle, OpaqueCocoaWindow* window, int menuIndex,
                                 EREGION* selection, EREGION* wholeDocument);

struct TaviBundleDescriptor {
    twobyte baseID;        // first id of the bundle's block: the plug-in name's string, main dialog id
    twobyte descriptionID; // string id of the description of the plug-in's own menu item
    twobyte settingsID;    // id the options and saved settings are stored under (normally the base id)
    TaviInvokeFn invoke;   // makes and runs the command object of one invocation
    // The bundle's own menu-status rule; null: every item is enabled.
    twobyte (*menuStatus)(int menuIndex) = nullptr;
    // The bundle's own submenu builder, run once the host has finished launching; null: the
    // common builder (TaviEntry_BuildSubmenus).
    void (*buildSubmenus)() = nullptr;
    // The bundle's own enumeration of its menu items; null: the common form.
    twobyte (*enumerate)(int index, FINALEMENUITEM_UTF16* item) = nullptr;
    // How the bundle's menu items differ from the common form (none by default).
    TaviMenuForm menuForm = {};
};

// Every bundle defines its one descriptor; the exported entry points hand it over.
const TaviBundleDescriptor& TaviThisBundle();

// The modal form: the plug-in object lives on the stack for one invocation. PlugIn is
// constructed with (window, settings id, menu index). An error the command left pending is shown
// once it has run, so that a failure never passes unseen with the object.
template <class PlugIn>
twobyte TaviInvokeModal(const TaviBundleDescriptor& bundle, OpaqueCocoaWindow* window, int menuIndex,
                        EREGION* selection, EREGION* wholeDocument) {
    PlugIn plugIn(window, bundle.baseID, static_cast<twobyte>(menuIndex));
    const twobyte result = plugIn.Invoke(selection, wholeDocument);
    Tavi::HandleException();
    return result;
}

// The framework's version text; it stands in the menu-item prefix of grouped items and after the
// titles of the plug-ins' windows.
inline constexpr char kTaviVersionText[] = "6.10";

// An ASCII text widened to UTF-16 at compile time, so the version text is written once.
template <std::size_t N> constexpr std::array<char16_t, N> TaviWidenAscii(const char (&text)[N]) {
    std::array<char16_t, N> wide{};
    for (std::size_t i = 0; i < N; ++i)
        wide[i] = static_cast<char16_t>(text[i]);
    return wide;
}

// The version text as the windows show it (UTF-16, terminated).
inline constexpr auto kTaviVersionText16 = TaviWidenAscii(kTaviVersionText);

// Number of menu items that enumeration produced during the bundle's start.
extern twobyte g_numMenuItems;
// Set once the submenu builder has run (or found nothing to do).
extern twobyte g_needSubMenus;

// main: finds the host's bundle (by its identifier, else the process's main bundle) and keeps it
// for every host call. Answers 1 only with arguments and a bundle found.
int TaviEntry_Main(int argc, char** argv);
// Records a host version up to 0x1A100000 and answers it (at least 0x19400000); a later host is
// answered its version + 1 and nothing is recorded.
ufourbyte TaviEntry_Version(ufourbyte hostVersion);
// Keeps the host window, sets bit 0 of *flags for hosts from 0x0C010000, declines (0) when a
// legacy sub-folder lies next to the bundle, registers the submenu builder and counts the items.
twobyte TaviEntry_Init(const TaviBundleDescriptor& bundle, OpaqueCocoaWindow* window, uint8_t* flags);
// The common form: item 0 is the plug-in's own command, items 1.. its saved settings.
twobyte TaviEntry_Enumerate(const TaviBundleDescriptor& bundle, int index, FINALEMENUITEM_UTF16* item);
twobyte TaviEntry_GetMenuStatus(const TaviBundleDescriptor& bundle, int menuIndex);
twobyte TaviEntry_Invoke(const TaviBundleDescriptor& bundle, OpaqueCocoaWindow* window, int menuIndex,
                         EREGION* selection, EREGION* wholeDocument);
void TaviEntry_Terminate();
// The common submenu builder: gathers the plug-in's item and its saved settings into a submenu
// of the host's plug-in menu.
void TaviEntry_BuildSubmenus(const TaviBundleDescriptor& bundle);
