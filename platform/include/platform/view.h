// Views: the controls inside a window. Every view has a class name (the class decides which of
// the value operations below mean something for it), a tag, a title, an integer value, enabled
// and hidden states, a font, a key equivalent, a frame in its superview's coordinates (y growing
// upward, as the system counts it) and subviews. Popup buttons hold entries, host lists hold
// rows with a selection, tab views hold tabs. Entries, rows and tabs are numbered from 0.
//
// Operations on a view of another class do nothing and answer 0, -1, false or an empty text, as
// each says; so do operations with an index out of range, and operations on a handle that is
// no live view.
#pragma once

#include "platform/geometry.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct Window;
struct View; // opaque

// Class names of the views this layer knows (kinds of one another as the system's classes are:
// NSButton and NSTextField are controls, NSPopUpButton is a button).
inline constexpr const char* kViewClassName = "NSView";
inline constexpr const char* kControlClassName = "NSControl";
inline constexpr const char* kButtonClassName = "NSButton";
inline constexpr const char* kPopUpButtonClassName = "NSPopUpButton";
inline constexpr const char* kTextFieldClassName = "NSTextField";
inline constexpr const char* kBoxClassName = "NSBox";
inline constexpr const char* kTabViewClassName = "NSTabView";
inline constexpr const char* kListClassName = "FXList"; // the host's list control

enum class ButtonType { Push, Switch, Radio }; // Switch: a check box

inline constexpr double kDefaultFontSize = 13;

// A detached view of the class named className (defined as a subclass of NSView when unknown),
// enabled, shown, with an empty title, value 0 and the system font.
View* NewView(std::string_view className, const Rect& frame);
// Appends a detached view to parent's subviews (it joins parent's window). A view that already
// has a superview, parent itself or one of parent's superviews is refused (logged).
void AddSubview(View* parent, View* child);
// Takes the view out of its superview and frees it with its subviews (a window's content view is
// freed with the window instead: refused).
void RemoveFromSuperview(View* view);
// Frees a detached view with its subviews.
void ReleaseDetachedView(View* view);
// Whether handle is a live view; never looks through the pointer.
bool ViewExists(const void* handle);

std::string ViewClassName(const View* view);
// Whether the view's class is className or a subclass of it.
bool ViewIsKindOf(const View* view, std::string_view className);
View* Superview(const View* view);
std::vector<View*> Subviews(const View* view);
Window* ViewWindow(const View* view); // null for a detached view

int ViewTag(const View* view);
void SetViewTag(View* view, int tag);
// The first view with the tag in a depth-first walk of view and its subviews (view first).
View* ViewWithTag(View* view, int tag);

// The frame in the superview's coordinates, and the same rectangle in the coordinates of the
// window's content view (both y up). A detached view counts as its own top.
Rect ViewFrame(const View* view);
void SetViewFrame(View* view, const Rect& frame);
Rect ViewFrameInWindow(const View* view);
void SetViewFrameInWindow(View* view, const Rect& frame);

// The text a view shows: a button's or box's title, a text field's string, a popup's shown title.
std::u16string ViewTitle(const View* view);
void SetViewTitle(View* view, const std::u16string& title);

// The control value as the system gives it: a button's state (0 off, 1 on, -1 mixed), a popup's
// selected entry (-1 none), a tab view's selected tab, a text field's text read as a whole number
// (the leading one; 0 when it starts with none); the stored value of other views.
int ControlIntValue(const View* view);
// The same channel written: a button takes any state; a popup or tab view selects (an index out
// of range: nothing); a text field shows the number.
void SetControlIntValue(View* view, int value);

bool ViewEnabled(const View* view);
void SetViewEnabled(View* view, bool enabled);
bool ViewHidden(const View* view);
void SetViewHidden(View* view, bool hidden);

ButtonType ViewButtonType(const View* view); // Push for views that are no buttons
void SetViewButtonType(View* view, ButtonType type);
bool TextFieldEditable(const View* view);
void SetTextFieldEditable(View* view, bool editable);

// The key that presses a button; empty when none (U+001B: Escape).
std::u16string ViewKeyEquivalent(const View* view);
void SetViewKeyEquivalent(View* view, const std::u16string& key);

std::u16string ViewFontName(const View* view); // empty: the system font
double ViewFontSize(const View* view);
void SetViewFont(View* view, const std::u16string& name, double size);
// Width in points of text drawn in the view's font: every UTF-16 unit takes half the font size.
double TextWidth(const View* view, std::u16string_view text);

// Popup buttons. Inserting the text "-" adds a separator. Removing the selected entry leaves none
// selected. Selecting an entry makes it the popup's shown title.
int PopupItemCount(const View* popup);
std::u16string PopupItemTitle(const View* popup, int index);
bool PopupItemIsSeparator(const View* popup, int index);
bool PopupInsertItem(View* popup, int index, const std::u16string& title); // index 0..count
bool PopupSetItemTitle(View* popup, int index, const std::u16string& title);
bool PopupRemoveItem(View* popup, int index);
void PopupRemoveAllItems(View* popup);
bool PopupItemEnabled(const View* popup, int index);
bool PopupSetItemEnabled(View* popup, int index, bool enabled);
int PopupSelectedIndex(const View* popup); // -1 when none
bool PopupSelectIndex(View* popup, int index);

// Host lists: rows of text and a selection. A list that does not allow several selected rows
// keeps at most one (selecting with extend then replaces it).
int ListRowCount(const View* list);
std::u16string ListRowText(const View* list, int row);
int ListAddRow(View* list, const std::u16string& text); // the new row; -1 for a view that is no list
bool ListSetRowText(View* list, int row, const std::u16string& text);
bool ListRemoveRow(View* list, int row); // later rows (and their selection) move up
void ListRemoveAllRows(View* list);
bool ListAllowsMultipleSelection(const View* list);
void SetListAllowsMultipleSelection(View* list, bool allows);
bool ListSelectRow(View* list, int row, bool extend);
bool ListDeselectRow(View* list, int row);
void ListSelectAll(View* list, bool select); // select false: deselects every row
bool ListRowSelected(const View* list, int row);
std::vector<int> ListSelectedRows(const View* list); // ascending
// The row last scrolled into view (-1: none yet).
void ListScrollRowToVisible(View* list, int row);
int ListScrolledRow(const View* list);

// Tab views.
int TabCount(const View* tabView);
std::u16string TabTitle(const View* tabView, int index);
int TabAdd(View* tabView, const std::u16string& title); // the new tab's index; -1 for no tab view
int TabSelectedIndex(const View* tabView);              // -1 when none (or no tab view)
bool TabSelect(View* tabView, int index);

} // namespace platform::ui
