// Preferences: per domain, text keys mapped to values (raw bytes or a boolean), for the current
// user and any host. Persisted as property-list files $HOME/Library/Preferences/<domain>.plist
// when HOME is set (in memory only otherwise). A missing or corrupt file reads as empty.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::prefs {

struct Value {
    enum class Kind { Data, Boolean };
    Kind kind = Kind::Data;
    std::vector<uint8_t> data; // Kind::Data
    bool boolean = false;      // Kind::Boolean
    bool operator==(const Value&) const = default;
};

Value DataValue(const void* bytes, size_t size);
Value BooleanValue(bool value);

// The value of key, nullopt when none is stored.
std::optional<Value> CopyValue(const std::string& key, const std::string& domain);
// Stores value (nullopt removes the key). Visible to the next read at once, written to disk by
// Synchronize.
void SetValue(const std::string& key, const std::optional<Value>& value, const std::string& domain);
// Every key and value of the domain.
std::map<std::string, Value> CopyMultiple(const std::string& domain);
// Writes the domain to its file; false when the file cannot be written, or when the domain would
// not read back from it as it is (the file on disk is then left unchanged).
bool Synchronize(const std::string& domain);

// The folder the domains' files are kept in: nullopt restores the default
// ($HOME/Library/Preferences), an empty text keeps every domain in memory only (nothing is read
// or written). Takes effect for domains not read yet.
void SetFolder(const std::optional<std::string>& folder);
// The folder in use; empty when the domains live in memory only.
std::string Folder();

// Drops every domain held in memory, so that the next read comes from disk (tests use it to show
// that values survive on disk, and to start each case afresh with its own HOME), and goes back to
// the default folder.
void ResetForTesting();

} // namespace platform::prefs
