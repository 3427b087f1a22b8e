// The modal save panel: asks the user for the path of a file to save. This stand-in shows
// nothing and writes no file: it records each request and takes the answer from whoever stands in
// for the user (the simulated host installs its scripted user; without one every panel is
// cancelled).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::savepanel {

// What a panel shows.
struct Request {
    std::u16string title;       // empty: the panel's own title
    std::u16string name;        // the name field
    std::u16string allowedType; // empty: any type
    bool othersAllowed = true;  // files of other types may be chosen too
    std::u16string folder;      // empty: the panel's own choice
    bool operator==(const Request&) const = default;
};

// The user's answer to one panel: the chosen path, or nullopt when the panel was cancelled.
using Answerer = std::function<std::optional<std::u16string>(const Request&)>;

void SetAnswerer(Answerer answerer); // replaces the previous one; an empty one cancels every panel
// Records the request and answers as the answerer says. Main thread only.
std::optional<std::u16string> RunModal(const Request& request);
// Every request since the last reset, oldest first.
const std::vector<Request>& Requests();

void ResetForTesting(); // forgets the requests and the answerer

} // namespace platform::savepanel
