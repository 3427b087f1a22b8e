// The dialog item helper that sets an item's font from a document font. It needs the document's
// font table, so it lives apart from the other item helpers and is linked only where it is used.
#include "host/functions.h"
#include "markings/TaviFont.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/TaviUtil.h"

void TaviUtil::ZEPH_SetCtrlFont(OpaqueCocoaWindow* window, long item, const TaviFont& font) {
    eUniChar16 name[TaviDoc::kFontNameUnits] = {};
    font.Name(name);
    // A font whose number has no name in the document leaves the item's font alone.
    if (!name[0]) return;
    void* control = FX_GetDlgCntl(window, static_cast<twobyte>(item), kHostInterfaceVersion);
    CocoaGlue_SetCtrlFont(CocoaGlue_GetControlFromFXCNTL(control), name, font.size);
}
