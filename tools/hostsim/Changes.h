// What a command changed in a score: the differences between two score files, one line each.
#pragma once

#include <nlohmann/json.hpp>

#include <ostream>

namespace hostsim {

// Prints "changed: <where>: <old> -> <new>" for every value that differs (added and removed
// values show "none" on their missing side); "changed: nothing" when the scores are equal. An
// entry's place reads "staff S measure M layer L entry N" instead of its index in the file.
void PrintChanges(const nlohmann::json& before, const nlohmann::json& after, std::ostream& out);

} // namespace hostsim
