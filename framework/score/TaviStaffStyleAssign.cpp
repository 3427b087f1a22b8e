// TaviStaffStyleAssign: assignments of staff styles, stored so that a staff's assignments never
// overlap where their styles change the same attributes, and copied as measure items.
#include "score/TaviStaffStyle.h"

#include "host/functions.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffGroup.h"

namespace {

// The largest twobyte, so the counter of a walk over a staff's assignments cannot overflow. The
// walks normally end earlier, at the first incidence that does not load.
constexpr twobyte kMaxInci = 0x7FFF;

// A whole-measure style covers its measures from the barline to the end.
void WidenToWholeMeasures(TaviRegion& r) {
    r.start.pos = 0;
    r.end.pos = kEndOfMeasure;
}

// Raises the error and hands on its answer, so that a caller can return it as its own result.
tbool CastFailed(const char* where) {
    return TaviAppError(where, "dynamic_cast failed.").Raise();
}

} // namespace

TaviStaffStyleAssign::TaviStaffStyleAssign(utwobyte staff, twobyte inci, utwobyte mode, tbool allViews,
                                           const TaviRegion* region, TaviEnigmaCache* cache)
    : TaviStaffOtherTemplate(region, cache, staff, inci), mode(mode), allViews(allViews) {}

// ---- Regions ----

void TaviStaffStyleAssign::GetEffectiveRegion(TaviRegion& out, tbool trim) const {
    out = TaviRegion();
    out.SetDocumentID(GetDocumentID());
    const EXMEASRANGE own = range;
    out.Init(twobyte(cmper1), region ? region->start.iuList : utwobyte(0), own);
    // Without a bound region trim has no effect and out keeps the record's full range. MeasNum
    // then answers the record's own start measure, and DeleteInCurrentView removes the assignment
    // whole.
    if (trim && region) out.TrimToRegion(*region);
}

twobyte TaviStaffStyleAssign::MeasNum() const {
    TaviRegion trimmed;
    GetEffectiveRegion(trimmed, 1);
    return trimmed.start.meas;
}

tbool TaviStaffStyleAssign::IsOutOfRange() const {
    if (!region) return 1;
    TaviRegion trimmed;
    GetEffectiveRegion(trimmed, 1);
    return !trimmed.OverlapsRegion(*region);
}

tbool TaviStaffStyleAssign::ExistsInCurrentStaffView() const {
    return FX_InstToSlot(twobyte(cmper1), 0, kHostInterfaceVersion) != 0;
}

tbool TaviStaffStyleAssign::TestLoad() {
    loaded = 1;
    return 1;
}

// ---- Styles ----

tbool TaviStaffStyleAssign::LoadStyle(TaviStaffStyle& style) const {
    if (cache) return style.LoadCheckCache(*cache);
    return style.Load();
}

tbool TaviStaffStyleAssign::CanBeProcessedByMeasOtherFunctions() const {
    TaviStaffStyle style(styleID);
    if (!LoadStyle(style))
        return TaviLoadEDataFailed("tbool TaviStaffStyleAssign::CanBeProcessedByMeasOtherFunctions() const",
                                   style.GetTag())
            .Raise();
    // Instrument styles are refused before the mode is looked at, so no mode lets them through.
    // Modes 0 and 3 reach the last return and take every other style.
    if (style.IsInstrument()) return 0;
    const bool classSet = style.classWord & kStyleClassBit;
    if (mode == kModeClassSet) return classSet;
    if (mode == kModeClassClear) return !classSet;
    return 1;
}

tbool TaviStaffStyleAssign::SkipOnClear() const {
    // With a filter the style is not loaded, so neither the mode nor the instrument test counts.
    // Delete uses this to clear assignments of its own style in the other views.
    if (styleFilter) return styleID != styleFilter;
    return !CanBeProcessedByMeasOtherFunctions();
}

tbool TaviStaffStyleAssign::RequiresTrimOnCreate(const TaviStaffStyleAssign& other, const TaviStaffStyle* style) const {
    static constexpr const char* kWhere = "tbool TaviStaffStyleAssign::RequiresTrimOnCreate(const TaviStaffStyleAssign "
                                          "&, const TaviStaffStyle *const) const";
    const twobyte current = TaviDoc::Current().GetDocumentID();
    if (GetDocumentID() != current || other.GetDocumentID() != current)
        return TaviAppError(kWhere, "This or Source not in current document.").Raise();
    // The same style is settled by its id alone, so this answer also holds when style is null.
    if (other.styleID == styleID) return 1;
    if (!style) return 0;
    TaviStaffStyle otherStyle(other.styleID);
    if (!otherStyle.Load()) return TaviLoadEDataFailed(kWhere, otherStyle.GetTag()).Raise();
    if (otherStyle.IsSelf(*style)) return 0;
    // One shared bit in one of the three masks is enough. With mask1 0x0005 here and 0x0006 there,
    // bit 0x0004 is common and other must be trimmed; 0x0005 against 0x0002 shares nothing.
    return (otherStyle.mask1 & style->mask1) || (otherStyle.mask2 & style->mask2) || (otherStyle.mask3 & style->mask3);
}

// ---- Storing ----

tbool TaviStaffStyleAssign::IsThisStored(const TaviStaffStyleAssign& other) const {
    return loaded && other.GetInci() == inci;
}

// With inci 5, deleting record 2 makes it 4, while deleting record 7 leaves it at 5. Without this
// step the commit that follows would address another assignment's record.
void TaviStaffStyleAssign::DeletedBefore(twobyte deletedInci) {
    // The later incidences of the staff move down by one: this record's too.
    if (loaded && deletedInci < inci) --inci;
}

// Walks the staff's records until one does not load, which ends the walk with success. An
// assignment inside r is deleted. One that only overlaps r is cut back if its style differs, and
// left standing if it has the same style. The caller must have trimmed and widened r already,
// since the tests use r and not range.
tbool TaviStaffStyleAssign::TrimOthers(const TaviRegion& r, const TaviStaffStyle& style, const char* where) {
    for (twobyte i = 0; i < kMaxInci; ++i) {
        TaviStaffStyleAssign other(cmper1, i, kModeAll, 0, nullptr, nullptr);
        if (!other.Load()) return 1;
        if (IsThisStored(other) || !RequiresTrimOnCreate(other, &style)) continue;
        TaviRegion theirs;
        other.GetEffectiveRegion(theirs, 0);
        if (r.ContainsRegion(theirs, 0)) {
            if (!other.TaviEnigmaData::Delete())
                return TaviAppError(where, "Unable to delete subsumed assignment.").Raise();
        } else if (other.styleID != styleID && r.OverlapsRegion(theirs)) {
            // Only the part inside r goes: what lies outside stays as assignments of their own.
            TaviStaffStyleAssign inside(cmper1, i, kModeAll, 0, &r, nullptr);
            // With r as its bound region and no all-views flag, Delete goes straight to
            // DeleteInCurrentView, which stores the remainders. An assignment over measures 1 to 8
            // with r over 3 to 4 becomes 1 to 2 and 5 to 8.
            if (!inside.Load() || !inside.Delete()) return 0;
        } else {
            continue;
        }
        DeletedBefore(i);
        // The next record has moved into place i, so stepping back makes the loop's increment land
        // on it instead of passing it by.
        --i;
    }
    return 1;
}

// Takes in at most one neighbour on the left, then one on the right. With this assignment over
// measures 5 to 6 and neighbours over 3 to 4 and 7 to 9, range becomes 3 to 6 and then 3 to 9.
// Both sides are tested against r, which stays as passed in while range grows.
tbool TaviStaffStyleAssign::MergeNeighbours(const TaviRegion& r, const char* where) {
    for (const bool left : {true, false}) {
        for (twobyte i = 0; i < kMaxInci; ++i) {
            TaviStaffStyleAssign other(cmper1, i, kModeAll, 0, nullptr, nullptr);
            if (!other.Load()) break;
            if (IsThisStored(other) || other.styleID != styleID) continue;
            TaviRegion theirs;
            other.GetEffectiveRegion(theirs, 1);
            if (!(left ? r.LeftAdjacentRegion(theirs, twobyte(cmper1))
                       : r.RightAdjacentRegion(theirs, twobyte(cmper1))))
                continue;
            EXMEASRANGE merged = range;
            const EXMEASRANGE neighbour = other.range;
            if (left) {
                merged.startMeas = neighbour.startMeas;
                merged.startPos = neighbour.startPos;
            }
            // A left neighbour usually gives only its start. If it contains r altogether its end
            // is taken too, or the merged assignment would lose the part behind r.
            if (!left || theirs.ContainsRegion(r, 0)) {
                merged.endMeas = neighbour.endMeas;
                merged.endPos = neighbour.endPos;
            }
            range = merged;
            if (!other.TaviEnigmaData::Delete())
                return TaviAppError(where,
                                    left ? "Unable to delete left shoulder." : "Unable to delete right shoulder.")
                    .Raise();
            DeletedBefore(i);
            break;
        }
    }
    return 1;
}

tbool TaviStaffStyleAssign::CommitInCurrentView() {
    static constexpr const char* kWhere = "tbool TaviStaffStyleAssign::CommitInCurrentView()";
    TaviStaffStyle style(styleID);
    if (!style.Load()) return TaviLoadEDataFailed(kWhere, style.GetTag()).Raise();
    const tbool whole = style.IsWholeMeasure();
    if (whole) {
        range.startPos = 0;
        range.endPos = kEndOfMeasure;
    }
    TaviRegion r;
    GetEffectiveRegion(r, 1);
    // The trim to the bound region may have cut into a measure, so r is widened again. Otherwise
    // the assignments below it would be cut in the middle of a measure that this style fills.
    if (whole) WidenToWholeMeasures(r);
    // Trimming and merging come before the commit, because both can change inci by deleting
    // records and merging also changes the range to be stored.
    if (!TrimOthers(r, style, kWhere)) return 0;
    if (FX_GetCurrentPartID(kHostInterfaceVersion) >= 1 && !MergeNeighbours(r, kWhere)) return 0;
    // The base class is called by name because the virtual Commit would lead back into this
    // method.
    return TaviMeasOther::Commit();
}

tbool TaviStaffStyleAssign::CommitShoulder(const TaviRegion& shoulderRegion, const EDTStaffStyleAssign& record,
                                           const char* what) {
    // A shoulder is a new record (incidence -1). It is stored through TaviMeasOther::Commit, so it
    // does not trim or merge other assignments in its turn.
    TaviStaffStyleAssign shoulder(cmper1, -1, mode, 0, nullptr, cache);
    shoulder.CopyEnigmaData(&record, sizeof record);
    EXMEASRANGE shoulderRange{};
    shoulderRegion.GetMeasRange(shoulderRange);
    shoulder.range = shoulderRange;
    if (shoulder.TaviMeasOther::Commit()) return 1;
    return TaviAppError("tbool TaviStaffStyleAssign::DeleteInCurrentView()", what).Raise();
}

tbool TaviStaffStyleAssign::DeleteInCurrentView() {
    TaviStaffStyle style(styleID);
    // A style that does not load counts as not whole-measure, so an assignment whose style is gone
    // can still be deleted.
    const bool whole = style.Load() && style.IsWholeMeasure();
    TaviRegion untrimmed;
    GetEffectiveRegion(untrimmed, 0);
    TaviRegion removed;
    GetEffectiveRegion(removed, 1);
    if (whole) WidenToWholeMeasures(removed);
    TaviRegion left = untrimmed;
    const bool hasLeft = left.TrimToLeftRemainder(removed, twobyte(cmper1));
    TaviRegion right = untrimmed;
    const bool hasRight = right.TrimToRightRemainder(removed, twobyte(cmper1));
    // Copied before the delete, because the shoulders take their style and other fields from it
    // and replace only the range.
    const EDTStaffStyleAssign record = *this;
    if (!TaviEnigmaData::Delete()) return 0;
    if (hasLeft && !CommitShoulder(left, record, "Unable to create left shoulder.")) return 0;
    if (hasRight && !CommitShoulder(right, record, "Unable to create right shoulder.")) return 0;
    return 1;
}

template <class Step> tbool TaviStaffStyleAssign::InOtherViews(Step step) const {
    const TaviPartView saved(FX_GetCurrentPartID(kHostInterfaceVersion));
    // Follows the part ids from 0 as long as they rise; an answer not above the current id sets
    // part to -1 and ends the loop. With parts 0, 1 and 3 and part 1 current, step runs in 0 and
    // 3.
    for (twobyte part = 0; part >= 0;) {
        if (part != saved.GetPartID()) {
            // The switch must come first, because ExistsInCurrentStaffView looks at whichever view
            // is current.
            TaviPartView(saved.GetDocument(), part).MakeCurrentInFinale();
            if (ExistsInCurrentStaffView() && !step()) {
                saved.MakeCurrentInFinale();
                return 0;
            }
        }
        const twobyte next = FX_GetNextPartID(part, kHostInterfaceVersion);
        part = next > part ? next : twobyte(-1);
    }
    saved.MakeCurrentInFinale();
    return 1;
}

tbool TaviStaffStyleAssign::Commit() {
    if (!CommitInCurrentView()) return 0;
    if (!allViews) return 1;
    // The same object is stored in each view, so a range that one commit widened or merged is what
    // the next one starts from.
    return InOtherViews([this] { return CommitInCurrentView(); });
}

tbool TaviStaffStyleAssign::Delete() {
    if (!allViews) return DeleteInCurrentView();
    allViews = 0;
    // Worked out once, while the starting view is still current, and used for the other views.
    const twobyte start = MeasNum();
    InOtherViews([&] {
        TaviStaffStyleAssign clearing(cmper1, 0, mode, 0, region, cache);
        clearing.styleFilter = styleID;
        const TaviMeas measure(utwobyte(start), 1);
        return clearing.ClearMeasOther(measure);
    });
    allViews = 1;
    return DeleteInCurrentView();
}

// ---- Measure-item engine ----

tbool TaviStaffStyleAssign::GetTargetRegion(const TaviMeasOther& source, fourbyte offset, TaviRegion& out) const {
    const auto* assignment = dynamic_cast<const TaviStaffStyleAssign*>(&source);
    if (!assignment)
        return CastFailed("virtual tbool TaviStaffStyleAssign::GetTargetRegion(const TaviMeasOther &, const "
                          "TimeEdu32, TaviRegion &) const");
    const TaviRegion* from = assignment->GetRegion();
    if (!region || !from) return 0;
    const EXMEASRANGE sourceRange = assignment->range;
    out = TaviRegion();
    out.SetDocumentID(from->GetDocumentID());
    out.start = {from->start.iuList, from->IterSlot(), sourceRange.startMeas, sourceRange.startPos};
    out.end = {from->start.iuList, from->IterSlot(), sourceRange.endMeas, sourceRange.endPos};
    if (!out.TrimToRegion(*from)) return 0;
    // The trim comes first so that start.pos is where the copied part begins. If the source range
    // starts at EDU 512 and the source region at 1024 of the same measure, an offset of 2048 gives
    // 2048 + 1024 = 3072.
    if (!out.ShiftRegionToStartAt(*region, offset + out.start.pos, 0)) return 0;
    return out.TrimToRegion(*region);
}

tbool TaviStaffStyleAssign::CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool, tbool) {
    const auto* assignment = dynamic_cast<const TaviStaffStyleAssign*>(&source);
    if (!assignment)
        return CastFailed("virtual tbool TaviStaffStyleAssign::CopyMeasOtherAttributes(const TaviMeasOther &, const "
                          "TimeEdu32, const tbool, const tbool)");
    TaviRegion target;
    // The target is found before a field changes, so a failure leaves this assignment as it was.
    if (!GetTargetRegion(*assignment, offset, target)) return 0;
    CopyAttributes(*assignment);
    // In a measure of 4096 EDUs an end at 4095 gives 4095 + 1 >= 4096 and becomes kEndOfMeasure.
    // An end that already has that value is ruled out first, as adding 1 to it would overflow.
    EXMEASRANGE targetRange{};
    target.GetMeasRange(targetRange);
    // An end on the measure's last EDU is the end of the measure.
    if (targetRange.endPos != kEndOfMeasure &&
        fourbyte(targetRange.endPos) + 1 >= GetMeasureDuration(twobyte(cmper1), targetRange.endMeas))
        targetRange.endPos = kEndOfMeasure;
    range = targetRange;
    return 1;
}

tbool TaviStaffStyleAssign::CacheDependentStructs(TaviEnigmaCache& toCache) {
    TaviStaffRaw staff(cmper1, 0);
    if (!staff.LoadAndCacheThis(toCache, 1, 1, 0)) return 0;
    TaviStaffStyle style(styleID);
    return style.LoadAndCacheThis(toCache, 1, 1, 0);
}

tbool TaviStaffStyleAssign::CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& fromCache,
                                                 twobyte forceCopy) {
    const auto* assignment = dynamic_cast<const TaviStaffStyleAssign*>(&source);
    if (!assignment)
        return CastFailed("virtual tbool TaviStaffStyleAssign::CopyDependentStructs(const TaviEnigmaData &, "
                          "TaviEnigmaCache &, const tbool)");
    TaviStaffStyle sourceStyle(assignment->styleID);
    TaviStaffStyle copy(kNewRecord);
    utwobyte copied = styleID;
    if (!copy.CopyThis(sourceStyle, fromCache, forceCopy, copied, 0)) return 0;
    // Changed only after the copy succeeded; on failure the assignment keeps the style it named.
    styleID = copied;
    return 1;
}

tbool TaviStaffStyleAssign::LoadForMatchingMultiInstGroup(const TaviStaffGroup& group) {
    // Records are loaded into this object itself, so on success it is left holding the match.
    for (twobyte i = 0; i < kMaxInci && LoadInci(i); ++i) {
        const EXMEASRANGE own = range;
        if (own.startPos > 0 || own.endPos != kEndOfMeasure) continue;
        // Both ends must be equal: for a group over measures 5 to 8, an assignment over 1 to 20 is
        // passed by.
        if (own.startMeas != group.startMeas || own.endMeas != group.endMeas) continue;
        TaviStaffStyle style(styleID);
        if (style.Load() && style.IsInstrument()) return 1;
    }
    // Without a match the object goes back to incidence -1 instead of keeping the last record
    // tried.
    Init(-1);
    return 0;
}
