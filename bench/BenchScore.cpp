/*
 * Builds a score description in memory and turns it into an open document in the simulated host.
 * The chained setters only collect settings, and nothing reaches the host until Open runs. Open
 * walks the cells twice in the same order: first to attach markings to predicted entry numbers in
 * the JSON, then, once that JSON is loaded, to store the entries themselves. Both passes must go
 * through ForEachCell, or the markings would name the wrong entries.
 */
#include "BenchScore.h"

#include "host/types.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"
#include "simhost/StaffLists.h"

namespace bench {

EXENTRY Note(int16_t duration, int16_t pitch) {
    EXENTRY entry{};
    entry.duration = duration;
    entry.flags = kEntryNote;
    entry.noteCount = 1;
    entry.notes[0].displacement = pitch;
    return entry;
}

// With neither kEntryNote nor a note count set, the zeroed entry stands for a rest.
EXENTRY Rest(int16_t duration) {
    EXENTRY entry{};
    entry.duration = duration;
    return entry;
}

ScoreBuilder& ScoreBuilder::Layer(int16_t layer, Cell cell) {
    layers_.emplace_back(layer, std::move(cell));
    return *this;
}

// A second call with the same name replaces the first value. Open overwrites "staves" and
// "measures", while "title" is kept if given here.
ScoreBuilder& ScoreBuilder::Field(const std::string& name, nlohmann::json value) {
    fields_[name] = std::move(value);
    return *this;
}

ScoreBuilder& ScoreBuilder::EntryMarking(std::string list,
                                         std::function<std::optional<nlohmann::json>(const EntryPlace&)> mark) {
    markings_.push_back({std::move(list), std::move(mark)});
    return *this;
}

ScoreBuilder& ScoreBuilder::SelectAll(bool select) {
    selectAll_ = select;
    return *this;
}

ScoreBuilder& ScoreBuilder::Time(std::string time) {
    time_ = std::move(time);
    return *this;
}

ScoreBuilder& ScoreBuilder::StaffList(uint16_t list, std::vector<int16_t> staves) {
    staffLists_.emplace_back(list, std::move(staves));
    return *this;
}

ScoreBuilder& ScoreBuilder::LaidOut(bool laidOut) {
    laidOut_ = laidOut;
    return *this;
}

// The host numbers the entries of a new document from 1 in the order they are stored, which is
// this order: markings can name them before they exist.
void ScoreBuilder::ForEachCell(
    const std::function<void(int16_t staff, int16_t measure, int16_t layer, const Cell&)>& fn) const {
    for (int16_t staff = 1; staff <= staves_; ++staff)
        for (int16_t measure = 1; measure <= measures_; ++measure)
            for (const auto& [layer, cell] : layers_)
                fn(staff, measure, layer, cell);
}

int16_t ScoreBuilder::Open(std::string* error) const {
    // Working on a copy leaves the builder unchanged, so Open can be called again.
    nlohmann::json score = fields_;
    nlohmann::json staves = nlohmann::json::array(), measures = nlohmann::json::array();
    for (int i = 1; i <= staves_; ++i)
        staves.push_back({{"id", i}});
    for (int i = 1; i <= measures_; ++i)
        measures.push_back({{"time", time_}});
    score["staves"] = staves;
    score["measures"] = measures;
    if (!score.contains("title")) score["title"] = "Bench";
    uint32_t number = 0;
    ForEachCell([&](int16_t staff, int16_t measure, int16_t layer, const Cell& cell) {
        for (int index = 0; index < int(cell.size()); ++index) {
            // The count runs on across cells. With 2 staves, 8 measures and one layer of 8
            // entries, staff 1 takes 1 to 64 and staff 2 starts at 65.
            const EntryPlace place{staff, measure, layer, index, ++number};
            // The first item pushed to a list that no field has set creates its array; otherwise
            // items follow the field's own.
            for (const Marking& marking : markings_)
                if (auto item = marking.mark(place)) score[marking.list].push_back(std::move(*item));
        }
    });
    const simhost::ScoreLoadResult loaded = simhost::LoadScore(score);
    if (!loaded) {
        if (error) *error = loaded.error;
        return 0;
    }
    bool stored = true;
    ForEachCell([&](int16_t staff, int16_t measure, int16_t layer, const Cell& cell) {
        // PutEntries stands before the && so that later cells are still stored after one is
        // refused.
        stored = simhost::PutEntries(loaded.document, staff, measure, layer, cell) && stored;
    });
    const auto last =
        simhost::StoredEntries(loaded.document, staves_, measures_, layers_.empty() ? 0 : layers_.back().first);
    // Compares the very last entry's number with the predicted total, 128 in the example above.
    // Without layers, or with an empty last cell, there is no such entry to compare and the check
    // passes.
    const bool numbered = layers_.empty() || layers_.back().second.empty() ||
                          (last && !last->empty() && last->back().entryNumber == number);
    for (const auto& [list, staves] : staffLists_)
        stored = simhost::SetStaffList(loaded.document, list, staves) && stored;
    // The document is already open here, so it is closed before reporting failure.
    if (!stored || !numbered) {
        if (error) *error = stored ? "the host numbered the entries otherwise" : "the host refused a cell or a list";
        simhost::Host::Get().CloseDocument(loaded.document);
        return 0;
    }
    if (laidOut_) simhost::UpdateLayout(loaded.document);
    if (selectAll_) {
        const EREGION whole = simhost::Host::Get().WholeDocumentRegion(loaded.document);
        simhost::Host::Get().SetSelection(loaded.document, &whole);
    }
    return loaded.document;
}

} // namespace bench
