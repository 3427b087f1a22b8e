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

#include <vector>

class TaviEntryPtr;

// A staff's size in one system: {system, staff}.
using TaviStaffEnduction = TaviDetailTemplate<EDTStaffEnduction, tag::StaffEnduction>;

// The record that fixes where a frozen system ends, keyed by the system's first measure. Its flag
// word is 1 in every record read or written here.
class TaviFreezeSystem : public TaviOtherTemplate<EDTFreezeMeasures, tag::FreezeSystem> {
public:
    explicit TaviFreezeSystem(utwobyte firstMeasure) : TaviOtherTemplate(firstMeasure, 0) {}

    tbool Load() override;
    // Deletes the freeze records of the measures after its own up to its end mark - 1, then
    // commits itself.
    tbool Commit() override;
    // EDTFreezeMeasures::endMeas: the first measure after the frozen system.
    twobyte EndMeas() const { return endMeas; }
    void SetEndMeas(twobyte value) { endMeas = value; }
};

// Plain copies of system layouts (CacheSystems, ApplyCachedSystems): they stay valid when systems
// are renumbered, being kept by cached number and applied by position.
struct TaviStaffSystemCachedStaffInfo {
    twobyte reduction = 0; // percentage of the staff's size in the system; 0 = none
    twobyte staff = 0;     // staff id of the slot
    fourbyte offset = 0;   // EVPU: vertical offset of the slot
};
struct TaviStaffSystemCachedSystemInfo {
    EDTStaffSystemSpec2005 record{};                   // the system record as cached
    std::vector<TaviStaffSystemCachedStaffInfo> slots; // slots 1, 2, ... of its staff list
};
struct TaviStaffSystemCachedDocInfo {
    twobyte first = 0;                                    // first cached system number
    twobyte last = 0;                                     // last cached system number
    std::vector<TaviStaffSystemCachedSystemInfo> systems; // first .. last
};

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

    // Reads the system holding measure in place of this one (FindStaffSystemNum from system 1,
    // with updateLayout the host's layout updated first); false, nothing raised, when it does not
    // load.
    tbool LoadForMeas(twobyte measure, twobyte updateLayout = 0);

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
    // Whether a clef shows at the start of the system on staff: not past system 1 when the
    // document shows clefs on the first system only, not when the staff at the system's first
    // measure hides its clef, else unless the clef in force at the start is hidden. A preference
    // or clef that does not load leaves TaviLoadEDataFailed.
    tbool IsSystemClefVisible(twobyte staff) const;

    // ---- Vertical geometry (EVPU; 12 EVPU a staff step) ----

    // Where a staff step of staff lies in the system: step x 12, times the staff's size in the
    // system, plus the staff's vertical offset. 0 with TaviAppError for a staff not in the
    // system; 0 when an error is pending after the staff-list entry is read.
    fourbyte StaffStep2EVPU(twobyte step, twobyte staff) const;
    // StaffStep2EVPU of the staff's top / bottom line.
    fourbyte TopStaffLineOffset(twobyte staff) const;
    fourbyte BotStaffLineOffset(twobyte staff) const;

    // ---- From the host's metrics (TaviStaffSystemMetrics.cpp; EVPU, upward positive) ----

    // The lead-in width of the system's first measure on staff (TaviMeas::LeadInWidth).
    fourbyte LeadInWidth(twobyte staff) const;
    // The highest point of staff in the system: its top line, or the top of an entry of the
    // staff in the system's measures (every layer) that lies higher. A staff not in the list: its
    // top line only.
    fourbyte MaxVerticalExtentForStaff(twobyte staff, twobyte unused) const;
    // The least vertical distance from entry down to the entries of the next staff of the list in
    // the same measure that overlap it horizontally once it is widened by margin on both sides.
    // False when none overlaps or a rectangle cannot be had; false with TaviAppError for an entry
    // on the bottom staff or on a staff not in the list.
    tbool EntryDistToNextStaff(const TaviEntryPtr& entry, fourbyte& distance, fourbyte margin, twobyte unused) const;

    // ---- Staff size reductions ----

    // The staff's size factor in the system: 1.0 without a reduction.
    double StaffPercent(twobyte staff) const;
    // Stores the staff's size factor (1.0 removes its reduction); with recalc the system's
    // reductions flag follows and the system is committed, whose result is the answer.
    tbool SetStaffPercent(twobyte staff, double factor, twobyte recalc);
    // Sets the reductions flag when a staff of the list has a reduction, clears it when none
    // has. Not committed.
    void RecalculateStaffEnduction();

    // ---- Scaling (nothing committed) ----

    // Scales the top margin, the spacing value and (unless held) the bottom margin; answers the
    // new spacing value.
    twobyte ScaleVMargins(double factor);
    // A system at 100 % of the standard size first gets its margins tied to the page; then the
    // vertical margins, (when tied) the horizontal margins and the percentage are scaled.
    void ScaleToPage(double factor);

    // ---- Freezing ----

    // Fixes the system's end with a freeze record at its first measure; false for a system not
    // laid out (first measure 0, end mark 1).
    tbool Freeze();
    // Deletes the freeze records of every measure of the system; false for a first measure below 1.
    tbool UnFreeze();
    // Sets the end mark to first measure + count (not committed), unfreezing each following
    // system that begins at or before it.
    void SetMeasCount(twobyte count);

    // ---- Layouts ----

    // Takes the flags, percentage, staff height and layout values of record; without keepMargins
    // also the four margins and the spacing value.
    void CopySystemInfo(const EDTStaffSystemSpec2005& record, twobyte keepMargins);
    // Gives this system (of the current view) the layout of source: CopySystemInfo, a commit
    // (failure: TaviAppError, false), then source's staff list with its reductions, the staves
    // mapped by matchOption (TaviInstrumentUsed::DuplicateThisView), whose result is the answer.
    // Nothing to do (true) for the same system of the same view.
    tbool CopySystemLayout(const TaviStaffSystem& source, twobyte keepMargins, enumInstMatchOption matchOption);
    // Copies the layouts of systems first .. last of sourceView onto systems targetFirst, ... of
    // targetView; the walk ends (true) at a source or target system that does not load; a failed
    // copy answers false with TaviAppError. The part current on entry is current again afterwards.
    static tbool TransferSystemLayout(const TaviStaffView& sourceView, twobyte first, twobyte last,
                                      const TaviStaffView& targetView, twobyte targetFirst, twobyte keepMargins,
                                      enumInstMatchOption matchOption);
    // Caches systems first .. last (last <= 0: the document's last system) with their staff lists
    // and reductions. False when last < first or a system or staff-list entry does not load.
    static tbool CacheSystems(twobyte first, twobyte last, TaviStaffSystemCachedDocInfo& cache);
    // Applies cached systems fromCached, fromCached + 1, ... (count of them; all when count < 1)
    // to systems targetFirst, targetFirst + 1, ... (each to its own number when targetFirst < 1):
    // the record's layout, then the staff list and its reductions anew. The walk ends at a target
    // that does not load. A failed system or staff-list commit answers false at once; a failed
    // reduction commit leaves an error, skips that reduction only and makes the answer false.
    static tbool ApplyCachedSystems(const TaviStaffSystemCachedDocInfo& cache, twobyte fromCached, twobyte targetFirst,
                                    twobyte count);
    static tbool ApplyCachedSystems(const TaviStaffSystemCachedDocInfo& cache, twobyte targetFirst, twobyte count);

private:
    // Reads the systems from startSystem upward into this record until one holds measure, as
    // FindStaffSystemNum tells; answers the number it stopped at.
    twobyte Search(twobyte measure, twobyte updateLayout, twobyte startSystem);
    bool Holds(twobyte measure) const { return startMeas <= measure && measure < endMeas; }
    // Reads the system again (the loaded flag cleared first).
    tbool Reload();
    // Reads system number without raising anything.
    tbool LoadNumber(utwobyte number);

    TaviPartView view; // the view current at construction: the one the system is read in
};
