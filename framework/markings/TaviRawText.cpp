/*
 * Keeps a text as UTF-16 units in a variable-length record keyed by its number alone, and reads it
 * back within the bounds of the buffer. The setters fill the buffer and leave the commit to the
 * caller, with keepIfEmpty telling an emptied record from an empty text kept on purpose.
 * Comparison and plain-text output both read through Text(), so units behind the first terminator
 * do not count.
 */
#include "markings/TaviRawText.h"

#include "host/text.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cstring>

TaviRawText::TaviRawText(ufourbyte tag, utwobyte number)
    : TaviEnigmaVarLenTemplate(tag, number == 0 ? kNewRecord : number, kNewRecord, 0) {}

twobyte TaviRawText::SetEDataID(EDataID& id) const {
    id = EDataID{};
    id.word[0] = cmper1;
    return 4; // the host reads {number, incidence 0}
}

void TaviRawText::GetFromEDataID(const EDataID& id) {
    cmper1 = id.word[0];
}

tbool TaviRawText::IsThis(const EDataID& id) const {
    return id.word[0] == cmper1 ? 1 : 0;
}

std::u16string TaviRawText::Text() const {
    const auto* units = static_cast<const char16_t*>(DataBuffer());
    if (!units) return {};
    // Counts whole units, so an odd last byte is ignored and the search ends with the buffer when
    // no terminator is stored.
    const size_t capacity = size_t(DataSize()) / sizeof(eUniChar16);
    return std::u16string(units, std::find(units, units + capacity, u'\0'));
}

tbool TaviRawText::SetRawText(const eUniChar16* text) {
    if (!text || text[0] == 0) {
        Free();
        keepIfEmpty = 0;
        return 1;
    }
    return SetRawTextAllowEmpty(text);
}

tbool TaviRawText::SetRawTextAllowEmpty(const eUniChar16* text) {
    if (!text) return SetRawText(nullptr);
    size_t length = 0;
    while (text[length])
        ++length;
    // A non-empty text leaves the flag as it was.
    keepIfEmpty = length == 0 ? 1 : keepIfEmpty;
    const uint64_t bytes = (length + 1) * sizeof(eUniChar16);
    if (!SetNewSize(bytes)) return 0;
    std::memcpy(DataBuffer(), text, bytes);
    return 1;
}

tbool TaviRawText::IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const {
    const auto* raw = dynamic_cast<const TaviRawText*>(&other);
    if (!raw)
        return TaviAppError("virtual tbool TaviRawText::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                            "dynamic_cast failed.")
            .Raise();
    // A record without a buffer differs from one holding just a terminator, although Text() is
    // empty for both.
    if (!DataBuffer() || !raw->DataBuffer()) return !DataBuffer() && !raw->DataBuffer() ? 1 : 0;
    return Text() == raw->Text() ? 1 : 0;
}

tbool TaviRawText::TextIsSame(const TaviRawText& other) const {
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    return IsSame(other, cache);
}

fourbyte TaviRawText::GetPlainTextForSerialization(void* destination, fourbyte bytes) const {
    std::u16string plain;
    if (DataBuffer()) {
        const std::u16string text = Text();
        ETextStyle style{};
        const eUniChar16* start = reinterpret_cast<const eUniChar16*>(text.c_str());
        // The parser runs over the terminated copy, not the buffer, and the distance it advances
        // is the length of the commands to drop.
        const eUniChar16* rest = TaviUtil::ZEPH_ParseLeadingFontCaretCommands(style, start, tag, nullptr, nullptr);
        plain = text.substr(size_t(rest - start));
    }
    const fourbyte needed = fourbyte((plain.size() + 1) * sizeof(eUniChar16));
    // An empty text is written whole or not at all.
    const bool fits = !plain.empty() || bytes >= needed;
    // A non-empty text that does not fit is cut and then has no terminator: "ab" needs 6 bytes, so
    // 4 copy just the two letters. The caller compares the answer with its size.
    if (destination && bytes > 0 && fits) std::memcpy(destination, plain.c_str(), size_t(std::min(bytes, needed)));
    return needed;
}
