/*
 * Gives each platform test a private HOME and a freshly reset platform, and puts the environment
 * back afterwards. SetUp saves the old HOME, creates a temporary folder, points HOME to it and
 * resets; TearDown undoes this in reverse. WriteFile and LogContains serve the test cases, and the
 * one test here checks that the common reset reaches each area it fills.
 */
#include "PlatformTest.h"

#include "platform/bundle.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "platform/notifications.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/url.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform::testing {

void PlatformTest::SetUp() {
    const char* home = std::getenv("HOME");
    // Remembered apart from the text, so that TearDown can tell an unset HOME from an empty one.
    // Both are saved ahead of the assertion because GoogleTest runs TearDown even when SetUp
    // fails.
    hadHome_ = home != nullptr;
    if (home) savedHome_ = home;
    std::string pattern = (std::filesystem::temp_directory_path() / "platform-test-XXXXXX").string();
    // mkdtemp replaces the six X in the buffer itself, so the pattern holds the real path
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    setenv("HOME", home_.c_str(), 1);
    SetLogEcho(false);
    ResetAllForTesting();
}

void PlatformTest::TearDown() {
    // Runs while HOME still names the temporary folder, so state of the case is dropped before the
    // real home is back.
    ResetAllForTesting();
    if (hadHome_) {
        setenv("HOME", savedHome_.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    // With an error code remove_all does not throw; a folder that cannot be removed does not fail
    // the case.
    std::error_code error;
    std::filesystem::remove_all(home_, error);
}

std::string PlatformTest::WriteFile(const std::string& path, const std::string& contents) const {
    const std::filesystem::path full = path.starts_with("/") ? path : home_ + "/" + path;
    std::filesystem::create_directories(full.parent_path());
    // The temporary stream closes at the end of the statement, so the contents can be read on
    // return. Binary mode keeps the bytes unchanged.
    std::ofstream(full, std::ios::binary) << contents;
    return full.string();
}

bool PlatformTest::LogContains(const std::string& text) const {
    for (const auto& message : CapturedLog()) {
        if (message.find(text) != std::string::npos) return true;
    }
    return false;
}

namespace {

// One reset puts every part of the platform back to its start.
TEST_F(PlatformTest, ResetAllForTestingClearsEveryArea) {
    prefs::SetValue("k", prefs::BooleanValue(true), "org.tavi.test");
    BundleRegisterInProcess("org.tavi.test.inprocess", "", [](const char*) { return nullptr; });
    menu::MenuAppendItem(menu::MainMenu(), menu::NewItem(u"Item"));
    // The two failing callbacks would run in the drain below if they survived; the empty name
    // makes this observer match the "Anything" posted there.
    notify::AddObserver("", [](const notify::Notification&) { FAIL() << "observer survived the reset"; });
    notify::Async([] { FAIL() << "queued work survived the reset"; });
    notify::FinishLaunching();
    keys::SetEventModifiers(true, true);
    keys::SetKeyDown(keys::kShiftKeyCode, true);
    UrlOpen("https://example.org/");
    Log("message");

    ResetAllForTesting();

    // The value was not synchronized, so memory was its only place.
    EXPECT_FALSE(prefs::CopyValue("k", "org.tavi.test"));
    EXPECT_EQ(BundleWithIdentifier("org.tavi.test.inprocess"), nullptr);
    EXPECT_EQ(menu::MenuItemCount(menu::MainMenu()), 0);
    notify::Post(notify::Notification{"Anything", nullptr, {}});
    EXPECT_EQ(notify::DrainMainQueue(), 0);
    EXPECT_FALSE(notify::ApplicationHasFinishedLaunching());
    EXPECT_FALSE(keys::EventShift());
    EXPECT_FALSE(keys::EventOption());
    EXPECT_FALSE(keys::KeyDownRealtime(keys::kShiftKeyCode));
    EXPECT_TRUE(UrlOpenRequests().empty());
    EXPECT_TRUE(CapturedLog().empty());
}

} // namespace
} // namespace platform::testing
