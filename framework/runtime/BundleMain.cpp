// The entry points a bundle exports to the host, with plain names. Compiled into bundles only
// (test executables have their own main). Each forwards to the framework's function of the same
// step with this bundle's descriptor.
#include "runtime/Export.h"
#include "runtime/TaviEntryPoints.h"

// The host calls main first, with a non-empty argument vector.
TAVI_EXPORT int main(int argc, char** argv) {
    return TaviEntry_Main(argc, argv);
}

extern "C" {

TAVI_EXPORT ufourbyte FinaleExtensionVersion(ufourbyte hostVersion) {
    return TaviEntry_Version(hostVersion);
}

TAVI_EXPORT twobyte FinaleExtensionInit(OpaqueCocoaWindow* window, uint8_t* flags) {
    return TaviEntry_Init(TaviThisBundle(), window, flags);
}

TAVI_EXPORT twobyte FinaleExtensionEnumerate_UTF16(void*, int index, FINALEMENUITEM_UTF16* item) {
    return TaviEntry_Enumerate(TaviThisBundle(), index, item);
}

TAVI_EXPORT twobyte FinaleExtensionGetMenuStatus(int menuIndex) {
    return TaviEntry_GetMenuStatus(TaviThisBundle(), menuIndex);
}

TAVI_EXPORT twobyte FinaleExtensionInvoke(OpaqueCocoaWindow* window, int menuIndex, EREGION* selection,
                                          EREGION* wholeDocument) {
    return TaviEntry_Invoke(TaviThisBundle(), window, menuIndex, selection, wholeDocument);
}

TAVI_EXPORT void FinaleExtensionTerminate() {
    TaviEntry_Terminate();
}

// The same six entry points under their other names, forwarded unchanged.
TAVI_EXPORT twobyte Ext_init(OpaqueCocoaWindow* window, uint8_t* flags) {
    return FinaleExtensionInit(window, flags);
}
TAVI_EXPORT void Ext_terminate() {
    FinaleExtensionTerminate();
}
TAVI_EXPORT twobyte Ext_enumerate_UTF16(void* unused, int index, FINALEMENUITEM_UTF16* item) {
    return FinaleExtensionEnumerate_UTF16(unused, index, item);
}
TAVI_EXPORT twobyte Ext_invoke(OpaqueCocoaWindow* window, int menuIndex, EREGION* selection, EREGION* wholeDocument) {
    return FinaleExtensionInvoke(window, menuIndex, selection, wholeDocument);
}
TAVI_EXPORT ufourbyte Ext_getversion(ufourbyte hostVersion) {
    return FinaleExtensionVersion(hostVersion);
}
TAVI_EXPORT twobyte Ext_getmenustatus(int menuIndex) {
    return FinaleExtensionGetMenuStatus(menuIndex);
}

} // extern "C"
