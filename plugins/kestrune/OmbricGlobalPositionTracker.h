// OmbricGlobalPositionTracker: where a find command stopped, so that the next search of the same
// definition in the same document continues after the last match.
#pragma once

#include "host/types.h"

class TaviRegion;

struct OmbricGlobalPositionTracker {
    twobyte measureOnly = 0; // 1: matches in one measure are ordered by index alone
    twobyte definition = 0;  // definition searched (0: no search yet)
    twobyte document = 0;    // document of the search
    twobyte measure = 0;     // measure of the last match (0: none)
    twobyte reserved = 0;    // must be 0 for the search to continue
    twobyte slot = 0;        // slot of the last match
    fourbyte position = 0;   // EDU position of the last match
    twobyte index = -1;      // articulation index or expression incidence of the last match (-1: none)

    // Starts a search of definition in the current document, from no match.
    void Initialize(twobyte definitionNumber);
    // A search is under way in the current document.
    tbool IsViewCurrent() const;
    // The point lies after the last match: another measure, or (unless measureOnly) a later slot
    // or position in the same one, or else a higher index.
    tbool IsPastPrevious(twobyte atMeasure, twobyte atSlot, fourbyte atPosition, twobyte atIndex) const;
    void SetCurrent(twobyte atMeasure, twobyte atSlot, fourbyte atPosition, twobyte atIndex);
    // A region whose start measure, last slot or start position differs from the last match
    // restarts the search there (index -1).
    void SetCurrent(const TaviRegion& region);
};
