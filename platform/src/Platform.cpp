// One reset for the whole platform layer, in an order where nothing queued can reach a part
// that is already gone.
#include "platform/platform.h"

#include "platform/bundle.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "platform/notifications.h"
#include "platform/preferences.h"
#include "platform/runtime.h"
#include "platform/savepanel.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "platform/url.h"
#include "platform/window.h"

namespace platform {

// The log's echo setting is kept: it belongs to whoever runs the tests, not to a case.
void ResetAllForTesting() {
    notify::ResetForTesting();
    menu::ResetForTesting();
    timer::ResetForTesting();
    ui::WindowsResetForTesting();
    ui::ScreensResetForTesting();
    runtime::ResetForTesting();
    prefs::ResetForTesting();
    BundleRegistryResetForTesting();
    keys::ResetForTesting();
    UrlResetForTesting();
    savepanel::ResetForTesting();
    ClearCapturedLog();
}

} // namespace platform
