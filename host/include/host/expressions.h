// Expression definitions, marking categories and metatools.
//
// A text expression definition ('SODT', variable length) is a 34-byte fixed part followed by its
// description (UTF-16, terminated); the fixed part alone is also reachable as 'O\x03DT'. A shape
// expression definition is 'O\x03DO'. Both name their marking category in the low 14 bits of the
// category word. A marking category is read as 'SOMC' (296 bytes), which the host composes from
// the raw category 'O\x03MC' (36 bytes) and its name record 'otmn' (a UTF-16 string record); the
// framework writes those two and only reads 'SOMC'. A metatool ('ot&d', 'ot&f', 'ot&h' ...) binds
// one key (its record number) to what the key places.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'SODT' / 'O\x03DT': the fixed part of a text expression definition.
struct EDTTextExpression2012 {
    uint16_t textBlock; // +0: number of the text block ('SOTX', raw text 'txxp'); 0 = none
    int16_t rehearsal;  // +2: 6 for the rehearsal-mark kinds of marker bits
    int16_t value;      // +4: used when kExprValueInUse is set
    int16_t word6;      // +6: the host's own
    int16_t word8;      // +8: the host's own
    uint16_t flags;     // +10: kExpr... bits
    int16_t hAlign;     // +12: horizontal alignment point (3, or above 8: placed at an EDU position)
    int16_t hJustify;   // +14: 1 centred, 2 right, other values left
    int16_t position16; // +16: positioning word set from the category
    int16_t word18;     // +18: the host's own
    int16_t word20;     // +20: the host's own
    int16_t word22;     // +22: the host's own
    int16_t position24; // +24: positioning word set from the category (2 in a new definition)
    uint16_t category;  // +26: low 14 bits the marking category id; kExprUsesCat... bits
    int16_t word28;     // +28: the host's own
    int16_t position30; // +30: positioning word set from the category
    int16_t position32; // +32: positioning word set from the category
};

// 'O\x03DO': a shape expression definition.
struct CurrentEDTShapeExpression {
    uint16_t shape;    // +0: number of the shape ('SOSD'); 0 = none
    int16_t word2;     // +2: the host's own
    int16_t value;     // +4: used when kExprValueInUse is set
    int16_t word6;     // +6: compared in strict comparison
    int16_t word8;     // +8: compared in strict comparison
    uint16_t flags;    // +10: kExpr... bits
    int16_t hAlign;    // +12: horizontal alignment point, as for text
    int16_t words[6];  // +14 .. +25: the host's own
    uint16_t category; // +26: as EDTTextExpression2012::category
    int16_t tail[3];   // +28 .. +33: the host's own
};

// The enclosure of a text expression ('O\x02De', same number as the definition); copied and
// compared whole.
struct EDTEnclosure25_4 {
    uint8_t bytes[24];
};

// One metatool record: the first word is what the key applies (definition number, clef index,
// shape kind ...), the second a kind word for the metatools that have one.
struct EDTMetatoolStandard {
    int16_t value;    // +0: definition number / clef index / style id
    int16_t kind;     // +2: expression metatools: non-zero text expression, 0 shape expression
    int16_t words[4]; // +4 .. +11: the host's own
};

// A font as a category keeps it: number, size, effects.
struct EMarkingFont {
    uint16_t font;    // +0: font number of the document
    int16_t size;     // +2: points
    uint16_t effects; // +4: as ETextStyle::effects
};

// 'SOMC': a marking category as the host composes it (read only).
struct EDTMarkingCategory2012 {
    int16_t word0;           // +0: the host's own
    uint16_t name[128];      // +2: UTF-16, terminated (a document's name may lack the terminator)
    int16_t type;            // +258: category type (6 rehearsal marks; default categories: id = type)
    EMarkingFont textFont;   // +260
    EMarkingFont musicFont;  // +266
    EMarkingFont numberFont; // +272
    int16_t positioning[6];  // +278: copied to a text definition's words 14, 12, 16, 24, 32, 30
    int16_t word290;         // +290: the host's own
    uint16_t staffList;      // +292: staff list number used by the category's expressions
    uint16_t flags;          // +294: kCat... bits
};

// 'O\x03MC': the stored category (same number as its 'SOMC' view).
struct EDTMarkingCategoryRaw {
    int16_t type;            // +0
    EMarkingFont textFont;   // +2
    EMarkingFont musicFont;  // +8
    EMarkingFont numberFont; // +14
    int16_t positioning[6];  // +20
    uint16_t flags;          // +32
    uint16_t staffList;      // +34
};

#pragma pack(pop)

static_assert(sizeof(EDTTextExpression2012) == 34);
static_assert(offsetof(EDTTextExpression2012, value) == 4);
static_assert(offsetof(EDTTextExpression2012, flags) == 10);
static_assert(offsetof(EDTTextExpression2012, hAlign) == 12);
static_assert(offsetof(EDTTextExpression2012, hJustify) == 14);
static_assert(offsetof(EDTTextExpression2012, position16) == 16);
static_assert(offsetof(EDTTextExpression2012, position24) == 24);
static_assert(offsetof(EDTTextExpression2012, category) == 26);
static_assert(offsetof(EDTTextExpression2012, position30) == 30);
static_assert(offsetof(EDTTextExpression2012, position32) == 32);
static_assert(sizeof(CurrentEDTShapeExpression) == 34);
static_assert(offsetof(CurrentEDTShapeExpression, value) == 4);
static_assert(offsetof(CurrentEDTShapeExpression, word6) == 6);
static_assert(offsetof(CurrentEDTShapeExpression, word8) == 8);
static_assert(offsetof(CurrentEDTShapeExpression, flags) == 10);
static_assert(offsetof(CurrentEDTShapeExpression, hAlign) == 12);
static_assert(offsetof(CurrentEDTShapeExpression, category) == 26);
static_assert(sizeof(EDTEnclosure25_4) == 24);
static_assert(sizeof(EDTMetatoolStandard) == 12);
static_assert(offsetof(EDTMetatoolStandard, kind) == 2);
static_assert(sizeof(EDTMarkingCategory2012) == 296);
static_assert(offsetof(EDTMarkingCategory2012, name) == 2);
static_assert(offsetof(EDTMarkingCategory2012, type) == 258);
static_assert(offsetof(EDTMarkingCategory2012, textFont) == 260);
static_assert(offsetof(EDTMarkingCategory2012, musicFont) == 266);
static_assert(offsetof(EDTMarkingCategory2012, numberFont) == 272);
static_assert(offsetof(EDTMarkingCategory2012, positioning) == 278);
static_assert(offsetof(EDTMarkingCategory2012, staffList) == 292);
static_assert(offsetof(EDTMarkingCategory2012, flags) == 294);
static_assert(sizeof(EDTMarkingCategoryRaw) == 36);
static_assert(offsetof(EDTMarkingCategoryRaw, textFont) == 2);
static_assert(offsetof(EDTMarkingCategoryRaw, musicFont) == 8);
static_assert(offsetof(EDTMarkingCategoryRaw, numberFont) == 14);
static_assert(offsetof(EDTMarkingCategoryRaw, positioning) == 20);
static_assert(offsetof(EDTMarkingCategoryRaw, flags) == 32);
static_assert(offsetof(EDTMarkingCategoryRaw, staffList) == 34);

// Bits of the flags word of both definition kinds.
constexpr uint16_t kExprHasEnclosure = 0x0800;  // text: an 'O\x02De' record; shape: new or copied definition
constexpr uint16_t kExprValueInUse = 0x2000;    // the value word is in use
constexpr uint16_t kExprCachedByScore = 0x0400; // text: a flag score expressions cache
constexpr uint16_t kShapeExprCachedByScore = 0x4000;
// The category word.
constexpr uint16_t kExprCategoryMask = 0x3FFF;
constexpr uint16_t kExprUsesCatFonts = 0x8000;
constexpr uint16_t kExprUsesCatPositioning = 0x4000;
// Bits of the category flags.
constexpr uint16_t kCatFontsApply = 0x0007;
constexpr uint16_t kCatPositioningApplies = 0x0008;
constexpr uint16_t kCatUsesStaffList = 0x0010;
constexpr uint16_t kCatCreated = 0x0080; // set on every category the framework creates
// Category type of rehearsal marks.
constexpr int16_t kCatTypeRehearsalMarks = 6;
