/*
 * Tells a user about the plug-in menu: its items with their states, the closest title to a
 * mistyped one, why an item is disabled, and what one command opens. The last is found by running
 * the command. Describe looks the item up, stops early with an exit code when it is unknown or
 * disabled, and otherwise performs it while a temporary host event observer prints the first
 * dialog shown.
 */
#include "Describe.h"

#include "Session.h"
#include "Trace.h"

#include "platform/menu.h"
#include "platform/text.h"
#include "platform/view.h"
#include "platform/window.h"
#include "simhost/Dialogs.h"
#include "simhost/Events.h"
#include "simhost/Host.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <vector>

namespace hostsim {

namespace {

namespace ui = platform::ui;

// Lower case, without spaces, dots and ellipses: what a near miss differs in first.
std::string Folded(const std::string& text) {
    // Turns "Save As..." into "saveas". It goes byte by byte, and the unsigned type matters
    // because the character functions are undefined for negative values.
    std::string folded;
    for (unsigned char c : text)
        if (!std::isspace(c) && c != '.') folded.push_back(char(std::tolower(c)));
    return folded;
}

// Counts the single-character insertions, deletions and replacements that turn a into b, keeping
// one row of the usual table. "cut" and "cat" give 1.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value one column to the left, which row itself has already
        // overwritten by the time it is needed.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

const char* KindName(simhost::ItemKind kind) {
    using simhost::ItemKind;
    switch (kind) {
    case ItemKind::Button:
        return "button";
    case ItemKind::CheckBox:
        return "checkbox";
    case ItemKind::Radio:
        return "radio";
    case ItemKind::Edit:
        return "edit";
    case ItemKind::Static:
        return "static";
    case ItemKind::Popup:
        return "popup";
    case ItemKind::List:
        return "list";
    case ItemKind::Group:
        return "group";
    case ItemKind::TabView:
        return "tabview";
    case ItemKind::View:
        return "view";
    }
    // Reached only for a value outside the listed kinds.
    return "?";
}

// The value a user sees in an item.
std::string ItemValue(simhost::ItemKind kind, const ui::View* view) {
    using simhost::ItemKind;
    // An empty result means that the kind has no value to show, and PrintDialog then leaves the
    // word "value" out.
    switch (kind) {
    case ItemKind::CheckBox:
    case ItemKind::Radio:
        // Any state other than 1 reads as off.
        return ui::ControlIntValue(view) == 1 ? "on" : "off";
    case ItemKind::Edit:
        return Quoted(Utf8(ui::ViewTitle(view)));
    case ItemKind::Popup: {
        const int index = ui::PopupSelectedIndex(view);
        // The view counts from 0 and the output from 1, so index 2 prints as 3; a negative index
        // means that nothing is chosen.
        return index < 0 ? "none" : std::to_string(index + 1) + " " + Quoted(Utf8(ui::PopupItemTitle(view, index)));
    }
    case ItemKind::List: {
        std::string rows = "rows " + std::to_string(ui::ListRowCount(view)) + ", selected";
        for (int row : ui::ListSelectedRows(view))
            rows += " " + std::to_string(row);
        return rows;
    }
    case ItemKind::TabView:
        return "tab " + std::to_string(ui::TabSelectedIndex(view));
    default:
        return "";
    }
}

// The entries of a popup or list, numbered as the scripted user chooses them (popup entries from
// 1, list rows from 0).
void PrintEntries(simhost::ItemKind kind, const ui::View* view, std::ostream& out) {
    // Separators are left out but keep their number: with a separator in second place the entries
    // read 1, 3, 4.
    if (kind == simhost::ItemKind::Popup) {
        for (int index = 0; index < ui::PopupItemCount(view); ++index)
            if (!ui::PopupItemIsSeparator(view, index))
                out << "    entry " << index + 1 << " " << Quoted(Utf8(ui::PopupItemTitle(view, index)))
                    << (ui::PopupItemEnabled(view, index) ? "" : " disabled") << "\n";
    } else if (kind == simhost::ItemKind::List) {
        for (int row = 0; row < ui::ListRowCount(view); ++row)
            out << "    row " << row << " " << Quoted(Utf8(ui::ListRowText(view, row))) << "\n";
    }
}

// Reads the controls at the moment of the call, so it must run while the window is still open.
void PrintDialog(OpaqueCocoaWindow* window, int16_t id, bool modal, std::ostream& out) {
    const simhost::Dialogs& dialogs = simhost::Dialogs::Get();
    out << "opens: dialog " << id << " " << Quoted(Utf8(ui::WindowTitle(simhost::Dialogs::PlatformWindow(window))))
        << (modal ? " (modal)" : " (modeless)") << "\n";
    for (const auto& [number, kind] : dialogs.Items(window)) {
        const ui::View* view = dialogs.Item(window, number);
        // An edit field's title is its text, which ItemValue prints as the value; the caption
        // stays empty so that it does not appear twice.
        const std::string caption = kind == simhost::ItemKind::Edit ? "" : Utf8(ui::ViewTitle(view));
        out << "  item " << number << " " << KindName(kind) << " " << Quoted(caption);
        const std::string value = ItemValue(kind, view);
        if (!value.empty()) out << " value " << value;
        out << (ui::ViewEnabled(view) ? "" : " disabled") << (ui::ViewHidden(view) ? " hidden" : "") << "\n";
        PrintEntries(kind, view, out);
    }
}

} // namespace

// Compares folded texts, so case, spaces and dots cost nothing, but returns the title as the menu
// shows it.
std::string NearestMenuText(const std::string& text) {
    const std::string wanted = Folded(text);
    std::string nearest;
    // Starts one above the largest distance allowed, as the test below is strict. A folded text of
    // 9 letters allows 4 edits, one of 3 letters allows 3.
    size_t best = std::max<size_t>(3, wanted.size() / 2) + 1;
    for (const std::u16string& title : simhost::MenuLeafTitles()) {
        const std::string candidate = Utf8(title);
        const size_t distance = EditDistance(wanted, Folded(candidate));
        // On a tie the earlier title stays. When no title is close enough the result is empty, and
        // UnknownItemLine then makes no suggestion.
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

std::string UnknownItemLine(const std::string& text) {
    const std::string nearest = NearestMenuText(text);
    return "unknown item " + Quoted(text) + (nearest.empty() ? "" : "; did you mean " + Quoted(nearest) + "?");
}

// Expects the state of a disabled item. The tests run from the most definite cause to the least: a
// missing bundle, the menu itself, then what the host's current document and selection suggest.
std::string DisabledReason(const simhost::MenuItemState& state) {
    if (state.bundleGone) return "its plug-in is gone";
    if (!state.plugin) return "the menu greys it";
    simhost::Host& host = simhost::Host::Get();
    const int16_t document = host.CurrentDocument();
    // The number 0 means that no document is open; this must be settled before asking for a
    // selection in it.
    if (!document) return "greyed by its plug-in (no document is open)";
    if (!host.Selection(document)) return "greyed by its plug-in, with nothing selected";
    return "greyed by its plug-in";
}

namespace {

std::string StateText(const simhost::MenuItemState& state) {
    return state.enabled ? "enabled" : "disabled: " + DisabledReason(state);
}

// Calls itself for submenus, each level indented by two more spaces. An item with neither a
// submenu nor a known state prints nothing.
void PrintMenuItems(const platform::menu::Menu* menu, int depth, std::ostream& out) {
    using namespace platform::menu;
    for (int i = 0; i < MenuItemCount(menu); ++i) {
        const MenuItem* item = MenuItemAt(menu, i);
        const std::string indent(size_t(depth) * 2, ' ');
        const std::string title = Utf8(ItemTitle(item));
        if (ItemIsSeparator(item)) {
            out << indent << "-----\n";
        } else if (const Menu* submenu = ItemSubmenu(item)) {
            out << indent << title << "\n";
            PrintMenuItems(submenu, depth + 1, out);
        } else if (const auto state = simhost::MenuItemStateOf(ItemTitle(item))) {
            out << indent << title << "  [" << StateText(*state) << "]"
                << (state->description.empty() ? "" : "  " + Utf8(state->description)) << "\n";
        }
    }
}

} // namespace

void PrintMenuDetails(std::ostream& out) {
    PrintMenuItems(simhost::PluginMenu(), 0, out);
}

int Describe(const std::string& text, std::ostream& out) {
    const std::u16string title = platform::text::Utf8ToUtf16(text).value_or(u"");
    const auto state = simhost::MenuItemStateOf(title);
    if (!state) {
        out << UnknownItemLine(text) << "\n";
        return kExitUnknownItem;
    }
    out << "item: " << Quoted(text) << "\n";
    out << "description: " << Quoted(Utf8(state->description)) << "\n";
    out << "state: " << StateText(*state) << "\n";
    // Leaves before the command is performed, so a disabled item is only described.
    if (!state->enabled) return kExitDisabledItem;
    if (!state->opensDialog) {
        out << "opens: no dialog\n";
        return 0;
    }
    // The first dialog the command shows is printed as it stands once initialized; with no
    // scripted action it is then cancelled.
    bool shown = false;
    // The observer refers to local variables of this function, so it has to be in place before the
    // command runs and be taken away before returning.
    simhost::SetHostEventObserver([&](const simhost::HostEvent& event) {
        // Lets only the first dialog through; later ones and other kinds of events are ignored.
        if (shown || event.kind != simhost::HostEvent::Kind::DialogShown) return;
        shown = true;
        PrintDialog(event.window, event.id, event.modal, out);
    });
    // Drops scripted actions still waiting, which would otherwise be carried out in the dialog
    // that is to be described.
    simhost::Dialogs::Get().User().Clear();
    simhost::PerformMenuItem(title);
    simhost::SetHostEventObserver(nullptr);
    // The item's state promised a dialog, but this run reported none.
    if (!shown) out << "opens: no dialog this time\n";
    return 0;
}

} // namespace hostsim
