// Fonts across documents: font numbers belong to one document, names carry a font from one
// document, or from stored settings, into another.
#include "score/TaviDoc.h"

#include "host/functions.h"
#include "runtime/TaviUniStringUtil.h"

#include <algorithm>
#include <cstring>

namespace {

using FontName = eUniChar16[TaviDoc::kFontNameUnits];

// Data versions below this hold font names as 8-bit text.
constexpr ufourbyte kUtf16FontNameVersion = 0x19000000;
// Bytes of a stored font name that are read.
constexpr fourbyte kMaxSerializedNameBytes = 512;

bool SameName(const eUniChar16* a, const eUniChar16* b) {
    return TaviUniStringUtil::UniChar_strcmp(a, b) == 0;
}

} // namespace

tbool TaviDoc::FontNumToName(utwobyte font, eUniChar16 (&name)[kFontNameUnits]) const {
    const TaviDocSwitch here(*this);
    name[0] = 0;
    const tbool known = FX_FontNumToName_UTF16(font, name, kHostInterfaceVersion);
    name[kFontNameUnits - 1] = 0;
    if (!known) name[0] = 0;
    return known ? 1 : 0;
}

utwobyte TaviDoc::FontNameToNum(const eUniChar16 (&name)[kFontNameUnits]) const {
    {
        const TaviDocSwitch here(*this);
        if (const utwobyte font = FX_FontNameToNum_UTF16(name, kHostInterfaceVersion)) return font;
    }
    // The host's lookup can miss a name that one of its numbered fonts carries: ask each number.
    FontName candidate;
    for (ufourbyte font = 1; font < 0xFFFF; ++font) {
        if (!FontNumToName(utwobyte(font), candidate)) return 0;
        if (SameName(candidate, name)) return utwobyte(font);
    }
    return 0;
}

tbool TaviDoc::IsSameFont(utwobyte font, utwobyte otherFont, twobyte otherDoc) const {
    if (documentID == -1 || otherDoc == -1 || documentID == otherDoc) return font == otherFont ? 1 : 0;
    if (font == 0 || otherFont == 0) return font == otherFont ? 1 : 0;
    FontName name, otherName;
    if (!FontNumToName(font, name) || !TaviDoc(otherDoc).FontNumToName(otherFont, otherName)) return 0;
    return SameName(name, otherName) ? 1 : 0;
}

utwobyte TaviDoc::GetTargetFontID(utwobyte font, twobyte sourceDoc) const {
    if (sourceDoc == documentID) return font;
    FontName name;
    if (font == 0 || !TaviDoc(sourceDoc).FontNumToName(font, name)) return 0;
    return FontNameToNum(name);
}

fourbyte TaviDoc::GetFontNameForSerialization(utwobyte font, void* destination, fourbyte size) const {
    FontName name;
    const bool known = FontNumToName(font, name);
    const fourbyte needed = known ? fourbyte(2 * TaviUniStringUtil::UniChar_strlen(name) + 2) : 1;
    if (!destination) return needed;
    const fourbyte copied = std::clamp(size, fourbyte(0), needed);
    std::memcpy(destination, name, size_t(copied)); // an unknown number copies the one zero byte of name
    return copied;
}

utwobyte TaviDoc::GetFontNumFromSerializedName(const void* data, fourbyte length, ufourbyte dataVersion) const {
    FontName name = {};
    if (data && length > 0) {
        // Stored settings are outside input: take at most 512 bytes and keep the name terminated.
        if (dataVersion < kUtf16FontNameVersion) {
            const fourbyte characters = std::min(length, kMaxSerializedNameBytes / 2);
            char narrow[kMaxSerializedNameBytes / 2 + 1] = {};
            std::memcpy(narrow, data, size_t(characters));
            TaviUniStringUtil::UniChar_Utf16encode(name, narrow, kFontNameUnits, 0);
        } else {
            const fourbyte bytes = std::min(length, kMaxSerializedNameBytes) & ~fourbyte(1);
            std::memcpy(name, data, size_t(bytes));
        }
        name[kFontNameUnits - 1] = 0;
    }
    if (name[0] == 0) return 0;
    return FontNameToNum(name);
}
