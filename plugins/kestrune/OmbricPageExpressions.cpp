// Page-oriented expressions: text expressions that act as page headers, page footers or
// system-bound page items are moved so that they land at a fixed place on their page:
// horizontally at the page's (or the system's) left edge, centre or right edge as the
// definition's justification says, and for headers and footers vertically at the page's top or
// bottom margin, with the definition's own offsets on top. A definition is page-oriented when its
// description starts with "Page-Oriented" or it belongs to the marking category of that name.
#include "Ombric.h"

#include "entries/TaviEntryMetrics.h"
#include "host/functions.h"
#include "host/metrics.h"
#include "markings/TaviMarkingCategory.h"
#include "markings/TaviScoreExpr.h"
#include "markings/TaviTextExpression.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "score/TaviPage.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* kWhere = "virtual tbool Ombric::ProcessMeasStack(const twobyte, const CMPER)";
constexpr const char16_t* kPageOriented = u"Page-Oriented";
constexpr size_t kPageOrientedLength = 13;

constexpr fourbyte kNoCategoryAlertID = 21414;
constexpr fourbyte kAlignmentPointAlertID = 21415;
constexpr fourbyte kVerticalAlignmentAlertID = 21416;
constexpr fourbyte kAllPartsQuestionID = 21422;

// The only horizontal alignment point handled, and the vertical alignment headers and footers need.
constexpr twobyte kHandledAlignmentPoint = 6;
constexpr twobyte kPageVerticalAlignment = 3;
// Assignments never moved: shape expressions and hidden ones.
constexpr utwobyte kSkippedAssignFlags = kExprAssignShape | kExprAssignHidden;
// Incidences of one measure's assignments are walked at most this far.
constexpr twobyte kMaxIncidence = 0x7FFF;

// Where a keyword puts an expression.
struct Placement {
    bool systemRelative = false; // horizontally against a system instead of the page
    bool lastSystem = false;     // that system is the page's last one
    bool vertical = false;       // vertically at a margin
    bool top = false;            // the top margin (else the bottom margin)
};

Placement PlacementOf(const std::u16string& keyword) {
    if (keyword == u"Header") return {false, false, true, true};
    if (keyword == u"Footer") return {false, false, true, false};
    if (keyword == u"Bottom System Footer") return {true, true, true, false};
    if (keyword == u"System") return {true, false, false, false};
    return {};
}

// The keyword of a page-oriented description (what follows the prefix and its blanks), or the
// whole description when it has no prefix; prefixed tells which.
std::u16string Keyword(const std::u16string& description, bool& prefixed) {
    prefixed = description.compare(0, kPageOrientedLength, kPageOriented) == 0;
    if (!prefixed) return description;
    const size_t start = description.find_first_not_of(u' ', kPageOrientedLength);
    return start == std::u16string::npos ? std::u16string() : description.substr(start);
}

// x taken to the nearest integer, halves away from zero.
fourbyte R(double value) {
    return TaviRoundHalfAway(value);
}

// The y of the first attachment of the metrics' list that is the record (tag, incidence); 0
// when the list does not hold it.
fourbyte AttachmentY(const EMeasureMetrics& block, ufourbyte tag, twobyte incidence) {
    const EMetricsAttachment* list = block.attachments;
    const twobyte count = block.attachmentCount;
    if (!list) return 0;
    for (twobyte i = 0; i < count; ++i) {
        EMetricsAttachment item{};
        std::memcpy(&item, list + i, sizeof item);
        if (ufourbyte(item.type) == tag && item.subtype == incidence) return item.y;
    }
    return 0;
}

// The page x (EVPU) that the justification aligns to: the page's or the system's left edge,
// centre or right edge. False for a justification without an edge: the assignment stays.
bool HorizontalTarget(twobyte justification, const Placement& placement, const TaviPage& page, utwobyte system,
                      fourbyte& target) {
    if (placement.lastSystem) {
        const twobyte first = page.firstSystem;
        system = utwobyte(first > 0 ? page.NextSystemNum() - 1 : first);
    }
    const bool relative = placement.systemRelative;
    switch (justification) {
    case 2:
        target = relative ? page.AbsSysRight(system) : page.AbsRight();
        return true;
    case 1:
        target = relative ? page.AbsSysHorzCenter(system) : page.AbsHorzCenter();
        return true;
    case 0:
        target = relative ? page.AbsSysLeft(system) : R(double(page.Scale() * page.left));
        return true;
    default:
        return false;
    }
}

// Shows a check-again alert the first time in a run; shown remembers it.
template <typename... Args> void AlertOnce(Tavi* owner, twobyte& shown, fourbyte alertID, const Args&... args) {
    if (!shown) TaviAlert::AlertStrIDCheckAgain(owner, owner->Window(), TaviAlert::kOkOnly, alertID, args...);
    shown = 1;
}

// Moves the assignment so that it lands at the page x target (and, with vertical placement, at
// the page's top or bottom margin), the definition's own offsets on top. The current place is
// what the measure's metrics list for the assignment (0 when they do not list it).
void MoveTo(TaviScoreExpr& assignment, const TaviTextExpression& definition, const EDTTextExpression2012& fixed,
            const TaviMeasureMetrics& metrics, const TaviPage& page, const Placement& placement, fourbyte target) {
    const EMeasureMetrics& block = metrics.Block();
    const twobyte percent = page.percent;
    const double sx = block.scale14 / 10000.0, sy = block.scale18 / 10000.0;
    const ufourbyte tag = assignment.GetTag();
    const twobyte incidence = assignment.GetInci();

    const fourbyte ownH = R(fixed.position16 / sx);
    const fourbyte currentX = metrics.AttachmentXInMMCoordinates(tag, incidence);
    const fourbyte adjustment = definition.GetAdjustmentForAbsFonts(block);
    assignment.horzOffset =
        twobyte(assignment.horzOffset + R(target / sx) + R(ownH * percent / 100.0) - currentX - adjustment);
    if (!placement.vertical) return;

    const fourbyte margin = placement.top ? page.AbsHeightOfMargTop() : R(double(page.Scale() * page.bottom));
    const fourbyte currentY = AttachmentY(block, tag, incidence);
    const fourbyte ownV = R(fixed.position30 / sy);
    const twobyte old = twobyte(assignment.placement);
    assignment.placement = utwobyte(twobyte(old - currentY + R(margin / sy) + R(ownV * percent / 100.0)));
}

} // namespace

twobyte Ombric::SetPageExpressions() {
    m_pageCategory = 0;
    TaviMarkingCategory category;
    if (category.LoadName(reinterpret_cast<const eUniChar16*>(kPageOriented))) {
        m_pageCategory = twobyte(category.GetCmper1());
    } else {
        TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kOkOnly, kNoCategoryAlertID, "Page-Oriented",
                                        "Page-Oriented");
    }
    m_alert21415Shown = 0;
    m_alert21416Shown = 0;

    if (!SkipOptions() || !NoSelection() || FX_GetNextPartID(0, kHostInterfaceVersion) < 1) return WalkStacks();
    if (TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kYesNo, kAllPartsQuestionID) != TaviAlert::kYes)
        return 0;

    const TaviPartView remembered(FX_GetCurrentPartID(kHostInterfaceVersion));
    TaviScoreView().MakeCurrentInFinale();
    if (!WalkStacks()) {
        remembered.MakeCurrentInFinale();
        return 0;
    }
    TaviPartView view(-1);
    while (view.LoadNext()) {
        if (view.GetPartID() == 0) continue;
        view.MakeCurrentInFinale();
        // A part that fails ends the command as a failure, like the score.
        if (!WalkStacks()) {
            remembered.MakeCurrentInFinale();
            return 0;
        }
    }
    remembered.MakeCurrentInFinale();
    return 1;
}

twobyte Ombric::WalkStacks() {
    return ProcessEvery(PROCESS_EVERY_MEASSTACK, 1, 1, 0, -1, 0, 0);
}

twobyte Ombric::ProcessMeasStack(twobyte measure, utwobyte systemNumber) {
    TaviPage page(TaviPage::kNoPage);
    if (!page.LoadForSystem(systemNumber, 0)) return TaviLoadEDataFailed(kWhere, page.GetTag()).Raise();
    TaviStaffSystem system;
    system.SetCmper1(systemNumber);
    if (!system.Load()) return TaviLoadEDataFailed(kWhere, system.GetTag()).Raise();

    const TaviRegion systemRegion(system, FX_GetCurrentPartID(kHostInterfaceVersion));
    TaviRegion work;
    work.Init(&WorkRegion());
    const PageStack stack{page, systemNumber, systemRegion, work};
    for (twobyte incidence = 0; incidence < kMaxIncidence; ++incidence) {
        TaviScoreExpr assignment(nullptr, nullptr, utwobyte(measure), incidence);
        if (!assignment.Load()) return 1;
        if (!PlacePageExpression(assignment, stack)) return 0;
    }
    return 1;
}

tbool Ombric::PlacePageExpression(TaviScoreExpr& assignment, const PageStack& stack) {
    const utwobyte flags = assignment.assignFlags;
    if (flags & kSkippedAssignFlags) return 1;
    TaviTextExpression definition(assignment.expressionID);
    if (!definition.Load() || !definition.Record()) return TaviLoadEDataFailed(kWhere, definition.GetTag()).Raise();
    EDTTextExpression2012 fixed{};
    std::memcpy(&fixed, definition.Record(), sizeof fixed);

    bool prefixed = false;
    const std::u16string keyword = Keyword(definition.GetDescription(), prefixed);
    if (!prefixed && (m_pageCategory == 0 || m_pageCategory != twobyte(definition.GetCategoryID()))) return 1;
    if (fixed.hAlign != kHandledAlignmentPoint) {
        AlertOnce(this, m_alert21415Shown, kAlignmentPointAlertID);
        return 1;
    }
    const Placement placement = PlacementOf(keyword);
    if (placement.vertical && fixed.position24 != kPageVerticalAlignment) {
        AlertOnce(this, m_alert21416Shown, kVerticalAlignmentAlertID, "Header", "Footer");
        return 1;
    }

    const twobyte staff = assignment.EffectiveInst(stack.systemRegion);
    if (!stack.work.SlotIsValid(stack.work.Inst2Slot(staff))) return 1;
    TaviMeasureMetrics metrics(staff, twobyte(assignment.GetCmper1()));
    if (!metrics.Get(0)) return 1;
    // Metrics without a scale cannot place anything.
    const fourbyte horizontalScale = metrics.Block().scale14, verticalScale = metrics.Block().scale18;
    if (horizontalScale <= 0 || verticalScale <= 0) return 1;
    fourbyte target = 0;
    if (!HorizontalTarget(fixed.hJustify, placement, stack.page, stack.system, target)) return 1;

    MoveTo(assignment, definition, fixed, metrics, stack.page, placement, target);
    if (!assignment.Commit()) return TaviSaveEDataFailed(kWhere, assignment.GetTag()).Raise();
    return 1;
}
