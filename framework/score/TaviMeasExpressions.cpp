// Expressions made for a measure: text expression definitions made (or found, when an identical
// one exists) and assigned to a staff of the measure.
#include "host/expressions.h"
#include "host/functions.h"
#include "markings/TaviMarkingCategory.h"
#include "markings/TaviScoreExpr.h"
#include "markings/TaviTextExpression.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"

namespace {

// These signatures are handed to the exceptions as the place of failure. They are plain text, so
// the compiler does not notice when they no longer match the functions.
constexpr const char* kAssignWhere =
    "eExprDef TaviMeas::CreateNewExp(const eExprDef, const eStaff, const Evpu32, const Evpu32, const tbool) const";
constexpr const char* kFontWhere =
    "eExprDef TaviMeas::CreateNewExp(const eStaff, const eUniChar16 *const, const eUniChar16 *const, const twobyte, "
    "const twobyte, const twobyte, const twobyte, const twobyte, const Evpu32, const Evpu32, const tbool, const "
    "CurrEDTEnclosure *const, const CMPER) const";
constexpr const char* kCategoryWhere =
    "eExprDef TaviMeas::CreateNewExp(const eStaff, const TaviMarkingCategory &, const eUniChar16 *const, const "
    "eUniChar16 *const, const Evpu32, const Evpu32, const tbool, const tbool, const CurrEDTEnclosure *const) const";

// Justification of a text by its alignment: 4 and 5 centre it, 6 right-justifies it.
int16_t JustifyForAlignment(twobyte alignment) {
    // Any alignment other than 4, 5 and 6 gives 0.
    if (alignment == 4 || alignment == 5) return 1;
    return alignment == 6 ? 2 : 0;
}

// The optional parts of a new definition: the description after the fixed part and the enclosure.
void SetDescriptionAndEnclosure(TaviTextExpression& definition, const eUniChar16* description,
                                const EDTEnclosure25_4* enclosure) {
    if (description) definition.SetDescription(description);
    if (!enclosure) return;
    definition.GetEnclosure().CopyEnigmaData(enclosure, sizeof *enclosure);
    // The flag is added to those already set and goes with the copied enclosure, so both are in
    // place before the callers search for a match.
    definition.SetFlags(utwobyte(definition.GetFlags() | kExprHasEnclosure));
}

// Stores a definition; its number, or 0 with a save failure pending.
utwobyte Store(TaviTextExpression& definition, const char* where) {
    if (!definition.Commit()) return utwobyte(TaviSaveEDataFailed(where, tag::TextExpression).Raise());
    return definition.GetCmper1();
}

// An identical definition without category moved into category; its number, kNoMatch when there
// is none, 0 when it cannot be stored (error pending).
utwobyte MoveUncategorizedMatch(const TaviTextExpression& wanted, utwobyte category) {
    TaviTextExpression uncategorized(wanted);
    // The category is cleared on a copy, because the caller still stores wanted with its own
    // category when nothing matches.
    uncategorized.SetCategoryID(0);
    const utwobyte number = uncategorized.FindMatchingExpressionID(1);
    if (number == TaviTextExpression::kNoMatch) return number;
    TaviTextExpression found(number);
    if (!found.Load()) return utwobyte(TaviLoadEDataFailed(kFontWhere, tag::TextExpression).Raise());
    // The definition found is changed in place and keeps its number, so assignments that already
    // use it move to the new category with it.
    found.SetCategoryID(category);
    return Store(found, kFontWhere);
}

} // namespace

// The other two overloads end here once they have a definition number. Returns exprDef when the
// assignment is stored, and 0 with the failure raised when it is not.
utwobyte TaviMeas::CreateNewExp(utwobyte exprDef, twobyte staff, fourbyte hOffset, fourbyte vOffset,
                                twobyte partOnly) const {
    const TaviRegion region(staff, MeasNum());
    TaviScoreExpr assignment(&region, nullptr, utwobyte(MeasNum()), -1);
    assignment.expressionID = exprDef;
    assignment.staff = staff;
    TaviScoreExpr existing(&region, nullptr, utwobyte(MeasNum()), -1);
    // A matching assignment already in the measure serves as the template. The copy overwrites
    // every field of the base, including the expression and staff set above, so visibility and
    // offsets must be set after it.
    if (existing.LoadSameMeasOther(assignment, MeasNum(), 0, region.SelectedDuraOfCurrMeas(), 0))
        static_cast<MyExpressionAssign&>(assignment) = static_cast<const MyExpressionAssign&>(existing);
    assignment.SetShow();
    assignment.horzOffset = twobyte(hOffset);
    assignment.SetHAdjustmentForFixedFont();
    // A negative offset keeps its bit pattern in the unsigned word: -24 is stored as 65512.
    assignment.placement = utwobyte(vOffset); // the placement word holds the vertical offset (EVPU)
    tbool stored = 0;
    if (partOnly) {
        // Part 0 is the score, so the assignment is limited to whichever of the two is current.
        if (FX_GetCurrentPartID(kHostInterfaceVersion) != 0)
            assignment.SetShowOnPartOnly();
        else
            assignment.SetShowOnScoreOnly();
        stored = assignment.CommitVisibleInCurrentPartOnly();
    } else {
        stored = assignment.Commit();
    }
    if (!stored) return utwobyte(TaviSaveEDataFailed(kAssignWhere, tag::ScoreExpr).Raise());
    return exprDef;
}

// Looks for a definition in three steps: an identical one in the category, an identical one
// without category that is then moved, and finally a new one. Font, enclosure, alignment and
// category are all set before the first search because it compares the finished definition.
utwobyte TaviMeas::CreateNewExp(twobyte staff, const eUniChar16* text, const eUniChar16* description, twobyte fontId,
                                twobyte size, twobyte efx, twobyte alignment, twobyte value24, fourbyte hOffset,
                                fourbyte vOffset, twobyte partOnly, const EDTEnclosure25_4* enclosure,
                                utwobyte categoryId) const {
    TaviTextExpression definition(TaviEnigmaData::kNewRecord, text);
    definition.GetTextBlock().SetFirstFontInfoTo(fontId, size, efx, 0);
    SetDescriptionAndEnclosure(definition, description, enclosure);
    if (EDTTextExpression2012* fixed = definition.Record()) {
        fixed->position24 = value24;
        fixed->hAlign = alignment;
        // Derived from the alignment, so alignment 5 stores hJustify 1 and alignment 6 stores 2.
        fixed->hJustify = JustifyForAlignment(alignment);
    }
    definition.SetCategoryID(categoryId);
    utwobyte number = definition.FindMatchingExpressionID(1);
    // With category 0 the first search has already covered definitions without category, so a
    // second one would find nothing new.
    if (number == TaviTextExpression::kNoMatch && categoryId != 0)
        number = MoveUncategorizedMatch(definition, categoryId);
    if (number == TaviTextExpression::kNoMatch) number = Store(definition, kFontWhere);
    // 0 means that storing or moving the definition failed, so no assignment is made.
    return number == 0 ? 0 : CreateNewExp(number, staff, hOffset, vOffset, partOnly);
}

// The category supplies the defaults and the text font, so it must initialize the definition
// before the text goes in. A match without category is not moved here: either the search finds one
// or a new definition is stored.
utwobyte TaviMeas::CreateNewExp(twobyte staff, const TaviMarkingCategory& category, const eUniChar16* text,
                                const eUniChar16* description, fourbyte hOffset, fourbyte vOffset, twobyte partOnly,
                                twobyte matchFlag, const EDTEnclosure25_4* enclosure) const {
    TaviTextExpression definition(TaviEnigmaData::kNewRecord);
    category.InitializeTextExpForCat(definition);
    category.SetTextForCatTextFont(definition, text);
    SetDescriptionAndEnclosure(definition, description, enclosure);
    // The caller chooses how to match, whereas the overload with explicit font values always
    // passes 1.
    utwobyte number = definition.FindMatchingExpressionID(matchFlag);
    if (number == TaviTextExpression::kNoMatch) number = Store(definition, kCategoryWhere);
    return number == 0 ? 0 : CreateNewExp(number, staff, hOffset, vOffset, partOnly);
}
