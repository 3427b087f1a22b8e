/*
 * Finds, measures, scales, freezes and copies staff systems by reading and writing host records
 * keyed by system number. A wrapper notes the part that is current when it is constructed, then
 * loads its record; slot lookups go through the system number and reductions through the system
 * and staff. Most edits, such as scaling, setting a measure count or copying layout values, change
 * only the wrapper until Commit, while freezing and staff reductions write or delete their own
 * records directly. Bulk copying either moves layouts between two views by switching the current
 * one, or goes through a plain cache of records and slots.
 */
#include "score/TaviStaffSystem.h"

#include "host/functions.h"
#include "records/TaviMiscDocPrefs.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviClef.h"
#include "score/TaviInstrumentUsed.h"
#include "score/TaviMeas.h"
#include "score/TaviStaff.h"

#include <algorithm>
#include <cmath>

namespace {

// Loops over system and slot numbers stop below this, the largest twobyte, so adding 1 to the
// counter cannot wrap to a negative number.
constexpr twobyte kLastSystemNumber = 0x7FFF;
constexpr uint64_t kMeasRangeUnits = 4096 + 1; // the text and its terminator
constexpr fourbyte kEvpuPerStep = 12;
constexpr uint16_t kClefHidden = 0x02; // flags of a clef change: not shown

// A scaled length to the nearest integer, halves away from zero.
twobyte Scaled(twobyte value, double factor) {
    // 25 at factor 0.5 is 12.5 and becomes 13; -25 becomes -13, so negative margins shrink
    // symmetrically with positive ones.
    return twobyte(std::lround(value * factor));
}

} // namespace

tbool TaviFreezeSystem::Load() {
    flag = 1;
    return TaviOtherTemplate::Load();
}

tbool TaviFreezeSystem::Commit() {
    // With first measure 5 and end mark 9 this visits measures 6, 7 and 8, so no freeze record is
    // left inside the range the new one covers. The test for a positive measure ends the loop if
    // the twobyte counter wraps.
    for (twobyte measure = twobyte(cmper1 + 1); measure > 0 && measure < endMeas; ++measure) {
        TaviFreezeSystem later{utwobyte(measure)};
        if (later.Load()) later.Delete();
    }
    flag = 1;
    return TaviOtherTemplate::Commit();
}

// The part is captured here, before anything is loaded, so the wanted view must be current before
// a wrapper is constructed.
TaviStaffSystem::TaviStaffSystem()
    : TaviOtherTemplate(kNoSystem, 0), view(FX_GetCurrentPartID(kHostInterfaceVersion)) {}

TaviStaffSystem::TaviStaffSystem(utwobyte system) : TaviStaffSystem() {
    cmper1 = system;
    if (system == kNoSystem) return;
    if (!Load()) TaviLoadEDataFailed("TaviStaffSystem::TaviStaffSystem", GetTag()).Raise();
}

TaviStaffSystem::TaviStaffSystem(twobyte measure, twobyte updateLayout, twobyte startSystem) : TaviStaffSystem() {
    // The search reads the systems into this record: the one that holds measure is loaded already.
    const twobyte number = Search(measure, updateLayout, startSystem);
    // Both tests are needed: the search can end on a failed read, or reach the number limit with a
    // record loaded that does not hold the measure.
    if (IsLoaded() && Holds(measure)) return;
    // None holds it: the record is read afresh under the number the search stopped at.
    Init(0);
    cmper1 = utwobyte(number);
    if (cmper1 == kNoSystem) return;
    if (!Load()) TaviLoadEDataFailed("TaviStaffSystem::TaviStaffSystem", GetTag()).Raise();
}

tbool TaviStaffSystem::Reload() {
    loaded = 0;
    return Load();
}

tbool TaviStaffSystem::LoadNumber(utwobyte number) {
    cmper1 = number;
    Init(0);
    return Load();
}

// For a measure past the last system the search answers one number too many, so the load that
// follows fails and the caller gets false.
tbool TaviStaffSystem::LoadForMeas(twobyte measure, twobyte updateLayout) {
    return LoadNumber(utwobyte(FindStaffSystemNum(measure, updateLayout, 1)));
}

twobyte TaviStaffSystem::FindStaffSystemNum(twobyte measure, twobyte updateLayout, twobyte startSystem) {
    return TaviStaffSystem().Search(measure, updateLayout, startSystem);
}

// Walks upward one system at a time and leaves the last one read in this record, which the measure
// constructor relies on to avoid a second load.
twobyte TaviStaffSystem::Search(twobyte measure, twobyte updateLayout, twobyte startSystem) {
    if (updateLayout) FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    twobyte number = startSystem;
    for (; number < kLastSystemNumber; ++number) {
        cmper1 = utwobyte(number);
        if (!Reload()) break;
        // A first measure of 0 is passed to the host as 1. The system is reread only once: if its
        // end mark is still 0 it holds no measure from 0 up, and the walk moves on to the next
        // number.
        if (startMeas == 0 || endMeas == 0) {
            // Not laid out yet: the host lays out from the system's first measure, then it is read again.
            FX_UpdateLayout(std::max<twobyte>(startMeas, 1), 0, kHostInterfaceVersion);
            if (!Reload()) break;
        }
        if (Holds(measure)) break;
    }
    return number;
}

// The list is taken to end at the first slot without a staff, so the count is also the number of
// the last filled slot.
twobyte TaviStaffSystem::NumSlots() const {
    twobyte slots = 0;
    while (slots < kLastSystemNumber && SlotToInst(twobyte(slots + 1), cmper1) != 0)
        ++slots;
    return slots;
}

tbool TaviStaffSystem::IsFirst(twobyte measure) const {
    return measure == startMeas;
}

tbool TaviStaffSystem::IsLast(twobyte measure) const {
    return measure == endMeas - 1;
}

tbool TaviStaffSystem::IsBottomStaff(twobyte staff) const {
    const twobyte slot = InstToSlot(staff, cmper1);
    return slot != 0 && SlotToInst(twobyte(slot + 1), cmper1) == 0;
}

tbool TaviStaffSystem::HasMultipleVisibleStaves(twobyte measure, fourbyte position) const {
    twobyte visible = 0;
    // Stops as soon as two visible staves are found, since the answer cannot change after that and
    // each further slot would cost a staff load.
    for (twobyte slot = 1; visible < 2; ++slot) {
        const twobyte staff = SlotToInst(slot, cmper1);
        if (staff == 0) break;
        if (!TaviStaff(utwobyte(staff), measure, position).IsHidden()) ++visible;
    }
    return visible >= 2;
}

twobyte TaviStaffSystem::Slot2NextVisibleInst(twobyte slot, twobyte measure, fourbyte position) const {
    // A negative slot is treated as 0, so passing 0 or less starts the walk at slot 1 and finds
    // the topmost visible staff.
    for (twobyte next = twobyte(std::max<twobyte>(slot, 0) + 1); next < kLastSystemNumber; ++next) {
        const twobyte staff = SlotToInst(next, cmper1);
        if (staff == 0) return 0;
        if (!TaviStaff(utwobyte(staff), measure, position).IsHidden()) return staff;
    }
    return 0;
}

void TaviStaffSystem::MeasRangeDescription(eUniChar16* out, uint64_t size) const {
    TaviMeas::MeasRangeDescription(startMeas, twobyte(endMeas - 1), out, std::min(size, kMeasRangeUnits));
}

tbool TaviStaffSystem::IsSystemClefVisible(twobyte staff) const {
    static constexpr const char* kWhere = "tbool TaviStaffSystem::IsSystemClefVisible(const eStaff) const";
    // System 1 never consults the preference, because a setting that limits clefs to the first
    // system cannot hide its clef.
    if (cmper1 != 1) {
        TaviMiscDocPrefs misc;
        if (!misc.Load()) return TaviLoadEDataFailed(kWhere, misc.GetTag()).Raise();
        if (misc.clefOnlyOnFirstSystem != 0) return 0;
    }
    const TaviStaff atStart(utwobyte(staff), startMeas, 0);
    if (atStart.displayFlags & kStaffDisplayHideClef) return 0;
    TaviClefChange clef(nullptr, nullptr, staff, startMeas, 0);
    if (!clef.LoadEffectiveAt(0)) {
        TaviLoadEDataFailed(kWhere, tag::ClefChange).Raise();
        return 1;
    }
    return (clef.flags & kClefHidden) == 0;
}

// Only the step is reduced, not the staff's offset: step -4 on a 75 % staff at offset -300 gives
// -48, then -36, then -336. The slot is checked first because the staff-list entry can be read
// only for a staff that has one.
fourbyte TaviStaffSystem::StaffStep2EVPU(twobyte step, twobyte staff) const {
    const twobyte slot = InstToSlot(staff, cmper1);
    if (slot == 0) return TaviAppError("TaviStaffSystem::StaffStep2EVPU", "Inst is not in staff system.").Raise();
    const TaviInstrumentUsed entry(cmper1, slot, 1);
    if (Tavi::ErrorPending()) return 0;
    fourbyte evpu = step * kEvpuPerStep;
    if (flags & kSystemHasReductions) {
        TaviStaffEnduction reduction(cmper1, utwobyte(staff), 0);
        if (reduction.Load()) evpu = fourbyte(std::lround(evpu * reduction.percent / 100.0));
    }
    return evpu + entry.Offset();
}

fourbyte TaviStaffSystem::TopStaffLineOffset(twobyte staff) const {
    return StaffStep2EVPU(TaviStaff(utwobyte(staff), twobyte(0), fourbyte(0)).GetTopStaffLine(), staff);
}

fourbyte TaviStaffSystem::BotStaffLineOffset(twobyte staff) const {
    return StaffStep2EVPU(TaviStaff(utwobyte(staff), twobyte(0), fourbyte(0)).GetBotStaffLine(), staff);
}

double TaviStaffSystem::StaffPercent(twobyte staff) const {
    // The system flag decides whether a reduction record counts at all; a record present without
    // the flag is ignored, as in StaffStep2EVPU.
    if (!(flags & kSystemHasReductions)) return 1.0;
    TaviStaffEnduction reduction(cmper1, utwobyte(staff), 0);
    return reduction.Load() ? reduction.percent / 100.0 : 1.0;
}

// A factor of 0.75 is stored as 75. Without recalc the system's flag stays as it was, so in a
// system that had no reductions the new record has no effect on StaffPercent until
// RecalculateStaffEnduction has run.
tbool TaviStaffSystem::SetStaffPercent(twobyte staff, double factor, twobyte recalc) {
    if (factor == 1.0 && !(flags & kSystemHasReductions)) return 1;
    TaviStaffEnduction reduction(cmper1, utwobyte(staff), 0);
    reduction.Load();
    tbool ok = 1;
    if (factor != 1.0) {
        reduction.percent = twobyte(std::lround(factor * 100));
        ok = reduction.Commit();
    } else if (reduction.IsLoaded()) {
        ok = reduction.Delete();
    }
    if (!ok || !recalc) return ok;
    // Must come before the commit, since it changes the flag only in this wrapper and the commit
    // is what stores it.
    RecalculateStaffEnduction();
    return Commit();
}

void TaviStaffSystem::RecalculateStaffEnduction() {
    // Cleared first so that a list without any reduction ends with the flag off; the walk sets it
    // again at the first reduction it meets.
    flags &= utwobyte(~kSystemHasReductions);
    for (twobyte slot = 1; slot < kLastSystemNumber; ++slot) {
        const twobyte staff = SlotToInst(slot, cmper1);
        if (staff == 0) return;
        if (TaviStaffEnduction(cmper1, utwobyte(staff), 0).Load()) {
            flags |= kSystemHasReductions;
            return;
        }
    }
}

twobyte TaviStaffSystem::ScaleVMargins(double factor) {
    top = Scaled(top, factor);
    spacing = Scaled(spacing, factor);
    if (!(flags & kSystemHoldBottomMargin)) bottom = Scaled(bottom, factor);
    return spacing;
}

void TaviStaffSystem::ScaleToPage(double factor) {
    const double size = percent / 100.0 * staffHeight / kStandardStaffHeight;
    // The size combines percentage and staff height, so 50 % of a double-height staff also counts
    // as 100 %. The flags must be set before ScaleVMargins runs, because they keep the bottom
    // margin unscaled and let the left and right margins scale below.
    if (std::lround(size * 100) == 100) flags |= kSystemScaleHorzMargins | kSystemHoldBottomMargin;
    ScaleVMargins(factor);
    if (flags & kSystemScaleHorzMargins) {
        left = Scaled(left, factor);
        right = Scaled(right, factor);
    }
    percent = Scaled(percent, factor);
}

tbool TaviStaffSystem::Freeze() {
    if (startMeas == 0 || endMeas == 1) return 0;
    TaviFreezeSystem freeze{utwobyte(startMeas)};
    // The result is ignored because a system that is not frozen yet has no record to load; the end
    // mark is set and committed either way.
    freeze.Load();
    freeze.SetEndMeas(endMeas);
    return freeze.Commit();
}

tbool TaviStaffSystem::UnFreeze() {
    if (startMeas < 1) return 0;
    // Checks each measure of the system, not just the first, so freeze records left from an
    // earlier layout that began mid-system go too.
    for (twobyte measure = startMeas; measure > 0 && measure < endMeas; ++measure) {
        TaviFreezeSystem freeze{utwobyte(measure)};
        if (freeze.Load()) freeze.Delete();
    }
    return 1;
}

void TaviStaffSystem::SetMeasCount(twobyte count) {
    const twobyte newEnd = twobyte(startMeas + count);
    TaviStaffSystem next;
    // With first measure 5 and count 4 the new end is 9: following systems that begin at 9 or
    // before lose their freeze records, and one beginning at 10 ends the walk. This system's own
    // freeze record is left alone.
    for (twobyte number = twobyte(cmper1 + 1); number > 0 && number < kLastSystemNumber; ++number) {
        if (!next.LoadNumber(utwobyte(number)) || next.startMeas > newEnd) break;
        next.UnFreeze();
    }
    endMeas = newEnd;
}

// The first measure and end mark are deliberately not taken over, so the target keeps its own
// measures and receives only the look of the source.
void TaviStaffSystem::CopySystemInfo(const EDTStaffSystemSpec2005& record, twobyte keepMargins) {
    flags = record.flags;
    percent = record.percent;
    staffHeight = record.staffHeight;
    layout24 = record.layout24;
    layout26 = record.layout26;
    if (keepMargins) return;
    top = record.top;
    left = record.left;
    right = record.right;
    bottom = record.bottom;
    spacing = record.spacing;
}

tbool TaviStaffSystem::CacheSystems(twobyte first, twobyte last, TaviStaffSystemCachedDocInfo& cache) {
    if (last <= 0) {
        TaviStaffSystem final;
        if (!final.LoadLast())
            return TaviAppError("static tbool TaviStaffSystem::CacheSystems(const eSsys, const eSsys, "
                                "TaviStaffSystemCachedDocInfo &)",
                                "Unable to load last system.")
                .Raise();
        last = twobyte(final.Number());
    }
    if (last < first) return 0;
    // The cache is emptied only once the range is known to be valid. If a later system or slot
    // fails to load, the cache keeps the systems gathered so far, so its contents count only when
    // the answer is true.
    cache = TaviStaffSystemCachedDocInfo{first, last, {}};
    TaviStaffSystem system;
    for (twobyte number = first; number <= last && number > 0; ++number) {
        if (!system.LoadNumber(utwobyte(number))) return 0;
        TaviStaffSystemCachedSystemInfo info;
        info.record = system;
        for (twobyte slot = 1, slots = system.NumSlots(); slot <= slots; ++slot) {
            TaviInstrumentUsed entry(utwobyte(number), slot, 0);
            if (!entry.Load()) return 0;
            TaviStaffSystemCachedStaffInfo staff{0, entry.Staff(), entry.Offset()};
            TaviStaffEnduction reduction(utwobyte(number), utwobyte(staff.staff), 0);
            // A reduction record is kept only when the system's flag is set; otherwise the slot's
            // reduction stays 0, meaning none.
            if ((system.flags & kSystemHasReductions) && reduction.Load()) staff.reduction = reduction.percent;
            info.slots.push_back(staff);
        }
        cache.systems.push_back(info);
    }
    return 1;
}

namespace {

constexpr const char* kApplyWhere = "static tbool TaviStaffSystem::ApplyCachedSystems(const "
                                    "TaviStaffSystemCachedDocInfo &, const eSsys, const eSsys, const twobyte)";

} // namespace

tbool TaviStaffSystem::ApplyCachedSystems(const TaviStaffSystemCachedDocInfo& cache, twobyte fromCached,
                                          twobyte targetFirst, twobyte count) {
    tbool ok = 1;
    TaviStaffSystem target;
    for (twobyte k = 0; count < 1 || k < count; ++k) {
        const twobyte source = twobyte(fromCached + k);
        if (source > cache.last || source - cache.first >= twobyte(cache.systems.size())) break;
        // A skipped number still uses up a position: with the cache starting at 3, fromCached 2
        // and targetFirst 10, nothing is written to system 10 and cached system 3 goes to system
        // 11.
        if (source < cache.first) continue;
        const TaviStaffSystemCachedSystemInfo& cached = cache.systems[size_t(source - cache.first)];
        if (!target.LoadNumber(utwobyte(targetFirst < 1 ? source : targetFirst + k))) break;
        target.CopySystemInfo(cached.record, 0);
        if (!target.Commit()) return TaviAppError(kApplyWhere, "commit system info failed").Raise();
        // Without the reductions flag every reduction of the system goes.
        std::vector<TaviStaffSystemCachedStaffInfo> slots = cached.slots;
        // Works on a copy of the slots because the cache is const and may be applied again.
        if (!(cached.record.flags & kSystemHasReductions))
            for (TaviStaffSystemCachedStaffInfo& slot : slots)
                slot.reduction = 0;
        if (!TaviInstrumentUsed::RebuildList(target.Number(), slots, 1, kApplyWhere, ok)) return 0;
    }
    return ok;
}

tbool TaviStaffSystem::ApplyCachedSystems(const TaviStaffSystemCachedDocInfo& cache, twobyte targetFirst,
                                          twobyte count) {
    return ApplyCachedSystems(cache, cache.first, targetFirst, count);
}

tbool TaviStaffSystem::CopySystemLayout(const TaviStaffSystem& source, twobyte keepMargins,
                                        enumInstMatchOption matchOption) {
    // Document, part and number must all match, since the same system number in another part is a
    // different system with its own staff list.
    if (GetDocumentID() == source.GetDocumentID() && view.GetPartID() == source.view.GetPartID() &&
        cmper1 == source.cmper1)
        return 1;
    CopySystemInfo(source, keepMargins);
    if (!Commit())
        return TaviAppError("tbool TaviStaffSystem::CopySystemLayout(const TaviStaffSystem &, const tbool, const "
                            "enumInstMatchOption)",
                            "commit staff system failed")
            .Raise();
    return TaviInstrumentUsed(*this).DuplicateThisView(source.cmper1, source.view, matchOption, 1);
}

tbool TaviStaffSystem::TransferSystemLayout(const TaviStaffView& sourceView, twobyte first, twobyte last,
                                            const TaviStaffView& targetView, twobyte targetFirst, twobyte keepMargins,
                                            enumInstMatchOption matchOption) {
    // Remembers the part current on entry and puts it back when the function is left, including
    // the early return on a failed copy.
    const TaviViewSwitch restore(TaviPartView(FX_GetCurrentPartID(kHostInterfaceVersion)));
    for (twobyte number = first; number > 0 && number <= last; ++number) {
        // Each wrapper is constructed after its view is made current, because construction records
        // the current part and loading reads from it. The target view is switched to last, so
        // CopySystemLayout commits there.
        sourceView.MakeCurrentInFinale();
        TaviStaffSystem source;
        if (!source.LoadNumber(utwobyte(number))) break;
        targetView.MakeCurrentInFinale();
        TaviStaffSystem target;
        // The distance from first is carried over: with first 3 and targetFirst 10, source system
        // 5 goes to target system 12.
        if (!target.LoadNumber(utwobyte(targetFirst + (number - first)))) break;
        if (!target.CopySystemLayout(source, keepMargins, matchOption))
            return TaviAppError("static tbool TaviStaffSystem::TransferSystemLayout(const TaviStaffView &, const "
                                "eSsys, const eSsys, const TaviStaffView &, const eSsys, const tbool, const "
                                "enumInstMatchOption)",
                                "Unable to Copy System Layout")
                .Raise();
    }
    return 1;
}
