/*
 * Builds small scores, opens them in the simulated host and reads the stored entries back from it,
 * so the builder is checked by what the host holds and not by its own state. The fixture resets
 * the host for each test.
 */
#include "testsupport/ScoreBuilder.h"
#include "testsupport/HostTest.h"

#include "simhost/Frames.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Note;
using testsupport::Rest;
using testsupport::ScoreBuilder;

class ScoreBuilderTest : public testsupport::HostTest {};

// An empty result means the layer holds no entries; if the host answers with no value at all,
// value() throws and the test fails instead of passing as empty.
std::vector<int16_t> Durations(int16_t document, int16_t staff, int16_t measure, int16_t layer) {
    std::vector<int16_t> durations;
    const auto entries = simhost::StoredEntries(document, staff, measure, layer);
    for (const EXENTRY& entry : entries.value())
        durations.push_back(entry.duration);
    return durations;
}

// Staff 2, measure 3, layer 1 is filled twice, and only the second list may remain.
TEST_F(ScoreBuilderTest, EntriesLandInTheirOwnCellAndLayer) {
    const int16_t document = ScoreBuilder("Cells")
                                 .Staves(2)
                                 .Measures(3, "3/4")
                                 .Entries(2, 3, 1, {Rest(1024)})
                                 .Entries(2, 3, 1, {Note(1024, {0, 2}), Rest(2048)})
                                 .Open();
    ASSERT_NE(document, 0);
    EXPECT_EQ(simhost::Host::Get().Staves(document), 2);
    EXPECT_EQ(simhost::Host::Get().Measures(document), 3);
    EXPECT_EQ(Durations(document, 2, 3, 1), (std::vector<int16_t>{1024, 2048})) << "the later entries replace";
    EXPECT_EQ(simhost::StoredEntries(document, 2, 3, 1)->front().noteCount, 2);
    // Each of these three lookups changes one coordinate of the filled cell: the layer, the staff,
    // then the measure. An entry written to a neighbour would show here.
    EXPECT_TRUE(Durations(document, 2, 3, 0).empty());
    EXPECT_TRUE(Durations(document, 1, 3, 1).empty());
    EXPECT_TRUE(Durations(document, 2, 2, 1).empty());
}

// The layer filled is index 0, the first one.
TEST_F(ScoreBuilderTest, EveryCellFillsLayerOneOfTheWholeScore) {
    const int16_t document = ScoreBuilder().Staves(2).Measures(2).EveryCell({Rest(4096)}).Open();
    ASSERT_NE(document, 0);
    for (int16_t staff = 1; staff <= 2; ++staff)
        for (int16_t measure = 1; measure <= 2; ++measure)
            EXPECT_EQ(Durations(document, staff, measure, 0), std::vector<int16_t>{4096}) << staff << "/" << measure;
}

} // namespace
