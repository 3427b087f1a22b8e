// Score files: a document as readable JSON, loaded into the host and written back from it.
//
//   {
//     "title": "Etude", "staves": 2, "measures": 4,
//     "parts": [{"id": 1, "name": "Flute", "position": 1, "nameBlock": 3, "records": [...]}],
//     "selection": null | {"start": {"list": 0, "slot": 1, "measure": 1, "pos": 0}, "end": {...}},
//     "records": [{"tag": "O\\x02BR", "key": [1, 0], "bytes": "0a0b0c"}]
//   }
//
// Tags are four characters, a byte outside the printable range written \xNN; the key lists the
// significant fields of the tag's key form (host/tags.h; an entry number counts as one field);
// bytes are lower-case hex. Output is sorted (records by tag, then key) so that files diff.
// "fonts" (left out when it is a new document's table) lists the font names by number from 1.
// "multimeasureRests" (left out when there are none) holds multimeasure rests in a readable form
// (src/MultimeasureRestsFile.h); "records" then omits them.
// A part's "position" (its place in part lists, default its id) and "nameBlock" (the text block of
// its name, left out when 0) are its part definition record ('otpD'), which "records" then omits.
// A part's "records" (left out when it has none) are its own: its pages, systems and other per-view
// records, and its copies of linked records, which must be under keys the score's records have.
// A score file is outside input: a malformed one is refused with a message, never half loaded.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace simhost {

struct ScoreLoadResult {
    int16_t document = 0; // the new (current) document; 0 when refused
    std::string error;    // why it was refused
    explicit operator bool() const { return document != 0; }
};

// Opens a new document from a score file and makes it current.
ScoreLoadResult LoadScore(const nlohmann::json& score);
ScoreLoadResult LoadScoreFile(const std::string& path);

// The document as a score file; SaveScoreFile writes it (false when the file cannot be written).
nlohmann::json SaveScore(int16_t document);
bool SaveScoreFile(int16_t document, const std::string& path);
// Writes a score file already made (SaveScore's answer) to path. The file is written whole to a
// temporary file in the same folder and then renamed over path: a failed write leaves what was at
// path as it was, and path may be the file the score was read from. error (when given) says why
// a write failed.
bool WriteScoreFile(const nlohmann::json& score, const std::string& path, std::string* error = nullptr);
// Whether a score file can be written at path (its folder exists and takes a new file, and path
// is not a folder), checked by making and removing a temporary file there; error says why not.
bool CheckScoreFileWritable(const std::string& path, std::string& error);

// The whole document as one value, for before/after comparisons in tests.
nlohmann::json DocumentJson(int16_t document);

// "O\x02BR" <-> 0x4F024252.
std::string TagText(uint32_t tag);
bool ParseTagText(const std::string& text, uint32_t& tag);

} // namespace simhost
