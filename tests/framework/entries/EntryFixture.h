// Small scores of entries for the frame, entry and note tests: two staves, measures in 4/4 unless
// a test gives others, and builders of entries.
#pragma once

#include "../support/FrameworkTest.h"

#include "host/frames.h"
#include "host/functions.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <vector>

inline EXENTRY Rest(int16_t duration, uint32_t flags = 0) {
    EXENTRY entry{};
    entry.duration = duration;
    entry.flags = flags;
    return entry;
}

// A note entry; displacements lowest first.
inline EXENTRY Note(int16_t duration, std::initializer_list<int16_t> displacements, uint32_t flags = 0,
                    uint32_t noteFlags = 0) {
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

class EntryTest : public FrameworkTest {
protected:
    // A document with two staves and the given measures (readable measure records).
    int16_t OpenScore(const nlohmann::json& measures = nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}})) {
        const auto loaded = simhost::LoadScore({{"title", "Entries"},
                                                {"staves", nlohmann::json::array({{{"id", 1}}, {{"id", 2}}})},
                                                {"measures", measures}});
        EXPECT_TRUE(loaded) << loaded.error;
        return loaded.document;
    }
    void Put(int16_t document, int16_t staff, int16_t measure, int16_t layer, const std::vector<EXENTRY>& entries) {
        ASSERT_TRUE(simhost::PutEntries(document, staff, measure, layer, entries));
    }
    // The message of the pending application error, empty when none is pending.
    static std::string PendingText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? std::string(error->GetWhere()) + " | " + error->GetText() : std::string();
    }
};
