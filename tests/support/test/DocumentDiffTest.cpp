/*
 * Checks the comparison of JSON documents at three levels: the list of differences, their count
 * and the message an assertion prints. Small hand-written documents pin the path and both shown
 * values of a difference, while generated ones exercise the limits on list length and text width.
 */
#include "testsupport/DocumentDiff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;
using testsupport::CountDocumentDifferences;
using testsupport::DocumentDifferences;

TEST(DocumentDiffTest, EqualDocumentsPass) {
    const json score = json::parse(R"({"staves": 2, "records": [{"tag": "ABCD", "key": [1, 0], "bytes": "0a0b"}]})");
    // The second argument is a copy, so the match rests on equal values and not on comparing an
    // object with itself.
    EXPECT_TRUE(testsupport::SameDocument("a", "b", score, json(score)));
    EXPECT_TRUE(DocumentDifferences(score, score).empty());
    EXPECT_SAME_DOCUMENT(score, score);
}

// Each row holds exactly one difference, so a path or value that is wrong can be traced to its
// kind of change through the row's name.
TEST(DocumentDiffTest, EachDifferenceIsNamedByItsPathWithBothValues) {
    struct Row {
        const char* what;
        const char* actual;
        const char* expected;
        const char* path;
        const char* actualShown;
        const char* expectedShown;
    };
    // A missing side is shown as (absent), which differs from a JSON null. When the types differ,
    // the walk stops there: null against an object is one difference at /selection, not one at
    // /selection/start. Two differing scalars at the root have the empty path.
    const Row rows[] = {
        {"a changed field deep down", R"({"records": [{"tag": "ABCD", "bytes": "0a"}]})",
         R"({"records": [{"tag": "ABCD", "bytes": "0b"}]})", "/records/0/bytes", R"("0a")", R"("0b")"},
        {"a field gone", R"({"staves": 2})", R"({"staves": 2, "title": "Etude"})", "/title", "(absent)", R"("Etude")"},
        {"a field added", R"({"staves": 2, "title": "Etude"})", R"({"staves": 2})", "/title", R"("Etude")", "(absent)"},
        {"an element added", R"({"entries": [1, 2, 3]})", R"({"entries": [1, 2]})", "/entries/2", "3", "(absent)"},
        {"a value of another kind", R"({"selection": null})", R"({"selection": {"start": 1}})", "/selection", "null",
         R"({"start":1})"},
        {"two scalars", "4", "5", "", "4", "5"},
    };
    for (const Row& row : rows) {
        const auto differences = DocumentDifferences(json::parse(row.actual), json::parse(row.expected));
        // Must stop the test on failure, since the next lines index the first element.
        ASSERT_EQ(differences.size(), 1u) << row.what;
        EXPECT_EQ(differences[0].path, row.path) << row.what;
        EXPECT_EQ(differences[0].actual, row.actualShown) << row.what;
        EXPECT_EQ(differences[0].expected, row.expectedShown) << row.what;
    }
}

TEST(DocumentDiffTest, FailureListsOnlyTheDifferences) {
    json before = {{"title", "Etude"}, {"staves", 2}, {"measures", 4}};
    json after = before;
    after["measures"] = 5;
    const auto result = testsupport::SameDocument("after", "before", after, before);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("after differs from before at 1 path"), std::string::npos) << message;
    EXPECT_NE(message.find("/measures"), std::string::npos) << message;
    // The title is the same on both sides, so its value must not turn up anywhere in the message.
    EXPECT_EQ(message.find("Etude"), std::string::npos) << "an equal field is not printed:\n" << message;
}

TEST(DocumentDiffTest, ManyDifferencesAreCountedButOnlyTheFirstListed) {
    json actual = json::array();
    json expected = json::array();
    for (int i = 0; i < 100; ++i) {
        actual.push_back(i);
        // Zero or more on one side and below zero on the other, so all 100 positions differ: 0
        // against -1, 1 against -2, and so on.
        expected.push_back(-i - 1);
    }
    // The count ignores the listing limit, which is how the message can tell how many differences
    // it left out.
    EXPECT_EQ(CountDocumentDifferences(actual, expected), 100u);
    const auto shown = DocumentDifferences(actual, expected, 20);
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(shown.back().path, "/19");
    // SameDocument uses the default limit here; 100 differences with 80 left over means 20 were
    // listed, /0 to /19.
    const std::string message = testsupport::SameDocument("a", "b", actual, expected).message();
    EXPECT_NE(message.find("... and 80 more"), std::string::npos) << message;
    // In the message a path ends its line, so the newline makes this search match the path /20
    // itself.
    EXPECT_EQ(message.find("/20\n"), std::string::npos) << message;
}

// The changed character is at 300, or 301 once the JSON text has its opening quote. The cut starts
// 12 characters earlier, at 289, and puts "..." in front, so the f lands at index 15. The
// remaining text is still too long, so 37 characters and a closing "..." make up the width of 40.
TEST(DocumentDiffTest, LongTextsAreCutAroundTheirFirstChange) {
    const std::string bytes(400, '0');
    std::string changed = bytes;
    changed[300] = 'f';
    const auto shown = DocumentDifferences(json{{"bytes", changed}}, json{{"bytes", bytes}}, 20, 40);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_LE(shown[0].actual.size(), 40u);
    EXPECT_LE(shown[0].expected.size(), 40u);
    EXPECT_NE(shown[0].actual.find('f'), std::string::npos) << shown[0].actual;
    EXPECT_EQ(shown[0].actual.substr(0, 3), "...");
}

} // namespace
