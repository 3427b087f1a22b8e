// The calls the host makes into a plug-in bundle, and the menu-item record enumeration fills.
// Order: main, FinaleExtensionVersion, FinaleExtensionInit, FinaleExtensionEnumerate_UTF16 (once
// per item until it answers false), then FinaleExtensionGetMenuStatus / FinaleExtensionInvoke as
// the user works, and FinaleExtensionTerminate last. The Ext_ exports forward unchanged.
#pragma once

#include "host/types.h"

#pragma pack(push, 2)
// Exactly 782 bytes. The bundle writes the fields named here and no others.
struct FINALEMENUITEM_UTF16 {
    eUniChar16 menuText[128];    // 0: menu text, terminated, at most 127 characters
    eUniChar16 description[128]; // 256: description the host shows for the item
    eUniChar16 menuText2[128];   // 512: a second copy of the menu text
    int16_t value768;            // 768: per-item value (common form writes 0)
    int16_t value770;            // 770: per-item value (common form writes 1)
    uint8_t reserved772[6];      // 772-777: never written by the bundle
    uint8_t flags;               // 778: bit 0 set when the item opens a dialog
    uint8_t reserved779[3];      // 779-781: never written by the bundle
};
#pragma pack(pop)
static_assert(sizeof(FINALEMENUITEM_UTF16) == 782);
static_assert(offsetof(FINALEMENUITEM_UTF16, description) == 256);
static_assert(offsetof(FINALEMENUITEM_UTF16, menuText2) == 512);
static_assert(offsetof(FINALEMENUITEM_UTF16, value768) == 768);
static_assert(offsetof(FINALEMENUITEM_UTF16, value770) == 770);
static_assert(offsetof(FINALEMENUITEM_UTF16, flags) == 778);

constexpr uint8_t kMenuItemOpensDialog = 0x01;

// Signatures of the bundle's exports, as the host resolves them by name.
extern "C" {
using TaviMainFn = int (*)(int argc, char** argv);
using FinaleExtensionVersionFn = uint32_t (*)(uint32_t hostVersion);
using FinaleExtensionInitFn = int16_t (*)(OpaqueCocoaWindow* window, uint8_t* flags);
using FinaleExtensionEnumerateFn = int16_t (*)(void* unused, int index, FINALEMENUITEM_UTF16* item);
using FinaleExtensionGetMenuStatusFn = int16_t (*)(int menuIndex);
using FinaleExtensionInvokeFn = int16_t (*)(OpaqueCocoaWindow* window, int menuIndex, EREGION* selection,
                                            EREGION* wholeDocument);
using FinaleExtensionTerminateFn = void (*)();
}
