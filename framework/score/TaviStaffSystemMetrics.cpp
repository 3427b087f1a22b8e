// What a staff system's geometry takes from the host's metrics: the lead-in width of its first
// measure, how high a staff's music reaches and how far an entry lies above the next staff's.
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/functions.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <optional>

namespace {

// Calls visit with each entry of the staff's frames of a measure, layer by layer, until visit
// answers false; then the walk of that layer ends.
template <class Visit> void ForEachEntryByLayer(twobyte staff, twobyte measure, Visit visit) {
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (twobyte layer = 0; layer < layers; ++layer) {
        const TaviTGFPtr frame(staff, measure, layer, 0);
        for (twobyte slot = 0; slot < frame.EntryCount(); ++slot)
            if (!visit(frame.Entry(slot))) break;
    }
}

} // namespace

fourbyte TaviStaffSystem::LeadInWidth(twobyte staff) const {
    fourbyte previous = 0;
    return TaviMeas(utwobyte(FirstMeas()), 0).LeadInWidth(*this, staff, 0, previous, 0);
}

fourbyte TaviStaffSystem::MaxVerticalExtentForStaff(twobyte staff, twobyte) const {
    fourbyte top = TopStaffLineOffset(staff);
    if (InstToSlot(staff, cmper1) == 0) return top;
    for (twobyte measure = FirstMeas(); measure > 0 && measure < EndMeas(); ++measure)
        ForEachEntryByLayer(staff, measure, [&](const TaviEntryPtr& entry) {
            ERECT rect{};
            if (entry.SystemExtentRect(rect, 0)) top = std::max<fourbyte>(top, rect.top);
            return true;
        });
    return top;
}

tbool TaviStaffSystem::EntryDistToNextStaff(const TaviEntryPtr& entry, fourbyte& distance, fourbyte margin,
                                            twobyte) const {
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    const twobyte staff = frame ? twobyte(frame->staff) : 0, measure = frame ? twobyte(frame->measure) : 0;
    const twobyte slot = staff ? InstToSlot(staff, cmper1) : 0;
    const twobyte next = slot ? SlotToInst(twobyte(slot + 1), cmper1) : 0;
    if (next == 0)
        return TaviAppError("TaviStaffSystem::NearestEntryBelow",
                            "Input instrument is the bottom staff or not in system.")
            .Raise();
    ERECT own{};
    if (!entry.SystemExtentRect(own, 0)) return 0;
    const fourbyte left = own.left - margin, right = own.right + margin;
    std::optional<fourbyte> least;
    bool failed = false;
    ForEachEntryByLayer(next, measure, [&](const TaviEntryPtr& other) {
        ERECT rect{};
        if (failed) return false;
        if (!other.SystemExtentRect(rect, 0)) {
            failed = true;
            return false;
        }
        if (rect.left >= right) return false;
        if (rect.right > left) least = std::min(least.value_or(own.bottom - rect.top), own.bottom - rect.top);
        return true;
    });
    if (failed || !least) return 0;
    distance = *least;
    return 1;
}
