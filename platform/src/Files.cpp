// File helpers shared by bundles, string tables, preferences and URLs.
#include "Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <plist/plist.h>
#include <unistd.h>

namespace platform::files {

std::optional<std::string> ReadAll(const std::string& path, size_t maxBytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string contents(static_cast<size_t>(size), '\0');
    in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (static_cast<size_t>(in.gcount()) != contents.size()) return std::nullopt;
    return contents;
}

bool WriteAtomically(const std::string& path, const std::string& contents) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    const std::string temp = path + ".tmp." + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        if (!out) {
            fs::remove(temp, error);
            return false;
        }
    }
    fs::rename(temp, path, error);
    if (!error) return true;
    fs::remove(temp, error);
    return false;
}

void PlistDeleter::operator()(void* plist) const {
    plist_free(static_cast<plist_t>(plist));
}

PlistPtr ReadPlist(const std::string& path, size_t maxBytes) {
    const auto contents = ReadAll(path, std::min<size_t>(maxBytes, std::numeric_limits<uint32_t>::max()));
    return contents ? ParsePlist(*contents) : nullptr;
}

PlistPtr ParsePlist(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
    plist_t plist = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &plist);
    return PlistPtr(plist);
}

} // namespace platform::files
