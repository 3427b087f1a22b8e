// Fenric: the window's apply and close buttons.
#include "Fenric.h"

tbool Fenric::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case kApply:
        OnDoPlugIn(window, dismissed, m_config.closeAfterApply, 0);
        return 1;
    case kClose:
        Dismiss(window);
        dismissed = true;
        return 1;
    default:
        return 0;
    }
}
