// Text blocks attached to one staff in one measure: the record the host keeps for each, read in
// place, so its layout is fixed byte for byte (packed to 2 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'dtmt' {staff, measure, inci}: one measure text, 12 bytes. Only the text block number is read
// here; the rest is the host's own and copied whole with the record.
struct EDTMeasureText {
    uint16_t textBlock;    // +0: the text block ('SOTX' number); 0 = none
    uint16_t reserved2[5]; // +2: the host's own (placement and display words), copied unchanged
};

#pragma pack(pop)

static_assert(sizeof(EDTMeasureText) == 12);
static_assert(offsetof(EDTMeasureText, textBlock) == 0);
