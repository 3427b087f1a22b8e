// The window and control glue over the platform's window model: window and control coordinates,
// values, popups, lists and tabs.
#include "FrameworkTest.h"

#include "platform/screen.h"
#include "platform/view.h"
#include "platform/window.h"
#include "runtime/CocoaGlueWindows.h"

#include <gtest/gtest.h>

#include <string>

namespace ui = platform::ui;

// Found by argument lookup, so they live beside the rectangle type.
static bool operator==(const CocoaGlue_Rect& a, const CocoaGlue_Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// GoogleTest prints both sides of a failed EXPECT_EQ through this operator; without it a mismatch
// would show as raw bytes instead of named edges.
static std::ostream& operator<<(std::ostream& out, const CocoaGlue_Rect& r) {
    return out << "{top " << r.top << ", left " << r.left << ", bottom " << r.bottom << ", right " << r.right << "}";
}

namespace {

// Only the pointer type changes and no text is copied, so the result lives as long as the literal
// passed in. The cast relies on both character types being 16-bit units.
const eUniChar16* U(const char16_t* text) {
    return reinterpret_cast<const eUniChar16*>(text);
}

// The conversion to a string copies units up to the first zero, so the buffer must be terminated
// before it gets here.
std::u16string Read(const eUniChar16* text) {
    return reinterpret_cast<const char16_t*>(text);
}

class WindowGlueTest : public FrameworkTest {
protected:
    // A window whose content area is 300 x 200 points (the frame adds the title bar).
    ui::Window* NewTestWindow(double x = 100, double y = 500) {
        return ui::NewWindow(ui::kWindowClassName, {x, y, 300, 200 + ui::kTitleBarHeight}, u"Test");
    }

    // A view added to parent, frame in parent's coordinates (y up).
    static ui::View* Add(ui::View* parent, const char* className, const ui::Rect& frame) {
        // The frame is given before the view has a parent; it takes on its meaning in the parent's
        // coordinates once the view is added.
        ui::View* view = ui::NewView(className, frame);
        ui::AddSubview(parent, view);
        return view;
    }

    static CocoaGlue_Rect WindowRect(ui::Window* window) {
        // Starting from ones rather than zeros makes an all-zero answer proof that the glue wrote
        // the rectangle, which the stale and null handle checks depend on.
        CocoaGlue_Rect rect{1, 1, 1, 1};
        CocoaGlue_GetWindowRect(window, &rect);
        return rect;
    }

    static CocoaGlue_Rect CtrlRect(ui::View* view) {
        CocoaGlue_Rect rect{1, 1, 1, 1};
        CocoaGlue_GetCtrlRect(view, &rect);
        return rect;
    }
};

TEST_F(WindowGlueTest, WindowRectCountsDownFromOneMenuBarAboveTheMenuBarScreen) {
    // Default screen 1440 x 900 with a menu bar of 22: y = 900 + 22 - Cocoa y.
    ui::Window* window = ui::NewWindow(ui::kWindowClassName, {100.7, 500.2, 300, 222}, u"W");
    EXPECT_EQ(WindowRect(window), (CocoaGlue_Rect{199, 100, 421, 400}));
    EXPECT_EQ(CocoaGlue_MenuBarHeight(), 22);
}

TEST_F(WindowGlueTest, MenuBarScreenIsTheFirstHoldingTheOriginNotTheFirstInOrder) {
    // The screen listed first lies left of the origin and is 700 high; the second one holds the
    // point (0, 0). The differing heights reveal which of them the glue measures from.
    ui::SetScreens({{{-1000, 0, 1000, 700}, {-1000, 0, 1000, 700}}, {{0, 0, 1440, 900}, {0, 0, 1440, 878}}});
    ASSERT_NE(CocoaGlue_ScreenWithMenuBar(), nullptr);
    EXPECT_EQ(CocoaGlue_ScreenWithMenuBar()->frame.height, 900);
    ui::Window* window = ui::NewWindow(ui::kWindowClassName, {10, 600, 100, 100}, u"W");
    // The window's top edge is at 600 + 100 = 700 in Cocoa coordinates, so the expected top is
    // 222. Measuring from the 700-high screen would give a different number.
    EXPECT_EQ(WindowRect(window).top, 900 + 22 - 700);
    ASSERT_NE(CocoaGlue_ScreenWithPoint(-500, 100), nullptr);
    EXPECT_EQ(CocoaGlue_ScreenWithPoint(-500, 100)->frame.x, -1000);
    EXPECT_EQ(CocoaGlue_ScreenWithPoint(5000, 100), nullptr);
}

TEST_F(WindowGlueTest, PositionReadAndSetBackLeavesTheWindowWhereItWas) {
    // A height other than the default 22 shows that reading and setting both use the current menu
    // bar height; if only one did, the window would shift by the difference.
    ui::SetMenuBarHeight(25);
    ui::Window* window = NewTestWindow(123, 456);
    const ui::Rect before = ui::WindowFrame(window);
    const CocoaGlue_Rect rect = WindowRect(window);
    CocoaGlue_SetWindowPos(window, rect.top, rect.left);
    EXPECT_EQ(ui::WindowFrame(window), before);

    // Top grows downwards while Cocoa y grows upwards, so adding 40 to top lowers y from 456 to
    // 416. Left runs the same way in both systems: 123 - 20 = 103.
    CocoaGlue_SetWindowPos(window, rect.top + 40, rect.left - 20);
    EXPECT_EQ(ui::WindowFrame(window), (ui::Rect{103, 416, before.width, before.height}));
}

TEST_F(WindowGlueTest, PositionOnNoScreenLeavesTheWindowUnmoved) {
    ui::Window* window = NewTestWindow();
    const ui::Rect before = ui::WindowFrame(window);
    // The pairs are top, left: right of the 1440-wide screen, far below it, and just left of it.
    // In the last case most of the 300-wide window would still be on the screen, yet the move is
    // refused, so overlapping a screen is not enough.
    for (const auto& [top, left] : {std::pair{100, 5000}, std::pair{5000, 100}, std::pair{100, -10}}) {
        CocoaGlue_SetWindowPos(window, top, left);
        EXPECT_EQ(ui::WindowFrame(window), before) << top << ", " << left;
    }
}

TEST_F(WindowGlueTest, WindowSizeKeepsTheTopEdge) {
    ui::Window* window = NewTestWindow();
    const CocoaGlue_Rect before = WindowRect(window);
    // Height comes before width here. As Cocoa frames start at the bottom edge, a changed height
    // has to move the frame's y as well for the top to stay in place.
    CocoaGlue_SetWindowSize(window, 400, 250);
    const CocoaGlue_Rect after = WindowRect(window);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom - after.top, 400);
    EXPECT_EQ(after.right - after.left, 250);
}

TEST_F(WindowGlueTest, TitlesAndStaleHandles) {
    ui::Window* window = NewTestWindow();
    CocoaGlue_SetWindowTitle(window, U(u"Options"));
    // The buffer starts without a terminator, so a correct read proves that the glue writes one.
    // Four units leave room for three characters and the zero, hence "Opt".
    eUniChar16 title[4] = {'x', 'x', 'x', 'x'};
    CocoaGlue_GetWindowTitle(window, title, std::size(title));
    EXPECT_EQ(Read(title), u"Opt");

    ui::CloseWindow(window);
    EXPECT_EQ(WindowRect(window), (CocoaGlue_Rect{0, 0, 0, 0}));
    // No result is compared for these two setters; on a closed window they just have to return
    // without failing.
    CocoaGlue_SetWindowPos(window, 10, 10);
    CocoaGlue_SetWindowTitle(window, U(u"gone"));
    EXPECT_EQ(WindowRect(nullptr), (CocoaGlue_Rect{0, 0, 0, 0}));
}

TEST_F(WindowGlueTest, ControlRectsCountDownFromTheTopOfTheContentArea) {
    ui::Window* window = NewTestWindow();
    ui::View* content = ui::WindowContentView(window);
    ui::View* box = Add(content, ui::kBoxClassName, {20, 20, 200, 150});
    ui::View* button = Add(box, ui::kButtonClassName, {10, 100, 80, 20});

    // The content is 200 high and the box spans y 20 to 170, so its top is 200 - 170 = 30 and its
    // bottom 200 - 20 = 180.
    EXPECT_EQ(CtrlRect(box), (CocoaGlue_Rect{30, 20, 180, 220}));
    // Offsets add up through the parents: the button's y in the content is 20 + 100 = 120 and its
    // upper edge 140, giving top 200 - 140 = 60 and left 20 + 10 = 30.
    EXPECT_EQ(CtrlRect(button), (CocoaGlue_Rect{60, 30, 80, 110}));
    EXPECT_EQ(CocoaGlue_GetDistanceToTopOfWindow(button), 60 + int(ui::kTitleBarHeight));
    EXPECT_EQ(CtrlRect(nullptr), (CocoaGlue_Rect{0, 0, 0, 0}));
}

TEST_F(WindowGlueTest, ControlSizeAndPosition) {
    ui::Window* window = NewTestWindow();
    ui::View* button = Add(ui::WindowContentView(window), ui::kButtonClassName, {10, 100, 80, 20});

    // Height again precedes width. The button's top was 200 - 120 = 80, and with height 30 the
    // bottom moves to 110.
    CocoaGlue_SetCtrlSize(button, 30, 120);
    EXPECT_EQ(CtrlRect(button), (CocoaGlue_Rect{80, 10, 110, 130})) << "the top edge stays";

    CocoaGlue_SetCtrlPos(button, 40, 50, false);
    EXPECT_EQ(CtrlRect(button), (CocoaGlue_Rect{40, 50, 70, 170}));

    // With the last argument true, a new left edge resizes instead of moving: left goes from 50 to
    // 70 while right stays at 170, so the width shrinks from 120 to 100.
    CocoaGlue_SetCtrlPos(button, 40, 70, true);
    EXPECT_EQ(CtrlRect(button), (CocoaGlue_Rect{40, 70, 70, 170})) << "the right edge stays";
}

TEST_F(WindowGlueTest, ControlsAreFoundByClassDepthFirst) {
    ui::Window* window = NewTestWindow();
    ui::View* content = ui::WindowContentView(window);
    ui::View* box = Add(content, ui::kBoxClassName, {0, 0, 100, 100});
    ui::View* inner = Add(box, ui::kTextFieldClassName, {0, 0, 10, 10});
    ui::View* later = Add(content, ui::kTextFieldClassName, {0, 0, 10, 10});
    ui::View* popup = Add(content, ui::kPopUpButtonClassName, {0, 0, 10, 10});

    // The box was added before the second text field, and its children are searched before its
    // siblings, so the nested field wins over the one directly in the content.
    EXPECT_EQ(CocoaGlue_FindControlByClassName(content, 0, ui::kTextFieldClassName), inner);
    EXPECT_EQ(CocoaGlue_GetContainerCtrl(window, 0, ui::kTextFieldClassName), inner);
    EXPECT_EQ(CocoaGlue_FindControlByClassName(content, 0, ui::kButtonClassName), popup) << "a popup is a button";
    EXPECT_EQ(CocoaGlue_FindControlByClassName(content, 0, ui::kTabViewClassName), nullptr);
    EXPECT_EQ(CocoaGlue_GetEnclosingCtrl(inner, ui::kBoxClassName), box);
    // The search upwards begins with the view itself, so a box is its own enclosing box.
    EXPECT_EQ(CocoaGlue_GetEnclosingCtrl(box, ui::kBoxClassName), box);
    EXPECT_EQ(CocoaGlue_GetEnclosingCtrl(later, ui::kBoxClassName), nullptr);
}

TEST_F(WindowGlueTest, ControlValuesWithTheMixedStateOfButtons) {
    ui::Window* window = NewTestWindow();
    ui::View* content = ui::WindowContentView(window);
    struct Row {
        const char* className;
        int written;
        int stored; // what the platform then holds
        int read;   // what the glue then answers
    };
    // Writing 2 to a button stores -1 and reads back as 2. The pop-up row shows that this mapping
    // leaves pop-ups out, although the class search counts them as buttons: there -1 stays -1 both
    // ways.
    const Row rows[] = {
        {ui::kButtonClassName, 2, -1, 2}, // a check box set to mixed
        {ui::kButtonClassName, 1, 1, 1},
        {ui::kTextFieldClassName, 2, 2, 2}, // 2 is no state for a text field
        {ui::kPopUpButtonClassName, -1, -1, -1},
    };
    for (const Row& row : rows) {
        ui::View* view = Add(content, row.className, {0, 0, 10, 10});
        CocoaGlue_SetCtrlValue(view, row.written);
        EXPECT_EQ(ui::ControlIntValue(view), row.stored) << row.className << " " << row.written;
        EXPECT_EQ(CocoaGlue_GetCtrlValue(view), row.read) << row.className << " " << row.written;
    }
}

TEST_F(WindowGlueTest, FontsWidthsAndTheEscapeKey) {
    ui::Window* window = NewTestWindow();
    ui::View* button = Add(ui::WindowContentView(window), ui::kButtonClassName, {0, 0, 10, 10});
    ui::View* field = Add(ui::WindowContentView(window), ui::kTextFieldClassName, {0, 0, 10, 10});

    CocoaGlue_SetCtrlFont(button, U(u"Serif"), 11);
    EXPECT_EQ(ui::ViewFontName(button), u"Serif");
    // The width depends on the font set just before: three characters at size 11 measure 16.5, and
    // the fraction is dropped.
    EXPECT_EQ(CocoaGlue_GetCtrlStringWidth(button, U(u"abc")), 16) << "16.5 cut to whole points";

    CocoaGlue_SetEscapeKeyFor(button);
    // A text field takes no key equivalent, so this call has to leave it empty.
    CocoaGlue_SetEscapeKeyFor(field);
    EXPECT_EQ(ui::ViewKeyEquivalent(button), u"\x1B");
    EXPECT_EQ(ui::ViewKeyEquivalent(field), u"");
}

TEST_F(WindowGlueTest, PopupEntriesSeparatorsAndTitle) {
    ui::Window* window = NewTestWindow();
    ui::View* popup = Add(ui::WindowContentView(window), ui::kPopUpButtonClassName, {0, 0, 10, 10});

    CocoaGlue_PopopItemInsert(popup, 0, U(u"One"));
    // A lone "-" becomes a separator, which still takes up an index and is included in the count.
    CocoaGlue_PopopItemInsert(popup, 1, U(u"-"));
    CocoaGlue_PopopItemInsert(popup, 2, U(u"Three"));
    EXPECT_EQ(CocoaGlue_PopupItemCount(popup), 3);
    EXPECT_TRUE(ui::PopupItemIsSeparator(popup, 1));

    CocoaGlue_PopupItemSetSelectedItem(popup, 2);
    // A deliberately wrong title shows that the following insert refreshes it. Inserting at the
    // front also shifts the selected entry from index 2 to 3.
    ui::SetViewTitle(popup, u"Stale");
    CocoaGlue_PopopItemInsert(popup, 0, U(u"Zero"));
    EXPECT_EQ(CocoaGlue_PopupItemSelectedItem(popup), 3);
    EXPECT_EQ(ui::ViewTitle(popup), u"Three") << "the shown title follows the selected entry";

    CocoaGlue_PopopItemSetText(popup, 3, U(u"Drei"));
    CocoaGlue_PopupSetTitleToSelected(popup);
    EXPECT_EQ(ui::ViewTitle(popup), u"Drei");

    eUniChar16 text[16] = {'k', 0};
    CocoaGlue_PopopItemText(popup, 9, text, std::size(text));
    EXPECT_EQ(Read(text), u"k") << "a missing entry leaves the buffer";
    CocoaGlue_PopopItemText(popup, 0, text, 1);
    EXPECT_EQ(Read(text), u"") << "a buffer of one unit holds the terminator only";

    CocoaGlue_PopopItemEnable(popup, 0, false);
    EXPECT_FALSE(ui::PopupItemEnabled(popup, 0));
    CocoaGlue_PopopItemDelete(popup, 0);
    EXPECT_EQ(CocoaGlue_PopupItemCount(popup), 3);
    CocoaGlue_PopupItemClear(popup);
    EXPECT_EQ(CocoaGlue_PopupItemCount(popup), 0);
}

TEST_F(WindowGlueTest, ListRowsAndSelection) {
    ui::Window* window = NewTestWindow();
    ui::View* list = Add(ui::WindowContentView(window), ui::kListClassName, {0, 0, 10, 10});
    ui::View* field = Add(ui::WindowContentView(window), ui::kTextFieldClassName, {0, 0, 10, 10});
    // Needed for the extending selections below, which expect three rows to be selected at once.
    ui::SetListAllowsMultipleSelection(list, true);

    EXPECT_TRUE(IsFXList(list));
    EXPECT_FALSE(IsFXList(field));
    EXPECT_EQ(CocoaGlue_ListItemAdd(field, U(u"x")), -1);
    EXPECT_EQ(CocoaGlue_ListItemFirstSelected(list), -1) << "no selection";
    for (const char16_t* row : {u"a", u"b", u"c", u"d"})
        CocoaGlue_ListItemAdd(list, U(row));
    EXPECT_EQ(CocoaGlue_ListItemCount(list), 4);

    // The flags are select and extend. Rows are picked in the order 2, 3, 1, so the expected first
    // selected row of 1 means the lowest index, not the earliest pick.
    CocoaGlue_ListItemSelect(list, 2, true, false);
    CocoaGlue_ListItemSelect(list, 3, true, true);
    CocoaGlue_ListItemSelect(list, 1, true, true);
    EXPECT_EQ(CocoaGlue_ListItemCountSelected(list), 3);
    EXPECT_EQ(CocoaGlue_ListItemFirstSelected(list), 1);
    CocoaGlue_ListItemSelect(list, 0, true, false);
    EXPECT_EQ(CocoaGlue_ListItemCountSelected(list), 1) << "without extend only the new row stays";
    CocoaGlue_ListItemSelect(list, 0, false, false);
    EXPECT_FALSE(CocoaGlue_ListItemIsSelected(list, 0));

    CocoaGlue_ListSelectAll(list, true);
    // Deleting "a" moves the others up, so row 0 is now the former "b" and three rows remain.
    CocoaGlue_ListItemDelete(list, 0);
    CocoaGlue_ListItemSetText(list, 0, U(u"B"));
    eUniChar16 text[8];
    CocoaGlue_ListItemGetText(list, 0, text, std::size(text));
    EXPECT_EQ(Read(text), u"B");
    // Unlike the pop-up text call, which leaves the buffer alone for a missing entry, the list
    // call overwrites the earlier "B" with an empty string.
    CocoaGlue_ListItemGetText(list, 7, text, std::size(text));
    EXPECT_EQ(Read(text), u"") << "a missing row reads empty";

    // Selecting without extend drops the select-all from above, leaving row 2 as the only selected
    // row for autoscroll to bring into view.
    CocoaGlue_ListItemSelect(list, 2, true, false);
    CocoaGlue_ListAutoscroll(list);
    EXPECT_EQ(ui::ListScrolledRow(list), 2);
    CocoaGlue_ListClear(list);
    EXPECT_EQ(CocoaGlue_ListItemCount(list), 0);
}

TEST_F(WindowGlueTest, TabsOfTabViewsOnly) {
    ui::Window* window = NewTestWindow();
    ui::View* tabs = Add(ui::WindowContentView(window), ui::kTabViewClassName, {0, 0, 10, 10});
    ui::View* box = Add(ui::WindowContentView(window), ui::kBoxClassName, {0, 0, 10, 10});
    ui::TabAdd(tabs, u"One");
    ui::TabAdd(tabs, u"Two");

    CocoaGlue_TabSetCurrTab(tabs, 1);
    EXPECT_EQ(CocoaGlue_TabGetCurrTab(tabs), 1);
    // A negative index is ignored, so the second tab stays current. The -1 read from the box below
    // instead means that the view has no tabs at all.
    CocoaGlue_TabSetCurrTab(tabs, -1);
    EXPECT_EQ(CocoaGlue_TabGetCurrTab(tabs), 1);
    EXPECT_EQ(CocoaGlue_TabGetCurrTab(box), -1);
}

} // namespace
