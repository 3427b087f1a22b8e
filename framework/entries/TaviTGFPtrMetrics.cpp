// Measure metrics of a frame of entries.
#include "entries/TaviTGFPtr.h"

#include "entries/TaviEntryMetrics.h"
#include "host/functions.h"
#include "records/TaviMetricsCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <vector>

namespace {

// The notated duration and flags of the temporary entry that makes the host lay out an empty frame.
constexpr twobyte kForcedDuration = 512;
constexpr ufourbyte kForcedFlags = kEntryNote | kEntryMadeByFramework;

} // namespace

// Both conditions are looked up by document and staff, and the second also by measure, so the
// answer can differ between measures of one staff.
tbool TaviTGFPtr::IsPageViewVisible() const {
    if (!frame) return 0;
    const TaviDocSwitch current(document);
    const twobyte doc = document.GetDocumentID();
    const twobyte staff = frame->staff;
    if (!TaviMetricsCache::IsInstInSpecPartExtraction(doc, utwobyte(staff))) return 0;
    return TaviMetricsCache::IsInstOptimizedOut(doc, utwobyte(staff), utwobyte(frame->measure)) ? 0 : 1;
}

tbool TaviTGFPtr::TryForMeasureMetrics(EXTGF2005a* hostFrame, EMeasureMetrics* out, twobyte rebuild) const {
    if (!hostFrame) return 0;
    const TaviDocSwitch current(document);
    // At least one element, so that an empty frame still gives the host a valid array.
    std::vector<EEntryMetrics> scratch(size_t(std::max<twobyte>(hostFrame->count, 1)));
    return FX_GetTGFEntryMetrics(hostFrame, scratch.data(), out, rebuild, kHostInterfaceVersion);
}

// The cache is asked before visibility is checked, so a cached result is answered without that
// check. Only the handle's own frame is tried with the caller's rebuild; other layers are tried
// with 0. With 4 layers and own layer 0, layers 1, 2 and 3 follow until one is accepted.
tbool TaviTGFPtr::GetMeasureMetrics(EMeasureMetrics* out, twobyte rebuild) const {
    if (!frame || !out) return 0;
    if (TaviMetricsCache::GetMeasMetFromCache(*this, *out)) return 1;
    const TaviDocSwitch current(document);
    if (!IsPageViewVisible()) return TaviNotPageViewVisibleError("TaviTGFPtr::GetMeasureMetrics").Raise();
    EMeasureMetrics found{};
    bool accepted = TryForMeasureMetrics(frame, &found, rebuild) && TaviHasMetricsKeys(found);
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    const EXTGF2005a own = *frame;
    for (twobyte layer = 0; !accepted && layer < layers; ++layer) {
        if (layer == own.layer) continue;
        // The temporary handle frees its frame at the end of each round; a layer without a frame
        // gives a null handle, which TryForMeasureMetrics answers with 0.
        const TaviTGFPtr other(LoadTGF(own.list, own.slot, own.measure, layer, 1), 1);
        // Clears the keys left by the previous try, so that they cannot pass as the result of this
        // one.
        TaviZeroMetricsKeys(found);
        accepted = TryForMeasureMetrics(other.GetTGF(), &found, 0) && TaviHasMetricsKeys(found);
    }
    if (!accepted) return 0;
    TaviMetricsCache::PutMeasMetInCache(*this, found);
    *out = found;
    return 1;
}

tbool TaviTGFPtr::RebuildMetrics(twobyte saveFirst) {
    // A sharing handle skips the reload, so saveFirst has no effect for it.
    if (owns && !ReloadTGF(saveFirst)) return 0;
    TaviMetricsCache::InitCache();
    TryForMeasureMetrics(frame, nullptr, 1);
    return 1;
}

tbool TaviTGFPtr::ForceGetMetricsWithInsertDelete(EMeasureMetrics* out) {
    if (!frame || EntryCount() > 0) return 0;
    {
        const TaviDocSwitch current(document);
        if (!FX_InsertEXENTRY(frame, 0, 1, kHostInterfaceVersion) || EntryCount() < 1) return 0;
    }
    EXENTRY& eighth = frame->entries[0];
    eighth.duration = kForcedDuration;
    eighth.noteCount = 1;
    eighth.notes[0] = EXNOTE{};
    eighth.notes[0].noteID = 1;
    eighth.flags = eighth.flags | kForcedFlags;
    // For an owning handle this saves the note and replaces the frame, so the reference eighth
    // must not be used from here on.
    RebuildMetrics(1);
    const tbool result = GetMeasureMetrics(out, 0);
    // Counts again because the frame may be a fresh copy. The rebuild after the deletion saves the
    // emptied frame and clears the metrics cached with the temporary note; out keeps its values.
    if (EntryCount() > 0) TaviUtil::ZEPH_DeleteEXENTRY(frame, 0, 1, kHostInterfaceVersion);
    RebuildMetrics(1);
    return result;
}

tbool TaviTGFPtr::GetMeasureMetricsInclMultiRests(EMeasureMetrics* out, const TaviStaffSystem& system) {
    if (GetMeasureMetrics(out, 0) || ForceGetMetricsWithInsertDelete(out)) return 1;
    if (!frame) return 0;
    const twobyte measure = frame->measure;
    const TaviDocSwitch current(document);
    for (TaviTGFPtr walked = PrevTGF(); walked.GetTGF() && walked.GetTGF()->measure >= system.FirstMeas();
         walked = walked.PrevTGF()) {
        const twobyte at = walked.GetTGF()->measure;
        TaviMultimeasureRest rest(nullptr, nullptr, utwobyte(at));
        // For measure 7 and a rest over 5 to 8, the walk passes 6, where no rest starts, and stops
        // at 5, since 8 reaches 7. A rest over 3 to 4 would be passed over. The first rest that
        // fits decides the answer, even if its metrics fail.
        if (!rest.Load() || rest.FirstMeas() != at || rest.LastMeas() < measure) continue;
        return walked.GetMeasureMetrics(out, 0) || walked.ForceGetMetricsWithInsertDelete(out);
    }
    return 0;
}
