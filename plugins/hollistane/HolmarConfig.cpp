// The staff-set record's buffer: making, resizing and upgrading it, and filling it from a region.
#include "HolmarConfig.h"

#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviInstrumentUsed.h"
#include "score/TaviRegion.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

constexpr size_t kHeader = sizeof(HolmarConfig);
constexpr size_t kEntry = sizeof(HolmarStaffEntry);

// A negative count gives 0, bit 0x4000 is masked off (0x4003 gives 3), and larger values stop at
// the limit: 3000 gives 2642.
twobyte BoundedCount(twobyte count) {
    if (count & 0x8000) return 0;
    return std::min<twobyte>(count & 0x3FFF, CfgDataPtr::kMaxStaves);
}

// Copies the bytes out, so the offset needs no alignment.
twobyte ReadI16(const uint8_t* bytes, size_t offset) {
    twobyte value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

} // namespace

CfgDataPtr::CfgDataPtr(twobyte count) {
    const twobyte staves = BoundedCount(count);
    // With the count bounded first, the size fits the signed 16-bit field below: 1062 + 12 * 2642
    // = 32766.
    m_length = kHeader + kEntry * staves;
    m_data.reset(new (std::nothrow) uint8_t[m_length]());
    // Failed allocation leaves an empty buffer, so callers test Config() or Length() before using
    // the record.
    if (!m_data) {
        m_length = 0;
        return;
    }
    HolmarConfig* config = Config();
    config->totalSize = static_cast<int16_t>(m_length);
    config->headerSize = HolmarConfig::kHeaderSize;
    config->hostVersion = Tavi::FinaleVersion;
    config->count = staves;
    config->entrySize = static_cast<int16_t>(kEntry);
}

CfgDataPtr::CfgDataPtr(const CfgDataPtr& other) {
    Assign(other.m_data.get(), other.m_length);
}

CfgDataPtr& CfgDataPtr::operator=(const CfgDataPtr& other) {
    if (this != &other) Assign(other.m_data.get(), other.m_length);
    return *this;
}

// A failed allocation empties the buffer as well; the old record is not kept.
void CfgDataPtr::Assign(const void* bytes, size_t length) {
    // Copied before the old buffer goes: bytes may lie in it.
    std::unique_ptr<uint8_t[]> fresh;
    if (bytes != nullptr && length > 0) fresh.reset(new (std::nothrow) uint8_t[length]);
    if (fresh) std::memcpy(fresh.get(), bytes, length);
    m_length = fresh ? length : 0;
    m_data = std::move(fresh);
}

void CfgDataPtr::Reallocate(twobyte count) {
    CfgDataPtr fresh(count);
    // Here the old record stays as it was, unlike in Assign, so a caller has to compare Count() to
    // notice the failure.
    if (!fresh.m_data) return;
    if (m_length >= kHeader) {
        // Taken before the header copy, which overwrites count and totalSize with the old record's
        // values.
        const twobyte staves = fresh.Config()->count;
        std::memcpy(fresh.m_data.get(), m_data.get(), kHeader);
        fresh.Config()->totalSize = static_cast<int16_t>(fresh.m_length);
        fresh.Config()->count = staves;
    }
    *this = std::move(fresh);
}

twobyte CfgDataPtr::StoredCount() const {
    // Both layouts keep their header size at offset 2, so that field tells them apart. The length
    // test comes first because the buffer may be empty or short.
    if (m_length >= kHeader && Config()->headerSize == HolmarConfig::kHeaderSize) return Config()->count;
    if (m_length >= sizeof(HolmarConfig_V350) && ReadI16(m_data.get(), 2) == HolmarConfig_V350::kHeaderSize)
        return ReadI16(m_data.get(), offsetof(HolmarConfig_V350, count));
    return 0;
}

void CfgDataPtr::Upgrade() {
    if (m_length >= kHeader && Config()->headerSize == HolmarConfig::kHeaderSize) {
        // The name is outside input: it ends within its field whatever the record held.
        Config()->name[std::size(Config()->name) - 1] = 0;
        return;
    }
    if (m_length >= sizeof(HolmarConfig_V350) && ReadI16(m_data.get(), 2) == HolmarConfig_V350::kHeaderSize) {
        ConvertFromV350();
        return;
    }
    *this = CfgDataPtr(0);
}

// The older record's entries start right after its 166-byte header; only those the buffer holds
// are taken.
void CfgDataPtr::ConvertFromV350() {
    HolmarConfig_V350 old{};
    std::memcpy(&old, m_data.get(), sizeof old);
    // Upgrade has checked that the buffer holds at least the 166 bytes subtracted here. A
    // 1062-byte read of an older record has room for (1062 - 166) / 12 = 74 entries, even if its
    // count says 100.
    const size_t present = (m_length - sizeof old) / kEntry;
    const twobyte stored = old.count < 0 ? 0 : old.count;
    const twobyte count = static_cast<twobyte>(std::min<size_t>(stored, present));
    CfgDataPtr fresh(count);
    if (!fresh.m_data) return;
    HolmarConfig* config = fresh.Config();
    // Replaces the current version set by the constructor with the record's own. Fields the older
    // layout lacks, such as hideNames and customZoom, stay zero.
    config->hostVersion = old.hostVersion;
    std::memcpy(config->name, old.name, sizeof old.name);
    // Only 64 units were copied, so the name is ended at the last of them.
    config->name[63] = 0;
    config->slot = old.slot;
    config->applyPctg = old.applyPctg;
    config->pctgChoice = old.pctgChoice;
    config->staves = old.staves;
    const twobyte kept = fresh.Count();
    // Entries have the same 12-byte form in both layouts and only move from offset 166 to 1062.
    std::memcpy(fresh.m_data.get() + kHeader, m_data.get() + sizeof old, kEntry * kept);
    *this = std::move(fresh);
}

twobyte CfgDataPtr::Count() const {
    if (m_length < kHeader) return 0;
    const twobyte stored = Config()->count;
    if (stored <= 0) return 0;
    // A 1098-byte buffer that claims 5 staves gives (1098 - 1062) / 12 = 3.
    return static_cast<twobyte>(std::min<size_t>(stored, (m_length - kHeader) / kEntry));
}

HolmarStaffEntry CfgDataPtr::Entry(twobyte index) const {
    HolmarStaffEntry entry{};
    // An index out of range yields an all-zero entry, so staff 0 can also mean that there was
    // none.
    if (index < 0 || index >= Count()) return entry;
    std::memcpy(&entry, m_data.get() + kHeader + kEntry * index, kEntry);
    return entry;
}

void CfgDataPtr::SetEntry(twobyte index, twobyte staff, twobyte distance) {
    if (index < 0 || index >= Count()) return;
    HolmarStaffEntry entry{};
    entry.staff = staff;
    entry.distance = distance;
    std::memcpy(m_data.get() + kHeader + kEntry * index, &entry, kEntry);
}

// With duplicates, the lowest index wins.
twobyte CfgDataPtr::IndexOfInst(twobyte staff) const {
    const twobyte count = Count();
    for (twobyte index = 0; index < count; ++index) {
        if (Entry(index).staff == staff) return index;
    }
    return -1;
}

tbool CfgDataPtr::PopulateFromRegion(const EREGION& region) {
    const twobyte first = region.start.slot;
    const twobyte last = region.end.slot;
    // Both ends count: slots 3 to 7 give 5. An end of 0 or one before the start gives an empty
    // list, which still succeeds.
    const twobyte slots = (last > 0 && last >= first) ? static_cast<twobyte>(last - first + 1) : 0;
    Reallocate(slots);
    // Compared with the bounded count, so a region above the limit is cut to 2642 staves and not
    // reported as a failure.
    if (!m_data || Count() != BoundedCount(slots)) {
        TaviAppError("tbool CfgDataPtr::PopulateFromRegion(const EREGION &)",
                     "No memory could be allocated for the current set of visible staves.")
            .Raise();
        Tavi::HandleException();
        return 0;
    }
    const utwobyte list = region.start.iuList;
    for (twobyte index = 0; index < Count(); ++index) {
        const TaviInstrumentUsed used(list, static_cast<twobyte>(first + index), 1);
        // The first entry takes its distance from slot 1 of the list, whatever slot the region
        // starts at. With a start at slot 5, entry 0 pairs the staff of slot 5 with the offset of
        // slot 1, and entry 1 uses slot 6 for both.
        const twobyte slotForOffset = index == 0 ? 1 : static_cast<twobyte>(first + index);
        const TaviInstrumentUsed offsetSource(list, slotForOffset, 1);
        if (Tavi::ErrorPending()) return 0;
        SetEntry(index, used.Staff(), static_cast<twobyte>(offsetSource.RelativeOffset()));
        // Checked again because the two reads in the call above come after the first test. Entries
        // not reached yet stay zero.
        if (Tavi::ErrorPending()) return 0;
    }
    return 1;
}
