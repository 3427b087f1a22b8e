// The field tables of the readable texts, expressions, measure numbers, lyrics and layout records
// (RecordKinds.h).
#include "RecordKinds.h"

#include "host/expressions.h"
#include "host/layout.h"
#include "host/lyrics.h"
#include "host/measure_numbers.h"
#include "host/score_expressions.h"
#include "host/tags.h"
#include "host/text.h"

namespace simhost {

namespace {

// A raw text has no fixed part: its kinds give a size of 0 and name everything in the record as
// the tail "text". The element type and the length 0 have to be spelled out, because std::array
// cannot deduce them from an empty list.
constexpr std::array<FieldInfo, 0> kRawTextFields{};

// The array takes its length from the list, so a new field needs no count adjusted. Entries follow
// the order of the struct, as RecordKind::fields expects. The kind textBlocks names no tail, so
// these fields are the whole record.
constexpr std::array kTextBlockFields = {
    FIELD(EDTTextBlock25_4, rawTextNumber),  FIELD(EDTTextBlock25_4, layout2),      FIELD(EDTTextBlock25_4, layout4),
    FIELD(EDTTextBlock25_4, enclosureShape), FIELD(EDTTextBlock25_4, layout8),      FIELD(EDTTextBlock25_4, layout10),
    FIELD(EDTTextBlock25_4, layout12),       FIELD(EDTTextBlock25_4, flags),        FIELD(EDTTextBlock25_4, layout16),
    FIELD(EDTTextBlock25_4, layout18),       FIELD(EDTTextBlock25_4, layout20),     FIELD(EDTTextBlock25_4, layout22),
    FIELD(EDTTextBlock25_4, textKind),       FIELD(EDTTextBlock25_4, guardedValue),
};
// Checked while compiling, against the same sizeof that the kind in kKinds gives as its size. A
// table that no longer fits its struct stops the build here instead of misplacing values in a
// score file.
static_assert(CoversExactly(kTextBlockFields, sizeof(EDTTextBlock25_4)));

using TextDef = EDTTextExpression2012;
// These fields end where the description begins: the kind names "description" as its tail, so a
// stored definition has sizeof(TextDef) bytes followed by a terminated text.
constexpr std::array kTextDefinitionFields = {
    FIELD(TextDef, textBlock),  FIELD(TextDef, rehearsal), FIELD(TextDef, value),  FIELD(TextDef, word6),
    FIELD(TextDef, word8),      FIELD(TextDef, flags),     FIELD(TextDef, hAlign), FIELD(TextDef, hJustify),
    FIELD(TextDef, position16), FIELD(TextDef, word18),    FIELD(TextDef, word20), FIELD(TextDef, word22),
    FIELD(TextDef, position24), FIELD(TextDef, category),  FIELD(TextDef, word28), FIELD(TextDef, position30),
    FIELD(TextDef, position32),
};
// Only the fixed part is measured; the description differs in length from record to record and has
// no place in the table.
static_assert(CoversExactly(kTextDefinitionFields, sizeof(TextDef)));

using ShapeDef = CurrentEDTShapeExpression;
// The field called tail belongs to the struct and counts in its fixed size. It is not
// RecordKind::tail, which stays null for this kind, so no text follows a shape definition as one
// does a text definition.
constexpr std::array kShapeDefinitionFields = {
    FIELD(ShapeDef, shape),    FIELD(ShapeDef, word2), FIELD(ShapeDef, value),  FIELD(ShapeDef, word6),
    FIELD(ShapeDef, word8),    FIELD(ShapeDef, flags), FIELD(ShapeDef, hAlign), FIELD(ShapeDef, words),
    FIELD(ShapeDef, category), FIELD(ShapeDef, tail),
};
static_assert(CoversExactly(kShapeDefinitionFields, sizeof(ShapeDef)));

// One field stands for the whole struct, so the record goes through the score file as undivided
// bytes. To give a part of it a name of its own, the field has to be split and the pieces must
// still add up to the struct.
constexpr std::array kEnclosureFields = {FIELD(EDTEnclosure25_4, bytes)};
static_assert(CoversExactly(kEnclosureFields, sizeof(EDTEnclosure25_4)));

using Assign = MyExpressionAssign;
// The cached fields are listed like the others, because the record is stored at the full
// sizeof(Assign) and leaving them out would leave bytes of it without a field. The measure of an
// assignment is not among the fields: it is in the key, as "measure" and "inci".
constexpr std::array kExpressionFields = {
    FIELD(Assign, expressionID),    FIELD(Assign, eduPosLow),      FIELD(Assign, horzOffset),
    FIELD(Assign, placement),       FIELD(Assign, staff),          FIELD(Assign, assignFlags),
    FIELD(Assign, linkGroup),       FIELD(Assign, staffList),      FIELD(Assign, eduPosHigh),
    FIELD(Assign, graceIndex),      FIELD(Assign, reserved20),     FIELD(Assign, cachedEduPos),
    FIELD(Assign, cachedNoteBased), FIELD(Assign, cachedCategory), FIELD(Assign, cachedDefFlag),
    FIELD(Assign, cachedRest),      FIELD(Assign, cachedGrace),    FIELD(Assign, cachedGraceOffset),
    FIELD(Assign, cachedLayer),     FIELD(Assign, cachedVoice2),
};
static_assert(CoversExactly(kExpressionFields, sizeof(Assign)));

// A font of a region's view: [font, size, effects].
#define VIEW_FONT(view, sub)                                                                                           \
    FieldInfo {                                                                                                        \
#view "." #sub, offsetof(EDTMeasNumberRegion25_4, view) + offsetof(EMeasNumberDisplay, sub), 2, true, 3        \
    }
// Joins the two names into one with a dot, so VIEW_FIELD(scoreView, startXdisp) is listed as
// "scoreView.startXdisp". Without the view in front, both views of a region would give their
// fields the same names.
#define VIEW_FIELD(view, sub) PART(EDTMeasNumberRegion25_4, view, EMeasNumberDisplay, sub, #view "." #sub)
// Lists one view in full: three fonts, then fourteen single fields. Both views come from this one
// list, so a change to EMeasNumberDisplay is made once and holds for the two of them.
#define VIEW_FIELDS(view)                                                                                              \
    VIEW_FONT(view, startFont), VIEW_FONT(view, multipleFont), VIEW_FONT(view, mmRestFont),                            \
        VIEW_FIELD(view, startEnclosure), VIEW_FIELD(view, multipleEnclosure), VIEW_FIELD(view, startXdisp),           \
        VIEW_FIELD(view, startYdisp), VIEW_FIELD(view, multipleXdisp), VIEW_FIELD(view, multipleYdisp),                \
        VIEW_FIELD(view, mmRestXdisp), VIEW_FIELD(view, mmRestYdisp), VIEW_FIELD(view, leftMMBracket),                 \
        VIEW_FIELD(view, rightMMBracket), VIEW_FIELD(view, splitCleared), VIEW_FIELD(view, incidence),                 \
        VIEW_FIELD(view, settings), VIEW_FIELD(view, justification)

using Region = EDTMeasNumberRegion25_4;
// The table has 44 entries: 17 for each view and 10 of the region itself. The prefix and suffix
// are texts within the struct, hence TEXT_FIELD; they count in the fixed size, unlike the tail of
// a kind. The regionID is a field besides the "id" of the key, and nothing in this table makes the
// two agree.
constexpr std::array kRegionFields = {
    VIEW_FIELDS(scoreView),     VIEW_FIELDS(partsView), FIELD(Region, startMeas),   FIELD(Region, endMeas),
    FIELD(Region, baseChar),    FIELD(Region, radix),   FIELD(Region, startOffset), TEXT_FIELD(Region, prefix),
    TEXT_FIELD(Region, suffix), FIELD(Region, flags),   FIELD(Region, regionID),    FIELD(Region, reserved396),
};
static_assert(CoversExactly(kRegionFields, sizeof(Region)));

#undef VIEW_FIELDS
#undef VIEW_FIELD
#undef VIEW_FONT

using Separate = EDTMeasNumberSeparate25_4;
// The key tells the staff and measure of the number and the fields tell the rest, so a record
// cannot be placed from its fields alone.
constexpr std::array kSeparateNumberFields = {
    FIELD(Separate, regionID),  FIELD(Separate, xdisp), FIELD(Separate, ydisp),
    FIELD(Separate, reserved6), FIELD(Separate, flags), FIELD(Separate, reserved10),
};
static_assert(CoversExactly(kSeparateNumberFields, sizeof(Separate)));

// Shared by the verse, chorus and section syllables, which differ only in list name and tag. A
// change here alters the readable form of all three.
constexpr std::array kLyricFields = {
    FIELD(EDTLyric2011, textNumber),
    FIELD(EDTLyric2011, syllable),
    FIELD(EDTLyric2011, values),
};
static_assert(CoversExactly(kLyricFields, sizeof(EDTLyric2011)));

// As with the enclosures, a single field takes in the whole struct.
constexpr std::array kLyricEntryFields = {FIELD(EDTLyricEntryInfo, values)};
static_assert(CoversExactly(kLyricEntryFields, sizeof(EDTLyricEntryInfo)));

using System = EDTStaffSystemSpec2005;
// The system's own number is missing here because it is the "id" of the key; startMeas and endMeas
// are ordinary fields and play no part in finding the record.
constexpr std::array kSystemFields = {
    FIELD(System, top),       FIELD(System, left),    FIELD(System, right),       FIELD(System, bottom),
    FIELD(System, startMeas), FIELD(System, flags),   FIELD(System, endMeas),     FIELD(System, reserved14),
    FIELD(System, percent),   FIELD(System, spacing), FIELD(System, staffHeight), FIELD(System, layout24),
    FIELD(System, layout26),
};
static_assert(CoversExactly(kSystemFields, sizeof(System)));

// A lone percent says nothing of what it applies to. This is one of the two kinds with three key
// names, and "id" and "staff" there tell which system and staff it is for.
constexpr std::array kStaffSizeFields = {FIELD(EDTStaffEnduction, percent)};
static_assert(CoversExactly(kStaffSizeFields, sizeof(EDTStaffEnduction)));

// Only endMeas is in the record; the other measure is the "measure" of its key.
constexpr std::array kFrozenSystemFields = {FIELD(EDTFreezeMeasures, endMeas), FIELD(EDTFreezeMeasures, flag)};
static_assert(CoversExactly(kFrozenSystemFields, sizeof(EDTFreezeMeasures)));

// The page number is in the key, as "page". The field firstSystem is stored as it is, with no
// check here that such a system exists.
constexpr std::array kPageFields = {
    FIELD(EDTPageSpec, height), FIELD(EDTPageSpec, width), FIELD(EDTPageSpec, firstSystem),
    FIELD(EDTPageSpec, flags),  FIELD(EDTPageSpec, top),   FIELD(EDTPageSpec, left),
    FIELD(EDTPageSpec, bottom), FIELD(EDTPageSpec, right), FIELD(EDTPageSpec, percent),
};
static_assert(CoversExactly(kPageFields, sizeof(EDTPageSpec)));

// Key names are those the change list tells records by: "id" a record's own number, "staff",
// "measure", "page", "entry" and "inci" as the key has them.
constexpr std::array kKinds = {
    RecordKind{"blockTexts", tag::BlockText, {"id", "inci"}, kRawTextFields, 0, "text"},
    RecordKind{"expressionTexts", tag::ExpressionText, {"id", "inci"}, kRawTextFields, 0, "text"},
    RecordKind{"textBlocks", tag::Text, {"id", "inci"}, kTextBlockFields, sizeof(EDTTextBlock25_4)},
    RecordKind{"textExpressionDefinitions",
               tag::TextExpression,
               {"id", "inci"},
               kTextDefinitionFields,
               sizeof(TextDef),
               "description"},
    RecordKind{
        "shapeExpressionDefinitions", tag::ShapeExpression, {"id", "inci"}, kShapeDefinitionFields, sizeof(ShapeDef)},
    RecordKind{
        "expressionEnclosures", tag::ExpressionEnclosure, {"id", "inci"}, kEnclosureFields, sizeof(EDTEnclosure25_4)},
    RecordKind{"expressions", tag::ScoreExpr, {"measure", "inci"}, kExpressionFields, sizeof(Assign)},
    RecordKind{"measureNumberRegions", tag::MeasNumberRegion, {"id", "inci"}, kRegionFields, sizeof(Region)},
    RecordKind{"separateMeasureNumbers",
               tag::MeasNumberSeparate,
               {"staff", "measure", "inci"},
               kSeparateNumberFields,
               sizeof(Separate)},
    RecordKind{"verseTexts", tag::LyricVerseText, {"id", "inci"}, kRawTextFields, 0, "text"},
    RecordKind{"chorusTexts", tag::LyricChorusText, {"id", "inci"}, kRawTextFields, 0, "text"},
    RecordKind{"sectionTexts", tag::LyricSectionText, {"id", "inci"}, kRawTextFields, 0, "text"},
    RecordKind{"verseSyllables", tag::LyricVerseAssign, {"entry", "inci"}, kLyricFields, sizeof(EDTLyric2011)},
    RecordKind{"chorusSyllables", tag::LyricChorusAssign, {"entry", "inci"}, kLyricFields, sizeof(EDTLyric2011)},
    RecordKind{"sectionSyllables", tag::LyricSectionAssign, {"entry", "inci"}, kLyricFields, sizeof(EDTLyric2011)},
    RecordKind{"lyricEntryInfo", tag::LyricEntryInfo, {"entry", "inci"}, kLyricEntryFields, sizeof(EDTLyricEntryInfo)},
    RecordKind{"pages", tag::Page, {"page", "inci"}, kPageFields, sizeof(EDTPageSpec)},
    RecordKind{"systems", tag::StaffSystem, {"id", "inci"}, kSystemFields, sizeof(System)},
    RecordKind{
        "systemStaffSizes", tag::StaffEnduction, {"id", "staff", "inci"}, kStaffSizeFields, sizeof(EDTStaffEnduction)},
    RecordKind{"frozenSystems", tag::FreezeSystem, {"measure", "inci"}, kFrozenSystemFields, sizeof(EDTFreezeMeasures)},
};

} // namespace

// Hands out the twenty kinds in the order of kKinds. A kind with two key names leaves the third
// null, so a reader of keyNames must be ready for a null entry. The size is 0 for raw texts, and
// their field span is empty.
std::span<const RecordKind> TextAndLayoutKinds() {
    // The span owns nothing, but kKinds and the tables it points to have static storage, so
    // callers may keep the result for as long as the program runs.
    return kKinds;
}

} // namespace simhost
