/*
 * Turns a JSON description of scripted answers into an Answers value and installs it for as long
 * as a ScopedAnswers lives. Parsing checks types and ranges and reports the first problem as text;
 * nothing reaches the host until a ScopedAnswers is constructed. Its constructor queues alert,
 * picker, font and dialog answers with the simulated host and writes question answers into the
 * preferences. The destructor puts the earlier preference values back.
 */
#include "Answers.h"

#include "platform/preferences.h"
#include "platform/text.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hostsim {

namespace {

// Where the plug-in family keeps its remembered answers: one record per question in the
// family's preferences domain, {i16 don't show again, i16 answer}.
constexpr const char* kDomain = "org.tavi.plugins";

// The number is padded to five digits, enough for any 16-bit value: question 42 gives "CKAT00042
// Dont Show Again Alert". Saving and writing must use the same text, or the record would not be
// found.
std::string RememberedAnswerKey(uint16_t question) {
    char key[64];
    std::snprintf(key, sizeof key, "CKAT%05u Dont Show Again Alert", unsigned(question));
    return key;
}

// The integer test comes first, because get on a string or object would throw; 3.0 is refused too,
// being a floating-point value in JSON.
bool IsUnsigned16(const nlohmann::json& value) {
    return value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= UINT16_MAX;
}

bool IsAnswer(const nlohmann::json& value) {
    return value.is_number_integer() && value.get<int64_t>() >= INT16_MIN && value.get<int64_t>() <= INT16_MAX;
}

// Lets a caller set the error and return the empty result in one statement.
std::optional<Answers> Refuse(std::string& error, const std::string& why) {
    error = why;
    return std::nullopt;
}

// Reads a script file: its size is bounded before it is read (a script is outside input).
bool ReadScriptFile(const std::filesystem::path& path, std::string& text, std::string& error) {
    // With the error code, a missing file is reported through error instead of as an exception.
    std::error_code failure;
    const auto size = std::filesystem::file_size(path, failure);
    std::ifstream file(path, std::ios::binary);
    if (failure || !file) {
        error = path.string() + ": cannot be read";
        return false;
    }
    if (size > simhost::kMaxScriptBytes) {
        error = path.string() + ": longer than " + std::to_string(simhost::kMaxScriptBytes) + " bytes";
        return false;
    }
    std::stringstream read;
    read << file.rdbuf();
    text = read.str();
    return true;
}

// Appends the actions of a script text; origin names it in an error.
bool AddScript(const std::string& script, const std::string& origin, Answers& answers, std::string& error) {
    std::string why;
    auto actions = simhost::ScriptedUser::ParseScript(script, &why);
    if (!actions) {
        error = origin + ": " + why;
        return false;
    }
    // Appends, so actions from several sources run in the order they were parsed.
    answers.dialogs.insert(answers.dialogs.end(), actions->begin(), actions->end());
    return true;
}

bool ParseScriptKey(const nlohmann::json& name, const std::string& folder, const char* key, const std::string& origin,
                    Answers& answers, std::string& error) {
    if (!name.is_string()) {
        error = origin + ": \"" + key + "\" is not a file name";
        return false;
    }
    // A relative name is resolved against folder; an absolute one replaces it, as the path
    // operator / does.
    const std::filesystem::path path = std::filesystem::path(folder) / std::filesystem::path(name.get<std::string>());
    std::string text;
    return ReadScriptFile(path, text, error) && AddScript(text, path.string(), answers, error);
}

bool ParseUser(const nlohmann::json& lines, Answers& answers, std::string& error) {
    if (!lines.is_array()) {
        error = "\"user\" is not a list of script lines";
        return false;
    }
    std::string script;
    for (const auto& line : lines) {
        // A line with a newline inside would become two script lines after the join below, so it
        // is refused.
        if (!line.is_string() || line.get<std::string>().find('\n') != std::string::npos) {
            error = "\"user\" holds something other than one script line";
            return false;
        }
        script += line.get<std::string>() + "\n";
    }
    return AddScript(script, "\"user\"", answers, error);
}

bool IsCancel(const nlohmann::json& value) {
    return value.is_string() && value.get<std::string>() == "cancel";
}

bool ParsePickers(const nlohmann::json& list, Answers& answers, std::string& error) {
    // Set in advance so that each early return below carries the message; it is cleared once the
    // whole list has passed. Answers added before a bad item stay in answers, so a caller should
    // drop them on failure, as ReadAnswers does.
    error = "\"pickers\" is not a list of {\"id\": n, \"category\": n} or \"cancel\"";
    if (!list.is_array()) return false;
    for (const auto& value : list) {
        if (IsCancel(value)) {
            // A cancelled picker still takes its place in the list, which keeps later answers
            // matched to later pickers.
            answers.pickers.push_back({false, 0, 0});
            continue;
        }
        if (!value.is_object() || !value.contains("id")) return false;
        const nlohmann::json id = value["id"];
        // The category may be left out and is then 0, while an item without an id is refused
        // above.
        const nlohmann::json category = value.value("category", nlohmann::json(0));
        if (!IsUnsigned16(id) || !IsAnswer(category)) return false;
        answers.pickers.push_back({true, id.get<uint16_t>(), category.get<int16_t>()});
    }
    error.clear();
    return true;
}

// Uses the same scheme as ParsePickers: the message is set first and cleared at the end. Each
// field may be left out, giving an empty name, size 0 and effects 0, but a field that is present
// must have the right type and range.
bool ParseFonts(const nlohmann::json& list, Answers& answers, std::string& error) {
    error = "\"fonts\" is not a list of {\"name\": text, \"size\": n, \"effects\": n} or \"cancel\"";
    if (!list.is_array()) return false;
    for (const auto& value : list) {
        simhost::FontDialogAnswer answer;
        if (IsCancel(value)) {
            answer.ok = false;
            answers.fonts.push_back(answer);
            continue;
        }
        if (!value.is_object()) return false;
        const nlohmann::json name = value.value("name", nlohmann::json(""));
        const nlohmann::json size = value.value("size", nlohmann::json(0));
        const nlohmann::json effects = value.value("effects", nlohmann::json(0));
        if (!name.is_string() || !IsAnswer(size) || !IsUnsigned16(effects)) return false;
        const auto text = platform::text::Utf8ToUtf16(name.get<std::string>());
        // The length is checked after conversion, so the limit of 255 counts UTF-16 units and not
        // UTF-8 bytes; a character outside the basic plane takes two.
        if (!text || text->size() > 255) return false;
        answer.name = *text;
        answer.size = size.get<int16_t>();
        answer.effects = effects.get<uint16_t>();
        answers.fonts.push_back(answer);
    }
    error.clear();
    return true;
}

bool ParseAlerts(const nlohmann::json& list, Answers& answers, std::string& error) {
    if (!list.is_array()) {
        error = "\"alerts\" is not a list";
        return false;
    }
    for (const auto& value : list) {
        if (!IsAnswer(value)) {
            error = "an alert answer is not a 16-bit number";
            return false;
        }
        answers.alerts.push_back(value.get<int16_t>());
    }
    return true;
}

// JSON object keys are text, so the question ids arrive as strings and have to be converted.
bool ParseQuestions(const nlohmann::json& map, Answers& answers, std::string& error) {
    if (!map.is_object()) {
        error = "\"questions\" is not an object";
        return false;
    }
    for (const auto& [id, value] : map.items()) {
        const unsigned long question = std::strtoul(id.c_str(), nullptr, 10);
        // The digit check refuses "-1" and " 5", which strtoul would accept. A number too long for
        // strtoul comes back as its largest value and fails the range test, as "70000" does.
        // Leading zeros pass, so "007" means question 7.
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos || question > UINT16_MAX) {
            error = "question id \"" + id + "\" is not a string id";
            return false;
        }
        if (!IsAnswer(value)) {
            error = "an answer is not a 16-bit number";
            return false;
        }
        answers.questions[static_cast<uint16_t>(question)] = value.get<int16_t>();
    }
    return true;
}

} // namespace

// Lists the keys that ParseAnswers reads, so a key added there belongs here too. The name of the
// script key is the caller's choice; ReadAnswers uses "dialogs".
bool IsAnswerKey(const std::string& key, const char* scriptKey) {
    return key == "alerts" || key == "questions" || key == "user" || key == "pickers" || key == "fonts" ||
           key == scriptKey;
}

// The script file is parsed before "user", so when both are present its dialog actions come first.
bool ParseAnswers(const nlohmann::json& json, const std::string& folder, const char* scriptKey,
                  const std::string& origin, Answers& answers, std::string& error) {
    // A script's errors name the script file; the others name where the answers are.
    if (json.contains(scriptKey) && !ParseScriptKey(json[scriptKey], folder, scriptKey, origin, answers, error))
        return false;
    std::string why;
    // A missing key counts as success, and the chain stops at the first section that fails. The
    // contains test must come first, since reading a missing key from a const object is not
    // allowed. A bad script line under "user" reads as the origin, then "user", then the reason.
    const bool ok = (!json.contains("alerts") || ParseAlerts(json["alerts"], answers, why)) &&
                    (!json.contains("questions") || ParseQuestions(json["questions"], answers, why)) &&
                    (!json.contains("user") || ParseUser(json["user"], answers, why)) &&
                    (!json.contains("pickers") || ParsePickers(json["pickers"], answers, why)) &&
                    (!json.contains("fonts") || ParseFonts(json["fonts"], answers, why));
    if (!ok) error = origin + ": " + why;
    return ok;
}

std::optional<Answers> ReadAnswers(const std::string& path, std::string& error) {
    std::ifstream file(path);
    if (!file) return Refuse(error, path + ": cannot be read");
    // The last argument turns exceptions off; malformed text gives a discarded value, which the
    // next line tests for.
    const nlohmann::json json = nlohmann::json::parse(file, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return Refuse(error, path + ": not a JSON object");
    Answers answers;
    // Script names inside the file are taken relative to the file's own folder, not to the working
    // directory.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!ParseAnswers(json, folder, "dialogs", path, answers, error)) return std::nullopt;
    return answers;
}

// One preference record as it was before the scripted answer replaced it.
struct ScopedAnswers::Saved {
    std::string key;
    std::optional<platform::prefs::Value> value;
};

// The host takes alerts and pickers as whole lists, while fonts and dialog actions are pushed one
// at a time in their listed order.
ScopedAnswers::ScopedAnswers(const Answers& answers) {
    simhost::Host::Get().ScriptAlertAnswers(answers.alerts);
    simhost::Host::Get().ScriptPickerAnswers(answers.pickers);
    for (const simhost::FontDialogAnswer& font : answers.fonts)
        simhost::DocumentServices::Get().PushFontDialogAnswer(font);
    for (const simhost::UserAction& action : answers.dialogs)
        simhost::Dialogs::Get().User().Push(action);
    for (const auto& [question, answer] : answers.questions) {
        const std::string key = RememberedAnswerKey(question);
        // Must be read before SetValue below, or the destructor would put back the scripted answer
        // instead of the earlier one.
        saved_.push_back({key, platform::prefs::CopyValue(key, kDomain)});
        const uint16_t value = static_cast<uint16_t>(answer);
        // The first word is 1, for don't show again, and the second is the answer, low byte first.
        // An answer of 258 is stored as 1, 0, 2, 1, and -2 as 1, 0, 254, 255. Going through
        // uint16_t keeps the byte split the same for negative answers.
        const uint8_t record[4] = {1, 0, uint8_t(value & 0xFF), uint8_t(value >> 8)}; // little-endian
        platform::prefs::SetValue(key, platform::prefs::DataValue(record, sizeof record), kDomain);
    }
    // Skipped when no question was scripted, as the preferences are then unchanged.
    if (!saved_.empty()) platform::prefs::Synchronize(kDomain);
}

// Runs what is queued and answers how many actions are still pending, so a caller can tell whether
// the script was used up.
size_t ScopedAnswers::RunModelessActions() const {
    simhost::Dialogs& dialogs = simhost::Dialogs::Get();
    dialogs.RunQueuedActions();
    return dialogs.User().Pending();
}

// Restores only the preference records. Each question id occurs once in the map, so no key is
// saved twice and the order of restoring does not matter.
ScopedAnswers::~ScopedAnswers() {
    for (const Saved& each : saved_)
        platform::prefs::SetValue(each.key, each.value, kDomain);
    if (!saved_.empty()) platform::prefs::Synchronize(kDomain);
}

} // namespace hostsim
