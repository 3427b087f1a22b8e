/*
 * Exercises the life of a bundle: loading it from a folder or registering it in process, looking
 * up its functions, resources and addresses, and unloading it. The registry behind these calls is
 * shared by the whole process, so the tests unload or reset what they add. A refused load answers
 * null and logs its reason, while BundleCheck returns the reason as text, empty for a good bundle.
 * A generation number rises when registered bundles or their functions change, and the tests read
 * it before a step to see that step move it.
 */
#include "PlatformTest.h"

#include "platform/bundle.h"
#include "platform/log.h"

#include <filesystem>

namespace platform::testing {
namespace {

using NextCountFn = int (*)();

const std::string kTestBundle = PLATFORM_TEST_BUNDLE;
// Has to equal the identifier in the test bundle's own Info.plist, since lookups by identifier are
// compared against it.
const std::string kTestBundleId = "org.tavi.test.platformbundle";

// Resolves symbolic links and throws when the path does not exist. For a folder that may be
// absent, such as Contents/Resources, callers resolve the bundle's path and append the rest as
// text.
std::string Canonical(const std::string& path) {
    return std::filesystem::canonical(path).string();
}

// Gives an address inside the test program itself, outside every loaded bundle; it is never
// called.
int LocalFunction() {
    return 0;
}

class Bundles : public PlatformTest {};

TEST_F(Bundles, LoadsABundleFolderAndFindsItsFunctionsAndResources) {
    Bundle* bundle = BundleLoad(kTestBundle);
    ASSERT_NE(bundle, nullptr) << ::testing::PrintToString(CapturedLog());
    EXPECT_EQ(BundleIdentifier(bundle), kTestBundleId);
    EXPECT_EQ(BundlePath(bundle), Canonical(kTestBundle));
    EXPECT_EQ(BundleExecutablePath(bundle), Canonical(kTestBundle + "/Contents/MacOS/TestBundle"));
    EXPECT_EQ(BundleResourcesPath(bundle), Canonical(kTestBundle) + "/Contents/Resources");
    // A trailing slash must not make a second bundle: the registry answers the pointer it already
    // holds.
    EXPECT_EQ(BundleLoad(kTestBundle + "/"), bundle) << "the same folder answers the same bundle";
    EXPECT_EQ(BundleWithIdentifier(kTestBundleId), bundle);
    EXPECT_NE(BundleFunction(bundle, "TestBundleNextCount"), nullptr);
    EXPECT_EQ(BundleFunction(bundle, "NoSuchFunction"), nullptr);
    EXPECT_EQ(BundleLocalizedString(bundle, "STR 1", u"", "Test"), u"Test bundle text");
    BundleUnload(bundle);
    // After the unload the pointer is no longer used; the lookup by identifier shows that the
    // bundle is gone.
    EXPECT_EQ(BundleWithIdentifier(kTestBundleId), nullptr);
}

TEST_F(Bundles, UnloadDropsStaticsSoAReloadStartsAfresh) {
    // Each round must count 1, 2. If the binary stayed mapped after the unload, its static counter
    // would go on and the second round would start at 3.
    for (int round = 0; round < 2; ++round) {
        Bundle* bundle = BundleLoad(kTestBundle);
        ASSERT_NE(bundle, nullptr);
        // The function is looked up again in each round, because an address from before the unload
        // may no longer be valid.
        auto next = reinterpret_cast<NextCountFn>(BundleFunction(bundle, "TestBundleNextCount"));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next(), 1) << "round " << round;
        EXPECT_EQ(next(), 2) << "round " << round;
        BundleUnload(bundle);
    }
}

TEST_F(Bundles, FindsTheBundleThatHoldsAnAddress) {
    Bundle* bundle = BundleLoad(kTestBundle);
    ASSERT_NE(bundle, nullptr);
    const void* inBundle = BundleFunction(bundle, "TestBundleNextCount");
    EXPECT_EQ(BundleForAddress(inBundle), bundle);
    EXPECT_EQ(ExecutablePathForAddress(inBundle), BundleExecutablePath(bundle));
    // An address in the test program belongs to no bundle, yet it still has an executable: the
    // program's own file, which /proc/self/exe links to.
    const void* inTest = reinterpret_cast<const void*>(&LocalFunction);
    EXPECT_EQ(BundleForAddress(inTest), nullptr);
    EXPECT_EQ(ExecutablePathForAddress(inTest), Canonical("/proc/self/exe"));
    EXPECT_EQ(BundleForAddress(nullptr), nullptr);
    BundleUnload(bundle);
}

// One broken bundle, described by the contents of its two files. An empty string means the file is
// not written at all, so an existing but empty file cannot be expressed here.
struct LoadFailure {
    const char* what;
    std::string infoPlist;  // empty: no Info.plist
    std::string executable; // empty: no executable file
};

class BundleLoadFailure : public PlatformTest, public ::testing::WithParamInterface<LoadFailure> {};

// Names the executable Broken, the same name the test writes under Contents/MacOS, so with this
// plist only the executable is left to fail on.
const char* const kGoodPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>org.tavi.test.broken</string>
<key>CFBundleExecutable</key><string>Broken</string>
</dict></plist>)";

TEST_P(BundleLoadFailure, AnswersNullAndLogsTheReason) {
    const auto& c = GetParam();
    if (!c.infoPlist.empty()) WriteFile("Broken.bundle/Contents/Info.plist", c.infoPlist);
    if (!c.executable.empty()) WriteFile("Broken.bundle/Contents/MacOS/Broken", c.executable);
    // Makes sure the folder exists whichever files were written, so the load fails on the contents
    // and not on a missing folder. It does nothing when the folder is already there.
    std::filesystem::create_directories(home_ + "/Broken.bundle/Contents");
    EXPECT_EQ(BundleLoad(home_ + "/Broken.bundle"), nullptr) << c.what;
    EXPECT_TRUE(LogContains("Cannot load bundle")) << c.what;
    // A failed load must leave nothing registered, even when the plist was good and gave an
    // identifier.
    EXPECT_EQ(BundleWithIdentifier("org.tavi.test.broken"), nullptr) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Bundles, BundleLoadFailure,
                         ::testing::Values(LoadFailure{"a folder without Info.plist", "", "x"},
                                           LoadFailure{"an Info.plist that is not a property list", "not a plist", "x"},
                                           LoadFailure{"an Info.plist whose root is not a dictionary",
                                                       "<plist version=\"1.0\"><array/></plist>", "x"},
                                           LoadFailure{"an Info.plist without CFBundleExecutable",
                                                       "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                                                       "<string>org.tavi.test.broken</string></dict></plist>",
                                                       "x"},
                                           LoadFailure{"a missing executable", kGoodPlist, ""},
                                           LoadFailure{"an executable that is not a shared object", kGoodPlist,
                                                       "plain text"}));

// A copy of the test bundle under home, its binary cut to size bytes (0: whole).
std::string CopyOfTestBundle(const std::string& home, uintmax_t size) {
    // The copy does not overwrite, so an earlier Copy.bundle under the same home has to be removed
    // first or the copy throws.
    const std::filesystem::path copy = std::filesystem::path(home) / "Copy.bundle";
    std::filesystem::copy(kTestBundle, copy, std::filesystem::copy_options::recursive);
    if (size == 0) return copy.string();
    // Cuts every file in the folder, so the binary's name need not be known here.
    for (const auto& entry : std::filesystem::directory_iterator(copy / "Contents/MacOS"))
        std::filesystem::resize_file(entry.path(), size);
    return copy.string();
}

TEST_F(Bundles, ABinaryCutShortIsRefusedBeforeItIsMapped) {
    // Mapped, a binary cut short kills the process with a bus error at its first touch.
    for (const uintmax_t size : {uintmax_t{4096}, uintmax_t{40}}) {
        SCOPED_TRACE(size);
        // The second size would otherwise meet the copy left by the first. A 64-bit ELF header
        // takes 64 bytes: 4096 keeps it whole and loses later parts, while 40 cuts into the header
        // itself.
        std::filesystem::remove_all(home_ + "/Copy.bundle");
        const std::string copy = CopyOfTestBundle(home_, size);
        EXPECT_EQ(BundleLoad(copy), nullptr);
        EXPECT_TRUE(LogContains("truncated"));
        EXPECT_NE(BundleCheck(copy).find("truncated"), std::string::npos) << BundleCheck(copy);
    }
}

TEST_F(Bundles, TheCheckNamesWhatIsWrongWithoutLoadingAnything) {
    const std::string copy = CopyOfTestBundle(home_, 0);
    EXPECT_EQ(BundleCheck(copy), "");
    EXPECT_EQ(BundleWithIdentifier(kTestBundleId), nullptr) << "checking loads nothing";
    // Neither entry is complete: the first lacks its semicolon and the second its value. The
    // binary stays whole, so the string table is the only thing to report.
    WriteFile("Copy.bundle/Contents/Resources/en.lproj/Test.strings", "\"a\" = \"b\"\n\"c\" = ;\n");
    EXPECT_NE(BundleCheck(copy).find("string table"), std::string::npos) << BundleCheck(copy);
    EXPECT_NE(BundleCheck(home_ + "/Nowhere.bundle").find("no such folder"), std::string::npos);
}

TEST_F(Bundles, MissingFolderIsNotABundle) {
    EXPECT_EQ(BundleLoad(home_ + "/Nowhere.bundle"), nullptr);
    EXPECT_TRUE(LogContains("Cannot load bundle"));
}

int Answer42() {
    return 42;
}
int Answer7() {
    return 7;
}

// Follows one in-process bundle through registering, a change notice, a new lookup and the unload.
// The generation is read again before each step, so a rise belongs to that step alone. The tests
// ask only for a larger number, not for a step of one.
TEST_F(Bundles, InProcessBundlesAnswerThroughTheirLookupAndMoveTheGeneration) {
    uint64_t generation = BundleRegistryGeneration();
    // Answers one name and null for the rest, which is what makes the lookup of "Missing" below
    // come back null.
    auto lookup42 = [](const char* name) -> void* {
        return std::string(name) == "Answer" ? reinterpret_cast<void*>(&Answer42) : nullptr;
    };
    Bundle* host = BundleRegisterInProcess("org.tavi.test.host", home_, lookup42);
    ASSERT_NE(host, nullptr);
    EXPECT_GT(BundleRegistryGeneration(), generation);
    EXPECT_EQ(BundleWithIdentifier("org.tavi.test.host"), host);
    // An in-process bundle has a folder but no binary of its own, so its executable path is empty.
    EXPECT_EQ(BundleExecutablePath(host), "");
    EXPECT_EQ(BundlePath(host), Canonical(home_));
    EXPECT_EQ(reinterpret_cast<int (*)()>(BundleFunction(host, "Answer"))(), 42);
    EXPECT_EQ(BundleFunction(host, "Missing"), nullptr);

    generation = BundleRegistryGeneration();
    // The lookup itself stays the same here; the notice alone has to move the generation.
    BundleFunctionsChanged(host);
    EXPECT_GT(BundleRegistryGeneration(), generation);

    generation = BundleRegistryGeneration();
    Bundle* again = BundleRegisterInProcess("org.tavi.test.host", home_,
                                            [](const char*) -> void* { return reinterpret_cast<void*>(&Answer7); });
    EXPECT_EQ(again, host) << "registering an identifier again replaces its lookup in place";
    EXPECT_GT(BundleRegistryGeneration(), generation);
    // The old pointer now reaches the new lookup, so the answer changes from 42 to 7 without a new
    // handle.
    EXPECT_EQ(reinterpret_cast<int (*)()>(BundleFunction(host, "Answer"))(), 7);

    generation = BundleRegistryGeneration();
    BundleUnload(host);
    EXPECT_GT(BundleRegistryGeneration(), generation);
    EXPECT_EQ(BundleWithIdentifier("org.tavi.test.host"), nullptr);
}

TEST_F(Bundles, ResetForgetsInProcessBundlesButKeepsLoadedOnes) {
    BundleRegisterInProcess("org.tavi.test.host", "", [](const char*) { return nullptr; });
    Bundle* loaded = BundleLoad(kTestBundle);
    ASSERT_NE(loaded, nullptr);
    // Read after both bundles are in place, so the rise can only come from the reset.
    const uint64_t generation = BundleRegistryGeneration();
    BundleRegistryResetForTesting();
    EXPECT_GT(BundleRegistryGeneration(), generation);
    EXPECT_EQ(BundleWithIdentifier("org.tavi.test.host"), nullptr);
    EXPECT_EQ(BundleWithIdentifier(kTestBundleId), loaded);
    // The reset leaves the loaded bundle registered, so it still has to be unloaded here.
    BundleUnload(loaded);
}

TEST_F(Bundles, MainBundleIsTheExecutableFolderUnlessAPathIsSet) {
    Bundle* main = MainBundle();
    EXPECT_EQ(BundlePath(main), std::filesystem::canonical("/proc/self/exe").parent_path().string());
    // malloc normally comes from the C library, so the lookup covers the libraries the program is
    // linked with and not just its own code.
    EXPECT_NE(BundleFunction(main, "malloc"), nullptr) << "the program's own symbols";

    // This plist names no executable. BundleLoad refuses such a folder, but the main bundle takes
    // its path and identifier from it.
    WriteFile("Main.bundle/Contents/Info.plist", R"(<plist version="1.0"><dict>
        <key>CFBundleIdentifier</key><string>org.tavi.test.main</string></dict></plist>)");
    SetMainBundlePath(home_ + "/Main.bundle");
    EXPECT_EQ(MainBundle(), main) << "the main bundle stays one object";
    EXPECT_EQ(BundlePath(main), Canonical(home_ + "/Main.bundle"));
    EXPECT_EQ(BundleResourcesPath(main), Canonical(home_ + "/Main.bundle") + "/Contents/Resources");
    EXPECT_EQ(BundleIdentifier(main), "org.tavi.test.main");
    EXPECT_EQ(BundleWithIdentifier("org.tavi.test.main"), main);

    // The reset also undoes the path set above: the main bundle goes back to the executable's
    // folder and the identifier from the plist is no longer found.
    BundleRegistryResetForTesting();
    EXPECT_EQ(BundlePath(MainBundle()), std::filesystem::canonical("/proc/self/exe").parent_path().string());
    EXPECT_EQ(BundleWithIdentifier("org.tavi.test.main"), nullptr);
}

} // namespace
} // namespace platform::testing
