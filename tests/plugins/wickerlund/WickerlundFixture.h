// The fixture of the Wickerlund bundle's tests: the real bundle, copied afresh for each case (so
// that its statics start anew), started as the host starts it, on small scores of eighths and
// quarters built cell by cell.
#pragma once

#include "BundleTest.h"

#include "host/frames.h"

#include <cstdint>
#include <vector>

namespace bundletest {

constexpr uint16_t kWickerlundBaseID = 21100;

// One entry of a fixture cell: its notated duration, whether it is in voice 2 or launches voice
// 2, and whether it starts a beam before the command runs.
struct EntrySpec {
    int16_t duration = 512;
    bool beamStart = false;
    bool voice2 = false;
    bool launchesVoice2 = false;
};

// The entries of one layer of one staff in one measure.
struct CellSpec {
    int16_t staff = 1;
    int16_t measure = 1;
    int16_t layer = 0;
    std::vector<EntrySpec> entries;
};

class WickerlundFixture : public BundleTest {
protected:
    // Copies the built bundle into a fresh folder and starts it (main, version, Init, enumeration).
    simhost::LoadedPlugin& StartWickerlund();

    // A document of that many staves and 4/4 measures holding the cells, made current.
    int16_t NewScoreWith(const std::vector<CellSpec>& cells, int16_t staves = 1, int16_t measures = 2);
    // Selects staff slots first..last from measure / position to measure / position (inclusive).
    void Select(int16_t document, int16_t firstSlot, int16_t lastSlot, int16_t startMeasure, int32_t startPos,
                int16_t endMeasure, int32_t endPos);
    // The beam-start flag of every stored entry of a cell, in order.
    std::vector<bool> BeamStarts(int16_t document, const CellSpec& cell);
};

EXENTRY MakeEntry(const EntrySpec& spec);

} // namespace bundletest
