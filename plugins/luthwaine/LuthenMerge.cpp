// Luthen: the merge of one cell (staff, measure) from a source layer into a destination layer.
#include "Luthen.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/frames.h"
#include "host/functions.h"
#include "markings/TaviScoreExpr.h"
#include "runtime/TaviUtil.h"
#include "score/TaviRegion.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

// Incidences of a measure's expression walk stop here.
constexpr twobyte kMaxInci = 0x7FFF;
// The layer bits of an expression assignment: 0 = every layer, else layer + 1.
constexpr utwobyte kExprLayerBits = 0x7;

// The end of an entry in its staff's own time.
fourbyte EndOf(const TaviEntryPtr& entry) {
    return entry.GetStaffEllDur() + entry.GetStaffActDur();
}

// The staff-time end of the last voice-1 entry before slot (0 for none).
fourbyte EndBefore(const TaviTGFPtr& frame, twobyte slot) {
    for (twobyte at = twobyte(slot - 1); at >= 0; --at) {
        const TaviEntryPtr entry = frame.Entry(at);
        if (!entry.IsVoice2()) return EndOf(entry);
    }
    return 0;
}

// Removes the records of the kinds the merge moves (tuplets included) from the frame's entries of
// those numbers, which are about to be deleted: a deleted entry's records would belong to no entry.
bool ClearDetailsOf(const TaviTGFPtr& frame, const std::set<int>& numbers) {
    for (const int number : numbers) {
        TaviEntryPtr entry = frame.Entry(frame.EntrySlot(number));
        twobyte deleted = 0;
        if (entry.IsValid() && !entry.ClearEntryDetails(Luthen::kRestRunDetailMask, deleted, nullptr, nullptr))
            return false;
    }
    return true;
}

// Deletes the frame's entries of those numbers with their records and lets the host reduce the
// frame (saved and reloaded).
bool DeleteEntries(TaviTGFPtr& frame, const std::set<int>& numbers) {
    return ClearDetailsOf(frame, numbers) && frame.ReduceEntries(numbers, 1);
}

} // namespace

struct Luthen::CellMerge {
    TaviRegion region;               // the work region
    twobyte sourceLayer = 0;         // the layer merged from
    std::vector<fourbyte> receivers; // entry numbers of the destination entries that received music
    std::set<int> toDelete;          // source grace notes that became rests
    bool filled = false;             // the empty destination received rests
};

tbool Luthen::Luthwaine(twobyte staff, twobyte measure, twobyte sourceLayer, twobyte destinationLayer) {
    CellMerge cell{WorkTaviRegion(), sourceLayer, {}, {}, false};
    TaviTGFPtr source(staff, measure, sourceLayer, 0);
    TaviTGFPtr destination(staff, measure, destinationLayer, 0);
    // The host answers an empty cell with a frame of no entries: no frame is a failed load.
    if (!source.GetTGF() || !destination.GetTGF()) return 0;
    if (!MergeChords(cell, source, destination)) return 0;
    if (!destination.ReloadTGF(0)) return 0;
    if (!FillEmptyDestination(cell, source, destination)) return 0;
    if (!FillRestRuns(cell, source, destination)) return 0;
    if (!DeleteEntries(source, cell.toDelete)) return 0;
    if (cell.filled && !destination.ReduceEntries(0)) return 0;
    if (!destination.SaveTGF()) return 0;
    return MoveTrackingExpressions(cell, destination) ? 1 : 0;
}

// ---- Chords ----

bool Luthen::MergeChords(CellMerge& cell, TaviTGFPtr& source, TaviTGFPtr& destination) const {
    std::vector<std::pair<twobyte, twobyte>> pairs; // (source slot, destination slot)
    for (twobyte slot = 0; slot < destination.EntryCount(); ++slot) {
        TaviEntryPtr entry = destination.Entry(slot);
        entry.SetRegion(&cell.region);
        if (!entry.IsNote() || !cell.region.ContainsEntry(entry, 0)) continue;
        const twobyte found = source.EntrySlotForDuraPosV1V2Check(entry.GetGlobalEllDur(), entry.GraceEllDur(), 1,
                                                                  entry.IsVoice2() ? 1 : 0, 0, 0);
        const TaviEntryPtr match = source.Entry(found);
        if (!match.IsNote() || match.GetStaffActDur() != entry.GetStaffActDur() ||
            match.GetDuration() != entry.GetDuration())
            continue;
        // A chord holds at most kMaxNotesPerEntry notes: notes that would not fit would be lost
        // with the source entry turning into a rest, so such a pair is left alone.
        if (entry.GetNoteCount() + match.GetNoteCount() > kMaxNotesPerEntry) continue;
        entry.MergeNotes(match);
        pairs.emplace_back(found, slot);
    }
    if (!destination.ReloadTGF(1)) return false;
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [sourceSlot, destinationSlot] : pairs) {
        TaviEntryPtr from = source.Entry(sourceSlot);
        TaviEntryPtr receiver = destination.Entry(destinationSlot);
        from.SetRegion(&cell.region);
        receiver.SetRegion(&cell.region);
        if (!receiver.TransferEntryDetails(from, kChordDetailMask)) return false;
        cell.receivers.push_back(fourbyte(receiver.GetEntryNumber()));
        TurnIntoRest(cell, from);
    }
    if (pairs.empty()) return true;
    // The frames changed in the transfer: the receivers' frame is saved, the source reduced.
    if (!destination.SaveTGF()) return false;
    const bool reduced = DeleteEntries(source, cell.toDelete);
    cell.toDelete.clear();
    return reduced;
}

void Luthen::TurnIntoRest(CellMerge& cell, TaviEntryPtr& entry) const {
    EXENTRY* record = entry.GetEntry();
    if (!record) return;
    const int16_t duration = record->duration;
    if (entry.IsGrace()) cell.toDelete.insert(int(entry.GetEntryNumber()));
    entry.MakeRest();
    record->duration = duration;
    if (m_config.hideSourceRests) record->flags |= kEntryHidden;
}

// ---- An empty destination in a partly selected measure ----

bool Luthen::FillEmptyDestination(CellMerge& cell, const TaviTGFPtr& source, TaviTGFPtr& destination) const {
    const twobyte measure = twobyte(destination.GetTGF()->measure);
    if (cell.region.IsFullMeasureSelected(measure) || source.EntryCount() == 0 || destination.EntryCount() != 0)
        return true;
    for (twobyte slot = 0; slot < source.EntryCount(); ++slot) {
        const TaviEntryPtr from = source.Entry(slot);
        if (from.IsVoice2() || from.IsGrace()) continue;
        const twobyte at = destination.EntryCount();
        {
            const TaviDocSwitch current(destination.GetDoc());
            if (!FX_InsertEXENTRY(destination.GetTGF(), at, 1, kHostInterfaceVersion)) return false;
        }
        TaviEntryPtr rest = destination.Entry(at);
        rest.MakeRest();
        rest.GetEntry()->duration = from.GetDuration();
        if (m_config.hideSourceRests) rest.GetEntry()->flags |= kEntryHidden;
        if (!destination.ReloadTGF(1)) return false;
        destination.Entry(at).CopyEntryDetails(0x1, from, 1, 1, nullptr, nullptr, 0);
        if (!destination.SaveTGF()) return false;
    }
    cell.filled = true;
    return true;
}

// ---- Runs of destination rests ----

tbool Luthen::NextRestChunk(const TaviTGFPtr& destination, const TaviTGFPtr& source, twobyte from, twobyte& first,
                            twobyte& count, fourbyte& duration) const {
    first = -1;
    count = 0;
    duration = 0;
    TaviRegion region = WorkTaviRegion();
    fourbyte elapsed = destination.EllDurAtSlot(from);
    const twobyte entries = destination.EntryCount();
    for (twobyte slot = from; slot < entries; ++slot) {
        const TaviEntryPtr entry = destination.Entry(slot);
        if (entry.IsVoice2()) continue;
        elapsed = EndOf(entry);
        if (!region.ContainsEntry(entry, 0)) continue;
        if (entry.IsNote() || entry.LaunchesVoice2()) {
            if (count > 0) return 1;
            continue;
        }
        if (count == 0) first = slot;
        ++count;
        duration += entry.GetStaffActDur();
    }
    const twobyte measure = twobyte(destination.GetTGF()->measure);
    const fourbyte end = std::min(region.EndDuraOfMeas(measure, 0), source.EllDurAtSlot(source.EntryCount()));
    if (elapsed < end) {
        // The uncovered end of the measure counts as rest, from where the selection or the
        // destination's entries end, whichever is later.
        const fourbyte remainder = end - std::max(elapsed, region.StartDuraOfMeas(measure));
        if (remainder > 0) {
            if (count == 0) first = entries;
            duration += remainder;
        }
    }
    return first >= 0 && duration > 0;
}

tbool Luthen::SourceChunk(const TaviTGFPtr& source, fourbyte position, fourbyte duration, twobyte& first,
                          twobyte& count) {
    first = -1;
    count = 0;
    const fourbyte end = position + duration;
    for (twobyte slot = 0; slot < source.EntryCount(); ++slot) {
        const TaviEntryPtr entry = source.Entry(slot);
        if (entry.IsVoice2()) continue;
        if (first < 0) {
            if (entry.GetStaffEllDur() != position) continue;
            first = slot;
        }
        count = twobyte(slot - first + 1);
        const fourbyte reached = EndOf(entry);
        if (reached == end) return 1;
        if (reached > end) break;
    }
    first = -1;
    count = 0;
    return 0;
}

bool Luthen::FillRestRuns(CellMerge& cell, TaviTGFPtr& source, TaviTGFPtr& destination) const {
    twobyte slot = 0;
    while (slot <= destination.EntryCount()) {
        twobyte first = 0, count = 0;
        fourbyte duration = 0;
        if (!NextRestChunk(destination, source, slot, first, count, duration)) break;
        const twobyte entries = destination.EntryCount();
        const fourbyte start =
            first < entries ? destination.Entry(first).GetStaffEllDur() : EndBefore(destination, first);
        if (!source.ContainsEllDur(start)) break;
        twobyte sourceFirst = 0, sourceCount = 0;
        twobyte next = twobyte(first + count);
        if (SourceChunk(source, start, duration, sourceFirst, sourceCount)) {
            if (!ReplaceRestRun(cell, source, destination, first, count, sourceFirst, sourceCount)) return false;
            next = twobyte(first + sourceCount);
        }
        // Every pass moves on, so the walk ends at the last entry.
        if (next <= slot || first >= entries) break;
        slot = next;
    }
    return true;
}

bool Luthen::ReplaceRestRun(CellMerge& cell, TaviTGFPtr& source, TaviTGFPtr& destination, twobyte first, twobyte count,
                            twobyte sourceFirst, twobyte sourceCount) const {
    std::set<int> replaced;
    for (twobyte slot = first; slot < first + count; ++slot)
        replaced.insert(int(destination.Entry(slot).GetEntryNumber()));
    if (!ClearDetailsOf(destination, replaced)) return false;
    {
        const TaviDocSwitch current(destination.GetDoc());
        if (count > 0 && !TaviUtil::ZEPH_DeleteEXENTRY(destination.GetTGF(), first, count, kHostInterfaceVersion))
            return false;
        if (!FX_InsertEXENTRY(destination.GetTGF(), first, sourceCount, kHostInterfaceVersion)) return false;
    }
    for (twobyte i = 0; i < sourceCount; ++i)
        destination.Entry(twobyte(first + i)).CopyEntry(source.Entry(twobyte(sourceFirst + i)));
    if (!destination.ReloadTGF(1)) return false;
    for (twobyte i = 0; i < sourceCount; ++i) {
        TaviEntryPtr from = source.Entry(twobyte(sourceFirst + i));
        TaviEntryPtr receiver = destination.Entry(twobyte(first + i));
        from.SetRegion(&cell.region);
        receiver.SetRegion(&cell.region);
        receiver.MatchTieEnds(from);
        if (!receiver.TransferEntryDetails(from, kRestRunDetailMask)) return false;
        cell.receivers.push_back(fourbyte(receiver.GetEntryNumber()));
        TurnIntoRest(cell, from);
    }
    return destination.ReloadTGF(1) != 0;
}

// ---- Expressions ----

bool Luthen::MoveTrackingExpressions(const CellMerge& cell, const TaviTGFPtr& destination) const {
    if (cell.receivers.empty()) return true;
    const EXTGF2005a* frame = destination.GetTGF();
    const twobyte measure = twobyte(frame->measure);
    const twobyte staff = frame->staff;
    const twobyte source = cell.sourceLayer;
    TaviScoreExpr expr(nullptr, nullptr, utwobyte(measure), -1);
    for (twobyte at = 0; at < kMaxInci && expr.LoadInci(at); ++at) {
        if (expr.staffList != 0 || expr.SingleInst() != staff) continue;
        if (!cell.region.ContainsInstBeatLocation(staff, measure, expr.EDUPosition(), 0)) continue;
        if (twobyte((expr.assignFlags & kExprLayerBits) - 1) != source) continue;
        const bool tracks = std::any_of(cell.receivers.begin(), cell.receivers.end(), [&](fourbyte number) {
            return destination.Entry(destination.EntrySlot(number)).DoesThisExpressionTrackMe(expr, 0, 0);
        });
        if (!tracks) continue;
        const utwobyte layerBits = utwobyte((m_config.destinationLayer + 1) & kExprLayerBits);
        expr.assignFlags = utwobyte((expr.assignFlags & ~kExprLayerBits) | layerBits);
        if (!expr.Commit()) return false;
    }
    return true;
}
