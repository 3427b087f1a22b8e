// Mass edits of the simulated host: the progress window a long change of a document shows, with
// a Cancel button. Every mass edit is recorded with its reports, so tests and the command-line
// host can read what a walk reported.
//
// The scripted user reaches the progress window as dialog kProgressWindowID: at each report the
// host looks at the front action of the queue; an action meant for the progress window is taken:
//   tick <n>          the user lets n reports go by (the n-th report takes the action)
//   press 2 / escape / close   the user cancels: this report and every later one of the edit
//                     answer false
// Any other action meant for the window is taken and does nothing. Actions meant for other
// dialogs are left in the queue.
#pragma once

#include "host/types.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace simhost {

// The dialog id the scripted user addresses the progress window with ("@1 press 2").
inline constexpr int16_t kProgressWindowID = 1;

// One FX_MassEditProgress call as the host received it.
struct MassEditReport {
    int32_t steps = 0;   // steps done since the previous report
    int16_t staff = 0;   // 0 when the caller did not say
    int16_t measure = 0; // 0 when the caller did not say
    int16_t layer = -1;  // 0-based; -1 when the caller did not say
    bool operator==(const MassEditReport&) const = default;
};

// One mass edit, from FX_StartMassEdit to FX_EndMassEdit.
struct MassEditRecord {
    int16_t document = 0;          // the current document when it started
    std::optional<EREGION> region; // the region given; none for an edit over a count
    int64_t total = 0;             // steps of the whole edit: slots x measures x layers, or the count
    int64_t done = 0;              // steps reported so far
    std::deque<MassEditReport> reports;
    bool cancelled = false; // the user pressed Cancel
    bool ended = false;     // FX_EndMassEdit was called
    bool stopped = false;   // its stopped flag
};

// Every mass edit since the host's last reset, oldest first.
const std::deque<MassEditRecord>& MassEdits();

// Scripts the user to let report - 1 reports go by and cancel at the report-th report, counted
// from 1 over the reports of every mass edit from now on.
void CancelMassEditAtReport(int32_t report);

// Called after each start, report and end of a mass edit, with the edit as it stands; one
// observer at a time (an empty function removes it). The host's reset keeps it.
using MassEditObserver = std::function<void(const MassEditRecord&)>;
void SetMassEditObserver(MassEditObserver observer);

} // namespace simhost
