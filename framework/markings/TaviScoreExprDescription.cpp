// Texts that tell the user where a score expression is: its staff (or staff-list placeholder),
// the point in the score and the views it shows in.
#include "markings/TaviScoreExpr.h"

#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"
#include "score/TaviStaff.h"

namespace {

constexpr fourbyte kPartsOnlyText = 20071;
constexpr fourbyte kScoreOnlyText = 20072;
constexpr fourbyte kBottomStaffText = 20073;
constexpr fourbyte kTopStaffText = 20074;
constexpr size_t kLocalizedUnits = 256;

void CatLocalized(TaviVarStringUtf16& text, fourbyte stringID) {
    eUniChar16 buffer[kLocalizedUnits] = {};
    text.Cat(TaviUtil::ZEPH_GetUtf16StringFromID(buffer, kLocalizedUnits, stringID));
}

} // namespace

// The text is emptied first, so none of the caller's old content stays. The values -2 and -1 count
// as placeholders only on a staff list; any other staff is looked up for this measure and EDU
// position, and its instrument name is taken.
void TaviScoreExpr::GetStaffAssignmentDescription(TaviVarStringUtf16& text) const {
    text.Cpy(static_cast<const eUniChar16*>(nullptr));
    if (staffList != 0 && (staff == -2 || staff == -1)) {
        CatLocalized(text, staff == -2 ? kBottomStaffText : kTopStaffText);
        return;
    }
    const TaviStaff named(utwobyte(staff), twobyte(cmper1), EDUPosition());
    text = named.GetInstrumentName(0, nullptr);
}

void TaviScoreExpr::GetLocationDescription(TaviVarStringUtf16& text, const TaviRegion* inRegion) const {
    text.Cpy(static_cast<const eUniChar16*>(nullptr));
    if (!IsLoaded()) return;
    GetStaffAssignmentDescription(text);
    text.Cat(" - ", 0);
    TaviRegion point;
    if (inRegion)
        point = *inRegion;
    else
        TaviMeas(cmper1, 0).GetRegionCurrentlyInView(point, staff);
    // Only the position is replaced; the measure stays the one that inRegion, or the region in
    // view, starts with. A definition without EDU positioning gives 0 here.
    point.start.pos = EDUPosition();
    TaviVarStringUtf16 start;
    point.GetStartPointDesc(start, 0);
    text.Cat(start.GetText());
    // With no view bit set the placement shows in score and parts alike, so nothing is appended. A
    // value matching neither named case is printed as a number.
    const utwobyte views = utwobyte(assignFlags & kExprAssignViewMask);
    if (views == 0) return;
    text.Cat(" (", 0);
    if (views == kExprAssignPartsOnly)
        CatLocalized(text, kPartsOnlyText);
    else if (views == kExprAssignScoreOnly)
        CatLocalized(text, kScoreOnlyText);
    else
        text.NumCat(views);
    text.Cat(")", 0);
}
