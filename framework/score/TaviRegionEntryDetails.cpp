// The region's cached frames handed to the entry-detail engine.
#include "entries/TaviEntryPtr.h"
#include "score/TaviRegion.h"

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
