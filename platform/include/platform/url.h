// URL objects, as the host hands them out in file references (FinPathSpec25::url).
#pragma once

#include <string>
#include <vector>

namespace platform {

struct Url;
Url* UrlCreate(const std::string& text, const Url* base = nullptr); // text relative to base when given
Url* UrlCopy(const Url* url);
void UrlRelease(Url* url);
std::string UrlString(const Url* url);     // as given
std::string UrlBaseString(const Url* url); // empty without base
std::string UrlAbsoluteString(const Url* url);

// Opening a URL or reading text from it: this stand-in opens no network connection. Open only
// records the request; ReadText reads a local file ("file://" URL or a plain path) and answers
// false for anything else.
void UrlOpen(const std::string& text);
std::vector<std::string> UrlOpenRequests();
bool UrlReadText(const std::string& text, std::string& out);

void UrlResetForTesting();

} // namespace platform
