// Plain-function glue over the platform's window model: screens and the menu bar, window titles,
// frames and positions, controls found by class name, control values, sizes, positions, fonts and
// text widths, popup buttons, the host's list controls, tab views and the system log.
//
// Handles: a host dialog handle (OpaqueCocoaWindow*) is the platform window itself, and a host
// control handle is the platform view itself. A handle that is null or no longer live counts as
// null: rectangles come back zero, searches answer null or -1, texts stay empty, setters do nothing.
//
// Window coordinates (window rectangles and positions): x as on screen; y measured downward from a
// line one menu-bar height above the top of the menu-bar screen (the first screen whose frame holds
// the point (0, 0)). Reading and setting use the same formula, so a stored position comes back
// exactly. Control coordinates: points in the window's content area, origin at its top left, y
// downward. Values are cut toward zero to whole points.
//
// Popup entries, tabs and list rows are numbered from 0. Every text read copies at most size - 1
// units and terminates.
#pragma once

#include "host/types.h"
#include "runtime/Export.h"

#include <cstdint>

namespace platform::ui {
struct Window;
struct View;
struct Screen;
} // namespace platform::ui

// The class name of a box (a titled frame around other controls), for the searches by class.
inline constexpr const char* kCocoaGlueBoxClassName = "NSBox";

extern "C" {

struct CocoaGlue_Rect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

// Screens, windows and the log.
TAVI_EXPORT const platform::ui::Screen* CocoaGlue_ScreenWithPoint(double x, double y);
TAVI_EXPORT const platform::ui::Screen* CocoaGlue_ScreenWithMenuBar();
TAVI_EXPORT int CocoaGlue_MenuBarHeight();
TAVI_EXPORT void CocoaGlue_GetWindowRect(platform::ui::Window* window, CocoaGlue_Rect* rect);
// Moves the window's top-left corner to (left, top), only when that point lies on some screen.
TAVI_EXPORT void CocoaGlue_SetWindowPos(platform::ui::Window* window, int top, int left);
// New size with the top edge kept.
TAVI_EXPORT void CocoaGlue_SetWindowSize(platform::ui::Window* window, int height, int width);
TAVI_EXPORT void CocoaGlue_GetWindowTitle(platform::ui::Window* window, eUniChar16* out, uint64_t size);
TAVI_EXPORT void CocoaGlue_SetWindowTitle(platform::ui::Window* window, const eUniChar16* title);
// Brings the window to the front and makes it key.
TAVI_EXPORT void CocoaGlue_SetWindowFocus(platform::ui::Window* window);
TAVI_EXPORT platform::ui::Window* CocoaGlue_GetNSWindowFromDlg(OpaqueCocoaWindow* dialog);
TAVI_EXPORT platform::ui::View* CocoaGlue_GetControlFromFXCNTL(void* control);
TAVI_EXPORT void CocoaGlue_LogMessage(const char* text);
TAVI_EXPORT void dumpInfo();

// Controls.
TAVI_EXPORT void CocoaGlue_GetCtrlRect(platform::ui::View* view, CocoaGlue_Rect* rect);
// New size with the top edge kept.
TAVI_EXPORT void CocoaGlue_SetCtrlSize(platform::ui::View* view, int height, int width);
// Moves the top-left corner to (left, top); with keepRightEdge the width first changes by the
// distance the left edge moves.
TAVI_EXPORT void CocoaGlue_SetCtrlPos(platform::ui::View* view, int top, int left, bool keepRightEdge);
// From the top of the window frame (title bar included) to the top of the view.
TAVI_EXPORT int CocoaGlue_GetDistanceToTopOfWindow(platform::ui::View* view);
// The view itself when it is of the class, else its nearest superview of the class; null when none.
TAVI_EXPORT platform::ui::View* CocoaGlue_GetEnclosingCtrl(platform::ui::View* view, const char* className);
TAVI_EXPORT platform::ui::View* CocoaGlue_GetContainerCtrl(platform::ui::Window* window, int unused,
                                                           const char* className);
// Depth-first search of the subviews (each subview, then its own subviews) for the first view of
// the class; null when none.
TAVI_EXPORT platform::ui::View* CocoaGlue_FindControlByClassName(platform::ui::View* view, int unused,
                                                                 const char* className);
// A button's mixed state (-1) reads as 2, and 2 written to a button sets the mixed state.
TAVI_EXPORT int CocoaGlue_GetCtrlValue(platform::ui::View* view);
TAVI_EXPORT void CocoaGlue_SetCtrlValue(platform::ui::View* view, int value);
TAVI_EXPORT void CocoaGlue_SetCtrlFont(platform::ui::View* view, const eUniChar16* fontName, int size);
TAVI_EXPORT int CocoaGlue_GetCtrlStringWidth(platform::ui::View* view, const eUniChar16* text);
// A button answers the Escape key; other views: nothing.
TAVI_EXPORT void CocoaGlue_SetEscapeKeyFor(platform::ui::View* view);

// Popup buttons.
TAVI_EXPORT int CocoaGlue_PopupItemCount(platform::ui::View* popup);
TAVI_EXPORT void CocoaGlue_PopopItemText(platform::ui::View* popup, int index, eUniChar16* out, uint64_t size);
TAVI_EXPORT void CocoaGlue_PopopItemSetText(platform::ui::View* popup, int index, const eUniChar16* text);
// Inserts before index; "-" inserts a separator. The shown title then follows the selected entry.
TAVI_EXPORT void CocoaGlue_PopopItemInsert(platform::ui::View* popup, int index, const eUniChar16* text);
TAVI_EXPORT void CocoaGlue_PopopItemDelete(platform::ui::View* popup, int index);
TAVI_EXPORT void CocoaGlue_PopopItemEnable(platform::ui::View* popup, int index, bool enable);
TAVI_EXPORT void CocoaGlue_PopupItemClear(platform::ui::View* popup);
TAVI_EXPORT int CocoaGlue_PopupItemSelectedItem(platform::ui::View* popup);
TAVI_EXPORT void CocoaGlue_PopupItemSetSelectedItem(platform::ui::View* popup, int index);
TAVI_EXPORT void CocoaGlue_PopupSetTitleToSelected(platform::ui::View* popup);

// The host's list controls (class "FXList"); list operations do nothing on any other view.
TAVI_EXPORT bool IsFXList(platform::ui::View* view);
TAVI_EXPORT int CocoaGlue_ListItemCount(platform::ui::View* list);
TAVI_EXPORT int CocoaGlue_ListItemCountSelected(platform::ui::View* list);
// select: selects the row (extend keeps the other selected rows); else deselects it.
TAVI_EXPORT void CocoaGlue_ListItemSelect(platform::ui::View* list, int row, bool select, bool extend);
TAVI_EXPORT void CocoaGlue_ListSelectAll(platform::ui::View* list, bool select);
TAVI_EXPORT bool CocoaGlue_ListItemIsSelected(platform::ui::View* list, int row);
// -1 when no row is selected.
TAVI_EXPORT int CocoaGlue_ListItemFirstSelected(platform::ui::View* list);
// The new row; -1 when the view is no host list.
TAVI_EXPORT int CocoaGlue_ListItemAdd(platform::ui::View* list, const eUniChar16* text);
TAVI_EXPORT void CocoaGlue_ListItemSetText(platform::ui::View* list, int row, const eUniChar16* text);
TAVI_EXPORT void CocoaGlue_ListItemDelete(platform::ui::View* list, int row);
TAVI_EXPORT void CocoaGlue_ListClear(platform::ui::View* list);
TAVI_EXPORT void CocoaGlue_ListItemGetText(platform::ui::View* list, int row, eUniChar16* out, uint64_t size);
// Scrolls the first selected row into view (nothing when no row is selected).
TAVI_EXPORT void CocoaGlue_ListAutoscroll(platform::ui::View* list);

// Tab views: -1 / nothing for any other view.
TAVI_EXPORT int CocoaGlue_TabGetCurrTab(platform::ui::View* tabView);
TAVI_EXPORT void CocoaGlue_TabSetCurrTab(platform::ui::View* tabView, int index);
}
