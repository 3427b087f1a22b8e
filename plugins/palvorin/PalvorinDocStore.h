// The note-spacing parameters that Palvorin keeps inside the document: option lists (ordered
// spacing entries, one list per list id), the assignment of a list to each part, and the table of
// named lists. Every record is also keyed by the saved setting the plug-in was started from
// (serial 0 for its own menu item), so each saved setting has its own lists in the document. List
// id 0 is the unnamed default list: a part without an assignment uses it.
//
// Stored records (little-endian, packed) go through the document-stored data service; every
// count read back is outside input and is held to what the record's bytes can hold.
#pragma once

#include "host/types.h"
#include "markings/TaviDocumentSettings.h"
#include "runtime/TaviException.h"
#include "runtime/TaviVarLenStruct.h"
#include "score/TaviPartView.h"

#include <cstring>
#include <map>
#include <vector>

class Tavi;
class TaviSelectedPartsList;

#pragma pack(push, 2)
// One spacing entry of an option list (24 bytes).
struct PalvorinOpts {
    static constexpr utwobyte kShortestBeat = 0x0001; // reference duration: the measure's shortest beat division
    static constexpr utwobyte kWholePiece = 0x0002;   // measures 1 to the last
    // String ids of the entry text: its format and the three flag texts.
    static constexpr fourbyte kFormatStringID = 21802;
    static constexpr fourbyte kRegionStringID = 21803;
    static constexpr fourbyte kShortestBeatStringID = 21804;
    static constexpr fourbyte kWholePieceStringID = 21811;

    fourbyte referenceDuration; // EDU
    fourbyte referenceWidth;    // EVPU
    fourbyte scaling;           // factor x 10000 (valid 10000-20000)
    utwobyte firstMeas;         // first measure of the range
    utwobyte lastMeas;          // last measure of the range (inclusive)
    twobyte region;             // linked measure-number region; 0 = none
    utwobyte flags;             // kShortestBeat, kWholePiece
    uint8_t reserved[4];        // 0

    // The entry's text for list boxes: its range (the whole piece or the linked region's range
    // when set), reference duration, flag texts, width in the current unit and scaling; at most
    // size - 1 units, terminated. Answers out.
    eUniChar16* GetDescription(eUniChar16* out, size_t size) const;
    // The range the entry covers in the current document: measures 1 to the last for a whole-piece
    // entry, else the linked region's range when the region loads, else the stored range.
    void EffectiveRange(utwobyte& first, utwobyte& last) const;
};

// Header of an option list (8 bytes).
struct DocStorePalvorinOptsHeader {
    twobyte headerSize;  // 8
    uint8_t reserved[4]; // 0
    twobyte count;       // entries that follow
};

// One named list of the list table (106 bytes).
struct PalvorinListType {
    static constexpr size_t kNameUnits = 48;
    static constexpr utwobyte kNotStored = 0xFFFF; // id of a new entry not yet stored

    utwobyte listID;             // 1, 2, ...
    uint8_t reserved[8];         // 0
    eUniChar16 name[kNameUnits]; // UTF-16, terminated

    // Writes the list id as the part's assignment when the id is not 0 or the part has an
    // assignment already (so the default list makes no record, but overwrites one with 0).
    // Answers the write's result, true when nothing was written.
    tbool AssignToPart(Tavi* plugIn, twobyte part, utwobyte serial) const;
    // Every part of the serial assigned to this list is given the default list; nothing for id 0.
    void UnassignParts(Tavi* plugIn, utwobyte serial) const;
};

// Header of the list table (10 bytes).
struct DocStoreListTypeHeader {
    uint8_t reserved[2];  // 0
    twobyte lastListID;   // last id given out; 0 when the table is empty
    uint8_t reserved4[4]; // 0
    twobyte count;        // entries that follow
};
#pragma pack(pop)

static_assert(sizeof(PalvorinOpts) == 24);
static_assert(offsetof(PalvorinOpts, firstMeas) == 12 && offsetof(PalvorinOpts, region) == 16 &&
              offsetof(PalvorinOpts, flags) == 18);
static_assert(sizeof(DocStorePalvorinOptsHeader) == 8 && offsetof(DocStorePalvorinOptsHeader, count) == 6);
static_assert(sizeof(PalvorinListType) == 106 && offsetof(PalvorinListType, name) == 10);
static_assert(sizeof(DocStoreListTypeHeader) == 10 && offsetof(DocStoreListTypeHeader, lastListID) == 2 &&
              offsetof(DocStoreListTypeHeader, count) == 8);

// The memory error of a list table that is missing when it is needed.
class PalvorinMemoryError final : public TaviPlainException<PalvorinMemoryError, 29991> {
public:
    using TaviPlainException::TaviPlainException;
};

// The setting ids of the three record kinds.
inline constexpr twobyte kPalvorinOptsSettingID = 21800;
inline constexpr twobyte kPalvorinPartMapSettingID = 21801;
inline constexpr twobyte kPalvorinListTypeSettingID = 21802;

// A record of the document: its bytes (at least MinBytes when written back), the plug-in that
// writes it and its key.
template <class Record, twobyte SettingID, uint64_t MinBytes> class DocStorePtr : public TaviVarLenStruct<Record> {
public:
    explicit DocStorePtr(Tavi* plugIn) : m_plugIn(plugIn) {}

    virtual ufourbyte DocStoreKey() const = 0;

    // Reads the record into the buffer (sized to it); answers the bytes read, 0 (buffer freed)
    // when there is none.
    unsigned long GetFromDoc() {
        const unsigned long bytes = TaviDocumentSettings::GetDocSettings(SettingID, DocStoreKey(), nullptr, 0);
        if (bytes == 0 || !this->AllocPtr(bytes)) {
            this->AllocPtr(0);
            return 0;
        }
        return TaviDocumentSettings::GetDocSettings(SettingID, DocStoreKey(), this->GetPtr(), bytes);
    }
    // Writes the buffer (grown with zeros to MinBytes first). The records are the document's, not
    // a view's: they are written with the score current, so that no part keeps a copy of its own.
    tbool PutToDoc() {
        if (this->GetSize() < MinBytes && !this->AllocPtr(MinBytes)) return 0;
        const TaviViewSwitch inScore{TaviScoreView()};
        return TaviDocumentSettings::PutDocSettings(m_plugIn, SettingID, DocStoreKey(), this->GetPtr(),
                                                    static_cast<unsigned long>(this->GetSize()));
    }
    // Retires the record (in the score, as PutToDoc writes it).
    tbool DeleteFromDoc() {
        const TaviViewSwitch inScore{TaviScoreView()};
        return TaviDocumentSettings::DelDocSettings(SettingID, DocStoreKey());
    }

    Tavi* PlugIn() const { return m_plugIn; }

protected:
    Tavi* m_plugIn; // the plug-in that writes (asked before the data category is made)
};

// The layout of a header followed by items; the item count is held to the bytes present.
template <class Header, class Item> struct DocStoreList {
    static constexpr uint64_t kHeaderBytes = sizeof(Header);
    static constexpr uint64_t kItemBytes = sizeof(Item);

    static twobyte Count(const TaviVarLenStruct<Header>& buffer) {
        if (!buffer.GetPtr() || buffer.GetSize() < kHeaderBytes) return 0;
        const twobyte stored = buffer.GetPtr()->count;
        const uint64_t room = (buffer.GetSize() - kHeaderBytes) / kItemBytes;
        if (stored <= 0) return 0;
        return uint64_t(stored) > room ? twobyte(room) : stored;
    }
    static Item* Items(const TaviVarLenStruct<Header>& buffer) {
        return buffer.GetPtr() ? reinterpret_cast<Item*>(reinterpret_cast<uint8_t*>(buffer.GetPtr()) + kHeaderBytes)
                               : nullptr;
    }
};

template <class Header, class Item, twobyte SettingID>
class DocStoreListPtr : public DocStorePtr<Header, SettingID, sizeof(Header)> {
public:
    using Layout = DocStoreList<Header, Item>;
    using DocStorePtr<Header, SettingID, sizeof(Header)>::DocStorePtr;

    twobyte Count() const { return Layout::Count(*this); }
    Item* Items() const { return Layout::Items(*this); }
    // The header; null when the record is shorter than its header (a damaged record: none of its
    // fields is read past the bytes present).
    Header* GetHeader() const { return this->GetSize() >= Layout::kHeaderBytes ? this->GetPtr() : nullptr; }

    // Inserts entry before position (below 0 or past the last: at the end); answers the position
    // used, -1 when no memory is left.
    twobyte InsertItem(const Item& entry, twobyte position) {
        const twobyte count = Count();
        if (count >= 0x7FFF || !this->AllocPtr(Layout::kHeaderBytes + Layout::kItemBytes * uint64_t(count + 1)))
            return -1;
        if (position < 0 || position >= count) position = count;
        Item* items = Items();
        std::memmove(items + position + 1, items + position, Layout::kItemBytes * size_t(count - position));
        std::memcpy(items + position, &entry, Layout::kItemBytes);
        GetHeader()->count = twobyte(count + 1);
        return position;
    }
    // Removes the entry at index; nothing for an index outside the entries.
    void RemoveItem(twobyte index) {
        const twobyte count = Count();
        if (index < 0 || index >= count) return;
        Item* items = Items();
        std::memmove(items + index, items + index + 1, Layout::kItemBytes * size_t(count - index - 1));
        GetHeader()->count = twobyte(count - 1);
        this->AllocPtr(Layout::kHeaderBytes + Layout::kItemBytes * uint64_t(count - 1));
    }
};

// Every record of a setting id whose key satisfies (key & mask) == match.
template <class Record, twobyte SettingID> class DocStoreCollectionPtr {
public:
    DocStoreCollectionPtr(ufourbyte mask, ufourbyte match) : m_mask(mask), m_match(match) {}
    virtual ~DocStoreCollectionPtr() = default;

    // Reads the records; false when there are none.
    tbool GetFromDoc() {
        m_records.clear();
        m_keys.clear();
        const tbool found = TaviDocumentSettings::GetDocSettingsCollection(SettingID, m_records, m_mask, m_match);
        for (const auto& [key, bytes] : m_records)
            m_keys.push_back(key);
        return found;
    }

    const std::map<ufourbyte, TaviVarLenStruct<uint8_t>>& Records() const { return m_records; }
    const std::vector<ufourbyte>& Keys() const { return m_keys; }

protected:
    std::map<ufourbyte, TaviVarLenStruct<uint8_t>> m_records; // key -> record bytes
    std::vector<ufourbyte> m_keys;                            // the keys found, ascending
    ufourbyte m_mask;
    ufourbyte m_match;
};

// An option list (21800) of one serial and list id; key (list id << 16) + serial + 1.
class DocStorePalvorinOptsPtr
    : public DocStoreListPtr<DocStorePalvorinOptsHeader, PalvorinOpts, kPalvorinOptsSettingID> {
public:
    // An argument with bit 0x8000 set stands for the plug-in's serial / the current part's list.
    static constexpr utwobyte kPlugInSerial = 0x8000;
    static constexpr utwobyte kCurrentPartList = 0x8000;

    DocStorePalvorinOptsPtr(Tavi* plugIn, utwobyte serial, utwobyte listID);
    // A list of the given entries for the plug-in's serial and the current part's list.
    DocStorePalvorinOptsPtr(Tavi* plugIn, const PalvorinOpts* entries, twobyte count);

    ufourbyte DocStoreKey() const override { return (ufourbyte(m_listID) << 16) + m_serial + 1; }
    // Reads the list and brings the ranges of whole-piece entries and of entries linked to a
    // measure-number region up to date (in memory only); false when there is no record.
    tbool GetFromDoc();
    // The list assigned to the host's current part for the plug-in's serial; 0 when none.
    static utwobyte GetListIDForCurrentPart(Tavi* plugIn);

    utwobyte Serial() const { return m_serial; }
    utwobyte ListID() const { return m_listID; }

private:
    utwobyte m_serial; // saved setting serial (0: the plug-in's own item)
    utwobyte m_listID; // 0: the default list
};

// The assignment (21801) of a list to one part; key (part id << 16) + serial + 1; one u16 value.
class DocStorePartListMapPtr : public DocStorePtr<utwobyte, kPalvorinPartMapSettingID, 2> {
public:
    DocStorePartListMapPtr(Tavi* plugIn, utwobyte serial, twobyte part)
        : DocStorePtr(plugIn), m_serial(serial), m_part(part) {}

    ufourbyte DocStoreKey() const override { return (ufourbyte(utwobyte(m_part)) << 16) + m_serial + 1; }
    // The list id read (0 without a buffer).
    utwobyte Value() const { return GetPtr() && GetSize() >= 2 ? *GetPtr() : 0; }
    // Sets the list id (the buffer made when missing); false when no memory is left.
    tbool SetValue(utwobyte listID);

private:
    utwobyte m_serial;
    twobyte m_part; // 0 = the score
};

// The table of named lists (21802) of one serial; key serial + 1.
class DocStoreListTypePtr
    : public DocStoreListPtr<DocStoreListTypeHeader, PalvorinListType, kPalvorinListTypeSettingID> {
public:
    // Name of the default list and of a list not in the table.
    static constexpr fourbyte kDefaultListStringID = 21809;
    static constexpr fourbyte kMemoryErrorCode = 29991;

    DocStoreListTypePtr(Tavi* plugIn, utwobyte serial) : DocStoreListPtr(plugIn), m_serial(serial) {}

    ufourbyte DocStoreKey() const override { return ufourbyte(m_serial) + 1; }
    // Index of the entry of listID; -1 when none.
    twobyte IndexOfList(utwobyte listID) const;
    // The id a new list gets: after the last id given out and after every id the table holds (the
    // stored table is outside input); 0 when none is left below 0x8000 (an argument with bit
    // 0x8000 stands for the current part's list, 0xFFFF for an entry not stored).
    utwobyte NextListID() const;
    // The entry's name, or string 21809 when listID is not in the table (0 included); at most
    // size - 1 units, terminated. Answers out.
    eUniChar16* Name(utwobyte listID, eUniChar16* out, size_t size) const;
    // Retires the list's option record, unassigns it from every part and removes its entry; an
    // emptied table gives out ids from 1 again. Nothing when the id is not in the table.
    void DeleteList(utwobyte listID);
    // Assigns the list to every part of parts (first unassigning it from all parts unless
    // keepOtherParts). Id 0 is the default list and always found; an id not in the table changes
    // nothing and answers true. False at the first failed write; without a table buffer a memory
    // error is left pending.
    tbool AssignToParts(utwobyte listID, const TaviSelectedPartsList& parts, twobyte keepOtherParts);

    utwobyte Serial() const { return m_serial; }

private:
    utwobyte m_serial;
};

// Every part assignment of one serial: (key & 0xFFFF) == serial + 1.
class DocStorePartListMapCollection : public DocStoreCollectionPtr<utwobyte, kPalvorinPartMapSettingID> {
public:
    DocStorePartListMapCollection(Tavi* plugIn, utwobyte serial)
        : DocStoreCollectionPtr(0xFFFF, ufourbyte(serial) + 1), m_plugIn(plugIn), m_serial(serial) {}

    // Every part assigned to listID gets the default list (0) written; nothing for id 0.
    void DeleteListID(utwobyte listID);
    // parts becomes the parts assigned to listID.
    void InitializeSelectedParts(TaviSelectedPartsList& parts, utwobyte listID) const;

private:
    // The list id a record holds; 0 for a record shorter than its value.
    static utwobyte ValueOf(const TaviVarLenStruct<uint8_t>& record);

    Tavi* m_plugIn;
    utwobyte m_serial;
};
