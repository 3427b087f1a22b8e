// Shapes drawn with the host's shape designer ('SOSD', keyed by the shape number): a variable-
// length record that starts with a fixed header and holds an instruction list and a path-data
// list at the byte offsets the header gives. Packed to 2 bytes; offsets from the record's start.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// The header of a shape record, 132 bytes (the least the host allocates for one).
struct EDTShape2014b {
    int16_t reserved0;         // +0: the host's own, not part of the drawing
    uint8_t header2[112];      // +2: settings of the shape as a whole
    int16_t marker114;         // +114: only whether it is 0 counts
    int32_t instructionOffset; // +116: byte offset of the instruction list
    int32_t pathDataOffset;    // +120: byte offset of the path data list (the instructions end there)
    int32_t instructionCount;  // +124
    int32_t pathDataCount;     // +128: path data items run to the end of the record
};

// The raw shape record 'otSD' the host keeps beside each shape, keyed by the shape number. Only
// its first two words are read: both 0 for an empty shape.
struct EDTRawShape {
    int16_t word0; // +0
    int16_t word2; // +2
};

// The fields of one instruction and of one path-data item that make up the drawing.
struct EShapeInstructionFields {
    static constexpr size_t kOpcode = 0;   // u16
    static constexpr size_t kKind = 3;     // byte
    static constexpr size_t kArgument = 4; // u16
    static constexpr size_t kMinimumSize = 6;
};
struct EShapePathDataFields {
    static constexpr size_t kValue = 0;   // double
    static constexpr size_t kInteger = 8; // i32
    static constexpr size_t kMarker = 12; // i16, only whether it is 0 counts (items longer than 12 bytes)
    static constexpr size_t kMinimumSize = 12;
};

#pragma pack(pop)

static_assert(sizeof(EDTShape2014b) == 132);
static_assert(sizeof(EDTRawShape) == 4);
static_assert(offsetof(EDTRawShape, word2) == 2);
static_assert(offsetof(EDTShape2014b, marker114) == 114);
static_assert(offsetof(EDTShape2014b, instructionOffset) == 116);
static_assert(offsetof(EDTShape2014b, pathDataOffset) == 120);
static_assert(offsetof(EDTShape2014b, instructionCount) == 124);
static_assert(offsetof(EDTShape2014b, pathDataCount) == 128);
