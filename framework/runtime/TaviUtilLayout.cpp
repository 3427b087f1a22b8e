// Layout utilities of TaviUtil: the document's automatic layout update.
#include "host/functions.h"
#include "records/TaviMiscDocPrefs.h"
#include "runtime/TaviUtil.h"

twobyte TaviUtil::ZEPH_DoAutoUpdateLayout(twobyte mode) {
    TaviGeneralPrefs prefs;
    if (!prefs.Load()) return 0;
    const twobyte previous = prefs.autoUpdateLayout;
    const twobyte wanted = mode != 0;
    if (mode < 0 || previous == wanted) return previous;
    prefs.autoUpdateLayout = wanted;
    prefs.Commit();
    // The host stops laying out after each change: the layout is brought up to date once now.
    if (mode == 0) FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    return previous;
}
