// TaviEditEVPUUnits and TaviEditEFIXUnits: length edits that keep their length in EVPU (or EFIX,
// 1/64 EVPU) and show it in the host's current measurement unit. The length goes to the host as a
// measurement, which shows it in that unit; it comes back rounded half away from zero. Without an item or before its
// window is bound the edit does not touch the host (it shows nothing and reads 0).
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

class TaviEditEFIXUnits : public TaviEditNumber {
public:
    using TaviEditNumber::TaviEditNumber;

    void PutValueToControl(int efix) override {
        if (HasItem() && m_window)
            FX_SetDlgItemUser(m_window, m_itemID, hostdlg::kUserMeasurement, efix / 64.0, kHostInterfaceVersion);
    }
    int GetValueFromControl() const override {
        return HasItem() && m_window ? TaviUtil::ZEPH_GetDlgItemEFIXVal(m_window, m_itemID) : 0;
    }
};
