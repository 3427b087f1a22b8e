// The change list of two score files: items told by their identity, one line per item or field,
// a summary line.
#include "Changes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <sstream>
#include <string>

using nlohmann::json;

namespace {

// Builds pairs of small scores as JSON, runs the change list over them and compares the text it
// prints. Record, Cell and Entry make the parts, Score wraps them in a whole score, and Report
// returns the output as a string. Many cases shift items within their list, so that matching by
// position instead of by identity would give extra lines. The counts in the summary are of items,
// not of lines.
json Record(const char* tag, json key, const char* bytes) {
    return {{"tag", tag}, {"key", std::move(key)}, {"bytes", bytes}};
}

json Score(json records, json entries = json::array()) {
    return {{"title", "Etude"},
            {"staves", 1},
            {"measures", 2},
            {"records", std::move(records)},
            {"entries", std::move(entries)}};
}

json Cell(int staff, int measure, json list) {
    return {{"staff", staff}, {"measure", measure}, {"layer", 0}, {"list", std::move(list)}};
}

// beamStart is left out unless it is true, so turning it off removes the field and the change list
// shows it as none. The notes need json::array, since bare braces around name and value pairs
// would make an object.
json Entry(int number, int duration, bool beamStart = false) {
    json entry = {{"number", number}, {"duration", duration}, {"notes", json::array({{{"pitch", 0}}})}};
    if (beamStart) entry["beamStart"] = true;
    return entry;
}

hostsim::ChangeListOptions SummaryOnly() {
    hostsim::ChangeListOptions options;
    options.summaryOnly = true;
    return options;
}

// Without options the full list is printed, followed by the summary line.
std::string Report(const json& before, const json& after, const hostsim::ChangeListOptions& options = {}) {
    std::ostringstream out;
    hostsim::ReportChanges(before, after, out, options);
    return out.str();
}

// The doubled backslash puts a single one into the tag. The change list prints the tag that way in
// an item's name, but escapes it again inside the item's JSON.
const json kRecords = json::array(
    {Record("O\\x03MC", {1, 0}, "0100"), Record("SOMS", {1, 0}, "0400000001"), Record("SOMS", {2, 0}, "0400000002")});

TEST(ChangeList, OneRecordAddedBeforeOthersIsOneAdditionAndNothingElse) {
    json after = kRecords;
    // Inserted at index 1, the new record pushes both SOMS records down by one; neither may be
    // reported.
    after.insert(after.begin() + 1, Record("O\\x03MC", {8, 0}, "0400"));
    EXPECT_EQ(Report(Score(kRecords), Score(after)),
              "added: record O\\x03MC 8,0: {\"bytes\":\"0400\",\"key\":[8,0],\"tag\":\"O\\\\x03MC\"}\n"
              "summary: 1 added, 0 removed, 0 changed\n");
}

TEST(ChangeList, RemovedAndChangedRecordsAreToldByTagAndKeyWithTheBytesThatDiffer) {
    json after = kRecords;
    after.erase(after.begin());
    // The erase above moved everything up, so index 1 is now SOMS 2,0. Two of its bytes differ, at
    // offsets 0 and 4, which gives two lines but counts as one changed item.
    after[1]["bytes"] = "0300000003";
    EXPECT_EQ(Report(Score(kRecords), Score(after)),
              "removed: record O\\x03MC 1,0: {\"bytes\":\"0100\",\"key\":[1,0],\"tag\":\"O\\\\x03MC\"}\n"
              "changed: record SOMS 2,0: bytes/+0: 04 -> 03\n"
              "changed: record SOMS 2,0: bytes/+4: 02 -> 03\n"
              "summary: 0 added, 1 removed, 1 changed\n");
}

// Appending to a cell used to stop the command-line host (a list path ending in "/-").
TEST(ChangeList, EntriesAppendedToACellAreAdditionsAtTheirPlace) {
    const json before = Score(kRecords, json::array({Cell(1, 1, json::array({Entry(1, 2048)}))}));
    const json after =
        Score(kRecords, json::array({Cell(1, 1, json::array({Entry(1, 2048), Entry(5, 1024), Entry(6, 1024)}))}));
    EXPECT_EQ(Report(before, after, SummaryOnly()), "summary: 2 added, 0 removed, 0 changed\n");
    const std::string lines = Report(before, after);
    // The lines give an entry's place in the cell, counted from 1, and not its number: entries 5
    // and 6 stand second and third.
    EXPECT_NE(lines.find("added: staff 1 measure 1 layer 0 entry 2: "), std::string::npos) << lines;
    EXPECT_NE(lines.find("added: staff 1 measure 1 layer 0 entry 3: "), std::string::npos) << lines;
}

TEST(ChangeList, AnEntryInsertedBeforeOthersLeavesTheLaterEntriesUnchanged) {
    const json before = Score(kRecords, json::array({Cell(1, 1, json::array({Entry(1, 1024), Entry(2, 1024, true)}))}));
    const json after = Score(
        kRecords, json::array({Cell(1, 1, json::array({Entry(9, 1024), Entry(1, 1024), Entry(2, 1024, false)}))}));
    // Entry number 1 moves from first to second place without a line. The entry that lost its
    // beamStart is told as entry 2, although it now stands third.
    EXPECT_EQ(Report(before, after), "added: staff 1 measure 1 layer 0 entry 1: "
                                     "{\"duration\":1024,\"notes\":[{\"pitch\":0}],\"number\":9}\n"
                                     "changed: staff 1 measure 1 layer 0 entry 2: beamStart: true -> none\n"
                                     "summary: 1 added, 0 removed, 1 changed\n");
}

TEST(ChangeList, AWholeCellAddedOrRemovedCountsEachOfItsEntries) {
    const json before = Score(kRecords, json::array({Cell(1, 2, json::array({Entry(1, 4096)}))}));
    const json after = Score(kRecords, json::array({Cell(1, 1, json::array({Entry(2, 2048), Entry(3, 2048)}))}));
    // Cells are matched by where they belong, so the one cell on each side, in measure 2 and then
    // in measure 1, is not taken for a changed cell.
    EXPECT_EQ(Report(before, after, SummaryOnly()), "summary: 2 added, 1 removed, 0 changed\n");
}

TEST(ChangeList, ScalarsPreferencesAndStavesAreComparedByIdentity) {
    json before = Score(kRecords), after = Score(kRecords);
    after["title"] = "Study";
    before["preferences"] = json::array({{{"tag", "pfMS"}, {"number", 0}, {"fields", {{"beamSlope", 6}}}}});
    after["preferences"] = json::array({{{"tag", "pfMS"}, {"number", 0}, {"fields", {{"beamSlope", 8}}}},
                                        {{"tag", "pfTP"}, {"number", 0}, {"fields", {{"leftHook", 2}}}}});
    before["staves"] = json::array({{{"id", 1}}, {{"id", 2}, {"lines", 1}}});
    // Staff 2 moves to the front of the list but keeps its id, so only staff 1 is reported as
    // removed.
    after["staves"] = json::array({{{"id", 2}, {"lines", 1}}});
    const std::string lines = Report(before, after);
    EXPECT_NE(lines.find("changed: preference pfMS 0: fields/beamSlope: 6 -> 8\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("added: preference pfTP 0: "), std::string::npos) << lines;
    EXPECT_NE(lines.find("removed: staff 1: {\"id\":1}\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("changed: title: \"Etude\" -> \"Study\"\n"), std::string::npos) << lines;
    // The two changes are the title and the beamSlope field. Searching for each line leaves their
    // order open.
    EXPECT_NE(lines.find("summary: 1 added, 1 removed, 2 changed\n"), std::string::npos) << lines;
}

TEST(ChangeList, AMeasureCountAgainstAListComparesMeasureByMeasure) {
    json before = Score(kRecords), after = Score(kRecords);
    // The count of 2 stands for two measures without fields. Measure 1 therefore gains flags,
    // measure 2 equals its empty object and gives no line, and measure 3 is new.
    after["measures"] = json::array({{{"flags", {"expressions"}}}, json::object(), json::object()});
    EXPECT_EQ(Report(before, after), "changed: measure 1: flags: none -> [\"expressions\"]\n"
                                     "added: measure 3: {}\n"
                                     "summary: 1 added, 0 removed, 1 changed\n");
}

TEST(ChangeList, TheSummaryGivesTheCommandsTimeWhenToldIt) {
    EXPECT_EQ(Report(Score(kRecords), Score(kRecords),
                     [] {
                         // The lambda is called on the spot to set one option inline; 1250
                         // milliseconds must print as seconds with three decimals.
                         hostsim::ChangeListOptions options;
                         options.commandTime = std::chrono::milliseconds(1250);
                         return options;
                     }()),
              "summary: 0 added, 0 removed, 0 changed; command 1.250 s\n");
}

TEST(ChangeList, TheLinesAloneSayNothingChangedForEqualScores) {
    std::ostringstream out;
    // PrintChanges writes no summary, so equal scores need a line of their own, whereas
    // ReportChanges gives them just the summary with zero counts.
    hostsim::PrintChanges(Score(kRecords), Score(kRecords), out);
    EXPECT_EQ(out.str(), "changed: nothing\n");
}

} // namespace
