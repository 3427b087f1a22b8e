/*
 * Holds the point a find command continues from and judges whether a candidate lies beyond it.
 * Initialize clears the point for a new definition, SetCurrent moves it to a region or a match,
 * and IsPastPrevious compares candidates with it.
 */
#include "OmbricGlobalPositionTracker.h"

#include "score/TaviDoc.h"
#include "score/TaviRegion.h"

void OmbricGlobalPositionTracker::Initialize(twobyte definitionNumber) {
    document = TaviDoc::Current().GetDocumentID();
    definition = definitionNumber;
    measure = 0;
    reserved = 0;
    slot = 0;
    position = 0;
    index = -1;
}

tbool OmbricGlobalPositionTracker::IsViewCurrent() const {
    return document == TaviDoc::Current().GetDocumentID() && reserved == 0 && definition != 0;
}

tbool OmbricGlobalPositionTracker::IsPastPrevious(twobyte atMeasure, twobyte atSlot, fourbyte atPosition,
                                                  twobyte atIndex) const {
    // An earlier measure passes too, so the search can wrap round; the caller's measure order
    // decides.
    if (atMeasure != measure) return 1;
    if (!measureOnly) {
        if (atSlot != slot) return atSlot > slot;
        if (atPosition != position) return atPosition > position;
    }
    return atIndex > index;
}

void OmbricGlobalPositionTracker::SetCurrent(twobyte atMeasure, twobyte atSlot, fourbyte atPosition, twobyte atIndex) {
    measure = atMeasure;
    slot = atSlot;
    position = atPosition;
    index = atIndex;
}

void OmbricGlobalPositionTracker::SetCurrent(const TaviRegion& region) {
    const twobyte startMeasure = region.start.meas, lastSlot = region.LastScrollViewSlot();
    const fourbyte startPosition = region.start.pos;
    // An unchanged region keeps the index: after a match with index 2, the same point needs 3 or
    // more.
    if (startMeasure == measure && lastSlot == slot && startPosition == position) return;
    SetCurrent(startMeasure, lastSlot, startPosition, -1);
}
