// The family's preferences store: one opaque record of bytes per key, in the current domain.
#include "runtime/TaviPreferences.h"

#include "runtime/TaviConfigConverter.h"
#include "runtime/TaviUtil.h"

#include "platform/preferences.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The one plug-in whose settings id differs from its base id keeps reading the record that its
// older version stored under the base id until it writes one under the settings id.
constexpr twobyte kRenumberedSettingsID = 21600;
constexpr twobyte kRenumberedBaseID = 20700;

// Keys are built in an 80-byte text buffer.
constexpr size_t kMaxKeyLength = 79;

// The tag's four characters, high byte first.
std::string TagText(ufourbyte tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((tag >> shift) & 0xFF);
    return text;
}

std::optional<std::vector<uint8_t>> ReadData(ufourbyte tag, twobyte number, const char* name) {
    const auto key = TaviPreferences::MakeKey(tag, number, name);
    if (!key) return std::nullopt;
    auto value = platform::prefs::CopyValue(*key, TaviPreferences::kDomain);
    if (!value || value->kind != platform::prefs::Value::Kind::Data) return std::nullopt;
    return std::move(value->data);
}

fourbyte ReadSettings(ufourbyte tag, twobyte number, void* buffer, fourbyte size, const char* name) {
    const size_t room = buffer && size > 0 ? static_cast<size_t>(size) : 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    const auto stored = ReadData(tag, number, name);
    if (!stored && number == kRenumberedSettingsID) return ReadSettings(tag, kRenumberedBaseID, buffer, size, name);
    if (!stored) {
        std::fill_n(bytes, room, uint8_t{0});
        return 0;
    }
    const size_t copied = std::min(room, stored->size());
    std::copy_n(stored->begin(), copied, bytes);
    std::fill_n(bytes + copied, room - copied, uint8_t{0});
    return static_cast<fourbyte>(std::min<size_t>(stored->size(), std::numeric_limits<fourbyte>::max()));
}

void DeleteEveryKeyOfTag(ufourbyte tag) {
    const std::string prefix = TagText(tag);
    for (const auto& entry : platform::prefs::CopyMultiple(TaviPreferences::kDomain)) {
        if (entry.first.compare(0, 4, prefix) == 0)
            platform::prefs::SetValue(entry.first, std::nullopt, TaviPreferences::kDomain);
    }
}

} // namespace

std::optional<std::string> TaviPreferences::MakeKey(ufourbyte tag, twobyte number, const char* name) {
    std::string key = TagText(tag);
    const std::string digits = std::to_string(static_cast<utwobyte>(number));
    key.append(digits.size() < 5 ? 5 - digits.size() : 0, '0');
    key += digits;
    key += ' ';
    if (name) key += name;
    if (key.size() > kMaxKeyLength) key.resize(kMaxKeyLength);
    // The name is native 8-bit text: the key holds its characters, so a name such as "Café" has a
    // key of its own instead of none.
    return platform::text::Utf16ToUtf8(platform::text::MacRomanToUtf16(key));
}

fourbyte TaviUtil::ZEPH_GetSettings(ufourbyte tag, twobyte number, void* buffer, fourbyte size, const char* name,
                                    twobyte* out) {
    if (out) *out = 0;
    TaviConfigConverter::CheckConvertSettings();
    return ReadSettings(tag, number, buffer, size, name);
}

twobyte TaviUtil::ZEPH_PutSettings(ufourbyte tag, twobyte number, const void* data, fourbyte size, const char* name,
                                   twobyte /*unused*/) {
    if (size < 0 || (!data && size > 0)) return 0;
    const auto key = TaviPreferences::MakeKey(tag, number, name);
    if (!key) return 0;
    platform::prefs::SetValue(*key, platform::prefs::DataValue(data, static_cast<size_t>(size)),
                              TaviPreferences::kDomain);
    // A record that never reaches the disk is lost at the next start: report it as not stored.
    return platform::prefs::Synchronize(TaviPreferences::kDomain) ? 1 : 0;
}

void TaviUtil::ZEPH_DeleteSettings(ufourbyte tag, twobyte number, const char* name) {
    if (static_cast<utwobyte>(number) & 0x8000) {
        DeleteEveryKeyOfTag(tag);
    } else {
        const auto key = TaviPreferences::MakeKey(tag, number, name);
        if (!key) return;
        platform::prefs::SetValue(*key, std::nullopt, TaviPreferences::kDomain);
    }
    platform::prefs::Synchronize(TaviPreferences::kDomain);
}
