// TaviRegion: the frames of entries of a region (loaded on demand or cached) and its entries.
#include "score/TaviRegion.h"

#include "entries/TaviEntryMetrics.h"
#include "entries/TaviEntryPtr.h"
#include "host/functions.h"
#include "records/TaviGfhold.h"
#include "score/TaviMeas.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// More frame handles than this are never cached: a region that large is walked from the host.
constexpr int64_t kMaxFrameCacheSize = int64_t(1) << 22;

} // namespace

// --- An entry's region ---

TaviRegion::TaviRegion(const TaviEntryPtr& entry, utwobyte list) : EREGION{}, TaviDoc(entry.GetTGFPtr().GetDoc()) {
    // Init runs before the checks, so an invalid entry or a missing frame still leaves an
    // initialized region.
    Init(nullptr);
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    if (!entry.IsValid() || !frame) return;
    const twobyte slot = InstToSlot(frame->staff, list);
    // Start and end become the same point, the entry's own position. The slot is not tested here;
    // ShiftRegionToStartAt treats slot 0 as a staff that the list does not hold.
    start = EMUSICPOINT{list, slot, frame->measure, entry.GetGlobalEllDur()};
    end = start;
}

tbool TaviRegion::ShiftRegionToStartAt(const TaviEntryPtr& entry, utwobyte list, tbool stepBack) {
    TaviRegion at(entry, list);
    if (at.start.slot == 0 || !at.MoveFirstMeas(0)) return 0;
    return ShiftRegionToStartAt(at, at.start.pos, stepBack);
}

// --- Cache geometry ---

twobyte TaviRegion::LowSlot() const {
    return std::min<twobyte>(start.slot, end.slot);
}

twobyte TaviRegion::HighSlot() const {
    return std::max<twobyte>(start.slot, end.slot);
}

// Also the number of cache places per cell: a single-layer region reserves one instead of one for
// every layer the host allows.
twobyte TaviRegion::LayerCount() const {
    return m_singleLayer ? 1 : FX_GetMaxLayers(kHostInterfaceVersion);
}

// Frames are ordered by measure, then slot, then layer. With measures from 5, slots 2 to 4 and 4
// layers, measure 6, slot 3, layer 2 gives 1*3*4 + 1*4 + 2 = 18. Only the final index is checked:
// slot 5 of measure 5 would give 12, the place of slot 2 in measure 6, so callers must pass a slot
// and measure inside the region.
fourbyte TaviRegion::TGFCacheIndex(twobyte measure, twobyte slot, twobyte layer) const {
    const int64_t slots = int64_t(HighSlot()) - LowSlot() + 1;
    const int64_t layers = LayerCount();
    const int64_t inCell = m_singleLayer ? 0 : layer;
    const int64_t index =
        (int64_t(measure) - start.meas) * slots * layers + (int64_t(slot) - LowSlot()) * layers + inCell;
    return index >= 0 && index < kMaxFrameCacheSize ? fourbyte(index) : -1;
}

fourbyte TaviRegion::TGFCacheSize() const {
    const int64_t measures = int64_t(end.meas) - start.meas + 1;
    const int64_t size = measures > 0 ? LayerCount() * measures * (int64_t(HighSlot()) - LowSlot() + 1) : 0;
    // Clamping to one above the limit keeps the value within fourbyte while TGFCacheCreate can
    // still tell that the region is too large.
    return fourbyte(std::min(size, kMaxFrameCacheSize + 1));
}

// Returns -1 for a frame of another document or list, or one outside the region. These checks must
// come before TGFCacheIndex, which could map an outside slot to another cell's place.
fourbyte TaviRegion::TGFIndex(const TaviTGFPtr& handle) const {
    const EXTGF2005a* frame = handle.GetTGF();
    if (handle.GetDoc().GetDocumentID() != GetDocumentID() || !frame || frame->list != start.iuList) return -1;
    const twobyte measure = frame->measure, slot = frame->slot, layer = frame->layer;
    if (measure < start.meas || measure > end.meas || !SlotIsValid(slot)) return -1;
    if (layer < 0 || layer >= FX_GetMaxLayers(kHostInterfaceVersion)) return -1;
    // TGFCacheIndex ignores the layer in single-layer mode, so without this test a frame of
    // another layer would get the index of the cached one.
    if (m_singleLayer && layer != m_layer) return -1;
    return TGFCacheIndex(measure, slot, layer);
}

// --- The frame cache ---

tbool TaviRegion::CacheCreate() {
    const tbool frames = TGFCacheCreate();
    InstCacheCreate();
    DuraCacheCreate();
    return frames;
}

// Drops the old cache first, so every failure leaves it empty. CurrTGF reads an empty cache as
// "load from the host".
tbool TaviRegion::TGFCacheCreate() {
    const TaviDocSwitch scope(*this);
    TGFCacheDispose();
    const fourbyte size = TGFCacheSize();
    if (size <= 0 || size > kMaxFrameCacheSize) return 0;
    // All places start out null, and a place left null later means that the cell has no frame in
    // that layer.
    m_frameCache.resize(size_t(size));
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (int measure = start.meas; measure <= end.meas; ++measure) {
        for (int slot = LowSlot(); slot <= HighSlot(); ++slot) {
            const twobyte staff = Slot2Inst(twobyte(slot));
            if (staff == 0) continue;
            TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
            if (!cell.Load() || !cell.HasFrame()) continue;
            const twobyte first = m_singleLayer ? m_layer : 0;
            const twobyte last = m_singleLayer ? m_layer : twobyte(layers - 1);
            for (twobyte layer = first; layer <= last; ++layer) {
                if (TGFCacheOneTGF(twobyte(measure), twobyte(slot), layer, cell)) continue;
                // A half-filled cache must go: its null places would be read as layers without
                // music, not as frames that failed to load.
                TGFCacheDispose();
                return 0;
            }
        }
    }
    return 1;
}

// A layer without a frame counts as success and keeps its null place; 0 means an index outside the
// cache or a failed load.
tbool TaviRegion::TGFCacheOneTGF(twobyte measure, twobyte slot, twobyte layer, const TaviGfhold& cell) {
    const fourbyte index = TGFCacheIndex(measure, slot, layer);
    if (index < 0 || size_t(index) >= m_frameCache.size()) return 0;
    if (cell.FrameID(layer) == 0) return 1;
    const TaviDocSwitch scope(*this);
    EXTGF2005a* frame = FX_LoadTGF(start.iuList, slot, measure, layer, 1, kHostInterfaceVersion);
    if (!frame) return 0;
    // The flag 1 makes the handle own the frame, so clearing the cache frees it.
    m_frameCache[size_t(index)] = std::make_unique<TaviTGFPtr>(frame, 1);
    return 1;
}

void TaviRegion::TGFCacheDispose() {
    if (m_frameCache.empty()) return;
    // Each handle frees its frame with its document current, so the document must still be open.
    m_frameCache.clear();
}

// --- Frames and entries ---

TaviTGFPtr TaviRegion::CurrTGF(twobyte layer, twobyte noCheck) {
    if (!m_iterValid) return TaviTGFPtr();
    // A single-layer region overrides the layer the caller asks for.
    if (m_singleLayer) layer = m_layer;
    const TaviDocSwitch scope(*this);
    if (!m_frameCache.empty()) {
        const fourbyte index = TGFCacheIndex(m_iterMeasure, m_iterSlot, layer);
        // With a cache present, a null place is the final answer and the host is not asked again.
        if (index < 0 || size_t(index) >= m_frameCache.size() || !m_frameCache[size_t(index)]) return TaviTGFPtr();
        // The returned handle does not own the frame, so it must not outlive the cache.
        return TaviTGFPtr(m_frameCache[size_t(index)]->GetTGF(), 0); // shares the cached frame
    }
    // The cell lookup avoids loading a frame for a layer that has none. With noCheck set, the null
    // test after the load is the only guard.
    if (!noCheck) {
        const twobyte staff = Slot2Inst(m_iterSlot);
        TaviGfhold cell{utwobyte(staff), utwobyte(m_iterMeasure)};
        if (staff == 0 || !cell.Load() || cell.FrameID(layer) == 0) return TaviTGFPtr();
    }
    EXTGF2005a* frame = FX_LoadTGF(start.iuList, m_iterSlot, m_iterMeasure, layer, 1, kHostInterfaceVersion);
    return frame ? TaviTGFPtr(frame, 1) : TaviTGFPtr();
}

// Finds the entry at an offset counted across the region by moving the iterator there, so the
// region's current position changes. A null entry means that nothing was found.
TaviEntryPtr TaviRegion::EntryAt(fourbyte offset, fourbyte graceOffset, twobyte layer, twobyte wantVoice2,
                                 twobyte onlyInRegion) {
    const TaviDocSwitch scope(*this);
    if (!MoveToDuraPos(offset)) return TaviEntryPtr();
    const TaviTGFPtr frame = CurrTGF(layer, 1);
    if (!frame.GetTGF()) {
        InitNull();
        return TaviEntryPtr();
    }
    // Turns the region offset into a position within the measure: offset 5120 with m_iterOffset
    // 4096 gives 1024.
    const fourbyte position = offset - m_iterOffset;
    TaviEntryPtr entry;
    const twobyte slot = frame.EntrySlotForDuraPosV1V2Check(position, graceOffset, 1, wantVoice2, 0, 0);
    if (slot >= 0) {
        entry = TaviEntryPtr(slot, frame);
    } else if (position == 0 && graceOffset < 0) {
        // Grace notes before the first beat sit at the end of the previous measure.
        const TaviTGFPtr previous = frame.PrevTGF();
        // The lookup uses the end of the previous measure as its position; a negative slot means
        // no such grace note.
        const twobyte before = previous.EntrySlotForDuraPosV1V2Check(previous.GetNominalMeasureDuration(), graceOffset,
                                                                     1, wantVoice2, 0, 0);
        if (before >= 0) entry = TaviEntryPtr(before, previous);
    }
    // With onlyInRegion set, this also drops a grace note found in the measure before the region's
    // first.
    if (!entry.IsValid() || (onlyInRegion && !ContainsEntry(entry, 0))) return TaviEntryPtr();
    entry.SetRegion(this);
    return entry;
}

// Both ends are inclusive, and positions count only in the first and last measure. From measure 3
// at 1024 to measure 5 at 2048, an entry at 512 is outside in measure 3 but inside in measure 4,
// and one at 2048 in measure 5 is inside. The layer is not tested.
tbool TaviRegion::ContainsEntry(const TaviEntryPtr& entry, twobyte ignoreSlots) const {
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    if (!entry.IsValid() || !frame || entry.GetTGFPtr().GetDoc().GetDocumentID() != GetDocumentID()) return 0;
    if (!ignoreSlots) {
        const twobyte slot = Inst2Slot(frame->staff);
        if (slot < 1 || !SlotIsValid(slot)) return 0;
    }
    const twobyte measure = frame->measure;
    if (measure < start.meas || measure > end.meas) return 0;
    const fourbyte position = entry.GetGlobalEllDur();
    if (measure == start.meas && position < start.pos) return 0;
    if (measure == end.meas && position > end.pos) return 0;
    return 1;
}

// Walks by measure, slot, layer and entry, with frame handles of its own instead of the cache. The
// callback sets its second argument when it changes an entry, and returns false to end the whole
// walk.
void TaviRegion::IterateEntries(const EntryCallback& callback) {
    const TaviDocSwitch scope(*this);
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (int measure = start.meas; measure <= end.meas; ++measure) {
        for (int slot = LowSlot(); slot <= HighSlot(); ++slot) {
            const twobyte staff = Slot2Inst(twobyte(slot));
            if (staff == 0) continue;
            const twobyte first = m_singleLayer ? m_layer : 0;
            const twobyte last = m_singleLayer ? m_layer : twobyte(layers - 1);
            for (twobyte layer = first; layer <= last; ++layer) {
                const TaviTGFPtr frame(staff, twobyte(measure), layer, GetDocumentID());
                bool changedFrame = false;
                bool goOn = true;
                for (twobyte at = 0; goOn && at < frame.EntryCount(); ++at) {
                    TaviEntryPtr entry = frame.Entry(at);
                    // Slots are ignored because the loop already took the staff from a slot of the
                    // region; only measure and position remain to be tested.
                    if (!ContainsEntry(entry, 1)) continue;
                    entry.SetRegion(this);
                    twobyte changed = 0;
                    goOn = callback(entry, changed, *this);
                    changedFrame = changedFrame || changed != 0;
                }
                // Saves once per frame, after its entries, and before the early return, so a
                // callback that changes an entry and stops still has its change written.
                if (changedFrame) frame.SaveTGF();
                if (!goOn) return;
            }
        }
    }
}

tbool TaviRegion::CalcMaxNoteEntryRectangle(const EntryFilter& filter, ERECT& rect) const {
    // Top takes the largest value and bottom the smallest, as upward coordinates need. The
    // opposite extremes make the first notehead set all four sides.
    fourbyte left = INT32_MAX, top = INT32_MIN, right = INT32_MIN, bottom = INT32_MAX;
    bool found = false;
    // The walk needs a region of its own: this one stays as it is.
    TaviRegion walker(*this);
    walker.IterateEntries([&](TaviEntryPtr& entry, twobyte&, TaviRegion&) {
        // The filter names entries to leave out; returning true moves on to the next entry, and an
        // empty filter keeps all.
        if (filter && filter(entry)) return true;
        const TaviEntryMetrics metrics(entry, 0);
        if (!metrics.IsHeld()) return true;
        ERECT notehead{};
        metrics.ActualNoteheadRect(notehead);
        // The host rectangle is packed: its fields are read into locals.
        const fourbyte noteLeft = notehead.left, noteTop = notehead.top;
        const fourbyte noteRight = notehead.right, noteBottom = notehead.bottom;
        left = std::min(left, noteLeft);
        top = std::max(top, noteTop);
        right = std::max(right, noteRight);
        bottom = std::min(bottom, noteBottom);
        found = true;
        return true;
    });
    // When no notehead was found, the rectangle receives the starting extremes, so its sides mean
    // something only if the result is 1.
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return found ? 1 : 0;
}

tbool TaviRegion::SlotHasEntries(twobyte slot) const {
    const TaviDocSwitch inDocument(*this);
    const twobyte staff = Slot2Inst(slot);
    if (staff == 0) return 0;
    // Measure numbers below 1 are skipped, and the region's start and end positions play no part.
    for (int measure = std::max<int>(start.meas, 1); measure <= end.meas; ++measure)
        if (TaviMeas(utwobyte(measure), 0).HasEntries(staff)) return 1;
    return 0;
}

// Works only on a frame cache already built and returns 0 without one. A failed entry turns the
// result to 0, but the remaining entries are still cached.
tbool TaviRegion::TGFCacheEntryDetails(uint64_t mask, TaviEnigmaCache& cache) const {
    if (m_frameCache.empty()) return 0;
    const TaviDocSwitch current(*this);
    tbool result = 1;
    for (const std::unique_ptr<TaviTGFPtr>& frame : m_frameCache) {
        if (!frame) continue;
        // A cached frame is shared: its entries are walked in place.
        for (TaviEntryPtr entry(0, *frame); entry.IsValid(); entry = entry.NextEntry(1))
            if (ContainsEntry(entry, 1) && !entry.CacheEntryDetails(mask, cache)) result = 0;
    }
    return result;
}

tbool TaviRegion::RebeamBars(const ETimeSig* timeSig) const {
    // Whole measures: the host beams from the first measure's start to the last measure's end.
    EREGION whole = *this;
    // The copy holds only the EREGION fields, so widening its positions leaves this region's own
    // limits alone.
    whole.start.pos = 0;
    whole.end.pos = INT32_MAX;
    const TaviDocSwitch inDocument(*this);
    return FX_RebeamRegion(&whole, timeSig, kHostInterfaceVersion);
}

// --- The cells of a region ---

tbool TaviRegion::ForEachCell(const CellCallback& callback) const {
    // int counters: a region may end at the last measure number 0x7FFF.
    for (int measure = start.meas; measure <= end.meas; ++measure) {
        for (int slot = start.slot; slot <= end.slot; ++slot) {
            const twobyte staff = Slot2Inst(twobyte(slot));
            if (staff == 0) continue;
            TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
            // Cells without a staff or a loadable record are passed over without a call and do not
            // count as failure.
            if (!cell.Load()) continue;
            // A callback that returns false ends the walk with 0; a region without cells returns
            // 1.
            if (!callback(twobyte(measure), twobyte(slot), staff, cell)) return 0;
        }
    }
    return 1;
}
