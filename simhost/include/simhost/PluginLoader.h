// The host's plug-in loader: loads a bundle folder, resolves its entry points by name and calls
// them as the host does — main, version, Init, enumeration until false (the items go into the
// host's plug-in menu), menu status, invocation on the current document, terminate, unload.
#pragma once

#include "host/entry_protocol.h"
#include "host/types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
struct Bundle;
}
namespace platform::menu {
struct Menu;
}

namespace simhost {

// Tag of the main-menu item whose submenu is the host's plug-in menu.
inline constexpr int kPluginMenuTag = 608;

// One menu item as a bundle's enumeration filled it.
struct PluginMenuItem {
    std::u16string text;        // offset 0: the menu text
    std::u16string description; // offset 256: the description the host shows
    std::u16string text2;       // offset 512: the second copy of the menu text
    int16_t value768 = 0;
    int16_t value770 = 0;
    bool opensDialog = false; // bit 0 of byte 778
};

// Reads a menu-item record as the host does; texts stop at their terminator or at the field's end.
PluginMenuItem ReadMenuItemRecord(const FINALEMENUITEM_UTF16& record);

class LoadedPlugin {
public:
    // Loads the "<Name>.bundle" folder and resolves the seven entry points; null, with the reason
    // in *error, when the bundle cannot be loaded or lacks one of them.
    static std::unique_ptr<LoadedPlugin> Load(const std::string& bundlePath, std::string* error = nullptr);
    // Forgets the bundle: the menu items it added stay in the menu and do nothing from then on.
    // The bundle itself stays loaded, as in the host, which never unloads a bundle while it runs:
    // what the bundle registered with the platform (observers, callbacks) may still hold its code.
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    // The entry points, called as the host calls them.
    int Main(int argc, char** argv);
    uint32_t Version(uint32_t hostVersion);
    int16_t Init(uint8_t* flags); // with the host's main window
    // Enumerates from index 0 until the bundle answers false, with a fresh record for each item.
    std::vector<PluginMenuItem> Enumerate();
    int16_t MenuStatus(int menuIndex);
    // Invokes a menu index with the host's main window, the current document's selection (null
    // when nothing is selected) and its whole-document region.
    int16_t Invoke(int menuIndex);
    void Terminate();
    // Unloads the bundle (its statics are gone; the entry points must not be called again). Only
    // for a bundle that left nothing registered with the platform: one terminated after the host
    // finished launching (its launch observer has run and removed itself).
    void Unload();

    // The host's start of one bundle: main, version, Init, enumeration; the items enumerated go
    // into the plug-in menu, each invoking its index when chosen (and enabled by menu status).
    // False, with the reason in *error, when a step refuses (Init declining included).
    bool Start(uint32_t hostVersion = kHostInterfaceVersion, std::string* error = nullptr);

    const std::vector<PluginMenuItem>& MenuItems() const;
    platform::Bundle* Bundle() const;
    std::string Path() const;
    // Any other symbol of the bundle; null when absent.
    void* Function(const char* name) const;

    struct Exports;

private:
    LoadedPlugin() = default;
    void AddToPluginMenu();

    std::shared_ptr<Exports> exports_; // menu actions hold it weakly, so they outlive nothing
    std::vector<PluginMenuItem> menuItems_;
};

// Checks a bundle folder before anything of it is loaded: its Info.plist, its shared object (a
// truncated or foreign binary), its string tables and its dialog resources. Answers the first
// fault in a few words; empty when the bundle can be loaded.
std::string CheckBundle(const std::string& bundlePath);

// Loads and starts every "*.bundle" folder of folder, in name order. A bundle that fails its check,
// cannot be loaded or declines to start is left out; the reasons go to *errors, one line each.
std::vector<std::unique_ptr<LoadedPlugin>> LoadAllBundles(const std::string& folder,
                                                          std::vector<std::string>* errors = nullptr);

// The host's plug-in menu: the submenu of the main-menu item tagged kPluginMenuTag (made on
// first use).
platform::menu::Menu* PluginMenu();

// The host has finished launching: posts the notice and runs the main queue, so that the
// bundles' submenu builders run.
void FinishLaunching();

// A leaf item of the main menu as the user finds it when the menu opens.
struct MenuItemState {
    bool enabled = false;        // it can be chosen now
    bool plugin = false;         // an item a bundle enumerated (its menu status decides)
    bool greyedByPlugin = false; // its bundle's menu status greys it
    bool bundleGone = false;     // its bundle was forgotten
    bool opensDialog = false;    // a plug-in item that says it opens a dialog
    std::u16string description;  // a plug-in item's description
};

// The state of the first leaf item of the main menu (depth first) whose title is title, asking a
// plug-in item's bundle for its menu status; nullopt when there is no such item.
std::optional<MenuItemState> MenuItemStateOf(const std::u16string& title);
// The titles of every leaf item of the main menu, depth first (separators left out).
std::vector<std::u16string> MenuLeafTitles();

// Chooses the first leaf item of the main menu (depth first) whose title is title, as the user
// does: a plug-in item asks its bundle's menu status first and runs only when enabled. Answers
// the plug-in's invoke result; nullopt when there is no such item, it is disabled or greyed by
// its bundle, or its bundle is gone.
std::optional<int16_t> PerformMenuItem(const std::u16string& title);

} // namespace simhost
