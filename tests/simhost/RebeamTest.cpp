// The host's rebeam of a region: entries that start a beat start a beam, all others continue one.
#include "RecordCalls.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostTest.h"
#include "testsupport/ScoreBuilder.h"

#include <gmock/gmock.h>

#include <vector>

using simhost::Host;

using simhost_test::V;

namespace {

// Rebeams regions of a small score and compares which entries carry the beam start flag
// afterwards. Each test starts from cells where every eighth starts a beam, so cells outside the
// region can be seen to stay as they were. Region builds the argument for FX_RebeamRegion, and
// BeamStarts reads a cell back as one bool for each entry.
EXENTRY Eighth(bool beamStart) {
    return testsupport::Rest(512, beamStart ? kEntryBeamStart : 0);
}

// Which entries of a cell start a beam.
std::vector<bool> BeamStarts(int16_t document, int16_t staff, int16_t measure) {
    std::vector<bool> starts;
    const auto entries = simhost::StoredEntries(document, staff, measure, 0);
    for (const EXENTRY& entry : entries.value())
        starts.push_back((entry.flags & kEntryBeamStart) != 0);
    return starts;
}

// Slots and measures are inclusive. The largest end time makes the region cover its last measure
// to the end.
EREGION Region(int16_t firstSlot, int16_t lastSlot, int16_t firstMeasure, int16_t lastMeasure) {
    EREGION region{};
    region.start = {0, firstSlot, firstMeasure, 0};
    region.end = {0, lastSlot, lastMeasure, 0x7FFFFFFF};
    return region;
}

class Rebeam : public testsupport::HostTest {
protected:
    // Two staves, two measures of 4/4; every cell holds eight eighths, each starting a beam.
    void SetUp() override {
        HostTest::SetUp();
        document = testsupport::ScoreBuilder("Rebeam")
                       .Staves(2)
                       .Measures(2)
                       .EveryCell(std::vector<EXENTRY>(8, Eighth(true)))
                       .Open();
        ASSERT_NE(document, 0);
    }
    int16_t document = 0;
};

const std::vector<bool> kAllStart(8, true);

TEST_F(Rebeam, EntriesStartingABeatStartABeamOnlyInsideTheRegion) {
    const EREGION region = Region(1, 1, 2, 2);
    ASSERT_TRUE(simhost::fx::FX_RebeamRegion(&region, nullptr, V));
    // An eighth lasts 512, so two of them fill a quarter beat and every second entry starts a
    // beam.
    EXPECT_EQ(BeamStarts(document, 1, 2), (std::vector<bool>{true, false, true, false, true, false, true, false}));
    EXPECT_EQ(BeamStarts(document, 1, 1), kAllStart);
    EXPECT_EQ(BeamStarts(document, 2, 2), kAllStart);
}

TEST_F(Rebeam, AGivenTimeSignatureSetsTheBeat) {
    const EREGION region = Region(1, 2, 1, 1);
    // Two beats of 2048 hold four eighths each, so entries 0 and 4 start a beam.
    const ETimeSig halves{2, 2048};
    ASSERT_TRUE(simhost::fx::FX_RebeamRegion(&region, &halves, V));
    const std::vector<bool> byHalves{true, false, false, false, true, false, false, false};
    EXPECT_EQ(BeamStarts(document, 1, 1), byHalves);
    EXPECT_EQ(BeamStarts(document, 2, 1), byHalves);
}

TEST_F(Rebeam, GraceNotesKeepTheirBeamsAndTakeNoTime) {
    // No entry starts a beam at first, so each start found later was set by the rebeam.
    std::vector<EXENTRY> entries(8, Eighth(false));
    EXENTRY grace = Eighth(false);
    grace.flags |= kEntryGrace;
    // The grace note becomes entry 2, where 1024 has already passed. It keeps its cleared flag and
    // adds no time, so the eighth behind it, entry 3, starts the second beat.
    entries.insert(entries.begin() + 2, grace);
    ASSERT_TRUE(simhost::PutEntries(document, 1, 1, 0, entries));
    const EREGION region = Region(1, 1, 1, 1);
    ASSERT_TRUE(simhost::fx::FX_RebeamRegion(&region, nullptr, V));
    EXPECT_EQ(BeamStarts(document, 1, 1),
              (std::vector<bool>{true, false, false, true, false, true, false, true, false}));
}

TEST_F(Rebeam, ANullRegionIsRefused) {
    // Only the region is required: a null time signature is accepted in the tests above.
    EXPECT_FALSE(simhost::fx::FX_RebeamRegion(nullptr, nullptr, V));
}

} // namespace
