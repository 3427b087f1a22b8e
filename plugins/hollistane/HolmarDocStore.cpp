// The per-part, per-slot document record of a staff set.
#include "HolmarDocStore.h"

#include "markings/TaviDocumentSettings.h"
#include "runtime/TaviTextFit.h"
#include "runtime/TaviUniStringUtil.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

// Room for the longest name the record's 512 units can hold, as UTF-8.
constexpr size_t kUtf8Room = 512 * 3 + 1;

} // namespace

ufourbyte DocStore::Key(twobyte slot, twobyte part) {
    // The part fills the high 16 bits and the slot the low ones: part 2, slot 3 gives 0x00020003.
    // The unsigned casts keep a negative slot from spreading into the part's bits.
    return (static_cast<ufourbyte>(static_cast<utwobyte>(part)) << 16) | static_cast<utwobyte>(slot);
}

unsigned long DocStore::GetFromDoc(twobyte slot, twobyte part, HolmarConfig& record) {
    // Zeroed first, because a stored record ends with its name and may fill only the front of this
    // buffer.
    HolmarDocRecord stored{};
    const unsigned long read =
        TaviDocumentSettings::GetDocSettings(kSettingID, Key(slot, part), &stored, sizeof stored);
    if (read == 0) return 0;
    // The name is outside input: it ends within its field whatever the record held.
    stored.name[HolmarDocRecord::kMaxNameBytes] = 0;
    record.applyPctg = stored.applyPctg;
    record.pctgChoice = stored.pctgChoice;
    record.staves = stored.staves;
    record.customZoom = stored.customZoom;
    eUniChar16 name[512] = {};
    TaviUniStringUtil::UniChar_Utf16encode(name, stored.name, 512, 0);
    // All 512 units are copied, so nothing of a longer earlier name is left behind the new one.
    std::memcpy(record.name, name, sizeof name);
    return read;
}

tbool DocStore::PutToDoc(Tavi* plugIn, twobyte slot, twobyte part, const HolmarConfig& record) {
    HolmarDocRecord stored{};
    stored.nameOffset = HolmarDocRecord::kNameOffset;
    stored.applyPctg = record.applyPctg;
    stored.pctgChoice = record.pctgChoice;
    stored.staves = record.staves;
    stored.customZoom = record.customZoom;
    eUniChar16 name[512] = {};
    std::memcpy(name, record.name, sizeof name);
    // Guarantees an end for the encoder even if the record's name fills its whole field.
    name[511] = 0;
    std::string utf8(kUtf8Room, '\0');
    TaviUniStringUtil::UniChar_Utf8encode(utf8.data(), name, utf8.size());
    utf8.resize(std::strlen(utf8.c_str()));
    const size_t bytes = TaviUtf8FitLength(utf8, HolmarDocRecord::kMaxNameBytes);
    std::memcpy(stored.name, utf8.data(), bytes);
    // Only the used part of the name is stored, without its terminator: "Brass" gives 14 + 5 = 19
    // bytes. GetFromDoc's zeroed buffer supplies the end.
    const unsigned long length = HolmarDocRecord::kNameOffset + bytes;
    return TaviDocumentSettings::PutDocSettings(plugIn, kSettingID, Key(slot, part), &stored, length);
}

std::u16string DocStore::NameSuffix(twobyte slot, twobyte part) {
    CfgDataPtr record(0);
    if (record.Config() == nullptr || GetFromDoc(slot, part, *record.Config()) == 0) return {};
    const eUniChar16* units = record.Config()->name;
    size_t length = 0;
    // The field size bounds the search, so a name without a terminator cannot lead past it.
    while (length < std::size(record.Config()->name) && units[length] != 0)
        ++length;
    const std::u16string name(reinterpret_cast<const char16_t*>(units), length);
    return name.empty() ? u"*" : u" - " + name;
}
