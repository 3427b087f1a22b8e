// Length edits of the options dialog.
#include "YarloControls.h"

void TaviEditEVPUUnitsNegative::SetValue(int value) {
    TaviEditEVPUUnits::SetValue(-value);
}

int TaviEditEVPUUnitsNegative::Value() const {
    return -GetValueFromControl();
}
