// The window model's objects, shared by the window, view and run-time sources of the platform.
#pragma once

#include "platform/geometry.h"
#include "platform/view.h"
#include "platform/window.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::runtime {
struct Class;
}

namespace platform::ui {

struct PopupItem {
    std::u16string title;
    bool separator = false;
    bool enabled = true;
};

struct View {
    runtime::Class* cls = nullptr;
    Window* window = nullptr; // set on a window's content view only
    View* superview = nullptr;
    std::vector<std::unique_ptr<View>> subviews;
    Rect frame; // in the superview's coordinates, y up
    int tag = 0;
    std::u16string title;
    int value = 0; // button state, stored value of plain views
    bool enabled = true;
    bool hidden = false;
    ButtonType buttonType = ButtonType::Push;
    bool editable = true;
    std::u16string keyEquivalent;
    std::u16string fontName;
    double fontSize = kDefaultFontSize;
    std::vector<PopupItem> popupItems;
    int selected = -1;                // popup entry or tab, -1 none
    std::vector<std::u16string> rows; // list rows
    std::vector<bool> rowSelected;    // list selection, one per row
    bool multipleSelection = false;
    int scrolledRow = -1;
    std::vector<std::u16string> tabs;
};

struct Window {
    runtime::Class* cls = nullptr;
    std::u16string title;
    Rect frame;
    std::unique_ptr<View> content;
    bool visible = false;
    int level = kNormalWindowLevel;
    bool hidesOnDeactivate = false;
    bool hiddenByDeactivation = false;
    bool modalPanel = false;
    bool allowsMain = true;
    std::string delegateClass;
    std::map<std::string, bool> boolProperties; // supplied properties, by getter name
};

// Live views (attached or detached), for ViewExists.
void RegisterView(const View* view);
void UnregisterViewTree(const View* view);
// A new view object of a class (no registry entry: NewView and the window's content view add it).
std::unique_ptr<View> MakeView(std::string_view className, const Rect& frame);

// The window class's own main-window test (the built-in implementation of canBecomeMainWindow).
bool DefaultCanBecomeMain(Window* self, const char* selector);

} // namespace platform::ui
