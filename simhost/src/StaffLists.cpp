// Staff lists and the host functions that map slots to staves (FX_SlotToInst, FX_InstToSlot).
#include "simhost/StaffLists.h"

#include "HostState.h"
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

EDataID EntryKey(uint16_t list, int16_t slot) {
    EDataID id{};
    id.word[0] = list;
    id.word[1] = static_cast<uint16_t>(slot - 1);
    return id;
}

std::vector<uint8_t> EntryBytes(int16_t staff) {
    std::vector<uint8_t> bytes(kEntryBytes, 0);
    std::memcpy(bytes.data(), &staff, sizeof staff);
    return bytes;
}

// The staff of a stored entry; nullopt when the list has no entry at that slot.
std::optional<int16_t> StoredStaff(int16_t document, uint16_t list, int16_t slot) {
    const auto bytes = Host::Get().GetRecord(document, tag::InstrumentUsed, EntryKey(list, slot));
    if (!bytes) return std::nullopt;
    int16_t staff = 0;
    std::memcpy(&staff, bytes->data(), std::min(bytes->size(), sizeof staff));
    return staff;
}

bool HasStoredEntries(int16_t document, uint16_t list) {
    return StoredStaff(document, list, 1).has_value();
}

int16_t StaffAtSlot(int16_t document, uint16_t list, int16_t slot) {
    if (slot < 1) return 0;
    if (list == 0 && !HasStoredEntries(document, 0)) return slot <= Host::Get().Staves(document) ? slot : 0;
    return StoredStaff(document, list, slot).value_or(0);
}

} // namespace

bool SetStaffList(int16_t document, uint16_t list, const std::vector<int16_t>& staves) {
    Host& host = Host::Get();
    if (!host.IsOpen(document) || staves.size() > size_t(kMaxSlot)) return false;
    for (const int16_t staff : staves)
        if (staff < 1) return false;
    // Drop the old entries first, so that a shorter list leaves no stale slots behind.
    auto& records = host.Internal().Find(document)->content.records;
    // Deleting an entry moves the later ones down, so the first one goes until none is left.
    const RecordKey first = KeyFromId(tag::InstrumentUsed, EntryKey(list, 1));
    while (records.Delete(tag::InstrumentUsed, first)) {
    }
    for (size_t i = 0; i < staves.size(); ++i) {
        host.PutRecord(document, tag::InstrumentUsed, EntryKey(list, static_cast<int16_t>(i + 1)),
                       EntryBytes(staves[i]));
    }
    return true;
}

std::vector<int16_t> StaffList(int16_t document, uint16_t list) {
    std::vector<int16_t> staves;
    for (int16_t slot = 1; slot < kMaxSlot; ++slot) {
        const int16_t staff = StaffAtSlot(document, list, slot);
        if (staff == 0) break;
        staves.push_back(staff);
    }
    return staves;
}

namespace impl {

twobyte FX_SlotToInst(twobyte slot, utwobyte list, ufourbyte) {
    const Document* document = Host::Get().Internal().RequireDocument("FX_SlotToInst");
    return document ? StaffAtSlot(document->id, list, slot) : 0;
}

twobyte FX_InstToSlot(twobyte staff, utwobyte list, ufourbyte) {
    const Document* document = Host::Get().Internal().RequireDocument("FX_InstToSlot");
    if (!document || staff < 1) return 0;
    const std::vector<int16_t> staves = StaffList(document->id, list);
    const auto found = std::find(staves.begin(), staves.end(), staff);
    return found == staves.end() ? 0 : static_cast<twobyte>(found - staves.begin() + 1);
}

} // namespace impl

} // namespace simhost
