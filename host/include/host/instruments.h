// Records of instruments beside the staff record: the fret instrument of a tab staff and the
// shape-note records of staves and staff styles. The framework copies, compares and serializes
// them as whole records; their fields are the host's. Packed to 2 bytes.
#pragma once

#include <cstdint>

#pragma pack(push, 2)

// 'O\x15fI' {fret instrument id, inci 0}: a tab staff's instrument (strings, frets, tuning),
// 252 bytes.
struct EDTFretInstrument25_3 {
    uint8_t data[252];
};

// 'otfI' {fret instrument id, inci}: records kept beside each fret instrument; read only to step
// from one instrument id to the next. 12 bytes.
struct EDTFretInstrumentInci {
    uint8_t data[12];
};

// 'D\x15HI' {staff, notated value 0-3} (a staff style's 'D\x15HY'): the noteheads of a custom
// shape-note staff for double whole, whole, half and quarter notes, 410 bytes.
struct EDTShapeNotes2012 {
    uint8_t data[410];
};

// 'dtHY' {staff style, 4}: the shape-note attributes of a staff style, 12 bytes.
struct EDTShapeNoteAttributes {
    uint8_t data[12];
};

#pragma pack(pop)

static_assert(sizeof(EDTFretInstrument25_3) == 252);
static_assert(sizeof(EDTFretInstrumentInci) == 12);
static_assert(sizeof(EDTShapeNotes2012) == 410);
static_assert(sizeof(EDTShapeNoteAttributes) == 12);
