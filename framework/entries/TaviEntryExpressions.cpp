// Entries and the note-attached score expressions that track them.
#include "entries/TaviEntryPtr.h"

#include "markings/TaviScoreExpr.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <cstdint>

namespace {

// Placements of one measure that a walk reads at most (the incidence is signed).
constexpr twobyte kMaxInci = 0x7FFF;

// Whether expr sits at entry, apart from the question which of several entries at one point is
// the one it tracks.
bool SitsAt(const TaviEntryPtr& entry, const TaviScoreExpr& expr, twobyte skipVoice2Launch, twobyte checkLayer) {
    if (!entry.IsValid() || expr.staffList != 0) return false;
    const EXTGF2005a& frame = *entry.GetTGFPtr().GetTGF();
    if (static_cast<const TaviDoc&>(expr) != entry.GetTGFPtr().GetDoc()) return false;
    if (expr.MeasNum() != frame.measure || expr.SingleInst() != frame.staff) return false;
    if (!expr.cachedNoteBased || expr.EDUPosition() != entry.GetStaffEllDur()) return false;
    if (checkLayer && !expr.IsForLayer(frame.layer)) return false;
    if (twobyte(expr.graceIndex) != entry.GraceNumber()) return false;
    return !(skipVoice2Launch && entry.LaunchesVoice2());
}

} // namespace

tbool TaviEntryPtr::DoesThisExpressionTrackMe(const TaviScoreExpr& expr, twobyte skipVoice2Launch,
                                              twobyte checkLayer) const {
    if (!SitsAt(*this, expr, skipVoice2Launch, checkLayer)) return 0;
    // Of several entries of the voice at one point only the first tracks the expression.
    return !SitsAt(PrevSameVEntry(1), expr, skipVoice2Launch, 1);
}

ufourbyte TaviEntryPtr::GetExpressionFlagsForEntry(const std::map<twobyte, ufourbyte>& flagsByIncidence) const {
    if (!IsValid()) return 0;
    const TaviDocSwitch current(tgf.GetDoc());
    ufourbyte flags = 0;
    for (const auto& [incidence, bits] : flagsByIncidence) {
        TaviScoreExpr expr(nullptr, nullptr, utwobyte(tgf.GetTGF()->measure), incidence);
        if (expr.Load() && DoesThisExpressionTrackMe(expr, 0, 1)) flags |= bits;
    }
    return flags;
}

tbool TaviEntryPtr::ShiftTrackingExpressionsBy(twobyte delta) {
    if (!IsValid() || !MayWrite("TaviEntryPtr::ShiftTrackingExpressionsBy")) return 0;
    TaviScoreExpr expr(nullptr, nullptr, utwobyte(tgf.GetTGF()->measure), -1);
    for (twobyte at = 0; at < kMaxInci && expr.LoadInci(at); ++at) {
        if (!DoesThisExpressionTrackMe(expr, 1, 1)) continue;
        // The offset is a 16-bit field: a shift past either end stops there rather than wrapping.
        const fourbyte shifted = fourbyte(expr.horzOffset) + delta;
        expr.horzOffset = twobyte(std::clamp<fourbyte>(shifted, INT16_MIN, INT16_MAX));
        // The measure-attached commit keeps the measure's expression flag in step.
        if (!expr.Commit()) return 0;
    }
    return 1;
}

tbool TaviEntryPtr::ClearTrackingExpressions() {
    if (!IsValid()) return 1;
    if (!MayWrite("TaviEntryPtr::ClearTrackingExpressions")) return 0;
    TaviScoreExpr expr(nullptr, nullptr, utwobyte(tgf.GetTGF()->measure), -1);
    for (twobyte at = 0; at < kMaxInci && expr.LoadInci(at);) {
        if (!DoesThisExpressionTrackMe(expr, 1, 1)) {
            ++at;
            continue;
        }
        // The measure's expression flag is kept in step; the placements after a deleted one move
        // down one incidence (all of them are read again when linked copies went too).
        if (!expr.DeleteMeasOther()) return 0;
        if (expr.LinkedCopiesDeleted()) at = 0;
    }
    return 1;
}
