/*
 * Keeps records attached to a measure or staff in step with the flag bit that announces them, and
 * copies, clears and relinks such records for one measure. Commit and DeleteMeasOther both end in
 * SetOrResetFlag, which probes the host for a remaining record and rewrites the bit. The copy,
 * clear and relink steps test that bit first, then go through the incidences and use the bound
 * region to decide which items take part. The region's walk must therefore stand on the measure
 * and staff being worked on. Reads come from the bound cache when it holds another document, while
 * commits go to the host. TaviMeasAttribute fits a value inside the measure record into the same
 * steps by acting as a single item at incidence 0.
 */
#include "records/TaviMeasOther.h"

#include "host/functions.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviStaff.h"

#include <map>

// ---- Defaults of the added operations ----

twobyte TaviMeasOther::MeasNum() const {
    return twobyte(cmper1);
}
// Does nothing by default; the measure-keyed templates override it, and a measure attribute
// changes its measure in CopyMeasOtherAttributes instead.
void TaviMeasOther::SetMeasNum(twobyte) {}
tbool TaviMeasOther::IdentityKey(TaviMeasOtherIdentityKey&) const {
    return 0;
}
tbool TaviMeasOther::CopyFromAnyDocument() const {
    return 1;
}
tbool TaviMeasOther::SkipOnCopyTo() const {
    return 0;
}
tbool TaviMeasOther::SkipOnCopyFrom() const {
    return 0;
}
tbool TaviMeasOther::SkipOnClear() const {
    return 0;
}
tbool TaviMeasOther::SkipOnRelink() const {
    return 0;
}
void TaviMeasOther::OnCopyPreCommit() {}
tbool TaviMeasOther::ResetInciAfterDelete() const {
    return 0;
}
tbool TaviMeasOther::ProbeAllStavesForFlag() const {
    return 0;
}
void TaviMeasOther::SetEDataIDInst(utwobyte, EDataID&) const {}
tbool TaviMeasOther::UseFudgeFactor() const {
    return 1;
}
void TaviMeasOther::CopyMeasureAttributes(const TaviMeas&) {}
void TaviMeasOther::ClearMeasureAttributes() {}

// Without a region there is no start slot to translate, and the answer is 0.
twobyte TaviMeasOther::InstNum() const {
    return region ? region->Slot2Inst(region->start.slot) : 0;
}

utwobyte* TaviMeasOther::FlagWord(TaviMeas& measure, MEAS_OTHER_FLAG_FIELD field) {
    switch (field) {
    case MEAS_OTHER_FLAG_FIELD_0:
        return &measure.measFlags0;
    case MEAS_OTHER_FLAG_FIELD_1:
        return &measure.measFlags1;
    case MEAS_OTHER_FLAG_FIELD_2:
        return &measure.measFlags2;
    }
    return nullptr;
}

// The cast only lets both forms share one switch; the result is const again, so the measure is not
// changed through it.
const utwobyte* TaviMeasOther::FlagWord(const TaviMeas& measure, MEAS_OTHER_FLAG_FIELD field) {
    return FlagWord(const_cast<TaviMeas&>(measure), field);
}

// A kind with bit 0 gets 0 here, which makes CopyMeasOther, ClearMeasOther and RelinkMeasOther
// return at once. Such a kind must override this to take part, as TaviMeasAttribute does.
tbool TaviMeasOther::MeasHasThisOther(const TaviMeas& measure) const {
    const utwobyte* word = FlagWord(measure, flagField);
    return measFlagBit && word && (*word & measFlagBit) ? 1 : 0;
}

// ---- Region tests ----

tbool TaviMeasOther::IsForCurrent() const {
    if (!region || !region->IterValid()) return 0;
    return MeasNum() == region->IterMeasure() && InstNum() == region->Slot2Inst(region->IterSlot());
}

// Both edges belong to the region, and positions count only in the first and last measure. For a
// region from measure 3 at 1024 to measure 5 at 2048, an item in measure 3 at 1023 is outside and
// one at 1024 inside; measure 4 is inside at every position; measure 5 ends with 2048 inside and
// 2049 outside.
tbool TaviMeasOther::IsOutOfRange() const {
    if (!region) return 1;
    const twobyte measure = MeasNum();
    if (measure < region->start.meas || measure > region->end.meas) return 1;
    if (measure == region->start.meas && EDUStartPos() < region->start.pos) return 1;
    if (measure == region->end.meas && EDUStartPos() > region->end.pos) return 1;
    return 0;
}

tbool TaviMeasOther::GetTargetRegion(const TaviMeasOther& source, fourbyte offset, TaviRegion& out) const {
    if (!region || !source.region) return 0;
    out = TaviRegion();
    out.SetDocumentID(source.region->GetDocumentID());
    // The source item becomes a region of zero length in its own document, on the slot where the
    // source's walk stands, so that walk must be on the item's staff when this is called.
    out.start = {source.region->start.iuList, source.region->IterSlot(), source.MeasNum(), source.EDUStartPos()};
    out.end = out.start;
    return out.ShiftRegionToStartAt(*region, offset + source.EDUStartPos(), 0);
}

// ---- Record operations ----

tbool TaviMeasOther::IsFromCache() const {
    return cache && !cache->IsFromCurrentDocument();
}

twobyte TaviMeasOther::EffectiveEnigmaDocID() const {
    return cache ? cache->GetSourceDocument() : GetDocumentID();
}

tbool TaviMeasOther::Load() {
    if (!IsFromCache()) return TaviEnigmaData::Load();
    EDataID target{};
    twobyte copied = 0;
    return LoadFromCache(*cache, target, copied);
}

tbool TaviMeasOther::LoadNext() {
    if (!TaviEnigmaData::LoadNext()) return 0;
    loaded = 0;
    return Load();
}

// A 0 can also mean that the record was written but its flag was not updated.
tbool TaviMeasOther::Commit() {
    if (!TaviEnigmaData::Commit()) return 0;
    return SetOrResetFlag();
}

// Slots run from 1 until SlotToInst answers 0. A whole-measure kind ignores the staff and is
// decided in the first round, found or not. A per-staff kind goes on until a hit: with staves 1, 2
// and 5 and an item only on 5, the third round finds it. The key carries the wrapper's current
// incidence, so callers must set the one they want probed.
bool TaviMeasOther::ProbeExists() const {
    const TaviDoc current = TaviDoc::Current();
    for (twobyte slot = 1;; ++slot) {
        const twobyte staff = current.SlotToInst(slot, 0);
        if (staff == 0) return false;
        EDataID id{};
        SetEDataID(id);
        SetEDataIDInst(utwobyte(staff), id);
        ufourbyte size = 0;
        const bool found = FX_LoadEData(tag, &id, nullptr, &size, version) != 0;
        if (found || !ProbeAllStavesForFlag()) return found;
    }
}

tbool TaviMeasOther::SetOrResetFlag() {
    if (measFlagBit == 0) return 1;
    const bool exists = ProbeExists();
    TaviMeas measure{utwobyte(MeasNum()), 0};
    if (!measure.LoadCheckCachePtr(utwobyte(MeasNum()), nullptr)) return 0;
    if (utwobyte* word = FlagWord(measure, flagField))
        *word = exists ? utwobyte(*word | measFlagBit) : utwobyte(*word & ~measFlagBit);
    // The qualified call runs the base record's Commit directly, bypassing virtual dispatch.
    return measure.TaviEnigmaData::Commit();
}

tbool TaviMeasOther::DeleteMeasOther() {
    if (!Delete()) return 0;
    const twobyte keptInci = inci;
    // Later items move down after a delete, so a remaining item is sure to be found only at
    // incidence 0. After deleting item 2 of 0, 1 and 2, a probe at 2 would find nothing and clear
    // the bit although two items remain. The old incidence is put back for the caller's loop.
    inci = 0;
    const tbool flagged = SetOrResetFlag();
    inci = keptInci;
    return flagged;
}

// ---- The engine's steps ----

tbool TaviMeasOther::LoadSameMeasOther(const TaviMeasOther& source, twobyte measure, fourbyte offset, fourbyte fudge,
                                       twobyte skipCount) {
    TaviMeas targetMeasure{utwobyte(measure), 0};
    targetMeasure.Load();
    // Incidence -1 makes LoadNextInci begin with the first item.
    Init(-1);
    if (!MeasHasThisOther(targetMeasure)) return 0;
    twobyte matches = 0;
    while (LoadNextInci()) {
        if (!IsForCurrent()) continue;
        TaviRegion target;
        if (!GetTargetRegion(source, offset, target) || target.start.meas != MeasNum()) continue;
        const long position = EDUStartPos();
        // The fudge is inclusive on both sides: with position 1024 and fudge 10, targets from 1014
        // to 1034 pass.
        if (target.start.pos < position - fudge || target.start.pos > position + fudge) continue;
        // Only a same item raises the count. With skipCount 1, the first match gives 1 > 1 and is
        // passed over, and the second gives 2 > 1 and is returned.
        if (IsSameMeasOther(source, fudge) && ++matches > skipCount) return 1;
    }
    // The wrapper is left new, which CopyMeasOther relies on: its IsNew test and the following
    // Commit then treat the item as one to create.
    Init(-1);
    return 0;
}

tbool TaviMeasOther::CopyMeasOther(TaviMeasOther& source, const TaviMeas& sourceMeasure, const TaviMeas& targetMeasure,
                                   fourbyte offset, fourbyte fudge, twobyte createMissing, twobyte forceCopy) {
    if (!source.MeasHasThisOther(sourceMeasure)) return 1;
    if (!createMissing && !MeasHasThisOther(targetMeasure)) return 1;
    // Counts the source items met so far per identity. The first of two identical items gets
    // skipCount 0 and the second 1, so they pair with different target items instead of both
    // updating the same one.
    std::map<TaviMeasOtherIdentityKey, twobyte> seen;
    for (twobyte i = 0; source.LoadInci(i); ++i) {
        if (!source.CopyFromAnyDocument() && source.IsFromCache()) continue;
        if (source.IsOutOfRange() || !source.IsForCurrent() || source.SkipOnCopyFrom()) continue;
        const fourbyte itemFudge = UseFudgeFactor() ? fudge : 0;
        SetMeasNum(targetMeasure.MeasNum());
        TaviMeasOtherIdentityKey identity;
        const twobyte skipCount = source.IdentityKey(identity) ? seen[identity]++ : 0;
        const tbool found = LoadSameMeasOther(source, targetMeasure.MeasNum(), offset, itemFudge, skipCount);
        if (!found && !createMissing) continue;
        // The target's range and SkipOnCopyTo can be tested only now, because the attributes just
        // copied determine where the item lands.
        if (!CopyMeasOtherAttributes(source, offset, found, forceCopy) || IsOutOfRange() || SkipOnCopyTo()) continue;
        if (IsNew() && source.IsFromCache() && !CopyDependentStructs(source, *source.cache, forceCopy))
            return TaviAppError("TaviMeasOther::CopyMeasOther", "CopyDependentStructs() failed.").Raise();
        OnCopyPreCommit();
        // Items committed before a failure stay in the target measure.
        if (!Commit()) return 0;
    }
    return 1;
}

tbool TaviMeasOther::ClearMeasOther(const TaviMeas& measure) {
    if (!MeasHasThisOther(measure)) return 1;
    // A flag without items is repaired.
    if (!LoadInci(0)) return SetOrResetFlag();
    // The index advances only past items that are kept. With A, B, C, D and only B and C to clear,
    // B is deleted at 1, C moves to 1 and is deleted, then D is kept at 1 and the load at 2 ends
    // the loop.
    for (twobyte i = 0; LoadInci(i);) {
        if (IsOutOfRange() || !IsForCurrent() || SkipOnClear()) {
            ++i;
            continue;
        }
        if (!DeleteMeasOther()) return 0;
        // The items after a deleted one move down into its incidence.
        if (ResetInciAfterDelete()) i = 0;
    }
    return 1;
}

tbool TaviMeasOther::RelinkMeasOther(const TaviMeas& measure, twobyte inCurrentView) {
    if (!MeasHasThisOther(measure)) return 1;
    // The early return above comes before the view changes. From here on, each normal path must
    // reach the restore at the end, which is why a failed Relink ends the loop through ok instead
    // of returning.
    const TaviPartView saved(FX_GetCurrentPartID(kHostInterfaceVersion));
    if (!inCurrentView) TaviPartView(saved.GetDocument(), 0).MakeCurrentInFinale();
    tbool ok = 1;
    // The count is taken before anything moves. Relinking A, B, C gives B, C, A, then C, A, B,
    // then A, B, C; without the limit the loop would start on A again.
    const twobyte count = LoadLastInci() ? twobyte(inci + 1) : 0;
    for (twobyte done = 0, i = 0; ok && done < count && LoadInci(i); ++done) {
        if (IsOutOfRange() || !IsForCurrent() || SkipOnRelink())
            ++i; // a relinked item moves to the end: the next one is then at i
        else
            ok = Relink();
    }
    saved.MakeCurrentInFinale();
    return ok;
}

// ---- Staff kinds ----

twobyte TaviStaffOther::MeasNum() const {
    // The inherited IsForCurrent and IsOutOfRange call MeasNum when a region is bound, so a staff
    // kind that uses them needs its own answer.
    TaviAppError("virtual CMPER TaviStaffOther::MeasNum() const",
                 "MeasNum() not implemented for this StaffOther subclass.")
        .Raise();
    return 0;
}

tbool TaviStaffOther::MeasHasThisOther(const TaviMeas&) const {
    // Unlike the measure form, a kind without a bit answers yes here, so its records are always
    // looked at.
    if (staffFlagBit == 0) return 1;
    TaviStaffRaw staff{utwobyte(InstNum()), 0};
    TaviEnigmaCache throwAway = TaviEnigmaCache::ForCurrentDocument();
    if (!staff.LoadCheckCache(cache ? *cache : throwAway)) {
        // A staff absent from another document's cache just means no items; in the current
        // document it is an error.
        if (!IsFromCache())
            TaviAppError("virtual tbool TaviStaffOther::MeasHasThisOther(const TaviMeas &) const",
                         "Unable to load staff.")
                .Raise();
        return 0;
    }
    return staff.staffFlags & staffFlagBit ? 1 : 0;
}

tbool TaviStaffOther::SetOrResetFlag() {
    if (staffFlagBit == 0) return 1;
    EDataID id{};
    SetEDataID(id);
    id.word[1] = 0; // incidence 0
    ufourbyte size = 0;
    const bool exists = FX_LoadEData(tag, &id, nullptr, &size, version) != 0;
    TaviStaff staff{utwobyte(InstNum()), 0};
    if (!staff.Load()) return 0;
    staff.staffFlags = exists ? utwobyte(staff.staffFlags | staffFlagBit) : utwobyte(staff.staffFlags & ~staffFlagBit);
    return staff.Commit();
}

// ---- Measure attributes ----

TaviMeasAttribute::TaviMeasAttribute(twobyte measure, const TaviRegion* region, TaviEnigmaCache* cache)
    : TaviMeasOther(0, utwobyte(measure), kNewRecord, 0, kHostInterfaceVersion, 1), meas(utwobyte(measure), 0) {
    // With flag bit 0 the inherited SetOrResetFlag succeeds without touching a record, so
    // DeleteMeasOther works for attributes too.
    Bind(0, MEAS_OTHER_FLAG_FIELD_0, region, cache);
    Init(0);
}

void TaviMeasAttribute::Init(twobyte newInci) {
    TaviEnigmaData::Init(newInci);
    meas.Init(0);
    targetOffset = 0;
}

tbool TaviMeasAttribute::Load() {
    // The measure record outlives the deleted attribute, so without the deleted test
    // ClearMeasOther would keep loading and clearing the same item at incidence 0. Init does not
    // reset deleted.
    if (inci != 0 || deleted) return 0;
    if (IsFromCache()) {
        EDataID target{};
        twobyte copied = 0;
        loaded = meas.LoadFromCache(*cache, target, copied);
    } else {
        loaded = meas.Load();
    }
    return loaded;
}

tbool TaviMeasAttribute::LoadFromCache(TaviEnigmaCache& fromCache, EDataID& target, twobyte& copied) {
    if (inci != 0) return 0;
    return meas.LoadFromCache(fromCache, target, copied);
}

tbool TaviMeasAttribute::Commit() {
    return meas.Commit();
}

tbool TaviMeasAttribute::Delete() {
    if (inci != 0 || deleted) return 0;
    ClearMeasureAttributes();
    // The attribute counts as deleted only once the cleared record is written; after a failed
    // commit the held copy is already cleared.
    if (!meas.Commit()) return 0;
    loaded = 0;
    deleted = 1;
    return 1;
}

tbool TaviMeasAttribute::CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool, tbool) {
    const auto* attribute = dynamic_cast<const TaviMeasAttribute*>(&source);
    if (!attribute)
        return TaviAppError("virtual tbool TaviMeasAttribute::CopyMeasOtherAttributes(const TaviMeasOther &, const "
                            "TimeEdu32, const tbool, const tbool)",
                            "Invalid source input.")
            .Raise();
    TaviRegion target;
    if (!GetTargetRegion(source, offset, target)) return 0;
    // A held record that is already loaded for the target measure is reused. Otherwise cmper1
    // follows only after the new measure has loaded.
    if (!meas.IsLoaded() || meas.MeasNum() != target.start.meas) {
        // Only the held record moves to the target measure: the target offset of this copy stays.
        meas.SetCmper1(utwobyte(target.start.meas));
        meas.Init(0);
        if (!meas.Load()) return 0;
        cmper1 = utwobyte(target.start.meas);
    }
    // A target position of 512, for example, makes SkipOnCopyTo true, and CopyMeasOther then
    // leaves the changed held record uncommitted.
    targetOffset = target.start.pos;
    CopyMeasureAttributes(attribute->meas);
    return 1;
}
