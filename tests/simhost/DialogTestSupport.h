// Helpers of the dialog-service tests: a main bundle folder to hold dialog resources, and a
// handler whose behaviour each case scripts.
#pragma once

#include "host/functions.h"
#include "testsupport/HostTest.h"

#include <functional>
#include <string>

namespace dialogtest {

// What a test handler does with a message; answers the handler's result.
using Reaction = std::function<tbool(OpaqueCocoaWindow* window, unsigned message, long wParam, long lParam)>;

// The data a test passes to FX_Dialog: the reaction to run (none: answer 1 and end the dialog on
// items 1 and 2).
struct Handler {
    Reaction reaction;
};

tbool Handle(OpaqueCocoaWindow* window, unsigned message, long wParam, long lParam, void* data);

class DialogTest : public testsupport::HostTest {
protected:
    void SetUp() override;
    // Writes Dialogs/<id>.json of the main bundle.
    void WriteResource(int16_t id, const std::string& json) const;
    // A dialog with OK (1), Cancel (2), a check box (3), an edit (4), a popup (5: One, Two, Three),
    // a button (6), a list (7: a, b, c), a tab view (8) and a static text (9).
    void WriteStandardResource(int16_t id) const;
    static bool Show(int16_t id, Handler& handler, bool modal, OpaqueCocoaWindow* parent = nullptr);

    std::string bundle_;
};

} // namespace dialogtest
