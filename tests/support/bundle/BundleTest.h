// The fixture of the end-to-end tests: a fresh simulated host, platform and home per case, the
// test bundle copied into a folder of its own (so that each case loads it afresh, with fresh
// statics), and helpers that write preference records the way the framework stores them.
#pragma once

#include "simhost/PluginLoader.h"
#include "testsupport/HostTest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bundletest {

constexpr uint16_t kTestBaseID = 29800;
constexpr uint16_t kWholeDocQuestion = 29810;
constexpr uint16_t kAllDocsQuestion = 29811;
constexpr uint16_t kAllDocsPartialQuestion = 29812;
constexpr int16_t kYes = 6;
constexpr int16_t kNo = 7;

// The test plug-in's options record.
struct TestOptions {
    int16_t size = 10;
    int16_t runs = 0;
    int16_t cancelDialog = 0;
    int16_t saveSettingsInDialog = 0;
    int16_t resetAlertsInDialog = 0;
    bool operator==(const TestOptions&) const = default;
};

// A saved setting as the saved-settings code stores it.
struct SavedSetting {
    std::string name;
    int16_t commandIndex = 0;
    int16_t skipOptions = 0;
    uint16_t serial = 1;
    int16_t flags = 0; // bit 0: use a submenu
    std::optional<TestOptions> options = TestOptions{};
    uint32_t hostVersion = 0x1A100000;
};

class BundleTest : public testsupport::HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies a built bundle ("TestBundle", "FaultyBundle") into folder (a fresh folder under the
    // case's home by default) and answers the copy's path.
    std::string CopyBundle(const std::string& name, const std::string& folder = {});
    // Copies a product bundle of the build ("Wickerlund", "Sorrendel" ...) into a fresh folder, so
    // that the case loads it with fresh statics, and starts it.
    simhost::LoadedPlugin& StartProductBundle(const std::string& name);
    // Loads the bundle at path (the test bundle when empty); fails the case when it cannot.
    simhost::LoadedPlugin& Load(const std::string& path = {});
    // Loads and starts it as the host does.
    simhost::LoadedPlugin& Start(const std::string& path = {});

    // A document with staves and measures, made current.
    int16_t NewScore(int16_t staves = 5, int16_t measures = 8);

    // Preference records of the family, written straight into the preferences domain.
    void PutSavedSetting(uint16_t settingsID, int index, const SavedSetting& setting);
    std::optional<std::vector<uint8_t>> SavedSettingBytes(uint16_t settingsID, int index);
    void RememberAnswer(uint16_t question, int16_t answer);
    // Removes every record of the family's domain (a case with rows starts each row clean).
    void ClearPreferences();
    void PutOptions(const TestOptions& options);
    // Stores raw bytes as the test plug-in's options record.
    void PutOptionBytes(const std::vector<uint8_t>& bytes);
    // The keys of the family's domain that begin with prefix (the preferences are read afresh).
    std::vector<std::string> StoredKeys(const std::string& prefix);
    // The test plug-in's options as stored on disk (the preferences are read afresh).
    std::optional<TestOptions> StoredOptions();

    // Texts of the alerts shown so far, and the trail the last test command reported.
    std::vector<std::string> AlertTexts() const;
    std::string LastTrail() const;

    std::vector<std::unique_ptr<simhost::LoadedPlugin>> plugins_;
};

std::vector<uint8_t> OptionBytes(const TestOptions& options);

} // namespace bundletest
