/*
 * Puts dialog descriptions on disk as JSON, shows them through the host's dialog call and passes
 * each message on to a scripted reaction. SetUp has to run before a resource is written, because
 * it creates the folder and points the main bundle at it. Show gives the host the Handler's
 * address as callback data, and Handle casts it back on each message.
 */
#include "DialogTestSupport.h"

#include "platform/bundle.h"
#include "simhost/HostFunctions.h"

#include <filesystem>
#include <fstream>

namespace dialogtest {

tbool Handle(OpaqueCocoaWindow* window, unsigned message, long wParam, long lParam, void* data) {
    // This is the address Show passed, so the Handler must outlive the dialog; for a modeless
    // dialog that is longer than the call to Show.
    auto* handler = static_cast<Handler*>(data);
    if (handler->reaction) return handler->reaction(window, message, wParam, lParam);
    if (message == hostdlg::kCommand && (wParam == 1 || wParam == 2))
        simhost::fx::FX_EndDialog(window, kHostInterfaceVersion);
    return 1;
}

void DialogTest::SetUp() {
    HostTest::SetUp();
    bundle_ = Home() + "/Tests.bundle";
    std::filesystem::create_directories(bundle_ + "/Contents/Resources/Dialogs");
    platform::SetMainBundlePath(bundle_);
}

void DialogTest::WriteResource(int16_t id, const std::string& json) const {
    std::ofstream(bundle_ + "/Contents/Resources/Dialogs/" + std::to_string(id) + ".json") << json;
}

void DialogTest::WriteStandardResource(int16_t id) const {
    // A rect is top, left, bottom, right: OK at [260, 300, 280, 380] is 80 wide and 20 high.
    WriteResource(id, R"({"title": "Options", "width": 400, "height": 300, "items": [
        {"number": 1, "kind": "button", "rect": [260, 300, 280, 380], "title": "OK"},
        {"number": 2, "kind": "button", "rect": [260, 200, 280, 280], "title": "Cancel"},
        {"number": 3, "kind": "checkbox", "rect": [10, 10, 30, 200], "title": "Remember"},
        {"number": 4, "kind": "edit", "rect": [40, 10, 60, 100], "title": "0"},
        {"number": 5, "kind": "popup", "rect": [70, 10, 90, 200], "entries": ["One", "Two", "Three"]},
        {"number": 6, "kind": "button", "rect": [100, 10, 120, 100], "title": "More..."},
        {"number": 7, "kind": "list", "rect": [130, 10, 200, 200], "entries": ["a", "b", "c"], "multiple": true},
        {"number": 8, "kind": "tabview", "rect": [10, 210, 200, 390], "entries": ["First", "Second"]},
        {"number": 9, "kind": "static", "rect": [210, 10, 230, 200], "title": "12 bars"}]})");
}

bool DialogTest::Show(int16_t id, Handler& handler, bool modal, OpaqueCocoaWindow* parent) {
    return simhost::fx::FX_Dialog(id, &Handle, parent, modal ? hostdlg::kDisplayModal | 0x3000 : 0x3000, &handler,
                                  kHostInterfaceVersion);
}

} // namespace dialogtest
