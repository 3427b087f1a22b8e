// A command of a real bundle run once with each of its host calls failing in turn. One clean run on
// a fresh fixture records the calls and must change the document without an alert; each further
// run, on a fresh fixture again, makes one recorded call fail (the n-th call of that function and
// tag; calls made very often are tried in an even spread) and must end without a crash, with
// every frame freed and no edit left open, without host misuse, and, when the run reported an
// error (an alert or a failed result), with the document exactly as it was before.
//
// Left out: a failing call that closes what the command opened (FX_FreeTGF, FX_EndMassEdit,
// FX_EndFinaleEdit) cannot close it.
#pragma once

#include "HostCallSweep.h"

#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace command_fault_sweep {

inline const std::set<std::string_view> kLeftOut = {"FX_FreeTGF", "FX_EndMassEdit", "FX_EndFinaleEdit"};

// The texts of the alerts shown from index on.
inline std::vector<std::u16string> AlertTextsSince(size_t index) {
    std::vector<std::u16string> texts;
    const std::vector<simhost::AlertRecord>& alerts = simhost::Host::Get().Alerts();
    for (size_t at = index; at < alerts.size(); ++at)
        texts.push_back(alerts[at].text);
    return texts;
}

// The texts as ASCII, for a failure message.
inline std::string Ascii(const std::vector<std::u16string>& texts) {
    std::string ascii;
    for (const std::u16string& text : texts) {
        ascii += " [";
        for (const char16_t unit : text)
            ascii.push_back(unit < 0x80 ? char(unit) : '?');
        ascii += "]";
    }
    return ascii;
}

// fixture makes a fresh document, current, ready for the command; command runs it and answers
// whether it reported success. questions are the alerts the clean run shows (questions the
// fixture scripted answers for); any other alert of a failing run reports an error. Answers how
// many runs reported an error.
inline int Sweep(const std::function<int16_t()>& fixture, const std::function<bool()>& command, size_t questions = 0) {
    simhost::Host& host = simhost::Host::Get();
    const int16_t clean = fixture();
    const nlohmann::json untouched = simhost::DocumentJson(clean);
    const size_t cleanAlerts = host.Alerts().size();
    host.ClearCallLog();
    EXPECT_TRUE(command()) << "the clean run failed";
    const std::vector<simhost::CallRecord> calls = host.CallLog();
    EXPECT_NE(simhost::DocumentJson(clean), untouched) << "the clean run changed nothing";
    const std::vector<std::u16string> asked = AlertTextsSince(cleanAlerts);
    EXPECT_EQ(asked.size(), questions) << "the clean run's alerts:" << Ascii(asked);
    host.CloseDocument(clean);

    int reportedRuns = 0;
    for (size_t index = 0; index < calls.size(); ++index) {
        const simhost::CallRecord& call = calls[index];
        if (kLeftOut.contains(call.function)) continue;
        const int number = host_call_sweep::MatchingCallNumber(calls, index);
        if (!host_call_sweep::IsTried(number, host_call_sweep::MatchingCallCount(calls, index))) continue;
        SCOPED_TRACE(testing::Message() << "call " << index << ": " << call.function << " tag "
                                        << simhost::TagText(call.tag) << " (#" << number << ")");
        const int16_t document = fixture();
        const nlohmann::json before = simhost::DocumentJson(document);
        const size_t alertsBefore = host.Alerts().size();

        host.FailCall(std::string(call.function), call.tag, number);
        const bool succeeded = command();
        host.ClearFaults();
        std::vector<std::u16string> errors = AlertTextsSince(alertsBefore);
        std::erase_if(errors, [&](const std::u16string& text) { return std::ranges::count(asked, text) > 0; });

        EXPECT_EQ(simhost::LiveFrames(), 0u);
        EXPECT_EQ(host.EditDepth(document), 0);
        if (!succeeded || !errors.empty()) {
            ++reportedRuns;
            EXPECT_TRUE(simhost::DocumentJson(document) == before)
                << "an error was reported but the document changed; alerts:" << Ascii(errors);
        }
        for (const std::string& misuse : host.Misuse())
            ADD_FAILURE() << "host misuse: " << misuse;
        host.ClearMisuse();
        host.CloseDocument(document);
    }
    return reportedRuns;
}

} // namespace command_fault_sweep
