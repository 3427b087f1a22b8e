// Beam records attached to entries (entry details, keyed {entry number, incidence}): the beam
// alterations of the primary and the secondary beams ('E\x02BH' / 'E\x02BL' stem up / down, the
// secondary tags 0x2000 higher), the beam extension of a group's first entry ('edUE' / 'edDE')
// and the direction of a beam stub ('edub'). Packed to 2 bytes: read and write fields by value.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// A beam alteration, 20 bytes (the host composes it of two halves; the framework treats it whole).
struct EDTBeamAltRecord {
    int16_t leftHAdjust;   // +0: horizontal adjustment of the left end, EVPU
    int16_t leftVAdjust;   // +2: vertical adjustment of the left end, EVPU
    int16_t rightHAdjust;  // +4: horizontal adjustment of the right end, EVPU
    int16_t rightVAdjust;  // +6: vertical adjustment of the right end relative to the left end's, EVPU
    int16_t secondaryDura; // +8: 0 primary beam; for beam level n the EDU value 1024 >> n
    uint16_t beamStyle;    // +10: the document's beam style the record was made for
    int16_t width;         // +12: EFIX at the staff's reduced size; kBeamAltDefaultWidth = document default
    int16_t reserved14;    // +14: the host's own, copied unchanged
    uint32_t reserved16;   // +16: the host's own, copied unchanged
};

// A beam extension of a group's first entry, 10 bytes.
struct EDTBeamExtension {
    int16_t leftExtension;  // +0: EVPU; negative = outward (to the left)
    int16_t rightExtension; // +2: EVPU; positive = outward (to the right)
    uint8_t reserved4[4];   // +4: the host's own, copied unchanged
    uint16_t flags;         // +8: kBeamExtension... bits
};

// The direction of a beam stub, 10 bytes, copied whole.
struct BEAMSTUB {
    int16_t values[5];
};

#pragma pack(pop)

static_assert(sizeof(EDTBeamAltRecord) == 20);
static_assert(offsetof(EDTBeamAltRecord, leftVAdjust) == 2);
static_assert(offsetof(EDTBeamAltRecord, rightVAdjust) == 6);
static_assert(offsetof(EDTBeamAltRecord, secondaryDura) == 8);
static_assert(offsetof(EDTBeamAltRecord, beamStyle) == 10);
static_assert(offsetof(EDTBeamAltRecord, width) == 12);
static_assert(offsetof(EDTBeamAltRecord, reserved16) == 16);
static_assert(sizeof(EDTBeamExtension) == 10);
static_assert(offsetof(EDTBeamExtension, rightExtension) == 2);
static_assert(offsetof(EDTBeamExtension, flags) == 8);
static_assert(sizeof(BEAMSTUB) == 10);

// EDTBeamAltRecord::width of a record that keeps the document's default width.
constexpr int16_t kBeamAltDefaultWidth = -1;
// The beam style of flat beams (beam options page).
constexpr uint16_t kBeamStyleFlat = 1;
// EDTBeamExtension::flags: the extension is in force; below it, from 0x0200 downward, one bit per
// beam level (the primary beam first) that the extension breaks.
constexpr uint16_t kBeamExtensionActive = 0x0800;
constexpr uint16_t kBeamExtensionFirstLevel = 0x0200;
// EXENTRY::flags2: the entry's beam is drawn flat.
constexpr uint16_t kEntry2FlatBeam = 0x0200;
// Added to a primary alteration's tag to give the secondary one's.
constexpr uint32_t kSecondaryBeamAltTagOffset = 0x2000;
