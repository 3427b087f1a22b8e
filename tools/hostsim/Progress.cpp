/*
 * Draws text progress bars for long mass edits. ScopedProgressBar registers itself as the host's
 * mass edit observer when built and clears the observer when destroyed; in between, Show turns the
 * edit records it receives into lines and passes them to a callback.
 */
#include "Progress.h"

#include "simhost/MassEdit.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <utility>

namespace hostsim {

namespace {

constexpr int kBarWidth = 40;

} // namespace

std::string ProgressBar(int64_t done, int64_t total, int width) {
    // Clamping first keeps filled between 0 and width, so neither string length below goes
    // negative: 30 done of 20 draws a full bar.
    const int64_t part = total > 0 ? std::clamp<int64_t>(done, 0, total) : 0;
    const int64_t whole = std::max<int64_t>(total, 1);
    const int filled = int(part * width / whole);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%4d%%", int(part * 100 / whole));
    return "[" + std::string(size_t(filled), '#') + std::string(size_t(width - filled), '.') + "]" + percent;
}

ScopedProgressBar::ScopedProgressBar(std::ostream& out, int64_t minimumSteps)
    : ScopedProgressBar([&out](const std::string& line) { out << line << "\n"; }, minimumSteps) {}

ScopedProgressBar::ScopedProgressBar(std::function<void(const std::string&)> show, int64_t minimumSteps)
    : show_(std::move(show)), minimumSteps_(minimumSteps) {
    simhost::SetMassEditObserver([this](const simhost::MassEditRecord& edit) { Show(edit); });
}

ScopedProgressBar::~ScopedProgressBar() {
    simhost::SetMassEditObserver(nullptr);
}

void ScopedProgressBar::Show(const simhost::MassEditRecord& edit) {
    if (edit.total < minimumSteps_) return;
    if (edit.reports.empty() && !edit.ended) tenthsShown_ = -1; // a new edit
    const int64_t tenths = std::clamp<int64_t>(edit.done * 10 / edit.total, 0, 10);
    // Only a higher tenth prints a line: a jump from 12% to 47% gives one line, at tenth 4.
    if (tenths > tenthsShown_ && !edit.ended) {
        tenthsShown_ = tenths;
        show_("progress " + ProgressBar(edit.done, edit.total, kBarWidth));
    }
    if (!edit.ended) return;
    const char* how = edit.cancelled ? "cancelled" : edit.stopped ? "stopped" : "done";
    show_("progress " + ProgressBar(edit.stopped ? edit.done : edit.total, edit.total, kBarWidth) + " " + how);
}

} // namespace hostsim
