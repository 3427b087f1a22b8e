// Helpers of the tests that make each host call of a clean run fail in turn.
#pragma once

#include "simhost/Host.h"

#include <cstddef>
#include <vector>

namespace host_call_sweep {

// The call number under which Host::FailCall finds the call at index of the log: calls of a
// record tag are counted per function and tag, others per function.
inline int MatchingCallNumber(const std::vector<simhost::CallRecord>& log, size_t index) {
    int number = 0;
    for (size_t i = 0; i <= index; ++i) {
        const bool sameFunction = log[i].function == log[index].function;
        if (sameFunction && (log[index].tag == 0 || log[i].tag == log[index].tag)) ++number;
    }
    return number;
}

} // namespace host_call_sweep
