// The beam selection command through the bundle sweep, each of its host calls failing in turn:
// no crash, every frame freed, no edit left open, and, when an error was reported, the document
// exactly as it was before.
#include "BundleFaultSweep.h"
#include "WickerlundFixture.h"

#include "simhost/Host.h"

#include <limits>
#include <vector>

namespace bundletest {
namespace {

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

TEST_F(WickerlundFaultSweepTest, EachFailingHostCallLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    simhost::LoadedPlugin& plugin = StartWickerlund();
    bool beamed = false;
    const bundle_fault_sweep::Command command{
        .prepare = [this] { return std::vector<int16_t>{NewSampleScore()}; },
        .run = [&] { beamed = plugin.Invoke(0) == 1; },
        .triedPerCall = std::numeric_limits<int>::max(), // every call: the log is short
        .failed = [&] { return !beamed; },
    };
    const bundle_fault_sweep::CleanResult clean = bundle_fault_sweep::CleanRun(command);
    ASSERT_FALSE(HasFailure()) << "the clean run";
    ASSERT_GT(clean.calls.size(), 10u);
    EXPECT_GT(bundle_fault_sweep::SweepFailures(command, clean), 0); // the sweep reached the walk's failures
}

} // namespace
} // namespace bundletest
