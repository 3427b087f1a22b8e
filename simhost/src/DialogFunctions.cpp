// Host functions of the dialog service: showing and ending dialogs, item values in their three
// channels (item values, user values through the measurement unit, control values), texts,
// focus, enabling and visibility, and dialog timers.
#include "DialogService.h"

#include "HostState.h"
#include "platform/view.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace simhost::impl {

namespace ui = platform::ui;

namespace {

Host::State& H() {
    return Host::Get().Internal();
}

// The item of a host call: null for a handle that is no open dialog (misuse) or an item the
// dialog lacks.
struct Target {
    OpenDialog* dialog = nullptr;
    ui::View* view = nullptr;
    ItemKind kind = ItemKind::View;
    explicit operator bool() const { return view != nullptr; }
};

// The result can hold a dialog but no view, when the dialog lacks the item; the bool test looks at
// the view, so callers may use view, kind and dialog once it passes.
Target Find(std::string_view function, OpaqueCocoaWindow* window, twobyte item) {
    Target target;
    target.dialog = dialogs::Require(function, window);
    if (!target.dialog) return target;
    target.view = dialogs::ItemView(*target.dialog, item);
    // at() throws for an unknown item, so every item with a view needs an entry in kinds.
    if (target.view) target.kind = target.dialog->kinds.at(item);
    return target;
}

bool IsToggle(ItemKind kind) {
    return kind == ItemKind::CheckBox || kind == ItemKind::Radio;
}
bool IsText(ItemKind kind) {
    return kind == ItemKind::Edit || kind == ItemKind::Static;
}

// The leading decimal number of a text (blanks, sign, digits, a point and digits); nullopt when
// the text does not begin with one.
std::optional<double> LeadingNumber(const std::u16string& text) {
    // Only accepted characters are copied here, so strtod sees a plain number and nothing after
    // it: " -1.5 cm" gives -1.5, "1.2.3" gives 1.2 and ".5" gives 0.5.
    std::string ascii;
    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ascii.push_back(char(text[i++]));
    bool digits = false, point = false;
    for (; i < text.size() && ascii.size() < 64; ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ascii.push_back(char(c));
    }
    // A sign or a point alone is no number.
    if (!digits) return std::nullopt;
    return std::strtod(ascii.c_str(), nullptr);
}

// A number as the host shows it: at most four decimals, no trailing zeros, no bare point.
std::u16string FormatNumber(double value) {
    // Infinities and NaN are shown as 0; they would not print as digits.
    if (!std::isfinite(value)) value = 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text(buffer);
    // The point ends the loop, which protects the zeros before it: 100 prints as "100.0000",
    // shrinks to "100." and then to "100".
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.') text.pop_back();
    // A tiny negative such as -0.00001 prints as "-0.0000" and has become "-0" by now.
    if (text == "-0") text = "0";
    return {text.begin(), text.end()};
}

// The EVPUs in one of the user's units, or 1 for a plain number. Reading multiplies by it and
// writing divides: in a unit of 288 EVPUs the text "0.5" reads as 144, and 144 is shown as "0.5".
double UserFactor(twobyte kind) {
    return kind == hostdlg::kUserMeasurement ? Dialogs::EVPUPerUnit(dialogs::CurrentUnit()) : 1.0;
}

bool KnownUserKind(std::string_view function, twobyte kind) {
    if (kind == hostdlg::kUserMeasurement || kind == hostdlg::kUserNumber) return true;
    H().ReportMisuse(function, "unknown kind " + std::to_string(kind));
    return false;
}

// Whether an item-value kind fits the item (misuse when not).
bool KindFits(std::string_view function, const Target& target, twobyte kind, twobyte item) {
    // The check box and radio kinds are interchangeable here, each fitting either sort of toggle,
    // and the number kind fits edit and static texts. Popups, lists and tabs fit no kind and are
    // reached through the control values instead.
    const bool fits = (kind == hostdlg::kValueCheckBox || kind == hostdlg::kValueRadio) ? IsToggle(target.kind)
                      : kind == hostdlg::kValueNumber                                   ? IsText(target.kind)
                                                                                        : false;
    if (!fits)
        H().ReportMisuse(function, "kind " + std::to_string(kind) + " does not fit item " + std::to_string(item));
    return fits;
}

// A check box's mixed state is -1 to the platform and 2 to the host.
fourbyte StateToHost(int state) {
    return state == -1 ? 2 : state;
}
// The reverse of StateToHost for a check box: 2 becomes -1, and any other nonzero value turns it
// on as 1. A radio button has no mixed state, so 2 simply turns it on.
int StateFromHost(ItemKind kind, fourbyte value) {
    if (kind == ItemKind::CheckBox) return value == 2 ? -1 : (value != 0);
    return value != 0;
}

} // namespace

tbool FX_Dialog(twobyte resourceID, FF_DialogHandlerProc handler, OpaqueCocoaWindow* parent, twobyte flags, void* data,
                ufourbyte) {
    if (!handler) {
        H().ReportMisuse("FX_Dialog", "no handler");
        return false;
    }
    return dialogs::Show(resourceID, handler, parent, flags, data);
}

tbool FX_EndDialog(OpaqueCocoaWindow* window, ufourbyte) {
    OpenDialog* dialog = dialogs::Require("FX_EndDialog", window);
    if (!dialog) return false;
    dialogs::End(*dialog);
    return true;
}

tbool FX_EnableDlgItem(OpaqueCocoaWindow* window, twobyte item, tbool enable, ufourbyte) {
    const Target target = Find("FX_EnableDlgItem", window, item);
    if (!target) return false;
    ui::SetViewEnabled(target.view, enable != 0);
    return true;
}

tbool FX_ShowHideDlgItem(OpaqueCocoaWindow* window, twobyte item, tbool show, ufourbyte) {
    const Target target = Find("FX_ShowHideDlgItem", window, item);
    if (!target) return false;
    ui::SetViewHidden(target.view, show == 0);
    return true;
}

fourbyte FX_GetDlgItemVal(OpaqueCocoaWindow* window, twobyte item, twobyte kind, ufourbyte) {
    const Target target = Find("FX_GetDlgItemVal", window, item);
    // 0 is also the value of a toggle that is off, so a caller cannot tell a failure from it by
    // the answer alone.
    if (!target || !KindFits("FX_GetDlgItemVal", target, kind, item)) return 0;
    return IsToggle(target.kind) ? StateToHost(ui::ControlIntValue(target.view)) : ui::ControlIntValue(target.view);
}

tbool FX_SetDlgItemVal(OpaqueCocoaWindow* window, twobyte item, twobyte kind, fourbyte value, ufourbyte) {
    const Target target = Find("FX_SetDlgItemVal", window, item);
    if (!target || !KindFits("FX_SetDlgItemVal", target, kind, item)) return false;
    ui::SetControlIntValue(target.view, IsToggle(target.kind) ? StateFromHost(target.kind, value) : value);
    return true;
}

tbool FX_GetDlgItemUser(OpaqueCocoaWindow* window, twobyte item, twobyte kind, double* value, ufourbyte) {
    // Checked before the handle is looked up, so a null pointer is reported whatever the window
    // is.
    if (!value) {
        H().ReportMisuse("FX_GetDlgItemUser", "null value");
        return false;
    }
    const Target target = Find("FX_GetDlgItemUser", window, item);
    if (!target || !KnownUserKind("FX_GetDlgItemUser", kind)) return false;
    const auto number = LeadingNumber(ui::ViewTitle(target.view));
    // *value is left untouched when the text does not start with a number.
    if (!number) return false;
    *value = *number * UserFactor(kind);
    return true;
}

tbool FX_SetDlgItemUser(OpaqueCocoaWindow* window, twobyte item, twobyte kind, double value, ufourbyte) {
    const Target target = Find("FX_SetDlgItemUser", window, item);
    if (!target || !KnownUserKind("FX_SetDlgItemUser", kind)) return false;
    // The text is the only place the value is kept, so what is read back is rounded to four
    // decimals of the unit: a third of a unit is shown as "0.3333" and reads back as that.
    ui::SetViewTitle(target.view, FormatNumber(value / UserFactor(kind)));
    return true;
}

fourbyte FX_GetDlgCntlVal(OpaqueCocoaWindow* window, twobyte item, twobyte, twobyte, ufourbyte) {
    const Target target = Find("FX_GetDlgCntlVal", window, item);
    if (!target) return 0;
    switch (target.kind) {
    case ItemKind::Popup:
        // The platform counts popup entries from 0 and the host from 1: index 2 is answered as 3.
        // FX_SetDlgCntlVal takes the 1 off again.
        return ui::PopupSelectedIndex(target.view) + 1;
    case ItemKind::List: {
        const auto rows = ui::ListSelectedRows(target.view);
        // Rows count from 0, unlike popup entries, so no selection needs an answer of its own, -1.
        // Of several selected rows only the front one is told.
        return rows.empty() ? -1 : rows.front();
    }
    case ItemKind::CheckBox:
    case ItemKind::Radio:
        return StateToHost(ui::ControlIntValue(target.view));
    default:
        return ui::ControlIntValue(target.view);
    }
}

tbool FX_SetDlgCntlVal(OpaqueCocoaWindow* window, twobyte item, fourbyte value, twobyte, ufourbyte) {
    const Target target = Find("FX_SetDlgCntlVal", window, item);
    if (!target) return false;
    switch (target.kind) {
    case ItemKind::Popup:
        return ui::PopupSelectIndex(target.view, value - 1);
    case ItemKind::List:
        // Any negative value clears the selection, so the -1 that FX_GetDlgCntlVal answers for an
        // empty one can be set back.
        if (value < 0) {
            ui::ListSelectAll(target.view, false);
            return true;
        }
        return ui::ListSelectRow(target.view, value, false);
    case ItemKind::TabView:
        return ui::TabSelect(target.view, value);
    case ItemKind::CheckBox:
    case ItemKind::Radio:
        ui::SetControlIntValue(target.view, StateFromHost(target.kind, value));
        return true;
    default:
        ui::SetControlIntValue(target.view, value);
        return true;
    }
}

void* FX_GetDlgCntl(OpaqueCocoaWindow* window, twobyte item, ufourbyte) {
    // When the lookup fails the view is null, and that is the answer.
    return Find("FX_GetDlgCntl", window, item).view;
}

tbool FX_GetDlgString_UTF16(OpaqueCocoaWindow* window, twobyte item, eUniChar16* text, ufourbyte size, ufourbyte) {
    // A null buffer is accepted with size 0, since nothing is written then.
    if (!text && size > 0) {
        H().ReportMisuse("FX_GetDlgString_UTF16", "null buffer");
        return false;
    }
    const Target target = Find("FX_GetDlgString_UTF16", window, item);
    if (!target) return false;
    // Such a call only tells whether the item exists. It must return here: size - 1 below would
    // wrap for 0, and there is no room for the terminator.
    if (size == 0) return true;
    const std::u16string title = ui::ViewTitle(target.view);
    // size counts characters, terminator included: with size 4 the title "Flute" is cut to "Flu"
    // and a closing 0.
    const size_t count = std::min<size_t>(title.size(), size - 1);
    for (size_t i = 0; i < count; ++i)
        text[i] = title[i];
    text[count] = 0;
    return true;
}

tbool FX_SetDlgString_UTF16(OpaqueCocoaWindow* window, twobyte item, const eUniChar16* text, ufourbyte) {
    const Target target = Find("FX_SetDlgString_UTF16", window, item);
    if (!target) return false;
    ui::SetViewTitle(target.view, TextFromHost(text));
    return true;
}

tbool FX_SetDlgFocus(OpaqueCocoaWindow* window, twobyte item, ufourbyte) {
    const Target target = Find("FX_SetDlgFocus", window, item);
    if (!target) return false;
    // Focus is only noted in the dialog's state; no view is touched here.
    target.dialog->focus = item;
    return true;
}

tbool FX_SetTimer(OpaqueCocoaWindow* window, fourbyte id, fourbyte period, ufourbyte) {
    OpenDialog* dialog = dialogs::Require("FX_SetTimer", window);
    if (!dialog) return false;
    // Setting an id again replaces its timer. Without this the old one would go on firing beside
    // the new, because the check in the callback asks only whether the id is present, and its
    // handle would be lost to FX_KillTimer.
    if (const auto running = dialog->timers.find(id); running != dialog->timers.end())
        platform::timer::Invalidate(running->second);
    // The timer finds its dialog again by handle at each firing: the dialog may be gone by then.
    dialog->timers[id] = platform::timer::Schedule(period, [window, id] {
        OpenDialog* target = Dialogs::Get().Internal().Find(window);
        // A firing does nothing once the dialog is gone, has ended but is still listed, or has had
        // this timer removed from its table.
        if (!target || target->ended || !target->timers.contains(id)) return;
        dialogs::Send(*target, hostdlg::kTimer, id, 0);
        dialogs::Settle(*target);
    });
    return true;
}

tbool FX_KillTimer(OpaqueCocoaWindow* window, fourbyte id, ufourbyte) {
    OpenDialog* dialog = dialogs::Require("FX_KillTimer", window);
    if (!dialog) return false;
    const auto running = dialog->timers.find(id);
    // Killing an id that has no timer is answered with false and is not reported as misuse.
    if (running == dialog->timers.end()) return false;
    // The handle is needed to stop the timer, so this comes before the erase that drops it.
    platform::timer::Invalidate(running->second);
    dialog->timers.erase(running);
    return true;
}

} // namespace simhost::impl
