// Small scores of entries for the frame, entry and note tests: two staves, measures in 4/4 unless
// a test gives others, and builders of entries.
#pragma once

#include "../support/FrameworkTest.h"
#include "testsupport/ScoreBuilder.h"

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

using testsupport::Note;
using testsupport::Rest;

class EntryTest : public FrameworkTest {
protected:
    // A document with two staves and the given measures (readable measure records).
    int16_t OpenScore(const nlohmann::json& measures = nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}})) {
        testsupport::ScoreBuilder score("Entries");
        score.Staves(2);
        for (const nlohmann::json& measure : measures)
            score.Measure(measure);
        return score.Open();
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
