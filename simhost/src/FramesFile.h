// The readable form of entries and notes in score files:
//
//   "entries": [{"staff": 1, "measure": 1, "layer": 0, "list": [
//       {"number": 1, "duration": 1024, "notes": [{"pitch": 0}, {"pitch": 2, "alteration": -1, "tie": "start"}]},
//       {"number": 2, "duration": 1024, "rest": true, "beamStart": true},
//       {"number": 3, "duration": 256, "grace": true, "notes": [{"pitch": 4, "id": 3}]},
//       {"number": 4, "duration": 2048, "voice2": true, "notes": [{"pitch": -3, "tie": "end"}]}]}]
//
// An entry is a rest unless it has "notes" (or "note": true with none); "pitch" is the note's
// displacement, "tie" "start", "end" or "both"; "launchesVoice2", "voice2", "grace" and
// "beamStart" name their flags; every other bit stays in "flags" / "flags2" / a note's "flags"
// (numbers), "hOffset" (EVPU) when not 0. Entry numbers and note ids are written so that a file
// reads back to the same bytes; left out, they are given as FX_SaveTGF gives them.
// A malformed list is refused with a message (entry and note counts are bounded).
#pragma once

#include "Frames.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <set>
#include <string>

namespace simhost {

struct DocumentContent;

// The cells of a score file as read, before they go into a document.
using FileCells = std::map<FrameKey, CellEntries>;

// The staves and measures a cell of the file may be in.
struct ScoreExtent {
    std::set<int16_t> staves;
    int16_t measures = 0;
};

// Reads file's "entries" (when present) into cells; false with error set (the JSON path of what
// is wrong first) when malformed or when a cell lies outside the score's extent.
bool ReadFrames(const nlohmann::json& file, const ScoreExtent& extent, FileCells& cells, std::string& error);
// Moves cells into content (cell records follow their layers).
void InstallFrames(DocumentContent& content, FileCells cells);
// The "entries" list of a document's frames.
nlohmann::json FramesJson(const FrameStore& frames);

} // namespace simhost
