/*
 * Collects staves, measures, entries and raw records in memory, and touches the host only in Open.
 * Staves and measures gather as JSON and are loaded together as one score file; cells and raw
 * records are then written into the loaded document one by one. Layout, when asked for, comes last
 * so that it sees all of this content.
 */
#include "testsupport/ScoreBuilder.h"

#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

EXENTRY Rest(int16_t duration, uint32_t flags) {
    EXENTRY entry{};
    entry.duration = duration;
    entry.flags = flags;
    return entry;
}

// Notes are stored in the order given, with noteCount serving as the next free index; an empty
// list gives an entry flagged as a note with noteCount 0.
EXENTRY Note(int16_t duration, std::initializer_list<int16_t> displacements, uint32_t flags, uint32_t noteFlags) {
    EXENTRY entry = Rest(duration, flags | kEntryNote);
    for (const int16_t displacement : displacements) {
        EXNOTE note{};
        note.displacement = displacement;
        note.flags = noteFlags;
        entry.notes[entry.noteCount] = note;
        entry.noteCount = int16_t(entry.noteCount + 1);
    }
    return entry;
}

ScoreBuilder::ScoreBuilder(std::string title) : title_(std::move(title)) {}

// The id comes from the size before each push: after two staves, Staves(2) adds ids 3 and 4.
ScoreBuilder& ScoreBuilder::Staves(int count) {
    for (int i = 0; i < count; ++i)
        staves_.push_back({{"id", staves_.size() + 1}});
    return *this;
}

ScoreBuilder& ScoreBuilder::Staff(int id) {
    staves_.push_back({{"id", id}});
    return *this;
}

ScoreBuilder& ScoreBuilder::Measures(int count, const std::string& time) {
    for (int i = 0; i < count; ++i)
        measures_.push_back({{"time", time}});
    return *this;
}

ScoreBuilder& ScoreBuilder::Measure(const nlohmann::json& measure) {
    measures_.push_back(measure);
    return *this;
}

ScoreBuilder& ScoreBuilder::Entries(int16_t staff, int16_t measure, int16_t layer, std::vector<EXENTRY> entries) {
    const auto same = [&](const Cell& cell) {
        return cell.staff == staff && cell.measure == measure && cell.layer == layer;
    };
    // Dropping the earlier cell keeps at most one per staff, measure and layer, so Open writes
    // each cell layer once.
    cells_.erase(std::remove_if(cells_.begin(), cells_.end(), same), cells_.end());
    cells_.push_back({staff, measure, layer, std::move(entries)});
    return *this;
}

// Going through Entries, this replaces earlier layer 0 entries and leaves other layers alone.
// Staves or measures added afterwards get nothing.
ScoreBuilder& ScoreBuilder::EveryCell(const std::vector<EXENTRY>& entries) {
    for (size_t staff = 1; staff <= staves_.size(); ++staff)
        for (size_t measure = 1; measure <= measures_.size(); ++measure)
            Entries(int16_t(staff), int16_t(measure), 0, entries);
    return *this;
}

ScoreBuilder& ScoreBuilder::Record(uint32_t tag, const EDataID& id, std::vector<uint8_t> bytes) {
    records_.push_back({tag, id, std::move(bytes)});
    return *this;
}

ScoreBuilder& ScoreBuilder::LaidOut() {
    laidOut_ = true;
    return *this;
}

nlohmann::json ScoreBuilder::File() const {
    return {{"title", title_}, {"staves", staves_}, {"measures", measures_}};
}

// Cells and records need the document id that loading returns, so a failed load ends here. Later
// refusals are recorded as failures, but the remaining steps still run and the id is still
// returned.
int16_t ScoreBuilder::Open() const {
    const auto loaded = simhost::LoadScore(File());
    EXPECT_TRUE(loaded) << loaded.error;
    if (!loaded) {
        return 0;
    }
    for (const Cell& cell : cells_)
        EXPECT_TRUE(simhost::PutEntries(loaded.document, cell.staff, cell.measure, cell.layer, cell.entries))
            << "staff " << cell.staff << " measure " << cell.measure << " layer " << cell.layer;
    for (const RawRecord& record : records_)
        EXPECT_TRUE(simhost::Host::Get().PutRecord(loaded.document, record.tag, record.id, record.bytes));
    if (laidOut_) {
        EXPECT_TRUE(simhost::UpdateLayout(loaded.document));
    }
    return loaded.document;
}

} // namespace testsupport
