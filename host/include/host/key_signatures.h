// Records of nonstandard key signatures besides the key format and the step map (records_score.h):
// the key attributes, the accidental symbol lists that several keys may share and the clef
// placement tables. All of them are keyed by the key mode (the format number of the key word),
// except the symbol lists, which have numbers of their own. The host reads them in place, so the
// layouts are fixed byte for byte (packed to 2 bytes); the words marked "the host's own" are moved
// between documents as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'otKA' {key mode, inci 0}: the attributes of one nonstandard key, 12 bytes.
struct EDTKeyAttributes {
    int16_t attributes0;  // +0: the host's own
    int16_t attributes2;  // +2: the host's own
    uint16_t fontID;      // +4: font of the key's accidental symbols; 0 = none
    int16_t attributes6;  // +6: the host's own
    uint16_t symbolList;  // +8: number of the 'dtKS' symbol list; 0 = none
    int16_t attributes10; // +10: the host's own
};

// One element of an accidental symbol list ('dtKS' {list number, cmper2, inci}, a chunked array
// of 12-byte chunks): ten bytes of the host's own and, in bytes 10-11, the second key word of the
// record that holds the element (the chunked store moves it into and out of the key).
struct EDTKeyAcciSymbol {
    int16_t symbol[5];  // +0: the host's own
    uint16_t recordKey; // +10: cmper2 of the holding record
};

// One element of a clef placement table ('dtCp' / 'dtCn' {key mode, cmper2, inci}, a chunked
// array of 12-byte chunks), laid out like EDTKeyAcciSymbol.
struct EClefPlacement {
    int16_t placement[5]; // +0: the host's own
    uint16_t recordKey;   // +10: cmper2 of the holding record
};

#pragma pack(pop)

static_assert(sizeof(EDTKeyAttributes) == 12);
static_assert(offsetof(EDTKeyAttributes, fontID) == 4);
static_assert(offsetof(EDTKeyAttributes, symbolList) == 8);
static_assert(offsetof(EDTKeyAttributes, attributes10) == 10);
static_assert(sizeof(EDTKeyAcciSymbol) == 12);
static_assert(offsetof(EDTKeyAcciSymbol, recordKey) == 10);
static_assert(sizeof(EClefPlacement) == 12);
static_assert(offsetof(EClefPlacement, recordKey) == 10);
