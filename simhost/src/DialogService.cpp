// The dialog service: shows dialogs as platform windows built from their resources, sends their
// handlers the host's messages, runs modal loops on the scripted user's actions, and ends and
// destroys dialogs once no handler call of theirs is running.
#include "DialogService.h"

#include "HostState.h"
#include "host/tags.h"
#include "platform/bundle.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/view.h"
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace simhost {

namespace ui = platform::ui;

namespace {

// The host's dialog window class (bundles recognise host dialogs by it).
constexpr const char* kDialogWindowClass = "EDLGWindow";
// Room around the items when a resource gives no size.
constexpr int32_t kMargin = 20;
constexpr uint16_t kEscape = 0x1B;

// Reset puts a new State in place of the old one, so ask here again after a handler call rather
// than keep a reference across it.
Dialogs::State& S() {
    return Dialogs::Get().Internal();
}

std::string Name(const OpenDialog& dialog) {
    return "dialog " + std::to_string(dialog.id);
}

// Reads the resource of the bundle that holds the handler's code (else the main bundle).
std::optional<DialogResource> LoadResource(int16_t id, FF_DialogHandlerProc handler, std::string* error) {
    // The handler serves only as an address inside its bundle's code here; it is not called.
    platform::Bundle* bundle = platform::BundleForAddress(reinterpret_cast<const void*>(handler));
    if (!bundle) bundle = platform::MainBundle();
    const std::string path = DialogResourcePath(platform::BundleResourcesPath(bundle), id);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "no resource " + path;
        return std::nullopt;
    }
    // Asks for one byte more than the limit. A file that is too large then arrives one byte over
    // and is refused by the parser, where a buffer of exactly the limit would pass off a cut file
    // as whole.
    std::string text(kMaxDialogResourceBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early, which is the normal case, so the count
    // of bytes read gives the true length.
    text.resize(static_cast<size_t>(file.gcount()));
    return ParseDialogResource(text, id, error);
}

// The content size: the resource's, or the items' extent and a margin.
ui::Rect ContentSize(const DialogResource& resource) {
    // Width and height are settled apart: a resource with width 300 and height 0 keeps its 300 and
    // has only the height measured.
    int32_t width = resource.width, height = resource.height;
    for (const auto& item : resource.items) {
        // An enclosed item's rectangle is relative to its parent, so its edges say nothing about
        // the window.
        if (item.parent != 0) continue;
        // The test is on the resource's width, because the local one grows as the loop runs. A
        // rightmost edge of 180 gives a width of 200.
        if (resource.width == 0) width = std::max(width, item.right + kMargin);
        if (resource.height == 0) height = std::max(height, item.bottom + kMargin);
    }
    return {0, 0, double(width), double(height)};
}

// Centred over the parent window when there is one, else on the main screen's visible area.
ui::Rect PlaceWindow(const ui::Rect& content, OpaqueCocoaWindow* parent) {
    // The title bar is part of the window frame, so it counts both in the centring and in the
    // height returned. Across, content 200 wide in an area 1000 wide starts 400 from the area's
    // left edge.
    const double height = content.height + ui::kTitleBarHeight;
    // A parent that no longer exists is treated like none. The fallback needs at least one screen.
    const ui::Rect area = ui::WindowExists(parent) ? ui::WindowFrame(reinterpret_cast<ui::Window*>(parent))
                                                   : ui::Screens().front().visibleFrame;
    return {area.x + (area.width - content.width) / 2, area.y + (area.height - height) / 2, content.width, height};
}

// MakeItem sets the button type on every view, so kinds that are no button carry Push as a filler.
struct KindSetup {
    const char* className;
    ui::ButtonType buttonType;
};

KindSetup SetupOf(ItemKind kind) {
    switch (kind) {
    case ItemKind::Button:
        return {ui::kButtonClassName, ui::ButtonType::Push};
    case ItemKind::CheckBox:
        return {ui::kButtonClassName, ui::ButtonType::Switch};
    case ItemKind::Radio:
        return {ui::kButtonClassName, ui::ButtonType::Radio};
    case ItemKind::Edit:
    case ItemKind::Static:
        return {ui::kTextFieldClassName, ui::ButtonType::Push};
    case ItemKind::Popup:
        return {ui::kPopUpButtonClassName, ui::ButtonType::Push};
    case ItemKind::List:
        return {ui::kListClassName, ui::ButtonType::Push};
    case ItemKind::Group:
        return {ui::kBoxClassName, ui::ButtonType::Push};
    case ItemKind::TabView:
        return {ui::kTabViewClassName, ui::ButtonType::Push};
    case ItemKind::View:
        // Leaves the switch for the return below, which also serves a value outside the
        // enumeration.
        break;
    }
    return {ui::kViewClassName, ui::ButtonType::Push};
}

// Entries, rows or tabs and the initial value of an item.
void FillItem(ui::View* view, const DialogItemResource& item) {
    // Entries go in before the selection is made, since there is nothing to select until they
    // exist.
    switch (item.kind) {
    case ItemKind::Popup:
        for (const auto& entry : item.entries)
            ui::PopupInsertItem(view, ui::PopupItemCount(view), entry);
        // Values count from 1 and indexes from 0: value 1 selects index 0, and value 0 becomes -1,
        // which names no entry.
        ui::PopupSelectIndex(view, item.value - 1);
        return;
    case ItemKind::List:
        ui::SetListAllowsMultipleSelection(view, item.multiple);
        for (const auto& entry : item.entries)
            ui::ListAddRow(view, entry);
        // A value of -1 leaves the list without a selection. The last argument is the one Actor
        // uses to extend a selection.
        if (item.value >= 0) ui::ListSelectRow(view, item.value, false);
        return;
    case ItemKind::TabView:
        for (const auto& entry : item.entries)
            ui::TabAdd(view, entry);
        ui::TabSelect(view, item.value);
        return;
    case ItemKind::CheckBox:
    case ItemKind::Radio:
        // A 2 in the resource goes to the control as -1; 0 and 1 go through as they are.
        ui::SetControlIntValue(view, item.value == 2 ? -1 : item.value);
        return;
    default:
        return;
    }
}

// The item's view, its frame turned from the resource's top-down rectangle into its
// superview's bottom-up coordinates.
ui::View* MakeItem(const DialogItemResource& item, ui::View* superview) {
    // The superview must have its final height by now, which holds because Build makes parents
    // first. In a superview 200 high, an item with top 10 and bottom 30 gets a y of 170 and a
    // height of 20.
    const double superHeight = ui::ViewFrame(superview).height;
    const ui::Rect frame{double(item.left), superHeight - item.bottom, double(item.right - item.left),
                         double(item.bottom - item.top)};
    const KindSetup setup = SetupOf(item.kind);
    ui::View* view = ui::NewView(setup.className, frame);
    ui::SetViewTag(view, item.number);
    ui::SetViewButtonType(view, setup.buttonType);
    ui::SetTextFieldEditable(view, item.kind == ItemKind::Edit);
    ui::SetViewEnabled(view, item.enabled);
    ui::SetViewHidden(view, item.hidden);
    if (item.kind != ItemKind::Popup) ui::SetViewTitle(view, item.title);
    FillItem(view, item);
    ui::AddSubview(superview, view);
    return view;
}

// Builds without calling the handler: Show sets handler, data and mode afterwards and only then
// sends the first message.
std::unique_ptr<OpenDialog> Build(const DialogResource& resource, OpaqueCocoaWindow* parent) {
    auto dialog = std::make_unique<OpenDialog>();
    dialog->id = resource.id;
    dialog->window = ui::NewWindow(kDialogWindowClass, PlaceWindow(ContentSize(resource), parent), resource.title);
    // The same pointer under another type, which is why a handle can be compared or cast back
    // without a table.
    dialog->handle = reinterpret_cast<OpaqueCocoaWindow*>(dialog->window);
    for (const auto& item : resource.items) {
        // Parent 0 is the content view. The lookup throws for an unknown parent, but the parser
        // has let through only parents that come earlier in this list.
        ui::View* superview = item.parent ? dialog->items.at(item.parent) : ui::WindowContentView(dialog->window);
        dialog->items[item.number] = MakeItem(item, superview);
        dialog->kinds[item.number] = item.kind;
    }
    return dialog;
}

// Tells the observer about a dialog shown or closed (the items are still there to read).
void Notify(HostEvent::Kind kind, const OpenDialog& dialog) {
    // The title is read from the live window, so this must run before the window is closed.
    HostEvent event(kind);
    event.document = Host::Get().CurrentDocument();
    event.id = dialog.id;
    event.value = dialog.pressed;
    event.modal = dialog.modal;
    event.how = dialog.how;
    event.text = ui::WindowTitle(dialog.window);
    event.window = dialog.handle;
    NotifyHostEvent(event);
}

// Reached through Settle, which makes sure that no handler call or modal loop still uses the
// dialog. The dialog no longer exists when this returns.
void Destroy(OpenDialog& dialog) {
    // Set before the observer and the handler run, so that a call to End from either does not
    // start a second destruction. From here on OpenWindows and FindWindow leave the dialog out.
    dialog.destroyed = true;
    Notify(HostEvent::Kind::DialogClosed, dialog);
    dialogs::Send(dialog, hostdlg::kDestroy, 0, 0);
    // Comes after kDestroy, so timers the handler starts in that last call are invalidated as
    // well.
    for (const auto& [id, timer] : dialog.timers)
        platform::timer::Invalidate(timer);
    dialog.timers.clear();
    S().Note(Name(dialog) + " destroyed");
    ui::CloseWindow(dialog.window);
    // Fetched only now, after the handler has run, because dialogs may have been added to or
    // removed from the list meanwhile.
    auto& open = S().open;
    // Last: the dialog object goes with its entry.
    std::erase_if(open, [&dialog](const auto& each) { return each.get() == &dialog; });
}

// What the user does. False (logged) when the action does not fit the dialog's item.
class Actor {
public:
    // Keeps references only, so the dialog and the action must both outlive the call to Run.
    Actor(OpenDialog& dialog, const UserAction& action) : dialog_(dialog), action_(action) {}
    bool Run();

private:
    bool Refuse(const std::string& why) const;
    bool Command(int16_t item, long notification) const;
    bool Click(int16_t item) const;
    ui::View* Usable(ItemKind kind) const;
    bool Ticks() const;
    bool EscapeKey() const;

    // A reference, so even the const methods can change the dialog, as Click does when it records
    // the pressed button.
    OpenDialog& dialog_;
    const UserAction& action_;
};

// The constant false lets a caller note the reason and leave in one statement.
bool Actor::Refuse(const std::string& why) const {
    S().Note(Name(dialog_) + ": " + ScriptedUser::Format(action_) + " refused: " + why);
    return false;
}

// True means the message was sent; the handler's answer is not looked at. The handler may end the
// dialog in this call, but the object remains, because Perform or the modal loop is still holding
// it.
bool Actor::Command(int16_t item, long notification) const {
    dialogs::Send(dialog_, hostdlg::kCommand, item, hostdlg::CommandLParam(notification));
    return true;
}

// A click on a button, check box or radio button that is shown and enabled.
bool Actor::Click(int16_t item) const {
    ui::View* view = dialogs::ItemView(dialog_, item);
    if (!view) return Refuse("no such item");
    if (!ui::ViewEnabled(view) || ui::ViewHidden(view)) return Refuse("the item is disabled or hidden");
    // Build fills kinds and items side by side, so an item that has a view has a kind too.
    const ItemKind kind = dialog_.kinds.at(item);
    // A plain view may be clicked as well; it changes no state and only gets the message.
    if (kind != ItemKind::Button && kind != ItemKind::CheckBox && kind != ItemKind::Radio && kind != ItemKind::View)
        return Refuse("the item cannot be clicked");
    // Only push buttons are recorded, and Notify reports the last one as the event's value when
    // the dialog closes.
    if (kind == ItemKind::Button) dialog_.pressed = item;
    // Anything other than 1 turns into 1, so a box at -1 goes to 1 first and to 0 on the next
    // click.
    if (kind == ItemKind::CheckBox) ui::SetControlIntValue(view, ui::ControlIntValue(view) == 1 ? 0 : 1);
    // Clicking a radio button that is already on leaves it at 1 and still sends the message.
    if (kind == ItemKind::Radio) ui::SetControlIntValue(view, 1);
    // Sent last, so the handler reads the control's new state.
    return Command(item, hostdlg::kNotifyClick);
}

// The item of the action when it is of that kind, shown and enabled; null (refused) otherwise.
ui::View* Actor::Usable(ItemKind kind) const {
    // The test for a view comes first, as the lookup of the kind would throw for an unknown item.
    ui::View* view = dialogs::ItemView(dialog_, action_.item);
    if (!view || dialog_.kinds.at(action_.item) != kind) {
        Refuse("no item of that kind");
        return nullptr;
    }
    if (!ui::ViewEnabled(view) || ui::ViewHidden(view)) {
        Refuse("the item is disabled or hidden");
        return nullptr;
    }
    return view;
}

// Each of the dialog's timers fires, count times over, in the order of their ids.
bool Actor::Ticks() const {
    if (dialog_.timers.empty()) return Refuse("no timer runs");
    // With timers 1 and 4 and a value of 3 the handler gets 1, 4, 1, 4, 1, 4. A handler that ends
    // the dialog stops the rest, and a value of 0 sends nothing but still succeeds.
    for (int32_t tick = 0; tick < action_.value && !dialog_.ended; ++tick) {
        // The ids are copied because a handler may start or stop timers, which would disturb a
        // loop over the map itself. A timer started during a round first fires in the next one.
        std::vector<int32_t> ids;
        for (const auto& [id, timer] : dialog_.timers)
            ids.push_back(id);
        // Checked again for each id, since an earlier handler call in the same round may have
        // removed the timer.
        for (int32_t id : ids)
            if (!dialog_.ended && dialog_.timers.contains(id)) dialogs::Send(dialog_, hostdlg::kTimer, id, 0);
    }
    return true;
}

// The button whose key is Escape is pressed; without one the key goes to the dialog.
bool Actor::EscapeKey() const {
    // Returns straight after the click, so the loop does not go on over items a handler may have
    // changed. If that button is disabled or hidden the click is refused, and the key is not
    // passed on to the dialog either.
    for (const auto& [number, view] : dialog_.items)
        if (ui::ViewKeyEquivalent(view) == std::u16string(1, char16_t(kEscape))) return Click(number);
    dialogs::Send(dialog_, hostdlg::kCharacter, kEscape, 0);
    return true;
}

bool Actor::Run() {
    using Kind = UserAction::Kind;
    // Set anew for every action; otherwise a close box the handler once ignored would still be
    // given as the reason when a later button ends the dialog.
    dialog_.how = HostEvent::Closed::Handler; // until a close box or Escape says otherwise
    switch (action_.kind) {
    case Kind::Press:
        return Click(action_.item);
    case Kind::Check: {
        if (!Usable(ItemKind::CheckBox)) return false;
        // Only 1 counts as on. A box already in the wanted state succeeds without a message, and a
        // box at -1 counts as off, so asking for on clicks it to 1.
        const bool on = ui::ControlIntValue(dialog_.items.at(action_.item)) == 1;
        return on == (action_.value != 0) || Click(action_.item);
    }
    case Kind::Type: {
        ui::View* view = Usable(ItemKind::Edit);
        if (!view) return false;
        // Replaces the whole text in one step, and one edit message follows, however long the text
        // is.
        ui::SetViewTitle(view, action_.text);
        return Command(action_.item, hostdlg::kNotifyEdit);
    }
    case Kind::Choose: {
        ui::View* view = Usable(ItemKind::Popup);
        if (!view) return false;
        // The script counts entries from 1, so a value of 3 tests and selects index 2.
        const int index = action_.value - 1;
        if (!ui::PopupItemEnabled(view, index) || ui::PopupItemIsSeparator(view, index))
            return Refuse("no enabled entry at that position");
        ui::PopupSelectIndex(view, index);
        return Command(action_.item, hostdlg::kNotifySelect);
    }
    case Kind::SelectRow: {
        ui::View* view = Usable(ItemKind::List);
        if (!view) return false;
        // Rows are passed on unshifted, unlike popup entries. A refused row sends no message.
        if (!ui::ListSelectRow(view, action_.value, action_.extend)) return Refuse("no such row");
        return Command(action_.item, hostdlg::kNotifySelect);
    }
    case Kind::SelectTab: {
        ui::View* view = Usable(ItemKind::TabView);
        if (!view) return false;
        if (!ui::TabSelect(view, action_.value)) return Refuse("no such tab");
        return Command(action_.item, hostdlg::kNotifySelect);
    }
    case Kind::Tick:
        return Ticks();
    case Kind::Close:
        dialog_.how = HostEvent::Closed::CloseBox;
        // Closing is only a request: the dialog stays open unless the handler ends it, and the
        // action succeeds either way.
        dialogs::Send(dialog_, hostdlg::kCloseBox, 0, 0);
        return true;
    case Kind::Escape:
        // EscapeKey clicks without going through Run again, so this reason survives even when a
        // button takes the key.
        dialog_.how = HostEvent::Closed::Escape;
        return EscapeKey();
    case Kind::Save:
        return Refuse("a dialog is no save panel");
    }
    return false;
}

// Ends a modal dialog the script has nothing (more) for: Cancel is pressed, and when that does not
// end it the host ends it.
void CancelForWantOfAction(OpenDialog& dialog, const UserAction* next) {
    const std::string reason =
        next ? "the next action is for dialog " + std::to_string(next->dialog) : "no scripted action left";
    S().Note(Name(dialog) + ": " + reason + "; ended as Cancel");
    // Item 2 is taken as Cancel. The press goes through Actor like any other, so the handler sees
    // an ordinary click, and a missing or disabled item 2 is merely refused and noted.
    UserAction cancel;
    cancel.kind = UserAction::Kind::Press;
    cancel.item = 2;
    Actor(dialog, cancel).Run();
    // Must follow Run, which sets the reason to Handler. It is still in time for the closing
    // event, because the running loop holds back the destruction.
    dialog.how = HostEvent::Closed::WantOfAction;
    if (dialog.ended) return;
    S().Note(Name(dialog) + ": Cancel did not end it; the host ended it");
    // Ends the loop by force; the destruction itself is left to Show once the loop is over.
    dialog.ended = true;
}

// Needs no waiting: each pass takes one scripted action, and a dialog without a usable one is
// cancelled, so an empty script cannot leave it hanging. Handlers may show further modal dialogs,
// whose loops then run inside this one and draw on the same queue.
void RunModal(OpenDialog& dialog) {
    dialog.loopRunning = true;
    // Used as a stack, with the innermost loop at the back, where FrontDialog looks.
    S().modalLoops.push_back(&dialog);
    ScriptedUser& user = Dialogs::Get().User();
    while (!dialog.ended) {
        const UserAction* next = user.Front();
        // Only looks at the action. One meant for another dialog stays in the queue and can still
        // be used there after this dialog is gone; one with dialog 0 fits whichever dialog is
        // running.
        if (!next || (next->dialog != 0 && next->dialog != dialog.id)) {
            CancelForWantOfAction(dialog, next);
            break;
        }
        // Copied and taken off the queue before it runs, because the handler may open a nested
        // dialog that takes the next action itself.
        const UserAction action = *user.Take();
        Actor(dialog, action).Run();
    }
    S().modalLoops.pop_back();
    dialog.loopRunning = false;
}

} // namespace

// The service.

OpenDialog* Dialogs::State::Find(const OpaqueCocoaWindow* window) {
    // Handles are compared and not dereferenced, so the caller may pass one whose dialog is
    // already gone.
    if (!window) return nullptr;
    for (const auto& dialog : open)
        if (dialog->handle == window) return dialog.get(); // also while its kDestroy runs
    return nullptr;
}

namespace dialogs {

// False means the resource was refused and no handler was called. A modal dialog is finished when
// this returns true; a modeless one is left open unless its handler ended it during the first
// message.
bool Show(int16_t resourceID, FF_DialogHandlerProc handler, OpaqueCocoaWindow* parent, twobyte flags, void* data) {
    std::string error;
    const auto resource = LoadResource(resourceID, handler, &error);
    if (!resource) {
        const std::string line = "dialog " + std::to_string(resourceID) + " refused: " + error;
        platform::Log("FX_Dialog: " + line);
        S().Note(line);
        return false;
    }
    auto owned = Build(*resource, parent);
    // The reference stays good when the owner moves into the list below, since only the pointer
    // moves and not the dialog.
    OpenDialog& dialog = *owned;
    dialog.handler = handler;
    dialog.data = data;
    dialog.modal = (flags & hostdlg::kDisplayModal) != 0;
    // Must be in the list before the first message, or the handler could not find its own dialog
    // by the window it is given.
    S().open.push_back(std::move(owned));
    S().Note(Name(dialog) + (dialog.modal ? " shown modally" : " shown modelessly"));
    ++dialog.dispatching; // the dialog stays while it is being shown, even if its handler ends it
    Send(dialog, hostdlg::kInitialize, 0, 0);
    Notify(HostEvent::Kind::DialogShown, dialog);
    // A dialog ended during kInitialize has been announced as shown but is neither brought to the
    // front nor run.
    if (!dialog.ended) ui::MakeKeyAndOrderFront(dialog.window);
    if (dialog.modal && !dialog.ended) RunModal(dialog);
    --dialog.dispatching;
    if (dialog.modal) dialog.ended = true;
    // May delete the dialog, so nothing may use the reference after this line.
    Settle(dialog);
    return true;
}

// Logs the message before the call, so messages sent from within the handler are listed after the
// one that caused them. It does not settle the dialog: whoever sends must call Settle afterwards,
// or a dialog ended by its handler would stay in the list.
tbool Send(OpenDialog& dialog, unsigned message, long wParam, long lParam) {
    auto& messages = S().messages;
    // An index and not a reference, because nested messages may make the vector move its contents.
    const size_t index = messages.size();
    messages.push_back({dialog.id, message, wParam, lParam, 0});
    // A count rather than a flag, since a handler can cause further messages to its own dialog.
    ++dialog.dispatching;
    // Without a handler each message is answered with 0.
    const tbool answer = dialog.handler ? dialog.handler(dialog.handle, message, wParam, lParam, dialog.data) : 0;
    --dialog.dispatching;
    if (index < S().messages.size()) S().messages[index].answer = answer; // unless a handler cleared the logs
    return answer;
}

// Within a handler this only marks the dialog, and the destruction waits for the outermost caller.
// With nothing running, the dialog is destroyed before this returns. A second call adds no further
// note.
void End(OpenDialog& dialog) {
    if (!dialog.ended) S().Note(Name(dialog) + " ended");
    dialog.ended = true;
    Settle(dialog);
}

// Can be called at any time and acts only when all four conditions hold. When a click in a modal
// dialog calls End, dispatching is 2, one from Show and one from Send, and the loop is running, so
// nothing happens; it drops to 0 in Show, whose own call then destroys the dialog.
void Settle(OpenDialog& dialog) {
    if (dialog.ended && !dialog.destroyed && dialog.dispatching == 0 && !dialog.loopRunning) Destroy(dialog);
}

// Null comes back after the report, so callers must still test the result.
OpenDialog* Require(std::string_view function, OpaqueCocoaWindow* window) {
    OpenDialog* dialog = S().Find(window);
    if (!dialog) Host::Get().Internal().ReportMisuse(function, "the window is no open dialog");
    return dialog;
}

ui::View* ItemView(OpenDialog& dialog, int16_t item) {
    const auto found = dialog.items.find(item);
    return found == dialog.items.end() ? nullptr : found->second;
}

int16_t CurrentUnit() {
    return Dialogs::Get().MeasurementUnit(Host::Get().CurrentDocument());
}

} // namespace dialogs

Dialogs& Dialogs::Get() {
    // Never destroyed, like the host: bundles may still call in while the process exits.
    static Dialogs* dialogs = new Dialogs;
    return *dialogs;
}

Dialogs::Dialogs() : state_(std::make_unique<State>()) {}
Dialogs::~Dialogs() = default;

Dialogs::State& Dialogs::Internal() {
    return *state_;
}

// Closes every dialog without kDestroy and without a closing event, so handlers and observers do
// not hear of it. It does not look at dispatching or loopRunning and therefore belongs between
// handler calls, not inside one.
void Dialogs::Reset() {
    for (const auto& dialog : state_->open) {
        for (const auto& [id, timer] : dialog->timers)
            platform::timer::Invalidate(timer);
        ui::CloseWindow(dialog->window);
    }
    // Frees the dialogs, so it has to follow the loop that reads their timers and windows.
    state_ = std::make_unique<State>();
    user_.Clear();
    dialogs::InstallSavePanel();
}

// Dialogs come in the order they were shown, including those that have ended but still wait for
// their destruction.
std::vector<OpaqueCocoaWindow*> Dialogs::OpenWindows() const {
    std::vector<OpaqueCocoaWindow*> windows;
    for (const auto& dialog : state_->open)
        if (!dialog->destroyed) windows.push_back(dialog->handle);
    return windows;
}

// Searches from the newest, so of two open dialogs with the same id the one shown last is found.
OpaqueCocoaWindow* Dialogs::FindWindow(int16_t resourceID) const {
    for (auto it = state_->open.rbegin(); it != state_->open.rend(); ++it)
        if ((*it)->id == resourceID && !(*it)->destroyed) return (*it)->handle;
    return nullptr;
}

// The innermost modal loop wins over any modeless dialog, however new. A modal dialog still in its
// first message has no loop yet and is passed over.
OpaqueCocoaWindow* Dialogs::FrontDialog() const {
    if (!state_->modalLoops.empty()) return state_->modalLoops.back()->handle;
    for (auto it = state_->open.rbegin(); it != state_->open.rend(); ++it)
        if (!(*it)->modal && !(*it)->ended) return (*it)->handle;
    return nullptr;
}

// Still true while the dialog's kDestroy runs, when OpenWindows no longer lists it.
bool Dialogs::IsOpen(const OpaqueCocoaWindow* window) const {
    return state_->Find(window) != nullptr;
}

bool Dialogs::IsModal(const OpaqueCocoaWindow* window) const {
    const OpenDialog* dialog = state_->Find(window);
    return dialog && dialog->modal;
}

// Zero stands for a window that is no open dialog.
int16_t Dialogs::ResourceID(const OpaqueCocoaWindow* window) const {
    const OpenDialog* dialog = state_->Find(window);
    return dialog ? dialog->id : 0;
}

// A plain cast that undoes the one in Build; it does not check that the dialog is still open.
platform::ui::Window* Dialogs::PlatformWindow(OpaqueCocoaWindow* window) {
    return reinterpret_cast<platform::ui::Window*>(window);
}

// Null covers both an unknown window and an unknown item.
platform::ui::View* Dialogs::Item(const OpaqueCocoaWindow* window, int16_t item) const {
    OpenDialog* dialog = state_->Find(window);
    return dialog ? dialogs::ItemView(*dialog, item) : nullptr;
}

std::vector<std::pair<int16_t, ItemKind>> Dialogs::Items(const OpaqueCocoaWindow* window) const {
    std::vector<std::pair<int16_t, ItemKind>> items;
    if (const OpenDialog* dialog = state_->Find(window)) items.assign(dialog->kinds.begin(), dialog->kinds.end());
    return items;
}

int16_t Dialogs::FocusedItem(const OpaqueCocoaWindow* window) const {
    const OpenDialog* dialog = state_->Find(window);
    return dialog ? dialog->focus : 0;
}

std::vector<int16_t> Dialogs::Timers(const OpaqueCocoaWindow* window) const {
    std::vector<int16_t> ids;
    if (const OpenDialog* dialog = state_->Find(window))
        for (const auto& [id, timer] : dialog->timers)
            ids.push_back(static_cast<int16_t>(id));
    return ids;
}

bool Dialogs::Perform(OpaqueCocoaWindow* window, const UserAction& action) {
    OpenDialog* dialog = state_->Find(window);
    if (!dialog || dialog->ended) {
        state_->Note(ScriptedUser::Format(action) + " refused: the window is no open dialog");
        return false;
    }
    // An action with dialog 0 fits any window.
    if (action.dialog != 0 && action.dialog != dialog->id) {
        state_->Note(ScriptedUser::Format(action) + " refused: meant for another dialog than " + Name(*dialog));
        return false;
    }
    // Held for the whole action, as in Show, so the dialog is still there when Run goes on after a
    // message.
    ++dialog->dispatching;
    const bool done = Actor(*dialog, action).Run();
    --dialog->dispatching;
    // The result was saved first, because the dialog may be gone after this.
    dialogs::Settle(*dialog);
    return done;
}

// Stops as soon as a modal loop is running, since that loop takes its actions from the queue
// itself. The result counts the actions taken here, refused ones included, but not those used up
// by modal dialogs that a handler opened on the way.
int Dialogs::RunQueuedActions() {
    int ran = 0;
    while (state_->modalLoops.empty() && !user_.Empty()) {
        const UserAction* next = user_.Front();
        OpaqueCocoaWindow* window = next->dialog ? FindWindow(next->dialog) : FrontDialog();
        // Leaves the action queued, so a later call can run it once its dialog is open.
        if (!window) break;
        // Taken off before it runs, for the handler may show a modal dialog that reads the queue.
        const UserAction action = *user_.Take();
        Perform(window, action);
        ++ran;
    }
    return ran;
}

// A document without the record, or with one too short to hold the whole field, counts as using
// EVPU.
int16_t Dialogs::MeasurementUnit(int16_t document) const {
    const auto bytes = Host::Get().GetRecord(document, tag::GeneralPrefs, EDataID{});
    if (!bytes || bytes->size() < hostdlg::kGeneralPrefsMeasurementUnitOffset + sizeof(int16_t))
        return hostdlg::kUnitEVPU;
    int16_t unit = 0;
    // Copied bytewise, because the field need not be aligned within the record.
    std::memcpy(&unit, bytes->data() + hostdlg::kGeneralPrefsMeasurementUnitOffset, sizeof unit);
    return unit;
}

bool Dialogs::SetMeasurementUnit(int16_t document, int16_t unit) {
    auto bytes = Host::Get().GetRecord(document, tag::GeneralPrefs, EDataID{}).value_or(std::vector<uint8_t>());
    // Never shrinks the record: a longer one keeps all its other bytes, and a missing or short one
    // is filled with zeros up to the end of the field.
    bytes.resize(std::max(bytes.size(), hostdlg::kGeneralPrefsMeasurementUnitOffset + sizeof unit), 0);
    std::memcpy(bytes.data() + hostdlg::kGeneralPrefsMeasurementUnitOffset, &unit, sizeof unit);
    return Host::Get().PutRecord(document, tag::GeneralPrefs, EDataID{}, bytes);
}

// The physical units follow from 288 to the inch: 288 / 72 is 4 for a point, 288 / 6 is 48 for a
// pica, and a centimetre comes to about 113.39. EVPU and unknown units give 1, so values in them
// pass unchanged.
double Dialogs::EVPUPerUnit(int16_t unit) {
    switch (unit) {
    case hostdlg::kUnitInches:
        return 288;
    case hostdlg::kUnitCentimeters:
        return 288 / 2.54;
    case hostdlg::kUnitPoints:
        return 4;
    case hostdlg::kUnitPicas:
        return 48;
    case hostdlg::kUnitSpaces:
        return 24;
    default:
        return 1;
    }
}

// A reference to the live log: further messages may move its contents, and Reset does away with
// it, so copy what has to last.
const std::vector<DialogMessage>& Dialogs::Messages() const {
    return state_->messages;
}
const std::vector<std::string>& Dialogs::Log() const {
    return state_->log;
}

// Leaves the dialogs alone and may be called from a handler, as Send checks its index again before
// it stores the answer.
void Dialogs::ClearLogs() {
    state_->messages.clear();
    state_->log.clear();
}

} // namespace simhost
