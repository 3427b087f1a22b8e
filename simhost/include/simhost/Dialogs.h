// The simulated host's dialog service: dialogs built as platform windows from a bundle's dialog
// resources, shown modally (a loop that feeds the handler the scripted user's actions until the
// dialog ends) or modelessly (the window stays open and takes actions between host calls), their
// items' values, texts, enabling and visibility, and host timers pumped by the platform clock.
//
// Resources: <bundle>/Contents/Resources/Dialogs/<id>.json of the bundle that holds the handler's
// code (the process's main bundle when no loaded bundle does):
//   { "title": "Options", "width": 300, "height": 200,        (size of the content area; optional)
//     "items": [ { "number": 1, "kind": "button", "rect": [top, left, bottom, right], "title": "OK" },
//                { "number": 4, "kind": "popup", "rect": [...], "entries": ["One", "Two"], "value": 1 },
//                { "number": 9, "kind": "edit", "rect": [...], "parent": 8 }, ... ] }
// kinds: button, checkbox, radio, edit, static, popup, list, group, tabview, view. rect is in
// points within the content area (or the parent item), y downward. Optional per item: "value"
// (check state; popup entry from 1; list row or tab from 0), "entries" (popup entries, list rows
// or tabs), "enabled", "hidden", "multiple" (a list that allows several selected rows), "parent"
// (an earlier group, tab view or view). Item 1 is OK and item 2 Cancel. A resource that breaks
// these rules (or any bound below) is refused with a logged reason and the dialog is not shown.
//
// The modal loop: before each action the handler has had every message so far; an action meant
// for another dialog, or none at all, ends the dialog as Cancel (item 2 is pressed; if that does
// not end it, the host ends it), and the log says so.
#pragma once

#include "host/types.h"
#include "simhost/ScriptedUser.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {
struct Window;
struct View;
} // namespace platform::ui

namespace simhost {

enum class ItemKind { Button, CheckBox, Radio, Edit, Static, Popup, List, Group, TabView, View };

struct DialogItemResource {
    int16_t number = 0;
    ItemKind kind = ItemKind::Button;
    int32_t top = 0, left = 0, bottom = 0, right = 0; // points, y downward, in the parent's area
    std::u16string title;
    int16_t parent = 0; // item number of the enclosing item; 0: the content area
    int32_t value = 0;  // initial check state, popup entry (from 1, 0 none), row or tab
    bool enabled = true;
    bool hidden = false;
    bool multiple = false;               // list: several rows may be selected
    std::vector<std::u16string> entries; // popup entries, list rows or tabs
};

struct DialogResource {
    int16_t id = 0;
    std::u16string title;
    int32_t width = 0, height = 0; // content area; 0: from the items
    std::vector<DialogItemResource> items;
};

// Bounds of a resource (outside input).
inline constexpr size_t kMaxDialogResourceBytes = 1 << 20;
inline constexpr size_t kMaxDialogItems = 1024;
inline constexpr size_t kMaxDialogEntries = 4096;
inline constexpr size_t kMaxDialogTextUnits = 1024;
inline constexpr int32_t kMaxDialogCoordinate = 8192;

// Reads a resource; nullopt with the reason in *error when it is malformed.
std::optional<DialogResource> ParseDialogResource(std::string_view json, int16_t id, std::string* error = nullptr);
// <resourcesFolder>/Dialogs/<id>.json
std::string DialogResourcePath(const std::string& resourcesFolder, int16_t id);

// One message the host sent a dialog handler, with the handler's answer.
struct DialogMessage {
    int16_t dialog = 0; // resource id
    unsigned message = 0;
    long wParam = 0;
    long lParam = 0;
    tbool answer = 0;
    bool operator==(const DialogMessage&) const = default;
};

class Dialogs {
public:
    static Dialogs& Get();
    // Forgets every dialog (no messages are sent), timer, queued action, log and unit setting.
    // The host's Reset calls it.
    void Reset();

    ScriptedUser& User() { return user_; }

    // Dialogs shown and not destroyed yet, oldest first.
    std::vector<OpaqueCocoaWindow*> OpenWindows() const;
    // The newest open dialog of that resource; null when none.
    OpaqueCocoaWindow* FindWindow(int16_t resourceID) const;
    // The innermost modal dialog whose loop runs, else the newest open modeless one; null when none.
    OpaqueCocoaWindow* FrontDialog() const;
    bool IsOpen(const OpaqueCocoaWindow* window) const;
    bool IsModal(const OpaqueCocoaWindow* window) const;
    int16_t ResourceID(const OpaqueCocoaWindow* window) const; // 0 when not open
    // A dialog handle is the platform window itself.
    static platform::ui::Window* PlatformWindow(OpaqueCocoaWindow* window);
    platform::ui::View* Item(const OpaqueCocoaWindow* window, int16_t item) const; // null when none
    // Every item of an open dialog with its kind, by number; empty when the dialog is not open.
    std::vector<std::pair<int16_t, ItemKind>> Items(const OpaqueCocoaWindow* window) const;
    int16_t FocusedItem(const OpaqueCocoaWindow* window) const;         // 0 when none
    std::vector<int16_t> Timers(const OpaqueCocoaWindow* window) const; // running ids, ascending

    // Does one action in an open dialog now, as the scripted user would (a modeless window between
    // host calls). False, logged, when the dialog is not open or the action does not fit its item.
    bool Perform(OpaqueCocoaWindow* window, const UserAction& action);
    // Takes queued actions while they have an open dialog to go to (the one named, else the front
    // dialog) and no modal loop runs; answers how many ran.
    int RunQueuedActions();

    // The measurement unit a document shows lengths in (hostdlg::kUnit...), kept in its general
    // preferences; EVPU when the document stores none. The current document's unit converts the
    // user values of dialog items.
    int16_t MeasurementUnit(int16_t document) const;
    bool SetMeasurementUnit(int16_t document, int16_t unit);
    // EVPU in one unit (unknown units count as EVPU).
    static double EVPUPerUnit(int16_t unit);

    const std::vector<DialogMessage>& Messages() const;
    // What the service did: dialogs shown, ended and destroyed, dialogs cancelled for want of a
    // scripted action, refused resources, actions that did not fit.
    const std::vector<std::string>& Log() const;
    void ClearLogs();

    // The service's state; for the host's own sources.
    struct State;
    State& Internal();

private:
    Dialogs();
    ~Dialogs();
    ScriptedUser user_;
    std::unique_ptr<State> state_;
};

} // namespace simhost
