// Length edits of the options dialog.
#include "YarloControls.h"

#include <algorithm>
#include <climits>
#include <cstdint>

void TaviEditEVPUUnitsNegative::SetValue(int value) {
    TaviEditEVPUUnits::SetValue(-value);
}

int TaviEditEVPUUnitsNegative::Value() const {
    // The most negative length has no positive counterpart: it is held to the largest one.
    return int(std::min<int64_t>(-int64_t(GetValueFromControl()), INT_MAX));
}
