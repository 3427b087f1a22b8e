// Score files are outside input: every class of bad value is refused in one line that starts with
// the JSON path of the value (with line and column for a syntax error), and nothing is opened.
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/HostTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using nlohmann::json;
using simhost::Host;

namespace {

// Adds nothing to HostTest; deriving gives these tests their own suite name while keeping the
// shared set-up and Home().
class ScoreFileValidation : public testsupport::HostTest {};

// Two staves, three measures, a cell with one entry: each row changes one thing.
std::string Base(const std::string& entry = R"({"duration": 1024, "notes": [{"pitch": 0}]})",
                 const std::string& cell = R"("staff": 1, "measure": 1, "layer": 0)",
                 const std::string& rest = R"("staves": 2, "measures": 3)") {
    // The three arguments are spliced in as raw text, so rest and cell are member lists without
    // braces, while entry is a whole object. With the defaults, entries and its list each hold one
    // element, which is why the expected paths begin with /entries/0/list/0.
    return "{" + rest + R"(, "entries": [{)" + cell + R"(, "list": [)" + entry + "]}]}";
}

// Each end is a whole JSON object. The score is fixed at two staves and three measures, so slot 3
// and measure 9 in the rows below fall outside it.
std::string WithSelection(const std::string& start, const std::string& end) {
    return R"({"staves": 2, "measures": 3, "selection": {"start": )" + start + R"(, "end": )" + end + "}}";
}

struct Row {
    const char* sentence;
    // Held as std::string because Base and WithSelection return temporaries; a const char* into
    // one would dangle once the row is built.
    std::string file;
    std::string error; // the whole message
};

TEST_F(ScoreFileValidation, EachClassOfBadInputIsRefusedWithItsPath) {
    // Limits are probed from just outside or well beyond: layer 4 of 0..3, measure 4 of 3, key
    // 70000 of 0..65535. Where both ends of a selection name slot 3, the error names the start.
    // The selection that ends before it starts has slots running forward, 1 to 2, but measures
    // running back, 2 to 1, so a later slot does not make up for an earlier measure.
    const Row rows[] = {
        {"a misspelt top-level field", R"({"stafs": 2})", "/stafs: unknown field"},
        {"a misspelt entry field", Base(R"({"duraton": 1024})"), "/entries/0/list/0/duraton: unknown field"},
        {"a misspelt note field", Base(R"({"duration": 1024, "notes": [{"pich": 2}]})"),
         "/entries/0/list/0/notes/0/pich: unknown field"},
        {"a misspelt cell field", Base(R"({"duration": 1024})", R"("staff": 1, "measure": 1, "layr": 1)"),
         "/entries/0/layr: unknown field"},
        {"a negative duration", Base(R"({"duration": -1024})"), "/entries/0/list/0/duration: out of range (1..32767)"},
        {"a flag that is not true or false", Base(R"({"duration": 512, "beamStart": 1})"),
         "/entries/0/list/0/beamStart: not true or false"},
        {"a rest with notes", Base(R"({"duration": 512, "rest": true, "notes": [{"pitch": 1}]})"),
         "/entries/0/list/0/rest: a rest has no notes"},
        {"an entry on staff 7 of a 2-staff score", Base(R"({"duration": 1024})", R"("staff": 7, "measure": 1)"),
         "/entries/0/staff: the score has no staff 7"},
        {"an entry past the last measure", Base(R"({"duration": 1024})", R"("staff": 1, "measure": 4)"),
         "/entries/0/measure: the score has 3 measures"},
        {"a layer past the fourth", Base(R"({"duration": 1024})", R"("staff": 1, "measure": 1, "layer": 4)"),
         "/entries/0/layer: out of range (0..3)"},
        {"time 0/4", R"({"staves": 1, "measures": [{"time": "0/4"}]})",
         "/measures/0: measure 1: \"time\" is not beats/unit"},
        {"a time of no beat length", R"({"staves": 1, "measures": [{"time": {"beats": 3, "divBeat": 0}}]})",
         "/measures/0: measure 1: a time signature of no beats or no beat length"},
        {"more staves than a score may have", R"({"staves": 5000})", "/staves: out of range (0..4096)"},
        {"a negative measure count", R"({"measures": -2})", "/measures: out of range (0..32767)"},
        {"a selection slot outside the score's list",
         WithSelection(R"({"list": 0, "slot": 3, "measure": 1, "pos": 0})",
                       R"({"list": 0, "slot": 3, "measure": 1, "pos": 0})"),
         "/selection/start/slot: the score's list has 2 slots"},
        {"a selection past the last measure",
         WithSelection(R"({"list": 0, "slot": 1, "measure": 1, "pos": 0})",
                       R"({"list": 0, "slot": 2, "measure": 9, "pos": 0})"),
         "/selection/end/measure: the score has 3 measures"},
        {"a selection ending before it starts",
         WithSelection(R"({"list": 0, "slot": 1, "measure": 2, "pos": 0})",
                       R"({"list": 0, "slot": 2, "measure": 1, "pos": 0})"),
         "/selection/end: before the start"},
        {"a selection at a negative position",
         WithSelection(R"({"list": 0, "slot": 1, "measure": 1, "pos": -5})",
                       R"({"list": 0, "slot": 2, "measure": 1, "pos": 0})"),
         "/selection/start/pos: before the start of the measure"},
        {"record bytes that are not hex", R"({"records": [{"tag": "SOMS", "key": [1, 0], "bytes": "0g"}]})",
         "/records/0/bytes: not hex of at most 1048576 bytes"},
        {"a part record key out of range",
         R"({"parts": [{"id": 1, "records": [{"tag": "SOMS", "key": [70000, 0], "bytes": ""}]}]})",
         "/parts/0/records/0/key/0: out of range (0..65535)"},
        {"a preference the host does not have", R"({"preferences": [{"tag": "pfZZ", "number": 0, "fields": {}}]})",
         "/preferences/0: preference pfZZ: the host has no such preference record"},
    };
    for (const Row& row : rows) {
        // Counted afresh for each row, so a document left open by one row does not also fail the
        // rows after it.
        const size_t before = Host::Get().Documents().size();
        // The text is parsed before LoadScore is called, so each row must be well-formed JSON; a
        // syntax error would throw here instead of coming back as a result.
        const auto result = simhost::LoadScore(json::parse(row.file));
        EXPECT_FALSE(result) << row.sentence;
        EXPECT_EQ(result.error, row.error) << row.sentence;
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << row.sentence;
        EXPECT_EQ(Host::Get().Documents().size(), before) << row.sentence << ": nothing opened";
    }
}

TEST_F(ScoreFileValidation, ASyntaxErrorGivesItsLineAndColumn) {
    const std::string path = Home() + "/broken.json";
    std::ofstream(path) << "{\n  \"staves\": 2,\n  \"measures\": 3,,\n}\n";
    const auto result = simhost::LoadScoreFile(path);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, path + ":3:17: not valid JSON");
    EXPECT_TRUE(Host::Get().Documents().empty());
}

TEST_F(ScoreFileValidation, TheShippedExampleAndAFileWrittenByTheHostStillLoad) {
    const auto example = simhost::LoadScoreFile(TAVI_SOURCE_DIR "/examples/beams.json");
    ASSERT_TRUE(example) << example.error;
    const json saved = simhost::SaveScore(example.document);
    const auto again = simhost::LoadScore(saved);
    ASSERT_TRUE(again) << again.error;
    // Compares the second save with the first, not with the example itself, so the example may use
    // spellings that the writer would put differently.
    EXPECT_SAME_DOCUMENT(simhost::SaveScore(again.document), saved);
}

} // namespace
