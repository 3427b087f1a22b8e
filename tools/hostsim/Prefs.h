// What the plug-ins stored in the preferences, readable: per domain every key with its value,
// decoded where the record is known (a question's remembered answer, a dialog's position), else
// as bytes.
#pragma once

#include "platform/preferences.h"

#include <iosfwd>
#include <string>

namespace hostsim {

// The plug-in family's preferences domain.
inline constexpr const char* kPluginDomain = "org.tavi.plugins";

// One stored value as the dump shows it.
std::string DescribeValue(const std::string& key, const platform::prefs::Value& value);

// Prints the plug-in family's domain and every other domain with a file in the preferences folder.
void DumpPreferences(std::ostream& out);

} // namespace hostsim
