#include "Changes.h"

#include <string>

namespace hostsim {
namespace {

using nlohmann::json;

// "/entries/3/list/2/beamStart" -> "staff 1 measure 2 layer 0 entry 3: beamStart"; other paths as
// they stand.
std::string Where(const json& score, const std::string& path) {
    const std::string prefix = "/entries/";
    if (path.rfind(prefix, 0) != 0) return path;
    const size_t cellEnd = path.find('/', prefix.size());
    const std::string listPart = "/list/";
    if (cellEnd == std::string::npos || path.compare(cellEnd, listPart.size(), listPart) != 0) return path;
    const json::json_pointer cellPointer(path.substr(0, cellEnd));
    if (!score.contains(cellPointer)) return path;
    const json& cell = score[cellPointer];
    const std::string rest = path.substr(cellEnd + listPart.size());
    const size_t entryEnd = rest.find('/');
    const std::string entry = rest.substr(0, entryEnd);
    const std::string field = entryEnd == std::string::npos ? std::string("entry") : rest.substr(entryEnd + 1);
    return "staff " + cell.value("staff", json()).dump() + " measure " + cell.value("measure", json()).dump() +
           " layer " + cell.value("layer", json()).dump() + " entry " + std::to_string(std::stoi(entry) + 1) + ": " +
           field;
}

std::string ValueAt(const json& score, const std::string& path) {
    const json::json_pointer pointer(path);
    return score.contains(pointer) ? score[pointer].dump() : "none";
}

} // namespace

void PrintChanges(const json& before, const json& after, std::ostream& out) {
    const json patch = json::diff(before, after);
    if (patch.empty()) {
        out << "changed: nothing\n";
        return;
    }
    for (const json& operation : patch) {
        const std::string path = operation.at("path").get<std::string>();
        out << "changed: " << Where(before.contains(json::json_pointer(path)) ? before : after, path) << ": "
            << ValueAt(before, path) << " -> " << ValueAt(after, path) << "\n";
    }
}

} // namespace hostsim
