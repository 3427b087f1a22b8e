// The user's answers for one hostsim run, read from a JSON file:
//
//   { "alerts": [1, 2], "questions": { "20701": 7 } }
//
// "alerts" are the buttons pressed in host alerts, in order. "questions" are answers to the
// plug-ins' Yes/No questions (6 Yes, 7 No), given as the user's remembered "don't show again"
// answers; they hold for this run only: the preferences are put back afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct Answers {
    std::vector<int16_t> alerts;
    std::map<uint16_t, int16_t> questions; // question string id -> answer
};

// Reads an answers file; nullopt with the reason in error when it cannot be read or is malformed.
std::optional<Answers> ReadAnswers(const std::string& path, std::string& error);

// Scripts the alert answers and stores the remembered answers; the destructor puts back the
// preference values the questions replaced.
class ScopedAnswers {
public:
    explicit ScopedAnswers(const Answers& answers);
    ~ScopedAnswers();
    ScopedAnswers(const ScopedAnswers&) = delete;
    ScopedAnswers& operator=(const ScopedAnswers&) = delete;

private:
    struct Saved;
    std::vector<Saved> saved_;
};

} // namespace hostsim
