// The system log: messages are kept for tests and echoed to stderr unless echo is switched off.
#include "platform/log.h"

#include <cstdio>

namespace platform {
namespace {

struct LogState {
    std::vector<std::string> messages;
    bool echo = true;
};

LogState& State() {
    static LogState state;
    return state;
}

} // namespace

void Log(std::string_view message) {
    auto& state = State();
    state.messages.emplace_back(message);
    if (!state.echo) return;
    // Written as bytes: a message is never used as a format.
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

std::vector<std::string> CapturedLog() {
    return State().messages;
}

void ClearCapturedLog() {
    State().messages.clear();
}

void SetLogEcho(bool echoToStderr) {
    State().echo = echoToStderr;
}

} // namespace platform
