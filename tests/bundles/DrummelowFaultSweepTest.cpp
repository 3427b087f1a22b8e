// The scrapbook's commands that write to documents (Paste All into one document, Paste into every
// open document), each with every one of its host calls failing in turn. One clean run records the
// calls; each further run repeats the command on fresh documents with one of them failing (the n-th
// call of that function and tag) and must end without a crash, with every frame freed and no edit
// left open, and, when an error was reported, with each document either exactly as it was before
// or, when its own edit was committed before the error, exactly as the clean run left it.
//
// Left out: a failing call that closes what the command opened (FX_FreeTGF, FX_EndMassEdit,
// FX_EndFinaleEdit) cannot close it.
#include "DrummelowBundleTest.h"
#include "HostCallSweep.h"

#include "simhost/Frames.h"
#include "simhost/ScoreFile.h"

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;
using simhost::CallRecord;
using simhost::Dialogs;
using simhost::Host;

constexpr int16_t kClose = 1, kCopy = 3, kPaste = 4, kAllDocuments = 11, kCopyAll = 12, kPasteAll = 13;
constexpr int kGroupSC = 16, kGroupRP = 18;
constexpr uint32_t kSCTag = MakeTag("pfSC");

class DrummelowFaultSweepTest : public DrummelowBundleTest {
protected:
    struct Command {
        int16_t copyButton;  // what is copied from the source document first
        bool allDocuments;   // the paste goes into every open document
        int16_t pasteButton; // the command swept
    };
    // The documents of a run: the source with both option records, and the targets.
    struct Documents {
        int16_t source = 0;
        std::vector<int16_t> targets;
    };

    // Both option records copied from a source document, then a target (and, pasting into every
    // open document, the source too) made current for the paste.
    Documents Prepare(const Command& command, OpaqueCocoaWindow*& window) {
        Documents documents;
        const int16_t target = NewDocument("Beta");
        documents.source = NewDocument("Alpha");
        PutRecord(documents.source, 0x5A);
        EXPECT_TRUE(Host::Get().PutRecord(documents.source, kSCTag, EDataID{}, std::vector<uint8_t>(24, 4)));
        documents.targets = {target};
        if (command.allDocuments) documents.targets.push_back(documents.source);
        window = OpenWindow(*plugin);
        if (!window) return documents;
        EXPECT_TRUE(Press(window, command.copyButton));
        EXPECT_TRUE(SetCheck(window, kAllDocuments, command.allDocuments));
        Host::Get().SetCurrentDocument(target);
        EXPECT_TRUE(Tick(window));
        return documents;
    }
    static std::vector<nlohmann::json> Snapshots(const std::vector<int16_t>& documents) {
        std::vector<nlohmann::json> snapshots;
        for (const int16_t document : documents)
            snapshots.push_back(simhost::DocumentJson(document));
        return snapshots;
    }
    static void Close(OpaqueCocoaWindow* window, const Documents& documents) {
        if (window && Dialogs::Get().IsOpen(window)) Press(window, kClose);
        Host::Get().CloseDocument(documents.source);
        Host::Get().CloseDocument(documents.targets.front());
    }

    void Sweep(const Command& command) {
        StoreOptions(Options(kGroupRP, 0, {kGroupRP, kGroupSC}));
        plugin = &StartDrummelow();
        const std::set<std::string_view> leftOut = {"FX_FreeTGF", "FX_EndMassEdit", "FX_EndFinaleEdit"};
        Host& host = Host::Get();

        OpaqueCocoaWindow* window = nullptr;
        const Documents clean = Prepare(command, window);
        ASSERT_NE(window, nullptr);
        const std::vector<nlohmann::json> untouched = Snapshots(clean.targets);
        const size_t cleanAlerts = host.Alerts().size();
        host.ClearCallLog();
        ASSERT_TRUE(Press(window, command.pasteButton));
        const std::vector<CallRecord> calls = host.CallLog();
        const std::vector<nlohmann::json> pasted = Snapshots(clean.targets);
        ASSERT_NE(pasted.front(), untouched.front()); // the source takes back what it holds
        ASSERT_EQ(host.Alerts().size(), cleanAlerts) << AlertTexts().back();
        ASSERT_GT(calls.size(), 10u);
        Close(window, clean);

        int reportedRuns = 0; // runs that reported an error: the sweep reached the paste's failures
        for (size_t index = 0; index < calls.size(); ++index) {
            const CallRecord& call = calls[index];
            if (leftOut.contains(call.function)) continue;
            const int number = host_call_sweep::MatchingCallNumber(calls, index);
            if (!host_call_sweep::IsTried(number, host_call_sweep::MatchingCallCount(calls, index))) continue;
            SCOPED_TRACE(testing::Message() << "call " << index << ": " << call.function << " tag "
                                            << simhost::TagText(call.tag) << " (#" << number << ")");
            const Documents documents = Prepare(command, window);
            ASSERT_NE(window, nullptr);
            const std::vector<nlohmann::json> before = Snapshots(documents.targets);
            std::vector<size_t> stepsBefore;
            for (const int16_t document : documents.targets)
                stepsBefore.push_back(host.UndoSteps(document).size());
            const size_t alertsBefore = host.Alerts().size();

            host.FailCall(std::string(call.function), call.tag, number);
            Press(window, command.pasteButton);
            host.ClearFaults();

            EXPECT_EQ(simhost::LiveFrames(), 0u);
            const bool reported = host.Alerts().size() > alertsBefore;
            if (reported) ++reportedRuns;
            for (size_t i = 0; i < documents.targets.size(); ++i) {
                const int16_t document = documents.targets[i];
                EXPECT_EQ(host.EditDepth(document), 0) << "target " << i;
                if (!reported) continue;
                const bool committed = host.UndoSteps(document).size() > stepsBefore[i];
                EXPECT_EQ(simhost::DocumentJson(document), committed ? pasted[i] : before[i])
                    << "target " << i
                    << ": an error was reported but the document is half changed: " << AlertTexts().back();
            }
            for (const std::string& misuse : host.Misuse())
                ADD_FAILURE() << "host misuse: " << misuse;
            host.ClearMisuse();
            Close(window, documents);
        }
        EXPECT_GT(reportedRuns, 0);
    }

    simhost::LoadedPlugin* plugin = nullptr;
};

TEST_F(DrummelowFaultSweepTest, PasteAllIntoOneDocumentWithAFailingHostCall) {
    Sweep({kCopyAll, false, kPasteAll});
}

TEST_F(DrummelowFaultSweepTest, PasteIntoEveryOpenDocumentWithAFailingHostCall) {
    Sweep({kCopy, true, kPaste});
}

} // namespace
} // namespace bundletest
