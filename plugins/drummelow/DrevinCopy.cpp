// Drevin: the copy engine. Reads the records of one preference item out of the current document
// into a slot: raw items byte for byte through the host's record calls, the others as the
// serialization of their record wrapper (which carries the records they depend on, so that they
// can be made again in another document).
#include "Drevin.h"
#include "DrevinItemRecords.h"
#include "DrevinItems.h"

#include "host/functions.h"
#include "markings/TaviShapeExpression.h"
#include "runtime/Tavi.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"
#include "score/TaviStaffNamePutter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace DrevinItems;

constexpr const char* kFromDocWhere = "Drevin::GetPrefItemFromDoc";
constexpr const char* kNextWhere = "Drevin::GetPrefNextPrefItem";
constexpr twobyte kNothingToCopyAlertID = 20203;

constexpr size_t kHeaderSize = sizeof(DrevinSlotHeader);
constexpr size_t kBlockHeaderSize = sizeof(DrevinBlockHeader);
// A block's data length is a 16-bit field: a longer record cannot be stored.
constexpr size_t kMaxBlockData = 0xFFFF;
// The slot reader refuses larger slots, so a walk stops before its slot would grow beyond.
constexpr size_t kMaxSlotBytes = 16 * 1024 * 1024;
// Record numbers are 16-bit: a walk of more steps repeats itself.
constexpr int kMaxWalkSteps = 0x10000;
constexpr twobyte kMaxBlocks = 0x7FFF;

// Items with readers of their own, besides those of DrevinItems.
constexpr twobyte kPiecesItem = 12;
constexpr twobyte kLengthFromTableItem = 21;
constexpr twobyte kChunkedFontItem = 48;
constexpr twobyte kShapeExpressionItem = 51;

// Raw records: exactly the key's record, or the one after the key.
bool ReadRaw(twobyte item, const Drevin::PrefItem& entry, bool next, EDataID& key, std::vector<uint8_t>& data) {
    data.assign(size_t(entry.tableSize), 0);
    ufourbyte size = ufourbyte(entry.tableSize);
    const tbool found = next ? FX_NextEData(entry.tag, &key, data.data(), &size, entry.layoutVersion)
                             : FX_LoadEData(entry.tag, &key, data.data(), &size, entry.layoutVersion);
    if (!found) return false;
    // The host reports the stored size; only the table's bytes were read.
    if (item != kLengthFromTableItem) data.resize(std::min<size_t>(size, data.size()));
    return true;
}

// The tag of the 12-byte pieces that the host answers whole under the item's own tag.
ufourbyte PieceTag(twobyte item) {
    return item == kPiecesItem ? MakeTag("otoc") : MakeTag("otFN");
}

// A record the host keeps as a run of 12-byte pieces, read as one buffer of the table size.
bool ReadPieces(twobyte item, const Drevin::PrefItem& entry, bool next, EDataID& key, std::vector<uint8_t>& data) {
    data.assign(size_t(entry.tableSize), 0);
    const auto io = next ? TaviUtil::IO_NEXT : TaviUtil::IO_LOAD;
    return TaviUtil::ZEPH_MiscOtherDataIO(io, PieceTag(item), key, data.data(), data.size(), kPieceBytes) > 0;
}

// The multi-piece record of number g: all its pieces, found from the last one.
bool ReadMultiPiece(const Drevin::PrefItem& entry, utwobyte number, EDataID& key, std::vector<uint8_t>& data) {
    EDataID last{};
    last.word[0] = utwobyte(number + 1u);
    uint8_t piece[kPieceBytes] = {};
    ufourbyte size = kPieceBytes;
    if (number == 0xFFFF || !FX_PreviousEData(entry.tag, &last, piece, &size, entry.layoutVersion)) return false;
    if (last.word[0] != number) return false;
    const size_t length = kPieceBytes * (size_t(last.word[1]) + 1);
    if (length > kMaxBlockData) return false;
    data.assign(length, 0);
    EDataID start = key;
    return TaviUtil::ZEPH_MiscOtherDataIO(TaviUtil::IO_LOAD, entry.tag, start, data.data(), length, kPieceBytes) > 0;
}

// The serialization of a loaded record; skipped when the record cannot be serialised.
bool SerializeLoaded(const TaviEnigmaData& record, std::vector<uint8_t>& data, twobyte& skipped) {
    if (!record.ValidForSerilization()) {
        skipped = 1;
        return false;
    }
    const fourbyte size = record.GetSerializedSize();
    if (size <= 0 || size_t(size) > kMaxBlockData) return false;
    data.assign(size_t(size), 0);
    return record.GetSerialized(data.data(), size, 1) != 0;
}

// A staff that has a slot in the current view: the loaded staff, or the next one that has.
bool LoadStaffWithSlot(TaviEnigmaData& staff, bool next) {
    if (!(next ? staff.LoadNext() : staff.Load())) return false;
    for (int step = 0; step < kMaxWalkSteps; ++step) {
        if (FX_InstToSlot(twobyte(staff.PrimaryID()), kScoreList, kHostInterfaceVersion) != 0) return true;
        if (!staff.LoadNext()) return false;
    }
    return false;
}

// The names of the staff in slot number of the current view (the block keeps the slot's number).
bool ReadStaffNames(utwobyte number, std::vector<uint8_t>& data, twobyte& skipped) {
    const twobyte staff = FX_SlotToInst(twobyte(number), kScoreList, kHostInterfaceVersion);
    if (staff == 0) return false;
    TaviStaffNamePutter record{utwobyte(staff)};
    if (!record.Load()) return false;
    return SerializeLoaded(record, data, skipped);
}

// 8-bit (UTF-8) text of at most size - 1 bytes, cut before a character that does not fit whole.
void ToShortUtf8(const eUniChar16* text, char* out, size_t size) {
    const size_t units = TaviUniStringUtil::UniChar_strlen(text);
    std::vector<char> utf8(units * 3 + 1, 0);
    TaviUniStringUtil::UniChar_Utf8encode(utf8.data(), text, utf8.size());
    size_t length = std::min(std::strlen(utf8.data()), size - 1);
    // Back off continuation bytes so that no character is split.
    while (length > 0 && length < std::strlen(utf8.data()) && (uint8_t(utf8[length]) & 0xC0) == 0x80)
        --length;
    std::memset(out, 0, size);
    std::memcpy(out, utf8.data(), length);
}

} // namespace

void Drevin::GetCurDocName(eUniChar16* out, size_t size, tbool withPart) const {
    if (!out || size == 0) return;
    out[0] = 0;
    const TaviDoc current = TaviDoc::Current();
    if (current.GetDocumentID() == 0) return;
    const TaviPartView view = TaviStaffView::CurrPartForDoc(current.GetDocumentID());
    TaviVarStringUtf16 text;
    view.DocumentDescription(text);
    if (withPart) {
        text.Cat(" - ", 0);
        const TaviVarStringUtf16 name = view.Name(0);
        if (name.Length() > 0) text.Cat(name.GetText());
    }
    if (text.Length() == 0) return;
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(out, text.GetText(), UniChar_len_t(size));
}

fourbyte Drevin::GetPrefNextPrefItem(twobyte item, utwobyte number, uint8_t* destination, size_t capacity, EDataID& key,
                                     utwobyte& outNumber, twobyte& skipped) {
    skipped = 0;
    if (!IsItem(item)) return 0;
    const PrefItem& entry = prefItem[size_t(item)];
    const bool next = number != entry.firstNumber && entry.keyKind == kKeyOther && entry.sparse;
    if (!next) key = GetEDataIDFor(item, number);

    std::vector<uint8_t> data;
    bool found = false;
    if (!entry.readWrapper) {
        found = ReadRaw(item, entry, next, key, data);
    } else if (item == kMultiPieceItem) {
        found = ReadMultiPiece(entry, number, key, data);
    } else if (item == kPiecesItem || item == kChunkedFontItem) {
        found = ReadPieces(item, entry, next, key, data);
    } else if (item == kStaffNameItem) {
        found = ReadStaffNames(number, data, skipped);
    } else if (item != kNeverCopiedItem) {
        auto record = DrevinItemRecords::MakeWrapper(item, key.word[0]);
        if (!record) {
            TaviAppError(kNextWhere, "No Retrieval Block for Save Special Pref Item").Raise();
            return 0;
        }
        if (item == kShapeExpressionItem) static_cast<TaviShapeExpression&>(*record).SetFilter(1);
        const bool loaded =
            item == kStaffItem ? LoadStaffWithSlot(*record, next) : (next ? record->LoadNext() : record->Load()) != 0;
        found = loaded && SerializeLoaded(*record, data, skipped);
        // A record passed over is passed for good: a walk continues after it.
        if ((found && entry.sparse) || skipped) key.word[0] = record->PrimaryID();
    }
    if (!found || data.empty() || data.size() > kMaxBlockData) return 0;

    outNumber = GetPrefNumberFromEDataID(item, key);
    if (destination) {
        if (capacity < kBlockHeaderSize + data.size()) return 0;
        const DrevinBlockHeader block{twobyte(outNumber), utwobyte(data.size())};
        std::memcpy(destination, &block, sizeof block);
        std::memcpy(destination + kBlockHeaderSize, data.data(), data.size());
    }
    return fourbyte(data.size());
}

twobyte Drevin::GetPrefItemFromDoc(twobyte item, DrevinSlot& slot, tbool sizeOnly, tbool quiet, twobyte maxCount) {
    const twobyte group = IsItem(item) ? PrefIndexToPrefGroup(item) : -1;
    if (!IsGroupValidForFinaleVersion(group)) {
        TaviAppError(kFromDocWhere, "Incompatible Finale version.").Raise();
        return 0;
    }
    DrevinSlotHeader header{};
    slot.SetHeader(header);
    const PrefItem& entry = prefItem[size_t(item)];
    int number = entry.firstNumber;
    twobyte count = 0;
    size_t running = 0;
    EDataID key{};
    for (int step = 0; step < kMaxWalkSteps && number <= int(entry.lastNumber); ++step) {
        if ((maxCount >= 1 && count >= maxCount) || count >= kMaxBlocks) break;
        uint8_t* destination = sizeOnly ? nullptr : slot.Data() + kHeaderSize + running;
        const size_t capacity = sizeOnly ? 0 : slot.Size() - kHeaderSize - running;
        utwobyte read = 0;
        twobyte skipped = 0;
        const fourbyte length = GetPrefNextPrefItem(item, utwobyte(number), destination, capacity, key, read, skipped);
        if (length > 0) {
            // A record of another number ends the walk of an item that is not sparse.
            if (!entry.sparse && read != number) break;
            if (kHeaderSize + running + kBlockHeaderSize + size_t(length) > kMaxSlotBytes) break;
            ++count;
            running += kBlockHeaderSize + size_t(length);
            number = int(read) + 1;
            continue;
        }
        if (skipped && entry.skipInvalid) {
            ++number;
            continue;
        }
        if (entry.sparse && number == int(entry.firstNumber)) {
            ++number;
            continue;
        }
        break;
    }

    if (running == 0 && !entry.deleteFirst) {
        if (quiet) return 1;
        TaviAlert::MsgBox(kNothingToCopyAlertID, 0);
        return count;
    }
    header.headerSize = DrevinSlotHeader::kHeaderSize;
    header.totalSize = int32_t(kHeaderSize + running);
    header.hostVersion = Tavi::FinaleVersion;
    eUniChar16 name[sizeof header.source] = {};
    GetCurDocName(name, sizeof header.source, prefGroup[size_t(group)].partSpecific);
    ToShortUtf8(name, header.source, sizeof header.source);
    header.headerVersion = DrevinSlotHeader::kHeaderVersion;
    header.blockCount = count;
    slot.SetHeader(header);
    return count;
}
