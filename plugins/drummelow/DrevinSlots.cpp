// Drevin: the stored slots in the preferences: reading (with the conversion of the older slot
// formats), writing and deleting.
//
// Older formats are told apart by their header size (offset 2) and header version (offset 56):
//   header size under 57     version 0 (no version field)
//   header size under 59     every block's data is the item's table size long (no length field)
//   header size up to 60     the total size is the i16 at offset 0 and there is no block count
// Blocks of versions 0 to 3 start with as many header bytes as the version number: none (the
// record number is the item's first number + the block's index), the number's low byte, the i16
// number, the i16 number and a one-byte data length.
#include "Drevin.h"
#include "DrevinItems.h"

#include "runtime/Tavi.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr ufourbyte kSlotTag = MakeTag("KQDV");
constexpr unsigned kSlotBase = 20201;
constexpr unsigned kSerialStep = 100;
// Slot numbers with this bit would make a deletion remove every slot of every serial.
constexpr utwobyte kAllRecordsBit = 0x8000;
// No slot the scrapbook writes comes near this; a larger record is not read.
constexpr fourbyte kMaxSlotBytes = 16 * 1024 * 1024;
constexpr size_t kNativeNameBytes = 256;

constexpr fourbyte kHeaderSize = DrevinSlotHeader::kHeaderSize;
constexpr int16_t kCurrentVersion = DrevinSlotHeader::kHeaderVersion;
// The smallest header that holds its own size field.
constexpr int16_t kMinHeaderSize = 4;
constexpr int16_t kFirstVersionField = 57;
constexpr int16_t kFirstLengthField = 59;
constexpr int16_t kLastShortTotal = 60;

constexpr const char* kWhere = "Drevin::GetPrefItemFromCfg";

int32_t ReadI16(const std::vector<uint8_t>& bytes, size_t at) {
    int16_t value = 0;
    if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

int32_t ReadI32(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t value = 0;
    if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

void WriteI16(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    const auto word = int16_t(value);
    std::memcpy(bytes.data() + at, &word, sizeof word);
}

void WriteI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Shows an application error of the slot reader at once.
void ShowError(const char* text) {
    TaviAppError(kWhere, text).Raise();
    Tavi::HandleException();
}

// What a stored slot's header says about its layout.
struct StoredLayout {
    int32_t headerSize = 0;
    int32_t version = 0;
    int32_t total = 0;      // the stored total size
    int32_t dataLength = 0; // every block's data length (versions 0 to 2)
    int32_t count = 0;      // number of blocks
};

StoredLayout ReadLayout(const std::vector<uint8_t>& bytes, twobyte tableSize) {
    StoredLayout layout;
    layout.headerSize = ReadI16(bytes, offsetof(DrevinSlotHeader, headerSize));
    layout.total = layout.headerSize > kLastShortTotal ? ReadI32(bytes, offsetof(DrevinSlotHeader, totalSize))
                                                       : ReadI16(bytes, offsetof(DrevinSlotHeader, oldTotal));
    layout.version =
        layout.headerSize < kFirstVersionField ? 0 : ReadI16(bytes, offsetof(DrevinSlotHeader, headerVersion));
    const int32_t storedLength =
        layout.headerSize < kFirstLengthField ? 0 : ReadI16(bytes, offsetof(DrevinSlotHeader, oldLength));
    layout.dataLength = storedLength > 0 ? storedLength : tableSize;
    return layout;
}

// The block count of a header that may lack the field: the blocks are then all of one size.
int32_t BlockCount(const std::vector<uint8_t>& bytes, const StoredLayout& layout) {
    if (layout.headerSize >= kHeaderSize) return std::max(ReadI16(bytes, offsetof(DrevinSlotHeader, blockCount)), 0);
    const int32_t blockSize = layout.dataLength + layout.version;
    if (blockSize <= 0) return 0;
    return (layout.total - layout.headerSize) / blockSize;
}

// Rebuilds the blocks of a version 0 to 3 slot with 4-byte block headers into out (from offset
// kHeaderSize on); a block that would run past either buffer ends it with the error shown.
void RebuildBlocks(const std::vector<uint8_t>& in, const StoredLayout& layout, utwobyte firstNumber,
                   std::vector<uint8_t>& out) {
    size_t source = size_t(layout.headerSize);
    size_t destination = kHeaderSize;
    const size_t sourceEnd = size_t(layout.total);
    for (int32_t index = 0; index < layout.count; ++index) {
        const size_t headerBytes = size_t(layout.version);
        if (source + headerBytes > sourceEnd) {
            ShowError("Source overrun while updating Item Header Size.");
            return;
        }
        int32_t number = int32_t(utwobyte(firstNumber + unsigned(index)));
        if (layout.version == 1) number = in[source];
        if (layout.version >= 2) number = ReadI16(in, source);
        const size_t length = layout.version == 3 ? in[source + 2] : size_t(std::max(layout.dataLength, 0));
        if (destination + sizeof(DrevinBlockHeader) + length > out.size()) {
            ShowError("Destination overrun while updating Item Header Size.");
            return;
        }
        if (source + headerBytes + length > sourceEnd) {
            ShowError("Source overrun while updating Item Header Size.");
            return;
        }
        WriteI16(out, destination, number);
        WriteI16(out, destination + 2, int32_t(length));
        std::copy_n(in.begin() + ptrdiff_t(source + headerBytes), length,
                    out.begin() + ptrdiff_t(destination + sizeof(DrevinBlockHeader)));
        source += headerBytes + length;
        destination += sizeof(DrevinBlockHeader) + length;
    }
}

// A slot of an older format in the current one (the stored record is left as it is).
std::vector<uint8_t> ConvertSlot(const std::vector<uint8_t>& in, StoredLayout layout, utwobyte firstNumber) {
    layout.count = BlockCount(in, layout);
    // 32-bit arithmetic: a 16-bit total would wrap for large slots and cut their blocks off.
    const int64_t total = int64_t(layout.total - layout.headerSize) +
                          int64_t(kCurrentVersion - layout.version) * layout.count + kHeaderSize;
    std::vector<uint8_t> out(size_t(std::clamp<int64_t>(total, kHeaderSize, kMaxSlotBytes)), 0);
    std::copy_n(in.begin(), std::min<size_t>(size_t(layout.headerSize), kHeaderSize), out.begin());
    WriteI32(out, offsetof(DrevinSlotHeader, totalSize), int32_t(out.size()));
    WriteI16(out, offsetof(DrevinSlotHeader, headerSize), kHeaderSize);
    WriteI16(out, offsetof(DrevinSlotHeader, headerVersion), kCurrentVersion);
    if (layout.headerSize <= kLastShortTotal) {
        WriteI16(out, offsetof(DrevinSlotHeader, oldTotal), 0);
        WriteI16(out, offsetof(DrevinSlotHeader, oldLength), 0);
    }
    if (layout.headerSize < kHeaderSize) WriteI16(out, offsetof(DrevinSlotHeader, blockCount), layout.count);
    if (layout.version == kCurrentVersion) {
        // Blocks of the current form behind a shorter header move unchanged.
        const size_t blocks = std::min(size_t(layout.total - layout.headerSize), out.size() - kHeaderSize);
        std::copy_n(in.begin() + layout.headerSize, blocks, out.begin() + kHeaderSize);
        return out;
    }
    RebuildBlocks(in, layout, firstNumber, out);
    return out;
}

} // namespace

twobyte Drevin::SlotNumber(twobyte item, utwobyte serial) {
    return twobyte(utwobyte(unsigned(item) + unsigned(serial) * kSerialStep + kSlotBase));
}

namespace {

// Whether the slot's number fits 16 bits: past them it would wrap onto the slot of another item
// and serial (serial 655 onto serial 0), so such a serial keeps no slots.
bool HasSlot(twobyte item, utwobyte serial) {
    return DrevinItems::IsItem(item) && unsigned(item) + unsigned(serial) * kSerialStep + kSlotBase <= 0xFFFF;
}

} // namespace

std::unique_ptr<DrevinSlot> Drevin::GetPrefItemFromCfg(twobyte item, utwobyte serial) {
    if (!HasSlot(item, serial)) return nullptr;
    char name[kNativeNameBytes];
    TaviUniStringUtil::UniChar_Nativeencode(name, PlugInName(), sizeof name);
    const twobyte number = SlotNumber(item, serial);
    const fourbyte stored = TaviUtil::ZEPH_GetSettings(kSlotTag, number, nullptr, 0, name, nullptr);
    if (stored <= 0) return nullptr;
    if (stored > kMaxSlotBytes) {
        ShowError("Size Read does not match Stored Size Read");
        return nullptr;
    }
    std::vector<uint8_t> bytes(size_t(std::max(stored, kHeaderSize)), 0);
    const fourbyte read = TaviUtil::ZEPH_GetSettings(kSlotTag, number, bytes.data(), stored, name, nullptr);

    const PrefItem& entry = prefItem[size_t(item)];
    StoredLayout layout = ReadLayout(bytes, entry.tableSize);
    // A header that does not fit its own total is as wrong as a total that is not the size stored.
    if (layout.total != stored || read != stored || layout.headerSize < kMinHeaderSize ||
        layout.headerSize > layout.total || layout.version < 0) {
        ShowError("Size Read does not match Stored Size Read");
        return nullptr;
    }
    if (layout.headerSize > kHeaderSize || layout.version > kCurrentVersion) {
        TaviAlert::MsgBox(kNewerSlotAlertID, 0);
        return nullptr;
    }
    if (layout.headerSize == kHeaderSize && layout.version == kCurrentVersion) {
        bytes.resize(size_t(stored));
        return std::make_unique<DrevinSlot>(std::move(bytes));
    }
    return std::make_unique<DrevinSlot>(ConvertSlot(bytes, layout, entry.firstNumber));
}

tbool Drevin::PutPrefItemToCfg(twobyte item, const DrevinSlot& slot, utwobyte serial) {
    if (!HasSlot(item, serial)) return 0;
    const fourbyte total = slot.TotalSize();
    if (total < kHeaderSize || size_t(total) > slot.Size()) return 0;
    char name[kNativeNameBytes];
    TaviUniStringUtil::UniChar_Nativeencode(name, PlugInName(), sizeof name);
    return TaviUtil::ZEPH_PutSettings(kSlotTag, SlotNumber(item, serial), slot.Data(), total, name, 0) ? 1 : 0;
}

void Drevin::DelPrefItemFromCfg(twobyte item, utwobyte serial) {
    if (!HasSlot(item, serial)) return;
    char name[kNativeNameBytes];
    TaviUniStringUtil::UniChar_Nativeencode(name, PlugInName(), sizeof name);
    const twobyte number = SlotNumber(item, serial);
    if (utwobyte(number) & kAllRecordsBit) {
        // Such a number would delete every slot: the record is emptied instead, which reads as no
        // slot stored.
        const uint8_t none = 0;
        TaviUtil::ZEPH_PutSettings(kSlotTag, number, &none, 0, name, 0);
        return;
    }
    TaviUtil::ZEPH_DeleteSettings(kSlotTag, number, name);
}
