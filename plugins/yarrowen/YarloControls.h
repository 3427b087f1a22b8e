// Length edits of the options dialog: besides the framework's length kept in EVPU and shown in the
// user's measurement unit, one that shows the negated length (a value the dialog presents upside
// down).
#pragma once

#include "runtime/TaviEditEVPUUnits.h"

class TaviEditEVPUUnitsNegative : public TaviEditEVPUUnits {
public:
    using TaviEditEVPUUnits::TaviEditEVPUUnits;

    // Keeps and shows -value.
    void SetValue(int value) override;
    // The negation of what the control holds.
    int Value() const override;
};
