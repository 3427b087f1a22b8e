// The bundle registry: bundles loaded from disk with dlopen, in-process bundles with a lookup
// function, and the main bundle. Localized strings are read here per bundle and table, once.
#include "platform/bundle.h"

#include "Files.h"
#include "LocalizedStrings.h"
#include "SharedObjectCheck.h"
#include "platform/log.h"
#include "platform/text.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <memory>
#include <plist/plist.h>
#include <vector>

namespace platform {

namespace detail {
// Answers every bundle question from one process-wide registry: which bundle has an identifier or
// holds an address, what function a name gives, where resources lie, what a key reads as. Disk
// bundles pass ReadLoadable before dlopen maps them, in-process ones bring their own lookup, and
// the main bundle is built on first use. Callers hold plain Bundle pointers that the registry
// owns, so an entry is updated in place where it must survive a change. Loading, unloading,
// registering and resetting advance the counter below.
uint64_t registryGeneration = 1;
}

struct Bundle {
    enum class Kind { Main, Disk, InProcess };
    Kind kind = Kind::Disk;
    std::string identifier;                       // CFBundleIdentifier; empty when the Info.plist names none
    std::string path;                             // the bundle folder, normalized
    std::string executablePath;                   // canonical path of the shared object; empty in-process
    void* handle = nullptr;                       // dlopen handle (Disk), the program's handle (Main), else null
    std::function<void*(const char*)> lookup;     // InProcess only
    std::map<std::string, strings::Table> tables; // string tables read so far, by table name
};

namespace {

namespace fs = std::filesystem;

// ReadAll refuses a larger file instead of cutting it short, so an oversized Info.plist counts as
// unreadable.
constexpr size_t kMaxInfoPlistBytes = 1024 * 1024;

struct Registry {
    // Held by pointer so that a Bundle* given to a caller stays valid while the vector grows or
    // loses other entries.
    std::vector<std::unique_ptr<Bundle>> bundles; // loaded from disk and in-process
    std::unique_ptr<Bundle> main;                 // stays the same object for the process
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Gives one spelling per folder so paths can be compared as strings: "/a/b/" and "/a/./b" both
// become "/a/b", and links in the existing part are resolved. The path need not exist. The size
// test keeps "/" itself from becoming empty.
std::string Normalized(const std::string& path) {
    std::error_code error;
    auto normal = fs::weakly_canonical(fs::absolute(path, error), error).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// Unlike Normalized, needs the file to exist; ReadLoadable takes the empty result as a missing
// executable.
std::string Canonical(const std::string& path) {
    std::error_code error;
    const auto canonical = fs::canonical(path, error);
    return error ? std::string() : canonical.string();
}

// A missing key and a value that is not a string both read as empty.
std::string PlistString(void* dict, const char* key) {
    plist_t node = plist_dict_get_item(static_cast<plist_t>(dict), key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string result = value ? value : "";
    // libplist hands over its own copy of the string, which the caller has to free.
    free(value);
    return result;
}

struct InfoPlist {
    std::string identifier;
    std::string executable;
};

// Fails only when the file is no readable dictionary. Absent keys come back as empty strings, so a
// bundle may lack an identifier while ReadLoadable rejects an empty executable.
std::optional<InfoPlist> ReadInfoPlist(const std::string& bundlePath) {
    const auto plist = files::ReadPlist(bundlePath + "/Contents/Info.plist", kMaxInfoPlistBytes);
    if (!plist || plist_get_node_type(static_cast<plist_t>(plist.get())) != PLIST_DICT) return std::nullopt;
    return InfoPlist{PlistString(plist.get(), "CFBundleIdentifier"), PlistString(plist.get(), "CFBundleExecutable")};
}

Bundle* Failed(const std::string& path, const std::string& reason) {
    Log("Cannot load bundle " + path + ": " + reason);
    return nullptr;
}

// Refills the existing object, so pointers from MainBundle survive a change of path. The override
// moves only the folder, and with it the identifier and string tables; executable and handle
// remain the program's. Without one, a program at /opt/app/tool gets the path /opt/app.
void ConfigureMainBundle(Bundle& main, const std::string& overridePath) {
    const std::string executable = Canonical("/proc/self/exe");
    main.kind = Bundle::Kind::Main;
    main.path = overridePath.empty() ? fs::path(executable).parent_path().string() : Normalized(overridePath);
    main.executablePath = executable;
    main.handle = dlopen(nullptr, RTLD_NOW);
    const auto info = ReadInfoPlist(main.path);
    main.identifier = info ? info->identifier : std::string();
    // These tables were read under the previous path and would otherwise keep answering for the
    // new one.
    main.tables.clear();
}

Bundle& Main() {
    auto& registry = TheRegistry();
    if (!registry.main) {
        registry.main = std::make_unique<Bundle>();
        ConfigureMainBundle(*registry.main, {});
    }
    return *registry.main;
}

void Changed() {
    ++detail::registryGeneration;
}

// The Info.plist of a bundle folder and the canonical path of its shared object, checked whole
// (a damaged one would crash the process when mapped); what is wrong in *reason otherwise.
std::optional<InfoPlist> ReadLoadable(const std::string& folder, std::string& executable, std::string& reason) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        reason = "no such folder";
        return std::nullopt;
    }
    // Each test relies on the one before it. A slash in the executable name is refused so the name
    // cannot lead out of Contents/MacOS, and CheckSharedObject runs only once the path has
    // resolved. Its empty answer means the object passed.
    auto info = ReadInfoPlist(folder);
    if (!info)
        reason = "Contents/Info.plist missing or unreadable";
    else if (info->executable.empty() || info->executable.find('/') != std::string::npos)
        reason = "Info.plist names no valid CFBundleExecutable";
    else if ((executable = Canonical(folder + "/Contents/MacOS/" + info->executable)).empty())
        reason = "executable " + info->executable + " missing";
    else
        reason = CheckSharedObject(executable);
    if (!reason.empty()) return std::nullopt;
    return info;
}

} // namespace

// Applies the same tests as BundleLoad without mapping anything, then checks each string table
// found. An empty result means no problem was found.
std::string BundleCheck(const std::string& path) {
    const std::string folder = Normalized(path);
    std::string executable, reason;
    if (!ReadLoadable(folder, executable, reason)) return reason;
    std::error_code error;
    const fs::path resources = folder + "/Contents/Resources";
    // With no Resources folder the constructor sets error, the body never runs and the bundle
    // passes.
    for (fs::recursive_directory_iterator it(resources, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".strings") continue;
        const std::string why = strings::CheckFile(it->path().string());
        if (!why.empty()) return "string table " + fs::relative(it->path(), folder).string() + " " + why;
    }
    return {};
}

Bundle* BundleLoad(const std::string& path) {
    auto& registry = TheRegistry();
    const std::string folder = Normalized(path);
    // Loads are not counted: a second load returns the same entry without another dlopen, so a
    // single BundleUnload ends it for every holder.
    for (const auto& bundle : registry.bundles) {
        if (bundle->kind == Bundle::Kind::Disk && bundle->path == folder) return bundle.get();
    }
    std::string executable, reason;
    const auto info = ReadLoadable(folder, executable, reason);
    if (!info) return Failed(path, reason);
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps one bundle's symbols from satisfying another's.
    void* handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        return Failed(path, reason ? reason : "dlopen failed");
    }
    // The object's static initializers have already run inside dlopen, so a lookup made from one
    // of them does not find this entry.
    auto bundle = std::make_unique<Bundle>();
    bundle->kind = Bundle::Kind::Disk;
    bundle->identifier = info->identifier;
    bundle->path = folder;
    bundle->executablePath = executable;
    bundle->handle = handle;
    registry.bundles.push_back(std::move(bundle));
    Changed();
    return registry.bundles.back().get();
}

void BundleUnload(Bundle* bundle) {
    auto& bundles = TheRegistry().bundles;
    const auto it = std::find_if(bundles.begin(), bundles.end(), [&](const auto& b) { return b.get() == bundle; });
    if (it == bundles.end()) return; // the main bundle, or not a bundle of the registry
    // After this, function pointers obtained from the bundle are dead, and the erase ends the
    // Bundle* too. In-process entries have no handle to close.
    if ((*it)->handle) dlclose((*it)->handle);
    bundles.erase(it);
    Changed();
}

Bundle* BundleRegisterInProcess(const std::string& identifier, const std::string& path,
                                std::function<void*(const char* name)> lookup) {
    auto& bundles = TheRegistry().bundles;
    Bundle* bundle = nullptr;
    for (const auto& b : bundles) {
        // Registering an identifier again reuses its entry, so held pointers stay good and see the
        // new lookup. A disk bundle with the same identifier is left alone.
        if (b->kind == Bundle::Kind::InProcess && b->identifier == identifier) bundle = b.get();
    }
    if (!bundle) {
        bundles.push_back(std::make_unique<Bundle>());
        bundle = bundles.back().get();
    }
    bundle->kind = Bundle::Kind::InProcess;
    bundle->identifier = identifier;
    // An empty path is kept as the mark of a bundle without resources, which BundleResourcesPath
    // and BundleLocalizedString test for.
    bundle->path = path.empty() ? std::string() : Normalized(path);
    bundle->lookup = std::move(lookup);
    bundle->tables.clear();
    Changed();
    return bundle;
}

void BundleFunctionsChanged(Bundle* bundle) {
    if (bundle) Changed();
}

Bundle* BundleWithIdentifier(const std::string& identifier) {
    // Bundles without an identifier store an empty one, which would otherwise match here.
    if (identifier.empty()) return nullptr;
    // The earliest registered bundle wins when identifiers repeat, and the main bundle comes last.
    for (const auto& bundle : TheRegistry().bundles) {
        if (bundle->identifier == identifier) return bundle.get();
    }
    return Main().identifier == identifier ? &Main() : nullptr;
}

Bundle* MainBundle() {
    return &Main();
}

void SetMainBundlePath(const std::string& path) {
    ConfigureMainBundle(Main(), path);
}

// Matches on canonical executable paths, so only disk bundles can be found; an address in the main
// program gives null.
Bundle* BundleForAddress(const void* address) {
    const std::string executable = ExecutablePathForAddress(address);
    if (executable.empty()) return nullptr;
    for (const auto& bundle : TheRegistry().bundles) {
        if (bundle->kind == Bundle::Kind::Disk && bundle->executablePath == executable) return bundle.get();
    }
    return nullptr;
}

void* BundleFunction(Bundle* bundle, const char* name) {
    if (!bundle || !name) return nullptr;
    if (bundle->kind == Bundle::Kind::InProcess) return bundle->lookup ? bundle->lookup(name) : nullptr;
    return bundle->handle ? dlsym(bundle->handle, name) : nullptr;
}

std::string BundleIdentifier(const Bundle* bundle) {
    return bundle ? bundle->identifier : std::string();
}
std::string BundlePath(const Bundle* bundle) {
    return bundle ? bundle->path : std::string();
}

std::string BundleExecutablePath(const Bundle* bundle) {
    return bundle && bundle->kind != Bundle::Kind::InProcess ? bundle->executablePath : std::string();
}

std::string BundleResourcesPath(const Bundle* bundle) {
    return bundle && !bundle->path.empty() ? bundle->path + "/Contents/Resources" : std::string();
}

// Tries the table, then a non-empty default, then the key itself: "OK" with no entry and no
// default reads "OK".
std::u16string BundleLocalizedString(const Bundle* bundle, const std::string& key, const std::u16string& defaultValue,
                                     const std::string& table) {
    if (bundle && !bundle->path.empty()) {
        // The cache is not part of the bundle's observable state.
        auto& tables = const_cast<Bundle*>(bundle)->tables;
        auto it = tables.find(table);
        if (it == tables.end()) {
            const std::string file = BundleResourcesPath(bundle) + "/en.lproj/" + table + ".strings";
            // The result is kept, so later edits to the file go unseen until the tables are
            // cleared.
            it = tables.emplace(table, strings::ReadFile(file)).first;
        }
        const auto found = it->second.find(key);
        if (found != it->second.end()) return found->second;
    }
    if (!defaultValue.empty()) return defaultValue;
    return text::Utf8ToUtf16(key).value_or(text::MacRomanToUtf16(key));
}

std::string ExecutablePathForAddress(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return {};
    // An empty object name is taken to mean the running program.
    const std::string name = info.dli_fname[0] ? info.dli_fname : "/proc/self/exe";
    const std::string canonical = Canonical(name);
    // Falls back to the loader's name when the file no longer resolves, for instance after being
    // deleted while mapped.
    return canonical.empty() ? name : canonical;
}

void BundleRegistryResetForTesting() {
    auto& bundles = TheRegistry().bundles;
    // Disk bundles stay loaded, so their pointers and functions outlive the reset.
    std::erase_if(bundles, [](const auto& b) { return b->kind == Bundle::Kind::InProcess; });
    ConfigureMainBundle(Main(), {});
    Changed();
}

} // namespace platform
