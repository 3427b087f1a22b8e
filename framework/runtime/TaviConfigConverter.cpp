// Legacy settings conversion. Every known options layout is described as a list of runs of
// 16-bit and 32-bit fields; one swapper walks those descriptions, so a layout is data, not code.
#include "runtime/TaviConfigConverter.h"

#include "runtime/TaviPreferences.h"

#include "platform/preferences.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <span>

bool TaviConfigConverter::_checked = false;

namespace {

constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
constexpr ufourbyte kSavedSettingTag = MakeTag("ZESC");
constexpr const char* kConvertedName = "Converted";

// count fields of width bytes (2 or 4), back to back from offset.
struct SwapRun {
    uint16_t offset;
    uint16_t count;
    uint8_t width;
};

// One options layout of the older generation. A variable layout is at least size bytes long and
// is followed by 12-byte entries; the fixed ones are exactly size bytes.
struct RecordLayout {
    twobyte baseID;
    const char* type; // the record type's name, for readers of this table
    size_t size;
    std::span<const SwapRun> runs;
    bool variable;
    bool versioned; // converted only when its leading i16 (big-endian) is above kFirstSwappedVersion
};

constexpr twobyte kFirstSwappedVersion = 102;

constexpr size_t kEntrySize = 12;
constexpr SwapRun kEntryRuns[] = {{0, 2, 2}};

// Header of a saved setting: total size, header size, host version, then the four i16 after
// the 128-byte name.
constexpr size_t kSavedSettingHeaderSize = 160;
constexpr SwapRun kSavedSettingHeaderRuns[] = {{0, 2, 2}, {4, 1, 4}, {136, 4, 2}};

constexpr SwapRun kTindleRuns[] = {{0, 16, 2}, {32, 2, 2}, {84, 16, 2}, {116, 4, 2}, {126, 3, 2}, {132, 96, 2}};
constexpr SwapRun kDrevinRuns[] = {{0, 4, 2}, {26, 8, 2}};
constexpr SwapRun kSorrendelRuns[] = {{0, 73, 2}};
constexpr SwapRun kFenricRuns[] = {{0, 45, 2}};
constexpr SwapRun kGlemmothRuns[] = {{0, 56, 2}};
constexpr SwapRun kCorvathRuns[] = {{0, 24, 2}, {48, 1, 2}, {50, 6, 2}, {74, 6, 2}, {146, 4, 2}};
constexpr SwapRun kHolmarV350Runs[] = {{0, 2, 2}, {4, 1, 4}, {136, 4, 2}, {162, 2, 2}};
constexpr SwapRun k20900Runs[] = {{0, 16, 2}};
constexpr SwapRun kCradloRuns[] = {{0, 2, 2}, {4, 2, 4}, {12, 16, 2}, {44, 7, 2}, {58, 2, 4}};
constexpr SwapRun kGantrivelRuns[] = {{0, 8, 2}, {16, 6, 2}, {68, 1, 2}, {110, 5, 2}, {160, 16, 2}, {192, 4, 2}};
constexpr SwapRun k21300Runs[] = {{0, 6, 2}};
constexpr SwapRun k21500Runs[] = {{0, 18, 2}};
constexpr SwapRun kHolmarRuns[] = {{0, 2, 2}, {4, 1, 4}, {8, 512, 2}, {1032, 8, 2}, {1058, 2, 2}};

constexpr RecordLayout kLayouts[] = {
    {20100, "TindleConfig", 324, kTindleRuns, false, false},
    {20200, "DrevinConfig", 42, kDrevinRuns, false, false},
    {20300, "SorrendelConfig", 146, kSorrendelRuns, false, true},
    {20400, "FenricConfig", 90, kFenricRuns, false, false},
    {20500, "GlemmothConfig", 112, kGlemmothRuns, false, false},
    {20600, "CorvathConfig", 154, kCorvathRuns, false, false},
    {20700, "HolmarConfig_V350", 166, kHolmarV350Runs, true, false},
    {20900, "", 32, k20900Runs, false, false},
    {21000, "CradloConfig", 66, kCradloRuns, false, false},
    {21200, "GantrivelConfig", 220, kGantrivelRuns, false, false},
    {21300, "", 12, k21300Runs, false, false},
    {21500, "", 36, k21500Runs, false, false},
    {21600, "HolmarConfig", 1062, kHolmarRuns, true, false},
};

const RecordLayout* FindLayout(twobyte baseID) {
    const auto it = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                 [baseID](const RecordLayout& layout) { return layout.baseID == baseID; });
    return it == std::end(kLayouts) ? nullptr : it;
}

// Reverses the bytes of every described field; record must hold every field of runs.
void SwapRuns(uint8_t* record, std::span<const SwapRun> runs) {
    for (const SwapRun& run : runs) {
        for (size_t i = 0; i < run.count; ++i) {
            uint8_t* field = record + run.offset + i * run.width;
            std::reverse(field, field + run.width);
        }
    }
}

twobyte SwapVariable(const RecordLayout& layout, uint8_t* record, size_t length) {
    if (length < layout.size) return 0;
    SwapRuns(record, layout.runs);
    const size_t entries = (length - layout.size) / kEntrySize;
    for (size_t i = 0; i < entries; ++i)
        SwapRuns(record + layout.size + i * kEntrySize, kEntryRuns);
    return 1;
}

// A stored record may be shorter than its type: it is swapped in a zeroed record of full size and
// keeps its own length.
twobyte SwapFixed(const RecordLayout& layout, uint8_t* record, size_t length) {
    std::vector<uint8_t> working(layout.size, 0);
    const size_t kept = std::min(length, layout.size);
    std::copy_n(record, kept, working.begin());
    if (layout.versioned) {
        const auto version = static_cast<twobyte>((working[0] << 8) | working[1]);
        if (version <= kFirstSwappedVersion) return 0;
    }
    SwapRuns(working.data(), layout.runs);
    std::copy_n(working.begin(), kept, record);
    return 1;
}

// The base id of a legacy options or saved-setting key ("ZECF20501 ..."), nullopt for other keys.
std::optional<twobyte> LegacyBaseID(const std::string& key, ufourbyte& tag) {
    if (key.size() <= 9) return std::nullopt;
    if (key.compare(0, 4, "ZECF") == 0) {
        tag = kOptionsTag;
    } else if (key.compare(0, 4, "ZESC") == 0) {
        tag = kSavedSettingTag;
    } else {
        return std::nullopt;
    }
    unsigned number = 0;
    for (size_t i = 4; i < 9; ++i) {
        if (key[i] < '0' || key[i] > '9') return std::nullopt;
        number = number * 10 + unsigned(key[i] - '0');
    }
    if (number > 0xFFFF) return std::nullopt; // numbers are written as unsigned 16-bit values
    return static_cast<twobyte>(static_cast<utwobyte>(number - number % 100));
}

bool InCurrentDomain(const std::string& key) {
    return platform::prefs::CopyValue(key, TaviPreferences::kDomain).has_value();
}

} // namespace

twobyte TaviConfigConverter::DoEndianSwapForPref(twobyte baseID, void* record, ufourbyte length) {
    const RecordLayout* layout = FindLayout(baseID);
    if (!layout || !record) return 0;
    auto* bytes = static_cast<uint8_t*>(record);
    return layout->variable ? SwapVariable(*layout, bytes, length) : SwapFixed(*layout, bytes, length);
}

twobyte TaviConfigConverter::ConvertSettingsForPlugin(ufourbyte tag, twobyte baseID, const std::string& key,
                                                      std::vector<uint8_t> data) {
    twobyte swapped = 0;
    if (tag == kOptionsTag) {
        swapped = DoEndianSwapForPref(baseID, data.data(), static_cast<ufourbyte>(data.size()));
    } else if (tag == kSavedSettingTag) {
        // A saved setting without options has nothing worth converting.
        if (data.size() <= kSavedSettingHeaderSize) return 0;
        SwapRuns(data.data(), kSavedSettingHeaderRuns);
        swapped = DoEndianSwapForPref(baseID, data.data() + kSavedSettingHeaderSize,
                                      static_cast<ufourbyte>(data.size() - kSavedSettingHeaderSize));
    }
    if (!swapped) return 0;
    platform::prefs::SetValue(key, platform::prefs::DataValue(data.data(), data.size()), TaviPreferences::kDomain);
    return 1;
}

twobyte TaviConfigConverter::AlreadyConverted(twobyte baseID) {
    const auto key = TaviPreferences::MakeKey(kOptionsTag, baseID, kConvertedName);
    const auto mark = platform::prefs::CopyValue(*key, TaviPreferences::kLegacyDomain);
    return mark && mark->kind == platform::prefs::Value::Kind::Boolean && mark->boolean ? 1 : 0;
}

void TaviConfigConverter::MarkConverted(twobyte baseID) {
    const auto key = TaviPreferences::MakeKey(kOptionsTag, baseID, kConvertedName);
    platform::prefs::SetValue(*key, platform::prefs::BooleanValue(true), TaviPreferences::kLegacyDomain);
}

void TaviConfigConverter::CheckConvertSettings() {
    if (_checked) return;
    _checked = true;
    const auto legacy = platform::prefs::CopyMultiple(TaviPreferences::kLegacyDomain);
    if (legacy.empty()) return;
    std::set<twobyte> done;
    for (const auto& [key, value] : legacy) {
        ufourbyte tag = 0;
        const auto baseID = LegacyBaseID(key, tag);
        if (!baseID || AlreadyConverted(*baseID)) continue;
        // A record the current bundles wrote already wins over its legacy form.
        if (InCurrentDomain(key)) {
            done.insert(*baseID);
            continue;
        }
        if (value.kind != platform::prefs::Value::Kind::Data) continue;
        if (ConvertSettingsForPlugin(tag, *baseID, key, value.data)) done.insert(*baseID);
    }
    for (const twobyte baseID : done)
        MarkConverted(baseID);
    platform::prefs::Synchronize(TaviPreferences::kDomain);
    platform::prefs::Synchronize(TaviPreferences::kLegacyDomain);
}
