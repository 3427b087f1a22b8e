// What a command changed in a score: two score files (simhost/ScoreFile.h) compared item by item.
//
// Items are told by their identity, not by their place in a list: a record by its tag and key, a
// preference by its tag and number, a cell by staff, measure and layer, an entry by its entry
// number within its cell, a part, staff or measure by its number. Each item one line:
//
//   added: record O\x03MC 8,0: {"bytes":"...","key":[8,0],"tag":"O\\x03MC"}
//   removed: staff 1 measure 2 layer 0 entry 3: {"duration":1024,...}
//   changed: staff 1 measure 1 layer 0 entry 3: beamStart: true -> none
//   changed: record SOMS 1,0: bytes +2..+3: 0400 -> 0300
//
// a changed item gives one line per field that differs ("none" on the side that lacks it; the hex
// bytes of a generic record by the byte ranges that differ). An entry's place reads "entry N",
// its 1-based position in its cell. ReportChanges ends with one summary line:
//
//   summary: 1 added, 0 removed, 3 changed; command 0.012 s
//
// The comparison is one pass over the two trees; nothing is copied.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>

namespace hostsim {

struct ChangeCounts {
    size_t added = 0;
    size_t removed = 0;
    size_t changed = 0;
    bool operator==(const ChangeCounts&) const = default;
};

struct ChangeListOptions {
    bool summaryOnly = false; // only the summary line, no line per item
    // How long the command ran, for the summary line; left out, the line gives no time.
    std::optional<std::chrono::duration<double>> commandTime;
};

// Prints the line per item (unless summaryOnly) and the summary line; answers the counts.
ChangeCounts ReportChanges(const nlohmann::json& before, const nlohmann::json& after, std::ostream& out,
                           const ChangeListOptions& options = {});

// The lines per item alone, "changed: nothing" when the scores are equal.
void PrintChanges(const nlohmann::json& before, const nlohmann::json& after, std::ostream& out);

} // namespace hostsim
