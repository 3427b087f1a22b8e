// A hostsim session: the steps of one user's work with the plug-ins, read from a JSON file and
// run in order in one run of the host, each traced as it happens (docs/sessions.md).
#pragma once

#include "Answers.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

// Exit statuses of hostsim.
inline constexpr int kExitFailed = 1;       // a step or command failed (also a disabled item in a one-shot run)
inline constexpr int kExitUsage = 2;        // bad arguments, a malformed session or answers file
inline constexpr int kExitUnknownItem = 3;  // a menu text that names no item
inline constexpr int kExitDisabledItem = 4; // --describe of an item that is disabled now

// Bounds of a session file (outside input).
inline constexpr size_t kMaxSessionBytes = 4 << 20;
inline constexpr size_t kMaxSessionSteps = 10000;

class Session {
public:
    // Reads and checks a whole session file; nullopt with "<file>: step <n>: <what>" in error.
    static std::optional<Session> Read(const std::string& path, std::string& error);

    // Runs the steps in order, tracing them to out (and JSON lines to json when not null);
    // answers the exit status.
    int Run(std::ostream& out, std::ostream* json);

    struct Step {
        std::string verb;
        nlohmann::json spec;
        Answers answers;
    };

private:
    Session() = default;
    std::string folder_;
    std::vector<Step> steps_;
};

} // namespace hostsim
