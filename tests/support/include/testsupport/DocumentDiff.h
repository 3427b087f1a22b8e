// Compares two documents as the score-file writer gives them (simhost::DocumentJson, SaveScore)
// and, when they differ, reports only where: one line per differing path with both values, cut
// short, so that a failed "nothing changed" check reads as the change rather than as two whole
// documents.
//
//   EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "the edit was cancelled";
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

struct DocumentDifference {
    std::string path;     // "/records/3/bytes"; "" for the whole value
    std::string actual;   // the value on the checked side, "(absent)" when it has none there
    std::string expected; // the value on the reference side, "(absent)" when it has none there
};

// Where actual and expected differ, in document order, at most limit entries (more is reported by
// DocumentsDiffer's count). Objects are compared key by key and arrays element by element; values
// are written as JSON cut to at most valueWidth characters.
std::vector<DocumentDifference> DocumentDifferences(const nlohmann::json& actual, const nlohmann::json& expected,
                                                    std::size_t limit = 20, std::size_t valueWidth = 80);

// The number of differing paths, counted without a limit.
std::size_t CountDocumentDifferences(const nlohmann::json& actual, const nlohmann::json& expected);

// The predicate formatter behind EXPECT_SAME_DOCUMENT: success when the documents are equal,
// otherwise a failure listing the first differences.
::testing::AssertionResult SameDocument(const char* actualText, const char* expectedText, const nlohmann::json& actual,
                                        const nlohmann::json& expected);

} // namespace testsupport

#define EXPECT_SAME_DOCUMENT(actual, expected) EXPECT_PRED_FORMAT2(::testsupport::SameDocument, actual, expected)
#define ASSERT_SAME_DOCUMENT(actual, expected) ASSERT_PRED_FORMAT2(::testsupport::SameDocument, actual, expected)
