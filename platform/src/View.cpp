// Views: the view tree, frames, titles and values, and the entries, rows and tabs of popups,
// lists and tab views.
#include "platform/view.h"

#include "UiModel.h"
#include "platform/log.h"
#include "platform/runtime.h"

#include <algorithm>
#include <climits>
#include <set>

namespace platform::ui {

namespace {

// Holds addresses only and owns nothing. Asking whether a handle is in the set does not read the
// object behind it, so a handle whose view has been destroyed can still be tested.
std::set<const View*>& LiveViews() {
    static std::set<const View*> views;
    return views;
}

// ViewExists must come first, since reading cls of a destroyed view would touch freed memory. The
// kind tests below build on this, so null, gone and wrong-kind views all take the same refusal
// path in their callers.
bool IsKind(const View* view, std::string_view className) {
    return ViewExists(view) && runtime::IsKindOf(view->cls, runtime::ClassNamed(className));
}

// The kinds whose value operations differ; a popup is a button too, so it is asked first.
bool IsPopup(const View* view) {
    return IsKind(view, kPopUpButtonClassName);
}
bool IsButton(const View* view) {
    return IsKind(view, kButtonClassName) && !IsPopup(view);
}
bool IsTextField(const View* view) {
    return IsKind(view, kTextFieldClassName);
}
bool IsList(const View* view) {
    return IsKind(view, kListClassName);
}
bool IsTabView(const View* view) {
    return IsKind(view, kTabViewClassName);
}

// The sign is tested before the cast, so -1, used for "none", is never in range. With a count of 0
// nothing is.
bool InRange(int index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}

// The leading whole number of a text (blanks first, then an optional sign); 0 without one,
// clamped to the range of int.
int LeadingInteger(const std::u16string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    // One sign at most is consumed: "-+5" stops at the plus and gives 0.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    long long value = 0;
    // Capping at every digit keeps a long run of digits from overflowing. The cap is one above
    // INT_MAX so that "-2147483648" can still reach INT_MIN; without the sign, the clamp below
    // turns the same digits into 2147483647.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - u'0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::u16string NumberText(int value) {
    const std::string digits = std::to_string(value);
    // The digits and the minus sign are ASCII, so widening each char gives the right UTF-16 unit.
    return {digits.begin(), digits.end()};
}

// A view counts as its own ancestor, which is how AddSubview also refuses to put a view into
// itself.
bool IsAncestor(const View* candidate, const View* view) {
    for (const View* each = view; each; each = each->superview)
        if (each == candidate) return true;
    return false;
}

// Copies the selected entry's title into the popup's own title, where ViewTitle finds it. Without
// a selection the title becomes empty.
void SyncPopupTitle(View* popup) {
    popup->title = InRange(popup->selected, popup->popupItems.size()) ? popup->popupItems[popup->selected].title
                                                                      : std::u16string();
}

// The view's origin in its window's content coordinates (a detached tree: its top view's).
Point OriginInWindow(const View* view) {
    Point origin;
    // The walk stops before the content view, because its own frame is not an offset inside its
    // coordinates. For a button in a box at (20, 30) on the content view, the origin is (20, 30).
    for (const View* each = view->superview; each && !each->window; each = each->superview) {
        origin.x += each->frame.x;
        origin.y += each->frame.y;
    }
    return origin;
}

} // namespace

void RegisterView(const View* view) {
    LiveViews().insert(view);
}

// Must run while the tree is still intact, because it reaches the descendants through subviews. It
// makes their handles invalid too, but destroys nothing.
void UnregisterViewTree(const View* view) {
    if (!ViewExists(view)) return;
    LiveViews().erase(view);
    for (const auto& subview : view->subviews)
        UnregisterViewTree(subview.get());
}

std::unique_ptr<View> MakeView(std::string_view className, const Rect& frame) {
    runtime::Class* cls = runtime::ClassNamed(className);
    // An unknown class name is not an error: the class is defined on the spot as a subclass of the
    // basic view class.
    if (!cls) cls = runtime::DefineClass(className, runtime::ClassNamed(kViewClassName));
    auto view = std::make_unique<View>();
    view->cls = cls;
    view->frame = frame;
    return view;
}

// The caller holds the only pointer to the new view until AddSubview hands it to a parent or
// ReleaseDetachedView deletes it.
View* NewView(std::string_view className, const Rect& frame) {
    View* view = MakeView(className, frame).release();
    RegisterView(view);
    return view;
}

void AddSubview(View* parent, View* child) {
    if (!ViewExists(parent) || !ViewExists(child)) return;
    // A child with a superview or a window already has an owner, and a second one would delete it
    // twice. Adding a view below itself would make a cycle that owns itself and on which walks up
    // the superviews would not end.
    if (child->superview || child->window || IsAncestor(child, parent)) {
        Log("AddSubview: refused a view that has a superview or holds the new parent");
        return;
    }
    child->superview = parent;
    // From here on the parent owns the child and deletes it with itself. Order of adding is the
    // order that Subviews and ViewWithTag follow.
    parent->subviews.emplace_back(child);
}

// Destroys the view and everything below it; it does not merely detach it. Pointers into that tree
// must not be used afterwards.
void RemoveFromSuperview(View* view) {
    if (!ViewExists(view) || view->window) {
        Log("RemoveFromSuperview: refused a window's content view or a view that is gone");
        return;
    }
    View* parent = view->superview;
    // A view without a superview has no owner to erase it from, so it is deleted directly.
    if (!parent) return ReleaseDetachedView(view);
    // Has to come before the erase, which frees the tree: afterwards the subviews could no longer
    // be walked, and their addresses would stay in the live set.
    UnregisterViewTree(view);
    std::erase_if(parent->subviews, [view](const auto& each) { return each.get() == view; });
}

// Deletes only a view that nothing else owns. One with a superview or a window is left alone, as
// its owner would delete it again.
void ReleaseDetachedView(View* view) {
    if (!ViewExists(view) || view->superview || view->window) return;
    UnregisterViewTree(view);
    delete view;
}

// Accepts an arbitrary handle, null included, because it compares addresses without reading
// through them.
bool ViewExists(const void* handle) {
    return handle && LiveViews().contains(static_cast<const View*>(handle));
}

std::string ViewClassName(const View* view) {
    return ViewExists(view) ? runtime::ClassName(view->cls) : std::string();
}
bool ViewIsKindOf(const View* view, std::string_view className) {
    return IsKind(view, className);
}
View* Superview(const View* view) {
    return ViewExists(view) ? view->superview : nullptr;
}

// The result is a separate list of borrowed pointers in the order of adding. The views still
// belong to their parent.
std::vector<View*> Subviews(const View* view) {
    std::vector<View*> result;
    if (view)
        for (const auto& subview : view->subviews)
            result.push_back(subview.get());
    return result;
}

// Only the content view knows its window, so the search climbs to the top of the tree first. A
// detached tree ends at a view without a window and gives null.
Window* ViewWindow(const View* view) {
    if (!ViewExists(view)) return nullptr;
    while (view->superview)
        view = view->superview;
    return ViewExists(view) ? view->window : nullptr;
}

int ViewTag(const View* view) {
    return ViewExists(view) ? view->tag : 0;
}
void SetViewTag(View* view, int tag) {
    if (ViewExists(view)) view->tag = tag;
}

// Searches depth first, the view itself before its subviews. With duplicate tags, the first in
// this order is found: a match deep inside the first subview comes before one on the second
// subview.
View* ViewWithTag(View* view, int tag) {
    if (!ViewExists(view)) return nullptr;
    if (view->tag == tag) return view;
    for (const auto& subview : view->subviews)
        if (View* found = ViewWithTag(subview.get(), tag)) return found;
    return nullptr;
}

Rect ViewFrame(const View* view) {
    return ViewExists(view) ? view->frame : Rect{};
}
void SetViewFrame(View* view, const Rect& frame) {
    if (ViewExists(view)) view->frame = frame;
}

Rect ViewFrameInWindow(const View* view) {
    if (!ViewExists(view)) return {};
    // A content view's frame is returned as stored, with no offset added.
    if (view->window) return view->frame;
    const Point origin = OriginInWindow(view);
    // A button at (10, 5) in a box at (20, 30) on the content view comes out at (30, 35), with its
    // size unchanged.
    return {origin.x + view->frame.x, origin.y + view->frame.y, view->frame.width, view->frame.height};
}

// The inverse of ViewFrameInWindow: for the same box, (30, 35) is stored as (10, 5). Subviews keep
// their frames and so move along, since those are relative to this view.
void SetViewFrameInWindow(View* view, const Rect& frame) {
    if (!ViewExists(view)) return;
    if (view->window) return SetViewFrame(view, frame);
    const Point origin = OriginInWindow(view);
    view->frame = {frame.x - origin.x, frame.y - origin.y, frame.width, frame.height};
}

std::u16string ViewTitle(const View* view) {
    return ViewExists(view) ? view->title : std::u16string();
}
void SetViewTitle(View* view, const std::u16string& title) {
    if (ViewExists(view)) view->title = title;
}

// Where the number comes from depends on the kind: the selected index of popups and tab views (-1
// for none), the leading number in a text field's title, or the stored value. A field showing "12
// items" gives 12.
int ControlIntValue(const View* view) {
    if (!ViewExists(view)) return 0;
    if (IsPopup(view) || IsTabView(view)) return view->selected;
    if (IsTextField(view)) return LeadingInteger(view->title);
    return view->value;
}

// Writes to the same place that ControlIntValue reads for that kind. An index that is refused
// leaves the selection as it was, and the caller is not told. A popup accepts -1 to clear its
// selection, but a tab view does not.
void SetControlIntValue(View* view, int value) {
    if (!ViewExists(view)) return;
    if (IsPopup(view)) {
        PopupSelectIndex(view, value);
    } else if (IsTabView(view)) {
        TabSelect(view, value);
    } else if (IsTextField(view)) {
        view->title = NumberText(value);
    } else {
        view->value = value;
    }
}

bool ViewEnabled(const View* view) {
    return ViewExists(view) && view->enabled;
}
void SetViewEnabled(View* view, bool enabled) {
    if (ViewExists(view)) view->enabled = enabled;
}
bool ViewHidden(const View* view) {
    return ViewExists(view) && view->hidden;
}
void SetViewHidden(View* view, bool hidden) {
    if (ViewExists(view)) view->hidden = hidden;
}

// Views that are no plain button report Push. That includes popups, whose type SetViewButtonType
// does not change either.
ButtonType ViewButtonType(const View* view) {
    return IsButton(view) ? view->buttonType : ButtonType::Push;
}
void SetViewButtonType(View* view, ButtonType type) {
    if (IsButton(view)) view->buttonType = type;
}
// False both for a field that is not editable and for a view that is no text field.
bool TextFieldEditable(const View* view) {
    return IsTextField(view) && view->editable;
}
void SetTextFieldEditable(View* view, bool editable) {
    if (IsTextField(view)) view->editable = editable;
}

std::u16string ViewKeyEquivalent(const View* view) {
    return ViewExists(view) ? view->keyEquivalent : std::u16string();
}
void SetViewKeyEquivalent(View* view, const std::u16string& key) {
    if (ViewExists(view)) view->keyEquivalent = key;
}

std::u16string ViewFontName(const View* view) {
    return ViewExists(view) ? view->fontName : std::u16string();
}
double ViewFontSize(const View* view) {
    return ViewExists(view) ? view->fontSize : kDefaultFontSize;
}
void SetViewFont(View* view, const std::u16string& name, double size) {
    if (!ViewExists(view)) return;
    view->fontName = name;
    view->fontSize = size;
}

// An estimate that ignores the font's shapes: each UTF-16 unit counts as half the font size, so
// ten units at size 12 are 60 wide. A surrogate pair counts as two units. A view that is gone is
// measured with the default size.
double TextWidth(const View* view, std::u16string_view text) {
    return static_cast<double>(text.size()) * ViewFontSize(view) / 2;
}

// Popups.

int PopupItemCount(const View* popup) {
    return IsPopup(popup) ? static_cast<int>(popup->popupItems.size()) : 0;
}

std::u16string PopupItemTitle(const View* popup, int index) {
    if (!IsPopup(popup) || !InRange(index, popup->popupItems.size())) return {};
    return popup->popupItems[index].title;
}

bool PopupItemIsSeparator(const View* popup, int index) {
    return IsPopup(popup) && InRange(index, popup->popupItems.size()) && popup->popupItems[index].separator;
}

bool PopupInsertItem(View* popup, int index, const std::u16string& title) {
    // An index equal to the count is allowed and appends, so InRange would be too strict here.
    if (!IsPopup(popup) || index < 0 || static_cast<size_t>(index) > popup->popupItems.size()) return false;
    PopupItem item;
    // The title "-" asks for a separator, which is stored with an empty title.
    item.separator = title == u"-";
    if (!item.separator) item.title = title;
    popup->popupItems.insert(popup->popupItems.begin() + index, item);
    // Keeps the same entry selected: with B selected at 1 in A, B, an insertion at 0 moves the
    // selection to 2. A selection of -1 is below every valid index and stays.
    if (popup->selected >= index) ++popup->selected;
    SyncPopupTitle(popup);
    return true;
}

bool PopupSetItemTitle(View* popup, int index, const std::u16string& title) {
    if (!IsPopup(popup) || !InRange(index, popup->popupItems.size())) return false;
    popup->popupItems[index].title = title;
    return true;
}

bool PopupRemoveItem(View* popup, int index) {
    if (!IsPopup(popup) || !InRange(index, popup->popupItems.size())) return false;
    popup->popupItems.erase(popup->popupItems.begin() + index);
    // Removing the selected entry leaves none selected. Removing an earlier one shifts the index:
    // with C selected at 2 in A, B, C, removing A makes it 1, still C.
    if (popup->selected == index)
        popup->selected = -1;
    else if (popup->selected > index)
        --popup->selected;
    // Needed because removing the selected entry must also empty the popup's title.
    SyncPopupTitle(popup);
    return true;
}

void PopupRemoveAllItems(View* popup) {
    if (!IsPopup(popup)) return;
    popup->popupItems.clear();
    popup->selected = -1;
    SyncPopupTitle(popup);
}

bool PopupItemEnabled(const View* popup, int index) {
    return IsPopup(popup) && InRange(index, popup->popupItems.size()) && popup->popupItems[index].enabled;
}

bool PopupSetItemEnabled(View* popup, int index, bool enabled) {
    if (!IsPopup(popup) || !InRange(index, popup->popupItems.size())) return false;
    popup->popupItems[index].enabled = enabled;
    return true;
}

// The result -1 means either that no entry is selected or that the view is no popup.
int PopupSelectedIndex(const View* popup) {
    return IsPopup(popup) ? popup->selected : -1;
}

bool PopupSelectIndex(View* popup, int index) {
    // The index -1 is let through on purpose: it clears the selection, and with it the title.
    if (!IsPopup(popup) || (index != -1 && !InRange(index, popup->popupItems.size()))) return false;
    popup->selected = index;
    SyncPopupTitle(popup);
    return true;
}

// Lists.

int ListRowCount(const View* list) {
    return IsList(list) ? static_cast<int>(list->rows.size()) : 0;
}

std::u16string ListRowText(const View* list, int row) {
    return IsList(list) && InRange(row, list->rows.size()) ? list->rows[row] : std::u16string();
}

int ListAddRow(View* list, const std::u16string& text) {
    if (!IsList(list)) return -1;
    list->rows.push_back(text);
    // Both vectors grow and shrink together, so an index checked against rows is also valid for
    // rowSelected.
    list->rowSelected.push_back(false);
    return static_cast<int>(list->rows.size()) - 1;
}

bool ListSetRowText(View* list, int row, const std::u16string& text) {
    if (!IsList(list) || !InRange(row, list->rows.size())) return false;
    list->rows[row] = text;
    return true;
}

bool ListRemoveRow(View* list, int row) {
    if (!IsList(list) || !InRange(row, list->rows.size())) return false;
    list->rows.erase(list->rows.begin() + row);
    // Erased at the same position, so the flags of the later rows move down with their texts.
    list->rowSelected.erase(list->rowSelected.begin() + row);
    // Forgets a scrolled row that now lies past the end: if row 2 of three was scrolled to and one
    // row goes, 2 >= 2 resets it to -1.
    if (list->scrolledRow >= static_cast<int>(list->rows.size())) list->scrolledRow = -1;
    return true;
}

void ListRemoveAllRows(View* list) {
    if (!IsList(list)) return;
    list->rows.clear();
    list->rowSelected.clear();
    list->scrolledRow = -1;
}

bool ListAllowsMultipleSelection(const View* list) {
    return IsList(list) && list->multipleSelection;
}
void SetListAllowsMultipleSelection(View* list, bool allows) {
    if (IsList(list)) list->multipleSelection = allows;
}

bool ListSelectRow(View* list, int row, bool extend) {
    if (!IsList(list) || !InRange(row, list->rows.size())) return false;
    // Extending works only in a list of multiple selection. Otherwise the old selection is cleared
    // before the new row is set. A refused row returns earlier and changes nothing.
    if (!extend || !list->multipleSelection) std::fill(list->rowSelected.begin(), list->rowSelected.end(), false);
    list->rowSelected[row] = true;
    return true;
}

bool ListDeselectRow(View* list, int row) {
    if (!IsList(list) || !InRange(row, list->rows.size())) return false;
    list->rowSelected[row] = false;
    return true;
}

void ListSelectAll(View* list, bool select) {
    if (!IsList(list)) return;
    // A list of single selection keeps at most one row: the first.
    if (select && !list->multipleSelection) {
        std::fill(list->rowSelected.begin(), list->rowSelected.end(), false);
        if (!list->rowSelected.empty()) list->rowSelected.front() = true;
        return;
    }
    std::fill(list->rowSelected.begin(), list->rowSelected.end(), select);
}

bool ListRowSelected(const View* list, int row) {
    return IsList(list) && InRange(row, list->rows.size()) && list->rowSelected[row];
}

// The rows come out in ascending order, not in the order in which they were selected.
std::vector<int> ListSelectedRows(const View* list) {
    std::vector<int> rows;
    if (!IsList(list)) return rows;
    for (size_t i = 0; i < list->rowSelected.size(); ++i)
        if (list->rowSelected[i]) rows.push_back(static_cast<int>(i));
    return rows;
}

// Only remembers the row, for ListScrolledRow to report. A row out of range leaves the earlier one
// in place.
void ListScrollRowToVisible(View* list, int row) {
    if (IsList(list) && InRange(row, list->rows.size())) list->scrolledRow = row;
}

int ListScrolledRow(const View* list) {
    return IsList(list) ? list->scrolledRow : -1;
}

// Tab views.

int TabCount(const View* tabView) {
    return IsTabView(tabView) ? static_cast<int>(tabView->tabs.size()) : 0;
}

std::u16string TabTitle(const View* tabView, int index) {
    return IsTabView(tabView) && InRange(index, tabView->tabs.size()) ? tabView->tabs[index] : std::u16string();
}

// Returns the index of the new tab, or -1 if the view is no tab view. Later tabs do not change the
// selection.
int TabAdd(View* tabView, const std::u16string& title) {
    if (!IsTabView(tabView)) return -1;
    tabView->tabs.push_back(title);
    if (tabView->selected < 0) tabView->selected = 0; // a tab view always shows a tab once it has one
    return static_cast<int>(tabView->tabs.size()) - 1;
}

int TabSelectedIndex(const View* tabView) {
    return IsTabView(tabView) ? tabView->selected : -1;
}

// Unlike PopupSelectIndex this refuses -1, so a tab view that has tabs cannot be left without a
// selected one.
bool TabSelect(View* tabView, int index) {
    if (!IsTabView(tabView) || !InRange(index, tabView->tabs.size())) return false;
    tabView->selected = index;
    return true;
}

} // namespace platform::ui
