// Laid-out scores for the Kestrune tests: measures of 700 EVPU, which the simulated host's layout
// puts three to a system.
#pragma once

#include "ScoreRecords.h"

#include "host/layout.h"
#include "host/tags.h"
#include "simhost/Layout.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune_scores {

// Makes measures first to last of doc 700 EVPU wide.
inline void WidenMeasures(int16_t doc, int16_t first, int16_t last) {
    for (int16_t measure = first; measure <= last; ++measure) {
        EDTMeasureSpec2014 spec = score_records::Measure();
        spec.width = 700;
        score_records::PutMeasure(doc, measure, spec);
    }
}

// A laid-out score of measures of 700 EVPU (three to a system) whose systems' left margins are
// their numbers.
inline int16_t NumberedSystems(const std::string& title, int16_t staves, int16_t measures) {
    const int16_t doc = score_records::NewScore(title, staves, measures);
    WidenMeasures(doc, 1, measures);
    EXPECT_TRUE(simhost::UpdateLayout(doc));
    for (uint16_t number = 1; score_records::Has(doc, tag::StaffSystem, score_records::Key(number)); ++number) {
        auto spec = score_records::Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, score_records::Key(number));
        spec.left = int16_t(number);
        score_records::Put(doc, tag::StaffSystem, score_records::Key(number), spec);
    }
    return doc;
}

} // namespace kestrune_scores
