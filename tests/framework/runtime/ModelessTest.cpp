// The modeless road: a plug-in object that owns itself while its window is open, the bundle's
// list of live windows and its menu listener, window positions, the keep-alive reports, and the
// apply action over documents and linked parts with its edits.
#include "FrameworkTest.h"
#include "testsupport/ScoreBuilder.h"

#include "../score/ScoreRecords.h"
#include "host/dialogs.h"
#include "host/functions.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "platform/notifications.h"
#include "platform/window.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/MenuUtilities.h"
#include "runtime/TaviException.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviUtil.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

using simhost::Host;
using namespace score_records;
namespace pm = platform::menu;

namespace {

// The test bundle's main dialog: 1 OK (here: apply), 2 Cancel (here: close the window).
constexpr twobyte kModelessBaseID = 21200;
constexpr twobyte kApply = 1;
constexpr twobyte kClose = 2;

// Casts the literal's pointer without copying a character, so it relies on char16_t and eUniChar16
// having the same size and encoding.
const eUniChar16* U(const char16_t* text) {
    return reinterpret_cast<const eUniChar16*>(text);
}

// One DoPlugIn call as the plug-in saw it.
struct Call {
    twobyte document;
    twobyte part;
    // True when the call was given a selection, false when DoPlugIn got a null selection and had
    // to use the whole document's region.
    bool selection;
    // A copy of the selection when there is one, else of the whole-document region, so tests can
    // read it long after the call's pointers are gone.
    EREGION region;
    // The host's count of open edits at the moment of the call: 1 inside the apply's own edit, 0
    // when none was opened.
    twobyte editDepth;
};

// What the live plug-ins did; kept outside them, since they delete themselves.
struct Record {
    // Raised by the Sketch constructor and lowered by its destructor, so 0 means that no plug-in
    // object is left.
    int alive = 0;
    int configWrites = 0;
    std::vector<Call> calls;
    std::vector<std::string> reports;
};
// SetUp replaces it with an empty record before each test, so counts and calls do not carry over
// from one test to the next.
Record gRecord;

// The plug-in under test. Its behaviour is set through the public flags below, which a test
// changes after making the object and before pressing apply. What must outlive the object goes to
// gRecord.
class Sketch : public TaviModeless {
public:
    explicit Sketch(twobyte menuIndex = 0, twobyte noOwnUndo = 0, twobyte baseID = kModelessBaseID)
        : TaviModeless(Host::Get().MainWindow(), baseID, menuIndex, U(u"Sketch"), U(kVersionText), 1, noOwnUndo) {
        ++gRecord.alive;
    }
    ~Sketch() override { --gRecord.alive; }

    // Size and address must describe the same object: both refer to options, so a field added
    // there is covered without a change here.
    twobyte ConfigDataSize() override { return sizeof options; }
    void* ConfigData() override { return &options; }
    const eUniChar16* PlugInName() override { return U(u"Sketch"); }
    // Counts the call and stores nothing, which lets tests check when the options would be
    // written.
    void WriteConfig() override { ++gRecord.configWrites; }
    // Several commands of one bundle, as menu indexes 0 to 9 (no saved settings).
    twobyte MaxMenuIndex() const override { return 9; }
    twobyte DoAllDocuments() override { return allDocuments; }
    twobyte DoAllParts() const override { return allParts; }
    twobyte IncludeScore() const override { return includeScore; }
    twobyte SupportsSkipOptions() const override { return supportsSkip; }

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override {
        // Started while the window is being set up, so that a window has its timer before a test
        // sends it the first tick.
        StartTimer(window);
        return 1;
    }
    // Returns 1 for the two items it handles and 0 for others. The dismissed flag tells the caller
    // whether the window went away during the command.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override {
        if (item == kApply) {
            // The result is taken in a local, and no member is read once OnDoPlugIn returns: with
            // closeAfter set the window closes, and this object goes with it.
            bool closed = false;
            OnDoPlugIn(window, closed, closeAfter, allDocuments);
            dismissed = closed;
            return 1;
        }
        if (item == kClose) {
            // As with apply, only the reference parameter is touched after Dismiss, since closing
            // the window ends the object's life.
            Dismiss(window);
            dismissed = true;
            return 1;
        }
        return 0;
    }

    // Widens measure 1 of the current document by 10, then fails in failDocument.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override {
        // Asks the host for the current document instead of keeping one, so that an apply over
        // several documents changes whichever one it has just made current.
        const twobyte document = FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
        // Recorded before anything can fail, so the failing document's call is counted too. The
        // edit depth is read here because it is gone once the apply has ended its edit.
        gRecord.calls.push_back({document, FX_GetCurrentPartID(kHostInterfaceVersion), selection != nullptr,
                                 selection ? *selection : *wholeDocument, twobyte(Host::Get().EditDepth(document))});
        EDTMeasureSpec2014 measure = GetMeasure(document, 1);
        measure.width += 10;
        PutMeasure(document, 1, measure);
        // Raised after the wider measure has been stored, so an unchanged width afterwards proves
        // a rollback and not merely an early exit.
        if (document == failDocument) TaviUtil::ZEPH_RaiseAppError("Sketch::DoPlugIn", "failed");
        return 1;
    }

    // Each notification below adds one word to the reports, in order of arrival, so a test can
    // compare both what was reported and the sequence.
    void OnSelectionChanged(OpaqueCocoaWindow*) override { gRecord.reports.push_back("selection"); }
    void OnOpenDocumentsChanged(OpaqueCocoaWindow*) override { gRecord.reports.push_back("documents"); }
    void OnDocumentChanged(OpaqueCocoaWindow*) override { gRecord.reports.push_back("document"); }
    void OnMenuItemHit(OpaqueCocoaWindow*, int code) override {
        gRecord.reports.push_back("menu " + std::to_string(code));
    }
    void OnUndoOcurred(OpaqueCocoaWindow*) override { gRecord.reports.push_back("undo"); }

    using Tavi::m_cancel; // the walker's cancel, set here as a cancelled progress would

    struct {
        int32_t value = 0;
    } options;
    twobyte allDocuments = 0;
    twobyte allParts = 0;
    twobyte includeScore = 0;
    twobyte supportsSkip = 0;
    // Handed to OnDoPlugIn as its request to close the window once the apply is done.
    twobyte closeAfter = 0;
    // The document number in which DoPlugIn raises its error. Tests that leave it at 0 expect no
    // failure.
    twobyte failDocument = 0;
};

// Shared set-up for the tests: helpers that open, press and tick windows through the simulated
// host, and a closing check that no object or list entry outlives a test.
class ModelessTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        platform::SetLogEcho(false);
        gRecord = {};
    }
    // The windows are closed before the base class tears down, because closing them still needs
    // the simulated host and its dialogs. Only then can the object count and the list be expected
    // empty.
    void TearDown() override {
        // Windows still open are closed, so that their objects go as they would.
        for (OpaqueCocoaWindow* window : Dialogs().OpenWindows())
            Dialogs().Perform(window, Action(simhost::UserAction::Kind::Press, kClose));
        EXPECT_EQ(gRecord.alive, 0);
        EXPECT_EQ(TaviModeless::g_currentWindow, nullptr);
        platform::SetLogEcho(true);
        FrameworkTest::TearDown();
    }

    static simhost::Dialogs& Dialogs() { return simhost::Dialogs::Get(); }
    // A press uses only the item and a tick also passes a value, so both default to 0.
    static simhost::UserAction Action(simhost::UserAction::Kind kind, int16_t item = 0, int32_t value = 0) {
        simhost::UserAction action;
        action.kind = kind;
        action.item = item;
        action.value = value;
        return action;
    }
    // Opens a window for a new Sketch through the host's current selection.
    Sketch* Open(twobyte menuIndex = 0) {
        // The test does not own this object. The returned pointer is good only until the window
        // closes, after which results must be read from gRecord or the host.
        auto* sketch = new Sketch(menuIndex);
        sketch->InvokeStandalone();
        return sketch;
    }
    static OpaqueCocoaWindow* WindowOf(const Sketch* sketch) { return sketch->ShownWindow(); }
    static bool Press(const Sketch* sketch, int16_t item) {
        return Dialogs().Perform(WindowOf(sketch), Action(simhost::UserAction::Kind::Press, item));
    }
    // Clears the old reports first, so that afterwards the list holds what this single tick
    // reported.
    static void Tick(const Sketch* sketch) {
        gRecord.reports.clear();
        Dialogs().Perform(WindowOf(sketch), Action(simhost::UserAction::Kind::Tick, 0, 1));
    }
    static int16_t Width(int16_t document) { return GetMeasure(document, 1).width; }
    // Takes measures before slots, while the region's fields are filled slot first. Region(2, 3,
    // 1, 2) spans staves 1 to 2 from the start of measure 2 to the end of measure 3, because the
    // end position is kEndOfMeasure.
    static EREGION Region(int16_t firstMeasure, int16_t lastMeasure, int16_t firstSlot, int16_t lastSlot) {
        EREGION region{};
        region.start = {0, firstSlot, firstMeasure, 0};
        region.end = {0, lastSlot, lastMeasure, kEndOfMeasure};
        return region;
    }
};

TEST_F(ModelessTest, WindowsOwnTheirObjectsAndShareOneMenuListener) {
    NewScore("Score", 1, 4);
    pm::Menu* edit = pm::NewMenu(u"Edit");
    pm::MenuItem* editItem = pm::NewItem(u"Edit");
    pm::ItemSetSubmenu(editItem, edit);
    pm::MenuAppendItem(pm::MainMenu(), editItem);
    pm::MenuItem* undo = pm::NewItem(u"Undo", int(MakeTag("undo")));
    // The action does nothing itself, so a command that turns up in the windows can only have come
    // through the menu listener.
    pm::ItemSetAction(undo, [] {});
    pm::MenuAppendItem(edit, undo);

    Sketch* older = Open(0);
    Sketch* newer = Open(1);
    ASSERT_NE(WindowOf(older), nullptr);
    ASSERT_NE(WindowOf(newer), nullptr);
    EXPECT_EQ(gRecord.alive, 2);
    // The list runs from newest to oldest: the head is the window opened last, and Next leads to
    // the one before it.
    EXPECT_EQ(TaviModeless::g_currentWindow, newer);
    EXPECT_EQ(newer->Next(), older);

    // A menu command reaches both windows.
    pm::ItemPerformAction(undo);
    // The menu notification is handled on the main queue, so the queue must be drained before the
    // pending commands are checked.
    platform::notify::DrainMainQueue();
    EXPECT_EQ(older->PendingMenuCommand(), MakeTag("undo"));
    EXPECT_EQ(newer->PendingMenuCommand(), MakeTag("undo"));

    // Invoking a menu item whose window is open brings that window back and makes no object.
    EXPECT_EQ(TaviModeless::FindAndReinvoke(0), 1);
    // The newer window was opened last, so the older one being the key window shows that it was
    // really brought forward.
    EXPECT_EQ(platform::ui::KeyWindow(), simhost::Dialogs::PlatformWindow(WindowOf(older)));
    // No window was opened for menu index 7, so the result is 0 and the caller would have to make
    // a new object.
    EXPECT_EQ(TaviModeless::FindAndReinvoke(7), 0);

    // Closing the older window keeps the listener for the newer one; closing the last removes it.
    const int writes = gRecord.configWrites;
    ASSERT_TRUE(Press(older, kClose));
    EXPECT_EQ(gRecord.alive, 1);
    EXPECT_EQ(gRecord.configWrites, writes + 1) << "the options are written as the window closes";
    EXPECT_EQ(TaviModeless::g_currentWindow, newer);
    EXPECT_EQ(newer->Next(), nullptr);
    pm::ItemPerformAction(undo);
    platform::notify::DrainMainQueue();
    EXPECT_EQ(newer->PendingMenuCommand(), MakeTag("undo"));

    ASSERT_TRUE(Press(newer, kClose));
    EXPECT_EQ(gRecord.alive, 0);
    EXPECT_EQ(TaviModeless::g_currentWindow, nullptr);
    // It is never invoked, so no window closes to delete it, and the test must do so itself.
    auto* watcher = new Sketch(3); // a live object that shows no window: no listener is left
    delete watcher;
    pm::ItemPerformAction(undo);
    platform::notify::DrainMainQueue();
    EXPECT_EQ(TaviModeless::g_currentWindow, nullptr);
    // The listener is gone: one installed now is the one that hears the menus.
    static int heard = 0;
    // A lambda without captures can serve as a plain callback function, which is why heard is
    // static and not captured.
    MenuUtilities_InstallMenuListener([](int code) { heard = code; });
    pm::ItemPerformAction(undo);
    platform::notify::DrainMainQueue();
    MenuUtilities_RemoveMenuListener();
    EXPECT_EQ(heard, int(MakeTag("undo")));
}

TEST_F(ModelessTest, ANewWindowCascadesFromTheOlderOneUnlessItHasAPositionOfItsOwn) {
    NewScore("Score", 1, 4);
    Sketch* first = Open(0);
    first->SetStoredPosition(120, 140);
    // Both calls describe left 120 and top 140, but this one takes the top first. RememberWPos
    // then reads the position back from the real window.
    CocoaGlue_SetWindowPos(TaviUtil::ZEPH_ConvertFXDlgToWindowPtr(WindowOf(first)), 140, 120);
    first->RememberWPos(WindowOf(first));
    Sketch* second = Open(1);
    // The cascade adds 10 each way: left 120 becomes 130 and top 140 becomes 150. The window's own
    // rectangle is checked below as well, since the stored numbers alone would not show that it
    // moved.
    EXPECT_EQ(second->StoredLeft(), 130);
    EXPECT_EQ(second->StoredTop(), 150);
    CocoaGlue_Rect rect{};
    CocoaGlue_GetWindowRect(TaviUtil::ZEPH_ConvertFXDlgToWindowPtr(WindowOf(second)), &rect);
    EXPECT_EQ(rect.left, 130);
    EXPECT_EQ(rect.top, 150);

    // Closed last, the second window's position is the one stored; opened again alone, it goes
    // there.
    ASSERT_TRUE(Press(first, kClose));
    ASSERT_TRUE(Press(second, kClose));
    // No older window is left to cascade from, so 130 and 150 can come only from the stored
    // position.
    Sketch* again = Open(1);
    EXPECT_EQ(again->StoredLeft(), 130);
    EXPECT_EQ(again->StoredTop(), 150);
}

TEST_F(ModelessTest, KeepAliveReportsInItsOrder) {
    const int16_t first = NewScore("First", 2, 4);
    Sketch* sketch = Open(0);
    Tick(sketch);
    EXPECT_EQ(gRecord.reports, std::vector<std::string>{"documents"}) << "the first tick learns the documents";
    // With nothing changed a tick reports nothing, so whatever a row below finds was caused by
    // that row's change.
    Tick(sketch);
    EXPECT_TRUE(gRecord.reports.empty());

    // One change followed by one tick, with the exact reports expected. The rows build on each
    // other's documents and selections, so they cannot be reordered or run alone.
    struct Row {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> reports;
    };
    const EREGION someMeasures = Region(2, 3, 1, 2);
    // Captured by reference: it gets its number when the row that opens the document runs, and the
    // last row then closes that same document.
    int16_t second = 0;
    const Row rows[] = {
        {"the user selected measures", [&] { Host::Get().SetSelection(first, &someMeasures); }, {"selection"}},
        {"a menu command",
         [] { TaviModeless::MenuCmdListener(int(MakeTag("Hide"))); },
         {"menu " + std::to_string(MakeTag("Hide"))}},
        {"undo: reported, then as a menu command",
         [] { TaviModeless::MenuCmdListener(int(MakeTag("UnRe"))); },
         {"undo", "menu " + std::to_string(MakeTag("UnRe"))}},
        {"redo: reported as undo too",
         [] { TaviModeless::MenuCmdListener(int(MakeTag("redo"))); },
         {"undo", "menu " + std::to_string(MakeTag("redo"))}},
        {"a document opened (and made current)",
         [&] { second = NewScore("Second", 1, 2); },
         {"documents", "document", "selection"}},
        {"back in the first document", [&] { Host::Get().SetCurrentDocument(first); }, {"document", "selection"}},
        {"the selection removed", [&] { Host::Get().SetSelection(first, nullptr); }, {"selection"}},
        {"the second document closed", [&] { Host::Get().CloseDocument(second); }, {"documents"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        Tick(sketch);
        EXPECT_EQ(gRecord.reports, row.reports);
    }
}

TEST_F(ModelessTest, ApplyOverEveryDocumentStopsAtAnErrorAndRollsThatDocumentBack) {
    const int16_t first = NewScore("First", 1, 4);
    const int16_t second = NewScore("Second", 1, 4);
    const int16_t third = NewScore("Third", 1, 4);
    // Opening a score makes it current, so the first is made current again to have the walk start,
    // and later end, there.
    Host::Get().SetCurrentDocument(first);
    const int16_t width = Width(first);
    Sketch* sketch = Open(0);
    sketch->allDocuments = 1;
    // The middle document fails, which leaves one before it to show that finished work stays and
    // one after it to show that the walk stops.
    sketch->failDocument = second;

    // Cleared just before the press, so that only redraws from the apply are counted.
    Host::Get().ClearCallLog();
    ASSERT_TRUE(Press(sketch, kApply));
    std::vector<int16_t> redrawn;
    for (const auto& call : Host::Get().CallLog())
        if (call.function == "FX_RedrawMusic") redrawn.push_back(int16_t(call.document));
    EXPECT_EQ(redrawn, std::vector<int16_t>{first}) << "the changed first document is redrawn, the rolled back one not";
    // An assertion that ends the test, because the two entries are indexed right below.
    ASSERT_EQ(gRecord.calls.size(), 2u) << "the third document is not processed";
    EXPECT_EQ(gRecord.calls[0].document, first);
    EXPECT_EQ(gRecord.calls[1].document, second);
    for (const Call& call : gRecord.calls)
        EXPECT_EQ(call.editDepth, 1) << "each document's call runs inside its own edit";
    // The first document's edit was finished before the second began, so its 10 extra units and
    // its single undo step survive the later error.
    EXPECT_EQ(Width(first), width + 10);
    EXPECT_EQ(Host::Get().UndoSteps(first).size(), 1u);
    EXPECT_EQ(Width(second), width) << "the failing document is rolled back";
    EXPECT_TRUE(Host::Get().UndoSteps(second).empty());
    EXPECT_EQ(Width(third), width);
    // The document that was current before the apply is made current again even though the walk
    // ended in an error.
    EXPECT_EQ(Host::Get().CurrentDocument(), first);
    EXPECT_EQ(Host::Get().Alerts().size(), 1u) << "the error is shown once";
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(sketch->InsideApply(), 0);
    EXPECT_EQ(sketch->Confirmed(), 1) << "an apply confirms the window";
}

TEST_F(ModelessTest, EachOtherDocumentGetsItsOwnWholeRegion) {
    const int16_t first = NewScore("First", 2, 4);
    const int16_t second = NewScore("Second", 1, 7);
    Host::Get().SetCurrentDocument(first);
    Sketch* sketch = Open(0);
    sketch->allDocuments = 1;
    ASSERT_TRUE(Press(sketch, kApply));
    ASSERT_EQ(gRecord.calls.size(), 2u);
    EXPECT_FALSE(gRecord.calls[1].selection);
    EXPECT_EQ(gRecord.calls[1].document, second);
    // The scores differ in length on purpose: 4 here would mean that the first document's region
    // had been reused for the second.
    EXPECT_EQ(gRecord.calls[1].region.end.meas, 7) << "the second document's own last measure";
    EXPECT_EQ(gRecord.calls[0].region.end.meas, 4);
}

TEST_F(ModelessTest, ApplyOverLinkedPartsWidensTheRegionAndRestoresThePart) {
    const int16_t document = NewScore("Score", 2, 4);
    const int16_t violin = Host::Get().AddPart(document, "Violin");
    const int16_t cello = Host::Get().AddPart(document, "Cello");
    // Not the last part walked: the part current before is made current again, not left as walked.
    Host::Get().SetCurrentPart(document, violin);
    // Measures 1 to 2 of the first staff only, in a score of two staves and four measures, so
    // widened staves and unchanged measures can be told apart.
    const EREGION firstStaff = Region(1, 2, 1, 1);
    Host::Get().SetSelection(document, &firstStaff);

    struct Row {
        const char* what;
        twobyte includeScore;
        std::vector<twobyte> parts;
    };
    const Row rows[] = {
        {"the score first, then each part", 1, {0, violin, cello}},
        {"the parts only", 0, {violin, cello}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gRecord.calls.clear();
        // Each row needs a new object, since closing the window at the end of the row deletes the
        // one before.
        Sketch* sketch = Open(0);
        sketch->allParts = 1;
        sketch->includeScore = row.includeScore;
        ASSERT_TRUE(Press(sketch, kApply));
        std::vector<twobyte> parts;
        for (const Call& call : gRecord.calls) {
            // The score itself shows up as part 0, ahead of the linked parts.
            parts.push_back(call.part);
            EXPECT_TRUE(call.selection);
            EXPECT_EQ(call.region.start.slot, 1);
            EXPECT_EQ(call.region.end.slot, 2) << "widened to every staff of the part";
            EXPECT_EQ(call.region.end.meas, 2) << "the measures stay";
        }
        EXPECT_EQ(parts, row.parts);
        EXPECT_EQ(Host::Get().CurrentPart(document), violin);
        // The pointer difference is the row's index. Both rows apply to the same document, so its
        // undo steps add up: 1 after the first row, 2 after the second.
        EXPECT_EQ(Host::Get().UndoSteps(document).size(), size_t(&row - rows + 1)) << "one edit per apply";
        ASSERT_TRUE(Press(sketch, kClose));
    }
}

TEST_F(ModelessTest, ApplyCasesThatDoNotWalk) {
    struct Row {
        const char* what;
        bool closeDocument;
        bool cancelSet;
        size_t alerts;
        int configWrites;
    };
    const Row rows[] = {
        {"no document open: the error is shown, the options are not written", true, false, 1, 0},
        {"cancel already set: nothing runs, and the next apply works", false, true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row opens its own score, because the first one closes the document it works on.
        const int16_t document = NewScore("Score", 1, 2);
        Sketch* sketch = Open(0);
        ASSERT_NE(WindowOf(sketch), nullptr);
        // Closed only after the window is open, so the apply, and not the opening, is what meets
        // the missing document.
        if (row.closeDocument) Host::Get().CloseDocument(document);
        gRecord.configWrites = 0;
        // Alerts pile up in the host across rows, so the check below compares the growth and not
        // the total.
        const size_t alerts = Host::Get().Alerts().size();
        sketch->m_cancel = row.cancelSet ? 1 : 0;
        // The press counts as handled even when the apply did no work, so success here says
        // nothing about calls made.
        ASSERT_TRUE(Press(sketch, kApply));
        EXPECT_TRUE(gRecord.calls.empty());
        EXPECT_EQ(Host::Get().Alerts().size() - alerts, row.alerts);
        EXPECT_EQ(gRecord.configWrites, row.configWrites);
        if (row.cancelSet) {
            ASSERT_TRUE(Press(sketch, kApply));
            EXPECT_EQ(gRecord.calls.size(), 1u) << "the cancel was cleared by the first apply";
        }
        // Comes after the check of the option writes, because closing the window writes the
        // options as well.
        ASSERT_TRUE(Press(sketch, kClose));
        gRecord.calls.clear();
    }
}

TEST_F(ModelessTest, ApplyCanCloseTheWindowAfterwards) {
    NewScore("Score", 1, 2);
    Sketch* sketch = Open(0);
    sketch->closeAfter = 1;
    // The object is gone after this press, so the checks below read only the record and the
    // dialogs, not sketch.
    ASSERT_TRUE(Press(sketch, kApply));
    EXPECT_EQ(gRecord.calls.size(), 1u);
    EXPECT_TRUE(Dialogs().OpenWindows().empty());
    EXPECT_EQ(gRecord.alive, 0);
}

TEST_F(ModelessTest, AnApplyThatMakesItsOwnEditsOpensNone) {
    const int16_t document = NewScore("Score", 1, 2);
    // Made by hand because Open does not pass the second argument, which tells the framework that
    // the plug-in makes its own edits. DoPlugIn here opens none, hence depth 0 and no undo step.
    auto* sketch = new Sketch(0, 1);
    sketch->InvokeStandalone();
    ASSERT_TRUE(Press(sketch, kApply));
    ASSERT_EQ(gRecord.calls.size(), 1u);
    EXPECT_EQ(gRecord.calls[0].editDepth, 0);
    EXPECT_TRUE(Host::Get().UndoSteps(document).empty());
}

TEST_F(ModelessTest, TheRoadEndsWithoutAWindowWhenTheOptionsAreSkippedOrNoWindowOpens) {
    struct Row {
        const char* what;
        twobyte supportsSkip;
        bool option;      // the Option key is down: the plug-in's options are skipped
        twobyte resource; // the window's dialog resource
        bool windowOpen;
        size_t calls;
    };
    const Row rows[] = {
        {"skipping supported: the apply runs at once", 1, true, kModelessBaseID, false, 1},
        {"skipping not supported: the window opens", 0, true, kModelessBaseID, true, 0},
        {"no skipping: the window opens", 1, false, kModelessBaseID, true, 0},
        {"a window that cannot open: the object goes", 0, false, 21299, false, 0},
    };
    const int16_t document = NewScore("Score", 1, 2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gRecord.calls.clear();
        // Set before the invoke, which is where the choice between skipping the options and
        // opening the window is made.
        platform::keys::SetEventModifiers(false, row.option);
        auto* sketch = new Sketch(0, 0, row.resource);
        sketch->supportsSkip = row.supportsSkip;
        // Read again for each row, since the rows share one document and the first widens it: one
        // call means 10 more than this, no call means the same width.
        const int16_t width = Width(document);
        // The result is 0 in every row, so the outcome shows only in the checks below. In rows
        // without a window the object is already gone and sketch must not be used.
        EXPECT_EQ(sketch->InvokeStandalone(), 0);
        EXPECT_EQ(gRecord.calls.size(), row.calls);
        EXPECT_EQ(Width(document), width + 10 * int16_t(row.calls));
        EXPECT_EQ(Dialogs().OpenWindows().size(), row.windowOpen ? 1u : 0u);
        EXPECT_EQ(gRecord.alive, row.windowOpen ? 1 : 0);
        EXPECT_EQ(TaviModeless::g_currentWindow == nullptr, !row.windowOpen);
        if (row.windowOpen) {
            ASSERT_TRUE(Press(sketch, kClose));
        }
    }
    // The modifier state is shared by the whole process, so it is reset to keep the Option key
    // from staying down in later tests.
    platform::keys::SetEventModifiers(false, false);
}

// A plug-in whose work is the framework's walker over its work region.
class ModelessWalker : public Sketch {
public:
    struct Visit {
        twobyte document;
        twobyte measure;
        int editDepth;
    };
    // Ignores both regions it is given and leaves the range to ProcessEvery, which calls
    // ProcessMeasStack for each measure.
    twobyte DoPlugIn(EREGION*, EREGION*) override { return ProcessEvery(PROCESS_EVERY_MEASSTACK, 0, 0, 0, 0, 0, 0); }
    twobyte ProcessMeasStack(twobyte measure, utwobyte) override {
        const twobyte document = FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
        visits.push_back({document, measure, Host::Get().EditDepth(document)});
        return 1;
    }
    // Kept in the object and not in gRecord, so it must be read while the window is still open.
    std::vector<Visit> visits;
};

// A laid-out score of one staff and measures 4/4 measures, as the walker needs it.
int16_t LaidOutScore(const std::string& title, int measures) {
    return testsupport::ScoreBuilder(title).Staves(1).Measures(measures).LaidOut().Open();
}

TEST_F(ModelessTest, TheWalkerInsideAnApplyWalksOnlyTheCurrentDocumentInTheApplysEdit) {
    const int16_t first = LaidOutScore("First", 2);
    const int16_t second = LaidOutScore("Second", 3);
    Host::Get().SetCurrentDocument(first);
    auto* walker = new ModelessWalker;
    walker->allDocuments = 1;
    walker->InvokeStandalone();
    ASSERT_TRUE(Press(walker, kApply));
    std::vector<std::pair<twobyte, twobyte>> visited;
    for (const ModelessWalker::Visit& visit : walker->visits) {
        visited.emplace_back(visit.document, visit.measure);
        EXPECT_EQ(visit.editDepth, 1) << "the walker opens no edit of its own";
    }
    // Two measures and then three, each once and grouped by document. A walker that went through
    // all documents itself would visit measures again in each of the apply's two calls.
    const std::vector<std::pair<twobyte, twobyte>> expected = {
        {first, 1}, {first, 2}, {second, 1}, {second, 2}, {second, 3}};
    EXPECT_EQ(visited, expected);
    EXPECT_TRUE(Host::Get().Alerts().empty());
    EXPECT_EQ(Host::Get().UndoSteps(first).size(), 1u);
    EXPECT_EQ(Host::Get().UndoSteps(second).size(), 1u);
    EXPECT_EQ(Host::Get().CurrentDocument(), first);

    // After the apply the walker owns its edits again: a walk outside an apply opens its own.
    walker->visits.clear();
    // Called directly, with no apply around it. Null regions are fine because this override does
    // not read them.
    walker->DoPlugIn(nullptr, nullptr);
    ASSERT_FALSE(walker->visits.empty());
    // The same depth as inside the apply, but here the walk opened the edit itself, which is why
    // the first document's undo steps rise from 1 to 2.
    EXPECT_EQ(walker->visits[0].editDepth, 1);
    EXPECT_EQ(Host::Get().UndoSteps(first).size(), 2u);
}

// Made as the modeless form of the invoke entry point makes plug-in objects.
class EntrySketch : public Sketch {
public:
    // The parameters follow what TaviInvokeModeless passes. The window is only kept for
    // comparison, as Sketch gives its base the host's main window itself, and the name is copied
    // into a string.
    EntrySketch(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name)
        : Sketch(menuIndex, 0, baseID), hostWindow(window), givenName(name) {}
    OpaqueCocoaWindow* hostWindow;
    std::string givenName;
};

TEST_F(ModelessTest, TheInvokeEntryPointOpensOneWindowPerMenuItem) {
    NewScore("Score", 1, 2);
    TaviBundleDescriptor bundle{};
    bundle.baseID = kModelessBaseID;
    EREGION whole{};
    OpaqueCocoaWindow* host = Host::Get().MainWindow();
    EXPECT_EQ(TaviInvokeModeless<EntrySketch>(bundle, host, 2, nullptr, &whole), 0);
    ASSERT_EQ(gRecord.alive, 1);
    // The cast holds because the only live object was made by the EntrySketch form of the entry
    // point.
    auto* sketch = static_cast<EntrySketch*>(TaviModeless::g_currentWindow);
    EXPECT_EQ(sketch->hostWindow, host);
    EXPECT_EQ(sketch->MenuIndex(), 2);
    // The name is the localized string of the base id (the test bundle has none: its fallback).
    EXPECT_EQ(sketch->givenName, "String ID 21200: LOCALIZATION NOT FOUND");
    EXPECT_EQ(Dialogs().OpenWindows().size(), 1u);

    // The same menu index as before, so the count of live objects stays at 1. Index 3 below has no
    // window yet and raises it to 2; TearDown closes both.
    EXPECT_EQ(TaviInvokeModeless<EntrySketch>(bundle, host, 2, nullptr, &whole), 0);
    EXPECT_EQ(gRecord.alive, 1) << "the open window of the item is brought back instead";
    EXPECT_EQ(TaviInvokeModeless<EntrySketch>(bundle, host, 3, nullptr, &whole), 0);
    EXPECT_EQ(gRecord.alive, 2) << "another item opens its own window";
}

} // namespace
