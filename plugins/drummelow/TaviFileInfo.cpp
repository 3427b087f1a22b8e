// TaviFileInfo: the file header with its texts, and the conversion of the older header layout.
#include "TaviFileInfo.h"

#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// One run of a block: bytes of the older block, where they go in the later block, and whether
// each byte is an 8-bit character that becomes a UTF-16 unit (else the bytes are copied).
struct BlockRun {
    // Offsets in one block: from counts in the older block, to in the later one. A widened run
    // fills 2 * count bytes from to onwards, so the next run must not start before that.
    size_t from;
    size_t count;
    size_t to;
    bool widen;
};

// The from ranges follow one another without a gap, covering bytes 0 to 85 of the older block. The
// to ranges leave holes, such as 3 and 10 to 15, which keep the zeros set before the conversion.
// Example: {3, 3, 4, true} reads bytes 3, 4 and 5 and writes units at 4, 6 and 8.
constexpr BlockRun kBlockRuns[] = {
    {0, 3, 0, false},    {3, 3, 4, true},     {6, 16, 16, false},   {22, 4, 32, false},
    {26, 4, 36, true},   {30, 4, 52, true},   {34, 16, 68, false},  {50, 4, 84, false},
    {54, 16, 88, false}, {70, 4, 104, false}, {74, 12, 108, false},
};

// An 8-bit character of the older layout (the host's 8-bit text encoding) as one UTF-16 unit.
uint16_t WidenCharacter(uint8_t character) {
    if (character == 0) return 0;
    const char text[2] = {char(character), 0};
    // Only the first unit is kept, since each character has exactly one 16-bit place in the later
    // block.
    const std::u16string wide = TaviUniStringUtil::CFString_encode(text, 1);
    return wide.empty() ? 0 : uint16_t(wide.front());
}

// The text of serialized data: UTF-16 units up to the terminator or the end of the data.
std::u16string TextOf(const void* in, fourbyte size) {
    std::u16string text;
    const auto* bytes = static_cast<const uint8_t*>(in);
    // Testing at + 1 keeps the two-byte read inside the data: with size 5, units are read at 0 and
    // 2 and the odd last byte is ignored. Null data gives an empty text.
    for (fourbyte at = 0; bytes && at + 1 < size; at += 2) {
        char16_t unit = 0;
        // Copied bytewise because the serialized data need not be aligned for 16-bit access.
        std::memcpy(&unit, bytes + at, sizeof unit);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

constexpr const char* kGetWhere = "virtual size_t TaviFileInfo::GetSerializedDependentStruct(const twobyte, const "
                                  "utwobyte, void *, const fourbyte) const";
constexpr const char* kPutWhere = "virtual tbool TaviFileInfo::PutSerializedDependentStruct(const twobyte, const "
                                  "utwobyte, const void *, const fourbyte)";

// Field versions 0 and 1 of a serialization are refused.
bool IsRefusedVersion(utwobyte version) {
    return version <= 1;
}

} // namespace

void TaviFileInfo2004::ConvertToCurrent(EDTFileHeader25_3& target) const {
    // Must come before the runs, which do not write every byte of a block.
    target = EDTFileHeader25_3{};
    std::memcpy(target.common, common, sizeof target.common);
    for (size_t block = 0; block < 3; ++block) {
        const uint8_t* from = blocks[block];
        uint8_t* to = target.blocks[block];
        for (const BlockRun& run : kBlockRuns) {
            if (!run.widen) {
                std::memcpy(to + run.to, from + run.from, run.count);
                continue;
            }
            for (size_t i = 0; i < run.count; ++i) {
                const uint16_t unit = WidenCharacter(from[run.from + i]);
                std::memcpy(to + run.to + 2 * i, &unit, sizeof unit);
            }
        }
    }
}

TaviFileInfo::TaviFileInfo()
    : TaviOtherTemplate(1, 0), m_texts{TaviRawText(fileinfo::kTextTag, 1), TaviRawText(fileinfo::kTextTag, 2),
                                       TaviRawText(fileinfo::kTextTag, 3), TaviRawText(fileinfo::kTextTag, 4),
                                       TaviRawText(fileinfo::kTextTag, 5), TaviRawText(fileinfo::kTextTag, 6),
                                       TaviRawText(fileinfo::kTextTag, 7)} {}

tbool TaviFileInfo::Load() {
    if (Tavi::FinaleVersion <= fileinfo::kLastOlderLayoutHost) {
        TaviFileInfo2004 older;
        if (!older.Load()) return 0;
        // Only the header part of this object is overwritten; the texts are loaded separately
        // below.
        older.ConvertToCurrent(*this);
        // The base Load did not run on this object in this branch, so the loaded state is set by
        // hand.
        SetLoaded(1);
    } else if (!TaviOtherTemplate::Load()) {
        return 0;
    }
    for (TaviRawText& text : m_texts)
        text.Load();
    return 1;
}

tbool TaviFileInfo::Commit() {
    return Save();
}

tbool TaviFileInfo::Save() {
    for (TaviRawText& text : m_texts) {
        if (text.IsLoaded() && !text.DataBuffer()) text.SetRawTextAllowEmpty(reinterpret_cast<const eUniChar16*>(u""));
        // Texts committed before a failing one are not rolled back here.
        if (!text.Commit()) return 0;
    }
    return 1;
}

tbool TaviFileInfo::CopyAttributes(const TaviEnigmaData& other) {
    const auto* source = dynamic_cast<const TaviFileInfo*>(&other);
    if (!source)
        return TaviAppError("virtual tbool TaviFileInfo::CopyAttributes(const TaviEnigmaData &)",
                            "dynamic_cast failed.")
            .Raise();
    // This changes the header in memory only, as Save commits nothing but the texts.
    CopyEnigmaData(source->DataBuffer(), size_t(source->DataSize()));
    for (size_t i = 0; i < kTextCount; ++i) {
        const TaviRawText& from = source->m_texts[i];
        TaviRawText& to = m_texts[i];
        // Keeps a text without a buffer distinct from an empty one: the first is passed on as
        // null, the second as an empty string.
        if (from.DataBuffer())
            to.SetRawTextAllowEmpty(reinterpret_cast<const eUniChar16*>(from.Text().c_str()));
        else
            to.SetRawText(nullptr);
        // Set after the text, because Save relies on this flag to decide whether a missing buffer
        // becomes an empty text.
        to.SetLoaded(from.IsLoaded());
    }
    return 1;
}

tbool TaviFileInfo::Create() {
    return TaviAppError("virtual tbool TaviFileInfo::Create()", "Header cannot be created.").Raise();
}

tbool TaviFileInfo::Delete() {
    return TaviAppError("virtual tbool TaviFileInfo::Delete()", "Header cannot be deleted.").Raise();
}

fourbyte TaviFileInfo::GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const {
    if (IsRefusedVersion(version)) {
        TaviSerialVersionError(kGetWhere).Raise();
        return 0;
    }
    // Dependent 4, for example, maps to index 2, which holds text number 3.
    if (n >= kFirstTextDependent && n < kFirstTextDependent + twobyte(kTextCount))
        return m_texts[size_t(n - kFirstTextDependent)].GetPlainTextForSerialization(out, size);
    if (n != kScoreNameDependent) return 0;

    TaviScoreView score;
    // A score view that does not load counts as having an empty name.
    const TaviVarStringUtf16 name = score.Load() ? score.Name(0) : TaviVarStringUtf16();
    const std::u16string text(reinterpret_cast<const char16_t*>(name.GetText()));
    // An empty name is stored as one terminator, so that the field exists.
    const std::u16string stored = text.empty() ? std::u16string(1, u'\0') : text;
    const auto bytes = fourbyte(stored.size() * sizeof(char16_t));
    // At most size bytes are copied, yet the full length is answered, so a call with null out
    // yields the size needed. A name of three units gives 6 bytes, without a terminator; TextOf
    // then stops at the end of the data.
    if (out && size > 0) std::memcpy(out, stored.data(), size_t(std::min(size, bytes)));
    return bytes;
}

tbool TaviFileInfo::PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) {
    if (IsRefusedVersion(version)) return TaviSerialVersionError(kPutWhere).Raise();
    const std::u16string text = TextOf(in, size);
    if (n >= kFirstTextDependent && n < kFirstTextDependent + twobyte(kTextCount)) {
        TaviRawText& target = m_texts[size_t(n - kFirstTextDependent)];
        target.Load();
        // The text is only set in memory and waits for Save, whereas the score's name below is
        // committed at once.
        return target.SetRawText(reinterpret_cast<const eUniChar16*>(text.c_str()));
    }
    if (n != kScoreNameDependent) return 0;
    TaviScoreView score;
    if (score.Load()) score.SetAndCommitName(reinterpret_cast<const eUniChar16*>(text.c_str()));
    return 1;
}
