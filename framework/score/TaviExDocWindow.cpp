/*
 * Keeps a private copy of a document window's record and works out a document's file name from its
 * URL. The host hands out URL objects with its window records and paths, and each is released here
 * once its content has been taken. CopyFrom and Release carry all copying, assignment and
 * destruction, so two TaviExDocWindow objects do not share a URL. For a name, the URL is cut to
 * its last path component, decoded and written as UTF-16, with ZEPH_GetDocumentName adding the
 * fallback.
 */
#include "score/TaviExDocWindow.h"

#include "host/functions.h"
#include "platform/url.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

platform::Url* AsUrl(void* url) {
    return static_cast<platform::Url*>(url);
}

// A new URL object with the source's text and base.
void* DeepCopy(void* source) {
    if (!source) return nullptr;
    const std::string baseText = platform::UrlBaseString(AsUrl(source));
    platform::Url* base = baseText.empty() ? nullptr : platform::UrlCreate(baseText);
    platform::Url* copy = platform::UrlCreate(platform::UrlString(AsUrl(source)), base);
    if (base) platform::UrlRelease(base);
    return copy;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX sequences become their bytes; anything else stays.
std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist, so a trailing "%2" stays as it is. "%20" gives 2 * 16 + 0 = 32,
        // a space; the result is not decoded again, so "%2520" becomes "%20".
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            decoded.push_back(char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// The last component of a URL's path, decoded (UTF-8).
std::string LastPathComponent(const std::string& url) {
    std::string path = url;
    if (const size_t scheme = path.find("://"); scheme != std::string::npos) {
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    path = path.substr(0, path.find_first_of("?#"));
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t last = path.rfind('/');
    // Decoding comes last, so an encoded slash or question mark inside the name cannot be taken
    // for a separator.
    return PercentDecoded(last == std::string::npos ? path : path.substr(last + 1));
}

} // namespace

TaviExDocWindow::TaviExDocWindow(const TaviExDocWindow& other) {
    CopyFrom(other.info);
}

TaviExDocWindow& TaviExDocWindow::operator=(const TaviExDocWindow& other) {
    if (this != &other) CopyFrom(other.info);
    return *this;
}

TaviExDocWindow::~TaviExDocWindow() {
    Release();
}

void TaviExDocWindow::Release() {
    if (info.path.url) platform::UrlRelease(AsUrl(info.path.url));
    info.path.url = nullptr;
}

void TaviExDocWindow::CopyFrom(const EWINDOWINFO& source) {
    // The source must not be this object's own info: Release would clear the URL before it could
    // be copied. The assignment operator tests for that.
    Release();
    info = source;
    // Replaces the pointer just copied with the record; otherwise both owners would release the
    // same URL.
    info.path.url = DeepCopy(source.path.url);
}

tbool TaviExDocWindow::Load1stForDocument(twobyte doc) {
    const twobyte count = FX_GetWindowCount(kHostInterfaceVersion);
    if (count <= 0) return 0;
    std::vector<EWINDOWINFO> list(size_t(count), EWINDOWINFO{});
    const twobyte filled =
        std::clamp<twobyte>(FX_GetWindowInfoList(list.data(), count, kHostInterfaceVersion), 0, count);
    bool found = false;
    for (twobyte i = 0; i < filled; ++i) {
        // The loop runs on after a match, since the URLs of the remaining records still have to be
        // released. Without a match, info keeps what it held before.
        if (!found && list[size_t(i)].document == doc) {
            CopyFrom(list[size_t(i)]);
            found = true;
        }
        if (list[size_t(i)].path.url) platform::UrlRelease(AsUrl(list[size_t(i)].path.url));
    }
    return found ? 1 : 0;
}

tbool TaviExDocWindow::GetDocumentName(twobyte doc, eUniChar16* buffer, uint64_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    FinPathSpec25 path{};
    FX_GetDocumentPathMac(doc, &path, kHostInterfaceVersion);
    if (!path.url) return 0;
    const std::string name = LastPathComponent(platform::UrlAbsoluteString(AsUrl(path.url)));
    platform::UrlRelease(AsUrl(path.url));
    if (buffer && size > 0) TaviUniStringUtil::UniChar_Utf16encode(buffer, name.c_str(), size, 0);
    return 1;
}

eUniChar16* TaviUtil::ZEPH_GetDocumentName(twobyte document, eUniChar16* out, uint64_t count, const char* fallback,
                                           twobyte noFallback) {
    if (!out || count == 0) return out;
    out[0] = 0;
    if (FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) != 0) TaviExDocWindow::GetDocumentName(document, out, count);
    // The empty buffer decides, not the answer of GetDocumentName, so a path without a last
    // component gets the fallback too.
    if (out[0] == 0 && !noFallback && fallback) TaviUniStringUtil::UniChar_Utf16encode(out, fallback, count, 0);
    return out;
}
