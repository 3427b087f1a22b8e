// Window information the host reports about its document windows.
#pragma once

#include "host/types.h"

#pragma pack(push, 2)
// A file reference: a 16-bit value and a URL object. Whoever receives a filled record owns the
// URL and releases it with platform::UrlRelease.
struct FinPathSpec25 {
    int16_t kind;
    void* url; // platform URL object, or null
};

// Filled by FX_GetCurrentWindowInfo (zero it before the call) and, as an array, by
// FX_GetWindowInfoList.
struct EWINDOWINFO {
    FinPathSpec25 path; // bytes 0-9
    uint8_t reserved1[8];
    int16_t document; // 18: id of the document the window shows
    int16_t reserved2;
    int16_t pageView;    // 22: 1 when the page view is shown
    int16_t viewPercent; // 24
    int16_t currentPage; // 26
    int16_t reserved3;
};
#pragma pack(pop)
static_assert(sizeof(FinPathSpec25) == 10);
static_assert(sizeof(EWINDOWINFO) == 30);
static_assert(offsetof(EWINDOWINFO, document) == 18);
static_assert(offsetof(EWINDOWINFO, pageView) == 22);
static_assert(offsetof(EWINDOWINFO, viewPercent) == 24);
static_assert(offsetof(EWINDOWINFO, currentPage) == 26);
