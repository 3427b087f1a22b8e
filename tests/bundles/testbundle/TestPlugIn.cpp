// The test bundle: a modal plug-in that follows the framework's command road and reports the
// steps it saw. When the command object goes away it shows one host alert, "trail: " followed by
// the steps, so that tests read what ran from the host's alert log, as a user would read it.
//
// Options record (stored like every plug-in's): {i16 size, i16 runs, i16 cancel in dialog, i16
// save settings in dialog, i16 reset alerts in dialog}. The "dialog" counts the run; the stored
// record can make it cancel, act as if the user had stored saved settings from it (as the
// saved-settings dialog does, which marks saved settings as changed since the host built its
// menus), or press a button that forgets the remembered answers of the plug-in's questions.
//
// Menu status greys every item whose no-selection question would be refused unseen.
#include "host/functions.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "runtime/TaviUtil.h"

#include <string>

namespace {

constexpr twobyte kBaseID = 29800;
constexpr twobyte kDescriptionID = 29801;
constexpr twobyte kWholeDocQuestionID = 29810;
constexpr twobyte kAllDocsQuestionID = 29811;
constexpr twobyte kAllDocsPartialQuestionID = 29812;

#pragma pack(push, 2)
struct TestConfig {
    twobyte size = sizeof(TestConfig); // bytes of the record when it was written
    twobyte runs = 0;                  // how many times the dialog was confirmed
    twobyte cancelDialog = 0;          // 1: the dialog is cancelled
    twobyte saveSettingsInDialog = 0;  // 1: the dialog stores saved settings
    twobyte resetAlertsInDialog = 0;   // 1: the dialog forgets the remembered answers
};
#pragma pack(pop)

class TestPlugIn : public Tavi {
public:
    TestPlugIn(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex) : Tavi(window, settingsID, menuIndex) {
        TaviUtil::ZEPH_GetUtf16StringFromID(m_name, sizeof m_name / sizeof m_name[0], kBaseID);
    }

    // Reports the trail of an invocation (a command object made for another purpose reports nothing).
    ~TestPlugIn() override {
        if (!m_invoked) return;
        const std::string text = "trail:" + m_trail;
        eUniChar16 units[1024] = {};
        for (size_t i = 0; i < text.size() && i + 1 < sizeof units / sizeof units[0]; ++i)
            units[i] = eUniChar16(text[i]);
        FX_AlertMessage_UTF16(m_window, 0, 0, units, kHostInterfaceVersion);
    }

    twobyte Invoke(EREGION* selection, EREGION* wholeDocument) override {
        m_invoked = true;
        return Tavi::Invoke(selection, wholeDocument);
    }

    twobyte ConfigDataSize() override { return sizeof m_config; }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override { return m_name; }

    void ReadConfig() override {
        const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, sizeof m_config);
        if (stored < 1) m_config = TestConfig{};
        m_config.size = sizeof(TestConfig); // a shorter record keeps its fields; the rest start at 0
        Step("ReadConfig(stored=" + std::to_string(stored) + " runs=" + std::to_string(m_config.runs) + ")");
    }

    twobyte DoDialog(EREGION*, EREGION*) override {
        if (m_config.cancelDialog) {
            Step("DoDialog(cancel)");
            return 0;
        }
        ++m_config.runs;
        if (m_config.saveSettingsInDialog) TaviSaveSettingsDlg::RestartNeededStorage = 1;
        if (m_config.resetAlertsInDialog) ResetAlerts();
        Step("DoDialog");
        return 1;
    }

    void WriteConfig() override {
        PutSettings(PlugInName());
        Step("WriteConfig");
    }

    twobyte DoPlugIn(EREGION*, EREGION*) override {
        const EREGION& region = WorkRegion();
        Step("DoPlugIn(command=" + std::to_string(CommandIndex()) + " saved=" + std::to_string(SavedSettingIndex()) +
             " skip=" + std::to_string(SkipOptions()) + " wholeMeasures=" + std::to_string(WholeMeasures()) +
             " wholeStaves=" + std::to_string(WholeStaves()) + " noSelection=" + std::to_string(NoSelection()) +
             " allDocuments=" + std::to_string(AllDocuments()) + " name=" + Name() + " region=" + Point(region.start) +
             "-" + Point(region.end) + ")");
        return 1;
    }

    twobyte GetWholeDocAlertID() const override { return kWholeDocQuestionID; }
    twobyte GetAllDocsAlertID() const override { return kAllDocsQuestionID; }
    twobyte GetAllDocsPartialAlertID() const override { return kAllDocsPartialQuestionID; }

private:
    void Step(const std::string& step) { m_trail += " " + step; }

    std::string Name() const {
        eUniChar16 name[64] = {};
        EffectiveInstanceName(name, sizeof name / sizeof name[0], 0);
        std::string text;
        for (const eUniChar16* unit = name; *unit; ++unit)
            text.push_back(*unit < 0x80 ? char(*unit) : '?');
        return text;
    }

    static std::string Point(const EMUSICPOINT& point) {
        return std::to_string(point.iuList) + "/" + std::to_string(point.slot) + "/" + std::to_string(point.meas);
    }

    TestConfig m_config;
    eUniChar16 m_name[256] = {}; // the localized plug-in name
    std::string m_trail;         // the steps seen, each after a blank
    bool m_invoked = false;      // Invoke ran: the trail is reported
};

twobyte TestMenuStatus(int menuIndex) {
    TestPlugIn probe(Tavi::ms_finaleWindow, kBaseID, static_cast<twobyte>(menuIndex));
    return probe.IsNoSelectionQuestionHiddenAndNo() ? 0 : 1;
}

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{kBaseID, kDescriptionID, kBaseID, TaviInvokeModal<TestPlugIn>,
                                             TestMenuStatus};
    return bundle;
}
