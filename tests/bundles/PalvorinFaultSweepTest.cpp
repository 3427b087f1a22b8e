// The note-spacing window's Go with each of its host calls failing in turn. A first Go stores two
// entries in the document; the clean second Go records the host calls; each further run repeats
// that second Go on a fresh document with one of them failing (the n-th call of that function and
// tag) and must end without a crash, with every frame freed and no edit left open, and, when an
// error was reported, with the document exactly as it was before the Go.
//
// Left out: a failing call that closes what the command opened (FX_FreeTGF, FX_EndMassEdit,
// FX_EndFinaleEdit) cannot close it.
#include "BundleTest.h"
#include "HostCallSweep.h"
#include "ScriptedWindow.h"

#include "host/beat_charts.h"
#include "host/dialogs.h"
#include "host/expressions.h"
#include "host/music_spacing.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "platform/preferences.h"
#include "simhost/Dialogs.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;
using simhost::CallRecord;
using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

constexpr int16_t kWindowID = 21800;
constexpr int16_t kQuestionDialog = 20001;
constexpr int16_t kGo = 1, kClose = 2, kAdd = 5, kDuration = 8, kWidth = 12, kScaling = 14, kFirst = 16, kLast = 18;
constexpr int16_t kMeasures = 4;
constexpr int16_t kEmptyMeasureWidth = 200;

template <class T> std::vector<uint8_t> BytesOf(const T& value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

class PalvorinFaultSweepTest : public BundleTest {
protected:
    void SetUp() override {
        BundleTest::SetUp();
        // Options: line reference 10 (the document's is 12: the lines page is adjusted), music
        // characters lowered by 2 EFIX, empty measures given the preferences' empty width.
        std::vector<uint8_t> options(16, 0);
        options[0] = 16;
        options[6] = 10;
        options[8] = 2;
        options[10] = 1;
        platform::prefs::SetValue("ZECF21800 Palvorin", platform::prefs::DataValue(options.data(), options.size()),
                                  "org.tavi.plugins");
        ASSERT_TRUE(platform::prefs::Synchronize("org.tavi.plugins"));
        plugin = &StartProductBundle("Palvorin");
    }

    // A laid-out two-staff score of four empty measures, staff 1 selected in all of them (not the
    // whole piece: the window's range fields stay in use), with known spacing options and the
    // template category of the plug-in's document data.
    int16_t Score() {
        const int16_t doc = NewScore(2, kMeasures);
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        EDTMarkingCategoryRaw raw{};
        raw.type = 4;
        EXPECT_TRUE(Host::Get().PutRecord(doc, tag::MarkingCategoryRaw, EDataID{{4, 0, 0, 0}}, BytesOf(raw)));
        const char16_t name[6] = u"Text";
        std::vector<uint8_t> nameBytes(12, 0);
        std::memcpy(nameBytes.data(), name, sizeof name);
        EXPECT_TRUE(Host::Get().PutRecord(doc, tag::MarkingCategoryName, EDataID{{4, 0, 0, 0}}, nameBytes));
        EDTMusicSpacingPrefs prefs{};
        prefs.emptyMeasureWidth = kEmptyMeasureWidth;
        prefs.lineReference = 12;
        prefs.referenceDuration = 2048;
        prefs.referenceWidth = 300;
        prefs.scaling = 15000;
        EXPECT_TRUE(Host::Get().PutRecord(doc, tag::MusicSpacingPrefs, EDataID{}, BytesOf(prefs)));
        const EREGION region{{0, 1, 1, 0}, {0, 1, kMeasures, 0x7FFFFFFF}};
        EXPECT_TRUE(Host::Get().SetSelection(doc, &region));
        // The host's spacing command widens the selected measures and writes a beat chart that
        // tells its runs apart, as a real spacing changes both.
        Host::Get().AddMenuCommand(MakeTag("MSpN"), [this, doc] { Space(doc); });
        return doc;
    }
    void Space(int16_t doc) {
        const auto selection = Host::Get().Selection(doc);
        if (!selection) return;
        ++spacings;
        for (int16_t measure = selection->start.meas; measure <= selection->end.meas; ++measure) {
            const EDataID key{{uint16_t(measure), 0, 0, 0}};
            if (auto bytes = Host::Get().GetRecord(doc, tag::Meas, key); bytes && bytes->size() >= 2) {
                const int16_t width = 600;
                std::memcpy(bytes->data(), &width, sizeof width);
                Host::Get().PutRecord(doc, tag::Meas, key, *bytes);
            }
            MyEDTBeatChartElement header{};
            header.eduPos = 4096;
            header.hStart = int16_t(spacings);
            header.value10 = 1;
            Host::Get().PutRecord(doc, tag::BeatChartElement, key, BytesOf(header));
        }
    }
    // Opens the window, adds entries for measures 1-2 and 3-4 and stores them with a first Go.
    OpaqueCocoaWindow* OpenWithStoredList() {
        const size_t alertsBefore = Host::Get().Alerts().size();
        plugin->Invoke(0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        if (!window) return nullptr;
        EXPECT_TRUE(Tick(window));
        AddEntry(window, u"512", u"100", u"1.2", u"1", u"2");
        AddEntry(window, u"1024", u"80", u"1.8", u"3", u"4");
        Dialogs::Get().User().In(kQuestionDialog).Press(1); // make the plug-in data category
        EXPECT_TRUE(Press(window, kGo));
        EXPECT_EQ(Host::Get().Alerts().size(), alertsBefore) << AlertTexts().back();
        return window;
    }
    static void AddEntry(OpaqueCocoaWindow* window, const char16_t* duration, const char16_t* width,
                         const char16_t* scaling, const char16_t* first, const char16_t* last) {
        EXPECT_TRUE(Type(window, kDuration, duration));
        EXPECT_TRUE(Type(window, kWidth, width));
        EXPECT_TRUE(Type(window, kScaling, scaling));
        EXPECT_TRUE(Type(window, kFirst, first));
        EXPECT_TRUE(Type(window, kLast, last));
        EXPECT_TRUE(Press(window, kAdd));
    }
    static void CloseWindow(OpaqueCocoaWindow* window) {
        if (Dialogs::Get().IsOpen(window)) Press(window, kClose);
    }

    LoadedPlugin* plugin = nullptr;
    int spacings = 0;
};

TEST_F(PalvorinFaultSweepTest, EachFailingHostCallOfGoLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    const std::set<std::string_view> leftOut = {"FX_FreeTGF", "FX_EndMassEdit", "FX_EndFinaleEdit"};
    Host& host = Host::Get();

    const int16_t clean = Score();
    OpaqueCocoaWindow* window = OpenWithStoredList();
    ASSERT_NE(window, nullptr);
    const nlohmann::json untouched = simhost::DocumentJson(clean);
    host.ClearCallLog();
    ASSERT_TRUE(Press(window, kGo));
    const std::vector<CallRecord> calls = host.CallLog();
    ASSERT_NE(simhost::DocumentJson(clean), untouched);
    ASSERT_EQ(AlertTexts(), std::vector<std::string>{});
    ASSERT_GT(calls.size(), 10u);
    CloseWindow(window);
    host.CloseDocument(clean);

    int reportedRuns = 0; // runs that reported an error: the sweep reached the engine's failures
    for (size_t index = 0; index < calls.size(); ++index) {
        const CallRecord& call = calls[index];
        if (leftOut.contains(call.function)) continue;
        const int number = host_call_sweep::MatchingCallNumber(calls, index);
        if (!host_call_sweep::IsTried(number, host_call_sweep::MatchingCallCount(calls, index))) continue;
        SCOPED_TRACE(testing::Message() << "call " << index << ": " << call.function << " tag "
                                        << simhost::TagText(call.tag) << " (#" << number << ")");
        const int16_t doc = Score();
        window = OpenWithStoredList();
        ASSERT_NE(window, nullptr);
        const nlohmann::json before = simhost::DocumentJson(doc);
        const size_t alertsBefore = host.Alerts().size();

        host.FailCall(std::string(call.function), call.tag, number);
        Press(window, kGo);
        host.ClearFaults();

        EXPECT_EQ(simhost::LiveFrames(), 0u);
        EXPECT_EQ(host.EditDepth(doc), 0);
        if (host.Alerts().size() > alertsBefore) {
            ++reportedRuns;
            EXPECT_EQ(simhost::DocumentJson(doc), before)
                << "an error was reported but the document changed: " << AlertTexts().back();
        }
        for (const std::string& misuse : host.Misuse())
            ADD_FAILURE() << "host misuse: " << misuse;
        host.ClearMisuse();
        CloseWindow(window);
        host.CloseDocument(doc);
    }
    EXPECT_GT(reportedRuns, 0);
}

// The host fails to report the selection: the walk has no measures to space and ends with an
// error, and the selection the user made stays (it is not cleared as after a walk without one).
TEST_F(PalvorinFaultSweepTest, GoWhoseSelectionCannotBeReadKeepsTheHostsSelection) {
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWithStoredList();
    ASSERT_NE(window, nullptr);
    const auto selected = Host::Get().Selection(doc);
    ASSERT_TRUE(selected);
    const size_t alertsBefore = Host::Get().Alerts().size();
    const int spacedBefore = spacings;

    Host::Get().FailCall("FX_GetCurERegions", 0, 1);
    ASSERT_TRUE(Press(window, kGo));
    Host::Get().ClearFaults();

    EXPECT_GT(Host::Get().Alerts().size(), alertsBefore);
    EXPECT_EQ(spacings, spacedBefore);
    const auto after = Host::Get().Selection(doc);
    ASSERT_TRUE(after) << "the selection was cleared";
    EXPECT_EQ(after->start.meas, selected->start.meas);
    EXPECT_EQ(after->end.meas, selected->end.meas);
    EXPECT_EQ(after->start.slot, selected->start.slot);
}

} // namespace
} // namespace bundletest
