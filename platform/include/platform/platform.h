// Resets every part of the platform layer's process-wide state (tests start each case with it).
#pragma once

namespace platform {
void ResetAllForTesting();
} // namespace platform
