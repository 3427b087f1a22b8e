// Staff lists and the host functions that map slots to staves (FX_SlotToInst, FX_InstToSlot).
#include "simhost/StaffLists.h"

#include "HostState.h"
#include "ScoreStructure.h"
#include "host/tags.h"
#include "simhost/Host.h"

#include <algorithm>
#include <cstring>

namespace simhost {

namespace {

// An entry of a staff list: 24 bytes, the staff id first (the rest is layout data the host keeps:
// the staff's vertical offset and the entry's measure range).
constexpr size_t kEntryBytes = 24;
constexpr int16_t kMaxSlot = 0x7FFF;

RecordKey EntryKey(uint16_t list, int16_t slot) {
    EDataID id{};
    id.word[0] = list;
    id.word[1] = static_cast<uint16_t>(slot - 1);
    return KeyFromId<tag::InstrumentUsed>(id);
}

RecordBytes EntryBytes(int16_t staff) {
    RecordBytes bytes(kEntryBytes, 0);
    std::memcpy(bytes.data(), &staff, sizeof staff);
    return bytes;
}

bool IsKnownView(const Document& document, int16_t part) {
    return part == 0 || std::any_of(document.parts.begin(), document.parts.end(),
                                    [part](const Part& each) { return each.id == part; });
}

// The store that holds a view's own entries: the score's records, or the part's own store (null
// when the part has none).
const RecordStore* ViewStore(const Document& document, int16_t part) {
    if (part == 0) return &document.content.records;
    const auto found = document.content.parts.find(part);
    return found == document.content.parts.end() ? nullptr : &found->second;
}

// The staff of a stored entry; 0 when the store has no entry at that slot.
int16_t StoredStaff(const RecordStore& store, uint16_t list, int16_t slot) {
    const RecordBytes* bytes = store.Find(tag::InstrumentUsed, EntryKey(list, slot));
    if (!bytes) return 0;
    int16_t staff = 0;
    std::memcpy(&staff, bytes->data(), std::min(bytes->size(), sizeof staff));
    return staff;
}

bool HasEntries(const RecordStore* store, uint16_t list) {
    return store && store->Find(tag::InstrumentUsed, EntryKey(list, 1)) != nullptr;
}

// The store whose entries make up the list in the view: the view's own, else the score's; null
// when neither has the list's first entry.
const RecordStore* ListStore(const Document& document, int16_t part, uint16_t list) {
    const RecordStore* own = ViewStore(document, part);
    if (HasEntries(own, list)) return own;
    const RecordStore* score = &document.content.records;
    return own != score && HasEntries(score, list) ? score : nullptr;
}

int16_t StaffAtSlot(const Document& document, int16_t part, uint16_t list, int16_t slot) {
    if (slot < 1) return 0;
    if (const RecordStore* store = ListStore(document, part, list)) return StoredStaff(*store, list, slot);
    if (list == 0) return DefaultScoreListStaff(document.content, slot);
    return 0;
}

// The slot of staff in a stored list: one ordered pass over the list's entries, which run from
// slot 1 up to the first slot without an entry or with staff 0. 0 when staff is not in it.
int16_t StoredSlotOf(const RecordStore& store, uint16_t list, int16_t staff) {
    const RecordStore::Records* entries = store.Of(tag::InstrumentUsed);
    if (!entries) return 0;
    auto entry = entries->find(EntryKey(list, 1));
    for (int16_t slot = 1; slot < kMaxSlot && entry != entries->end(); ++slot, ++entry) {
        if (entry->first != EntryKey(list, slot)) return 0;
        int16_t stored = 0;
        std::memcpy(&stored, entry->second.data(), std::min(entry->second.size(), sizeof stored));
        if (stored == 0) return 0;
        if (stored == staff) return slot;
    }
    return 0;
}

std::vector<int16_t> ListOf(const Document& document, int16_t part, uint16_t list) {
    if (list == 0 && !ListStore(document, part, list)) return DefaultScoreList(document.content);
    std::vector<int16_t> staves;
    for (int16_t slot = 1; slot < kMaxSlot; ++slot) {
        const int16_t staff = StaffAtSlot(document, part, list, slot);
        if (staff == 0) break;
        staves.push_back(staff);
    }
    return staves;
}

// Drops every entry of the list from store. Deleting an entry moves the later ones down, so the
// first one goes until none is left.
void RemoveEntries(RecordStore& store, uint16_t list) {
    const RecordKey first = EntryKey(list, 1);
    while (store.Delete(tag::InstrumentUsed, first)) {
    }
}

} // namespace

bool SetStaffList(int16_t document, uint16_t list, const std::vector<int16_t>& staves, int16_t part) {
    Document* found = Host::Get().Internal().Find(document);
    if (!found || !IsKnownView(*found, part) || staves.size() > size_t(kMaxSlot)) return false;
    if (std::any_of(staves.begin(), staves.end(), [](int16_t staff) { return staff < 1; })) return false;
    RecordStore& store = part == 0 ? found->content.records : found->content.parts[part];
    RemoveEntries(store, list); // a shorter list leaves no stale slots behind
    for (size_t i = 0; i < staves.size(); ++i)
        store.Put(tag::InstrumentUsed, EntryKey(list, static_cast<int16_t>(i + 1)), EntryBytes(staves[i]));
    // A part's store holds only what the part owns; an empty one goes, as the host keeps it.
    if (part != 0 && store.Count(0) == 0) found->content.parts.erase(part);
    return true;
}

std::vector<int16_t> StaffList(int16_t document, uint16_t list, int16_t part) {
    const Document* found = Host::Get().Internal().Find(document);
    if (!found || !IsKnownView(*found, part)) return {};
    return ListOf(*found, part, list);
}

namespace impl {

twobyte FX_SlotToInst(twobyte slot, utwobyte list, ufourbyte) {
    const Document* document = Host::Get().Internal().RequireDocument("FX_SlotToInst");
    return document ? StaffAtSlot(*document, document->currentPart, list, slot) : 0;
}

twobyte FX_InstToSlot(twobyte staff, utwobyte list, ufourbyte) {
    const Document* document = Host::Get().Internal().RequireDocument("FX_InstToSlot");
    if (!document || staff < 1) return 0;
    if (const RecordStore* store = ListStore(*document, document->currentPart, list))
        return StoredSlotOf(*store, list, staff);
    if (list != 0) return 0;
    const std::vector<int16_t> staves = DefaultScoreList(document->content);
    const auto found = std::find(staves.begin(), staves.end(), staff);
    return found == staves.end() ? 0 : static_cast<twobyte>(found - staves.begin() + 1);
}

} // namespace impl

} // namespace simhost
