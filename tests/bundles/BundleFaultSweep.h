// A host-call fault sweep of a plug-in command run through its bundle in the simulated host.
// One clean run records the host calls and must change the document; each further run, on a
// fresh fixture, makes one of those calls fail (the n-th call of that function and tag; of a call
// made very often, an even spread) and must end without a crash, with every frame and metrics
// attachment list freed, no edit left open, no misuse of the host and, when an error was
// reported, with the document it failed in exactly as it was before. Each document has an edit
// of its own: one finished before the failing one may stay as the clean run left it, none may be
// left half changed.
//
// Left out: a failing call that closes what the command opened (FX_FreeTGF, the frees of
// measure and entry metrics, FX_EndMassEdit, FX_EndFinaleEdit) cannot close it.
#pragma once

#include "HostCallSweep.h"

#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Metrics.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bundle_fault_sweep {

struct Command {
    // Makes a fresh fixture and readies the plug-in (its window open with the choices made);
    // answers the documents the command may change, the first the one the clean run changes.
    std::function<std::vector<int16_t>()> prepare;
    // The command under test (an apply button, a menu item).
    std::function<void()> run;
    // Puts away what prepare readied in the plug-in (its window); the sweep closes the documents.
    std::function<void()> finish = [] {};
    // How many calls of one function and tag are tried at most (an even spread beyond).
    int triedPerCall = host_call_sweep::kTriedPerCall;
};

inline const std::set<std::string_view> kLeftOut = {"FX_FreeTGF", "FX_FreeMeasureMetrics", "FX_FreeEntryMetrics",
                                                    "FX_EndMassEdit", "FX_EndFinaleEdit"};

inline std::vector<nlohmann::json> Snapshots(const std::vector<int16_t>& documents) {
    std::vector<nlohmann::json> snapshots;
    for (const int16_t document : documents)
        snapshots.push_back(simhost::DocumentJson(document));
    return snapshots;
}

inline void CloseAll(const std::vector<int16_t>& documents) {
    for (const int16_t document : documents)
        simhost::Host::Get().CloseDocument(document);
}

// The last alert's text (its characters below 128; for a failure message).
inline std::string LastAlert() {
    const std::u16string& text = simhost::Host::Get().Alerts().back().text;
    std::string out;
    for (const char16_t unit : text)
        out += unit < 128 ? char(unit) : '?';
    return out;
}

// What a clean run did: its host calls and the documents as it left them.
struct CleanResult {
    std::vector<simhost::CallRecord> calls;
    std::vector<nlohmann::json> after;
};

// A clean run, which must change the first document and report nothing.
inline CleanResult CleanRun(const Command& command) {
    simhost::Host& host = simhost::Host::Get();
    const std::vector<int16_t> documents = command.prepare();
    const nlohmann::json untouched = simhost::DocumentJson(documents.front());
    const size_t alertsBefore = host.Alerts().size();
    host.ClearCallLog();
    command.run();
    CleanResult result{host.CallLog(), Snapshots(documents)};
    EXPECT_NE(result.after.front(), untouched) << "the clean run changed nothing";
    EXPECT_EQ(host.Alerts().size(), alertsBefore) << "the clean run reported an error";
    command.finish();
    CloseAll(documents);
    return result;
}

// After a reported error: no document half changed, and at least one (the one the run failed
// in) exactly as before.
inline void CheckNoHalfChange(const std::vector<nlohmann::json>& before, const std::vector<nlohmann::json>& after,
                              const std::vector<nlohmann::json>& clean) {
    bool oneUnchanged = false;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) {
            oneUnchanged = true;
            continue;
        }
        if (after.size() > 1 && after[i] == clean[i]) continue;
        EXPECT_EQ(after[i], before[i]) << "an error was reported but document " << i << " changed: " << LastAlert();
    }
    if (after.size() > 1) {
        EXPECT_TRUE(oneUnchanged) << "an error was reported but every document changed: " << LastAlert();
    }
}

// Runs the command once with the call at index of calls failing (the number-th call that
// FailCall counts with it); true when it reported an error.
inline bool FailingRun(const Command& command, const CleanResult& clean, size_t index, int number) {
    simhost::Host& host = simhost::Host::Get();
    const simhost::CallRecord& call = clean.calls[index];
    SCOPED_TRACE(testing::Message() << "call " << index << ": " << call.function << " tag "
                                    << simhost::TagText(call.tag) << " (#" << number << ")");
    const std::vector<int16_t> documents = command.prepare();
    const std::vector<nlohmann::json> before = Snapshots(documents);
    const size_t alertsBefore = host.Alerts().size();

    host.FailCall(std::string(call.function), call.tag, number);
    command.run();
    host.ClearFaults();

    EXPECT_EQ(simhost::LiveFrames(), 0u);
    EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u) << "metrics attachment lists left";
    const bool reported = host.Alerts().size() > alertsBefore;
    for (size_t i = 0; i < documents.size(); ++i)
        EXPECT_EQ(host.EditDepth(documents[i]), 0) << "document " << i;
    if (reported) CheckNoHalfChange(before, Snapshots(documents), clean.after);
    for (const std::string& misuse : host.Misuse())
        ADD_FAILURE() << "host misuse: " << misuse;
    host.ClearMisuse();
    command.finish();
    CloseAll(documents);
    return reported;
}

inline bool FailingRun(const Command& command, const CleanResult& clean, size_t index) {
    return FailingRun(command, clean, index, host_call_sweep::MatchingCallNumber(clean.calls, index));
}

// The whole sweep; answers how many failing runs reported an error.
inline int Sweep(const Command& command) {
    const CleanResult clean = CleanRun(command);
    const std::vector<simhost::CallRecord>& calls = clean.calls;
    EXPECT_FALSE(calls.empty());
    const std::vector<host_call_sweep::CallNumber> numbers = host_call_sweep::NumberCalls(calls);
    int reportedRuns = 0;
    for (size_t index = 0; index < calls.size(); ++index) {
        if (kLeftOut.contains(calls[index].function)) continue;
        const auto [number, count] = numbers[index];
        if (!host_call_sweep::IsTried(number, count, command.triedPerCall)) continue;
        if (FailingRun(command, clean, index, number)) ++reportedRuns;
    }
    return reportedRuns;
}

} // namespace bundle_fault_sweep
