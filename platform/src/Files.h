// Small file helpers shared by the areas of the platform layer (internal).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace platform::files {

// The whole file, or nullopt when it cannot be read or is larger than maxBytes.
std::optional<std::string> ReadAll(const std::string& path, size_t maxBytes);

// Writes contents to a temporary file beside path and renames it over path, so a reader never
// sees a half-written file. Creates the folder when needed. False when anything fails.
bool WriteAtomically(const std::string& path, const std::string& contents);

} // namespace platform::files

namespace platform::files {

struct PlistDeleter {
    void operator()(void* plist) const;
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>; // a libplist node

// The property list in a file (XML or binary), null when the file is missing, too large or not a
// property list.
PlistPtr ReadPlist(const std::string& path, size_t maxBytes);
// The property list held in bytes (XML or binary); null when they hold none.
PlistPtr ParsePlist(const std::string& bytes);

} // namespace platform::files
