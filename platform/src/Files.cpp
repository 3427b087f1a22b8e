// File helpers shared by bundles, string tables, preferences and URLs.
#include "Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <plist/plist.h>
#include <unistd.h>
#include <utility>

namespace platform::files {

std::optional<std::string> ReadAll(const std::string& path, size_t maxBytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string contents(static_cast<size_t>(size), '\0');
    in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (static_cast<size_t>(in.gcount()) != contents.size()) return std::nullopt;
    return contents;
}

bool WriteAtomically(const std::string& path, const std::string& contents) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    const std::string temp = path + ".tmp." + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        if (!out) {
            fs::remove(temp, error);
            return false;
        }
    }
    fs::rename(temp, path, error);
    if (!error) return true;
    fs::remove(temp, error);
    return false;
}

// ---- Binary property lists ----
//
// The property-list library asserts (and so ends the process) when a dictionary key stored as
// UTF-16 converts to text holding a zero byte. A binary property list is walked here first, every
// length and reference bounded, and one with such a key, or with a structure the walk cannot
// follow, is not handed to the library.
namespace {

constexpr char kBinaryMagic[] = "bplist";
constexpr size_t kHeaderBytes = 8, kTrailerBytes = 32;
constexpr uint8_t kKindUtf16 = 0x6, kKindDictionary = 0xD, kKindInteger = 0x1;

class BinaryPlist {
public:
    explicit BinaryPlist(const std::string& bytes) : bytes_(bytes) {}

    // True when the trailer is sound and no dictionary has a key the library cannot read.
    bool KeysAreSafe() {
        if (!ReadTrailer()) return false;
        for (uint64_t object = 0; object < objects_; ++object) {
            const auto at = ObjectOffset(object);
            if (!at) return false;
            if ((Byte(*at) >> 4) == kKindDictionary && !DictionaryKeysAreSafe(*at)) return false;
        }
        return true;
    }

private:
    uint8_t Byte(uint64_t at) const { return uint8_t(bytes_[size_t(at)]); }

    // A big-endian unsigned number of width bytes at at, when it lies before end.
    std::optional<uint64_t> Number(uint64_t at, uint64_t width, uint64_t end) const {
        if (width == 0 || width > 8 || at > end || end - at < width) return std::nullopt;
        uint64_t value = 0;
        for (uint64_t i = 0; i < width; ++i)
            value = (value << 8) | Byte(at + i);
        return value;
    }

    bool ReadTrailer() {
        if (bytes_.size() < kHeaderBytes + kTrailerBytes) return false;
        const uint64_t trailer = bytes_.size() - kTrailerBytes;
        offsetWidth_ = Byte(trailer + 6);
        refWidth_ = Byte(trailer + 7);
        const auto objects = Number(trailer + 8, 8, bytes_.size());
        const auto table = Number(trailer + 24, 8, bytes_.size());
        if (!objects || !table || offsetWidth_ == 0 || offsetWidth_ > 8 || refWidth_ == 0 || refWidth_ > 8)
            return false;
        // The offset table lies between the objects and the trailer.
        if (*table > trailer || *objects > (trailer - *table) / offsetWidth_) return false;
        objects_ = *objects;
        table_ = *table;
        return true;
    }

    std::optional<uint64_t> ObjectOffset(uint64_t object) const {
        if (object >= objects_) return std::nullopt;
        const auto at = Number(table_ + object * offsetWidth_, offsetWidth_, bytes_.size() - kTrailerBytes);
        if (!at || *at >= table_) return std::nullopt;
        return at;
    }

    // The count of the object at at and where its contents start: the marker's low four bits, or
    // the integer that follows when they are all set.
    std::optional<std::pair<uint64_t, uint64_t>> Count(uint64_t at) const {
        const uint64_t low = Byte(at) & 0xF;
        if (low != 0xF) return std::make_pair(low, at + 1);
        if (at + 1 >= table_ || (Byte(at + 1) >> 4) != kKindInteger) return std::nullopt;
        const uint64_t width = uint64_t(1) << (Byte(at + 1) & 0xF);
        const auto count = Number(at + 2, width, table_);
        if (!count) return std::nullopt;
        return std::make_pair(*count, at + 2 + width);
    }

    bool DictionaryKeysAreSafe(uint64_t at) const {
        const auto count = Count(at);
        if (!count || count->first > (table_ - count->second) / refWidth_) return false;
        for (uint64_t key = 0; key < count->first; ++key) {
            const auto ref = Number(count->second + key * refWidth_, refWidth_, table_);
            const auto keyAt = ref ? ObjectOffset(*ref) : std::nullopt;
            if (!keyAt) return false;
            if ((Byte(*keyAt) >> 4) == kKindUtf16 && !Utf16IsSafe(*keyAt)) return false;
        }
        return true;
    }

    // A UTF-16 string without U+0000 and without unpaired surrogates.
    bool Utf16IsSafe(uint64_t at) const {
        const auto count = Count(at);
        if (!count || count->first > (table_ - count->second) / 2) return false;
        bool expectLow = false;
        for (uint64_t unit = 0; unit < count->first; ++unit) {
            const uint64_t value = *Number(count->second + 2 * unit, 2, table_);
            const bool high = value >= 0xD800 && value <= 0xDBFF, low = value >= 0xDC00 && value <= 0xDFFF;
            if (value == 0 || low != expectLow) return false;
            expectLow = high;
        }
        return !expectLow;
    }

    const std::string& bytes_;
    uint64_t offsetWidth_ = 0, refWidth_ = 0; // bytes per offset-table entry and per object reference
    uint64_t objects_ = 0;                    // objects in the offset table
    uint64_t table_ = 0;                      // where the offset table starts
};

bool IsBinaryPlist(const std::string& bytes) {
    return bytes.compare(0, sizeof kBinaryMagic - 1, kBinaryMagic) == 0;
}

} // namespace

void PlistDeleter::operator()(void* plist) const {
    plist_free(static_cast<plist_t>(plist));
}

PlistPtr ReadPlist(const std::string& path, size_t maxBytes) {
    const auto contents = ReadAll(path, std::min<size_t>(maxBytes, std::numeric_limits<uint32_t>::max()));
    return contents ? ParsePlist(*contents) : nullptr;
}

PlistPtr ParsePlist(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
    if (IsBinaryPlist(bytes) && !BinaryPlist(bytes).KeysAreSafe()) return nullptr;
    plist_t plist = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &plist);
    return PlistPtr(plist);
}

} // namespace platform::files
