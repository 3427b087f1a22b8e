// TaviEditEVPUUnits: a length edit that keeps its length in EVPU and shows it in the host's current
// measurement unit. The length goes to the host as a measurement, which shows it in that unit; it
// comes back in EVPU, rounded half away from zero. Without an item or before its window is bound
// the edit does not touch the host (it shows nothing and reads 0).
#pragma once

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviUtil.h"

class TaviEditEVPUUnits : public TaviEditNumber {
public:
    using TaviEditNumber::TaviEditNumber;

    void PutValueToControl(int evpu) override {
        if (HasItem() && m_window)
            FX_SetDlgItemUser(m_window, m_itemID, hostdlg::kUserMeasurement, double(evpu), kHostInterfaceVersion);
    }
    int GetValueFromControl() const override {
        return HasItem() && m_window ? TaviUtil::ZEPH_GetDlgItemEVPUVal(m_window, m_itemID) : 0;
    }
};
