// Documents, part views, selection, windows, alerts, pickers and menu commands as bundles see them.
#include "RecordCalls.h"

#include "platform/runtime.h"
#include "platform/url.h"
#include "platform/window.h"
#include "simhost/Host.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace simhost_test;
using simhost::Host;
using simhost::PickerAnswer;
using ::testing::ElementsAre;

namespace {

// Compares raw bytes, so a single field left unwritten by a call makes two regions differ; the
// tests fill their output with 0xAA first to make use of that.
bool SameRegion(const EREGION& a, const EREGION& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

using HostServices = testsupport::HostTest;

// The ids come from three calls in declaration order, so a, b and c are 1, 2 and 3, and the last
// one made is current.
TEST_F(HostServices, DocumentsAreWalkedInOrderAndTheCurrentOneFollowsOpenAndClose) {
    auto& host = Host::Get();
    EXPECT_EQ(simhost::fx::FX_GetCurrentEnigmaDocument(V), 0);
    const int16_t a = host.NewDocument("A"), b = host.NewDocument("B"), c = host.NewDocument("C");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(simhost::fx::FX_GetCurrentEnigmaDocument(V), c);
    std::vector<int16_t> walked;
    // 0 serves at both ends of the walk: passed in, it asks for the first document, and returned,
    // it says there is none after d.
    for (int16_t d = simhost::fx::FX_GetNextEnigmaDocument(0, V); d; d = simhost::fx::FX_GetNextEnigmaDocument(d, V))
        walked.push_back(d);
    EXPECT_THAT(walked, ElementsAre(a, b, c));

    // b is made current before it is closed, so the host has to choose a successor. With 1 and 3
    // left it takes 1, not the most recently opened one.
    EXPECT_TRUE(simhost::fx::FX_SetCurrentEnigmaDocument(b, V));
    EXPECT_TRUE(host.CloseDocument(b));
    EXPECT_EQ(host.CurrentDocument(), a); // the first remaining one
    EXPECT_FALSE(simhost::fx::FX_SetCurrentEnigmaDocument(b, V));
    // Id 2 is free at this point, yet the next document gets 4: an id kept from a closed document
    // cannot come to name a new one.
    EXPECT_EQ(host.NewDocument("D"), 4); // ids are not reused
}

TEST_F(HostServices, PartsAreWalkedFromZeroUntilAValueWithBit15) {
    auto& host = Host::Get();
    const int16_t document = host.NewDocument("Parts");
    const int16_t flute = host.AddPart(document, "Flute"), oboe = host.AddPart(document, "Oboe");
    std::vector<int16_t> walked;
    int16_t part = simhost::fx::FX_GetNextPartID(0, V);
    // The end is told by bit 15, not by 0, since 0 is the score itself. A negative int16_t keeps
    // that bit when it is widened to int, so the mask also works on the promoted value.
    for (; !(part & 0x8000); part = simhost::fx::FX_GetNextPartID(part, V))
        walked.push_back(part);
    EXPECT_THAT(walked, ElementsAre(flute, oboe));

    EXPECT_EQ(simhost::fx::FX_GetCurrentPartID(V), 0);
    EXPECT_TRUE(simhost::fx::FX_SetCurrentPartID(oboe, V));
    EXPECT_EQ(simhost::fx::FX_GetCurrentPartID(V), oboe);
    // Only two parts were added and neither has id 7, so the call is refused; the next one, with
    // 0, goes back to the score.
    EXPECT_FALSE(simhost::fx::FX_SetCurrentPartID(7, V));
    EXPECT_TRUE(simhost::fx::FX_SetCurrentPartID(0, V));
    // The current part is the document's own.
    host.NewDocument("Other");
    EXPECT_EQ(simhost::fx::FX_GetCurrentPartID(V), 0);
}

TEST_F(HostServices, RegionsReportTheSelectionAndTheWholeDocument) {
    auto& host = Host::Get();
    const int16_t document = host.NewDocument("Regions");
    ASSERT_TRUE(host.SetScoreSize(document, 3, 12));
    // The expected full region follows from the score size: staves 1 to 3 and measures 1 to 12,
    // from time 0 of the first measure to the end of the last.
    const EREGION whole{{0, 1, 1, 0}, {0, 3, 12, kEndOfMeasure}};
    EREGION selection, all;
    // The fill pattern proves that the call itself writes the zeros when it returns false; a
    // buffer that began zeroed would pass even if the call left it alone.
    std::memset(&selection, 0xAA, sizeof selection);
    // False speaks of the selection only. The second region is still filled with the whole
    // document, as the checks below require.
    EXPECT_FALSE(simhost::fx::FX_GetCurERegions(&selection, &all, V));
    EXPECT_TRUE(SameRegion(selection, EREGION{})); // zeroed when nothing is selected
    EXPECT_TRUE(SameRegion(all, whole));

    const EREGION chosen{{0, 2, 3, 512}, {0, 3, 4, 1024}};
    EXPECT_TRUE(simhost::fx::FX_SetCurERegionMac(&chosen, V));
    EXPECT_TRUE(simhost::fx::FX_GetCurERegions(&selection, &all, V));
    EXPECT_TRUE(SameRegion(selection, chosen));
    ASSERT_TRUE(host.SetSelection(document, nullptr));
    // The second region is optional: a caller that wants just the selection passes null for it.
    EXPECT_FALSE(simhost::fx::FX_GetCurERegions(&selection, nullptr, V));
}

TEST_F(HostServices, AZeroedRegionSetAsTheSelectionSelectsNothing) {
    auto& host = Host::Get();
    const int16_t document = host.NewDocument("Cleared");
    ASSERT_TRUE(host.SetScoreSize(document, 2, 4));
    const EREGION chosen{{0, 1, 2, 0}, {0, 2, 3, kEndOfMeasure}};
    ASSERT_TRUE(simhost::fx::FX_SetCurERegionMac(&chosen, V));
    // A region with all its fields zero is how a caller of this function clears the selection; the
    // host's own set-up call, SetSelection, takes null for that.
    const EREGION none{};

    // The call succeeds although nothing is selected afterwards. Its result tells whether the
    // region was taken, not whether a selection exists.
    EXPECT_TRUE(simhost::fx::FX_SetCurERegionMac(&none, V));

    EREGION selection;
    std::memset(&selection, 0xAA, sizeof selection);
    EXPECT_FALSE(simhost::fx::FX_GetCurERegions(&selection, nullptr, V));
    EXPECT_TRUE(SameRegion(selection, EREGION{}));
    // The host must hold no selection at all here, rather than a stored region of zeros that each
    // reader would have to recognise.
    EXPECT_EQ(host.Selection(document), std::nullopt);
    // A region of measure 0 that names a staff is no cleared selection: kept as it was given.
    const EREGION odd{{0, 1, 0, 0}, {0, 1, 0, 0}};
    ASSERT_TRUE(simhost::fx::FX_SetCurERegionMac(&odd, V));
    EXPECT_TRUE(simhost::fx::FX_GetCurERegions(&selection, nullptr, V));
}

TEST_F(HostServices, TheHostsWindowsAnswerThePlugInWindowMark) {
    constexpr const char* kMark = "canBecomeMainWindow_6_10";
    namespace ui = platform::ui;
    namespace rt = platform::runtime;
    // Both window classes must know the property: reading it before it is set gives false and
    // setting it does not throw. A new window per class keeps one pass from passing on the other's
    // value.
    for (const char* className : {ui::kWindowClassName, "EDLGWindow"}) {
        SCOPED_TRACE(className);
        ui::Window* window = ui::NewWindow(className, {0, 0, 100, 100}, u"Plug-in");
        EXPECT_FALSE(ui::WindowBoolProperty(window, kMark));
        EXPECT_NO_THROW(ui::SetWindowBoolProperty(window, kMark, true));
        EXPECT_TRUE(ui::WindowBoolProperty(window, kMark));
        ui::CloseWindow(window);
    }
    // A window of a class outside the host's window classes lacks it.
    rt::DefineClass("ForeignWindow", nullptr);
    ui::Window* foreign = ui::NewWindow("ForeignWindow", {0, 0, 100, 100}, u"Foreign");
    EXPECT_THROW(ui::SetWindowBoolProperty(foreign, kMark, true), rt::Exception);
    ui::CloseWindow(foreign);
}

TEST_F(HostServices, WindowInfoDescribesTheCurrentDocumentsWindow) {
    auto& host = Host::Get();
    EWINDOWINFO info{};
    // With no document open, the info call returns false and the window call returns null, so
    // callers have to be ready for both.
    EXPECT_FALSE(simhost::fx::FX_GetCurrentWindowInfo(&info, V));
    EXPECT_EQ(simhost::fx::FX_GetCurrentWindow(V), nullptr);

    const int16_t document = host.NewDocument("Window");
    ASSERT_TRUE(host.SetViewState(document, {false, 150, 3, "file:///scores/etude.json"}));
    ASSERT_TRUE(simhost::fx::FX_GetCurrentWindowInfo(&info, V));
    EXPECT_EQ(info.document, document);
    EXPECT_EQ(info.pageView, 0);
    EXPECT_EQ(info.viewPercent, 150);
    EXPECT_EQ(info.currentPage, 3);
    // Test macros bind their arguments by reference, which a packed field does not allow, so the
    // pointer goes into a local first. The text is read before the release below, while the caller
    // still holds the object.
    auto* url = static_cast<platform::Url*>(info.path.url); // copied out: the record is packed
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(platform::UrlString(url), "file:///scores/etude.json");
    platform::UrlRelease(url); // the caller owns it
    EXPECT_EQ(simhost::fx::FX_GetCurrentWindow(V), host.MainWindow());

    // A default view state has no file and shows page view, so the url comes back null and
    // pageView is 1, where the state set above gave 0.
    ASSERT_TRUE(host.SetViewState(document, {}));
    EWINDOWINFO untitled{};
    ASSERT_TRUE(simhost::fx::FX_GetCurrentWindowInfo(&untitled, V));
    const void* noUrl = untitled.path.url;
    EXPECT_EQ(noUrl, nullptr);
    EXPECT_EQ(untitled.pageView, 1);
}

TEST_F(HostServices, AlertsAreRecordedAndAnswerAsScriptedThenOk) {
    auto& host = Host::Get();
    // Answers are used up in order, one per alert: the first gets 6 and the second 7. The third
    // finds the queue empty and gets 1. A later push is then the next answer, so the fourth gets
    // 2.
    host.ScriptAlertAnswers({6, 7});
    auto* window = host.MainWindow();
    EXPECT_EQ(simhost::fx::FX_AlertMessage_UTF16(window, 4, 0, HostText(u"Replace?"), V), 6);
    EXPECT_EQ(simhost::fx::FX_AlertMessage_UTF16(nullptr, 4, 0, HostText(u"Really?"), V), 7);
    EXPECT_EQ(simhost::fx::FX_AlertMessage_UTF16(nullptr, 0, 0, HostText(u"Done."), V), 1);
    host.PushAlertAnswer(2);
    EXPECT_EQ(simhost::fx::FX_AlertMessage_UTF16(nullptr, 1, 0, HostText(u"Stop?"), V), 2);
    // Each alert is recorded, whether its answer was scripted or the default, so index 2 is the
    // one that found no script.
    ASSERT_EQ(host.Alerts().size(), 4u);
    EXPECT_EQ(host.Alerts()[0].window, window);
    EXPECT_EQ(host.Alerts()[0].type, 4);
    EXPECT_EQ(host.Alerts()[0].text, u"Replace?");
    EXPECT_EQ(host.Alerts()[2].text, u"Done.");
}

TEST_F(HostServices, PickersAnswerScriptedChoicesAndCancelWhenNothingIsScripted) {
    auto& host = Host::Get();
    // Each answer holds whether the user accepted, the chosen id and the category. The category 3
    // of the second answer reaches the caller through the expression dialog, which has an output
    // for it.
    host.ScriptPickerAnswers({{true, 12, 0}, {true, 40, 3}});
    utwobyte id = 5;
    EXPECT_TRUE(simhost::fx::FX_SelectionDialog(nullptr, 1, &id, V));
    EXPECT_EQ(id, 12);
    twobyte category = 0;
    EXPECT_TRUE(simhost::fx::FX_SelectExpressionDialog(nullptr, &id, &category, V));
    EXPECT_EQ(id, 40);
    EXPECT_EQ(category, 3);
    // A cancel leaves the caller's id as it was, 40 from the dialog before. Code that ignores the
    // result therefore goes on with the old choice.
    EXPECT_FALSE(simhost::fx::FX_SelectionDialog(nullptr, 3, &id, V)); // cancelled
    EXPECT_EQ(id, 40);
    // An explicit cancel carries id 0, unlike the cancel for want of an answer, but gives the same
    // false result.
    host.PushPickerAnswer({false, 0, 0});
    EXPECT_FALSE(simhost::fx::FX_SelectionDialog(nullptr, 1, &id, V));
    ASSERT_EQ(host.PickerCalls().size(), 4u);
    EXPECT_EQ(host.PickerCalls()[0].kind, 1);
    // idIn is the id as the caller passed it, 5, and not the 12 the dialog then wrote into the
    // same variable.
    EXPECT_EQ(host.PickerCalls()[0].idIn, 5);
    EXPECT_EQ(host.PickerCalls()[1].function, "FX_SelectExpressionDialog");
    EXPECT_EQ(host.PickerCalls()[2].kind, 3);
}

TEST_F(HostServices, MenuCommandsAreRecordedAndRunOnlyWhenTheHostHasThem) {
    auto& host = Host::Get();
    int ran = 0;
    // The command holds a reference to the local counter, so it may run only while this test body
    // is active.
    host.AddMenuCommand(MakeTag("VwSc"), [&ran] { ++ran; });
    EXPECT_TRUE(simhost::fx::FX_ExecuteMenuItem(MakeTag("VwSc"), nullptr, V));
    EXPECT_FALSE(simhost::fx::FX_ExecuteMenuItem(MakeTag("MSpN"), nullptr, V));
    EXPECT_EQ(ran, 1);
    // A command the host lacks returns false but is still recorded, so a test can check what a
    // bundle asked for without adding a command to handle it.
    EXPECT_THAT(host.MenuCommands(), ElementsAre(MakeTag("VwSc"), MakeTag("MSpN")));
}

// The layer count is the host's four until a test sets another; a count below 1 is refused and
// a reset brings back four.
TEST_F(HostServices, MaxLayersIsFourUntilSetAndAgainAfterAReset) {
    auto& host = Host::Get();
    EXPECT_EQ(simhost::fx::FX_GetMaxLayers(V), 4);
    struct Case {
        int16_t count;
        bool taken;
        twobyte answered; // FX_GetMaxLayers afterwards
    } const cases[] = {{6, true, 6}, {0, false, 6}, {-2, false, 6}, {1, true, 1}, {12, true, 12}};
    // The rows depend on their order: after 6 is taken, the refused 0 and -2 must leave 6 in
    // place, not fall back to four.
    for (const Case& c : cases) {
        EXPECT_EQ(host.SetMaxLayers(c.count), c.taken) << c.count;
        EXPECT_EQ(simhost::fx::FX_GetMaxLayers(V), c.answered) << c.count;
    }
    host.Reset();
    EXPECT_EQ(simhost::fx::FX_GetMaxLayers(V), 4);
}

} // namespace
