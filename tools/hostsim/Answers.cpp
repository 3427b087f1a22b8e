#include "Answers.h"

#include "platform/preferences.h"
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

std::string RememberedAnswerKey(uint16_t question) {
    char key[64];
    std::snprintf(key, sizeof key, "CKAT%05u Dont Show Again Alert", unsigned(question));
    return key;
}

bool IsAnswer(const nlohmann::json& value) {
    return value.is_number_integer() && value.get<int64_t>() >= INT16_MIN && value.get<int64_t>() <= INT16_MAX;
}

std::optional<Answers> Refuse(std::string& error, const std::string& why) {
    error = why;
    return std::nullopt;
}

// The script named by "dialogs", read relative to the answers file's folder; its size is bounded
// before it is read (a script is outside input).
bool ReadDialogScript(const std::string& answersPath, const nlohmann::json& name, Answers& answers,
                      std::string& error) {
    if (!name.is_string()) {
        error = answersPath + ": \"dialogs\" is not a file name";
        return false;
    }
    const std::filesystem::path path =
        std::filesystem::path(answersPath).parent_path() / std::filesystem::path(name.get<std::string>());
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
    std::stringstream text;
    text << file.rdbuf();
    std::string why;
    auto actions = simhost::ScriptedUser::ParseScript(text.str(), &why);
    if (!actions) {
        error = path.string() + ": " + why;
        return false;
    }
    answers.dialogs = std::move(*actions);
    return true;
}

} // namespace

std::optional<Answers> ReadAnswers(const std::string& path, std::string& error) {
    std::ifstream file(path);
    if (!file) return Refuse(error, path + ": cannot be read");
    const nlohmann::json json = nlohmann::json::parse(file, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return Refuse(error, path + ": not a JSON object");

    Answers answers;
    if (json.contains("alerts")) {
        if (!json["alerts"].is_array()) return Refuse(error, path + ": \"alerts\" is not a list");
        for (const auto& value : json["alerts"]) {
            if (!IsAnswer(value)) return Refuse(error, path + ": an alert answer is not a 16-bit number");
            answers.alerts.push_back(value.get<int16_t>());
        }
    }
    if (json.contains("questions")) {
        if (!json["questions"].is_object()) return Refuse(error, path + ": \"questions\" is not an object");
        for (const auto& [id, value] : json["questions"].items()) {
            const unsigned long question = std::strtoul(id.c_str(), nullptr, 10);
            if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos || question > UINT16_MAX)
                return Refuse(error, path + ": question id \"" + id + "\" is not a string id");
            if (!IsAnswer(value)) return Refuse(error, path + ": an answer is not a 16-bit number");
            answers.questions[static_cast<uint16_t>(question)] = value.get<int16_t>();
        }
    }
    if (json.contains("dialogs") && !ReadDialogScript(path, json["dialogs"], answers, error)) return std::nullopt;
    return answers;
}

struct ScopedAnswers::Saved {
    std::string key;
    std::optional<platform::prefs::Value> value;
};

ScopedAnswers::ScopedAnswers(const Answers& answers) {
    simhost::Host::Get().ScriptAlertAnswers(answers.alerts);
    for (const simhost::UserAction& action : answers.dialogs)
        simhost::Dialogs::Get().User().Push(action);
    for (const auto& [question, answer] : answers.questions) {
        const std::string key = RememberedAnswerKey(question);
        saved_.push_back({key, platform::prefs::CopyValue(key, kDomain)});
        const uint16_t value = static_cast<uint16_t>(answer);
        const uint8_t record[4] = {1, 0, uint8_t(value & 0xFF), uint8_t(value >> 8)}; // little-endian
        platform::prefs::SetValue(key, platform::prefs::DataValue(record, sizeof record), kDomain);
    }
    if (!saved_.empty()) platform::prefs::Synchronize(kDomain);
}

size_t ScopedAnswers::RunModelessActions() const {
    simhost::Dialogs& dialogs = simhost::Dialogs::Get();
    dialogs.RunQueuedActions();
    return dialogs.User().Pending();
}

ScopedAnswers::~ScopedAnswers() {
    for (const Saved& each : saved_)
        platform::prefs::SetValue(each.key, each.value, kDomain);
    if (!saved_.empty()) platform::prefs::Synchronize(kDomain);
}

} // namespace hostsim
