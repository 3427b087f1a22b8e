// The window model: windows and their order, key and main state, the replaceable main-window
// test, properties and classes supplied by name, associated objects, deactivation, screens.
#include "platform/notifications.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/screen.h"
#include "platform/view.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace ui = platform::ui;
namespace runtime = platform::runtime;

// Key and main window, class methods and screens are state of the whole process. Several tests
// here replace or supply methods, so the reset after each test matters as much as the one before
// it.
class WindowModelTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ResetAllForTesting(); }
    void TearDown() override { platform::ResetAllForTesting(); }

    // The title is widened char by char, which is right for ASCII titles only. The frame is 222
    // high, which leaves a content height of 200.
    static ui::Window* Open(const char* title, const char* className = "NSWindow") {
        return ui::NewWindow(className, {100, 100, 300, 222}, std::u16string(title, title + std::strlen(title)));
    }
};

TEST_F(WindowModelTest, NewWindowIsHiddenWithContentViewOfContentSize) {
    ui::Window* window = Open("A");
    EXPECT_FALSE(ui::WindowVisible(window));
    // The title bar takes 22 of the height, 222 - 22 = 200, and the origin stays the same.
    EXPECT_EQ(ui::WindowContentRect(window), (ui::Rect{100, 100, 300, 200}));
    EXPECT_EQ(ui::ViewFrame(ui::WindowContentView(window)), (ui::Rect{0, 0, 300, 200}));
    EXPECT_EQ(ui::ViewWindow(ui::WindowContentView(window)), window);
    // The content view follows a change of the frame: 72 - 22 = 50. Its own origin stays at 0,0
    // because it is relative to the window.
    ui::SetWindowFrame(window, {0, 0, 50, 72});
    EXPECT_EQ(ui::ViewFrame(ui::WindowContentView(window)), (ui::Rect{0, 0, 50, 50}));
}

TEST_F(WindowModelTest, OrderKeyAndMain) {
    ui::Window* a = Open("A");
    ui::Window* b = Open("B");
    ui::MakeKeyAndOrderFront(a);
    ui::MakeKeyAndOrderFront(b);
    // The list runs from front to back, so the window ordered front last comes first.
    EXPECT_EQ(ui::Windows(), (std::vector<ui::Window*>{b, a}));
    EXPECT_EQ(ui::KeyWindow(), b);
    EXPECT_EQ(ui::MainWindow(), b);

    ui::OrderOut(b);
    // Hiding the key window leaves no key and no main window; neither role passes to the window
    // that is still visible.
    EXPECT_EQ(ui::KeyWindow(), nullptr);
    EXPECT_EQ(ui::MainWindow(), nullptr);
    EXPECT_EQ(ui::Windows(), (std::vector<ui::Window*>{a, b})); // hidden windows after the visible ones

    // Being key and being main are decided separately, so a window barred from main can still
    // become key.
    ui::SetWindowAllowsMain(a, false);
    ui::MakeKeyAndOrderFront(a);
    EXPECT_EQ(ui::KeyWindow(), a);
    EXPECT_EQ(ui::MainWindow(), nullptr);
}

TEST_F(WindowModelTest, BecomingKeyPostsOnceOnTheMainQueue) {
    std::vector<void*> seen;
    platform::notify::AddObserver(platform::notify::kWindowDidBecomeKey,
                                  [&seen](const platform::notify::Notification& n) { seen.push_back(n.object); });
    ui::Window* a = Open("A");
    ui::MakeKeyAndOrderFront(a);
    ui::MakeKeyAndOrderFront(a); // already key: nothing new
    EXPECT_TRUE(seen.empty());   // delivered only when the main queue is drained
    platform::notify::DrainMainQueue();
    // Two calls but one entry, because only the change to key posts. The notification carries its
    // object untyped, hence the comparison of void pointers.
    EXPECT_EQ(seen, (std::vector<void*>{a}));
}

TEST_F(WindowModelTest, ClosingFreesTheWindowItsViewsAndAssociations) {
    ui::Window* window = Open("A");
    ui::View* button = ui::NewView(ui::kButtonClassName, {0, 0, 10, 10});
    ui::AddSubview(ui::WindowContentView(window), button);
    // Associations are looked up by the object's address, so they have to go with the window;
    // otherwise a later window at the same address would inherit them.
    runtime::SetAssociatedObject(window, "mark", 7);
    ui::MakeKeyAndOrderFront(window);

    ui::CloseWindow(window);
    EXPECT_FALSE(ui::WindowExists(window));
    EXPECT_FALSE(ui::ViewExists(button));
    EXPECT_EQ(ui::KeyWindow(), nullptr);
    EXPECT_FALSE(runtime::AssociatedObject(window, "mark").has_value());
    ui::CloseWindow(window); // a window that is gone: nothing
}

TEST_F(WindowModelTest, HandlesThatOutlivedTheirWindowAreNeverLookedThrough) {
    ui::Window* window = Open("A");
    ui::View* field = ui::NewView(ui::kTextFieldClassName, {0, 0, 10, 10});
    ui::AddSubview(ui::WindowContentView(window), field);
    // The property is supplied first, so the calls below are answered by the check of the handle
    // and do not raise for a missing method.
    ui::SupplyWindowBoolProperty("mark");
    ui::CloseWindow(window);
    // The address of a local char is certain not to be a window. The functions may only compare
    // such a handle with the windows they know, since reading a window through it would run past
    // the char.
    char notAWindow = 0;
    for (ui::Window* stale : {window, reinterpret_cast<ui::Window*>(&notAWindow)}) {
        ui::SetWindowTitle(stale, u"B");
        ui::MakeKeyAndOrderFront(stale);
        ui::SetWindowBoolProperty(stale, "mark", true);
        // Every question about a stale handle gets the empty answer of its type: empty text, null
        // or false.
        EXPECT_EQ(ui::WindowTitle(stale), u"");
        EXPECT_EQ(ui::WindowContentView(stale), nullptr);
        EXPECT_FALSE(ui::WindowCanBecomeMain(stale));
        EXPECT_FALSE(ui::WindowBoolProperty(stale, "mark"));
    }
    EXPECT_EQ(ui::KeyWindow(), nullptr);
    // The field went with its window. The setters do nothing, so the 3 is not kept and 0 is read
    // back.
    ui::SetViewTitle(field, u"x");
    ui::SetControlIntValue(field, 3);
    EXPECT_EQ(ui::ControlIntValue(field), 0);
    EXPECT_EQ(ui::ViewWindow(field), nullptr);
    EXPECT_EQ(ui::ViewClassName(field), "");
}

// A replacement of the main-window test, as another component installs one: windows carrying the
// association "never main" answer NO, the others what the kept test answers.
runtime::Implementation gKept = nullptr;
// Takes the receiver and the selector like the method it replaces, because it is called through
// the same function type.
bool ReplacementCanBecomeMain(ui::Window* self, const char* selector) {
    // The kept implementation is asked first and its NO is final. gKept must be set before any
    // window is asked through this function, or the call would go through null.
    if (!runtime::ImplementationAs<ui::WindowBoolMethod>(gKept)(self, selector)) return false;
    // Only the presence of the association counts; its value is not looked at.
    return !runtime::AssociatedObject(self, "never main").has_value();
}

TEST_F(WindowModelTest, ReplacedMainWindowTestAnswersForSubclassesToo) {
    runtime::Class* windowClass = runtime::ClassNamed(ui::kWindowClassName);
    // The replacement goes into the base class, and the call hands back the implementation it
    // displaced, which the replacement needs for its own answer.
    gKept = runtime::SetMethodImplementation(windowClass, ui::kCanBecomeMainSelector,
                                             runtime::AsImplementation(&ReplacementCanBecomeMain));
    ASSERT_NE(gKept, nullptr);

    ui::Window* dialog = Open("Dialog", "EDLGWindow");
    ui::Window* plain = Open("Plain");
    runtime::SetAssociatedObject(dialog, "never main", true);
    // The dialog's class is a direct subclass of the window class and has no test of its own here,
    // so it inherits the replacement.
    EXPECT_EQ(runtime::ClassName(runtime::Superclass(ui::WindowClass(dialog))), ui::kWindowClassName);
    EXPECT_FALSE(ui::WindowCanBecomeMain(dialog));
    EXPECT_TRUE(ui::WindowCanBecomeMain(plain));
    ui::SetWindowAllowsMain(plain, false); // the kept test says no: so does the replacement
    EXPECT_FALSE(ui::WindowCanBecomeMain(plain));

    // Ordering the dialog front asks the replaced method too, so the dialog may become key but not
    // main.
    ui::MakeKeyAndOrderFront(dialog);
    EXPECT_EQ(ui::MainWindow(), nullptr);

    // Putting the kept implementation back returns the replacement, which shows it was still the
    // one installed.
    EXPECT_EQ(runtime::SetMethodImplementation(windowClass, ui::kCanBecomeMainSelector, gKept),
              runtime::AsImplementation(&ReplacementCanBecomeMain));
    // The dialog still carries its association, but the built-in test does not look at it.
    EXPECT_TRUE(ui::WindowCanBecomeMain(dialog));
}

TEST_F(WindowModelTest, ResetRestoresTheBuiltInMethods) {
    runtime::Class* windowClass = runtime::ClassNamed(ui::kWindowClassName);
    const auto original = runtime::MethodImplementation(windowClass, ui::kCanBecomeMainSelector);
    // gKept is not set in this test, so no window may be asked about main while the replacement is
    // installed.
    runtime::SetMethodImplementation(windowClass, ui::kCanBecomeMainSelector,
                                     runtime::AsImplementation(&ReplacementCanBecomeMain));
    platform::ResetAllForTesting();
    // The class is looked up by name again, so the test does not rely on the pointer from before
    // the reset.
    EXPECT_EQ(runtime::MethodImplementation(runtime::ClassNamed(ui::kWindowClassName), ui::kCanBecomeMainSelector),
              original);
}

TEST_F(WindowModelTest, MissingMethodsRaiseTheSystemException) {
    runtime::Class* windowClass = runtime::ClassNamed(ui::kWindowClassName);
    // Only an existing method can be replaced: for an unknown selector the answer is null, and
    // nothing is added.
    EXPECT_EQ(runtime::SetMethodImplementation(windowClass, "noSuchMethod",
                                               runtime::AsImplementation(&ReplacementCanBecomeMain)),
              nullptr);
    ui::Window* window = Open("A");
    try {
        // The setter's selector is built as "set", the property name unchanged and a colon, so the
        // c stays lower case in the expected reason. Without SupplyWindowBoolProperty no class has
        // that method.
        ui::SetWindowBoolProperty(window, "canBecomeMainWindow_6_10", true);
        FAIL() << "no exception";
    } catch (const runtime::Exception& exception) {
        EXPECT_EQ(exception.Name(), "NSInvalidArgumentException");
        EXPECT_NE(exception.Reason().find("setcanBecomeMainWindow_6_10:"), std::string::npos);
    }
    EXPECT_THROW(ui::WindowBoolProperty(window, "canBecomeMainWindow_6_10"), runtime::Exception);
}

TEST_F(WindowModelTest, SuppliedPropertyIsKeptPerWindow) {
    ui::SupplyWindowBoolProperty("canBecomeMainWindow_6_10");
    // The property was supplied to the base class, so a window of a subclass has it as well. It
    // reads as false until it is set, and each window has its own value.
    ui::Window* a = Open("A", "EDLGWindow");
    ui::Window* b = Open("B");
    EXPECT_FALSE(ui::WindowBoolProperty(a, "canBecomeMainWindow_6_10"));
    ui::SetWindowBoolProperty(a, "canBecomeMainWindow_6_10", true);
    EXPECT_TRUE(ui::WindowBoolProperty(a, "canBecomeMainWindow_6_10"));
    EXPECT_FALSE(ui::WindowBoolProperty(b, "canBecomeMainWindow_6_10"));
}

TEST_F(WindowModelTest, SuppliedHandlerClassRecordsTheWindowsHandedToIt) {
    const char* name = "TaviModelessNotificationHandler_6_10";
    EXPECT_EQ(runtime::ClassNamed(name), nullptr);
    ui::SupplyWindowHandlerClass(name, "addToHandlers:");
    runtime::Class* handler = runtime::ClassNamed(name);
    ASSERT_NE(handler, nullptr);
    ui::Window* window = Open("A");
    // The method is a class method, so the class itself is passed as the receiver. The
    // implementation is stored untyped and has to be cast back to its exact function type before
    // the call.
    runtime::ImplementationAs<ui::WindowClassMethod>(runtime::RequireMethod(handler, "addToHandlers:"))(
        handler, "addToHandlers:", window);
    EXPECT_EQ(ui::WindowsHandedTo(name), (std::vector<const ui::Window*>{window}));
    // After removal the name is unknown again, as it was before the class was supplied.
    runtime::RemoveClass(name);
    EXPECT_EQ(runtime::ClassNamed(name), nullptr);
}

TEST_F(WindowModelTest, ApplicationAssociationsAndClassMethods) {
    const void* app = runtime::Application();
    EXPECT_FALSE(runtime::AssociatedObject(app, "canBecomeMainWindow").has_value());
    // The value is built as a u16string on purpose: any_cast needs the exact stored type, and a
    // bare literal would be stored as a pointer.
    runtime::SetAssociatedObject(app, "canBecomeMainWindow", std::u16string(u"Yes"));
    EXPECT_EQ(std::any_cast<std::u16string>(runtime::AssociatedObject(app, "canBecomeMainWindow")), u"Yes");
    // Storing an empty any removes the association; it does not leave an empty value behind.
    runtime::SetAssociatedObject(app, "canBecomeMainWindow", std::any());
    EXPECT_FALSE(runtime::AssociatedObject(app, "canBecomeMainWindow").has_value());

    runtime::Class* cls = runtime::DefineClass("Handler", nullptr);
    EXPECT_TRUE(runtime::AddMethod(cls, "run", runtime::AsImplementation(&ReplacementCanBecomeMain)));
    // AddMethod does not overwrite, so a second method with the same selector is refused. Defining
    // a class again is no error and returns the existing one. The function serves only as a
    // pointer here and is not called.
    EXPECT_FALSE(runtime::AddMethod(cls, "run", runtime::AsImplementation(&ReplacementCanBecomeMain)));
    EXPECT_EQ(runtime::DefineClass("Handler", nullptr), cls);
}

TEST_F(WindowModelTest, DeactivationHidesOnlyWindowsThatHideOnDeactivate) {
    ui::Window* palette = Open("Palette");
    ui::Window* document = Open("Document");
    ui::SetWindowHidesOnDeactivate(palette, true);
    ui::OrderFront(palette);
    ui::OrderFront(document);
    ui::SetApplicationActive(false);
    EXPECT_FALSE(ui::WindowVisible(palette));
    EXPECT_TRUE(ui::WindowVisible(document));
    ui::SetApplicationActive(true);
    // Activation shows the palette again, because deactivation had hidden it.
    EXPECT_TRUE(ui::WindowVisible(palette));
}

TEST_F(WindowModelTest, ScreenWithPointCountsLeftAndBottomEdgesOnly) {
    // Two screens side by side, each given by two rectangles. The first screen's second rectangle
    // is only 80 high, yet the point 99,99 must be found on it, so the first rectangle decides.
    ui::SetScreens({{{0, 0, 100, 100}, {0, 0, 100, 80}}, {{100, 0, 50, 50}, {100, 0, 50, 50}}});
    // The point 100,0 lies on the shared edge and belongs to the second screen, whose left edge it
    // is. The points 100,50 and 0,100 lie on top edges and belong to no screen.
    struct Case {
        ui::Point point;
        int screen; // index, -1 none
    } cases[] = {{{0, 0}, 0}, {{99, 99}, 0}, {{100, 0}, 1}, {{100, 50}, -1}, {{-1, 10}, -1}, {{0, 100}, -1}};
    const auto screens = ui::Screens();
    for (const auto& c : cases) {
        const ui::Screen* found = ui::ScreenWithPoint(c.point);
        if (c.screen < 0) {
            EXPECT_EQ(found, nullptr) << c.point.x << "," << c.point.y;
        } else {
            // An assertion and not an expectation, since the next line dereferences the result.
            ASSERT_NE(found, nullptr) << c.point.x << "," << c.point.y;
            EXPECT_EQ(*found, screens[c.screen]);
        }
    }
    // An empty list is refused and the two screens stay; only the reset goes back to the single
    // default screen.
    ui::SetScreens({});
    EXPECT_EQ(ui::Screens().size(), 2u);
    platform::ResetAllForTesting();
    EXPECT_EQ(ui::Screens().size(), 1u);
    EXPECT_EQ(ui::MenuBarHeight(), 22);
}

} // namespace
