#include "testsupport/DocumentDiff.h"

#include <algorithm>
#include <sstream>

namespace testsupport {

namespace {

using nlohmann::json;

constexpr const char* kAbsent = "(absent)";
constexpr std::size_t kLeadBeforeChange = 12; // characters kept before the first change of a long text

// Calls visit(path, actual, expected) for every path where the two differ, nullptr standing for a
// side that has nothing there. A value of another type or a differing scalar is one difference;
// objects and arrays are compared member by member.
template <typename Visit> void Walk(const std::string& path, const json* actual, const json* expected, Visit& visit) {
    if (actual && expected && *actual == *expected) return;
    if (!actual || !expected || actual->type() != expected->type() || actual->is_primitive()) {
        visit(path, actual, expected);
        return;
    }
    if (actual->is_object()) {
        for (const auto& [key, value] : actual->items()) {
            const auto other = expected->find(key);
            Walk(path + "/" + key, &value, other == expected->end() ? nullptr : &*other, visit);
        }
        for (const auto& [key, value] : expected->items())
            if (!actual->contains(key)) Walk(path + "/" + key, nullptr, &value, visit);
        return;
    }
    const std::size_t count = std::max(actual->size(), expected->size());
    for (std::size_t i = 0; i < count; ++i)
        Walk(path + "/" + std::to_string(i), i < actual->size() ? &(*actual)[i] : nullptr,
             i < expected->size() ? &(*expected)[i] : nullptr, visit);
}

std::size_t FirstChange(const std::string& a, const std::string& b) {
    return std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin();
}

// text cut to width characters, from start on; "..." marks what was left out.
std::string Cut(const std::string& text, std::size_t start, std::size_t width) {
    std::string shown = start > 0 ? "..." + text.substr(start) : text;
    if (shown.size() > width) shown = shown.substr(0, width > 3 ? width - 3 : 0) + "...";
    return shown;
}

// Both sides as text. Two long texts are shown from a little before their first change, which is
// what a reader needs in a long hex string of record bytes.
std::pair<std::string, std::string> Shown(const json* actual, const json* expected, std::size_t width) {
    const std::string a = actual ? actual->dump() : kAbsent;
    const std::string b = expected ? expected->dump() : kAbsent;
    std::size_t start = 0;
    if (actual && expected && actual->is_string() && expected->is_string() && std::max(a.size(), b.size()) > width) {
        const std::size_t change = FirstChange(a, b);
        start = change > kLeadBeforeChange ? change - kLeadBeforeChange : 0;
    }
    return {Cut(a, start, width), Cut(b, start, width)};
}

} // namespace

std::vector<DocumentDifference> DocumentDifferences(const json& actual, const json& expected, std::size_t limit,
                                                    std::size_t valueWidth) {
    std::vector<DocumentDifference> differences;
    auto keep = [&](const std::string& path, const json* a, const json* b) {
        if (differences.size() >= limit) return;
        auto [shownActual, shownExpected] = Shown(a, b, valueWidth);
        differences.push_back({path, std::move(shownActual), std::move(shownExpected)});
    };
    Walk("", &actual, &expected, keep);
    return differences;
}

std::size_t CountDocumentDifferences(const json& actual, const json& expected) {
    std::size_t count = 0;
    auto tally = [&](const std::string&, const json*, const json*) { ++count; };
    Walk("", &actual, &expected, tally);
    return count;
}

::testing::AssertionResult SameDocument(const char* actualText, const char* expectedText, const json& actual,
                                        const json& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    const std::size_t count = CountDocumentDifferences(actual, expected);
    const auto shown = DocumentDifferences(actual, expected);
    std::ostringstream out;
    out << actualText << " differs from " << expectedText << " at " << count << (count == 1 ? " path" : " paths")
        << ":\n";
    for (const auto& difference : shown)
        out << "  " << (difference.path.empty() ? "(whole value)" : difference.path)
            << "\n    actual:   " << difference.actual << "\n    expected: " << difference.expected << "\n";
    if (count > shown.size()) out << "  ... and " << count - shown.size() << " more\n";
    return ::testing::AssertionFailure() << out.str();
}

} // namespace testsupport
