// TaviRegion: where a command works — a rectangle of the score from a start point to an end point
// (measures and EDU positions across, slots of a staff list down) in one document, as the host
// describes a selection, with the document and view it belongs to.
//
// Slot and staff lookups use the start point's staff list; the end point's list is read only when
// a region whose two points name different lists is resolved to one list (ResolveIULists).
#pragma once

#include "host/types.h"
#include "score/TaviDoc.h"

#include <vector>

class TaviRegion : public EREGION, public TaviDoc {
public:
    // An empty region of the host's current document.
    TaviRegion();

    // Takes the points of region (zero for null) and, when the region's document is the current
    // one, the host's current part and page-view flag (else both 0); clears the iterator and the
    // single-layer mode. The staff cache is kept.
    void Init(const EREGION* region);

    // When the end point names another list than the start point, moves both points to one list:
    // the start list when it holds the end slot's staff, else list 0.
    void ResolveIULists();
    // Sets both points to list, each slot to its staff's slot there. A staff the list lacks gives
    // slot 1 (start) or the list's last slot (end) and leaves an application error pending.
    void ChangeToIUList(int list);

    // The staff in a slot of the start list (0 when none); the slot of a staff in it (0 when absent).
    twobyte Slot2Inst(twobyte slot) const;
    twobyte Inst2Slot(twobyte staff) const;
    // The number of slots 1, 2, 3 ... that hold a staff before the first that does not.
    twobyte MaxPossibleSlot() const;

    twobyte PartID() const { return m_partID; }
    twobyte PageView() const { return m_pageView; }

private:
    twobyte m_partID = 0;              // part view the region belongs to (0 = score), set by Init
    twobyte m_pageView = 0;            // 1 when the host's window showed page view when Init ran
    twobyte m_iterSlot = 0;            // iterator: current slot, 0 when not valid
    twobyte m_iterMeasure = 0;         // iterator: current measure
    fourbyte m_iterOffset = 0;         // iterator: EDU offset of the current measure from the start point
    twobyte m_iterValid = 0;           // iterator: 1 while it stands on a measure of the region
    twobyte m_singleLayer = 0;         // 1: the region covers only m_layer
    twobyte m_layer = 0;               // 0-based layer of the single-layer mode
    std::vector<twobyte> m_staffCache; // staff of slot i + 1 of the start list; empty: ask the host
};
