// hostsim's options as a user meets them: the menu with its states and descriptions, an item
// described with its dialog, exact menu texts with a suggestion for a near miss, unknown and
// disabled items told apart, where preferences are kept (or not), the JSON trace and the help.
#include "HostsimRun.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

namespace hostsimtest {
namespace {

namespace fs = std::filesystem;

using OptionsTest = HostsimRun;

TEST_F(OptionsTest, MenuDetailsShowEachItemsStateAndDescription) {
    // The same menu is asked for twice. In this first run no line may hold an opening bracket,
    // since a state such as [enabled] belongs to --details.
    const ProcessRun plain = Hostsim({"--bundles", Bundles({"Embersall", "Kestrune"}), "--fresh-prefs", "--menu"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(LinesInOrder(plain.out, {"Embersall...", "Save System Layout"})) << "the plain outline as before";
    EXPECT_EQ(CountLines(plain.out, "["), 0) << plain.out;

    const ProcessRun details =
        Hostsim({"--bundles", Bundles({"Embersall", "Kestrune"}), "--fresh-prefs", "--menu", "--details"});
    EXPECT_EQ(details.status, 0);
    // Lines are matched whole, so "Kestrune" must stand with neither state nor description, and a
    // disabled item must give its reason inside the brackets.
    EXPECT_TRUE(LinesInOrder(details.out,
                             {"Embersall...  [enabled]  Appends blank pages to the end of the document, or enough to "
                              "make the page count a multiple of four.",
                              "Kestrune",
                              "Save System Layout  [disabled: greyed by its plug-in (no document is open)]  Keeps the "
                              "layout of every staff system of this document and view until the host quits."}));
}

TEST_F(OptionsTest, DescribeShowsTheItemAndTheDialogItOpensItemByItem) {
    const ProcessRun run = Hostsim({"--bundles", Bundles({"Embersall"}), "--fresh-prefs", "--describe", "Embersall...",
                                    "--score", Fixtures() + "/quarters.json"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Items 2 and 4 are left out: LinesInOrder lets other lines stand between the expected ones. A
    // changed title, default value or enabled state of a listed item does fail, because each of
    // those is part of the whole line.
    EXPECT_TRUE(LinesInOrder(run.out,
                             {
                                 "item: \"Embersall...\"",
                                 "description: \"Appends blank pages to the end of the document, or enough "
                                 "to make the page count a multiple of four.\"",
                                 "state: enabled",
                                 "opens: dialog 21300 \"Embersall v6.10\" (modeless)",
                                 "item 1 button \"Apply\"",
                                 "item 3 checkbox \"Up to a multiple of four\" value off",
                                 "item 5 edit \"\" value \"1\"",
                                 "item 6 checkbox \"Delete orphan pages first\" value on",
                                 // One document open: there is no other to include.
                                 "item 7 checkbox \"Every open document\" value off disabled",
                             }))
        << run.out;
}

TEST_F(OptionsTest, UnknownAndDisabledItemsAreToldApart) {
    // One --describe run: what names the row in a failure message, item is the exact text asked
    // for, status the exit status and line the one trace line that must appear.
    struct Row {
        const char* what;
        const char* item;
        int status;
        const char* line;
    };
    // The exit status separates the two cases: 3 for a text that matches no item, 4 for an item
    // that exists but is disabled. The third row also shows that no suggestion is made when
    // nothing is near, since its line must end right after the quoted text.
    const Row rows[] = {
        {"a near miss is unknown and gets a suggestion", "Embersal...", 3,
         "unknown item \"Embersal...\"; did you mean \"Embersall...\"?"},
        {"case differs: no match, but the suggestion", "save system layout", 3,
         "unknown item \"save system layout\"; did you mean \"Save System Layout\"?"},
        {"nothing near", "Transpose Everything Twice Over", 3, "unknown item \"Transpose Everything Twice Over\""},
        {"a greyed item is disabled", "Restore System Layout", 4,
         "state: disabled: greyed by its plug-in, with nothing selected"},
    };
    const std::string bundles = Bundles({"Embersall", "Kestrune"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ProcessRun run = Hostsim({"--bundles", bundles, "--fresh-prefs", "--describe", row.item});
        EXPECT_EQ(run.status, row.status);
        EXPECT_TRUE(LinesInOrder(run.out, {row.line}));
    }
}

TEST_F(OptionsTest, ASessionStopsAtAnUnknownItemButGoesOnPastADisabledOne) {
    // The raw string is broken off around Fixtures() to put in the path of the score. Step 3
    // misspells "System" on purpose, and step 4 would leave a file behind if it were reached.
    const std::string session = WriteFile("session.json", R"({"steps": [
        {"open": ")" + Fixtures() + R"(/quarters.json", "as": "A"},
        {"menu": "Restore System Layout"},
        {"menu": "Save Sytem Layout"},
        {"save": "A", "to": "never.json"}]})");
    const ProcessRun run = Hostsim({"--bundles", Bundles({"Kestrune"}), "--fresh-prefs", "--session", session});
    // The status is the one for an unknown item, so it was step 3 that ended the session; the
    // disabled item of step 2 only left its "nothing changed" line.
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 2: menu \"Restore System Layout\"",
                                          "nothing changed: \"Restore System Layout\" is disabled: greyed by its "
                                          "plug-in, with nothing selected",
                                          "step 3: menu \"Save Sytem Layout\"",
                                          "unknown item \"Save Sytem Layout\"; did you mean \"Save System Layout\"?",
                                      }));
    EXPECT_EQ(CountLines(run.out, "step 4"), 0);
    EXPECT_FALSE(fs::exists(Home() + "/never.json"));
}

TEST_F(OptionsTest, AMalformedSessionIsRefusedBeforeAnyStepRuns) {
    struct Row {
        const char* what;
        const char* text;
        const char* error;
    };
    // Each session has a single step with one mistake, so the message must name step 1; the text
    // that is not JSON fails before there are steps to number. For a bad answer the message also
    // names the list at fault, and for a script the line within it.
    const Row rows[] = {
        {"not JSON", "{\"steps\": [", "not a JSON object with a list of \"steps\""},
        {"an unknown verb", R"({"steps": [{"paint": "red"}]})", "step 1: no verb"},
        {"two verbs", R"({"steps": [{"menu": "A", "close": "B"}]})", "step 1: two verbs"},
        {"a key that does not go with the verb", R"({"steps": [{"open": "a.json", "pickers": []}]})",
         "step 1: \"pickers\" does not go with \"open\""},
        {"a bad point",
         R"({"steps": [{"select": {"start": {"slot": 0, "measure": 1}, "end": {"slot": 1, "measure": 1}}}]})",
         "step 1: \"select\" is not null"},
        {"an unknown unit", R"({"steps": [{"unit": "furlongs"}]})", "step 1: \"unit\" names no unit"},
        {"an unknown host function", R"({"steps": [{"fail": "FX_NoSuchThing"}]})",
         "step 1: \"fail\" names no host function"},
        {"user actions beside an act step's own", R"({"steps": [{"act": ["press 1"], "user": ["press 2"]}]})",
         "step 1: \"user\" does not go with \"act\""},
        {"a malformed script line", R"({"steps": [{"menu": "Embersall...", "user": ["push 2"]}]})",
         "step 1: answers: \"user\": line 1"},
        {"a font answer with a size that is no number",
         R"({"steps": [{"menu": "Embersall...", "fonts": [{"name": "Times", "size": "big"}]}]})",
         "step 1: answers: \"fonts\""},
        {"a bad picker answer", R"({"steps": [{"menu": "Embersall...", "pickers": [{"id": -1}]}]})",
         "step 1: answers: \"pickers\""},
    };
    const std::string bundles = Bundles({"Embersall"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string session = WriteFile("bad.json", row.text);
        const ProcessRun run = Hostsim({"--bundles", bundles, "--fresh-prefs", "--session", session});
        // A step that had started would have left its line on standard output, so empty output
        // together with status 2 shows that nothing ran. The error is compared in part only, which
        // leaves the rest of its wording free.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(row.error), std::string::npos) << run.err;
    }
}

TEST_F(OptionsTest, PreferencesGoToTheChosenFolderAndAFreshRunReadsAndWritesNone) {
    // Three runs share one session: the first stores the "don't show again" answer in the chosen
    // folder, the second must find it there, and the third must ignore it and leave the file as it
    // is.
    const std::string bundles = Bundles({"Kestrune"});
    const std::string session = Fixtures() + "/dont-show-again.json";
    // Nothing in this test creates the folder; the first run has to do so.
    const std::string folder = Home() + "/prefs";
    const std::string message = "message \"The layout of every staff system of Score is saved.\"";

    const ProcessRun first = Hostsim({"--bundles", bundles, "--prefs", folder, "--dump-prefs", "--session", session});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(LinesInOrder(first.out, {message, "preferences: " + folder, "domain org.tavi.plugins",
                                         "CKAT21435 Dont Show Again Alert: don't show again on, answer 1"}));
    EXPECT_TRUE(fs::exists(folder + "/org.tavi.plugins.plist"));
    EXPECT_FALSE(fs::exists(Home() + "/Library")) << "nothing under the home folder";

    // The remembered answer holds in the next run with the same folder: the message is not shown.
    const ProcessRun second = Hostsim({"--bundles", bundles, "--prefs", folder, "--session", session});
    EXPECT_EQ(CountLines(second.out, message), 0) << second.out;
    EXPECT_TRUE(LinesInOrder(second.out, {"result 1", "unused: 2 user actions"})) << "the answers nothing asked for";

    // A fresh run reads none (the message is shown again) and writes none.
    const auto written = fs::last_write_time(folder + "/org.tavi.plugins.plist");
    const ProcessRun fresh = Hostsim({"--bundles", bundles, "--fresh-prefs", "--dump-prefs", "--session", session});
    EXPECT_TRUE(LinesInOrder(fresh.out, {message, "preferences: in memory only"}));
    // The time stamp also catches a rewrite with the same settings, which comparing contents would
    // miss.
    EXPECT_EQ(fs::last_write_time(folder + "/org.tavi.plugins.plist"), written);
    EXPECT_FALSE(fs::exists(Home() + "/Library"));
}

TEST_F(OptionsTest, TheTraceAsJsonLinesHoldsTheSameEvents) {
    const std::string json = Home() + "/trace.jsonl";
    // This session fails in step 4 and succeeds in step 5, so one trace holds both a cancelled and
    // a committed undo step.
    const ProcessRun run = Hostsim({"--bundles", Bundles({"Kestrune"}), "--fresh-prefs", "--session",
                                    Fixtures() + "/kestrune-failed-call.json", "--trace-json", json});
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(ReadFile(json));
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(lines, line);) {
        // With exceptions turned off, a malformed line gives a discarded value. That is no object,
        // so the assertion below stops the test and prints the line.
        events.push_back(nlohmann::json::parse(line, nullptr, false));
        ASSERT_TRUE(events.back().is_object()) << line;
        EXPECT_TRUE(events.back().contains("step") && events.back().contains("event")) << line;
    }
    // Answers the first event of that name in that step, or a null value when there is none.
    // Reading a key of the null value gives null again, so an absent event fails the comparison
    // instead of ending the test with an exception.
    const auto find = [&events](const std::string& event, int step) {
        for (const auto& each : events)
            if (each["event"] == event && each["step"] == step) return each;
        return nlohmann::json();
    };
    // The whole object is compared, so an extra or absent key fails as well as a wrong value.
    EXPECT_EQ(
        find("undo", 4),
        (nlohmann::json{
            {"step", 4}, {"event", "undo"}, {"document", "Etude"}, {"name", "Resize Staves"}, {"committed", false}}));
    EXPECT_EQ(find("alert", 4)["text"], "TaviEnigmaData::Save: The record 'SOSS' could not be saved.");
    EXPECT_EQ(find("undo", 5)["committed"], true);
    // The change list's counts of the step that changed the document, and none for the one that did not.
    EXPECT_EQ(
        find("summary", 5),
        (nlohmann::json{
            {"step", 5}, {"event", "summary"}, {"document", "Etude"}, {"added", 2}, {"removed", 0}, {"changed", 1}}));
    // Null is what find answers for no match: the cancelled step has no summary line at all, not
    // one with zero counts.
    EXPECT_EQ(find("summary", 4), nlohmann::json());
}

TEST_F(OptionsTest, HelpExplainsEveryOptionAndTheFormats) {
    const ProcessRun run = Hostsim({"--help"});
    EXPECT_EQ(run.status, 0);
    // Only presence is checked, not order. The session keys are sought with their quotes, so the
    // bare words in running text do not count, and "--prefs" is not part of "--fresh-prefs" or
    // "--dump-prefs", which have a single dash before "prefs".
    for (const char* part : {"--bundles", "--menu", "--details", "--describe", "--invoke", "--score", "--answers",
                             "--out", "--summary", "--session", "--trace-json", "--prefs", "--fresh-prefs",
                             "--dump-prefs", "\"steps\"", "\"pickers\"", "\"questions\"", "Script lines", "Example"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
}

TEST_F(OptionsTest, AOneShotOutIsCheckedBeforeTheCommandAndMayBeTheScoreItself) {
    // Kept in memory because the second run writes over its copy in the home.
    const std::string original = ReadFile(TAVI_SOURCE_DIR "/examples/beams.json");
    const std::string score = WriteFile("beams.json", original);
    const std::string bundles = Bundles({"Wickerlund"});

    const ProcessRun refused = Hostsim({"--bundles", bundles, "--fresh-prefs", "--invoke", "Wickerlund", "--score",
                                        score, "--out", Home() + "/no-such-folder/out.json"});
    // The folder in the --out path does not exist. The run must notice this before it invokes the
    // item, so that no work is done whose result could not be saved.
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "") << "the command never ran";
    EXPECT_NE(refused.err.find("no-such-folder/out.json"), std::string::npos) << refused.err;

    const ProcessRun summary = Hostsim({"--bundles", bundles, "--fresh-prefs", "--invoke", "Wickerlund", "--score",
                                        score, "--out", score, "--summary"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(CountLines(summary.out, "summary: "), 1) << summary.out;
    // An arrow marks the detail of a single change, such as "none -> 24"; --summary must leave
    // those lines out.
    EXPECT_EQ(CountLines(summary.out, " -> "), 0) << "only the summary line: " << summary.out;
    EXPECT_NE(ReadFile(score), original) << "the changed score was written over the file it was read from";
    // Both texts are parsed first, so spacing and key order do not count. Equal staves beside a
    // changed text show that the output is still the same score.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(score))["staves"], nlohmann::json::parse(original)["staves"]);
}

} // namespace
} // namespace hostsimtest
