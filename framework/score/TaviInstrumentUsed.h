// TaviInstrumentUsed: one slot of a staff list ('SOIu', keyed {list, slot - 1}): the staff shown
// in that slot and its vertical offset. A staff system's own list has the system's number.
#pragma once

#include "host/layout.h"
#include "host/tags.h"
#include "records/TaviOther.h"

class TaviStaffSystem;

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
};
