// Lyric texts: syllables as the host splits them, comparison by syllables, the reuse of empty
// texts, and the baseline that goes with a text into another document.
#include "entries/TaviLyricText.h"

#include "host/functions.h"
#include "host/tags.h"
#include "host/text.h"
#include "markings/TaviBaseline.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <vector>

namespace {

// Texts of a kind and syllables of a text are outside input: walks stop here.
constexpr twobyte kMaxWalk = 0x7FFF;
constexpr eUniChar16 kHyphen = 45;

// The syllable without its leading font commands.
const eUniChar16* WithoutFontCommands(const std::u16string& syllable, ufourbyte textTag) {
    ETextStyle style{};
    return TaviUtil::ZEPH_ParseLeadingFontCaretCommands(style, reinterpret_cast<const eUniChar16*>(syllable.c_str()),
                                                        textTag, nullptr, nullptr);
}

} // namespace

ufourbyte TaviLyricText::BaselineTagFor(ufourbyte textTag) {
    if (textTag == tag::LyricSectionText) return tag::LyricSectionBaseline;
    if (textTag == tag::LyricChorusText) return tag::LyricChorusBaseline;
    return tag::LyricVerseBaseline;
}

tbool TaviLyricText::Create() {
    if (!IsNewCmper()) return TaviRawText::Create();
    // The walk starts before text 1: the key of a text is its number alone.
    TaviLyricText walker(tag, kNewRecord);
    walker.SetCmper1(0);
    for (twobyte step = 0; step < kMaxWalk && walker.LoadNext(); ++step) {
        if (walker.HasText()) continue;
        SetCmper1(walker.GetCmper1());
        SetLoaded(1);
        return Save();
    }
    return TaviRawText::Create();
}

std::u16string TaviLyricText::Syllable(twobyte index) const {
    if (!IsLoaded() || !DataBuffer()) return {};
    const std::u16string text = Text();
    std::vector<eUniChar16> syllable(text.size() + 1, 0);
    if (!FX_GetSyllable_UTF16(reinterpret_cast<const eUniChar16*>(text.c_str()), index, tag, syllable.data(),
                              ufourbyte(syllable.size()), kHostInterfaceVersion))
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(syllable.data()));
}

tbool TaviLyricText::SyllablesExist() const {
    if (!IsLoaded() || !DataBuffer()) return 0;
    const std::u16string text = Text();
    return FX_GetSyllable_UTF16(reinterpret_cast<const eUniChar16*>(text.c_str()), 0, tag, nullptr, 0,
                                kHostInterfaceVersion);
}

twobyte TaviLyricText::SyllableCount() const {
    if (!IsLoaded() || !DataBuffer()) return 0;
    const std::u16string text = Text();
    const auto* units = reinterpret_cast<const eUniChar16*>(text.c_str());
    twobyte count = 0;
    while (count < kMaxWalk && FX_GetSyllable_UTF16(units, count, tag, nullptr, 0, kHostInterfaceVersion))
        ++count;
    return count;
}

tbool TaviLyricText::IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const {
    const auto* text = dynamic_cast<const TaviLyricText*>(&other);
    if (!text)
        return TaviAppError("virtual tbool TaviLyricText::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                            "dynamic_cast failed.")
            .Raise();
    if (!HasText() || !text->HasText()) return 0;
    for (twobyte index = 0; index < kMaxWalk; ++index) {
        const std::u16string mine = Syllable(index);
        const std::u16string theirs = text->Syllable(index);
        if (mine.empty() || theirs.empty()) return mine.empty() && theirs.empty() ? 1 : 0;
        if (TaviUniStringUtil::UniChar_strcmptok(WithoutFontCommands(mine, tag),
                                                 WithoutFontCommands(theirs, text->GetTag()), kHyphen) != 0)
            return 0;
    }
    return 1;
}

tbool TaviLyricText::CacheDependentStructs(TaviEnigmaCache& cache) {
    const twobyte number = twobyte(cmper1);
    if (number <= 0) return 1;
    TaviLyricBaseline baseline(BaselineTagFor(tag), 0, 0, -1);
    if (!baseline.LoadForTextNum(number)) return 1;
    return baseline.CacheEveryInci(cache);
}

tbool TaviLyricText::CopyDependentStructsPostCommit(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte) {
    const twobyte sourceNumber = twobyte(source.PrimaryID());
    if (sourceNumber <= 0) return 1;
    TaviLyricBaseline from(BaselineTagFor(source.GetTag()), 0, 0, -1);
    from.SetLyricNumber(sourceNumber);
    TaviLyricBaseline onto(BaselineTagFor(tag), 0, 0, -1);
    onto.SetLyricNumber(twobyte(cmper1));
    // The copy always lands on this text's number (a baseline alike in another number is not
    // this text's), and a source text without a baseline has none to bring.
    return onto.CopyWithDependents(from, cache, 1, 0, nullptr, 0);
}
