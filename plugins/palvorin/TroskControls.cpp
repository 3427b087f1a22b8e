/*
 * Writes an EFIX length to a dialog item as EVPU, 96 becoming 1.5, and reads it back, giving 0
 * without a window.
 */
#include "TroskControls.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviUtil.h"

void TaviEditEFIXUnits::PutValueToControl(int efix) {
    if (ItemID() != 0 && Window())
        FX_SetDlgItemUser(Window(), ItemID(), hostdlg::kUserMeasurement, efix / 64.0, kHostInterfaceVersion);
}

int TaviEditEFIXUnits::GetValueFromControl() const {
    return ItemID() != 0 && Window() ? TaviUtil::ZEPH_GetDlgItemEFIXVal(Window(), ItemID()) : 0;
}
