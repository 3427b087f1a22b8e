// The note-spacing window's Go and its lists dialog through the bundle sweep, each host call
// failing in turn. A clean Go stores two entries typed in the window and spaces by them; every
// further run must end without a crash, with every frame freed and no edit left open, and, when an
// error was reported, with no edit half done.
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "PalvorinWindowItems.h"
#include "ScriptedWindow.h"
#include "testsupport/DocumentDiff.h"

#include "host/beat_charts.h"
#include "host/dialogs.h"
#include "host/expressions.h"
#include "host/music_spacing.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "platform/preferences.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;
using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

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
    // Opens the window and adds entries for measures 1-2 and 3-4; the user will let the first Go
    // make the category of the plug-in's document data.
    OpaqueCocoaWindow* OpenWithEntries() {
        plugin->Invoke(0);
        OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
        if (!window) return nullptr;
        EXPECT_TRUE(Tick(window));
        AddEntry(window, u"512", u"100", u"1.2", u"1", u"2");
        AddEntry(window, u"1024", u"80", u"1.8", u"3", u"4");
        Dialogs::Get().User().In(kQuestionDialog).Press(1);
        return window;
    }
    // The same with the entries stored (and the selection spaced) by a first Go.
    OpaqueCocoaWindow* OpenWithStoredList() {
        const size_t alertsBefore = Host::Get().Alerts().size();
        OpaqueCocoaWindow* window = OpenWithEntries();
        if (!window) return nullptr;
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

    // The bundle sweep of a button of the window that prepare opens on a fresh document (with
    // the user's answers scripted). Go and the lists dialog commit their work in edits of their
    // own: after an error the document must be the one for the number of edits committed.
    static bundle_fault_sweep::Command ButtonCommand(const std::function<OpaqueCocoaWindow*()>& prepare, int16_t button,
                                                     OpaqueCocoaWindow*& window) {
        return {.prepare =
                    [&window, prepare] {
                        window = prepare();
                        EXPECT_NE(window, nullptr);
                        return std::vector<int16_t>{Host::Get().CurrentDocument()};
                    },
                .run =
                    [&window, button] {
                        if (window) Press(window, button);
                    },
                // What a failed command did not ask is forgotten.
                .finish =
                    [&window] {
                        Dialogs::Get().User().Clear();
                        if (window) CloseWindow(window);
                    },
                // No alert at all, from the set-up or the clean run: its questions are dialogs.
                .checkClean = [] { EXPECT_TRUE(Host::Get().Alerts().empty()); },
                .commitsInSteps = true};
    }

    LoadedPlugin* plugin = nullptr;
    int spacings = 0;
};

// Go stores the window's entries in the document in an edit of their own, then spaces in
// another. After an error the document is as it was, or holds the stored entries alone (the
// spacing's edit cancelled), or, when both edits were committed, is as the clean run left it.
TEST_F(PalvorinFaultSweepTest, EachFailingHostCallOfGoLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    Host& host = Host::Get();
    OpaqueCocoaWindow* window = nullptr;
    const bundle_fault_sweep::Command go = ButtonCommand(
        [this] {
            Score();
            return OpenWithEntries();
        },
        kGo, window);
    bundle_fault_sweep::CleanResult clean = bundle_fault_sweep::CleanRun(go);
    ASSERT_FALSE(HasFailure()) << "the clean run";
    ASSERT_GT(clean.calls.size(), 10u);

    // The entries stored alone: the spacing's edit, the last one the clean run opened, refused.
    size_t lastEdit = clean.calls.size();
    for (size_t index = 0; index < clean.calls.size(); ++index)
        if (clean.calls[index].function == "FX_StartFinaleEdit_UTF16") lastEdit = index;
    ASSERT_LT(lastEdit, clean.calls.size());
    const int16_t stored = go.prepare().front();
    const size_t stepsBefore = bundle_fault_sweep::UndoStepCount(stored);
    host.FailCall("FX_StartFinaleEdit_UTF16", 0, host_call_sweep::MatchingCallNumber(clean.calls, lastEdit));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kGo));
    host.ClearFaults();
    clean.byEdits[bundle_fault_sweep::UndoStepCount(stored) - stepsBefore] = simhost::DocumentJson(stored);
    ASSERT_EQ(clean.byEdits.size(), 3u) << "the entries' edit, then the spacing's";
    ASSERT_NE(clean.byEdits.begin()->second, std::next(clean.byEdits.begin())->second);
    go.finish();
    host.CloseDocument(stored);

    EXPECT_GT(bundle_fault_sweep::SweepFailures(go, clean), 0);
}

// The lists dialog's OK: a new list "Slow" given to every part (one here), in one edit.
TEST_F(PalvorinFaultSweepTest, EachFailingHostCallOfEditListsLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    OpaqueCocoaWindow* window = nullptr;
    bundle_fault_sweep::Command lists = ButtonCommand(
        [this]() -> OpaqueCocoaWindow* {
            const int16_t doc = Score();
            Host::Get().AddPart(doc, "Flute");
            plugin->Invoke(0);
            OpaqueCocoaWindow* opened = Dialogs::Get().FindWindow(kWindowID);
            if (!opened) return nullptr;
            EXPECT_TRUE(Tick(opened));
            simhost::ScriptedUser& user = Dialogs::Get().User();
            user.In(kListsDialog).Type(kListName, u"Slow").In(kListsDialog).Choose(kPartsPopup, 3);
            user.In(kListsDialog).Press(1).In(kQuestionDialog).Press(1);
            return opened;
        },
        kEditLists, window);
    lists.triedPerCall = 24; // the lists are read over and over
    lists.checkClean = [] {
        EXPECT_TRUE(Dialogs::Get().User().Empty()) << "every answer was used";
        EXPECT_TRUE(Host::Get().Alerts().empty());
    };
    const bundle_fault_sweep::CleanResult clean = bundle_fault_sweep::CleanRun(lists);
    ASSERT_FALSE(HasFailure()) << "the clean run";
    ASSERT_EQ(clean.byEdits.size(), 2u) << "one edit";
    EXPECT_GT(bundle_fault_sweep::SweepFailures(lists, clean), 0);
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

// Go whose entries cannot be stored: the failure is shown, nothing is spaced, the document is as
// it was, and the entries stay in the window to be stored by the next Go.
TEST_F(PalvorinFaultSweepTest, GoWhoseEntriesCannotBeStoredReportsItAndStoresThemNextTime) {
    const int16_t doc = Score();
    OpaqueCocoaWindow* window = OpenWithEntries();
    ASSERT_NE(window, nullptr);
    const nlohmann::json before = simhost::DocumentJson(doc);

    Host::Get().FailCall("FX_CreateEData", tag::ExpressionText);
    ASSERT_TRUE(Press(window, kGo));
    Host::Get().ClearFaults();

    ASSERT_EQ(AlertTexts().size(), 1u) << "the failure is shown";
    EXPECT_EQ(AlertTexts()[0], "TaviEnigmaData::Create: The record 'txxp' could not be created.");
    EXPECT_EQ(spacings, 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    Dialogs::Get().User().Clear();
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    ASSERT_TRUE(Press(window, kGo));
    EXPECT_EQ(spacings, 2) << "the entries were stored: one run each";
    EXPECT_TRUE(Host::Get().GetRecord(doc, tag::ExpressionText, EDataID{{2, 0, 0, 0}})) << "the entries' record";
}

// Unsaved entries are stored quietly when another document comes into view; a store the host
// refuses there is shown once and the window goes on to the new document (it tried again, and
// showed the refusal again, once per entry).
TEST_F(PalvorinFaultSweepTest, AQuietStoreThatFailsIsShownOnce) {
    const int16_t first = Score();
    OpaqueCocoaWindow* window = OpenWithEntries();
    ASSERT_NE(window, nullptr);
    const nlohmann::json before = simhost::DocumentJson(first);
    Score(); // current now
    const size_t alertsBefore = Host::Get().Alerts().size();

    Host::Get().FailCall("FX_StartFinaleEdit_UTF16");
    ASSERT_TRUE(Tick(window));
    Host::Get().ClearFaults();
    Dialogs::Get().User().Clear();

    ASSERT_EQ(Host::Get().Alerts().size(), alertsBefore + 1) << AlertTexts().back();
    EXPECT_EQ(AlertTexts().back(), "TaviDoc::StartFinaleEdit: The edit could not be started.");
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(first), before);
}

} // namespace
} // namespace bundletest
