#include "score/TaviInstrumentUsed.h"

#include "runtime/TaviException.h"
#include "score/TaviStaffSystem.h"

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
    endEdu = 0x7FFFFFFF;
}

tbool TaviInstrumentUsed::Delete() {
    TaviInstrumentUsed existing(cmper1, twobyte(inci + 1), 0);
    if (!existing.Load()) return 0;
    return TaviOtherTemplate::Delete();
}

void TaviInstrumentUsed::SetToValues(twobyte newStaff, fourbyte newOffset) {
    staff = newStaff;
    offset = newOffset;
}
