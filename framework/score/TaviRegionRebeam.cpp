// TaviRegion: the host's rebeam of the region's whole measures.
#include "host/functions.h"
#include "score/TaviRegion.h"

#include <climits>

tbool TaviRegion::RebeamBars(const ETimeSig* timeSig) const {
    // Whole measures: the host beams from the first measure's start to the last measure's end.
    EREGION whole = *this;
    whole.start.pos = 0;
    whole.end.pos = INT32_MAX;
    const TaviDocSwitch inDocument(*this);
    return FX_RebeamRegion(&whole, timeSig, kHostInterfaceVersion);
}
