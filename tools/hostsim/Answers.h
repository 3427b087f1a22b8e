// The user's answers for one hostsim run, read from a JSON file:
//
//   { "alerts": [1, 2], "questions": { "20701": 7 }, "dialogs": "options.script" }
//
// "alerts" are the buttons pressed in host alerts, in order. "questions" are answers to the
// plug-ins' Yes/No questions (6 Yes, 7 No), given as the user's remembered "don't show again"
// answers; they hold for this run only: the preferences are put back afterwards. "dialogs" names
// a script of the scripted user (simhost/ScriptedUser.h: press, type, check, choose, save...), a
// path relative to the answers file: the actions the user takes in the dialogs, save panels and
// modeless windows of the run, in order.
#pragma once

#include "simhost/ScriptedUser.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct Answers {
    std::vector<int16_t> alerts;
    std::map<uint16_t, int16_t> questions;    // question string id -> answer
    std::vector<simhost::UserAction> dialogs; // the scripted user's actions, in order
};

// Reads an answers file; nullopt with the reason in error when it cannot be read or is malformed.
std::optional<Answers> ReadAnswers(const std::string& path, std::string& error);

// Scripts the alert answers and the dialog actions and stores the remembered answers; the
// destructor puts back the preference values the questions replaced.
class ScopedAnswers {
public:
    explicit ScopedAnswers(const Answers& answers);
    ~ScopedAnswers();
    // Lets the modeless windows the command left open take the script's remaining actions;
    // answers how many actions were left that nothing took.
    size_t RunModelessActions() const;
    ScopedAnswers(const ScopedAnswers&) = delete;
    ScopedAnswers& operator=(const ScopedAnswers&) = delete;

private:
    struct Saved;
    std::vector<Saved> saved_;
};

} // namespace hostsim
