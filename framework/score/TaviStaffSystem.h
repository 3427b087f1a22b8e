// TaviStaffSystem: one staff system (one line of the score on a page) of the current view: the
// host's system record ('SOSS', keyed by system number) with the system's own staff list (list id
// = system number: which staves it shows, in which order, at which vertical offsets), its staff
// size reductions ('dtLP') and the freeze record that fixes where it ends ('otFM').
//
// Systems are kept per view: a system number means the system of the view current when the
// record is read. The view current at construction is kept with the wrapper.
#pragma once

#include "host/layout.h"
#include "host/tags.h"
#include "records/TaviOther.h"
#include "score/TaviPartView.h"

// A staff's size in one system: {system, staff}.
using TaviStaffEnduction = TaviDetailTemplate<EDTStaffEnduction, tag::StaffEnduction>;

class TaviStaffSystem : public TaviOtherTemplate<EDTStaffSystemSpec2005, tag::StaffSystem> {
public:
    // A system number that names no system (-1 as the record number holds it).
    static constexpr utwobyte kNoSystem = 0xFFFF;

    // No system (number -1), nothing loaded.
    TaviStaffSystem();
    // Loads system unless it is kNoSystem; a failed load leaves TaviLoadEDataFailed
    // ("TaviStaffSystem::TaviStaffSystem", 'SOSS').
    explicit TaviStaffSystem(utwobyte system);
    // The system that holds measure (FindStaffSystemNum), loaded as above.
    TaviStaffSystem(twobyte measure, twobyte updateLayout, twobyte startSystem);

    // The number of the system that holds measure, searching from startSystem upward. With
    // updateLayout the host updates its layout first. A system that has not been laid out (first
    // measure or end mark 0) makes the host update its layout from the system's first measure,
    // and is read again. Answers the last number tried: one past the last system when none holds
    // the measure, startSystem when that one does not load.
    static twobyte FindStaffSystemNum(twobyte measure, twobyte updateLayout, twobyte startSystem);

    // The system number (kNoSystem: none) and the view the system was read in.
    utwobyte Number() const { return cmper1; }
    const TaviPartView& View() const { return view; }
    twobyte FirstMeas() const { return startMeas; }
    // The measure after the system's last (its end mark).
    twobyte EndMeas() const { return endMeas; }

    // ---- Staves of the system ----

    // Slots 1, 2, ... of the system's staff list that hold a staff.
    twobyte NumSlots() const;
    // Whether measure is the system's first / last.
    tbool IsFirst(twobyte measure) const;
    tbool IsLast(twobyte measure) const;
    // Whether staff is in the system's list and no staff follows it there.
    tbool IsBottomStaff(twobyte staff) const;
    // Whether at least two staves of the list are not hidden at (measure, position).
    tbool HasMultipleVisibleStaves(twobyte measure, fourbyte position) const;
    // The first staff after slot that is not hidden at (measure, position); 0 when none.
    twobyte Slot2NextVisibleInst(twobyte slot, twobyte measure, fourbyte position) const;
    // The display text of the system's measure range, at most 4096 characters (and size - 1),
    // terminated.
    void MeasRangeDescription(eUniChar16* out, uint64_t size) const;

private:
    // Reads the system again (the loaded flag cleared first).
    tbool Reload();

    TaviPartView view; // the view current at construction: the one the system is read in
};
