// Bundles: directory bundles loaded from disk, and in-process bundles that publish a function
// table (the host registers itself this way). One registry per process, shared by every bundle.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct Bundle; // opaque; owned by the registry

// Loads <path> (a "<Name>.bundle" folder): reads Contents/Info.plist (CFBundleIdentifier,
// CFBundleExecutable) and opens Contents/MacOS/<executable> with local symbol binding. Loading
// the same path again answers the same bundle. Null when the folder, the plist or the shared
// object cannot be read (the reason goes to the system log).
Bundle* BundleLoad(const std::string& path);

// Checks a "<Name>.bundle" folder without running any of its code: its Info.plist, its shared
// object (a shared library of this machine, whole: BundleLoad refuses one cut short, which would
// otherwise crash the process when mapped) and its string tables. Answers what is wrong, in a few
// words; empty when the bundle can be loaded.
std::string BundleCheck(const std::string& path);

// Unloads a bundle loaded from disk (its statics are gone; a later BundleLoad starts afresh) or
// unregisters an in-process one. Pointers to it become invalid.
void BundleUnload(Bundle* bundle);

// Registers an in-process bundle whose functions are found through lookup (null: no such name).
// Registering an identifier that is registered in-process already replaces its path and lookup
// and answers the same bundle.
Bundle* BundleRegisterInProcess(const std::string& identifier, const std::string& path,
                                std::function<void*(const char* name)> lookup);

// Tells function-pointer caches that the functions of a bundle changed (for example the host
// removed one): BundleRegistryGeneration() moves on.
void BundleFunctionsChanged(Bundle* bundle);

namespace detail {
extern uint64_t registryGeneration; // see BundleRegistryGeneration
}

// Grows whenever a bundle is registered, unloaded or its functions change; callers that cache
// function pointers look again when it moved. Inline: a bundle asks it at every host call.
inline uint64_t BundleRegistryGeneration() {
    return detail::registryGeneration;
}

// Null when no bundle with that identifier is registered or loaded.
Bundle* BundleWithIdentifier(const std::string& identifier);

// The process's main bundle: the folder given by SetMainBundlePath (tests and tools set it),
// else the folder of the running executable. Never null.
Bundle* MainBundle();
void SetMainBundlePath(const std::string& path);

// The loaded bundle whose shared object holds address; null when none does.
Bundle* BundleForAddress(const void* address);

// Function (or exported data) of a bundle by name; null when absent.
void* BundleFunction(Bundle* bundle, const char* name);

std::string BundleIdentifier(const Bundle* bundle);
std::string BundlePath(const Bundle* bundle);           // the .bundle folder
std::string BundleExecutablePath(const Bundle* bundle); // Contents/MacOS/<executable>, empty in-process
std::string BundleResourcesPath(const Bundle* bundle);  // Contents/Resources

// Localized string of key in table "<table>.strings" of the bundle's en.lproj folder (the
// platform's .strings syntax, UTF-8). As the system does, a key that is missing (or a missing
// table) answers the default when it is not empty, else the key itself.
std::u16string BundleLocalizedString(const Bundle* bundle, const std::string& key, const std::u16string& defaultValue,
                                     const std::string& table);

// Path of the shared object or executable that holds address (dladdr); empty when unknown.
std::string ExecutablePathForAddress(const void* address);

// Forgets in-process bundles and the main-bundle override (bundles loaded from disk stay loaded
// until BundleUnload). For tests.
void BundleRegistryResetForTesting();

} // namespace platform
