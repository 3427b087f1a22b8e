/*
 * Keeps a staff list as consecutive records under one list number and edits it slot by slot or as
 * a whole. Callers count slots from 1 while the record key counts from 0, and the constructor does
 * the conversion. Single entries find their neighbours by fresh reads, so unsaved changes in other
 * objects are not seen. Copying between views reads the source list with its view switched in,
 * maps the staves, then deletes and rebuilds the target list in the view that was current at the
 * start.
 */
#include "score/TaviInstrumentUsed.h"

#include "host/functions.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

// Loops over slots stop below this value, so incrementing a twobyte slot cannot overflow.
constexpr twobyte kMaxSlot = 0x7FFF;

enum InstrumentUsedField : twobyte {
    kStaffField = 1,
    kOffsetField = 2,
};
constexpr fourbyte kFieldBytes = 2;

} // namespace

// Slot 1 becomes inci 0. With load 0 the object only carries the key, and callers run Load
// themselves where a missing entry is normal and must not raise an error.
TaviInstrumentUsed::TaviInstrumentUsed(utwobyte system, twobyte slot, twobyte load)
    : TaviOtherTemplate(system, twobyte(slot - 1)) {
    Init(inci); // the base constructor ran the record's Init only
    if (load && !Load()) TaviLoadEDataFailed("TaviInstrumentUsed::TaviInstrumentUsed", GetTag()).Raise();
}

TaviInstrumentUsed::TaviInstrumentUsed(const TaviStaffSystem& system) : TaviOtherTemplate(system.Number(), 0) {
    Init(0);
}

void TaviInstrumentUsed::Init(twobyte newInci) {
    TaviOtherTemplate::Init(newInci);
    startMeas = 1;
    startEdu = 0;
    endMeas = 0x7FFF;
    endEdu = kEndOfMeasure;
}

tbool TaviInstrumentUsed::Delete() {
    // The probe is a second object, so the read does not overwrite this entry's values. Its slot
    // is inci + 1 because the constructor takes 1 off again: inci 4 gives slot 5, which is key 4.
    TaviInstrumentUsed existing(cmper1, twobyte(inci + 1), 0);
    if (!existing.Load()) return 0;
    return TaviOtherTemplate::Delete();
}

void TaviInstrumentUsed::SetToValues(twobyte newStaff, fourbyte newOffset) {
    staff = newStaff;
    offset = newOffset;
}

// Slots are numbered inci + 1: the next slot is inci + 2, the one above inci.
fourbyte TaviInstrumentUsed::VerticalSpanToNext() const {
    // The switch is a scope object and has to be made before the neighbour is read.
    const TaviDocSwitch inDocument(*this);
    TaviInstrumentUsed next(cmper1, twobyte(inci + 2), 0);
    if (!next.Load()) return 0;
    // With offsets -100 here and -400 in the next slot the answer is -300. An answer of 0 can also
    // mean that both offsets are equal.
    return next.Offset() - offset;
}

fourbyte TaviInstrumentUsed::OffsetAbove() const {
    if (inci < 1) return 0;
    const TaviDocSwitch inDocument(*this);
    // Passing inci as the slot number names the entry one above: inci 3 is slot 4, and slot 3 has
    // key 2. The first entry returned earlier, since slot 0 would give key -1.
    const TaviInstrumentUsed above(cmper1, inci, 1);
    return above.IsLoaded() ? above.Offset() : 0;
}

fourbyte TaviInstrumentUsed::RelativeOffset() const {
    return offset - OffsetAbove();
}

void TaviInstrumentUsed::SetRelativeOffset(fourbyte relative) {
    // Inverse of RelativeOffset: with the slot above at -200, a relative value of -150 stores
    // -350. Only this object changes until it is saved.
    offset = relative + OffsetAbove();
}

tbool TaviInstrumentUsed::ShiftBy(fourbyte delta) const {
    // Starts after this entry, whose own offset stays. For an inci near the top the cast turns
    // negative, and the slot > 0 test then keeps the loop from running.
    for (twobyte slot = twobyte(inci + 2); slot > 0 && slot < kMaxSlot; ++slot) {
        TaviInstrumentUsed later(cmper1, slot, 0);
        // The first slot that does not load is the end of the list, which counts as success.
        if (!later.Load()) return 1;
        later.offset += delta;
        // Slots saved before a failure stay moved; nothing is rolled back.
        if (!later.Save()) return 0;
    }
    return 1;
}

fourbyte TaviInstrumentUsed::GetFieldSize(twobyte field, utwobyte) const {
    // Size 0 marks an unknown field, and both GetField and PutField rely on that to refuse it.
    return field == kStaffField || field == kOffsetField ? kFieldBytes : 0;
}

tbool TaviInstrumentUsed::GetField(twobyte field, utwobyte version, void* out, fourbyte size) const {
    if (!out || size < GetFieldSize(field, version) || GetFieldSize(field, version) == 0) return 0;
    // The offset travels as 16 bits; one that does not fit is refused rather than cut short.
    if (field == kOffsetField && (offset < INT16_MIN || offset > INT16_MAX))
        return TaviAppError("virtual tbool TaviInstrumentUsed::GetField(twobyte, utwobyte, void *, fourbyte) const",
                            "The staff offset does not fit in 16 bits.")
            .Raise();
    // The narrowing cast loses nothing because the range was checked just before.
    const twobyte value = field == kStaffField ? staff : twobyte(offset);
    std::memcpy(out, &value, sizeof value);
    return 1;
}

tbool TaviInstrumentUsed::PutField(twobyte field, utwobyte version, const void* in, fourbyte size) {
    if (GetFieldSize(field, version) == 0) return 0;
    // Missing data is accepted and leaves the field unchanged, unlike an unknown field, which
    // answers 0.
    if (!in || size < 1) return 1;
    // Starting from zero gives the second byte a defined value when only one byte comes in. Longer
    // input is cut to two bytes.
    twobyte value = 0;
    std::memcpy(&value, in, size_t(std::min(size, kFieldBytes)));
    // The signed 16-bit value widens with its sign when it goes into offset, so 0xFF38 becomes
    // -200.
    if (field == kStaffField)
        staff = value;
    else
        offset = value;
    return 1;
}

std::vector<TaviStaffSystemCachedStaffInfo> TaviInstrumentUsed::ReadList(utwobyte system, tbool withReductions) {
    std::vector<TaviStaffSystemCachedStaffInfo> slots;
    // Reads up to the first gap, in whichever view is current, so a caller wanting another view
    // must switch before calling.
    for (twobyte slot = 1; slot < kMaxSlot; ++slot) {
        TaviInstrumentUsed entry(system, slot, 0);
        if (!entry.Load()) break;
        TaviStaffSystemCachedStaffInfo info{0, entry.Staff(), entry.Offset()};
        TaviStaffEnduction reduction(system, utwobyte(info.staff), 0);
        // The reduction stays 0 when it was not asked for or has no record. RebuildList takes 0 as
        // "no reduction" and deletes the target's record if reductions are carried.
        if (withReductions && reduction.Load()) info.reduction = reduction.percent;
        slots.push_back(info);
    }
    return slots;
}

// reductionsStored is written only on a failure, so the caller has to set it to 1 first. The
// return value speaks for the list entries alone.
tbool TaviInstrumentUsed::RebuildList(utwobyte system, const std::vector<TaviStaffSystemCachedStaffInfo>& slots,
                                      tbool withReductions, const char* where, tbool& reductionsStored) {
    for (;;) { // a delete moves the later entries down: slot 1 goes until none is left
        TaviInstrumentUsed entry(system, 1, 0);
        if (!entry.Load()) break;
        // An old entry that stays would come before the rebuilt ones and make the list wrong.
        if (!entry.Delete()) return TaviDeleteEDataFailed(where, entry.GetTag()).Raise();
    }
    for (const TaviStaffSystemCachedStaffInfo& slot : slots) {
        TaviInstrumentUsed entry(system, 1, 0);
        entry.Init(-1); // appended after the entries made so far
        entry.SetToValues(slot.staff, slot.offset);
        if (!entry.Commit()) return TaviAppError(where, "commit IUList failed").Raise();
        if (!withReductions) continue;
        TaviStaffEnduction reduction(system, utwobyte(slot.staff), 0);
        // A failed load is no error: a nonzero percentage is committed either way, and the zero
        // case checks IsLoaded before deleting.
        reduction.Load();
        if (slot.reduction != 0) {
            reduction.percent = slot.reduction;
            // A reduction that does not store is skipped; the other slots are still made.
            if (!reduction.Commit()) reductionsStored = TaviAppError(where, "commit staff enduction failed").Raise();
        } else if (reduction.IsLoaded() && !reduction.Delete()) {
            reductionsStored = TaviDeleteEDataFailed(where, reduction.GetTag()).Raise();
        }
    }
    return 1;
}

// Of this entry only cmper1 is used, as the target list; its own staff and offset are not
// refreshed from the rebuilt list.
tbool TaviInstrumentUsed::DuplicateThisView(utwobyte sourceSystem, const TaviStaffView& sourceView,
                                            enumInstMatchOption option, tbool withReductions) const {
    static constexpr const char* kWhere = "tbool TaviInstrumentUsed::DuplicateThisView(const CMPER, const "
                                          "TaviStaffView &, const enumInstMatchOption, const tbool)";
    // Taken before the switch below, while the target view is still the current one.
    const TaviPartView current(FX_GetCurrentPartID(kHostInterfaceVersion));
    if (sourceView.GetDocumentID() == current.GetDocumentID() && sourceView.GetPartID() == current.GetPartID() &&
        sourceSystem == cmper1)
        return 1;
    std::vector<TaviStaffSystemCachedStaffInfo> slots;
    std::map<twobyte, twobyte> staves; // source staff -> its slot in the source view's list 0
    {
        // The inner block ends the switch before mapping and rebuilding, which must run in the
        // target view. A staff that occurs twice in the list has one map entry.
        const TaviViewSwitch inSource(sourceView);
        slots = ReadList(sourceSystem, withReductions);
        for (const TaviStaffSystemCachedStaffInfo& slot : slots)
            staves[slot.staff] = FX_InstToSlot(slot.staff, 0, kHostInterfaceVersion);
    }
    // Leaving here is harmless to the target list, as nothing has been deleted yet.
    if (!current.MapSourceInsts(staves, sourceView, option)) return 0;
    for (TaviStaffSystemCachedStaffInfo& slot : slots)
        slot.staff = staves[slot.staff];
    tbool reductionsStored = 1;
    // A complete list can still answer false when one of its reductions was not stored.
    return RebuildList(cmper1, slots, withReductions, kWhere, reductionsStored) && reductionsStored;
}
