// Scores for tests, put together in steps and opened in the simulated host: staves, measures of
// a time signature, the entries of cells and raw records, then optionally laid out.
//
//   const int16_t doc = testsupport::ScoreBuilder("Ties").Staves(2).Measures(4)
//                           .Entries(1, 1, 0, {Note(2048, {0}), Rest(2048)})
//                           .LaidOut()
//                           .Open();
//
// Open loads the staves and measures as a score file (the document becomes current), then writes
// the entries and records; a step the host refuses fails the test and Open answers 0 when the
// document could not be made.
#pragma once

#include "host/frames.h"
#include "host/types.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// A rest (or, with kEntryNote in flags, a note without pitches) of duration EDU.
EXENTRY Rest(int16_t duration, uint32_t flags = 0);
// A note entry of the given displacements, lowest first; noteFlags go to every note.
EXENTRY Note(int16_t duration, std::initializer_list<int16_t> displacements, uint32_t flags = 0,
             uint32_t noteFlags = 0);

class ScoreBuilder {
public:
    explicit ScoreBuilder(std::string title = "Score");

    // count more standard five-line staves, numbered on from the number of staves so far.
    ScoreBuilder& Staves(int count);
    // One more staff under the given id (a score whose staves are not numbered 1, 2, 3 ...).
    ScoreBuilder& Staff(int id);
    // count more measures of time ("beats/unit").
    ScoreBuilder& Measures(int count, const std::string& time = "4/4");
    // One more measure in the score file's readable form ({"time": "3/4", "key": -3 ...}).
    ScoreBuilder& Measure(const nlohmann::json& measure);
    // The entries of one cell layer (0-based), replacing any given before for it.
    ScoreBuilder& Entries(int16_t staff, int16_t measure, int16_t layer, std::vector<EXENTRY> entries);
    // The same entries in layer 0 of every cell of the staves and measures given so far.
    ScoreBuilder& EveryCell(const std::vector<EXENTRY>& entries);
    // A raw record of the document.
    ScoreBuilder& Record(uint32_t tag, const EDataID& id, std::vector<uint8_t> bytes);
    template <class T> ScoreBuilder& Record(uint32_t tag, const EDataID& id, const T& record) {
        std::vector<uint8_t> bytes(sizeof(T));
        std::memcpy(bytes.data(), &record, sizeof(T));
        return Record(tag, id, std::move(bytes));
    }
    // Lays the score out (systems and pages) once everything is written.
    ScoreBuilder& LaidOut();

    // The score file Open loads (staves and measures only).
    nlohmann::json File() const;
    // Opens the document and makes it current; 0 (and a test failure) when the host refuses it.
    int16_t Open() const;

private:
    struct Cell {
        int16_t staff, measure, layer;
        std::vector<EXENTRY> entries;
    };
    struct RawRecord {
        uint32_t tag;
        EDataID id;
        std::vector<uint8_t> bytes;
    };

    std::string title_;
    nlohmann::json staves_ = nlohmann::json::array();
    nlohmann::json measures_ = nlohmann::json::array();
    std::vector<Cell> cells_;
    std::vector<RawRecord> records_;
    bool laidOut_ = false;
};

} // namespace testsupport
