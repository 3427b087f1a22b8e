// HolmarConfig: the stored definition of one staff set (name, recall options and the staves with
// their vertical distances), and CfgDataPtr, the owning buffer that holds one such record with its
// entries behind the header. Records are little-endian, 2-byte packed.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct EREGION;

#pragma pack(push, 2)

// One staff of a set: the staff and its distance (EVPU) from the staff before it.
struct HolmarStaffEntry {
    int16_t staff;
    int16_t distance;
    uint8_t reserved[8];
};

struct HolmarConfig {
    int16_t totalSize;    // +0: header and entries
    int16_t headerSize;   // +2: kHeaderSize
    uint32_t hostVersion; // +4: host version when the record was made
    eUniChar16 name[512]; // +8: name of the set, terminated
    int16_t slot;         // +1032: staff-set slot 1-8
    int16_t applyPctg;    // +1034: apply the view percentage
    int16_t pctgChoice;   // +1036: view percentage choice 1-3 (18 when none)
    int16_t staves;       // +1038: kStavesWithEntries, kStavesSelected or kStavesStored
    int16_t namedMajor;   // +1040: 6 once the menu items were named by this version
    int16_t namedMinor;   // +1042: 10 (with +1040)
    int16_t hideNames;    // +1044: do not show set names in the menu items
    int16_t customZoom;   // +1046: custom zoom percentage, 0 none
    uint8_t reserved[10]; // +1048: zero
    int16_t count;        // +1058: staff count (negative counts as 0)
    int16_t entrySize;    // +1060: sizeof(HolmarStaffEntry)

    static constexpr int16_t kHeaderSize = 1062;
    static constexpr int16_t kStavesWithEntries = 1;
    static constexpr int16_t kStavesSelected = 2;
    static constexpr int16_t kStavesStored = 3;
    static constexpr int16_t kNoPctgChoice = 18;
};

// The older layout: a 64-unit name and the four recall values only.
struct HolmarConfig_V350 {
    int16_t totalSize;    // +0
    int16_t headerSize;   // +2: kHeaderSize
    uint32_t hostVersion; // +4
    eUniChar16 name[64];  // +8: terminated
    int16_t slot;         // +136
    int16_t applyPctg;    // +138
    int16_t pctgChoice;   // +140
    int16_t staves;       // +142
    uint8_t reserved[18]; // +144
    int16_t count;        // +162
    int16_t entrySize;    // +164

    static constexpr int16_t kHeaderSize = 166;
};

#pragma pack(pop)

static_assert(sizeof(HolmarStaffEntry) == 12);
static_assert(sizeof(HolmarConfig) == 1062);
static_assert(offsetof(HolmarConfig, hostVersion) == 4);
static_assert(offsetof(HolmarConfig, name) == 8);
static_assert(offsetof(HolmarConfig, slot) == 1032);
static_assert(offsetof(HolmarConfig, applyPctg) == 1034);
static_assert(offsetof(HolmarConfig, pctgChoice) == 1036);
static_assert(offsetof(HolmarConfig, staves) == 1038);
static_assert(offsetof(HolmarConfig, namedMajor) == 1040);
static_assert(offsetof(HolmarConfig, hideNames) == 1044);
static_assert(offsetof(HolmarConfig, customZoom) == 1046);
static_assert(offsetof(HolmarConfig, count) == 1058);
static_assert(offsetof(HolmarConfig, entrySize) == 1060);
static_assert(sizeof(HolmarConfig_V350) == 166);
static_assert(offsetof(HolmarConfig_V350, slot) == 136);
static_assert(offsetof(HolmarConfig_V350, staves) == 142);
static_assert(offsetof(HolmarConfig_V350, count) == 162);
static_assert(offsetof(HolmarConfig_V350, entrySize) == 164);

// Owning buffer of one HolmarConfig and its entries (deep copy); empty: no buffer, length 0.
class CfgDataPtr {
public:
    // Most staves a record holds: its total size must stay within its 16-bit size field.
    static constexpr twobyte kMaxStaves = (0x7FFF - HolmarConfig::kHeaderSize) / sizeof(HolmarStaffEntry);

    CfgDataPtr() = default;
    // A zeroed record for count staves (bit 0x8000 set: none; above kMaxStaves: kMaxStaves) with
    // its sizes, the current host version, entry size and count filled in.
    explicit CfgDataPtr(twobyte count);
    CfgDataPtr(const CfgDataPtr& other);
    CfgDataPtr& operator=(const CfgDataPtr& other);
    CfgDataPtr(CfgDataPtr&&) noexcept = default;
    CfgDataPtr& operator=(CfgDataPtr&&) noexcept = default;

    // Adopts length raw bytes (a stored record; they may lie in this buffer); nothing when length
    // is 0.
    void Assign(const void* bytes, size_t length);
    // A record for count staves that keeps the old header (when there was one); entries zero.
    void Reallocate(twobyte count);
    // Brings the record to the current layout: the older layout is converted, a header of any
    // other size gives an empty record; the name of a current record is cut to end in its field.
    void Upgrade();
    // The staff count the record's header claims, in the layout its header size names (the older
    // layout included); 0 for a header of any other size.
    twobyte StoredCount() const;
    // Index of the entry of staff; -1 when none.
    twobyte IndexOfInst(twobyte staff) const;
    // One entry per slot of the region's list; false when an error is pending.
    tbool PopulateFromRegion(const EREGION& region);

    // Entries the buffer really holds: the stored count, bounded by the bytes present.
    twobyte Count() const;
    HolmarStaffEntry Entry(twobyte index) const;
    void SetEntry(twobyte index, twobyte staff, twobyte distance);

    HolmarConfig* Config() { return reinterpret_cast<HolmarConfig*>(m_data.get()); }
    const HolmarConfig* Config() const { return reinterpret_cast<const HolmarConfig*>(m_data.get()); }
    uint8_t* Data() { return m_data.get(); }
    size_t Length() const { return m_length; }

private:
    void ConvertFromV350();
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_length = 0;
};
