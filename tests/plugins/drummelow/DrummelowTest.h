// The fixture of the scrapbook tests run in the test process: the framework fixture with the
// scrapbook's own test bundle (its texts and dialogs) as the main bundle, a host of version
// 0x1A100000, and a scrapbook object.
#pragma once

#include "FrameworkTest.h"

#include "Drevin.h"

#include "platform/bundle.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace drummelow_test {

constexpr ufourbyte kRunningHost = 0x1A100000;

// The scrapbook; a test may pretend a saved setting is in use.
class TestDrevin final : public Drevin {
public:
    using Drevin::Drevin;
    void UseSavedSetting(twobyte index, utwobyte serial) {
        m_savedSettingIndex = index;
        m_savedSettingSerial = serial;
    }
};

class ScrapbookTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        platform::SetMainBundlePath(TAVI_PLUGIN_TEST_BUNDLE);
        Tavi::FinaleVersion = kRunningHost;
        plugIn = std::make_unique<TestDrevin>(simhost::Host::Get().MainWindow(), Drevin::kBaseID, 0, "Drummelow");
    }
    void TearDown() override {
        plugIn.reset();
        Tavi::FinaleVersion = kRunningHost;
        FrameworkTest::TearDown();
    }

    static std::string PendingText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }
    static std::string PendingWhere() { return Tavi::pException ? Tavi::pException->GetWhere() : ""; }
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
    // The texts of the alerts shown since index from.
    static std::vector<std::u16string> AlertsSince(size_t from) {
        std::vector<std::u16string> texts;
        const auto& alerts = simhost::Host::Get().Alerts();
        for (size_t i = from; i < alerts.size(); ++i)
            texts.push_back(alerts[i].text);
        return texts;
    }

    std::unique_ptr<TestDrevin> plugIn;
};

} // namespace drummelow_test
