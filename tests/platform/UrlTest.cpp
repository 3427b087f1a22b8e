/*
 * Checks how URLs are resolved against a base, copied, opened and read as text. The resolution
 * table compares the reference, the base and the absolute string of one URL, and the reading table
 * runs against a file written into the fixture's home folder. URL objects are handled by pointer,
 * and the tests pair each create or copy with one release.
 */
#include "PlatformTest.h"

#include "platform/url.h"

namespace platform::testing {
namespace {

struct ResolveCase {
    const char* base;
    const char* reference;
    const char* absolute;
};

class UrlResolution : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(UrlResolution, ReferenceAgainstBaseGivesTheAbsoluteUrl) {
    const auto& c = GetParam();
    Url* base = UrlCreate(c.base);
    Url* url = UrlCreate(c.reference, base);
    // Resolution does not rewrite the parts: the reference and the base stay readable as they were
    // given, next to the absolute string.
    EXPECT_EQ(UrlString(url), c.reference);
    EXPECT_EQ(UrlBaseString(url), c.base);
    EXPECT_EQ(UrlAbsoluteString(url), c.absolute) << c.reference << " against " << c.base;
    UrlRelease(url);
    UrlRelease(base);
}

// The last segment carries parameters and a query, so the cases show how much of the base
// survives. For "../g" the segment "d;p?q" is dropped, leaving /b/c/, then c/ is removed, giving
// /b/g. Surplus ".." steps stop at the root, "?y" keeps the path, "#s" keeps the query too, and
// "g:h" has its own scheme and ignores the base.
constexpr const char* kBase = "http://a/b/c/d;p?q";

INSTANTIATE_TEST_SUITE_P(
    Url, UrlResolution,
    ::testing::Values(ResolveCase{kBase, "g", "http://a/b/c/g"}, ResolveCase{kBase, "./g", "http://a/b/c/g"},
                      ResolveCase{kBase, "g/", "http://a/b/c/g/"}, ResolveCase{kBase, "/g", "http://a/g"},
                      ResolveCase{kBase, "//g", "http://g"}, ResolveCase{kBase, "?y", "http://a/b/c/d;p?y"},
                      ResolveCase{kBase, "g?y", "http://a/b/c/g?y"}, ResolveCase{kBase, "#s", "http://a/b/c/d;p?q#s"},
                      ResolveCase{kBase, "", "http://a/b/c/d;p?q"}, ResolveCase{kBase, ".", "http://a/b/c/"},
                      ResolveCase{kBase, "..", "http://a/b/"}, ResolveCase{kBase, "../g", "http://a/b/g"},
                      ResolveCase{kBase, "../../g", "http://a/g"}, ResolveCase{kBase, "../../../g", "http://a/g"},
                      ResolveCase{kBase, "g:h", "g:h"},
                      ResolveCase{"file:///Users/me/Scores/", "Song%20One.json",
                                  "file:///Users/me/Scores/Song%20One.json"}));

TEST(Url, WithoutBaseTheAbsoluteStringIsTheText) {
    Url* url = UrlCreate("file:///tmp/a.txt");
    Url* copy = UrlCopy(url);
    // The copy must outlive the release of the original, and it needs a release of its own.
    UrlRelease(url);
    EXPECT_EQ(UrlString(copy), "file:///tmp/a.txt");
    EXPECT_EQ(UrlBaseString(copy), "");
    EXPECT_EQ(UrlAbsoluteString(copy), "file:///tmp/a.txt");
    UrlRelease(copy);
}

class UrlServices : public PlatformTest {};

TEST_F(UrlServices, OpenOnlyRecordsTheRequest) {
    UrlOpen("https://example.org/help");
    UrlOpen("mailto:someone@example.org");
    EXPECT_EQ(UrlOpenRequests(), (std::vector<std::string>{"https://example.org/help", "mailto:someone@example.org"}));
}

struct ReadCase {
    const char* what;
    std::string url; // "$HOME" stands for the case's home folder
    bool readable;
};

// WithParamInterface adds the parameter to an existing fixture; TestWithParam would bring in a
// second ::testing::Test base.
class UrlRead : public UrlServices, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(UrlRead, ReadsLocalFilesOnly) {
    const auto& c = GetParam();
    // The file is written for the failing cases too, so the wrong host or the web scheme is
    // refused even though a file of that name exists.
    WriteFile("Some Text.txt", "contents");
    std::string url = c.url;
    // The home folder is filled in while the test runs, because the table is built without a
    // fixture object. The 5 is the length of "$HOME"; a URL without the marker stays as it is.
    if (const size_t at = url.find("$HOME"); at != std::string::npos) url.replace(at, 5, home_);
    // The marker text shows that a failed read leaves the caller's string alone instead of
    // clearing it.
    std::string out = "untouched";
    EXPECT_EQ(UrlReadText(url, out), c.readable) << c.what;
    EXPECT_EQ(out, c.readable ? "contents" : "untouched") << c.what;
}

// A plain path takes its blank literally, while a file URL has it escaped as %20 and decoded
// before the file is opened.
INSTANTIATE_TEST_SUITE_P(
    Url, UrlRead,
    ::testing::Values(ReadCase{"a plain path", "$HOME/Some Text.txt", true},
                      ReadCase{"a file URL with an escaped blank", "file://$HOME/Some%20Text.txt", true},
                      ReadCase{"a file URL on localhost", "file://localhost$HOME/Some%20Text.txt", true},
                      ReadCase{"a file URL on another host", "file://elsewhere$HOME/Some%20Text.txt", false},
                      ReadCase{"a missing file", "$HOME/Missing.txt", false}, ReadCase{"a folder", "$HOME", false},
                      ReadCase{"a web URL", "https://example.org/Some%20Text.txt", false}));

} // namespace
} // namespace platform::testing
