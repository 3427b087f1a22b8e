// The scripted user's queue of actions, its builder calls and its one-action-a-line script.
#include "simhost/ScriptedUser.h"

#include "platform/text.h"

#include <charconv>
#include <map>

namespace simhost {

namespace {

using Kind = UserAction::Kind;

// Items, dialogs, choices, rows and tabs share this ceiling, the largest int16_t, so the casts to
// int16_t after Number cannot change a value.
constexpr int32_t kMaxItem = 0x7FFF;
// Blank and comment lines count towards this limit too, because ParseScript numbers a line before
// it decides to skip it.
constexpr size_t kMaxLines = 100000;

// One table serves both directions: ReadLine looks up a word and WordOf searches for a kind. A new
// kind needs its word here and a case in both ReadArguments and Format.
const std::map<std::string, Kind, std::less<>> kWords = {
    {"press", Kind::Press},   {"type", Kind::Type},     {"check", Kind::Check}, {"choose", Kind::Choose},
    {"row", Kind::SelectRow}, {"tab", Kind::SelectTab}, {"tick", Kind::Tick},   {"close", Kind::Close},
    {"escape", Kind::Escape}, {"save", Kind::Save},
};

// Searches the table by value. A kind without an entry gives an empty string, so Format would
// write a line with no action word.
std::string WordOf(Kind kind) {
    for (const auto& [word, each] : kWords)
        if (each == kind) return word;
    return {};
}

// Thrown by the reading helpers and caught in ParseScript, which puts the line number in front.
// Throwers therefore give only the reason.
struct BadLine {
    std::string what;
};

// The words of a line; a quoted word keeps its blanks and its \" \\ \n escapes are resolved.
class Tokens {
public:
    // Keeps a view, not a copy, so the line's characters must outlive this object.
    explicit Tokens(std::string_view line) : line_(line) {}

    // Skips blanks first, so trailing blanks do not count as a further word. No word is consumed.
    bool AtEnd() {
        SkipBlanks();
        return pos_ >= line_.size();
    }

    // A quote opens a text only at the start of a word: ab"c is a plain word of four characters.
    // An empty quoted text is a valid empty word, while a missing word throws.
    std::string Word() {
        SkipBlanks();
        if (pos_ >= line_.size()) throw BadLine{"a word is missing"};
        if (line_[pos_] == '"') return Quoted();
        const size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t')
            ++pos_;
        return std::string(line_.substr(start, pos_ - start));
    }

private:
    void SkipBlanks() {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t'))
            ++pos_;
    }

    // Starts with pos_ on the opening quote and returns with it just past the closing one. No
    // blank is required after that, so "a"b reads as the two words a and b.
    std::string Quoted() {
        std::string text;
        for (++pos_; pos_ < line_.size(); ++pos_) {
            const char c = line_[pos_];
            if (c == '"') {
                ++pos_;
                return text;
            }
            if (c != '\\') {
                text.push_back(c);
                continue;
            }
            // A backslash at the end of the line has nothing to escape, so the loop ends and the
            // text is reported as not closed.
            if (++pos_ >= line_.size()) break;
            const char escaped = line_[pos_];
            if (escaped != '"' && escaped != '\\' && escaped != 'n') throw BadLine{"unknown escape in a text"};
            text.push_back(escaped == 'n' ? '\n' : escaped);
        }
        throw BadLine{"a text is not closed"};
    }

    std::string_view line_;
    size_t pos_ = 0;
};

int32_t Number(const std::string& word, int32_t low, int32_t high) {
    int32_t value = 0;
    // from_chars reports an empty word or a value beyond int32_t through error. Comparing end with
    // the word's end also refuses trailing characters, as in 12x.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < low || value > high)
        throw BadLine{"'" + word + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high)};
    return value;
}

// Converting after the split is sound because blanks, quotes and backslashes are ASCII and never
// occur inside a multi-byte UTF-8 sequence.
std::u16string Utf16Word(Tokens& tokens) {
    const auto text = platform::text::Utf8ToUtf16(tokens.Word());
    if (!text) throw BadLine{"the text is not UTF-8"};
    return *text;
}

// Expects action.kind to be set already and reads the words in the order Format writes them.
// Fields the kind does not use keep their defaults, and surplus words are left for ReadLine to
// refuse.
void ReadArguments(UserAction& action, Tokens& tokens) {
    switch (action.kind) {
    case Kind::Press:
        action.item = int16_t(Number(tokens.Word(), 1, kMaxItem));
        return;
    case Kind::Type:
        action.item = int16_t(Number(tokens.Word(), 1, kMaxItem));
        action.text = Utf16Word(tokens);
        return;
    case Kind::Save:
        action.text = Utf16Word(tokens);
        return;
    case Kind::Check: {
        action.item = int16_t(Number(tokens.Word(), 1, kMaxItem));
        const std::string state = tokens.Word();
        if (state != "on" && state != "off") throw BadLine{"check wants on or off"};
        action.value = state == "on";
        return;
    }
    case Kind::Choose:
        action.item = int16_t(Number(tokens.Word(), 1, kMaxItem));
        // Choices count from 1, whereas rows and tabs below count from 0.
        action.value = Number(tokens.Word(), 1, kMaxItem);
        return;
    case Kind::SelectRow:
    case Kind::SelectTab:
        action.item = int16_t(Number(tokens.Word(), 1, kMaxItem));
        action.value = Number(tokens.Word(), 0, kMaxItem);
        // The kind is tested first so that a third word after a tab stays unread and ReadLine
        // refuses it as surplus.
        if (action.kind == Kind::SelectRow && !tokens.AtEnd()) {
            if (tokens.Word() != "extend") throw BadLine{"row takes only 'extend' after the row"};
            action.extend = true;
        }
        return;
    case Kind::Tick:
        // The count is optional: a bare tick is one tick, while Format always writes the number.
        action.value = tokens.AtEnd() ? 1 : Number(tokens.Word(), 1, kMaxTicks);
        return;
    case Kind::Close:
    case Kind::Escape:
        return;
    }
}

UserAction ReadLine(std::string_view line) {
    Tokens tokens(line);
    UserAction action;
    std::string word = tokens.Word();
    // The dialog prefix is optional and comes before the action: "@12 press 3" sets dialog 12,
    // then reads press as the action. It starts at 1 because 0 stands for no dialog named.
    if (word.starts_with("@")) {
        action.dialog = int16_t(Number(word.substr(1), 1, kMaxItem));
        word = tokens.Word();
    }
    const auto kind = kWords.find(word);
    if (kind == kWords.end()) throw BadLine{"unknown action '" + word + "'"};
    action.kind = kind->second;
    ReadArguments(action, tokens);
    if (!tokens.AtEnd()) throw BadLine{"more words than the action takes"};
    return action;
}

// The reverse of Tokens::Quoted. A newline must be written as an escape because ParseScript splits
// the script at newlines before it looks at quotes. Text that cannot be converted to UTF-8 comes
// out as an empty quoted text.
std::string QuotedText(const std::u16string& text) {
    std::string quoted = "\"";
    for (const char c : platform::text::Utf16ToUtf8(text).value_or(std::string())) {
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return quoted + "\"";
}

} // namespace

// Like the other builders, passes dialog 0 so that Push can fill in the one set by In, and returns
// the object so calls can be chained.
ScriptedUser& ScriptedUser::Press(int16_t item) {
    Push({Kind::Press, 0, item, 0, false, {}});
    return *this;
}

ScriptedUser& ScriptedUser::Type(int16_t item, std::u16string text) {
    Push({Kind::Type, 0, item, 0, false, std::move(text)});
    return *this;
}

ScriptedUser& ScriptedUser::Check(int16_t item, bool on) {
    Push({Kind::Check, 0, item, on ? 1 : 0, false, {}});
    return *this;
}

ScriptedUser& ScriptedUser::Choose(int16_t item, int32_t position) {
    Push({Kind::Choose, 0, item, position, false, {}});
    return *this;
}

ScriptedUser& ScriptedUser::SelectRow(int16_t item, int32_t row, bool extend) {
    Push({Kind::SelectRow, 0, item, row, extend, {}});
    return *this;
}

ScriptedUser& ScriptedUser::SelectTab(int16_t item, int32_t tab) {
    Push({Kind::SelectTab, 0, item, tab, false, {}});
    return *this;
}

ScriptedUser& ScriptedUser::Tick(int32_t count) {
    Push({Kind::Tick, 0, 0, count, false, {}});
    return *this;
}

ScriptedUser& ScriptedUser::Close() {
    Push({Kind::Close, 0, 0, 0, false, {}});
    return *this;
}

ScriptedUser& ScriptedUser::Escape() {
    Push({Kind::Escape, 0, 0, 0, false, {}});
    return *this;
}

ScriptedUser& ScriptedUser::Save(std::u16string path) {
    Push({Kind::Save, 0, 0, 0, false, std::move(path)});
    return *this;
}

// Applies to the next pushed action only: In(5).Press(1).Press(2) gives the first press dialog 5
// and the second dialog 0.
ScriptedUser& ScriptedUser::In(int16_t dialog) {
    nextDialog_ = dialog;
    return *this;
}

// An action that already names a dialog keeps it, but the pending dialog is used up either way.
void ScriptedUser::Push(UserAction action) {
    if (action.dialog == 0) action.dialog = nextDialog_;
    nextDialog_ = 0;
    actions_.push_back(std::move(action));
}

// Actions leave in the order they were queued; an empty queue gives nullopt. The action is moved
// out before pop_front destroys its slot.
std::optional<UserAction> ScriptedUser::Take() {
    if (actions_.empty()) return std::nullopt;
    UserAction action = std::move(actions_.front());
    actions_.pop_front();
    return action;
}

// The pending dialog goes too, or an earlier In would attach itself to the first action queued
// afterwards.
void ScriptedUser::Clear() {
    actions_.clear();
    nextDialog_ = 0;
}

// The whole script is parsed before anything is queued, so a bad line leaves the queue as it was.
// Actions bypass Push, so a pending In is neither applied to them nor used up.
bool ScriptedUser::LoadScript(std::string_view script, std::string* error) {
    const auto actions = ParseScript(script, error);
    if (!actions) return false;
    for (const auto& action : *actions)
        actions_.push_back(action);
    return true;
}

// Stops at the first bad line and returns no partial list. An empty script gives an empty list,
// not nullopt, and error may be null.
std::optional<std::vector<UserAction>> ScriptedUser::ParseScript(std::string_view script, std::string* error) {
    auto fail = [error](const std::string& what) -> std::optional<std::vector<UserAction>> {
        if (error) *error = what;
        return std::nullopt;
    };
    if (script.size() > kMaxScriptBytes)
        return fail("the script is longer than " + std::to_string(kMaxScriptBytes) + " bytes");
    std::vector<UserAction> actions;
    size_t number = 0;
    while (!script.empty()) {
        if (++number > kMaxLines) return fail("more than " + std::to_string(kMaxLines) + " lines");
        const size_t end = script.find('\n');
        std::string_view line = script.substr(0, end);
        // Without a newline the rest is the last line; a newline at the very end adds no further
        // line.
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
        // Removes the carriage return of a CRLF ending before the length check, so it does not
        // count towards the limit.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() > kMaxScriptLineBytes) return fail("line " + std::to_string(number) + ": too long");
        // A # marks a comment only as the first non-blank character; after an action it is read as
        // a surplus word.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        try {
            actions.push_back(ReadLine(line));
        } catch (const BadLine& bad) {
            return fail("line " + std::to_string(number) + ": " + bad.what);
        }
    }
    return actions;
}

// Writes the line that ReadLine turns back into the action, such as "@12 row 3 4 extend" for
// dialog 12, item 3, row 4. Dialog 0 gets no prefix.
std::string ScriptedUser::Format(const UserAction& action) {
    std::string line = action.dialog ? "@" + std::to_string(action.dialog) + " " : std::string();
    line += WordOf(action.kind);
    const std::string item = " " + std::to_string(action.item);
    switch (action.kind) {
    case Kind::Press:
        return line + item;
    case Kind::Type:
        return line + item + " " + QuotedText(action.text);
    case Kind::Check:
        return line + item + (action.value ? " on" : " off");
    case Kind::Choose:
    case Kind::SelectTab:
        return line + item + " " + std::to_string(action.value);
    case Kind::SelectRow:
        return line + item + " " + std::to_string(action.value) + (action.extend ? " extend" : "");
    case Kind::Tick:
        return line + " " + std::to_string(action.value);
    case Kind::Save:
        return line + " " + QuotedText(action.text);
    case Kind::Close:
    case Kind::Escape:
        return line;
    }
    return line;
}

} // namespace simhost
