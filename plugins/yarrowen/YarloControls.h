// Length edits of the options dialog: a length kept in EVPU and shown in the user's measurement
// unit, and one that shows the negated length (a value the dialog presents upside down).
#pragma once

#include "runtime/TaviGenericControl.h"

class TaviEditEVPUUnits : public TaviEditNumber {
public:
    using TaviEditNumber::TaviEditNumber;

    // The length goes to the host as a measurement, which shows it in the current unit; it comes
    // back in EVPU, rounded half away from zero.
    void PutValueToControl(int evpu) override;
    int GetValueFromControl() const override;
};

class TaviEditEVPUUnitsNegative : public TaviEditEVPUUnits {
public:
    using TaviEditEVPUUnits::TaviEditEVPUUnits;

    // Keeps and shows -value.
    void SetValue(int value) override;
    // The negation of what the control holds.
    int Value() const override;
};
