// The system log: every message is captured (tests read it) and echoed to stderr (echo can be
// switched off; ResetAllForTesting clears the captured messages and keeps the echo setting).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

void Log(std::string_view message);
std::vector<std::string> CapturedLog();
void ClearCapturedLog();
void SetLogEcho(bool echoToStderr);

} // namespace platform
