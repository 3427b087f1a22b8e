// The command-line host, run as its own process on the test bundles.
#include "BundleTest.h"
#include "testsupport/ProcessRun.h"

#include "platform/preferences.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bundletest {
namespace {

using testsupport::ProcessRun;

// Starts the command-line host as a child process and judges it by its exit status, its printed
// text and the score it writes. Each test puts its inputs in files below Home() and passes their
// paths as arguments; settings saved by the test process reach the child too. Status 0 means that
// the command ran to a result, even a result of 0; 1 that the item is unknown or greyed; 2 that
// the arguments or the answers were refused.
class HostsimTest : public BundleTest {
protected:
    // Runs hostsim with args (no shell).
    ProcessRun Hostsim(const std::vector<std::string>& args) {
        return testsupport::RunProcess(TAVI_HOSTSIM, args, Home());
    }

    // A folder holding a copy of the test bundle.
    std::string BundleFolder() {
        const std::string folder = Home() + "/hostsim-bundles";
        // Copied on the first call only; later calls in the same home folder reuse it.
        if (!std::filesystem::exists(folder)) CopyBundle("TestBundle", folder);
        return folder;
    }

    std::string WriteFile(const std::string& name, const std::string& text) {
        const std::string path = Home() + "/" + name;
        // The temporary stream closes at the end of this statement, so the text is on file before
        // a child opens it. An existing file of that name is replaced.
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(HostsimTest, PrintsThePluginMenuOfTheBundlesItLoaded) {
    // The saved setting becomes an item below the divider and gains the dots that its stored name
    // lacks.
    PutSavedSetting(kTestBaseID, 1, {.name = "Alpha", .flags = 1});
    const ProcessRun run = Hostsim({"--bundles", BundleFolder(), "--menu"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Test Bundle\n  Test Bundle...\n  -----\n  Alpha...\n");
}

TEST_F(HostsimTest, InvokesAMenuItemOnAScoreAndWritesTheScore) {
    // The selection takes in both staves and all three measures, up to the largest 32-bit
    // position, hence wholeMeasures=1 and wholeStaves=1 in the trail.
    const std::string score = WriteFile("in.json", R"({"title": "Etude", "staves": 2, "measures": 3,
                       "selection": {"start": {"list": 0, "slot": 1, "measure": 1, "pos": 0},
                                     "end": {"list": 0, "slot": 2, "measure": 3, "pos": 2147483647}}})");
    const std::string out = Home() + "/out.json";
    const ProcessRun run =
        Hostsim({"--bundles", BundleFolder(), "--invoke", "Test Bundle...", "--score", score, "--out", out});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("alert: trail: ReadConfig(stored=0 runs=0) DoDialog WriteConfig DoPlugIn("),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("wholeMeasures=1 wholeStaves=1 noSelection=0"), std::string::npos) << run.out;
    std::ifstream written(out);
    // Parsing without exceptions turns a missing or broken file into a discarded value, which the
    // next line reports.
    const nlohmann::json json = nlohmann::json::parse(written, nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    EXPECT_EQ(json["title"], "Etude");
}

TEST_F(HostsimTest, QuestionAnswersHoldForTheRunOnly) {
    // Without a selection the command has a question to ask, and the answers file settles it: 6
    // lets the command run, 7 stops it.
    const std::string score = WriteFile("in.json", R"({"title": "Etude", "staves": 2, "measures": 3})");
    const std::string yes = WriteFile("yes.json", R"({"questions": {"29810": 6}})");
    const ProcessRun run =
        Hostsim({"--bundles", BundleFolder(), "--invoke", "Test Bundle...", "--score", score, "--answers", yes});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("noSelection=1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("result: 1\n"), std::string::npos) << run.out;
    // The remembered answer the run stored is gone again.
    platform::prefs::ResetForTesting();
    EXPECT_FALSE(platform::prefs::CopyValue("CKAT29810 Dont Show Again Alert", "org.tavi.plugins"));

    // Answered No without being asked, the item is greyed and nothing runs.
    const std::string no = WriteFile("no.json", R"({"questions": {"29810": 7}})");
    const ProcessRun refused =
        Hostsim({"--bundles", BundleFolder(), "--invoke", "Test Bundle...", "--score", score, "--answers", no});
    // Differs from No pressed in the dialog itself, which ends with status 0 and prints result: 0.
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
}

TEST_F(HostsimTest, RefusesBadArgumentsAndUnknownItems) {
    // Incomplete arguments give 2, here and in the next call; an unknown item in a complete
    // command line gives 1.
    EXPECT_EQ(Hostsim({"--menu"}).status, 2);
    EXPECT_EQ(Hostsim({"--bundles", BundleFolder(), "--invoke", "Test Bundle..."}).status, 2);
    const std::string score = WriteFile("in.json", R"({"title": "Etude", "staves": 1, "measures": 1})");
    EXPECT_EQ(Hostsim({"--bundles", BundleFolder(), "--invoke", "No Such Item", "--score", score}).status, 1);
    // The keys under "questions" must be numbers, so "abc" makes the whole file refused.
    const std::string answers = WriteFile("bad.json", R"({"questions": {"abc": 6}})");
    EXPECT_EQ(
        Hostsim({"--bundles", BundleFolder(), "--invoke", "Test Bundle...", "--score", score, "--answers", answers})
            .status,
        2);
}

TEST_F(HostsimTest, DialogScriptsAnswerTheDialogsOfTheRun) {
    const std::string score = WriteFile("in.json", R"({"title": "Etude", "staves": 2, "measures": 3})");
    struct Row {
        const char* what;
        const char* script; // null: no "dialogs" in the answers
        int status;
        // Null where only the status is checked.
        const char* result;
    };
    const Row rows[] = {
        {"Yes pressed in the no-selection question: the command runs", "# the question\npress 1\n", 0, "result: 1\n"},
        {"No pressed: the command stops", "press 2\n", 0, "result: 0\n"},
        {"nothing scripted: the question is cancelled", nullptr, 0, "result: 0\n"},
        {"a malformed script is refused before anything runs", "press 1\npush 2\n", 2, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The empty object serves the row without a script; the other rows overwrite the file with
        // one that names theirs.
        std::string answers = WriteFile("answers.json", "{}");
        if (row.script) {
            WriteFile("run.script", row.script);
            answers = WriteFile("answers.json", R"({"dialogs": "run.script"})");
        }
        const ProcessRun run = Hostsim(
            {"--bundles", BundleFolder(), "--invoke", "Test Bundle...", "--score", score, "--answers", answers});
        EXPECT_EQ(run.status, row.status) << run.out;
        if (row.result) {
            EXPECT_NE(run.out.find(row.result), std::string::npos) << run.out;
        }
    }
    // A script that is named but absent is refused like a malformed one, not treated as nothing
    // scripted.
    const std::string missing = WriteFile("missing.json", R"({"dialogs": "no-such.script"})");
    EXPECT_EQ(
        Hostsim({"--bundles", BundleFolder(), "--invoke", "Test Bundle...", "--score", score, "--answers", missing})
            .status,
        2);
}

} // namespace
} // namespace bundletest
