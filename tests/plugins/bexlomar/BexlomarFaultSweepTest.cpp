// The smart-shape editor's commands that write to the document (Apply, Flip, Make Horizontal), each
// through the bundle sweep with every one of its host calls failing in turn: no crash, every frame
// freed, no edit left open, and, when an error was reported, the document exactly as it was before
// the command or, when the command's edit was committed before the error, exactly as the clean run
// left it.
#include "BexlomarWindowItems.h"
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "ScriptedWindow.h"
#include "testsupport/ScoreBuilder.h"

#include "host/smart_shapes.h"
#include "host/tags.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using namespace scripted_window;
using simhost::Dialogs;
using simhost::Host;

template <class T> std::vector<uint8_t> Bytes(const T& value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

class BexlomarFaultSweepTest : public BundleTest {
protected:
    // One staff of four measures in scroll view, all selected, with the shapes of the command
    // (each as few as shows its work): shape 1 an 8va over measures 1-2, shape 2 of type 24 in
    // measure 3, shape 3 of type 22 sloping in measure 4.
    int16_t Score(const std::vector<uint16_t>& shapes) {
        const int16_t doc = testsupport::ScoreBuilder("Shapes").Staves(1).Measures(4).Open();
        for (const uint16_t shape : shapes) {
            if (shape == 1) PutShape(doc, 1, kSmartShapeOctaveUp, 1, 2, 20, -10, -10);
            if (shape == 2) PutShape(doc, 2, 24, 3, 3, 0, 0, 0);
            if (shape == 3) PutShape(doc, 3, 22, 4, 4, 0, -10, 30);
        }
        simhost::ViewState view = Host::Get().GetViewState(doc);
        view.pageView = false;
        EXPECT_TRUE(Host::Get().SetViewState(doc, view));
        const EREGION region{{0, 1, 1, 0}, {0, 1, 4, 0x7FFFFFFF}};
        EXPECT_TRUE(Host::Get().SetSelection(doc, &region));
        return doc;
    }
    // A shape on staff 1 from (first, 0) to (last, 2048), listed in each of its measures.
    static void PutShape(int16_t doc, uint16_t number, int16_t type, int16_t first, int16_t last, int16_t leftX,
                         int16_t leftY, int16_t rightY) {
        EDTSmartShape shape{};
        shape.shapeType = type;
        shape.left = {1, first, 0, leftX, leftY, 0, {}, 0, 0, 0};
        shape.right = {1, last, 2048, 0, rightY, 0, {}, 0, 0, 0};
        ASSERT_TRUE(Host::Get().PutRecord(doc, tag::SmartShape, EDataID{{number, 0, 0, 0}}, Bytes(shape)));
        for (int16_t measure = first; measure <= last; ++measure) {
            EDTSmartShapeMeas listed{};
            listed.shapeID = int16_t(number);
            const uint16_t inci = uint16_t(
                Host::Get().GetRecord(doc, tag::SmartShapeMeas, EDataID{{uint16_t(measure), 0, 0, 0}}) ? 1 : 0);
            ASSERT_TRUE(Host::Get().PutRecord(doc, tag::SmartShapeMeas, EDataID{{uint16_t(measure), inci, 0, 0}},
                                              Bytes(listed)));
        }
    }
    OpaqueCocoaWindow* Open() {
        plugin->Invoke(0);
        return Dialogs::Get().FindWindow(kWindowID);
    }

    struct Command {
        const char* name;
        std::function<void(OpaqueCocoaWindow*)> prepare; // fills the window, before the calls are recorded
        int16_t button;                                  // the button that writes to the document
        std::vector<uint16_t> shapes;                    // the shapes of the document
        // How many calls of one function and tag are tried at most (an even spread beyond).
        int triedPerCall = host_call_sweep::kTriedPerCall;
    };

    simhost::LoadedPlugin* plugin = nullptr;

    // The bundle sweep of the command's button. An error reported after the command's edit was
    // committed whole (the window's refresh could not read something back) leaves the clean run's
    // result; any other error leaves the document as it was.
    void Sweep(const Command& command) {
        SCOPED_TRACE(command.name);
        plugin = &StartProductBundle("Bexlomar");
        OpaqueCocoaWindow* window = nullptr;
        const bundle_fault_sweep::Command sweep{
            .prepare =
                [&] {
                    const int16_t doc = Score(command.shapes);
                    window = Open();
                    EXPECT_NE(window, nullptr);
                    if (window) command.prepare(window);
                    return std::vector<int16_t>{doc};
                },
            .run =
                [&] {
                    if (window) Press(window, command.button);
                },
            .finish =
                [&] {
                    if (window && Dialogs::Get().IsOpen(window)) Press(window, kClose);
                },
            .triedPerCall = command.triedPerCall,
            .commitsInSteps = true,
        };
        const bundle_fault_sweep::CleanResult clean = bundle_fault_sweep::CleanRun(sweep);
        ASSERT_FALSE(HasFailure()) << "the clean run";
        ASSERT_GT(clean.calls.size(), 10u);
        EXPECT_GT(bundle_fault_sweep::SweepFailures(sweep, clean), 0);
    }
};

// The 8va's right end moved into measure 3 and its left offset given to the other listed shape.
TEST_F(BexlomarFaultSweepTest, ApplyToEveryShapeWithAFailingHostCall) {
    Sweep({"Apply",
           [](OpaqueCocoaWindow* window) {
               EXPECT_TRUE(Type(window, kRightMeasure, u"3"));
               EXPECT_TRUE(Type(window, kLeftX, u"44"));
               EXPECT_TRUE(SetCheck(window, kApplyHorizontal, true));
               EXPECT_TRUE(Choose(window, kHorizontalTargets, 1));
               EXPECT_TRUE(Press(window, kBothEnds + 1)); // the left end
           },
           kApply,
           {1, 2},
           24}); // the rebuilt list reads the same records over and over
}

TEST_F(BexlomarFaultSweepTest, FlipWithAFailingHostCall) {
    Sweep({"Flip", [](OpaqueCocoaWindow*) {}, kFlip, {1}});
}

TEST_F(BexlomarFaultSweepTest, MakeHorizontalWithAFailingHostCall) {
    Sweep({"Make Horizontal", [](OpaqueCocoaWindow*) {}, kMakeHorizontal, {3}});
}

} // namespace
} // namespace bundletest
