/*
 * Gives bundle tests their fixture: it copies a built bundle into a folder, loads and starts it
 * through the simulated host, then reads back alerts and stored records. The preference helpers
 * build a record as little-endian bytes, name it with Key and hand it to Store, which writes and
 * synchronizes a single domain. The readers reset the preferences layer before looking a record
 * up. Loaded plug-ins stay in plugins_ until TearDown, so the references that Load and Start
 * return last for the whole case.
 */
#include "BundleTest.h"

#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/text.h"
#include "simhost/Host.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace bundletest {

namespace {

constexpr const char* kDomain = "org.tavi.plugins";
constexpr size_t kHeaderSize = 160;

// The number is padded to five digits: tag "ZECF", number 29800 and name "Test Bundle" give
// "ZECF29800 Test Bundle". Writers and readers must build keys here alike, or a stored record is
// not found.
std::string Key(const char* tag, unsigned number, const char* name) {
    char key[96];
    std::snprintf(key, sizeof key, "%s%05u %s", tag, number, name);
    return key;
}

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    bytes[offset] = uint8_t(value & 0xFF);
    bytes[offset + 1] = uint8_t(value >> 8);
}

// Low byte first, whatever the machine's byte order: 0x1A100000 is written as 00 00 10 1A. The
// vector must already reach offset + 3, since nothing here grows it.
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

uint16_t Get16(const std::vector<uint8_t>& bytes, size_t offset) {
    return uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

void Store(const std::string& key, const std::vector<uint8_t>& bytes) {
    platform::prefs::SetValue(key, platform::prefs::DataValue(bytes.data(), bytes.size()), kDomain);
    // A failed ASSERT leaves only this function; the caller carries on with the case already
    // marked as failed.
    ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
}

} // namespace

// Five 16-bit fields at offsets 0 to 8, the layout StoredOptions reads back. Negative values
// survive the trip: -1 is stored as FF FF and cast back to -1.
std::vector<uint8_t> OptionBytes(const TestOptions& options) {
    std::vector<uint8_t> bytes(10, 0);
    Put16(bytes, 0, uint16_t(options.size));
    Put16(bytes, 2, uint16_t(options.runs));
    Put16(bytes, 4, uint16_t(options.cancelDialog));
    Put16(bytes, 6, uint16_t(options.saveSettingsInDialog));
    Put16(bytes, 8, uint16_t(options.resetAlertsInDialog));
    return bytes;
}

void BundleTest::SetUp() {
    HostTest::SetUp();
    platform::SetLogEcho(false);
}

void BundleTest::TearDown() {
    // Destroys the plug-ins while the base fixture is still set up; left to the member's
    // destructor, they would outlive HostTest::TearDown.
    plugins_.clear();
    HostTest::TearDown();
}

namespace {

// Copies the bundle name from sourceDir into folder (a fresh folder under home when empty).
std::string CopyBundleFrom(const std::string& sourceDir, const std::string& name, const std::string& home,
                           const std::string& folder) {
    namespace fs = std::filesystem;
    // Counts across all cases of the process, so default folders run bundles1, bundles2 and so on
    // without repeating.
    static int copies = 0;
    const fs::path target = folder.empty() ? fs::path(home) / ("bundles" + std::to_string(++copies)) : fs::path(folder);
    fs::create_directories(target);
    const fs::path copy = target / (name + ".bundle");
    // No overwrite option is given, so copying the same bundle twice into one named folder throws.
    fs::copy(fs::path(sourceDir) / (name + ".bundle"), copy, fs::copy_options::recursive);
    return copy.string();
}

} // namespace

std::string BundleTest::CopyBundle(const std::string& name, const std::string& folder) {
    return CopyBundleFrom(TAVI_TEST_BUNDLE_DIR, name, Home(), folder);
}

simhost::LoadedPlugin& BundleTest::StartProductBundle(const std::string& name) {
    return Start(CopyBundleFrom(TAVI_BUNDLE_DIR, name, Home(), {}));
}

simhost::LoadedPlugin& BundleTest::Load(const std::string& path) {
    std::string error;
    auto plugin = simhost::LoadedPlugin::Load(path.empty() ? CopyBundle("TestBundle") : path, &error);
    if (!plugin) ADD_FAILURE() << error;
    // The vector holds pointers, so a later Load may reallocate it without moving plug-ins already
    // handed out by reference.
    plugins_.push_back(std::move(plugin));
    return *plugins_.back();
}

simhost::LoadedPlugin& BundleTest::Start(const std::string& path) {
    simhost::LoadedPlugin& plugin = Load(path);
    std::string error;
    EXPECT_TRUE(plugin.Start(0x1A100000, &error)) << error;
    return plugin;
}

int16_t BundleTest::NewScore(int16_t staves, int16_t measures) {
    auto& host = simhost::Host::Get();
    const int16_t document = host.NewDocument("Score");
    host.SetScoreSize(document, staves, measures);
    return document;
}

void BundleTest::PutSavedSetting(uint16_t settingsID, int index, const SavedSetting& setting) {
    const std::vector<uint8_t> options = setting.options ? OptionBytes(*setting.options) : std::vector<uint8_t>{};
    // The total is 160 bytes without options and 170 with them; offset 0 holds that total and
    // offset 2 the header's share.
    std::vector<uint8_t> bytes(kHeaderSize + options.size(), 0);
    Put16(bytes, 0, uint16_t(bytes.size()));
    Put16(bytes, 2, kHeaderSize);
    Put32(bytes, 4, setting.hostVersion);
    // Copying at most 127 bytes leaves offset 135 zero, so even a cut name ends in a zero before
    // the field at 136.
    std::memcpy(bytes.data() + 8, setting.name.data(), std::min<size_t>(setting.name.size(), 127));
    Put16(bytes, 136, uint16_t(setting.commandIndex));
    Put16(bytes, 138, uint16_t(setting.skipOptions));
    Put16(bytes, 140, setting.serial);
    Put16(bytes, 142, uint16_t(setting.flags));
    std::copy(options.begin(), options.end(), bytes.begin() + kHeaderSize);
    Store(Key("ZESC", settingsID + index, "Save Settings"), bytes);
}

std::optional<std::vector<uint8_t>> BundleTest::SavedSettingBytes(uint16_t settingsID, int index) {
    platform::prefs::ResetForTesting();
    const auto value = platform::prefs::CopyValue(Key("ZESC", settingsID + index, "Save Settings"), kDomain);
    if (!value) return std::nullopt;
    return value->data;
}

void BundleTest::RememberAnswer(uint16_t question, int16_t answer) {
    std::vector<uint8_t> bytes(4, 0);
    Put16(bytes, 0, 1);
    Put16(bytes, 2, uint16_t(answer));
    Store(Key("CKAT", question, "Dont Show Again Alert"), bytes);
}

void BundleTest::ClearPreferences() {
    for (const auto& [key, value] : platform::prefs::CopyMultiple(kDomain))
        platform::prefs::SetValue(key, std::nullopt, kDomain);
    ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
}

void BundleTest::PutOptions(const TestOptions& options) {
    PutOptionBytes(OptionBytes(options));
}

void BundleTest::PutOptionBytes(const std::vector<uint8_t>& bytes) {
    Store(Key("ZECF", kTestBaseID, "Test Bundle"), bytes);
}

std::vector<std::string> BundleTest::StoredKeys(const std::string& prefix) {
    platform::prefs::ResetForTesting();
    std::vector<std::string> keys;
    for (const auto& [key, value] : platform::prefs::CopyMultiple(kDomain))
        if (key.rfind(prefix, 0) == 0) keys.push_back(key);
    return keys;
}

std::optional<TestOptions> BundleTest::StoredOptions() {
    platform::prefs::ResetForTesting();
    const auto value = platform::prefs::CopyValue(Key("ZECF", kTestBaseID, "Test Bundle"), kDomain);
    if (!value) return std::nullopt;
    const std::vector<uint8_t>& bytes = value->data;
    // A missing record is a plain nullopt, but one of another size also fails the case; the check
    // keeps Get16 within the vector.
    if (bytes.size() != 10) {
        ADD_FAILURE() << "stored options of " << bytes.size() << " bytes";
        return std::nullopt;
    }
    // The values fill TestOptions by position, so this order must follow its declaration.
    return TestOptions{int16_t(Get16(bytes, 0)), int16_t(Get16(bytes, 2)), int16_t(Get16(bytes, 4)),
                       int16_t(Get16(bytes, 6)), int16_t(Get16(bytes, 8))};
}

std::vector<std::string> BundleTest::AlertTexts() const {
    std::vector<std::string> texts;
    for (const auto& alert : simhost::Host::Get().Alerts())
        texts.push_back(platform::text::Utf16ToUtf8(alert.text).value_or("?"));
    return texts;
}

std::string BundleTest::LastTrail() const {
    const std::vector<std::string> texts = AlertTexts();
    // Searches from the newest alert back, passing over other texts; "trail:ab" yields "ab".
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
        if (it->rfind("trail:", 0) == 0) return it->substr(6);
    ADD_FAILURE() << "the test command reported no trail";
    return {};
}

} // namespace bundletest
