// The check that a saved score file writes each kind of record of a table in its readable list.
#pragma once

#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace testsupport {

// Each kind of kinds (a table whose rows name the readable list and the record tag: .list, .tag),
// one record of each in the document, is written in its list as one item, and no record of its
// tag is left among the file's hex records. Call under ASSERT_NO_FATAL_FAILURE: a missing list
// ends the check.
template <class Kinds> void ExpectEachKindWrittenReadably(const nlohmann::json& saved, const Kinds& kinds) {
    for (const auto& kind : kinds) {
        ASSERT_TRUE(saved.contains(kind.list)) << kind.list;
        EXPECT_EQ(saved[kind.list].size(), 1u) << kind.list;
    }
    for (const nlohmann::json& record : saved["records"])
        for (const auto& kind : kinds)
            EXPECT_NE(record["tag"], simhost::TagText(kind.tag)) << kind.list << " left in hex";
}

} // namespace testsupport
