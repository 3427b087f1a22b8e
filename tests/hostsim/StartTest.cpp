// hostsim's start: every bundle is checked before it is loaded; a damaged one is reported in one
// line and left out while the others load, and a folder with nothing loadable ends the run with a
// message.
#include "HostsimRun.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace hostsimtest {
namespace {

namespace fs = std::filesystem;

using StartTest = HostsimRun;

// Cuts the file in place and keeps its leading bytes, so a binary cut to 4096 still begins with
// its own header. A file shorter than size would instead grow with zero bytes, so size has to stay
// below the file's length.
void Truncate(const fs::path& file, uintmax_t size) {
    fs::resize_file(file, size);
}

void Overwrite(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// One way to spoil a good bundle. The text in what is both the trace label and the end of the
// folder name, so distinct texts keep the cases apart. The reason must match exactly one line of
// the error output.
struct Damage {
    const char* what;
    std::function<void(const fs::path& contents)> apply;
    const char* reason; // a part of the one line that reports it
};

const Damage kDamages[] = {
    {"binary truncated to 4 KB", [](const fs::path& contents) { Truncate(contents / "MacOS/Embersall", 4096); },
     "truncated"},
    {"binary shorter than a header", [](const fs::path& contents) { Truncate(contents / "MacOS/Embersall", 20); },
     "truncated"},
    {"short foreign binary",
     [](const fs::path& contents) { Overwrite(contents / "MacOS/Embersall", "#!/bin/sh\necho hi\n"); },
     "not a shared object"},
    {"foreign binary",
     [](const fs::path& contents) { Overwrite(contents / "MacOS/Embersall", std::string(8192, 'x')); },
     "not a shared object"},
    {"binary for a 32-bit machine",
     [](const fs::path& contents) {
         // Opening for both reading and writing keeps the rest of the binary; an output-only
         // stream would empty it first.
         std::fstream file(contents / "MacOS/Embersall", std::ios::in | std::ios::out | std::ios::binary);
         // Offsets 0 to 3 hold the ELF magic and stay intact, so the expected reason is the
         // machine and not "not a shared object".
         file.seekp(4);
         file.put(1); // the class byte: 32-bit
     },
     "another kind of machine"},
    {"Info.plist missing", [](const fs::path& contents) { fs::remove(contents / "Info.plist"); }, "Info.plist"},
    {"Info.plist broken", [](const fs::path& contents) { Overwrite(contents / "Info.plist", "<plist><dict><key>"); },
     "Info.plist"},
    {"string table broken",
     [](const fs::path& contents) {
         Overwrite(contents / "Resources/en.lproj/PlugIn.Localizable.strings", "\"key\" = \"unterminated;\n");
     },
     "string table"},
    {"string table not UTF-8",
     [](const fs::path& contents) {
         // The entry is complete as syntax, but the bytes 0xff and 0xfe never occur in UTF-8, so
         // only the encoding can be refused.
         Overwrite(contents / "Resources/en.lproj/PlugIn.Localizable.strings", "\"key\" = \"\xff\xfe\";\n");
     },
     "not valid UTF-8"},
    {"dialog resource broken",
     [](const fs::path& contents) {
         Overwrite(contents / "Resources/Dialogs/21300.json", "{\"items\": [{\"kind\": 7");
     },
     "dialog resource 21300.json"},
};

TEST_F(StartTest, ADamagedBundleIsReportedInOneLineAndLeftOutWhileTheOthersLoad) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        const std::string folder = Bundles({"Embersall", "Glemmoth"}, std::string("bundles-") + damage.what);
        // The damage goes in after the folder is built and before the run starts; Glemmoth stays
        // untouched as the control.
        damage.apply(fs::path(folder) / "Embersall.bundle/Contents");
        const ProcessRun run = Hostsim({"--bundles", folder, "--fresh-prefs", "--menu"});
        // Leaving a bundle out is not a failure of the run: the status stays 0 as long as another
        // bundle loads.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(CountLines(run.err, "Embersall.bundle: left out: "), 1) << run.err;
        EXPECT_EQ(CountLines(run.err, damage.reason), 1) << run.err;
        // The whole output is compared, so any menu line from the damaged bundle would fail the
        // case too.
        EXPECT_EQ(run.out, "Glemmoth...\n");
    }
}

TEST_F(StartTest, AFolderWithNoLoadableBundleEndsTheRunWithAMessage) {
    const std::string folder = Bundles({"Embersall"});
    // The damaged bundle is the only one, so nothing is left to load and the status turns from 0
    // to 1.
    Truncate(fs::path(folder) / "Embersall.bundle/Contents/MacOS/Embersall", 4096);
    const ProcessRun run = Hostsim({"--bundles", folder, "--fresh-prefs", "--menu"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no loadable bundle in " + folder), std::string::npos) << run.err;

    // A folder that does not exist ends the same way as one whose bundles are all refused.
    const ProcessRun empty = Hostsim({"--bundles", Home() + "/no-such-folder", "--fresh-prefs", "--menu"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("no loadable bundle"), std::string::npos) << empty.err;
}

} // namespace
} // namespace hostsimtest
