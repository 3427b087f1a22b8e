// Generated scores for the benchmarks: staves of measures in 4/4 whose cells all hold the same
// entries, with markings on those entries where a command needs them, opened in the simulated
// host as its current document.
#pragma once

#include "host/frames.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Cell = std::vector<EXENTRY>;

// A note of one pitch (diatonic steps from middle C).
EXENTRY Note(int16_t duration, int16_t pitch);
EXENTRY Rest(int16_t duration);

// Where an entry of a generated cell stands, and the number the host knows it by.
struct EntryPlace {
    int16_t staff = 0;
    int16_t measure = 0;
    int16_t layer = 0;
    int index = 0; // in its cell, from 0
    uint32_t number = 0;
};

class ScoreBuilder {
public:
    ScoreBuilder(int16_t staves, int16_t measures) : staves_(staves), measures_(measures) {}

    // Every staff of every measure holds cell in this layer.
    ScoreBuilder& Layer(int16_t layer, Cell cell);
    // A score-file field of its own (markings in readable form, categories, records ...).
    ScoreBuilder& Field(const std::string& name, nlohmann::json value);
    // An item of the score-file list name for each generated entry that mark answers one for.
    ScoreBuilder& EntryMarking(std::string list, std::function<std::optional<nlohmann::json>(const EntryPlace&)> mark);
    // Selects the whole score once it is open (else nothing is selected).
    ScoreBuilder& SelectAll(bool select = true);
    // The time signature of every measure ("beats/unit"; 4/4 unless given).
    ScoreBuilder& Time(std::string time);
    // The staff list list holds these staves, slot 1 first (as a command that keeps lists leaves it).
    ScoreBuilder& StaffList(uint16_t list, std::vector<int16_t> staves);
    // With a page layout made by the host (systems and pages).
    ScoreBuilder& LaidOut(bool laidOut = true);

    int16_t Staves() const { return staves_; }
    int16_t Measures() const { return measures_; }

    // Opens the score as the current document; 0 when the host refuses it (error says why).
    int16_t Open(std::string* error = nullptr) const;

private:
    struct Marking {
        std::string list;
        std::function<std::optional<nlohmann::json>(const EntryPlace&)> mark;
    };
    // Calls fn for each cell with its entries numbered as the host will store them.
    void ForEachCell(const std::function<void(int16_t staff, int16_t measure, int16_t layer, const Cell&)>& fn) const;

    int16_t staves_;
    int16_t measures_;
    std::vector<std::pair<int16_t, Cell>> layers_;
    nlohmann::json fields_ = nlohmann::json::object();
    std::vector<Marking> markings_;
    bool selectAll_ = false;
    bool laidOut_ = false;
    std::string time_ = "4/4";
    std::vector<std::pair<uint16_t, std::vector<int16_t>>> staffLists_;
};

} // namespace bench
