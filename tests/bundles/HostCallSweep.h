// Helpers of the tests that make each host call of a clean run fail in turn.
#pragma once

#include "simhost/Host.h"

#include <cstddef>
#include <vector>

namespace host_call_sweep {

// Whether Host::FailCall, set for the call model, counts call: calls of a record tag are
// counted per function and tag, others per function.
inline bool Matches(const simhost::CallRecord& call, const simhost::CallRecord& model) {
    return call.function == model.function && (model.tag == 0 || call.tag == model.tag);
}

// The call number under which Host::FailCall finds the call at index of the log.
inline int MatchingCallNumber(const std::vector<simhost::CallRecord>& log, size_t index) {
    int number = 0;
    for (size_t i = 0; i <= index; ++i)
        if (Matches(log[i], log[index])) ++number;
    return number;
}

// How many calls of the log FailCall counts together with the call at index.
inline int MatchingCallCount(const std::vector<simhost::CallRecord>& log, size_t index) {
    int count = 0;
    for (const simhost::CallRecord& call : log)
        if (Matches(call, log[index])) ++count;
    return count;
}

// Whether a sweep makes call number (from 1) of count matching calls fail: every one of up to
// kTriedPerCall calls, else an even spread with the first and the last, so that a call the run
// makes thousands of times (the current document) does not make the sweep slow.
inline constexpr int kTriedPerCall = 64;
inline bool IsTried(int number, int count) {
    if (count <= kTriedPerCall || number == 1 || number == count) return true;
    const int stride = (count + kTriedPerCall - 1) / kTriedPerCall;
    return number % stride == 0;
}

} // namespace host_call_sweep
