// The scrapbook's commands that write to documents (Paste All into one document, Paste into every
// open document), each with every one of its host calls failing in turn through the bundle sweep:
// no crash, no frame or edit left open, and after a reported error no document half changed.
#include "BundleFaultSweep.h"
#include "DrummelowBundleTest.h"

#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;
using simhost::Dialogs;
using simhost::Host;

constexpr int16_t kClose = 1, kCopy = 3, kPaste = 4, kAllDocuments = 11, kCopyAll = 12, kPasteAll = 13;
constexpr int kGroupSC = 16, kGroupRP = 18;
constexpr uint32_t kSCTag = MakeTag("pfSC");

class DrummelowFaultSweepTest : public DrummelowBundleTest {
protected:
    // A source document with both option records, whose groups are copied (copyButton), and a
    // target made current for the paste; pasting into every open document, the source is a
    // target too (it takes back what it holds). Answers the targets, the new document first.
    std::vector<int16_t> Prepare(int16_t copyButton, bool allDocuments) {
        const int16_t target = NewDocument("Beta");
        source = NewDocument("Alpha");
        PutRecord(source, 0x5A);
        EXPECT_TRUE(Host::Get().PutRecord(source, kSCTag, EDataID{}, std::vector<uint8_t>(24, 4)));
        window = OpenWindow(*plugin);
        if (window) {
            EXPECT_TRUE(Press(window, copyButton));
            EXPECT_TRUE(SetCheck(window, kAllDocuments, allDocuments));
            Host::Get().SetCurrentDocument(target);
            EXPECT_TRUE(Tick(window));
        }
        if (allDocuments) return {target, source};
        return {target};
    }
    // Closes the window, and the source when it is no target.
    void Finish(bool allDocuments) {
        if (window && Dialogs::Get().IsOpen(window)) Press(window, kClose);
        if (!allDocuments) Host::Get().CloseDocument(source);
    }
    int Sweep(int16_t copyButton, bool allDocuments, int16_t pasteButton) {
        StoreOptions(Options(kGroupRP, 0, {kGroupRP, kGroupSC}));
        plugin = &StartDrummelow();
        const bundle_fault_sweep::Command command{
            .prepare = [=, this] { return Prepare(copyButton, allDocuments); },
            .run = [=, this] { Press(window, pasteButton); },
            .finish = [=, this] { Finish(allDocuments); },
        };
        return bundle_fault_sweep::Sweep(command);
    }

    simhost::LoadedPlugin* plugin = nullptr;
    OpaqueCocoaWindow* window = nullptr;
    int16_t source = 0;
};

TEST_F(DrummelowFaultSweepTest, PasteAllIntoOneDocumentWithAFailingHostCall) {
    EXPECT_GT(Sweep(kCopyAll, false, kPasteAll), 0);
}

TEST_F(DrummelowFaultSweepTest, PasteIntoEveryOpenDocumentWithAFailingHostCall) {
    EXPECT_GT(Sweep(kCopy, true, kPaste), 0);
}

} // namespace
} // namespace bundletest
