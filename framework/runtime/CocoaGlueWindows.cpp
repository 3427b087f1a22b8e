/*
 * Lets callers work on the platform's windows, controls, popups, lists and tabs through plain
 * functions. Apart from the two handle casts, a window or view handle is checked for being live,
 * and where needed for its class, before the platform uses it; a handle that fails makes the call
 * do nothing or give a neutral answer such as 0, -1 or null. Positions are converted between the
 * platform's y, which grows upward, and the callers' top and left, which count downward. Text
 * passes through the conversion helpers of CocoaGlue.cpp. No state is held here, so the calls need
 * no set order.
 */
#include "runtime/CocoaGlueWindows.h"

#include "platform/log.h"
#include "platform/screen.h"
#include "platform/view.h"
#include "platform/window.h"
#include "runtime/CocoaGlue.h"

#include <string>
#include <string_view>

namespace ui = platform::ui;

// Stops the build if the class name given to callers and the platform's own name for it ever
// differ.
static_assert(std::string_view(kCocoaGlueBoxClassName) == ui::kBoxClassName);

namespace {

// A handle that is not a live window or view counts as none: the glue never looks through a stale
// pointer.
ui::Window* LiveWindow(ui::Window* window) {
    return ui::WindowExists(window) ? window : nullptr;
}

ui::View* LiveView(ui::View* view) {
    return ui::ViewExists(view) ? view : nullptr;
}

ui::View* LiveViewOf(ui::View* view, const char* className) {
    view = LiveView(view);
    // The live check has to come first, because the class test looks at the view itself.
    return view && ui::ViewIsKindOf(view, className) ? view : nullptr;
}

ui::View* LiveList(ui::View* view) {
    return LiveViewOf(view, ui::kListClassName);
}

ui::View* LivePopup(ui::View* view) {
    return LiveViewOf(view, ui::kPopUpButtonClassName);
}

// A push button, check box or radio button: the views whose value is a state that may be mixed. A
// popup is a button too, but its -1 means "no entry selected".
bool IsStateButton(const ui::View* view) {
    return ui::ViewIsKindOf(view, ui::kButtonClassName) && !ui::ViewIsKindOf(view, ui::kPopUpButtonClassName);
}

std::u16string Text(const eUniChar16* text) {
    return CocoaGlue_GetStringFromUTF16(text);
}

void CopyOut(const std::u16string& text, eUniChar16* out, uint64_t size) {
    CocoaGlue_GetUTF16FromString(text, out, size);
}

// The line window coordinates count y from: one menu-bar height above the top of the menu-bar
// screen, in screen coordinates (y up).
double WindowCoordinateBase() {
    // With a screen top of 900 and a menu bar of 24 the base is 924. If no screen is found, the
    // top counts as 0.
    const ui::Screen* screen = CocoaGlue_ScreenWithMenuBar();
    const double top = screen ? screen->frame.Top() : 0;
    return top + CocoaGlue_MenuBarHeight();
}

int32_t Whole(double value) {
    // The cast drops the fraction toward zero: 10.9 gives 10 and -0.5 gives 0.
    return static_cast<int32_t>(value);
}

// The height of the content area that control coordinates count y down from; a view outside any
// window counts from its own top.
double ContentHeight(const ui::View* view) {
    const ui::Window* window = ui::ViewWindow(view);
    return window ? ui::WindowContentRect(window).height : ui::ViewFrameInWindow(view).Top();
}

} // namespace

// Screens, windows and the log.

const ui::Screen* CocoaGlue_ScreenWithPoint(double x, double y) {
    return ui::ScreenWithPoint({x, y});
}

const ui::Screen* CocoaGlue_ScreenWithMenuBar() {
    // The screen with the menu bar has its lower left corner at the origin of screen coordinates,
    // so the point (0, 0) finds it.
    return CocoaGlue_ScreenWithPoint(0, 0);
}

int CocoaGlue_MenuBarHeight() {
    return static_cast<int>(ui::MenuBarHeight());
}

// The rect is zeroed before the handle is checked, so a dead window answers all zeros and not the
// caller's old values.
void CocoaGlue_GetWindowRect(ui::Window* window, CocoaGlue_Rect* rect) {
    if (!rect) return;
    *rect = {};
    window = LiveWindow(window);
    if (!window) return;
    const ui::Rect frame = ui::WindowFrame(window);
    // Subtracting from the base turns y around. With base 924, a frame at y 500 with height 300
    // has its upper edge at 800, which gives top 124 and bottom 424.
    const double base = WindowCoordinateBase();
    *rect = {Whole(base - frame.Top()), Whole(frame.x), Whole(base - frame.y), Whole(frame.Right())};
}

// Takes the same top and left that CocoaGlue_GetWindowRect answers, so a stored position can be
// handed back. The size is kept.
void CocoaGlue_SetWindowPos(ui::Window* window, int top, int left) {
    window = LiveWindow(window);
    if (!window) return;
    const ui::Point corner{double(left), WindowCoordinateBase() - top};
    // A position stored on a screen that is gone leaves the window where it is.
    if (!CocoaGlue_ScreenWithPoint(corner.x, corner.y)) return;
    ui::Rect frame = ui::WindowFrame(window);
    frame.x = corner.x;
    // The frame's y is its lower edge, so the height comes off the corner: base 924 and top 124
    // put the corner at 800, and a height of 300 gives y 500.
    frame.y = corner.y - frame.height;
    ui::SetWindowFrame(window, frame);
}

void CocoaGlue_SetWindowSize(ui::Window* window, int height, int width) {
    window = LiveWindow(window);
    if (!window) return;
    const ui::Rect old = ui::WindowFrame(window);
    // The upper edge stays put and the lower one moves. A frame at y 500 with height 300, set to
    // height 200, gets y 800 - 200 = 600.
    ui::SetWindowFrame(window, {old.x, old.Top() - height, double(width), double(height)});
}

void CocoaGlue_GetWindowTitle(ui::Window* window, eUniChar16* out, uint64_t size) {
    window = LiveWindow(window);
    // For a dead window out keeps its old content, unlike CocoaGlue_ListItemGetText, which empties
    // it first.
    if (!window || !out || size == 0) return;
    CopyOut(ui::WindowTitle(window), out, size);
}

void CocoaGlue_SetWindowTitle(ui::Window* window, const eUniChar16* title) {
    window = LiveWindow(window);
    // A null title arrives here as an empty string and clears the title.
    if (window) ui::SetWindowTitle(window, Text(title));
}

void CocoaGlue_SetWindowFocus(ui::Window* window) {
    window = LiveWindow(window);
    if (window) ui::MakeKeyAndOrderFront(window);
}

ui::Window* CocoaGlue_GetNSWindowFromDlg(OpaqueCocoaWindow* dialog) {
    // The dialog handle is the window pointer under another type. Nothing is checked here; the
    // functions that take the result do that.
    return reinterpret_cast<ui::Window*>(dialog);
}

ui::View* CocoaGlue_GetControlFromFXCNTL(void* control) {
    return static_cast<ui::View*>(control);
}

void CocoaGlue_LogMessage(const char* text) {
    if (text) platform::Log(text);
}

void dumpInfo() {}

// Controls.

void CocoaGlue_GetCtrlRect(ui::View* view, CocoaGlue_Rect* rect) {
    if (!rect) return;
    *rect = {};
    view = LiveView(view);
    if (!view) return;
    const ui::Rect frame = ui::ViewFrameInWindow(view);
    // With a content height of 400, a view at y 350 with height 20 gets top 30 and bottom 50. A
    // view outside any window gets top 0, and its own height as bottom.
    const double height = ContentHeight(view);
    *rect = {Whole(height - frame.Top()), Whole(frame.x), Whole(height - frame.y), Whole(frame.Right())};
}

void CocoaGlue_SetCtrlSize(ui::View* view, int height, int width) {
    view = LiveView(view);
    if (!view) return;
    // Reads and writes the view's own frame, not the one relative to the window, as only the size
    // and the lower edge change.
    const ui::Rect old = ui::ViewFrame(view);
    ui::SetViewFrame(view, {old.x, old.Top() - height, double(width), double(height)});
}

void CocoaGlue_SetCtrlPos(ui::View* view, int top, int left, bool keepRightEdge) {
    view = LiveView(view);
    if (!view) return;
    ui::Rect frame = ui::ViewFrameInWindow(view);
    // Must run before x is overwritten, since it needs the old left edge. A view at x 100 with
    // width 80 moved to 120 becomes 60 wide, and its right edge stays at 180.
    if (keepRightEdge) frame.width -= left - frame.x;
    frame.x = left;
    // Reverses CocoaGlue_GetCtrlRect: content height 400, top 30 and height 20 give y 350.
    frame.y = ContentHeight(view) - top - frame.height;
    ui::SetViewFrameInWindow(view, frame);
}

int CocoaGlue_GetDistanceToTopOfWindow(ui::View* view) {
    view = LiveView(view);
    const ui::Window* window = view ? ui::ViewWindow(view) : nullptr;
    if (!window) return 0;
    // Adding the content area's y brings the view's upper edge into screen coordinates, where the
    // window frame is measured. The distance therefore includes the title bar.
    const double viewTop = ui::WindowContentRect(window).y + ui::ViewFrameInWindow(view).Top();
    return Whole(ui::WindowFrame(window).Top() - viewTop);
}

ui::View* CocoaGlue_GetEnclosingCtrl(ui::View* view, const char* className) {
    if (!className) return nullptr;
    // The search starts at the view itself, so a view that already has the class is its own
    // answer.
    for (view = LiveView(view); view; view = ui::Superview(view)) {
        if (ui::ViewIsKindOf(view, className)) return view;
    }
    return nullptr;
}

ui::View* CocoaGlue_GetContainerCtrl(ui::Window* window, int unused, const char* className) {
    window = LiveWindow(window);
    // The content view is only the starting point: its descendants are tested, not the view
    // itself.
    return window ? CocoaGlue_FindControlByClassName(ui::WindowContentView(window), unused, className) : nullptr;
}

ui::View* CocoaGlue_FindControlByClassName(ui::View* view, int unused, const char* className) {
    view = LiveView(view);
    if (!view || !className) return nullptr;
    // Each subview is followed by its whole subtree before the next sibling, so a deep match under
    // the first subview wins over a direct match later on. The unused argument is merely passed
    // along.
    for (ui::View* subview : ui::Subviews(view)) {
        if (ui::ViewIsKindOf(subview, className)) return subview;
        if (ui::View* found = CocoaGlue_FindControlByClassName(subview, unused, className)) return found;
    }
    return nullptr;
}

int CocoaGlue_GetCtrlValue(ui::View* view) {
    view = LiveView(view);
    if (!view) return 0;
    const int value = ui::ControlIntValue(view);
    // Callers see the mixed state as 2, while the platform uses -1. Other views keep their -1, so
    // a popup without a selection still answers -1.
    return value == -1 && IsStateButton(view) ? 2 : value;
}

void CocoaGlue_SetCtrlValue(ui::View* view, int value) {
    view = LiveView(view);
    if (!view) return;
    // The reverse of the mapping in CocoaGlue_GetCtrlValue; for a popup, 2 stays an ordinary
    // value.
    ui::SetControlIntValue(view, value == 2 && IsStateButton(view) ? -1 : value);
}

void CocoaGlue_SetCtrlFont(ui::View* view, const eUniChar16* fontName, int size) {
    view = LiveView(view);
    if (view) ui::SetViewFont(view, Text(fontName), size);
}

int CocoaGlue_GetCtrlStringWidth(ui::View* view, const eUniChar16* text) {
    view = LiveView(view);
    // The fraction is dropped, so a width of 41.7 is reported as 41.
    return view ? Whole(ui::TextWidth(view, Text(text))) : 0;
}

void CocoaGlue_SetEscapeKeyFor(ui::View* view) {
    view = LiveViewOf(view, ui::kButtonClassName);
    // 1B is the Escape character, so pressing Escape triggers this button.
    if (view) ui::SetViewKeyEquivalent(view, u"\x1B");
}

// Popup buttons.

int CocoaGlue_PopupItemCount(ui::View* popup) {
    popup = LivePopup(popup);
    return popup ? ui::PopupItemCount(popup) : 0;
}

void CocoaGlue_PopopItemText(ui::View* popup, int index, eUniChar16* out, uint64_t size) {
    popup = LivePopup(popup);
    // An index outside the entries leaves out as it was.
    if (!popup || !out || size == 0 || index < 0 || index >= ui::PopupItemCount(popup)) return;
    CopyOut(ui::PopupItemTitle(popup, index), out, size);
}

void CocoaGlue_PopopItemSetText(ui::View* popup, int index, const eUniChar16* text) {
    popup = LivePopup(popup);
    if (popup) ui::PopupSetItemTitle(popup, index, Text(text));
}

void CocoaGlue_PopopItemInsert(ui::View* popup, int index, const eUniChar16* text) {
    popup = LivePopup(popup);
    if (!popup) return;
    ui::PopupInsertItem(popup, index, Text(text));
    // An insertion can change which entry is selected or where it sits, so the displayed title is
    // taken afresh from the current selection.
    CocoaGlue_PopupSetTitleToSelected(popup);
}

void CocoaGlue_PopopItemDelete(ui::View* popup, int index) {
    popup = LivePopup(popup);
    if (popup) ui::PopupRemoveItem(popup, index);
}

void CocoaGlue_PopopItemEnable(ui::View* popup, int index, bool enable) {
    popup = LivePopup(popup);
    if (popup) ui::PopupSetItemEnabled(popup, index, enable);
}

void CocoaGlue_PopupItemClear(ui::View* popup) {
    popup = LivePopup(popup);
    if (popup) ui::PopupRemoveAllItems(popup);
}

int CocoaGlue_PopupItemSelectedItem(ui::View* popup) {
    popup = LivePopup(popup);
    // The answer -1 stands for a handle that is no live popup as well as for no selection.
    return popup ? ui::PopupSelectedIndex(popup) : -1;
}

void CocoaGlue_PopupItemSetSelectedItem(ui::View* popup, int index) {
    popup = LivePopup(popup);
    if (popup) ui::PopupSelectIndex(popup, index);
}

void CocoaGlue_PopupSetTitleToSelected(ui::View* popup) {
    popup = LivePopup(popup);
    if (!popup) return;
    const int selected = ui::PopupSelectedIndex(popup);
    // Without a selection the title stays as it is.
    if (selected >= 0) ui::SetViewTitle(popup, ui::PopupItemTitle(popup, selected));
}

// Lists.

bool IsFXList(ui::View* view) {
    return LiveList(view) != nullptr;
}

int CocoaGlue_ListItemCount(ui::View* list) {
    list = LiveList(list);
    return list ? ui::ListRowCount(list) : 0;
}

int CocoaGlue_ListItemCountSelected(ui::View* list) {
    list = LiveList(list);
    return list ? static_cast<int>(ui::ListSelectedRows(list).size()) : 0;
}

void CocoaGlue_ListItemSelect(ui::View* list, int row, bool select, bool extend) {
    list = LiveList(list);
    if (!list) return;
    // extend matters only when selecting; deselecting touches just the given row.
    if (select)
        ui::ListSelectRow(list, row, extend);
    else
        ui::ListDeselectRow(list, row);
}

void CocoaGlue_ListSelectAll(ui::View* list, bool select) {
    list = LiveList(list);
    if (list) ui::ListSelectAll(list, select);
}

bool CocoaGlue_ListItemIsSelected(ui::View* list, int row) {
    list = LiveList(list);
    return list && ui::ListRowSelected(list, row);
}

int CocoaGlue_ListItemFirstSelected(ui::View* list) {
    list = LiveList(list);
    if (!list) return -1;
    const std::vector<int> rows = ui::ListSelectedRows(list);
    // An empty selection and a handle that is no live list both answer -1, which
    // CocoaGlue_ListAutoscroll relies on.
    return rows.empty() ? -1 : rows.front();
}

int CocoaGlue_ListItemAdd(ui::View* list, const eUniChar16* text) {
    list = LiveList(list);
    // A handle that is no live list answers -1, which cannot be mistaken for row 0.
    return list ? ui::ListAddRow(list, Text(text)) : -1;
}

void CocoaGlue_ListItemSetText(ui::View* list, int row, const eUniChar16* text) {
    list = LiveList(list);
    if (list) ui::ListSetRowText(list, row, Text(text));
}

void CocoaGlue_ListItemDelete(ui::View* list, int row) {
    list = LiveList(list);
    if (list) ui::ListRemoveRow(list, row);
}

void CocoaGlue_ListClear(ui::View* list) {
    list = LiveList(list);
    if (list) ui::ListRemoveAllRows(list);
}

void CocoaGlue_ListItemGetText(ui::View* list, int row, eUniChar16* out, uint64_t size) {
    if (!out || size == 0) return;
    // Emptied before the other checks, so a bad row or a dead list reads as empty text and not as
    // the text of an earlier call.
    out[0] = 0;
    list = LiveList(list);
    if (!list || row < 0 || row >= ui::ListRowCount(list)) return;
    CopyOut(ui::ListRowText(list, row), out, size);
}

void CocoaGlue_ListAutoscroll(ui::View* list) {
    // This call also checks the handle: anything but a live list gives -1, so the scroll below is
    // reached only with a usable list and a selected row.
    const int first = CocoaGlue_ListItemFirstSelected(list);
    if (first >= 0) ui::ListScrollRowToVisible(list, first);
}

// Tabs.

int CocoaGlue_TabGetCurrTab(ui::View* tabView) {
    tabView = LiveViewOf(tabView, ui::kTabViewClassName);
    return tabView ? ui::TabSelectedIndex(tabView) : -1;
}

void CocoaGlue_TabSetCurrTab(ui::View* tabView, int index) {
    tabView = LiveViewOf(tabView, ui::kTabViewClassName);
    // Negative indexes are ignored, so the -1 that CocoaGlue_TabGetCurrTab answers for a missing
    // tab view can be passed back without effect.
    if (tabView && index >= 0) ui::TabSelect(tabView, index);
}
