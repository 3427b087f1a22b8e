// The readable form of staff and measure records in score files, beside the generic tag/key/bytes
// form. "staves" and "measures" are either the score's size (a number, as before) or lists:
//
//   "staves": [{"id": 1, "name": {"block": 3, "text": "Flute"}, "abbreviation": "Fl.",
//               "lines": 5, "transposition": {"interval": 1, "alteration": 0, "showClef": true}}]
//   "measures": [{"time": "3/4", "key": -3, "width": 240, "flags": ["hideKey"]},
//                {"number": 5, "time": {"beats": 2, "divBeat": 1536}, "key": {"accidentals": 2, "mode": "minor"}}]
//
// Staves: "lines" is a line count (a standard staff) or the staff positions of a custom staff's
// lines (even, -30 to 30); a name is a text with the block number it is kept under, or a bare text
// that takes the next free block number; "transposition" has an interval and either an
// alteration (the simple form) or a key change, and whether the transposing clef shows.
// Measures: a measure's number is the one after the previous measure's unless given; "time" is
// "beats/unit" (unit a power of two, 4096 / unit EDU per beat) or beats and EDU per beat; "key" is
// the signed accidentals of a major key, accidentals with a mode, or {"word": w}; "flags" names
// bits of the three flag words (and "positioning": n their positioning mode).
//
// A record is written in this form only when reading the form back gives the same bytes (and the
// same name records); every other record stays in the generic form.
#pragma once

#include "HostState.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace simhost {

// Whether file's "staves" / "measures" is a list of readable records (not a size).
bool IsStructureList(const nlohmann::json& file, const char* name);

// Adds the records of the "staves" and "measures" lists of file (when they are lists) to records.
// A malformed list is refused: error says why and the answer is false.
bool ReadScoreStructure(const nlohmann::json& file, RecordStore& records, std::string& error);

// "staves" / "measures" of a score file: the readable records, or the size set through the API
// when the document has none in readable form.
nlohmann::json StavesJson(const DocumentContent& content);
nlohmann::json MeasuresJson(const DocumentContent& content);

// records without those the readable lists cover (staff and measure records and name texts).
RecordStore WithoutReadableScoreStructure(const RecordStore& records);

} // namespace simhost
