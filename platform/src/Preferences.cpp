// Preferences domains held in memory and persisted as property-list files in
// $HOME/Library/Preferences. A domain is read from its file at its first use after a reset;
// Synchronize writes it back (temporary file + rename) after checking that the text it is about
// to write reads back as the same domain, so a value the file format cannot carry never
// replaces a good file with one that would read as empty.
#include "platform/preferences.h"

#include "Files.h"
#include "platform/log.h"

#include <cstdlib>
#include <filesystem>
#include <plist/plist.h>

namespace platform::prefs {
namespace {

// A preferences file larger than this is taken as damaged rather than read into memory.
constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

using Domain = std::map<std::string, Value>;

std::map<std::string, Domain>& Domains() {
    static std::map<std::string, Domain> domains;
    return domains;
}

// The folder SetFolder chose; nullopt: the default under HOME.
std::optional<std::string>& ChosenFolder() {
    static std::optional<std::string> folder;
    return folder;
}

// Empty when there is no folder: the domain then lives in memory only.
std::string FilePath(const std::string& domain) {
    const std::string folder = Folder();
    return folder.empty() ? std::string() : folder + "/" + domain + ".plist";
}

std::optional<Value> ValueFromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        Value value = DataValue(bytes, static_cast<size_t>(length));
        free(bytes);
        return value;
    }
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return BooleanValue(flag != 0);
    }
    default:
        return std::nullopt; // kinds this layer does not store are ignored
    }
}

Domain DomainFromPlist(const files::PlistPtr& plist) {
    Domain domain;
    if (!plist) return domain;
    const auto dict = static_cast<plist_t>(plist.get());
    if (plist_get_node_type(dict) != PLIST_DICT) return domain;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t node = nullptr;
        plist_dict_next_item(dict, iter, &key, &node);
        if (!node) {
            free(key);
            break;
        }
        if (auto value = ValueFromNode(node); key && value) domain[key] = std::move(*value);
        free(key);
    }
    free(iter);
    return domain;
}

// A missing file is an empty domain; a damaged one too, said once in the log.
Domain ReadDomainFile(const std::string& path) {
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) return {};
    const files::PlistPtr plist = files::ReadPlist(path, kMaxFileBytes);
    if (!plist || plist_get_node_type(static_cast<plist_t>(plist.get())) != PLIST_DICT) {
        Log("Preferences file " + path + " is damaged; it reads as empty");
        return {};
    }
    return DomainFromPlist(plist);
}

bool WriteDomainFile(const std::string& path, const Domain& domain) {
    files::PlistPtr dict(plist_new_dict());
    for (const auto& [key, value] : domain) {
        plist_t node = value.kind == Value::Kind::Boolean
                           ? plist_new_bool(value.boolean ? 1 : 0)
                           : plist_new_data(reinterpret_cast<const char*>(value.data.data()), value.data.size());
        plist_dict_set_item(static_cast<plist_t>(dict.get()), key.c_str(), node);
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(dict.get()), &xml, &length);
    if (!xml) return false;
    const std::string contents(xml, length);
    plist_to_xml_free(xml);
    if (DomainFromPlist(files::ParsePlist(contents)) != domain) return false;
    return files::WriteAtomically(path, contents);
}

Domain& Loaded(const std::string& domain) {
    auto& domains = Domains();
    auto it = domains.find(domain);
    if (it == domains.end()) it = domains.emplace(domain, ReadDomainFile(FilePath(domain))).first;
    return it->second;
}

} // namespace

Value DataValue(const void* bytes, size_t size) {
    Value value;
    value.kind = Value::Kind::Data;
    if (bytes && size) {
        const auto* begin = static_cast<const uint8_t*>(bytes);
        value.data.assign(begin, begin + size);
    }
    return value;
}

Value BooleanValue(bool flag) {
    Value value;
    value.kind = Value::Kind::Boolean;
    value.boolean = flag;
    return value;
}

std::optional<Value> CopyValue(const std::string& key, const std::string& domain) {
    const auto& values = Loaded(domain);
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void SetValue(const std::string& key, const std::optional<Value>& value, const std::string& domain) {
    auto& values = Loaded(domain);
    if (value) {
        values[key] = *value;
    } else {
        values.erase(key);
    }
}

std::map<std::string, Value> CopyMultiple(const std::string& domain) {
    return Loaded(domain);
}

bool Synchronize(const std::string& domain) {
    const std::string path = FilePath(domain);
    if (path.empty()) return true; // memory only
    if (WriteDomainFile(path, Loaded(domain))) return true;
    Log("Cannot write preferences file " + path);
    return false;
}

void ResetForTesting() {
    Domains().clear();
    ChosenFolder().reset();
}

void SetFolder(const std::optional<std::string>& folder) {
    ChosenFolder() = folder;
}

std::string Folder() {
    if (ChosenFolder()) return *ChosenFolder();
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return std::string(home) + "/Library/Preferences";
}

} // namespace platform::prefs
