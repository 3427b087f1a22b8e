// Helpers of the tests that make each host call of a clean run fail in turn.
#pragma once

#include "simhost/Host.h"

#include <cstddef>
#include <map>
#include <string_view>
#include <utility>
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

// The call number of a logged call and how many calls FailCall counts together with it.
struct CallNumber {
    int number = 0;
    int count = 0;
};

// MatchingCallNumber and MatchingCallCount of every call of the log in one walk, for logs of
// thousands of calls where asking call by call would take a time of the log's size squared.
inline std::vector<CallNumber> NumberCalls(const std::vector<simhost::CallRecord>& log) {
    std::map<std::pair<std::string_view, uint32_t>, int> byTag;
    std::map<std::string_view, int> byFunction;
    std::vector<CallNumber> numbers(log.size());
    for (size_t i = 0; i < log.size(); ++i) {
        const int ofTag = ++byTag[{log[i].function, log[i].tag}];
        const int ofFunction = ++byFunction[log[i].function];
        numbers[i].number = log[i].tag == 0 ? ofFunction : ofTag;
    }
    for (size_t i = 0; i < log.size(); ++i)
        numbers[i].count = log[i].tag == 0 ? byFunction[log[i].function] : byTag[{log[i].function, log[i].tag}];
    return numbers;
}

// Whether a sweep makes call number (from 1) of count matching calls fail: every one of up to
// perCall calls, else an even spread with the first and the last, so that a call the run makes
// thousands of times (the current document) does not make the sweep slow. A run that reads the
// same records a hundred times over can ask for a narrower spread.
inline constexpr int kTriedPerCall = 64;
inline bool IsTried(int number, int count, int perCall = kTriedPerCall) {
    if (count <= perCall || number == 1 || number == count) return true;
    const int stride = (count + perCall - 1) / perCall;
    return number % stride == 0;
}

} // namespace host_call_sweep
