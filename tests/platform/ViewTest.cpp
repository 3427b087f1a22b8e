// Views: the tree, frames in window coordinates, control values, popups, lists and tab views.
#include "platform/view.h"
#include "platform/platform.h"
#include "platform/window.h"

#include <gtest/gtest.h>

namespace {

namespace ui = platform::ui;

// Gives each test a window made after a reset, so its views start from a fresh model. A second
// reset follows the test.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetAllForTesting();
        window_ = ui::NewWindow("NSWindow", {0, 0, 400, 322}, u"W");
    }
    void TearDown() override { platform::ResetAllForTesting(); }

    // Puts the new view into the given parent, or into the window's content view if there is none.
    // The returned pointer is only a handle: the tree frees the view when it, an ancestor or the
    // window is removed, so it must not be deleted here.
    ui::View* Add(const char* className, ui::Rect frame, ui::View* parent = nullptr) {
        ui::View* view = ui::NewView(className, frame);
        ui::AddSubview(parent ? parent : ui::WindowContentView(window_), view);
        return view;
    }

    ui::Window* window_ = nullptr;
};

TEST_F(ViewTest, FramesNestAndConvertToWindowCoordinates) {
    ui::View* box = Add(ui::kBoxClassName, {10, 20, 200, 100});
    ui::View* field = Add(ui::kTextFieldClassName, {5, 6, 50, 20}, box);
    // The box's origin is added to the field's: 10 + 5 = 15 and 20 + 6 = 26. The size is not
    // affected.
    EXPECT_EQ(ui::ViewFrameInWindow(field), (ui::Rect{15, 26, 50, 20}));
    // Setting in window coordinates goes the other way and subtracts the box's origin: 30 - 10 =
    // 20 and 40 - 20 = 20.
    ui::SetViewFrameInWindow(field, {30, 40, 60, 22});
    EXPECT_EQ(ui::ViewFrame(field), (ui::Rect{20, 20, 60, 22}));
    EXPECT_EQ(ui::Superview(field), box);
    EXPECT_EQ(ui::ViewWindow(field), window_);
    ui::SetViewTag(field, 9);
    // The search goes below direct children, since the field sits inside the box.
    EXPECT_EQ(ui::ViewWithTag(ui::WindowContentView(window_), 9), field);
}

TEST_F(ViewTest, TreeRefusesCyclesAndSecondParents) {
    ui::View* box = Add(ui::kBoxClassName, {});
    ui::View* inner = Add(ui::kViewClassName, {}, box);
    ui::AddSubview(inner, box); // box holds inner: refused
    EXPECT_EQ(ui::Superview(box), ui::WindowContentView(window_));
    ui::AddSubview(ui::WindowContentView(window_), inner); // has a superview: refused
    EXPECT_EQ(ui::Superview(inner), box);

    // Removal frees the view and everything below it instead of merely detaching it, so both
    // handles are dead afterwards and may only be asked about.
    ui::RemoveFromSuperview(box);
    EXPECT_FALSE(ui::ViewExists(box));
    EXPECT_FALSE(ui::ViewExists(inner));
    ui::RemoveFromSuperview(ui::WindowContentView(window_)); // the content view goes with the window
    EXPECT_TRUE(ui::ViewExists(ui::WindowContentView(window_)));
}

TEST_F(ViewTest, ControlValuesByClass) {
    ui::View* button = Add(ui::kButtonClassName, {});
    ui::View* field = Add(ui::kTextFieldClassName, {});
    ui::View* plain = Add(ui::kViewClassName, {});
    ui::SetViewButtonType(button, ui::ButtonType::Switch);
    // A button keeps a negative value as it is; it is not reduced to on or off.
    ui::SetControlIntValue(button, -1);
    EXPECT_EQ(ui::ControlIntValue(button), -1);
    EXPECT_EQ(ui::ViewButtonType(button), ui::ButtonType::Switch);
    // A view that is not a button answers with Push.
    EXPECT_EQ(ui::ViewButtonType(plain), ui::ButtonType::Push);

    // Reading a number from text skips leading blanks, takes a sign and stops at the first
    // character that is no digit, so "  -7 apples" gives -7. Text without a leading number gives
    // 0, and a number too large for an int is held at 2147483647.
    struct Case {
        std::u16string text;
        int value;
    } cases[] = {{u"42", 42}, {u"  -7 apples", -7}, {u"+3", 3}, {u"abc", 0}, {u"", 0}, {u"99999999999", 2147483647}};
    for (const auto& c : cases) {
        ui::SetViewTitle(field, c.text);
        EXPECT_EQ(ui::ControlIntValue(field), c.value);
    }
    // A text field has its text as its value, so setting the number rewrites the title; the plain
    // view below just keeps the number.
    ui::SetControlIntValue(field, -15);
    EXPECT_EQ(ui::ViewTitle(field), u"-15");
    ui::SetControlIntValue(plain, 5);
    EXPECT_EQ(ui::ControlIntValue(plain), 5);
}

TEST_F(ViewTest, PopupSeparatorsSelectionAndShownTitle) {
    ui::View* popup = Add(ui::kPopUpButtonClassName, {});
    EXPECT_TRUE(ui::ViewIsKindOf(popup, ui::kButtonClassName));
    ui::PopupInsertItem(popup, 0, u"One");
    ui::PopupInsertItem(popup, 1, u"Three");
    ui::PopupSelectIndex(popup, 1);
    EXPECT_EQ(ui::ViewTitle(popup), u"Three");
    // A title of "-" makes a separator, whose own title then reads as empty. It goes in before the
    // selected "Three", which moves from index 1 to 2.
    ui::PopupInsertItem(popup, 1, u"-");
    EXPECT_TRUE(ui::PopupItemIsSeparator(popup, 1));
    EXPECT_EQ(ui::PopupItemTitle(popup, 1), u"");
    EXPECT_EQ(ui::PopupSelectedIndex(popup), 2); // the selection moves with its entry
    EXPECT_EQ(ui::ControlIntValue(popup), 2);
    // With three entries, 3 is the last position for an insertion and 2 the last index for a
    // selection, so 4 and 3 are each just past the end.
    EXPECT_FALSE(ui::PopupInsertItem(popup, 4, u"past the end"));
    EXPECT_FALSE(ui::PopupSelectIndex(popup, 3));

    // Removing an entry before the selection moves the index from 2 to 1. Removing the selected
    // entry itself then leaves nothing selected; no neighbour takes over.
    ui::PopupRemoveItem(popup, 0);
    EXPECT_EQ(ui::PopupSelectedIndex(popup), 1);
    ui::PopupRemoveItem(popup, 1);
    EXPECT_EQ(ui::PopupSelectedIndex(popup), -1);
    EXPECT_EQ(ui::ViewTitle(popup), u"");

    ui::View* field = Add(ui::kTextFieldClassName, {});
    EXPECT_FALSE(ui::PopupInsertItem(field, 0, u"x"));
    EXPECT_EQ(ui::PopupItemCount(field), 0);
}

TEST_F(ViewTest, ListSelectionSingleAndMultiple) {
    ui::View* list = Add(ui::kListClassName, {});
    for (const char16_t* row : {u"a", u"b", u"c", u"d"})
        ui::ListAddRow(list, row);
    ui::ListSelectRow(list, 1, false);
    ui::ListSelectRow(list, 3, true); // single selection: extend replaces
    EXPECT_EQ(ui::ListSelectedRows(list), (std::vector<int>{3}));

    ui::SetListAllowsMultipleSelection(list, true);
    // Row 3 is still selected from before the switch, so extending by row 1 gives both, reported
    // in row order and not in the order of selection.
    ui::ListSelectRow(list, 1, true);
    EXPECT_EQ(ui::ListSelectedRows(list), (std::vector<int>{1, 3}));
    // The rows after the removed one move up, and the selection follows them: 1 and 3 become 0 and
    // 2.
    ui::ListRemoveRow(list, 0);
    EXPECT_EQ(ui::ListSelectedRows(list), (std::vector<int>{0, 2}));
    ui::ListDeselectRow(list, 0);
    EXPECT_EQ(ui::ListSelectedRows(list), (std::vector<int>{2}));
    ui::ListSelectAll(list, true);
    EXPECT_EQ(ui::ListSelectedRows(list).size(), 3u);
    ui::ListSelectAll(list, false);
    EXPECT_TRUE(ui::ListSelectedRows(list).empty());

    ui::View* box = Add(ui::kBoxClassName, {});
    // Views that are not lists refuse rows with -1, the answer that cannot be a row index.
    EXPECT_EQ(ui::ListAddRow(box, u"x"), -1);
    EXPECT_EQ(ui::ListRowCount(box), 0);
}

TEST_F(ViewTest, TabViewsSelectTheirFirstTabAndRefuseOthers) {
    ui::View* tabs = Add(ui::kTabViewClassName, {});
    EXPECT_EQ(ui::TabSelectedIndex(tabs), -1);
    ui::TabAdd(tabs, u"General");
    ui::TabAdd(tabs, u"More");
    // The first tab added becomes the selected one by itself, and adding another does not change
    // that.
    EXPECT_EQ(ui::TabSelectedIndex(tabs), 0);
    EXPECT_TRUE(ui::TabSelect(tabs, 1));
    EXPECT_FALSE(ui::TabSelect(tabs, -1));
    // The refused index leaves tab 1 selected, and the control value of a tab view is that index.
    EXPECT_EQ(ui::ControlIntValue(tabs), 1);
    EXPECT_EQ(ui::TabSelectedIndex(Add(ui::kViewClassName, {})), -1);
}

TEST_F(ViewTest, TextWidthFollowsTheFontSize) {
    ui::View* field = Add(ui::kTextFieldClassName, {});
    // Widths are computed per character: 6.5 for each of the four before a font is set, and 10 for
    // each at size 20, which is half the size.
    EXPECT_EQ(ui::TextWidth(field, u"abcd"), 26);
    ui::SetViewFont(field, u"Times", 20);
    EXPECT_EQ(ui::TextWidth(field, u"abcd"), 40);
    EXPECT_EQ(ui::ViewFontName(field), u"Times");
}

} // namespace
