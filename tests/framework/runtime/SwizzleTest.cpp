// Window marks, the main-window swizzle and the key-window monitor.
#include "FrameworkTest.h"

#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/runtime.h"
#include "platform/window.h"
#include "runtime/ModelessSwizzler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ui = platform::ui;
namespace rt = platform::runtime;

namespace {

// SetUp supplies this property to the window class and Marked() reads it back, so both have to use
// the same name.
constexpr const char* kMark = "canBecomeMainWindow_6_10";
// SetUp defines the class under this name and Handed() asks for the windows passed to it. One test
// removes the class to show that handing is then skipped.
constexpr const char* kHandler = "TaviModelessNotificationHandler_6_10";

// The swizzler's functions take an opaque window pointer. The cast changes the type alone: the
// handle and the pointer name the same window, which is why Marked() and Handed() can check the
// original pointer afterwards.
OpaqueCocoaWindow* Handle(ui::Window* window) {
    return reinterpret_cast<OpaqueCocoaWindow*>(window);
}

// Each test starts with the mark property, the handler class and a host dialog class in place, and
// with no swizzle installed. The static helpers read results back from the platform, so a test
// compares what the swizzler did and not what it reports about itself.
class SwizzleTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        platform::SetLogEcho(false);
        ui::SupplyWindowBoolProperty(kMark);
        ui::SupplyWindowHandlerClass(kHandler, "addToHandlers:");
        // EDLGWindow derives from the plain window class, so its windows have the mark property
        // and run the replaced main-window test too.
        rt::DefineClass("EDLGWindow", rt::ClassNamed(ui::kWindowClassName));
    }
    void TearDown() override {
        // The swizzle and the monitor are process-wide state of the framework, not of the platform.
        ModelessSwizzler_RemoveSwizzle();
        platform::SetLogEcho(true);
        FrameworkTest::TearDown();
    }

    // The frame is the same for all windows. What the tests vary is class, title and level, with 0
    // as the ordinary level and 3 used for floating windows.
    static ui::Window* NewWindow(const char* className, const std::u16string& title, int level = 0) {
        ui::Window* window = ui::NewWindow(className, {100, 100, 200, 100}, title);
        ui::SetWindowLevel(window, level);
        return window;
    }

    // The window becomes key and the notifications are delivered.
    static void BecomeKey(ui::Window* window) {
        // Making the window key just queues the notification; the monitor acts when the main queue
        // is drained. Without the drain, the checks that follow would see an unhandled window.
        ui::MakeKeyAndOrderFront(window);
        platform::notify::DrainMainQueue();
    }

    static bool Marked(ui::Window* window) { return ui::WindowBoolProperty(window, kMark); }

    // Windows are compared by address, so another window with the same title does not count.
    static bool Handed(const ui::Window* window) {
        const auto handed = ui::WindowsHandedTo(kHandler);
        return std::find(handed.begin(), handed.end(), window) != handed.end();
    }

    // Counts lines and not occurrences, so a message logged twice gives 2 while a text repeated
    // within one line gives 1.
    static size_t LogLinesContaining(const std::string& text) {
        const auto log = platform::CapturedLog();
        return size_t(std::count_if(log.begin(), log.end(),
                                    [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    // The marker is an object attached to the application under the selector's name. It tells
    // every bundle in the process that the main-window test is already replaced.
    static bool MarkerPresent() {
        return rt::AssociatedObject(rt::Application(), ui::kCanBecomeMainSelector).has_value();
    }
};

TEST_F(SwizzleTest, ReplacementHonoursTheMarkAndTheKeptTest) {
    // The monitor stays off (first argument 0), so the marks in this test come from
    // ModelessSwizzler_SetTaviModeless alone.
    ModelessSwizzler_InstallSwizzle(0, 0);
    ASSERT_TRUE(ModelessSwizzler_IsInstalled());
    EXPECT_TRUE(MarkerPresent());

    struct Row {
        bool allows; // the window class's own test
        bool marked;
        bool answer;
    };
    // The answer is the class's own test and the absence of the mark: allowed and unmarked gives
    // true, allowed and marked gives false, not allowed gives false even without a mark.
    for (const Row& row : {Row{true, false, true}, Row{true, true, false}, Row{false, false, false}}) {
        ui::Window* window = NewWindow(ui::kWindowClassName, u"W");
        ui::SetWindowAllowsMain(window, row.allows);
        ModelessSwizzler_SetTaviModeless(Handle(window), row.marked, true);
        EXPECT_EQ(ui::WindowCanBecomeMain(window), row.answer) << row.allows << row.marked;
    }
}

TEST_F(SwizzleTest, RemovingPutsTheClassTestBack) {
    ui::Window* window = NewWindow(ui::kWindowClassName, u"W");
    // The mark is set before anything is installed, to show that the mark and the replacement are
    // independent.
    ModelessSwizzler_SetTaviModeless(Handle(window), 1, true);
    EXPECT_TRUE(ui::WindowCanBecomeMain(window)) << "the mark means nothing without the replacement";

    // The mark set earlier counts from here on, without marking the window again.
    ModelessSwizzler_InstallSwizzle(1, 0);
    EXPECT_FALSE(ui::WindowCanBecomeMain(window));
    ModelessSwizzler_RemoveSwizzle();
    EXPECT_FALSE(ModelessSwizzler_IsInstalled());
    EXPECT_FALSE(MarkerPresent());
    EXPECT_TRUE(ui::WindowCanBecomeMain(window));

    // A titled host dialog at level 0 is a window the running monitor would mark, so a missing
    // mark shows that the monitor has stopped.
    ui::Window* dialog = NewWindow("EDLGWindow", u"Dialog");
    BecomeKey(dialog);
    EXPECT_FALSE(Marked(dialog)) << "removing stops the monitor";
}

TEST_F(SwizzleTest, InstallingTwiceReplacesOnceAndStillStartsOrStopsTheMonitor) {
    ModelessSwizzler_InstallSwizzle(0, 0);
    // Remembers the replacement itself, to compare it after the second install and again after the
    // removal.
    const rt::Implementation installed =
        rt::MethodImplementation(rt::ClassNamed(ui::kWindowClassName), ui::kCanBecomeMainSelector);
    ModelessSwizzler_InstallSwizzle(1, 0);
    EXPECT_EQ(rt::MethodImplementation(rt::ClassNamed(ui::kWindowClassName), ui::kCanBecomeMainSelector), installed);

    ui::Window* first = NewWindow("EDLGWindow", u"First");
    BecomeKey(first);
    EXPECT_TRUE(Marked(first));

    // A further install with 0 stops the monitor but leaves the replacement in place, so the
    // second dialog stays unmarked while IsInstalled still answers true.
    ModelessSwizzler_InstallSwizzle(0, 0);
    ui::Window* second = NewWindow("EDLGWindow", u"Second");
    BecomeKey(second);
    EXPECT_FALSE(Marked(second));
    EXPECT_TRUE(ModelessSwizzler_IsInstalled());

    // The replacement keeps working through all of it: the kept test is the class's own.
    ModelessSwizzler_RemoveSwizzle();
    // Had the second install kept the replacement as the class's own test, removal would put the
    // replacement back and the two would be equal here.
    EXPECT_NE(rt::MethodImplementation(rt::ClassNamed(ui::kWindowClassName), ui::kCanBecomeMainSelector), installed);
}

TEST_F(SwizzleTest, AnotherBundleHoldingTheReplacementIsLeftAlone) {
    // Another bundle (of any version) installed its replacement and set the marker.
    rt::SetAssociatedObject(rt::Application(), ui::kCanBecomeMainSelector, std::string("Yes"));
    // The monitor is started directly, without the swizzle. The install below asks for no monitor,
    // so it would stop this one if it were not refused before reaching that step.
    ModalWindowMonitor_Install(0);

    ModelessSwizzler_InstallSwizzle(0, 0);
    EXPECT_FALSE(ModelessSwizzler_IsInstalled());
    EXPECT_EQ(LogLinesContaining("Skipping ModelessSwizzler_InstallSwizzle because another version already did it."),
              1u);
    ui::Window* dialog = NewWindow("EDLGWindow", u"Dialog");
    BecomeKey(dialog);
    EXPECT_TRUE(Marked(dialog)) << "the monitor stays as it was";

    // Nothing was installed by this side, so the removal has to leave the marker where it found
    // it.
    ModelessSwizzler_RemoveSwizzle();
    EXPECT_TRUE(MarkerPresent()) << "only the bundle that installed may remove the marker";
}

TEST_F(SwizzleTest, WindowsWithoutTheMarkPropertyAnswerTheClassTest) {
    ModelessSwizzler_InstallSwizzle(1, 0);
    // Drops the subclass made in SetUp, so that the name can stand for a class without a parent.
    rt::RemoveClass("EDLGWindow");
    // A window class that is no subclass of the one the property was supplied to.
    rt::Class* bare = rt::DefineClass("EDLGWindow", nullptr);
    // The swizzle is already installed, so the method copied here is the replacement. It will be
    // asked about a window that lacks the mark property.
    rt::AddMethod(bare, ui::kCanBecomeMainSelector,
                  rt::MethodImplementation(rt::ClassNamed(ui::kWindowClassName), ui::kCanBecomeMainSelector));
    ui::Window* window = NewWindow("EDLGWindow", u"Bare");

    // Setting the mark raises an exception inside, which is caught and logged once. The hide flag
    // is a separate step and must still be carried out.
    EXPECT_NO_THROW(ModelessSwizzler_SetTaviModeless(Handle(window), 1, false));
    EXPECT_EQ(LogLinesContaining("Exception In ModelessSwizzler_SetTaviModeless: "), 1u);
    EXPECT_FALSE(ui::WindowHidesOnDeactivate(window)) << "the other steps still run";
    // Delivery reaches the same window through the monitor, which must cope with the missing
    // property as well.
    EXPECT_NO_THROW(BecomeKey(window));
}

TEST_F(SwizzleTest, SetTaviModelessMarksAndHandsFloatingWindowsThatStayVisible) {
    struct Row {
        int level;
        bool hides;
        bool handed;
    };
    // A window is handed on when it floats and stays visible: level 3 without hiding is handed,
    // level 3 with hiding is not, and level 0 is not even though it stays visible.
    for (const Row& row : {Row{3, false, true}, Row{3, true, false}, Row{0, false, false}}) {
        ui::Window* window = NewWindow(ui::kWindowClassName, u"Palette", row.level);
        ModelessSwizzler_SetTaviModeless(Handle(window), 1, row.hides);
        EXPECT_TRUE(Marked(window));
        EXPECT_EQ(ui::WindowHidesOnDeactivate(window), row.hides);
        EXPECT_EQ(Handed(window), row.handed) << row.level << row.hides;
    }
    // Without the handler class nothing is handed and nothing fails.
    rt::RemoveClass(kHandler);
    ui::Window* window = NewWindow(ui::kWindowClassName, u"Palette", 3);
    EXPECT_NO_THROW(ModelessSwizzler_SetTaviModeless(Handle(window), 1, false));
}

struct MonitorRow {
    // Becomes the test's name once its blanks are replaced, so it has to be unique in the table.
    const char* what;
    const char* className;
    std::u16string title;
    int level;
    bool modalPanel;
    const char* delegate;
    // Expected result for the mark, the hide flag and the log line together.
    bool marked;
};

class MonitorTest : public SwizzleTest, public ::testing::WithParamInterface<MonitorRow> {};

TEST_P(MonitorTest, MarksTheFamilysWindowsWhenTheyBecomeKey) {
    const MonitorRow& row = GetParam();
    ModelessSwizzler_InstallSwizzle(1, 0);
    ui::Window* window = NewWindow(row.className, row.title, row.level);
    // Panel state and delegate must be set before the window becomes key, because the monitor
    // judges the window when the notification is delivered.
    ui::SetWindowIsModalPanel(window, row.modalPanel);
    ui::SetWindowDelegateClassName(window, row.delegate);
    BecomeKey(window);
    EXPECT_EQ(Marked(window), row.marked);
    // With the keep-visible flag 0, marking also turns hiding on, and an unmarked window keeps the
    // hiding flag off. Both follow the same expected value.
    EXPECT_EQ(ui::WindowHidesOnDeactivate(window), row.marked);
    EXPECT_EQ(LogLinesContaining("as ovk_isTaviModeless"), row.marked ? 1u : 0u);
}

// For host dialogs, levels 0 and 3 are accepted and 8 is not, and an empty title or a modal panel
// rules the window out. A window of the plain class is taken by its title or its delegate's class
// name; an ordinary document window with another delegate stays untouched.
INSTANTIATE_TEST_SUITE_P(
    Windows, MonitorTest,
    ::testing::Values(MonitorRow{"host dialog", "EDLGWindow", u"Options", 0, false, "", true},
                      MonitorRow{"floating host dialog", "EDLGWindow", u"Options", 3, false, "", true},
                      MonitorRow{"untitled host dialog", "EDLGWindow", u"", 0, false, "", false},
                      MonitorRow{"modal panel", "EDLGWindow", u"Options", 0, true, "", false},
                      MonitorRow{"other level", "EDLGWindow", u"Options", 8, false, "", false},
                      MonitorRow{"space systems", ui::kWindowClassName, u"Space Systems", 0, false, "", true},
                      MonitorRow{"Lua window", ui::kWindowClassName, u"Script", 0, false, "_NSWindowDelegate_zkx",
                                 true},
                      MonitorRow{"other window", ui::kWindowClassName, u"Document", 0, false, "Delegate", false}),
    [](const auto& info) {
        // Test names may not contain blanks, so "host dialog" becomes "host_dialog".
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(SwizzleTest, LuaWindowsStayVisibleWhenAskedAndGoToTheHandler) {
    ModelessSwizzler_InstallSwizzle(1, 1);
    ui::Window* window = NewWindow(ui::kWindowClassName, u"ZK Lua Console", 3);
    ui::SetWindowDelegateClassName(window, "_NSWindowDelegate_zkLua");
    // Hiding is switched on first, so that the false expected below proves the monitor changed it.
    ui::SetWindowHidesOnDeactivate(window, true);
    BecomeKey(window);
    EXPECT_TRUE(Marked(window));
    EXPECT_FALSE(ui::WindowHidesOnDeactivate(window));
    EXPECT_TRUE(Handed(window));
    EXPECT_EQ(LogLinesContaining("marked ZK Lua window 'ZK Lua Console' as not hidesOnDeactivate"), 1u);
}

TEST_F(SwizzleTest, LuaWindowsStayVisibleOnlyWhileTheMonitorIsAskedTo) {
    struct Row {
        const char* what;
        twobyte keepAtInstall;
        // An int and not a flag, because it needs a third value besides 0 and 1.
        int keepLater; // -1: the flag is not changed while the monitor runs
        bool hides;
    };
    const Row rows[] = {
        {"not asked", 0, -1, true},
        {"asked", 1, -1, false},
        {"asked while running", 0, 1, false},
        {"no longer asked", 1, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ModelessSwizzler_InstallSwizzle(1, row.keepAtInstall);
        // Calling this while the monitor runs replaces its flag, and the later value wins:
        // installed with 1 and then given 0, the window hides again.
        if (row.keepLater >= 0) ModalWindowMonitor_Install(twobyte(row.keepLater));
        ui::Window* window = NewWindow(ui::kWindowClassName, u"ZK Lua Console", 3);
        ui::SetWindowDelegateClassName(window, "_NSWindowDelegate_zkLua");
        BecomeKey(window);
        EXPECT_TRUE(Marked(window));
        EXPECT_EQ(ui::WindowHidesOnDeactivate(window), row.hides);
        EXPECT_EQ(Handed(window), !row.hides) << "only floating windows that stay visible go to the handler";
        // Each row has to start from a fresh install, with no monitor or flag left from the row
        // before.
        ModelessSwizzler_RemoveSwizzle();
    }
}

TEST_F(SwizzleTest, WindowAlreadyHidingIsLoggedAndMarkedOnce) {
    ModelessSwizzler_InstallSwizzle(1, 0);
    ModalWindowMonitor_Install(1); // a new flag while the monitor runs adds no second observer
    ui::Window* window = NewWindow("EDLGWindow", u"Options");
    ui::SetWindowHidesOnDeactivate(window, true);
    BecomeKey(window);
    EXPECT_EQ(LogLinesContaining("found window 'Options' already marked as hidesOnDeactivate"), 1u);
    EXPECT_EQ(LogLinesContaining("as ovk_isTaviModeless"), 1u);

    // Marked now, so it answers NO to the main-window test and is not handled again.
    ui::Window* other = NewWindow(ui::kWindowClassName, u"Other");
    // Another window has to take over the key state, so that making the first one key again sends
    // a new notification. This one has a title the monitor does not look for, so it adds no log
    // line of its own.
    BecomeKey(other);
    BecomeKey(window);
    EXPECT_EQ(LogLinesContaining("as ovk_isTaviModeless"), 1u);
}

TEST_F(SwizzleTest, AWindowClosedBeforeTheNotificationArrivesIsIgnored) {
    ModelessSwizzler_InstallSwizzle(1, 0);
    ui::Window* window = NewWindow("EDLGWindow", u"Options");
    // No drain here: the notification is still queued when the window is closed. Class and title
    // would qualify the window, so an empty log shows that the closed window was dropped and not
    // judged unsuitable.
    ui::MakeKeyAndOrderFront(window);
    ui::CloseWindow(window);
    EXPECT_NO_THROW(platform::notify::DrainMainQueue());
    EXPECT_EQ(LogLinesContaining("as ovk_isTaviModeless"), 0u);
}

} // namespace
