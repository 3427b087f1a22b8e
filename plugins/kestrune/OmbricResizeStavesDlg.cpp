// The staff-resize window.
#include "OmbricResizeStavesDlg.h"

#include "Ombric.h"
#include "host/functions.h"
#include "host/layout.h"
#include "host/tags.h"
#include "records/TaviOther.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

#include <cmath>
#include <cstdio>

namespace {

// Kept as long to match the item number that OnCommandExecute switches on; EnableDisable narrows
// it for the host call.
constexpr long kApply = 1;
constexpr long kClose = 2;
constexpr fourbyte kScrollViewQuestionID = 21427;
constexpr const char* kWhere = "virtual tbool OmbricResizeStavesDlg::DoPlugIn(EREGION *, EREGION *)";
// Staff sizes are stored as whole percents in a 16-bit field.
constexpr long double kLargestSize = 327.67L;

// The size in whole percent, halves away from zero.
int Percent(long double size) {
    // Rounding instead of truncating keeps a product just under a whole number from losing a
    // percent: 0.75 gives 75 even if the multiplication lands slightly below it.
    return int(std::lround(double(size * 100)));
}

// A size a staff can take: at least 1 percent and within the stored field.
bool IsValidSize(long double size) {
    // The argument is a fraction, so the upper limit of 327.67 means 32767 percent. The lower
    // limit is tested after rounding: 0.004 becomes 0 percent and is refused, while 0.006 becomes
    // 1 and passes.
    return Percent(size) >= 1 && size <= kLargestSize;
}

} // namespace

OmbricResizeStavesDlg::OmbricResizeStavesDlg(Ombric& owner, const eUniChar16* name)
    : OmbricModelessDialog(owner, kResourceID, name, 0, 0) {}

tbool OmbricResizeStavesDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    // The field is set up first because OnSelectionChanged may write a new value into it. With no
    // selection it keeps the size passed here, 100 percent for a new window.
    m_sizeEdit.InitializeDisplay(window, Percent(m_size), 1);
    OnSelectionChanged(window);
    m_sizeEdit.OnSetFocus();
    StartTimer(window);
    return 1;
}

void OmbricResizeStavesDlg::OnSelectionChanged(OpaqueCocoaWindow* window) {
    EREGION selection{}, wholeDocument{};
    m_hasSelection = FX_GetCurERegions(&selection, &wholeDocument, kHostInterfaceVersion) ? 1 : 0;
    if (m_hasSelection) {
        TaviRegion region;
        region.Init(&selection);
        TaviStaffSystem system;
        // If there is no selection or the system does not load, m_size and the number field keep
        // their earlier values. Otherwise the selected staff's size replaces whatever the field
        // held.
        if (system.LoadForMeas(region.start.meas)) {
            m_size = system.StaffPercent(region.Slot2Inst(region.start.slot));
            m_sizeEdit.SetValue(Percent(m_size));
        }
    }
    EnableDisable(window);
}

void OmbricResizeStavesDlg::EnableDisable(OpaqueCocoaWindow* window) {
    FX_EnableDlgItem(window, twobyte(kApply), m_hasSelection ? 1 : 0, kHostInterfaceVersion);
}

void OmbricResizeStavesDlg::CopyDialogToGlobals(OpaqueCocoaWindow*) {
    // A field value of 75 becomes 0.75. ResizeSystem reads m_size, not the field, so this copy has
    // to come before the command runs.
    m_size = m_sizeEdit.Value() / 100.0L;
}

std::vector<TaviEditRange> OmbricResizeStavesDlg::EditRangesInUse(OpaqueCocoaWindow*) const {
    return {{m_sizeEdit.ItemID(), 1, INT16_MAX}};
}

tbool OmbricResizeStavesDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case kApply: {
        // A size the staves' reduction word cannot hold (it wrapped round) is refused.
        if (!EditBoxesHeld(window)) return 1;
        CopyDialogToGlobals(window);
        bool closed = false;
        OnDoPlugIn(window, closed, 0, 0);
        // dismissed is only ever raised here, so a value the caller already set is not cleared.
        if (closed) dismissed = true;
        return 1;
    }
    case kClose:
        return CloseFromButton(window, dismissed);
    default:
        return 0;
    }
}

twobyte OmbricResizeStavesDlg::DoPlugIn(EREGION*, EREGION*) {
    if (NoSelection()) return 0;
    const EREGION& work = WorkRegion();
    const twobyte first = TaviStaffSystem::FindStaffSystemNum(work.start.meas, 0, 1);
    const twobyte last = TaviStaffSystem::FindStaffSystemNum(work.end.meas, 0, first);
    // The view is tested first, so the question appears only outside page view, and only a No
    // answer cancels.
    if (!TaviUtil::ZEPH_GetPageView() && TaviAlert::AlertStrIDCheckAgain(this, ShownWindow(), TaviAlert::kYesNo,
                                                                         kScrollViewQuestionID) == TaviAlert::kNo)
        return 0;
    // Each system is committed before the next one starts. A failure ends the loop with the
    // earlier systems already committed.
    for (twobyte number = first; number <= last; ++number)
        if (!ResizeSystem(number)) return 0;
    return 1;
}

tbool OmbricResizeStavesDlg::ResizeSystem(twobyte number) {
    char text[256] = {};
    // A silent read first, so that a system that does not load is reported in this command's words.
    TaviOtherTemplate<EDTStaffSystemSpec2005, tag::StaffSystem> probe(utwobyte(number), 0);
    if (!probe.Load()) {
        std::snprintf(text, sizeof text, "Unable to load system %d", int(number));
        return TaviAppError(kWhere, text).Raise();
    }
    TaviStaffSystem system{utwobyte(number)};
    const EREGION& work = WorkRegion();
    TaviRegion region;
    region.Init(&work);
    for (twobyte slot = work.start.slot; slot <= work.end.slot; ++slot) {
        const twobyte staff = region.Slot2Inst(slot);
        // A staff the system does not show keeps its size there.
        if (staff == 0 || FX_InstToSlot(staff, system.Number(), kHostInterfaceVersion) == 0) continue;
        // The range test runs first, so a size outside the limits never reaches SetStaffPercent.
        // Either failure returns before this system's Commit.
        if (!IsValidSize(m_size) || !system.SetStaffPercent(staff, double(m_size), 0)) {
            std::snprintf(text, sizeof text, "Unable to apply percent %Lf to staff %d on system %d", m_size, int(staff),
                          int(number));
            return TaviAppError(kWhere, text).Raise();
        }
    }
    // Done once per system, after its last staff has its new size and before the record is
    // committed.
    system.RecalculateStaffEnduction();
    if (!system.Commit()) return TaviSaveEDataFailed(kWhere, system.GetTag()).Raise();
    return 1;
}

// ---- The launcher ----

twobyte Ombric::ResizeStaves() {
    // Launching resizes nothing by itself; the work waits for the window's apply button, and this
    // command returns 0 regardless.
    OmbricModelessDialog::Launch<OmbricResizeStavesDlg>(*this, OmbricResizeStavesDlg::kNameID);
    return 0;
}
