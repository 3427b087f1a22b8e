// The score of the Quiravel bundle tests: a quarter grace note before a quarter note.
#pragma once

#include "host/frames.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quiravel_scores {

// A laid-out score whose staff 1, measure 1 holds a quarter grace note before a quarter note,
// selected and current.
inline int16_t GraceScore() {
    const auto loaded = simhost::LoadScore({{"title", "Trills"},
                                            {"staves", nlohmann::json::array({{{"id", 1}}})},
                                            {"measures", nlohmann::json::array({{{"time", "4/4"}}})}});
    EXPECT_TRUE(loaded) << loaded.error;
    const int16_t document = loaded.document;
    EXENTRY grace{}, main{};
    grace.duration = main.duration = 1024;
    grace.flags = kEntryNote | kEntryGrace;
    main.flags = kEntryNote;
    grace.noteCount = main.noteCount = 1;
    grace.notes[0].displacement = 4;
    EXPECT_TRUE(simhost::PutEntries(document, 1, 1, 0, {grace, main}));
    EXPECT_TRUE(simhost::UpdateLayout(document));
    const EREGION region{{0, 1, 1, 0}, {0, 1, 1, 0x7FFFFFFF}};
    EXPECT_TRUE(simhost::Host::Get().SetSelection(document, &region));
    return document;
}

// The stored horizontal offset of the grace note.
inline int16_t GraceOffset(int16_t document) {
    const auto entries = simhost::StoredEntries(document, 1, 1, 0);
    return entries && !entries->empty() ? (*entries)[0].hOffset : int16_t(0);
}

} // namespace quiravel_scores
