// Drevin: the paste engine. Writes the blocks of one slot into the current document: raw blocks
// are saved as host records under their number, serialized blocks go through the item's record
// wrapper, which makes the records they depend on again and, for definitions that other records
// refer to, reuses an equal definition of the document instead of adding a duplicate. The caller
// holds the host edit that contains the paste.
#include "Drevin.h"
#include "DrevinItemRecords.h"
#include "DrevinItems.h"

#include "host/functions.h"
#include "markings/TaviFont.h"
#include "markings/TaviShapeExpression.h"
#include "markings/TaviTupletMetatool.h"
#include "records/TaviGridGuidePrefs.h"
#include "runtime/Tavi.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "score/TaviMultiStaffInstGroupSlots.h"
#include "score/TaviStaff.h"
#include "score/TaviStaffGroup.h"
#include "score/TaviStaffNamePutter.h"
#include "score/TaviTimeSigMetatool.h"

#include <cstring>
#include <vector>

namespace {

using namespace DrevinItems;

using Block = DrevinSlot::Block;

constexpr const char* kPutWhere = "Drevin::PutPrefItemToDoc";
constexpr const char* kShortBlockWhere = "tbool Drevin::PutPrefItemToDoc(twobyte, Drevin::PrefDataPtr) const";
constexpr twobyte kNotPastableAlertID = 20211;
constexpr twobyte kPartialPasteFormatID = 20205;
constexpr utwobyte kNoLimit = 0xFFFF;
constexpr size_t kPopupTextUnits = 256;

// Items with writers of their own, besides those of DrevinItems.
constexpr twobyte kFontItem = 3;
constexpr twobyte kTupletMetatoolItem = 6;
constexpr twobyte kStaffGroupItem = 15;
constexpr twobyte kPerStaffItem = 16;
constexpr twobyte kGridGuideItem = 23;
constexpr twobyte kMultiStaffItem = 63;
constexpr twobyte kTimeSigMetatoolItem = 64;
// The meaningful bytes of a font record (number, size, effects): a block of at most this many
// bytes is the bare record rather than a serialization.
constexpr size_t kBareFontBytes = 6;
// The grids-and-guides bytes that stay the document's own.
constexpr size_t kGridGuideKeptOffset = 84;
constexpr size_t kGridGuideKeptBytes = 4;

// The shortest serialization the item's wrapper can read; 0: no minimum.
utwobyte MinimumLength(twobyte item) {
    switch (item) {
    case 0:
        return 19;
    case 1:
        return 13;
    case 2:
        return 31;
    case 5:
        return 165;
    case 7:
        return 89;
    case 8:
        return 73;
    default:
        return 0;
    }
}

// The key of a block: its number and, for records stored as several incidences of one number (a
// copy walks every incidence, one block each), the count of blocks of that number before it.
EDataID BlockKey(twobyte item, utwobyte number, utwobyte repeat) {
    EDataID key = Drevin::GetEDataIDFor(item, number);
    if (const int incidence = IncidenceWord(Drevin::prefItem[size_t(item)].tag); incidence >= 0)
        key.word[incidence] = repeat;
    return key;
}

// Load first, commit, must load: the arguments of a plain wrapper write.
struct PlainWrite {
    twobyte loadFirst;
    twobyte commit;
    twobyte mustLoad;
};

bool PlainWriteOf(twobyte item, PlainWrite& write) {
    switch (item) {
    case 0:
    case 30:
        write = {1, 1, 1};
        return true;
    case 7:
    case 8:
    case 14:
    case 52:
    case 53:
    case 65:
    case 66:
    case 69:
    case 71:
        write = {1, 1, 0};
        return true;
    case 1:
    case 2:
    case 5:
    case 9:
    case 17:
    case 24:
    case 25:
    case 28:
    case 29:
        write = {0, 1, 0};
        return true;
    default:
        break;
    }
    if (item >= 35 && item <= 46 && item != 44) {
        write = {0, 1, 0};
        return true;
    }
    return false;
}

// How a definition that other records refer to is matched against the document's own.
struct ReuseWrite {
    twobyte exactOnly;
    bool belowMaxBefore; // search only the definitions that were there before the paste
    twobyte overwriteFound;
};

bool ReuseWriteOf(twobyte item, ReuseWrite& write) {
    switch (item) {
    case 47:
    case 59:
        write = {0, false, 0};
        return true;
    case 49:
    case 50:
    case 51:
        write = {1, true, 0};
        return true;
    case 60:
        write = {0, true, 1};
        return true;
    case 61:
        write = {1, true, 1};
        return true;
    case 68:
        write = {1, false, 0};
        return true;
    default:
        return false;
    }
}

tbool PutPlain(TaviEnigmaData& record, const Block& block, const PlainWrite& write) {
    return record.PutAndCommitSerialized(block.data, block.length, write.loadFirst, write.commit, write.mustLoad,
                                         nullptr, 0, 0, 0);
}

// The block decoded into a scratch record and looked for in the document: an equal definition is
// reused (or overwritten), else the block becomes a new definition.
bool PutReusing(twobyte item, const Block& block, const ReuseWrite& write, utwobyte maxBefore) {
    auto target = DrevinItemRecords::MakeWrapper(item, utwobyte(block.number));
    auto scratch = DrevinItemRecords::MakeWrapper(item, utwobyte(block.number));
    if (!target || !scratch) return false;
    if (auto* shape = dynamic_cast<TaviShapeExpression*>(target.get())) {
        shape->SetFilter(0);
        static_cast<TaviShapeExpression&>(*scratch).SetFilter(0);
    }
    // Unless an equal definition is found, the block goes into a new record: never over the
    // document's record that happens to carry the stored number.
    target->InitNew(-1);
    scratch->SetScratch(1);
    const utwobyte maxID = write.belowMaxBefore ? maxBefore : kNoLimit;
    return target->PutAndCommitSerialized(block.data, block.length, 0, 1, 0, scratch.get(), write.exactOnly, maxID,
                                          write.overwriteFound) != 0;
}

// A host record of the table size under key. The records of an item cleared before the paste are
// created; otherwise the record is saved over, or created when the document lacks it.
bool SaveRaw(const Drevin::PrefItem& entry, EDataID key, const Block& block) {
    const auto size = ufourbyte(entry.tableSize);
    if (entry.deleteFirst) return FX_CreateEData(entry.tag, &key, block.data, size, entry.layoutVersion) != 0;
    if (FX_SaveEData(entry.tag, &key, block.data, size, entry.layoutVersion)) return true;
    ufourbyte stored = 0;
    if (FX_LoadEData(entry.tag, &key, nullptr, &stored, entry.layoutVersion)) return false;
    return FX_CreateEData(entry.tag, &key, block.data, size, entry.layoutVersion) != 0;
}

bool PutFont(const Block& block) {
    TaviFont font(utwobyte(block.number));
    if (block.length > kBareFontBytes) return PutPlain(font, block, {1, 1, 0}) != 0;
    font.CopyEnigmaData(block.data, block.length);
    font.SetLoaded(1);
    return font.Commit() != 0;
}

bool PutTupletMetatool(const Block& block) {
    TaviTupletMetatool metatool(utwobyte(block.number));
    // A block shorter than the record would leave part of it undefined.
    if (size_t(block.length) < size_t(metatool.DataSize())) return false;
    metatool.CopyEnigmaData(block.data, size_t(metatool.DataSize()));
    return metatool.Commit() != 0;
}

// The multi-piece record, written back as its run of 12-byte pieces (pieces the run lacks are
// made).
bool PutPieces(const Drevin::PrefItem& entry, EDataID key, const Block& block) {
    return TaviUtil::ZEPH_MiscOtherDataIO(TaviUtil::IO_SAVE, entry.tag, key, block.data, block.length, kPieceBytes) ==
           block.length;
}

bool PutStaff(const Block& block) {
    TaviStaff staff(utwobyte(block.number), 0);
    staff.Load();
    return PutPlain(staff, block, {0, 1, 0}) != 0;
}

// The group fitted to the current view; a group that does not fit it is left out.
bool PutStaffGroup(const Block& block) {
    TaviStaffGroup group(block.number, 0);
    if (!group.PutAndCommitSerialized(block.data, block.length, 1, 0, 0, nullptr, 0, 0, 0)) return false;
    if (!group.FitToCurrentView()) return true;
    return group.Commit() != 0;
}

bool PutPerStaff(const Drevin::PrefItem& entry, EDataID key, const Block& block) {
    if (FX_InstToSlot(block.number, kScoreList, kHostInterfaceVersion) == 0) return true;
    return SaveRaw(entry, key, block);
}

bool PutGridGuide(const Block& block) {
    TaviGridGuidePrefs prefs;
    if (!prefs.Load()) return false;
    auto* bytes = static_cast<uint8_t*>(prefs.DataBuffer());
    uint8_t kept[kGridGuideKeptBytes];
    std::memcpy(kept, bytes + kGridGuideKeptOffset, sizeof kept);
    prefs.CopyEnigmaData(block.data, block.length);
    std::memcpy(bytes + kGridGuideKeptOffset, kept, sizeof kept);
    return prefs.Commit() != 0;
}

// The names of the staff in the block's slot; a slot the document lacks is passed over.
bool PutStaffNames(const Block& block) {
    const twobyte staff = FX_SlotToInst(block.number, kScoreList, kHostInterfaceVersion);
    if (staff == 0) return true;
    TaviStaffNamePutter names{utwobyte(staff)};
    if (!names.Load()) return false;
    return PutPlain(names, block, {0, 1, 0}) != 0;
}

// The staff-group attributes of the multi-staff instrument in the block's staff slots.
bool PutMultiStaffGroup(const Block& block) {
    TaviMultiStaffInstGroupSlotsGetter stored(utwobyte(block.number));
    if (!stored.PutSerialized(block.data, block.length)) return false;
    TaviMultiStaffInstGroupSlotsAttributesPutter putter(0);
    if (!putter.LoadForSlots(stored.GetSlot(0), stored.GetSlot(1), stored.GetSlot(2))) return true;
    return PutPlain(putter, block, {0, 1, 0}) != 0;
}

// The block replaces the metatool of its number, whose composite parts go with it.
bool PutTimeSigMetatool(const Block& block) {
    TaviTimeSigMetatool existing(utwobyte(block.number));
    if ((existing.IsLoaded() || existing.Load()) && !existing.Delete()) return false;
    TaviTimeSigMetatool fresh(utwobyte(block.number));
    return PutPlain(fresh, block, {1, 1, 0}) != 0;
}

// Whether the slot holds every block its count names, each whole, and every block written as a
// host record has the record's size.
bool SlotIsWhole(twobyte item, const DrevinSlot& slot) {
    if (!slot.HoldsEveryBlock()) return false;
    const Drevin::PrefItem& entry = Drevin::prefItem[size_t(item)];
    const bool raw = !entry.writeWrapper || item == kPerStaffItem || item == kGridGuideItem;
    if (!raw) return true;
    for (const Block& block : slot.Blocks())
        if (block.length != utwobyte(entry.tableSize)) return false;
    return true;
}

// Writes one block; false when it could not be written (an error may be pending).
bool PutBlock(twobyte item, const Block& block, const EDataID& key, utwobyte maxBefore) {
    const Drevin::PrefItem& entry = Drevin::prefItem[size_t(item)];
    // Raw blocks are saved whole under the item's tag, also those read as pieces of another tag:
    // the host answers the pieces joined under the item's tag.
    if (!entry.writeWrapper) return SaveRaw(entry, key, block);
    const utwobyte minimum = MinimumLength(item);
    if (block.length < minimum) return TaviSerialVersionFinaleError(kShortBlockWhere).Raise() != 0;

    PlainWrite plain{};
    if (PlainWriteOf(item, plain)) {
        auto record = DrevinItemRecords::MakeWrapper(item, utwobyte(block.number));
        return record && PutPlain(*record, block, plain);
    }
    ReuseWrite reuse{};
    if (ReuseWriteOf(item, reuse)) return PutReusing(item, block, reuse, maxBefore);

    switch (item) {
    case kFontItem:
        return PutFont(block);
    case kTupletMetatoolItem:
        return PutTupletMetatool(block);
    case kMultiPieceItem:
        return PutPieces(entry, key, block);
    case kStaffItem:
        return PutStaff(block);
    case kStaffGroupItem:
        return PutStaffGroup(block);
    case kPerStaffItem:
        return PutPerStaff(entry, key, block);
    case kGridGuideItem:
        return PutGridGuide(block);
    case kNeverCopiedItem:
        return true;
    case kStaffNameItem:
        return PutStaffNames(block);
    case kMultiStaffItem:
        return PutMultiStaffGroup(block);
    case kTimeSigMetatoolItem:
        return PutTimeSigMetatool(block);
    default:
        return TaviAppError(kPutWhere, "No Save Block for Save Special Pref Item").Raise() != 0;
    }
}

// The end of a paste at a block that failed: refused when it was the first or left an error
// pending, else a partial paste that the user is told about.
tbool ReportFailedBlock(const Drevin& plugIn, twobyte item, twobyte written) {
    const Drevin::PrefItem& entry = Drevin::prefItem[size_t(item)];
    if (written == 0) {
        if (entry.writeWrapper) {
            TaviAlert::MsgBox(kNotPastableAlertID, 0);
        } else {
            TaviSaveEDataFailed(kPutWhere, entry.tag).Raise();
            Tavi::HandleException();
        }
        return 0;
    }
    // An error the block left pending makes the caller cancel the whole paste: nothing stands,
    // so no partial paste is reported; the caller shows the error.
    if (Tavi::ErrorPending()) return 0;
    // Blocks went in before this one: the paste stands, and the user learns how far it got.
    const twobyte group = Drevin::PrefIndexToPrefGroup(item);
    eUniChar16 text[kPopupTextUnits] = {};
    plugIn.GetIDWhichText(Drevin::prefGroup[size_t(group)].menuNumber, text, kPopupTextUnits, 0);
    char name[kPopupTextUnits * 3] = {};
    TaviUniStringUtil::UniChar_Utf8encode(name, text, sizeof name);
    TaviAlert::AlertStrIDWithParams(nullptr, 0, kPartialPasteFormatID, name, int(written));
    return 1;
}

} // namespace

utwobyte Drevin::MaxCmperInDoc(twobyte item) {
    switch (item) {
    case 49:
    case 50:
    case 51:
    case 60:
    case 61:
        break;
    default:
        return kNoLimit;
    }
    auto record = DrevinItemRecords::MakeWrapper(item, 0);
    return record && record->LoadLast() ? record->PrimaryID() : 0;
}

tbool Drevin::DeletePrefItemInDoc(twobyte item) {
    if (!IsItem(item) || prefItem[size_t(item)].tableSize <= 0) return 1;
    const PrefItem& entry = prefItem[size_t(item)];
    std::vector<uint8_t> buffer(size_t(entry.tableSize), 0);
    EDataID key = GetEDataIDFor(item, entry.lastNumber);
    ufourbyte size = ufourbyte(buffer.size());
    if (FX_LoadEData(entry.tag, &key, buffer.data(), &size, entry.layoutVersion))
        FX_DeleteEData(entry.tag, &key, entry.layoutVersion);
    // Every step removes one record, so the walk ends; a record that cannot be deleted ends it too.
    for (;;) {
        size = ufourbyte(buffer.size());
        if (!FX_PreviousEData(entry.tag, &key, buffer.data(), &size, entry.layoutVersion)) break;
        if (!FX_DeleteEData(entry.tag, &key, entry.layoutVersion)) break;
    }
    return 1;
}

tbool Drevin::PutPrefItemToDoc(twobyte item, const DrevinSlot& slot) const {
    const twobyte group = IsItem(item) ? PrefIndexToPrefGroup(item) : -1;
    if (!IsGroupValidForFinaleVersion(group)) {
        TaviAppError(kPutWhere, "Incompatible Finale version.").Raise();
        return 0;
    }
    const PrefGroup& owner = prefGroup[size_t(group)];
    const ufourbyte stored = slot.HostVersion();
    if (stored < owner.minVersion || (owner.maxVersion != 0 && stored > owner.maxVersion)) {
        TaviAlert::MsgBox(kNotPastableAlertID, 0);
        return 0;
    }
    // A damaged slot is refused before anything of it is written.
    if (!SlotIsWhole(item, slot)) {
        TaviAlert::MsgBox(kNotPastableAlertID, 0);
        return 0;
    }
    const PrefItem& entry = prefItem[size_t(item)];
    if (entry.deleteFirst) DeletePrefItemInDoc(item);
    const utwobyte maxBefore = MaxCmperInDoc(item);

    twobyte written = 0;
    const std::vector<Block> blocks = slot.Blocks();
    utwobyte repeat = 0;
    for (size_t index = 0; index < blocks.size(); ++index) {
        const Block& block = blocks[index];
        repeat = index > 0 && blocks[index - 1].number == block.number ? utwobyte(repeat + 1) : utwobyte(0);
        const EDataID key = BlockKey(item, utwobyte(block.number), repeat);
        if (!PutBlock(item, block, key, maxBefore)) return ReportFailedBlock(*this, item, written);
        ++written;
    }
    return 1;
}
