// DocStore: a staff set's definition kept in the document, one record per part and slot, so that
// each part recalls its own sets.
#pragma once

#include "HolmarConfig.h"

#include <string>

class Tavi;

#pragma pack(push, 2)

// The document record: the recall values and the set's name (UTF-8, terminated).
struct HolmarDocRecord {
    int16_t nameOffset; // +0: kNameOffset
    int16_t applyPctg;  // +2
    int16_t pctgChoice; // +4
    int16_t staves;     // +6
    int16_t customZoom; // +8
    uint8_t reserved[4];
    char name[512]; // +14

    static constexpr int16_t kNameOffset = 14;
    static constexpr size_t kMaxNameBytes = 511;
};

#pragma pack(pop)

static_assert(sizeof(HolmarDocRecord) == 526);
static_assert(offsetof(HolmarDocRecord, customZoom) == 8);
static_assert(offsetof(HolmarDocRecord, name) == 14);

struct DocStore {
    static constexpr twobyte kSettingID = 20700;

    static ufourbyte Key(twobyte slot, twobyte part);
    // Bytes read of the record of slot and part; when found, its values and name replace those of
    // record. 0 when there is none (record unchanged).
    static unsigned long GetFromDoc(twobyte slot, twobyte part, HolmarConfig& record);
    // Stores the record's values and name (cut to whole characters within 511 bytes) for slot and
    // part. False when the record could not be stored.
    static tbool PutToDoc(Tavi* plugIn, twobyte slot, twobyte part, const HolmarConfig& record);
    // What a slot's menu item and popup entry add to their text: " - " and the stored set's name,
    // "*" for a stored set without a name, nothing when the document keeps no set for slot and part.
    static std::u16string NameSuffix(twobyte slot, twobyte part);
};
