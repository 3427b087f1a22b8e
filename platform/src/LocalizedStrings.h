// Parsing of .strings tables (internal to the platform layer).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform::strings {

using Table = std::map<std::string, std::u16string>; // UTF-8 key -> text

// Parses the UTF-8 text of a .strings table: lines of "KEY" = "VALUE"; with /* */ and //
// comments and the escapes \" \\ \n \t \Uxxxx. Entries before a syntax error are kept; the
// error goes to the system log together with origin.
Table Parse(std::string_view utf8, std::string_view origin);

// What is wrong with a table file (unreadable, too long, not UTF-8, a syntax error); empty when
// it reads whole.
std::string CheckFile(const std::string& path);

// The table read from a file; empty (and logged) when the file is unreadable or malformed, and
// empty without a log entry when it does not exist.
Table ReadFile(const std::string& path);

} // namespace platform::strings
