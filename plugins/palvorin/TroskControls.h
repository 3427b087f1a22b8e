// The window controls of the note-spacing plug-in that the framework does not offer: lengths shown
// in the host's current measurement unit (EVPU or EFIX to the program) and the list box of the
// option list's entries.
#pragma once

#include "runtime/TaviGenericControl.h"
#include "runtime/TaviListBox.h"

// A length held in EVPU, shown in the current unit.
class TaviEditEVPUUnits : public TaviEditNumber {
public:
    using TaviEditNumber::TaviEditNumber;
    void PutValueToControl(int evpu) override;
    int GetValueFromControl() const override;
};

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
