// Lyric syllables in the simulated host.
//
// A lyric text splits into syllables at white space and after every hyphen; the hyphen stays at
// the end of its syllable ("lov-ing" gives "lov-" and "ing"). A caret command ("^font(Times)")
// belongs to the syllable it starts and never splits one, white space and hyphens inside its
// parentheses included.
#include "HostState.h"

#include "host/tags.h"

#include <algorithm>
#include <string>
#include <vector>

namespace simhost::impl {

namespace {

bool IsSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

bool IsLyricTag(ufourbyte tag) {
    return tag == tag::LyricVerseText || tag == tag::LyricChorusText || tag == tag::LyricSectionText;
}

// The end of the caret command starting at at: just after its closing parenthesis, or the end of
// the text when it has none.
size_t CommandEnd(const std::u16string& text, size_t at) {
    const size_t close = text.find(u')', at);
    return close == std::u16string::npos ? text.size() : close + 1;
}

std::vector<std::u16string> Syllables(const std::u16string& text) {
    std::vector<std::u16string> syllables;
    std::u16string current;
    const auto finish = [&] {
        if (!current.empty()) syllables.push_back(current);
        current.clear();
    };
    for (size_t at = 0; at < text.size();) {
        if (text[at] == u'^') {
            const size_t end = CommandEnd(text, at);
            current += text.substr(at, end - at);
            at = end;
        } else if (IsSpace(text[at])) {
            finish();
            ++at;
        } else {
            current += text[at];
            if (text[at++] == u'-') finish();
        }
    }
    finish();
    return syllables;
}

} // namespace

tbool FX_GetSyllable_UTF16(const eUniChar16* text, twobyte index, ufourbyte tag, eUniChar16* syllable, ufourbyte size,
                           ufourbyte) {
    if (!text || !IsLyricTag(tag)) {
        Host::Get().Internal().ReportMisuse("FX_GetSyllable_UTF16", "null text or a tag that is not a lyric text's");
        return false;
    }
    const std::vector<std::u16string> syllables = Syllables(TextFromHost(text));
    if (index < 0 || size_t(index) >= syllables.size()) return false;
    if (!syllable || size == 0) return true;
    const std::u16string& found = syllables[size_t(index)];
    const size_t units = std::min<size_t>(found.size(), size - 1);
    std::copy_n(found.begin(), units, syllable);
    syllable[units] = 0;
    return true;
}

} // namespace simhost::impl
