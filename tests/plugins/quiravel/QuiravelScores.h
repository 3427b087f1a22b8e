// The score of the Quiravel bundle tests: a quarter grace note before a quarter note.
#pragma once

#include "host/frames.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"
#include "testsupport/ScoreBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace quiravel_scores {

// A laid-out score whose staff 1, measure 1 holds a quarter grace note before a quarter note on
// the given beat (quarter notes fill the beats before it), selected and current.
inline int16_t GraceScoreOnBeat(int beat) {
    const EXENTRY main = testsupport::Note(1024, {0});
    std::vector<EXENTRY> entries(size_t(beat - 1), main);
    entries.push_back(testsupport::Note(1024, {4}, kEntryGrace));
    entries.push_back(main);
    const int16_t document =
        testsupport::ScoreBuilder("Trills").Staves(1).Measures(1).Entries(1, 1, 0, entries).LaidOut().Open();
    const EREGION region{{0, 1, 1, 0}, {0, 1, 1, 0x7FFFFFFF}};
    EXPECT_TRUE(simhost::Host::Get().SetSelection(document, &region));
    return document;
}

inline int16_t GraceScore() {
    return GraceScoreOnBeat(1);
}

// The stored horizontal offset of the grace note of GraceScoreOnBeat(beat).
inline int16_t GraceOffset(int16_t document, int beat = 1) {
    const auto entries = simhost::StoredEntries(document, 1, 1, 0);
    const size_t slot = size_t(beat - 1);
    return entries && entries->size() > slot ? (*entries)[slot].hOffset : int16_t(0);
}

} // namespace quiravel_scores
