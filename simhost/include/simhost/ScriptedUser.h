// The scripted user: the queue of things a person does in the host's dialogs, in order. A modal
// dialog's loop takes actions from the front of the queue; a modeless window takes them when the
// host (or a test) runs the queue between host calls (Dialogs::RunQueuedActions). Tests write
// actions with the builder calls; the command-line host reads them from a text script.
//
// Script format: one action per line; blank lines and lines starting with '#' are ignored; an
// action may start with "@<dialog id>" to say which dialog it is meant for.
//   press <item>                 click a button (a check box toggles, a radio button turns on)
//   type <item> "<text>"         replace an edit item's text (UTF-8; \" \\ \n escapes)
//   check <item> on|off          click a check box when it is not in that state already
//   choose <item> <position>     choose a popup entry, counted from 1
//   row <item> <row> [extend]    select a list row, counted from 0 (extend keeps the others)
//   tab <item> <index>           select a tab, counted from 0
//   tick [<count>]               the dialog's timers fire count times (1 when omitted)
//   close                        click the close box
//   escape                       press the Escape key
//   save "<path>"                in a save panel, choose that path and press Save (a save panel
//                                takes only this; escape or close cancels it)
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

struct UserAction {
    enum class Kind { Press, Type, Check, Choose, SelectRow, SelectTab, Tick, Close, Escape, Save };
    Kind kind = Kind::Press;
    int16_t dialog = 0;  // resource id of the dialog meant; 0: whichever dialog is in front
    int16_t item = 0;    // the item acted on (Press, Type, Check, Choose, SelectRow, SelectTab)
    int32_t value = 0;   // Check: 1 on / 0 off; Choose: 1-based entry; SelectRow: row; SelectTab: tab; Tick: count
    bool extend = false; // SelectRow: keep the rows selected already
    std::u16string text; // Type: the new text; Save: the path chosen
    bool operator==(const UserAction&) const = default;
};

// Limits of what a script may ask (outside input, so every number and length is bounded).
inline constexpr size_t kMaxScriptBytes = 1 << 20;
inline constexpr size_t kMaxScriptLineBytes = 4096;
inline constexpr int32_t kMaxTicks = 100000;

class ScriptedUser {
public:
    ScriptedUser& Press(int16_t item);
    ScriptedUser& Type(int16_t item, std::u16string text);
    ScriptedUser& Check(int16_t item, bool on);
    ScriptedUser& Choose(int16_t item, int32_t position);
    ScriptedUser& SelectRow(int16_t item, int32_t row, bool extend = false);
    ScriptedUser& SelectTab(int16_t item, int32_t tab);
    ScriptedUser& Tick(int32_t count = 1);
    ScriptedUser& Close();
    ScriptedUser& Escape();
    ScriptedUser& Save(std::u16string path);
    // The next action written is meant for that dialog only: user.In(20001).Press(1).
    ScriptedUser& In(int16_t dialog);

    void Push(UserAction action);
    bool Empty() const { return actions_.empty(); }
    size_t Pending() const { return actions_.size(); }
    const UserAction* Front() const { return actions_.empty() ? nullptr : &actions_.front(); }
    std::optional<UserAction> Take();
    void Clear();
    std::vector<UserAction> Actions() const { return {actions_.begin(), actions_.end()}; }

    // Appends the actions of a script; a malformed script appends nothing and answers false with
    // "line <n>: <what>" in *error.
    bool LoadScript(std::string_view script, std::string* error = nullptr);
    static std::optional<std::vector<UserAction>> ParseScript(std::string_view script, std::string* error = nullptr);
    // One action as a script line (ParseScript reads it back to the same action).
    static std::string Format(const UserAction& action);

private:
    std::deque<UserAction> actions_;
    int16_t nextDialog_ = 0;
};

} // namespace simhost
