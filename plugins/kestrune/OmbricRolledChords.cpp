// Rolled chords: a chord split over several staves carries the same arpeggio sign on each staff.
// The sign of the top staff's chord is stretched down to the lowest chord of the group and the
// signs on the lower staves are marked suppressed (flag bit 0 of the mark), so one long sign is
// drawn instead of several short ones.
#include "Ombric.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviEntryMetrics.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "host/tags.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"

#include <cstdlib>

namespace {

// Definition options of an arpeggio sign that may be stretched: 0x40 set and 0x20 clear.
constexpr utwobyte kStretchableMask = 0x60;
constexpr utwobyte kStretchable = 0x40;
// Flag bit 0 of a mark (record offset 10): the sign is drawn by the top staff's sign instead.
constexpr twobyte kSuppressed = 0x0001;
// The articulation mark's placement words (values[i] is at record offset 2 + 2i).
constexpr int kHorizontal = 0; // +2
constexpr int kVertical = 2;   // +6
constexpr int kStretch = 3;    // +8
constexpr int kFlags = 4;      // +10
// The most articulations of one entry looked at.
constexpr twobyte kMaxArticulations = 0x7FFF;
constexpr const char* kWhere =
    "auto Ombric::RolledChords()::(anonymous class)::operator()(TaviEntryPtr &, tbool &, const TaviRegion &) const";

// Commits a changed mark on entry (whose frame the walk then saves); a failure leaves a save error.
tbool CommitMark(TaviArticulation& mark, TaviEntryPtr& entry, twobyte& changed) {
    if (!mark.Commit(entry)) return TaviSaveEDataFailed(kWhere, tag::Articulation).Raise();
    changed = 1;
    return 1;
}

// The rectangle (scaled, vertical values growing upward) of the noteheads of the entries of a
// point region that carry the same arpeggio sign, with the top slot among those entries.
struct ChordExtent {
    ERECT rect{};
    bool any = false;
    twobyte top = 0;
};

// An entry takes part in the rolled chord: a note entry, not only tie ends, carrying a mark of
// the definition.
bool CarriesSign(const TaviEntryPtr& entry, twobyte definition) {
    if (!entry.IsNote() || entry.IsAllTieEnds()) return false;
    TaviArticulation mark(entry);
    return mark.LoadForDef(definition) != 0;
}

// The noteheads of the chord around region's point that carries the sign, and the top slot of
// its entries (starting at top).
ChordExtent ChordAround(const TaviRegion& region, twobyte definition, twobyte top) {
    ChordExtent extent;
    extent.top = top;
    const auto passOver = [&](const TaviEntryPtr& entry) {
        if (!CarriesSign(entry, definition)) return true;
        const twobyte slot = region.Inst2Slot(entry.GetTGFPtr().GetTGF()->staff);
        if (slot < extent.top) extent.top = slot;
        return false;
    };
    extent.any = region.CalcMaxNoteEntryRectangle(passOver, extent.rect) != 0;
    return extent;
}

// The point region at entry over the slots the sign may reach: the work region's slots, or every
// slot of the list with the Option key held.
TaviRegion RegionAtEntry(const TaviEntryPtr& entry, const EREGION& work, twobyte everySlot) {
    TaviRegion region(entry, work.start.iuList);
    if (everySlot) {
        region.start.slot = 1;
        region.end.slot = region.MaxPossibleSlot();
    } else {
        region.start.slot = work.start.slot;
        region.end.slot = work.end.slot;
    }
    return region;
}

// Stretches mark (of definition) on entry, the top entry of the chord, down over extent. A sign
// character less than 2 units high gives no usable arithmetic: the mark is left as it is.
tbool Stretch(TaviArticulation& mark, const TaviArticulationDefinition& definition, TaviEntryPtr& entry,
              const ChordExtent& extent, twobyte& changed) {
    const TaviEntryMetrics metrics(entry, 0);
    const fourbyte scale = metrics.Measure().Block().scale18;
    const fourbyte left = TaviAbsWithScale(extent.rect.left, scale);
    const fourbyte top = TaviAbsWithScale(extent.rect.top, scale);
    const fourbyte bottom = TaviAbsWithScale(extent.rect.bottom, scale);
    ERECT notehead{};
    metrics.ActualNoteheadRect(notehead);
    const fourbyte noteBottom = TaviAbsWithScale(notehead.bottom, scale);
    fourbyte dimensions[4] = {};
    definition.MainCharDimensions(dimensions);
    const ufourbyte width = ufourbyte(std::abs(dimensions[2] - dimensions[0]));
    const ufourbyte height = ufourbyte(std::abs(dimensions[3] - dimensions[1]));
    const fourbyte half = fourbyte(height >> 1);
    const fourbyte quarter = fourbyte(height >> 2);
    if (half == 0) return 1;
    const fourbyte rest = (quarter + std::abs(bottom - top) + 12) % half;
    const twobyte index = metrics.FindAttachment(tag::Articulation, mark.GetInci(), -1);
    const fourbyte x = index >= 0 ? metrics.AttachmentX(index, -1) : 0;
    const fourbyte y = index >= 0 ? metrics.AttachmentY(index, -1) : 0;
    mark.values[kHorizontal] = twobyte(mark.values[kHorizontal] + left - x - fourbyte(width) - 18);
    mark.values[kVertical] = twobyte(mark.values[kVertical] + top - (quarter - rest) / 2 - fourbyte(height) - y + 6);
    mark.values[kStretch] = twobyte(bottom - half - noteBottom - 6);
    return CommitMark(mark, entry, changed);
}

// One entry of the work region: each stretchable sign either yields to a higher staff's sign of
// the same chord or is stretched over the chord. False stops the walk.
bool RollEntry(TaviEntryPtr& entry, twobyte& changed, const EREGION& work, twobyte everySlot) {
    for (twobyte incidence = 0; incidence < kMaxArticulations; ++incidence) {
        TaviArticulation mark(entry, incidence);
        if (!mark.Load() || (mark.values[kFlags] & kSuppressed)) return true;
        TaviArticulationDefinition definition(utwobyte(mark.DefinitionNumber()));
        if (!definition.Load() || (definition.options & kStretchableMask) != kStretchable) continue;
        TaviRegion region = RegionAtEntry(entry, work, everySlot);
        const twobyte own = region.Inst2Slot(entry.GetTGFPtr().GetTGF()->staff);
        const ChordExtent extent = ChordAround(region, mark.DefinitionNumber(), own);
        if (!extent.any) continue;
        if (extent.top < own) {
            mark.values[kFlags] = twobyte(mark.values[kFlags] | kSuppressed);
            if (!CommitMark(mark, entry, changed)) return false;
            continue;
        }
        if (!Stretch(mark, definition, entry, extent, changed)) return false;
    }
    return true;
}

} // namespace

twobyte Ombric::RolledChords() {
    TaviRegion region;
    region.Init(&WorkRegion());
    const EREGION work = WorkRegion();
    const twobyte everySlot = SkipOptions();
    region.IterateEntries(
        [&](TaviEntryPtr& entry, twobyte& changed, TaviRegion&) { return RollEntry(entry, changed, work, everySlot); });
    return 1;
}
