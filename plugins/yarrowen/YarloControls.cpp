// Length edits of the options dialog.
#include "YarloControls.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviUtil.h"

void TaviEditEVPUUnits::PutValueToControl(int evpu) {
    if (!HasItem()) return;
    FX_SetDlgItemUser(m_window, m_itemID, hostdlg::kUserMeasurement, double(evpu), kHostInterfaceVersion);
}

int TaviEditEVPUUnits::GetValueFromControl() const {
    return HasItem() ? TaviUtil::ZEPH_GetDlgItemEVPUVal(m_window, m_itemID) : 0;
}

void TaviEditEVPUUnitsNegative::SetValue(int value) {
    TaviEditEVPUUnits::SetValue(-value);
}

int TaviEditEVPUUnitsNegative::Value() const {
    return -GetValueFromControl();
}
