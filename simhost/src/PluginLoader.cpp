// The host's plug-in loader.
#include "simhost/PluginLoader.h"

#include "platform/bundle.h"
#include "platform/menu.h"
#include "platform/notifications.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

namespace simhost {

// The entry points of one bundle, shared between its LoadedPlugin and the actions of its menu
// items. The function pointers lead into the bundle's code, so they may be called only while
// bundle is not null.
struct LoadedPlugin::Exports {
    platform::Bundle* bundle = nullptr;
    std::string path;
    TaviMainFn main = nullptr;
    FinaleExtensionVersionFn version = nullptr;
    FinaleExtensionInitFn init = nullptr;
    FinaleExtensionEnumerateFn enumerate = nullptr;
    FinaleExtensionGetMenuStatusFn menuStatus = nullptr;
    FinaleExtensionInvokeFn invoke = nullptr;
    FinaleExtensionTerminateFn terminate = nullptr;
};

namespace {

// The result of the plug-in command the last chosen menu item ran (nullopt: it ran none).
std::optional<int16_t> s_lastInvokeResult;

// The action of a plug-in menu item: the host asks the bundle's menu status as the menu opens (a
// greyed item cannot be chosen) and invokes the index on the current document. A named type, so
// that an item's action is recognised as the host's own wherever a bundle moved or copied it.
struct PluginItemAction {
    std::weak_ptr<LoadedPlugin::Exports> exports; // weak: the action outlives nothing
    // The position the bundle was enumerated at, which is also the number its status and invoke
    // functions take.
    int index = 0;
    PluginMenuItem item; // what the enumeration gave
    void operator()() const;
};

// Stops at the end of the array when the field holds no terminator, so a completely filled field
// is read without running past it.
template <size_t N> std::u16string FieldText(const eUniChar16 (&field)[N]) {
    std::u16string text;
    for (size_t i = 0; i < N && field[i] != 0; ++i)
        text.push_back(char16_t(field[i]));
    return text;
}

// Only the first absent name is kept in missing, so Load can resolve all exports in a row and test
// once at the end.
template <typename Fn> bool Resolve(platform::Bundle* bundle, const char* name, Fn& out, std::string& missing) {
    out = reinterpret_cast<Fn>(platform::BundleFunction(bundle, name));
    if (!out && missing.empty()) missing = name;
    return out != nullptr;
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Searches depth first and goes by the tag, so the item is found at any level and whatever its
// title is.
platform::menu::MenuItem* FindPluginMenuItem(platform::menu::Menu* menu) {
    using namespace platform::menu;
    for (int i = 0; i < MenuItemCount(menu); ++i) {
        MenuItem* item = MenuItemAt(menu, i);
        if (ItemTag(item) == kPluginMenuTag) return item;
        if (Menu* submenu = ItemSubmenu(item)) {
            if (MenuItem* found = FindPluginMenuItem(submenu)) return found;
        }
    }
    return nullptr;
}

// An item with a submenu is searched but never matches by its own title. When several leaves share
// a title, the first in menu order wins.
platform::menu::MenuItem* FindLeafByTitle(platform::menu::Menu* menu, const std::u16string& title) {
    using namespace platform::menu;
    for (int i = 0; i < MenuItemCount(menu); ++i) {
        MenuItem* item = MenuItemAt(menu, i);
        if (Menu* submenu = ItemSubmenu(item)) {
            if (MenuItem* found = FindLeafByTitle(submenu, title)) return found;
        } else if (!ItemIsSeparator(item) && ItemTitle(item) == title) {
            return item;
        }
    }
    return nullptr;
}

// Invokes with the host's main window, the current document's selection (null when nothing is
// selected) and its whole-document region.
int16_t InvokeOnCurrentDocument(const LoadedPlugin::Exports& exports, int menuIndex) {
    Host& host = Host::Get();
    const int16_t document = host.CurrentDocument();
    std::optional<EREGION> selection = host.Selection(document);
    EREGION wholeDocument = host.WholeDocumentRegion(document);
    // Both regions are locals of this function, so the pointers the plug-in receives are valid
    // only during the call.
    return exports.invoke(host.MainWindow(), menuIndex, selection ? &*selection : nullptr, &wholeDocument);
}

// What is wrong with a dialog resource file of a bundle; empty when it reads whole. The id is
// the file's name.
std::string CheckDialogFile(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    const long id = std::strtol(stem.c_str(), nullptr, 10);
    // The digit test refuses names with a sign or other text, such as "-5" or "12a". A number too
    // long for strtol comes back as LONG_MAX and so fails the range test too.
    if (stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos || id > INT16_MAX)
        return "is not named by a dialog id";
    std::error_code error;
    // The size is checked before the file is read, so an oversized file is never pulled into
    // memory. The error_code form reports a failure without throwing.
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMaxDialogResourceBytes) return "cannot be read or is too long";
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string why;
    if (!file || !ParseDialogResource(text.str(), int16_t(id), &why)) return why.empty() ? "cannot be read" : why;
    return {};
}

} // namespace

// Gives the first reason to leave the bundle out, or an empty string when there is none.
// LoadAllBundles calls it before Load, so a refused bundle is not loaded there.
std::string CheckBundle(const std::string& bundlePath) {
    if (std::string why = platform::BundleCheck(bundlePath); !why.empty()) return why;
    std::error_code error;
    const std::filesystem::path dialogs = std::filesystem::path(bundlePath) / "Contents/Resources/Dialogs";
    // A bundle without a Dialogs folder passes: the iterator only sets error and the loop does not
    // run.
    for (std::filesystem::directory_iterator it(dialogs, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".json") continue;
        if (std::string why = CheckDialogFile(it->path()); !why.empty())
            return "dialog resource " + it->path().filename().string() + " " + why;
    }
    return {};
}

void PluginItemAction::operator()() const {
    // The local shared pointer keeps the exports alive during the call even if the plug-in object
    // is destroyed meanwhile. The bundle is tested before menuStatus, which is null after Unload.
    // If either test fails or the item is greyed, no result is stored and PerformMenuItem answers
    // nullopt.
    const std::shared_ptr<LoadedPlugin::Exports> plugin = exports.lock();
    if (plugin && plugin->bundle && plugin->menuStatus(index))
        s_lastInvokeResult = InvokeOnCurrentDocument(*plugin, index);
}

// The texts are copied, so the item does not depend on the record, which Enumerate keeps only for
// one pass of its loop.
PluginMenuItem ReadMenuItemRecord(const FINALEMENUITEM_UTF16& record) {
    PluginMenuItem item;
    item.text = FieldText(record.menuText);
    item.description = FieldText(record.description);
    item.text2 = FieldText(record.menuText2);
    item.value768 = record.value768;
    item.value770 = record.value770;
    item.opensDialog = (record.flags & kMenuItemOpensDialog) != 0;
    return item;
}

// Loads the bundle and resolves its entry points but calls none of them; Start does that. On
// failure the answer is null and error, when given, says why.
std::unique_ptr<LoadedPlugin> LoadedPlugin::Load(const std::string& bundlePath, std::string* error) {
    platform::Bundle* bundle = platform::BundleLoad(bundlePath);
    if (!bundle) {
        SetError(error, bundlePath + ": the bundle cannot be loaded");
        return nullptr;
    }
    auto exports = std::make_shared<Exports>();
    exports->bundle = bundle;
    exports->path = bundlePath;
    std::string missing;
    Resolve(bundle, "main", exports->main, missing);
    Resolve(bundle, "FinaleExtensionVersion", exports->version, missing);
    Resolve(bundle, "FinaleExtensionInit", exports->init, missing);
    Resolve(bundle, "FinaleExtensionEnumerate_UTF16", exports->enumerate, missing);
    Resolve(bundle, "FinaleExtensionGetMenuStatus", exports->menuStatus, missing);
    Resolve(bundle, "FinaleExtensionInvoke", exports->invoke, missing);
    Resolve(bundle, "FinaleExtensionTerminate", exports->terminate, missing);
    if (!missing.empty()) {
        // No LoadedPlugin holds the bundle yet, so it has to be unloaded here before giving up.
        platform::BundleUnload(bundle);
        SetError(error, bundlePath + ": the bundle does not export " + missing);
        return nullptr;
    }
    std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin);
    plugin->exports_ = std::move(exports);
    return plugin;
}

// Releases this object's hold on the exports, after which the menu actions' weak pointers expire.
// Unloading the bundle is left to Unload.
LoadedPlugin::~LoadedPlugin() = default;

// A second call does nothing. Terminate has to be called before this, because the reset clears its
// pointer along with the others.
void LoadedPlugin::Unload() {
    if (!exports_->bundle) return;
    platform::BundleUnload(exports_->bundle);
    // The exports are cleared in place, not replaced, so menu actions sharing them see a null
    // bundle. The path is carried over so that Path still answers afterwards.
    std::string path = exports_->path;
    *exports_ = Exports{};
    exports_->path = std::move(path);
}

int LoadedPlugin::Main(int argc, char** argv) {
    return exports_->main(argc, argv);
}

uint32_t LoadedPlugin::Version(uint32_t hostVersion) {
    return exports_->version(hostVersion);
}

int16_t LoadedPlugin::Init(uint8_t* flags) {
    return exports_->init(Host::Get().MainWindow(), flags);
}

// Asks for index 0, 1, 2 and so on until the bundle answers 0. The resulting positions have no
// gaps and can serve as menu indices.
std::vector<PluginMenuItem> LoadedPlugin::Enumerate() {
    std::vector<PluginMenuItem> items;
    for (int index = 0;; ++index) {
        FINALEMENUITEM_UTF16 record;
        // Fields the plug-in does not fill then read as empty texts and zero flags.
        std::memset(&record, 0, sizeof record);
        if (!exports_->enumerate(nullptr, index, &record)) break;
        items.push_back(ReadMenuItemRecord(record));
    }
    return items;
}

int16_t LoadedPlugin::MenuStatus(int menuIndex) {
    return exports_->menuStatus(menuIndex);
}

// Invokes without asking for the menu status first, unlike the action of a menu item.
int16_t LoadedPlugin::Invoke(int menuIndex) {
    return InvokeOnCurrentDocument(*exports_, menuIndex);
}

void LoadedPlugin::Terminate() {
    exports_->terminate();
}

// The order is main, version, init, enumeration, menu. A zero from main or init stops the start
// before any item reaches the menu; the version's answer is not looked at.
bool LoadedPlugin::Start(uint32_t hostVersion, std::string* error) {
    // The host passes its own program path as the only argument.
    char program[] = "simhost";
    // The null entry ends the list, as C programs expect of argv.
    char* argv[] = {program, nullptr};
    if (!Main(1, argv)) {
        SetError(error, Path() + ": main refused to start");
        return false;
    }
    Version(hostVersion);
    uint8_t flags = 0;
    if (!Init(&flags)) {
        SetError(error, Path() + ": the bundle declined to load");
        return false;
    }
    // The items must be stored first, since AddToPluginMenu builds the menu from them.
    menuItems_ = Enumerate();
    AddToPluginMenu();
    return true;
}

// Appends without looking for existing items, so calling it twice for one plug-in would list its
// commands twice.
void LoadedPlugin::AddToPluginMenu() {
    using namespace platform::menu;
    Menu* menu = PluginMenu();
    for (size_t index = 0; index < menuItems_.size(); ++index) {
        MenuItem* item = NewItem(menuItems_[index].text);
        // The action gets a weak reference and its own copy of the item, so the description can
        // still be shown after the bundle is gone.
        ItemSetAction(item, PluginItemAction{exports_, static_cast<int>(index), menuItems_[index]});
        MenuAppendItem(menu, item);
    }
}

const std::vector<PluginMenuItem>& LoadedPlugin::MenuItems() const {
    return menuItems_;
}
platform::Bundle* LoadedPlugin::Bundle() const {
    return exports_->bundle;
}
std::string LoadedPlugin::Path() const {
    return exports_->path;
}
void* LoadedPlugin::Function(const char* name) const {
    return platform::BundleFunction(exports_->bundle, name);
}

// A bundle that fails is reported and skipped, and the others still load. A null errors discards
// the messages.
std::vector<std::unique_ptr<LoadedPlugin>> LoadAllBundles(const std::string& folder, std::vector<std::string>* errors) {
    std::vector<std::string> paths;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".bundle") paths.push_back(it->path().string());
    }
    if (error && errors) errors->push_back(folder + ": " + error.message());
    // Directory order is unspecified; sorting makes the load order, and with it the order of the
    // menu items, repeatable.
    std::sort(paths.begin(), paths.end());

    std::vector<std::unique_ptr<LoadedPlugin>> plugins;
    for (const std::string& path : paths) {
        std::string reason = CheckBundle(path);
        if (!reason.empty()) {
            if (errors) errors->push_back(path + ": left out: " + reason);
            continue;
        }
        std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(path, &reason);
        // Start runs only when Load succeeded, and whichever of them fails has put its message
        // into reason.
        if (plugin && plugin->Start(kHostInterfaceVersion, &reason)) {
            plugins.push_back(std::move(plugin));
        } else if (errors) {
            errors->push_back(reason);
        }
    }
    return plugins;
}

// Finds the menu by its tag or creates it on first use, so plug-ins started one after another
// share it.
platform::menu::Menu* PluginMenu() {
    using namespace platform::menu;
    if (MenuItem* item = FindPluginMenuItem(MainMenu())) {
        if (Menu* submenu = ItemSubmenu(item)) return submenu;
    }
    // The tag is what later searches recognise; without it each call would add another menu.
    MenuItem* item = NewItem(u"Plug-ins", kPluginMenuTag);
    ItemSetSubmenu(item, NewMenu(u"Plug-ins"));
    MenuAppendItem(MainMenu(), item);
    return ItemSubmenu(item);
}

void FinishLaunching() {
    platform::notify::FinishLaunching();
    platform::notify::DrainMainQueue();
}

namespace {

// Walks in the same order as FindLeafByTitle. A title used twice is listed twice, though a search
// by title reaches only the first.
void CollectLeafTitles(const platform::menu::Menu* menu, std::vector<std::u16string>& titles) {
    using namespace platform::menu;
    for (int i = 0; i < MenuItemCount(menu); ++i) {
        const MenuItem* item = MenuItemAt(menu, i);
        if (const Menu* submenu = ItemSubmenu(item))
            CollectLeafTitles(submenu, titles);
        else if (!ItemIsSeparator(item))
            titles.push_back(ItemTitle(item));
    }
}

} // namespace

std::vector<std::u16string> MenuLeafTitles() {
    std::vector<std::u16string> titles;
    CollectLeafTitles(platform::menu::MainMenu(), titles);
    return titles;
}

std::optional<MenuItemState> MenuItemStateOf(const std::u16string& title) {
    const platform::menu::MenuItem* item = FindLeafByTitle(platform::menu::MainMenu(), title);
    if (!item) return std::nullopt;
    MenuItemState state;
    state.enabled = platform::menu::ItemEnabled(item);
    const std::function<void()>* action = platform::menu::ItemAction(item);
    // target gives null unless the action is a PluginItemAction, so items with other actions, or
    // none, report just their enabled state.
    const PluginItemAction* link = action ? action->target<PluginItemAction>() : nullptr;
    if (!link) return state;
    state.plugin = true;
    state.description = link->item.description;
    state.opensDialog = link->item.opensDialog;
    const std::shared_ptr<LoadedPlugin::Exports> exports = link->exports.lock();
    state.bundleGone = !exports || !exports->bundle;
    // The order matters: menuStatus is called only when the bundle is still there, because its
    // pointer is null after Unload.
    state.greyedByPlugin = !state.bundleGone && !exports->menuStatus(link->index);
    // An item enabled in the menu whose status function answers 0 ends up as greyedByPlugin and
    // not enabled.
    state.enabled = state.enabled && !state.bundleGone && !state.greyedByPlugin;
    return state;
}

// A nullopt covers an unknown title, a disabled item, an item greyed by its plug-in and an action
// that runs no plug-in command.
std::optional<int16_t> PerformMenuItem(const std::u16string& title) {
    platform::menu::MenuItem* item = FindLeafByTitle(platform::menu::MainMenu(), title);
    // Only the menu's own enabled state is tested here; the plug-in's status is asked by
    // PluginItemAction when the action runs.
    if (!item || !platform::menu::ItemEnabled(item)) return std::nullopt;
    // Cleared first so that an action storing no result cannot return the one of an earlier
    // command.
    s_lastInvokeResult.reset();
    platform::menu::ItemPerformAction(item);
    return std::exchange(s_lastInvokeResult, std::nullopt);
}

} // namespace simhost
