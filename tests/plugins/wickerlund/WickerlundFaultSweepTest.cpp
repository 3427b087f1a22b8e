// The beam selection command with each of its host calls failing in turn. One clean run records
// the calls; each further run makes one of them fail (the n-th call of that function and tag) and
// must end without a crash, with every frame freed and no edit left open, and, when an error was
// reported, with the document exactly as it was before.
//
// Left out: a failing call that closes what the command opened (FX_FreeTGF, FX_EndMassEdit,
// FX_EndFinaleEdit) cannot close it.
#include "HostCallSweep.h"
#include "WickerlundFixture.h"
#include "testsupport/DocumentDiff.h"

#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <set>
#include <string>
#include <utility>

namespace bundletest {
namespace {

using simhost::CallRecord;
using simhost::Host;

class WickerlundFaultSweepTest : public WickerlundFixture {
protected:
    // Two staves of two measures of eighths, voice 2 in one cell; the selection covers both
    // staves from the first measure's second eighth into the second measure.
    int16_t NewSampleScore() {
        const EntrySpec eighth{512};
        const EntrySpec started{512, true};
        const int16_t document = NewScoreWith(
            {{.staff = 1, .measure = 1, .entries = {eighth, started, eighth, started, {1024}, eighth, eighth}},
             {.staff = 1, .measure = 2, .entries = {started, eighth, eighth, eighth, {2048}}},
             {.staff = 2,
              .measure = 1,
              .entries = {{512, false, false, true}, {256, true, true}, {256, true, true}, eighth, {3072}}},
             {.staff = 2, .measure = 2, .entries = {eighth, started, {3072}}}},
            2, 2);
        const EREGION region{{0, 1, 1, 512}, {0, 2, 2, 1024}};
        EXPECT_TRUE(Host::Get().SetSelection(document, &region));
        return document;
    }
};

const std::set<std::string_view> kLeftOut = {"FX_FreeTGF", "FX_EndMassEdit", "FX_EndFinaleEdit"};

TEST_F(WickerlundFaultSweepTest, EachFailingHostCallLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    simhost::LoadedPlugin& plugin = StartWickerlund();
    Host& host = Host::Get();

    const int16_t clean = NewSampleScore();
    const nlohmann::json untouched = simhost::DocumentJson(clean);
    host.ClearCallLog();
    ASSERT_EQ(plugin.Invoke(0), 1);
    const std::vector<CallRecord> calls = host.CallLog();
    const nlohmann::json beamed = simhost::DocumentJson(clean);
    ASSERT_NE(beamed, untouched);
    ASSERT_TRUE(host.Alerts().empty());
    ASSERT_GT(calls.size(), 10u);

    int reportedRuns = 0; // runs that reported an error: the sweep reached the walk's failures
    for (size_t index = 0; index < calls.size(); ++index) {
        const CallRecord& call = calls[index];
        if (kLeftOut.contains(call.function)) continue;
        const int number = host_call_sweep::MatchingCallNumber(calls, index);
        SCOPED_TRACE(testing::Message() << "call " << index << ": " << call.function << " tag "
                                        << simhost::TagText(call.tag) << " (#" << number << ")");
        const int16_t document = NewSampleScore();
        const nlohmann::json before = simhost::DocumentJson(document);
        const size_t alertsBefore = host.Alerts().size();

        host.FailCall(std::string(call.function), call.tag, number);
        plugin.Invoke(0);
        host.ClearFaults();

        EXPECT_EQ(simhost::LiveFrames(), 0u);
        EXPECT_EQ(host.EditDepth(document), 0);
        const nlohmann::json after = simhost::DocumentJson(document);
        if (host.Alerts().size() > alertsBefore) {
            ++reportedRuns;
            EXPECT_SAME_DOCUMENT(after, before) << "an error was reported but the document changed";
        }
        for (const std::string& misuse : host.Misuse())
            ADD_FAILURE() << "host misuse: " << misuse;
        host.ClearMisuse();
        host.CloseDocument(document);
    }
    EXPECT_GT(reportedRuns, 0);
}

} // namespace
} // namespace bundletest
