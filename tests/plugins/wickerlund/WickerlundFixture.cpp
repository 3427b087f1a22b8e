/*
 * Turns short cell descriptions into a score held by the simulated host and reads the beam flags
 * back out of it. NewScoreWith loads an empty score, lays it out and stores the entries that
 * MakeEntry builds, then returns the document number. Select and BeamStarts take that number, so
 * it has to be called before them.
 */
#include "WickerlundFixture.h"

#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <filesystem>

namespace bundletest {

// Value-initialising the entry zeroes whatever is not set below. Each spec becomes a single note,
// never a rest; {512, true} gives an eighth carrying the note and beam-start flags.
EXENTRY MakeEntry(const EntrySpec& spec) {
    EXENTRY entry{};
    entry.duration = spec.duration;
    uint32_t flags = kEntryNote;
    if (spec.beamStart) flags |= kEntryBeamStart;
    if (spec.voice2) flags |= kEntryVoice2;
    if (spec.launchesVoice2) flags |= kEntryLaunchesVoice2;
    entry.flags = flags;
    entry.noteCount = 1;
    entry.notes[0].displacement = 2;
    return entry;
}

simhost::LoadedPlugin& WickerlundFixture::StartWickerlund() {
    return StartProductBundle("Wickerlund");
}

int16_t WickerlundFixture::NewScoreWith(const std::vector<CellSpec>& cells, int16_t staves, int16_t measures) {
    nlohmann::json score = {{"title", "Score"}, {"staves", staves}, {"measures", nlohmann::json::array()}};
    for (int16_t measure = 0; measure < measures; ++measure)
        score["measures"].push_back({{"time", "4/4"}});
    const simhost::ScoreLoadResult loaded = simhost::LoadScore(score);
    EXPECT_TRUE(loaded) << loaded.error;
    const int16_t document = loaded.document;
    // An open document is laid out, as in the host.
    EXPECT_TRUE(simhost::UpdateLayout(document));
    // A measure that no cell names stays as LoadScore made it.
    for (const CellSpec& cell : cells) {
        std::vector<EXENTRY> entries;
        for (const EntrySpec& spec : cell.entries)
            entries.push_back(MakeEntry(spec));
        EXPECT_TRUE(simhost::PutEntries(document, cell.staff, cell.measure, cell.layer, entries));
    }
    return document;
}

void WickerlundFixture::Select(int16_t document, int16_t firstSlot, int16_t lastSlot, int16_t startMeasure,
                               int32_t startPos, int16_t endMeasure, int32_t endPos) {
    const EREGION region{{0, firstSlot, startMeasure, startPos}, {0, lastSlot, endMeasure, endPos}};
    ASSERT_TRUE(simhost::Host::Get().SetSelection(document, &region));
}

std::vector<bool> WickerlundFixture::BeamStarts(int16_t document, const CellSpec& cell) {
    std::vector<bool> starts;
    const auto entries = simhost::StoredEntries(document, cell.staff, cell.measure, cell.layer);
    // Nothing stored gives an empty vector, so a comparison with expected flags fails instead of
    // dereferencing an empty result.
    if (!entries) return starts;
    for (const EXENTRY& entry : *entries) {
        const uint32_t flags = entry.flags;
        starts.push_back((flags & kEntryBeamStart) != 0);
    }
    return starts;
}

} // namespace bundletest
