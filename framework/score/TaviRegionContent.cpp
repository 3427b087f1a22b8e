// The music a region holds, slot by slot.
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"

#include <algorithm>

// Answers whether the staff in a slot has entries in any of the region's measures, stopping at the
// first measure that does.
tbool TaviRegion::SlotHasEntries(twobyte slot) const {
    const TaviDocSwitch inDocument(*this);
    const twobyte staff = Slot2Inst(slot);
    if (staff == 0) return 0;
    for (int measure = std::max<int>(start.meas, 1); measure <= end.meas; ++measure)
        if (TaviMeas(utwobyte(measure), 0).HasEntries(staff)) return 1;
    return 0;
}
