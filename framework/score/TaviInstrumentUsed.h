// TaviInstrumentUsed: one slot of a staff list ('SOIu', keyed {list, slot - 1}): the staff shown
// in that slot and its vertical offset. A staff system's own list has the system's number.
#pragma once

#include "host/layout.h"
#include "host/tags.h"
#include "records/TaviOther.h"
#include "score/TaviPartView.h"
#include "score/TaviStaffSystem.h"

#include <vector>

class TaviInstrumentUsed : public TaviOtherTemplate<EDTInstrumentUsed, tag::InstrumentUsed> {
public:
    // Slot of the list of system; with load the entry is read at once, and a failed read leaves
    // TaviLoadEDataFailed ("TaviInstrumentUsed::TaviInstrumentUsed", 'SOIu').
    TaviInstrumentUsed(utwobyte system, twobyte slot, twobyte load);
    // Slot 1 of the system's list, nothing read.
    explicit TaviInstrumentUsed(const TaviStaffSystem& system);

    // The record's Init, then the entry's range: the whole piece (measure 1 at 0 up to measure
    // 0x7FFF at the end of the measure).
    void Init(twobyte inci) override;
    // Deletes the entry when it exists (a fresh read of the same key must succeed first).
    tbool Delete() override;

    twobyte Staff() const { return staff; }
    // EVPU: the staff's top line relative to the system, down is negative.
    fourbyte Offset() const { return offset; }
    void SetToValues(twobyte newStaff, fourbyte newOffset);

    // EVPU from this entry's offset to the next slot's (0 when there is no next slot).
    fourbyte VerticalSpanToNext() const;
    // The offset relative to the slot just above (the first slot: its own offset). A slot above
    // that does not load counts as 0 and leaves its TaviLoadEDataFailed pending.
    fourbyte RelativeOffset() const;
    // Sets the offset to offset below the slot just above (the first slot: offset itself); read as
    // RelativeOffset. Not stored.
    void SetRelativeOffset(fourbyte relative);
    // Moves every later slot of the list by delta EVPU and saves it. False when a save fails.
    tbool ShiftBy(fourbyte delta) const;

    // Field-wise serialization: 1 the staff id (2 bytes), 2 the offset (2 bytes, read back
    // sign-extended). An offset outside -32768..32767 is not written: GetField answers false with
    // TaviAppError pending. A field is taken only when it holds data.
    fourbyte GetFieldSize(twobyte field, utwobyte version) const override;
    tbool GetField(twobyte field, utwobyte version, void* out, fourbyte size) const override;
    tbool PutField(twobyte field, utwobyte version, const void* in, fourbyte size) override;

    // Makes this entry's system (in the current view) show the staves of sourceSystem of
    // sourceView, mapped to this view's staves by option (TaviStaffView::MapSourceInsts), at the
    // source's vertical offsets; withReductions carries the staves' size reductions too. Nothing
    // to do (true) for the same system of the same view. A mapping that fails answers false with
    // its error pending. The view current on entry is current again afterwards.
    tbool DuplicateThisView(utwobyte sourceSystem, const TaviStaffView& sourceView, enumInstMatchOption option,
                            tbool withReductions) const;

    // Replaces the staff list of system (in the current view) by slots, in order: every entry is
    // deleted, then one is appended per slot. With withReductions each staff's reduction record
    // in the system is stored with the slot's percentage, or deleted for 0. A failed entry commit
    // answers false at once (TaviAppError: where, "commit IUList failed"). A failed reduction
    // commit leaves TaviAppError (where, "commit staff enduction failed") and clears
    // reductionsStored; only that reduction is skipped, the other slots are still made.
    static tbool RebuildList(utwobyte system, const std::vector<TaviStaffSystemCachedStaffInfo>& slots,
                             tbool withReductions, const char* where, tbool& reductionsStored);

private:
    // The offset of the slot just above (0 for the first slot, or when it does not load).
    fourbyte OffsetAbove() const;

    // The staves of system's list in the current view, with their reductions when asked.
    static std::vector<TaviStaffSystemCachedStaffInfo> ReadList(utwobyte system, tbool withReductions);
};
