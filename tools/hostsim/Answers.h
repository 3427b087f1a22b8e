// The user's answers for one hostsim run (an answers file) or one session step, in JSON:
//
//   { "alerts": [1, 2], "questions": { "20701": 7 }, "dialogs": "options.script",
//     "user": ["@20001 press 1"], "pickers": [{"id": 12}, "cancel"],
//     "fonts": [{"name": "Times", "size": 12, "effects": 0}, "cancel"] }
//
// "alerts" are the buttons pressed in host alerts, in order. "questions" are answers to the
// plug-ins' Yes/No questions (6 Yes, 7 No), given as the user's remembered "don't show again"
// answers; they hold for this run only: the preferences are put back afterwards. "dialogs" (in an
// answers file; "script" in a session step) names a script of the scripted user
// (simhost/ScriptedUser.h: press, type, check, choose, save...), a path relative to the file: the
// actions the user takes in the dialogs, save panels and modeless windows, in order; "user" gives
// the same lines inline (after the script's). "pickers" answer the host's pickers and "fonts" its
// font dialog, in order; "cancel" cancels one.
#pragma once

#include "simhost/Documents.h"
#include "simhost/Host.h"
#include "simhost/ScriptedUser.h"

#include <nlohmann/json_fwd.hpp>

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
    std::vector<simhost::PickerAnswer> pickers;
    std::vector<simhost::FontDialogAnswer> fonts;
};

// The keys an answers object may hold; scriptKey names the script file ("dialogs" or "script").
bool IsAnswerKey(const std::string& key, const char* scriptKey);

// Adds the answers of a JSON object (other keys are left alone); a script it names is read
// relative to folder. False with the reason in error ("<origin>: <what>", or "<script>: <what>")
// when a value is malformed.
bool ParseAnswers(const nlohmann::json& json, const std::string& folder, const char* scriptKey,
                  const std::string& origin, Answers& answers, std::string& error);

// Reads an answers file; nullopt with the reason in error when it cannot be read or is malformed.
std::optional<Answers> ReadAnswers(const std::string& path, std::string& error);

// Scripts the alert, picker and font answers and the dialog actions and stores the remembered
// answers; the destructor puts back the preference values the questions replaced.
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
