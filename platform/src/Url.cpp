// URL objects and the two URL services. Nothing here opens a network connection: opening is
// recorded for tests and tools, and reading text is limited to local files.
#include "platform/url.h"

#include "Files.h"

#include <cctype>
#include <optional>

namespace platform {

// The base is held as text, not as a pointer, so a Url stays usable after its base object is
// released.
struct Url {
    std::string text; // as given
    std::string base; // absolute text of the base URL; empty without one
};

namespace {

// A local text read through a URL is at most this large.
constexpr size_t kMaxReadBytes = 64 * 1024 * 1024;

std::vector<std::string>& OpenRequests() {
    static std::vector<std::string> requests;
    return requests;
}

// The parts of a URL reference: scheme ":" "//" authority path "?" query "#" fragment.
struct Parts {
    // The optional parts tell an absent part from an empty one: "page?" has an empty query and
    // "page" has none, and Join writes the "?" back only for the first.
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// Text before the first colon counts as a scheme only if it starts with a letter and continues
// with letters, digits, "+", "-" or ".". In "a/b:c" the slash rules it out, so the whole text is a
// path.
std::optional<std::string> SchemeOf(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return text.substr(0, colon);
}

Parts Split(std::string text) {
    Parts parts;
    // The fragment is cut off first because it may itself contain "?": "a#b?c" has the fragment
    // "b?c" and no query.
    if (const size_t hash = text.find('#'); hash != std::string::npos) {
        parts.fragment = text.substr(hash + 1);
        text.resize(hash);
    }
    if (const size_t question = text.find('?'); question != std::string::npos) {
        parts.query = text.substr(question + 1);
        text.resize(question);
    }
    parts.scheme = SchemeOf(text);
    if (parts.scheme) text.erase(0, parts.scheme->size() + 1);
    if (text.starts_with("//")) {
        // The authority runs up to the next slash, and that slash stays with the path: "//host/x"
        // gives "host" and "/x". Without a slash the path is empty.
        const size_t slash = text.find('/', 2);
        parts.authority = text.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        text = slash == std::string::npos ? std::string() : text.substr(slash);
    }
    parts.path = text;
    return parts;
}

std::string Join(const Parts& parts) {
    std::string text;
    if (parts.scheme) text += *parts.scheme + ":";
    if (parts.authority) text += "//" + *parts.authority;
    text += parts.path;
    if (parts.query) text += "?" + *parts.query;
    if (parts.fragment) text += "#" + *parts.fragment;
    return text;
}

// Removes "." and ".." segments of a path.
std::string RemoveDotSegments(const std::string& path) {
    std::vector<std::string> segments;
    size_t start = path.starts_with("/") ? 1 : 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const bool last = slash == std::string::npos;
        if (segment == "..") {
            // A ".." with nothing left to remove is dropped, so "/../x" becomes "/x".
            if (!segments.empty()) segments.pop_back();
            // The empty last segment keeps the closing slash: "/a/b/.." becomes "/a/", not "/a".
            if (last) segments.emplace_back();
        } else if (segment == ".") {
            if (last) segments.emplace_back();
        } else {
            segments.push_back(segment);
        }
        if (last) break;
        start = slash + 1;
    }
    std::string out = path.starts_with("/") ? "/" : "";
    for (size_t i = 0; i < segments.size(); ++i)
        out += (i ? "/" : "") + segments[i];
    return out;
}

// The reference resolved against an absolute base, in the usual way of relative URLs.
std::string Resolve(const std::string& reference, const std::string& base) {
    const Parts ref = Split(reference);
    // A reference with its own scheme is already absolute and is returned unchanged, dot segments
    // included.
    if (ref.scheme) return reference;
    const Parts b = Split(base);
    Parts out;
    out.scheme = b.scheme;
    // The fragment comes from the reference alone; that of the base is never carried over.
    out.fragment = ref.fragment;
    if (ref.authority) {
        out.authority = ref.authority;
        out.path = RemoveDotSegments(ref.path);
        out.query = ref.query;
        return Join(out);
    }
    out.authority = b.authority;
    if (ref.path.empty()) {
        out.path = b.path;
        out.query = ref.query ? ref.query : b.query;
        return Join(out);
    }
    out.query = ref.query;
    if (ref.path.starts_with("/")) {
        out.path = RemoveDotSegments(ref.path);
    } else if (b.authority && b.path.empty()) {
        out.path = RemoveDotSegments("/" + ref.path);
    } else {
        const size_t slash = b.path.rfind('/');
        const std::string directory = slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1);
        out.path = RemoveDotSegments(directory + ref.path);
    }
    return Join(out);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so decoded output is not decoded again: "%2541" gives "%41". A "%"
// without two hex digits after it is copied as it stands.
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The local file a URL text names: a plain path, or a file URL on this machine; empty otherwise.
std::string LocalPath(const std::string& text) {
    const Parts parts = Split(text);
    // A plain path is returned whole and undecoded, so "#", "?" and "%" in it remain part of the
    // file name.
    if (!parts.scheme) return text;
    if (*parts.scheme != "file") return {};
    if (parts.authority && !parts.authority->empty() && *parts.authority != "localhost") return {};
    return PercentDecoded(parts.path);
}

} // namespace

// The caller owns the result and ends it with UrlRelease. The base is resolved to its absolute
// text here, so a chain of bases collapses into one string.
Url* UrlCreate(const std::string& text, const Url* base) {
    return new Url{text, base ? UrlAbsoluteString(base) : std::string()};
}

Url* UrlCopy(const Url* url) {
    return url ? new Url(*url) : nullptr;
}

void UrlRelease(Url* url) {
    delete url;
}

std::string UrlString(const Url* url) {
    return url ? url->text : std::string();
}

std::string UrlBaseString(const Url* url) {
    return url ? url->base : std::string();
}

std::string UrlAbsoluteString(const Url* url) {
    if (!url) return {};
    return url->base.empty() ? url->text : Resolve(url->text, url->base);
}

void UrlOpen(const std::string& text) {
    OpenRequests().push_back(text);
}

// Returns a copy, which a later UrlOpen or reset does not change.
std::vector<std::string> UrlOpenRequests() {
    return OpenRequests();
}

// A refused URL, an empty path or a failed read returns false and leaves out untouched.
bool UrlReadText(const std::string& text, std::string& out) {
    const std::string path = LocalPath(text);
    if (path.empty()) return false;
    auto contents = files::ReadAll(path, kMaxReadBytes);
    if (!contents) return false;
    out = std::move(*contents);
    return true;
}

void UrlResetForTesting() {
    OpenRequests().clear();
}

} // namespace platform
