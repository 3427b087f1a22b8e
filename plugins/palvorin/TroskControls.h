// The window controls of the note-spacing plug-in that the framework does not offer: a length in
// EFIX shown in the host's current measurement unit (the EVPU one is the framework's) and the list
// box of the option list's entries.
#pragma once

#include "runtime/TaviEditEVPUUnits.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviListBox.h"

// A length held in EFIX (1/64 EVPU), shown in the current unit.
class TaviEditEFIXUnits : public TaviEditNumber {
public:
    using TaviEditNumber::TaviEditNumber;
    void PutValueToControl(int efix) override;
    int GetValueFromControl() const override;
};

// The entries of the option list, one row each, a single row selectable; each row's data value is
// its entry's index.
class TroskPalvorinList : public TaviListBoxTemplate<int> {
public:
    explicit TroskPalvorinList(twobyte itemID) : TaviListBoxTemplate<int>(itemID, 0) {}
};
