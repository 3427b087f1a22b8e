// Smart shapes: the shape record ('O\x08Sx', keyed by the shape number), the centre-shape records
// that hold the offsets of a shape's pieces on middle systems ('D\x03Cx', keyed {shape, centre}),
// the measure records that list a shape in each measure it touches ('otMx', {measure, inci}) and
// the entry marks of shapes anchored to entries ('edEx', entry details). Packed to 2 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// One end of a smart shape, 30 bytes.
struct ESmartShapeEndpoint {
    int16_t staff;   // +0: staff (instrument id)
    int16_t measure; // +2
    uint32_t value;  // +4: EDU position in the measure (measure-attached) or the entry number
    int16_t x;       // +8: horizontal offset, EVPU
    int16_t y;       // +10: vertical offset, EVPU
    uint16_t flags;  // +12: kSmartShapeEnd... bits; the low bits hold the connection context
    int16_t reserved14[5];
    int16_t contX;      // +24: continuation X, EVPU (left block: where the first-system piece ends)
    int16_t contY;      // +26: continuation Y, EVPU, from the piece's other end
    uint16_t contFlags; // +28: 0 = not set; else a continuation direction flag | kSmartShapeEndOffsetsActive
};

// 92 bytes.
struct EDTSmartShape {
    int16_t shapeType;         // +0: 0-42 (slurs, hairpins, lines, trills, octave shapes ...)
    uint32_t flags;            // +2: kSmartShape... bits
    ESmartShapeEndpoint left;  // +6
    ESmartShapeEndpoint right; // +36
    int16_t reserved66[5];     // +66
    int16_t leftNoteID;        // +76: 0 = the entry as a whole
    int16_t rightNoteID;       // +78
    int16_t lineID;            // +80: custom line number (type 29, or any type when non-zero)
    int16_t reserved82[5];     // +82
};

// 30 bytes: one middle-system piece of a shape.
struct EDTCenterShape {
    int16_t leftX;       // +0, EVPU
    int16_t leftY;       // +2, EVPU
    uint16_t leftFlags;  // +4: 0 = the left side is not set; else direction flag | 0x4000
    int16_t rightX;      // +6
    int16_t rightY;      // +8
    uint16_t rightFlags; // +10: as leftFlags
    int16_t reserved12[9];
};

// 12 bytes: a shape listed in a measure.
struct EDTSmartShapeMeas {
    int16_t shapeID;  // +0
    int16_t centerID; // +2: the centre shape of a measure strictly inside the shape; 0 = none
    int16_t reserved4[4];
};

// 10 bytes: the mark of a shape on an entry it is anchored to.
struct EDTSmartShapeEntMark {
    int16_t shapeID; // +0
    int16_t reserved2[4];
};

#pragma pack(pop)

static_assert(sizeof(ESmartShapeEndpoint) == 30);
static_assert(offsetof(ESmartShapeEndpoint, value) == 4);
static_assert(offsetof(ESmartShapeEndpoint, x) == 8);
static_assert(offsetof(ESmartShapeEndpoint, y) == 10);
static_assert(offsetof(ESmartShapeEndpoint, flags) == 12);
static_assert(offsetof(ESmartShapeEndpoint, contX) == 24);
static_assert(offsetof(ESmartShapeEndpoint, contY) == 26);
static_assert(offsetof(ESmartShapeEndpoint, contFlags) == 28);
static_assert(sizeof(EDTSmartShape) == 92);
static_assert(offsetof(EDTSmartShape, flags) == 2);
static_assert(offsetof(EDTSmartShape, left) == 6);
static_assert(offsetof(EDTSmartShape, right) == 36);
static_assert(offsetof(EDTSmartShape, leftNoteID) == 76);
static_assert(offsetof(EDTSmartShape, rightNoteID) == 78);
static_assert(offsetof(EDTSmartShape, lineID) == 80);
static_assert(sizeof(EDTCenterShape) == 30);
static_assert(offsetof(EDTCenterShape, rightX) == 6);
static_assert(offsetof(EDTCenterShape, rightFlags) == 10);
static_assert(sizeof(EDTSmartShapeMeas) == 12);
static_assert(offsetof(EDTSmartShapeMeas, centerID) == 2);
static_assert(sizeof(EDTSmartShapeEntMark) == 10);

// EDTSmartShape::flags.
constexpr uint32_t kSmartShapeEntryAttached = 0x40000000;  // the ends are entries
constexpr uint32_t kSmartShapeEntryAttached2 = 0x10000000; // a second kind of entry attachment
constexpr uint32_t kSmartShapeFixedSlope = 0x00000400;     // the slope may not change
constexpr uint32_t kSmartShapeNewSlurFlags = 0x20008201;   // a slur made from scratch

// ESmartShapeEndpoint::flags.
constexpr uint16_t kSmartShapeEndOffsetsActive = 0x4000;

// Shape types the system tells apart.
constexpr int16_t kSmartShapeOctaveDown = 4;      // 8vb
constexpr int16_t kSmartShapeOctaveUp = 5;        // 8va
constexpr int16_t kSmartShapeTwoOctavesDown = 20; // 15mb
constexpr int16_t kSmartShapeTwoOctavesUp = 21;   // 15ma
constexpr int16_t kSmartShapeCustomLine = 29;     // drawn in the style of a custom line definition
constexpr int16_t kSmartShapeEntryOnly38 = 38;    // anchored to entries, never flipped
constexpr int16_t kSmartShapeEntryOnly39 = 39;
constexpr int16_t kSmartShapeLastType = 42;

#pragma pack(push, 2)

// 70 bytes: the style of a custom smart line ('SOls', keyed by its number), which shapes of type
// 29 (and other line shapes that name one) are drawn in.
struct EDTCustomLineDefinition2012 {
    int16_t lineStyle;      // +0: 0, 1 or 2 (2 draws a font character)
    uint8_t styleData[14];  // +2: the style's own data
    int16_t startKind;      // +16: start decoration (2 = a shape)
    int16_t endKind;        // +18: end decoration (2 = a shape)
    uint32_t startShape;    // +20: shape number when startKind is 2
    uint32_t endShape;      // +24: shape number when endKind is 2
    int16_t lineFlags;      // +28: kCustomLine... bits
    int16_t texts[5];       // +30: numbers of five raw texts ('txss')
    uint8_t reserved40[30]; // +40: further settings
};

#pragma pack(pop)

static_assert(sizeof(EDTCustomLineDefinition2012) == 70);
static_assert(offsetof(EDTCustomLineDefinition2012, startKind) == 16);
static_assert(offsetof(EDTCustomLineDefinition2012, startShape) == 20);
static_assert(offsetof(EDTCustomLineDefinition2012, lineFlags) == 28);
static_assert(offsetof(EDTCustomLineDefinition2012, texts) == 30);

// EDTCustomLineDefinition2012::lineFlags.
constexpr int16_t kCustomLineFixedSlope = 0x0001; // shapes drawn in this line may not change slope

// EDTCustomLineDefinition2012::lineStyle and the style data bytes each style uses (from +2).
constexpr int16_t kCustomLineStyleSolid = 0;
constexpr int16_t kCustomLineStyleDashed = 1;
constexpr int16_t kCustomLineStyleCharacter = 2; // a font character: the font number is at +6
constexpr size_t kCustomLineFontByte = 4;        // index of the font number (u16) in styleData
// EDTCustomLineDefinition2012::startKind / endKind: the end is decorated with a shape.
constexpr int16_t kCustomLineEndShape = 2;

// Smart-shape metatools ('ot&h', EDTMetatoolStandard): the word at +0 is the shape kind the key
// places, the word at +2 a custom line number for the line kinds below.
constexpr int16_t kMetatoolCustomLineKinds[] = {15, 16, 18, 19};
