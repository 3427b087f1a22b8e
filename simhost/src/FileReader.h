// Reading values out of the readable parts of a score file: the first error found is kept and
// stops the read, integers are range-checked before they are narrowed.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace simhost {

struct FileReader {
    std::string& error;

    bool Fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }
    // An optional integer field: out is left alone when the field is missing.
    bool Int(const nlohmann::json& object, const char* name, int64_t min, int64_t max, int64_t& out,
             const std::string& where) {
        const auto found = object.find(name);
        if (found == object.end()) return true;
        if (!found->is_number_integer()) return Fail(where + ": \"" + name + "\" is not an integer");
        out = found->is_number_unsigned() && found->get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX
                                                                                          : found->get<int64_t>();
        return (out >= min && out <= max) || Fail(where + ": \"" + name + "\" out of range");
    }
    bool OnlyKeys(const nlohmann::json& object, std::initializer_list<const char*> names, const std::string& where) {
        for (const auto& item : object.items()) {
            const std::string& key = item.key();
            if (std::none_of(names.begin(), names.end(), [&](const char* name) { return key == name; }))
                return Fail(where + ": unknown field \"" + key + "\"");
        }
        return true;
    }
};

} // namespace simhost
