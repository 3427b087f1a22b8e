// The scripted user's text script: every action reads back as written, malformed lines are
// refused with their line number, and a refused script queues nothing.
#include "simhost/ScriptedUser.h"

#include <gtest/gtest.h>

namespace {

using simhost::ScriptedUser;
using simhost::UserAction;
using Kind = UserAction::Kind;

// The same actions are built by calls and read from text, in the same order, so the two lists can
// be compared whole.
TEST(ScriptedUserTest, ScriptLinesReadAsTheBuilderWritesThem) {
    ScriptedUser built;
    built.Press(1).Type(7, u"a \"quoted\" \\ text\nwith ß").Check(4, true).Check(5, false).Choose(5, 2);
    // In applies to the next action: Press(2) matches "@20001 press 2", while the save after it
    // has no prefix.
    built.SelectRow(6, 3, true).SelectRow(6, 0).SelectTab(8, 1).Tick(3).Close().Escape().In(20001).Press(2);
    built.Save(u"/Users/me/Scores/Ünder \"one\".json");

    // In a raw string the escapes reach the parser as written, so it has to turn \n into the line
    // break that the builder already holds. Comments and blank lines add no action, and the tab
    // before a row is skipped.
    const std::string script = R"(# a comment, then a blank line

press 1
type 7 "a \"quoted\" \\ text\nwith ß"
check 4 on
check 5 off
choose 5 2
row 6 3 extend
	row 6 0
tab 8 1
tick 3
close
escape
@20001 press 2
save "/Users/me/Scores/Ünder \"one\".json"
)";
    std::string error;
    const auto parsed = ScriptedUser::ParseScript(script, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(*parsed, built.Actions());

    // Checks Format as well: each action, written as a line of its own, must read back as exactly
    // that action.
    for (const UserAction& action : built.Actions()) {
        const auto again = ScriptedUser::ParseScript(ScriptedUser::Format(action));
        ASSERT_TRUE(again && again->size() == 1) << ScriptedUser::Format(action);
        EXPECT_EQ(again->front(), action) << ScriptedUser::Format(action);
    }
    // Without a count, tick stands for one.
    EXPECT_EQ(ScriptedUser::ParseScript("tick")->front().value, 1);
}

// Numbers have different ranges by place: a choice starts at 1, while a row may be 0, as the
// script above shows. The whole word must be a number, so "1x" is refused.
TEST(ScriptedUserTest, MalformedLinesAreRefusedWithTheirNumber) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"press", "line 1: a word is missing"},
        {"press 1\npush 2", "line 2: unknown action 'push'"},
        {"press 0", "line 1: '0' is not a number from 1 to 32767"},
        {"press 40000", "line 1: '40000' is not a number from 1 to 32767"},
        {"press 1x", "line 1: '1x' is not a number from 1 to 32767"},
        {"check 4 yes", "line 1: check wants on or off"},
        {"type 7 \"open", "line 1: a text is not closed"},
        {"type 7 \"bad \\q\"", "line 1: unknown escape in a text"},
        {"choose 5 0", "line 1: '0' is not a number from 1 to 32767"},
        {"row 6 1 twice", "line 1: row takes only 'extend' after the row"},
        {"tick 0", "line 1: '0' is not a number from 1 to 100000"},
        {"close now", "line 1: more words than the action takes"},
        {"@0 press 1", "line 1: '0' is not a number from 1 to 32767"},
        {"type 7 \"\xff\"", "line 1: the text is not UTF-8"},
        {"save", "line 1: a word is missing"},
        {"save \"/a\" \"/b\"", "line 1: more words than the action takes"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message from the case before cannot pass for this one.
        std::string error;
        EXPECT_FALSE(ScriptedUser::ParseScript(c.script, &error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
    std::string error;
    // The length is checked before the number, so the message does not repeat 5000 digits.
    EXPECT_FALSE(ScriptedUser::ParseScript("press " + std::string(5000, '1'), &error));
    EXPECT_EQ(error, "line 1: too long");
}

TEST(ScriptedUserTest, ARefusedScriptQueuesNothing) {
    ScriptedUser user;
    user.Press(3);
    // The first line is valid, but it must not be queued when the second is refused; the earlier
    // Press(3) stays.
    EXPECT_FALSE(user.LoadScript("press 1\nbogus\n"));
    EXPECT_EQ(user.Pending(), 1u);
    // Windows line ends are accepted, and the two actions join the queue behind the waiting one.
    EXPECT_TRUE(user.LoadScript("press 1\r\nclose\r\n"));
    EXPECT_EQ(user.Pending(), 3u);
    // Take removes the oldest action, so these calls depend on their order; an empty queue gives
    // no action.
    EXPECT_EQ(user.Take()->item, 3);
    EXPECT_EQ(user.Take()->kind, Kind::Press);
    EXPECT_EQ(user.Take()->kind, Kind::Close);
    EXPECT_FALSE(user.Take());
}

} // namespace
