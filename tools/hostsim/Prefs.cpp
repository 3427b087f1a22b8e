/*
 * Turns stored preference values into readable lines and prints them domain by domain.
 * DumpPreferences gathers the domain names in a set, reads each domain once and hands every pair
 * to DescribeValue, which chooses by the value's kind first and then by the key's form. Values
 * that no decoder claims are shown as a byte count and hex.
 */
#include "Prefs.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>

namespace hostsim {

namespace {

// Bytes shown before the dump says how many more there are.
constexpr size_t kShownBytes = 64;

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < kShownBytes; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", bytes[i]);
        text += byte;
    }
    if (bytes.size() > kShownBytes) text += "... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

// "CKAT<id> Dont Show Again Alert": {i16 don't show again, i16 answer}, little-endian.
bool IsRememberedAnswer(const std::string& key) {
    return key.size() > 9 && key.rfind("CKAT", 0) == 0 && key.ends_with(" Dont Show Again Alert");
}

std::string RememberedAnswer(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 4) return "remembered answer, damaged (" + std::to_string(bytes.size()) + " bytes)";
    // The low byte comes first, and the cast to int16_t restores the sign: bytes ff ff give 65535,
    // which becomes -1.
    const int flag = int16_t(bytes[0] | bytes[1] << 8);
    const int answer = int16_t(bytes[2] | bytes[3] << 8);
    const char* name = answer == 6 ? " (Yes)" : answer == 7 ? " (No)" : "";
    return std::string("don't show again ") + (flag ? "on" : "off") + ", answer " + std::to_string(answer) + name;
}

// "WPOS<id> ...": where a dialog was last placed, {i16 x, i16 y}.
bool IsWindowPosition(const std::string& key) {
    return key.rfind("WPOS", 0) == 0;
}

// A position must be exactly 4 bytes long, while a remembered answer may be longer and is read
// from its first 4.
std::string WindowPosition(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != 4) return "window position, damaged (" + std::to_string(bytes.size()) + " bytes)";
    return "window position " + std::to_string(int16_t(bytes[0] | bytes[1] << 8)) + ", " +
           std::to_string(int16_t(bytes[2] | bytes[3] << 8));
}

} // namespace

std::string DescribeValue(const std::string& key, const platform::prefs::Value& value) {
    if (value.kind == platform::prefs::Value::Kind::Boolean) return value.boolean ? "true" : "false";
    if (IsRememberedAnswer(key)) return RememberedAnswer(value.data);
    if (IsWindowPosition(key)) return WindowPosition(value.data);
    return std::to_string(value.data.size()) + " bytes " + Hex(value.data);
}

void DumpPreferences(std::ostream& out) {
    // Starting with the plug-in domain lists it even when it has no file, and the set keeps its
    // file from listing it twice.
    std::set<std::string> domains = {kPluginDomain};
    const std::string folder = platform::prefs::Folder();
    std::error_code error;
    if (!folder.empty()) {
        // With an error code instead of exceptions, an unreadable folder just ends the loop, and
        // the domains found so far are still printed.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".plist") domains.insert(it->path().stem().string());
    }
    out << "preferences: " << (folder.empty() ? "in memory only" : folder) << "\n";
    for (const std::string& domain : domains) {
        const auto values = platform::prefs::CopyMultiple(domain);
        out << "domain " << domain << (values.empty() ? ": nothing stored" : "") << "\n";
        for (const auto& [key, value] : values)
            out << "  " << key << ": " << DescribeValue(key, value) << "\n";
    }
}

} // namespace hostsim
