// A host-call fault sweep of a plug-in command run through its bundle in the simulated host.
// One clean run records the host calls and must change the document; each further run, on a
// fresh fixture, makes one of those calls fail (the n-th call of that function and tag; of a call
// made very often, an even spread) and must end without a crash, with every frame and metrics
// attachment list freed, no edit left open, no misuse of the host and, when an error was
// reported, with the document it failed in exactly as it was before. Each document has an edit
// of its own: one finished before the failing one may stay as the clean run left it, none may be
// left half changed. A command that commits its work to its document in steps may leave the
// document as it stood after the steps it committed, never between two.
//
// Every bundle's sweep runs here, so that all of them fail the same calls (kLeftOut).
#pragma once

#include "HostCallSweep.h"
#include "testsupport/DocumentDiff.h"

#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Metrics.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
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
    // Whether the run just made answered failure (an error reported by its result).
    std::function<bool()> failed = [] { return false; };
    // How many alerts the clean run shows: questions the fixture answers, not errors. A failing
    // run's alert with the text of one of them reports no error either.
    size_t questions = 0;
    // Checks what only the clean run must leave (its result in detail, every scripted answer
    // used), before finish.
    std::function<void()> checkClean = [] {};
    // The command commits its work to its one document in edits of their own and may report an
    // error after one of them was committed: after an error the document must be the one
    // CleanResult::byEdits lists for the number of edits the run committed.
    bool commitsInSteps = false;
};

// The closing calls no sweep makes fail: a failing call that closes what the command opened
// cannot close it, so the frame, the metrics attachment list or the edit stays open whatever the
// command does, and the checks of every failing run would report the host's failure as the
// command's. Everything else the clean run calls is tried.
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
    const std::vector<simhost::AlertRecord>& alerts = simhost::Host::Get().Alerts();
    if (alerts.empty()) return "(none: the command answered failure)";
    const std::u16string& text = alerts.back().text;
    std::string out;
    for (const char16_t unit : text)
        out += unit < 128 ? char(unit) : '?';
    return out;
}

// The texts of the alerts shown from index on.
inline std::vector<std::u16string> AlertTextsSince(size_t index) {
    std::vector<std::u16string> texts;
    const std::vector<simhost::AlertRecord>& alerts = simhost::Host::Get().Alerts();
    for (size_t at = index; at < alerts.size(); ++at)
        texts.push_back(alerts[at].text);
    return texts;
}

// What a clean run did: its host calls, the documents as it left them and the questions it asked.
struct CleanResult {
    std::vector<simhost::CallRecord> calls;
    std::vector<nlohmann::json> after;
    std::vector<std::u16string> asked;
    // The first document by the number of edits a run committed to it, for a command that
    // commits in steps: none (as it was) and as many as the clean run's (as that left it); a
    // test adds the states in between.
    std::map<size_t, nlohmann::json> byEdits;
};

// How many edits of document are in the host's undo list.
inline size_t UndoStepCount(int16_t document) {
    return simhost::Host::Get().UndoSteps(document).size();
}

// A clean run, which must change the first document and report nothing.
inline CleanResult CleanRun(const Command& command) {
    simhost::Host& host = simhost::Host::Get();
    const std::vector<int16_t> documents = command.prepare();
    const nlohmann::json untouched = simhost::DocumentJson(documents.front());
    const size_t stepsBefore = UndoStepCount(documents.front());
    const size_t alertsBefore = host.Alerts().size();
    host.ClearCallLog();
    command.run();
    CleanResult result{host.CallLog(), Snapshots(documents), AlertTextsSince(alertsBefore), {}};
    result.byEdits = {{0, untouched}, {UndoStepCount(documents.front()) - stepsBefore, result.after.front()}};
    EXPECT_NE(result.after.front(), untouched) << "the clean run changed nothing";
    EXPECT_FALSE(command.failed()) << "the clean run failed";
    EXPECT_EQ(result.asked.size(), command.questions) << "the clean run reported an error";
    command.checkClean();
    command.finish();
    CloseAll(documents);
    return result;
}

// Whether the alerts from index on hold one that is not among the clean run's questions.
inline bool ErrorShownSince(size_t index, const std::vector<std::u16string>& asked) {
    for (const std::u16string& text : AlertTextsSince(index))
        if (std::find(asked.begin(), asked.end(), text) == asked.end()) return true;
    return false;
}

// What every failing run must leave: no frame or metrics attachment list loaded, no edit open
// in the documents and no misuse of the host.
inline void ExpectHostLeftClean(const std::vector<int16_t>& documents) {
    simhost::Host& host = simhost::Host::Get();
    EXPECT_EQ(simhost::LiveFrames(), 0u);
    EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u) << "metrics attachment lists left";
    for (size_t i = 0; i < documents.size(); ++i)
        EXPECT_EQ(host.EditDepth(documents[i]), 0) << "document " << i;
    for (const std::string& misuse : host.Misuse())
        ADD_FAILURE() << "host misuse: " << misuse;
    host.ClearMisuse();
}

// Calls fn (the call, its number among the calls FailCall counts with it) for each call of a
// clean run's log that a sweep makes fail: all but the closing calls left out, and of a call made
// more than triedPerCall times an even spread. fn runs under a trace that names the call.
inline void ForEachTriedCall(const std::vector<simhost::CallRecord>& calls, int triedPerCall,
                             const std::function<void(const simhost::CallRecord&, int)>& fn) {
    const std::vector<host_call_sweep::CallNumber> numbers = host_call_sweep::NumberCalls(calls);
    for (size_t index = 0; index < calls.size(); ++index) {
        const simhost::CallRecord& call = calls[index];
        if (kLeftOut.contains(call.function)) continue;
        const auto [number, count] = numbers[index];
        if (!host_call_sweep::IsTried(number, count, triedPerCall)) continue;
        SCOPED_TRACE(testing::Message() << "call " << index << ": " << call.function << " tag "
                                        << simhost::TagText(call.tag) << " (#" << number << ")");
        fn(call, number);
    }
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
        EXPECT_SAME_DOCUMENT(after[i], before[i])
            << "an error was reported but document " << i << " changed: " << LastAlert();
    }
    if (after.size() > 1) {
        EXPECT_TRUE(oneUnchanged) << "an error was reported but every document changed: " << LastAlert();
    }
}

// After a reported error in a command that commits in steps: the document as the clean result
// lists it for the edits the run committed.
inline void CheckCommittedSteps(const CleanResult& clean, size_t committed, const nlohmann::json& after) {
    const auto expected = clean.byEdits.find(committed);
    if (expected == clean.byEdits.end()) {
        ADD_FAILURE() << "an error was reported after " << committed << " edits committed: " << LastAlert();
        return;
    }
    EXPECT_SAME_DOCUMENT(after, expected->second)
        << "an error was reported but the document is half changed: " << LastAlert();
}

// Runs the command once with call failing (the number-th call that FailCall counts with it);
// true when it reported an error.
inline bool FailingRun(const Command& command, const CleanResult& clean, const simhost::CallRecord& call, int number) {
    simhost::Host& host = simhost::Host::Get();
    const std::vector<int16_t> documents = command.prepare();
    const std::vector<nlohmann::json> before = Snapshots(documents);
    const size_t stepsBefore = UndoStepCount(documents.front());
    const size_t alertsBefore = host.Alerts().size();

    host.FailCall(std::string(call.function), call.tag, number);
    command.run();
    host.ClearFaults();

    ExpectHostLeftClean(documents);
    const bool reported = command.failed() || ErrorShownSince(alertsBefore, clean.asked);
    if (reported && command.commitsInSteps) {
        EXPECT_EQ(documents.size(), 1u) << "a command that commits in steps changes one document";
        CheckCommittedSteps(clean, UndoStepCount(documents.front()) - stepsBefore,
                            simhost::DocumentJson(documents.front()));
    } else if (reported) {
        CheckNoHalfChange(before, Snapshots(documents), clean.after);
    }
    command.finish();
    CloseAll(documents);
    return reported;
}

// The failing runs after a clean run (CleanRun; its result completed by the test where the
// command commits in steps); answers how many reported an error.
inline int SweepFailures(const Command& command, const CleanResult& clean) {
    EXPECT_FALSE(clean.calls.empty());
    int reportedRuns = 0;
    ForEachTriedCall(clean.calls, command.triedPerCall, [&](const simhost::CallRecord& call, int number) {
        if (FailingRun(command, clean, call, number)) ++reportedRuns;
    });
    return reportedRuns;
}

// The whole sweep; answers how many failing runs reported an error.
inline int Sweep(const Command& command) {
    return SweepFailures(command, CleanRun(command));
}

// The sweep of a command on one document: fixture makes it fresh, current and ready; command runs
// the command and answers whether it succeeded; questions as in Command.
inline int Sweep(const std::function<int16_t()>& fixture, const std::function<bool()>& command, size_t questions = 0) {
    bool succeeded = true;
    return Sweep(Command{.prepare = [&] { return std::vector<int16_t>{fixture()}; },
                         .run = [&] { succeeded = command(); },
                         .failed = [&] { return !succeeded; },
                         .questions = questions});
}

} // namespace bundle_fault_sweep
