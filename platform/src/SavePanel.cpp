// The headless save panel: a record of requests and an answerer in place of a person.
#include "platform/savepanel.h"

namespace platform::savepanel {

namespace {

struct State {
    Answerer answerer;
    std::vector<Request> requests;
};

State& S() {
    static State state;
    return state;
}

} // namespace

void SetAnswerer(Answerer answerer) {
    S().answerer = std::move(answerer);
}

std::optional<std::u16string> RunModal(const Request& request) {
    S().requests.push_back(request);
    if (!S().answerer) return std::nullopt;
    // A copy, so that an answerer that installs another while it runs stays alive.
    const Answerer answerer = S().answerer;
    return answerer(request);
}

const std::vector<Request>& Requests() {
    return S().requests;
}

void ResetForTesting() {
    S() = State{};
}

} // namespace platform::savepanel
