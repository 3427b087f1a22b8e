// The progress bar of hostsim: while a command runs, every long mass edit the host opens is shown
// as a bar that grows with the edit's progress reports, one line per tenth done, and a last line
// that says how the edit ended.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace simhost {
struct MassEditRecord;
}

namespace hostsim {

// Edits of fewer steps than this finish too soon for a bar.
inline constexpr int64_t kLongEditSteps = 1000;

// "[#####.....]  50%": done out of total steps in a bar of width characters (a total of 0 or less
// reads as nothing done).
std::string ProgressBar(int64_t done, int64_t total, int width);

// Prints the bars of the long mass edits opened while the object lives.
class ScopedProgressBar {
public:
    explicit ScopedProgressBar(std::ostream& out, int64_t minimumSteps = kLongEditSteps);
    // Hands each line (without its newline) to show instead of printing it.
    explicit ScopedProgressBar(std::function<void(const std::string&)> show, int64_t minimumSteps = kLongEditSteps);
    ~ScopedProgressBar();
    ScopedProgressBar(const ScopedProgressBar&) = delete;
    ScopedProgressBar& operator=(const ScopedProgressBar&) = delete;

private:
    void Show(const simhost::MassEditRecord& edit);

    std::function<void(const std::string&)> show_;
    int64_t minimumSteps_;
    int64_t tenthsShown_ = -1; // tenths of the current edit already printed; -1: none yet
};

} // namespace hostsim
